// Our own declarations of the parts of the Microsoft Edge WebView2 binary
// interface that the editor uses: interface IDs, the tables of the COM
// interfaces with every method at its published slot, the two enums, the
// event token and the loader export's function type.
//
// Each interface lists its table slots in order from slot 3, after
// IUnknown's three. Methods that the editor calls carry their full
// signature. Slots that it never calls are placeholders: they keep the
// method's published name and place, but not its parameters, and must never
// be called.
#pragma once

#include <unknwn.h>
#include <windows.h>

// --- interface IDs -----------------------------------------------------------

inline constexpr IID
    IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler = {
        0x4E8A3389,
        0xC9D8,
        0x4BD2,
        {0xB6, 0xB5, 0x12, 0x4F, 0xEE, 0x6C, 0xC1, 0x4D}};
// Handler IIDs name callback interfaces that the host side implements, so that object's
// QueryInterface should report them along with IUnknown.
inline constexpr IID
    IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler = {
        0x6C4819F3,
        0xC9B7,
        0x4260,
        {0x81, 0x27, 0xC9, 0xF5, 0xBD, 0xE7, 0xF6, 0x8C}};
inline constexpr IID IID_ICoreWebView2WebMessageReceivedEventHandler = {
    0x57213F19,
    0x00E6,
    0x49FA,
    {0x8E, 0x07, 0x89, 0x8E, 0xA0, 0x1E, 0xCB, 0xD2}};
inline constexpr IID IID_ICoreWebView2NavigationStartingEventHandler = {
    0x9ADBE429,
    0xF36D,
    0x432B,
    {0x9D, 0xDC, 0xF8, 0x88, 0x1F, 0xBD, 0x76, 0xE3}};
inline constexpr IID IID_ICoreWebView2NavigationCompletedEventHandler = {
    0xD33A35BF,
    0x1C49,
    0x4F98,
    {0x93, 0xAB, 0x00, 0x6E, 0x05, 0x33, 0xFE, 0x1C}};
// IIDs of the runtime's own objects, passed to QueryInterface to reach the matching table; each
// must match the published value exactly, or the query fails.
inline constexpr IID IID_ICoreWebView2Environment = {
    0xB96D755E,
    0x0319,
    0x4E92,
    {0xA2, 0x96, 0x23, 0x43, 0x6F, 0x46, 0xA1, 0xFC}};
inline constexpr IID IID_ICoreWebView2Controller = {
    0x4D00C0D1,
    0x9434,
    0x4EB6,
    {0x80, 0x78, 0x86, 0x97, 0xA5, 0x60, 0x33, 0x4F}};
inline constexpr IID IID_ICoreWebView2 = {
    0x76ECEACB,
    0x0462,
    0x4D94,
    {0xAC, 0x83, 0x42, 0x3A, 0x67, 0x93, 0x77, 0x5E}};
// The _2 and _3 IIDs are asked of an ICoreWebView2 pointer; under COM's rules, a runtime without
// that table returns E_NOINTERFACE and sets the result pointer to null.
inline constexpr IID IID_ICoreWebView2_2 = {
    0x9E8F0CF8,
    0xE670,
    0x4B5E,
    {0xB2, 0xBC, 0x73, 0xE0, 0x61, 0xE3, 0x18, 0x4C}};
inline constexpr IID IID_ICoreWebView2_3 = {
    0xA0D6DF20,
    0x3B92,
    0x416D,
    {0xAA, 0x0C, 0x43, 0x7A, 0x9C, 0x72, 0x78, 0x57}};
inline constexpr IID IID_ICoreWebView2Settings = {
    0xE562E4F0,
    0xD7FA,
    0x43AC,
    {0x8D, 0x71, 0xC0, 0x51, 0x50, 0x49, 0x9F, 0x00}};
// Handlers already receive argument pointers typed as these interfaces, so these IIDs matter only
// for an explicit query.
inline constexpr IID IID_ICoreWebView2WebMessageReceivedEventArgs = {
    0x0F99A40C,
    0xE962,
    0x4207,
    {0x9E, 0x92, 0xE3, 0xD5, 0x42, 0xEF, 0xF8, 0x49}};
