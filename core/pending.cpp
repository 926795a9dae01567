// Stand-ins for operations that are still to be written, so that the tests
// link in the meantime. Each answers as not implemented.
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
uint32 PLUGIN_API Plugin::getTailSamples() { return 0; }
tresult PLUGIN_API Plugin::setupProcessing(ProcessSetup&) {
  return kNotImplemented;
}
tresult PLUGIN_API Plugin::setProcessing(TBool) { return kNotImplemented; }
tresult PLUGIN_API Plugin::process(ProcessData&) { return kNotImplemented; }

tresult PLUGIN_API Plugin::setComponentHandler(IComponentHandler*) {
  return kNotImplemented;
}
IPlugView* PLUGIN_API Plugin::createView(FIDString) { return nullptr; }

}  // namespace tarvi
