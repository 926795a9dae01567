// Start-up: COM, the WebView2 loader and the browser's user-data folder,
// then asynchronously the environment and the controller, whose set-up maps
// the page folder onto the virtual host, navigates to the page and starts
// the tick; and the navigation guard and check registered on the way.
#include <shlobj.h>

#include <filesystem>
#include <new>
#include <string>
#include <system_error>

#include "core/module.h"
#include "editor/editor.h"
#include "editor/handler.h"
#include "editor/module_holds.h"

namespace tarvi {

namespace {

constexpr DWORD moduleNameCapacity = 32768;
constexpr wchar_t loaderName[] = L"WebView2Loader.dll";
constexpr char loaderExport[] = "CreateCoreWebView2EnvironmentWithOptions";

// The plug-in module's own file name; empty when Windows gives none.
std::filesystem::path moduleFile() {
  std::wstring name(moduleNameCapacity, L'\0');
  const DWORD length =
      GetModuleFileNameW(module, name.data(), moduleNameCapacity);
  name.resize(length < moduleNameCapacity ? length : moduleNameCapacity);
  return name;
}

// The local application-data folder, or "." when the shell gives none,
// joined with the plug-in's own folders; created when missing, though the
// start-up goes on with the path whether or not that works.
std::filesystem::path userDataFolder() {
  PWSTR known = nullptr;
  SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &known);
  std::filesystem::path folder;
  try {
    folder = known != nullptr ? known : L".";
  } catch (const std::bad_alloc&) {
    CoTaskMemFree(known);
    throw;
  }
  CoTaskMemFree(known);
  folder /= L"Quillmoor";
  folder /= L"Spindrel";
  folder /= L"WebView2-v1.9.0";
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  return folder;
}

// The navigation guard: only the virtual host's own https pages may load.
HRESULT guardNavigation(
    ICoreWebView2NavigationStartingEventArgs* args) noexcept {
  LPWSTR uri = nullptr;
  args->get_Uri(&uri);
  if (!onPageOrigin(uri)) args->put_Cancel(TRUE);
  CoTaskMemFree(uri);
  return S_OK;
}

}  // namespace

void Editor::boot() noexcept {
  const uint32 chain = ++bootCount;

  // A view attached again after removed keeps the apartment it entered, so
  // that the destructor's single exit balances it; the loader library is the
  // one the module holds for all of its editors.
  if (!comInitialized) {
    const HRESULT entered = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    comInitialized = SUCCEEDED(entered);
    if (FAILED(entered) && entered != RPC_E_CHANGED_MODE) {
      setStatus(statusText::noApartment);
      return;
    }
  }

  try {
    if (loader == nullptr) {
      const std::filesystem::path loaderPath =
          moduleFile().parent_path() / loaderName;
      loader = holdLoader(loaderPath.c_str());
      if (loader == nullptr) {
        setStatus(statusText::noLoader);
        return;
      }
    }
    const auto createEnvironment =
        reinterpret_cast<CreateCoreWebView2EnvironmentWithOptionsFunction>(
            reinterpret_cast<void (*)()>(GetProcAddress(loader, loaderExport)));
    if (createEnvironment == nullptr) {
      setStatus(statusText::noExport);
      return;
    }
    const std::filesystem::path dataFolder = userDataFolder();

    // The environment request holds a reference on the view until its
    // completion has run.
    auto* handler = EnvironmentCompletedHandler::make(
        [this, chain](HRESULT result,
                      ICoreWebView2Environment* environment) noexcept {
          environmentCompleted(chain, result, environment);
          return S_OK;
        });
    if (handler == nullptr) {
      setStatus(statusText::outOfMemory);
      return;
    }
    refCount.fetch_add(1);
    const HRESULT requested =
        createEnvironment(nullptr, dataFolder.c_str(), nullptr, handler);
    handler->Release();
    if (FAILED(requested)) {
      setStatus(statusText::environmentRefused);
      release();
    }
  } catch (const std::bad_alloc&) {
    setStatus(statusText::outOfMemory);
  }
}