inline constexpr IID IID_ICoreWebView2NavigationStartingEventArgs = {
    0x5B495469,
    0xE119,
    0x438A,
    {0x9B, 0x18, 0x76, 0x04, 0xF2, 0x5F, 0x2E, 0x49}};
inline constexpr IID IID_ICoreWebView2NavigationCompletedEventArgs = {
    0x30D68B7D,
    0x20D9,
    0x4752,
    {0xA9, 0xCA, 0xEC, 0x84, 0x48, 0xFB, 0xB5, 0xC1}};

// --- plain types -------------------------------------------------------------

// The registration of one event handler, handed back by add_* and given to
// remove_*.
struct EventRegistrationToken {
  // Filled in by an add_* call and read by nothing else here; keep it unchanged so the matching
  // remove_* gets the same value back.
  __int64 value;
};

// Enumerators cross the binary interface as plain integers, so each must keep its published
// number; only the programmatic reason, 0, is declared.
enum COREWEBVIEW2_MOVE_FOCUS_REASON {
  COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC = 0,
};

// The runtime reads the number and not the name, so 0, 1 and 2 must stay as they are.
enum COREWEBVIEW2_HOST_RESOURCE_ACCESS_KIND {
  COREWEBVIEW2_HOST_RESOURCE_ACCESS_KIND_DENY = 0,
  COREWEBVIEW2_HOST_RESOURCE_ACCESS_KIND_ALLOW = 1,
  COREWEBVIEW2_HOST_RESOURCE_ACCESS_KIND_DENY_CORS = 2,
};

// Forward declarations let the handler interfaces below name these types in pointer parameters
// before their full tables appear.
struct ICoreWebView2;
struct ICoreWebView2Controller;
struct ICoreWebView2Environment;
struct ICoreWebView2Settings;
struct ICoreWebView2WebMessageReceivedEventArgs;
struct ICoreWebView2NavigationStartingEventArgs;
struct ICoreWebView2NavigationCompletedEventArgs;

// --- callback interfaces: IUnknown, then Invoke at slot 3 --------------------

struct ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler : IUnknown {
  // A reference to the inline IID object, so every translation unit refers to the same object and
  // code can reach an interface's IID through its type.
  static constexpr const IID& iid =
      IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler;
  // A class implementing this handler must also define QueryInterface, AddRef and Release from
  // IUnknown; all four are pure, so leaving any out keeps the class abstract and it cannot be
  // created.
  virtual HRESULT STDMETHODCALLTYPE
  Invoke(HRESULT errorCode, ICoreWebView2Environment* createdEnvironment) = 0;
};

struct ICoreWebView2CreateCoreWebView2ControllerCompletedHandler : IUnknown {
  static constexpr const IID& iid =
      IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler;
  // createdController is an in-parameter: under COM's ownership rule, a handler that keeps it
  // after Invoke returns must AddRef it first.
  virtual HRESULT STDMETHODCALLTYPE
  Invoke(HRESULT errorCode, ICoreWebView2Controller* createdController) = 0;
};

struct ICoreWebView2WebMessageReceivedEventHandler : IUnknown {
  static constexpr const IID& iid =
      IID_ICoreWebView2WebMessageReceivedEventHandler;
  // sender and args are in-parameters as well, so a handler that keeps either one after returning
  // must AddRef it.
  virtual HRESULT STDMETHODCALLTYPE
  Invoke(ICoreWebView2* sender,
         ICoreWebView2WebMessageReceivedEventArgs* args) = 0;
};

struct ICoreWebView2NavigationStartingEventHandler : IUnknown {
  static constexpr const IID& iid =
      IID_ICoreWebView2NavigationStartingEventHandler;
  // Of the args table, only get_Uri and put_Cancel have real signatures, so reading the URI and
  // setting the cancel flag is all a handler here can do.
  virtual HRESULT STDMETHODCALLTYPE
  Invoke(ICoreWebView2* sender,
         ICoreWebView2NavigationStartingEventArgs* args) = 0;
};

