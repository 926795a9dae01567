// The editor's start-up against the fake WebView2 runtime: the chain from
// COM entry to the timer, every failure of it with its status text, the
// lifetime of the view across pending requests, and the navigation guard
// and check.
#include <windows.h>

#include <shlobj.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "editor/module_holds.h"
#include "tests/editor/fake_webview2/editor_fixture.h"
#include "tests/editor/fake_webview2/slots.h"

namespace {

using fake::EditorTest;
using fake::Layout;
using Steinberg::kResultOk;
namespace status = fake::status;

// 32768 wide characters is the longest extended-length path. GetFullPathNameW returns the length
// without the terminator, which the resize keeps; if the call fails it returns 0 and the result is
// empty.
std::wstring fullPath(const std::wstring& path) {
  std::wstring full(32768, L'\0');
  const DWORD length = GetFullPathNameW(
      path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  full.resize(length);
  return full;
}

// An absent path never matches. Both sides are made full paths and compared ordinally ignoring
// case (the TRUE argument), so relative and differently cased spellings of one path are equal.
bool samePath(const std::optional<std::wstring>& a, const std::wstring& b) {
  return a && CompareStringOrdinal(fullPath(*a).c_str(), -1,
                                   fullPath(b).c_str(), -1, TRUE) == CSTR_EQUAL;
}

bool isFolder(const std::wstring& path) {
  // A missing path yields INVALID_FILE_ATTRIBUTES and counts as not a folder, as does a file at
  // that path.
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::wstring localAppData() {
  wchar_t folder[MAX_PATH] = {};
  // Read from the environment, not through the known-folder call that the watch records and can
  // override. An unset variable leaves the buffer empty.
  GetEnvironmentVariableW(L"LOCALAPPDATA", folder, MAX_PATH);
  return folder;
}

// A fresh empty folder under the temporary folder, removed with its
// contents at the end of its scope.
class ScratchFolder {
 public:
  // The name joins the process ID with a per-process counter. Folders of test processes running
  // side by side differ, and so do successive scratch folders within one process.
  ScratchFolder() {
    wchar_t base[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, base);
    path = std::wstring(base) + L"tarvi-editor-" +
           std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::to_wstring(++counter);
    CreateDirectoryW(path.c_str(), nullptr);
  }
  ~ScratchFolder() { removeTree(path); }
  std::wstring path;

 private:
  // Depth first: files are deleted and subfolders emptied before RemoveDirectoryW, which removes
  // only empty folders.
  static void removeTree(const std::wstring& folder) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring name = found.cFileName;
        // "." and ".." name the folder itself and its parent; following them would recurse without
        // end or delete outside the tree.
        if (name == L"." || name == L"..") continue;
        const std::wstring child = folder + L"\\" + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
          removeTree(child);
        else
          DeleteFileW(child.c_str());
      } while (FindNextFileW(search, &found));
      FindClose(search);
    }
    RemoveDirectoryW(folder.c_str());
  }
  // Incremented in the constructor only, to make each scratch folder's name unique.
  static inline int counter = 0;
};

// The calls of the start-up that matter for its order.
std::vector<std::string> chainOrder(const fake::Control& control) {
  // Only these names are kept. AddRef, Release and QueryInterface interleave with them, and
  // keeping them would tie the expected order to reference-counting details.
  static const char* const steps[] = {
      "CreateCoreWebView2EnvironmentWithOptions",
      "CreateCoreWebView2Controller",
      "get_CoreWebView2",
      "put_Bounds",
      "get_Settings",
      "put_IsStatusBarEnabled",
      "put_AreDefaultContextMenusEnabled",
      "put_IsZoomControlEnabled",
      "put_AreDevToolsEnabled",
      "add_WebMessageReceived",
      "add_NavigationStarting",
      "add_NavigationCompleted",
      "SetVirtualHostNameToFolderMapping",
      "Navigate",
  };
  std::vector<std::string> order;
  for (const fake::Call& call : control.calls)
    if (std::find(std::begin(steps), std::end(steps), call.method) !=
        std::end(steps))
      order.push_back(call.method);
  return order;
}

// Returns calls.size() when nothing matches, so a missing call orders after every call that was
// found. A null object matches any object; `from` skips earlier calls.
std::size_t indexOf(const fake::Control& control, const std::string& method,
                    const void* object = nullptr, std::size_t from = 0) {
  for (std::size_t i = from; i < control.calls.size(); ++i)
    if (control.calls[i].method == method &&
        (object == nullptr || control.calls[i].object == object))
      return i;
  return control.calls.size();
}

