// tarvi::Handler: COM identity, reference counting, destruction of its
// callable, and Invoke's forwarding, for each of the editor's five kinds.
#include <gtest/gtest.h>

#include <memory>
#include <tuple>

#include "editor/handler.h"

namespace {

using tarvi::ControllerCompletedHandler;
using tarvi::EnvironmentCompletedHandler;

// Every callback interface ID, to ask each handler kind for all of them.
const IID* const callbackIds[] = {
    &IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
    &IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
    &IID_ICoreWebView2WebMessageReceivedEventHandler,
    &IID_ICoreWebView2NavigationStartingEventHandler,
    &IID_ICoreWebView2NavigationCompletedEventHandler,
};

// The fixture is empty; each typed test takes the handler class and the interface ID that class
// should answer from TypeParam.
template <typename Kind>
class HandlerKinds : public ::testing::Test {};

// Pairs a handler class with the address of its own interface ID, and own() dereferences that
// address so a test can compare it with IsEqualIID.
template <typename H, const IID* Own>
struct Kind {
  using Handler = H;
  static const IID& own() { return *Own; }
};

using Kinds = ::testing::Types<
    Kind<tarvi::EnvironmentCompletedHandler,
         &IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>,
    Kind<tarvi::ControllerCompletedHandler,
         &IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>,
    Kind<tarvi::WebMessageReceivedHandler,
         &IID_ICoreWebView2WebMessageReceivedEventHandler>,
    Kind<tarvi::NavigationStartingHandler,
         &IID_ICoreWebView2NavigationStartingEventHandler>,
    Kind<tarvi::NavigationCompletedHandler,
         &IID_ICoreWebView2NavigationCompletedEventHandler>>;
// Each typed test below runs once for every Kind listed, so five times.
TYPED_TEST_SUITE(HandlerKinds, Kinds);

TYPED_TEST(HandlerKinds, AnswersIUnknownAndItsOwnInterfaceOnly) {
  using Handler = typename TypeParam::Handler;
  // The variadic generic lambda accepts whatever arguments any kind's Invoke passes, so one
  // callable serves all five handler classes.
  Handler* handler = Handler::make([](auto...) noexcept { return S_OK; });
  ASSERT_NE(handler, nullptr);
  // Every successful QueryInterface must return this same pointer, the object's one COM identity.
  IUnknown* identity = handler;

  void* found = nullptr;
  ASSERT_EQ(handler->QueryInterface(IID_IUnknown, &found), S_OK);
  EXPECT_EQ(found, identity);
  // The count is 2, so make hands back one reference and the successful query added one.
  EXPECT_EQ(handler->refCount.load(), 2u);

  for (const IID* id : callbackIds) {
    // The sentinel 1 shows a refusal that leaves the out pointer untouched, because a refusal must
    // write null.
    found = reinterpret_cast<void*>(1);
    const HRESULT answer = handler->QueryInterface(*id, &found);
    if (IsEqualIID(*id, TypeParam::own())) {
      EXPECT_EQ(answer, S_OK);
      EXPECT_EQ(found, identity);
    } else {
      EXPECT_EQ(answer, E_NOINTERFACE);
      EXPECT_EQ(found, nullptr);
    }
  }
  // Of the five callback IDs only the handler's own succeeds, so the count rises by exactly one,
  // from 2 to 3.
  EXPECT_EQ(handler->refCount.load(), 3u);

  found = reinterpret_cast<void*>(1);
  EXPECT_EQ(handler->QueryInterface(IID_ICoreWebView2, &found), E_NOINTERFACE);
  EXPECT_EQ(found, nullptr);
  // A null out pointer is refused with E_POINTER and takes no reference, so the count stays 3.
  EXPECT_EQ(handler->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
  EXPECT_EQ(handler->refCount.load(), 3u);

  // Three releases balance make and the two successful queries, and the last one, returning 0,
  // destroys the handler.
  EXPECT_EQ(handler->Release(), 2u);
  EXPECT_EQ(handler->Release(), 1u);
  EXPECT_EQ(handler->Release(), 0u);
}

TEST(Handler, CountsReferencesAndDestroysItsCallableAtZero) {
  // The weak pointer expires only when the copy moved into the lambda's capture is destroyed, and
  // that shows when the handler drops its callable.
  auto witness = std::make_shared<int>(0);
  std::weak_ptr<int> watched = witness;
  auto* handler = EnvironmentCompletedHandler::make(
      [kept = std::move(witness)](HRESULT, ICoreWebView2Environment*) noexcept {
        return S_OK;
      });
  ASSERT_NE(handler, nullptr);
  EXPECT_EQ(handler->AddRef(), 2u);
  EXPECT_EQ(handler->Release(), 1u);
  // At one remaining reference the callable must still be alive.
  EXPECT_FALSE(watched.expired());
  EXPECT_EQ(handler->Release(), 0u);
  EXPECT_TRUE(watched.expired());
}

TEST(Handler, InvokeHandsOnItsArgumentsAndTheCallablesAnswer) {
  // Failure codes are included so that Invoke is shown to return the callable's answer unchanged,
  // not a fixed S_OK.
  const HRESULT answers[] = {S_OK, S_FALSE, E_FAIL, E_NOINTERFACE};
  // The lambda only stores this pointer, and the check is that it arrives at the callable
  // unchanged.
  auto* fakeController = reinterpret_cast<ICoreWebView2Controller*>(0x1234);
  for (const HRESULT answer : answers) {
    std::tuple<HRESULT, ICoreWebView2Controller*> seen{};
    int calls = 0;
    auto* handler = ControllerCompletedHandler::make(
        [&](HRESULT result, ICoreWebView2Controller* created) noexcept {
          seen = {result, created};
          ++calls;
          return answer;
        });
    ASSERT_NE(handler, nullptr);
    // Calling through the callback interface pointer checks that dispatch through its table
    // reaches the stored callable.
    ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* callback =
        handler;
    // E_ABORT differs from every answer, so the first argument is seen to be forwarded separately
    // from the return value.
    EXPECT_EQ(callback->Invoke(E_ABORT, fakeController), answer);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(std::get<0>(seen), E_ABORT);
    EXPECT_EQ(std::get<1>(seen), fakeController);
    // Only make's reference remains, so one Release ends the handler.
    EXPECT_EQ(callback->Release(), 0u);
  }
}

}  // namespace
