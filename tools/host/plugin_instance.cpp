/*
 * Creates one plug-in instance and takes it apart again. create picks the factory's first
 * audio-module class, builds its component, asks it for the audio processor, then takes the
 * controller either from the component itself or from the class the component names. A separate
 * controller is given the component's state, and the controller gets the host's recording handler
 * last. The destructor undoes this in reverse order and then checks the handler's reference count.
 * resultName turns result codes into the text used in error messages.
 */
#include "tools/host/plugin_instance.h"

#include <cstdio>
#include <cstring>

#include "tools/hostkit/memory_stream.h"

namespace tarvi::host {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

constexpr const char* audioModuleClass = "Audio Module Class";

// Whether two interface pointers belong to the same object: COM identity is
// the FUnknown pointer.
bool sameObject(FUnknown* a, FUnknown* b) {
  // Both start null so that a refused query leaves them null. Because `same` also requires a
  // non-null pointer, two objects that both refuse FUnknown count as different.
  FUnknown* ua = nullptr;
  FUnknown* ub = nullptr;
  a->queryInterface(FUnknown::iid, reinterpret_cast<void**>(&ua));
  b->queryInterface(FUnknown::iid, reinterpret_cast<void**>(&ub));
  const bool same = ua != nullptr && ua == ub;
  // A successful queryInterface adds a reference, so each pointer is released once the comparison
  // is made.
  if (ua) ua->release();
  if (ub) ub->release();
  return same;
}

}  // namespace

std::string resultName(tresult result) {
  switch (result) {
    case kResultOk:
      return "kResultOk";
    case kResultFalse:
      return "kResultFalse";
    case kInvalidArgument:
      return "kInvalidArgument";
    case kNotImplemented:
      return "kNotImplemented";
    case kNoInterface:
      return "kNoInterface";
    case kInternalError:
      return "kInternalError";
    case kNotInitialized:
      return "kNotInitialized";
    case kOutOfMemory:
      return "kOutOfMemory";
  }
  // Sixteen bytes hold "0x", eight hex digits and the terminator; for example, -1 prints as
  // "0xFFFFFFFF".
  char text[16];
  std::snprintf(text, sizeof(text), "0x%08X", static_cast<unsigned>(result));
  return text;
}

PluginInstance::~PluginInstance() {
  // The handler is detached first so that the plug-in drops its reference before the count is
  // checked below. A single-component controller is not terminated here, because
  // component->terminate below reaches the same object.
  if (controller != nullptr) {
    controller->setComponentHandler(nullptr);
    if (!singleComponent) controller->terminate();
    controller->release();
  }
  if (processor != nullptr) processor->release();
  if (component != nullptr) {
    component->terminate();
    component->release();
  }
  // With the plug-in gone, the handler's count must be back where it began.
  if (handler.refCount != 1)
    std::fprintf(stderr,
                 "warning: the plug-in did not give back %d reference(s) to "
                 "the host's component handler\n",
                 handler.refCount - 1);
}

bool PluginInstance::create(IPluginFactory* factory, std::string& error) {
  const int32 classes = factory->countClasses();
  PClassInfo info{};
  int32 index = 0;
  // When no class matches, the loop ends with index equal to classes. The category compare is
  // bounded by the field's size because the field need not end in a zero.
  for (; index < classes; ++index) {
    if (factory->getClassInfo(index, &info) == kResultOk &&
        std::strncmp(info.category, audioModuleClass, sizeof(info.category)) ==
            0)
      break;
  }
  if (index == classes) {
    error = "the factory has no class of category \"Audio Module Class\"";
    return false;
  }
  className.assign(info.name, strnlen(info.name, sizeof(info.name)));

  tresult result = factory->createInstance(
      info.cid, IComponent::iid, reinterpret_cast<void**>(&component));
  // The pointer is cleared so that the destructor neither terminates nor releases an object that
  // was never created.
  if (result != kResultOk || component == nullptr) {
    component = nullptr;
    error = "createInstance of \"" + className + "\" answered " +
            resultName(result);
    return false;
  }
  result = component->initialize(nullptr);
  // From here on, a failure leaves component set, so the destructor still terminates and releases
  // it.
  if (result != kResultOk) {
    error = "initialize answered " + resultName(result);
    return false;
  }
  result = component->queryInterface(IAudioProcessor::iid,
                                     reinterpret_cast<void**>(&processor));
  if (result != kResultOk || processor == nullptr) {
    processor = nullptr;
    error = "the component is no IAudioProcessor";
    return false;
  }

  // A single-component plug-in answers IEditController itself. sameObject decides whether the
  // answer is the component or a separate object it hands out.
  if (component->queryInterface(IEditController::iid,
                                reinterpret_cast<void**>(&controller)) ==
          kResultOk &&
      controller != nullptr) {
    singleComponent = sameObject(component, controller);
  } else {
    // The pointer is cleared because either test above may have failed, so the branch starts from
    // null.
    controller = nullptr;
    TUID controllerId{};
    if (component->getControllerClassId(controllerId) == kResultOk) {
      // The result is not checked; success is judged by a non-null pointer. A controller whose
      // initialize fails is released and counted as absent.
      factory->createInstance(controllerId, IEditController::iid,
                              reinterpret_cast<void**>(&controller));
      if (controller != nullptr &&
          controller->initialize(nullptr) != kResultOk) {
        controller->release();
        controller = nullptr;
      }
    }
  }
  if (controller == nullptr) {
    error = "the plug-in has no edit controller";
    return false;
  }
  if (!singleComponent) {
    // A separate controller starts from the component's state.
    MemoryStream state;
    if (component->getState(&state) == kResultOk) {
      // The stream is rewound so the controller reads the state from its start. When getState
      // fails, the controller keeps the values it has.
      state.position = 0;
      controller->setComponentState(&state);
    }
  }
  // The callback is set before the controller can call the handler, so its first call is already
  // printed.
  handler.onCall = printHostCall;
  controller->setComponentHandler(&handler);
  return true;
}

}  // namespace tarvi::host
