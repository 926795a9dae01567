// The plug-in compiled into the host from the static library. A module
// loaded from a DLL can be reached only through its VST 3 interfaces; the
// built-in one is the host's own code, so the host may also look at the
// values the plug-in publishes for its editor.
#pragma once

#include "vst3/component.h"
#include "vst3/factory.h"

namespace tarvi::host {

// A new tarvi::Factory with one reference, as GetPluginFactory gives it.
Steinberg::IPluginFactory* createBuiltinFactory();

// Prints the published audio features, host values and growth block of a
// component that the built-in factory created, at `seconds` of audio.
void printFeatures(Steinberg::Vst::IComponent* builtinComponent,
                   double seconds);

}  // namespace tarvi::host
