// The flow integrator: one flow state of the growth block moved through one
// block's stretch of time in a field shaped by the spectrum.
#pragma once

namespace tarvi {

// A flow state: 20·q − 0.1, 20·v, 20·u, then the forcing angle r in radians
// (never wrapped). The stored form keeps a state of zeros near the origin.
constexpr int flowStateSize = 4;
constexpr int flowBandCount = 24;

// The least energy that moves a flow.
constexpr double flowEnergyThreshold = 0.002;

// Bounds of a state worth keeping: a step whose result leaves them, or is
// not finite, leaves the state as it was, so a state that a restore took
// from far outside the field's own range cannot run away into values that
// the next save would write and no restore would read back.
constexpr double flowCoordinateLimit = 1000;
constexpr double flowAngleLimit = 1e12;

// Advances `flow` (4 doubles, read and written) under the weights `bands`
// (24 doubles; negative ones count as 0), the audio features centroid,
// flatness, width and pan, the flow's `energy`, the normalized `motion` and
// the block duration `dt` in seconds. Pure apart from `flow`.
void advanceFlow(double* flow, const double* bands, double centroid,
                 double flatness, double width, double pan, double energy,
                 double motion, double dt);

}  // namespace tarvi
