// Named values of an info block read into the caller's kind: 8-bit text below
// 128 needing no code page, higher characters through the block's code page,
// string arrays from either kind of text, equality by name, and the interface
// item handed out only as an interface holder.
#include <gtest/gtest.h>

#include "core/containers/ptr_iunknown.h"
#include "core/seams.h"
#include "core/strings/array_string.h"
#include "core/strings/array_string_ascii.h"
#include "core/strings/ascii.h"
#include "core/strings/unicode_or_ascii.h"
#include "testsupport/fake_application.h"
#include "infoblock/classes.h"
#include "infoblock/block/infoblock.h"
#include "infoblock/block/block_values.h"

namespace {

class NamedValuesTest : public ::testing::Test {
 protected:
  void SetUp() override { InitInfoBlockLibrary(); }
  CVOKInfoBlock m_block;
};

// A block that declares its own code page.
class CCodePageBlock : public CVOKInfoBlock {
 public:
  explicit CCodePageBlock(UINT codePage) : m_codePage(codePage) {
    AddDataItem(&m_codePage, u"CodePage", CVOKInfoBlock::kItemNotSaved);
  }
  mUINT m_codePage;
};

TEST_F(NamedValuesTest, EightBitTextBelow128NeedsNoCodePage) {
  // No application, so the block has no code page: plain text still converts.
  CVOKStringASCII text("Inbox");
  CVOKString wide;
  EXPECT_TRUE(VOKConvertToWideText(m_block, &text, &wide));
  EXPECT_EQ(wide.GetCString(), CString(u"Inbox"));
  CVOKStringASCII back;
  EXPECT_TRUE(VOKConvertTo8BitText(m_block, &wide, &back));
  EXPECT_EQ(back.GetText(), "Inbox");
}

TEST_F(NamedValuesTest, HighCharactersUseTheBlocksCodePage) {
  CVOKStringASCII text("caf\xE9");
  CVOKString wide;
  // Without an application the code page reads as 0.
  EXPECT_FALSE(VOKConvertToWideText(m_block, &text, &wide));
  EXPECT_TRUE(m_block.HasErrorCode(VOK_ERROR_NULL_OBJECT));

  CFakeApplication app;
  app.SetHasResources(TRUE);
  app.SetCodePage(1252);
  CVOKScopedApplication installed(&app);
  m_block.ClearErrors();
  ASSERT_TRUE(VOKConvertToWideText(m_block, &text, &wide));
  EXPECT_EQ(wide.GetCString(), CString(u"caf\u00E9"));

  // A block with a code page of its own uses it (CP 437: 0x82 is e-acute).
  CCodePageBlock dos(437);
  CVOKStringASCII narrow;
  ASSERT_TRUE(VOKConvertTo8BitText(dos, &wide, &narrow));
  EXPECT_EQ(narrow.GetText(), "caf\x82");
  CCodePageBlock none(0);
  EXPECT_FALSE(VOKConvertTo8BitText(none, &wide, &narrow));
  EXPECT_TRUE(none.HasErrorCode(VOK_ERROR_NULL_OBJECT));
}

TEST_F(NamedValuesTest, StringArraysFromEitherKindOfText) {
  CVOKArrayString array;
  CVOKStringASCII single("one");
  ASSERT_TRUE(VOKAssignStringArrayFromText(m_block, &single, &array));
  ASSERT_EQ(array.GetCount(), 1);
  EXPECT_EQ(array.GetAt(0).GetCString(), CString(u"one"));

  CVOKStringASCII eightBit("two");
  CVOKString wideText(CString(u"three"));
  CVOKArrayStringUnicodeOrASCII mixed;
  CVOKStringUnicodeOrASCII first(&eightBit);
  CVOKStringUnicodeOrASCII second(&wideText);
  mixed.Add(&first);
  mixed.Add(&second);
  ASSERT_TRUE(VOKAssignStringArrayFromText(m_block, &mixed, &array));
  ASSERT_EQ(array.GetCount(), 2);
  EXPECT_EQ(array.GetAt(0).GetCString(), CString(u"two"));
  EXPECT_EQ(array.GetAt(1).GetCString(), CString(u"three"));
}

TEST_F(NamedValuesTest, ReadNamedValueConvertsIntoTheTargetsKind) {
  mDWORD number;
  ASSERT_TRUE(m_block.ReadNamedValue(u"ConfigVersion", &number));
  EXPECT_EQ(number.GetValue(), 7u);
  mINT signedNumber;
  ASSERT_TRUE(m_block.ReadNamedValue(u"configversion", &signedNumber));
  EXPECT_EQ(signedNumber.GetValue(), 7);
  CVOKString text;
  EXPECT_FALSE(m_block.ReadNamedValue(u"NoSuchItem", &text));
  EXPECT_FALSE(m_block.ReadNamedValue(u"ConfigVersion", nullptr));
  EXPECT_TRUE(m_block.HasErrorCode(VOK_ERROR_GENERAL));

  // Other targets take the value through their own assignment.
  mINT target;
  mDWORD twelve(12);
  EXPECT_TRUE(VOKAssignFromTextLines(m_block, &twelve, &target));
  EXPECT_EQ(target.GetValue(), 12);
}

TEST_F(NamedValuesTest, ValueEqualityByName) {
  CVOKString seven(CString(u"7"));
  CVOKString eight(CString(u"8"));
  EXPECT_TRUE(VOKIsDataItemValueEqual(m_block, u"ConfigVersion", &seven));
  EXPECT_FALSE(VOKIsDataItemValueEqual(m_block, u"ConfigVersion", &eight));
  EXPECT_EQ(eight.GetCString(), CString(u"8"));
  mDWORD same(7);
  EXPECT_TRUE(VOKIsDataItemValueEqual(m_block, u"ConfigVersion", &same));
  EXPECT_FALSE(VOKIsDataItemValueEqual(m_block, u"ConfigVersion", nullptr));
  EXPECT_FALSE(VOKIsDataItemValueEqual(m_block, u"NoSuchItem", &seven));
}

}  // namespace

namespace {

class CPlainObject : public platform::ComObject<IUnknown> {};

TEST_F(NamedValuesTest, TheInterfaceItemIsHandedOutOnlyAsAnInterfaceHolder) {
  CVOKPtrIUnknown* out = nullptr;
  EXPECT_FALSE(VOKGetInterfacePtr(m_block, out));  // no "Interface" item
  EXPECT_TRUE(m_block.IsLastError(16000115, 0));

  auto* object = new CPlainObject;
  CVOKPtrIUnknown held;
  ASSERT_TRUE(held.Attach(object));  // the holder takes the first reference
  CVOKInfoBlock withInterface;
  withInterface.AddDataItem(&held, u"Interface", CVOKInfoBlock::kItemNotSaved);
  ASSERT_TRUE(VOKGetInterfacePtr(withInterface, out));
  EXPECT_EQ(out, &held);
  CVOKPtrIUnknown copy;
  ASSERT_TRUE(withInterface.GetInterface(&copy));
  EXPECT_TRUE(copy.IsSamePtrAs(&held));
  mDWORD number;
  EXPECT_FALSE(withInterface.GetInterface(&number));

  // An "Interface" of another kind is no interface holder.
  mDWORD notAHolder(3);
  CVOKInfoBlock other;
  other.AddDataItem(&notAHolder, u"Interface", CVOKInfoBlock::kItemNotSaved);
  EXPECT_FALSE(VOKGetInterfacePtr(other, out));
  EXPECT_EQ(out, nullptr);
}

}  // namespace