struct ICoreWebView2NavigationCompletedEventHandler : IUnknown {
  static constexpr const IID& iid =
      IID_ICoreWebView2NavigationCompletedEventHandler;
  // Only get_IsSuccess in the args table has a real signature, so the outcome flag is the one
  // thing this handler can read.
  virtual HRESULT STDMETHODCALLTYPE
  Invoke(ICoreWebView2* sender,
         ICoreWebView2NavigationCompletedEventArgs* args) = 0;
};

// --- the environment ---------------------------------------------------------

struct ICoreWebView2Environment : IUnknown {
  // CreateCoreWebView2Controller takes slot 3, and the four placeholders after it fill slots 4 to
  // 7.
  static constexpr const IID& iid = IID_ICoreWebView2Environment;
  // Has no out parameter, so the controller reaches the caller only through handler's Invoke.
  virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parentWindow,
      ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateWebResourceResponse() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_BrowserVersionString() = 0;
  virtual HRESULT STDMETHODCALLTYPE add_NewBrowserVersionAvailable() = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_NewBrowserVersionAvailable() = 0;
};

// --- the controller ----------------------------------------------------------

struct ICoreWebView2Controller : IUnknown {
  // Slots run from get_IsVisible at 3 to get_CoreWebView2 at 25; put_Bounds is 6 and MoveFocus is
  // 12, so every placeholder before them must stay where it is to keep those offsets.
  static constexpr const IID& iid = IID_ICoreWebView2Controller;
  virtual HRESULT STDMETHODCALLTYPE get_IsVisible() = 0;
  virtual HRESULT STDMETHODCALLTYPE put_IsVisible() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Bounds() = 0;
  // The RECT is passed by value, so its four LONG fields are copied into the call.
  virtual HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ZoomFactor() = 0;
  virtual HRESULT STDMETHODCALLTYPE put_ZoomFactor() = 0;
  virtual HRESULT STDMETHODCALLTYPE add_ZoomFactorChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_ZoomFactorChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetBoundsAndZoomFactor() = 0;
  virtual HRESULT STDMETHODCALLTYPE
  MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_MoveFocusRequested() = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_MoveFocusRequested() = 0;
  virtual HRESULT STDMETHODCALLTYPE add_GotFocus() = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_GotFocus() = 0;
  virtual HRESULT STDMETHODCALLTYPE add_LostFocus() = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_LostFocus() = 0;
  virtual HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed() = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_AcceleratorKeyPressed() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ParentWindow() = 0;
  virtual HRESULT STDMETHODCALLTYPE put_ParentWindow() = 0;
  virtual HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE Close() = 0;
  // Writes an interface pointer to *coreWebView2; under COM's out-parameter rule it comes with a
  // reference that the caller must Release.
  virtual HRESULT STDMETHODCALLTYPE
  get_CoreWebView2(ICoreWebView2** coreWebView2) = 0;
};

// --- the web view: ICoreWebView2, then _2 from slot 61 and _3 from 68 -------

