// The block routine: raw pass-through, silence flags, what the analysis
// reads of each bus, band split, envelopes, onsets and pulse, and when the
// spectrum analysis runs.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "tests/engine/analysis_check.h"
#include "tests/engine/audio_block.h"
#include "tests/engine/reference.h"

namespace tarvi::test {
namespace {

constexpr double pi = std::numbers::pi;

// Prepares a plug-in at the given rate with a 64-bit setup. Float blocks still name kSample32 in
// their own ProcessData. A failed ASSERT here only leaves this helper, not the calling test.
void setUp(Plugin& plugin, double rate = 48000) {
  ProcessSetup setup = processSetup(rate, kSample64);
  ASSERT_EQ(plugin.setupProcessing(setup), kResultOk);
}

// Sample patterns that a copy must keep to the bit: NaNs with payloads (a
// signalling one too), infinities, values beyond ±8, zeros of both signs,
// subnormals and the extremes.
template <typename Sample>
std::vector<Sample> awkwardSamples();

template <>
std::vector<float> awkwardSamples<float>() {
  // Written as raw bit patterns, so that payloads and signs reach the buffers exactly as written
  // rather than through arithmetic.
  const uint32_t bits[] = {0x7fc12345, 0xffc00001, 0x7f800001, 0x7f800000,
                           0xff800000, 0x41a00000, 0xc1a00000, 0x80000000,
                           0x00000000, 0x00000001, 0x7f7fffff, 0x3f000000};
  std::vector<float> samples;
  // bit_cast reinterprets the bits without any conversion, so a signalling NaN stays signalling in
  // the vector.
  for (uint32_t b : bits) samples.push_back(std::bit_cast<float>(b));
  return samples;
}

template <>
std::vector<double> awkwardSamples<double>() {
  // Twelve 64-bit patterns, as many as the float list, so both sample types get the same pattern
  // length.
  const uint64_t bits[] = {
      0x7ff8000000012345, 0xfff8000000000001, 0x7ff0000000000001,
      0x7ff0000000000000, 0xfff0000000000000, 0x4034000000000000,
      0xc034000000000000, 0x8000000000000000, 0x0000000000000000,
      0x0000000000000001, 0x7fefffffffffffff, 0x3fe0000000000000};
  std::vector<double> samples;
  for (uint64_t b : bits) samples.push_back(std::bit_cast<double>(b));
  return samples;
}

// Empty fixture; TYPED_TEST_SUITE runs each typed test once for float and once for double.
template <typename Sample>
class BlockPassThrough : public testing::Test {};

using SampleTypes = testing::Types<float, double>;
TYPED_TEST_SUITE(BlockPassThrough, SampleTypes);

TYPED_TEST(BlockPassThrough, CopiesEveryBitInPlaceAndBetweenBuffers) {
  using Sample = TypeParam;
  const std::vector<Sample> pattern = awkwardSamples<Sample>();
  // Forty repeats of the twelve patterns: 480 samples per channel.
  const int n = static_cast<int>(pattern.size()) * 40;
  // The same data goes through separate output buffers first, then through output pointers aimed
  // at the input buffers.
  for (bool inPlace : {false, true}) {
    auto plugin = makePlugin();
    setUp(*plugin);
    Block<Sample> block(2, 2, n);
    std::vector<std::vector<Sample>> expected(2, std::vector<Sample>(n));
    for (int c = 0; c < 2; ++c)
      for (int t = 0; t < n; ++t)
        expected[c][t] = pattern[(t * (c + 1) + c) % pattern.size()];
    for (int c = 0; c < 2; ++c)
      std::memcpy(block.in.channels[c].data(), expected[c].data(),
                  n * sizeof(Sample));
    if (inPlace) block.shareBuffers();
    ASSERT_EQ(plugin->process(block.data), kResultOk);
    for (int c = 0; c < 2; ++c) {
      // Reads through out.pointers, not out.channels, since in place the output pointer leads to
      // the input buffer.
      EXPECT_EQ(0, std::memcmp(block.out.pointers[c], expected[c].data(),
                               n * sizeof(Sample)))
          << "channel " << c << (inPlace ? " in place" : " between buffers");
      // The input must stay unchanged in both modes.
      EXPECT_EQ(0, std::memcmp(block.in.channels[c].data(), expected[c].data(),
                               n * sizeof(Sample)))
          << "input channel " << c;
    }
    EXPECT_EQ(plugin->blockCount.load(), 1u);
    // The analysis still yields a finite RMS from blocks full of NaNs and infinities.
    EXPECT_TRUE(std::isfinite(plugin->blockRms.load()));
  }
}

// One routing case: the silence flags going in, the flags expected out, and where each output
// channel's samples come from.
struct FlagCase {
  std::string name;
  int inChannels;  // -1: no input bus
  uint64 inFlags;
  int outChannels;
  uint64 outFlags;
  std::vector<int> source;  // per output channel: input channel, -1 zeros
};

// Lets gtest print the case by its name instead of its bytes.
void PrintTo(const FlagCase& c, std::ostream* os) { *os << c.name; }

class BlockFlags : public testing::TestWithParam<FlagCase> {};

template <typename Sample>
void checkFlags(const FlagCase& c, int samples) {
  auto plugin = makePlugin();
  setUp(*plugin);
  // A count of −1 means no input bus, so the buffers are built with zero channels.
  Block<Sample> block(std::max(c.inChannels, 0), c.outChannels, samples);
  // Overrides what Block chose: only −1 removes the input bus, and any other count hands one over.
  if (c.inChannels < 0) {
    block.data.numInputs = 0;
    block.data.inputs = nullptr;
  } else {
    block.data.numInputs = 1;
    block.data.inputs = &block.in.buffers;
  }
  // The output bus is always attached, even with zero channels, so NoOutputChannels still has its
  // flags written.
  block.data.numOutputs = 1;
  block.data.outputs = &block.out.buffers;
  block.in.buffers.silenceFlags = c.inFlags;
  // A nonzero value that no case expects, so the test fails if the flags are merged into rather
  // than overwritten.
  block.out.buffers.silenceFlags = 0x123;
  for (int ch = 0; ch < std::max(c.inChannels, 0); ++ch)
    for (int t = 0; t < samples; ++t)
      block.in.channels[ch][t] = Sample(0.25 * (ch + 1) + 0.001 * t);
  for (auto& channel : block.out.channels)
    std::fill(channel.begin(), channel.end(), Sample(7));
  ASSERT_EQ(plugin->process(block.data), kResultOk);
  EXPECT_EQ(block.out.buffers.silenceFlags, c.outFlags);
  for (int ch = 0; ch < c.outChannels; ++ch) {
    const std::vector<Sample> expected =
        c.source[ch] >= 0 ? block.in.channels[c.source[ch]]
                          : std::vector<Sample>(samples, Sample(0));
    EXPECT_EQ(block.out.channels[ch], expected) << "output channel " << ch;
  }
}

TEST_P(BlockFlags, FillOrCopyAndFlagEachChannel) {
  // A zero-sample block must give the same flags; its channel vectors are then empty on both
  // sides.
  for (int samples : {64, 0}) {
    checkFlags<float>(GetParam(), samples);
    checkFlags<double>(GetParam(), samples);
  }
}

// A source list for n outputs that should all be zero-filled.
std::vector<int> zeros(int n) { return std::vector<int>(n, -1); }

// Input flag bits travel to the output channel of the same index. StereoIntoMono drops the right
// channel's bit, and HighFlagBitsDropped keeps only bit 0. Outputs without an input are zeroed and
// flagged only when the input bus is missing: MonoIntoStereo zeroes the right channel with its
// flag clear. With 64 outputs the top flag bit stays clear.
INSTANTIATE_TEST_SUITE_P(
    Cases, BlockFlags,
    testing::Values(
        FlagCase{"StereoLive", 2, 0, 2, 0, {0, 1}},
        FlagCase{"RightSilent", 2, 0b10, 2, 0b10, {0, -1}},
        FlagCase{"LeftSilent", 2, 0b01, 2, 0b01, {-1, 1}},
        FlagCase{"BothSilent", 2, 0b11, 2, 0b11, {-1, -1}},
        FlagCase{"NoInputBus", -1, 0, 2, 0b11, {-1, -1}},
        FlagCase{"MonoIntoStereo", 1, 0, 2, 0, {0, -1}},
        FlagCase{"StereoIntoMono", 2, 0b10, 1, 0, {0}},
        FlagCase{
            "HighFlagBitsDropped", 2, 0xF000000000000001, 2, 0b01, {-1, 1}},
        FlagCase{"SixtyFourOutputsKeepSixtyThreeBits", -1, 0, 64,
                 0x7FFFFFFFFFFFFFFF, zeros(64)},
        FlagCase{"NoOutputChannels", 2, 0b11, 0, 0, {}}),
    [](const auto& info) { return info.param.name; });

TEST(BlockBuffers, MissingBuffersAreSkipped) {
  auto plugin = makePlugin();
  setUp(*plugin);
  Block<float> block(2, 3, 32);
  for (auto& channel : block.in.channels) channel.assign(32, 0.5f);
  // Input channel 1 has no buffer, which leaves output 1 with nothing to copy.
  block.in.pointers[1] = nullptr;  // a right channel without a buffer
  // A missing output buffer is passed over without being written.
  block.out.pointers[0] = nullptr;
  // Output 2 has no input channel; it starts at 7 and must come out zeroed.
  block.out.channels[2].assign(32, 7.0f);
  ASSERT_EQ(plugin->process(block.data), kResultOk);
  EXPECT_EQ(block.out.channels[1], std::vector<float>(32, 0.0f));
  EXPECT_EQ(block.out.channels[2], std::vector<float>(32, 0.0f));
  // The right channel is analysed as a copy of the left.
  EXPECT_EQ(plugin->width.load(), 0);
  // Both analysed channels read 0.5, so the RMS is 0.5.
  EXPECT_FLOAT_EQ(plugin->blockRms.load(), 0.5f);

  // No channel array at all: the flags are still written.
  block.out.buffers.channelBuffers32 = nullptr;
  block.in.buffers.silenceFlags = 0b1;
  block.out.buffers.silenceFlags = 0;
  ASSERT_EQ(plugin->process(block.data), kResultOk);
  EXPECT_EQ(block.out.buffers.silenceFlags, 0b1u);
  EXPECT_EQ(plugin->blockCount.load(), 2u);
}

TEST(BlockEmpty, WritesFlagsAndNothingElse) {
  auto plugin = makePlugin();
  setUp(*plugin);
  Block<float> loud(2, 2, 512);
  for (auto& channel : loud.in.channels) channel.assign(512, 0.5f);
  ASSERT_EQ(plugin->process(loud.data), kResultOk);
  // A snapshot of the state after one loud block, to show that an empty block leaves all of it
  // untouched.
  const float level = plugin->level.load(), pulse = plugin->pulse.load();
  const double phase = plugin->phaseTime.load();
  const int32 fill = plugin->historyFill;

  Block<float> empty(2, 2, 0);
  empty.in.buffers.silenceFlags = 0b10;
  ASSERT_EQ(plugin->process(empty.data), kResultOk);
  EXPECT_EQ(empty.out.buffers.silenceFlags, 0b10u);
  // A block of zero samples is not counted.
  EXPECT_EQ(plugin->blockCount.load(), 1u);
  EXPECT_EQ(plugin->level.load(), level);
  EXPECT_EQ(plugin->pulse.load(), pulse);
  EXPECT_EQ(plugin->phaseTime.load(), phase);
  EXPECT_EQ(plugin->historyFill, fill);
}

struct StereoCase {
  std::string name;
  int inChannels;
  uint64 inFlags;
  double left, right;  // constant amplitude of each input channel
  float width, pan;
};

void PrintTo(const StereoCase& c, std::ostream* os) { *os << c.name; }

class BlockStereo : public testing::TestWithParam<StereoCase> {};

TEST_P(BlockStereo, WidthAndPanFromWhatTheAnalysisReads) {
  const StereoCase& c = GetParam();
  auto plugin = makePlugin();
  setUp(*plugin);
  // With one input channel, the analysis reads the left channel for both sides.
  Block<double> block(c.inChannels, 2, 256);
  block.in.buffers.silenceFlags = c.inFlags;
  block.in.channels[0].assign(256, c.left);
  if (c.inChannels > 1) block.in.channels[1].assign(256, c.right);
  ASSERT_EQ(plugin->process(block.data), kResultOk);
  EXPECT_FLOAT_EQ(plugin->width.load(), c.width);
  EXPECT_FLOAT_EQ(plugin->pan.load(), c.pan);
}

// The expected values fit width = ½(L − R)²/(L² + R²) and pan = (R² − L²)/(L² + R²), taken over
// what the analysis reads. A right channel flagged silent is read as a copy of the left, and a
// left channel flagged silent is read as zero. With L = 0 and R = 0.9, that gives width ½ and pan
// 1. All-silent input gives 0 for both.
INSTANTIATE_TEST_SUITE_P(
    Cases, BlockStereo,
    testing::Values(StereoCase{"Mono", 1, 0, 0.5, 0, 0, 0},
                    StereoCase{"RightSilentRepeatsLeft", 2, 0b10, 0.5, 0.9, 0,
                               0},
                    StereoCase{"LeftSilent", 2, 0b01, 0.5, 0.9, 0.5f, 1},
                    StereoCase{"Opposite", 2, 0, 0.5, -0.5, 1, 0},
                    // side ½·1² over 5, diff 3 over 5
                    StereoCase{"RightTwiceAsLoud", 2, 0, 0.25, 0.5, 0.1f, 0.6f},
                    StereoCase{"Silence", 2, 0, 0, 0, 0, 0}),
    [](const auto& info) { return info.param.name; });

struct SanitiseCase {
  std::string name;
  double sample;
  float rms;  // of a block of that sample on both channels
};

void PrintTo(const SanitiseCase& c, std::ostream* os) { *os << c.name; }

class BlockSanitise : public testing::TestWithParam<SanitiseCase> {};

// Each sample type holds the same value, and the ProcessData chooses which one is read, whatever
// the 64-bit setup said.
TEST_P(BlockSanitise, AnalysesMadeFiniteAndLimited) {
  const SanitiseCase& c = GetParam();
  for (int size : {kSample32, kSample64}) {
    auto plugin = makePlugin();
    setUp(*plugin);
    Block<float> floats(2, 2, 128);
    Block<double> doubles(2, 2, 128);
    for (int ch = 0; ch < 2; ++ch) {
      floats.in.channels[ch].assign(128, static_cast<float>(c.sample));
      doubles.in.channels[ch].assign(128, c.sample);
    }
    ProcessData& data = size == kSample32 ? floats.data : doubles.data;
    ASSERT_EQ(plugin->process(data), kResultOk);
    EXPECT_FLOAT_EQ(plugin->blockRms.load(), c.rms);
  }
}

// NaNs and infinities are analysed as 0 and magnitudes are limited to 8, so ±20 gives an RMS of 8
// while 3 passes through.
INSTANTIATE_TEST_SUITE_P(
    Cases, BlockSanitise,
    testing::Values(
        SanitiseCase{"NaN", std::numeric_limits<double>::quiet_NaN(), 0},
        SanitiseCase{"Infinity", std::numeric_limits<double>::infinity(), 0},
        SanitiseCase{"MinusInfinity", -std::numeric_limits<double>::infinity(),
                     0},
        SanitiseCase{"Twenty", 20, 8}, SanitiseCase{"MinusTwenty", -20, 8},
        SanitiseCase{"Three", 3, 3}),
    [](const auto& info) { return info.param.name; });

TEST(BlockBands, SplitsAtTheLowAndHighFrequencies) {
  // DC ends up wholly in the bass band; a tone at the Nyquist frequency is
  // passed by each one-pole low-pass with the gain a/(2 − a).
  const double rate = 48000;
  // One-pole coefficient for 180 Hz at 48 kHz, about 0.0233, which gives a Nyquist gain of about
  // 0.0118. For 3200 Hz, b is about 0.342, with a gain of about 0.206. The Nyquist tone then
  // splits into roughly 0.012 bass, 0.194 mid and 0.794 high, summing to 1.
  const double a = 1 - std::exp(-2 * pi * 180 / rate);
  const double b = 1 - std::exp(-2 * pi * 3200 / rate);
  struct Case {
    const char* name;
    double (*signal)(int);
    double bass, mid, high;
  } cases[] = {
      {"DC", [](int) { return 1.0; }, 1, 0, 0},
      {"Nyquist", [](int t) { return t % 2 ? -1.0 : 1.0; }, a / (2 - a),
       b / (2 - b) - a / (2 - a), 1 - b / (2 - b)},
  };
  for (const Case& c : cases) {
    auto plugin = makePlugin();
    setUp(*plugin, rate);
    Block<double> block(2, 2, 512);
    // Two hundred blocks of 512 samples, about 2.1 s, give the filters and envelopes time to
    // settle. t keeps counting across blocks, so the alternating tone never breaks phase.
    for (int i = 0, t = 0; i < 200; ++i) {
      for (int s = 0; s < 512; ++s, ++t)
        block.in.channels[0][s] = block.in.channels[1][s] = c.signal(t);
      ASSERT_EQ(plugin->process(block.data), kResultOk);
    }
    EXPECT_NEAR(plugin->bass.load(), c.bass, 1e-3) << c.name;
    EXPECT_NEAR(plugin->mid.load(), c.mid, 1e-3) << c.name;
    EXPECT_NEAR(plugin->high.load(), c.high, 1e-3) << c.name;
    // Both signals have an RMS of 1, and the full-band level settles there.
    EXPECT_NEAR(plugin->level.load(), 1, 1e-6) << c.name;
  }
}

// No setupProcessing call: the expectations show no band split, with everything in the high band
// and no spectrum.
TEST(BlockBands, WithoutSetUpTheHighBandCarriesEverything) {
  auto plugin = makePlugin();
  Block<double> block(2, 2, 1024);
  for (int i = 0; i < 3; ++i) {
    for (int t = 0; t < 1024; ++t)
      block.in.channels[0][t] = block.in.channels[1][t] =
          0.7 * std::sin(0.01 * (1024 * i + t));
    ASSERT_EQ(plugin->process(block.data), kResultOk);
  }
  EXPECT_EQ(plugin->bass.load(), 0);
  EXPECT_EQ(plugin->mid.load(), 0);
  EXPECT_GT(plugin->high.load(), 0);
  EXPECT_EQ(plugin->high.load(), plugin->level.load());
  for (const auto& s : plugin->spectrum) EXPECT_EQ(s.load(), 0);  // analysed
}

TEST(BlockEnvelopes, AttackThenDecayOfOnsetsAndPulse) {
  const double rate = 48000;
  const int n = 512;
  auto plugin = makePlugin();
  setUp(*plugin, rate);
  Block<double> block(2, 2, n);
  for (auto& channel : block.in.channels) channel.assign(n, 0.5);
  ASSERT_EQ(plugin->process(block.data), kResultOk);
  // From zero, the full-band envelope attacks toward the block's RMS.
  const double attacked = 0.5 * (1 - std::exp(-n / (0.012 * rate)));
  EXPECT_FLOAT_EQ(plugin->level.load(), static_cast<float>(attacked));
  // The rise of 0.294 times 28 is above 1, so the pulse is held at 1.
  EXPECT_FLOAT_EQ(plugin->pulse.load(), 1);  // 28 times the rise, at most 1

  float onsets[3];
  for (int j = 0; j < 3; ++j) onsets[j] = plugin->onsets[j].load();
  ASSERT_GT(onsets[0], 0);
  const float pulse = plugin->pulse.load();

  // Silence: nothing rises, so onsets and pulse only decay, and the
  // envelope releases.
  for (auto& channel : block.in.channels) channel.assign(n, 0.0);
  ASSERT_EQ(plugin->process(block.data), kResultOk);
  // The same time-constant form: 140 ms for onsets, 120 ms for pulse (≈ 0.915) and 220 ms for the
  // level's release (≈ 0.953).
  const double onsetFall = std::exp(-n / (0.14 * rate));  // about 0.93
  for (int j = 0; j < 3; ++j)
    EXPECT_FLOAT_EQ(plugin->onsets[j].load(),
                    static_cast<float>(onsets[j] * onsetFall))
        << "onset " << j;
  EXPECT_FLOAT_EQ(plugin->pulse.load(),
                  static_cast<float>(pulse * std::exp(-n / (0.12 * rate))));
  EXPECT_FLOAT_EQ(plugin->level.load(),
                  static_cast<float>(attacked * std::exp(-n / (0.22 * rate))));
  EXPECT_EQ(plugin->blockRms.load(), 0);

  // No input bus at all counts as silence, and the block is still counted.
  Block<double> noInput(0, 2, n);
  const float level = plugin->level.load();
  ASSERT_EQ(plugin->process(noInput.data), kResultOk);
  EXPECT_EQ(plugin->blockRms.load(), 0);
  EXPECT_FLOAT_EQ(plugin->level.load(),
                  static_cast<float>(level * std::exp(-n / (0.22 * rate))));
  // The loud block, the silent one and this one.
  EXPECT_EQ(plugin->blockCount.load(), 3u);
}

// A signal that grows by 0.05 % a sample, so that analyses of windows one
// sample apart differ in every band.
double growing(int channel, int n) {
  // g grows as 1.0005ⁿ, so both channels gain about 0.05 % in amplitude per sample.
  const double g = std::pow(1.0005, n);
  return channel == 0 ? 0.3 * g * std::sin(0.05 * n + 0.3)
                      : 0.2 * g * std::cos(0.11 * n);
}

// historySize samples of one channel, oldest first; the last entry, t = historySize − 1, is the
// sample at index newest.
std::vector<double> window(int channel, int newest) {
  std::vector<double> x(historySize);
  for (int t = 0; t < historySize; ++t)
    x[t] = growing(channel, newest - (historySize - 1) + t);
  return x;
}

// The reference analysis at 48 kHz, the rate setUp uses by default. previous is the spectrum of
// the analysis before, which the flux is measured against.
Analysis analysisEndingAt(int newest, const std::array<double, 8>& previous) {
  return referenceAnalysis(window(0, newest), window(1, newest), 48000,
                           previous);
}

TEST(BlockAnalysisTiming, FirstAnalysesOfThousandSampleBlocksAfterReset) {
  auto plugin = makePlugin();
  setUp(*plugin);
  // Some earlier audio, then a reset: none of it is analysed again.
  Block<double> block(2, 2, 1000);
  for (auto& channel : block.in.channels) channel.assign(1000, 0.6);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(plugin->process(block.data), kResultOk);
  ASSERT_EQ(plugin->setProcessing(true), kResultOk);

  // Expected: sample 47 of the third block (overall 2047), 559 of the same
  // block (2559), then 71 of the fourth (3071) and 583 of it (3583). What a
  // block leaves published is its last analysis; the one before it shows in
  // the flux.
  const Analysis at2047 = analysisEndingAt(2047, {});
  const Analysis at2559 = analysisEndingAt(2559, at2047.spectrum);
  const Analysis at3071 = analysisEndingAt(3071, at2559.spectrum);
  const Analysis at3583 = analysisEndingAt(3583, at3071.spectrum);
  // A window one sample later would not pass the comparison.
  const Analysis at2560 = analysisEndingAt(2560, at2047.spectrum);
  bool shiftVisible = false;
  for (int b = 0; b < spectrumBands; ++b)
    shiftVisible =
        shiftVisible || !close(at2560.spectrum[b], at2559.spectrum[b]);
  ASSERT_TRUE(shiftVisible);

  // Sample indices continue at 1000 · b + t, so the plug-in's history matches growing() at the
  // same absolute positions.
  for (int b = 0; b < 4; ++b) {
    for (int c = 0; c < 2; ++c)
      for (int t = 0; t < 1000; ++t)
        block.in.channels[c][t] = growing(c, 1000 * b + t);
    ASSERT_EQ(plugin->process(block.data), kResultOk);
    SCOPED_TRACE("after block " + std::to_string(b));
    // Blocks 0 and 1 end at sample 1999, before the first analysis at 2047, so nothing has been
    // published yet.
    if (b < 2) {
      for (const auto& s : plugin->spectrum) EXPECT_EQ(s.load(), 0);
      EXPECT_EQ(plugin->flux.load(), 0);
    } else {
      // Block 2 holds ends 2047 and 2559, and block 3 holds 3071 and 3583; each block leaves its
      // later analysis published.
      expectAnalysis(*plugin, b == 2 ? at2559 : at3583);
    }
  }
}

}  // namespace
}  // namespace tarvi::test
