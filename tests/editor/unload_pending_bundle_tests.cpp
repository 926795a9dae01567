// A host that unloads the built module while WebView2 still owes its editor
// a call: it closes the editor before a completion has arrived (or calls
// ExitDll with the editor still open), lets go of the plug-in and unloads
// the module without running its message loop, as a host does that opens a
// project and at once closes it. The runtime, which stays loaded as the real
// one does, calls back later from its own window procedure. The module must
// then still be there, the editor and the plug-in must go, and the thread
// must be left in COM as deep as the host had it.
//
// The module stays in the process once such an unload has kept it, so the
// build runs each case in a process of its own (the case names are listed
// there); each ends by loading the module once more and unloading it with
// nothing open, which lets go of the runtime.
#include <windows.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/editor/bundle_host.h"

namespace {

using namespace Steinberg;
using Exit = tarvi::host::Module::Exit;

enum class Order {
  environmentPending,  // closed before the environment completed
  controllerPending,   // closed before the controller completed
  exitWhileOpen,       // ExitDll with the page up, then closed, then freed
  handlersHeld,        // closed with the page up while the runtime still
                       // holds the completions' callback objects
};

struct Case {
  const char* name;
  Order order;
  bool runtimeStays;  // the runtime stays loaded when the module lets it go
  int hostDepth;      // how often the host's thread entered COM itself
};

void PrintTo(const Case& row, std::ostream* os) { *os << row.name; }

class UnloadWhileOwed : public ::testing::TestWithParam<Case> {};

TEST_P(UnloadWhileOwed, RunsTheLateCallsAndLeavesNothing) {
  const Case row = GetParam();
  ASSERT_EQ(fake::loadedFake(), nullptr) << "an earlier case kept the runtime";
  ASSERT_EQ(fake::apartmentDepth(), 0);
  for (int i = 0; i < row.hostDepth; ++i)
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  HMODULE runtime = nullptr;
  if (row.runtimeStays) {
    runtime = LoadLibraryW(fake::fakeLoaderPath().c_str());
    ASSERT_NE(runtime, nullptr);
    fake::connectFakeWebView2(runtime)->reset();
  }

  fake::BundleHost host;
  fake::Control* control = host.open();
  if (control == nullptr) return;
  switch (row.order) {
    case Order::environmentPending:
      break;
    case Order::controllerPending:
      ASSERT_TRUE(control->deliverNext());
      break;
    case Order::exitWhileOpen:
      fake::pumpMessages();
      ASSERT_EQ(fake::callsNamed(*control, "Navigate").size(), 1u);
      break;
    case Order::handlersHeld:
      control->knobs.releaseCompletionHandlersLater = true;
      ASSERT_TRUE(control->deliverNext());
      ASSERT_TRUE(control->deliverNext());
      ASSERT_EQ(fake::callsNamed(*control, "Navigate").size(), 1u);
      ASSERT_EQ(control->pendingCompletions(), 2) << "two releases to come";
      break;
  }

  if (row.order == Order::exitWhileOpen) {
    using EntryProc = bool(PLUGIN_API*)();
    const auto exitDll = reinterpret_cast<EntryProc>(
        reinterpret_cast<void (*)()>(host.module.symbol("ExitDll")));
    ASSERT_NE(exitDll, nullptr);
    EXPECT_TRUE(exitDll());
    ASSERT_NE(fake::loadedFake(), nullptr) << "the open editor's runtime went";
    host.closeEditor();
    host.releasePlugin();
    host.module.unload(Exit::skip);
  } else {
    host.closeEditor();
    host.releasePlugin();
    EXPECT_EQ(host.pluginDestroyed(), row.order == Order::handlersHeld)
        << "only a pending request keeps the plug-in";
    host.module.unload();
  }
  ASSERT_NE(fake::loadedModule(), nullptr)
      << "the module left while the runtime could still call into it";
  ASSERT_NE(fake::loadedFake(), nullptr);

  // The runtime's late calls, and what they leave behind.
  EXPECT_TRUE(fake::pumpUntil([&] {
    return control->pendingCompletions() == 0 &&
           fake::apartmentDepth() == row.hostDepth;
  }));
  EXPECT_TRUE(host.pluginDestroyed());
  fake::expectNoFaultRecorded(*control);
  fake::expectRuntimeLetGo(*control);
  EXPECT_EQ(fake::apartmentDepth(), row.hostDepth);

  // The host loads the module again, opens nothing and unloads it: the
  // runtime is let go now.
  host.loadAgainAndUnload();
  if (runtime != nullptr) FreeLibrary(runtime);
  EXPECT_EQ(fake::loadedFake(), nullptr);
  EXPECT_EQ(fake::apartmentDepth(), row.hostDepth);
  for (int i = 0; i < row.hostDepth; ++i) CoUninitialize();
}

INSTANTIATE_TEST_SUITE_P(
    Orders, UnloadWhileOwed,
    ::testing::Values(
        Case{"EnvironmentPending", Order::environmentPending, true, 0},
        Case{"EnvironmentPendingRuntimeGoes", Order::environmentPending, false,
             0},
        Case{"EnvironmentPendingHostInCom", Order::environmentPending, true, 1},
        Case{"ControllerPending", Order::controllerPending, true, 0},
        Case{"ControllerPendingRuntimeGoes", Order::controllerPending, false,
             0},
        Case{"ControllerPendingHostInCom", Order::controllerPending, true, 1},
        Case{"ExitWhileOpen", Order::exitWhileOpen, false, 0},
        Case{"HandlersHeld", Order::handlersHeld, true, 0},
        Case{"ExitWhileOpenHostInCom", Order::exitWhileOpen, true, 1}),
    [](const ::testing::TestParamInfo<Case>& info) {
      return std::string(info.param.name);
    });

}  // namespace
