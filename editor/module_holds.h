// What the plug-in module holds for all of its editors until it is unloaded,
// and how it survives a host that unloads it while WebView2 still owes it a
// call.
//
// WebView2 calls back from its own code: each completion, each event. An
// editor can die inside any of these callbacks (the host closed it meanwhile,
// or closes it from inside an edit that the page started). Freeing the loader
// there would unmap code that the runtime returns into, and leaving the
// thread's apartment there would pull COM out from under the runtime. So the
// loader, once loaded, stays loaded until the module is unloaded and every
// later editor reuses it; and an apartment exit that falls due inside a
// callback is owed until the module is unloaded.
//
// A host may unload the module while an editor still lives (a request that
// has not completed holds it) or from inside a callback. The module then
// cannot go. While editors are alive it holds a reference on itself, so that
// FreeLibrary alone cannot unmap it; ExitDll in that state pins it in the
// process and keeps the loader. While the module holds itself in either way,
// apartment exits owed are made once the callback has returned.
//
// Everything here runs on the host's user-interface thread, apart from the
// unload itself, which the host makes when no object of the module is left.
#pragma once

#include <windows.h>

namespace tarvi {

// The loader library at `path`: the one the module holds when it holds one,
// else loaded now and held from then on. Null when it does not load; the
// next start-up tries again.
HMODULE holdLoader(const wchar_t* path) noexcept;

// Marks a call from WebView2 into the editor as running on this thread for
// its lifetime.
class RuntimeCallback {
 public:
  RuntimeCallback() noexcept;
  ~RuntimeCallback();
  RuntimeCallback(const RuntimeCallback&) = delete;
  RuntimeCallback& operator=(const RuntimeCallback&) = delete;
};

// Counts the editors alive: made, and not yet destroyed to the end. The
// module holds itself from the first editor on until it is safe to let go.
void editorMade() noexcept;
void editorGone() noexcept;

// hostReleasedObject (core/plugin.h) is defined here: it lets go of the
// module's reference on itself once no editor is alive and no callback runs.

// Counts the callback objects alive (handler.h): the runtime may release
// one after the call it was made for, so the module stays while any lives.
void handlerMade() noexcept;
void handlerGone() noexcept;

// Leaves the apartment that an editor entered: at once, or when a callback
// from WebView2 is running, once it has returned or at the module's unload.
void leaveApartment() noexcept;

// ExitDll: with no editor or callback object alive and no callback running,
// frees the held loader, takes the editor's window class away and makes the
// apartment exits that were put off. Otherwise pins the module and keeps all
// of it.
void releaseModuleHolds() noexcept;

// Process detach by FreeLibrary: frees the held loader and takes the window
// class away. No COM call belongs in the library entry point, so apartment
// exits still owed then are dropped.
void releaseAtDetach() noexcept;

// The editor window's class, registered for the module (window.cpp).
void unregisterWindowClass() noexcept;

}  // namespace tarvi
