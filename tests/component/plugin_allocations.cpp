// The factory allocates each plug-in with the non-throwing operator new, and
// deleting one (its type has no virtual destructor) calls the sized operator
// delete with the plug-in's size. Both are replaced here: they count blocks
// of that size and forward to the throwing new and the unsized delete, so
// every block is still freed by the allocator that made it.
#include "tests/component/plugin_allocations.h"

#include <atomic>
#include <cstddef>
#include <new>

#include "core/plugin.h"

namespace {

std::atomic<int> allocated{0};
std::atomic<int> freed{0};
std::atomic<bool> failing{false};

}  // namespace

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (size == sizeof(tarvi::Plugin)) {
    if (failing.load()) return nullptr;
    ++allocated;
  }
  try {
    return ::operator new(size);
  } catch (...) {
    return nullptr;
  }
}

// The unsized delete stays the library's own, which this one forwards to, so
// the pair cannot disagree.
#pragma GCC diagnostic ignored "-Wsized-deallocation"
void operator delete(void* block, std::size_t size) noexcept {
  if (block != nullptr && size == sizeof(tarvi::Plugin)) ++freed;
  ::operator delete(block);
}

namespace tarvi::test {

PluginAllocations pluginAllocations() {
  return {allocated.load(), freed.load()};
}

FailingPluginAllocation::FailingPluginAllocation() { failing.store(true); }

FailingPluginAllocation::~FailingPluginAllocation() { failing.store(false); }

}  // namespace tarvi::test
