// Dialog templates: extended and standard templates read as written, an empty
// template ending after its header texts, cut or inflated templates failing,
// and dialog units becoming pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/dialog.h"
#include "platform/ui/tests/ui_test_resources.h"

namespace {

using platform::DialogTemplate;
using platform::TemplateName;

// Copies the resource into a vector the caller owns, so a test can patch bytes without touching
// the module's data. An ID that is not found gives an empty vector, which the callers must catch,
// by checking it or by asserting that the parse succeeded.
std::vector<BYTE> TemplateBytes(WORD id) {
  HMODULE module = UiTestResources();
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), RT_DIALOG);
  if (found == nullptr) return {};
  const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
  return std::vector<BYTE>(bytes, bytes + SizeofResource(module, found));
}

// Both helpers fill the member their kind does not use with 0 or an empty text, so an expected
// name can be compared with a parsed one as a whole.
TemplateName Ordinal(WORD ordinal) { return TemplateName{TemplateName::Kind::kOrdinal, ordinal, u""}; }
TemplateName Text(std::u16string text) { return TemplateName{TemplateName::Kind::kText, 0, std::move(text)}; }

struct ItemExpectation {
  // A DWORD, since extended templates carry IDs that do not fit a WORD, such as 70000 and
  // 0xFFFFFFFF.
  DWORD id;
  TemplateName windowClass;
  std::u16string title;
  DWORD style;  // the bits written in the script (the compiler adds its defaults)
  short x, y, cx, cy;
};

