/*
 * Computes the values the engine's tests expect, each by the plainest route from the mathematics.
 * referenceAnalysis windows both channels, takes a direct DFT for each bin up to 18 kHz, and folds
 * each bin's power into eight bands, 24 log-spaced detail slots, a centroid, a flatness and a flux
 * against the previous bands. referenceFlow integrates a four-component point with classic
 * Runge-Kutta over a time T built by stepLength. referenceSubsteps derives its step count from the
 * same T.
 */
#include "tests/engine/reference.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace tarvi::test {

namespace {

constexpr int N = 2048;
constexpr double pi = std::numbers::pi;

// Band edges in Hz; an edge belongs to the band above it, so 60 Hz lands in band 1.
int spectrumBandOf(double f) {
  if (f < 60) return 0;
  if (f < 140) return 1;
  if (f < 320) return 2;
  if (f < 750) return 3;
  if (f < 1700) return 4;
  if (f < 3800) return 5;
  if (f < 8500) return 6;
  return 7;
}

}  // namespace

Analysis referenceAnalysis(const std::vector<double>& left,
                           const std::vector<double>& right, double sampleRate,
                           const std::array<double, 8>& previous) {
  std::vector<std::complex<double>> root(N);
  for (int m = 0; m < N; ++m) root[m] = std::polar(1.0, -2 * pi * m / N);
  std::vector<double> window(N);
  for (int t = 0; t < N; ++t)
    window[t] = 0.5 - 0.5 * std::cos(2 * pi * t / (N - 1));

  Analysis a;
  std::array<double, 8> bands{};
  std::array<double, 24> details{};
  double power = 0, moment = 0, logSum = 0;
  int count = 0;
  for (int k = 1; k < N / 2; ++k) {
    const double f = k * sampleRate / N;
    if (f > 18000) break;
    double p = 0;
    for (const std::vector<double>* x : {&left, &right}) {
      std::complex<double> X = 0;
      for (int t = 0; t < N; ++t)
        X += (*x)[t] * window[t] * root[(static_cast<long>(k) * t) % N];
      // Power per bin, divided by N² and summed over both channels.
      p += std::norm(X) / (double(N) * N);
    }
    bands[spectrumBandOf(f)] += p;
    // Maps 30 Hz to 0 and 30·600 = 18000 Hz to 23 on a log scale, then splits the power between
    // the two nearest slots: a position of 4.25 gives 0.75 of it to slot 4 and 0.25 to slot 5.
    const double position = std::clamp(
        23 * std::log(std::max(f, 30.0) / 30) / std::log(600.0), 0.0, 23.0);
    const int low = static_cast<int>(std::floor(position));
    details[low] += (1 - (position - low)) * p;
    if (low < 23) details[low + 1] += (position - low) * p;
    // log2(f/40) reaches log2(450) at 40·450 = 18000 Hz, so dividing by it puts the centroid in
    // 0..1 before the clamp.
    moment += std::log2(std::max(f, 40.0) / 40) * p;
    logSum += std::log(std::max(p, 1e-16));
    power += p;
    ++count;
  }
  double rise = 0;
  for (int b = 0; b < 8; ++b) {
    a.spectrum[b] = 2.3 * std::sqrt(bands[b]);
    rise += std::max(0.0, a.spectrum[b] - previous[b]);
  }
  for (int j = 0; j < 24; ++j) a.detail[j] = 2.3 * std::sqrt(details[j]);
  if (power > 1e-12) {
    a.centroid = std::clamp(moment / power / std::log2(450.0), 0.0, 1.0);
    // The geometric mean of the bin powers over their arithmetic mean, power / count.
    a.flatness = std::clamp(std::exp(logSum / count) * count / power, 0.0, 1.0);
  }
  // Only rises above the previous bands count, scaled by 3 and capped at 1.
  a.flux = std::min(1.0, 3 * rise);
  return a;
}

FlowPoint storedFlow(const FlowPoint& p) {
  return {20 * p[2] - 0.1, 20 * p[1], 20 * p[0], p[3]};
}

