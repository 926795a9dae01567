// Temporary stand-ins for operations of the plug-in object that are built
// elsewhere, so that the engine's programs link on their own. Each answers
// kNotImplemented (or nothing). Dropped once the real ones are merged.
#include "core/plugin.h"
#include "vst3/factory.h"

namespace tarvi {

// initialize and terminate answer kNotImplemented whatever they are given and touch no member.
tresult PLUGIN_API Plugin::initialize(FUnknown*) { return kNotImplemented; }
tresult PLUGIN_API Plugin::terminate() { return kNotImplemented; }
// No controller class ID is written into the TUID.
tresult PLUGIN_API Plugin::getControllerClassId(TUID) {
  return kNotImplemented;
}
tresult PLUGIN_API Plugin::setIoMode(IoMode) { return kNotImplemented; }
// A bus count of 0 for every media type and direction leaves no valid index for getBusInfo or
// activateBus.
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
// setActive, setState and getState neither read nor write the stream or any member.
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
// Latency and tail are both reported as 0 samples.
uint32 PLUGIN_API Plugin::getLatencySamples() { return 0; }
uint32 PLUGIN_API Plugin::getTailSamples() { return 0; }
tresult PLUGIN_API Plugin::setComponentState(IBStream*) {
  return kNotImplemented;
}
// With a parameter count of 0, no index is in range for getParameterInfo.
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
// Both conversions return 0 whatever the ID and value, so a plain value and its normalized form do
// not round-trip.
ParamValue PLUGIN_API Plugin::normalizedParamToPlain(ParamID, ParamValue) {
  return 0;
}
ParamValue PLUGIN_API Plugin::plainParamToNormalized(ParamID, ParamValue) {
  return 0;
}
// Every parameter reads back as 0, and setParamNormalized keeps nothing.
ParamValue PLUGIN_API Plugin::getParamNormalized(ParamID) { return 0; }
tresult PLUGIN_API Plugin::setParamNormalized(ParamID, ParamValue) {
  return kNotImplemented;
}
tresult PLUGIN_API Plugin::setComponentHandler(IComponentHandler*) {
  return kNotImplemented;
}
// No editor view is created for any view type; callers get nullptr.
IPlugView* PLUGIN_API Plugin::createView(FIDString) { return nullptr; }

}  // namespace tarvi

#if defined(_WIN32)
// The module's exports, so that the Windows bundle links.
extern "C" {
// On Windows the module exports a factory entry that returns nullptr, while InitDll and ExitDll
// report success and do no work.
Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory() { return nullptr; }
bool InitDll() { return true; }
bool ExitDll() { return true; }
}
#endif
