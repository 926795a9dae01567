// The sixteen user parameters and the rules every value passes on its way
// into the plug-in: Clamp, Quantize, To plain and To normalized. Storing is
// Plugin::store, which applies these rules before its atomic exchange.
#pragma once

#include <array>
#include <cstdint>

#include "vst3/processor.h"

namespace tarvi {

using Steinberg::Vst::ParamID;

struct ParameterDefinition {
  const char* key;      // name in the "params" object of the page's scene text
  const char* title;    // what the host shows
  double minimum;       // plain value at normalized 0
  double maximum;       // plain value at normalized 1
  double defaultValue;  // normalized
  std::int32_t stepCount;  // 0 for a continuous parameter
};

constexpr int parameterCount = 16;
constexpr ParamID bypassParameter = 4;

// The normalized position of a plain default, so the table's doubles are
// exactly what a plain-to-normalized conversion of those defaults gives.
constexpr double normalizedDefault(double plain, double minimum,
                                   double maximum) {
  return (plain - minimum) / (maximum - minimum);
}

inline constexpr std::array<ParameterDefinition, parameterCount>
    parameterDefinitions{{
        {"audioAmount", "Music drive", 0, 1, 0.75, 0},
        {"audioGain", "Sensitivity", 0, 4, 0.5, 0},
        {"audioMotion", "Motion drive", 0, 1, 0.65, 0},
        {"audioColor", "Color drive", 0, 1, 0.55, 0},
        {"bypass", "Hold growth", 0, 1, 0, 1},
        {"audioComplexity", "Intricacy", 0, 1, 0.85, 0},
        {"audioFilaments", "Filaments", 0, 1, 0.8, 0},
        {"bassDrive", "Bass evolution", 0, 2, 0.5, 0},
        {"midDrive", "Mid contours", 0, 2, 0.5, 0},
        {"highDrive", "High detail", 0, 2, 0.5, 0},
        {"branchSize", "Branch scale", 0.3, 0.85,
         normalizedDefault(0.59, 0.3, 0.85), 0},
        {"spread", "Branch spread", 0.2, 0.9, normalizedDefault(0.57, 0.2, 0.9),
         0},
        {"fractalPower", "Fractal power", 2, 6, 0, 4},
        {"orbitStyle", "Orbit shape", 0, 3, 0, 3},
        {"feedback", "Feedback life", 0.8, 1.025,
         normalizedDefault(1.008, 0.8, 1.025), 0},
        {"orbitDensity", "Orbit density", 0.25, 3,
         normalizedDefault(1, 0.25, 3), 0},
    }};

// Clamp: non-finite values become 0, the rest is limited to [0, 1].
double clampNormalized(double value);

// Quantize: a stepped parameter's value moves to its nearest step (halves
// away from zero); continuous parameters pass unchanged. Expects a valid ID.
double quantize(ParamID id, double value);

// Clamp, then quantize: the value that Store writes. Expects a valid ID.
double storable(ParamID id, double value);

// To plain and To normalized; an ID above 15 gives 0.
double toPlain(ParamID id, double normalized);
double toNormalized(ParamID id, double plain);

}  // namespace tarvi
