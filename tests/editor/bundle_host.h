// A host of the built plug-in module for the tests of its editor: it loads
// the module by path from the test copy of the bundle, where the fake
// WebView2 runtime lies beside it, makes the plug-in with a recording
// component handler and opens its editor on a window of its own. And what a
// host can see of the outcome: the plug-in's references through its
// component handler, the runtime's objects through the fake, the module and
// the runtime among the loaded libraries, and the thread's depth in COM.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/editor/fake_webview2/apartment.h"
#include "tests/editor/fake_webview2/control.h"
#include "tests/editor/fake_webview2/layout.h"
#include "tools/hostkit/component_handler.h"
#include "tools/hostkit/module_loader.h"
#include "vst3/controller.h"
#include "vst3/factory.h"
#include "vst3/view.h"

namespace fake {

inline std::wstring modulePath() {
  return moduleFolder(Layout::bundle) + L"\\Tarvi Spindrel.vst3";
}

// The module and the fake runtime, when loaded; null when not.
inline HMODULE loadedModule() { return GetModuleHandleW(modulePath().c_str()); }
inline HMODULE loadedFake() {
  return GetModuleHandleW(fakeLoaderPath().c_str());
}

// The faults that the fake records when the editor misuses it.
inline void expectNoFaultRecorded(const Control& control) {
  for (const char* fault :
       {"unexpected slot", "call on a destroyed object",
        "handler refuses its interface", "null handler", "unknown token",
        "apartment left inside a callback"})
    for (const Call& call : callsNamed(control, fault)) {
      const std::wstring text = call.text.value_or(L"");
      ADD_FAILURE() << fault << ": " << std::string(text.begin(), text.end());
    }
}

// Every controller, web view and settings object let go to the end, no
// handler registered, and every callback object released by the runtime
// for the last time.
inline void expectRuntimeLetGo(Control& control) {
  for (const std::vector<const void*>* objects :
       {&control.controllers, &control.webViews, &control.settings})
    for (const void* object : *objects)
      EXPECT_EQ(control.refs(object), 0) << "a runtime object was kept";
  EXPECT_EQ(control.registeredHandlers(), 0);
  for (const Call& call : callsNamed(control, "handler released"))
    EXPECT_EQ(call.number, 0) << "a handler outlived the runtime's reference";
  // An object let go while its own call runs may hold itself until then.
  for (const Call& call :
       callsNamed(control, "handler released inside its call"))
    EXPECT_LE(call.number, 1) << "a handler outlived its own call";
}

// Once the messages have run: no fault recorded and the runtime let go.
inline void expectRuntimeClean(Control& control) {
  pumpMessages();
  expectNoFaultRecorded(control);
  expectRuntimeLetGo(control);
}

// The host side of one plug-in of the built module and its editor view.
struct BundleHost {
  tarvi::host::Module module;
  Steinberg::IPluginFactory* factory = nullptr;
  Steinberg::Vst::IEditController* plugin = nullptr;
  Steinberg::IPlugView* view = nullptr;
  HWND parent = nullptr;
  // The plug-in holds one reference on it while it lives.
  tarvi::host::RecordingComponentHandler handler;

  // Loads the module and makes the plug-in with its component handler.
  void load() {
    std::string error;
    ASSERT_TRUE(module.load(modulePath(), error)) << error;
    factory = module.createFactory();
    ASSERT_NE(factory, nullptr);
    Steinberg::PClassInfo info{};
    ASSERT_EQ(factory->getClassInfo(0, &info), Steinberg::kResultOk);
    void* object = nullptr;
    ASSERT_EQ(factory->createInstance(
                  info.cid, Steinberg::Vst::IEditController::iid, &object),
              Steinberg::kResultOk);
    plugin = static_cast<Steinberg::Vst::IEditController*>(object);
    ASSERT_EQ(plugin->setComponentHandler(&handler), Steinberg::kResultOk);
  }

  // A new top-level window of the host's, for the view to attach to.
  static HWND makeParent() {
    return CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW, 0, 0,
                           1200, 800, nullptr, nullptr, nullptr, nullptr);
  }

  // Creates the editor view and attaches it; WebView2's completions are
  // left queued.
  void openEditor() {
    view = plugin->createView("editor");
    ASSERT_NE(view, nullptr);
    parent = makeParent();
    ASSERT_NE(parent, nullptr);
    ASSERT_EQ(view->isPlatformTypeSupported("HWND"), Steinberg::kResultTrue);
    ASSERT_EQ(view->attached(parent, "HWND"), Steinberg::kResultOk);
  }

  // The host's close of the view: removed, then its one reference released.
  void closeEditor() {
    if (view == nullptr) return;
    view->removed();
    view->release();
    view = nullptr;
  }

  // Loads the module and opens the editor; the runtime that the editor
  // loaded, or null with the failure recorded.
  Control* open() {
    load();
    if (::testing::Test::HasFatalFailure()) return nullptr;
    openEditor();
    if (::testing::Test::HasFatalFailure()) return nullptr;
    Control* control = connectFakeWebView2(loadedFake());
    EXPECT_NE(control, nullptr) << "the editor loads the runtime beside it";
    return control;
  }

  // The host lets go of the plug-in and unloads the module with ExitDll:
  // the plug-in, the module and the runtime all go.
  void releaseAndUnload() {
    releasePlugin();
    EXPECT_TRUE(pluginDestroyed());
    module.unload();
    EXPECT_EQ(loadedModule(), nullptr);
    EXPECT_EQ(loadedFake(), nullptr);
  }

  // The host loads the module once more, opens nothing and unloads it with
  // ExitDll: what the module kept after an earlier unload goes now.
  void loadAgainAndUnload() {
    load();
    if (::testing::Test::HasFatalFailure()) return;
    releasePlugin();
    module.unload();
  }

  // The plug-in and the factory released, the host's window destroyed.
  void releasePlugin() {
    if (plugin != nullptr) plugin->release();
    plugin = nullptr;
    if (factory != nullptr) factory->release();
    factory = nullptr;
    if (parent != nullptr) DestroyWindow(parent);
    parent = nullptr;
  }

  // Whether the plug-in object is gone: it let go of its component handler.
  bool pluginDestroyed() const { return handler.refCount == 1; }
};

}  // namespace fake
