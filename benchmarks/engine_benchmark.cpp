// The engine's cost per block of 512 stereo samples at 48 kHz. Each benchmark
// reports the nanoseconds per block and the real-time factor: seconds of
// audio handled per second of processing.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <type_traits>
#include <vector>

#include "core/plugin.h"
#include "engine/flow.h"

namespace tarvi {
namespace {

constexpr int blockSize = 512;
constexpr double rate = 48000;
constexpr double blockSeconds = blockSize / rate;

// Each iteration is one block. The run's wall time, taken around the
// benchmark loop, gives the two counters as plain numbers.
class BlockTimer {
 public:
  BlockTimer() : start(std::chrono::steady_clock::now()) {}

  void report(benchmark::State& state) const {
    const std::chrono::duration<double> elapsed =
        std::chrono::steady_clock::now() - start;
    const double blocks = static_cast<double>(state.iterations());
    if (blocks == 0 || elapsed.count() <= 0) return;
    state.counters["ns_per_block"] = elapsed.count() * 1e9 / blocks;
    state.counters["realtime_factor"] = blocks * blockSeconds / elapsed.count();
  }

 private:
  std::chrono::steady_clock::time_point start;
};

std::unique_ptr<Plugin> preparedPlugin(int32 sampleSize) {
  auto plugin = std::make_unique<Plugin>();
  ProcessSetup setup{kRealtime, sampleSize, blockSize, rate};
  plugin->setupProcessing(setup);
  plugin->setProcessing(true);
  return plugin;
}

// Stereo music-like input: two tones and some noise, moving block by block.
template <typename Sample>
void BM_Process(benchmark::State& state) {
  constexpr int32 size = std::is_same_v<Sample, float> ? kSample32 : kSample64;
  auto plugin = preparedPlugin(size);
  constexpr int cycle = 64;  // blocks of input, played in a loop
  std::vector<std::vector<Sample>> input(
      2, std::vector<Sample>(cycle * blockSize));
  std::mt19937 random(1);
  std::uniform_real_distribution<double> noise(-0.05, 0.05);
  for (int c = 0; c < 2; ++c)
    for (int t = 0; t < cycle * blockSize; ++t)
      input[c][t] = Sample(0.4 * std::sin(0.031 * t + c) +
                           0.2 * std::sin(0.0047 * t) + noise(random));
  std::vector<std::vector<Sample>> output(2, std::vector<Sample>(blockSize));
  Sample* in[2];
  Sample* out[2] = {output[0].data(), output[1].data()};
  AudioBusBuffers inBus{}, outBus{};
  inBus.numChannels = outBus.numChannels = 2;
  if constexpr (std::is_same_v<Sample, float>) {
    inBus.channelBuffers32 = in;
    outBus.channelBuffers32 = out;
  } else {
    inBus.channelBuffers64 = in;
    outBus.channelBuffers64 = out;
  }
  ProcessContext context{};
  context.state = ProcessContext::kTempoValid | ProcessContext::kPlaying;
  context.tempo = 120;
  ProcessData data{};
  data.symbolicSampleSize = size;
  data.numSamples = blockSize;
  data.numInputs = data.numOutputs = 1;
  data.inputs = &inBus;
  data.outputs = &outBus;
  data.processContext = &context;

  int block = 0;
  const BlockTimer timer;
  for (auto _ : state) {
    for (int c = 0; c < 2; ++c)
      in[c] = input[c].data() + (block % cycle) * blockSize;
    benchmark::DoNotOptimize(plugin->process(data));
    benchmark::ClobberMemory();
    context.projectTimeSamples += blockSize;
    ++block;
  }
  timer.report(state);
}
BENCHMARK(BM_Process<float>)->Name("process/512 stereo float");
BENCHMARK(BM_Process<double>)->Name("process/512 stereo double");

// One analysis is due every 512 samples, so one per block.
void BM_AnalyzeSpectrum(benchmark::State& state) {
  auto plugin = preparedPlugin(kSample64);
  std::mt19937 random(2);
  std::uniform_real_distribution<double> noise(-1, 1);
  for (auto& ring : plugin->history)
    for (double& x : ring) x = noise(random);
  const BlockTimer timer;
  for (auto _ : state) {
    plugin->analyzeSpectrum();
    benchmark::ClobberMemory();
  }
  timer.report(state);
}
BENCHMARK(BM_AnalyzeSpectrum)->Name("analyzeSpectrum/one per block");

// A block moves three flows, one per third of the detail spectrum.
void BM_AdvanceFlow(benchmark::State& state) {
  double flows[3][flowStateSize] = {
      {1, 2, -1, 0.5}, {0.3, -0.2, 0.1, 2}, {-2, 0.5, 1.5, 10}};
  double bands[3][flowBandCount] = {};
  for (int t = 0; t < 3; ++t)
    for (int k = 8 * t; k < 8 * t + 8; ++k) bands[t][k] = 0.1 + 0.05 * (k % 5);
  const BlockTimer timer;
  for (auto _ : state) {
    for (int t = 0; t < 3; ++t)
      advanceFlow(flows[t], bands[t], 0.4, 0.3, 0.2, -0.1, 0.6, 0.65,
                  blockSeconds);
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(flows);
  timer.report(state);
}
BENCHMARK(BM_AdvanceFlow)->Name("advanceFlow/three flows per block");

}  // namespace
}  // namespace tarvi
