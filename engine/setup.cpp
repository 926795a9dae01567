// Set-up and reset of the analysis: setupProcessing builds the tables and the
// band-split coefficients for the host's rate; setProcessing clears the
// running analysis state and the published audio features.
#include <cmath>
#include <cstdint>

#include "core/plugin.h"

namespace tarvi {
namespace {

constexpr double lowestRate = 8000;
constexpr double highestRate = 768000;
// 2π as the tables and split frequencies take it, not at full precision.
constexpr double twoPi = 6.28318530718;
constexpr int bitReverseBits = 11;                    // 2^11 = historySize
constexpr double inverseHistorySize = 0.00048828125;  // 1/2048
constexpr double lowSplitOmega = 1130.9733552924001;  // twoPi · 180 Hz
constexpr double highSplitOmega = 20106.192982976;    // twoPi · 3200 Hz

int32 reverseBits(int32 i) {
  int32 reversed = 0;
  for (int b = 0; b < bitReverseBits; ++b)
    if (i & (1 << b)) reversed |= 1 << (bitReverseBits - 1 - b);
  return reversed;
}

}  // namespace

tresult PLUGIN_API Plugin::setupProcessing(ProcessSetup& setup) {
  // 1. Refuse a rate that is not finite or out of range, and any sample size
  //    but 32-bit and 64-bit, changing nothing.
  const double r = setup.sampleRate;
  if (!std::isfinite(r) || r < lowestRate || r > highestRate ||
      static_cast<uint32>(setup.symbolicSampleSize) > kSample64)
    return kInvalidArgument;

  // 2. The rate.
  sampleRate = r;

  // 3. Symmetric Hann window and the bit-reversal permutation.
  for (int32 i = 0; i < historySize; ++i) {
    hannWindow[i] = 0.5 + (-0.5) * std::cos(i * twoPi / (historySize - 1));
    bitReverse[i] = reverseBits(i);
  }

  // 4. Twiddle factors e^(−2πi·k/2048).
  for (int32 k = 0; k < binCount; ++k) {
    const double a = (k * (-twoPi)) * inverseHistorySize;
    twiddleCos[k] = std::cos(a);
    twiddleSin[k] = std::sin(a);
  }

  // 5. One-pole coefficients of the 180 Hz and 3200 Hz band splits.
  lowSplitCoef = 1 - std::exp(-lowSplitOmega / r);
  highSplitCoef = 1 - std::exp(-highSplitOmega / r);

  return kResultOk;
}

tresult PLUGIN_API Plugin::setProcessing(TBool) {
  for (int c = 0; c < 2; ++c) {
    lowSplit[c] = 0;
    highSplit[c] = 0;
  }
  for (double& e : envelope) e = 0;

  bass.exchange(0);
  mid.exchange(0);
  high.exchange(0);
  level.exchange(0);
  blockRms.exchange(0);
  pulse.exchange(0);
  for (auto& s : spectrum) s.exchange(0);
  centroid.exchange(0);
  flatness.exchange(0);
  flux.exchange(0);
  width.exchange(0);
  pan.exchange(0);
  for (auto& d : detail) d.exchange(0);
  for (auto& o : onsets) o.exchange(0);

  hopCounter = 0;
  historyWrite = 0;
  historyFill = 0;
  for (double& s : previousSpectrum) s = 0;
  return kResultOk;
}

}  // namespace tarvi
