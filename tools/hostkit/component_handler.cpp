#include "tools/hostkit/component_handler.h"

namespace tarvi::host {

using namespace Steinberg;
using namespace Steinberg::Vst;

tresult PLUGIN_API RecordingComponentHandler::queryInterface(const TUID iid,
                                                             void** obj) {
  if (obj == nullptr) return kInvalidArgument;
  *obj = nullptr;
  if (iidEqual(iid, FUnknown::iid) || iidEqual(iid, IComponentHandler::iid)) {
    *obj = static_cast<IComponentHandler*>(this);
  } else if (offersHandler2 && iidEqual(iid, IComponentHandler2::iid)) {
    *obj = static_cast<IComponentHandler2*>(this);
  } else {
    return kNoInterface;
  }
  addRef();
  return kResultOk;
}

tresult PLUGIN_API RecordingComponentHandler::beginEdit(ParamID id) {
  calls.push_back({"beginEdit", id, 0});
  return kResultOk;
}

tresult PLUGIN_API RecordingComponentHandler::performEdit(ParamID id,
                                                          ParamValue value) {
  calls.push_back({"performEdit", id, value});
  return kResultOk;
}

tresult PLUGIN_API RecordingComponentHandler::endEdit(ParamID id) {
  calls.push_back({"endEdit", id, 0});
  return kResultOk;
}

tresult PLUGIN_API RecordingComponentHandler::restartComponent(int32 flags) {
  calls.push_back({"restartComponent", 0, static_cast<double>(flags)});
  return kResultOk;
}

tresult PLUGIN_API RecordingComponentHandler::setDirty(TBool state) {
  calls.push_back({"setDirty", 0, static_cast<double>(state)});
  return kResultOk;
}

tresult PLUGIN_API RecordingComponentHandler::requestOpenEditor(FIDString) {
  calls.push_back({"requestOpenEditor", 0, 0});
  return kResultOk;
}

tresult PLUGIN_API RecordingComponentHandler::startGroupEdit() {
  calls.push_back({"startGroupEdit", 0, 0});
  return kResultOk;
}

tresult PLUGIN_API RecordingComponentHandler::finishGroupEdit() {
  calls.push_back({"finishGroupEdit", 0, 0});
  return kResultOk;
}

}  // namespace tarvi::host
