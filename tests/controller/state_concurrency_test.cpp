// Restores while the processing thread runs, as when a host loads a preset
// during playback: each restore, read straight back, holds the growth block
// it carried, whichever block was under way when it landed.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "tests/controller/plugin_support.h"
#include "tests/engine/audio_block.h"
#include "tools/hostkit/memory_stream.h"
#include "tools/hostkit/state_bytes.h"

namespace tarvi::test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Growth = std::array<double, 13>;  // growth[0..3], phaseTime, voices

constexpr int blockSamples = 64;
// Enough blocks to fill the analysis history and analyse it several times,
// so that loud input moves every flow.
constexpr int warmUpBlocks = 64;
// Unguarded, a block's write-back beat about one restore in a few hundred;
// this many show dozens of such losses.
constexpr int restoreCount = 40000;
// The growth block follows the magic and the 16 parameter values.
constexpr std::size_t growthOffset = 8 + 16 * 8;

// Flows far from where loud input takes them, so that they move at once;
// every value inside its bound. The forcing angles (values 3, 8 and 12) and
// phaseTime only ever grow, by about a thousandth a block.
constexpr Growth stateX = {300, 250,  200, 1000, 500, 280, 260,
                           240, 1000, 220, 300,  180, 1000};
constexpr Growth stateY = [] {
  Growth negated = stateX;
  for (double& value : negated) value = -value;
  return negated;
}();

// phaseTime and the three angles: far too far from zero for the blocks run
// between a restore and its read-back to bring them across.
constexpr std::array<int, 4> lastingSigns = {3, 4, 8, 12};

Bytes stateStream(const Growth& growth) {
  std::array<double, parameterCount> params;
  for (int id = 0; id < parameterCount; ++id)
    params[id] = parameterDefinitions[id].defaultValue;
  return versionFourStream(params, growth, "");
}

Growth growthIn(const Bytes& saved) {
  Growth growth{};
  if (saved.size() < growthOffset + sizeof(Growth)) return growth;
  for (std::size_t i = 0; i < growth.size(); ++i)
    growth[i] = host::f64At(saved, growthOffset + 8 * i);
  return growth;
}

bool sameBits(const Growth& restored, const Growth& readBack) {
  return std::memcmp(restored.data(), readBack.data(), sizeof(Growth)) == 0;
}

bool sameSigns(const Growth& restored, const Growth& readBack) {
  for (int i : lastingSigns)
    if (std::signbit(restored[i]) != std::signbit(readBack[i])) return false;
  return true;
}

struct Input {
  const char* name;
  float amplitude;  // of the white noise on both channels; 0 is silence
  bool (*holds)(const Growth& restored, const Growth& readBack);
  bool moves;  // whether a block moves the growth block
};

void PrintTo(const Input& input, std::ostream* os) { *os << input.name; }

class RestoreDuringProcessing : public testing::TestWithParam<Input> {};

TEST_P(RestoreDuringProcessing, EveryReadBackHoldsWhatTheRestoreGave) {
  const Input& input = GetParam();
  PluginWithHandler host;
  Plugin& plugin = *host.plugin;
  ProcessSetup setup = processSetup(48000, kSample32);
  ASSERT_EQ(plugin.setupProcessing(setup), kResultOk);
  ASSERT_EQ(plugin.setProcessing(true), kResultOk);
  Block<float> block(2, 2, blockSamples);
  std::mt19937 random(1);
  std::uniform_real_distribution<float> uniform(-1, 1);
  auto processBlock = [&] {
    for (auto& channel : block.in.channels)
      for (float& sample : channel) sample = input.amplitude * uniform(random);
    return plugin.process(block.data);
  };

  std::atomic<bool> restoring{true};
  std::atomic<int> refusedBlocks{0};
  std::thread processing([&] {
    while (restoring.load())
      if (processBlock() != kResultOk) refusedBlocks.fetch_add(1);
  });
  while (plugin.blockCount.load() < warmUpBlocks) std::this_thread::yield();

  const Growth states[2] = {stateX, stateY};
  const Bytes streams[2] = {stateStream(stateX), stateStream(stateY)};
  int refused = 0, lost = 0;
  for (int i = 0; i < restoreCount; ++i) {
    host::MemoryStream stream(streams[i % 2]);
    if (plugin.setState(&stream) != kResultOk) {
      ++refused;
      continue;
    }
    if (!input.holds(states[i % 2], growthIn(savedState(plugin)))) ++lost;
  }
  restoring.store(false);
  processing.join();

  EXPECT_EQ(refusedBlocks.load(), 0);
  EXPECT_EQ(refused, 0);
  EXPECT_EQ(lost, 0) << "of " << restoreCount << " restores";
  // The input does what the case needs of it: one more block moves a flow,
  // or leaves the growth block as it is.
  const Growth last = growthIn(savedState(plugin));
  ASSERT_EQ(processBlock(), kResultOk);
  EXPECT_EQ(growthIn(savedState(plugin)) != last, input.moves);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, RestoreDuringProcessing,
    testing::Values(Input{"Silence", 0.0f, sameBits, false},
                    Input{"Noise", 0.5f, sameSigns, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvi::test
