#include "core/plugin.h"

#include <new>

namespace tarvi {

Plugin::Plugin() {
  // Defaults go in as the table holds them, without clamping or quantizing.
  for (int id = 0; id < parameterCount; ++id)
    params[id].store(parameterDefinitions[id].defaultValue);
}

Plugin::~Plugin() {
  if (componentHandler != nullptr) componentHandler->release();
}

tresult PLUGIN_API Plugin::queryInterface(const TUID iid, void** obj) {
  if (obj == nullptr) return kInvalidArgument;
  *obj = nullptr;
  if (iidEqual(iid, FUnknown::iid) || iidEqual(iid, IPluginBase::iid) ||
      iidEqual(iid, IComponent::iid)) {
    *obj = static_cast<IComponent*>(this);
  } else if (iidEqual(iid, IAudioProcessor::iid)) {
    *obj = static_cast<IAudioProcessor*>(this);
  } else if (iidEqual(iid, IEditController::iid)) {
    *obj = static_cast<IEditController*>(this);
  } else {
    return kNoInterface;
  }
  refCount.fetch_add(1);
  return kResultOk;
}

uint32 PLUGIN_API Plugin::addRef() {
  return static_cast<uint32>(refCount.fetch_add(1) + 1);
}

uint32 PLUGIN_API Plugin::release() { return releasePlugin(this); }

uint32 releasePlugin(Plugin* plugin) {
  const int32 count = plugin->refCount.fetch_sub(1) - 1;
  if (count == 0) delete plugin;
  return static_cast<uint32>(count);
}

void Plugin::store(ParamID id, double value) {
  params[id].exchange(storable(id, value));
}

}  // namespace tarvi
