// Direct sub-blocks found by name through the block's memory of their names
// (kept with the shape stamp), the mark of a table with member records, and
// the kinds of target a lookup step keeps.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/containers/ptr.h"
#include "infoblock/associated/report_blocks.h"
#include "infoblock/block/infoblock.h"
#include "infoblock/classes.h"
#include "infoblock/lookup/lookup_value.h"

namespace {

class SubBlockNamesTest : public ::testing::Test {
 protected:
  void SetUp() override { InitInfoBlockLibrary(); }

  // Attaches `count` blocks named "Kid0", "Kid1", ... to the parent.
  void AddKids(CVOKInfoBlock& parent, int count) {
    for (int i = 0; i < count; ++i) {
      kids.push_back(std::make_unique<CVOKInfoBlock>());
      parent.AddSubBlock(kids.back().get(), 0, CString(u"Kid" + Number(i)));
    }
  }
  static std::u16string Number(int i) {
    std::u16string text;
    for (char c : std::to_string(i)) text += static_cast<char16_t>(c);
    return text;
  }

  std::vector<std::unique_ptr<CVOKInfoBlock>> kids;
};

// Small and large tables, names beyond the sixteen fingerprinted ones, case,
// a zero character in the name asked for, and names no sub-block bears.
TEST_F(SubBlockNamesTest, FindsTheDirectSubBlockByNameIgnoringCase) {
  for (int count : {1, 3, 4, 10, 16, 17, 40}) {
    CVOKInfoBlock parent;
    kids.clear();
    AddKids(parent, count);
    for (int round = 0; round < 2; ++round) {  // the second round answers from the memory
      for (int i = 0; i < count; ++i) {
        const std::u16string name = u"kID" + Number(i);
        EXPECT_EQ(parent.FindDirectSubBlockNamed(name), kids[static_cast<size_t>(i)].get()) << count << " " << i;
      }
      const std::u16string zero = u"Kid0" + std::u16string(1, u'\0') + u"tail";
      EXPECT_EQ(parent.FindDirectSubBlockNamed(zero), kids[0].get()) << count;
      EXPECT_EQ(parent.FindDirectSubBlockNamed(u"Kid"), nullptr) << count;
      EXPECT_EQ(parent.FindDirectSubBlockNamed(u"Kid" + Number(count)), nullptr) << count;
      EXPECT_EQ(parent.FindDirectSubBlockNamed(u""), nullptr) << count;
    }
  }
}

// The first of several sub-blocks of one name wins, in table order.
TEST_F(SubBlockNamesTest, TheFirstOfSeveralSameNamesWins) {
  CVOKInfoBlock parent;
  AddKids(parent, 6);
  CVOKInfoBlock twin;
  parent.AddSubBlock(&twin, 0, CString(u"KID3"));
  EXPECT_EQ(parent.FindDirectSubBlockNamed(u"kid3"), kids[3].get());
  parent.RemoveSubBlock(kids[3].get());
  EXPECT_EQ(parent.FindDirectSubBlockNamed(u"kid3"), &twin);
}

// The memory never answers for a tree that changed after it was made: a
// renamed, added or removed sub-block is seen at once.
TEST_F(SubBlockNamesTest, ChangesOfTheTableAndOfNamesAreSeen) {
  CVOKInfoBlock parent;
  AddKids(parent, 8);
  ASSERT_EQ(parent.FindDirectSubBlockNamed(u"Kid5"), kids[5].get());
  ASSERT_EQ(parent.FindDirectSubBlockNamed(u"Renamed"), nullptr);

  kids[5]->SetName(CString(u"Renamed"));
  EXPECT_EQ(parent.FindDirectSubBlockNamed(u"Renamed"), kids[5].get());
  EXPECT_EQ(parent.FindDirectSubBlockNamed(u"Kid5"), nullptr);

  CVOKInfoBlock late;
  parent.AddSubBlock(&late, 0, CString(u"Late"));
  EXPECT_EQ(parent.FindDirectSubBlockNamed(u"late"), &late);

  parent.RemoveSubBlock(&late);
  EXPECT_EQ(parent.FindDirectSubBlockNamed(u"late"), nullptr);

  CVOKInfoBlock* made = parent.CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 0, CString(u"Made"), 0);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(parent.FindDirectSubBlockNamed(u"MADE"), made);
  EXPECT_EQ(parent.FindDirectSubBlockNamed(u"Kid0"), kids[0].get());

