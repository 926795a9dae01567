// The test's handle on the fake WebView2 runtime: a stand-in for
// WebView2Loader.dll that records every call the editor makes on its
// objects, delivers completions later on the calling thread (through that
// thread's message loop, as the real runtime does), can be told to fail at
// any step, and raises the web view's events on request.
//
// The fake exports `fakeWebView2`, which hands out the one control object of
// the loaded fake. Tests reach it through `connectFakeWebView2` on the
// module handle of the same DLL that the editor loads.
#pragma once

#include <windows.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace fake {

// One call on the fake, in the order made. Unused fields stay empty.
struct Call {
  // The method's name, e.g. "Navigate" or "put_IsStatusBarEnabled". Other
  // entries: "AddRef" and "Release" on the environment, controller, web
  // view and settings (number: the count afterwards), "unexpected slot" (an
  // entry the editor never should call; text names the interface and slot),
  // "handler released" (the runtime let go of a callback object; number is the
  // count that Release answered), "handler released inside its call" (the
  // same, while the object's own Invoke was running), "handler refuses its
  // interface", "call on a destroyed object" and "apartment left inside a
  // callback" (the thread was less deep in COM when a callback object's
  // Invoke returned to the runtime than when it was called).
  std::string method;
  std::optional<std::wstring> text;   // first string argument; none: null
  std::optional<std::wstring> text2;  // second string argument
  long long number = 0;  // integer, BOOL, enum, token, window or pointer
  RECT rect{};           // put_Bounds
  const void* object = nullptr;  // the fake object that was called
};

// Where the chain is made to fail. Every step reads these when it runs.
struct Knobs {
  // The loader export's answer; negative: no completion follows.
  HRESULT exportResult = S_OK;
  // The environment completion's result, and whether it hands out null.
  HRESULT environmentResult = S_OK;
  bool environmentNull = false;
  // CreateCoreWebView2Controller's answer; negative: no completion follows.
  HRESULT controllerRequestResult = S_OK;
  // The controller completion's result, and whether it hands out null.
  HRESULT controllerResult = S_OK;
  bool controllerNull = false;
  // get_CoreWebView2 answers E_FAIL with null.
  bool noWebView = false;
  // The web view answers only ICoreWebView2 (and IUnknown).
  bool noWebView3 = false;
  // get_Settings' answer; negative: no settings object.
  HRESULT settingsResult = S_OK;
  // PostWebMessageAsJson's answer.
  HRESULT postResult = S_OK;
  // The runtime keeps each completion's callback object after the call and
  // lets go of it in a later task, queued like a completion.
  bool releaseCompletionHandlersLater = false;
};

// What one raised event found.
struct EventResult {
  int handlersInvoked = 0;
  bool cancelled = false;  // put_Cancel(TRUE) was the last put_Cancel
  int cancelCalls = 0;     // number of put_Cancel calls
  long argumentRefs = 0;   // references on the arguments left afterwards
};

class Control {
 public:
  Knobs knobs;
  std::vector<Call> calls;
  // Objects made so far, in order of creation. Each stays allocated for the
  // life of the process, so a stale pointer is reported, not followed.
  std::vector<const void*> environments, controllers, webViews, settings;
  // Every string the fake handed out through an LPWSTR* out-parameter
  // (allocated with CoTaskMemAlloc, for the caller to free).
  std::vector<const void*> handedOut;

  // Forgets calls, objects and strings and restores the default knobs.
  // Completions still queued stay queued.
  virtual void reset() = 0;
  // Completions queued and not yet delivered.
  virtual int pendingCompletions() = 0;
  // Delivers the oldest queued completion now, on the calling thread, as
  // the message loop would; false when none is queued.
  virtual bool deliverNext() = 0;
  // References on one of the fake's objects; 0 once released to the end.
  virtual long refs(const void* object) = 0;
  // Event handlers registered and not yet removed, all kinds together.
  virtual int registeredHandlers() = 0;

  // Raise an event on every handler registered for it, synchronously, on
  // the calling thread. `uri`, `source` and `text` may be null; `text` is
  // `length` UTF-16 units, NUL characters included. `result` is what
  // get_Uri, get_IsSuccess or TryGetWebMessageAsString answers.
  virtual EventResult raiseNavigationStarting(const wchar_t* uri,
                                              HRESULT result) = 0;
  virtual EventResult raiseNavigationCompleted(BOOL success,
                                               HRESULT result) = 0;
  virtual EventResult raiseWebMessage(const wchar_t* source,
                                      const wchar_t* text, std::size_t length,
                                      HRESULT result) = 0;

 protected:
  ~Control() = default;
};

// The control of the fake loaded as `fake`, or null when that module is not
// the fake.
inline Control* connectFakeWebView2(HMODULE fake) {
  using Entry = Control* (*)();
  const FARPROC proc = GetProcAddress(fake, "fakeWebView2");
  if (proc == nullptr) return nullptr;
  return reinterpret_cast<Entry>(reinterpret_cast<void (*)()>(proc))();
}

// The calls named `method`, in order.
inline std::vector<Call> callsNamed(const Control& control,
                                    const std::string& method) {
  std::vector<Call> found;
  for (const Call& call : control.calls)
    if (call.method == method) found.push_back(call);
  return found;
}

}  // namespace fake
