// The host side of the editor tests: a plug-in, its editor view attached to
// a real parent window, the fake WebView2 runtime beside a stand-in module,
// and the message loop that delivers the runtime's completions. After every
// test it checks what must hold whatever the test did: no slot of the
// runtime was called that the editor has no business calling, every string
// handed out was freed once, and once the view is gone every runtime object
// and handler has been let go.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/plugin.h"
#include "editor/editor.h"
#include "tests/editor/fake_webview2/control.h"
#include "tests/editor/fake_webview2/layout.h"
#include "tests/editor/fake_webview2/windows_watch.h"

namespace fake {

// The status texts of the start-up.
namespace status {
inline const std::wstring starting = L"starting the visual engine...";
inline const std::wstring noApartment =
    L"Windows could not initialize the visual editor.";
inline const std::wstring noLoader =
    L"WebView2Loader.dll is missing. reinstall the complete plugin folder.";
inline const std::wstring noExport = L"the WebView2 loader could not start.";
inline const std::wstring environmentRefused =
    L"WebView2 could not initialize. audio remains unchanged.";
inline const std::wstring noEnvironment =
    L"install the Microsoft Edge WebView2 Evergreen Runtime to open the "
    L"visual editor. audio remains unchanged.";
inline const std::wstring noController =
    L"the visual editor could not be created. update Microsoft Edge WebView2 "
    L"Runtime.";
inline const std::wstring noWebView3 =
    L"update Microsoft Edge WebView2 Runtime to open this editor.";
inline const std::wstring loadFailed =
    L"could not load the local visual files. reinstall the complete Tarvi "
    L"Spindrel.vst3 folder.";
}  // namespace status

class EditorTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Points the module handle at the stand-in of `layout`, attaches the view
  // to the parent window and lets every queued completion run.
  Steinberg::tresult attach(Layout layout = Layout::bundle);
  // Attaches without running the message loop.
  Steinberg::tresult attachOnly(Layout layout = Layout::bundle);
  // The host's release of its reference; the view may live on.
  void releaseView();

  tarvi::Editor* editor() const { return editorObject; }
  std::wstring statusText() const;
  // The virtual host name, as the page folder was mapped onto it; empty
  // before the mapping.
  std::wstring hostName() const;
  // The page's own address.
  std::wstring pageUri() const;

  // A page command posted as a string from `source` (the page's own
  // address by default). `text` may hold NUL characters.
  EventResult sendFromPage(std::wstring_view text);
  EventResult sendFrom(const wchar_t* source, std::wstring_view text);

  // Every string handed out from index `handedFrom` of `handedOut` on was
  // given to CoTaskMemFree once among the frees from `freedFrom` on; with
  // `withFolders`, so was every folder string the shell handed out.
  void expectEachFreedOnce(const std::vector<const void*>& handedOut,
                           std::size_t handedFrom, std::size_t freedFrom,
                           bool withFolders = false) const;

  // The texts posted to the page, in order.
  std::vector<std::wstring> posted() const;

  tarvi::Plugin* plugin = nullptr;       // the test's own reference
  Steinberg::IPlugView* view = nullptr;  // the host's reference, or null
  HWND parent = nullptr;
  Control* control = nullptr;
  WindowsWatch* watch = nullptr;

 private:
  tarvi::Editor* editorObject = nullptr;
};

// The text of member `key` of a flat JSON object as written (a number, a
// word or a whole array); empty when there is none.
std::wstring member(const std::wstring& json, std::wstring_view key);

// The elements of an array member, as written.
std::vector<std::wstring> elements(const std::wstring& json,
                                   std::wstring_view key);

// UTF-8 bytes to UTF-16, for expected texts.
std::wstring widenUtf8(std::string_view bytes);

}  // namespace fake
