/*
 * Provides the host-side parameter changes handed to process. ParameterChanges gives out queues by
 * index, and each ParamValueQueue gives out its points by index. The plug-in can only read these
 * lists, since output changes are answered with null. pointResult lets a test force getPoint to
 * fail.
 */
#include "tools/hostkit/parameter_changes.h"

namespace tarvi::host {

using namespace Steinberg;
using namespace Steinberg::Vst;

tresult PLUGIN_API ParamValueQueue::queryInterface(const TUID iid, void** obj) {
  if (obj == nullptr) return kInvalidArgument;
  *obj = nullptr;
  if (!iidEqual(iid, FUnknown::iid) && !iidEqual(iid, IParamValueQueue::iid))
    return kNoInterface;
  *obj = static_cast<IParamValueQueue*>(this);
  return kResultOk;
}

tresult PLUGIN_API ParamValueQueue::getPoint(int32 index, int32& sampleOffset,
                                             double& value) {
  // A forced pointResult is checked before the index, so it is returned even for an index that is
  // out of range.
  if (pointResult != kResultOk) return pointResult;
  if (index < 0 || index >= getPointCount()) return kInvalidArgument;
  // Each point pairs a sample offset with a value.
  sampleOffset = points[index].first;
  value = points[index].second;
  return kResultOk;
}

tresult PLUGIN_API ParamValueQueue::addPoint(int32 sampleOffset, double value,
                                             int32& index) {
  // The point is appended without sorting or any duplicate check, and index reports its position,
  // which is the count before the append.
  index = getPointCount();
  points.emplace_back(sampleOffset, value);
  return kResultOk;
}

tresult PLUGIN_API ParameterChanges::queryInterface(const TUID iid,
                                                    void** obj) {
  if (obj == nullptr) return kInvalidArgument;
  *obj = nullptr;
  if (!iidEqual(iid, FUnknown::iid) && !iidEqual(iid, IParameterChanges::iid))
    return kNoInterface;
  *obj = static_cast<IParameterChanges*>(this);
  return kResultOk;
}

IParamValueQueue* PLUGIN_API ParameterChanges::getParameterData(int32 index) {
  // Returns null for an index that is out of range. Otherwise it returns the stored queue pointer.
  if (index < 0 || index >= getParameterCount()) return nullptr;
  return queues[index];
}

IParamValueQueue* PLUGIN_API ParameterChanges::addParameterData(const ParamID&,
                                                                int32& index) {
  // index is set to -1 to go with the null result.
  index = -1;
  return nullptr;  // the plug-in never writes output changes
}

}  // namespace tarvi::host