struct ICoreWebView2 : IUnknown {
  // get_Settings is slot 3, Navigate 5, the NavigationStarting pair 7 and 8, the
  // NavigationCompleted pair 15 and 16, PostWebMessageAsJson 32 and the WebMessageReceived pair 34
  // and 35; the last slot, remove_WindowCloseRequested, is 60, which is why _2 starts at 61.
  static constexpr const IID& iid = IID_ICoreWebView2;
  virtual HRESULT STDMETHODCALLTYPE
  get_Settings(ICoreWebView2Settings** settings) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Source() = 0;
  // uri is an in-parameter, a null-terminated wide string that the caller still owns after the
  // call.
  virtual HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) = 0;
  virtual HRESULT STDMETHODCALLTYPE NavigateToString() = 0;
  // Writes a token into *token; passing that token by value to remove_NavigationStarting undoes
  // the registration. NavigationCompleted and WebMessageReceived pair their add and remove calls
  // the same way.
  virtual HRESULT STDMETHODCALLTYPE
  add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                         EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE
  remove_NavigationStarting(EventRegistrationToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_ContentLoading() = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_ContentLoading() = 0;
  virtual HRESULT STDMETHODCALLTYPE add_SourceChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_SourceChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE add_HistoryChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_HistoryChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE
  add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler,
                          EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE
  remove_NavigationCompleted(EventRegistrationToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_FrameNavigationStarting() = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_FrameNavigationStarting() = 0;
  virtual HRESULT STDMETHODCALLTYPE add_FrameNavigationCompleted() = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_FrameNavigationCompleted() = 0;
  virtual HRESULT STDMETHODCALLTYPE add_ScriptDialogOpening() = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_ScriptDialogOpening() = 0;
  virtual HRESULT STDMETHODCALLTYPE add_PermissionRequested() = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_PermissionRequested() = 0;
  virtual HRESULT STDMETHODCALLTYPE add_ProcessFailed() = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_ProcessFailed() = 0;
  virtual HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated() = 0;
  virtual HRESULT STDMETHODCALLTYPE
  RemoveScriptToExecuteOnDocumentCreated() = 0;
  virtual HRESULT STDMETHODCALLTYPE ExecuteScript() = 0;
  virtual HRESULT STDMETHODCALLTYPE CapturePreview() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reload() = 0;
  virtual HRESULT STDMETHODCALLTYPE
  PostWebMessageAsJson(LPCWSTR webMessageAsJson) = 0;
  virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsString() = 0;
  virtual HRESULT STDMETHODCALLTYPE
  add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                         EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE
  remove_WebMessageReceived(EventRegistrationToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE CallDevToolsProtocolMethod() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_BrowserProcessId() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CanGoBack() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CanGoForward() = 0;
  virtual HRESULT STDMETHODCALLTYPE GoBack() = 0;
  virtual HRESULT STDMETHODCALLTYPE GoForward() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDevToolsProtocolEventReceiver() = 0;
  virtual HRESULT STDMETHODCALLTYPE Stop() = 0;
  virtual HRESULT STDMETHODCALLTYPE add_NewWindowRequested() = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_NewWindowRequested() = 0;
  virtual HRESULT STDMETHODCALLTYPE add_DocumentTitleChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_DocumentTitleChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_DocumentTitle() = 0;
  virtual HRESULT STDMETHODCALLTYPE AddHostObjectToScript() = 0;
  virtual HRESULT STDMETHODCALLTYPE RemoveHostObjectFromScript() = 0;
  virtual HRESULT STDMETHODCALLTYPE OpenDevToolsWindow() = 0;
  virtual HRESULT STDMETHODCALLTYPE add_ContainsFullScreenElementChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE
  remove_ContainsFullScreenElementChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement() = 0;
  virtual HRESULT STDMETHODCALLTYPE add_WebResourceRequested() = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_WebResourceRequested() = 0;
  virtual HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter() = 0;
  virtual HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilter() = 0;
  virtual HRESULT STDMETHODCALLTYPE add_WindowCloseRequested() = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_WindowCloseRequested() = 0;
};

// Adds slots 61 to 67 after the inherited table; a pointer of this type must come from
// QueryInterface with IID_ICoreWebView2_2, because a plain cast of an older object would call into
// slots it lacks.
struct ICoreWebView2_2 : ICoreWebView2 {
  static constexpr const IID& iid = IID_ICoreWebView2_2;
  virtual HRESULT STDMETHODCALLTYPE add_WebResourceResponseReceived() = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_WebResourceResponseReceived() = 0;
  virtual HRESULT STDMETHODCALLTYPE NavigateWithWebResourceRequest() = 0;
  virtual HRESULT STDMETHODCALLTYPE add_DOMContentLoaded() = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_DOMContentLoaded() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CookieManager() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Environment() = 0;
};

// Adds slots 68 to 72; SetVirtualHostNameToFolderMapping is slot 71 and is the only one with a
// real signature.
struct ICoreWebView2_3 : ICoreWebView2_2 {
  static constexpr const IID& iid = IID_ICoreWebView2_3;
  virtual HRESULT STDMETHODCALLTYPE TrySuspend() = 0;
  virtual HRESULT STDMETHODCALLTYPE Resume() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsSuspended() = 0;
  // hostName and folderPath are caller-owned wide strings; accessKind takes one of the three
  // values declared above.
  virtual HRESULT STDMETHODCALLTYPE SetVirtualHostNameToFolderMapping(
      LPCWSTR hostName, LPCWSTR folderPath,
      COREWEBVIEW2_HOST_RESOURCE_ACCESS_KIND accessKind) = 0;
  virtual HRESULT STDMETHODCALLTYPE ClearVirtualHostNameToFolderMapping() = 0;
};

// --- settings ----------------------------------------------------------------

struct ICoreWebView2Settings : IUnknown {
  // Slots 3 to 20 hold get/put pairs; the setters with real signatures are put_IsStatusBarEnabled
  // at 10, put_AreDevToolsEnabled at 12, put_AreDefaultContextMenusEnabled at 14 and
  // put_IsZoomControlEnabled at 18.
  static constexpr const IID& iid = IID_ICoreWebView2Settings;
  virtual HRESULT STDMETHODCALLTYPE get_IsScriptEnabled() = 0;
  virtual HRESULT STDMETHODCALLTYPE put_IsScriptEnabled() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsWebMessageEnabled() = 0;
  virtual HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_AreDefaultScriptDialogsEnabled() = 0;
  virtual HRESULT STDMETHODCALLTYPE put_AreDefaultScriptDialogsEnabled() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsStatusBarEnabled() = 0;
  virtual HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL enabled) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_AreDevToolsEnabled() = 0;
  virtual HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL enabled) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_AreDefaultContextMenusEnabled() = 0;
  virtual HRESULT STDMETHODCALLTYPE
  put_AreDefaultContextMenusEnabled(BOOL enabled) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_AreHostObjectsAllowed() = 0;
  virtual HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsZoomControlEnabled() = 0;
  virtual HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL enabled) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsBuiltInErrorPageEnabled() = 0;
  virtual HRESULT STDMETHODCALLTYPE put_IsBuiltInErrorPageEnabled() = 0;
};

