// What the plug-in module holds for all of its editors until it is unloaded.
//
// WebView2 calls each completion from the loader library's own code, and an
// editor that the host has already released dies inside the completion that
// drops its last reference. Freeing the loader there would unmap the code
// that the completion returns into, and leaving the thread's apartment there
// would pull COM out from under the caller. So the loader, once loaded, stays
// loaded for the module's life and every later editor reuses it; and an
// apartment exit that falls due inside a completion is owed until the module
// is unloaded.
//
// Everything here runs on the host's user-interface thread, apart from the
// unload itself, which the host makes when no editor is left.
#pragma once

#include <windows.h>

namespace tarvi {

// The loader library at `path`: the one the module holds when it holds one,
// else loaded now and held from then on. Null when it does not load; the
// next start-up tries again.
HMODULE holdLoader(const wchar_t* path) noexcept;

// Marks a WebView2 completion as running on this thread for its lifetime.
class CompletionScope {
 public:
  CompletionScope() noexcept;
  ~CompletionScope();
  CompletionScope(const CompletionScope&) = delete;
  CompletionScope& operator=(const CompletionScope&) = delete;
};

// Leaves the apartment that an editor entered: at once, or when a completion
// is running, at the module's unload.
void leaveApartment() noexcept;

// ExitDll: frees the held loader and, on the thread that owes them, makes the
// apartment exits that were put off.
void releaseModuleHolds() noexcept;

// Process detach by FreeLibrary: frees the held loader. No COM call belongs
// in the library entry point, so apartment exits still owed then are dropped.
void releaseLoaderHold() noexcept;

}  // namespace tarvi
