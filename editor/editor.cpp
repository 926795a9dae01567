// The editor view: creation, the IPlugView operations, tear-down and the
// destructor.
#include "editor/editor.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "editor/module_holds.h"

namespace tarvi {

namespace {

// A 32-bit difference that wraps instead of overflowing.
int32 wrappingDifference(int32 a, int32 b) {
  // Subtracting as uint32 wraps modulo 2^32 instead of overflowing, so right INT32_MAX with left
  // -1 gives INT32_MIN rather than undefined behaviour.
  return static_cast<int32>(static_cast<uint32>(a) - static_cast<uint32>(b));
}

// The same wrapping addition, used to rebuild right and bottom from a clamped width and height.
int32 wrappingSum(int32 a, int32 b) {
  return static_cast<int32>(static_cast<uint32>(a) + static_cast<uint32>(b));
}

bool isHwnd(FIDString type) {
  return type != nullptr && std::strcmp(type, kPlatformTypeHWND) == 0;
}

}  // namespace

// Gives null for a null plugin or a failed allocation. On success the caller gets the view's one
// starting reference.
IPlugView* createEditor(Plugin* plugin) {
  if (plugin == nullptr) return nullptr;
  Editor* editor = nullptr;
  try {
    editor = new Editor(plugin);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  // The plugin reference taken here is dropped by releasePlugin in the destructor.
  plugin->refCount.fetch_add(1);
  editorMade();
  return editor;
}

Editor::Editor(Plugin* owner) : plugin(owner) {
  // Every status text fits the room reserved here, so setStatus never
  // needs memory later.
  status.reserve(statusText::longest);
  status = statusText::starting;
}

// Running removed here tears down the window and WebView2 of a view released while still attached.
// Release has set the count to 1, so removed's addRef and release go 1, 2, 1 and never delete
// again.
Editor::~Editor() {
  removed();
  if (plugFrame != nullptr) plugFrame->release();
  releasePlugin(plugin);
  // The loader library stays with the module (module_holds.h).
  if (comInitialized) leaveApartment();
  editorGone();
}

tresult PLUGIN_API Editor::queryInterface(const TUID iid, void** obj) {
  if (obj == nullptr) return kInvalidArgument;
  *obj = nullptr;
  if (!iidEqual(iid, FUnknown::iid) && !iidEqual(iid, IPlugView::iid))
    return kNoInterface;
  *obj = static_cast<IPlugView*>(this);
  refCount.fetch_add(1);
  return kResultOk;
}

uint32 PLUGIN_API Editor::addRef() {
  return static_cast<uint32>(refCount.fetch_add(1) + 1);
}

uint32 PLUGIN_API Editor::release() {
  // fetch_sub returns the old value, so one less is the new count.
  const int32 count = refCount.fetch_sub(1) - 1;
  if (count == 0) {
    // The tear-down calls the host (endEdit), which may take and drop a
    // reference of its own meanwhile: that must not destroy the view again.
    refCount.store(1);
    delete this;
  }
  return static_cast<uint32>(count);
}

tresult PLUGIN_API Editor::isPlatformTypeSupported(FIDString type) {
  return isHwnd(type) ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API Editor::attached(void* parent, FIDString type) {
  // A second attach without removed in between is refused, as is a non-HWND type.
  if (type == nullptr || parent == nullptr || isAttached || !isHwnd(type))
    return kResultFalse;
  // The window takes the size kept in rect, 1140 by 760 until the host resizes it.
  HWND created = createWindow(static_cast<HWND>(parent),
                              wrappingDifference(rect.right, rect.left),
                              wrappingDifference(rect.bottom, rect.top));
  if (created == nullptr) return kResultFalse;
  window = created;
  isAttached = true;
  boot();
  return kResultOk;
}

tresult PLUGIN_API Editor::removed() {
  // The host may let go of the view from inside endEdit; the view stays
  // until its tear-down is done.
  addRef();
  // Ends a gesture on each ID below parameterCount, so no gesture the page began stays open once
  // the page is gone.
  for (ParamID id = 0; id < parameterCount; ++id) plugin->endGesture(id);
  pageReady = false;
  if (window != nullptr) KillTimer(window, tickTimer);
  if (webview != nullptr) {
    // The event handlers are unhooked while webview is still held, before the controller closes
    // and both pointers are released.
    webview->remove_WebMessageReceived(webMessageReceivedToken);
    webview->remove_NavigationStarting(navigationStartingToken);
    webview->remove_NavigationCompleted(navigationCompletedToken);
  }
  if (controller != nullptr) controller->Close();
  if (webview != nullptr) {
    webview->Release();
    webview = nullptr;
  }
  if (controller != nullptr) {
    controller->Release();
    controller = nullptr;
  }
  if (window != nullptr) {
    // The field is cleared and the window's user data zeroed before DestroyWindow, so messages
    // sent during destruction find no editor in it.
    HWND closing = window;
    window = nullptr;
    SetWindowLongPtrW(closing, GWLP_USERDATA, 0);
    DestroyWindow(closing);
  }
  isAttached = false;
  // Balances the addRef above. It deletes the view when the host let go of it during the
  // tear-down.
  release();
  return kResultOk;
}

// Wheel and key events are reported as not handled.
tresult PLUGIN_API Editor::onWheel(float) { return kResultFalse; }

tresult PLUGIN_API Editor::onKeyDown(char16, int16, int16) {
  return kResultFalse;
}

tresult PLUGIN_API Editor::onKeyUp(char16, int16, int16) {
  return kResultFalse;
}

tresult PLUGIN_API Editor::getSize(ViewRect* size) {
  if (size == nullptr) return kInvalidArgument;
  *size = rect;
  return kResultOk;
}

tresult PLUGIN_API Editor::onSize(ViewRect* newSize) {
  if (newSize == nullptr) return kInvalidArgument;
  rect = *newSize;
  // Without a window only rect changes, and the next attached uses it.
  if (window != nullptr)
    SetWindowPos(
        window, nullptr, 0, 0, wrappingDifference(rect.right, rect.left),
        wrappingDifference(rect.bottom, rect.top), SWP_NOZORDER | SWP_NOMOVE);
  fitController();
  return kResultOk;
}

tresult PLUGIN_API Editor::onFocus(TBool state) {
  if (state != 0 && controller != nullptr)
    controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
  return kResultOk;
}

// The new frame is referenced before the old one is released, so passing the current frame again
// keeps it alive.
tresult PLUGIN_API Editor::setFrame(IPlugFrame* frame) {
  if (frame != nullptr) frame->addRef();
  if (plugFrame != nullptr) plugFrame->release();
  plugFrame = frame;
  return kResultOk;
}

tresult PLUGIN_API Editor::canResize() { return kResultTrue; }

// Clamps width to 760..2560 and height to 540..1600, keeping left and top. For example,
// 0,0,500,2000 becomes 0,0,760,1600.
tresult PLUGIN_API Editor::checkSizeConstraint(ViewRect* limited) {
  if (limited == nullptr) return kInvalidArgument;
  int32 width = wrappingDifference(limited->right, limited->left);
  int32 height = wrappingDifference(limited->bottom, limited->top);
  width = std::max(width, minimumWidth);
  height = std::max(height, minimumHeight);
  width = std::min(width, maximumWidth);
  height = std::min(height, maximumHeight);
  limited->right = wrappingSum(limited->left, width);
  limited->bottom = wrappingSum(limited->top, height);
  return kResultOk;
}

}  // namespace tarvi
