/*
 * Routes seven Windows calls of the test program through recorders. windowsWatch installs them on
 * first use by swapping import entries and keeps the real functions in file-level pointers; after
 * that, each recorder appends its arguments and result to the single shared WindowsWatch. COM
 * initialization and the known-folder lookup can be given a forced answer instead of calling
 * through, while the other five always call the real function. complete tells whether every swap
 * found its import, and reset empties the records between tests while keeping that flag.
 */
#include "tests/editor/fake_webview2/windows_watch.h"

#include <objbase.h>
#include <shlobj.h>

#include <algorithm>

#include "tests/editor/fake_webview2/imports.h"

namespace fake {
namespace {

// The one record that every recorder writes to and windowsWatch hands out.
WindowsWatch watch;

using CoInitializeExFn = HRESULT(WINAPI*)(LPVOID, DWORD);
using CoUninitializeFn = void(WINAPI*)();
using KnownFolderFn = HRESULT(WINAPI*)(REFKNOWNFOLDERID, DWORD, HANDLE, PWSTR*);
using LoadLibraryExWFn = HMODULE(WINAPI*)(LPCWSTR, HANDLE, DWORD);
using FreeLibraryFn = BOOL(WINAPI*)(HMODULE);
using SetTimerFn = UINT_PTR(WINAPI*)(HWND, UINT_PTR, UINT, TIMERPROC);
using CoTaskMemFreeFn = void(WINAPI*)(LPVOID);

CoInitializeExFn realCoInitializeEx = nullptr;
CoUninitializeFn realCoUninitialize = nullptr;
KnownFolderFn realKnownFolder = nullptr;
LoadLibraryExWFn realLoadLibraryExW = nullptr;
FreeLibraryFn realFreeLibrary = nullptr;
SetTimerFn realSetTimer = nullptr;
CoTaskMemFreeFn realCoTaskMemFree = nullptr;

HRESULT WINAPI watchedCoInitializeEx(LPVOID reserved, DWORD mode) {
  // A forced answer replaces the real call entirely, so COM is not initialized at all in that
  // case.
  const HRESULT answer = watch.coInitializeAnswer
                             ? *watch.coInitializeAnswer
                             : realCoInitializeEx(reserved, mode);
  watch.coInitializeCalls.push_back({reserved, mode, answer});
  return answer;
}

void WINAPI watchedCoUninitialize() {
  ++watch.coUninitializeCalls;
  // With a forced answer no real initialization took place, so the real uninitialize is skipped
  // rather than paired with nothing.
  if (!watch.coInitializeAnswer) realCoUninitialize();
}

HRESULT WINAPI watchedKnownFolder(REFKNOWNFOLDERID id, DWORD flags,
                                  HANDLE token, PWSTR* path) {
  HRESULT answer;
  // Three cases: no setting calls through; a setting holding no folder fails with a null path; a
  // folder is copied into task memory so the caller can release it the way it releases a real
  // result.
  if (!watch.knownFolder) {
    answer = realKnownFolder(id, flags, token, path);
  } else if (!*watch.knownFolder) {
    *path = nullptr;
    answer = E_FAIL;
  } else {
    const std::wstring& folder = **watch.knownFolder;
    *path = static_cast<PWSTR>(
        CoTaskMemAlloc((folder.size() + 1) * sizeof(wchar_t)));
    std::copy(folder.c_str(), folder.c_str() + folder.size() + 1, *path);
    answer = S_OK;
  }
  // Records the path handed back, which is null on a forced failure.
  watch.knownFolderCalls.push_back({id, flags, token, *path});
  return answer;
}

HMODULE WINAPI watchedLoadLibraryExW(LPCWSTR path, HANDLE file, DWORD flags) {
  HMODULE result = realLoadLibraryExW(path, file, flags);
  // A null path is recorded as an empty string, so each Load keeps a usable string.
  watch.loads.push_back({path != nullptr ? path : L"", file, flags, result});
  return result;
}

BOOL WINAPI watchedFreeLibrary(HMODULE library) {
  watch.frees.push_back(library);
  return realFreeLibrary(library);
}

UINT_PTR WINAPI watchedSetTimer(HWND window, UINT_PTR id, UINT elapse,
                                TIMERPROC procedure) {
  watch.timers.push_back({window, id, elapse, procedure});
  return realSetTimer(window, id, elapse, procedure);
}

void WINAPI watchedCoTaskMemFree(LPVOID pointer) {
  watch.taskMemFrees.push_back(pointer);
  realCoTaskMemFree(pointer);
}

template <typename F>
bool install(const char* library, const char* function, F replacement,
             F& real) {
  void* previous =
      replaceImport(library, function, reinterpret_cast<void*>(replacement));
  // When the import is absent, `real` is left unchanged and the failure reaches `complete`.
  if (previous == nullptr) return false;
  real = reinterpret_cast<F>(previous);
  return true;
}

}  // namespace

void WindowsWatch::reset() {
  // The swaps stay in place across a reset, so the flag that reports them survives it.
  const bool wasComplete = complete;
  *this = WindowsWatch{};
  complete = wasComplete;
}

int WindowsWatch::freedCount(const void* pointer) const {
  return static_cast<int>(
      std::count(taskMemFrees.begin(), taskMemFrees.end(), pointer));
}

int WindowsWatch::loadsOf(const std::wstring& path) const {
  return static_cast<int>(
      std::count_if(loads.begin(), loads.end(), [&](const Load& load) {
        // Only loads that succeeded count, with paths compared ordinally and ignoring case.
        return load.result != nullptr &&
               CompareStringOrdinal(load.path.c_str(), -1, path.c_str(), -1,
                                    TRUE) == CSTR_EQUAL;
      }));
}

int WindowsWatch::freesOf(HMODULE library) const {
  return static_cast<int>(std::count(frees.begin(), frees.end(), library));
}

WindowsWatch& windowsWatch() {
  // A static local runs the swaps once; swapping again would store the recorder itself as the real
  // function, and each call would then recurse.
  static const bool installed = [] {
    bool all = true;
    all &= install("ole32.dll", "CoInitializeEx", &watchedCoInitializeEx,
                   realCoInitializeEx);
    all &= install("ole32.dll", "CoUninitialize", &watchedCoUninitialize,
                   realCoUninitialize);
    all &= install("shell32.dll", "SHGetKnownFolderPath", &watchedKnownFolder,
                   realKnownFolder);
    all &= install("kernel32.dll", "LoadLibraryExW", &watchedLoadLibraryExW,
                   realLoadLibraryExW);
    all &= install("kernel32.dll", "FreeLibrary", &watchedFreeLibrary,
                   realFreeLibrary);
    all &= install("user32.dll", "SetTimer", &watchedSetTimer, realSetTimer);
    all &= install("ole32.dll", "CoTaskMemFree", &watchedCoTaskMemFree,
                   realCoTaskMemFree);
    return all;
  }();
  // Refreshed on every call, so `complete` is set even after a reset.
  watch.complete = installed;
  return watch;
}

}  // namespace fake
