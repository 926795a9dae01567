// The growth drive: a loud block at default parameters and the cases that
// hold, silence, saturate or stop the clock and the flows, each flow checked
// against the separate Runge-Kutta reference with the energy the drive
// should give it.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "tests/engine/audio_block.h"
#include "tests/engine/reference.h"

namespace tarvi::test {
namespace {

using State = std::array<double, 4>;

// 512 samples at 48 kHz, about 0.010667 s; the step length of every case but the long block.
constexpr double blockTime = 512.0 / 48000;

// Thirds of the detail spectrum summing to 1.0, 0.5 and 0.25, shaped
// differently within each third; all exact in floats.
constexpr float loudDetail[24] = {
    0.5,  0.25, 0.125, 0.0625, 0.03125, 0.03125, 0, 0,
    0.25, 0,    0.125, 0.0625, 0.0625,  0,       0, 0,
    0,    0,    0,     0.125,  0.0625,  0.0625,  0, 0};

// Starting states of the bass, mid and high flows, which prepareLoudBlock stores in voices[0..3],
// growth[0..3] and voices[4..7]; they differ, so a flow that moves or lands in the wrong slots
// shows.
const State bassStart = {1, 2, -1, 0.5};
const State midStart = {0.3, -0.2, 0.1, 2};
const State highStart = {-2, 0.5, 1.5, 10};

// A block that is neither held nor silent, with `level` 0.2 and every
// parameter at its default.
void prepareLoudBlock(Plugin& plugin) {
  plugin.level.store(0.2f);
  // Well above the silence floor; the silent case lowers it to 1e-6f.
  plugin.blockRms.store(0.1f);
  // The three thirds sum to 1, 0.5 and 0.25, which gives the shares 4/7, 2/7 and 1/7 used in
  // loudEnergy.
  for (int j = 0; j < 24; ++j) plugin.detail[j].store(loudDetail[j]);
  plugin.centroid.store(0.4f);
  plugin.flatness.store(0.3f);
  plugin.width.store(0.2f);
  plugin.pan.store(-0.1f);
  for (int i = 0; i < 4; ++i) {
    plugin.voices[i].store(bassStart[i]);
    plugin.growth[i].store(midStart[i]);
    plugin.voices[4 + i].store(highStart[i]);
  }
  // A non-zero clock, so the test checks the advance as a difference and not as an absolute time.
  plugin.phaseTime.store(3.0);
}

// Reads a third's flow from the same slots prepareLoudBlock fills: 0 from voices[0..3], 1 from
// growth[0..3], 2 from voices[4..7].
State flowOf(const Plugin& plugin, int third) {
  State s;
  for (int i = 0; i < 4; ++i)
    s[i] = third == 1 ? plugin.growth[i].load()
                      : plugin.voices[(third == 0 ? 0 : 4) + i].load();
  return s;
}

// Where the reference takes a flow with the given energy.
State expectedFlow(const Plugin& plugin, const State& start, int third,
                   double energy, double dt) {
  FlowInputs in;
  // Copies only the given third's eight detail bands, at positions 8·third to 8·third+7, leaving
  // the other bands as FlowInputs sets them; all fields are read when this is called, which the
  // test does after evolveSound.
  for (int j = 8 * third; j < 8 * third + 8; ++j)
    in.bands[j] = plugin.detail[j].load();
  in.centroid = plugin.centroid.load();
  in.flatness = plugin.flatness.load();
  in.width = plugin.width.load();
  in.pan = plugin.pan.load();
  in.energy = energy;
  in.motion = plugin.params[2].load();
  in.dt = dt;
  // The start goes through unstoredFlow and the result back through storedFlow, so both are in the
  // form the plugin keeps; referenceSubsteps picks the substep count from the inputs.
  return storedFlow(
      referenceFlow(unstoredFlow(start), in, referenceSubsteps(in)));
}

struct GrowthCase {
  std::string name;
  std::function<void(Plugin&)> change;  // applied after prepareLoudBlock
  double dt;
  // Expected change of phaseTime, checked to within 1e-15.
  double phaseAdvance;
  bool driven;                   // soundDriven afterwards
  std::array<double, 3> energy;  // per third; 0: the flow stands
};

void PrintTo(const GrowthCase& c, std::ostream* os) { *os << c.name; }

class Growth : public testing::TestWithParam<GrowthCase> {};

// Applies the case's change on top of the loud block, records every flow and the clock, calls
// evolveSound once and compares each third against the reference.
TEST_P(Growth, AdvancesClockAndFlowsByTheDrive) {
  const GrowthCase& c = GetParam();
  auto plugin = makePlugin();
  prepareLoudBlock(*plugin);
  c.change(*plugin);
  const State starts[3] = {flowOf(*plugin, 0), flowOf(*plugin, 1),
                           flowOf(*plugin, 2)};
  const double phase = plugin->phaseTime.load();

  plugin->evolveSound(c.dt);

  EXPECT_NEAR(plugin->phaseTime.load() - phase, c.phaseAdvance, 1e-15);
  EXPECT_EQ(plugin->soundDriven.load(), c.driven);
  for (int t = 0; t < 3; ++t) {
    const State after = flowOf(*plugin, t);
    // Zero energy means the flow must stand bit for bit, so memcmp is used rather than a
    // tolerance.
    if (c.energy[t] == 0) {
      EXPECT_EQ(0, std::memcmp(after.data(), starts[t].data(), sizeof(State)))
          << "third " << t << " moved";
      continue;
    }
    const State expected =
        expectedFlow(*plugin, starts[t], t, c.energy[t], c.dt);
    // Tolerance relative to values above 1, absolute below.
    for (int i = 0; i < 4; ++i)
      EXPECT_NEAR(after[i], expected[i],
                  1e-12 * std::max(1.0, std::abs(expected[i])))
          << "third " << t << ", element " << i;
    // Guards against a standing flow passing only because the reference also left it in place.
    EXPECT_NE(after, starts[t]) << "third " << t << " stood";
  }
}

void nothing(Plugin&) {}

// The lambda captures id and value by copy, so the returned function outlives this call.
std::function<void(Plugin&)> setParam(ParamID id, double value) {
  return [=](Plugin& p) { p.params[id].store(value); };
}

// As the cases show, 0.5 gives the factor 1 of the loud block, 0.25 halves each energy and the
// clock advance, and 1 doubles a third's energy without speeding the clock.
std::function<void(Plugin&)> setDrives(double bass, double mid, double high) {
  return [=](Plugin& p) {
    p.params[7].store(bass);
    p.params[8].store(mid);
    p.params[9].store(high);
  };
}

// The clock advances by sqrt(drive)·dt·motion; this is the motion the default parameters give.
const double motion = 0.65;
// The loud block: drive min(0.2 · 0.5 · 12, 1) · 0.75 = 0.75, shares
// 4/7, 2/7 and 1/7, every energy factor 1.
const double drive = 0.75;
const std::array<double, 3> loudEnergy = {std::sqrt(4.0 / 7) * drive,
                                          std::sqrt(2.0 / 7) * drive,
                                          std::sqrt(1.0 / 7) * drive};
// sqrt(0.75)·0.010667·0.65, about 0.006005.
const double loudAdvance = std::sqrt(drive) * blockTime * motion;

// A drive of 0.0015 with all detail power in the bass third.
void smallDrive(Plugin& p) {
  p.level.store(0.00025f);  // 0.00025 · 0.5 · 12 = 0.0015
  p.params[0].store(1.0);   // times an amount of 1
  // Zeroing the mid and high thirds leaves the bass third with the whole share, 1.
  for (int j = 8; j < 24; ++j) p.detail[j].store(0);
  p.params[7].store(1.0);  // bass energy factor 2
}
// Computed from the float actually stored, since 0.00025f widened is not exactly 0.00025.
const double smallDriveValue = static_cast<double>(0.00025f) * 0.5 * 12;

// Worked drives: amount 0.4 gives min(1.2, 1)·0.4 = 0.4; level 0.125 gives 0.125·0.5·12·0.75 =
// 0.5625; the small drive of 0.0015 leaves the clock and soundDriven off, yet its bass flow still
// moves with energy 0.003.
INSTANTIATE_TEST_SUITE_P(
    Cases, Growth,
    testing::Values(
        GrowthCase{"LoudBlockAtDefaults", nothing, blockTime, loudAdvance, true,
                   loudEnergy},
        GrowthCase{"Held",
                   setParam(bypassParameter, 1.0),
                   blockTime,
                   0,
                   false,
                   {0, 0, 0}},
        // That float, widened, lies just below 1e-6.
        GrowthCase{"SilentAtTheFloatNearestTheFloor",
                   [](Plugin& p) { p.blockRms.store(1e-6f); },
                   blockTime,
                   0,
                   false,
                   {0, 0, 0}},
        GrowthCase{
            "AmountZero", setParam(0, 0.0), blockTime, 0, false, {0, 0, 0}},
        GrowthCase{"SaturatedDriveIsTheAmount",
                   setParam(0, 0.4),
                   blockTime,
                   std::sqrt(0.4) * blockTime* motion,
                   true,
                   {std::sqrt(4.0 / 7) * 0.4, std::sqrt(2.0 / 7) * 0.4,
                    std::sqrt(1.0 / 7) * 0.4}},
        GrowthCase{"UnsaturatedDrive",
                   [](Plugin& p) { p.level.store(0.125f); },
                   blockTime,
                   std::sqrt(0.5625) * blockTime* motion,
                   true,
                   {std::sqrt(4.0 / 7) * 0.5625, std::sqrt(2.0 / 7) * 0.5625,
                    std::sqrt(1.0 / 7) * 0.5625}},
        GrowthCase{"DriveBelowThresholdStillMovesAStrongFlow",
                   smallDrive,
                   blockTime,
                   0,
                   false,
                   {smallDriveValue * 2, 0, 0}},
        GrowthCase{
            "MotionZero", setParam(2, 0.0), blockTime, 0, true, {0, 0, 0}},
        GrowthCase{
            "DrivesZero", setDrives(0, 0, 0), blockTime, 0, true, {0, 0, 0}},
        GrowthCase{"DrivesHalfPlain",
                   setDrives(0.25, 0.25, 0.25),
                   blockTime,
                   0.5 * loudAdvance,
                   true,
                   {loudEnergy[0] / 2, loudEnergy[1] / 2, loudEnergy[2] / 2}},
        GrowthCase{"DrivesAboveThreeRunAtFullSpeed",
                   setDrives(1, 1, 0.5),
                   blockTime,
                   loudAdvance,
                   true,
                   {loudEnergy[0] * 2, loudEnergy[1] * 2, loudEnergy[2]}},
        GrowthCase{"NoDetail",
                   [](Plugin& p) {
                     // With no detail power no third has a share, so every flow stands while the
                     // clock still advances.
                     for (auto& d : p.detail) d.store(0);
                   },
                   blockTime,
                   loudAdvance,
                   true,
                   {0, 0, 0}},
        GrowthCase{"LongBlockAdvancesTheClockFully", nothing, 0.4,
                   std::sqrt(drive) * 0.4 * motion, true, loudEnergy}),
    [](const auto& info) { return info.param.name; });

// The flows' step is capped at a quarter second, but the clock is not: 0.4 s moves each flow
// exactly as 0.25 s does, while phaseTime ends further on.
TEST(GrowthEdges, LongBlockMovesTheFlowsAsFarAsAQuarterSecond) {
  auto longBlock = makePlugin(), quarter = makePlugin();
  prepareLoudBlock(*longBlock);
  prepareLoudBlock(*quarter);
  longBlock->evolveSound(0.4);
  quarter->evolveSound(0.25);
  for (int t = 0; t < 3; ++t)
    EXPECT_EQ(flowOf(*longBlock, t), flowOf(*quarter, t)) << "third " << t;
  EXPECT_GT(longBlock->phaseTime.load(), quarter->phaseTime.load());
}

}  // namespace
}  // namespace tarvi::test
