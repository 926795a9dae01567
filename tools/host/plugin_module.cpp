#include "tools/host/plugin_module.h"

#include <filesystem>

#include "tools/host/builtin.h"
#include "tools/host/host_path.h"

namespace tarvi::host {
namespace {

// The module file inside a bundle folder, or the path itself.
std::filesystem::path moduleFile(const std::filesystem::path& path) {
  std::error_code ignored;
  if (!std::filesystem::is_directory(path, ignored)) return path;
  std::filesystem::path bundle = path;
  if (!bundle.has_filename()) bundle = bundle.parent_path();
  return bundle / "Contents" / "x86_64-win" / bundle.filename();
}

template <typename Function>
Function exported(HMODULE library, const char* name) {
  return reinterpret_cast<Function>(
      reinterpret_cast<void*>(GetProcAddress(library, name)));
}

}  // namespace

PluginModule::~PluginModule() {
  if (factory_ != nullptr) factory_->release();
  if (library_ != nullptr) {
    using ExitProc = bool(PLUGIN_API*)();
    if (auto exitDll = exported<ExitProc>(library_, "ExitDll")) exitDll();
    FreeLibrary(library_);
  }
}

bool PluginModule::load(const std::string& path, std::string& error) {
  const std::filesystem::path file = moduleFile(hostPath(path));
  description_ = file.string();
  std::error_code ignored;
  if (!std::filesystem::is_regular_file(file, ignored)) {
    error = "no module file " + description_;
    return false;
  }
  library_ =
      LoadLibraryExW(file.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (library_ == nullptr) {
    error = "cannot load " + description_ + " (error " +
            std::to_string(GetLastError()) + ")";
    return false;
  }
  using InitProc = bool(PLUGIN_API*)();
  if (auto initDll = exported<InitProc>(library_, "InitDll");
      initDll != nullptr && !initDll()) {
    error = "InitDll of " + description_ + " answered false";
    return false;
  }
  auto getFactory = exported<GetFactoryProc>(library_, "GetPluginFactory");
  if (getFactory == nullptr) {
    error = description_ + " exports no GetPluginFactory";
    return false;
  }
  factory_ = getFactory();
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
