// Checks of the fake WebView2 runtime itself, driven through raw table slots
// and hand-made callback objects, so that nothing of the editor's own
// declarations takes part.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <set>
#include <span>
#include <string>

#include "tests/editor/fake_webview2/control.h"
#include "tests/editor/fake_webview2/layout.h"
#include "tests/editor/fake_webview2/slots.h"

namespace {

using Slot = void (*)();

// Reads the object's first pointer as its table and calls entry `index` with the object as the
// first argument. A is deduced from the arguments as written, so the callers cast (e.g.
// static_cast<void*>) to get the exact types each slot takes; R selects the return type.
template <typename R, typename... A>
R callSlot(void* object, int index, A... args) {
  const Slot* table = *static_cast<const Slot* const*>(object);
  return reinterpret_cast<R(STDMETHODCALLTYPE*)(void*, A...)>(table[index])(
      object, args...);
}

// A callback object with a plain table: IUnknown for its one interface and
// Invoke, which hands its two arguments to `invoke`.
struct RawHandler {
  // The table must stay the first member, because callSlot and the fake both read the object's
  // first pointer as its table. refs starts at 1 for the test's own reference, and the object
  // lives on the test's stack, so Release down to 0 frees nothing.
  RawHandler(const Slot* table, const GUID& iid) : table(table), iid(iid) {}
  const Slot* table;
  GUID iid;
  long refs = 1;
  int invokes = 0;
  std::function<void(void*, void*)> invoke;
};

HRESULT STDMETHODCALLTYPE rawQueryInterface(RawHandler* self, REFIID riid,
                                            void** out) {
  *out = nullptr;
  // Answers IUnknown and its one interface, with a reference added for each answer.
  if (!IsEqualGUID(riid, fake::iid::unknown) && !IsEqualGUID(riid, self->iid))
    return E_NOINTERFACE;
  ++self->refs;
  *out = self;
  return S_OK;
}
ULONG STDMETHODCALLTYPE rawAddRef(RawHandler* self) { return ++self->refs; }
ULONG STDMETHODCALLTYPE rawRelease(RawHandler* self) { return --self->refs; }
// Completions pass an HRESULT first, events a pointer; one table each.
HRESULT STDMETHODCALLTYPE rawCompletion(RawHandler* self, HRESULT result,
                                        void* object) {
  ++self->invokes;
  // The HRESULT travels as a pointer-sized value so that completions and events share one invoke
  // signature; the lambdas cast it back.
  self->invoke(reinterpret_cast<void*>(static_cast<intptr_t>(result)), object);
  return S_OK;
}
HRESULT STDMETHODCALLTYPE rawEvent(RawHandler* self, void* sender, void* args) {
  ++self->invokes;
  self->invoke(sender, args);
  return S_OK;
}

// Entries 0 to 3 in table order: QueryInterface, AddRef, Release, Invoke.
const Slot completionTable[] = {reinterpret_cast<Slot>(&rawQueryInterface),
                                reinterpret_cast<Slot>(&rawAddRef),
                                reinterpret_cast<Slot>(&rawRelease),
                                reinterpret_cast<Slot>(&rawCompletion)};
const Slot eventTable[] = {reinterpret_cast<Slot>(&rawQueryInterface),
                           reinterpret_cast<Slot>(&rawAddRef),
                           reinterpret_cast<Slot>(&rawRelease),
                           reinterpret_cast<Slot>(&rawEvent)};

using Export = HRESULT(STDMETHODCALLTYPE*)(const wchar_t*, const wchar_t*,
                                           void*, void*);

struct Token {
  // A single 64-bit value, the layout of an event registration token; the remove_ slots take it by
  // value.
  long long value;
};

class FakeSelfTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Loaded once for the whole program: its message window must outlive
    // every test.
    static const HMODULE loaded = LoadLibraryW(fake::fakeLoaderPath().c_str());
    library = loaded;
    ASSERT_NE(library, nullptr);
    control = fake::connectFakeWebView2(library);
    ASSERT_NE(control, nullptr);
    // FARPROC is converted through void(*)() before the cast to the export's type.
    create = reinterpret_cast<Export>(reinterpret_cast<void (*)()>(
        GetProcAddress(library, "CreateCoreWebView2EnvironmentWithOptions")));
    ASSERT_NE(create, nullptr);
    control->reset();
    parent = CreateWindowExW(0, L"STATIC", L"parent", WS_OVERLAPPEDWINDOW, 0, 0,
                             400, 300, nullptr, nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    // Runs completions a test left queued so that the pending check sees only those nobody
    // delivered.
    fake::pumpMessages();
    EXPECT_EQ(control->pendingCompletions(), 0);
    DestroyWindow(parent);
  }

