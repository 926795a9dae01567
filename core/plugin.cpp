#include "core/plugin.h"

#include <cstring>
#include <new>
#include <utility>

#include "core/host_text.h"

namespace tarvi {

namespace {

constexpr int32 busCount = 1;
constexpr int32 busIndex = 0;
constexpr char inputBusName[] = "audio in / analyze";
constexpr char outputBusName[] = "audio out / unchanged";
constexpr char editorViewName[] = "editor";

}  // namespace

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

uint32 PLUGIN_API Plugin::release() {
  const uint32 count = releasePlugin(this);
  hostReleasedObject();
  return count;
}

uint32 releasePlugin(Plugin* plugin) {
  const int32 count = plugin->refCount.fetch_sub(1) - 1;
  if (count == 0) delete plugin;
  return static_cast<uint32>(count);
}

// The one flag behind both views' initialize: the host context is not kept.
tresult PLUGIN_API Plugin::initialize(FUnknown*) {
  if (initialized) return kResultFalse;
  initialized = true;
  return kResultOk;
}

tresult PLUGIN_API Plugin::terminate() {
  initialized = false;
  if (IComponentHandler* handler = std::exchange(componentHandler, nullptr))
    handler->release();
  return kResultOk;
}

// The component is its own controller, so there is no controller class.
tresult PLUGIN_API Plugin::getControllerClassId(TUID) {
  return kNotImplemented;
}

tresult PLUGIN_API Plugin::setIoMode(IoMode) { return kResultOk; }

int32 PLUGIN_API Plugin::getBusCount(MediaType type, BusDirection) {
  return type == kAudio ? busCount : 0;
}

tresult PLUGIN_API Plugin::getBusInfo(MediaType type, BusDirection dir,
                                      int32 index, BusInfo& bus) {
  // Tested as unsigned so that a negative direction is refused as well.
  if (type != kAudio || index != busIndex ||
      static_cast<uint32>(dir) > static_cast<uint32>(kOutput))
    return kInvalidArgument;
  bus = BusInfo{};
  bus.mediaType = kAudio;
  bus.direction = dir;
  bus.channelCount = channelCount;
  widen(bus.name, dir == kInput ? inputBusName : outputBusName);
  bus.busType = kMain;
  bus.flags = BusInfo::kDefaultActive;
  return kResultOk;
}

tresult PLUGIN_API Plugin::getRoutingInfo(RoutingInfo&, RoutingInfo&) {
  return kNotImplemented;
}

// The buses are active at all times; nothing is stored.
tresult PLUGIN_API Plugin::activateBus(MediaType type, BusDirection,
                                       int32 index, TBool) {
  return type == kAudio && index == busIndex ? kResultOk : kInvalidArgument;
}

tresult PLUGIN_API Plugin::setActive(TBool) { return kResultOk; }

// One arrangement serves both buses: one mono or one stereo bus each way.
tresult PLUGIN_API Plugin::setBusArrangements(SpeakerArrangement* inputs,
                                              int32 numIns,
                                              SpeakerArrangement* outputs,
                                              int32 numOuts) {
  if (inputs == nullptr || outputs == nullptr || numIns != busCount ||
      numOuts != busCount || inputs[0] != outputs[0])
    return kResultFalse;
  if (inputs[0] == SpeakerArr::kMono) {
    channelCount = 1;
  } else if (inputs[0] == SpeakerArr::kStereo) {
    channelCount = 2;
  } else {
    return kResultFalse;
  }
  return kResultOk;
}

tresult PLUGIN_API Plugin::getBusArrangement(BusDirection, int32 index,
                                             SpeakerArrangement& arr) {
  if (index != busIndex) return kInvalidArgument;
  arr = channelCount == 1 ? SpeakerArr::kMono : SpeakerArr::kStereo;
  return kResultOk;
}

tresult PLUGIN_API Plugin::canProcessSampleSize(int32 symbolicSampleSize) {
  return symbolicSampleSize == kSample32 || symbolicSampleSize == kSample64
             ? kResultOk
             : kResultFalse;
}

uint32 PLUGIN_API Plugin::getLatencySamples() { return 0; }

uint32 PLUGIN_API Plugin::getTailSamples() { return 0; }

// The new handler gains its reference before the old one loses its own, so
// giving the same handler again keeps it alive throughout.
tresult PLUGIN_API Plugin::setComponentHandler(IComponentHandler* handler) {
  if (handler != nullptr) handler->addRef();
  if (componentHandler != nullptr) componentHandler->release();
  componentHandler = handler;
  return kResultOk;
}

IPlugView* PLUGIN_API Plugin::createView(FIDString name) {
  if (name == nullptr || std::strcmp(name, editorViewName) != 0) return nullptr;
  return createEditor(this);
}

void Plugin::store(ParamID id, double value) {
  params[id].exchange(storable(id, value));
}

}  // namespace tarvi
