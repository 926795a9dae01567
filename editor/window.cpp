// The editor's child window: its class, its procedure, the painting of the
// status text, and the controller's bounds that follow the window's size.
#include <new>

#include "core/module.h"
#include "editor/editor.h"
#include "editor/module_holds.h"

namespace tarvi {

namespace {

constexpr wchar_t windowClassName[] = L"TarviSpindrelEditorWindow";
constexpr wchar_t windowTitle[] = L"Tarvi Spindrel";
constexpr DWORD windowStyle = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN;
constexpr WORD iconResource = 101;
constexpr int smallIconSize = 16;

constexpr COLORREF statusColour = RGB(212, 252, 120);
constexpr LONG statusMargin = 28;

// Whether the class of this name on this module has our procedure.
bool classIsOurs() {
  WNDCLASSEXW existing{};
  existing.cbSize = sizeof existing;
  return GetClassInfoExW(module, windowClassName, &existing) &&
         existing.lpfnWndProc == &Editor::wndProc;
}

// Registered again before every window; once the class exists the call
// fails and the existing class, with the same procedure and module, serves.
// False when the class that serves is not ours.
bool registerWindowClass() {
  // A class of this name on this module whose procedure is not ours was left
  // by an earlier build, loaded at the same address and unloaded since: its
  // procedure is no longer mapped, so it makes way. It cannot while a window
  // of it still exists, and then no window of ours can be made.
  if (!classIsOurs()) UnregisterClassW(windowClassName, module);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = 0;
  windowClass.lpfnWndProc = Editor::wndProc;
  windowClass.cbClsExtra = 0;
  windowClass.cbWndExtra = 0;
  windowClass.hInstance = module;
  windowClass.hIcon = LoadIconW(module, MAKEINTRESOURCEW(iconResource));
  windowClass.hIconSm = static_cast<HICON>(
      LoadImageW(module, MAKEINTRESOURCEW(iconResource), IMAGE_ICON,
                 smallIconSize, smallIconSize, LR_SHARED));
  windowClass.hCursor =
      LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  windowClass.hbrBackground = nullptr;
  windowClass.lpszMenuName = nullptr;
  windowClass.lpszClassName = windowClassName;
  RegisterClassExW(&windowClass);
  return classIsOurs();
}

}  // namespace

void unregisterWindowClass() noexcept {
  // Fails, and leaves the class, while a window of it still exists.
  UnregisterClassW(windowClassName, module);
}

HWND Editor::createWindow(HWND parent, int width, int height) noexcept {
  if (!registerWindowClass()) return nullptr;
  return CreateWindowExW(0, windowClassName, windowTitle, windowStyle, 0, 0,
                         width, height, parent, nullptr, module, this);
}

LRESULT CALLBACK Editor::wndProc(HWND window, UINT message, WPARAM wParam,
                                 LPARAM lParam) {
  auto* editor =
      reinterpret_cast<Editor*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (message == WM_NCCREATE) {
    const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    editor = static_cast<Editor*>(creation->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(editor));
  }
  if (editor == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  switch (message) {
    case WM_TIMER:
      editor->tick();
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT painting;
      HDC context = BeginPaint(window, &painting);
      editor->paint(window, context);
      EndPaint(window, &painting);
      return 0;
    }
    case WM_SIZE:
      editor->fitController();
      return 0;
    case WM_NCDESTROY:
      // Destroyed by someone else, as by a host that destroys its own
      // window before it calls removed: the handle is forgotten (its timer
      // went with it), and removed then finds an editor without a window.
      if (editor->window == window) editor->window = nullptr;
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      return DefWindowProcW(window, message, wParam, lParam);
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

void Editor::paint(HWND painted, HDC context) noexcept {
  RECT area{};
  GetClientRect(painted, &area);
  FillRect(context, &area, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  SetTextColor(context, statusColour);
  SetBkMode(context, TRANSPARENT);
  area.left += statusMargin;
  area.top += statusMargin;
  DrawTextW(context, status.c_str(), -1, &area, DT_WORDBREAK);
}

void Editor::setStatus(std::wstring_view text) noexcept {
  // Every status text of the editor fits the room reserved at creation, so
  // only a longer text can need memory; without it the old text stays.
  try {
    status.assign(text);
  } catch (const std::bad_alloc&) {
    return;
  }
  if (window != nullptr) InvalidateRect(window, nullptr, TRUE);
}

void Editor::fitController() noexcept {
  if (controller == nullptr || window == nullptr) return;
  RECT client{};
  GetClientRect(window, &client);
  controller->put_Bounds(client);
}

}  // namespace tarvi