FlowPoint unstoredFlow(const FlowPoint& s) {
  // Undoes storedFlow: (20q − 0.1 + 0.1) / 20 gives q back.
  return {s[2] / 20, s[1] / 20, (s[0] + 0.1) / 20, s[3]};
}

namespace {

// dt is clamped to 0..0.25, and a negative energy counts as 0.
double stepLength(const FlowInputs& in) {
  return in.motion * std::sqrt(std::max(in.energy, 0.0)) *
         std::clamp(in.dt, 0.0, 0.25) * 0.85;
}

}  // namespace

int referenceSubsteps(const FlowInputs& in) {
  // T = 0.04 gives ceil(4.8) = 5 substeps; a T of 0 still gives 1.
  return std::max(1, static_cast<int>(std::ceil(120 * stepLength(in))));
}

FlowPoint referenceFlow(const FlowPoint& start, const FlowInputs& in,
                        int substeps) {
  // Angular moments as complex sums: M[m] = Σ w_k e^(i·m·θ_k).
  double sum = 0;
  for (double b : in.bands) sum += std::max(b, 0.0);
  std::array<std::complex<double>, 4> M{};
  for (int k = 0; k < 24; ++k) {
    // Bands sit at the centres of 24 equal sectors of the circle, each weighted by its share of
    // the non-negative total.
    const double theta = 2 * pi * (k + 0.5) / 24;
    for (int m = 1; m <= 3; ++m)
      M[m] += std::max(in.bands[k], 0.0) / sum * std::polar(1.0, m * theta);
  }
  const double C1 = M[1].real(), S1 = M[1].imag();
  const double C2 = M[2].real(), S2 = M[2].imag();
  const double C3 = M[3].real(), S3 = M[3].imag();
  const double p = std::clamp(in.pan, -1.0, 1.0);
  const double c = std::clamp(in.centroid, 0.0, 1.0);
  const double fl = std::clamp(in.flatness, 0.0, 1.0);
  const double wd = std::clamp(in.width, 0.0, 1.0);

  const double F = 0.8 * S3, A0 = 0.7 * S1, A1 = 0.9 * C3;
  const double I0 = 0.8 * C2 + 0.35 * (2 * c - 1);
  const double I1 = 0.45 * wd * S2 + S1;
  const double E = 0.35 * p * (1 + C3) + C1;
  const double J0 = 0.7 * S2, J1 = 0.5 * (p + wd * C1), G = 0.6 * C2;
  // The last rate component is the constant omega, so r advances by exactly omega·T over the call,
  // whatever the number of substeps.
  const double omega = 0.7 + 0.3 * c + 0.2 * fl + 0.12 * C3 + 0.08 * wd;

  auto rate = [&](const FlowPoint& y) {
    const auto [u, v, q, r] = y;
    const double D = -0.28 * (u * u + v * v + q * q);
    return FlowPoint{D * u + J0 * std::sin(r) + I0 - A0 * q - F * v,
                     D * v + J1 * std::cos(r) + I1 - A1 * q + F * u,
                     D * q + A0 * u + A1 * v + E + G * std::sin(r), omega};
  };
  auto plus = [](const FlowPoint& y, double s, const FlowPoint& k) {
    FlowPoint out;
    for (int i = 0; i < 4; ++i) out[i] = y[i] + s * k[i];
    return out;
  };

  const double h = stepLength(in) / substeps;
  FlowPoint y = start;
  for (int step = 0; step < substeps; ++step) {
    const FlowPoint k1 = rate(y);
    const FlowPoint k2 = rate(plus(y, h / 2, k1));
    const FlowPoint k3 = rate(plus(y, h / 2, k2));
    const FlowPoint k4 = rate(plus(y, h, k3));
    for (int i = 0; i < 4; ++i)
      y[i] += h / 6 * (k1[i] + 2 * k2[i] + 2 * k3[i] + k4[i]);
  }
  return y;
}

}  // namespace tarvi::test
