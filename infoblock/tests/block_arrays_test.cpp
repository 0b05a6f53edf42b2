// Arrays of info blocks: sorting by a data item, dropping configured blocks.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/containers/array_ptr.h"
#include "infoblock/block_arrays.h"
#include "infoblock/infoblock.h"

namespace {

class CIndexedBlock : public CVOKInfoBlock {
 public:
  CIndexedBlock(const char16_t* name, INT index, bool withIndex) : m_index(index) {
    SetName(name);
    if (withIndex) AddIndexDataItem(&m_index, 1);
  }
  mINT m_index;
};

std::vector<CString> Order(const CVOKArrayPtr& array) {
  std::vector<CString> names;
  for (INT i = 0; i < array.GetCount(); ++i) {
    names.push_back(static_cast<CVOKInfoBlock*>(static_cast<CVOKObject*>(array.GetAt(i)))->GetName().GetCString());
  }
  return names;
}

TEST(BlockArraysTest, SortByIndexIsStableAndPutsBlocksWithoutIndexLast) {
  std::vector<std::unique_ptr<CIndexedBlock>> blocks;
  blocks.push_back(std::make_unique<CIndexedBlock>(u"none1", 0, false));
  blocks.push_back(std::make_unique<CIndexedBlock>(u"three", 3, true));
  blocks.push_back(std::make_unique<CIndexedBlock>(u"oneA", 1, true));
  blocks.push_back(std::make_unique<CIndexedBlock>(u"none2", 0, false));
  blocks.push_back(std::make_unique<CIndexedBlock>(u"oneB", 1, true));
  blocks.push_back(std::make_unique<CIndexedBlock>(u"two", 2, true));
  CVOKArrayPtr array;
  for (auto& block : blocks) array.AddPtr(static_cast<CVOKObject*>(block.get()));

  EXPECT_TRUE(VOKSortBlocksByIndex(array, FALSE));
  EXPECT_EQ(Order(array), (std::vector<CString>{u"oneA", u"oneB", u"two", u"three", u"none1", u"none2"}));
  EXPECT_TRUE(VOKSortBlocksByIndex(array, TRUE));
  EXPECT_EQ(Order(array), (std::vector<CString>{u"three", u"two", u"oneA", u"oneB", u"none1", u"none2"}));
  EXPECT_FALSE(VOKSortBlocksByDataItem(array, CString(), FALSE));
}

TEST(BlockArraysTest, RemoveConfiguredKeepsTheOthers) {
  CVOKInfoBlock first;
  CVOKInfoBlock second;
  CVOKInfoBlock third;
  const mBOOL yes(TRUE);
  first.SetDataItemValue(u"Configured", &yes);
  third.SetDataItemValue(u"Configured", &yes);
  CVOKArrayPtr array;
  for (CVOKInfoBlock* block : {&first, &second, &third}) array.AddPtr(static_cast<CVOKObject*>(block));
  VOKRemoveConfiguredBlocks(array);
  ASSERT_EQ(array.GetCount(), 1);
  EXPECT_EQ(array.GetAt(0), static_cast<CVOKObject*>(&second));
}

}  // namespace
