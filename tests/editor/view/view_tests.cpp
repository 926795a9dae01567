// The editor view without WebView2: sizes, focus, frame and interface
// handling, attaching and removing, gestures closed on removal, and the
// references the view holds on its plug-in, its loader and COM.
#include <windows.h>

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "core/module.h"
#include "editor/module_holds.h"
#include "tests/editor/view/support.h"
#include "tools/hostkit/component_handler.h"

namespace {

using namespace Steinberg;
using tarvi::host::RecordingComponentHandler;
using viewtest::ViewTest;

// ViewRect has no equality operator, so the four edges are compared one by one.
bool sameRect(const ViewRect& a, const ViewRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right &&
         a.bottom == b.bottom;
}

// The client area's size is the size the view's onSize is expected to give its window.
SIZE clientSize(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  return {client.right - client.left, client.bottom - client.top};
}

std::wstring className(HWND window) {
  wchar_t name[256] = {};
  GetClassNameW(window, name, 256);
  return name;
}

// The preset 1, 2, 3, 4 shows that getSize overwrites every field with the initial 1140 by 760
// rectangle.
TEST_F(ViewTest, GetSizeGivesTheInitialRectangleBeforeAttaching) {
  ViewRect size{1, 2, 3, 4};
  ASSERT_EQ(view->getSize(&size), kResultOk);
  EXPECT_TRUE(sameRect(size, ViewRect{0, 0, 1140, 760}));
  EXPECT_EQ(view->getSize(nullptr), kInvalidArgument);
}

// By the rows, the width is held between 760 and 2560 and the height between 540 and 1600; left
// and top stay, and right and bottom move to match.
TEST_F(ViewTest, CheckSizeConstraintBringsSizesWithinTheLimits) {
  struct Row {
    ViewRect in, out;
  };
  // For example, 10,20,5000,5000 has width 4990, which drops to 2560, giving right 10 + 2560 =
  // 2570, and height 4980, which drops to 1600, giving bottom 1620.
  const Row rows[] = {
      {{0, 0, 100, 100}, {0, 0, 760, 540}},
      {{10, 20, 5000, 5000}, {10, 20, 2570, 1620}},
      {{0, 0, -5, -5}, {0, 0, 760, 540}},
      {{0, 0, 1000, 700}, {0, 0, 1000, 700}},
      {{0, 0, 760, 540}, {0, 0, 760, 540}},
      {{0, 0, 2560, 1600}, {0, 0, 2560, 1600}},
      {{-300, -200, 3000, 100}, {-300, -200, 2260, 340}},
      // A width that wraps to -1 counts as too small.
      {{INT_MIN, 0, INT_MAX, 600}, {INT_MIN, 0, INT_MIN + 760, 600}},
  };
  for (const Row& row : rows) {
    ViewRect limited = row.in;
    EXPECT_EQ(view->checkSizeConstraint(&limited), kResultOk);
    EXPECT_TRUE(sameRect(limited, row.out))
        << row.in.left << "," << row.in.top << "," << row.in.right << ","
        << row.in.bottom << " gave " << limited.left << "," << limited.top
        << "," << limited.right << "," << limited.bottom;
  }
  // checkSizeConstraint edits only the rectangle it is given, and the view's own stored size is
  // still the initial one.
  ViewRect own{};
  view->getSize(&own);
  EXPECT_TRUE(sameRect(own, ViewRect{0, 0, 1140, 760}));
  EXPECT_EQ(view->checkSizeConstraint(nullptr), kInvalidArgument);
}

TEST_F(ViewTest, OnSizeStoresTheRectangleUnlimitedAndSizesTheWindow) {
  // Before attaching the size is only stored, and the window is made with
  // it; afterwards the window follows at once.
  ViewRect small{0, 0, 300, 200};
  // 300 by 200 is below the minimum, yet onSize stores it as given, and the window created at
  // attach takes it.
  ASSERT_EQ(view->onSize(&small), kResultOk);
  ASSERT_EQ(view->attached(parent, "HWND"), kResultOk);
  SIZE size = clientSize(editor->window);
  EXPECT_EQ(size.cx, 300);
  EXPECT_EQ(size.cy, 200);

  // The moved rectangle is 500 by 400, which the client area must take at once.
  ViewRect moved{40, 30, 540, 430};
  ASSERT_EQ(view->onSize(&moved), kResultOk);
  ViewRect stored{};
  view->getSize(&stored);
  EXPECT_TRUE(sameRect(stored, moved));
  size = clientSize(editor->window);
  EXPECT_EQ(size.cx, 500);
  EXPECT_EQ(size.cy, 400);
  RECT placed{};
  GetWindowRect(editor->window, &placed);
  // MapWindowPoints turns the RECT, read as two POINTs, from screen into parent-client
  // coordinates, and 0,0 there shows that onSize resized the window but did not move it.
  MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&placed), 2);
  EXPECT_EQ(placed.left, 0) << "the window keeps its position";
  EXPECT_EQ(placed.top, 0);

  EXPECT_EQ(view->onSize(nullptr), kInvalidArgument);
}

