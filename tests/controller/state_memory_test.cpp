// The allocations of the state operations: what is staged without any, the
// one allocation of a scene text, and a restore that gets no memory for it.
// The program's operator new is replaced to count and to fail on demand.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "tests/controller/plugin_support.h"
#include "tools/hostkit/state_bytes.h"

namespace {

std::atomic<bool> counting{false};
std::atomic<int> allocations{0};
std::atomic<std::size_t> largest{0};
// Requests of this many bytes or more fail.
std::atomic<std::size_t> failFrom{SIZE_MAX};

}  // namespace

// Every replaced new takes its block from malloc and every replaced delete
// gives it back to free, which the compiler cannot see across the pairs.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  if (size >= failFrom.load()) throw std::bad_alloc();
  if (counting.load()) {
    ++allocations;
    if (size > largest.load()) largest = size;
  }
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return ::operator new(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return ::operator new(size, std::nothrow);
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept {
  std::free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
  std::free(block);
}

namespace tarvi {
namespace {

using host::MemoryStream;
using host::StateBytes;
using Bytes = std::vector<std::uint8_t>;

constexpr double params[16] = {0.1, 0.2, 0.3, 0.4, 1,   0.6, 0.7,  0.8,
                               0.9, 1,   0,   0.5, 0.5, 1,   0.25, 0.75};
constexpr double growth[13] = {0.5, -1.5, 2.5, 7,   12,  0.1, 0.2,
                               0.3, 0.4,  0.5, 0.6, 0.7, 0.8};

Bytes versionFour(const std::string& scene) {
  return test::versionFourStream(params, growth, scene);
}

Bytes versionThree(const std::string& scene) {
  return StateBytes()
      .magic(3)
      .f64s(std::span(params, 5))
      .f64s(std::span(growth, 5))
      .u32(static_cast<std::uint32_t>(scene.size()))
      .text(scene)
      .bytes;
}

// Counts the allocations of one call.
struct Counted {
  Counted() {
    allocations = 0;
    largest = 0;
    counting = true;
  }
  ~Counted() { counting = false; }
  int count() const { return allocations.load(); }
};

class StateMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    plugin.scene = "primed";
    plugin.params[3] = 0.125;
    plugin.sceneRevision = 9;
    before = test::persistent(plugin);
  }
  void TearDown() override { failFrom = SIZE_MAX; }

  test::PluginWithHandler host;
  Plugin& plugin = *host.plugin;
  test::Persistent before;
};

TEST_F(StateMemory, NoSceneMemoryIsAnswerdAsOutOfMemoryWithNothingChanged) {
  const std::string scene(1 << 20, 'm');
  for (const Bytes& bytes : {versionFour(scene), versionThree(scene)}) {
    MemoryStream stream(bytes);
    failFrom = scene.size();
    const tresult result = plugin.setState(&stream);
    failFrom = SIZE_MAX;
    EXPECT_EQ(result, kOutOfMemory);
    EXPECT_EQ(test::persistent(plugin), before);
  }
  // With the memory there, the same stream restores.
  MemoryStream stream(versionFour(scene));
  EXPECT_EQ(plugin.setState(&stream), kResultOk);
  EXPECT_EQ(plugin.scene, scene);
}

TEST_F(StateMemory, TheSceneIsAllocatedOnceAtItsLength) {
  const std::string scene(100000, 's');
  MemoryStream stream(versionFour(scene));
  {
    Counted counted;
    ASSERT_EQ(plugin.setState(&stream), kResultOk);
    EXPECT_EQ(counted.count(), 1);
    EXPECT_EQ(largest.load(), scene.size() + 1);  // with its zero
  }
  // The recovery of an older version builds its needles without memory.
  MemoryStream older(
      versionThree("{\"params\":{\"spread\":0.55}}" + std::string(100, ' ')));
  Counted counted;
  ASSERT_EQ(plugin.setState(&older), kResultOk);
  EXPECT_EQ(counted.count(), 1);
}

TEST_F(StateMemory, FixedFieldsAndRefusalsAllocateNothing) {
  Bytes refusedLength = versionFour("");
  refusedLength[240 + 3] = 0x02;  // 0x02000000 + 1 would be needed
  refusedLength[240] = 0x01;
  Bytes badParameter = versionFour("{}");
  badParameter[8 + 7] = 0x7F;  // parameter 0 becomes a huge value
  const Bytes emptyScene = versionFour("");
  struct Case {
    const char* name;
    const Bytes& bytes;
    tresult result;
  };
  for (const Case& c :
       {Case{"scene length above the limit", refusedLength, kResultFalse},
        Case{"parameter out of range", badParameter, kResultFalse},
        Case{"empty scene", emptyScene, kResultOk}}) {
    SCOPED_TRACE(c.name);
    MemoryStream stream(c.bytes);
    Counted counted;
    EXPECT_EQ(plugin.setState(&stream), c.result);
    EXPECT_EQ(counted.count(), 0);
  }
}

TEST_F(StateMemory, SavingAndStoringAllocateNothing) {
  plugin.scene = std::string(5000, 'w');
  MemoryStream stream;
  stream.data.reserve(10000);
  std::string text(3000, 't');
  Counted counted;
  EXPECT_EQ(plugin.getState(&stream), kResultOk);
  plugin.storeScene(std::move(text));
  EXPECT_EQ(counted.count(), 0);
}

}  // namespace
}  // namespace tarvi
