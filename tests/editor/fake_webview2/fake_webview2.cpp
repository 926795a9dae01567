// A fake WebView2 runtime behind the loader export. Its objects carry plain
// tables of function pointers, one entry per published slot (slots.h); every
// entry that the editor has no business calling records "unexpected slot"
// and fails. Completions go through a message-only window of the calling
// thread, so they arrive only when that thread runs its message loop.
#include <windows.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "tests/editor/fake_webview2/apartment.h"
#include "tests/editor/fake_webview2/control.h"
#include "tests/editor/fake_webview2/slots.h"

namespace fake {
namespace {

using Slot = void (*)();

enum class Kind {
  environment,
  controller,
  webView,
  settings,
  navigationStartingArgs,
  navigationCompletedArgs,
  webMessageArgs,
};

constexpr int kindCount = 7;

struct Interface {
  const char* name;
  std::span<const char* const> slots;
};

constexpr Interface interfaces[kindCount] = {
    {"ICoreWebView2Environment", environmentSlots},
    {"ICoreWebView2Controller", controllerSlots},
    {"ICoreWebView2_3", webViewSlots},
    {"ICoreWebView2Settings", settingsSlots},
    {"ICoreWebView2NavigationStartingEventArgs", navigationStartingArgsSlots},
    {"ICoreWebView2NavigationCompletedEventArgs", navigationCompletedArgsSlots},
    {"ICoreWebView2WebMessageReceivedEventArgs", webMessageReceivedArgsSlots},
};

struct Object {
  const Slot* table = nullptr;
  Kind kind = Kind::environment;
  long refs = 1;
  Object* owned = nullptr;  // controller: its web view; web view: settings
  // Event arguments.
  std::optional<std::wstring> text;     // URI or message source
  std::optional<std::wstring> message;  // web message text
  HRESULT result = S_OK;
  BOOL success = FALSE;
  bool cancelled = false;
  int cancelCalls = 0;
};

// An event registration on a web view.
enum class Event { webMessage, navigationStarting, navigationCompleted };

struct Registration {
  Event event;
  Object* webView;
  void* handler;
  long long token;
};

// Calls slot `index` of any COM object through its table.
template <typename R, typename... A>
R callSlot(void* object, int index, A... args) {
  const Slot* table = *static_cast<const Slot* const*>(object);
  return reinterpret_cast<R(STDMETHODCALLTYPE*)(void*, A...)>(table[index])(
      object, args...);
}

constexpr UINT deliverMessage = WM_APP + 1;
constexpr wchar_t completionsClass[] = L"FakeWebView2Completions";
constexpr long long firstToken = 7001;

class Fake final : public Control {
 public:
  Fake();

  // Clears knobs, the call record and the object lists, then releases every registered handler, so
  // those releases are the first entries of the fresh record. The objects vector and the
  // completion queue are left as they are, so completions posted before a reset still run
  // afterwards.
  void reset() override {
    knobs = Knobs{};
    calls.clear();
    environments.clear();
    controllers.clear();
    webViews.clear();
    settings.clear();
    handedOut.clear();
    for (Registration& registration : registrations)
      releaseHandler(registration.handler);
    registrations.clear();
  }
  // Counts queued tasks that have not run yet, whether or not their window message has arrived.
  int pendingCompletions() override { return static_cast<int>(queue.size()); }
  // Runs one task directly, without a message loop; its posted message stays in the thread's
  // queue, and when it arrives deliverOne finds that task gone and runs the next one, if any.
  bool deliverNext() override {
    if (queue.empty()) return false;
    deliverOne();
    return true;
  }
  // Reads the count straight from an Object made by this fake, without recording anything, so a
  // test can look without changing the record.
  long refs(const void* object) override {
    return static_cast<const Object*>(object)->refs;
  }
  int registeredHandlers() override {
    return static_cast<int>(registrations.size());
  }
  EventResult raiseNavigationStarting(const wchar_t* uri,
                                      HRESULT result) override;
  EventResult raiseNavigationCompleted(BOOL success, HRESULT result) override;
  EventResult raiseWebMessage(const wchar_t* source, const wchar_t* text,
                              std::size_t length, HRESULT result) override;

