#include "engine/flow.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tarvi {
namespace {

constexpr double twoPi = 6.283185307179586;
constexpr double weightFloor = 1e-12;
constexpr double longestBlock = 0.25;  // seconds; longer blocks move no farther
constexpr double timeScale = 0.85;
constexpr double substepsPerUnit = 120;  // a substep spans at most 1/120 of T
// The growth drive never needs more than 37 substeps; the bound keeps the
// conversion defined and the call short for inputs far beyond that.
constexpr double substepLimit = 1200;
constexpr double stateScale = 20;
constexpr double stateOffset = 0.1;
constexpr double pull = 0.28;

// The coefficients of the field, set by the band weights and the features.
struct Field {
  double F, A0, A1, I0, I1, E, J0, J1, G, omega;
};

struct Point {
  double u, v, q;
};

// The field's velocity at p, given the sine and cosine of the forcing angle.
Point slope(const Field& c, const Point& p, double sinR, double cosR) {
  const double D = -pull * (p.u * p.u + p.v * p.v + p.q * p.q);
  return {D * p.u + c.J0 * sinR + c.I0 - c.A0 * p.q - c.F * p.v,
          D * p.v + c.J1 * cosR + c.I1 - c.A1 * p.q + c.F * p.u,
          D * p.q + c.A0 * p.u + c.A1 * p.v + c.E + c.G * sinR};
}

// p + (h·k)/divisor, component by component.
Point along(const Point& p, double h, const Point& k, double divisor) {
  return {p.u + (h * k.u) / divisor, p.v + (h * k.v) / divisor,
          p.q + (h * k.q) / divisor};
}

bool keepable(const double* state) {
  for (int i = 0; i < 3; ++i)
    if (!(std::abs(state[i]) <= flowCoordinateLimit)) return false;
  return std::abs(state[3]) <= flowAngleLimit;
}

}  // namespace

void advanceFlow(double* flow, const double* bands, double centroid,
                 double flatness, double width, double pan, double energy,
                 double motion, double dt) {
  // 1. Too little energy, no motion or no weight: the flow stands.
  double weightSum = 0;
  for (int k = 0; k < flowBandCount; ++k) weightSum += std::max(bands[k], 0.0);
  if (energy < flowEnergyThreshold || motion <= 0 || weightSum < weightFloor)
    return;

  // 2. Weights, angular moments, clamped features, field coefficients.
  double C1 = 0, S1 = 0, C2 = 0, S2 = 0, C3 = 0, S3 = 0;
  for (int k = 0; k < flowBandCount; ++k) {
    const double w = std::max(bands[k], 0.0) / weightSum;
    const double theta = (k + 0.5) / flowBandCount * twoPi;
    const double theta2 = theta + theta;
    const double theta3 = theta * 3;
    C1 += w * std::cos(theta);
    S1 += w * std::sin(theta);
    C2 += w * std::cos(theta2);
    S2 += w * std::sin(theta2);
    C3 += w * std::cos(theta3);
    S3 += w * std::sin(theta3);
  }
  const double p = std::clamp(pan, -1.0, 1.0);
  const double c = std::clamp(centroid, 0.0, 1.0);
  const double fl = std::clamp(flatness, 0.0, 1.0);
  const double wd = std::clamp(width, 0.0, 1.0);
  const Field field{
      0.8 * S3,
      0.7 * S1,
      0.9 * C3,
      0.8 * C2 + 0.35 * (2 * c - 1),
      0.45 * wd * S2 + S1,
      0.35 * p * (1 + C3) + C1,
      0.7 * S2,
      0.5 * (p + wd * C1),
      0.6 * C2,
      0.7 + 0.3 * c + 0.2 * fl + 0.12 * C3 + 0.08 * wd,
  };
  const double omega = field.omega;

  // 3. Step length and substeps.
  const double d = std::clamp(dt, 0.0, longestBlock);
  const double T = motion * (std::sqrt(std::max(energy, 0.0)) * d) * timeScale;
  const double steps = std::ceil(substepsPerUnit * T);
  const int32_t n =
      steps >= 2 ? static_cast<int32_t>(std::min(steps, substepLimit)) : 1;
  const double h = T / n;

  // 4. Unscale.
  Point point{flow[2] / stateScale, flow[1] / stateScale,
              (flow[0] + stateOffset) / stateScale};
  double r = flow[3];

  // 5 and 6. Classic Runge-Kutta substeps on (u, v, q, r).
  for (int32_t i = 0; i < n; ++i) {
    const double rMid = r + (h * omega) / 2;
    const double rEnd = r + omega * h;
    const double sin0 = std::sin(r), cos0 = std::cos(r);
    const double sinMid = std::sin(rMid), cosMid = std::cos(rMid);
    const double sinEnd = std::sin(rEnd), cosEnd = std::cos(rEnd);
    const Point k1 = slope(field, point, sin0, cos0);
    const Point k2 = slope(field, along(point, h, k1, 2), sinMid, cosMid);
    const Point k3 = slope(field, along(point, h, k2, 2), sinMid, cosMid);
    const Point k4 = slope(field, along(point, h, k3, 1), sinEnd, cosEnd);
    point.u += h * (k1.u + 2 * k2.u + 2 * k3.u + k4.u) / 6;
    point.v += h * (k1.v + 2 * k2.v + 2 * k3.v + k4.v) / 6;
    point.q += h * (k1.q + 2 * k2.q + 2 * k3.q + k4.q) / 6;
    r += h * (omega + 2 * omega + 2 * omega + omega) / 6;
  }

  // 7. Scale back, unless the step ran away from every state worth saving.
  const double result[flowStateSize] = {stateScale * point.q - stateOffset,
                                        stateScale * point.v,
                                        stateScale * point.u, r};
  if (!keepable(result)) return;
  std::copy(result, result + flowStateSize, flow);
}

}  // namespace tarvi
