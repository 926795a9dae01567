/*
 * Opens the plug-in's editor view in a Win32 top-level window and runs a message loop until the
 * window is gone, optionally playing audio through the plug-in meanwhile. runEditor creates the
 * view, checks HWND support, registers the window class and creates the window with the
 * EditorFrame's address as its creation parameter. wndProc recovers that frame from GWLP_USERDATA
 * and routes sizing, timer, close and destroy messages to it. The view is attached first and the
 * AudioPlayer thread started after it. When the loop ends, the player is stopped before the view
 * is closed, and the frame's reference count is checked against its starting 1.
 */
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "tools/host/commands.h"
#include "tools/host/output.h"
#include "vst3/view.h"

namespace tarvi::host {

using namespace Steinberg;

namespace {

constexpr wchar_t frameClassName[] = L"TarviHostEditorFrame";
// The id that SetTimer arms for --close-after; its WM_TIMER kills the timer and posts WM_CLOSE, so
// a timed close runs the same path as a user closing the window.
constexpr UINT_PTR closeTimer = 1;
// The one style that frameSize and constrain use to work out the border around the client area.
constexpr DWORD frameStyle = WS_OVERLAPPEDWINDOW;

// The window size whose client area has the view's size.
SIZE frameSize(const ViewRect& view) {
  // AdjustWindowRectEx grows the rectangle by the non-client border; e.g. if the border adds 16
  // wide and 39 tall, an 800 x 600 view gives an 816 x 639 window.
  RECT rect{0, 0, view.getWidth(), view.getHeight()};
  AdjustWindowRectEx(&rect, frameStyle, FALSE, 0);
  return {rect.right - rect.left, rect.bottom - rect.top};
}

// The host's top-level window around the plug-in's view; it is also the
// view's IPlugFrame, through which the plug-in asks for a new size.
class EditorFrame final : public IPlugFrame {
 public:
  // Answers only FUnknown and IPlugFrame, both with this same pointer, and adds a reference for
  // each success as COM rules require.
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
    if (obj == nullptr) return kInvalidArgument;
    *obj = nullptr;
    if (!iidEqual(iid, FUnknown::iid) && !iidEqual(iid, IPlugFrame::iid))
      return kNoInterface;
    *obj = static_cast<IPlugFrame*>(this);
    addRef();
    return kResultOk;
  }
  // The count only reports: release never deletes, because the frame lives on runEditor's stack,
  // where the count is checked to end at 1.
  uint32 PLUGIN_API addRef() override { return ++refCount; }
  uint32 PLUGIN_API release() override { return --refCount; }