// Compares the items in template order. The count is asserted first because the loop indexes the
// parsed items by the expected ones; a mismatch leaves only this helper, and the calling test goes
// on.
void ExpectItems(const DialogTemplate& parsed, const std::vector<ItemExpectation>& expected) {
  ASSERT_EQ(parsed.items.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto& item = parsed.items[i];
    const auto& want = expected[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(item.id, want.id);
    EXPECT_EQ(item.windowClass, want.windowClass);
    EXPECT_EQ(item.title.text, want.title);
    // Passes when the wanted bits are set, whatever else is set; a wanted style of 0 therefore
    // checks nothing here.
    EXPECT_EQ(item.style & want.style, want.style);
    EXPECT_EQ(item.style & WS_CHILD, WS_CHILD);
    EXPECT_EQ(item.x, want.x);
    EXPECT_EQ(item.y, want.y);
    EXPECT_EQ(item.cx, want.cx);
    EXPECT_EQ(item.cy, want.cy);
    EXPECT_EQ(item.offset % 4, 0u);  // items start on DWORD boundaries
  }
}

TEST(DialogTemplate, ExtendedTemplateReadsAsWritten) {
  const std::vector<BYTE> bytes = TemplateBytes(ui_test::kExtendedDialog);
  ASSERT_FALSE(bytes.empty());
  auto parsed = platform::ParseDialogTemplate(bytes.data(), bytes.size());
  ASSERT_TRUE(parsed);
  EXPECT_TRUE(parsed->extended);
  EXPECT_EQ(parsed->version, 1);
  // Unlike the item styles, the dialog's own style must match exactly, so an extra bit fails.
  EXPECT_EQ(parsed->style, DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU);
  EXPECT_EQ(parsed->exStyle, WS_EX_CONTROLPARENT);
  // The RECT is filled with x, y, cx, cy in that order, so its right member holds the width, 300,
  // and not the right edge, 307.
  EXPECT_EQ((RECT{parsed->x, parsed->y, parsed->cx, parsed->cy}).right, 300);
  EXPECT_EQ(parsed->x, 7);
  EXPECT_EQ(parsed->y, 7);
  EXPECT_EQ(parsed->cy, 180);
  EXPECT_EQ(parsed->title, u"Extended dialog");
  EXPECT_EQ(parsed->pointSize, 8);
  EXPECT_EQ(parsed->weight, 400);
  EXPECT_EQ(parsed->charSet, 1);
  EXPECT_EQ(parsed->typeface, u"MS Shell Dlg");
  // The parser's end must be the resource's end: no byte is left over after the last item.
  EXPECT_EQ(parsed->size, bytes.size());
  ExpectItems(*parsed,
              {
                  {IDOK, Ordinal(kButtonClassAtom), u"OK", BS_DEFPUSHBUTTON, 190, 160, 50, 14},
                  {IDCANCEL, Ordinal(kButtonClassAtom), u"Cancel", BS_PUSHBUTTON, 245, 160, 50, 14},
                  // Control IDs above 65535 keep their value in this layout.
                  {70000, Text(u"SYSLISTVIEW32"), u"", 0x0001 | 0x0004 | WS_BORDER | WS_TABSTOP, 7, 7, 286, 100},
                  {1001, Ordinal(kEditClassAtom), u"", 0x0080, 7, 112, 120, 12},
                  {1002, Text(u"BUTTON"), u"Check", BS_AUTOCHECKBOX | WS_TABSTOP, 7, 130, 80, 10},
                  {0xFFFFFFFFu, Ordinal(kStaticClassAtom), u"Label", 0, 140, 112, 60, 8},
              });
}

TEST(DialogTemplate, StandardTemplateReadsAsWritten) {
  const std::vector<BYTE> bytes = TemplateBytes(ui_test::kStandardDialog);
  auto parsed = platform::ParseDialogTemplate(bytes.data(), bytes.size());
  ASSERT_TRUE(parsed);
  EXPECT_FALSE(parsed->extended);
  // Only these two bits are compared; others in the style do not matter.
  EXPECT_EQ(parsed->style & (WS_CHILD | DS_SETFONT), WS_CHILD | DS_SETFONT);
  EXPECT_EQ(parsed->cx, 160);
  EXPECT_EQ(parsed->cy, 90);
  EXPECT_EQ(parsed->typeface, u"MS Shell Dlg");
  EXPECT_EQ(parsed->size, bytes.size());
  ExpectItems(*parsed, {
                           // The resource compiler writes class names in capitals.
                           {10, Text(u"BUTTON"), u"Radio", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 5, 5, 60, 10},
                           {11, Text(u"BUTTON"), u"Frame", BS_GROUPBOX, 5, 20, 150, 40},
                           {12, Ordinal(kComboBoxClassAtom), u"", 0x0003 | WS_TABSTOP, 5, 65, 100, 60},
                           {13, Ordinal(kListBoxClassAtom), u"", 0x0001 | 0x0010, 110, 5, 45, 50},
                           {14, Text(u"RICHEDIT20W"), u"", 0x0004 | WS_BORDER, 110, 60, 45, 20},
                       });
}

// The text "Empty" is 5 characters and a terminator, 6 UTF-16 units or 12 bytes, so the whole
// template takes 18 + 2 + 2 + 12 = 34 bytes.
TEST(DialogTemplate, EmptyTemplateEndsAfterItsHeaderTexts) {
  const std::vector<BYTE> bytes = TemplateBytes(ui_test::kEmptyDialog);
  auto parsed = platform::ParseDialogTemplate(bytes.data(), bytes.size());
  ASSERT_TRUE(parsed);
  EXPECT_TRUE(parsed->items.empty());
  EXPECT_EQ(parsed->title, u"Empty");
  // 18 bytes of header, no menu, no class, "Empty" and its terminator.
  EXPECT_EQ(parsed->size, 18u + 2 + 2 + 12);
}

TEST(DialogTemplate, CutOrInflatedTemplatesFail) {
  for (WORD id : {ui_test::kExtendedDialog, ui_test::kStandardDialog, ui_test::kEmptyDialog}) {
    const std::vector<BYTE> bytes = TemplateBytes(id);
    auto whole = platform::ParseDialogTemplate(bytes.data(), bytes.size());
    ASSERT_TRUE(whole);
    // Every cut before the end of the last item fails.
    for (std::size_t cut = 0; cut < whole->size; ++cut) {
      // The pointer stays the same and the bytes past the cut are still there, so the length
      // argument alone has to stop the parser.
      EXPECT_FALSE(platform::ParseDialogTemplate(bytes.data(), cut)) << id << " cut at " << cut;
    }
  }
  // An item count that promises more items than there are bytes.
  std::vector<BYTE> bytes = TemplateBytes(ui_test::kStandardDialog);
  // Bytes 8 and 9 of a standard header, after the two 4-byte styles, are the item count, which
  // becomes 65535. Writing them relies on the loop above having asserted that this template
  // parses, since an empty vector has no such bytes.
  bytes[8] = 0xFF;
  bytes[9] = 0xFF;
  EXPECT_FALSE(platform::ParseDialogTemplate(bytes.data(), bytes.size()));
  EXPECT_FALSE(platform::ParseDialogTemplate(nullptr, 0));
}

TEST(DialogTemplate, DialogUnitsBecomePixels) {
  struct Case {
    RECT units;
    RECT pixels;
  };
  // Horizontal values are scaled by 6/4 and vertical ones by 13/8, then rounded to the nearest
  // pixel: 7 across is 10.5 and becomes 11, 307 is 460.5 and becomes 461, and 187 down is 303.875
  // and becomes 304. Truncating would give 10, 460 and 303. The last case covers negative edges.
  const Case cases[] = {
      {{0, 0, 4, 8}, {0, 0, 6, 13}},
      {{7, 7, 307, 187}, {11, 11, 461, 304}},
      {{-4, -8, 1, 1}, {-6, -13, 2, 2}},
  };
  for (const Case& c : cases) {
    const RECT got = platform::DialogUnitsToPixels(c.units);
    EXPECT_EQ(got.left, c.pixels.left);
    EXPECT_EQ(got.top, c.pixels.top);
    EXPECT_EQ(got.right, c.pixels.right);
    EXPECT_EQ(got.bottom, c.pixels.bottom);
  }
  // The low word is the horizontal unit and the high word the vertical one: 13 * 65536 + 6 =
  // 851974.
  EXPECT_EQ(GetDialogBaseUnits(), static_cast<LONG>(MAKELONG(6, 13)));
}

}  // namespace
