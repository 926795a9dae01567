// The built plug-in module, loaded by path from a copy of the bundle the
// way a host loads it, opens its editor on the fake WebView2 runtime that
// lies beside it: the loader is found beside the module and the page folder
// inside the bundle.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/editor/fake_webview2/control.h"
#include "tests/editor/fake_webview2/layout.h"
#include "tests/editor/fake_webview2/slots.h"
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

TEST(BundleEditor, OpensThePageFolderOfItsBundle) {
  // The test holds the fake itself, so that its message window outlives
  // the editor's use of it; the module then loads this same library.
  const HMODULE fakeLoader = LoadLibraryW(fake::fakeLoaderPath().c_str());
  ASSERT_NE(fakeLoader, nullptr);
  fake::Control* control = fake::connectFakeWebView2(fakeLoader);
  ASSERT_NE(control, nullptr);
  control->reset();

  const std::wstring modulePath =
      fake::moduleFolder(fake::Layout::bundle) + L"\\Tarvi Spindrel.vst3";
  const HMODULE module = LoadLibraryW(modulePath.c_str());
  ASSERT_NE(module, nullptr);
  const auto getFactory = reinterpret_cast<GetFactoryProc>(
      reinterpret_cast<void (*)()>(GetProcAddress(module, "GetPluginFactory")));
  ASSERT_NE(getFactory, nullptr);
  IPluginFactory* factory = getFactory();
  ASSERT_NE(factory, nullptr);
  PClassInfo info{};
  ASSERT_EQ(factory->getClassInfo(0, &info), kResultOk);
  void* object = nullptr;
  ASSERT_EQ(factory->createInstance(info.cid, IEditController::iid, &object),
            kResultOk);
  auto* controller = static_cast<IEditController*>(object);
  IPlugView* view = controller->createView("editor");
  ASSERT_NE(view, nullptr);

  HWND parent =
      CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW, 0, 0, 1200,
                      800, nullptr, nullptr, nullptr, nullptr);
  ASSERT_EQ(view->isPlatformTypeSupported("HWND"), kResultTrue);
  ASSERT_EQ(view->attached(parent, "HWND"), kResultOk);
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
  controller->release();
  factory->release();
  DestroyWindow(parent);
  FreeLibrary(module);
}

}  // namespace
