// The spectrum analysis against a direct DFT of the same windowed history:
// pure tones, bins on the band edges, the coverage at extreme rates, flux
// between analyses and the all-zero cases.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "tests/engine/analysis_check.h"
#include "tests/engine/audio_block.h"
#include "tests/engine/reference.h"

namespace tarvi::test {
namespace {

using Samples = std::vector<double>;
constexpr double pi = std::numbers::pi;

Samples tone(double frequency, double rate, double amplitude, double phase) {
  Samples x(historySize);
  for (int t = 0; t < historySize; ++t)
    x[t] = amplitude * std::cos(2 * pi * frequency * t / rate + phase);
  return x;
}

Samples noise(unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> uniform(-1, 1);
  Samples x(historySize);
  for (double& v : x) v = uniform(random);
  return x;
}

class Spectrum : public testing::Test {
 protected:
  void setUp(double rate) {
    ProcessSetup setup = processSetup(rate, kSample64);
    ASSERT_EQ(plugin->setupProcessing(setup), kResultOk);
  }

  // Places the samples (oldest first) in the rings so that the oldest sits
  // at `oldest`, the slot the next sample would take.
  void load(const Samples& left, const Samples& right, int oldest = 777) {
    for (int t = 0; t < historySize; ++t) {
      plugin->history[0][(oldest + t) % historySize] = left[t];
      plugin->history[1][(oldest + t) % historySize] = right[t];
    }
    plugin->historyWrite = oldest;
  }

  // Analyses, and checks against the reference that follows `previous`.
  Analysis analyse(const Samples& left, const Samples& right, double rate,
                   const std::array<double, 8>& previous = {}) {
    load(left, right);
    plugin->analyzeSpectrum();
    const Analysis expected = referenceAnalysis(left, right, rate, previous);
    expectAnalysis(*plugin, expected);
    return expected;
  }

  double shareOf(int band) const {
    double total = 0;
    for (const auto& s : plugin->spectrum) total += s.load() * s.load();
    const double s = plugin->spectrum[band].load();
    return s * s / total;
  }

