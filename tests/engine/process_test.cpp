// process: parameter queues (last point, clamping, quantizing, skips), the
// order of host calls, tempo and transport with and without a context, and
// the refused blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "tests/engine/audio_block.h"
#include "tools/hostkit/parameter_changes.h"

namespace tarvi::test {
namespace {

// Non-finite values, fed both as queue points and as host tempos; every case that uses them
// expects the stored value to stay where it was.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// One queue of a test block: the parameter it targets, its point values in order, what each
// getPoint call answers, and whether the list gets a null pointer instead of a queue.
struct QueueInput {
  ParamID id;
  std::vector<double> points;
  tresult pointResult = kResultOk;
  bool null = false;
};

// A list entry that is a null pointer; its id and points are never read, because the Changes
// constructor checks null first.
QueueInput nullQueue() { return {0, {}, kResultOk, true}; }

// The queues of one block, kept alive with it.
struct Changes {
  // Builds the queues in input order, so the plug-in sees them at the indices the case lists them
  // in; the raw pointers handed to changes stay valid because owned keeps the objects for as long
  // as this Changes lives.
  explicit Changes(const std::vector<QueueInput>& inputs) {
    for (const QueueInput& input : inputs) {
      if (input.null) {
        changes.queues.push_back(nullptr);
        continue;
      }
      auto queue = std::make_unique<host::ParamValueQueue>(input.id);
      // Points sit at offsets 3, 103, 203 and so on; the expectations never depend on the offset,
      // and the same cases also run in a 0-sample block, where every offset lies past the end.
      int32 offset = 3;
      for (double v : input.points) {
        queue->points.emplace_back(offset, v);
        offset += 100;
      }
      queue->pointResult = input.pointResult;
      changes.queues.push_back(queue.get());
      owned.push_back(std::move(queue));
    }
  }
  // Deleting the copy also removes the implicit move, so a Changes stays at the address a block's
  // inputParameterChanges was given.
  Changes(const Changes&) = delete;
  Changes& operator=(const Changes&) = delete;