TEST_F(EditorTest, StartUpChainMapsThePageAndNavigates) {
  ASSERT_EQ(attach(), kResultOk);
  tarvi::Editor* e = editor();
  ASSERT_NE(e->window, nullptr);
  EXPECT_EQ(GetParent(e->window), parent);

  // COM on this thread, then the loader beside the module.
  ASSERT_EQ(watch->coInitializeCalls.size(), 1u);
  // The editor must enter a single-threaded apartment with a null reserved argument; the fake
  // runtime's callbacks are delivered through window messages on this thread.
  EXPECT_EQ(watch->coInitializeCalls[0].reserved, nullptr);
  EXPECT_EQ(watch->coInitializeCalls[0].mode,
            static_cast<DWORD>(COINIT_APARTMENTTHREADED));
  EXPECT_TRUE(e->comInitialized);
  ASSERT_EQ(watch->loads.size(), 1u);
  const fake::WindowsWatch::Load& load = watch->loads[0];
  EXPECT_TRUE(samePath(load.path, fake::fakeLoaderPath())) << load.path.size();
  EXPECT_EQ(load.file, nullptr);
  // Searching the DLL's own load folder and then the default folders, with a full path, finds the
  // loader beside the module and not on the process's search path.
  EXPECT_EQ(load.flags, static_cast<DWORD>(LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR |
                                           LOAD_LIBRARY_SEARCH_DEFAULT_DIRS));
  // The handle kept is the same module as the fake loader the fixture already maps, not a second
  // copy.
  EXPECT_EQ(e->loader, GetModuleHandleW(fake::fakeLoaderPath().c_str()));

  // The user-data folder under the local application data, created.
  ASSERT_EQ(watch->knownFolderCalls.size(), 1u);
  const fake::WindowsWatch::KnownFolder& known = watch->knownFolderCalls[0];
  // Flags 0 and a null token ask for the current user's folder with no extra options.
  EXPECT_TRUE(IsEqualGUID(known.id, FOLDERID_LocalAppData));
  EXPECT_EQ(known.flags, 0u);
  EXPECT_EQ(known.token, nullptr);
  const std::wstring userData =
      localAppData() + L"\\Quillmoor\\Spindrel\\WebView2-v1.9.0";
  const auto exported =
      fake::callsNamed(*control, "CreateCoreWebView2EnvironmentWithOptions");
  ASSERT_EQ(exported.size(), 1u);
  // An absent text means a null browser folder was passed; options, recorded as `number`, are null
  // too.
  EXPECT_FALSE(exported[0].text.has_value()) << "browser folder";
  EXPECT_TRUE(samePath(exported[0].text2, userData));
  EXPECT_EQ(exported[0].number, 0) << "environment options";
  // The editor creates the whole user-data path before handing it to the runtime.
  EXPECT_TRUE(isFolder(userData));

  // The controller on the editor's window, then the order of the set-up.
  const auto requests =
      fake::callsNamed(*control, "CreateCoreWebView2Controller");
  ASSERT_EQ(requests.size(), 1u);
  // The controller is requested on the editor's own child window, whose handle the fake records as
  // a number.
  EXPECT_EQ(requests[0].number, reinterpret_cast<long long>(e->window));
  EXPECT_EQ(chainOrder(*control),
            (std::vector<std::string>{
                "CreateCoreWebView2EnvironmentWithOptions",
                "CreateCoreWebView2Controller", "get_CoreWebView2",
                "put_Bounds", "get_Settings", "put_IsStatusBarEnabled",
                "put_AreDefaultContextMenusEnabled", "put_IsZoomControlEnabled",
                "put_AreDevToolsEnabled", "add_WebMessageReceived",
                "add_NavigationStarting", "add_NavigationCompleted",
                "SetVirtualHostNameToFolderMapping", "Navigate"}));
  ASSERT_EQ(control->controllers.size(), 1u);
  const void* controller = control->controllers[0];
  const void* webView = control->webViews[0];
  // The editor takes its own reference on the controller before it asks for the web view. That
  // reference is the one the final refs(controller) of 1 accounts for.
  EXPECT_LT(indexOf(*control, "AddRef", controller),
            indexOf(*control, "get_CoreWebView2"));
  EXPECT_EQ(static_cast<const void*>(e->controller), controller);
  EXPECT_EQ(static_cast<const void*>(e->webview), webView);
  EXPECT_EQ(control->refs(controller), 1);
  // After start-up the web view has two references and the settings object none beyond the
  // runtime's own. Any extra AddRef without Release would show here.
  EXPECT_EQ(control->refs(webView), 2) << "the controller's and the editor's";
  EXPECT_EQ(control->refs(control->settings[0]), 1) << "settings released";

  RECT client{};
  GetClientRect(e->window, &client);
  const RECT bounds = fake::callsNamed(*control, "put_Bounds")[0].rect;
  EXPECT_EQ(bounds.left, client.left);
  EXPECT_EQ(bounds.top, client.top);
  EXPECT_EQ(bounds.right, client.right);
  EXPECT_EQ(bounds.bottom, client.bottom);
  // The window's client area starts at 1140 by 760, and the controller's bounds are set to all of
  // it.
  EXPECT_EQ(client.right, 1140);
  EXPECT_EQ(client.bottom, 760);
  for (const char* setting :
       {"put_IsStatusBarEnabled", "put_AreDefaultContextMenusEnabled",
        "put_IsZoomControlEnabled", "put_AreDevToolsEnabled"})
    EXPECT_EQ(fake::callsNamed(*control, setting).at(0).number, FALSE)
        << setting;

  // Tokens, as the runtime issued them.
  EXPECT_EQ(e->webMessageReceivedToken.value,
            fake::callsNamed(*control, "add_WebMessageReceived")[0].number);
  EXPECT_EQ(e->navigationStartingToken.value,
            fake::callsNamed(*control, "add_NavigationStarting")[0].number);
  EXPECT_EQ(e->navigationCompletedToken.value,
            fake::callsNamed(*control, "add_NavigationCompleted")[0].number);
  EXPECT_EQ(control->registeredHandlers(), 3);

  // The page folder on a lower-case virtual host, then the start page.
  bool askedFor3 = false;
  // The folder mapping is reached only after the web view is queried for this interface
  // identifier. The NoWebView3 row shows what happens when that query fails.
  for (const fake::Call& call : fake::callsNamed(*control, "QueryInterface"))
    askedFor3 |= call.text == L"{A0D6DF20-3B92-416D-AA0C-437A9C727857}";
  EXPECT_TRUE(askedFor3);
  const auto mapping =
      fake::callsNamed(*control, "SetVirtualHostNameToFolderMapping");
  ASSERT_EQ(mapping.size(), 1u);
  const std::wstring host = mapping[0].text.value_or(L"");
  EXPECT_FALSE(host.empty());
  // The host name has no upper-case letter, slash or colon, so it forms a valid URL host. The
  // navigation guard below compares it case-sensitively and refuses the upper-case spelling.
  EXPECT_EQ(host.find_first_of(L"ABCDEFGHIJKLMNOPQRSTUVWXYZ/:"),
            std::wstring::npos);
  EXPECT_TRUE(samePath(mapping[0].text2, fake::contentsFolder(Layout::bundle) +
                                             L"\\Resources\\ui"));
  // The mapping's access kind must equal the fake's accessDenyCors value.
  EXPECT_EQ(mapping[0].number, fake::accessDenyCors);
  const auto navigate = fake::callsNamed(*control, "Navigate");
  ASSERT_EQ(navigate.size(), 1u);
  EXPECT_EQ(navigate[0].text,
            L"https://" + host + L"/index.html?native=1&v=1.9.0");

  // The 33 ms timer on the window, without a timer procedure.
  ASSERT_EQ(watch->timers.size(), 1u);
  EXPECT_EQ(watch->timers[0].window, e->window);
  EXPECT_EQ(watch->timers[0].id, 1u);
  EXPECT_EQ(watch->timers[0].elapse, 33u);
  EXPECT_EQ(watch->timers[0].procedure, nullptr);

  // A complete start-up leaves the status at starting; only the failures below replace it.
  EXPECT_EQ(statusText(), status::starting);
  // Each asynchronous request takes a reference on the editor and drops it when its completion
  // runs. After both have run, only the test's reference remains.
  EXPECT_EQ(e->refCount.load(), 1) << "both requests have ended";
}

