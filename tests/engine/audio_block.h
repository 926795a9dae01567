// Audio buses and process records for driving the plug-in in tests: owned
// channel buffers, the pointer arrays a host hands over, and a ProcessData
// that points at them.
#pragma once

#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/plugin.h"

namespace tarvi::test {

template <typename Sample>
struct Bus {
  Bus(int channelCount, int samples, Sample fill = 0)
      : Bus(std::vector<std::vector<Sample>>(
            channelCount, std::vector<Sample>(samples, fill))) {}
  explicit Bus(std::vector<std::vector<Sample>> samples)
      : channels(std::move(samples)), pointers(channels.size()) {
    for (std::size_t c = 0; c < channels.size(); ++c)
      pointers[c] = channels[c].data();
    buffers.numChannels = static_cast<Steinberg::int32>(channels.size());
    buffers.silenceFlags = 0;
    if constexpr (std::is_same_v<Sample, float>)
      buffers.channelBuffers32 = pointers.data();
    else
      buffers.channelBuffers64 = pointers.data();
  }
  Bus(const Bus&) = delete;
  Bus& operator=(const Bus&) = delete;

  std::vector<std::vector<Sample>> channels;
  std::vector<Sample*> pointers;
  Steinberg::Vst::AudioBusBuffers buffers{};
};

template <typename Sample>
constexpr Steinberg::int32 sampleSize() {
  return std::is_same_v<Sample, float> ? Steinberg::Vst::kSample32
                                       : Steinberg::Vst::kSample64;
}

// One block: an input and an output bus of the given widths (0 for none).
template <typename Sample>
struct Block {
  Block(int inChannels, int outChannels, int samples)
      : in(inChannels, samples), out(outChannels, samples) {
    data.symbolicSampleSize = sampleSize<Sample>();
    data.numSamples = samples;
    data.numInputs = inChannels > 0 ? 1 : 0;
    data.numOutputs = outChannels > 0 ? 1 : 0;
    data.inputs = inChannels > 0 ? &in.buffers : nullptr;
    data.outputs = outChannels > 0 ? &out.buffers : nullptr;
  }

  // Process in place: each output channel is its input channel's buffer.
  void shareBuffers() {
    for (std::size_t c = 0; c < out.pointers.size() && c < in.pointers.size();
         ++c)
      out.pointers[c] = in.pointers[c];
  }

  Bus<Sample> in, out;
  Steinberg::Vst::ProcessData data{};
};

// Plug-in objects are large; tests keep them on the heap.
inline std::unique_ptr<Plugin> makePlugin() {
  return std::make_unique<Plugin>();
}

inline Steinberg::Vst::ProcessSetup processSetup(double rate,
                                                 Steinberg::int32 size) {
  Steinberg::Vst::ProcessSetup setup{};
  setup.processMode = Steinberg::Vst::kRealtime;
  setup.symbolicSampleSize = size;
  setup.maxSamplesPerBlock = 4096;
  setup.sampleRate = rate;
  return setup;
}

}  // namespace tarvi::test
