// tarvi::Handler: the COM callback object behind every WebView2 completion
// and event. It implements one callback interface by forwarding Invoke to a
// stored callable, and lives exactly as long as references are held on it.
#pragma once

#include <unknwn.h>
#include <windows.h>

#include <atomic>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>

#include "editor/module_holds.h"
#include "webview2/webview2.h"

namespace tarvi {

template <typename Interface, typename... Arguments>
class Handler final : public Interface {
 public:
  using Callable = std::function<HRESULT(Arguments...)>;

  explicit Handler(Callable work) : callable(std::move(work)) { handlerMade(); }
  ~Handler() { handlerGone(); }
  Handler(const Handler&) = delete;
  Handler& operator=(const Handler&) = delete;

  // A new object with one reference, or null when memory runs out. The
  // work must not throw: Invoke is called by WebView2, which an exception
  // must never reach.
  template <typename Work>
  static Handler* make(Work&& work) noexcept {
    static_assert(std::is_nothrow_invocable_r_v<HRESULT, Work&, Arguments...>,
                  "a callback's work must be noexcept");
    try {
      return new Handler(Callable(std::forward<Work>(work)));
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, Interface::iid))
      return E_NOINTERFACE;
    *ppv = static_cast<Interface*>(this);
    refCount.fetch_add(1);
    return S_OK;
  }

  ULONG STDMETHODCALLTYPE AddRef() override {
    return refCount.fetch_add(1) + 1;
  }

  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG count = refCount.fetch_sub(1) - 1;
    if (count == 0) delete this;
    return count;
  }

  // WebView2 calls in from its own code. Whatever dies inside the call must
  // leave the runtime a sound stack to return to: this object itself, which
  // an editor that unhooks its events on the way releases, goes only once the
  // call is done, and the module knows that a callback is running.
  HRESULT STDMETHODCALLTYPE Invoke(Arguments... arguments) noexcept override {
    const RuntimeCallback running;
    AddRef();
    const HRESULT result = callable(arguments...);
    Release();
    return result;
  }

  std::atomic<ULONG> refCount{1};
  Callable callable;
};

// The five callback objects of the editor.
using EnvironmentCompletedHandler =
    Handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT,
            ICoreWebView2Environment*>;
using ControllerCompletedHandler =
    Handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT,
            ICoreWebView2Controller*>;
using WebMessageReceivedHandler =
    Handler<ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2*,
            ICoreWebView2WebMessageReceivedEventArgs*>;
using NavigationStartingHandler =
    Handler<ICoreWebView2NavigationStartingEventHandler, ICoreWebView2*,
            ICoreWebView2NavigationStartingEventArgs*>;
using NavigationCompletedHandler =
    Handler<ICoreWebView2NavigationCompletedEventHandler, ICoreWebView2*,
            ICoreWebView2NavigationCompletedEventArgs*>;

}  // namespace tarvi
