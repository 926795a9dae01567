// The flow integrator against a separately written Runge-Kutta reference,
// its early returns, its clamps and invariances, and its guard against
// states that run away.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "engine/flow.h"
#include "tests/engine/reference.h"

namespace tarvi::test {
namespace {

using State = std::array<double, 4>;

State advanced(State state, const FlowInputs& in) {
  advanceFlow(state.data(), in.bands.data(), in.centroid, in.flatness, in.width,
              in.pan, in.energy, in.motion, in.dt);
  return state;
}

// A flow at rest with all weight in band 0, driven for a quarter second.
FlowInputs restingSingleBand() {
  FlowInputs in;
  in.bands[0] = 1;
  in.centroid = 0.5;
  in.flatness = 0.5;
  in.energy = 1;
  in.motion = 1;
  in.dt = 0.25;
  return in;
}

// A flow in motion with its weight spread over the high third.
FlowInputs movingHighThird() {
  FlowInputs in;
  const double high[8] = {0.2, 0.4, 0.1, 0, 0.3, 0, 0, 0.1};
  for (int k = 0; k < 8; ++k) in.bands[16 + k] = high[k];
  in.centroid = 0.8;
  in.flatness = 0.6;
  in.width = 0.4;
  in.pan = 0.5;
  in.energy = 0.9;
  in.motion = 1;
  in.dt = 0.1;
  return in;
}
const State secondStart = {2, -1, 0.5, 3};

// Two evaluations of the same substeps agree to a few units of rounding;
// the same time in one substep more differs by far more (the Runge-Kutta
// error of these steps is small, but not that small).
constexpr double tolerance = 4e-15;

// The largest difference of two states, relative to values above 1.
double distance(const State& a, const State& b) {
  double d = 0;
  for (int i = 0; i < 4; ++i)
    d = std::max(d, std::abs(a[i] - b[i]) / std::max(1.0, std::abs(b[i])));
  return d;
}

struct MovingCase {
  std::string name;
  State start;  // stored form
  FlowInputs in;
  int substeps;  // as the step length gives them
};

class FlowMoves : public testing::TestWithParam<MovingCase> {};

TEST_P(FlowMoves, MatchesTheReferenceAtItsSubstepCount) {
  const MovingCase& c = GetParam();
  ASSERT_EQ(referenceSubsteps(c.in), c.substeps);
  const State expected =
      storedFlow(referenceFlow(unstoredFlow(c.start), c.in, c.substeps));
  const State actual = advanced(c.start, c.in);
  EXPECT_LE(distance(actual, expected), tolerance);
  // One substep more or less would be visible at this tolerance.
  const State other =
      storedFlow(referenceFlow(unstoredFlow(c.start), c.in, c.substeps + 1));
  EXPECT_GT(distance(actual, other), 2 * tolerance);
}

FlowInputs with(FlowInputs in, double FlowInputs::*field, double value) {
  in.*field = value;
  return in;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FlowMoves,
    testing::Values(
        MovingCase{"SingleBandFromRest", {0, 0, 0, 0}, restingSingleBand(), 26},
        MovingCase{"HighThirdInMotion", secondStart, movingHighThird(), 10},
        MovingCase{"EnergyAtThreshold", secondStart,
                   with(movingHighThird(), &FlowInputs::energy, 0.002), 1},
        // T = 0.9/120 and 1.1/120: one substep, then two.
        MovingCase{
            "StepJustBelowOneSubstep", secondStart,
            with(restingSingleBand(), &FlowInputs::motion, 0.9 / 120 / 0.2125),
            1},
        MovingCase{
            "StepJustAboveOneSubstep", secondStart,
            with(restingSingleBand(), &FlowInputs::motion, 1.1 / 120 / 0.2125),
            2},
        // Within the field's stable range, far from where it starts.
        MovingCase{"FarButStable", {300, -300, 300, 7}, movingHighThird(), 10}),
    [](const auto& info) { return info.param.name; });

TEST(Flow, ZeroStateStartsFromTheOffsetPoint) {
  // The reference starts from the point itself, (0, 0, 0.005) at angle 0.
  const FlowInputs in = restingSingleBand();
  const State expected = storedFlow(referenceFlow({0, 0, 0.005, 0}, in, 26));
  EXPECT_LE(distance(advanced({0, 0, 0, 0}, in), expected), tolerance);
}

struct StandingCase {
  std::string name;
  State start;
  FlowInputs in;
};

class FlowStands : public testing::TestWithParam<StandingCase> {};

TEST_P(FlowStands, LeavesTheStateBitForBit) {
  const StandingCase& c = GetParam();
  const State after = advanced(c.start, c.in);
  EXPECT_EQ(0, std::memcmp(after.data(), c.start.data(), sizeof(State)));
}

FlowInputs scaledBands(FlowInputs in, double factor) {
  for (double& b : in.bands) b *= factor;
  return in;
}

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Cases, FlowStands,
    testing::Values(
        StandingCase{"EnergyBelowThreshold", secondStart,
                     with(movingHighThird(), &FlowInputs::energy, 0.0019999)},
        StandingCase{"NegativeEnergy", secondStart,
                     with(movingHighThird(), &FlowInputs::energy, -1)},
        StandingCase{"NoMotion", secondStart,
                     with(movingHighThird(), &FlowInputs::motion, 0)},
        StandingCase{"NegativeMotion", secondStart,
                     with(movingHighThird(), &FlowInputs::motion, -0.5)},
        StandingCase{"AllWeightsZero", secondStart,
                     scaledBands(movingHighThird(), 0)},
        StandingCase{"AllWeightsNegative", secondStart,
                     scaledBands(movingHighThird(), -1)},
        // A restored state far out: the steps would run away (see below).
        StandingCase{
            "RunawayFromFarOut", {999, -999, 999, 0}, restingSingleBand()},
        // The forcing angle would pass its bound.
        StandingCase{
            "AngleAtItsBound", {0, 0, 0, 1e12 - 0.01}, restingSingleBand()},
        StandingCase{"NanEnergy", secondStart,
                     with(movingHighThird(), &FlowInputs::energy, nan)},
        StandingCase{"InfiniteMotion", secondStart,
                     with(movingHighThird(), &FlowInputs::motion, inf)},
        StandingCase{"NanPan", secondStart,
                     with(movingHighThird(), &FlowInputs::pan, nan)},
        StandingCase{"NanDuration", secondStart,
                     with(movingHighThird(), &FlowInputs::dt, nan)}),
    [](const auto& info) { return info.param.name; });

TEST(Flow, RunawayCasesWouldLeaveTheSavableRange) {
  // Without the guard these two states would become unsavable.
  const State far = storedFlow(referenceFlow(unstoredFlow({999, -999, 999, 0}),
                                             restingSingleBand(), 26));
  bool outside = false;
  for (int i = 0; i < 3; ++i)
    outside = outside || !(std::abs(far[i]) <= flowCoordinateLimit);
  EXPECT_TRUE(outside);
  const State angle = storedFlow(referenceFlow(
      unstoredFlow({0, 0, 0, 1e12 - 0.01}), restingSingleBand(), 26));
  EXPECT_GT(angle[3], flowAngleLimit);
}

struct EquivalentCase {
  std::string name;
  FlowInputs in;
  FlowInputs same;  // acts exactly as `in`
};

class FlowEquivalent : public testing::TestWithParam<EquivalentCase> {};

TEST_P(FlowEquivalent, GivesTheSameStateBitForBit) {
  const EquivalentCase& c = GetParam();
  const State a = advanced(secondStart, c.in);
  const State b = advanced(secondStart, c.same);
  EXPECT_EQ(0, std::memcmp(a.data(), b.data(), sizeof(State)));
  EXPECT_NE(0, std::memcmp(a.data(), secondStart.data(), sizeof(State)));
}

FlowInputs withBand(FlowInputs in, int k, double value) {
  in.bands[k] = value;
  return in;
}

const FlowInputs full = with(movingHighThird(), &FlowInputs::dt, 0.25);

INSTANTIATE_TEST_SUITE_P(
    Cases, FlowEquivalent,
    testing::Values(
        EquivalentCase{"LongBlockMovesAsFarAsAQuarterSecond",
                       with(movingHighThird(), &FlowInputs::dt, 0.4), full},
        EquivalentCase{"PanAboveOne",
                       with(movingHighThird(), &FlowInputs::pan, 3),
                       with(movingHighThird(), &FlowInputs::pan, 1)},
        EquivalentCase{"PanBelowMinusOne",
                       with(movingHighThird(), &FlowInputs::pan, -2),
                       with(movingHighThird(), &FlowInputs::pan, -1)},
        EquivalentCase{"CentroidBelowZero",
                       with(movingHighThird(), &FlowInputs::centroid, -1),
                       with(movingHighThird(), &FlowInputs::centroid, 0)},
        EquivalentCase{"CentroidAboveOne",
                       with(movingHighThird(), &FlowInputs::centroid, 1.5),
                       with(movingHighThird(), &FlowInputs::centroid, 1)},
        EquivalentCase{"FlatnessAboveOne",
                       with(movingHighThird(), &FlowInputs::flatness, 2),
                       with(movingHighThird(), &FlowInputs::flatness, 1)},
        EquivalentCase{"WidthAboveOne",
                       with(movingHighThird(), &FlowInputs::width, 5),
                       with(movingHighThird(), &FlowInputs::width, 1)},
        EquivalentCase{"WidthBelowZero",
                       with(movingHighThird(), &FlowInputs::width, -1),
                       with(movingHighThird(), &FlowInputs::width, 0)},
        EquivalentCase{"WeightsTimes1024", scaledBands(movingHighThird(), 1024),
                       movingHighThird()},
        EquivalentCase{"WeightsTimesTwoToTheMinus20",
                       scaledBands(movingHighThird(), 0x1p-20),
                       movingHighThird()},
        EquivalentCase{"NegativeWeightCountsAsZero",
                       withBand(movingHighThird(), 3, -0.7),
                       withBand(movingHighThird(), 3, 0)}),
    [](const auto& info) { return info.param.name; });

TEST(Flow, NoTimeOnlyUnscalesAndScalesBack) {
  for (double dt : {0.0, -1.0}) {
    const State after =
        advanced(secondStart, with(movingHighThird(), &FlowInputs::dt, dt));
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(after[i], secondStart[i], 1e-15);
    EXPECT_EQ(after[3], secondStart[3]);
  }
}

}  // namespace
}  // namespace tarvi::test
