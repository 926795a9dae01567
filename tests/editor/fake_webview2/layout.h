// Where the test bundles lie beside the test programs, and the message loop
// that lets queued WebView2 completions and window messages run.
#pragma once

#include <windows.h>

#include <string>

namespace fake {

// The folder that holds the running test program.
inline std::wstring programFolder() {
  std::wstring path(32768, L'\0');
  const DWORD length =
      GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  path.resize(length);
  return path.substr(0, path.find_last_of(L'\\'));
}

// The test copies of the bundle, each a module folder x86_64-win inside a
// Contents folder that also holds Resources\ui:
enum class Layout {
  bundle,    // the module stand-in (and the real module) beside the fake
  noLoader,  // the module stand-in alone
  noExport,  // beside a WebView2Loader.dll without the loader export
};

inline std::wstring contentsFolder(Layout layout) {
  switch (layout) {
    case Layout::bundle:
      return programFolder() + L"\\bundle\\Tarvi Spindrel.vst3\\Contents";
    case Layout::noLoader:
      return programFolder() + L"\\no-loader\\Contents";
    case Layout::noExport:
      return programFolder() + L"\\no-export\\Contents";
  }
  return {};
}

inline std::wstring moduleFolder(Layout layout) {
  return contentsFolder(layout) + L"\\x86_64-win";
}

// The stand-in module and the fake loader of the bundle layout.
inline std::wstring standInPath(Layout layout) {
  return moduleFolder(layout) + L"\\stand-in.dll";
}
inline std::wstring fakeLoaderPath() {
  return moduleFolder(Layout::bundle) + L"\\WebView2Loader.dll";
}

// Runs every message that is waiting for this thread, including those that
// the handling of earlier ones posts.
inline void pumpMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// Runs this thread's messages, timers included, until `done` holds or about
// two seconds have passed waiting for messages; answers `done` then.
template <typename Done>
bool pumpUntil(Done done) {
  constexpr int rounds = 200;
  constexpr DWORD roundMilliseconds = 10;
  for (int round = 0; round < rounds; ++round) {
    pumpMessages();
    if (done()) return true;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, roundMilliseconds,
                              QS_ALLINPUT);
  }
  pumpMessages();
  return done();
}

}  // namespace fake
