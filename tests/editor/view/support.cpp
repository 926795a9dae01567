#include "tests/editor/view/support.h"

#include "core/module.h"

namespace {

// The tests link the plug-in's code without its DLL entry point; the module
// handle that the entry point would store names the test program instead.
const struct ModuleHandle {
  ModuleHandle() { tarvi::module = GetModuleHandleW(nullptr); }
} moduleHandle;

}  // namespace

namespace viewtest {

void pumpMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

HWND makeParent() {
  return CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW, 0, 0, 1400,
                         900, nullptr, nullptr, nullptr, nullptr);
}

void ViewTest::SetUp() {
  parent = makeParent();
  ASSERT_NE(parent, nullptr);
  plugin = new tarvi::Plugin;
  view = tarvi::createEditor(plugin);
  ASSERT_NE(view, nullptr);
  editor = static_cast<tarvi::Editor*>(view);
}

void ViewTest::TearDown() {
  if (view != nullptr) releaseView();
  pumpMessages();
  EXPECT_EQ(plugin->refCount.load(), 1) << "the view kept its plug-in";
  tarvi::releasePlugin(plugin);
  DestroyWindow(parent);
}

void ViewTest::releaseView() {
  view->removed();
  Steinberg::IPlugView* released = view;
  view = nullptr;
  editor = nullptr;
  EXPECT_EQ(released->release(), 0u);
}

}  // namespace viewtest