TEST_F(EditorTest, RemovedUnhooksClosesAndReleases) {
  ASSERT_EQ(attach(), kResultOk);
  tarvi::Editor* e = editor();
  const HWND window = e->window;
  const void* controller = control->controllers.at(0);
  const void* webView = control->webViews.at(0);
  const long long tokens[] = {e->webMessageReceivedToken.value,
                              e->navigationStartingToken.value,
                              e->navigationCompletedToken.value};
  const HMODULE loader = e->loader;
  // Calls are counted from here, so only what removed() does is examined.
  const std::size_t before = control->calls.size();

  EXPECT_EQ(view->removed(), kResultOk);
  std::vector<std::pair<std::string, long long>> teardown;
  std::vector<const void*> released;
  for (std::size_t i = before; i < control->calls.size(); ++i) {
    const fake::Call& call = control->calls[i];
    // Keeps the three remove_ calls with their tokens and Close, in the order they were made.
    if (call.method.rfind("remove_", 0) == 0 || call.method == "Close")
      teardown.emplace_back(call.method, call.number);
    if (call.method == "Release") released.push_back(call.object);
  }
  // The handlers are unhooked with the tokens saved at registration, in registration order, before
  // the controller is closed.
  EXPECT_EQ(teardown, (std::vector<std::pair<std::string, long long>>{
                          {"remove_WebMessageReceived", tokens[0]},
                          {"remove_NavigationStarting", tokens[1]},
                          {"remove_NavigationCompleted", tokens[2]},
                          {"Close", 0}}));
  ASSERT_GE(released.size(), 2u);
  EXPECT_EQ(released[0], webView) << "the web view goes first";
  EXPECT_EQ(released[1], controller);
  // The web view is released after Close, not before it.
  EXPECT_GT(indexOf(*control, "Release", webView, before),
            indexOf(*control, "Close", nullptr, before));
  EXPECT_EQ(control->refs(controller), 0);
  EXPECT_EQ(control->refs(webView), 0);
  EXPECT_EQ(control->registeredHandlers(), 0);
  EXPECT_EQ(e->controller, nullptr);
  EXPECT_EQ(e->webview, nullptr);
  EXPECT_EQ(e->window, nullptr);
  EXPECT_FALSE(IsWindow(window));

  // The destructor leaves COM; the loader stays with the module, for later
  // editors, until the module is unloaded.
  const int leftBefore = watch->coUninitializeCalls;
  // Releasing the view's last reference runs the destructor, which leaves COM once. The loader is
  // freed only by releaseModuleHolds, which stands for the module's unload.
  releaseView();
  EXPECT_EQ(watch->coUninitializeCalls, leftBefore + 1);
  EXPECT_EQ(watch->freesOf(loader), 0);
  tarvi::releaseModuleHolds();
  EXPECT_EQ(watch->freesOf(loader), 1);
}

TEST_F(EditorTest, LaterEditorsReuseTheHeldLoader) {
  ASSERT_EQ(attach(), kResultOk);
  const HMODULE loader = editor()->loader;
  view->removed();
  releaseView();
  // A second editor made after the first is gone reuses the loader held for the module. It loads
  // nothing but still runs the whole chain, so there are two navigations.
  Steinberg::IPlugView* later = tarvi::createEditor(plugin);
  ASSERT_EQ(later->attached(parent, "HWND"), kResultOk);
  fake::pumpMessages();
  EXPECT_EQ(static_cast<tarvi::Editor*>(later)->loader, loader);
  EXPECT_EQ(watch->loads.size(), 1u) << "loaded once for both editors";
  EXPECT_EQ(fake::callsNamed(*control, "Navigate").size(), 2u);
  later->removed();
  EXPECT_EQ(later->release(), 0u);
}

