// The offline render loop against a processor double that records what it
// is given: the host's call order, the block split and positions, both
// sample sizes, and where parameter changes go.
#include "tools/hostkit/offline_processor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "tools/hostkit/parameter_changes.h"

namespace tarvi::host {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

// Writes each output sample as twice its input plus the channel number, so
// that the wiring of every channel shows in the result.
class FakeProcessor final : public IComponent, public IAudioProcessor {
 public:
  // Names of the host's calls in order. "process" is added only at the first block, so a whole run
  // reads as the same list however many blocks it had.
  std::vector<std::string> calls;
  // What one process call received, one entry per call in the order the calls came.
  struct Block {
    int32 numSamples;
    int32 sampleSize;
    int64 position;  // -1 without a context
    double tempo;
    // Kept as a pointer so a test can tell whether the caller's own object was passed on or
    // another one.
    IParameterChanges* changes;
    // The parameter count of that object, or -1 when the block had none.
    int32 changeCount;
  };
  std::vector<Block> blocks;
  // A copy of the last set-up, so tests can read its rate, block size, sample size and process
  // mode.
  ProcessSetup setup{};
  // Stays 0 unless an arrangement was accepted with the same input and output.
  SpeakerArrangement arrangement = 0;
  // Tests set these two answers to make the fake refuse the arrangement or the activation.
  tresult arrangementAnswer = kResultOk;
  tresult activeAnswer = kResultOk;

  // No interface is offered, because the tests hand the fake to the host directly as both of its
  // views.
  tresult PLUGIN_API queryInterface(const TUID, void** obj) override {
    *obj = nullptr;
    return kNoInterface;
  }
  // Fixed counts that free nothing, since each fake lives on the test's stack.
  uint32 PLUGIN_API addRef() override { return 1; }
  uint32 PLUGIN_API release() override { return 1; }
  tresult PLUGIN_API initialize(FUnknown*) override { return kResultOk; }
  tresult PLUGIN_API terminate() override { return kResultOk; }
  tresult PLUGIN_API getControllerClassId(TUID) override {
    return kNotImplemented;
  }
  tresult PLUGIN_API setIoMode(IoMode) override { return kResultOk; }
  // One bus of every kind and direction. getBusInfo below reports success without filling in the
  // info.
  int32 PLUGIN_API getBusCount(MediaType, BusDirection) override { return 1; }
  tresult PLUGIN_API getBusInfo(MediaType, BusDirection, int32,
                                BusInfo&) override {
    return kResultOk;
  }
  tresult PLUGIN_API getRoutingInfo(RoutingInfo&, RoutingInfo&) override {
    return kNotImplemented;
  }
  tresult PLUGIN_API activateBus(MediaType, BusDirection dir, int32,
                                 TBool state) override {
    // Only the direction and the new state are recorded; the media type and bus index are ignored.
    calls.push_back(std::string("activateBus ") +
                    (dir == kInput ? "in " : "out ") + (state ? "on" : "off"));
    return kResultOk;
  }
  tresult PLUGIN_API setActive(TBool state) override {
    calls.push_back(state ? "setActive on" : "setActive off");
    // The call is recorded before the answer, so a refused activation still shows as the last
    // call.
    return activeAnswer;
  }
  tresult PLUGIN_API setState(IBStream*) override { return kResultOk; }
  tresult PLUGIN_API getState(IBStream*) override { return kResultOk; }