// --- event arguments ---------------------------------------------------------

struct ICoreWebView2NavigationStartingEventArgs : IUnknown {
  static constexpr const IID& iid =
      IID_ICoreWebView2NavigationStartingEventArgs;
  // The string written to *uri is allocated by the callee; under COM's rule for out strings, the
  // caller frees it with CoTaskMemFree.
  virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsUserInitiated() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsRedirected() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_RequestHeaders() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Cancel() = 0;
  // Slot 8, after get_Uri at 3 and the four placeholders from 4 to 7.
  virtual HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_NavigationId() = 0;
};

struct ICoreWebView2NavigationCompletedEventArgs : IUnknown {
  static constexpr const IID& iid =
      IID_ICoreWebView2NavigationCompletedEventArgs;
  // Writes the result into *isSuccess as a BOOL; this is slot 3, ahead of two placeholders.
  virtual HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* isSuccess) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_WebErrorStatus() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_NavigationId() = 0;
};

struct ICoreWebView2WebMessageReceivedEventArgs : IUnknown {
  static constexpr const IID& iid =
      IID_ICoreWebView2WebMessageReceivedEventArgs;
  // get_Source is slot 3 and TryGetWebMessageAsString is slot 5; both write a callee-allocated
  // string that the caller frees with CoTaskMemFree.
  virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_WebMessageAsJson() = 0;
  virtual HRESULT STDMETHODCALLTYPE
  TryGetWebMessageAsString(LPWSTR* webMessageAsString) = 0;
};

// --- the loader export -------------------------------------------------------

// The options interface is only ever passed as null, so it stays undeclared.
struct ICoreWebView2EnvironmentOptions;

// "CreateCoreWebView2EnvironmentWithOptions" of WebView2Loader.dll.
using CreateCoreWebView2EnvironmentWithOptionsFunction = HRESULT(
    STDAPICALLTYPE*)(PCWSTR browserExecutableFolder, PCWSTR userDataFolder,
                     ICoreWebView2EnvironmentOptions* environmentOptions,
                     ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*
                         environmentCreatedHandler);
