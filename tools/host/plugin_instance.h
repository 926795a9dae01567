// One plug-in instance as a host holds it: the component, its audio
// processor and its edit controller, initialized and connected to the
// host's component handler; terminated and released on destruction.
#pragma once

#include <string>

#include "tools/host/host_handler.h"
#include "vst3/controller.h"
#include "vst3/factory.h"
#include "vst3/processor.h"

namespace tarvi::host {

class PluginInstance {
 public:
  PluginInstance() = default;
  PluginInstance(const PluginInstance&) = delete;
  PluginInstance& operator=(const PluginInstance&) = delete;
  ~PluginInstance();

  // Creates the factory's first class of category "Audio Module Class" as
  // an IComponent, initializes it, finds its audio processor and its edit
  // controller (the component itself when it answers IEditController, else
  // the class its getControllerClassId names) and hands the controller the
  // host's component handler.
  bool create(Steinberg::IPluginFactory* factory, std::string& error);

  // Declared first: it outlives the plug-in's references. The count only
  // shows whether the plug-in gives back every reference it takes.
  RecordingComponentHandler handler;
  Steinberg::Vst::IComponent* component = nullptr;
  Steinberg::Vst::IAudioProcessor* processor = nullptr;
  Steinberg::Vst::IEditController* controller = nullptr;
  bool singleComponent = false;  // the controller is the component itself
  std::string className;
};

// "kResultOk", "kInvalidArgument", ... or the code in hexadecimal.
std::string resultName(Steinberg::tresult result);

}  // namespace tarvi::host
