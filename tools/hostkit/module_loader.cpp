/*
 * Loads a VST 3 module DLL through Win32: resolves a bundle folder to its DLL, calls InitDll when
 * it is exported, and keeps the GetPluginFactory entry. library and getFactory are set together
 * only after every step succeeds and are cleared together on unload. As a result, a Module is
 * either fully loaded or empty.
 */
#include "tools/hostkit/module_loader.h"

namespace tarvi::host {

namespace {

using EntryProc = bool(PLUGIN_API*)();

// Adds the Win32 error code to the message, for example "cannot load the module (error 126)".
std::string describe(const char* what, DWORD code) {
  return std::string(what) + " (error " + std::to_string(code) + ")";
}

}  // namespace

std::filesystem::path moduleFile(const std::filesystem::path& bundleOrModule) {
  // Errors from the folder check are ignored, so a path that cannot be checked is returned
  // unchanged as if it were the DLL.
  std::error_code ignored;
  if (!std::filesystem::is_directory(bundleOrModule, ignored))
    return bundleOrModule;
  // A folder given with a trailing separator still names its bundle.
  const std::filesystem::path bundle = bundleOrModule.has_filename()
                                           ? bundleOrModule
                                           : bundleOrModule.parent_path();
  // Example: "C:/P/Foo.vst3/" has no filename, so its parent "C:/P/Foo.vst3" is used, which gives
  // "C:/P/Foo.vst3/Contents/x86_64-win/Foo.vst3".
  return bundle / "Contents" / "x86_64-win" / bundle.filename();
}

bool Module::load(const std::filesystem::path& bundleOrModule,
                  std::string& error) {
  // Unloading first means a previously loaded module gets its ExitDll before another library is
  // loaded.
  unload();
  // Windows wants backslashes in a library path.
  const std::filesystem::path file =
      moduleFile(bundleOrModule).make_preferred();
  HMODULE loadedLibrary = LoadLibraryW(file.c_str());
  if (loadedLibrary == nullptr) {
    error = describe("cannot load the module", GetLastError());
    return false;
  }
  auto factoryProc = reinterpret_cast<GetFactoryProc>(reinterpret_cast<void*>(
      GetProcAddress(loadedLibrary, "GetPluginFactory")));
  if (factoryProc == nullptr) {
    error = "the module exports no GetPluginFactory";
    // The library is freed on each failure, so nothing stays loaded when load returns false.
    FreeLibrary(loadedLibrary);
    return false;
  }
  auto initProc = reinterpret_cast<EntryProc>(
      reinterpret_cast<void*>(GetProcAddress(loadedLibrary, "InitDll")));
  // InitDll is optional, but when it is exported and answers false, the load is abandoned.
  if (initProc != nullptr && !initProc()) {
    error = "InitDll refused";
    FreeLibrary(loadedLibrary);
    return false;
  }
  library = loadedLibrary;
  getFactory = factoryProc;
  return true;
}

void Module::unload(Exit exit) {
  if (library == nullptr) return;
  auto exitProc =
      reinterpret_cast<EntryProc>(reinterpret_cast<void*>(symbol("ExitDll")));
  if (exitProc != nullptr && exit == Exit::call) exitProc();
  FreeLibrary(library);
  library = nullptr;
  getFactory = nullptr;
}

Steinberg::IPluginFactory* Module::createFactory() const {
  // Returns null when no module is loaded.
  return getFactory != nullptr ? getFactory() : nullptr;
}

FARPROC Module::symbol(const char* name) const {
  return library != nullptr ? GetProcAddress(library, name) : nullptr;
}

}  // namespace tarvi::host
