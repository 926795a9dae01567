// setupProcessing: which set-ups pass, what an accepted one builds and what
// it leaves running; setProcessing: what a reset clears and what it keeps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>
#include <string>

#include "tests/engine/audio_block.h"

namespace tarvi::test {
namespace {

constexpr double pi = std::numbers::pi;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Runs `blocks` blocks of stereo noise so that every running value moves.
void run(Plugin& plugin, int blocks, int samples = 1024) {
  // The fixed seed 7 makes every call feed the same noise sequence into one reused block.
  Block<double> block(2, 2, samples);
  std::mt19937 random(7);
  std::uniform_real_distribution<double> uniform(-0.8, 0.8);
  for (int i = 0; i < blocks; ++i) {
    for (auto& channel : block.in.channels)
      for (double& x : channel) x = uniform(random);
    ASSERT_EQ(plugin.process(block.data), kResultOk);
  }
}

// What an accepted set-up builds: rate, tables and coefficients.
struct Built {
  // A snapshot of what setupProcessing derives (rate, split coefficients and the FFT tables),
  // compared by bit pattern, so a rebuild to identical values still counts as unchanged.
  explicit Built(const Plugin& p)
      : rate(p.sampleRate), low(p.lowSplitCoef), high(p.highSplitCoef) {
    std::memcpy(window, p.hannWindow, sizeof window);
    std::memcpy(cosines, p.twiddleCos, sizeof cosines);
    std::memcpy(sines, p.twiddleSin, sizeof sines);
    std::memcpy(order, p.bitReverse, sizeof order);
  }
  bool operator==(const Built& o) const {
    return rate == o.rate && low == o.low && high == o.high &&
           std::memcmp(window, o.window, sizeof window) == 0 &&
           std::memcmp(cosines, o.cosines, sizeof cosines) == 0 &&
           std::memcmp(sines, o.sines, sizeof sines) == 0 &&
           std::memcmp(order, o.order, sizeof order) == 0;
  }
  double rate, low, high;
  double window[historySize], cosines[binCount], sines[binCount];
  int32 order[historySize];
};

// What runs on across a set-up: filters, envelopes, history and counters.
struct Running {
  // A snapshot of the state that carries across a set-up, compared the same way; it is taken after
  // noise has run, so a cleared value shows as a difference.
  explicit Running(const Plugin& p)
      : write(p.historyWrite), fill(p.historyFill), hop(p.hopCounter) {
    std::memcpy(low, p.lowSplit, sizeof low);
    std::memcpy(high, p.highSplit, sizeof high);
    std::memcpy(envelope, p.envelope, sizeof envelope);
    std::memcpy(history, p.history, sizeof history);
  }
  bool operator==(const Running& o) const {
    return write == o.write && fill == o.fill && hop == o.hop &&
           std::memcmp(low, o.low, sizeof low) == 0 &&
           std::memcmp(high, o.high, sizeof high) == 0 &&
           std::memcmp(envelope, o.envelope, sizeof envelope) == 0 &&
           std::memcmp(history, o.history, sizeof history) == 0;
  }
  int32 write, fill, hop;
  double low[2], high[2], envelope[4];
  double history[2][historySize];
};

struct SetupCase {
  std::string name;
  double rate;
  int32 size;
  bool accepted;
};

void PrintTo(const SetupCase& c, std::ostream* os) { *os << c.name; }

class Setup : public testing::TestWithParam<SetupCase> {};

// Three blocks at 44100 Hz first move the running state off zero. A refused set-up must return
// kInvalidArgument and leave rate, coefficients and tables as they were, while an accepted one
// sets the new rate and split coefficients. Either way the running state must come through
// untouched.
TEST_P(Setup, AcceptsOrChangesNothing) {
  const SetupCase& c = GetParam();
  auto plugin = makePlugin();
  ProcessSetup first = processSetup(44100, kSample32);
  ASSERT_EQ(plugin->setupProcessing(first), kResultOk);
  run(*plugin, 3);
  const Built builtBefore(*plugin);
  const Running runningBefore(*plugin);

  ProcessSetup setup = processSetup(c.rate, c.size);
  if (!c.accepted) {
    EXPECT_EQ(plugin->setupProcessing(setup), kInvalidArgument);
    EXPECT_TRUE(Built(*plugin) == builtBefore);
  } else {
    EXPECT_EQ(plugin->setupProcessing(setup), kResultOk);
    EXPECT_EQ(plugin->sampleRate, c.rate);
    // One-pole coefficients 1 − e^(−2π·f/rate) for 180 Hz and 3200 Hz.
    EXPECT_NEAR(plugin->lowSplitCoef, 1 - std::exp(-2 * pi * 180 / c.rate),
                1e-12);
    EXPECT_NEAR(plugin->highSplitCoef, 1 - std::exp(-2 * pi * 3200 / c.rate),
                1e-12);
  }
  EXPECT_TRUE(Running(*plugin) == runningBefore);
}

// Rates from 8000 to 768000 Hz pass, both ends included; a rate outside that range, a non-finite
// rate, or a sample size other than kSample32 or kSample64 is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, Setup,
    testing::Values(SetupCase{"Lowest", 8000, kSample32, true},
                    SetupCase{"Highest", 768000, kSample64, true},
                    SetupCase{"Usual", 48000, kSample64, true},
                    SetupCase{"JustBelow", 7999.9, kSample32, false},
                    SetupCase{"JustAbove", 768000.1, kSample32, false},
                    SetupCase{"Zero", 0, kSample32, false},
                    SetupCase{"NaN", nan, kSample32, false},
                    SetupCase{"Infinite", inf, kSample32, false},
                    SetupCase{"NegativeInfinite", -inf, kSample64, false},
                    SetupCase{"SampleSizeTwo", 48000, 2, false},
                    SetupCase{"SampleSizeNegative", 48000, -1, false}),
    [](const auto& info) { return info.param.name; });

TEST(SetupTables, WindowPermutationAndTwiddles) {
  auto plugin = makePlugin();
  ProcessSetup setup = processSetup(96000, kSample32);
  ASSERT_EQ(plugin->setupProcessing(setup), kResultOk);

  // A symmetric Hann window over historySize points, so both ends are exactly zero.
  EXPECT_EQ(plugin->hannWindow[0], 0);
  EXPECT_EQ(plugin->hannWindow[historySize - 1], 0);
  for (int t = 0; t < historySize; ++t)
    ASSERT_NEAR(plugin->hannWindow[t],
                0.5 - 0.5 * std::cos(2 * pi * t / (historySize - 1)), 1e-12)
        << t;
  // The peak of a symmetric window of even length falls between the two middle samples, so index
  // 1023 stays below 1.
  EXPECT_LT(plugin->hannWindow[1023], 1);

  // Bit reversal of the index maps 1 to 1024 and 3 to 1024 + 512, and applying it twice returns
  // every index.
  EXPECT_EQ(plugin->bitReverse[1], 1024);
  EXPECT_EQ(plugin->bitReverse[3], 1536);
  for (int i = 0; i < historySize; ++i) {
    const int32 j = plugin->bitReverse[i];
    ASSERT_TRUE(j >= 0 && j < historySize) << i;
    EXPECT_EQ(plugin->bitReverse[j], i);
  }

  EXPECT_EQ(plugin->twiddleCos[0], 1);
  // Twiddle k is e^(−2πik/historySize): k = 256 is −π/4, so its cosine is √0.5, and k = 512 is
  // −π/2, so its sine is −1.
  EXPECT_NEAR(plugin->twiddleCos[256], std::sqrt(0.5), 1e-12);
  EXPECT_NEAR(plugin->twiddleSin[512], -1, 1e-15);
  for (int k = 0; k < binCount; ++k) {
    ASSERT_NEAR(plugin->twiddleCos[k], std::cos(-2 * pi * k / historySize),
                1e-12);
    ASSERT_NEAR(plugin->twiddleSin[k], std::sin(-2 * pi * k / historySize),
                1e-12);
  }
}

// setProcessing runs with both false and true, and each must reset the same way.
class Reset : public testing::TestWithParam<TBool> {};

TEST_P(Reset, ClearsTheAnalysisAndKeepsTheRest) {
  auto plugin = makePlugin();
  ProcessSetup setup = processSetup(48000, kSample64);
  ASSERT_EQ(plugin->setupProcessing(setup), kResultOk);
  ProcessContext context{};
  context.state = ProcessContext::kTempoValid | ProcessContext::kPlaying;
  context.tempo = 97;
  context.projectTimeSamples = 4800;
  Block<double> tempo(2, 2, 16);
  tempo.data.processContext = &context;
  // A context block sets tempo 97 and playing, so the test can show that the transport survives
  // the reset.
  ASSERT_EQ(plugin->process(tempo.data), kResultOk);
  run(*plugin, 6);
  // Stored straight into the parameter, so the value kept after the reset cannot come from a
  // queue.
  plugin->params[5].store(0.125);
  // These make sure the values the reset must clear are not already zero.
  ASSERT_GT(plugin->level.load(), 0);
  ASSERT_GT(plugin->flux.load(), 0);
  ASSERT_NE(plugin->growth[0].load(), 0);

  const Built built(*plugin);
  const uint64 blocks = plugin->blockCount.load();
  const double growth0 = plugin->growth[0].load();
  const double phase = plugin->phaseTime.load();
  const double voice5 = plugin->voices[5].load();
  const double seconds = plugin->transportSeconds.load();
  double history[2][historySize];
  // The samples themselves are copied, so the test proves the reset keeps the buffer contents and
  // zeroes only historyWrite and historyFill.
  std::memcpy(history, plugin->history, sizeof history);

  EXPECT_EQ(plugin->setProcessing(GetParam()), kResultOk);

  // Cleared.
  for (int c = 0; c < 2; ++c) {
    EXPECT_EQ(plugin->lowSplit[c], 0);
    EXPECT_EQ(plugin->highSplit[c], 0);
  }
  for (double e : plugin->envelope) EXPECT_EQ(e, 0);
  for (double s : plugin->previousSpectrum) EXPECT_EQ(s, 0);
  EXPECT_EQ(plugin->historyWrite, 0);
  EXPECT_EQ(plugin->historyFill, 0);
  EXPECT_EQ(plugin->hopCounter, 0);
  for (const std::atomic<float>* f :
       {&plugin->bass, &plugin->mid, &plugin->high, &plugin->level,
        &plugin->blockRms, &plugin->pulse, &plugin->pan, &plugin->centroid,
        &plugin->flatness, &plugin->flux, &plugin->width})
    EXPECT_EQ(f->load(), 0);
  for (const auto& s : plugin->spectrum) EXPECT_EQ(s.load(), 0);
  for (const auto& d : plugin->detail) EXPECT_EQ(d.load(), 0);
  for (const auto& o : plugin->onsets) EXPECT_EQ(o.load(), 0);

  // Kept.
  EXPECT_TRUE(Built(*plugin) == built);
  EXPECT_EQ(0, std::memcmp(history, plugin->history, sizeof history));
  EXPECT_EQ(plugin->bpm.load(), 97);
  EXPECT_TRUE(plugin->transportPlaying.load());
  EXPECT_EQ(plugin->transportSeconds.load(), seconds);
  EXPECT_EQ(plugin->blockCount.load(), blocks);
  EXPECT_EQ(plugin->growth[0].load(), growth0);
  EXPECT_EQ(plugin->phaseTime.load(), phase);
  EXPECT_EQ(plugin->voices[5].load(), voice5);
  EXPECT_TRUE(plugin->soundDriven.load());
  EXPECT_EQ(plugin->params[5].load(), 0.125);
}

INSTANTIATE_TEST_SUITE_P(EitherArgument, Reset, testing::Values(0, 1));

}  // namespace
}  // namespace tarvi::test
