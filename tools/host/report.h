// What the host prints about a plug-in: its factory and classes, the
// instance's buses and processing abilities, its parameters with their
// value texts, and its editor view.
#pragma once

#include "tools/host/plugin_instance.h"
#include "vst3/factory.h"

namespace tarvi::host {

void printFactory(Steinberg::IPluginFactory* factory);
void printInstance(const PluginInstance& instance);
void printBuses(const PluginInstance& instance);
// Each parameter's description, its default with the text for it, and its
// current value with the text for that.
void printParameters(const PluginInstance& instance);
void printEditorView(const PluginInstance& instance);

// UTF-16 text from the plug-in, shown as UTF-8.
std::string narrow(const Steinberg::char16* text, std::size_t capacity);

}  // namespace tarvi::host
