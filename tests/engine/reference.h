// Plain reference evaluations for the engine's tests, written from the
// mathematics rather than from the engine's code: a direct DFT analysis of
// two windowed channels, and a textbook Runge-Kutta flow over a vector state.
#pragma once

#include <array>
#include <vector>

namespace tarvi::test {

struct Analysis {
  std::array<double, 8> spectrum{};
  std::array<double, 24> detail{};
  double centroid = 0;
  double flatness = 0;
  double flux = 0;
};

// The spectral features of 2048 samples per channel (oldest first) at
// `sampleRate`, with `previous` the band values of the analysis before.
Analysis referenceAnalysis(const std::vector<double>& left,
                           const std::vector<double>& right, double sampleRate,
                           const std::array<double, 8>& previous);

struct FlowInputs {
  std::array<double, 24> bands{};
  double centroid = 0, flatness = 0, width = 0, pan = 0;
  double energy = 0, motion = 0, dt = 0;
};

// A point of the flow and its forcing angle: u, v, q, r.
using FlowPoint = std::array<double, 4>;

// The stored form of a point (20q − 0.1, 20v, 20u, r) and back.
FlowPoint storedFlow(const FlowPoint& point);
FlowPoint unstoredFlow(const FlowPoint& stored);

// The substeps a call takes: ceil(120·T), at least 1.
int referenceSubsteps(const FlowInputs& in);

// The point after `substeps` classic Runge-Kutta steps over the call's time.
FlowPoint referenceFlow(const FlowPoint& start, const FlowInputs& in,
                        int substeps);

}  // namespace tarvi::test
