// A host that closes the editor before WebView2 has answered, then lets go of
// the plug-in and unloads the module, as hosts do when a user opens and at
// once closes the editor, or closes the project. The fake runtime beside the
// built module delivers each completion later from its own window procedure,
// and nothing but the module holds it: the editor that dies inside the
// completion must leave the loader's code mapped and its apartment entered
// until the completion has returned.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/editor/fake_webview2/control.h"
#include "tests/editor/fake_webview2/layout.h"
#include "tools/hostkit/module_loader.h"
#include "vst3/controller.h"
#include "vst3/factory.h"
#include "vst3/view.h"

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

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
  ASSERT_TRUE(module.load(
      fake::moduleFolder(fake::Layout::bundle) + L"\\Tarvi Spindrel.vst3",
      error))
      << error;
  IPluginFactory* factory = module.createFactory();
  ASSERT_NE(factory, nullptr);
  PClassInfo info{};
  ASSERT_EQ(factory->getClassInfo(0, &info), kResultOk);
  void* object = nullptr;
  ASSERT_EQ(factory->createInstance(info.cid, IEditController::iid, &object),
            kResultOk);
  auto* plugin = static_cast<IEditController*>(object);
  IPlugView* view = plugin->createView("editor");
  ASSERT_NE(view, nullptr);
  HWND parent =
      CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW, 0, 0, 1200,
                      800, nullptr, nullptr, nullptr, nullptr);
  ASSERT_EQ(view->attached(parent, "HWND"), kResultOk);

  fake::Control* control = fake::connectFakeWebView2(loadedFake());
  ASSERT_NE(control, nullptr) << "the editor loads the runtime beside it";
  ASSERT_EQ(control->pendingCompletions(), 1);
  if (pending == Pending::controller) {
    ASSERT_TRUE(control->deliverNext());
    ASSERT_EQ(fake::callsNamed(*control, "CreateCoreWebView2Controller").size(),
              1u);
  }
  view->removed();
  EXPECT_EQ(view->release(), 1u) << "the pending request keeps the view";

  // The completion drops the view's last reference from inside the runtime.
  fake::pumpMessages();
  EXPECT_EQ(control->pendingCompletions(), 0);
  EXPECT_TRUE(
      fake::callsNamed(*control, "apartment left inside a completion").empty());
  EXPECT_EQ(plugin->addRef(), 2u) << "the view let go of the plug-in";
  EXPECT_EQ(plugin->release(), 1u);

  EXPECT_EQ(plugin->release(), 0u);
  factory->release();
  DestroyWindow(parent);
  module.unload();
  EXPECT_EQ(loadedFake(), nullptr) << "the runtime goes with the module";
  EXPECT_FALSE(inAnApartment()) << "the apartment was left at the unload";
}

TEST(EditorUnload, ClosingWhileStartUpIsPendingThenUnloadingLeavesNoTrace) {
  for (int cycle = 1; cycle <= 3; ++cycle) {
    for (const Pending pending : {Pending::environment, Pending::controller}) {
      SCOPED_TRACE(std::string("cycle ") + std::to_string(cycle) +
                   (pending == Pending::environment ? ", environment pending"
                                                    : ", controller pending"));
      closeWhilePendingAndUnload(pending);
      if (HasFatalFailure()) return;
    }
  }
}

}  // namespace