  // Runs the chain from the export to the controller as the editor does;
  // stops where a knob makes it fail.
  struct Chain {
    // Every field starts as a failure, so a step the chain never reached reads as failed.
    HRESULT exportAnswer = E_FAIL;
    HRESULT environmentResult = E_FAIL;
    void* environment = nullptr;
    HRESULT requestAnswer = E_FAIL;
    HRESULT controllerResult = E_FAIL;
    void* controller = nullptr;  // with the test's own reference
  };
  Chain runChain() {
    Chain chain;
    RawHandler environmentDone{completionTable,
                               fake::iid::environmentCompletedHandler};
    RawHandler controllerDone{completionTable,
                              fake::iid::controllerCompletedHandler};
    // Takes a reference of its own because the fake lets go of its reference after the completion;
    // the returned controller then holds only the test's reference.
    controllerDone.invoke = [&](void* result, void* controller) {
      chain.controllerResult =
          static_cast<HRESULT>(reinterpret_cast<intptr_t>(result));
      chain.controller = controller;
      if (controller != nullptr)
        callSlot<ULONG>(controller, fake::slot::AddRef);
    };
    // Asks for the controller from inside the environment completion, as the editor does; that
    // completion is queued and delivered by the same pump.
    environmentDone.invoke = [&](void* result, void* environment) {
      chain.environmentResult =
          static_cast<HRESULT>(reinterpret_cast<intptr_t>(result));
      chain.environment = environment;
      if (environment == nullptr) return;
      chain.requestAnswer = callSlot<HRESULT>(
          environment, fake::slot::CreateCoreWebView2Controller, parent,
          static_cast<void*>(&controllerDone));
    };
    // The first argument (null) is recorded as no text and the second as text2, as
    // CompletionsWaitForTheMessageLoop checks.
    chain.exportAnswer =
        create(nullptr, L"C:\\data", nullptr, &environmentDone);
    // One pump delivers both completions, because the second is queued while the first runs.
    fake::pumpMessages();
    // Back to 1, so the fake released each handler after invoking it.
    EXPECT_EQ(environmentDone.refs, 1) << "the fake keeps no reference";
    EXPECT_EQ(controllerDone.refs, 1);
    return chain;
  }

  HMODULE library = nullptr;
  fake::Control* control = nullptr;
  Export create = nullptr;
  HWND parent = nullptr;
};

TEST_F(FakeSelfTest, CompletionsWaitForTheMessageLoop) {
  RawHandler done{completionTable, fake::iid::environmentCompletedHandler};
  void* environment = nullptr;
  done.invoke = [&](void*, void* object) { environment = object; };
  ASSERT_EQ(create(nullptr, L"C:\\data", nullptr, &done), S_OK);
  EXPECT_EQ(done.invokes, 0);
  // 2: the fake holds a reference on the queued handler until the completion is delivered.
  EXPECT_EQ(done.refs, 2);
  EXPECT_EQ(control->pendingCompletions(), 1);
  fake::pumpMessages();
  EXPECT_EQ(done.invokes, 1);
  EXPECT_NE(environment, nullptr);
  EXPECT_EQ(done.refs, 1);
  const auto released = fake::callsNamed(*control, "handler released");
  ASSERT_EQ(released.size(), 1u);
  // Release answered 1, the test's own reference, when the fake let go after delivery.
  EXPECT_EQ(released[0].number, 1);
  const auto exported =
      fake::callsNamed(*control, "CreateCoreWebView2EnvironmentWithOptions");
  ASSERT_EQ(exported.size(), 1u);
  EXPECT_FALSE(exported[0].text.has_value());
  EXPECT_EQ(exported[0].text2, L"C:\\data");
}

