// The built plug-in module, loaded by path from a copy of the bundle the
// way a host loads it, opens its editor on the fake WebView2 runtime that
// lies beside it: the loader is found beside the module and the page folder
// inside the bundle. And a host closes that editor before WebView2 has
// answered, then lets go of the plug-in and unloads the module.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/editor/fake_webview2/control.h"
#include "tests/editor/fake_webview2/layout.h"
#include "tests/editor/fake_webview2/slots.h"
#include "tools/hostkit/module_loader.h"
#include "vst3/controller.h"
#include "vst3/factory.h"
#include "vst3/view.h"

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

bool samePath(const std::wstring& a, const std::wstring& b) {
  wchar_t fullA[MAX_PATH] = {}, fullB[MAX_PATH] = {};
  GetFullPathNameW(a.c_str(), MAX_PATH, fullA, nullptr);
  GetFullPathNameW(b.c_str(), MAX_PATH, fullB, nullptr);
  return CompareStringOrdinal(fullA, -1, fullB, -1, TRUE) == CSTR_EQUAL;
}

// The plug-in of the built module and its editor view, made as a host makes
// them, with a parent window for the view.
struct Opened {
  IPluginFactory* factory = nullptr;
  IEditController* plugin = nullptr;
  IPlugView* view = nullptr;
  HWND parent = nullptr;
};

void openEditor(const tarvi::host::Module& module, Opened& opened) {
  opened.factory = module.createFactory();
  ASSERT_NE(opened.factory, nullptr);
  PClassInfo info{};
  ASSERT_EQ(opened.factory->getClassInfo(0, &info), kResultOk);
  void* object = nullptr;
  ASSERT_EQ(
      opened.factory->createInstance(info.cid, IEditController::iid, &object),
      kResultOk);
  opened.plugin = static_cast<IEditController*>(object);
  opened.view = opened.plugin->createView("editor");
  ASSERT_NE(opened.view, nullptr);
  opened.parent =
      CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW, 0, 0, 1200,
                      800, nullptr, nullptr, nullptr, nullptr);
  ASSERT_EQ(opened.view->isPlatformTypeSupported("HWND"), kResultTrue);
  ASSERT_EQ(opened.view->attached(opened.parent, "HWND"), kResultOk);
}

std::wstring modulePath() {
  return fake::moduleFolder(fake::Layout::bundle) + L"\\Tarvi Spindrel.vst3";
}

TEST(BundleEditor, OpensThePageFolderOfItsBundle) {
  // The test holds the fake itself, so that its message window outlives
  // the editor's use of it; the module then loads this same library.
  const HMODULE fakeLoader = LoadLibraryW(fake::fakeLoaderPath().c_str());
  ASSERT_NE(fakeLoader, nullptr);
  fake::Control* control = fake::connectFakeWebView2(fakeLoader);
  ASSERT_NE(control, nullptr);
  control->reset();

  tarvi::host::Module module;
  std::string error;
  ASSERT_TRUE(module.load(modulePath(), error)) << error;
  Opened opened;
  openEditor(module, opened);
  if (HasFatalFailure()) return;
  IPlugView* view = opened.view;
  fake::pumpMessages();

  const auto mapping =
      fake::callsNamed(*control, "SetVirtualHostNameToFolderMapping");
  ASSERT_EQ(mapping.size(), 1u);
  const std::wstring host = mapping[0].text.value_or(L"");
  EXPECT_TRUE(samePath(
      mapping[0].text2.value_or(L""),
      fake::contentsFolder(fake::Layout::bundle) + L"\\Resources\\ui"));
  EXPECT_EQ(mapping[0].number, fake::accessDenyCors);
  const auto navigate = fake::callsNamed(*control, "Navigate");
  ASSERT_EQ(navigate.size(), 1u);
  EXPECT_EQ(navigate[0].text,
            L"https://" + host + L"/index.html?native=1&v=1.9.0");
  EXPECT_TRUE(fake::callsNamed(*control, "unexpected slot").empty());

  EXPECT_EQ(view->removed(), kResultOk);
  EXPECT_EQ(view->release(), 0u);
  for (const void* object : control->controllers)
    EXPECT_EQ(control->refs(object), 0);
  EXPECT_EQ(control->registeredHandlers(), 0);
  opened.plugin->release();
  opened.factory->release();
  DestroyWindow(opened.parent);
  module.unload();
  FreeLibrary(fakeLoader);
}

// Hosts close an editor this early when a user opens and at once closes it,
// or closes the project. The fake delivers each completion later from its
// own window procedure, and nothing but the module holds it: the editor that
// dies inside the completion must leave the loader's code mapped and its
// apartment entered until the completion has returned.
enum class Pending { environment, controller };

bool inAnApartment() {
  APTTYPE type;
  APTTYPEQUALIFIER qualifier;
  return SUCCEEDED(CoGetApartmentType(&type, &qualifier));
}

HMODULE loadedFake() {
  return GetModuleHandleW(fake::fakeLoaderPath().c_str());
}

void closeWhilePendingAndUnload(Pending pending) {
  ASSERT_EQ(loadedFake(), nullptr) << "nothing else holds the runtime";
  ASSERT_FALSE(inAnApartment());
  tarvi::host::Module module;
  std::string error;
  ASSERT_TRUE(module.load(modulePath(), error)) << error;
  Opened opened;
  openEditor(module, opened);
  if (::testing::Test::HasFatalFailure()) return;

  fake::Control* control = fake::connectFakeWebView2(loadedFake());
  ASSERT_NE(control, nullptr) << "the editor loads the runtime beside it";
  ASSERT_EQ(control->pendingCompletions(), 1);
  if (pending == Pending::controller) {
    ASSERT_TRUE(control->deliverNext());
    ASSERT_EQ(fake::callsNamed(*control, "CreateCoreWebView2Controller").size(),
              1u);
  }
  opened.view->removed();
  EXPECT_EQ(opened.view->release(), 1u) << "the pending request keeps the view";

  // The completion drops the view's last reference from inside the runtime.
  fake::pumpMessages();
  EXPECT_EQ(control->pendingCompletions(), 0);
  EXPECT_TRUE(
      fake::callsNamed(*control, "apartment left inside a completion").empty());
  EXPECT_EQ(opened.plugin->addRef(), 2u) << "the view let go of the plug-in";
  EXPECT_EQ(opened.plugin->release(), 1u);

  EXPECT_EQ(opened.plugin->release(), 0u);
  opened.factory->release();
  DestroyWindow(opened.parent);
  module.unload();
  EXPECT_EQ(loadedFake(), nullptr) << "the runtime goes with the module";
  EXPECT_FALSE(inAnApartment()) << "the apartment was left at the unload";
}

TEST(BundleEditor, ClosedWhileStartUpIsPendingThenUnloadedLeavesNoTrace) {
  for (int cycle = 1; cycle <= 3; ++cycle) {
    for (const Pending pending : {Pending::environment, Pending::controller}) {
      SCOPED_TRACE(std::string("cycle ") + std::to_string(cycle) +
                   (pending == Pending::environment ? ", environment pending"
                                                    : ", controller pending"));
      closeWhilePendingAndUnload(pending);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

}  // namespace
