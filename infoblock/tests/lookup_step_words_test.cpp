// The words of the lookup language a step's name stands for: worked out once
// per name and kept with the step, and read again when the name changes.
#include <gtest/gtest.h>

#include "core/seams.h"
#include "infoblock/block/block_values.h"
#include "infoblock/block/infoblock.h"
#include "infoblock/classes.h"
#include "infoblock/lookup/lookup_value.h"

namespace {

TEST(LookupStepWordsTest, NamesAndPrefixesIgnoringCase) {
  const struct {
    std::u16string_view name;
    std::uint32_t words;
  } kCases[] = {
      {u"Parent", kWordParent | kWordParentPrefix},
      {u"pARENT", kWordParent | kWordParentPrefix},
      {u"ParentOrAppWide", kWordParentPrefix},
      {u"Paren", 0},
      {u"SubBlocksTotal", kWordSubBlocksTotal | kWordSubBlocksPrefix | kWordSubBlockPrefix},
      {u"SubBlocks!Class=X", kWordSubBlocksPrefix | kWordSubBlockPrefix},
      {u"SubBlockDynamic", kWordSubBlockDynamicPrefix | kWordSubBlockPrefix},
      {u"subblock", kWordSubBlockPrefix},
      {u"Application", kWordApplication},
      {u"Applications", 0},
      {u"null", kWordNull},
      {u"resource=12", kWordResourcePrefix},
      {u"Resource", 0},
      {u"FLOAT(1.5)", kWordFloatPrefix},
      {u"CurrentTime", kWordCurrentTime},
      {std::u16string_view(u"Parent\0x", 8), kWordParentPrefix},
      {u"Value", 0},
      {u"", 0},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(VOKLookupNameWords(c.name), c.words) << std::string(c.name.begin(), c.name.end());
  }
}

// A step whose name is changed in place after it was resolved resolves by
// its new name.
TEST(LookupStepWordsTest, AStepNameChangedInPlaceIsReadAgain) {
  InitInfoBlockLibrary();
  CVOKInfoBlock root;
  mDWORD rootValue;
  rootValue.SetValue(1);
  root.AddDataItem(&rootValue, u"Value", CVOKInfoBlock::kItemSaved);
  CVOKInfoBlock middle;
  mDWORD middleValue;
  middleValue.SetValue(2);
  middle.AddDataItem(&middleValue, u"Value", CVOKInfoBlock::kItemSaved);
  CVOKInfoBlock kid;
  mDWORD kidValue;
  kidValue.SetValue(3);
  kid.AddDataItem(&kidValue, u"Value", CVOKInfoBlock::kItemSaved);
  root.AddSubBlock(&middle, 0, CString(u"Middle"));
  middle.AddSubBlock(&kid, 0, CString(u"Kid"));

  CVOKLookup lookup(CString(u"Parent.Value"));
  const auto valueFrom = [&](CVOKInfoBlock* start) -> DWORD {
    CVOKPtrAutoDeleteObject holder;
    if (!lookup.EvaluateValue(start, holder, FALSE)) return 0;
    return static_cast<mDWORD*>(holder.GetPtr())->GetValue();
  };
  EXPECT_EQ(valueFrom(&middle), 1u);
  auto* name = static_cast<CVOKString*>(lookup.GetStep(0)->GetTarget());
  *name = CString(u"Kid");
  EXPECT_EQ(valueFrom(&middle), 3u);
  *name = CString(u"PARENT");
  EXPECT_EQ(valueFrom(&middle), 1u);
  // A new target through the step's own setter.
  const CVOKString kidName(CString(u"Kid"));
  lookup.GetStep(0)->SetTarget(&kidName);
  EXPECT_EQ(valueFrom(&middle), 3u);
  EXPECT_EQ(valueFrom(&kid), 3u);  // the block bearing the name is itself
}

}  // namespace
