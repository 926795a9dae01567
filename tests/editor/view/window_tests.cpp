// The editor window's painting: the status text in RGB(212, 252, 120) on
// black, 28 pixels in from the left and top, broken into lines at the right
// edge, and repainted whole when it changes.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/editor/view/support.h"

namespace {

using namespace Steinberg;
using viewtest::ViewTest;

constexpr int margin = 28;
constexpr BYTE textRed = 212, textGreen = 252, textBlue = 120;

struct Pixel {
  BYTE red, green, blue;
  bool black() const { return red == 0 && green == 0 && blue == 0; }
  bool text() const {
    return red == textRed && green == textGreen && blue == textBlue;
  }
};

// What the window shows on screen, read back from its device context.
struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint32_t> bits;  // 0x00RRGGBB, top row first
  Pixel at(int x, int y) const {
    const std::uint32_t value = bits[static_cast<std::size_t>(y) * width + x];
    return {static_cast<BYTE>(value >> 16), static_cast<BYTE>(value >> 8),
            static_cast<BYTE>(value)};
  }
};

Picture capture(HWND window) {
  viewtest::pumpMessages();
  UpdateWindow(window);
  RECT client{};
  GetClientRect(window, &client);
  Picture picture;
  picture.width = client.right;
  picture.height = client.bottom;
  picture.bits.resize(static_cast<std::size_t>(picture.width) * picture.height);
  HDC screen = GetDC(window);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = picture.width;
  info.bmiHeader.biHeight = -picture.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap =
      CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, picture.width, picture.height, screen, 0, 0, SRCCOPY);
  GdiFlush();
  std::copy_n(static_cast<const std::uint32_t*>(bits), picture.bits.size(),
              picture.bits.begin());
  SelectObject(memory, previous);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(window, screen);
  return picture;
}

// The rows that hold text, gathered into lines separated by empty rows.
struct TextExtent {
  int left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;
  int lines = 0;
  int exactPixels = 0;
};

TextExtent textExtent(const Picture& picture) {
  TextExtent extent;
  bool previousRowHadText = false;
  for (int y = 0; y < picture.height; ++y) {
    bool rowHasText = false;
    for (int x = 0; x < picture.width; ++x) {
      const Pixel pixel = picture.at(x, y);
      if (pixel.black()) continue;
      rowHasText = true;
      if (pixel.text()) ++extent.exactPixels;
      extent.left = std::min(extent.left, x);
      extent.top = std::min(extent.top, y);
      extent.right = std::max(extent.right, x);
      extent.bottom = std::max(extent.bottom, y);
    }
    if (rowHasText && !previousRowHadText) ++extent.lines;
    previousRowHadText = rowHasText;
  }
  return extent;
}

// Kept small enough for the whole window to lie on the screen, so that
// every pixel is painted and read back.
constexpr int windowWidth = 900;
constexpr int windowHeight = 600;

class WindowTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    ShowWindow(parent, SW_SHOWNOACTIVATE);
    resize(windowWidth, windowHeight);
    ASSERT_EQ(view->attached(parent, "HWND"), kResultOk);
  }
  void resize(int width, int height) {
    ViewRect size{0, 0, width, height};
    view->onSize(&size);
  }
};

TEST_F(WindowTest, PaintsTheStatusInItsColourOnBlackFromTheMargin) {
  for (const std::wstring_view text :
       {tarvi::statusText::starting, tarvi::statusText::noLoader}) {
    editor->setStatus(text);
    const Picture picture = capture(editor->window);
    ASSERT_EQ(picture.width, windowWidth);
    ASSERT_EQ(picture.height, windowHeight);
    const TextExtent extent = textExtent(picture);
    ASSERT_GE(extent.right, 0) << "no text painted";
    EXPECT_GT(extent.exactPixels, 0) << "no pixel in the text colour";
    EXPECT_GE(extent.left, margin);
    EXPECT_LE(extent.left, margin + 4);
    EXPECT_GE(extent.top, margin);
    EXPECT_LE(extent.top, margin + 8);
    EXPECT_EQ(extent.lines, 1);
    // Only the text colour blended into black: the text has no background
    // of its own.
    for (int y = 0; y < picture.height; ++y)
      for (int x = 0; x < picture.width; ++x) {
        const Pixel pixel = picture.at(x, y);
        ASSERT_TRUE(pixel.red <= textRed && pixel.green <= textGreen &&
                    pixel.blue <= textBlue)
            << x << "," << y;
      }
  }
}

TEST_F(WindowTest, ALongStatusBreaksAtTheRightEdgeAndMoreOftenWhenNarrower) {
  std::wstring text;
  for (int i = 0; i < 12; ++i)
    text += L"the visual engine waits for the page to load its files. ";

  struct Row {
    int width;
    TextExtent extent;
  } rows[] = {{windowWidth, {}}, {400, {}}};
  for (Row& row : rows) {
    // The class asks for no repaint on resizing; a new text repaints it all.
    resize(row.width, windowHeight);
    editor->setStatus(text);
    row.extent = textExtent(capture(editor->window));
    EXPECT_GE(row.extent.lines, 2) << row.width;
    EXPECT_LT(row.extent.right, row.width) << row.width;
    EXPECT_GE(row.extent.left, margin) << row.width;
  }
  EXPECT_GT(rows[1].extent.lines, rows[0].extent.lines);
  EXPECT_GT(rows[1].extent.bottom, rows[0].extent.bottom);
}

TEST_F(WindowTest, SettingTheStatusRepaintsTheWholeClientArea) {
  viewtest::pumpMessages();
  ValidateRect(editor->window, nullptr);
  RECT dirty{};
  ASSERT_FALSE(GetUpdateRect(editor->window, &dirty, FALSE));

  editor->setStatus(L"a new text");
  EXPECT_EQ(editor->status, L"a new text");
  ASSERT_TRUE(GetUpdateRect(editor->window, &dirty, FALSE));
  RECT client{};
  GetClientRect(editor->window, &client);
  EXPECT_TRUE(EqualRect(&dirty, &client))
      << dirty.left << "," << dirty.top << "," << dirty.right << ","
      << dirty.bottom;
}

TEST_F(ViewTest, AStatusSetWithoutAWindowIsPaintedByTheNextWindow) {
  editor->setStatus(L"kept for later");
  EXPECT_EQ(editor->status, L"kept for later");
  ShowWindow(parent, SW_SHOWNOACTIVATE);
  ASSERT_EQ(view->attached(parent, "HWND"), kResultOk);
  // The start-up replaces it at once; painting shows the newest text.
  EXPECT_EQ(editor->status, tarvi::statusText::noLoader);
  EXPECT_GT(textExtent(capture(editor->window)).exactPixels, 0);
}

}  // namespace