  tresult PLUGIN_API setBusArrangements(SpeakerArrangement* inputs, int32,
                                        SpeakerArrangement* outputs,
                                        int32) override {
    calls.push_back("setBusArrangements");
    // Only the first bus of each side is read, so the host must pass at least one arrangement per
    // side.
    if (arrangementAnswer == kResultOk && inputs[0] == outputs[0])
      arrangement = inputs[0];
    return arrangementAnswer;
  }
  tresult PLUGIN_API getBusArrangement(BusDirection, int32,
                                       SpeakerArrangement&) override {
    return kResultOk;
  }
  tresult PLUGIN_API canProcessSampleSize(int32 size) override {
    // Both 32-bit and 64-bit are accepted, so the sample size in a block follows the host's
    // options alone.
    return size == kSample32 || size == kSample64 ? kResultOk : kResultFalse;
  }
  uint32 PLUGIN_API getLatencySamples() override { return 0; }
  tresult PLUGIN_API setupProcessing(ProcessSetup& s) override {
    calls.push_back("setupProcessing");
    setup = s;
    return kResultOk;
  }
  tresult PLUGIN_API setProcessing(TBool state) override {
    calls.push_back(state ? "setProcessing on" : "setProcessing off");
    return kResultOk;
  }
  tresult PLUGIN_API process(ProcessData& data) override {
    // Logged for the first block only, which keeps wholeRunCalls independent of the block count.
    if (blocks.empty()) calls.push_back("process");
    // Without a process context the position is recorded as -1 and the tempo as 0. Without
    // parameter changes the count is -1.
    blocks.push_back(
        {data.numSamples, data.symbolicSampleSize,
         data.processContext ? data.processContext->projectTimeSamples : -1,
         data.processContext ? data.processContext->tempo : 0,
         data.inputParameterChanges,
         data.inputParameterChanges
             ? data.inputParameterChanges->getParameterCount()
             : -1});
    // Runs over the output's channel count and reads the input at the same index, so the input bus
    // must have at least as many channels. On channel 1, an input of 0.25 gives 2 * 0.25 + 1 =
    // 1.5.
    for (int32 c = 0; c < data.outputs[0].numChannels; ++c)
      for (int32 n = 0; n < data.numSamples; ++n) {
        // The symbolic sample size picks which buffer array is read and written.
        if (data.symbolicSampleSize == kSample64)
          data.outputs[0].channelBuffers64[c][n] =
              2 * data.inputs[0].channelBuffers64[c][n] + c;
        else
          data.outputs[0].channelBuffers32[c][n] =
              2 * data.inputs[0].channelBuffers32[c][n] + static_cast<float>(c);
      }
    return kResultOk;
  }
  uint32 PLUGIN_API getTailSamples() override { return 0; }
};

// Sample n of channel c is n / 1024 - c, so each channel has its own offset. For example, channel
// 1 at sample 512 is 0.5 - 1 = -0.5. The rate is 44100 Hz.
Audio ramp(int channels, std::size_t frames) {
  Audio audio;
  audio.sampleRate = 44100;
  for (int c = 0; c < channels; ++c) {
    std::vector<float> channel(frames);
    for (std::size_t n = 0; n < frames; ++n)
      channel[n] = static_cast<float>(n) / 1024.0f - static_cast<float>(c);
    audio.channels.push_back(channel);
  }
  return audio;
}

// A whole run as the host makes it: set-up, activation, blocks (one entry
// however many), deactivation.
const std::vector<std::string> wholeRunCalls = {"setBusArrangements",
                                                "setupProcessing",
                                                "activateBus in on",
                                                "activateBus out on",
                                                "setActive on",
                                                "setProcessing on",
                                                "process",
                                                "setProcessing off",
                                                "setActive off"};

// 1000 frames in blocks of 256 give three full blocks and a last one of 1000 - 3 * 256 = 232, at
// positions 0, 256, 512 and 768.
TEST(OfflineProcessor, SetsUpInHostOrderAndSplitsIntoBlocks) {
  FakeProcessor fake;
  ProcessOptions options;
  options.sampleRate = 44100;
  options.blockSize = 256;
  options.tempo = 97;
  Audio output;
  const ProcessOutcome outcome =
      processOffline(&fake, &fake, ramp(2, 1000), options, nullptr, output);
  ASSERT_TRUE(outcome.ok) << outcome.error;
  EXPECT_EQ(outcome.blocks, 4);
  EXPECT_EQ(outcome.failedBlocks, 0);

  // A single "process" entry stands for all four blocks.
  EXPECT_EQ(fake.calls, wholeRunCalls);
  // Two input channels are asked for as stereo.
  EXPECT_EQ(fake.arrangement, SpeakerArr::kStereo);
  EXPECT_EQ(fake.setup.sampleRate, 44100);
  EXPECT_EQ(fake.setup.maxSamplesPerBlock, 256);
  EXPECT_EQ(fake.setup.symbolicSampleSize, kSample32);

  const int32 sizes[] = {256, 256, 256, 232};
  ASSERT_EQ(fake.blocks.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(fake.blocks[i].numSamples, sizes[i]);
    EXPECT_EQ(fake.blocks[i].position, static_cast<int64>(256 * i));
    EXPECT_EQ(fake.blocks[i].tempo, 97);
  }
}

TEST(OfflineProcessor, CarriesEveryChannelThroughAtBothSampleSizes) {
  // All four pairs of sample size and channel count are run, each with a fresh fake.
  for (bool doublePrecision : {false, true}) {
    for (int channels : {1, 2}) {
      SCOPED_TRACE((doublePrecision ? "64-bit, " : "32-bit, ") +
                   std::to_string(channels) + " channels");
      FakeProcessor fake;
      ProcessOptions options;
      // 333 frames in blocks of 100 leave a last block of 33, so the sample check below also
      // covers a short block.
      options.blockSize = 100;
      options.doublePrecision = doublePrecision;
      const Audio input = ramp(channels, 333);
      Audio output;
      ASSERT_TRUE(
          processOffline(&fake, &fake, input, options, nullptr, output).ok);
      EXPECT_EQ(fake.arrangement,
                channels == 1 ? SpeakerArr::kMono : SpeakerArr::kStereo);
      EXPECT_EQ(fake.blocks[0].sampleSize,
                doublePrecision ? kSample64 : kSample32);
      ASSERT_EQ(output.channels.size(), input.channels.size());
      // Exact equality: every output sample must be the fake's 2x + c for its own channel, the
      // short last block included.
      for (int c = 0; c < channels; ++c)
        for (std::size_t n = 0; n < input.frames(); ++n)
          ASSERT_EQ(output.channels[c][n], 2 * input.channels[c][n] + c)
              << "channel " << c << " sample " << n;
    }
  }
}

// 200 frames in blocks of 64 give four blocks, the last one of 8 frames.
TEST(OfflineProcessor, HandsParameterChangesToTheFirstBlockOnly) {
  FakeProcessor fake;
  ParamValueQueue queue(3);
  queue.points = {{0, 0.42}};
  ParameterChanges changes;
  changes.queues = {&queue};
  ProcessOptions options;
  options.blockSize = 64;
  options.withContext = false;
  Audio output;
  ASSERT_TRUE(
      processOffline(&fake, &fake, ramp(1, 200), options, &changes, output).ok);
  ASSERT_EQ(fake.blocks.size(), 4u);
  // The first block gets the caller's own object.
  EXPECT_EQ(fake.blocks[0].changes, &changes);
  for (std::size_t i = 1; i < fake.blocks.size(); ++i) {
    // Later blocks get an object with no parameters in it, not a null pointer.
    EXPECT_NE(fake.blocks[i].changes, nullptr);
    EXPECT_EQ(fake.blocks[i].changeCount, 0);
  }
  // With withContext off no block has a process context, so the fake records -1 for each.
  for (const auto& block : fake.blocks) EXPECT_EQ(block.position, -1);
}

// 100 frames in blocks of 10 would make ten blocks, but the stop flag ends the run after three.
TEST(OfflineProcessor, EndsEarlyWhenStoppedAndStillDeactivates) {
  FakeProcessor fake;
  std::atomic<bool> stop{false};
  ProcessOptions options;
  options.blockSize = 10;
  options.processMode = kRealtime;
  options.stop = &stop;
  Audio output;
  // The caller raises the flag after the third block.
  const ProcessOutcome outcome = processOffline(
      &fake, &fake, ramp(2, 100), options, nullptr, output,
      [&](const BlockReport& block) { stop = block.index == 2; });
  // The callback assigns the flag on every block, so it is false after blocks 0 and 1 and true
  // after block 2. The early stop still counts as a success.
  EXPECT_TRUE(outcome.ok);
  EXPECT_EQ(outcome.blocks, 3);
  EXPECT_EQ(fake.blocks.size(), 3u);
  EXPECT_EQ(fake.setup.processMode, kRealtime);
  EXPECT_EQ(fake.calls.back(), "setActive off");
}

TEST(OfflineProcessor, StopsBeforeProcessingWhenTheSetUpIsRefused) {
  // One way the set-up can fail: the fake's answers and the input that bring it about.
  struct Case {
    const char* name;
    int channels;
    int32 blockSize;
    tresult arrangementAnswer;
    tresult activeAnswer;
    const char* lastCall;  // the host's last call; empty: none at all
  };
  // Three channels and a block size of 0 are refused before the host calls the processor at all. A
  // refused activation is followed neither by setProcessing nor by a deactivation.
  const Case cases[] = {
      {"refused arrangement", 2, 64, kResultFalse, kResultOk,
       "setBusArrangements"},
      {"three channels", 3, 64, kResultOk, kResultOk, ""},
      {"block size 0", 2, 0, kResultOk, kResultOk, ""},
      {"refused activation", 2, 64, kResultOk, kResultFalse, "setActive on"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeProcessor fake;
    fake.arrangementAnswer = c.arrangementAnswer;
    fake.activeAnswer = c.activeAnswer;
    ProcessOptions options;
    options.blockSize = c.blockSize;
    Audio output;
    const ProcessOutcome outcome = processOffline(
        &fake, &fake, ramp(c.channels, 10), options, nullptr, output);
    EXPECT_FALSE(outcome.ok);
    EXPECT_FALSE(outcome.error.empty());
    EXPECT_TRUE(fake.blocks.empty());
    // An empty call list compares as "", which is the lastCall of the cases with no calls.
    EXPECT_EQ(fake.calls.empty() ? "" : fake.calls.back(), c.lastCall);
  }
}

// A real-time host starts the processor once, has its audio thread render
// the signal as often as it likes, and stops the processor once.
TEST(OfflineProcessor, RendersRepeatedlyBetweenOneStartAndOneStop) {
  // 100 frames in blocks of 40 give 40, 40 and 20: three blocks per pass and six over both passes.
  FakeProcessor fake;
  ProcessOptions options;
  options.blockSize = 40;
  const Audio input = ramp(2, 100);
  std::string error;
  ASSERT_TRUE(startProcessing(&fake, &fake, 2, options, error)) << error;
  Audio output;
  for (int pass = 0; pass < 2; ++pass) {
    const ProcessOutcome outcome =
        renderBlocks(&fake, input, options, nullptr, output);
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.blocks, 3);
    // The last sample of channel 1 lies in the 20-frame block, so this checks the short block's
    // wiring on each pass.
    EXPECT_EQ(output.channels[1][99], 2 * input.channels[1][99] + 1);
  }
  stopProcessing(&fake, &fake);
  // Repeated renders add no set-up calls, so the list is that of a single whole run.
  EXPECT_EQ(fake.calls, wholeRunCalls);
  // Three blocks per pass, so blocks[3] opens the second pass.
  EXPECT_EQ(fake.blocks.size(), 6u);
  EXPECT_EQ(fake.blocks[3].position, 0);  // each pass from the start
}

}  // namespace
}  // namespace tarvi::host
