#include "editor/module_holds.h"

#include <atomic>
#include <utility>

#include "core/plugin.h"

namespace tarvi {

namespace {

constexpr DWORD loaderFlags =
    LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;

HMODULE heldLoader = nullptr;
int runningCallbacks = 0;
int liveEditors = 0;
// Callback objects alive: the runtime may call them, if only to release
// them, after the call that they were made for.
std::atomic<int> liveHandlers{0};
int owedApartmentExits = 0;
DWORD owingThread = 0;
// Once pinned, the module stays mapped for the rest of the process.
bool pinned = false;
// The module's reference on itself while editors are alive, so that a host
// that unloads it without ExitDll cannot unmap it under a pending request;
// taken and let go on the thread of the editors.
HMODULE selfHold = nullptr;
std::atomic<DWORD> holdingThread{0};
UINT_PTR owedExitsTimer = 0;

void makeOwedApartmentExits() {
  // The editors of one module live on the host's one user-interface thread;
  // an exit owed by any other thread cannot be made here and is dropped.
  if (owingThread == GetCurrentThreadId())
    for (; owedApartmentExits > 0; --owedApartmentExits) CoUninitialize();
  owedApartmentExits = 0;
}

// The first tick of the owing thread's timer after every callback has
// returned makes the owed exits. A message loop run inside a callback can
// tick before that; the timer then waits for the next tick.
void CALLBACK owedExitsTick(HWND, UINT, UINT_PTR timer, DWORD) {
  if (runningCallbacks > 0) return;
  KillTimer(nullptr, timer);
  owedExitsTimer = 0;
  makeOwedApartmentExits();
}

// Only a module that holds itself may leave a timer behind it: the timer's
// procedure must still be mapped when it ticks.
void makeOwedApartmentExitsLater() {
  if (owedApartmentExits == 0 || owingThread != GetCurrentThreadId()) return;
  if (owedExitsTimer == 0)
    owedExitsTimer = SetTimer(nullptr, 0, 0, &owedExitsTick);
}

// Kills the timer and makes the owed exits now; false when the timer belongs
// to another thread and cannot be killed from this one.
bool settleOwedApartmentExits() {
  if (owedExitsTimer != 0) {
    if (!KillTimer(nullptr, owedExitsTimer)) return false;
    owedExitsTimer = 0;
  }
  makeOwedApartmentExits();
  return true;
}

// Whether the runtime can still call into the module.
bool runtimeCanCallIn() {
  return liveEditors > 0 || liveHandlers.load() > 0 || runningCallbacks > 0;
}

// Drops the module's reference on itself. Called only from the host's own
// calls, which hold the host's reference, so that this is never the last.
void letGoOfItself() {
  if (selfHold == nullptr || !settleOwedApartmentExits()) return;
  FreeLibrary(std::exchange(selfHold, nullptr));
}

bool pinModule() {
  HMODULE self = nullptr;
  return GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN |
                                GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                            reinterpret_cast<LPCWSTR>(&pinModule), &self) != 0;
}

}  // namespace

HMODULE holdLoader(const wchar_t* path) noexcept {
  if (heldLoader == nullptr)
    heldLoader = LoadLibraryExW(path, nullptr, loaderFlags);
  return heldLoader;
}

RuntimeCallback::RuntimeCallback() noexcept { ++runningCallbacks; }

RuntimeCallback::~RuntimeCallback() { --runningCallbacks; }

void editorMade() noexcept {
  if (liveEditors++ == 0 && selfHold == nullptr &&
      GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                         reinterpret_cast<LPCWSTR>(&editorMade), &selfHold))
    holdingThread.store(GetCurrentThreadId());
}

void editorGone() noexcept {
  // An editor that dies inside a callback may be the last thing that keeps
  // the module loaded: the reference then waits for a call of the host's own
  // (ExitDll, a release, the close of another editor).
  --liveEditors;
  if (!runtimeCanCallIn()) letGoOfItself();
}

void handlerMade() noexcept { liveHandlers.fetch_add(1); }

void handlerGone() noexcept { liveHandlers.fetch_sub(1); }

void hostReleasedObject() {
  // An editor that died inside a callback left the module's reference on
  // itself; the host's own call is a moment when letting go is safe. Hosts
  // may release objects on any thread; only the editors' thread decides.
  if (holdingThread.load() != GetCurrentThreadId()) return;
  if (!runtimeCanCallIn()) letGoOfItself();
}

void leaveApartment() noexcept {
  if (runningCallbacks == 0) {
    CoUninitialize();
    return;
  }
  if (owedApartmentExits == 0) owingThread = GetCurrentThreadId();
  if (owingThread != GetCurrentThreadId()) return;
  ++owedApartmentExits;
  if (pinned || selfHold != nullptr) makeOwedApartmentExitsLater();
}

void releaseModuleHolds() noexcept {
  if (runtimeCanCallIn()) {
    // WebView2 still holds an editor or a callback object, or is calling into
    // the module now: its code must stay mapped, and the loader with it, for
    // as long as the process lives.
    if (!pinned) pinned = pinModule();
    if (runningCallbacks == 0)
      makeOwedApartmentExits();
    else
      makeOwedApartmentExitsLater();
    return;
  }
  releaseAtDetach();
  letGoOfItself();
  makeOwedApartmentExits();
}

void releaseAtDetach() noexcept {
  unregisterWindowClass();
  if (heldLoader == nullptr) return;
  FreeLibrary(heldLoader);
  heldLoader = nullptr;
}

}  // namespace tarvi
