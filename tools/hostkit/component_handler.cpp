/*
 * Every handler call goes through record, which appends a Call, passes it to onCall when set, and
 * always answers kResultOk. Calls without a parameter store id 0, and calls with a flag or state
 * store that number in value. queryInterface gives out IComponentHandler2 only when offersHandler2
 * is set.
 */
#include "tools/hostkit/component_handler.h"

#include <utility>

namespace tarvi::host {

using namespace Steinberg;
using namespace Steinberg::Vst;

tresult PLUGIN_API RecordingComponentHandler::queryInterface(const TUID iid,
                                                             void** obj) {
  // A null out-pointer is rejected before anything is written, and *obj is cleared so that a
  // caller sees null after kNoInterface.
  if (obj == nullptr) return kInvalidArgument;
  *obj = nullptr;
  // FUnknown is handed out through the IComponentHandler base, so both queries return the same
  // pointer.
  if (iidEqual(iid, FUnknown::iid) || iidEqual(iid, IComponentHandler::iid)) {
    *obj = static_cast<IComponentHandler*>(this);
  } else if (offersHandler2 && iidEqual(iid, IComponentHandler2::iid)) {
    *obj = static_cast<IComponentHandler2*>(this);
  } else {
    return kNoInterface;
  }
  // Only a successful query adds a reference, which the caller must release, so tests can check
  // that refCount is back in balance.
  addRef();
  return kResultOk;
}

// onCall receives the stored element, and that reference stays valid only until the next call is
// recorded.
tresult RecordingComponentHandler::record(Call call) {
  calls.push_back(std::move(call));
  if (onCall) onCall(calls.back());
  return kResultOk;
}

tresult PLUGIN_API RecordingComponentHandler::beginEdit(ParamID id) {
  return record({"beginEdit", id, 0});
}

tresult PLUGIN_API RecordingComponentHandler::performEdit(ParamID id,
                                                          ParamValue value) {
  return record({"performEdit", id, value});
}

tresult PLUGIN_API RecordingComponentHandler::endEdit(ParamID id) {
  return record({"endEdit", id, 0});
}

tresult PLUGIN_API RecordingComponentHandler::restartComponent(int32 flags) {
  // The flag bits are stored as a double in value, for example kReloadComponent's bit read back as
  // its integer value.
  return record({"restartComponent", 0, static_cast<double>(flags)});
}

tresult PLUGIN_API RecordingComponentHandler::setDirty(TBool state) {
  // The state is stored as 0 or 1 in value.
  return record({"setDirty", 0, static_cast<double>(state)});
}

tresult PLUGIN_API RecordingComponentHandler::requestOpenEditor(FIDString) {
  return record({"requestOpenEditor", 0, 0});
}

tresult PLUGIN_API RecordingComponentHandler::startGroupEdit() {
  return record({"startGroupEdit", 0, 0});
}

tresult PLUGIN_API RecordingComponentHandler::finishGroupEdit() {
  return record({"finishGroupEdit", 0, 0});
}

}  // namespace tarvi::host
