#include "editor/module_holds.h"

namespace tarvi {

namespace {

constexpr DWORD loaderFlags =
    LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;

HMODULE heldLoader = nullptr;
int runningCompletions = 0;
int owedApartmentExits = 0;
DWORD owingThread = 0;

}  // namespace

HMODULE holdLoader(const wchar_t* path) noexcept {
  if (heldLoader == nullptr)
    heldLoader = LoadLibraryExW(path, nullptr, loaderFlags);
  return heldLoader;
}

CompletionScope::CompletionScope() noexcept { ++runningCompletions; }

CompletionScope::~CompletionScope() { --runningCompletions; }

void leaveApartment() noexcept {
  if (runningCompletions == 0) {
    CoUninitialize();
    return;
  }
  // The editors of one module live on the host's one user-interface thread;
  // an exit owed by any other thread cannot be made later and is dropped.
  if (owedApartmentExits == 0) owingThread = GetCurrentThreadId();
  if (owingThread == GetCurrentThreadId()) ++owedApartmentExits;
}

void releaseModuleHolds() noexcept {
  releaseLoaderHold();
  if (owingThread == GetCurrentThreadId())
    for (; owedApartmentExits > 0; --owedApartmentExits) CoUninitialize();
  owedApartmentExits = 0;
}

void releaseLoaderHold() noexcept {
  if (heldLoader == nullptr) return;
  FreeLibrary(heldLoader);
  heldLoader = nullptr;
}

}  // namespace tarvi