// With no controller, focus changes are accepted and ignored, before attaching and after.
TEST_F(ViewTest, OnFocusWithoutAControllerDoesNothing) {
  EXPECT_EQ(view->onFocus(true), kResultOk);
  ASSERT_EQ(view->attached(parent, "HWND"), kResultOk);
  EXPECT_EQ(view->onFocus(true), kResultOk);
  EXPECT_EQ(view->onFocus(false), kResultOk);
}

TEST_F(ViewTest, KeysAndWheelAreLeftToTheHost) {
  // kResultFalse tells the host that the view did not handle the event, so the host keeps it.
  EXPECT_EQ(view->onWheel(1.0f), kResultFalse);
  EXPECT_EQ(view->onKeyDown(u'a', 0, 0), kResultFalse);
  EXPECT_EQ(view->onKeyUp(u'a', 0, 0), kResultFalse);
  EXPECT_EQ(view->canResize(), kResultTrue);
}

// The count starts at 1 for the test's own reference, so a view that balances its references
// leaves it at 1; resizeCalls records any resize request.
class CountingFrame : public IPlugFrame {
 public:
  int refCount = 1;
  tresult PLUGIN_API queryInterface(const TUID, void** obj) override {
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 PLUGIN_API addRef() override { return ++refCount; }
  uint32 PLUGIN_API release() override { return --refCount; }
  tresult PLUGIN_API resizeView(IPlugView*, ViewRect*) override {
    ++resizeCalls;
    return kResultOk;
  }
  int resizeCalls = 0;
};

TEST_F(ViewTest, SetFrameHoldsOneReferenceOnTheCurrentFrame) {
  CountingFrame first, second;
  view->setFrame(&first);
  // setFrame takes one reference on the frame it keeps.
  EXPECT_EQ(first.refCount, 2);
  view->setFrame(&first);
  EXPECT_EQ(first.refCount, 2) << "the same frame again stays balanced";
  view->setFrame(&second);
  // Switching frames releases the old one before the new one is kept.
  EXPECT_EQ(first.refCount, 1);
  EXPECT_EQ(second.refCount, 2);
  view->setFrame(nullptr);
  EXPECT_EQ(second.refCount, 1);

  // A frame still held when the view goes is released by its destructor.
  view->setFrame(&first);
  releaseView();
  EXPECT_EQ(first.refCount, 1);
  // Neither setFrame nor the view's release asked its frame for a resize.
  EXPECT_EQ(first.resizeCalls + second.resizeCalls, 0);
}

TEST_F(ViewTest, QueryInterfaceAnswersFUnknownAndIPlugViewOnly) {
  struct Row {
    const char* name;
    const char* iid;
    tresult answer;
  };
  const Row rows[] = {
      {"FUnknown", FUnknown::iid, kResultOk},
      {"IPlugView", IPlugView::iid, kResultOk},
      {"IPlugFrame", IPlugFrame::iid, kNoInterface},
      {"IEditController", Vst::IEditController::iid, kNoInterface},
      {"null", nullptr, kNoInterface},
  };
  // Starts at the fixture's one reference, and each successful query adds one, so it reaches 3
  // after FUnknown and IPlugView.
  int32 expectedCount = 1;
  for (const Row& row : rows) {
    // The sentinel 1 catches a refusal that leaves the out pointer untouched instead of writing
    // null.
    void* found = reinterpret_cast<void*>(1);
    EXPECT_EQ(view->queryInterface(row.iid, &found), row.answer) << row.name;
    if (row.answer == kResultOk) {
      EXPECT_EQ(found, static_cast<void*>(view)) << row.name;
      ++expectedCount;
    } else {
      EXPECT_EQ(found, nullptr) << row.name;
    }
    EXPECT_EQ(editor->refCount.load(), expectedCount) << row.name;
  }
  // A null out pointer is refused and takes no reference.
  EXPECT_EQ(view->queryInterface(IPlugView::iid, nullptr), kInvalidArgument);
  // 3 plus this addRef makes 4, and three releases bring the count back to the fixture's 1, which
  // TearDown releases.
  EXPECT_EQ(view->addRef(), 4u);
  for (int32 count = 3; count >= 1; --count)
    EXPECT_EQ(view->release(), static_cast<uint32>(count));
}

TEST_F(ViewTest, OnlyTheExactPlatformTypeHwndIsSupported) {
  EXPECT_EQ(view->isPlatformTypeSupported("HWND"), kResultTrue);
  // The match is exact and case-sensitive: a trailing space, a prefix or the empty string is
  // refused.
  for (const char* type : {"hwnd", "Hwnd", "HWND ", "HWN", "", "NSView"})
    EXPECT_EQ(view->isPlatformTypeSupported(type), kResultFalse) << type;
  EXPECT_EQ(view->isPlatformTypeSupported(nullptr), kResultFalse);
}

TEST_F(ViewTest, AttachedRefusesWhatItCannotUseAndChangesNothing) {
  // A window handle that no longer names a window: creation fails.
  HWND gone = viewtest::makeParent();
  // The handle is destroyed at once, so it names no window and the child window cannot be created.
  DestroyWindow(gone);
  struct Row {
    const char* name;
    void* parent;
    const char* type;
  };
  const Row rows[] = {
      {"null type", parent, nullptr},     {"lower case", parent, "hwnd"},
      {"other type", parent, "NSView"},   {"null parent", nullptr, "HWND"},
      {"destroyed parent", gone, "HWND"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(view->attached(row.parent, row.type), kResultFalse) << row.name;
    // Each refused attach leaves no window, the starting status and, below, only the fixture's
    // reference on the view.
    EXPECT_EQ(editor->window, nullptr) << row.name;
    EXPECT_EQ(editor->status, tarvi::statusText::starting) << row.name;
  }
  EXPECT_EQ(editor->refCount.load(), 1);
}

TEST_F(ViewTest, AttachedMakesTheChildWindowAndReportsTheMissingLoader) {
  ASSERT_EQ(view->attached(parent, "HWND"), kResultOk);
  HWND window = editor->window;
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(GetParent(window), parent);
  EXPECT_EQ(className(window), L"TarviSpindrelEditorWindow");
  wchar_t title[64] = {};
  GetWindowTextW(window, title, 64);
  EXPECT_STREQ(title, L"Tarvi Spindrel");
  const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
  EXPECT_EQ(style & (WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN),
            WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN);
  // The window's user data holds the editor that owns it.
  EXPECT_EQ(GetWindowLongPtrW(window, GWLP_USERDATA),
            reinterpret_cast<LONG_PTR>(editor));
  const SIZE size = clientSize(window);
  // The initial 1140 by 760 size becomes the client area.
  EXPECT_EQ(size.cx, 1140);
  EXPECT_EQ(size.cy, 760);

  EXPECT_EQ(editor->status,
            L"WebView2Loader.dll is missing. reinstall the complete plugin "
            L"folder.");
  EXPECT_EQ(editor->loader, nullptr);
  // A pending start-up request would hold a reference on the view, and here the count is still the
  // fixture's single one.
  EXPECT_EQ(editor->refCount.load(), 1) << "no request is pending";

  // A second attach without removed keeps the first window.
  EXPECT_EQ(view->attached(parent, "HWND"), kResultFalse);
  EXPECT_EQ(editor->window, window);

  // removed destroys the child window and clears the handle, so the next attach can make a new
  // one.
  EXPECT_EQ(view->removed(), kResultOk);
  EXPECT_EQ(editor->window, nullptr);
  EXPECT_FALSE(IsWindow(window));

  // Attached again after removed: a new window, the same failure.
  ASSERT_EQ(view->attached(parent, "HWND"), kResultOk);
  EXPECT_TRUE(IsWindow(editor->window));
  EXPECT_EQ(editor->status,
            L"WebView2Loader.dll is missing. reinstall the complete plugin "
            L"folder.");
}

TEST_F(ViewTest, WindowMessagesWithoutAControllerAnswerZero) {
  ASSERT_EQ(view->attached(parent, "HWND"), kResultOk);
  // With no controller, resizing and both timer IDs are handled without a controller call and
  // answer 0.
  EXPECT_EQ(SendMessageW(editor->window, WM_SIZE, SIZE_RESTORED,
                         MAKELPARAM(400, 300)),
            0);
  for (const WPARAM timer : {WPARAM{1}, WPARAM{7}})
    EXPECT_EQ(SendMessageW(editor->window, WM_TIMER, timer, 0), 0);
}

TEST_F(ViewTest, RemovedClosesEveryOpenGestureInIdOrder) {
  RecordingComponentHandler host;
  plugin->setComponentHandler(&host);
  // Gestures open in the order 9, 3, 15, and clearing the records keeps only what removed sends.
  for (const Vst::ParamID id : {9u, 3u, 15u}) plugin->beginGesture(id);
  host.calls.clear();

  // Attached or not, removed ends the gestures, and a second removed finds
  // none open.
  for (const bool attach : {false, true}) {
    if (attach) {
      ASSERT_EQ(view->attached(parent, "HWND"), kResultOk);
      for (const Vst::ParamID id : {0u, 4u}) plugin->beginGesture(id);
      host.calls.clear();
    }
    ASSERT_EQ(view->removed(), kResultOk);
    std::vector<RecordingComponentHandler::Call> expected;
    // removed ends the gestures in ascending ID order, not in the order they opened: 3, 9, 15, and
    // then 0, 4.
    for (const Vst::ParamID id : attach ? std::vector<Vst::ParamID>{0, 4}
                                        : std::vector<Vst::ParamID>{3, 9, 15})
      expected.push_back({"endEdit", id, 0});
    EXPECT_EQ(host.calls, expected) << (attach ? "attached" : "never attached");
    // Every gesture flag is cleared, so the second removed finds none to end.
    for (const bool open : plugin->gestureOpen) EXPECT_FALSE(open);

    host.calls.clear();
    EXPECT_EQ(view->removed(), kResultOk);
    EXPECT_TRUE(host.calls.empty());
  }
  plugin->setComponentHandler(nullptr);
}

TEST_F(ViewTest, RemovedClearsPageReadyAndKeepsWhatTheViewRemembers) {
  ASSERT_EQ(view->attached(parent, "HWND"), kResultOk);
  ViewRect sized{0, 0, 900, 600};
  view->onSize(&sized);
  // Only pageReady is cleared by removed, while the revision, block count, stale ticks, status and
  // size survive for a later attach.
  editor->pageReady = true;
  editor->seenRevision = 5;
  editor->lastBlockCount = 77;
  editor->staleTicks = 3;
  const std::wstring status = editor->status;
  view->removed();
  EXPECT_FALSE(editor->pageReady);
  EXPECT_EQ(editor->seenRevision, 5u);
  EXPECT_EQ(editor->lastBlockCount, 77u);
  EXPECT_EQ(editor->staleTicks, 3);
  EXPECT_EQ(editor->status, status);
  ViewRect kept{};
  view->getSize(&kept);
  EXPECT_TRUE(sameRect(kept, sized));
}

TEST_F(ViewTest, TwoEditorsShareTheWindowClassAndGestures) {
  RecordingComponentHandler host;
  plugin->setComponentHandler(&host);
  IPlugView* other = plugin->createView("editor");
  ASSERT_NE(other, nullptr);
  auto* otherEditor = static_cast<tarvi::Editor*>(other);
  ASSERT_EQ(view->attached(parent, "HWND"), kResultOk);
  ASSERT_EQ(other->attached(parent, "HWND"), kResultOk);

  HWND mine = editor->window;
  HWND theirs = otherEditor->window;
  ASSERT_NE(theirs, nullptr);
  EXPECT_NE(mine, theirs);
  // Both windows have one class and one window procedure, and only their user data tells the two
  // editors apart.
  EXPECT_EQ(className(mine), className(theirs));
  EXPECT_EQ(GetClassLongPtrW(mine, GCLP_WNDPROC),
            GetClassLongPtrW(theirs, GCLP_WNDPROC));
  EXPECT_EQ(GetWindowLongPtrW(mine, GWLP_USERDATA),
            reinterpret_cast<LONG_PTR>(editor));
  EXPECT_EQ(GetWindowLongPtrW(theirs, GWLP_USERDATA),
            reinterpret_cast<LONG_PTR>(otherEditor));

  // A gesture the other view's page opened is closed when this view goes,
  // since the flags belong to the plug-in; the other window stays.
  plugin->beginGesture(6);
  host.calls.clear();
  view->removed();
  EXPECT_EQ(host.calls,
            (std::vector<RecordingComponentHandler::Call>{{"endEdit", 6, 0}}));
  EXPECT_TRUE(IsWindow(theirs));
  EXPECT_EQ(GetWindowLongPtrW(theirs, GWLP_USERDATA),
            reinterpret_cast<LONG_PTR>(otherEditor));

  other->removed();
  EXPECT_FALSE(IsWindow(theirs));
  // The test held the only reference on the second view, so this release destroys it.
  EXPECT_EQ(other->release(), 0u);
  plugin->setComponentHandler(nullptr);
}

TEST_F(ViewTest, CreateViewMakesANewViewForTheExactNameOnly) {
  IPlugView* first = plugin->createView("editor");
  IPlugView* second = plugin->createView("editor");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  // The fixture's own reference, the fixture view's one and one for each new view make 4.
  EXPECT_EQ(plugin->refCount.load(), 4);
  for (const char* name : {"Editor", "", "editor "})
    EXPECT_EQ(plugin->createView(name), nullptr) << name;
  // A null name is refused like any name other than exactly "editor".
  EXPECT_EQ(plugin->createView(nullptr), nullptr);
  first->release();
  second->release();
}

// The plug-in's destructor releases the component handler, which shows when
// the plug-in is gone.
TEST(ViewLifetime, AViewOutlivingItsHostReferenceDestroysThePlugin) {
  for (const bool attach : {false, true}) {
    HWND parent = viewtest::makeParent();
    RecordingComponentHandler host;
    auto* plugin = new tarvi::Plugin;
    plugin->setComponentHandler(&host);
    IPlugView* view = tarvi::createEditor(plugin);
    ASSERT_NE(view, nullptr);
    // The view holds a reference on its plug-in, next to the test's one.
    EXPECT_EQ(plugin->refCount.load(), 2);
    if (attach) {
      ASSERT_EQ(view->attached(parent, "HWND"), kResultOk);
    }
    HWND window = static_cast<tarvi::Editor*>(view)->window;

    // After the test's reference goes, only the view keeps the plug-in alive.
    EXPECT_EQ(plugin->release(), 1u);
    EXPECT_EQ(host.refCount, 2) << "the plug-in lives while its view does";
    // Released without removed: the destructor removes the view itself.
    EXPECT_EQ(view->release(), 0u);
    // The handler's count falling back to the host's 1 shows that the plug-in's destructor ran
    // when the view released it.
    EXPECT_EQ(host.refCount, 1) << (attach ? "attached" : "never attached");
    if (attach) {
      EXPECT_FALSE(IsWindow(window));
    }
    DestroyWindow(parent);
  }
}

// After the view is gone this thread is in no apartment, so it may enter the
// multithreaded one; it could not while the view's single-threaded
// apartment was still entered.
bool apartmentLeft() {
  // Entering the multithreaded apartment gives S_OK only if the thread was in no apartment,
  // S_FALSE if it was already multithreaded, and an error while a single-threaded apartment is
  // still entered.
  const HRESULT entered = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  // Any success, S_FALSE included, must be balanced by one CoUninitialize so the probe leaves the
  // thread as it found it.
  if (SUCCEEDED(entered)) CoUninitialize();
  return entered == S_OK;
}

TEST(ViewLifetime, EveryAttachLeavesCOMBalancedWhenTheViewGoes) {
  for (const int attaches : {1, 2, 3}) {
    HWND parent = viewtest::makeParent();
    auto* plugin = new tarvi::Plugin;
    IPlugView* view = tarvi::createEditor(plugin);
    // Every attach enters COM again, and removed does not leave the apartment, so the view holds
    // it until its release.
    for (int i = 0; i < attaches; ++i) {
      ASSERT_EQ(view->attached(parent, "HWND"), kResultOk);
      EXPECT_TRUE(static_cast<tarvi::Editor*>(view)->comInitialized);
      view->removed();
    }
    EXPECT_FALSE(apartmentLeft()) << "the view holds its apartment";
    view->release();
    // The release leaves the apartment once for each attach, so after 1, 2 or 3 attaches the
    // thread is in no apartment.
    EXPECT_TRUE(apartmentLeft()) << attaches << " attaches";
    plugin->release();
    DestroyWindow(parent);
  }
}

// The test layout whose WebView2Loader.dll lacks the loader export: the
// start-up loads it and stops there, so the library stays with the module.
std::wstring noExportFolder() {
  // 32768 wide characters is the longest path Windows allows, and the resize trims the string to
  // the length actually written.
  std::wstring program(32768, L'\0');
  program.resize(GetModuleFileNameW(nullptr, program.data(), 32768));
  // Cuts the file name, and then one folder more, so for C:\a\b\t.exe the result is C:\a followed
  // by the layout's subfolder.
  program.resize(program.find_last_of(L'\\'));
  return program.substr(0, program.find_last_of(L'\\')) +
         L"\\no-export\\Contents\\x86_64-win";
}

TEST(ViewLifetime, AttachingAgainReusesTheLoaderWhichTheModuleFreesOnce) {
  const std::wstring folder = noExportFolder();
  const std::wstring loaderPath = folder + L"\\WebView2Loader.dll";
  HMODULE standIn = LoadLibraryW((folder + L"\\stand-in.dll").c_str());
  ASSERT_NE(standIn, nullptr);
  // The loader must not be loaded yet, so the handle checks below count only loads made here.
  ASSERT_EQ(GetModuleHandleW(loaderPath.c_str()), nullptr);
  tarvi::module = standIn;

  HWND parent = viewtest::makeParent();
  auto* plugin = new tarvi::Plugin;
  IPlugView* view = tarvi::createEditor(plugin);
  auto* editor = static_cast<tarvi::Editor*>(view);
  ASSERT_EQ(view->attached(parent, "HWND"), kResultOk);
  EXPECT_EQ(editor->status, L"the WebView2 loader could not start.");
  const HMODULE loader = editor->loader;
  EXPECT_EQ(loader, GetModuleHandleW(loaderPath.c_str()));
  ASSERT_NE(loader, nullptr);
  view->removed();
  ASSERT_EQ(view->attached(parent, "HWND"), kResultOk);
  // The second attach reuses the handle already loaded rather than loading the library again.
  EXPECT_EQ(editor->loader, loader);
  view->removed();
  view->release();
  EXPECT_EQ(GetModuleHandleW(loaderPath.c_str()), loader)
      << "held for the next editor";
  // releaseModuleHolds frees the held loader, and a handle of null afterwards means every load was
  // matched by a single free.
  tarvi::releaseModuleHolds();
  EXPECT_EQ(GetModuleHandleW(loaderPath.c_str()), nullptr)
      << "the loader library was loaded more often than freed";

  plugin->release();
  DestroyWindow(parent);
  tarvi::module = GetModuleHandleW(nullptr);
  FreeLibrary(standIn);
}

}  // namespace