TEST_F(FakeSelfTest, DeliverNextRunsTheOldestCompletionOnly) {
  RawHandler first{completionTable, fake::iid::environmentCompletedHandler};
  RawHandler second{completionTable, fake::iid::environmentCompletedHandler};
  // Both completions are queued in order and neither runs until delivered.
  first.invoke = second.invoke = [](void*, void*) {};
  create(nullptr, L"a", nullptr, &first);
  create(nullptr, L"b", nullptr, &second);
  ASSERT_TRUE(control->deliverNext());
  EXPECT_EQ(first.invokes, 1);
  EXPECT_EQ(second.invokes, 0);
  EXPECT_EQ(control->pendingCompletions(), 1);
  fake::pumpMessages();
  EXPECT_EQ(second.invokes, 1);
  // false once the queue is empty.
  EXPECT_FALSE(control->deliverNext());
}

TEST_F(FakeSelfTest, FullChainThroughRawSlots) {
  const Chain chain = runChain();
  ASSERT_EQ(chain.exportAnswer, S_OK);
  ASSERT_EQ(chain.requestAnswer, S_OK);
  ASSERT_EQ(chain.controllerResult, S_OK);
  ASSERT_NE(chain.controller, nullptr);
  void* controller = chain.controller;
  EXPECT_EQ(control->refs(controller), 1) << "only the test's reference";
  // The parent window is recorded in number.
  EXPECT_EQ(callsNamed(*control, "CreateCoreWebView2Controller")[0].number,
            reinterpret_cast<long long>(parent));

  void* webView = nullptr;
  ASSERT_EQ(
      callSlot<HRESULT>(controller, fake::slot::get_CoreWebView2, &webView),
      S_OK);
  ASSERT_NE(webView, nullptr);
  // 2: the test's reference from get_CoreWebView2 and the one kept for the controller, as the
  // release order below shows.
  EXPECT_EQ(control->refs(webView), 2);

  void* settings = nullptr;
  ASSERT_EQ(callSlot<HRESULT>(webView, fake::slot::get_Settings, &settings),
            S_OK);
  for (int index : {fake::slot::put_IsStatusBarEnabled,
                    fake::slot::put_AreDefaultContextMenusEnabled,
                    fake::slot::put_IsZoomControlEnabled,
                    fake::slot::put_AreDevToolsEnabled})
    EXPECT_EQ(callSlot<HRESULT>(settings, index, FALSE), S_OK);
  // The settings stay alive after this release, since they reach 0 only when the web view does.
  callSlot<ULONG>(settings, fake::slot::Release);

  void* webView3 = nullptr;
  ASSERT_EQ(callSlot<HRESULT>(webView, fake::slot::QueryInterface,
                              &fake::iid::webView3, &webView3),
            S_OK);
  EXPECT_EQ(
      callSlot<HRESULT>(webView3, fake::slot::SetVirtualHostNameToFolderMapping,
                        L"host.test", L"C:\\ui", fake::accessDenyCors),
      S_OK);
  callSlot<ULONG>(webView3, fake::slot::Release);
  callSlot<HRESULT>(webView, fake::slot::Navigate, L"https://host.test/");
  RECT bounds{1, 2, 3, 4};
  callSlot<HRESULT>(controller, fake::slot::put_Bounds, bounds);
  callSlot<HRESULT>(controller, fake::slot::MoveFocus,
                    fake::moveFocusProgrammatic);
  callSlot<HRESULT>(webView, fake::slot::PostWebMessageAsJson, L"{}");
  callSlot<HRESULT>(controller, fake::slot::Close);

  std::vector<std::string> methods;
  // Keeps the calls whose order matters and drops AddRef, Release and the getters.
  for (const fake::Call& call : control->calls)
    if (call.method.rfind("put_", 0) == 0 || call.method == "Navigate" ||
        call.method == "SetVirtualHostNameToFolderMapping" ||
        call.method == "MoveFocus" || call.method == "PostWebMessageAsJson" ||
        call.method == "Close")
      methods.push_back(call.method);
  EXPECT_EQ(methods,
            (std::vector<std::string>{
                "put_IsStatusBarEnabled", "put_AreDefaultContextMenusEnabled",
                "put_IsZoomControlEnabled", "put_AreDevToolsEnabled",
                "SetVirtualHostNameToFolderMapping", "Navigate", "put_Bounds",
                "MoveFocus", "PostWebMessageAsJson", "Close"}));
  const auto mapping =
      fake::callsNamed(*control, "SetVirtualHostNameToFolderMapping")[0];
  EXPECT_EQ(mapping.text, L"host.test");
  EXPECT_EQ(mapping.text2, L"C:\\ui");
  EXPECT_EQ(mapping.number, fake::accessDenyCors);
  const RECT got = fake::callsNamed(*control, "put_Bounds")[0].rect;
  EXPECT_EQ(got.left, 1);
  EXPECT_EQ(got.bottom, 4);

  // Releasing the web view and then the controller frees all three objects;
  // each change of count is on record.
  control->calls.clear();
  callSlot<ULONG>(webView, fake::slot::Release);
  callSlot<ULONG>(controller, fake::slot::Release);
  std::vector<std::pair<const void*, long long>> releases;
  for (const fake::Call& call : fake::callsNamed(*control, "Release"))
    releases.emplace_back(call.object, call.number);
  // The web view goes 2→1 on the test's release; the controller's 1→0 then releases the web view
  // 1→0, which releases the settings to 0.
  EXPECT_EQ(releases,
            (std::vector<std::pair<const void*, long long>>{
                {webView, 1}, {controller, 0}, {webView, 0}, {settings, 0}}));
  EXPECT_EQ(control->refs(controller), 0);
  EXPECT_EQ(control->refs(webView), 0);
  EXPECT_EQ(control->refs(settings), 0);
  EXPECT_TRUE(fake::callsNamed(*control, "unexpected slot").empty());

  // A call on a destroyed object is reported and refused.
  EXPECT_NE(callSlot<HRESULT>(webView, fake::slot::Navigate, L"x"), S_OK);
  EXPECT_EQ(fake::callsNamed(*control, "call on a destroyed object").size(),
            1u);
}