  // --- used by the slot functions ---------------------------------------
  Call& record(const char* method, const void* object) {
    // Starts a Call with only the method name and object set; callers fill in text, text2, number
    // or rect through the returned reference.
    calls.push_back(Call{method, {}, {}, 0, {}, object});
    return calls.back();
  }
  // False (and recorded) when the object has been released to the end.
  bool alive(Object* self) {
    // A count of zero or below means destroyed. Objects are owned by the objects vector and never
    // freed, so reading refs after the final Release stays valid memory.
    if (self->refs > 0) return true;
    Call& call = record("call on a destroyed object", self);
    call.text = widen(interfaces[static_cast<int>(self->kind)].name);
    return false;
  }
  // Widens byte by byte, so each char becomes one wchar_t; the interface and slot names it is
  // given are plain ASCII.
  static std::wstring widen(std::string_view text) {
    return std::wstring(text.begin(), text.end());
  }
  static std::optional<std::wstring> copy(const wchar_t* text) {
    // A null pointer becomes nullopt rather than an empty string, so the record tells a null
    // argument from "".
    if (text == nullptr) return std::nullopt;
    return std::wstring(text);
  }

  // The new object holds one reference for its creator. Its table points into tables, which is
  // built once in the constructor and never resized, so data() stays valid.
  Object* make(Kind kind) {
    auto object = std::make_unique<Object>();
    object->table = tables[static_cast<int>(kind)].data();
    object->kind = kind;
    objects.push_back(std::move(object));
    return objects.back().get();
  }

  // Takes a callback object as the runtime does: checks that it answers
  // its published interface, then keeps one reference.
  bool takeHandler(void* handler, const GUID& iid, const char* what) {
    // A null handler is the only case that returns false; callers turn that into E_POINTER.
    if (handler == nullptr) {
      record("null handler", nullptr).text = widen(what);
      return false;
    }
    void* answered = nullptr;
    const HRESULT hr =
        callSlot<HRESULT>(handler, slot::QueryInterface, &iid, &answered);
    // A refusal is recorded but the handler is still accepted and kept, so the test can check the
    // record instead of the call failing.
    if (FAILED(hr) || answered != handler) {
      record("handler refuses its interface", handler).text = widen(what);
    }
    // Drops the reference QueryInterface added, which may be on a different pointer than handler;
    // the one reference kept is the AddRef on handler itself.
    if (answered != nullptr) callSlot<ULONG>(answered, slot::Release);
    callSlot<ULONG>(handler, slot::AddRef);
    return true;
  }
  void releaseHandler(void* handler) {
    // The handler counts as "inside its call" when its Invoke is still on the invoking stack, for
    // example a handler that removes itself during the event.
    const bool called =
        std::find(invoking.begin(), invoking.end(), handler) != invoking.end();
    // The count that Release returns is recorded as number, so a test can see whether this was the
    // last reference.
    const ULONG left = callSlot<ULONG>(handler, slot::Release);
    record(called ? "handler released inside its call" : "handler released",
           handler)
        .number = left;
  }

  // The runtime's reference on a completion's callback object goes after
  // the call, or in a task of its own when the knob says so.
  void releaseCompletionHandler(void* handler) {
    // With the knob off the release happens right after Invoke, in the same task. With it on, a
    // new task is queued, so pendingCompletions is 1 again after the completion has run.
    if (!knobs.releaseCompletionHandlersLater) {
      releaseHandler(handler);
      return;
    }
    post([this, handler] { releaseHandler(handler); });
  }

