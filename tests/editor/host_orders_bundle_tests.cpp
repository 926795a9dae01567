// Host orders around the built module's editor that the VST 3 call order
// does not foresee: a view attached again after the host destroyed its
// window without removing the view, and an editor that the host closes from
// inside an edit that the page started, or from inside the end of an edit
// gesture that the view's own tear-down sends. The fake WebView2 runtime
// delivers its completions from its own window procedure.
#include <windows.h>

#include <gtest/gtest.h>

#include <cwchar>
#include <ostream>
#include <string>
#include <vector>

#include "tests/editor/bundle_host.h"

namespace {

using namespace Steinberg;

// A message from the page's own origin, as the runtime raises it.
fake::EventResult sendFromPage(fake::Control& control, const wchar_t* text) {
  const auto mapped =
      fake::callsNamed(control, "SetVirtualHostNameToFolderMapping");
  const std::wstring source =
      L"https://" + (mapped.empty() ? L"" : mapped[0].text.value_or(L"")) +
      L"/index.html?native=1&v=1.9.0";
  return control.raiseWebMessage(source.c_str(), text, std::wcslen(text), S_OK);
}

// A gesture that the page left open is ended by the view's tear-down, which
// calls the host's endEdit; the host may close the view from in there. The
// view must then finish its tear-down first, go once, and end the gesture
// once.
enum class CloseIn {
  removed,     // the host calls removed, and lets go inside its endEdit
  destructor,  // the host lets go without removed; inside the endEdit that
               // the destructor's tear-down sends, it takes and drops a
               // reference of its own
};

class ClosedInsideEndEdit : public ::testing::TestWithParam<CloseIn> {};

TEST_P(ClosedInsideEndEdit, TearsDownOnceAndEndsTheGestureOnce) {
  const CloseIn order = GetParam();
  ASSERT_EQ(fake::loadedFake(), nullptr);
  fake::BundleHost host;
  fake::Control* control = host.open();
  if (control == nullptr) return;
  fake::pumpMessages();
  EXPECT_EQ(sendFromPage(*control, L"tarvi-begin:3").handlersInvoked, 1);

  IPlugView* view = host.view;
  host.view = nullptr;
  int endEdits = 0;
  host.handler.onCall =
      [&](const tarvi::host::RecordingComponentHandler::Call& call) {
        if (call.name != "endEdit") return;
        if (++endEdits > 1) return;
        if (order == CloseIn::removed) {
          EXPECT_EQ(view->release(), 1u) << "removed holds the view till done";
        } else {
          view->addRef();
          view->release();
        }
      };
  if (order == CloseIn::removed)
    EXPECT_EQ(view->removed(), kResultOk);
  else
    EXPECT_EQ(view->release(), 0u);
  host.handler.onCall = nullptr;
  EXPECT_EQ(endEdits, 1);
  fake::expectRuntimeClean(*control);
  host.releaseAndUnload();
}

INSTANTIATE_TEST_SUITE_P(Orders, ClosedInsideEndEdit,
                         ::testing::Values(CloseIn::removed,
                                           CloseIn::destructor));

// After the host has destroyed its window (which takes the editor's along,
// without removed), the view is still attached: another attached is refused
// and nothing of the first start-up is overwritten. removed then lets go of
// all of it, the view can be attached anew, and no event of the old web
// view reaches the released editor.
class AttachAfterParentDestroyed : public ::testing::TestWithParam<int> {};

TEST_P(AttachAfterParentDestroyed, IsRefusedUntilRemoved) {
  const int completionsFirst = GetParam();
  ASSERT_EQ(fake::loadedFake(), nullptr);
  ASSERT_EQ(fake::apartmentDepth(), 0);
  fake::BundleHost host;
  fake::Control* control = host.open();
  if (control == nullptr) return;
  for (int i = 0; i < completionsFirst; ++i)
    ASSERT_TRUE(control->deliverNext());

  DestroyWindow(host.parent);
  host.parent = fake::BundleHost::makeParent();
  EXPECT_EQ(host.view->attached(host.parent, "HWND"), kResultFalse);
  fake::pumpMessages();
  EXPECT_EQ(control->pendingCompletions(), 0);
  EXPECT_EQ(
      fake::callsNamed(*control, "CreateCoreWebView2EnvironmentWithOptions")
          .size(),
      1u)
      << "a second start-up ran";
  EXPECT_EQ(fake::callsNamed(*control, "get_CoreWebView2").size(),
            completionsFirst >= 2 ? 1u : 0u);

  EXPECT_EQ(host.view->removed(), kResultOk);
  fake::expectRuntimeLetGo(*control);

  // Removed, the view attaches again as usual and brings the page up.
  ASSERT_EQ(host.view->attached(host.parent, "HWND"), kResultOk);
  fake::pumpMessages();
  EXPECT_EQ(fake::callsNamed(*control, "Navigate").size(),
            completionsFirst >= 2 ? 2u : 1u);
  host.closeEditor();
  fake::pumpMessages();
  fake::expectRuntimeLetGo(*control);
  const fake::EventResult late = sendFromPage(*control, L"tarvi-ready");
  EXPECT_EQ(late.handlersInvoked, 0);
  fake::expectNoFaultRecorded(*control);
  host.releaseAndUnload();
  EXPECT_EQ(fake::apartmentDepth(), 0);
}

// 0: the environment is pending; 1: the controller is; 2: the page is up.
INSTANTIATE_TEST_SUITE_P(Stages, AttachAfterParentDestroyed,
                         ::testing::Values(0, 1, 2));

// The page edits a parameter; the host, inside performEdit, closes the
// editor (and may let go of the plug-in as well). The editor then dies
// inside the runtime's web-message callback, which must find the thread
// still in its apartment when it returns, and the callback object and the
// plug-in must not go before the callback has returned.
struct CloseInEdit {
  const char* name;
  int hostDepth;       // how often the host's thread entered COM itself
  bool releasePlugin;  // the host lets go of the plug-in inside the edit too
};

void PrintTo(const CloseInEdit& row, std::ostream* os) { *os << row.name; }

class ClosedInsidePerformEdit : public ::testing::TestWithParam<CloseInEdit> {};

TEST_P(ClosedInsidePerformEdit, LeavesTheRuntimeItsApartment) {
  const CloseInEdit row = GetParam();
  ASSERT_EQ(fake::loadedFake(), nullptr);
  ASSERT_EQ(fake::apartmentDepth(), 0);
  for (int i = 0; i < row.hostDepth; ++i)
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  fake::BundleHost host;
  fake::Control* control = host.open();
  if (control == nullptr) return;
  fake::pumpMessages();
  ASSERT_EQ(fake::callsNamed(*control, "Navigate").size(), 1u);

  int closes = 0;
  host.handler.onCall =
      [&](const tarvi::host::RecordingComponentHandler::Call& call) {
        if (call.name != "performEdit") return;
        ++closes;
        host.closeEditor();
        if (row.releasePlugin) host.releasePlugin();
      };
  const fake::EventResult result =
      sendFromPage(*control, L"tarvi-param:3:0.42");
  host.handler.onCall = nullptr;
  EXPECT_EQ(result.handlersInvoked, 1);
  EXPECT_EQ(closes, 1);
  using Call = tarvi::host::RecordingComponentHandler::Call;
  const std::vector<Call> expected = {
      {"beginEdit", 3, 0}, {"performEdit", 3, 0.42}, {"endEdit", 3, 0}};
  EXPECT_EQ(host.handler.calls, expected)
      << "the edit ends its own gesture after the close";
  fake::expectRuntimeClean(*control);
  host.releaseAndUnload();
  EXPECT_EQ(fake::apartmentDepth(), row.hostDepth);
  for (int i = 0; i < row.hostDepth; ++i) CoUninitialize();
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, ClosedInsidePerformEdit,
    ::testing::Values(CloseInEdit{"NoComOfItsOwn", 0, false},
                      CloseInEdit{"NoComOfItsOwnPluginReleased", 0, true},
                      CloseInEdit{"InComAlready", 1, false},
                      CloseInEdit{"InComAlreadyPluginReleased", 1, true}),
    [](const ::testing::TestParamInfo<CloseInEdit>& info) {
      return std::string(info.param.name);
    });

}  // namespace
