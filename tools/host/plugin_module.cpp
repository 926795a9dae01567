/*
 * Gets the host's plug-in factory, either by loading a module from a path or from the plug-in
 * linked into the host, and records which one in description_ for messages. The destructor
 * releases the factory.
 */
#include "tools/host/plugin_module.h"

#include "tools/host/builtin.h"
#include "tools/host/host_path.h"

namespace tarvi::host {

PluginModule::~PluginModule() {
  if (factory_ != nullptr) factory_->release();
}

bool PluginModule::load(const std::string& path, std::string& error) {
  const std::filesystem::path location = hostPath(path);
  // This is set before loading so that it names the module file even when the load fails.
  description_ = moduleFile(location).string();
  if (!module_.load(location, error)) return false;
  factory_ = module_.createFactory();
  if (factory_ == nullptr) {
    error = "GetPluginFactory of " + description_ + " gave no factory";
    return false;
  }
  return true;
}

void PluginModule::useBuiltin() {
  builtin_ = true;
  description_ = "builtin";
  factory_ = createBuiltinFactory();
}

}  // namespace tarvi::host
