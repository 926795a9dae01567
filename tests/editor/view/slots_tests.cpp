// Our WebView2 declarations against the runtime's published layout: each
// method the editor calls sits at its table slot, and each interface ID
// reads as published.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "webview2/webview2.h"

namespace {

// Under the Itanium C++ ABI, which GCC also follows on Windows, a pointer to
// a virtual member function holds 1 plus the byte offset of its table entry.
template <typename Method>
std::ptrdiff_t slotOf(Method method) {
  // An Itanium pointer to a member function is two words, a function word and a this adjustment,
  // and only the first word is read.
  static_assert(sizeof(Method) == 2 * sizeof(std::ptrdiff_t));
  std::ptrdiff_t words[2];
  std::memcpy(words, &method, sizeof words);
  // An even first word is a plain function address, not a table offset.
  if ((words[0] & 1) == 0) return -1;  // not a virtual function
  // On 64-bit, a method at byte offset 24 is stored as 25, and (25 - 1) / 8 gives slot 3.
  return (words[0] - 1) / static_cast<std::ptrdiff_t>(sizeof(void*));
}

// One method's slot as our declarations place it, next to the slot index the runtime's layout
// gives it.
struct SlotRow {
  const char* method;
  std::ptrdiff_t declared;
  std::ptrdiff_t published;
};

// Stringizing builds the row's name, such as "ICoreWebView2::Navigate", and that name is printed
// when the row fails.
#define SLOT(Interface, Method, published) \
  SlotRow { #Interface "::" #Method, slotOf(&Interface::Method), published }

// IUnknown's QueryInterface is overloaded by a template; this picks the COM
// method.
using QueryInterfaceMethod =
    HRESULT (STDMETHODCALLTYPE ICoreWebView2::*)(REFIID, void**);

TEST(WebView2Slots, EveryCalledMethodSitsAtItsPublishedSlot) {
  // Slots count from 0 with IUnknown's QueryInterface, AddRef and Release in 0 to 2, so each
  // handler's single Invoke sits at 3 and the higher slots include every method inherited from
  // base interfaces.
  const SlotRow rows[] = {
      SLOT(ICoreWebView2Environment, CreateCoreWebView2Controller, 3),
      SLOT(ICoreWebView2Controller, AddRef, 1),
      SLOT(ICoreWebView2Controller, Release, 2),
      SLOT(ICoreWebView2Controller, put_Bounds, 6),
      SLOT(ICoreWebView2Controller, MoveFocus, 12),
      SLOT(ICoreWebView2Controller, Close, 24),
      SLOT(ICoreWebView2Controller, get_CoreWebView2, 25),
      {"ICoreWebView2::QueryInterface",
       slotOf(
           static_cast<QueryInterfaceMethod>(&ICoreWebView2::QueryInterface)),
       0},
      SLOT(ICoreWebView2, Release, 2),
      SLOT(ICoreWebView2, get_Settings, 3),
      SLOT(ICoreWebView2, Navigate, 5),
      SLOT(ICoreWebView2, add_NavigationStarting, 7),
      SLOT(ICoreWebView2, remove_NavigationStarting, 8),
      SLOT(ICoreWebView2, add_NavigationCompleted, 15),
      SLOT(ICoreWebView2, remove_NavigationCompleted, 16),
      SLOT(ICoreWebView2, PostWebMessageAsJson, 32),
      SLOT(ICoreWebView2, add_WebMessageReceived, 34),
      SLOT(ICoreWebView2, remove_WebMessageReceived, 35),
      SLOT(ICoreWebView2_3, Release, 2),
      SLOT(ICoreWebView2_3, SetVirtualHostNameToFolderMapping, 71),
      SLOT(ICoreWebView2Settings, Release, 2),
      SLOT(ICoreWebView2Settings, put_IsStatusBarEnabled, 10),
      SLOT(ICoreWebView2Settings, put_AreDevToolsEnabled, 12),
      SLOT(ICoreWebView2Settings, put_AreDefaultContextMenusEnabled, 14),
      SLOT(ICoreWebView2Settings, put_IsZoomControlEnabled, 18),
      SLOT(ICoreWebView2NavigationStartingEventArgs, get_Uri, 3),
      SLOT(ICoreWebView2NavigationStartingEventArgs, put_Cancel, 8),
      SLOT(ICoreWebView2NavigationCompletedEventArgs, get_IsSuccess, 3),
      SLOT(ICoreWebView2WebMessageReceivedEventArgs, get_Source, 3),
      SLOT(ICoreWebView2WebMessageReceivedEventArgs, TryGetWebMessageAsString,
           5),
      SLOT(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, Invoke,
           3),
      SLOT(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, Invoke,
           3),
      SLOT(ICoreWebView2WebMessageReceivedEventHandler, Invoke, 3),
      SLOT(ICoreWebView2NavigationStartingEventHandler, Invoke, 3),
      SLOT(ICoreWebView2NavigationCompletedEventHandler, Invoke, 3),
  };
  // EXPECT rather than ASSERT reports every misplaced method in one run instead of stopping at the
  // first.
  for (const SlotRow& row : rows)
    EXPECT_EQ(row.declared, row.published) << row.method;
}

// Formats an interface ID in braced, upper-case registry form so it can be compared with the
// published text as a string.
std::string registryForm(const IID& id) {
  // The braced form is 38 characters, and one more holds the terminating null.
  char text[39];
  // The first two bytes of Data4 make the fourth group and the other six the last, and the cast
  // keeps Data1 matching %lX.
  std::snprintf(text, sizeof text,
                "{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned long>(id.Data1), id.Data2, id.Data3,
                id.Data4[0], id.Data4[1], id.Data4[2], id.Data4[3], id.Data4[4],
                id.Data4[5], id.Data4[6], id.Data4[7]);
  return text;
}

// declared refers to the ID object our header defines, and published is its registry-form text.
struct IidRow {
  const char* name;
  const IID& declared;
  const char* published;
};

TEST(WebView2Slots, InterfaceIdsReadAsPublished) {
  const IidRow rows[] = {
      {"environment completed handler",
       IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
       "{4E8A3389-C9D8-4BD2-B6B5-124FEE6CC14D}"},
      {"controller completed handler",
       IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
       "{6C4819F3-C9B7-4260-8127-C9F5BDE7F68C}"},
      {"web message handler", IID_ICoreWebView2WebMessageReceivedEventHandler,
       "{57213F19-00E6-49FA-8E07-898EA01ECBD2}"},
      {"navigation starting handler",
       IID_ICoreWebView2NavigationStartingEventHandler,
       "{9ADBE429-F36D-432B-9DDC-F8881FBD76E3}"},
      {"navigation completed handler",
       IID_ICoreWebView2NavigationCompletedEventHandler,
       "{D33A35BF-1C49-4F98-93AB-006E0533FE1C}"},
      {"environment", IID_ICoreWebView2Environment,
       "{B96D755E-0319-4E92-A296-23436F46A1FC}"},
      {"controller", IID_ICoreWebView2Controller,
       "{4D00C0D1-9434-4EB6-8078-8697A560334F}"},
      {"web view", IID_ICoreWebView2, "{76ECEACB-0462-4D94-AC83-423A6793775E}"},
      {"web view 2", IID_ICoreWebView2_2,
       "{9E8F0CF8-E670-4B5E-B2BC-73E061E3184C}"},
      {"web view 3", IID_ICoreWebView2_3,
       "{A0D6DF20-3B92-416D-AA0C-437A9C727857}"},
      {"settings", IID_ICoreWebView2Settings,
       "{E562E4F0-D7FA-43AC-8D71-C05150499F00}"},
      {"web message arguments", IID_ICoreWebView2WebMessageReceivedEventArgs,
       "{0F99A40C-E962-4207-9E92-E3D542EFF849}"},
      {"navigation starting arguments",
       IID_ICoreWebView2NavigationStartingEventArgs,
       "{5B495469-E119-438A-9B18-7604F25F2E49}"},
      {"navigation completed arguments",
       IID_ICoreWebView2NavigationCompletedEventArgs,
       "{30D68B7D-20D9-4752-A9CA-EC8448FBB5C1}"},
  };
  // Comparing text makes a failure print both IDs in readable form, and EXPECT lets every wrong ID
  // show in one run.
  for (const IidRow& row : rows)
    EXPECT_EQ(registryForm(row.declared), row.published) << row.name;
}

// These types cross the runtime boundary as raw values, so their widths and enumerator numbers
// must match the runtime's exactly.
TEST(WebView2Slots, PlainTypesHaveThePublishedSizesAndValues) {
  // A registration token is 8 bytes, the size the add_ and remove_ calls pass to the runtime.
  EXPECT_EQ(sizeof(EventRegistrationToken), 8u);
  EXPECT_EQ(sizeof(COREWEBVIEW2_MOVE_FOCUS_REASON), 4u);
  EXPECT_EQ(sizeof(COREWEBVIEW2_HOST_RESOURCE_ACCESS_KIND), 4u);
  EXPECT_EQ(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC, 0);
  EXPECT_EQ(COREWEBVIEW2_HOST_RESOURCE_ACCESS_KIND_DENY, 0);
  EXPECT_EQ(COREWEBVIEW2_HOST_RESOURCE_ACCESS_KIND_ALLOW, 1);
  EXPECT_EQ(COREWEBVIEW2_HOST_RESOURCE_ACCESS_KIND_DENY_CORS, 2);
}

}  // namespace