  // Accepts requests only from the view it holds and only while the window exists. It resizes the
  // outer window so the client area gets the size asked for, and the WM_SIZE that follows passes
  // that size back to the view through onSize.
  tresult PLUGIN_API resizeView(IPlugView* requester, ViewRect* size) override {
    if (requester != view || size == nullptr || window == nullptr)
      return kInvalidArgument;
    print("editor asks for %d x %d\n", size->getWidth(), size->getHeight());
    const SIZE outer = frameSize(*size);
    SetWindowPos(window, nullptr, 0, 0, outer.cx, outer.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return kResultOk;
  }

  // Ends the view's life in the host: removed, frame cleared, released.
  void closeView() {
    // Returns at once when there is no view, so the WM_CLOSE path and the call after the message
    // loop do not tear the view down twice.
    if (view == nullptr) return;
    // removed comes first while the frame is still set; setFrame(nullptr) then cuts the view's
    // link back to this object before the host's reference is released.
    const tresult result = view->removed();
    view->setFrame(nullptr);
    view->release();
    view = nullptr;
    print("editor removed: %s\n", resultName(result).c_str());
  }

  static LRESULT CALLBACK wndProc(HWND window, UINT message, WPARAM wParam,
                                  LPARAM lParam) {
    // lParam's CREATESTRUCTW carries the &frame passed to CreateWindowExW, and storing it lets
    // every later message find the frame; messages that arrive before this one see null userdata
    // and go to DefWindowProcW.
    if (message == WM_NCCREATE) {
      auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
      SetWindowLongPtrW(window, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* frame = reinterpret_cast<EditorFrame*>(
        GetWindowLongPtrW(window, GWLP_USERDATA));
    if (frame == nullptr)
      return DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
      // lParam points at the outer rectangle being dragged; constrain may rewrite it, and TRUE
      // tells Windows it was changed.
      case WM_SIZING:
        frame->constrain(*reinterpret_cast<RECT*>(lParam));
        return TRUE;
      case WM_SIZE:
        // A minimized window reports a zero client size, which is not passed on; LOWORD and HIWORD
        // of lParam are the new client width and height.
        if (frame->view != nullptr && wParam != SIZE_MINIMIZED) {
          ViewRect size{0, 0, LOWORD(lParam), HIWORD(lParam)};
          frame->view->onSize(&size);
        }
        return 0;
      case WM_TIMER:
        if (wParam == closeTimer) {
          KillTimer(window, closeTimer);
          PostMessageW(window, WM_CLOSE, 0, 0);
        }
        return 0;
      // The view is torn down while its window still exists; DestroyWindow then sends WM_DESTROY.
      case WM_CLOSE:
        frame->closeView();
        DestroyWindow(window);
        return 0;
      // Clearing window ends runEditor's loop, which checks it before each GetMessageW, and
      // PostQuitMessage makes GetMessageW return 0 as well.
      case WM_DESTROY:
        frame->window = nullptr;
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }

  IPlugView* view = nullptr;
  HWND window = nullptr;
  // Starts at 1 for the host's own hold; any count above 1 at the end is a reference the view
  // kept.
  uint32 refCount = 1;

 private:
  // Lets the view bring a size that the user drags to within its limits.
  void constrain(RECT& outer) {
    // Removes the border to get the client size the drag would give, lets checkSizeConstraint
    // adjust it, then adds the border back. E.g. a 1000 x 700 drag with a 16 x 39 border asks
    // about 984 x 661; if the view answers 960 x 640, the window becomes 976 x 679. A refused size
    // leaves the drag rectangle unchanged.
    if (view == nullptr) return;
    RECT border{0, 0, 0, 0};
    AdjustWindowRectEx(&border, frameStyle, FALSE, 0);
    const LONG extraWidth = border.right - border.left;
    const LONG extraHeight = border.bottom - border.top;
    ViewRect size{0, 0, outer.right - outer.left - extraWidth,
                  outer.bottom - outer.top - extraHeight};
    if (view->checkSizeConstraint(&size) != kResultOk) return;
    outer.right = outer.left + size.getWidth() + extraWidth;
    outer.bottom = outer.top + size.getHeight() + extraHeight;
  }
};

// Plays audio through the plug-in on a thread of its own while the editor
// is open, as a host's audio thread would: block after block, paced to real
// time, from the start again when the audio ends. The processor is set up
// and activated once, and deactivated once, on the calling (user-interface)
// thread; the audio thread only calls process.
class AudioPlayer {
 public:
  AudioPlayer() = default;
  AudioPlayer(const AudioPlayer&) = delete;
  AudioPlayer& operator=(const AudioPlayer&) = delete;
  ~AudioPlayer() { stop(); }

  bool start(const PluginInstance& instance, Audio input,
             ProcessOptions options) {
    // The options copy handed to the thread points at stopping_, so stop's flag reaches the
    // processing code through ProcessOptions.
    options.processMode = Vst::kRealtime;
    options.stop = &stopping_;
    std::string error;
    // Setup runs here on the calling thread, before any audio thread exists. When it fails, no
    // thread is started, so stop later finds nothing joinable and skips stopProcessing.
    if (!startProcessing(instance.component, instance.processor,
                         input.channels.size(), options, error)) {
      std::fprintf(stderr, "cannot play: %s\n", error.c_str());
      return false;
    }
    // instance_ is set only after setup succeeded, and stop uses it only when a thread was
    // started.
    instance_ = &instance;
    thread_ = std::thread(
        [this, input = std::move(input), options] { play(input, options); });
    return true;
  }

  void stop() {
    // Set before the join so play's loop sees it. stop runs both from runEditor and from the
    // destructor; after the first join the thread is not joinable, so the second call returns
    // early.
    stopping_ = true;
    if (!thread_.joinable()) return;
    thread_.join();
    // Deactivation comes only after the join, so process is never called after stopProcessing.
    stopProcessing(instance_->component, instance_->processor);
    print("audio thread processed %lld blocks\n",
          static_cast<long long>(blocks_));
  }

 private:
  void play(const Audio& input, const ProcessOptions& options) {
    using Clock = std::chrono::steady_clock;
    // With no frames there is nothing to render or pace by, so the thread ends at once, and stop
    // still joins it normally.
    if (input.frames() == 0) {
      std::fprintf(stderr, "audio stopped: no samples\n");
      return;
    }
    Audio output;
    // Each pass renders the whole input with a fresh start time, so playback repeats from the
    // beginning; this loop checks stopping_ only between passes.
    while (!stopping_) {
      const Clock::time_point start = Clock::now();
      const ProcessOutcome outcome = renderBlocks(
          instance_->processor, input, options, nullptr, output,
          [&](const BlockReport& block) {
            // After each block the thread sleeps until the wall-clock time that matches the
            // samples rendered so far in this pass. E.g. at 48000 Hz with 512-sample blocks, the
            // third block (firstSample 1024) ends at 1536 samples, 0.032 s after start.
            const double played =
                static_cast<double>(block.firstSample + block.numSamples) /
                options.sampleRate;
            std::this_thread::sleep_until(
                start + std::chrono::duration_cast<Clock::duration>(
                            std::chrono::duration<double>(played)));
          });
      blocks_ += outcome.blocks;
    }
  }

  const PluginInstance* instance_ = nullptr;
  std::atomic<bool> stopping_{false};
  Steinberg::int64 blocks_ = 0;  // written by the audio thread until joined
  std::thread thread_;
};

}  // namespace

int runEditor(const PluginInstance& instance, const Options& options) {
  // A null view ends the command; otherwise the host holds one reference, released on every path
  // below.
  IPlugView* view = instance.controller->createView("editor");
  if (view == nullptr) {
    std::fprintf(stderr, "the plug-in has no editor view\n");
    return 1;
  }
  if (view->isPlatformTypeSupported(kPlatformTypeHWND) != kResultOk) {
    std::fprintf(stderr, "the editor view does not support HWND\n");
    view->release();
    return 1;
  }
  ViewRect size{0, 0, 800, 600};
  // The 800 x 600 default remains only if getSize leaves the rect unchanged.
  view->getSize(&size);
  // A view that cannot resize gets a window without a thick frame or maximize box.
  const bool resizable = view->canResize() == kResultOk;

  // Plug-in editors expect the user-interface thread to be a
  // single-threaded COM apartment, as in every Windows host.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = EditorFrame::wndProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  constexpr int arrowCursor = 32512;  // IDC_ARROW
  windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(arrowCursor));
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  windowClass.lpszClassName = frameClassName;
  RegisterClassExW(&windowClass);

  EditorFrame frame;
  const SIZE outer = frameSize(size);
  DWORD style = frameStyle;
  if (!resizable) style &= ~static_cast<DWORD>(WS_THICKFRAME | WS_MAXIMIZEBOX);
  // &frame, the last argument, reaches wndProc in WM_NCCREATE.
  frame.window =
      CreateWindowExW(0, frameClassName, L"Tarvi Spindrel - tarvi-host", style,
                      CW_USEDEFAULT, CW_USEDEFAULT, outer.cx, outer.cy, nullptr,
                      nullptr, GetModuleHandleW(nullptr), &frame);
  if (frame.window == nullptr) {
    std::fprintf(stderr, "cannot create the host window (error %lu)\n",
                 GetLastError());
    view->release();
    // CoUninitialize is paired only with a successful CoInitializeEx, which includes S_FALSE when
    // COM was already initialized on this thread.
    if (SUCCEEDED(com)) CoUninitialize();
    return 1;
  }

  // The frame learns its view before setFrame, so resizeView calls made during attached already
  // match the requester.
  frame.view = view;
  view->setFrame(&frame);
  const tresult attached = view->attached(frame.window, kPlatformTypeHWND);
  print("editor attached: %s, %d x %d, %s\n", resultName(attached).c_str(),
        size.getWidth(), size.getHeight(),
        resizable ? "resizable" : "fixed size");
  int status = 0;
  // On a failed attach the view is released here and the window destroyed directly, not through
  // WM_CLOSE. WM_DESTROY then clears frame.window, so the message loop below does not run.
  if (attached != kResultOk) {
    status = 1;
    view->setFrame(nullptr);
    view->release();
    frame.view = nullptr;
    DestroyWindow(frame.window);
  } else {
    ShowWindow(frame.window, SW_SHOWNORMAL);
    UpdateWindow(frame.window);
    // closeAfter seconds become milliseconds; e.g. 10 gives a 10000 ms timer.
    if (options.closeAfter > 0)
      SetTimer(frame.window, closeTimer,
               static_cast<UINT>(options.closeAfter * 1000), nullptr);
    print("editor open; close the window to end\n");
  }

  AudioPlayer player;
  // Audio plays only when the editor opened and --input or --signal was given. A failed load or
  // start sets status 1 but leaves the window open.
  if (status == 0 && (!options.input.empty() || options.signalGiven)) {
    Audio input;
    std::string source;
    if (loadAudio(options, input, source)) {
      print("playing %s through the plug-in, repeated\n", source.c_str());
      const ProcessOptions process = processOptions(options, input);
      if (!player.start(instance, std::move(input), process)) status = 1;
    } else {
      status = 1;
    }
  }

  MSG message;
  // frame.window is checked first, so the loop is skipped when the window was already destroyed.
  while (frame.window != nullptr && GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  // The audio thread is stopped and the processor deactivated before the view is torn down;
  // closeView does nothing if WM_CLOSE already closed the view.
  player.stop();
  frame.closeView();
  print("editor closed\n");
  if (frame.refCount != 1)
    std::fprintf(stderr,
                 "warning: the editor did not give back %d reference(s) to "
                 "the host's frame\n",
                 static_cast<int>(frame.refCount) - 1);
  if (SUCCEEDED(com)) CoUninitialize();
  return status;
}

}  // namespace tarvi::host
