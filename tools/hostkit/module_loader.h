// Loads a VST 3 module the way a Windows host does: LoadLibraryW on the DLL
// inside the bundle, InitDll when it is exported, GetPluginFactory by name;
// on unload ExitDll and FreeLibrary.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>

#include "vst3/factory.h"

namespace tarvi::host {

// The module DLL of a bundle folder, "NAME.vst3/Contents/x86_64-win/NAME.vst3";
// a path that is not a folder is taken to be the DLL itself.
std::filesystem::path moduleFile(const std::filesystem::path& bundleOrModule);

class Module {
 public:
  Module() = default;
  ~Module() { unload(); }
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  // Loads a bundle folder or a module DLL. On failure `error` says why and
  // nothing stays loaded. A module that is already loaded is unloaded first.
  bool load(const std::filesystem::path& bundleOrModule, std::string& error);

  // ExitDll when exported, then FreeLibrary; nothing when not loaded. Every
  // object from the module must have been released before. Some hosts never
  // call ExitDll: Exit::skip unloads as they do.
  enum class Exit { call, skip };
  void unload(Exit exit = Exit::call);

  bool loaded() const { return library != nullptr; }
  HMODULE handle() const { return library; }

  // A new factory from GetPluginFactory, whose one reference the caller
  // owns; null when the module gives none.
  Steinberg::IPluginFactory* createFactory() const;

  // Any export by name; null when the module does not export it.
  FARPROC symbol(const char* name) const;

 private:
  HMODULE library = nullptr;
  GetFactoryProc getFactory = nullptr;
};

}  // namespace tarvi::host