  // Hands out a copy of `text` (units, embedded NULs kept) for the caller to
  // free with CoTaskMemFree.
  wchar_t* handOut(const std::wstring& text) {
    // Allocates size + 1 units. Copying from the std::wstring keeps embedded NULs; for L"a\0b"
    // (size 3) four units are written, the last being the terminator.
    auto* out = static_cast<wchar_t*>(
        CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
    std::copy(text.begin(), text.end(), out);
    out[text.size()] = L'\0';
    // Each handed-out block is remembered; reset clears the list without freeing anything.
    handedOut.push_back(out);
    return out;
  }

  void post(std::function<void()> work) {
    // Queues the task first and then posts one message for it, so every queued task has one
    // message of its own.
    queue.push_back(std::move(work));
    PostMessageW(messageWindow(), deliverMessage, 0, 0);
  }
  // Calls a callback object as the runtime does, which goes on using COM
  // after Invoke has returned: the thread must still be as deep in COM as it
  // was (the fake itself holds no COM object that the measure could harm).
  template <typename... A>
  void invoke(void* handler, A... args) {
    // The depth is taken before Invoke so it can be compared afterwards. invoking is pushed and
    // popped around the call, so nested invokes stack up and releaseHandler can see every Invoke
    // still running.
    const int depth = apartmentDepth();
    invoking.push_back(handler);
    callSlot<HRESULT>(handler, slot::Invoke, args...);
    invoking.pop_back();
    if (apartmentDepth() < depth)
      record("apartment left inside a callback", handler);
  }
  // The library is being unloaded: its window and class go with it, so that
  // no message reaches a procedure that is no longer mapped and a later load
  // registers the class anew.
  void closeWindow(HINSTANCE self);
  // The empty check is needed because a message can arrive after deliverNext has already run its
  // task.
  void deliverOne() {
    if (queue.empty()) return;
    // The task is taken off the queue before it runs, so a task that posts more work or delivers
    // again only sees the tasks that are left.
    std::function<void()> work = std::move(queue.front());
    queue.pop_front();
    work();
  }

  // Releases propagate down the chain. A controller reaching zero drops its web view's first
  // reference, and if that web view also reaches zero it drops the settings'. Example: the
  // controller and web view start at 1 each; get_CoreWebView2 raises the web view to 2; the
  // controller's release to 0 takes it to 1, and the editor's Release then takes it to 0 and
  // releases the settings.
  void finalRelease(Object* self) {
    if (self->owned != nullptr) release(self->owned);
  }
  // Reference changes on the runtime's own objects are part of the record;
  // those on event arguments are summed up in EventResult instead.
  static bool counted(const Object* self) {
    // Only these four kinds have their AddRef and Release recorded; the three event-argument kinds
    // are left out.
    return self->kind == Kind::environment || self->kind == Kind::controller ||
           self->kind == Kind::webView || self->kind == Kind::settings;
  }
  ULONG addRef(Object* self) {
    // An object that is already destroyed is not brought back: the call is recorded and 0 is
    // returned.
    if (!alive(self)) return 0;
    const long count = ++self->refs;
    if (counted(self)) record("AddRef", self).number = count;
    return static_cast<ULONG>(count);
  }
  ULONG release(Object* self) {
    // Releasing an object that is already at zero only records it; refs never goes below zero.
    if (self->refs <= 0) {
      alive(self);
      return 0;
    }
    const long left = --self->refs;
    if (counted(self)) record("Release", self).number = left;
    if (left == 0) finalRelease(self);
    return static_cast<ULONG>(left);
  }

  // Tokens count up from firstToken for the whole life of the fake; reset does not rewind them.
  long long nextToken = firstToken;
  std::vector<Registration> registrations;
  // The callback objects whose Invoke is running, innermost last.
  std::vector<void*> invoking;

 private:
  // Creates the completion window on first use, on whichever thread posts first.
  HWND messageWindow();
  template <typename Run>
  EventResult raise(Event event, Object* args, Run run);

  // One table per Kind, in Kind order; the constructor fills them, and the Objects of each kind
  // share that kind's table.
  std::vector<std::vector<Slot>> tables;
  std::vector<std::unique_ptr<Object>> objects;
  // Tasks run in the order they were posted, first in first out.
  std::deque<std::function<void()>> queue;
  HWND window = nullptr;
};

Fake& fake();

// --- unexpected slots ----------------------------------------------------

template <int K, int N>
HRESULT STDMETHODCALLTYPE unexpectedSlot(Object* self) {
  // K and N are fixed at compile time. The recorded text is the interface name, " slot ", the
  // index and the slot's published name; number holds the index, and the caller always gets
  // E_UNEXPECTED.
  const Interface& face = interfaces[K];
  Call& call = fake().record("unexpected slot", self);
  call.text = Fake::widen(face.name) + L" slot " + std::to_wstring(N) + L" " +
              Fake::widen(face.slots[N]);
  call.number = N;
  return E_UNEXPECTED;
}

// Expands to one unexpectedSlot instance per index, so the table's length equals the published
// slot count.
template <int K, std::size_t... N>
std::vector<Slot> unexpectedTable(std::index_sequence<N...>) {
  return {reinterpret_cast<Slot>(&unexpectedSlot<K, static_cast<int>(N)>)...};
}

template <int K>
std::vector<Slot> unexpectedTable() {
  // interfaces is constexpr, which is why the span's size can serve as a template argument here.
  return unexpectedTable<K>(
      std::make_index_sequence<interfaces[K].slots.size()>());
}

template <typename F>
void put(std::vector<Slot>& table, int index, F* function) {
  // at() throws for an index past the table, so a slot number outside its interface's published
  // list fails during construction instead of writing out of bounds.
  table.at(index) = reinterpret_cast<Slot>(function);
}

// --- IUnknown, for every object -------------------------------------------

bool answers(Object* self, REFIID riid) {
  // Every kind answers IUnknown. queryInterface hands back the same object for every interface it
  // answers.
  if (IsEqualGUID(riid, iid::unknown)) return true;
  switch (self->kind) {
    case Kind::environment:
      return IsEqualGUID(riid, iid::environment);
    case Kind::controller:
      return IsEqualGUID(riid, iid::controller);
    case Kind::webView:
      if (IsEqualGUID(riid, iid::webView)) return true;
      // The web view always answers its base interface; the two later interfaces are answered only
      // while the noWebView3 knob is off.
      return !fake().knobs.noWebView3 && (IsEqualGUID(riid, iid::webView2) ||
                                          IsEqualGUID(riid, iid::webView3));
    case Kind::settings:
      return IsEqualGUID(riid, iid::settings);
    case Kind::navigationStartingArgs:
      return IsEqualGUID(riid, iid::navigationStartingArgs);
    case Kind::navigationCompletedArgs:
      return IsEqualGUID(riid, iid::navigationCompletedArgs);
    case Kind::webMessageArgs:
      return IsEqualGUID(riid, iid::webMessageReceivedArgs);
  }
  return false;
}

std::wstring guidText(REFIID riid) {
  // The braced GUID form needs 38 units plus the terminator, so 40 is enough.
  wchar_t text[40] = {};
  StringFromGUID2(riid, text, 40);
  return text;
}

HRESULT STDMETHODCALLTYPE queryInterface(Object* self, REFIID riid,
                                         void** out) {
  Fake& f = fake();
  // Only the web view's QueryInterface calls are recorded, with the GUID as text. This happens
  // before any check, so even a call with a null out pointer shows up.
  if (self->kind == Kind::webView)
    f.record("QueryInterface", self).text = guidText(riid);
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  // A destroyed object fails with E_FAIL, and *out has already been set to null.
  if (!f.alive(self)) return E_FAIL;
  if (!answers(self, riid)) return E_NOINTERFACE;
  f.addRef(self);
  *out = self;
  return S_OK;
}

ULONG STDMETHODCALLTYPE addRefSlot(Object* self) { return fake().addRef(self); }

ULONG STDMETHODCALLTYPE releaseSlot(Object* self) {
  return fake().release(self);
}

// --- environment -----------------------------------------------------------

HRESULT STDMETHODCALLTYPE createController(Object* self, HWND parent,
                                           void* handler) {
  Fake& f = fake();
  f.record("CreateCoreWebView2Controller", self).number =
      reinterpret_cast<long long>(parent);
  if (!f.alive(self)) return E_FAIL;
  // A failing knob value is returned before the handler is taken, so nothing is queued and no
  // reference is kept. A success value is returned as is at the end, even one other than S_OK.
  const HRESULT answer = f.knobs.controllerRequestResult;
  if (FAILED(answer)) return answer;
  if (!f.takeHandler(handler, iid::controllerCompletedHandler,
                     "controller-completed handler"))
    return E_POINTER;
  f.post([handler] {
    Fake& f = fake();
    Object* controller = nullptr;
    // With controllerNull set, Invoke receives a null controller and nothing is created or
    // released.
    if (!f.knobs.controllerNull) {
      // The controller owns the web view, the web view its settings; the
      // runtime keeps the controller only until Invoke has returned.
      controller = f.make(Kind::controller);
      Object* webView = f.make(Kind::webView);
      Object* settings = f.make(Kind::settings);
      controller->owned = webView;
      webView->owned = settings;
      f.controllers.push_back(controller);
      f.webViews.push_back(webView);
      f.settings.push_back(settings);
    }
    // The knob's result goes to Invoke together with the controller, so a test can pair a failing
    // result with a real object.
    f.invoke(handler, f.knobs.controllerResult, controller);
    // Drops the controller's first reference after Invoke. If the handler did not AddRef the
    // controller, it reaches zero here and releases its web view and settings along with it.
    if (controller != nullptr) f.release(controller);
    f.releaseCompletionHandler(handler);
  });
  return answer;
}

// --- controller -----------------------------------------------------------

HRESULT STDMETHODCALLTYPE putBounds(Object* self, RECT bounds) {
  Fake& f = fake();
  f.record("put_Bounds", self).rect = bounds;
  // A call on a destroyed controller is still recorded with its bounds, then fails with E_FAIL.
  return f.alive(self) ? S_OK : E_FAIL;
}

HRESULT STDMETHODCALLTYPE moveFocus(Object* self, int reason) {
  Fake& f = fake();
  f.record("MoveFocus", self).number = reason;
  return f.alive(self) ? S_OK : E_FAIL;
}

HRESULT STDMETHODCALLTYPE closeController(Object* self) {
  Fake& f = fake();
  f.record("Close", self);
  return f.alive(self) ? S_OK : E_FAIL;
}

HRESULT STDMETHODCALLTYPE getCoreWebView2(Object* self, void** webView) {
  Fake& f = fake();
  f.record("get_CoreWebView2", self);
  if (webView == nullptr) return E_POINTER;
  *webView = nullptr;
  if (!f.alive(self)) return E_FAIL;
  // With noWebView set, get_CoreWebView2 fails and the out pointer stays null.
  if (f.knobs.noWebView) return E_FAIL;
  // self->owned is always set for a controller made by createController, because the web view is
  // made together with it.
  f.addRef(self->owned);
  *webView = self->owned;
  return S_OK;
}

// --- web view --------------------------------------------------------------

HRESULT STDMETHODCALLTYPE getSettings(Object* self, void** settings) {
  Fake& f = fake();
  f.record("get_Settings", self);
  if (settings == nullptr) return E_POINTER;
  *settings = nullptr;
  if (!f.alive(self)) return E_FAIL;
  // A failing knob value hands out nothing. A success value is returned as is; for example,
  // S_FALSE still hands out the settings with an added reference.
  if (FAILED(f.knobs.settingsResult)) return f.knobs.settingsResult;
  f.addRef(self->owned);
  *settings = self->owned;
  return f.knobs.settingsResult;
}

HRESULT STDMETHODCALLTYPE navigate(Object* self, const wchar_t* uri) {
  Fake& f = fake();
  f.record("Navigate", self).text = Fake::copy(uri);
  return f.alive(self) ? S_OK : E_FAIL;
}

HRESULT STDMETHODCALLTYPE postWebMessageAsJson(Object* self,
                                               const wchar_t* json) {
  Fake& f = fake();
  f.record("PostWebMessageAsJson", self).text = Fake::copy(json);
  // The knob only takes effect on a live web view.
  return f.alive(self) ? f.knobs.postResult : E_FAIL;
}

HRESULT STDMETHODCALLTYPE setVirtualHostNameToFolderMapping(
    Object* self, const wchar_t* host, const wchar_t* folder, int access) {
  Fake& f = fake();
  Call& call = f.record("SetVirtualHostNameToFolderMapping", self);
  call.text = Fake::copy(host);
  call.text2 = Fake::copy(folder);
  call.number = access;
  return f.alive(self) ? S_OK : E_FAIL;
}

// Rows are picked by index E in addHandler and removeHandler. The rows are in Event order, so
// addHandler<0> is the web-message row.
struct EventSlots {
  Event event;
  const char* add;
  const char* remove;
  const GUID& iid;
  const char* handler;
};

constexpr EventSlots eventSlots[] = {
    {Event::webMessage, "add_WebMessageReceived", "remove_WebMessageReceived",
     iid::webMessageReceivedHandler, "web-message handler"},
    {Event::navigationStarting, "add_NavigationStarting",
     "remove_NavigationStarting", iid::navigationStartingHandler,
     "navigation-starting handler"},
    {Event::navigationCompleted, "add_NavigationCompleted",
     "remove_NavigationCompleted", iid::navigationCompletedHandler,
     "navigation-completed handler"},
};

// The token travels as EventRegistrationToken, one int64 in a struct.
struct Token {
  // add_ handlers receive it through a pointer, remove_ handlers by value.
  long long value;
};

template <int E>
HRESULT STDMETHODCALLTYPE addHandler(Object* self, void* handler,
                                     Token* token) {
  const EventSlots& slots = eventSlots[E];
  Fake& f = fake();
  // With a null token the handler is not taken, and the recorded call carries no number.
  if (token == nullptr) {
    f.record(slots.add, self);
    return E_POINTER;
  }
  // When the web view is destroyed, alive records that first; either failure then records the add
  // call without a token, and no registration is made.
  if (!f.alive(self) || !f.takeHandler(handler, slots.iid, slots.handler)) {
    f.record(slots.add, self);
    return E_FAIL;
  }
  // The first registration gets 7001, the next 7002, and so on, whatever the event or web view.
  const long long value = f.nextToken++;
  f.record(slots.add, self).number = value;
  f.registrations.push_back(Registration{slots.event, self, handler, value});
  token->value = value;
  return S_OK;
}

template <int E>
HRESULT STDMETHODCALLTYPE removeHandler(Object* self, Token token) {
  const EventSlots& slots = eventSlots[E];
  Fake& f = fake();
  // The call is recorded with its token before any check, so removals on destroyed objects also
  // show up.
  f.record(slots.remove, self).number = token.value;
  if (!f.alive(self)) return E_FAIL;
  auto found = std::find_if(f.registrations.begin(), f.registrations.end(),
                            [&](const Registration& r) {
                              // The event, the web view and the token must all match, so a token
                              // is only valid on the web view and event it was issued for.
                              return r.event == slots.event &&
                                     r.webView == self &&
                                     r.token == token.value;
                            });
  if (found == f.registrations.end()) {
    f.record("unknown token", self).number = token.value;
    return S_OK;  // the real runtime ignores an unknown token
  }
  void* handler = found->handler;
  // The registration is erased before the handler's Release runs, so anything that runs from that
  // Release no longer finds it registered.
  f.registrations.erase(found);
  f.releaseHandler(handler);
  return S_OK;
}

// --- settings ------------------------------------------------------------

template <int S>
HRESULT STDMETHODCALLTYPE putSetting(Object* self, BOOL value) {
  Fake& f = fake();
  // S is the slot index itself, so settingsSlots[S] gives the name recorded for this setter.
  f.record(settingsSlots[S], self).number = value;
  return f.alive(self) ? S_OK : E_FAIL;
}

// --- event arguments -------------------------------------------------------

// get_Uri, get_Source and TryGetWebMessageAsString hand out the text; a
// failing TryGetWebMessageAsString hands out nothing.
HRESULT STDMETHODCALLTYPE getUri(Object* self, wchar_t** uri) {
  Fake& f = fake();
  f.record("get_Uri", self);
  if (uri == nullptr) return E_POINTER;
  *uri = self->text ? f.handOut(*self->text) : nullptr;
  return self->result;
}

HRESULT STDMETHODCALLTYPE putCancel(Object* self, BOOL cancel) {
  Fake& f = fake();
  f.record("put_Cancel", self).number = cancel;
  // cancelled keeps the last value written, and cancelCalls counts every call, so a test can tell
  // whether put_Cancel(TRUE) was followed by put_Cancel(FALSE).
  self->cancelled = cancel != FALSE;
  ++self->cancelCalls;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE getIsSuccess(Object* self, BOOL* success) {
  Fake& f = fake();
  f.record("get_IsSuccess", self);
  if (success == nullptr) return E_POINTER;
  // The out value is written only when the set result succeeds; otherwise the caller's variable is
  // left untouched.
  if (SUCCEEDED(self->result)) *success = self->success;
  return self->result;
}

// The source of a web message is always answered with S_OK.
HRESULT STDMETHODCALLTYPE getSource(Object* self, wchar_t** source) {
  Fake& f = fake();
  f.record("get_Source", self);
  if (source == nullptr) return E_POINTER;
  *source = self->text ? f.handOut(*self->text) : nullptr;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE tryGetWebMessageAsString(Object* self,
                                                   wchar_t** text) {
  Fake& f = fake();
  f.record("TryGetWebMessageAsString", self);
  if (text == nullptr) return E_POINTER;
  *text = nullptr;
  // On failure the out pointer stays null, even if a message is set.
  if (FAILED(self->result)) return self->result;
  if (self->message) *text = f.handOut(*self->message);
  return self->result;
}

// --- the fake ----------------------------------------------------------------

Fake::Fake() {
  // Tables are pushed in Kind order, so tables[kind] matches interfaces[kind].
  tables.push_back(unexpectedTable<0>());
  tables.push_back(unexpectedTable<1>());
  tables.push_back(unexpectedTable<2>());
  tables.push_back(unexpectedTable<3>());
  tables.push_back(unexpectedTable<4>());
  tables.push_back(unexpectedTable<5>());
  tables.push_back(unexpectedTable<6>());
  // Every kind first gets the same three IUnknown functions, replacing their unexpected entries;
  // the code below then fills in each kind's own slots.
  for (std::vector<Slot>& table : tables) {
    put(table, slot::QueryInterface, &queryInterface);
    put(table, slot::AddRef, &addRefSlot);
    put(table, slot::Release, &releaseSlot);
  }

  std::vector<Slot>& environment = tables[static_cast<int>(Kind::environment)];
  put(environment, slot::CreateCoreWebView2Controller, &createController);

  std::vector<Slot>& controller = tables[static_cast<int>(Kind::controller)];
  put(controller, slot::put_Bounds, &putBounds);
  put(controller, slot::MoveFocus, &moveFocus);
  put(controller, slot::Close, &closeController);
  put(controller, slot::get_CoreWebView2, &getCoreWebView2);

  std::vector<Slot>& webView = tables[static_cast<int>(Kind::webView)];
  put(webView, slot::get_Settings, &getSettings);
  put(webView, slot::Navigate, &navigate);
  put(webView, slot::add_WebMessageReceived, &addHandler<0>);
  put(webView, slot::remove_WebMessageReceived, &removeHandler<0>);
  put(webView, slot::add_NavigationStarting, &addHandler<1>);
  put(webView, slot::remove_NavigationStarting, &removeHandler<1>);
  put(webView, slot::add_NavigationCompleted, &addHandler<2>);
  put(webView, slot::remove_NavigationCompleted, &removeHandler<2>);
  put(webView, slot::PostWebMessageAsJson, &postWebMessageAsJson);
  put(webView, slot::SetVirtualHostNameToFolderMapping,
      &setVirtualHostNameToFolderMapping);

  std::vector<Slot>& settings = tables[static_cast<int>(Kind::settings)];
  put(settings, slot::put_IsStatusBarEnabled,
      &putSetting<slot::put_IsStatusBarEnabled>);
  put(settings, slot::put_AreDevToolsEnabled,
      &putSetting<slot::put_AreDevToolsEnabled>);
  put(settings, slot::put_AreDefaultContextMenusEnabled,
      &putSetting<slot::put_AreDefaultContextMenusEnabled>);
  put(settings, slot::put_IsZoomControlEnabled,
      &putSetting<slot::put_IsZoomControlEnabled>);

  std::vector<Slot>& starting =
      tables[static_cast<int>(Kind::navigationStartingArgs)];
  put(starting, slot::get_Uri, &getUri);
  put(starting, slot::put_Cancel, &putCancel);

  std::vector<Slot>& completed =
      tables[static_cast<int>(Kind::navigationCompletedArgs)];
  put(completed, slot::get_IsSuccess, &getIsSuccess);

  std::vector<Slot>& message = tables[static_cast<int>(Kind::webMessageArgs)];
  put(message, slot::get_Source, &getSource);
  put(message, slot::TryGetWebMessageAsString, &tryGetWebMessageAsString);
}

LRESULT CALLBACK messageWindowProc(HWND window, UINT message, WPARAM wParam,
                                   LPARAM lParam) {
  // Each message runs at most one task, so delivery goes at the pace of the calling thread's
  // message loop.
  if (message == deliverMessage) {
    fake().deliverOne();
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

HWND Fake::messageWindow() {
  if (window != nullptr) return window;
  HMODULE self = nullptr;
  // Looks up the module containing the window procedure without raising its load count, so
  // creating the window does not keep the library loaded.
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                         GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&messageWindowProc), &self);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = &messageWindowProc;
  windowClass.hInstance = self;
  windowClass.lpszClassName = completionsClass;
  RegisterClassExW(&windowClass);
  // HWND_MESSAGE makes a message-only window: it is never shown and only receives messages. It
  // belongs to the thread that creates it, so tasks always run on that thread.
  window = CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0,
                           HWND_MESSAGE, nullptr, self, nullptr);
  return window;
}

void Fake::closeWindow(HINSTANCE self) {
  // A fake whose window was never created has nothing to close.
  if (window == nullptr) return;
  DestroyWindow(window);
  window = nullptr;
  UnregisterClassW(completionsClass, self);
}

template <typename Run>
EventResult Fake::raise(Event event, Object* args, Run run) {
  EventResult result;
  // Handlers may unregister while the event runs; take the list first.
  std::vector<Registration> targets;
  // Every registration for this event is called, on any web view; a handler added while the event
  // runs is not called this time.
  for (const Registration& r : registrations)
    if (r.event == event) targets.push_back(r);
  for (const Registration& r : targets) {
    run(r.handler, static_cast<void*>(r.webView), static_cast<void*>(args));
    ++result.handlersInvoked;
  }
  // These values are read before the runtime's own reference is dropped, so argumentRefs includes
  // it: 1 means no handler kept the arguments.
  result.cancelled = args->cancelled;
  result.cancelCalls = args->cancelCalls;
  result.argumentRefs = args->refs;
  // If a handler added a reference and kept it, the arguments stay above zero after this release.
  release(args);  // the runtime's own reference
  return result;
}

EventResult Fake::raiseNavigationStarting(const wchar_t* uri, HRESULT result) {
  Object* args = make(Kind::navigationStartingArgs);
  // A null uri leaves text empty, so get_Uri hands out a null pointer.
  args->text = copy(uri);
  args->result = result;
  return raise(Event::navigationStarting, args,
               [this](void* handler, void* sender, void* a) {
                 invoke(handler, sender, a);
               });
}

EventResult Fake::raiseNavigationCompleted(BOOL success, HRESULT result) {
  Object* args = make(Kind::navigationCompletedArgs);
  args->success = success;
  args->result = result;
  return raise(Event::navigationCompleted, args,
               [this](void* handler, void* sender, void* a) {
                 invoke(handler, sender, a);
               });
}

EventResult Fake::raiseWebMessage(const wchar_t* source, const wchar_t* text,
                                  std::size_t length, HRESULT result) {
  Object* args = make(Kind::webMessageArgs);
  args->text = copy(source);
  args->result = result;
  // The length is passed on so that embedded NULs survive. With a null text the message stays
  // empty, and TryGetWebMessageAsString hands out nothing.
  if (text != nullptr) args->message = std::wstring(text, length);
  return raise(Event::webMessage, args,
               [this](void* handler, void* sender, void* a) {
                 invoke(handler, sender, a);
               });
}

Fake* instance = nullptr;

Fake& fake() {
  // Never deleted: a test may still look at what it recorded.
  if (instance == nullptr) instance = new Fake;
  return *instance;
}

}  // namespace
}  // namespace fake

extern "C" {

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID reserved) {
  // reserved is null when the library is unloaded with FreeLibrary rather than at process exit;
  // only then are the window and class removed. The fake itself is kept either way.
  if (reason == DLL_PROCESS_DETACH && reserved == nullptr &&
      fake::instance != nullptr)
    fake::instance->closeWindow(self);
  return TRUE;
}

// Gives tests the control interface, creating the fake on first use.
fake::Control* fakeWebView2() { return &fake::fake(); }

HRESULT STDMETHODCALLTYPE CreateCoreWebView2EnvironmentWithOptions(
    const wchar_t* browserExecutableFolder, const wchar_t* userDataFolder,
    void* environmentOptions, void* environmentCreatedHandler) {
  using namespace fake;
  Fake& f = fake::fake();
  // The export call is recorded against no object, and the options pointer is stored as a number.
  Call& call = f.record("CreateCoreWebView2EnvironmentWithOptions", nullptr);
  call.text = Fake::copy(browserExecutableFolder);
  call.text2 = Fake::copy(userDataFolder);
  call.number = reinterpret_cast<long long>(environmentOptions);
  // A failing knob value is returned before the handler is taken, so no completion is queued.
  const HRESULT answer = f.knobs.exportResult;
  if (FAILED(answer)) return answer;
  void* handler = environmentCreatedHandler;
  if (!f.takeHandler(handler, iid::environmentCompletedHandler,
                     "environment-completed handler"))
    return E_POINTER;
  f.post([handler] {
    Fake& f = fake::fake();
    Object* environment = nullptr;
    if (!f.knobs.environmentNull) {
      environment = f.make(Kind::environment);
      f.environments.push_back(environment);
    }
    // Invoke receives the knob's result and the environment, or null when environmentNull is set.
    // Unlike the controller, the environment's first reference is not released after Invoke.
    f.invoke(handler, f.knobs.environmentResult, environment);
    f.releaseCompletionHandler(handler);
  });
  return answer;
}

}  // extern "C"