// --- failures of the chain ---------------------------------------------

struct FailureRow {
  // Row fields: the module layout to load from, `arm` to set the fake's knobs or the watch's
  // answers before attach, and the status text expected. The rest record what the editor holds
  // afterwards, how many controller requests it made and whether it mapped, navigated and started
  // the timer.
  const char* name;
  Layout layout;
  std::function<void(fake::Knobs&, fake::WindowsWatch&)> arm;
  const std::wstring* status;
  bool holdsLoader;
  int controllerRequests;
  bool holdsController;
  bool navigates;  // mapping, navigation and timer
};

void PrintTo(const FailureRow& row, std::ostream* out) { *out << row.name; }

class StartUpFailure : public EditorTest,
                       public ::testing::WithParamInterface<FailureRow> {};

// attach succeeds whatever fails. Each failure shows only in the status text and in how far the
// chain got; refCount 1 shows every request dropped its reference on that path too.
TEST_P(StartUpFailure, EndsWithItsStatusText) {
  const FailureRow& row = GetParam();
  row.arm(control->knobs, *watch);
  ASSERT_EQ(attach(row.layout), kResultOk) << "failures never fail attached";
  tarvi::Editor* e = editor();
  EXPECT_EQ(statusText(), *row.status);
  EXPECT_EQ(e->loader != nullptr, row.holdsLoader);
  EXPECT_EQ(fake::callsNamed(*control, "CreateCoreWebView2Controller").size(),
            static_cast<std::size_t>(row.controllerRequests));
  EXPECT_EQ(e->controller != nullptr, row.holdsController);
  EXPECT_EQ(e->webview != nullptr, row.holdsController);
  const std::size_t navigations = row.navigates ? 1 : 0;
  EXPECT_EQ(
      fake::callsNamed(*control, "SetVirtualHostNameToFolderMapping").size(),
      navigations);
  EXPECT_EQ(fake::callsNamed(*control, "Navigate").size(), navigations);
  EXPECT_EQ(watch->timers.size(), navigations);
  EXPECT_EQ(e->refCount.load(), 1) << "every request's reference dropped";
}

// For rows whose layout alone causes the failure.
void none(fake::Knobs&, fake::WindowsWatch&) {}

const FailureRow failureRows[] = {
    {"ApartmentRefused", Layout::bundle,
     [](fake::Knobs&, fake::WindowsWatch& w) {
       // A refused apartment stops before the loader, so nothing further happens.
       w.coInitializeAnswer = E_OUTOFMEMORY;
     },
     &status::noApartment, false, 0, false, false},
    {"OtherApartment", Layout::bundle,
     [](fake::Knobs&, fake::WindowsWatch& w) {
       // RPC_E_CHANGED_MODE means the thread is already in another apartment model. The editor
       // goes on through the whole chain.
       w.coInitializeAnswer = RPC_E_CHANGED_MODE;
     },
     &status::starting, true, 1, true, true},
    {"NoLoader", Layout::noLoader, none, &status::noLoader, false, 0, false,
     false},
    {"NoExport", Layout::noExport, none, &status::noExport, true, 0, false,
     false},
    {"EnvironmentRefused", Layout::bundle,
     [](fake::Knobs& k, fake::WindowsWatch&) { k.exportResult = E_FAIL; },
     &status::environmentRefused, true, 0, false, false},
    {"EnvironmentFails", Layout::bundle,
     [](fake::Knobs& k, fake::WindowsWatch&) {
       // A failing result together with a null environment.
       k.environmentResult = E_FAIL;
       k.environmentNull = true;
     },
     &status::noEnvironment, true, 0, false, false},
    {"EnvironmentNull", Layout::bundle,
     [](fake::Knobs& k, fake::WindowsWatch&) { k.environmentNull = true; },
     &status::noEnvironment, true, 0, false, false},
    {"EnvironmentFailsWithObject", Layout::bundle,
     [](fake::Knobs& k, fake::WindowsWatch&) { k.environmentResult = E_ABORT; },
     &status::noEnvironment, true, 0, false, false},
    {"ControllerRequestRefused", Layout::bundle,
     [](fake::Knobs& k, fake::WindowsWatch&) {
       // A refused controller request still counts as one call to CreateCoreWebView2Controller,
       // but the status stays at starting.
       k.controllerRequestResult = E_FAIL;
     },
     &status::starting, true, 1, false, false},
    {"ControllerFails", Layout::bundle,
     [](fake::Knobs& k, fake::WindowsWatch&) {
       // A failing result together with a null controller; the next rows take each alone.
       k.controllerResult = E_FAIL;
       k.controllerNull = true;
     },
     &status::noController, true, 1, false, false},
    {"ControllerNull", Layout::bundle,
     [](fake::Knobs& k, fake::WindowsWatch&) { k.controllerNull = true; },
     &status::noController, true, 1, false, false},
    {"ControllerFailsWithObject", Layout::bundle,
     [](fake::Knobs& k, fake::WindowsWatch&) { k.controllerResult = E_ABORT; },
     &status::noController, true, 1, false, false},
    {"NoWebView3", Layout::bundle,
     [](fake::Knobs& k, fake::WindowsWatch&) { k.noWebView3 = true; },
     &status::noWebView3, true, 1, true, false},
    {"NoSettings", Layout::bundle,
     [](fake::Knobs& k, fake::WindowsWatch&) { k.settingsResult = E_FAIL; },
     &status::starting, true, 1, true, true},
};

