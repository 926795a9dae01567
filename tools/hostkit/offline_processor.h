// Runs a whole signal through a VST 3 audio processor the way a host renders
// offline: arrangement, set-up and activation, then one process call per
// block with a process context, then deactivation.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>

#include "tools/hostkit/audio.h"
#include "vst3/processor.h"

namespace tarvi::host {

struct ProcessOptions {
  double sampleRate = 48000;
  Steinberg::int32 blockSize = 512;
  bool doublePrecision = false;  // 64-bit samples instead of 32-bit
  bool withContext = true;       // hand a process context to every block
  double tempo = 120;            // in the context, marked valid and playing
  Steinberg::int32 processMode = Steinberg::Vst::kOffline;
  // When set, checked before each block: a true value ends the run early.
  const std::atomic<bool>* stop = nullptr;
};

// What one block did, handed to the caller after each process call.
struct BlockReport {
  Steinberg::int64 index = 0;        // block number from 0
  Steinberg::int64 firstSample = 0;  // position of its first sample
  Steinberg::int32 numSamples = 0;
  Steinberg::tresult result = Steinberg::kResultOk;
};

struct ProcessOutcome {
  bool ok = false;
  std::string error;  // why the run stopped, when not ok
  Steinberg::int64 blocks = 0;
  Steinberg::int64 failedBlocks = 0;  // process calls that did not answer ok
};

// What a host does before the first block: the bus arrangement for
// `channels` (1 or 2), the sample size, setupProcessing, bus activation,
// setActive and setProcessing. False, with the reason, when the plug-in
// refuses a step; then nothing is active.
bool startProcessing(Steinberg::Vst::IComponent* component,
                     Steinberg::Vst::IAudioProcessor* processor,
                     std::size_t channels, const ProcessOptions& options,
                     std::string& error);

// What a host does after the last block: setProcessing, then setActive off.
void stopProcessing(Steinberg::Vst::IComponent* component,
                    Steinberg::Vst::IAudioProcessor* processor);

// The process calls alone, one per block, on a processor that
// startProcessing has started with the same options.
ProcessOutcome renderBlocks(
    Steinberg::Vst::IAudioProcessor* processor, const Audio& input,
    const ProcessOptions& options,
    Steinberg::Vst::IParameterChanges* firstBlockChanges, Audio& output,
    const std::function<void(const BlockReport&)>& afterBlock = {});

// Start, render and stop: processes `input` into `output` (same rate, format
// and channel count).
// `firstBlockChanges` is handed to the first block only (may be null); the
// other blocks get an empty change list. `afterBlock` may be empty.
ProcessOutcome processOffline(
    Steinberg::Vst::IComponent* component,
    Steinberg::Vst::IAudioProcessor* processor, const Audio& input,
    const ProcessOptions& options,
    Steinberg::Vst::IParameterChanges* firstBlockChanges, Audio& output,
    const std::function<void(const BlockReport&)>& afterBlock = {});

}  // namespace tarvi::host
