/*
 * Drives a processor through a host's offline lifecycle: startProcessing sets arrangement, sample
 * size and set-up and then activates; renderBlocks makes the process calls; stopProcessing
 * deactivates. runBlocks copies each block of the input into BlockBuffers scratch storage of the
 * chosen sample type, calls process, and copies the result back into the float output. Every block
 * reuses one ProcessData, one pair of bus buffers and one context, updating only the fields that
 * change per block. renderBlocks assumes that startProcessing succeeded with the same options, and
 * stopProcessing belongs after the last block.
 */
#include "tools/hostkit/offline_processor.h"

#include <algorithm>
#include <vector>

#include "tools/hostkit/parameter_changes.h"

namespace tarvi::host {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// The buffers of one block in the sample type the processor was set up for.
template <typename Sample>
struct BlockBuffers {
  // The pointer arrays are built once. The inner vectors are never resized afterwards, so these
  // pointers stay valid for every block.
  BlockBuffers(std::size_t channels, std::size_t blockSize)
      : input(channels, std::vector<Sample>(blockSize)),
        output(channels, std::vector<Sample>(blockSize)) {
    for (std::size_t c = 0; c < channels; ++c) {
      inputPointers.push_back(input[c].data());
      outputPointers.push_back(output[c].data());
    }
  }

  // Specialized per sample type: float fills the 32-bit channel pointers and double fills the
  // 64-bit ones.
  void wire(AudioBusBuffers& in, AudioBusBuffers& out);

  void load(const Audio& audio, std::size_t first, std::size_t count) {
    for (std::size_t c = 0; c < input.size(); ++c) {
      // Assumes the audio has at least as many channels as the buffers and that count is no more
      // than the block size. In a short last block, the input entries beyond count keep the
      // previous block's samples, and numSamples tells the plug-in to ignore them.
      std::copy_n(
          audio.channels[c].begin() + static_cast<std::ptrdiff_t>(first), count,
          input[c].begin());
      // Output is cleared so that a plug-in that writes nothing leaves silence rather than the
      // previous block's samples.
      std::fill(output[c].begin(), output[c].end(), Sample{0});
    }
  }

  void store(Audio& audio, std::size_t first, std::size_t count) const {
    for (std::size_t c = 0; c < output.size(); ++c)
      for (std::size_t n = 0; n < count; ++n)
        audio.channels[c][first + n] = static_cast<float>(output[c][n]);
  }

  std::vector<std::vector<Sample>> input, output;
  std::vector<Sample*> inputPointers, outputPointers;
};

template <>
void BlockBuffers<float>::wire(AudioBusBuffers& in, AudioBusBuffers& out) {
  in.channelBuffers32 = inputPointers.data();
  out.channelBuffers32 = outputPointers.data();
}

template <>
void BlockBuffers<double>::wire(AudioBusBuffers& in, AudioBusBuffers& out) {
  in.channelBuffers64 = inputPointers.data();
  out.channelBuffers64 = outputPointers.data();
}

template <typename Sample>
void runBlocks(IAudioProcessor* processor, const Audio& input,
               const ProcessOptions& options,
               IParameterChanges* firstBlockChanges, Audio& output,
               const std::function<void(const BlockReport&)>& afterBlock,
               ProcessOutcome& outcome) {
  const std::size_t channels = input.channels.size();
  const auto blockSize = static_cast<std::size_t>(options.blockSize);
  BlockBuffers<Sample> buffers(channels, blockSize);
  // Blocks after the first get this empty list, so inputParameterChanges is never null.
  ParameterChanges noChanges;

  AudioBusBuffers in{};
  AudioBusBuffers out{};
  // There is one input bus and one output bus, both with the signal's channel count.
  in.numChannels = out.numChannels = static_cast<int32>(channels);
  buffers.wire(in, out);

  ProcessContext context{};
  context.sampleRate = options.sampleRate;
  context.tempo = options.tempo;
  context.state = ProcessContext::kPlaying | ProcessContext::kTempoValid;

  ProcessData data{};
  data.processMode = options.processMode;
  data.symbolicSampleSize = options.doublePrecision ? kSample64 : kSample32;
  data.numInputs = 1;
  data.numOutputs = 1;
  data.inputs = &in;
  data.outputs = &out;
  data.processContext = options.withContext ? &context : nullptr;

  const std::size_t frames = input.frames();
  // Example: 1000 frames with a block size of 512 give a block at 0 with 512 samples and a block
  // at 512 with 488. With 0 frames, process is never called.
  for (std::size_t first = 0; first < frames; first += blockSize) {
    // The stop flag is checked before each block. Frames that were not reached stay at the zeros
    // renderBlocks filled them with.
    if (options.stop != nullptr && options.stop->load()) break;
    const std::size_t count = std::min(blockSize, frames - first);
    buffers.load(input, first, count);
    // Silence flags are reset every block, because the plug-in may set the output flags during a
    // call.
    in.silenceFlags = out.silenceFlags = 0;
    data.numSamples = static_cast<int32>(count);
    data.inputParameterChanges =
        first == 0 && firstBlockChanges ? firstBlockChanges : &noChanges;
    // Both clocks start at sample 0 and advance with the block position, since an offline run
    // starts from the beginning.
    context.projectTimeSamples = static_cast<TSamples>(first);
    context.continousTimeSamples = static_cast<TSamples>(first);

    BlockReport report;
    // The index is taken from outcome.blocks, so it counts every block, including blocks that
    // failed.
    report.index = outcome.blocks;
    report.firstSample = static_cast<int64>(first);
    report.numSamples = data.numSamples;
    report.result = processor->process(data);
    buffers.store(output, first, count);
    ++outcome.blocks;
    // A failed process call is counted, but rendering continues with the next block.
    if (report.result != kResultOk) ++outcome.failedBlocks;
    if (afterBlock) afterBlock(report);
  }
}

}  // namespace

