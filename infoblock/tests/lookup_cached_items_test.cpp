// A lookup that names an item in which a block keeps what it computes (a
// summary text, an icon) gets the block's answer, which fills the item on
// first use; an ordinary item is read as it stands.
#include <gtest/gtest.h>

#include "core/strings/string.h"
#include "core/values.h"
#include "infoblock/block/infoblock.h"
#include "infoblock/classes.h"
#include "infoblock/lookup/lookup_value.h"

namespace {

// Keeps its kind's text in "SummaryKind", filled when first asked for, and
// answers "Plain" otherwise than its item holds.
class SummarisingBlock : public CVOKInfoBlock {
 public:
  SummarisingBlock() {
    AddDataItem(&m_summary, CVOKString(u"SummaryKind"), kItemNotSaved);
    AddDataItem(&m_plain, CVOKString(u"Plain"), kItemNotSaved);
    SetDataItemMode(&m_summary, 1);
  }
  BOOL GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) override {
    if (name == CString(u"SummaryKind")) {
      ++m_computed;
      if (m_summary.GetCString().IsEmpty()) m_summary = CString(m_fail ? u"" : u"Nightly");
      if (m_fail) return ErrorFail();
      holder.HoldObject(&m_summary, FALSE);
      return TRUE;
    }
    if (name == CString(u"Plain")) {
      holder.HoldObject(new CVOKString(CString(u"computed")), TRUE);
      return TRUE;
    }
    return CVOKInfoBlock::GetComputedValue(name, holder);
  }

  CVOKString m_summary;
  CVOKString m_plain{CString(u"stored")};
  int m_computed = 0;
  bool m_fail = false;
};

CString TextOf(SummarisingBlock& block, const char16_t* path, BOOL* ok = nullptr) {
  CVOKLookup lookup{CString(path)};
  CVOKPtrAutoDeleteObject holder;
  const BOOL result = lookup.EvaluateValue(&block, holder, FALSE);
  if (ok != nullptr) *ok = result;
  const auto* text = DYNAMIC_DOWNCAST(CVOKString, static_cast<CVOKObject*>(holder.GetPtr()));
  return text != nullptr ? text->GetCString() : CString();
}

TEST(LookupCachedItemsTest, AKeptItemIsAskedOfTheBlockAndAnOrdinaryItemIsReadAsItStands) {
  InitInfoBlockLibrary();
  SummarisingBlock block;
  EXPECT_EQ(TextOf(block, u"SummaryKind"), CString(u"Nightly"));
  EXPECT_EQ(block.m_summary.GetCString(), CString(u"Nightly")) << "filled on first use";
  EXPECT_EQ(TextOf(block, u"SummaryKind"), CString(u"Nightly"));
  EXPECT_EQ(block.m_computed, 2);
  EXPECT_EQ(TextOf(block, u"Plain"), CString(u"stored"));
}

TEST(LookupCachedItemsTest, AKeptItemTheBlockCannotComputeFailsTheLookup) {
  InitInfoBlockLibrary();
  SummarisingBlock block;
  block.m_fail = true;
  BOOL ok = TRUE;
  EXPECT_EQ(TextOf(block, u"SummaryKind", &ok), CString());
  EXPECT_FALSE(ok);
}

}  // namespace
