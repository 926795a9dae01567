// Proves that processing never touches the heap: this program replaces the
// global allocation functions with counting ones and runs every kind of
// process call between set-up and tear-down.
//
// Natively (glibc) malloc, calloc, realloc and free are replaced as well and
// forward to glibc's own entry points. Under AddressSanitizer they are left
// to the sanitizer, and on Windows the C runtime is a DLL whose allocator a
// static program cannot interpose, so there only operator new and delete are
// counted; the engine's code reaches the heap through nothing else.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#if defined(_WIN32)
#include <malloc.h>
#endif

#include "tests/engine/audio_block.h"
#include "tools/hostkit/parameter_changes.h"

// The replacements below are built on malloc and free by design.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

// Only heap calls made while this is set are counted, so the test framework's own allocations
// outside the measured work do not show.
std::atomic<bool> counting{false};
std::atomic<long> heapCalls{0};

void noteHeapCall() {
  // Every replacement calls this before it touches the heap.
  if (counting.load(std::memory_order_relaxed)) heapCalls.fetch_add(1);
}

void* allocate(std::size_t size) {
  noteHeapCall();
  // A zero size is raised to 1 byte, since malloc(0) may return null and the throwing operator new
  // would then throw bad_alloc.
  return std::malloc(size == 0 ? 1 : size);
}

void* allocateAligned(std::size_t size, std::align_val_t alignment) {
  noteHeapCall();
  const std::size_t a = static_cast<std::size_t>(alignment);
#if defined(_WIN32)
  return _aligned_malloc(size == 0 ? 1 : size, a);
#else
  // aligned_alloc needs a size that is a multiple of the alignment, so the size is rounded up: 40
  // bytes at alignment 32 become 64.
  return std::aligned_alloc(a, (size + a - 1) / a * a);
#endif
}

void release(void* p) {
  // Deleting null is not counted, since it does nothing.
  if (p == nullptr) return;
  noteHeapCall();
  std::free(p);
}

void releaseAligned(void* p) {
  if (p == nullptr) return;
  noteHeapCall();
#if defined(_WIN32)
  _aligned_free(p);
#else
  // Memory from aligned_alloc is released with free; on Windows _aligned_malloc memory must go to
  // _aligned_free.
  std::free(p);
#endif
}

}  // namespace

