// The module's entry points: the library entry point and the three exports
// that a VST 3 host looks up by name (their names come from module.def).
#include <new>

#include "core/factory.h"
#include "core/module.h"

extern "C" {

// Only remembers the module; the module needs no per-thread notices.
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    tarvi::module = instance;
    DisableThreadLibraryCalls(instance);
  }
  return TRUE;
}

// A new factory on every call; its one reference belongs to the caller. Null
// when no memory can be had for it.
Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory() {
  return new (std::nothrow) tarvi::Factory;
}

bool PLUGIN_API InitDll() { return true; }

bool PLUGIN_API ExitDll() { return true; }

}  // extern "C"