INSTANTIATE_TEST_SUITE_P(Rows, StartUpFailure, ::testing::ValuesIn(failureRows),
                         [](const auto& info) {
                           return std::string(info.param.name);
                         });

// What each failure leaves behind beyond its status text.
TEST_F(EditorTest, RefusedApartmentStopsBeforeTheLoader) {
  // A failed CoInitializeEx must not be balanced, so destroying the editor calls CoUninitialize
  // zero times.
  watch->coInitializeAnswer = E_OUTOFMEMORY;
  attach();
  EXPECT_FALSE(editor()->comInitialized);
  EXPECT_TRUE(watch->loads.empty());
  EXPECT_TRUE(control->calls.empty());
  releaseView();
  EXPECT_EQ(watch->coUninitializeCalls, 0);
}

TEST_F(EditorTest, OtherApartmentGoesOnWithoutLeavingCom) {
  // RPC_E_CHANGED_MODE is not a success, so comInitialized stays false and the destructor does not
  // leave COM.
  watch->coInitializeAnswer = RPC_E_CHANGED_MODE;
  attach();
  EXPECT_FALSE(editor()->comInitialized);
  releaseView();
  EXPECT_EQ(watch->coUninitializeCalls, 0);
}

TEST_F(EditorTest, ApartmentAlreadyEnteredIsLeftOnce) {
  // The test enters the apartment first, so the editor's call returns S_FALSE. S_FALSE still needs
  // its own CoUninitialize: the editor leaves once, then the test leaves its own.
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
  attach();
  ASSERT_EQ(watch->coInitializeCalls.size(), 2u);
  EXPECT_EQ(watch->coInitializeCalls[1].answer, S_FALSE);
  EXPECT_TRUE(editor()->comInitialized);
  EXPECT_EQ(fake::callsNamed(*control, "Navigate").size(), 1u);
  releaseView();
  EXPECT_EQ(watch->coUninitializeCalls, 1);
  CoUninitialize();
}

TEST_F(EditorTest, MissingLoaderIsLookedForBesideTheModule) {
  // The editor looks for WebView2Loader.dll in the module's folder. When it is missing, no call
  // reaches the fake.
  attach(Layout::noLoader);
  ASSERT_EQ(watch->loads.size(), 1u);
  EXPECT_TRUE(
      samePath(watch->loads[0].path,
               fake::moduleFolder(Layout::noLoader) + L"\\WebView2Loader.dll"));
  EXPECT_EQ(editor()->loader, nullptr);
  EXPECT_TRUE(control->calls.empty());
  releaseView();
  // Only the hold on the module that the editor's code lies in, this
  // program, is let go, once: no loader was loaded.
  EXPECT_EQ(watch->frees, std::vector<HMODULE>{GetModuleHandleW(nullptr)});
}

// In this layout the loaded file lacks the export, and it is not the fake loader. It is still
// held, like a working loader, until releaseModuleHolds.
TEST_F(EditorTest, LoaderWithoutExportStaysLoadedUntilTheModuleUnloads) {
  attach(Layout::noExport);
  const HMODULE loader = editor()->loader;
  ASSERT_NE(loader, nullptr);
  EXPECT_NE(loader, GetModuleHandleW(fake::fakeLoaderPath().c_str()));
  view->removed();
  releaseView();
  EXPECT_EQ(watch->freesOf(loader), 0);
  tarvi::releaseModuleHolds();
  EXPECT_EQ(watch->freesOf(loader), 1);
}

TEST_F(EditorTest, RefusedEnvironmentRequestDropsItsReferenceAtOnce) {
  // attachOnly pumps no messages, so this shows the refusal handled synchronously. The reference
  // taken for the request is dropped at once and no completion is queued.
  control->knobs.exportResult = E_INVALIDARG;
  attachOnly();
  EXPECT_EQ(editor()->refCount.load(), 1);
  EXPECT_EQ(control->pendingCompletions(), 0);
  EXPECT_EQ(statusText(), status::environmentRefused);
}

TEST_F(EditorTest, NoWebView3KeepsControllerAndHandlersUntilRemoved) {
  // Without that interface the controller and the three handlers stay registered; removed() lets
  // them go.
  control->knobs.noWebView3 = true;
  attach();
  EXPECT_EQ(control->registeredHandlers(), 3);
  EXPECT_EQ(control->refs(control->controllers.at(0)), 1);
  view->removed();
  EXPECT_EQ(control->registeredHandlers(), 0);
  EXPECT_EQ(control->refs(control->controllers.at(0)), 0);
}

// A controller without a web view is of no use: it is closed and let go at
// once, and the status says the editor could not be made.
TEST_F(EditorTest, ControllerWithoutWebViewIsClosedAndLetGo) {
  control->knobs.noWebView = true;
  EXPECT_EQ(attach(), kResultOk);
  tarvi::Editor* e = editor();
  EXPECT_EQ(e->webview, nullptr);
  EXPECT_EQ(e->controller, nullptr);
  const void* made = control->controllers.at(0);
  EXPECT_EQ(fake::callsNamed(*control, "Close").size(), 1u);
  // Close comes before the controller's Release. The Release is searched for only after
  // get_CoreWebView2, so the reference the editor took in the completion is the one being dropped.
  EXPECT_LT(indexOf(*control, "Close", made),
            indexOf(*control, "Release", made,
                    indexOf(*control, "get_CoreWebView2")));
  EXPECT_EQ(control->refs(made), 0);
  EXPECT_EQ(statusText(), status::noController);
  EXPECT_TRUE(fake::callsNamed(*control, "get_Settings").empty());
  EXPECT_EQ(control->registeredHandlers(), 0);
  EXPECT_TRUE(fake::callsNamed(*control, "Navigate").empty());
  EXPECT_TRUE(watch->timers.empty());
  EXPECT_EQ(e->refCount.load(), 1);
}

