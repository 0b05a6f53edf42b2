// Property values: filling records from framework values by the tag's type,
// reading records back, code-page conversion, arrays from property lists,
// tag lists and the library-allocated list holder.
#include "mapi/values/mapi_prop_value.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/strings/array_string.h"
#include "core/strings/string.h"
#include "core/time/time.h"
#include "core/values.h"
#include "mapi/classes.h"
#include "mapi/objects/mapi_props_block.h"
#include "mapi/runtime/mapi_library.h"

namespace {

// Runs property values in both directions and checks the raw record in between. A test typically
// builds a CVOKMapiSPropValue with a tag, fills it with SetFrom, then looks at GetProp or hands
// the record to MapiPropToValue. Arrays, tag lists and the list holder are tried the same way,
// through their own calls. The state shared between tests is this counter and the bound freeBuffer
// entry point: SetUp zeroes the first and TearDown unbinds the second.
int g_propValuesFreed = 0;
// Counts the call and frees nothing, so the holder can be given the address of a record on the
// stack.
ULONG CountingPropValueFree(void*) {
  ++g_propValuesFreed;
  return 0;
}

class MapiPropValueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitMapiLibrary();
    g_propValuesFreed = 0;
  }
  // The entry points outlive a test, so a counting function left bound would be called by holders
  // in later tests.
  void TearDown() override { MapiEntryPoints().freeBuffer = nullptr; }
};

// The high 16 bits of a tag are the property ID and the low 16 bits its type. These two share ID
// 0x0037 and differ only in type: 0x001F is wide text, 0x001E is 8-bit text.
constexpr ULONG kSubjectW = 0x0037001F;
constexpr ULONG kSubjectA = 0x0037001E;

TEST_F(MapiPropValueTest, TheTagsTypeDecidesWhichSourcesAreAccepted) {
  const CVOKString wide(u"Wide");
  CVOKStringASCII narrow;
  narrow.SetText("Narrow");
  CVOKBinary bytes;
  const BYTE raw[] = {'a', 'b', 'c'};
  bytes.SetData(raw, 3);
  const mLONG number(42);
  const mBOOL yes(TRUE);
  const mDWORD unsignedNumber(7);

  // The last three pairs of tag and source cover the edges: type 0 and type 0x0014 have no case in
  // the fill and are refused, while 0x0102 takes a byte block. A long accepts an unsigned number
  // because it asks the source for an INT; a boolean insists on an mBOOL.
  struct Case {
    ULONG tag;
    const CVOKObject* source;
    bool accepted;
  } cases[] = {
      {kSubjectA, &wide, false},           {kSubjectA, &narrow, true},
      {kSubjectA, &bytes, true},           {kSubjectW, &wide, true},
      {kSubjectW, &number, false},         {0x0E080003, &number, true},
      {0x0E080003, &unsignedNumber, true}, {0x0E1B000B, &yes, true},
      {0x0E1B000B, &number, false},        {0x00000000, &number, false},
      {0x00010014, &number, false},        {0x0FF60102, &bytes, true},
  };
  for (const Case& c : cases) {
    CVOKMapiSPropValue value(c.tag);
    EXPECT_EQ(value.SetFrom(c.source) != FALSE, c.accepted) << std::hex << c.tag;
  }
}

TEST_F(MapiPropValueTest, RecordsPointIntoTheirOwnCopies) {
  CVOKMapiSPropValue value(kSubjectW);
  {
    const CVOKString subject(u"Quarterly report");
    ASSERT_TRUE(value.SetFrom(&subject));
  }  // the caller's value is gone; the record still reads
  EXPECT_EQ(std::u16string(value.GetProp().Value.lpszW), u"Quarterly report");

  CVOKMapiSPropValue flag(0x0E1B000B);
  const mBOOL yes(TRUE);
  ASSERT_TRUE(flag.SetFrom(&yes));
  EXPECT_EQ(flag.GetProp().Value.b, 1);

  CVOKMapiSPropValue copy;
  ASSERT_TRUE(copy.SetFrom(&value));  // takes the other's tag
  EXPECT_EQ(copy.GetPropTag(), kSubjectW);
  // Equal text at different addresses: the copy is filled from the value the other one holds, not
  // from its record's pointer.
  EXPECT_NE(copy.GetProp().Value.lpszW, value.GetProp().Value.lpszW);

  CVOKMapiSPropValue bytes(kSubjectA);
  CVOKBinary raw;
  const BYTE data[] = {'x', 'y'};
  raw.SetData(data, 2);
  ASSERT_TRUE(bytes.SetFrom(&raw));
  EXPECT_STREQ(bytes.GetProp().Value.lpszA, "xy");  // 8-bit text from bytes ends in a zero

  value.Clear();
  // Clear drops the tag as well, so the object must be given a new one before it can be filled
  // from a plain value.
  EXPECT_EQ(value.GetPropTag(), 0u);
  EXPECT_EQ(value.GetOwnedValue().GetPtr(), nullptr);
}

