// Watches, and where asked steers, the Windows calls of the editor's
// start-up and tear-down: COM entry and exit, the shell's local
// application-data folder, loading and freeing libraries, timers and the
// freeing of strings handed out by the shell or the web view. Installed on
// the program's import table on first use.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace fake {

struct WindowsWatch {
  // --- steering -------------------------------------------------------
  // When set, CoInitializeEx answers this without entering any apartment.
  std::optional<HRESULT> coInitializeAnswer;
  // When set, SHGetKnownFolderPath answers this folder (null: none, with
  // E_FAIL) instead of the real one.
  std::optional<std::optional<std::wstring>> knownFolder;

  // --- observed ---------------------------------------------------------
  struct CoInitialize {
    void* reserved;
    DWORD mode;
    HRESULT answer;
  };
  std::vector<CoInitialize> coInitializeCalls;
  int coUninitializeCalls = 0;
  struct Load {
    std::wstring path;
    HANDLE file;
    DWORD flags;
    HMODULE result;
  };
  std::vector<Load> loads;
  std::vector<HMODULE> frees;
  struct KnownFolder {
    GUID id;
    DWORD flags;
    HANDLE token;
    void* handedOut;
  };
  std::vector<KnownFolder> knownFolderCalls;
  struct Timer {
    HWND window;
    UINT_PTR id;
    UINT elapse;
    TIMERPROC procedure;
  };
  std::vector<Timer> timers;
  std::vector<const void*> taskMemFrees;

  // Forgets what was observed and ends all steering.
  void reset();
  // How often `pointer` was handed to CoTaskMemFree.
  int freedCount(const void* pointer) const;
  // How often the program loaded and freed the library at `path`.
  int loadsOf(const std::wstring& path) const;
  int freesOf(HMODULE library) const;
  // Whether every function could be watched.
  bool complete = false;
};

// The one watch of the program, installed on first use.
WindowsWatch& windowsWatch();

}  // namespace fake
