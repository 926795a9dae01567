/*
 * Maps parameter values between the normalized range 0..1, which is clamped and snapped to each
 * parameter's step count, and the plain range of its table row.
 */
#include "core/parameters.h"

#include <cmath>

namespace tarvi {

double clampNormalized(double value) {
  if (!std::isfinite(value) || value < 0) return 0;
  if (value > 1) return 1;
  return value;
}

double quantize(ParamID id, double value) {
  const int32_t steps = parameterDefinitions[id].stepCount;
  // Continuous parameters pass through unchanged; with 4 steps, 0.6 rounds to 2/4 = 0.5.
  if (steps <= 0) return value;
  const double s = static_cast<double>(steps);
  return std::round(value * s) / s;
}

double storable(ParamID id, double value) {
  return quantize(id, clampNormalized(value));
}

double toPlain(ParamID id, double normalized) {
  if (id >= parameterCount) return 0.0;
  const ParameterDefinition& row = parameterDefinitions[id];
  return (row.maximum - row.minimum) * clampNormalized(normalized) +
         row.minimum;
}

double toNormalized(ParamID id, double plain) {
  if (id >= parameterCount) return 0.0;
  const ParameterDefinition& row = parameterDefinitions[id];
  const double n = (plain - row.minimum) / (row.maximum - row.minimum);
  // When a row's maximum equals its minimum, the quotient is not finite, so 0 is answered.
  return std::isfinite(n) ? clampNormalized(n) : 0.0;
}

}  // namespace tarvi
