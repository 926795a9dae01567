// The growth drive: once per block, the block's loudness and the user's
// parameters make one drive value, which advances the growth clock and moves
// the three flow states, each under one third of the detail spectrum.
#include <algorithm>
#include <array>
#include <atomic>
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

// The flow states of the three thirds: the bass third's in voices 0..3, the
// mid third's in growth, the high third's in voices 4..7.
std::array<std::atomic<double>*, thirds> flowStates(Plugin& plugin) {
  return {&plugin.voices[0], &plugin.growth[0], &plugin.voices[4]};
}

// A block's growth results, computed before any of them is written.
struct GrowthStep {
  bool growing = false;
  double phase = 0;
  double flows[thirds][flowStateSize] = {};
};

// Writes the step back unless a restore has begun since the block started
// at `restoresSeen`; the hand-shake is explained beside growthRestores.
void writeBack(Plugin& plugin, uint32 restoresSeen, const GrowthStep& step) {
  plugin.growthWriteBack.store(true);
  if (plugin.growthRestores.load() == restoresSeen) {
    if (step.growing) plugin.soundDriven.exchange(true);
    plugin.phaseTime.exchange(step.phase);
    const auto states = flowStates(plugin);
    for (int t = 0; t < thirds; ++t)
      for (int i = 0; i < flowStateSize; ++i)
        states[t][i].exchange(step.flows[t][i]);
  }
  plugin.growthWriteBack.store(false);
}

}  // namespace

void Plugin::evolveSound(double dt) {
  // A restore that is committing the growth block wins: this block leaves
  // it alone, and the next evolves from what was restored.
  const uint32 restoresSeen = growthRestores.load();
  if (restoresSeen % 2 != 0) return;
  GrowthStep step;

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
  step.growing = drive > growingAbove;

  // 2. The clock.
  double factor[thirds];
  for (int t = 0; t < thirds; ++t) {
    const ParamID id = firstDriveParameter + t;
    factor[t] = toPlain(id, params[id].load());
  }
  const double factorSum = factor[0] + factor[1] + factor[2];
  const double motion = params[motionParameter].load();
  step.phase = phaseTime.load();
  if (step.growing)
    step.phase +=
        std::min(factorSum / 3, 1.0) * (std::sqrt(drive) * dt * motion);

  // 3. The total of the detail spectrum.
  double bands[detailBands];
  double total = 0;
  for (int j = 0; j < detailBands; ++j) {
    bands[j] = detail[j].load();
    total += bands[j];
  }
  total = std::max(total, totalFloor);

  // 4. The flows, each under its third of the detail spectrum.
  const auto states = flowStates(*this);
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
    double* const state = step.flows[t];
    for (int i = 0; i < flowStateSize; ++i) state[i] = states[t][i].load();
    advanceFlow(state, weights, c, fl, wd, p, energy, motion, dt);
  }

  // 5. The results, in the order above.
  writeBack(*this, restoresSeen, step);
}

}  // namespace tarvi