bool startProcessing(IComponent* component, IAudioProcessor* processor,
                     std::size_t channels, const ProcessOptions& options,
                     std::string& error) {
  if (channels != 1 && channels != 2) {
    error = "only mono and stereo signals can be processed";
    return false;
  }
  if (options.blockSize <= 0) {
    error = "the block size must be above 0";
    return false;
  }
  SpeakerArrangement arrangement =
      channels == 1 ? SpeakerArr::kMono : SpeakerArr::kStereo;
  SpeakerArrangement inputs[] = {arrangement};
  SpeakerArrangement outputs[] = {arrangement};
  // The input and output buses get the same arrangement, matching the one-in, one-out bus layout
  // used by runBlocks.
  if (processor->setBusArrangements(inputs, 1, outputs, 1) != kResultOk) {
    error = "the plug-in refused the bus arrangement";
    return false;
  }
  const int32 sampleSize = options.doublePrecision ? kSample64 : kSample32;
  if (processor->canProcessSampleSize(sampleSize) != kResultOk) {
    error = "the plug-in cannot process this sample size";
    return false;
  }
  ProcessSetup setup{options.processMode, sampleSize, options.blockSize,
                     options.sampleRate};
  if (processor->setupProcessing(setup) != kResultOk) {
    error = "the plug-in refused the processing set-up";
    return false;
  }
  // The answers from activateBus are not checked.
  component->activateBus(kAudio, kInput, 0, true);
  component->activateBus(kAudio, kOutput, 0, true);
  if (component->setActive(true) != kResultOk) {
    error = "the plug-in refused to be activated";
    return false;
  }
  // The answer from setProcessing is not checked.
  processor->setProcessing(true);
  return true;
}

void stopProcessing(IComponent* component, IAudioProcessor* processor) {
  // Undoes startProcessing in reverse order: processing is stopped before the component is
  // deactivated.
  processor->setProcessing(false);
  component->setActive(false);
}

ProcessOutcome renderBlocks(
    IAudioProcessor* processor, const Audio& input,
    const ProcessOptions& options, IParameterChanges* firstBlockChanges,
    Audio& output, const std::function<void(const BlockReport&)>& afterBlock) {
  ProcessOutcome outcome;
  // The output is reset and sized to match the input, filled with zeros, and takes the input's
  // rate and format.
  output = Audio{};
  output.sampleRate = input.sampleRate;
  output.format = input.format;
  output.channels.assign(input.channels.size(),
                         std::vector<float>(input.frames(), 0.0f));
  if (options.doublePrecision)
    runBlocks<double>(processor, input, options, firstBlockChanges, output,
                      afterBlock, outcome);
  else
    runBlocks<float>(processor, input, options, firstBlockChanges, output,
                     afterBlock, outcome);
  // ok is true even when some blocks failed, so failedBlocks is what reports those failures.
  outcome.ok = true;
  return outcome;
}

ProcessOutcome processOffline(
    IComponent* component, IAudioProcessor* processor, const Audio& input,
    const ProcessOptions& options, IParameterChanges* firstBlockChanges,
    Audio& output, const std::function<void(const BlockReport&)>& afterBlock) {
  ProcessOutcome outcome;
  // When a step is refused, the outcome comes back with ok false, zero blocks and the reason in
  // error, and stopProcessing is not called.
  if (!startProcessing(component, processor, input.channels.size(), options,
                       outcome.error))
    return outcome;
  // The outcome from renderBlocks replaces the earlier one completely.
  outcome = renderBlocks(processor, input, options, firstBlockChanges, output,
                         afterBlock);
  stopProcessing(component, processor);
  return outcome;
}

}  // namespace tarvi::host
