// Host-side parameter changes for one block: a list of queues, each with the
// points a host's automation would deliver.
#pragma once

#include <utility>
#include <vector>

#include "vst3/processor.h"

namespace tarvi::host {

// A queue whose contents are plain public fields: a caller fills id and points directly, and the
// plug-in reads them back through the interface methods.
class ParamValueQueue : public Steinberg::Vst::IParamValueQueue {
 public:
  explicit ParamValueQueue(Steinberg::Vst::ParamID id) : id(id) {}

  Steinberg::Vst::ParamID id;
  // getPointCount reports points.size() as int32, so a position in this vector is the point index
  // that the interface uses.
  std::vector<std::pair<Steinberg::int32, double>> points;
  // Public and starting at kResultOk, so a caller can set another code before the queue is handed
  // to the plug-in.
  Steinberg::tresult pointResult = Steinberg::kResultOk;  // getPoint's answer

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid,
                                               void** obj) override;
  // Both counts stay at 1 and nothing is freed, so the object lives as long as its creator keeps
  // it, whatever addRef and release calls the plug-in makes.
  Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
  Steinberg::uint32 PLUGIN_API release() override { return 1; }
  Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return id; }
  Steinberg::int32 PLUGIN_API getPointCount() override {
    return static_cast<Steinberg::int32>(points.size());
  }
  Steinberg::tresult PLUGIN_API getPoint(Steinberg::int32 index,
                                         Steinberg::int32& sampleOffset,
                                         double& value) override;
  Steinberg::tresult PLUGIN_API addPoint(Steinberg::int32 sampleOffset,
                                         double value,
                                         Steinberg::int32& index) override;
};

class ParameterChanges : public Steinberg::Vst::IParameterChanges {
 public:
  // Queues are kept by pointer so that a test can also place null entries.
  std::vector<ParamValueQueue*> queues;

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid,
                                               void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
  Steinberg::uint32 PLUGIN_API release() override { return 1; }
  Steinberg::int32 PLUGIN_API getParameterCount() override {
    return static_cast<Steinberg::int32>(queues.size());
  }
  Steinberg::Vst::IParamValueQueue* PLUGIN_API
  getParameterData(Steinberg::int32 index) override;
  Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(
      const Steinberg::Vst::ParamID& id, Steinberg::int32& index) override;
};

}  // namespace tarvi::host
