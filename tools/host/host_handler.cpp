#include "tools/host/host_handler.h"

#include <cstdio>

namespace tarvi::host {

using namespace Steinberg;
using namespace Steinberg::Vst;

tresult PLUGIN_API HostHandler::queryInterface(const TUID iid, void** obj) {
  if (obj == nullptr) return kInvalidArgument;
  *obj = nullptr;
  if (iidEqual(iid, FUnknown::iid) || iidEqual(iid, IComponentHandler::iid)) {
    *obj = static_cast<IComponentHandler*>(this);
  } else if (iidEqual(iid, IComponentHandler2::iid)) {
    *obj = static_cast<IComponentHandler2*>(this);
  } else {
    return kNoInterface;
  }
  addRef();
  return kResultOk;
}

tresult PLUGIN_API HostHandler::beginEdit(ParamID id) {
  std::printf("host: beginEdit %u\n", id);
  std::fflush(stdout);
  return kResultOk;
}

tresult PLUGIN_API HostHandler::performEdit(ParamID id, ParamValue value) {
  std::printf("host: performEdit %u = %.6f\n", id, value);
  std::fflush(stdout);
  return kResultOk;
}

tresult PLUGIN_API HostHandler::endEdit(ParamID id) {
  std::printf("host: endEdit %u\n", id);
  std::fflush(stdout);
  return kResultOk;
}

tresult PLUGIN_API HostHandler::restartComponent(int32 flags) {
  std::printf("host: restartComponent 0x%x\n", static_cast<unsigned>(flags));
  std::fflush(stdout);
  return kResultOk;
}

tresult PLUGIN_API HostHandler::setDirty(TBool state) {
  std::printf("host: setDirty %s\n", state ? "true" : "false");
  std::fflush(stdout);
  return kResultOk;
}

tresult PLUGIN_API HostHandler::requestOpenEditor(FIDString name) {
  std::printf("host: requestOpenEditor %s\n", name ? name : "(null)");
  std::fflush(stdout);
  return kResultFalse;
}

tresult PLUGIN_API HostHandler::startGroupEdit() { return kNotImplemented; }
tresult PLUGIN_API HostHandler::finishGroupEdit() { return kNotImplemented; }

}  // namespace tarvi::host
