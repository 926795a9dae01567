// The spectrum analysis: both channels' last 2048 samples, windowed and
// transformed, gathered into the 8-band spectrum, the 24 log-spaced detail
// bands, the centroid, the flatness and the flux.
#include <algorithm>
#include <array>
#include <cmath>

#include "core/plugin.h"

namespace tarvi {
namespace {

constexpr double powerScale = 2.384185791015625e-7;   // 2^−22 = 1/2048²
constexpr double inverseHistorySize = 0.00048828125;  // 1/2048
// Bins above this frequency are skipped entirely, so they reach no band, detail band, centroid,
// flatness or flux; a bin at exactly 18000 Hz is still counted.
constexpr double highestFrequency = 18000;            // Hz, counted
// Lower edges (inclusive) of spectrum bands 1 to 7 in Hz.
constexpr std::array<double, spectrumBands - 1> bandEdges = {
    60, 140, 320, 750, 1700, 3800, 8500};
constexpr double detailBase = 30;                    // Hz, detail band 0
constexpr double logDetailSpan = 6.396929655216146;  // ln(18000/30)
constexpr double detailTop = detailBands - 1;
constexpr double centroidBase = 40;                     // Hz
constexpr double log2CentroidSpan = 8.813781191217037;  // log2(18000/40)
constexpr double powerFloor = 1e-16;
constexpr double silenceFloor = 1e-12;
constexpr double bandGain = 2.3;
constexpr double fluxGain = 3;

}  // namespace

void Plugin::analyzeSpectrum() {
  // 1. Clear the bin powers; one oldest slot for both channels.
  std::fill(std::begin(binPower), std::end(binPower), 0.0);
  // Read once so both channels start from the same ring slot; (w + t) % historySize walks the ring
  // from that slot, and t also picks each sample's window weight.
  const int32 w = historyWrite;

  // 2. Each channel: load windowed in bit-reversed order, transform, add the
  //    bin powers.
  for (const double* ring : history) {
    for (int32 i = 0; i < historySize; ++i) {
      // Loading sample t at its bit-reversed position i lets the in-place butterflies below leave
      // the result in natural bin order.
      const int32 t = bitReverse[i];
      fftRe[i] = ring[(w + t) % historySize] * hannWindow[t];
      fftIm[i] = 0;
    }
    // Radix-2 passes with spans 2, 4, … 2048; stride maps the span's twiddle e^(−2πi·j/span) onto
    // the 2048-point table, so span 2 uses only entry 0 and span 2048 uses entries 0 to 1023.
    for (int32 span = 2; span <= historySize; span *= 2) {
      const int32 half = span / 2;
      const int32 stride = historySize / span;
      for (int32 b = 0; b < historySize; b += span) {
        for (int32 j = 0; j < half; ++j) {
          const double c = twiddleCos[j * stride];
          const double s = twiddleSin[j * stride];
          const double br = fftRe[b + j + half];
          const double bi = fftIm[b + j + half];
          const double tr = c * br - s * bi;
          const double ti = s * br + c * bi;
          // The upper index is written first because it needs the old fftRe[b + j] and fftIm[b +
          // j], which the next two lines overwrite.
          fftRe[b + j + half] = fftRe[b + j] - tr;
          fftIm[b + j + half] = fftIm[b + j] - ti;
          fftRe[b + j] = fftRe[b + j] + tr;
          fftIm[b + j] = fftIm[b + j] + ti;
        }
      }
    }
    for (int32 k = 1; k < binCount; ++k)
      binPower[k] += (fftRe[k] * fftRe[k] + fftIm[k] * fftIm[k]) * powerScale;
  }

  // 3. Gather the bins up to 18 kHz.
  double bandSum[spectrumBands] = {};
  double detailSum[detailBands] = {};
  double totalPower = 0, logFrequencyMoment = 0, logPowerSum = 0;
  int32 binsCounted = 0;
  for (int32 k = 1; k < binCount; ++k) {
    // At 48000 Hz, bin 1 is 23.4375 Hz and bin 768 is exactly 18000 Hz, the last one counted.
    const double f = (k * sampleRate) * inverseHistorySize;
    if (f > highestFrequency) continue;
    const double p = binPower[k];

    // upper_bound counts the edges at or below f, which is the band index: 59 Hz falls in band 0,
    // 60 Hz in band 1, and anything from 8500 Hz up in band 7.
    const auto band = std::upper_bound(bandEdges.begin(), bandEdges.end(), f) -
                      bandEdges.begin();
    bandSum[band] += p;

    // Fractional log position over the detail bands: 30 Hz maps to 0 and 18000 Hz to 23, while
    // about 735 Hz (√(30·18000)) maps to 11.5, splitting its power half and half between bands 11
    // and 12.
    const double m = std::clamp(std::log(std::max(f, detailBase) / detailBase) /
                                    logDetailSpan * detailTop,
                                0.0, detailTop);
    const int32 i = static_cast<int32>(m);
    const double fr = m - i;
    detailSum[i] += (1 - fr) * p;
    if (i <= detailBands - 2) detailSum[i + 1] += fr * p;

    logFrequencyMoment +=
        std::log2(std::max(f, centroidBase) / centroidBase) * p;
    // Flatness is the geometric mean of the bin powers over their arithmetic mean; the floor keeps
    // the log finite for bins of zero power.
    logPowerSum += std::log(std::max(p, powerFloor));
    totalPower += p;
    binsCounted += 1;
  }

  // 4. Publish.
  double rises = 0;
  // Flux sums only rises since the previous analysis; previousSpectrum is overwritten as it is
  // read, and setProcessing resets it to zeros.
  for (int b = 0; b < spectrumBands; ++b) {
    const double s = std::sqrt(bandSum[b]) * bandGain;
    const double old = previousSpectrum[b];
    previousSpectrum[b] = s;
    spectrum[b].exchange(static_cast<float>(s));
    rises += std::max(0.0, s - old);
  }
  for (int j = 0; j < detailBands; ++j)
    detail[j].exchange(static_cast<float>(std::sqrt(detailSum[j]) * bandGain));
  // binsCounted is nonzero whenever this branch runs, since only counted bins add to totalPower.
  if (totalPower > silenceFloor) {
    centroid.exchange(static_cast<float>(std::clamp(
        logFrequencyMoment / totalPower / log2CentroidSpan, 0.0, 1.0)));
    const double n = binsCounted;
    flatness.exchange(static_cast<float>(
        std::clamp(std::exp(logPowerSum / n) / (totalPower / n), 0.0, 1.0)));
  } else {
    centroid.exchange(0);
    flatness.exchange(0);
  }
  // Rises of 0.2 give flux 0.6; any total of 1/3 or more gives 1.
  flux.exchange(static_cast<float>(std::min(1.0, fluxGain * rises)));
}

}  // namespace tarvi
