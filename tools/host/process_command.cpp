/*
 * Runs the process command. It loads a WAV file or generates the test signal, derives the
 * processing options, passes the --param values as first-block parameter changes and processes the
 * audio offline block by block. Along the way it prints features at set intervals, then reports
 * the timing, the failed process calls and whether the output equals the input, and can write the
 * output as WAV. It answers 1 on a load, processing or write error or when any block failed,
 * otherwise 0.
 */
#include <bit>
#include <chrono>
#include <cstdio>
#include <string>

#include "tools/host/builtin.h"
#include "tools/host/commands.h"
#include "tools/host/output.h"
#include "tools/hostkit/offline_processor.h"
#include "tools/hostkit/parameter_changes.h"
#include "tools/hostkit/wav.h"

namespace tarvi::host {

using namespace Steinberg;

namespace {

// Compares bit patterns, so that a copied NaN or negative zero counts as
// equal and nothing else does.
bool sameSamples(const Audio& a, const Audio& b) {
  // A different channel count, or a different length in any channel, counts as a difference.
  if (a.channels.size() != b.channels.size()) return false;
  for (std::size_t c = 0; c < a.channels.size(); ++c) {
    if (a.channels[c].size() != b.channels[c].size()) return false;
    for (std::size_t n = 0; n < a.channels[c].size(); ++n)
      if (std::bit_cast<std::uint32_t>(a.channels[c][n]) !=
          std::bit_cast<std::uint32_t>(b.channels[c][n]))
        return false;
  }
  return true;
}

std::string describeSignal(const SignalSpec& spec) {
  std::string text = signalKindName(spec.kind);
  // Only a sine gets a frequency, truncated to whole hertz: 440.7 appends " 440 Hz".
  if (spec.kind == SignalKind::sine)
    text.append(1, ' ')
        .append(std::to_string(static_cast<int>(spec.frequency)))
        .append(" Hz");
  return text;
}

}  // namespace

bool loadAudio(const Options& options, Audio& audio, std::string& source) {
  if (options.input.empty()) {
    audio = generateSignal(options.signal);
    source = describeSignal(options.signal);
    return true;
  }
  std::string error;
  if (!readWavFile(options.input, audio, error)) {
    // Errors go to stderr, so stdout carries only the host's report lines.
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
  }
  source = options.input + " (" + sampleFormatName(audio.format) + ")";
  return true;
}

ProcessOptions processOptions(const Options& options, const Audio& audio) {
  ProcessOptions process;
  // A given sample rate overrides the file's; without one, the input's own rate is used.
  process.sampleRate = options.sampleRate.value_or(audio.sampleRate);
  process.blockSize = options.blockSize;
  process.doublePrecision = options.doublePrecision;
  process.withContext = options.withContext;
  process.tempo = options.tempo;
  return process;
}

int runProcess(const PluginInstance& instance, const Options& options) {
  Audio input;
  std::string source;
  if (!loadAudio(options, input, source)) return 1;
  const ProcessOptions process = processOptions(options, input);
  // For example, 96000 frames at 48000 Hz gives 2.000 s.
  const double seconds =
      static_cast<double>(input.frames()) / process.sampleRate;
  print(
      "processing: %s, %.3f s, %zu channels, %.0f Hz, blocks of %d, %s "
      "samples, %s\n",
      source.c_str(), seconds, input.channels.size(), process.sampleRate,
      process.blockSize, process.doublePrecision ? "64-bit" : "32-bit",
      process.withContext ? ("process context with tempo " +
                             std::to_string(static_cast<int>(process.tempo)))
                                .c_str()
                          : "no process context");

  // The --param values also reach the processor the VST 3 way: as the last
  // point of a queue in the first block's parameter changes.
  std::vector<ParamValueQueue> queues;
  // Each parameter gets its own queue holding one point at sample offset 0.
  for (const auto& [id, value] : options.params) {
    queues.emplace_back(id);
    queues.back().points = {{0, value}};
  }
  ParameterChanges changes;
  // changes holds pointers into queues, so queues must not grow after this line; a reallocation
  // would leave those pointers dangling.
  for (ParamValueQueue& queue : queues) changes.queues.push_back(&queue);

  // This is the next time, in seconds, at which features are printed. It starts at one interval,
  // not at zero.
  double nextFeatures = options.featureInterval;
  Steinberg::tresult firstFailure = kResultOk;
  Steinberg::int64 firstFailedBlock = -1;
  auto afterBlock = [&](const BlockReport& block) {
    // Only the first failing block is kept here; outcome.failedBlocks counts them all.
    if (block.result != kResultOk && firstFailedBlock < 0) {
      firstFailure = block.result;
      firstFailedBlock = block.index;
    }
    if (options.featureInterval <= 0) return;
    // This is the time at the end of the block. For example, with an interval of 0.5, 48 kHz and
    // blocks of 512, the block ending at sample 24064 reaches 0.5013 s, which prints features and
    // moves the next time to 1.0.
    const double reached =
        static_cast<double>(block.firstSample + block.numSamples) /
        process.sampleRate;
    // The 1e-9 margin keeps a block that ends exactly on an interval from being missed by
    // rounding.
    if (reached + 1e-9 >= nextFeatures) {
      printFeatures(instance.component, reached);
      // The loop steps past every interval the block covered, so a block longer than the interval
      // prints once. For example, with an interval of 0.005, a block reaching 0.0107 moves the
      // next time from 0.005 to 0.015.
      while (nextFeatures <= reached + 1e-9)
        nextFeatures += options.featureInterval;
    }
  };

  Audio output;
  // The timing covers only processOffline.
  const auto start = std::chrono::steady_clock::now();
  const ProcessOutcome outcome =
      processOffline(instance.component, instance.processor, input, process,
                     &changes, output, afterBlock);
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
          .count();
  if (!outcome.ok) {
    std::fprintf(stderr, "cannot process: %s\n", outcome.error.c_str());
    return 1;
  }
  print("processed %lld blocks (%zu samples per channel) in %.1f ms",
        static_cast<long long>(outcome.blocks), input.frames(), elapsed * 1000);
  // The real-time factor is skipped when the measured time is zero.
  if (elapsed > 0) print(", %.1fx real time", seconds / elapsed);
  // This newline makes print write the pieces above as one line.
  print("\n");
  if (outcome.failedBlocks == 0) {
    print("every process call answered kResultOk\n");
  } else {
    print("%lld process calls failed, the first (block %lld) with %s\n",
          static_cast<long long>(outcome.failedBlocks),
          static_cast<long long>(firstFailedBlock),
          resultName(firstFailure).c_str());
  }
  const bool unchanged = sameSamples(input, output);
  print("output equals input sample for sample: %s\n",
        unchanged ? "yes" : "no");

  if (!options.output.empty()) {
    // The copy leaves output as processed and labels it with the rate used for processing.
    Audio written = output;
    written.sampleRate = static_cast<std::uint32_t>(process.sampleRate);
    // The format is --format if given, else float32 for the generated signal, else the input
    // file's format.
    written.format = options.format.value_or(
        options.input.empty() ? SampleFormat::float32 : input.format);
    std::string error;
    if (!writeWavFile(options.output, written, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    print("output written: %s (%s)\n", options.output.c_str(),
          sampleFormatName(written.format));
  }
  // Writing the file does not change the answer; any failed block still gives 1.
  return outcome.failedBlocks == 0 ? 0 : 1;
}

}  // namespace tarvi::host
