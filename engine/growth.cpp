// The growth drive: once per block, the block's loudness and the user's
// parameters make one drive value, which advances the growth clock and moves
// the three flow states, each under one third of the detail spectrum.
#include <algorithm>
#include <cmath>

#include "core/plugin.h"
#include "engine/flow.h"

namespace tarvi {
namespace {

constexpr ParamID amountParameter = 0;      // audioAmount
constexpr ParamID gainParameter = 1;        // audioGain
constexpr ParamID motionParameter = 2;      // audioMotion
constexpr ParamID firstDriveParameter = 7;  // bassDrive, midDrive, highDrive
constexpr double holdAbove = 0.5;
constexpr double silentBelow = 1e-6;
constexpr double gainFactor = 12;
constexpr double growingAbove = 0.002;
constexpr double totalFloor = 1e-12;
constexpr int thirds = 3;
constexpr int bandsPerThird = detailBands / thirds;

}  // namespace

void Plugin::evolveSound(double dt) {
  // 1. The drive.
  double drive = 0;
  if (params[bypassParameter].load() > holdAbove) {
    // Growth held.
  } else if (static_cast<double>(blockRms.load()) < silentBelow) {
    // Silent block.
  } else {
    drive = std::min(static_cast<double>(level.load()) *
                         params[gainParameter].load() * gainFactor,
                     1.0) *
            params[amountParameter].load();
  }
  const bool growing = drive > growingAbove;
  if (growing) soundDriven.exchange(true);

  // 2. The clock.
  double factor[thirds];
  for (int t = 0; t < thirds; ++t) {
    const ParamID id = firstDriveParameter + t;
    factor[t] = toPlain(id, params[id].load());
  }
  const double factorSum = factor[0] + factor[1] + factor[2];
  const double motion = params[motionParameter].load();
  double phase = phaseTime.load();
  if (growing)
    phase += std::min(factorSum / 3, 1.0) * (std::sqrt(drive) * dt * motion);
  phaseTime.exchange(phase);

  // 3. The total of the detail spectrum.
  double bands[detailBands];
  double total = 0;
  for (int j = 0; j < detailBands; ++j) {
    bands[j] = detail[j].load();
    total += bands[j];
  }
  total = std::max(total, totalFloor);

  // 4. The flows: bass third into voices 0..3, mid third into growth, high
  //    third into voices 4..7.
  std::atomic<double>* const states[thirds] = {&voices[0], &growth[0],
                                               &voices[4]};
  const double c = centroid.load(), fl = flatness.load();
  const double wd = width.load(), p = pan.load();
  for (int t = 0; t < thirds; ++t) {
    double weights[detailBands] = {};
    double thirdSum = 0;
    for (int j = t * bandsPerThird; j < (t + 1) * bandsPerThird; ++j) {
      weights[j] = bands[j];
      thirdSum += bands[j];
    }
    const double share = thirdSum / total;
    const double energy = std::sqrt(share) * drive * factor[t];
    double state[flowStateSize];
    for (int i = 0; i < flowStateSize; ++i) state[i] = states[t][i].load();
    advanceFlow(state, weights, c, fl, wd, p, energy, motion, dt);
    for (int i = 0; i < flowStateSize; ++i) states[t][i].exchange(state[i]);
  }
}

}  // namespace tarvi
