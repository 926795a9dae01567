// The host's commands on a created plug-in instance. Each prints what it
// did and answers the program's exit status (0 for success).
#pragma once

#include "tools/host/options.h"
#include "tools/host/plugin_instance.h"
#include "tools/hostkit/offline_processor.h"

namespace tarvi::host {

// Sets each --param through IEditController::setParamNormalized.
int applyParameters(const PluginInstance& instance, const Options& options);

// getState into a file; setState and setComponentState from a file.
int saveState(const PluginInstance& instance, const std::string& path);
int loadState(const PluginInstance& instance, const std::string& path);

// The audio that --input or the test signal options name, and the process
// options for it; false with a message when the file cannot be read.
bool loadAudio(const Options& options, Audio& audio, std::string& source);
ProcessOptions processOptions(const Options& options, const Audio& audio);

// Feature printing (--features) reads the plug-in object itself, so the
// options allow it only for the built-in plug-in.
int runProcess(const PluginInstance& instance, const Options& options);
int runEditor(const PluginInstance& instance, const Options& options);

}  // namespace tarvi::host
