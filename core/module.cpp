// The module's entry points: the library entry point and the three exports
// that a VST 3 host looks up by name (their names come from module.def).
#include <new>

#include "core/factory.h"
#include "core/module.h"
#include "editor/module_holds.h"

extern "C" {

// Remembers the module, which needs no per-thread notices. A host that
// unloads the module without ExitDll still gets the loader library freed and
// the window class taken away with it; at process exit nothing needs freeing.
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    tarvi::module = instance;
    DisableThreadLibraryCalls(instance);
  }
  if (reason == DLL_PROCESS_DETACH && reserved == nullptr)
    tarvi::releaseAtDetach();
  return TRUE;
}

// A new factory on every call; its one reference belongs to the caller. Null
// when no memory can be had for it.
Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory() {
  return new (std::nothrow) tarvi::Factory;
}

bool PLUGIN_API InitDll() { return true; }

// The host calls this on its user-interface thread when it is done with the
// module, before unloading it: what the editors left with the module goes,
// unless WebView2 can still call into the module, which then stays.
bool PLUGIN_API ExitDll() {
  tarvi::releaseModuleHolds();
  return true;
}

}  // extern "C"