// Once the controller is there, the view keeps it on the window's client
// area when the host or Windows resizes it, and gives it the focus only
// when the view gains it.
TEST_F(EditorTest, ControllerFollowsSizeAndFocus) {
  ASSERT_EQ(attach(), kResultOk);
  tarvi::Editor* e = editor();
  const std::size_t before = control->calls.size();
  auto callsSince = [&](const char* method) {
    std::vector<fake::Call> found;
    for (std::size_t i = before; i < control->calls.size(); ++i)
      if (control->calls[i].method == method)
        found.push_back(control->calls[i]);
    return found;
  };

  // onSize resizes the window, whose WM_SIZE fits the controller, and then
  // fits it once more itself: both times to the new client area.
  Steinberg::ViewRect sized{10, 20, 910, 620};
  // The rect 10,20 to 910,620 is 900 by 600. Resizing the window fits the controller through
  // WM_SIZE, then onSize fits it again: two put_Bounds calls, both with a client area starting at
  // 0,0.
  ASSERT_EQ(view->onSize(&sized), kResultOk);
  std::vector<fake::Call> bounds = callsSince("put_Bounds");
  EXPECT_EQ(bounds.size(), 2u);
  for (const fake::Call& call : bounds) {
    EXPECT_EQ(call.rect.left, 0);
    EXPECT_EQ(call.rect.top, 0);
    EXPECT_EQ(call.rect.right, 900);
    EXPECT_EQ(call.rect.bottom, 600);
  }

  // Windows resizes the window itself: WM_SIZE follows with the new area.
  SetWindowPos(e->window, nullptr, 0, 0, 640, 480, SWP_NOZORDER | SWP_NOMOVE);
  // A resize by Windows alone yields one more put_Bounds through WM_SIZE, the third since
  // `before`.
  bounds = callsSince("put_Bounds");
  ASSERT_EQ(bounds.size(), 3u);
  EXPECT_EQ(bounds.back().rect.right, 640);
  EXPECT_EQ(bounds.back().rect.bottom, 480);

  EXPECT_EQ(view->onFocus(false), kResultOk);
  EXPECT_TRUE(callsSince("MoveFocus").empty()) << "losing focus does nothing";
  EXPECT_EQ(view->onFocus(true), kResultOk);
  const std::vector<fake::Call> focus = callsSince("MoveFocus");
  ASSERT_EQ(focus.size(), 1u);
  // Reason 0 is the programmatic focus reason, on the one controller.
  EXPECT_EQ(focus[0].number, 0)
      << "COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC";
  EXPECT_EQ(focus[0].object, control->controllers.at(0));

  view->removed();
  const std::size_t afterRemoved = control->calls.size();
  // After removed() the controller is gone, so size and focus changes make no runtime calls.
  view->onSize(&sized);
  view->onFocus(true);
  EXPECT_EQ(control->calls.size(), afterRemoved) << "no controller, no calls";
}

// --- the user-data folder ------------------------------------------------

struct FolderRow {
  const char* name;
  // `real` uses the shell's local application data folder. `none` has the shell return no folder,
  // and the editor falls back to "." in the current folder. `blocked` puts a file where the first
  // folder of the path must be created.
  enum class Base { real, none, blocked } base;
};

class UserDataFolder : public EditorTest,
                       public ::testing::WithParamInterface<FolderRow> {};