TEST_F(MapiPropValueTest, ATimeWrittenAndReadBackIsUnchanged) {
  // One date in winter and one in summer, so that where clocks change, a conversion using one
  // fixed offset would shift one of them by an hour.
  for (const CVOKTime& time : {CVOKTime(2024, 1, 15, 9, 30, 0), CVOKTime(2024, 7, 15, 9, 30, 0)}) {
    CVOKMapiSPropValue value(0x30070040);
    ASSERT_TRUE(value.SetFrom(&time));
    CVOKPtrAutoDeleteObject read;
    ASSERT_TRUE(MapiPropToValue(&value.GetProp(), read));
    const auto* back = DYNAMIC_DOWNCAST(CVOKTime, read.GetPtr());
    ASSERT_NE(back, nullptr);
    EXPECT_DOUBLE_EQ(back->GetDate(), time.GetDate());
  }
}

TEST_F(MapiPropValueTest, MultiValuedListsRoundTripAndNullEntriesFail) {
  CVOKArrayString texts;
  texts.Add(CVOKString(u"one"));
  texts.Add(CVOKString(u"two"));
  // Type 0x101F is the wide text type 0x001F with the multi-value flag 0x1000 added.
  CVOKMapiSPropValue value(0x8001101F);
  ASSERT_TRUE(value.SetFrom(&texts));
  ASSERT_EQ(value.GetProp().Value.MVszW.cValues, 2u);
  CVOKPtrAutoDeleteObject read;
  ASSERT_TRUE(MapiPropToValue(&value.GetProp(), read));
  const auto* list = DYNAMIC_DOWNCAST(CVOKArrayString, read.GetPtr());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetAt(1).GetCString(), CString(u"two"));

  char16_t first[] = u"first";
  char16_t* entries[] = {first, nullptr};
  SPropValue broken{};
  broken.ulPropTag = 0x8001101F;
  // The count promises two entries and the second is null, so reading fails after "first" has
  // already been taken.
  broken.Value.MVszW.cValues = 2;
  broken.Value.MVszW.lppszW = entries;
  EXPECT_FALSE(MapiPropToValue(&broken, read));
  // The list read earlier is gone too, because the target is emptied before the record is looked
  // at.
  EXPECT_EQ(read.GetPtr(), nullptr);

  SPropValue unsupported{};
  for (ULONG type : {PT_I8, PT_DOUBLE, PT_CURRENCY}) {
    unsupported.ulPropTag = PROP_TAG(type, 0x8002);
    EXPECT_FALSE(MapiPropToValue(&unsupported, read)) << type;
  }
  EXPECT_FALSE(MapiPropToValue(nullptr, read));
}

TEST_F(MapiPropValueTest, WideTextConvertsToTheCodePage) {
  CVOKMapiSPropValue value(kSubjectW);
  const CVOKString word(u"Gr\u00fc\u00dfe");
  ASSERT_TRUE(value.SetFrom(&word));
  ASSERT_TRUE(value.ConvertToCodePage(1252));
  EXPECT_EQ(value.GetPropTag(), kSubjectA);
  // The literal is split because the letter e is a hexadecimal digit and would otherwise be taken
  // into the escape before it.
  EXPECT_STREQ(value.GetProp().Value.lpszA,
               "Gr\xfc\xdf"
               "e");

  CVOKMapiSPropValue number(0x0E080003);
  const mLONG size(5);
  ASSERT_TRUE(number.SetFrom(&size));
  // A number has no text to convert, so this succeeds and leaves the tag alone. Code page 0 is
  // refused before the type is considered, even for a number.
  EXPECT_TRUE(number.ConvertToCodePage(1252));
  EXPECT_EQ(number.GetPropTag(), 0x0E080003u);
  EXPECT_FALSE(number.ConvertToCodePage(0));

  CVOKArrayString words;
  words.Add(CVOKString(u"\u00e9t\u00e9"));
  CVOKMapiSPropValue list(0x8001101F);
  ASSERT_TRUE(list.SetFrom(&words));
  ASSERT_TRUE(list.ConvertToCodePage(28591));
  // Only the type half of the tag changes, from 0x101F to 0x101E; the ID 0x8001 stays.
  EXPECT_EQ(list.GetPropTag(), 0x8001101Eu);
  ASSERT_EQ(list.GetProp().Value.MVszA.cValues, 1u);
  EXPECT_STREQ(list.GetProp().Value.MVszA.lppszA[0], "\xe9t\xe9");
}