// Every slot that the editor must not call answers a failure and records
// its own number.
TEST_F(FakeSelfTest, EveryOtherSlotRecordsItsNumber) {
  const Chain chain = runChain();
  ASSERT_NE(chain.controller, nullptr);
  void* webView = nullptr;
  callSlot<HRESULT>(chain.controller, fake::slot::get_CoreWebView2, &webView);
  void* settings = nullptr;
  callSlot<HRESULT>(webView, fake::slot::get_Settings, &settings);

  struct Case {
    void* object;
    std::span<const char* const> slots;
    std::set<int> used;
  };
  const Case cases[] = {
      {chain.environment,
       fake::environmentSlots,
       {fake::slot::CreateCoreWebView2Controller}},
      {chain.controller,
       fake::controllerSlots,
       {fake::slot::put_Bounds, fake::slot::MoveFocus, fake::slot::Close,
        fake::slot::get_CoreWebView2}},
      {webView,
       fake::webViewSlots,
       {fake::slot::get_Settings, fake::slot::Navigate,
        fake::slot::add_NavigationStarting,
        fake::slot::remove_NavigationStarting,
        fake::slot::add_NavigationCompleted,
        fake::slot::remove_NavigationCompleted,
        fake::slot::PostWebMessageAsJson, fake::slot::add_WebMessageReceived,
        fake::slot::remove_WebMessageReceived,
        fake::slot::SetVirtualHostNameToFolderMapping}},
      {settings,
       fake::settingsSlots,
       {fake::slot::put_IsStatusBarEnabled, fake::slot::put_AreDevToolsEnabled,
        fake::slot::put_AreDefaultContextMenusEnabled,
        fake::slot::put_IsZoomControlEnabled}},
  };
  for (const Case& c : cases) {
    // Starts at 3 to skip IUnknown's three slots, and passes no arguments beyond the object.
    for (int index = 3; index < static_cast<int>(c.slots.size()); ++index) {
      if (c.used.count(index)) continue;
      control->calls.clear();
      EXPECT_TRUE(FAILED(callSlot<HRESULT>(c.object, index)));
      ASSERT_EQ(control->calls.size(), 1u);
      EXPECT_EQ(control->calls[0].method, "unexpected slot");
      EXPECT_EQ(control->calls[0].number, index);
      // The recorded text names the interface and slot; the slot's name is widened byte by byte to
      // search for it.
      EXPECT_NE(control->calls[0].text->find(std::wstring(
                    c.slots[index], c.slots[index] + strlen(c.slots[index]))),
                std::wstring::npos);
    }
  }
  // Released in reverse order of getting them.
  callSlot<ULONG>(settings, fake::slot::Release);
  callSlot<ULONG>(webView, fake::slot::Release);
  callSlot<ULONG>(chain.controller, fake::slot::Release);
}