  std::vector<std::unique_ptr<host::ParamValueQueue>> owned;
  host::ParameterChanges changes;
};

struct QueueCase {
  std::string name;
  std::vector<QueueInput> queues;
  std::vector<std::pair<ParamID, double>> changed;  // all others: defaults
};

void PrintTo(const QueueCase& c, std::ostream* os) { *os << c.name; }

class ParameterQueues : public testing::TestWithParam<QueueCase> {};

// Each case runs twice, in a block of 64 samples and in an empty one, with a fresh plug-in and
// fresh queues each time, and must store the same values both times.
TEST_P(ParameterQueues, StoreTheLastPointOfEachQueue) {
  const QueueCase& c = GetParam();
  for (int32 samples : {64, 0}) {
    auto plugin = makePlugin();
    Changes changes(c.queues);
    Block<float> block(2, 2, samples);
    block.data.inputParameterChanges = &changes.changes;
    ASSERT_EQ(plugin->process(block.data), kResultOk);
    // Walking every id, not just the changed ones, proves that a case moved nothing else, such as
    // a parameter behind a skipped queue.
    for (ParamID id = 0; id < parameterCount; ++id) {
      double expected = parameterDefinitions[id].defaultValue;
      for (const auto& [changedId, value] : c.changed)
        if (changedId == id) expected = value;
      EXPECT_EQ(plugin->params[id].load(), expected)
          << "parameter " << id << " in a block of " << samples;
    }
  }
}

// Only a queue's last point counts: LastPointNaN keeps the default although 0.1 came first. Values
// are clamped to 0..1 and non-finite ones are skipped. Stepped values match round(v·n)/n, with n
// from the case name: 0.6·4 = 2.4 gives 2/4 = 0.5, 0.6·1 gives 1, and 0.5·3 = 1.5 rounds to 2,
// giving 2/3. A null, empty, unknown or failing queue is passed over without stopping the queues
// after it.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParameterQueues,
    testing::Values(
        QueueCase{"LastPoint", {{0, {0.2, 0.5, 0.9}}}, {{0, 0.9}}},
        QueueCase{"AboveOne", {{3, {1.7}}}, {{3, 1.0}}},
        QueueCase{"BelowZero", {{3, {-0.3}}}, {{3, 0.0}}},
        QueueCase{"NaNSkipped", {{0, {nan}}, {3, {0.4}}}, {{3, 0.4}}},
        QueueCase{"LastPointNaN", {{0, {0.1, nan}}}, {}},
        QueueCase{"InfinitySkipped", {{0, {inf}}, {1, {-inf}}}, {}},
        QueueCase{"UnknownId", {{16, {0.3}}, {2, {0.1}}}, {{2, 0.1}}},
        QueueCase{"FourSteps", {{12, {0.6}}}, {{12, 0.5}}},
        QueueCase{"OneStep", {{4, {0.6}}}, {{4, 1.0}}},
        QueueCase{"ThreeSteps", {{13, {0.5}}}, {{13, 2.0 / 3.0}}},
        QueueCase{"LaterQueueWins", {{5, {0.1}}, {5, {0.7}}}, {{5, 0.7}}},
        QueueCase{"NullQueue", {nullQueue(), {6, {0.2}}}, {{6, 0.2}}},
        QueueCase{"EmptyQueue", {{7, {}}, {8, {0.9}}}, {{8, 0.9}}},
        QueueCase{"FailedPoint",
                  {{9, {0.3}, kResultFalse}, {10, {0.4}}},
                  {{10, 0.4}}}),
    [](const auto& info) { return info.param.name; });

// Doubles that log every host call the plug-in makes on them (answering by
// themselves, so that no call of their own shows in the log).
struct CallLog {
  // Every call in order, as a readable line; both doubles share one log, so the interleaving of
  // list calls and queue calls shows.
  std::vector<std::string> calls;
};

class LoggingQueue : public host::ParamValueQueue {
 public:
  LoggingQueue(ParamID id, CallLog& log) : ParamValueQueue(id), log(log) {}
  ParamID PLUGIN_API getParameterId() override {
    log.calls.push_back("id");
    return ParamValueQueue::getParameterId();
  }
  int32 PLUGIN_API getPointCount() override {
    log.calls.push_back("points");
    return ParamValueQueue::getPointCount();
  }
  tresult PLUGIN_API getPoint(int32 index, int32& offset,
                              double& value) override {
    // Logged before the outputs are written, so the line records the offset and value the plug-in
    // passed in, not the point that is returned.
    log.calls.push_back("point " + std::to_string(index) + " from " +
                        std::to_string(offset) + ", " + std::to_string(value));
    if (index < 0 || index >= static_cast<int32>(points.size()))
      return kInvalidArgument;
    offset = points[index].first;
    value = points[index].second;
    return kResultOk;
  }
  CallLog& log;
};

class LoggingChanges : public host::ParameterChanges {
 public:
  explicit LoggingChanges(CallLog& log) : log(log) {}
  int32 PLUGIN_API getParameterCount() override {
    log.calls.push_back("count");
    return ParameterChanges::getParameterCount();
  }
  IParamValueQueue* PLUGIN_API getParameterData(int32 index) override {
    log.calls.push_back("data " + std::to_string(index));
    if (index < 0 || index >= static_cast<int32>(queues.size())) return nullptr;
    return queues[index];
  }
  CallLog& log;
};

TEST(ProcessHostCalls, AsksInOrderAndTakesNothingElse) {
  CallLog log;
  LoggingQueue first(0, log), second(3, log);
  first.points = {{5, 0.25}, {9, 0.5}};
  second.points = {{1, 0.75}};
  LoggingChanges changes(log);
  changes.queues = {&first, &second};
  auto plugin = makePlugin();
  Block<float> block(2, 2, 32);
  block.data.inputParameterChanges = &changes;
  ASSERT_EQ(plugin->process(block.data), kResultOk);
  // For each queue the plug-in asks for the count again, fetches the queue and asks its point
  // count twice. It then reads only the last point (index 1 of two, index 0 of one), with offset
  // and value zeroed beforehand, and then asks for the id; a final count ends the loop.
  const std::vector<std::string> expected = {
      "count", "data 0", "points", "points", "point 1 from 0, 0.000000", "id",
      "count", "data 1", "points", "points", "point 0 from 0, 0.000000", "id",
      "count"};
  EXPECT_EQ(log.calls, expected);
}

// A negative sample count is refused before any host object is touched: no call is logged, and the
// parameter, tempo and transport keep a fresh plug-in's values of 120 bpm, stopped, at 0 seconds.
TEST(ProcessHostCalls, NegativeSampleCountReadsNothing) {
  CallLog log;
  LoggingQueue queue(0, log);
  queue.points = {{0, 0.1}};
  LoggingChanges changes(log);
  changes.queues = {&queue};
  ProcessContext context{};
  context.state = ProcessContext::kTempoValid | ProcessContext::kPlaying;
  context.tempo = 90;
  context.projectTimeSamples = 48000;
  auto plugin = makePlugin();
  Block<float> block(2, 2, 16);
  block.data.numSamples = -1;
  block.data.inputParameterChanges = &changes;
  block.data.processContext = &context;
  EXPECT_EQ(plugin->process(block.data), kInvalidArgument);
  EXPECT_TRUE(log.calls.empty());
  EXPECT_EQ(plugin->params[0].load(), parameterDefinitions[0].defaultValue);
  EXPECT_EQ(plugin->bpm.load(), 120);
  EXPECT_FALSE(plugin->transportPlaying.load());
  EXPECT_EQ(plugin->transportSeconds.load(), 0);
}

// An unknown symbolic sample size still applies the queues and the context, but the outputs keep
// their 7.0 samples and silence flags, and the block is not counted. The 96000 samples read as 2
// seconds at the 48000 Hz a plug-in counts at before any set-up.
TEST(ProcessRefusal, UnknownSampleSizeAppliesTheBlockButCopiesNothing) {
  Changes changes(std::vector<QueueInput>{{2, {0.3}}});
  ProcessContext context{};
  context.state = ProcessContext::kTempoValid | ProcessContext::kPlaying;
  context.tempo = 133;
  context.projectTimeSamples = 96000;
  auto plugin = makePlugin();
  Block<float> block(2, 2, 16);
  for (auto& channel : block.in.channels) channel.assign(16, 0.5f);
  for (auto& channel : block.out.channels) channel.assign(16, 7.0f);
  block.out.buffers.silenceFlags = 0x5;
  block.data.symbolicSampleSize = 2;
  block.data.inputParameterChanges = &changes.changes;
  block.data.processContext = &context;
  EXPECT_EQ(plugin->process(block.data), kInvalidArgument);
  EXPECT_EQ(plugin->params[2].load(), 0.3);
  EXPECT_EQ(plugin->bpm.load(), 133);
  EXPECT_TRUE(plugin->transportPlaying.load());
  EXPECT_EQ(plugin->transportSeconds.load(), 2);
  for (const auto& channel : block.out.channels)
    for (float x : channel) EXPECT_EQ(x, 7.0f);
  EXPECT_EQ(block.out.buffers.silenceFlags, 0x5u);
  EXPECT_EQ(plugin->blockCount.load(), 0u);
}

TEST(ProcessParameters, NewValueHoldsForTheWholeBlock) {
  // Holding the growth in a block's queue keeps that very block from
  // advancing the growth clock, however loud it is.
  for (double hold : {0.0, 1.0}) {
    auto plugin = makePlugin();
    ProcessSetup setup = processSetup(48000, kSample32);
    ASSERT_EQ(plugin->setupProcessing(setup), kResultOk);
    Changes changes(std::vector<QueueInput>{{bypassParameter, {hold}}});
    Block<float> block(2, 2, 512);
    for (auto& channel : block.in.channels) channel.assign(512, 0.5f);
    block.data.inputParameterChanges = &changes.changes;
    ASSERT_EQ(plugin->process(block.data), kResultOk);
    // phaseTime moves off zero only when the queue holds 0; a hold of 1, read from the same
    // block's queue, keeps it at zero.
    EXPECT_EQ(plugin->phaseTime.load() > 0, hold == 0) << hold;
  }
}

// One second block: whether it carries a context, the context's flags, tempo and position, the
// block length, and the bpm, playing state and seconds expected after it.
struct TransportCase {
  std::string name;
  bool context;
  uint32 state;
  double tempo;
  int64 position;
  int32 samples;
  float bpm;
  bool playing;
  double seconds;
};

void PrintTo(const TransportCase& c, std::ostream* os) { *os << c.name; }

class Transport : public testing::TestWithParam<TransportCase> {};

constexpr uint32 tempoValid = ProcessContext::kTempoValid;
constexpr uint32 playing = ProcessContext::kPlaying;

TEST_P(Transport, TakesTempoAndPosition) {
  const TransportCase& c = GetParam();
  auto plugin = makePlugin();
  ProcessSetup setup = processSetup(48000, kSample32);
  ASSERT_EQ(plugin->setupProcessing(setup), kResultOk);
  // Before: tempo 100, playing, at 5 seconds.
  ProcessContext before{};
  before.state = tempoValid | playing;
  before.tempo = 100;
  before.projectTimeSamples = 240000;
  Block<float> first(2, 2, 32);
  first.data.processContext = &before;
  // The first block leaves tempo 100, playing, and 240000 / 48000 = 5 seconds, so each case shows
  // what the second block overwrites and what it keeps.
  ASSERT_EQ(plugin->process(first.data), kResultOk);

  ProcessContext context{};
  context.state = c.state;
  context.tempo = c.tempo;
  context.projectTimeSamples = c.position;
  context.sampleRate = 12345;  // not read
  Block<float> block(2, 2, c.samples);
  block.data.processContext = c.context ? &context : nullptr;
  // Seconds come from the position divided by the set-up's 48000 Hz: 96000 gives 2, 24000 gives
  // 0.5 and 48000 gives 1.
  ASSERT_EQ(plugin->process(block.data), kResultOk);
  EXPECT_EQ(plugin->bpm.load(), c.bpm);
  EXPECT_EQ(plugin->transportPlaying.load(), c.playing);
  EXPECT_DOUBLE_EQ(plugin->transportSeconds.load(), c.seconds);
}

// Tempo is taken only with kTempoValid set and a finite value that fits a float; zero and negative
// tempos pass. Playing follows the kPlaying flag, a negative position gives 0 seconds, and an
// empty block still reads its context. Without a context, a 480-sample block adds 480 / 48000 =
// 0.01 to the 5 seconds.
INSTANTIATE_TEST_SUITE_P(
    Cases, Transport,
    testing::Values(
        TransportCase{"ValidTempo", true, tempoValid, 128.5, 96000, 64, 128.5f,
                      false, 2},
        TransportCase{"TempoNotValid", true, 0, 140, 96000, 64, 100, false, 2},
        TransportCase{"NaNTempo", true, tempoValid, nan, 0, 64, 100, false, 0},
        TransportCase{"InfiniteTempo", true, tempoValid, inf, 0, 64, 100, false,
                      0},
        // Finite, but no float holds it: taken as not valid.
        TransportCase{"TempoBeyondFloat", true, tempoValid, 1e300, 0, 64, 100,
                      false, 0},
        TransportCase{"ZeroTempo", true, tempoValid, 0, 0, 64, 0, false, 0},
        TransportCase{"NegativeTempo", true, tempoValid, -30, 0, 64, -30, false,
                      0},
        TransportCase{"Playing", true, tempoValid | playing, 120, 24000, 64,
                      120, true, 0.5},
        TransportCase{"NegativePosition", true, playing, 0, -5, 64, 100, true,
                      0},
        TransportCase{"EmptyBlockWithContext", true, playing, 0, 48000, 0, 100,
                      true, 1},
        TransportCase{"NoContext", false, 0, 0, 0, 480, 100, true, 5.01},
        TransportCase{"NoContextEmptyBlock", false, 0, 0, 0, 0, 100, false, 5}),
    [](const auto& info) { return info.param.name; });

// With no set-up the plug-in counts at 48000 Hz, so three 480-sample blocks give 0.03 seconds.
// After a set-up at 44100 Hz, a context with no flags still sets the position, 88200 / 44100 = 2
// seconds.
TEST(TransportCounting, BlocksAddTheirDurationAtTheSetUpRate) {
  auto plugin = makePlugin();
  Block<double> block(2, 2, 480);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(plugin->process(block.data), kResultOk);
  EXPECT_DOUBLE_EQ(plugin->transportSeconds.load(), 0.03);  // at 48000 Hz
  EXPECT_EQ(plugin->bpm.load(), 120);

  ProcessSetup setup = processSetup(44100, kSample64);
  ASSERT_EQ(plugin->setupProcessing(setup), kResultOk);
  ProcessContext context{};
  context.projectTimeSamples = 88200;
  block.data.processContext = &context;
  ASSERT_EQ(plugin->process(block.data), kResultOk);
  EXPECT_EQ(plugin->transportSeconds.load(), 2);
  EXPECT_EQ(plugin->bpm.load(), 120);  // no tempo was ever valid
}

}  // namespace
}  // namespace tarvi::test
