// tarvi::Editor, the plug-in's editor view: a VST 3 IPlugView on a Win32
// child window that hosts the visual page in WebView2, feeds it the audio
// frame on a 33 ms timer and turns its commands into plug-in edits. Every
// operation runs on the host's user-interface thread.
#pragma once

#include <windows.h>

#include <atomic>
#include <iterator>
#include <string>
#include <string_view>

#include "core/plugin.h"
#include "vst3/view.h"
#include "webview2/webview2.h"

namespace tarvi {

// The page is served from its folder under this host name, which lies under
// a top-level domain reserved for examples and so never names a real site.
inline constexpr wchar_t virtualHostName[] = L"tarvi-spindrel.example";
// Navigations and page commands count only from addresses that begin with
// this: the https origin of the virtual host and "/".
inline constexpr wchar_t allowedPrefix[] = L"https://tarvi-spindrel.example/";
inline constexpr wchar_t startUrl[] =
    L"https://tarvi-spindrel.example/index.html?native=1&v=1.9.0";

// The prefix is "https://", the host name and "/"; the page lies under it.
static_assert(std::wstring_view(allowedPrefix) ==
              std::wstring_view(startUrl).substr(0,
                                                 std::size(allowedPrefix) - 1));
static_assert(
    std::wstring_view(allowedPrefix).starts_with(L"https://") &&
    std::wstring_view(allowedPrefix).substr(8).starts_with(virtualHostName) &&
    std::size(allowedPrefix) ==
        std::size(L"https://") + std::size(virtualHostName) &&
    std::wstring_view(allowedPrefix).ends_with(L'/'));

// Whether an address handed out by the web view lies on the page's own
// origin: the navigation guard and the page commands test the same prefix,
// code unit by code unit, letter case significant.
inline bool onPageOrigin(const wchar_t* address) noexcept {
  return address != nullptr &&
         std::wstring_view(address).starts_with(allowedPrefix);
}

// The initial view size and the limits of checkSizeConstraint.
inline constexpr int32 initialWidth = 1140;
inline constexpr int32 initialHeight = 760;
inline constexpr int32 minimumWidth = 760;
inline constexpr int32 minimumHeight = 540;
inline constexpr int32 maximumWidth = 2560;
inline constexpr int32 maximumHeight = 1600;

// The window timer that drives tick.
inline constexpr UINT_PTR tickTimer = 1;
inline constexpr UINT tickMilliseconds = 33;

class Editor final : public IPlugView {
 public:
  explicit Editor(Plugin* owner);
  ~Editor();
  Editor(const Editor&) = delete;
  Editor& operator=(const Editor&) = delete;

  // FUnknown
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
  uint32 PLUGIN_API addRef() override;
  uint32 PLUGIN_API release() override;

  // IPlugView
  tresult PLUGIN_API isPlatformTypeSupported(FIDString type) override;
  tresult PLUGIN_API attached(void* parent, FIDString type) override;
  tresult PLUGIN_API removed() override;
  tresult PLUGIN_API onWheel(float distance) override;
  tresult PLUGIN_API onKeyDown(char16 key, int16 keyCode,
                               int16 modifiers) override;
  tresult PLUGIN_API onKeyUp(char16 key, int16 keyCode,
                             int16 modifiers) override;
  tresult PLUGIN_API getSize(ViewRect* size) override;
  tresult PLUGIN_API onSize(ViewRect* newSize) override;
  tresult PLUGIN_API onFocus(TBool state) override;
  tresult PLUGIN_API setFrame(IPlugFrame* frame) override;
  tresult PLUGIN_API canResize() override;
  tresult PLUGIN_API checkSizeConstraint(ViewRect* rect) override;

  // The window: registers the class and creates the child window for this
  // view (null when it cannot be made); the class's procedure; the status
  // text it paints; and the controller's bounds kept equal to its client
  // area when both the controller and the window are there.
  HWND createWindow(HWND parent, int width, int height) noexcept;
  static LRESULT CALLBACK wndProc(HWND window, UINT message, WPARAM wParam,
                                  LPARAM lParam);
  void paint(HWND painted, HDC context) noexcept;
  void setStatus(std::wstring_view text) noexcept;
  void fitController() noexcept;

  // Start-up: boot runs from attached; the two completions continue the
  // chain that boot number `chain` started.
  void boot() noexcept;
  void environmentCompleted(uint32 chain, HRESULT result,
                            ICoreWebView2Environment* environment) noexcept;
  void controllerCompleted(uint32 chain, HRESULT result,
                           ICoreWebView2Controller* created) noexcept;
  void initController(ICoreWebView2Controller* created) noexcept;

  // The page bridge: the 33 ms tick with its audio frame, the restore
  // message, and the page's commands.
  void tick() noexcept;
  void restore() noexcept;
  void receive(ICoreWebView2WebMessageReceivedEventArgs* args) noexcept;

  // --- fields, in object order -------------------------------------------
  std::atomic<int32> refCount{1};
  Plugin* plugin;
  HWND window = nullptr;
  IPlugFrame* plugFrame = nullptr;
  ViewRect rect{0, 0, initialWidth, initialHeight};
  HMODULE loader = nullptr;
  ICoreWebView2Controller* controller = nullptr;
  ICoreWebView2* webview = nullptr;
  EventRegistrationToken webMessageReceivedToken{0};
  EventRegistrationToken navigationStartingToken{0};
  EventRegistrationToken navigationCompletedToken{0};
  bool comInitialized = false;
  bool pageReady = false;
  uint32 seenRevision = 0;
  uint64 lastBlockCount = 0;
  int32 staleTicks = 0;
  std::wstring status;
  // Start-ups run so far. Each start-up's completions carry its number, so
  // that one arriving after a later attach sees that it belongs to an
  // earlier window and only drops its reference.
  uint32 bootCount = 0;
  // From a successful attached to removed. A host that destroys its own
  // window takes the editor's along and leaves `window` null, but the view
  // stays attached, with its start-up in place, until removed.
  bool isAttached = false;
};

// The status texts of the editor window.
namespace statusText {
inline constexpr std::wstring_view starting = L"starting the visual engine...";
inline constexpr std::wstring_view noApartment =
    L"Windows could not initialize the visual editor.";
inline constexpr std::wstring_view noLoader =
    L"WebView2Loader.dll is missing. reinstall the complete plugin folder.";
inline constexpr std::wstring_view noExport =
    L"the WebView2 loader could not start.";
inline constexpr std::wstring_view environmentRefused =
    L"WebView2 could not initialize. audio remains unchanged.";
inline constexpr std::wstring_view noEnvironment =
    L"install the Microsoft Edge WebView2 Evergreen Runtime to open the "
    L"visual editor. audio remains unchanged.";
inline constexpr std::wstring_view noController =
    L"the visual editor could not be created. update Microsoft Edge WebView2 "
    L"Runtime.";
inline constexpr std::wstring_view noWebView3 =
    L"update Microsoft Edge WebView2 Runtime to open this editor.";
inline constexpr std::wstring_view loadFailed =
    L"could not load the local visual files. reinstall the complete Tarvi "
    L"Spindrel.vst3 folder.";
// Memory ran out while the start-up built its paths or callback objects.
inline constexpr std::wstring_view outOfMemory =
    L"not enough memory to open the visual editor. audio remains unchanged.";
// Room that the status text reserves when the editor is made, so that
// setting any of these texts never needs memory.
inline constexpr std::size_t longest = 128;
static_assert(noEnvironment.size() <= longest && loadFailed.size() <= longest &&
              outOfMemory.size() <= longest);
}  // namespace statusText

}  // namespace tarvi
