// Dialog templates: every item class form getting its control class, rectangles
// in dialog units, a copy keeping its layout and taking rewrites, and a
// template's size ending at its last item and never past its bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "dialog/host/dlg_template.h"
#include "dialog/tests/host_test_resources.h"

// Supplies the module that holds the test templates.
HMODULE HostTestResources();

namespace {

class HostTemplateTest : public ::testing::Test {
 protected:
  // The lookups below pass only a template number, so the module to search has to be set for as
  // long as the fixture lives.
  platform::ScopedResourceModule resources_{HostTestResources()};
};

TEST_F(HostTemplateTest, EveryItemClassFormGetsItsControlClass) {
  // Keyed by control number, 101 to 125. An item with a number outside the table makes at() throw,
  // which fails the test.
  const std::map<DWORD, std::string> expected = {
      {101, "CVOKDlgCtrlRadio"},    {102, "CVOKDlgCtrlFrame"},     {103, "CVOKDlgCtrlButton"},
      {104, "CVOKDlgCtrlCheckBox"}, {105, "CVOKDlgCtrlRadio"},     {106, "CVOKDlgCtrlEdit"},
      {107, "CVOKDlgCtrlStatic"},   {108, "CVOKDlgCtrlListBox"},   {109, "CVOKDlgCtrlCombo"},
      {110, "CVOKDlgCtrl"},         {111, "CVOKDlgCtrlCombo"},     {112, "CVOKDlgCtrlEdit"},
      {113, "CVOKDlgCtrlStatic"},   {114, "CVOKDlgCtrlSlider"},    {115, "CVOKDlgCtrlSpin"},
      {116, "CVOKDlgCtrlProgress"}, {117, "CVOKDlgCtrl"},          {118, "CVOKDlgCtrlList"},
      {119, "CVOKDlgCtrlTree"},     {120, "CVOKDlgCtrlAnimation"}, {121, "CVOKDlgCtrlDateTime"},
      {122, "CVOKDlgCtrlTab"},      {123, "CVOKDlgCtrl"},          {124, "CVOKDlgCtrlRichEdit"},
      {125, "CVOKDlgCtrl"},
  };
  const auto parsed = FindDialogTemplate(IDD_HOST_CLASSES);
  ASSERT_TRUE(parsed);
  ASSERT_EQ(parsed->items.size(), expected.size());
  for (const auto& item : parsed->items) {
    // Adds the control number to a failure message, since the same check runs for each item.
    SCOPED_TRACE(item.id);
    EXPECT_EQ(ControlClassNameOfTemplateItem(item), expected.at(item.id));
  }
}

TEST_F(HostTemplateTest, RectanglesAreMeasuredInDialogUnits) {
  const CVOKRect plain = LoadDialogTemplateRect(IDD_HOST_PLAIN);
  EXPECT_EQ(plain.GetLeft(), 7);
  EXPECT_EQ(plain.GetTop(), 7);
  // Right and bottom are edges, not sizes: 7 + 300 = 307 across and 7 + 180 = 187 down.
  EXPECT_EQ(plain.GetRight(), 307);
  EXPECT_EQ(plain.GetBottom(), 187);
  // A template that cannot be found gives an empty rectangle.
  EXPECT_TRUE(LoadDialogTemplateRect(4242).IsEmpty());
  EXPECT_TRUE(LoadDialogTemplateRect(0).IsEmpty());
}

TEST_F(HostTemplateTest, ACopyKeepsItsLayoutAndCanBeRewritten) {
  mDLGTEMPLATE extended;
  ASSERT_TRUE(extended.Load(IDD_HOST_EXTENDED));
  EXPECT_TRUE(extended.IsExtended());
  // Parsing the copy's own bytes with its reported size checks that both describe a complete
  // template.
  const auto reparsed =
      platform::ParseDialogTemplate(reinterpret_cast<const BYTE*>(extended.GetTemplate()), extended.GetSize());
  ASSERT_TRUE(reparsed);
  ASSERT_EQ(reparsed->items.size(), 1U);
  // 70000 does not fit in 16 bits (at most 65535), so it survives only in the extended form, whose
  // control numbers have 32 bits.
  EXPECT_EQ(reparsed->items[0].id, 70000U);

  // The corners become a position and a size: width 51 - 1 = 50, height 102 - 2 = 100.
  extended.SetRect(CVOKRect(1, 2, 51, 102));
  EXPECT_EQ(extended.GetHeight(), 100);
  // Replaces the whole style; the check below compares for equality, so no earlier bit may remain.
  extended.SetStyle(WS_CHILD);
  const auto rewritten =
      platform::ParseDialogTemplate(reinterpret_cast<const BYTE*>(extended.GetTemplate()), extended.GetSize());
  ASSERT_TRUE(rewritten);
  EXPECT_EQ(rewritten->x, 1);
  EXPECT_EQ(rewritten->y, 2);
  EXPECT_EQ(rewritten->cx, 50);
  EXPECT_EQ(rewritten->cy, 100);
  EXPECT_EQ(rewritten->style, WS_CHILD);

  mDLGTEMPLATE standard;
  ASSERT_TRUE(standard.Load(IDD_HOST_NO_OK));
  EXPECT_FALSE(standard.IsExtended());
  standard.SetRect(CVOKRect(3, 4, 13, 24));
  // The standard form can be read directly through the structure's fields. The extended form lays
  // them out differently, which is why it was parsed again above.
  EXPECT_EQ(standard.GetTemplate()->x, 3);
  EXPECT_EQ(standard.GetTemplate()->cy, 20);

  // A failed load also drops the copy held before, so the object ends up empty instead of keeping
  // the old template.
  EXPECT_FALSE(standard.Load(0));
  EXPECT_FALSE(standard.IsLoaded());
  EXPECT_EQ(standard.GetTemplate(), nullptr);
  EXPECT_FALSE(standard.Load(4242));
  standard.SetRect(CVOKRect(1, 1, 2, 2));  // no copy: nothing happens
}

TEST_F(HostTemplateTest, TheSizeEndsAtTheLastItemAndNeverPastTheBytes) {
  const BYTE* bytes = nullptr;
  const auto empty = FindDialogTemplate(IDD_HOST_EMPTY, &bytes);
  ASSERT_TRUE(empty);
  // 4096 is only an upper limit; the result comes from walking the template.
  const std::size_t emptySize = DialogTemplateSize(bytes, 4096);
  // The header (18 bytes), no menu, no class and the caption "Empty", up to
  // where a first item would begin (a multiple of four).
  EXPECT_EQ(emptySize, 36U);

  const auto plain = FindDialogTemplate(IDD_HOST_PLAIN, &bytes);
  ASSERT_TRUE(plain);
  // bytes now points at the plain template, and the limit is exactly its size, so a full fit must
  // be accepted.
  const std::size_t size = DialogTemplateSize(bytes, plain->size);
  EXPECT_EQ(size, plain->size);
  // A template cut short anywhere is no template.
  EXPECT_EQ(DialogTemplateSize(bytes, size - 1), 0U);
  // Ten bytes do not even hold the 18-byte header.
  EXPECT_EQ(DialogTemplateSize(bytes, 10), 0U);
  EXPECT_EQ(DialogTemplateSize(nullptr, 100), 0U);
}

}  // namespace
