// Test signals: length and shape for every kind, and the property that
// makes each kind useful: the tone's pitch, the sweep's rise, the noise's
// spread and independence, the beat's pulses.
#include "tools/hostkit/signal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

namespace tarvi::host {
namespace {

// Sign changes from below zero to zero or above, over [first, first+count).
int risingCrossings(const std::vector<float>& x, std::size_t first,
                    std::size_t count) {
  // Looks at each pair (n - 1, n) inside the range, so x must hold first + count samples. For
  // -0.1, 0.2, -0.3, 0.0 the count is 2.
  int crossings = 0;
  for (std::size_t n = first + 1; n < first + count; ++n)
    if (x[n - 1] < 0 && x[n] >= 0) ++crossings;
  return crossings;
}

// Sum of squares over the range, not divided by its length; callers divide when they need a mean.
double energy(const std::vector<float>& x, std::size_t first,
              std::size_t count) {
  double sum = 0;
  for (std::size_t n = first; n < first + count; ++n) sum += x[n] * x[n];
  return sum;
}

// 0.25 s at 44100 Hz is 11025 frames, for every kind and channel count.
TEST(Signal, EveryKindHasTheAskedLengthChannelsAndPeak) {
  for (SignalKind kind :
       {SignalKind::sine, SignalKind::sweep, SignalKind::noise,
        SignalKind::beat, SignalKind::silence}) {
    for (int channels : {1, 2}) {
      SCOPED_TRACE(std::string(signalKindName(kind)) + " with " +
                   std::to_string(channels) + " channels");
      SignalSpec spec;
      spec.kind = kind;
      spec.seconds = 0.25;
      spec.sampleRate = 44100;
      spec.channels = channels;
      spec.amplitude = 0.3;
      const Audio audio = generateSignal(spec);
      EXPECT_EQ(audio.sampleRate, 44100u);
      ASSERT_EQ(audio.channels.size(), static_cast<std::size_t>(channels));
      float peak = 0;
      for (const auto& channel : audio.channels) {
        ASSERT_EQ(channel.size(), 11025u);  // 0.25 s at 44100 Hz
        for (float x : channel) {
          ASSERT_TRUE(std::isfinite(x));
          peak = std::max(peak, std::abs(x));
        }
      }
      // Every kind stays within its amplitude, up to float rounding. Every kind but silence
      // reaches above a third of it, which shows the amplitude is really used.
      EXPECT_LE(peak, 0.3f + 1e-6f);
      if (kind == SignalKind::silence)
        EXPECT_EQ(peak, 0.0f);
      else
        EXPECT_GT(peak, 0.1f);
    }
  }
}

// Each kind's name parses back to that kind. Parsing is case-sensitive, so "Sine" is refused, and
// so is the empty name.
TEST(Signal, NamesReadBackAndUnknownNamesAreRefused) {
  for (SignalKind kind :
       {SignalKind::sine, SignalKind::sweep, SignalKind::noise,
        SignalKind::beat, SignalKind::silence})
    EXPECT_EQ(parseSignalKind(signalKindName(kind)), kind);
  EXPECT_EQ(parseSignalKind("Sine"), std::nullopt);
  EXPECT_EQ(parseSignalKind(""), std::nullopt);
}

TEST(Signal, SineCyclesAtItsFrequency) {
  // The other fields keep their defaults, which give at least two channels.
  SignalSpec spec;
  spec.seconds = 1.0;
  spec.frequency = 1000;
  const Audio audio = generateSignal(spec);
  // One rising crossing per cycle; the first cycle starts at sample 0.
  EXPECT_NEAR(risingCrossings(audio.channels[0], 0, audio.frames()), 1000, 1);
  // The tone is the same in both channels.
  EXPECT_EQ(audio.channels[0], audio.channels[1]);
}

TEST(Signal, SweepRisesFromLowToHighFrequencies) {
  SignalSpec spec;
  spec.kind = SignalKind::sweep;
  spec.seconds = 4.0;
  const Audio audio = generateSignal(spec);
  const std::size_t window = 4800;  // 0.1 s
  // Rising crossings in the first and the last tenth of a second stand for the frequency at each
  // end.
  const int early = risingCrossings(audio.channels[0], 0, window);
  const int late =
      risingCrossings(audio.channels[0], audio.frames() - window, window);
  EXPECT_LT(early, 5);    // near 20 Hz: about 2 cycles in 0.1 s
  EXPECT_GT(late, 1500);  // near 20 kHz: about 1900 cycles in 0.1 s
}

// At amplitude 1 the noise must have a mean near 0 and a mean square near 1/3, and left and right
// must be uncorrelated.
TEST(Signal, NoiseIsSpreadEvenlyDiffersByChannelAndFollowsItsSeed) {
  SignalSpec spec;
  spec.kind = SignalKind::noise;
  spec.seconds = 1.0;
  spec.amplitude = 1.0;
  const Audio audio = generateSignal(spec);
  const auto& left = audio.channels[0];
  const auto& right = audio.channels[1];
  const double n = static_cast<double>(left.size());
  const double mean = std::accumulate(left.begin(), left.end(), 0.0) / n;
  EXPECT_NEAR(mean, 0.0, 0.02);
  // Uniform in [-1, 1]: mean square 1/3.
  EXPECT_NEAR(energy(left, 0, left.size()) / n, 1.0 / 3, 0.01);
  // The mean product of the two channels, which stays near 0 for independent noise.
  double correlation = 0;
  for (std::size_t i = 0; i < left.size(); ++i)
    correlation += left[i] * right[i];
  EXPECT_NEAR(correlation / n, 0.0, 0.02);

  // The same spec gives the same samples again, and another seed gives different ones.
  EXPECT_EQ(generateSignal(spec).channels, audio.channels);
  spec.seed = 2;
  EXPECT_NE(generateSignal(spec).channels, audio.channels);
}

TEST(Signal, BeatHasItsEnergyRightAfterEachBeat) {
  SignalSpec spec;
  spec.kind = SignalKind::beat;
  spec.seconds = 2.0;
  spec.tempo = 120;  // a beat every 0.5 s
  const Audio audio = generateSignal(spec);
  // 120 beats a minute at 48000 Hz is 24000 samples per beat.
  const std::size_t beat = 24000;
  const std::size_t window = 2400;  // 50 ms
  // Two seconds give beats at 0, 24000, 48000 and 72000. Each tail window ends where the next beat
  // starts, the last one at sample 96000.
  for (std::size_t first = 0; first < audio.frames(); first += beat) {
    SCOPED_TRACE("beat at sample " + std::to_string(first));
    const double onset = energy(audio.channels[0], first, window);
    const double tail =
        energy(audio.channels[0], first + beat - window, window);
    // The 50 ms after each beat must hold over 20 times the energy of the 50 ms before the next
    // beat.
    EXPECT_GT(onset, 20 * tail);
  }
}

}  // namespace
}  // namespace tarvi::host
