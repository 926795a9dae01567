#include "tools/host/plugin_module.h"

#include <filesystem>

#include "tools/host/builtin.h"

namespace tarvi::host {
namespace {

std::wstring widen(const std::string& text) {
  const int length =
      MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
  if (length <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), length);
  wide.resize(static_cast<std::size_t>(length) - 1);
  return wide;
}

// Under Wine a Unix path ("/home/...") is turned into the DOS path that
// names the same file; on Windows, and for other paths, nothing changes.
std::filesystem::path hostPath(const std::string& path) {
  using DosFileName = WCHAR*(CDECL*)(const char*);
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  auto toDos = kernel ? reinterpret_cast<DosFileName>(reinterpret_cast<void*>(
                            GetProcAddress(kernel, "wine_get_dos_file_name")))
                      : nullptr;
  if (!path.empty() && path[0] == '/' && toDos != nullptr) {
    if (WCHAR* dos = toDos(path.c_str())) {
      std::filesystem::path converted(dos);
      HeapFree(GetProcessHeap(), 0, dos);
      return converted;
    }
  }
  return std::filesystem::path(widen(path));
}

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