void Editor::environmentCompleted(
    uint32 chain, HRESULT result,
    ICoreWebView2Environment* environment) noexcept {
  const bool current = window != nullptr && chain == bootCount;
  if (SUCCEEDED(result) && environment != nullptr) {
    if (current) {
      auto* handler = ControllerCompletedHandler::make(
          [this, chain](HRESULT created,
                        ICoreWebView2Controller* made) noexcept {
            controllerCompleted(chain, created, made);
            return S_OK;
          });
      if (handler == nullptr) {
        setStatus(statusText::outOfMemory);
      } else {
        refCount.fetch_add(1);
        const HRESULT requested =
            environment->CreateCoreWebView2Controller(window, handler);
        handler->Release();
        if (FAILED(requested)) release();
      }
    }
  } else if (current) {
    setStatus(statusText::noEnvironment);
  }
  // The reference of the environment request; the view may go with it.
  release();
}

void Editor::controllerCompleted(uint32 chain, HRESULT result,
                                 ICoreWebView2Controller* created) noexcept {
  const bool current = window != nullptr && chain == bootCount;
  if (SUCCEEDED(result) && created != nullptr) {
    if (current) initController(created);
  } else if (current) {
    setStatus(statusText::noController);
  }
  // The reference of the controller request; the view may go with it.
  release();
}

void Editor::initController(ICoreWebView2Controller* created) noexcept {
  if (window == nullptr) return;
  controller = created;
  controller->AddRef();
  controller->get_CoreWebView2(&webview);
  if (webview == nullptr) {
    // Every later step needs the web view: a controller without one is of
    // no use and is let go at once.
    controller->Close();
    controller->Release();
    controller = nullptr;
    setStatus(statusText::noController);
    return;
  }
  fitController();

  ICoreWebView2Settings* settings = nullptr;
  if (SUCCEEDED(webview->get_Settings(&settings)) && settings != nullptr) {
    settings->put_IsStatusBarEnabled(FALSE);
    settings->put_AreDefaultContextMenusEnabled(FALSE);
    settings->put_IsZoomControlEnabled(FALSE);
    settings->put_AreDevToolsEnabled(FALSE);
    settings->Release();
  }

  auto* onMessage = WebMessageReceivedHandler::make(
      [this](ICoreWebView2*,
             ICoreWebView2WebMessageReceivedEventArgs* args) noexcept {
        // The host may close the editor from inside an edit that the page
        // made; it goes only once the command is done with.
        addRef();
        receive(args);
        release();
        return S_OK;
      });
  auto* onNavigation = NavigationStartingHandler::make(
      [](ICoreWebView2*,
         ICoreWebView2NavigationStartingEventArgs* args) noexcept {
        return guardNavigation(args);
      });
  auto* onLoaded = NavigationCompletedHandler::make(
      [this](ICoreWebView2*,
             ICoreWebView2NavigationCompletedEventArgs* args) noexcept {
        BOOL success = FALSE;
        args->get_IsSuccess(&success);
        if (!success) setStatus(statusText::loadFailed);
        return S_OK;
      });
  if (onMessage == nullptr || onNavigation == nullptr || onLoaded == nullptr) {
    // Without its guard the page must not be shown.
    if (onMessage != nullptr) onMessage->Release();
    if (onNavigation != nullptr) onNavigation->Release();
    if (onLoaded != nullptr) onLoaded->Release();
    setStatus(statusText::outOfMemory);
    return;
  }
  webview->add_WebMessageReceived(onMessage, &webMessageReceivedToken);
  onMessage->Release();
  webview->add_NavigationStarting(onNavigation, &navigationStartingToken);
  onNavigation->Release();
  webview->add_NavigationCompleted(onLoaded, &navigationCompletedToken);
  onLoaded->Release();

  std::filesystem::path pageFolder;
  try {
    pageFolder =
        moduleFile().parent_path().parent_path() / L"Resources" / L"ui";
  } catch (const std::bad_alloc&) {
    setStatus(statusText::outOfMemory);
    return;
  }

  ICoreWebView2_3* webview3 = nullptr;
  if (FAILED(webview->QueryInterface(IID_ICoreWebView2_3,
                                     reinterpret_cast<void**>(&webview3))) ||
      webview3 == nullptr) {
    setStatus(statusText::noWebView3);
    return;
  }
  webview3->SetVirtualHostNameToFolderMapping(
      virtualHostName, pageFolder.c_str(),
      COREWEBVIEW2_HOST_RESOURCE_ACCESS_KIND_DENY_CORS);
  webview3->Release();
  webview->Navigate(startUrl);
  SetTimer(window, tickTimer, tickMilliseconds, nullptr);
}

}  // namespace tarvi
