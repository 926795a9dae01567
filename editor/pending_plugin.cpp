// Stand-ins for plug-in operations that are still being written elsewhere,
// so that the editor and its tests link. The operations the editor relies on
// (the component handler, the view, the gestures, edits and the scene store)
// behave as the plug-in's own will; everything else answers
// kNotImplemented or nothing. Each goes once the real one is in.
#include <cmath>
#include <cstring>
#include <utility>

#include "core/plugin.h"

namespace tarvi {

tresult PLUGIN_API Plugin::initialize(FUnknown*) { return kNotImplemented; }
tresult PLUGIN_API Plugin::terminate() { return kNotImplemented; }
tresult PLUGIN_API Plugin::getControllerClassId(TUID) {
  return kNotImplemented;
}
tresult PLUGIN_API Plugin::setIoMode(IoMode) { return kNotImplemented; }
int32 PLUGIN_API Plugin::getBusCount(MediaType, BusDirection) { return 0; }
tresult PLUGIN_API Plugin::getBusInfo(MediaType, BusDirection, int32,
                                      BusInfo&) {
  return kNotImplemented;
}
tresult PLUGIN_API Plugin::getRoutingInfo(RoutingInfo&, RoutingInfo&) {
  return kNotImplemented;
}
tresult PLUGIN_API Plugin::activateBus(MediaType, BusDirection, int32, TBool) {
  return kNotImplemented;
}
tresult PLUGIN_API Plugin::setActive(TBool) { return kNotImplemented; }
tresult PLUGIN_API Plugin::setState(IBStream*) { return kNotImplemented; }
tresult PLUGIN_API Plugin::getState(IBStream*) { return kNotImplemented; }
tresult PLUGIN_API Plugin::setBusArrangements(SpeakerArrangement*, int32,
                                              SpeakerArrangement*, int32) {
  return kNotImplemented;
}
tresult PLUGIN_API Plugin::getBusArrangement(BusDirection, int32,
                                             SpeakerArrangement&) {
  return kNotImplemented;
}
tresult PLUGIN_API Plugin::canProcessSampleSize(int32) {
  return kNotImplemented;
}
uint32 PLUGIN_API Plugin::getLatencySamples() { return 0; }
tresult PLUGIN_API Plugin::setupProcessing(ProcessSetup&) {
  return kNotImplemented;
}
tresult PLUGIN_API Plugin::setProcessing(TBool) { return kNotImplemented; }
tresult PLUGIN_API Plugin::process(ProcessData&) { return kNotImplemented; }
uint32 PLUGIN_API Plugin::getTailSamples() { return 0; }
tresult PLUGIN_API Plugin::setComponentState(IBStream*) {
  return kNotImplemented;
}
int32 PLUGIN_API Plugin::getParameterCount() { return 0; }
tresult PLUGIN_API Plugin::getParameterInfo(int32, ParameterInfo&) {
  return kNotImplemented;
}
tresult PLUGIN_API Plugin::getParamStringByValue(ParamID, ParamValue,
                                                 String128) {
  return kNotImplemented;
}
tresult PLUGIN_API Plugin::getParamValueByString(ParamID, TChar*, ParamValue&) {
  return kNotImplemented;
}
ParamValue PLUGIN_API Plugin::normalizedParamToPlain(ParamID, ParamValue) {
  return 0;
}
ParamValue PLUGIN_API Plugin::plainParamToNormalized(ParamID, ParamValue) {
  return 0;
}
ParamValue PLUGIN_API Plugin::getParamNormalized(ParamID) { return 0; }
tresult PLUGIN_API Plugin::setParamNormalized(ParamID, ParamValue) {
  return kNotImplemented;
}

// The new handler gets its reference before the old one loses its own, so passing the handler
// already held never frees it in between. Passing null drops the current handler and leaves none.
tresult PLUGIN_API Plugin::setComponentHandler(IComponentHandler* handler) {
  if (handler != nullptr) handler->addRef();
  if (componentHandler != nullptr) componentHandler->release();
  componentHandler = handler;
  return kResultOk;
}

// Only the view name "editor" gives a view; any other name, or null, gets null. The null check
// comes first so that strcmp never reads a null pointer.
IPlugView* PLUGIN_API Plugin::createView(FIDString name) {
  if (name == nullptr || std::strcmp(name, "editor") != 0) return nullptr;
  return createEditor(this);
}

void Plugin::beginGesture(ParamID id) {
  // Ids at or past parameterCount are ignored. A second begin while the gesture is open is
  // dropped, so the host sees one beginEdit per gesture. The flag is set even when no handler is
  // held.
  if (id >= parameterCount || gestureOpen[id]) return;
  gestureOpen[id] = true;
  if (componentHandler != nullptr) componentHandler->beginEdit(id);
}

void Plugin::endGesture(ParamID id) {
  // Only an open gesture closes. The host gets endEdit before the flag is cleared.
  if (id >= parameterCount || !gestureOpen[id]) return;
  if (componentHandler != nullptr) componentHandler->endEdit(id);
  gestureOpen[id] = false;
}

// A non-finite value is stored as 0.0, so edit(2, NaN) stores 0. The host then gets what params
// holds after store, not the raw argument.
void Plugin::edit(ParamID id, double value) {
  if (id >= parameterCount) return;
  store(id, std::isfinite(value) ? value : 0.0);
  const double stored = params[id].load();
  if (componentHandler == nullptr) return;
  // Outside a gesture, each edit is wrapped in its own beginEdit and endEdit pair. Inside an open
  // gesture, only performEdit is sent, because beginGesture already sent the begin.
  if (!gestureOpen[id]) componentHandler->beginEdit(id);
  componentHandler->performEdit(id, stored);
  if (!gestureOpen[id]) componentHandler->endEdit(id);
}

void Plugin::storeScene(std::string text) {
  // Text longer than sceneLimit is dropped whole: the scene stays as it was and the host is not
  // told of any change.
  if (text.size() > sceneLimit) return;
  scene = std::move(text);
  if (componentHandler == nullptr) return;
  // The host is marked dirty only if its handler answers IComponentHandler2. The reference that
  // queryInterface returns is released right after setDirty.
  void* second = nullptr;
  if (componentHandler->queryInterface(IComponentHandler2::iid, &second) ==
      kResultOk) {
    auto* handler2 = static_cast<IComponentHandler2*>(second);
    handler2->setDirty(true);
    handler2->release();
  }
}

}  // namespace tarvi