TEST_F(FakeSelfTest, KnobsFailEachStep) {
  struct Case {
    const char* name;
    void (*arm)(fake::Knobs&);
    HRESULT exportAnswer;
    bool environment;
    HRESULT requestAnswer;
    bool controller;
  };
  // For "export" no completion follows, so requestAnswer keeps its E_FAIL default; "environment
  // result" fails the result yet still hands out the environment, so the chain goes on to a
  // controller.
  const Case cases[] = {
      {"export", [](fake::Knobs& k) { k.exportResult = E_ACCESSDENIED; },
       E_ACCESSDENIED, false, E_FAIL, false},
      {"environment result",
       [](fake::Knobs& k) { k.environmentResult = E_FAIL; }, S_OK, true, S_OK,
       true},
      {"environment null", [](fake::Knobs& k) { k.environmentNull = true; },
       S_OK, false, E_FAIL, false},
      {"controller request",
       [](fake::Knobs& k) { k.controllerRequestResult = E_OUTOFMEMORY; }, S_OK,
       true, E_OUTOFMEMORY, false},
      {"controller null", [](fake::Knobs& k) { k.controllerNull = true; }, S_OK,
       true, S_OK, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    control->reset();
    c.arm(control->knobs);
    const Chain chain = runChain();
    EXPECT_EQ(chain.exportAnswer, c.exportAnswer);
    EXPECT_EQ(chain.environment != nullptr, c.environment);
    // requestAnswer means something only when an environment arrived.
    if (c.environment) {
      EXPECT_EQ(chain.requestAnswer, c.requestAnswer);
    }
    EXPECT_EQ(chain.controller != nullptr, c.controller);
    if (chain.controller != nullptr)
      callSlot<ULONG>(chain.controller, fake::slot::Release);
  }

  // The completion results are passed on as set.
  control->reset();
  control->knobs.environmentResult = E_ABORT;
  EXPECT_EQ(runChain().environmentResult, E_ABORT);
  control->reset();
  control->knobs.controllerResult = E_ABORT;
  // Kept for the checks below: a failed result still hands out the controller.
  Chain chain = runChain();
  EXPECT_EQ(chain.controllerResult, E_ABORT);

  // No web view, no ICoreWebView2_3, no settings.
  void* webView = reinterpret_cast<void*>(1);
  control->knobs.noWebView = true;
  EXPECT_TRUE(FAILED(callSlot<HRESULT>(
      chain.controller, fake::slot::get_CoreWebView2, &webView)));
  EXPECT_EQ(webView, nullptr);
  control->knobs.noWebView = false;
  callSlot<HRESULT>(chain.controller, fake::slot::get_CoreWebView2, &webView);
  control->knobs.noWebView3 = true;
  void* other = reinterpret_cast<void*>(1);
  // With noWebView3 only ICoreWebView2_3 is refused; ICoreWebView2 is still answered on the next
  // call.
  EXPECT_EQ(callSlot<HRESULT>(webView, fake::slot::QueryInterface,
                              &fake::iid::webView3, &other),
            E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
  EXPECT_EQ(callSlot<HRESULT>(webView, fake::slot::QueryInterface,
                              &fake::iid::webView, &other),
            S_OK);
  callSlot<ULONG>(other, fake::slot::Release);
  control->knobs.settingsResult = E_NOTIMPL;
  void* settings = reinterpret_cast<void*>(1);
  EXPECT_EQ(callSlot<HRESULT>(webView, fake::slot::get_Settings, &settings),
            E_NOTIMPL);
  EXPECT_EQ(settings, nullptr);
  control->knobs.postResult = E_INVALIDARG;
  EXPECT_EQ(callSlot<HRESULT>(webView, fake::slot::PostWebMessageAsJson, L"x"),
            E_INVALIDARG);
  callSlot<ULONG>(webView, fake::slot::Release);
  callSlot<ULONG>(chain.controller, fake::slot::Release);
}

// A handler that does not answer its published interface is reported.
TEST_F(FakeSelfTest, HandlerWithAnotherInterfaceIsReported) {
  // Registered under the controller completion's interface but given as the environment
  // completion, so the fake's query for it is refused.
  RawHandler done{completionTable, fake::iid::controllerCompletedHandler};
  done.invoke = [](void*, void*) {};
  create(nullptr, L"x", nullptr, &done);
  fake::pumpMessages();
  EXPECT_EQ(fake::callsNamed(*control, "handler refuses its interface").size(),
            1u);
}

TEST_F(FakeSelfTest, EventsReachRegisteredHandlersUntilRemoved) {
  const Chain chain = runChain();
  void* webView = nullptr;
  callSlot<HRESULT>(chain.controller, fake::slot::get_CoreWebView2, &webView);

  RawHandler starting{eventTable, fake::iid::navigationStartingHandler};
  std::wstring seenUri;
  starting.invoke = [&](void* sender, void* args) {
    EXPECT_EQ(sender, webView);
    wchar_t* uri = nullptr;
    callSlot<HRESULT>(args, fake::slot::get_Uri, &uri);
    seenUri = uri != nullptr ? uri : L"<null>";
    CoTaskMemFree(uri);
    callSlot<HRESULT>(args, fake::slot::put_Cancel, TRUE);
  };
  RawHandler completed{eventTable, fake::iid::navigationCompletedHandler};
  // 7 is neither TRUE nor FALSE, so any write by get_IsSuccess shows.
  BOOL seenSuccess = 7;
  completed.invoke = [&](void*, void* args) {
    seenSuccess = 7;
    callSlot<HRESULT>(args, fake::slot::get_IsSuccess, &seenSuccess);
  };
  RawHandler message{eventTable, fake::iid::webMessageReceivedHandler};
  std::wstring seenSource, seenText;
  HRESULT seenResult = S_OK;
  message.invoke = [&](void*, void* args) {
    wchar_t* source = nullptr;
    callSlot<HRESULT>(args, fake::slot::get_Source, &source);
    seenSource = source;
    CoTaskMemFree(source);
    wchar_t* text = nullptr;
    seenResult =
        callSlot<HRESULT>(args, fake::slot::TryGetWebMessageAsString, &text);
    // Copies exactly five units, so the embedded NUL is kept.
    seenText = text != nullptr ? std::wstring(text, 5) : L"<null>";
    CoTaskMemFree(text);
    // The arguments' other slots are out of bounds for the editor.
    EXPECT_TRUE(FAILED(callSlot<HRESULT>(args, 4)));
  };

  // No handler is registered yet, so none is invoked.
  EXPECT_EQ(control->raiseNavigationStarting(L"a", S_OK).handlersInvoked, 0);
  Token tokens[3] = {};
  callSlot<HRESULT>(webView, fake::slot::add_NavigationStarting,
                    static_cast<void*>(&starting), &tokens[0]);
  callSlot<HRESULT>(webView, fake::slot::add_NavigationCompleted,
                    static_cast<void*>(&completed), &tokens[1]);
  callSlot<HRESULT>(webView, fake::slot::add_WebMessageReceived,
                    static_cast<void*>(&message), &tokens[2]);
  EXPECT_EQ(control->registeredHandlers(), 3);
  EXPECT_NE(tokens[0].value, tokens[1].value);
  EXPECT_NE(tokens[1].value, tokens[2].value);
  // The fake holds one reference on each registered handler.
  EXPECT_EQ(starting.refs, 2);

  fake::EventResult result =
      control->raiseNavigationStarting(L"https://x/", S_OK);
  EXPECT_EQ(result.handlersInvoked, 1);
  EXPECT_TRUE(result.cancelled);
  EXPECT_EQ(result.argumentRefs, 1);
  EXPECT_EQ(seenUri, L"https://x/");
  // get_Uri fails, leaves uri null, and the handler records "<null>".
  control->raiseNavigationStarting(nullptr, E_FAIL);
  EXPECT_EQ(seenUri, L"<null>");

  control->raiseNavigationCompleted(TRUE, S_OK);
  EXPECT_EQ(seenSuccess, TRUE);
  control->raiseNavigationCompleted(TRUE, E_FAIL);
  EXPECT_EQ(seenSuccess, 7) << "a failing call writes nothing";

  const wchar_t withNul[] = {L'a', L'\0', L'b', L'c', L'd'};
  control->raiseWebMessage(L"https://x/", withNul, 5, S_OK);
  EXPECT_EQ(seenSource, L"https://x/");
  EXPECT_EQ(seenText, std::wstring(withNul, 5));
  control->raiseWebMessage(L"https://x/", nullptr, 0, E_INVALIDARG);
  EXPECT_EQ(seenResult, E_INVALIDARG);
  EXPECT_EQ(seenText, L"<null>");
  // 4: the URI of the first raise, the source and text of the first message, and the source of the
  // second; the failing calls hand out nothing.
  EXPECT_EQ(control->handedOut.size(), 4u);

  // A wrong token removes nothing; the right one lets go of the handler.
  callSlot<HRESULT>(webView, fake::slot::remove_NavigationStarting, tokens[1]);
  EXPECT_EQ(fake::callsNamed(*control, "unknown token").size(), 1u);
  EXPECT_EQ(control->registeredHandlers(), 3);
  callSlot<HRESULT>(webView, fake::slot::remove_NavigationStarting, tokens[0]);
  callSlot<HRESULT>(webView, fake::slot::remove_NavigationCompleted, tokens[1]);
  callSlot<HRESULT>(webView, fake::slot::remove_WebMessageReceived, tokens[2]);
  EXPECT_EQ(control->registeredHandlers(), 0);
  // Back to the test's own reference once removal let go of it.
  EXPECT_EQ(starting.refs, 1);
  EXPECT_EQ(message.refs, 1);
  EXPECT_EQ(control->raiseNavigationStarting(L"a", S_OK).handlersInvoked, 0);

  callSlot<ULONG>(webView, fake::slot::Release);
  callSlot<ULONG>(chain.controller, fake::slot::Release);
  // 2: one for the slot-4 call in each of the two message raises.
  EXPECT_EQ(fake::callsNamed(*control, "unexpected slot").size(), 2u);
}

}  // namespace