// The throwing forms turn a null result into bad_alloc; the nothrow forms below return null
// instead.
void* operator new(std::size_t size) {
  if (void* p = allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* p = allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return allocate(size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  if (void* p = allocateAligned(size, alignment)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  if (void* p = allocateAligned(size, alignment)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, std::align_val_t alignment,
                   const std::nothrow_t&) noexcept {
  return allocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment,
                     const std::nothrow_t&) noexcept {
  return allocateAligned(size, alignment);
}
// Sized and nothrow deletes ignore their extra argument; the aligned ones go to releaseAligned
// because on Windows their memory came from _aligned_malloc.
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { releaseAligned(p); }
void operator delete[](void* p, std::align_val_t) noexcept {
  releaseAligned(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  releaseAligned(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  releaseAligned(p);
}
void operator delete(void* p, std::align_val_t,
                     const std::nothrow_t&) noexcept {
  releaseAligned(p);
}
void operator delete[](void* p, std::align_val_t,
                       const std::nothrow_t&) noexcept {
  releaseAligned(p);
}

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
// Marks that the C allocation functions are counted too, so the counter test also checks the
// malloc path.
#define TARVI_COUNTS_MALLOC 1
extern "C" {
// glibc's own entry points; the replacements forward to these rather than calling themselves.
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void __libc_free(void*);

void* malloc(std::size_t size) noexcept {
  noteHeapCall();
  return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) noexcept {
  noteHeapCall();
  return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) noexcept {
  noteHeapCall();
  return __libc_realloc(p, size);
}
void free(void* p) noexcept {
  // free(nullptr) is forwarded but not counted, like delete.
  if (p != nullptr) noteHeapCall();
  __libc_free(p);
}
}
#endif

namespace tarvi::test {
namespace {

// Heap calls made while `work` runs.
template <typename Work>
long heapCallsDuring(Work&& work) {
  // The counter is reset before counting starts, so only calls made inside `work` are returned.
  heapCalls.store(0);
  counting.store(true);
  work();
  counting.store(false);
  return heapCalls.load();
}

TEST(NoAllocation, TheCountersSeeTheHeap) {
  // Calling through a volatile function pointer keeps the compiler from eliding the new and delete
  // pair, which it is allowed to do.
  void* (*volatile newFunction)(std::size_t) = &::operator new;
  EXPECT_GT(heapCallsDuring([&] { ::operator delete(newFunction(16)); }), 0);
#if defined(TARVI_COUNTS_MALLOC)
  void* (*volatile mallocFunction)(std::size_t) = &std::malloc;
  // Exactly one malloc and one free.
  EXPECT_EQ(heapCallsDuring([&] { std::free(mallocFunction(16)); }), 2);
#endif
}

// The blocks of one kind of call, built before counting starts.
template <typename Sample>
struct Blocks {
  // Built before counting starts, so the blocks' buffers are not counted.
  explicit Blocks(int samples)
      : stereo(2, 2, samples),
        mono(1, 1, samples),
        inPlace(2, 2, samples),
        noBuses(0, 0, samples),
        empty(2, 2, 0) {
    for (Block<Sample>* b : {&stereo, &mono, &inPlace})
      for (auto& channel : b->in.channels)
        for (int t = 0; t < samples; ++t)
          channel[t] = Sample(0.5 * std::sin(0.03 * t + channel.size()));
    inPlace.shareBuffers();
    // One non-finite input sample, so processing also meets a NaN.
    stereo.in.channels[0][3] = Sample(NAN);
  }
  Block<Sample> stereo, mono, inPlace, noBuses, empty;
};

TEST(NoAllocation, ProcessNeverTouchesTheHeap) {
  auto plugin = makePlugin();
  ProcessSetup setup = processSetup(48000, kSample64);
  ASSERT_EQ(plugin->setupProcessing(setup), kResultOk);

  Blocks<float> floats(512);
  Blocks<double> doubles(480);
  // Queues for parameter ids 1, 12, 40, 2 and the bypass parameter; 40 is named as unknown, and
  // the id 2 queue carries a NaN value.
  host::ParamValueQueue gain(1), hold(bypassParameter), stepped(12),
      unknown(40), motion(2);
  gain.points = {{0, 0.4}, {100, 0.8}};
  hold.points = {{0, 0.0}};
  stepped.points = {{5, 0.6}};
  unknown.points = {{0, 0.5}};
  motion.points = {{0, NAN}};
  host::ParameterChanges changes;
  // A null queue in the list is part of the input too.
  changes.queues = {&gain, nullptr, &hold, &stepped, &unknown, &motion};
  ProcessContext context{};
  context.state = ProcessContext::kTempoValid | ProcessContext::kPlaying;
  context.tempo = 124;
  context.projectTimeSamples = 1000;

  std::vector<ProcessData*> calls;
  for (ProcessData* d :
       {&floats.stereo.data, &floats.mono.data, &floats.inPlace.data,
        &floats.noBuses.data, &floats.empty.data, &doubles.stereo.data,
        &doubles.mono.data, &doubles.inPlace.data, &doubles.noBuses.data,
        &doubles.empty.data})
    calls.push_back(d);
  // Ten calls; the odd indices (float mono and no-bus, double stereo, in-place and empty) also get
  // the transport context.
  const std::size_t plain = calls.size();
  for (std::size_t i = 0; i < plain; ++i) {
    ProcessData* d = calls[i];
    d->inputParameterChanges = &changes;
    d->processContext = i % 2 ? &context : nullptr;
  }
  // Copies of the float stereo call with an unsupported sample size and a negative sample count;
  // their results are not counted in calledOk.
  ProcessData refusedSize = floats.stereo.data,
              refusedCount = floats.stereo.data;
  refusedSize.symbolicSampleSize = 2;
  refusedCount.numSamples = -1;

  long calledOk = 0;
  const long heap = heapCallsDuring([&] {
    for (int round = 0; round < 24; ++round) {
      for (ProcessData* d : calls) {
        // Parameter changes are attached only when round % 3 is non-zero, so 8 of the 24 rounds
        // run without them.
        d->inputParameterChanges = round % 3 ? &changes : nullptr;
        calledOk += plugin->process(*d) == kResultOk;
      }
      plugin->process(refusedSize);
      plugin->process(refusedCount);
      // Switching processing on midway is counted as well.
      if (round == 12) plugin->setProcessing(true);
      context.projectTimeSamples += 512;
    }
  });
  EXPECT_EQ(heap, 0);
  // All 24 · 10 = 240 regular calls returned kResultOk.
  EXPECT_EQ(calledOk, 24 * static_cast<long>(calls.size()));
  // The calls did the real work: analyses ran and the growth moved.
  EXPECT_GT(plugin->blockCount.load(), 100u);
  EXPECT_NE(plugin->spectrum[3].load(), 0);
  EXPECT_NE(plugin->growth[0].load(), 0);
}

}  // namespace
}  // namespace tarvi::test