  // A report column's key is its name: set as an item, it renames it.
  CZIBVOKReportColumn column;
  parent.AddSubBlock(&column, 0, CString(u"Column"));
  ASSERT_EQ(parent.FindDirectSubBlockNamed(u"Column"), &column);
  const CVOKString key(u"Size");
  ASSERT_TRUE(column.SetDataItemValue(CString(u"UniqueKey"), &key));
  EXPECT_EQ(parent.FindDirectSubBlockNamed(u"size"), &column);
  EXPECT_EQ(parent.FindDirectSubBlockNamed(u"Column"), nullptr);
  CVOKPtrAutoDeleteObject holder;
  EXPECT_TRUE(CVOKLookup(CString(u"Size.Index")).EvaluateValue(&parent, holder, FALSE));
  parent.RemoveSubBlock(&column);
}

// Threads asking one block at once, while the memory is made and read, all
// get the right sub-block.
TEST_F(SubBlockNamesTest, ThreadsAskingAtOnceAgree) {
  CVOKInfoBlock parent;
  AddKids(parent, 24);
  std::vector<std::thread> threads;
  std::vector<int> wrong(4, 0);
  for (size_t t = 0; t < wrong.size(); ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 200; ++round) {
        const int i = (round * 7 + static_cast<int>(t)) % 24;
        if (parent.FindDirectSubBlockNamed(u"KID" + Number(i)) != kids[static_cast<size_t>(i)].get()) ++wrong[t];
        if (parent.FindDirectSubBlockNamed(u"None") != nullptr) ++wrong[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int count : wrong) EXPECT_EQ(count, 0);
}

TEST_F(SubBlockNamesTest, ATableIsMarkedOnceARecordHasAMemberClass) {
  CVOKInfoBlock parent;
  AddKids(parent, 2);
  EXPECT_FALSE(parent.HasMemberSubBlocks());
  parent.SetMemberSubBlockClass(kids[0].get(), RUNTIME_CLASS(CVOKInfoBlock));
  EXPECT_TRUE(parent.HasMemberSubBlocks());

  CVOKInfoBlock other;
  CVOKInfoBlock kid;
  other.AddSubBlock(&kid, 0, CString(u"Kid"));
  const CVOKLookup lookup(CString(u"Parent"));
  other.SetMemberSubBlockLookup(&kid, RUNTIME_CLASS(CVOKInfoBlock), &lookup);
  EXPECT_TRUE(other.HasMemberSubBlocks());
  // A block that is no sub-block changes nothing.
  CVOKInfoBlock stranger;
  CVOKInfoBlock unmarked;
  unmarked.SetMemberSubBlockClass(&stranger, RUNTIME_CLASS(CVOKInfoBlock));
  EXPECT_FALSE(unmarked.HasMemberSubBlocks());
}

// A step knows whether its target is a name or a class holder through every
// way its target is set, copied and cleared.
TEST_F(SubBlockNamesTest, AStepKnowsTheKindOfItsTarget) {
  CVOKLookupItem step;
  EXPECT_EQ(step.GetName(), nullptr);
  EXPECT_EQ(step.GetClass(), nullptr);

  const CVOKString name(CString(u"Value"));
  ASSERT_TRUE(step.SetTarget(&name));
  ASSERT_NE(step.GetName(), nullptr);
  EXPECT_EQ(step.GetName()->GetCString(), CString(u"Value"));
  EXPECT_EQ(step.GetClass(), nullptr);

  const CVOKPtrRuntimeClass holder(RUNTIME_CLASS(CVOKInfoBlock));
  ASSERT_TRUE(step.SetTarget(&holder));
  EXPECT_EQ(step.GetName(), nullptr);
  EXPECT_EQ(step.GetClass(), RUNTIME_CLASS(CVOKInfoBlock));

  CVOKLookupItem copy;
  ASSERT_TRUE(copy.SetFrom(&step));
  EXPECT_EQ(copy.GetClass(), RUNTIME_CLASS(CVOKInfoBlock));
  step.HoldName(CString(u"Kid"));
  ASSERT_NE(step.GetName(), nullptr);
  EXPECT_EQ(step.GetName()->GetCString(), CString(u"Kid"));
  ASSERT_TRUE(copy.SetFrom(&step));
  ASSERT_NE(copy.GetName(), nullptr);
  EXPECT_NE(copy.GetName(), step.GetName());
  EXPECT_EQ(copy.GetClass(), nullptr);

  step.Clear();
  EXPECT_EQ(step.GetName(), nullptr);
  EXPECT_EQ(step.GetClass(), nullptr);
  EXPECT_FALSE(step.SetTarget(nullptr));
  EXPECT_EQ(step.GetName(), nullptr);
}

}  // namespace
