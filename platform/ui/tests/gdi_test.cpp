// The recording device context: fills, texts and images recorded on the window,
// and text measured with the selected font.
#include "platform/ui/gdi.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/window.h"

namespace {

using platform::DrawCall;

// Checks the recording device context by drawing through the ordinary GDI calls and reading back
// what was kept. The first test draws on a headless window, whose procedure only forwards to the
// default one, then compares the recorded calls in drawing order and confirms that cleanup returns
// the live object count to its start. The second uses a memory context without a window, where
// text extents and wrapped layouts follow from the selected font's cell size.
LRESULT Plain(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

TEST(RecordingDC, RecordsFillsTextAndImagesOnTheWindow) {
  // Baseline for the count at the end: an object created below and not deleted would make the two
  // differ.
  const std::size_t objects = platform::LiveDrawingObjects();
  HWND window = platform::CreateHeadlessWindow(Plain);
  HDC dc = GetDC(window);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(platform::WindowOfDC(dc), window);

  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  const RECT area{0, 0, 40, 20};
  EXPECT_EQ(FillRect(dc, &area, red), 1);
  EXPECT_EQ(FillRect(dc, &area, GetSysColorBrush(COLOR_WINDOW)), 1);
  SetTextColor(dc, RGB(0, 0, 255));
  SetBkMode(dc, TRANSPARENT);
  RECT text_area{2, 2, 38, 18};
  // The result is the height of one default font line, 13, not the 16 of the rectangle.
  EXPECT_EQ(DrawTextW(dc, u"Name", -1, &text_area, DT_SINGLELINE | DT_VCENTER), 13);
  EXPECT_TRUE(TextOutW(dc, 5, 6, u"abc", 3));

  HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR32, 2, 2);
  // 48 pixels at 16 per image give three images, one more than the initial size of 2, so the list
  // must also grow.
  HBITMAP strip = CreateBitmap(48, 16, 1, 32, nullptr);
  EXPECT_EQ(ImageList_Add(images, strip, nullptr), 0);  // three images side by side
  EXPECT_EQ(ImageList_GetImageCount(images), 3);
  EXPECT_TRUE(ImageList_Draw(images, 2, dc, 1, 1, ILD_NORMAL));
  EXPECT_FALSE(ImageList_Draw(images, 3, dc, 1, 1, ILD_NORMAL));

  const std::vector<DrawCall> drawn = platform::RecordedDrawing(window);
  // Two fills, two texts and one image; the refused draw of index 3 leaves no record.
  ASSERT_EQ(drawn.size(), 5u);
  EXPECT_EQ(drawn[0].kind, DrawCall::Kind::kFillRect);
  EXPECT_EQ(drawn[0].colour, RGB(255, 0, 0));
  EXPECT_EQ(drawn[1].colour, GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(drawn[2].kind, DrawCall::Kind::kText);
  EXPECT_EQ(drawn[2].text, u"Name");
  EXPECT_EQ(drawn[2].colour, RGB(0, 0, 255));
  EXPECT_EQ(drawn[2].backgroundMode, TRANSPARENT);
  EXPECT_EQ(drawn[2].format, DT_SINGLELINE | DT_VCENTER);
  EXPECT_EQ(drawn[3].text, u"abc");
  // The recorded rectangle starts at the x given to TextOutW and spans three characters of 6
  // pixels, so it ends at 23.
  EXPECT_EQ(drawn[3].rect.right, 5 + 3 * 6);
  EXPECT_EQ(drawn[4].kind, DrawCall::Kind::kImage);
  EXPECT_EQ(drawn[4].image, 2);
  EXPECT_EQ(drawn[4].rect.right, 17);

  platform::ClearRecordedDrawing(window);
  EXPECT_TRUE(platform::RecordedDrawing(window).empty());
  EXPECT_TRUE(ImageList_Destroy(images));
  EXPECT_TRUE(DeleteObject(strip));
  EXPECT_TRUE(DeleteObject(red));
  EXPECT_EQ(ReleaseDC(window, dc), 1);
  EXPECT_FALSE(DeleteObject(GetSysColorBrush(COLOR_WINDOW)));
  EXPECT_FALSE(DeleteObject(GetStockObject(WHITE_BRUSH)));
  EXPECT_EQ(platform::LiveDrawingObjects(), objects);
  DestroyWindow(window);
}

TEST(RecordingDC, MeasuresTextWithTheSelectedFont) {
  HDC dc = CreateCompatibleDC(nullptr);
  SIZE size;
  ASSERT_TRUE(GetTextExtentPoint32W(dc, u"abcd", 4, &size));
  EXPECT_EQ(size.cx, 24);  // the default font: 6 by 13
  EXPECT_EQ(size.cy, 13);

  // The negative height asks for a character height of 20, which yields cells 10 wide: four
  // characters measure 40.
  HFONT big = CreateFontW(-20, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Tahoma");
  HGDIOBJ old = SelectObject(dc, big);
  ASSERT_NE(old, nullptr);
  ASSERT_TRUE(GetTextExtentPoint32W(dc, u"abcd", 4, &size));
  EXPECT_EQ(size.cx, 40);
  EXPECT_EQ(size.cy, 20);
  // Selected into a DC the font stays.
  EXPECT_FALSE(DeleteObject(big));

  struct Case {
    const char16_t* text;
    UINT format;
    LONG width;
    LONG want_right;
    int want_height;
  };
  // For the cut word, 12 letters at five per 50-pixel line make lines of 5, 5 and 2, hence 60.
  const Case cases[] = {
      {u"one two three", DT_SINGLELINE, 100, 130, 20},  // 13 characters of 10 pixels
      {u"one two three", DT_WORDBREAK, 80, 70, 40},     // "one two" / "three"
      {u"one\ntwo", 0, 100, 30, 40},                    // line ends always break
      {u"one\r\ntwo", DT_SINGLELINE, 100, 60, 20},      // ... except on a single line
      {u"abcdefghijkl", DT_WORDBREAK, 50, 50, 60},      // a word longer than the width is cut
  };
  for (const Case& c : cases) {
    // Rebuilt for each case because DT_CALCRECT overwrites the right edge that serves as the
    // wrapping width.
    RECT rect{0, 0, c.width, 0};
    EXPECT_EQ(DrawTextW(dc, c.text, -1, &rect, c.format | DT_CALCRECT), c.want_height) << c.format;
    EXPECT_EQ(rect.right, c.want_right) << c.format;
  }
  // Measuring draws nothing.
  EXPECT_TRUE(platform::RecordedDrawing(dc).empty());

  // Putting the old font back releases the big one, so the deletion refused earlier now succeeds.
  SelectObject(dc, old);
  EXPECT_TRUE(DeleteObject(big));
  LOGFONTW log{};
  EXPECT_EQ(GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(log), &log), static_cast<int>(sizeof(log)));
  EXPECT_EQ(std::u16string(log.lfFaceName), u"MS Shell Dlg");
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_FALSE(DeleteDC(dc));
}

}  // namespace
