// The built plug-in module, loaded by path from a copy of the bundle the
// way a host loads it, opens its editor on the fake WebView2 runtime that
// lies beside it: the loader is found beside the module and the page folder
// inside the bundle. A host closes that editor before WebView2 has answered,
// then lets go of the plug-in and unloads the module. And the module leaves
// no window class behind when it is unloaded.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/editor/bundle_host.h"
#include "tests/editor/fake_webview2/slots.h"

namespace {

using namespace Steinberg;

bool samePath(const std::wstring& a, const std::wstring& b) {
  wchar_t fullA[MAX_PATH] = {}, fullB[MAX_PATH] = {};
  GetFullPathNameW(a.c_str(), MAX_PATH, fullA, nullptr);
  GetFullPathNameW(b.c_str(), MAX_PATH, fullB, nullptr);
  return CompareStringOrdinal(fullA, -1, fullB, -1, TRUE) == CSTR_EQUAL;
}

TEST(BundleEditor, OpensThePageFolderOfItsBundle) {
  // The test holds the fake itself, so that its message window outlives
  // the editor's use of it; the module then loads this same library.
  const HMODULE fakeLoader = LoadLibraryW(fake::fakeLoaderPath().c_str());
  ASSERT_NE(fakeLoader, nullptr);
  fake::Control* control = fake::connectFakeWebView2(fakeLoader);
  ASSERT_NE(control, nullptr);
  control->reset();

  fake::BundleHost host;
  if (host.open() == nullptr) return;
  fake::pumpMessages();

  const auto mapping =
      fake::callsNamed(*control, "SetVirtualHostNameToFolderMapping");
  ASSERT_EQ(mapping.size(), 1u);
  const std::wstring name = mapping[0].text.value_or(L"");
  EXPECT_TRUE(samePath(
      mapping[0].text2.value_or(L""),
      fake::contentsFolder(fake::Layout::bundle) + L"\\Resources\\ui"));
  EXPECT_EQ(mapping[0].number, fake::accessDenyCors);
  const auto navigate = fake::callsNamed(*control, "Navigate");
  ASSERT_EQ(navigate.size(), 1u);
  EXPECT_EQ(navigate[0].text,
            L"https://" + name + L"/index.html?native=1&v=1.9.0");
  EXPECT_TRUE(fake::callsNamed(*control, "unexpected slot").empty());

  EXPECT_EQ(host.view->removed(), kResultOk);
  EXPECT_EQ(host.view->release(), 0u);
  host.view = nullptr;
  fake::expectRuntimeLetGo(*control);
  host.releasePlugin();
  host.module.unload();
  FreeLibrary(fakeLoader);
}

// Hosts close an editor this early when a user opens and at once closes it,
// or closes the project. The fake delivers each completion later from its
// own window procedure, and nothing but the module holds it: the editor that
// dies inside the completion must leave the loader's code mapped and its
// apartment entered until the completion has returned. Once the host has
// let go of the plug-in, the module goes with the host's unload, with or
// without ExitDll.
enum class Pending { environment, controller };
using Exit = tarvi::host::Module::Exit;

void closeWhilePendingAndUnload(Pending pending, Exit exit) {
  ASSERT_EQ(fake::loadedFake(), nullptr) << "nothing else holds the runtime";
  ASSERT_FALSE(fake::inAnApartment());
  fake::BundleHost host;
  fake::Control* control = host.open();
  if (control == nullptr) return;
  ASSERT_EQ(control->pendingCompletions(), 1);
  if (pending == Pending::controller) {
    ASSERT_TRUE(control->deliverNext());
    ASSERT_EQ(fake::callsNamed(*control, "CreateCoreWebView2Controller").size(),
              1u);
  }
  host.view->removed();
  EXPECT_EQ(host.view->release(), 1u) << "the pending request keeps the view";
  host.view = nullptr;

  // The completion drops the view's last reference from inside the runtime.
  fake::pumpMessages();
  EXPECT_EQ(control->pendingCompletions(), 0);
  EXPECT_TRUE(
      fake::callsNamed(*control, "apartment left inside a callback").empty());
  EXPECT_EQ(host.plugin->addRef(), 2u) << "the view let go of the plug-in";
  EXPECT_EQ(host.plugin->release(), 1u);

  host.releasePlugin();
  EXPECT_TRUE(host.pluginDestroyed());
  host.module.unload(exit);
  EXPECT_EQ(fake::loadedModule(), nullptr);
  EXPECT_EQ(fake::loadedFake(), nullptr) << "the runtime goes with the module";
  EXPECT_FALSE(fake::inAnApartment()) << "the apartment was left by the unload";
}

TEST(BundleEditor, ClosedWhileStartUpIsPendingThenUnloadedLeavesNoTrace) {
  for (int cycle = 1; cycle <= 3; ++cycle) {
    for (const Pending pending : {Pending::environment, Pending::controller}) {
      for (const Exit exit : {Exit::call, Exit::skip}) {
        SCOPED_TRACE(std::string("cycle ") + std::to_string(cycle) +
                     (pending == Pending::environment
                          ? ", environment pending"
                          : ", controller pending") +
                     (exit == Exit::call ? ", ExitDll" : ", no ExitDll"));
        closeWhilePendingAndUnload(pending, exit);
        if (::testing::Test::HasFatalFailure()) return;
      }
    }
  }
}

// A host that never calls ExitDll closes the editor while the environment is
// pending and frees the module at once. The module holds itself while the
// request holds the editor, so the runtime, which stays loaded as the real
// one does, later calls into mapped code; the editor and the plug-in then go
// and the apartment is left once the call has returned. The module stays
// until the host's next call of its own, here a load and an unload.
TEST(BundleEditor, FreedWithoutExitDllWhileStartUpIsPending) {
  ASSERT_EQ(fake::apartmentDepth(), 0);
  const HMODULE runtime = LoadLibraryW(fake::fakeLoaderPath().c_str());
  ASSERT_NE(runtime, nullptr);
  fake::Control* control = fake::connectFakeWebView2(runtime);
  control->reset();
  fake::BundleHost host;
  if (host.open() == nullptr) return;
  ASSERT_EQ(control->pendingCompletions(), 1);
  host.closeEditor();
  host.releasePlugin();
  host.module.unload(Exit::skip);
  ASSERT_NE(fake::loadedModule(), nullptr)
      << "the module left while the runtime could still call into it";

  EXPECT_TRUE(fake::pumpUntil([&] {
    return control->pendingCompletions() == 0 && fake::apartmentDepth() == 0;
  }));
  EXPECT_TRUE(host.pluginDestroyed());
  fake::expectNoFaultRecorded(*control);
  fake::expectRuntimeLetGo(*control);

  host.loadAgainAndUnload();
  EXPECT_EQ(fake::loadedModule(), nullptr);
  FreeLibrary(runtime);
  EXPECT_EQ(fake::loadedFake(), nullptr);
}

// A window class stays registered after its module is unloaded, with its
// procedure pointing into the unmapped image; another build of the module
// loaded at the same address would then create its first window with that
// procedure. So the module takes its class with it, however the host
// unloads it, and registers it anew on the next load.
constexpr wchar_t windowClass[] = L"TarviSpindrelEditorWindow";

bool classRegistered(HMODULE base) {
  WNDCLASSEXW found{};
  found.cbSize = sizeof found;
  return GetClassInfoExW(base, windowClass, &found) != FALSE;
}

// Opens the editor up to the page and closes it again; the page comes up
// only in a window made with the module's own procedure.
void openPageAndClose(fake::BundleHost& host) {
  host.openEditor();
  if (::testing::Test::HasFatalFailure()) return;
  fake::pumpMessages();
  fake::Control* control = fake::connectFakeWebView2(fake::loadedFake());
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(fake::callsNamed(*control, "Navigate").size(), 1u);
  host.closeEditor();
  fake::pumpMessages();
  host.releasePlugin();
  EXPECT_TRUE(host.pluginDestroyed());
}

TEST(BundleEditor, UnloadTakesTheWindowClassAlong) {
  struct Way {
    const char* name;
    Exit exit;
  };
  for (const Way way : {Way{"ExitDll and FreeLibrary", Exit::call},
                        Way{"FreeLibrary alone", Exit::skip}}) {
    SCOPED_TRACE(way.name);
    for (int load = 1; load <= 2; ++load) {
      SCOPED_TRACE("load " + std::to_string(load));
      fake::BundleHost host;
      host.load();
      if (HasFatalFailure()) return;
      const HMODULE base = host.module.handle();
      EXPECT_FALSE(classRegistered(base)) << "registered by an earlier load";
      openPageAndClose(host);
      if (HasFatalFailure()) return;
      EXPECT_TRUE(classRegistered(base));
      host.module.unload(way.exit);
      EXPECT_EQ(fake::loadedModule(), nullptr);
      EXPECT_EQ(fake::loadedFake(), nullptr);
      EXPECT_FALSE(classRegistered(base)) << "the class outlived its module";
    }
  }
}

// A build that took its class along with it cannot help what an earlier
// build left: a class of the same name on the same address whose procedure
// is not the module's own is taken for that and replaced. While a window of
// it still exists it cannot be, and the view is then not attached at all.
std::vector<HWND> staleWindows;

LRESULT CALLBACK staleProcedure(HWND window, UINT message, WPARAM wParam,
                                LPARAM lParam) {
  if (std::find(staleWindows.begin(), staleWindows.end(), window) ==
      staleWindows.end())
    staleWindows.push_back(window);
  return DefWindowProcW(window, message, wParam, lParam);
}

TEST(BundleEditor, ReplacesAStaleClassOfAnEarlierBuild) {
  for (const bool staleWindowLives : {false, true}) {
    SCOPED_TRACE(staleWindowLives ? "a window of the stale class lives"
                                  : "no window of the stale class");
    fake::BundleHost host;
    host.load();
    if (HasFatalFailure()) return;
    const HMODULE base = host.module.handle();
    WNDCLASSEXW stale{};
    stale.cbSize = sizeof stale;
    stale.lpfnWndProc = &staleProcedure;
    stale.hInstance = base;
    stale.lpszClassName = windowClass;
    ASSERT_NE(RegisterClassExW(&stale), 0);
    staleWindows.clear();
    HWND staleWindow = nullptr;
    if (staleWindowLives) {
      staleWindow = CreateWindowExW(0, windowClass, L"stale", 0, 0, 0, 10, 10,
                                    HWND_MESSAGE, nullptr, base, nullptr);
      ASSERT_NE(staleWindow, nullptr);
    }

    if (staleWindowLives) {
      host.view = host.plugin->createView("editor");
      ASSERT_NE(host.view, nullptr);
      host.parent = fake::BundleHost::makeParent();
      EXPECT_EQ(host.view->attached(host.parent, "HWND"), kResultFalse);
      host.closeEditor();
      host.releasePlugin();
      EXPECT_TRUE(host.pluginDestroyed());
      DestroyWindow(staleWindow);
    } else {
      openPageAndClose(host);
      WNDCLASSEXW found{};
      found.cbSize = sizeof found;
      ASSERT_TRUE(GetClassInfoExW(base, windowClass, &found));
      EXPECT_NE(found.lpfnWndProc, &staleProcedure);
    }
    EXPECT_EQ(staleWindows, staleWindow ? std::vector<HWND>{staleWindow}
                                        : std::vector<HWND>{})
        << "the stale class's procedure ran for a window of the editor's";
    host.module.unload();
    EXPECT_FALSE(classRegistered(base));
  }
}

}  // namespace