TEST_P(UserDataFolder, IsRequestedWhateverTheShellGives) {
  ScratchFolder scratch;
  wchar_t previousFolder[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, previousFolder);
  std::wstring base;
  bool created = true;
  switch (GetParam().base) {
    case FolderRow::Base::real:
      base = localAppData();
      break;
    case FolderRow::Base::none:
      // "." is the current folder.
      watch->knownFolder = std::optional<std::wstring>{};
      // "." resolves against the current folder, so the test points that at the scratch folder and
      // restores it at the end.
      SetCurrentDirectoryW(scratch.path.c_str());
      base = scratch.path;
      break;
    case FolderRow::Base::blocked: {
      // A file where the first folder should be.
      const std::wstring file = scratch.path + L"\\Quillmoor";
      // Only the file's existence matters; the handle is closed at once.
      CloseHandle(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr,
                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
      watch->knownFolder = scratch.path;
      base = scratch.path;
      created = false;
      break;
    }
  }
  attach();
  const std::wstring expected =
      base + L"\\Quillmoor\\Spindrel\\WebView2-v1.9.0";
  const auto exported =
      fake::callsNamed(*control, "CreateCoreWebView2EnvironmentWithOptions");
  ASSERT_EQ(exported.size(), 1u);
  // In every case the runtime is given the expected path. When the folder could not be created,
  // the runtime gets it anyway and the page still loads.
  EXPECT_TRUE(samePath(exported[0].text2, expected));
  EXPECT_EQ(isFolder(expected), created);
  EXPECT_EQ(fake::callsNamed(*control, "Navigate").size(), 1u);
  ASSERT_EQ(watch->knownFolderCalls.size(), 1u);
  SetCurrentDirectoryW(previousFolder);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, UserDataFolder,
    ::testing::Values(FolderRow{"LocalAppData", FolderRow::Base::real},
                      FolderRow{"NoKnownFolder", FolderRow::Base::none},
                      FolderRow{"CannotBeCreated", FolderRow::Base::blocked}),
    [](const auto& info) { return std::string(info.param.name); });

// --- lifetime across pending requests ------------------------------------

TEST_F(EditorTest, ReleasedWhileEnvironmentIsPendingDiesInTheCompletion) {
  // attachOnly leaves the environment completion queued. After removed and release, the plug-in's
  // count of 2 shows the pending request still holds the view, which holds the plug-in.
  attachOnly();
  ASSERT_EQ(control->pendingCompletions(), 1);
  const HMODULE loader = editor()->loader;
  view->removed();
  releaseView();
  EXPECT_EQ(plugin->refCount.load(), 2) << "the request keeps the view";
  EXPECT_EQ(watch->freesOf(loader), 0);
  fake::pumpMessages();
  // The completion finds the view released, asks for no controller, and destroys the editor as it
  // drops the last reference.
  EXPECT_TRUE(
      fake::callsNamed(*control, "CreateCoreWebView2Controller").empty());
  EXPECT_EQ(plugin->refCount.load(), 1) << "destroyed by the completion";
  // The completion returns into the loader, which goes on in the apartment:
  // the apartment is left once the completion has returned (the fixture
  // fails a test whose editor leaves it inside), the loader stays until the
  // module is unloaded.
  EXPECT_TRUE(fake::pumpUntil([&] { return watch->coUninitializeCalls == 1; }));
  // The loader stays held after the editor dies; only releaseModuleHolds frees it, once.
  EXPECT_EQ(watch->freesOf(loader), 0);
  tarvi::releaseModuleHolds();
  EXPECT_EQ(watch->freesOf(loader), 1);
  EXPECT_EQ(watch->coUninitializeCalls, 1) << "left once";
}

TEST_F(EditorTest, ReleasedWhileControllerIsPendingDiesInTheCompletion) {
  attachOnly();
  ASSERT_TRUE(control->deliverNext());
  ASSERT_EQ(fake::callsNamed(*control, "CreateCoreWebView2Controller").size(),
            1u);
  view->removed();
  releaseView();
  EXPECT_EQ(plugin->refCount.load(), 2);
  // The controller completion runs after the view is gone. It neither stores nor keeps the
  // controller and asks for no web view, and its end releases the editor.
  ASSERT_TRUE(control->deliverNext());
  EXPECT_TRUE(fake::callsNamed(*control, "get_CoreWebView2").empty());
  EXPECT_EQ(control->refs(control->controllers.at(0)), 0) << "not stored";
  EXPECT_EQ(plugin->refCount.load(), 1);
}

TEST_F(EditorTest, RemovedBeforeControllerCompletesStoresNothing) {
  attachOnly();
  ASSERT_TRUE(control->deliverNext());
  view->removed();
  // Removed but not yet released: the controller completion keeps nothing and leaves the status as
  // it was.
  ASSERT_TRUE(control->deliverNext());
  EXPECT_EQ(editor()->controller, nullptr);
  EXPECT_EQ(control->refs(control->controllers.at(0)), 0);
  EXPECT_EQ(statusText(), status::starting);
  EXPECT_EQ(editor()->refCount.load(), 1);
}

TEST_F(EditorTest, RemovedBeforeFailedCompletionsLeavesTheStatus) {
  control->knobs.environmentResult = E_FAIL;
  control->knobs.environmentNull = true;
  attachOnly();
  // With the window gone there is nowhere to show the failure, so the status keeps its earlier
  // text.
  view->removed();
  fake::pumpMessages();
  EXPECT_EQ(statusText(), status::starting) << "no window, no status";
}

TEST_F(EditorTest, SecondAttachAfterRemovedStartsAgain) {
  ASSERT_EQ(attach(), kResultOk);
  const HWND first = editor()->window;
  view->removed();
  // A second attach builds a new window and asks for a new controller on it; the second controller
  // is the one stored.
  ASSERT_EQ(attach(), kResultOk);
  tarvi::Editor* e = editor();
  EXPECT_NE(e->window, nullptr);
  EXPECT_NE(e->window, first);
  const auto requests =
      fake::callsNamed(*control, "CreateCoreWebView2Controller");
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].number, reinterpret_cast<long long>(e->window));
  EXPECT_EQ(static_cast<const void*>(e->controller),
            control->controllers.at(1));
  EXPECT_EQ(fake::callsNamed(*control, "Navigate").size(), 2u);
  EXPECT_EQ(statusText(), status::starting);
  // The fixture then checks that loader and apartment are balanced.
}

TEST_F(EditorTest, StaleCompletionAfterSecondAttachDoesNothing) {
  attachOnly();
  view->removed();
  // attach pumps messages, so the first environment completion runs too. It belongs to the removed
  // attach and does nothing, leaving one controller request, for the second window.
  ASSERT_EQ(attach(), kResultOk);
  tarvi::Editor* e = editor();
  const auto requests =
      fake::callsNamed(*control, "CreateCoreWebView2Controller");
  ASSERT_EQ(requests.size(), 1u) << "one controller, for the second window";
  EXPECT_EQ(requests[0].number, reinterpret_cast<long long>(e->window));
  EXPECT_EQ(fake::callsNamed(*control, "Navigate").size(), 1u);
  EXPECT_EQ(e->refCount.load(), 1);
}

