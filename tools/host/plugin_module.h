// Where the host gets its plug-in factory from: a VST 3 module loaded from
// a bundle folder or a module file, or the plug-in compiled into the host.
#pragma once

#include <string>

#include "tools/hostkit/module_loader.h"
#include "vst3/factory.h"

namespace tarvi::host {

class PluginModule {
 public:
  PluginModule() = default;
  PluginModule(const PluginModule&) = delete;
  PluginModule& operator=(const PluginModule&) = delete;
  // Releases the factory; the module then calls ExitDll and unloads.
  ~PluginModule();

  // A bundle folder "X.vst3" loads "X.vst3/Contents/x86_64-win/X.vst3";
  // anything else is taken as the module file itself. Calls InitDll when the
  // module has it, then GetPluginFactory.
  bool load(const std::string& path, std::string& error);

  // The factory of the plug-in linked into this program.
  void useBuiltin();

  Steinberg::IPluginFactory* factory() const { return factory_; }
  bool builtin() const { return builtin_; }
  // The module file loaded, or "builtin".
  const std::string& description() const { return description_; }

 private:
  Module module_;
  Steinberg::IPluginFactory* factory_ = nullptr;
  bool builtin_ = false;
  std::string description_;
};

}  // namespace tarvi::host
