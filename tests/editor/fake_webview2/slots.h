// The published WebView2 interfaces as the runtime lays them out: every
// table slot by number and name, and every interface ID. The fake runtime
// builds its tables from these lists alone, so an editor declaration that
// places a method at another slot calls a different entry here.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string_view>

namespace fake {

// An interface ID from its registry form
// "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX".
constexpr GUID guid(std::string_view text) {
  // Reads `digits` hex characters from index `at` into a number, most significant first; for
  // example "A0" gives 0*16+10 = 10, then 10*16+0 = 160.
  auto hex = [&](std::size_t at, int digits) {
    unsigned long long value = 0;
    for (int i = 0; i < digits; ++i) {
      const char c = text[at + i];
      // Any character that is not a digit or an uppercase letter is treated as lowercase; hyphens
      // never reach here because the offsets below skip them.
      const int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : c - 'a' + 10;
      value = value * 16 + digit;
    }
    return value;
  };
  GUID id{};
  // The offsets step over the hyphens at 8, 13, 18 and 23: the first group fills Data1, and the
  // second and third fill Data2 and Data3.
  id.Data1 = static_cast<unsigned long>(hex(0, 8));
  id.Data2 = static_cast<unsigned short>(hex(9, 4));
  id.Data3 = static_cast<unsigned short>(hex(14, 4));
  // The fourth group's four digits become the first two bytes of Data4, in text order.
  id.Data4[0] = static_cast<unsigned char>(hex(19, 2));
  id.Data4[1] = static_cast<unsigned char>(hex(21, 2));
  // The final twelve-digit group, starting at 24, gives the remaining six bytes, two digits each,
  // read at 24, 26 and so on up to 34.
  for (int i = 0; i < 6; ++i)
    id.Data4[2 + i] = static_cast<unsigned char>(hex(24 + 2 * i, 2));
  return id;
}

namespace iid {
// Every ID here is computed by guid during compilation, so these are constants that need no setup
// at run time.
constexpr GUID unknown = guid("00000000-0000-0000-C000-000000000046");
constexpr GUID environmentCompletedHandler =
    guid("4E8A3389-C9D8-4BD2-B6B5-124FEE6CC14D");
constexpr GUID controllerCompletedHandler =
    guid("6C4819F3-C9B7-4260-8127-C9F5BDE7F68C");
constexpr GUID webMessageReceivedHandler =
    guid("57213F19-00E6-49FA-8E07-898EA01ECBD2");
constexpr GUID navigationStartingHandler =
    guid("9ADBE429-F36D-432B-9DDC-F8881FBD76E3");
constexpr GUID navigationCompletedHandler =
    guid("D33A35BF-1C49-4F98-93AB-006E0533FE1C");
constexpr GUID environment = guid("B96D755E-0319-4E92-A296-23436F46A1FC");
constexpr GUID controller = guid("4D00C0D1-9434-4EB6-8078-8697A560334F");
constexpr GUID webView = guid("76ECEACB-0462-4D94-AC83-423A6793775E");
// webView2 and webView3 are the later interfaces whose methods webViewSlots continues, from slot
// 61 and from slot 68.
constexpr GUID webView2 = guid("9E8F0CF8-E670-4B5E-B2BC-73E061E3184C");
constexpr GUID webView3 = guid("A0D6DF20-3B92-416D-AA0C-437A9C727857");
constexpr GUID settings = guid("E562E4F0-D7FA-43AC-8D71-C05150499F00");
constexpr GUID webMessageReceivedArgs =
    guid("0F99A40C-E962-4207-9E92-E3D542EFF849");
constexpr GUID navigationStartingArgs =
    guid("5B495469-E119-438A-9B18-7604F25F2E49");
constexpr GUID navigationCompletedArgs =
    guid("30D68B7D-20D9-4752-A9CA-EC8448FBB5C1");
}  // namespace iid

// Slot names, 0-based, counting IUnknown's three.
constexpr const char* environmentSlots[] = {
    "QueryInterface",
    "AddRef",
    "Release",
    "CreateCoreWebView2Controller",
    "CreateWebResourceResponse",
    "get_BrowserVersionString",
    "add_NewBrowserVersionAvailable",
    "remove_NewBrowserVersionAvailable",
};

// Twenty-six slots, so get_CoreWebView2 at 25 is the last; the pairs keep get before put and add
// before remove.
constexpr const char* controllerSlots[] = {
    "QueryInterface",
    "AddRef",
    "Release",
    "get_IsVisible",
    "put_IsVisible",
    "get_Bounds",
    "put_Bounds",
    "get_ZoomFactor",
    "put_ZoomFactor",
    "add_ZoomFactorChanged",
    "remove_ZoomFactorChanged",
    "SetBoundsAndZoomFactor",
    "MoveFocus",
    "add_MoveFocusRequested",
    "remove_MoveFocusRequested",
    "add_GotFocus",
    "remove_GotFocus",
    "add_LostFocus",
    "remove_LostFocus",
    "add_AcceleratorKeyPressed",
    "remove_AcceleratorKeyPressed",
    "get_ParentWindow",
    "put_ParentWindow",
    "NotifyParentWindowPositionChanged",
    "Close",
    "get_CoreWebView2",
};

// ICoreWebView2, then ICoreWebView2_2 from 61 and ICoreWebView2_3 from 68.
constexpr const char* webViewSlots[] = {
    "QueryInterface",
    "AddRef",
    "Release",
    "get_Settings",
    "get_Source",
    "Navigate",
    "NavigateToString",
    "add_NavigationStarting",
    "remove_NavigationStarting",
    "add_ContentLoading",
    "remove_ContentLoading",
    "add_SourceChanged",
    "remove_SourceChanged",
    "add_HistoryChanged",
    "remove_HistoryChanged",
    "add_NavigationCompleted",
    "remove_NavigationCompleted",
    "add_FrameNavigationStarting",
    "remove_FrameNavigationStarting",
    "add_FrameNavigationCompleted",
    "remove_FrameNavigationCompleted",
    "add_ScriptDialogOpening",
    "remove_ScriptDialogOpening",
    "add_PermissionRequested",
    "remove_PermissionRequested",
    "add_ProcessFailed",
    "remove_ProcessFailed",
    "AddScriptToExecuteOnDocumentCreated",
    "RemoveScriptToExecuteOnDocumentCreated",
    "ExecuteScript",
    "CapturePreview",
    "Reload",
    "PostWebMessageAsJson",
    "PostWebMessageAsString",
    "add_WebMessageReceived",
    "remove_WebMessageReceived",
    "CallDevToolsProtocolMethod",
    "get_BrowserProcessId",
    "get_CanGoBack",
    "get_CanGoForward",
    "GoBack",
    "GoForward",
    "GetDevToolsProtocolEventReceiver",
    "Stop",
    "add_NewWindowRequested",
    "remove_NewWindowRequested",
    "add_DocumentTitleChanged",
    "remove_DocumentTitleChanged",
    "get_DocumentTitle",
    "AddHostObjectToScript",
    "RemoveHostObjectFromScript",
    "OpenDevToolsWindow",
    "add_ContainsFullScreenElementChanged",
    "remove_ContainsFullScreenElementChanged",
    "get_ContainsFullScreenElement",
    "add_WebResourceRequested",
    "remove_WebResourceRequested",
    "AddWebResourceRequestedFilter",
    "RemoveWebResourceRequestedFilter",
    "add_WindowCloseRequested",
    "remove_WindowCloseRequested",
    "add_WebResourceResponseReceived",
    "remove_WebResourceResponseReceived",
    "NavigateWithWebResourceRequest",
    "add_DOMContentLoaded",
    "remove_DOMContentLoaded",
    "get_CookieManager",
    "get_Environment",
    "TrySuspend",
    "Resume",
    "get_IsSuspended",
    "SetVirtualHostNameToFolderMapping",
    "ClearVirtualHostNameToFolderMapping",
};

// Each setting is a get and put pair starting at slot 3, so every put lands on an even slot:
// put_IsStatusBarEnabled at 10 is the fourth pair's put.
constexpr const char* settingsSlots[] = {
    "QueryInterface",
    "AddRef",
    "Release",
    "get_IsScriptEnabled",
    "put_IsScriptEnabled",
    "get_IsWebMessageEnabled",
    "put_IsWebMessageEnabled",
    "get_AreDefaultScriptDialogsEnabled",
    "put_AreDefaultScriptDialogsEnabled",
    "get_IsStatusBarEnabled",
    "put_IsStatusBarEnabled",
    "get_AreDevToolsEnabled",
    "put_AreDevToolsEnabled",
    "get_AreDefaultContextMenusEnabled",
    "put_AreDefaultContextMenusEnabled",
    "get_AreHostObjectsAllowed",
    "put_AreHostObjectsAllowed",
    "get_IsZoomControlEnabled",
    "put_IsZoomControlEnabled",
    "get_IsBuiltInErrorPageEnabled",
    "put_IsBuiltInErrorPageEnabled",
};

// put_Cancel sits at 8, between get_Cancel and get_NavigationId, so the list's order alone decides
// which entry a cancel call reaches.
constexpr const char* navigationStartingArgsSlots[] = {
    "QueryInterface",
    "AddRef",
    "Release",
    "get_Uri",
    "get_IsUserInitiated",
    "get_IsRedirected",
    "get_RequestHeaders",
    "get_Cancel",
    "put_Cancel",
    "get_NavigationId",
};

// Six slots: IUnknown's three, then the arguments' three getters.
constexpr const char* navigationCompletedArgsSlots[] = {
    "QueryInterface",     "AddRef",           "Release", "get_IsSuccess",
    "get_WebErrorStatus", "get_NavigationId",
};

// get_Source here is at 3 and is the arguments' own getter, not the web view's get_Source at 4;
// slot::get_Source refers to this list.
constexpr const char* webMessageReceivedArgsSlots[] = {
    "QueryInterface",
    "AddRef",
    "Release",
    "get_Source",
    "get_WebMessageAsJson",
    "TryGetWebMessageAsString",
};

// The five callback interfaces: IUnknown and Invoke.
constexpr const char* handlerSlots[] = {"QueryInterface", "AddRef", "Release",
                                        "Invoke"};

// The slots that the editor calls, by number.
namespace slot {
// These four apply to every interface here, the handler tables included, since each list starts
// with IUnknown's three and handlerSlots puts Invoke next.
constexpr int QueryInterface = 0;
constexpr int AddRef = 1;
constexpr int Release = 2;
constexpr int Invoke = 3;

// Numbers are per interface and repeat across them: 3 names Invoke, CreateCoreWebView2Controller,
// get_Settings and get_Uri alike, so a number means something only together with its own list.
constexpr int CreateCoreWebView2Controller = 3;

// Controller slots, each checked against controllerSlots below.
constexpr int put_Bounds = 6;
constexpr int MoveFocus = 12;
constexpr int Close = 24;
constexpr int get_CoreWebView2 = 25;

// Web view slots; SetVirtualHostNameToFolderMapping at 71 lies past 68, so it is in the
// ICoreWebView2_3 part of the table.
constexpr int get_Settings = 3;
constexpr int Navigate = 5;
constexpr int add_NavigationStarting = 7;
constexpr int remove_NavigationStarting = 8;
constexpr int add_NavigationCompleted = 15;
constexpr int remove_NavigationCompleted = 16;
constexpr int PostWebMessageAsJson = 32;
constexpr int add_WebMessageReceived = 34;
constexpr int remove_WebMessageReceived = 35;
constexpr int SetVirtualHostNameToFolderMapping = 71;

// Settings slots, each the put half of its pair.
constexpr int put_IsStatusBarEnabled = 10;
constexpr int put_AreDevToolsEnabled = 12;
constexpr int put_AreDefaultContextMenusEnabled = 14;
constexpr int put_IsZoomControlEnabled = 18;

// Argument slots: get_Uri and put_Cancel are for navigation starting, get_IsSuccess for navigation
// completed, and the last two for received messages.
constexpr int get_Uri = 3;
constexpr int put_Cancel = 8;
constexpr int get_IsSuccess = 3;
constexpr int get_Source = 3;
constexpr int TryGetWebMessageAsString = 5;
}  // namespace slot

// Each number above names the method that the lists give at that slot.
static_assert(
    std::string_view(environmentSlots[slot::CreateCoreWebView2Controller]) ==
    "CreateCoreWebView2Controller");
// A mismatch fails the build, so renumbering a constant or reordering a list cannot silently send
// a call to the wrong entry.
static_assert(std::string_view(controllerSlots[slot::put_Bounds]) ==
              "put_Bounds");
static_assert(std::string_view(controllerSlots[slot::MoveFocus]) ==
              "MoveFocus");
static_assert(std::string_view(controllerSlots[slot::Close]) == "Close");
static_assert(std::string_view(controllerSlots[slot::get_CoreWebView2]) ==
              "get_CoreWebView2");
static_assert(std::string_view(webViewSlots[slot::get_Settings]) ==
              "get_Settings");
static_assert(std::string_view(webViewSlots[slot::Navigate]) == "Navigate");
static_assert(std::string_view(webViewSlots[slot::add_NavigationStarting]) ==
              "add_NavigationStarting");
static_assert(std::string_view(webViewSlots[slot::remove_NavigationStarting]) ==
              "remove_NavigationStarting");
static_assert(std::string_view(webViewSlots[slot::add_NavigationCompleted]) ==
              "add_NavigationCompleted");
static_assert(
    std::string_view(webViewSlots[slot::remove_NavigationCompleted]) ==
    "remove_NavigationCompleted");
static_assert(std::string_view(webViewSlots[slot::PostWebMessageAsJson]) ==
              "PostWebMessageAsJson");
static_assert(std::string_view(webViewSlots[slot::add_WebMessageReceived]) ==
              "add_WebMessageReceived");
static_assert(std::string_view(webViewSlots[slot::remove_WebMessageReceived]) ==
              "remove_WebMessageReceived");
static_assert(
    std::string_view(webViewSlots[slot::SetVirtualHostNameToFolderMapping]) ==
    "SetVirtualHostNameToFolderMapping");
// Pinning the length catches an inserted or dropped name even where no constant is checked, such
// as after slot 71.
static_assert(std::size(webViewSlots) == 73);
static_assert(std::string_view(settingsSlots[slot::put_IsStatusBarEnabled]) ==
              "put_IsStatusBarEnabled");
static_assert(std::string_view(settingsSlots[slot::put_AreDevToolsEnabled]) ==
              "put_AreDevToolsEnabled");
static_assert(
    std::string_view(settingsSlots[slot::put_AreDefaultContextMenusEnabled]) ==
    "put_AreDefaultContextMenusEnabled");
static_assert(std::string_view(settingsSlots[slot::put_IsZoomControlEnabled]) ==
              "put_IsZoomControlEnabled");
static_assert(std::string_view(navigationStartingArgsSlots[slot::get_Uri]) ==
              "get_Uri");
static_assert(std::string_view(navigationStartingArgsSlots[slot::put_Cancel]) ==
              "put_Cancel");
static_assert(
    std::string_view(navigationCompletedArgsSlots[slot::get_IsSuccess]) ==
    "get_IsSuccess");
static_assert(std::string_view(webMessageReceivedArgsSlots[slot::get_Source]) ==
              "get_Source");
static_assert(
    std::string_view(
        webMessageReceivedArgsSlots[slot::TryGetWebMessageAsString]) ==
    "TryGetWebMessageAsString");

// Enumeration values passed in.
constexpr int moveFocusProgrammatic = 0;
// Three distinct access kinds, numbered 0 to 2 in order.
constexpr int accessDeny = 0;
constexpr int accessAllow = 1;
constexpr int accessDenyCors = 2;

}  // namespace fake