  std::unique_ptr<Plugin> plugin = makePlugin();
};

TEST_F(Spectrum, KiloHertzToneAt44100) {
  setUp(44100);
  analyse(tone(1000, 44100, 0.5, 0.3), tone(1000, 44100, 0.25, 1.1), 44100);
  EXPECT_GT(shareOf(4), 0.999);  // 750 to 1700 Hz
  EXPECT_LT(plugin->flatness.load(), 1e-3);
}

struct EdgeCase {
  double edge;  // Hz
  double rate;  // at which bin `bin` lies exactly on the edge
  int bin;
  int band;  // the band above the edge, where the bin belongs
};

void PrintTo(const EdgeCase& c, std::ostream* os) {
  *os << c.edge << " Hz at " << c.rate << " Hz";
}

class SpectrumEdges : public Spectrum,
                      public testing::WithParamInterface<EdgeCase> {};

TEST_P(SpectrumEdges, BinOnTheEdgeBelongsToTheBandAbove) {
  const EdgeCase c = GetParam();
  ASSERT_EQ(c.bin * c.rate / historySize, c.edge);
  setUp(c.rate);
  // A tone on the bin's frequency: the window spreads a quarter of its power
  // into each neighbour, so the band that owns the bin holds 5/6 of the
  // power, or all of it, and the band below at most 1/6.
  analyse(tone(c.edge, c.rate, 0.6, 0.4), tone(c.edge, c.rate, 0.3, 2.0),
          c.rate);
  EXPECT_GT(shareOf(c.band), 0.8);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpectrumEdges,
    testing::Values(EdgeCase{60, 122880, 1, 1}, EdgeCase{140, 286720, 1, 2},
                    EdgeCase{320, 655360, 1, 3}, EdgeCase{750, 48000, 32, 4},
                    EdgeCase{1700, 435200, 8, 5}, EdgeCase{3800, 486400, 16, 6},
                    EdgeCase{8500, 544000, 32, 7},
                    // the highest bin that counts
                    EdgeCase{18000, 48000, 768, 7}));

struct CoverageCase {
  std::string name;
  double rate;
  std::vector<int> silentBands;   // spectrum bands no bin reaches
  std::vector<int> silentDetail;  // detail bands no bin reaches
};

void PrintTo(const CoverageCase& c, std::ostream* os) { *os << c.name; }

class SpectrumCoverage : public Spectrum,
                         public testing::WithParamInterface<CoverageCase> {};

TEST_P(SpectrumCoverage, NoiseReachesOnlyTheBandsItsBinsCover) {
  const CoverageCase& c = GetParam();
  setUp(c.rate);
  analyse(noise(1), noise(2), c.rate);
  for (int b = 0; b < spectrumBands; ++b) {
    const bool silent = std::find(c.silentBands.begin(), c.silentBands.end(),
                                  b) != c.silentBands.end();
    EXPECT_EQ(plugin->spectrum[b].load() == 0, silent) << "band " << b;
  }
  for (int j = 0; j < detailBands; ++j) {
    const bool silent = std::find(c.silentDetail.begin(), c.silentDetail.end(),
                                  j) != c.silentDetail.end();
    EXPECT_EQ(plugin->detail[j].load() == 0, silent) << "detail " << j;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpectrumCoverage,
    testing::Values(CoverageCase{"At48000", 48000, {}, {}},
                    CoverageCase{"At8000", 8000, {7}, {19, 20, 21, 22, 23}},
                    CoverageCase{"At768000",
                                 768000,
                                 {0, 1, 2},
                                 {0, 1, 2, 3, 4, 5, 6, 7, 8}},
                    // Bin 1 (46.875 Hz) falls between detail bands 1 and 2, bin
                    // 2 between 4 and 5: bands 0 and 3 get nothing.
                    CoverageCase{"At96000", 96000, {}, {0, 3}}),
    [](const auto& info) { return info.param.name; });

TEST_F(Spectrum, FluxCountsOnlyRises) {
  setUp(48000);
  const Samples left = noise(3), right = noise(4);
  Samples quieter = left, quieterRight = right;
  for (double& v : quieter) v *= 0.5;
  for (double& v : quieterRight) v *= 0.5;

  // The first analysis after a reset rises from zeros.
  const Analysis first = analyse(left, right, 48000);
  EXPECT_GT(plugin->flux.load(), 0);
  // The same history again: no rise.
  analyse(left, right, 48000, first.spectrum);
  EXPECT_EQ(plugin->flux.load(), 0);
  // A fall in every band: no rise either.
  const Analysis fall = analyse(quieter, quieterRight, 48000, first.spectrum);
  EXPECT_EQ(plugin->flux.load(), 0);
  // And back up.
  analyse(left, right, 48000, fall.spectrum);
  EXPECT_GT(plugin->flux.load(), 0);
}

TEST_F(Spectrum, SilentHistoryGivesZeros) {
  setUp(48000);
  analyse(Samples(historySize, 0.0), Samples(historySize, 0.0), 48000);
  for (const auto& s : plugin->spectrum) EXPECT_EQ(s.load(), 0);
  for (const auto& d : plugin->detail) EXPECT_EQ(d.load(), 0);
  EXPECT_EQ(plugin->centroid.load(), 0);
  EXPECT_EQ(plugin->flatness.load(), 0);
  EXPECT_EQ(plugin->flux.load(), 0);
}

TEST_F(Spectrum, WithoutSetUpEveryAnalysisGivesZeros) {
  // The window and twiddle tables are zero until the first set-up.
  load(noise(5), noise(6));
  plugin->analyzeSpectrum();
  for (const auto& s : plugin->spectrum) EXPECT_EQ(s.load(), 0);
  for (const auto& d : plugin->detail) EXPECT_EQ(d.load(), 0);
  EXPECT_EQ(plugin->centroid.load(), 0);
  EXPECT_EQ(plugin->flatness.load(), 0);
  EXPECT_EQ(plugin->flux.load(), 0);
}

}  // namespace
}  // namespace tarvi::test