// A host that destroys its own window, and with it the editor's, before it
// calls removed, at each stage of the start-up: the editor forgets the dead
// handle, the chain goes no further, and removed still tears down.
class ParentDestroyedFirst : public EditorTest,
                             public ::testing::WithParamInterface<int> {};

TEST_P(ParentDestroyedFirst, EditorForgetsItsWindow) {
  // The number of completions delivered before the parent is destroyed: stages 0 to 2.
  const int completionsFirst = GetParam();
  attachOnly();
  for (int i = 0; i < completionsFirst; ++i)
    ASSERT_TRUE(control->deliverNext());
  const HWND window = editor()->window;
  ASSERT_NE(window, nullptr);
  // Destroying the parent destroys the editor's child window too, and the editor drops its handle.
  DestroyWindow(parent);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(editor()->window, nullptr);

  fake::pumpMessages();
  // The remaining completions go no further than they had got: a controller is requested only if
  // the environment arrived first, and a web view only if the controller did.
  EXPECT_EQ(fake::callsNamed(*control, "CreateCoreWebView2Controller").size(),
            completionsFirst >= 1 ? 1u : 0u);
  EXPECT_EQ(fake::callsNamed(*control, "get_CoreWebView2").size(),
            completionsFirst >= 2 ? 1u : 0u);
  EXPECT_EQ(statusText(), status::starting);
  EXPECT_EQ(view->removed(), kResultOk);
  EXPECT_EQ(editor()->controller, nullptr);
}

// 0: the environment is pending; 1: the controller is; 2: the page is up.
INSTANTIATE_TEST_SUITE_P(Stages, ParentDestroyedFirst,
                         ::testing::Values(0, 1, 2));

// --- the navigation guard and check ----------------------------------------

TEST_F(EditorTest, NavigationGuardAllowsOnlyThePageOrigin) {
  ASSERT_EQ(attach(), kResultOk);
  const std::wstring host = hostName();
  ASSERT_FALSE(host.empty());
  std::wstring upperHost = host;
  CharUpperBuffW(upperHost.data(), static_cast<DWORD>(upperHost.size()));
  struct Case {
    std::optional<std::wstring> uri;
    HRESULT result;
    bool allowed;
  };
  const Case cases[] = {
      {L"https://" + host + L"/", S_OK, true},
      {L"https://" + host + L"/index.html?native=1&v=1.9.0", S_OK, true},
      {L"https://" + host + L"/deeper/page.html#x", S_OK, true},
      {L"https://" + host + L"/a", E_FAIL, true},  // the pointer decides
      {L"https://" + host, S_OK, false},
      {L"https://" + upperHost + L"/", S_OK, false},
      {L"HTTPS://" + host + L"/", S_OK, false},
      {L"http://" + host + L"/", S_OK, false},
      {L"https://" + host + L":443/", S_OK, false},
      {L"https://" + host + L".example/", S_OK, false},
      {L"https://" + host + L"x/", S_OK, false},
      {L"https://x" + host + L"/", S_OK, false},
      {L"about:blank", S_OK, false},
      {L"", S_OK, false},
      {L"h", S_OK, false},
      {std::nullopt, S_OK, false},
      {std::nullopt, E_FAIL, false},
  };
  for (const Case& c : cases) {
    const std::wstring uri = c.uri.value_or(L"<null>");
    const std::string label(uri.begin(), uri.end());
    SCOPED_TRACE(label);
    const std::size_t strings = control->handedOut.size();
    const std::size_t frees = watch->taskMemFrees.size();
    // The fake hands out each URI string, and the editor must free each one exactly once with the
    // task allocator. expectEachFreedOnce checks this against the counts taken before the event.
    const fake::EventResult result = control->raiseNavigationStarting(
        c.uri ? c.uri->c_str() : nullptr, c.result);
    ASSERT_EQ(result.handlersInvoked, 1);
    // Refused navigations are cancelled with exactly one put_Cancel call; allowed ones are left
    // alone. The editor keeps exactly one reference on the arguments.
    EXPECT_EQ(result.cancelled, !c.allowed);
    EXPECT_EQ(result.cancelCalls, c.allowed ? 0 : 1);
    EXPECT_EQ(result.argumentRefs, 1);
    expectEachFreedOnce(control->handedOut, strings, frees);
  }
  EXPECT_EQ(statusText(), status::starting);
}

struct CompletionRow {
  const char* name;
  BOOL success;
  HRESULT result;
  const std::wstring* status;
};

class NavigationCheck : public EditorTest,
                        public ::testing::WithParamInterface<CompletionRow> {};

TEST_P(NavigationCheck, ReportsAPageThatFailedToLoad) {
  ASSERT_EQ(attach(), kResultOk);
  const CompletionRow& row = GetParam();
  EXPECT_EQ(control->raiseNavigationCompleted(row.success, row.result)
                .handlersInvoked,
            1);
  // A failed load sets loadFailed without navigating again, and a later successful completion does
  // not restore the earlier text.
  EXPECT_EQ(statusText(), *row.status);
  EXPECT_EQ(fake::callsNamed(*control, "Navigate").size(), 1u) << "no retry";
  // A later success leaves the text as it is.
  control->raiseNavigationCompleted(TRUE, S_OK);
  EXPECT_EQ(statusText(), *row.status);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, NavigationCheck,
    ::testing::Values(
        CompletionRow{"Success", TRUE, S_OK, &status::starting},
        CompletionRow{"Failure", FALSE, S_OK, &status::loadFailed},
        CompletionRow{"CallFails", TRUE, E_FAIL, &status::loadFailed}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
