// The host's entry for every audio block: parameter automation, tempo and
// transport, then the block routine for the block's sample type.
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/plugin.h"

namespace tarvi {

tresult PLUGIN_API Plugin::process(ProcessData& data) {
  // 1. A negative sample count is refused before anything is read.
  if (data.numSamples < 0) return kInvalidArgument;

  // 2. Parameter queues: the last point of each queue holds for the whole
  //    block; later queues win. The count is asked again after each queue.
  if (IParameterChanges* changes = data.inputParameterChanges) {
    for (int32 i = 0; i < changes->getParameterCount(); ++i) {
      IParamValueQueue* queue = changes->getParameterData(i);
      if (queue == nullptr) continue;
      if (queue->getPointCount() <= 0) continue;
      int32 sampleOffset = 0;
      ParamValue value = 0;
      if (queue->getPoint(queue->getPointCount() - 1, sampleOffset, value) !=
          kResultOk)
        continue;
      const ParamID id = queue->getParameterId();
      if (id >= parameterCount || !std::isfinite(value)) continue;
      store(id, value);
    }
  }

  // 3. Tempo and transport, from the context or counted from the blocks.
  if (const ProcessContext* context = data.processContext) {
    // A tempo beyond the float range would publish an infinite bpm, so it
    // counts as not valid, like a tempo that is not finite.
    constexpr double largestTempo = std::numeric_limits<float>::max();
    if ((context->state & ProcessContext::kTempoValid) &&
        std::abs(context->tempo) <= largestTempo)
      bpm.exchange(static_cast<float>(context->tempo));
    transportPlaying.exchange((context->state & ProcessContext::kPlaying) != 0);
    transportSeconds.exchange(std::max(
        0.0, static_cast<double>(context->projectTimeSamples) / sampleRate));
  } else {
    transportPlaying.exchange(data.numSamples > 0);
    if (data.numSamples > 0)
      transportSeconds.exchange(transportSeconds.load() +
                                data.numSamples / sampleRate);
  }

  // 4. The block routine for the block's sample type.
  switch (data.symbolicSampleSize) {
    case kSample32:
      audio<Sample32>(data);
      return kResultOk;
    case kSample64:
      audio<Sample64>(data);
      return kResultOk;
    default:
      return kInvalidArgument;
  }
}

}  // namespace tarvi