TEST_F(MapiPropValueTest, AnArrayIsFilledFromAPropertyList) {
  CVOKMapiArraySPropValue array;
  CZIBVOKMapiProps props;
  ASSERT_TRUE(array.SetFrom(&props));  // empty list: empty array
  EXPECT_EQ(array.GetCount(), 0);

  ASSERT_NE(props.AddProp(kSubjectW, new CVOKString(u"Hello")), nullptr);
  ASSERT_NE(props.AddProp(0x0E080003, new mLONG(12)), nullptr);
  ASSERT_TRUE(array.SetFrom(&props));
  ULONG count = 0;
  SPropValue* list = array.GetMapiList(count);
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(list[0].ulPropTag, kSubjectW);
  EXPECT_EQ(std::u16string(list[0].Value.lpszW), u"Hello");
  EXPECT_EQ(list[1].Value.l, 12);

  // A sub-block that is no property fails the whole fill.
  props.CreateSubBlock(RUNTIME_CLASS(CZIBVOKMapiProps), 1, CString(), -1);
  EXPECT_FALSE(array.SetFrom(&props));
  const CVOKString notAList(u"x");
  EXPECT_FALSE(array.SetFrom(&notAList));

  // Elements of another class are refused.
  EXPECT_FALSE(array.Add(&notAList));
  // The refused SetFrom above had already emptied the array, so no index is valid here.
  EXPECT_FALSE(array.RemoveAt(7));
}

TEST_F(MapiPropValueTest, FindByTagMatchesThePropertyIdOfAnyType) {
  CZIBVOKMapiProps props;
  CZIBVOKMapiProp* subject = props.AddProp(kSubjectW, new CVOKString(u"Hi"));
  ASSERT_NE(subject, nullptr);
  // The stored tag ends in 001F and the one asked for in 001E; the shared ID 0x0037 is enough for
  // a match.
  EXPECT_EQ(props.FindByTag(kSubjectA, FALSE), subject);
  EXPECT_EQ(props.FindByTag(0x0E080003, FALSE), nullptr);
  CZIBVOKMapiProp* created = props.FindByTag(0x0E080003, TRUE);
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(created->GetPropTag(), 0x0E080003u);
  // The subject and the property created by the TRUE argument; the lookup with FALSE added
  // nothing.
  EXPECT_EQ(props.GetSubBlockCount(), 2);
}

TEST_F(MapiPropValueTest, TagListsHoldACountAndTheTags) {
  CVOKMapiPtrSPropTagArray tags;
  CVOKArrayDWORD three;
  three.Add(0x0037001F);
  three.Add(0x0E080003);
  three.Add(0x0FFF0102);
  EXPECT_EQ(tags.SetFrom(three), 3);
  // Four ULONGs of 4 bytes: the count in slot 0, then the three tags.
  EXPECT_EQ(tags.GetSize(), 16u);
  EXPECT_EQ(tags.Get()[0], 3u);
  EXPECT_EQ(tags.Get()[3], 0x0FFF0102u);
  // AddTag replaces the list instead of extending it, hence 8 bytes afterwards: a count of 1 and
  // one tag.
  EXPECT_EQ(tags.AddTag(0x3001001F), 1);
  EXPECT_EQ(tags.GetSize(), 8u);
  EXPECT_EQ(tags.Get()[1], 0x3001001Fu);
  EXPECT_EQ(tags.SetFrom(CVOKArrayDWORD()), 0);  // empty: unchanged
  EXPECT_EQ(tags.GetCount(), 1u);
}

TEST_F(MapiPropValueTest, ALibraryListIsFreedOnceWhenBound) {
  SPropValue record{};
  {
    CVOKMapiPtrSPropValue holder;
    holder.Attach(&record);
    holder.Clear();  // not bound: nothing to call
    EXPECT_TRUE(holder.IsEmpty());
  }
  MapiEntryPoints().freeBuffer = &CountingPropValueFree;
  CVOKMapiPtrSPropValue holder;
  holder.Attach(&record);
  holder.Clear();
  // The second call finds no list, so the counter stays at one.
  holder.Clear();
  EXPECT_EQ(g_propValuesFreed, 1);
  holder.Attach(&record, FALSE);  // the caller frees this one
  holder.Clear();
  EXPECT_EQ(g_propValuesFreed, 1);
}

TEST_F(MapiPropValueTest, EveryTypeOfTheTableHasItsClass) {
  EXPECT_EQ(MapiPropTypeClass(PT_LONG), RUNTIME_CLASS(mLONG));
  EXPECT_EQ(MapiPropTypeClass(PT_MV_STRING8), RUNTIME_CLASS(CVOKArrayStringASCII));
  // A binary list can be filled into a record but has no framework class for reading back.
  EXPECT_EQ(MapiPropTypeClass(PT_MV_BINARY), nullptr);
  EXPECT_EQ(MapiPropTypeClass(PT_I8), nullptr);
}

}  // namespace
