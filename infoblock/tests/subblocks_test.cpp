// The info-block tree: attaching, creating, removing, ordering, searches and
// walks (with cycles and blocks reachable twice), and the links between
// blocks through attach, remove and destroy sequences.
#include <gtest/gtest.h>

#include <vector>

#include "core/binary/binary.h"
#include "core/containers/array_ptr.h"
#include "core/containers/map.h"
#include "core/seams.h"
#include "infoblock/classes.h"
#include "core/containers/ptr.h"
#include "infoblock/block/infoblock.h"
#include "infoblock/errors/error_list.h"
#include "infoblock/lookup/lookup_value.h"
#include "infoblock/rules/action_condition.h"
#include "infoblock/rules/block_rules.h"
#include "infoblock/block/block_values.h"

namespace {

class CTestTreeBlockA : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CTestTreeBlockA)

 public:
  // The class ID doubles as the name of an unnamed attached block and is what the search by class
  // ID compares.
  CTestTreeBlockA() : CVOKInfoBlock(13000117) {}
};

class CTestTreeBlockB : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CTestTreeBlockB)

 public:
  CTestTreeBlockB() : CVOKInfoBlock(13000118) {}
};

class CTestTreeBlockA2 : public CTestTreeBlockA {
  DECLARE_DYNCREATE(CTestTreeBlockA2)

 public:
  // The base constructor runs, so this class shares the ID 13000117 with CTestTreeBlockA while
  // having a runtime class of its own. Tests use it to tell exact class matches from derived ones.
  CTestTreeBlockA2() = default;
};

// Counts the reserved-name questions a search asks of it.
class CCountingBlock : public CVOKInfoBlock {
 public:
  BOOL GetNamedObject(const CString& name, CVOKObject*& out) override {
    ++asked;
    // The base still answers, so counting does not change what the search finds.
    return CVOKInfoBlock::GetNamedObject(name, out);
  }
  int asked = 0;
};

IMPLEMENT_DYNCREATE(CTestTreeBlockA, CVOKInfoBlock)
IMPLEMENT_DYNCREATE(CTestTreeBlockB, CVOKInfoBlock)
IMPLEMENT_DYNCREATE(CTestTreeBlockA2, CTestTreeBlockA)

std::vector<CString> Names(const CVOKInfoBlock& block) {
  std::vector<CString> names;
  // Names are listed in table order, which lets the ordering tests compare whole tables at once.
  for (INT i = 0; i < block.GetSubBlockCount(); ++i) names.push_back(block.GetSubBlockAt(i)->GetName().GetCString());
  return names;
}

CVOKArrayPtr Ptrs(std::initializer_list<CVOKInfoBlock*> blocks) {
  CVOKArrayPtr array;
  // The array stores addresses as CVOKObject pointers and keeps the order given here, which need
  // not be the order in the block's table.
  for (CVOKInfoBlock* block : blocks) array.AddPtr(static_cast<CVOKObject*>(block));
  return array;
}

class SubBlocksTest : public ::testing::Test {
 protected:
  // The library must be set up before a test makes its first block, so this runs ahead of each
  // test body.
  void SetUp() override { InitInfoBlockLibrary(); }
};

// --- Attaching and creating ---------------------------------------------------------

TEST_F(SubBlocksTest, AttachingNamesAnUnnamedBlockByItsClassID) {
  CVOKInfoBlock parent;
  CTestTreeBlockA child;
  CTestTreeBlockB named;
  named.SetName(u"Kept");
  parent.AddSubBlock(&child, 1);
  parent.AddSubBlock(&named, 0, CString());
  // No name was passed and the block had none, so the class ID 13000117 is written out as its
  // name. The block already called "Kept" is left alone.
  EXPECT_EQ(child.GetName().GetCString(), CString(u"13000117"));
  EXPECT_EQ(named.GetName().GetCString(), CString(u"Kept"));
  EXPECT_EQ(child.GetParent(), &parent);
  EXPECT_TRUE(parent.GetSubBlockFlag(&child));
  EXPECT_FALSE(parent.GetSubBlockFlag(&named));
  // Attaching records a block without taking ownership: the parent does not delete it, which is
  // why locals can be attached here.
  EXPECT_FALSE(parent.FindSubBlockInfo(&child)->OwnsBlock());
}

TEST_F(SubBlocksTest, AttachingRefusesNullTwiceAndItsOwnHolder) {
  CVOKInfoBlock parent;
  CVOKInfoBlock child;
  parent.AddSubBlock(nullptr, 0);
  parent.AddSubBlock(&parent, 0);
  parent.AddSubBlock(&child, 0, u"C");
  // The second attach is ignored as a whole, so the child also keeps the name "C" from the first
  // one.
  parent.AddSubBlock(&child, 0, u"Again");
  // The parent directly holds the child, so the child may not take it as a sub-block in turn. A
  // longer loop through a grandchild is accepted, as the cycle test shows.
  child.AddSubBlock(&parent, 0, u"P");
  EXPECT_EQ(parent.GetSubBlockCount(), 1);
  EXPECT_EQ(child.GetSubBlockCount(), 0);
  EXPECT_EQ(child.GetName().GetCString(), CString(u"C"));
  // These refusals are silent: none of them puts an error on the block.
  EXPECT_EQ(parent.GetErrorCount(), 0);
}

TEST_F(SubBlocksTest, DuplicatesOfANonDeclaredClassAreRefused) {
  CVOKInfoBlock parent;
  parent.SetSubBlockClass(RUNTIME_CLASS(CTestTreeBlockB), 1);
  CTestTreeBlockA first;
  CTestTreeBlockA second;
  CTestTreeBlockA2 derived;
  CTestTreeBlockB declared1;
  CTestTreeBlockB declared2;
  parent.AddSubBlock(&first, 0, u"A");
  // The name is compared without regard to case and the exact class is the same as that of the
  // first block, so this one is turned away.
  parent.AddSubBlock(&second, 0, u"a");
  parent.AddSubBlock(&derived, 0, u"A");  // another exact class
  parent.AddSubBlock(&declared1, 0, u"B");
  parent.AddSubBlock(&declared2, 0, u"B");  // the declared class passes
  EXPECT_EQ(Names(parent), (std::vector<CString>{u"A", u"A", u"B", u"B"}));
  EXPECT_FALSE(parent.IsSubBlock(&second));
  // A refused block is not linked at all; its parent stays null as if it had never been offered.
  EXPECT_EQ(second.GetParent(), nullptr);
}

// The lookup layer's sub-block list, known through the core seam once that
// layer installs it, keeps duplicates of any class.
TEST_F(SubBlocksTest, TheLookupSubBlockListKeepsDuplicates) {
  CTestTreeBlockB list;  // stands for the lookup layer's list
  list.SetSubBlockClass(RUNTIME_CLASS(CTestTreeBlockB), 1);
  CTestTreeBlockA first;
  CTestTreeBlockA second;
  CTestTreeBlockA third;
  list.AddSubBlock(&first, 0, u"A");
  // The block's class is A while the declared class is B, so the ordinary duplicate rule applies
  // to this second "A".
  list.AddSubBlock(&second, 0, u"A");  // refused: the list is not known yet
  {
    // The scoped seam puts the earlier value back at the closing brace, so the class registered
    // here does not leak into other tests.
    const CVOKScopedSeam<VOKUpperLayerClasses> upper(UpperLayerClasses());
    // From here the list's own class is recognised as the lookup list, and the same kind of
    // duplicate is kept.
    UpperLayerClasses().lookupSubBlocks = RUNTIME_CLASS(CTestTreeBlockB);
    list.AddSubBlock(&third, 0, u"A");
  }
  EXPECT_EQ(Names(list), (std::vector<CString>{u"A", u"A"}));
  EXPECT_FALSE(list.IsSubBlock(&second));
  EXPECT_TRUE(list.IsSubBlock(&third));
}

TEST_F(SubBlocksTest, CreatingAtAPosition) {
  CVOKInfoBlock parent;
  for (const char16_t* name : {u"1", u"2", u"3"}) parent.CreateSubBlock(RUNTIME_CLASS(CTestTreeBlockA), 0, name, -1);
  CVOKInfoBlock* first = parent.CreateSubBlock(RUNTIME_CLASS(CTestTreeBlockA), 1, u"first", 0);
  // Position 7 lies beyond the four blocks present, so the new block goes to the end, just as -1
  // would put it.
  CVOKInfoBlock* last = parent.CreateSubBlock(RUNTIME_CLASS(CTestTreeBlockA), 0, u"last", 7);
  EXPECT_EQ(Names(parent), (std::vector<CString>{u"first", u"1", u"2", u"3", u"last"}));
  EXPECT_EQ(parent.GetLastCreatedSubBlock(), last);
  EXPECT_EQ(first->GetParent(), &parent);
  // Created blocks are owned by the parent, unlike attached ones, so the test never deletes them.
  EXPECT_TRUE(parent.FindSubBlockInfo(first)->OwnsBlock());
  EXPECT_TRUE(parent.GetSubBlockFlag(first));
  // An unnamed created block stays unnamed; without a class nothing is made.
  EXPECT_TRUE(parent.CreateSubBlock(RUNTIME_CLASS(CTestTreeBlockA), 0, CString(), -1)->GetName().IsEmpty());
  EXPECT_EQ(parent.CreateSubBlock(nullptr, 0, u"x", -1), nullptr);
  parent.SetSubBlockClass(RUNTIME_CLASS(CTestTreeBlockB), 0);
  // A null class falls back to the declared sub-block class; the same call made nothing while none
  // was declared.
  EXPECT_TRUE(parent.CreateSubBlock(nullptr, 0, u"x", -1)->IsKindOf(RUNTIME_CLASS(CTestTreeBlockB)));
}

TEST_F(SubBlocksTest, SingleSearchesAndGetOrCreate) {
  CVOKInfoBlock parent;
  CVOKInfoBlock* a = parent.GetOrCreateSubBlockOfClass(RUNTIME_CLASS(CTestTreeBlockA), TRUE);
  // One match exists, so it is returned and nothing new is made.
  EXPECT_EQ(parent.GetOrCreateSubBlockOfClass(RUNTIME_CLASS(CTestTreeBlockA), TRUE), a);
  parent.CreateSubBlock(RUNTIME_CLASS(CTestTreeBlockA2), 0, CString(), -1);
  // The second argument admits derived classes and the third demands a single match. With the A2
  // block present two blocks qualify: the first is returned when several are allowed, and null
  // when one is demanded.
  EXPECT_EQ(parent.FindSubBlockOfClass(RUNTIME_CLASS(CTestTreeBlockA), TRUE, FALSE), a);
  EXPECT_EQ(parent.FindSubBlockOfClass(RUNTIME_CLASS(CTestTreeBlockA), TRUE, TRUE), nullptr);
  // With derived classes left out only the exact A block qualifies, so demanding a single match
  // succeeds.
  EXPECT_EQ(parent.FindSubBlockOfClass(RUNTIME_CLASS(CTestTreeBlockA), FALSE, TRUE), a);
  // Two matches: a third block is made.
  CVOKInfoBlock* third = parent.GetOrCreateSubBlockOfClass(RUNTIME_CLASS(CTestTreeBlockA), TRUE);
  EXPECT_NE(third, a);
  EXPECT_EQ(parent.GetSubBlockCount(), 3);
  // By now two blocks are exactly of class A, so no single one can be chosen and nothing is
  // removed. The one A2 block is unambiguous.
  EXPECT_FALSE(parent.RemoveSubBlockOfClass(RUNTIME_CLASS(CTestTreeBlockA), FALSE));
  EXPECT_TRUE(parent.RemoveSubBlockOfClass(RUNTIME_CLASS(CTestTreeBlockA2), FALSE));
}

// --- Removing and ordering ---------------------------------------------------------------

TEST_F(SubBlocksTest, RemovingAtABadIndexFailsWithTheGeneralCode) {
  CVOKInfoBlock parent;
  parent.CreateSubBlock(RUNTIME_CLASS(CTestTreeBlockA), 0, u"x", -1);
  EXPECT_FALSE(parent.RemoveSubBlockAt(1));
  EXPECT_TRUE(parent.HasErrorCode(VOK_ERROR_GENERAL));
  EXPECT_TRUE(parent.RemoveSubBlockAt(0));
  EXPECT_EQ(parent.GetSubBlockCount(), 0);
  // Removing the block also clears the parent's pointer to its last created sub-block, which would
  // otherwise dangle.
  EXPECT_EQ(parent.GetLastCreatedSubBlock(), nullptr);
}

TEST_F(SubBlocksTest, ClearSubBlocksRemovesOnlyTheDeclaredClass) {
  CVOKInfoBlock parent;
  parent.SetSubBlockClass(RUNTIME_CLASS(CTestTreeBlockA), 1);
  parent.CreateSubBlock(nullptr, 0, u"a1", -1);
  parent.CreateSubBlock(RUNTIME_CLASS(CTestTreeBlockB), 0, u"b", -1);
  parent.CreateSubBlock(RUNTIME_CLASS(CTestTreeBlockA2), 0, u"a2", -1);
  // Indexes here count only blocks of the declared class or one derived from it: a1 is 0, "b" is
  // passed over and a2 is 1.
  EXPECT_EQ(parent.GetDeclaredSubBlockAt(1)->GetName().GetCString(), CString(u"a2"));
  EXPECT_EQ(parent.GetDeclaredSubBlockAt(2), nullptr);
  parent.ClearSubBlocks();
  // The derived a2 goes together with a1, while the block of a foreign class survives.
  EXPECT_EQ(Names(parent), (std::vector<CString>{u"b"}));
  EXPECT_TRUE(parent.RemoveSubBlockByName(u"B"));
  EXPECT_FALSE(parent.RemoveSubBlockByName(u"B"));
}

TEST_F(SubBlocksTest, MovingGroupsKeepsTheirOrder) {
  CVOKInfoBlock parent;
  std::vector<CVOKInfoBlock*> blocks;
  for (const char16_t* name : {u"1", u"2", u"3", u"4"}) {
    blocks.push_back(parent.CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 0, name, -1));
  }
  // The blocks are listed as 3 then 2 on purpose: a move follows the order of the table, not that
  // of the array.
  const CVOKArrayPtr middle = Ptrs({blocks[2], blocks[1]});
  // The group moves one place up: 1, 2, 3, 4 becomes 2, 3, 1, 4.
  EXPECT_TRUE(parent.MoveSubBlocks(middle));
  EXPECT_EQ(Names(parent), (std::vector<CString>{u"2", u"3", u"1", u"4"}));
  EXPECT_FALSE(parent.MoveSubBlocks(middle));  // "2" is first now
  // Each call moves the pair one place down: 2, 3, 1, 4 becomes 1, 2, 3, 4 and then 1, 4, 2, 3.
  EXPECT_TRUE(parent.MoveSubBlocksDown(middle));
  EXPECT_TRUE(parent.MoveSubBlocksDown(middle));
  EXPECT_EQ(Names(parent), (std::vector<CString>{u"1", u"4", u"2", u"3"}));
  // One member at the edge stops the whole group, so "4" does not move either although it has room
  // below it.
  EXPECT_FALSE(parent.MoveSubBlocksDown(Ptrs({blocks[3], blocks[2]})));  // "3" is last
  EXPECT_EQ(Names(parent), (std::vector<CString>{u"1", u"4", u"2", u"3"}));
  CVOKInfoBlock stranger;
  EXPECT_FALSE(parent.MoveSubBlocks(Ptrs({&stranger})));
}

// --- Searches --------------------------------------------------------------------------------

TEST_F(SubBlocksTest, FindSubBlockWrapsAroundFromTheStartIndex) {
  CVOKInfoBlock parent;
  CVOKInfoBlock* zero = parent.CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 0, u"Target", -1);
  parent.CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 0, u"x", -1);
  parent.CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 0, u"y", -1);
  // The search starts at index 2 with "y", finds no match, and goes on from index 0, where
  // "Target" matches without regard to case.
  EXPECT_EQ(parent.FindSubBlock(u"target", FALSE, nullptr, 2), zero);
  EXPECT_TRUE(parent.HasSubBlockNamed(u"TARGET"));
  // This is a reserved name, answered by the block itself and not by a sub-block that bears it.
  EXPECT_EQ(parent.FindSubBlock(u"SubBlockLastCreated"), parent.GetLastCreatedSubBlock());
}

TEST_F(SubBlocksTest, DeepSearchesVisitABlockReachableTwiceOnce) {
  CVOKInfoBlock root;
  CVOKInfoBlock left;
  CVOKInfoBlock right;
  CCountingBlock shared;
  root.AddSubBlock(&left, 0, u"L");
  root.AddSubBlock(&right, 0, u"R");
  left.AddSubBlock(&shared, 0, u"S");
  // The shared block now hangs below both left and right, giving the search two paths to it.
  right.AddSubBlock(&shared, 0, u"S");
  EXPECT_EQ(root.FindSubBlock(u"Nowhere", TRUE), nullptr);
  // The failed search had to go through the whole tree, yet the block was asked once: the second
  // path found it already visited.
  EXPECT_EQ(shared.asked, 1);
  CVOKMapPtrToPtr visited;
  EXPECT_EQ(root.FindSubBlock(u"S", TRUE, &visited), &shared);
  // A caller's set records every block searched, and blocks in it are skipped.
  CVOKMapPtrToPtr all;
  EXPECT_EQ(root.FindSubBlock(u"Nowhere", TRUE, &all), nullptr);
  // The four are the root, left, right and the shared block.
  EXPECT_EQ(all.GetCount(), 4);
  CVOKMapPtrToPtr skipLeft;
  // Entering both branches beforehand cuts off the only paths to the shared block.
  skipLeft.SetAt(&left, &left);
  skipLeft.SetAt(&right, &right);
  EXPECT_EQ(root.FindBlockByConfigID(5, TRUE, &skipLeft), nullptr);
  shared.SetConfigID(5);
  // Even with the matching ID in place the block is not found, because its two holders are
  // skipped. The same search without a set finds it.
  EXPECT_EQ(root.FindBlockByConfigID(5, TRUE, &skipLeft), nullptr);
  EXPECT_EQ(root.FindBlockByConfigID(5, TRUE), &shared);
}

TEST_F(SubBlocksTest, SearchesEndInCyclesOfAttachedBlocks) {
  CTestTreeBlockA a;
  CTestTreeBlockA b;
  CTestTreeBlockA c;
  a.AddSubBlock(&b, 0, u"b");
  b.AddSubBlock(&c, 0, u"c");
  c.AddSubBlock(&a, 0, u"a");  // a cycle of records
  EXPECT_TRUE(c.IsSubBlock(&a));
  // The record in c is made, but a gets no parent link, since that would close the chain from b
  // through c back to a. Walks up the parents can therefore rely on reaching an end.
  EXPECT_EQ(a.GetParent(), nullptr);  // the parent chain stays free of cycles
  EXPECT_FALSE(a.IsDescendantOf(&c));
  // The searches from here on look for something absent, so each has to go round the loop and must
  // stop by itself.
  EXPECT_EQ(a.FindSubBlock(u"missing", TRUE), nullptr);
  EXPECT_EQ(a.FindBlockByConfigID(77, TRUE), nullptr);
  EXPECT_EQ(a.FindBlockOfClass(RUNTIME_CLASS(CTestTreeBlockB), TRUE), nullptr);
  EXPECT_EQ(a.FindBlockForSubBlockClass(RUNTIME_CLASS(CTestTreeBlockB), TRUE), nullptr);
  EXPECT_EQ(a.FindSubBlockByDisplayName(u"x", TRUE), nullptr);
  CVOKArrayPtr found;
  a.CollectSubBlocksByClassID(13000117, found, nullptr, TRUE);
  // The starting block is included because it is reached again as a sub-block of c.
  EXPECT_EQ(found.GetCount(), 3);  // b, c and a itself, each once
  CVOKMapPtrToPtr tree;
  c.CollectTreeUpward(tree, TRUE);
  EXPECT_EQ(tree.GetCount(), 3);
}

TEST_F(SubBlocksTest, SearchesByConfigIDKeyDisplayNameAndValue) {
  CVOKInfoBlock root;
  CVOKInfoBlock* mid = root.CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 0, u"mid", -1);
  CVOKInfoBlock* deep = mid->CreateSubBlock(RUNTIME_CLASS(CTestTreeBlockB), 0, u"deep", -1);
  deep->SetConfigID(42);
  CVOKString key(u"K-1");
  CVOKString display(u"Deep One");
  CVOKString path(u"ext\\a.xml");
  deep->SetUniqueKeyDataItem(&key, CVOKInfoBlock::kItemSaved);
  deep->AddDataItem(&display, u"DisplayName", CVOKInfoBlock::kItemSaved);
  deep->AddDataItem(&path, u"ExternalConfigFileRelativePath", CVOKInfoBlock::kItemSaved);

  // Without the deep flag the search does not get as far as the grandchild.
  EXPECT_EQ(root.FindBlockByConfigID(42, FALSE), nullptr);
  EXPECT_EQ(root.FindBlockByConfigID(42, TRUE), deep);
  // Zero stands for no configuration ID, so it finds nothing even though root and mid have none
  // set.
  EXPECT_EQ(root.FindBlockByConfigID(0, TRUE), nullptr);
  const CVOKString sameKey(u"K-1");
  EXPECT_EQ(root.FindSubBlockByUniqueKey(&sameKey, TRUE, nullptr, FALSE, CString()), deep);
  // The TRUE before the path asks for the external file path to match as well; it is compared
  // without regard to case. In the call above it is FALSE and the empty path plays no part.
  EXPECT_EQ(root.FindSubBlockByUniqueKey(&sameKey, TRUE, nullptr, TRUE, u"EXT\\A.XML"), deep);
  EXPECT_EQ(root.FindSubBlockByUniqueKey(&sameKey, TRUE, nullptr, TRUE, u"other.xml"), nullptr);
  // The block itself can be passed in place of its key.
  EXPECT_EQ(root.FindSubBlockByUniqueKey(deep, TRUE, nullptr, FALSE, CString()), deep);
  EXPECT_EQ(root.FindSubBlockByDisplayName(u"deep one", TRUE), deep);
  EXPECT_EQ(root.FindSubBlockByDisplayName(CString(), TRUE), nullptr);
  const mDWORDID id(42);
  EXPECT_EQ(root.FindSubBlockByDataItemValue(u"ConfigID", &id, TRUE), deep);
  EXPECT_EQ(root.FindSubBlockByDataItemValue(CString(), &id, TRUE), nullptr);
  EXPECT_EQ(root.FindBlockOfClass(RUNTIME_CLASS(CTestTreeBlockB), TRUE), deep);
  // The starting block is tested too, and comes before anything below it.
  EXPECT_EQ(root.FindBlockOfClass(RUNTIME_CLASS(CVOKInfoBlock), TRUE), &root);
  // The search begins above the block and stops at the nearest match, so it gives mid and not deep
  // or root.
  EXPECT_EQ(deep->FindAncestorOfClass(RUNTIME_CLASS(CVOKInfoBlock)), mid);
  EXPECT_TRUE(deep->IsDescendantOf(&root));
}

TEST_F(SubBlocksTest, SubBlocksAddedWithALookupAndCopiesOfConditions) {
  CVOKInfoBlock root;
  const CVOKLookup lookup(CString(u"Parent.Name"));
  // Later checks compare step counts; a lookup that parsed to no steps would make them pass
  // without proving anything.
  ASSERT_GT(lookup.GetStepCount(), 0);
  EXPECT_EQ(VOKAddSubBlockWithLookup(root, nullptr, lookup, 1), nullptr);
  CVOKCondition attached(14000090);
  EXPECT_EQ(VOKAddSubBlockWithLookup(root, &attached, lookup, 1), &attached);
  EXPECT_EQ(attached.GetParent(), &root);
  EXPECT_EQ(attached.GetLookupRedirect().GetStepCount(), lookup.GetStepCount());
  CVOKCondition plain(14000090);
  EXPECT_EQ(VOKAddSubBlockWithLookup(root, &plain, CVOKLookup(), 0), &plain);
  // An empty lookup still attaches the condition and leaves its redirect without steps.
  EXPECT_EQ(plain.GetLookupRedirect().GetStepCount(), 0);

  // A copy of a held condition becomes the last sub-block with the lookup;
  // a condition is no exception, and an empty holder adds nothing.
  CVOKCondition model(14000090);
  // Disabling the model gives the copy a state to carry over, which the check on IsEnabled below
  // relies on.
  model.SetEnabledValue(FALSE);
  const CVOKPtrAutoDeleteObject held(&model);
  // The count before the call is also the index the copy must get if it is added at the end.
  const INT before = root.GetSubBlockCountDirect();
  CVOKInfoBlock* copy = VOKAddConditionCopy(root, held, lookup);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, &model);
  EXPECT_EQ(root.GetSubBlockAt(before), copy);
  EXPECT_TRUE(copy->IsKindOf(RUNTIME_CLASS(CVOKCondition)));
  EXPECT_FALSE(copy->IsEnabled());
  EXPECT_EQ(static_cast<CVOKCondition*>(copy)->GetLookupRedirect().GetStepCount(), lookup.GetStepCount());
  EXPECT_EQ(VOKAddExceptionCopy(root, held, lookup), nullptr);
  EXPECT_EQ(VOKAddConditionCopy(root, CVOKPtrAutoDeleteObject(), lookup), nullptr);
  const CVOKPtrAutoDeleteObject notABlock(CVOKString(u"x"));
  EXPECT_EQ(VOKAddConditionCopy(root, notABlock, lookup), nullptr);
  // The three refused copies added nothing; one block more than before is the successful copy.
  EXPECT_EQ(root.GetSubBlockCountDirect(), before + 1);
  // Both conditions are locals attached by address, so their records are taken out while all of
  // them still exist.
  root.RemoveSubBlock(&attached);
  root.RemoveSubBlock(&plain);
}

TEST_F(SubBlocksTest, RelatedObjectsAndMembersWithALookup) {
  CVOKInfoBlock root;
  CVOKInfoBlock* keyed = root.CreateSubBlock(RUNTIME_CLASS(CTestTreeBlockB), 0, u"keyed", -1);
  CVOKString key(u"K-7");
  keyed->SetUniqueKeyDataItem(&key, 1);
  CVOKInfoBlock* unkeyed = root.CreateSubBlock(RUNTIME_CLASS(CTestTreeBlockA), 0, u"unkeyed", -1);
  CVOKInfoBlock* deep = keyed->CreateSubBlock(RUNTIME_CLASS(CTestTreeBlockA), 0, u"deep", -1);
  const CVOKString sameKey(u"K-7");
  const CVOKString otherKey(u"K-8");
  CVOKInfoBlock stranger;
  // Related are the block itself, its direct sub-blocks with or without a key, and a value equal
  // to a direct sub-block's key. A grandchild, an unknown key, an unattached block and null are
  // not.
  struct Case {
    const CVOKObject* object;
    BOOL related;
  } cases[] = {{&root, TRUE}, {keyed, TRUE},      {unkeyed, TRUE},    {&sameKey, TRUE},
               {deep, FALSE}, {&otherKey, FALSE}, {&stranger, FALSE}, {nullptr, FALSE}};
  for (const Case& row : cases) EXPECT_EQ(root.IsRelatedTo(row.object), row.related);

  // A member of an exception set: attached with its lookup, user-configured,
  // switched as asked.
  CVOKCondition member(14000090);
  const CVOKLookup lookup(CString(u"Parent.Name"));
  // The last argument becomes the enabled state, while the mark as user-configured is set by the
  // call itself.
  EXPECT_EQ(VOKAddMemberWithLookup(root, &member, lookup, FALSE), &member);
  EXPECT_EQ(member.GetParent(), &root);
  EXPECT_TRUE(member.IsUserConfigured());
  EXPECT_FALSE(member.IsEnabled());
  EXPECT_EQ(member.GetLookupRedirect().GetStepCount(), lookup.GetStepCount());
  EXPECT_EQ(VOKAddMemberWithLookup(root, nullptr, lookup, TRUE), nullptr);
  root.RemoveSubBlock(&member);

  // A block without a file can neither open nor read one.
  CVOKBinary bytes;
  // A start value other than zero shows that the failing read resets the count.
  DWORD read = 5;
  EXPECT_FALSE(root.FileRead(bytes, 4, read));
  EXPECT_EQ(read, 0u);
  EXPECT_TRUE(root.IsLastError(VOK_ERROR_GENERAL, VOK_CODETYPE_FRAMEWORK));
  EXPECT_FALSE(VOKReopenFile(root, 0));
}

TEST_F(SubBlocksTest, SubBlockForAnAssignmentByKeyAndExternalPath) {
  CVOKInfoBlock root;
  CVOKInfoBlock* stored = root.CreateSubBlock(RUNTIME_CLASS(CTestTreeBlockB), 0, u"stored", -1);
  CVOKString storedKey(u"A-1");
  CVOKString storedPath(u"ext\\a.xml");
  stored->SetUniqueKeyDataItem(&storedKey, 1);
  stored->AddDataItem(&storedPath, u"ExternalConfigFileRelativePath", CVOKInfoBlock::kItemSaved);

  CTestTreeBlockB assignment;
  CVOKString key(u"A-1");
  CVOKString path(u"EXT\\A.XML");
  assignment.SetUniqueKeyDataItem(&key, 1);
  // The key already matches; the missing path item alone makes the search come back empty.
  EXPECT_EQ(root.FindSubBlockForAssignment(&assignment), nullptr);  // no path item
  assignment.AddDataItem(&path, u"ExternalConfigFileRelativePath", CVOKInfoBlock::kItemSaved);
  // Key and path must both match, and the path does so despite its different case.
  EXPECT_EQ(root.FindSubBlockForAssignment(&assignment), stored);
  // The item was added by address, so assigning to the local changes what the next search
  // compares.
  path = CString(u"other.xml");
  EXPECT_EQ(root.FindSubBlockForAssignment(&assignment), nullptr);
  path = CString(u"ext\\a.xml");
  key = CString();
  EXPECT_EQ(root.FindSubBlockForAssignment(&assignment), nullptr);  // empty key
  EXPECT_EQ(root.FindSubBlockForAssignment(nullptr), nullptr);
  // A path item that is not text finds nothing.
  CTestTreeBlockB numbered;
  // The key matches the stored block, which leaves the numeric path item as the only reason for
  // finding nothing.
  CVOKString numberedKey(u"A-1");
  mDWORD numberPath(3);
  numbered.SetUniqueKeyDataItem(&numberedKey, 1);
  numbered.AddDataItem(&numberPath, u"ExternalConfigFileRelativePath", CVOKInfoBlock::kItemSaved);
  EXPECT_EQ(root.FindSubBlockForAssignment(&numbered), nullptr);
}

TEST_F(SubBlocksTest, BlockForASubBlockClassOrItsBase) {
  CVOKInfoBlock root;
  CVOKInfoBlock* holder = root.CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 0, u"holder", -1);
  holder->SetSubBlockClass(RUNTIME_CLASS(CTestTreeBlockA), 1);
  EXPECT_EQ(root.FindBlockForSubBlockClass(RUNTIME_CLASS(CTestTreeBlockA), FALSE), holder);
  // The holder declares A, and a search from the root wants exactly the class asked for. The
  // OrBase form below also tries the base of A2 and so arrives at the holder.
  EXPECT_EQ(root.FindBlockForSubBlockClass(RUNTIME_CLASS(CTestTreeBlockA2), FALSE), nullptr);
  EXPECT_EQ(root.FindBlockForSubBlockClassOrBase(RUNTIME_CLASS(CTestTreeBlockA2), FALSE), holder);
  // Asked directly, the holder accepts the derived class as well, without the OrBase form.
  EXPECT_EQ(holder->FindBlockForSubBlockClass(RUNTIME_CLASS(CTestTreeBlockA2), FALSE), holder);
}

// --- Walks -------------------------------------------------------------------------------------

TEST_F(SubBlocksTest, TempAreaIsReusedAndLeftOutOfWalks) {
  CVOKInfoBlock block;
  block.CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 0, u"Real", -1);
  CVOKInfoBlock* work = block.GetTempSubBlock(CVOKString(u"Work"));
  ASSERT_NE(work, nullptr);
  // The second request finds the existing block, ignoring case, so repeated use does not pile up
  // temporary blocks.
  EXPECT_EQ(block.GetTempSubBlock(CVOKString(u"work")), work);
  // A default-constructed name returns the area that holds the named temporary blocks.
  CVOKInfoBlock* area = block.GetTempSubBlock(CVOKString());
  EXPECT_EQ(work->GetParent(), area);
  EXPECT_TRUE(block.IsCopyExcludedSubBlock(area));
  CVOKMapPtrToPtr related;
  block.CollectRelatedBlocks(related);
  EXPECT_EQ(related.GetCount(), 2);  // the block and "Real"
  EXPECT_FALSE(related.HasKey(area));
}

TEST_F(SubBlocksTest, TreeUpwardSkipsDeclaredClassAndDoesNotEnterWalkStoppedBlocks) {
  CVOKInfoBlock root;
  root.SetSubBlockClass(RUNTIME_CLASS(CTestTreeBlockA), 1);
  CVOKInfoBlock* start = root.CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 0, u"start", -1);
  CVOKInfoBlock* sibling = root.CreateSubBlock(RUNTIME_CLASS(CTestTreeBlockA), 0, u"declared", -1);
  CVOKInfoBlock* other = root.CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 0, u"other", -1);
  CVOKInfoBlock* running = start->CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 0, u"running", -1);
  CVOKInfoBlock* hidden = running->CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 0, u"hidden", -1);
  // A walk stop keeps walks from going below this block; what differs between the two walks here
  // is whether the block itself is still listed.
  running->SetWalkStop(1234);

  CVOKMapPtrToPtr tree;
  // The walk takes the starting block and what lies below it, then climbs to the root and takes
  // the root's other sub-blocks.
  start->CollectTreeUpward(tree, FALSE);
  EXPECT_TRUE(tree.HasKey(start));
  EXPECT_TRUE(tree.HasKey(running));  // added, not entered
  EXPECT_FALSE(tree.HasKey(hidden));
  EXPECT_TRUE(tree.HasKey(&root));
  EXPECT_TRUE(tree.HasKey(other));
  EXPECT_FALSE(tree.HasKey(sibling));  // of the root's declared class

  CVOKMapPtrToPtr related;
  start->CollectRelatedBlocks(related);
  // This walk leaves the stopped block out altogether, whereas the upward one listed it without
  // entering.
  EXPECT_FALSE(related.HasKey(running));
}

TEST_F(SubBlocksTest, ParentChainAndSavedConfiguration) {
  CVOKInfoBlock root;
  root.SetConfigID(9);
  CVOKInfoBlock* saved = root.CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 1, u"saved", -1);
  CVOKInfoBlock* inner = saved->CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 1, u"inner", -1);
  CVOKInfoBlock* loose = saved->CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 0, u"loose", -1);
  // Each link from the root down to inner carries the flag 1. The block "loose" breaks the chain
  // at its own link, although its parent is flagged.
  EXPECT_TRUE(root.IsChainAncestorOf(inner));
  EXPECT_FALSE(root.IsChainAncestorOf(loose));
  // The root's configuration ID anchors the chain; being saved needs both that and flagged links
  // all the way up.
  EXPECT_TRUE(inner->IsSavedToConfig());
  EXPECT_FALSE(loose->IsSavedToConfig());
  // Marking the block transient overrides an otherwise complete chain.
  inner->SetTransient(TRUE);
  EXPECT_FALSE(inner->IsSavedToConfig());
  CVOKInfoBlock lone;
  EXPECT_FALSE(lone.IsSavedToConfig());
  // A lone block has neither parent nor configuration ID, yet declaring its sub-block class in
  // this mode is enough to count it as saved.
  lone.SetSubBlockClassMode2(RUNTIME_CLASS(CVOKInfoBlock));
  EXPECT_TRUE(lone.IsSavedToConfig());

  CVOKArrayPtr chain;
  inner->AddToParentChain(&chain, nullptr);
  ASSERT_EQ(chain.GetCount(), 3);
  // The chain runs upwards from the block itself: inner at 0, saved at 1 and the root at 2.
  EXPECT_EQ(chain.GetAt(2), static_cast<CVOKObject*>(&root));
  CVOKArrayPtr shortChain;
  inner->AddToParentChain(&shortChain, saved);
  // The stopping block is still added, so the short chain holds inner and saved.
  EXPECT_EQ(shortChain.GetCount(), 2);
}

// --- Links through attach, remove and destroy -----------------------------------------------

TEST_F(SubBlocksTest, RemovingAnAttachedBlockClearsItsParentLink) {
  // The parent is on the heap so that it can end before the child, the reverse of the usual order
  // for locals.
  auto* parent = new CVOKInfoBlock;
  CVOKInfoBlock child;
  parent->AddSubBlock(&child, 0, u"c");
  EXPECT_TRUE(parent->RemoveSubBlock(&child));
  EXPECT_EQ(child.GetParent(), nullptr);
  EXPECT_FALSE(parent->RemoveSubBlock(&child));
  delete parent;
  // The child ends after its old parent without touching it (sanitizer).
}

TEST_F(SubBlocksTest, ADyingParentClearsTheLinksOfAttachedChildren) {
  CVOKInfoBlock child;
  auto* first = new CVOKInfoBlock;
  auto* second = new CVOKInfoBlock;
  first->AddSubBlock(&child, 0, u"c");
  second->AddSubBlock(&child, 0, u"c");
  // The first holder stays the parent; a second attach adds a record there without moving the
  // link.
  EXPECT_EQ(child.GetParent(), first);
  delete first;
  EXPECT_EQ(child.GetParent(), nullptr);
  // Only the link to the deleted parent is cleared. The second holder keeps its record but does
  // not become the new parent.
  EXPECT_TRUE(second->IsSubBlock(&child));
  delete second;
}

TEST_F(SubBlocksTest, ADyingChildLeavesNoRecordInAnyHolder) {
  CVOKInfoBlock first;
  CVOKInfoBlock second;
  auto* child = new CVOKInfoBlock;
  first.AddSubBlock(child, 0, u"c");
  second.AddSubBlock(child, 0, u"c");
  // The child's parent link names only the first holder, yet its deletion must also drop the
  // record in the second.
  delete child;
  EXPECT_EQ(first.GetSubBlockCount(), 0);
  EXPECT_EQ(second.GetSubBlockCount(), 0);
  EXPECT_EQ(first.FindSubBlock(u"c", TRUE), nullptr);
}

TEST_F(SubBlocksTest, ACreatedBlockAttachedElsewhereLeavesThatHolderOnDeletion) {
  CVOKInfoBlock other;
  {
    CVOKInfoBlock owner;
    CVOKInfoBlock* made = owner.CreateSubBlock(RUNTIME_CLASS(CTestTreeBlockA), 0, u"made", -1);
    CVOKInfoBlock* grandchild = made->CreateSubBlock(RUNTIME_CLASS(CTestTreeBlockA), 0, u"g", -1);
    // The block stays owned by its creator; the other holder gets a plain record of it and of the
    // grandchild.
    other.AddSubBlock(made, 0);
    other.AddSubBlock(grandchild, 0);
    EXPECT_EQ(other.GetSubBlockCount(), 2);
  }
  // Ending the owner deleted made, and with it the grandchild, and each took its record out of the
  // other holder.
  EXPECT_EQ(other.GetSubBlockCount(), 0);
}

TEST_F(SubBlocksTest, DestroyingATreeOfCreatedBlocks) {
  auto* root = new CVOKInfoBlock;
  CVOKInfoBlock* level = root;
  for (int depth = 0; depth < 5; ++depth) {
    for (int i = 0; i < 3; ++i) level->CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 1, CString(), -1);
    // The walk goes down through the middle of three siblings, so the tree has five levels with
    // blocks on both sides of the path.
    level = level->GetSubBlockAt(1);
  }
  CVOKInfoBlock outside;
  level->AddSubBlock(&outside, 0);
  // The root is now recorded below a block that itself hangs at the bottom of the root's tree, so
  // deletion must not run round the loop.
  outside.AddSubBlock(root, 0);  // a cycle through an attached block
  delete root;
  // The local block outlives the tree and must keep neither a parent link nor a record pointing
  // into it.
  EXPECT_EQ(outside.GetParent(), nullptr);
  EXPECT_EQ(outside.GetSubBlockCount(), 0);
}

TEST_F(SubBlocksTest, UserConfiguredSubBlock) {
  CVOKInfoBlock parent;
  CVOKInfoBlock child;
  mBOOL enabled(TRUE);
  child.SetEnabledDataItem(&enabled, CVOKInfoBlock::kItemSaved);
  EXPECT_EQ(parent.AddUserConfiguredSubBlock(&child, FALSE), &child);
  EXPECT_TRUE(parent.GetSubBlockFlag(&child));
  EXPECT_TRUE(static_cast<const mBOOL*>(child.GetDataItem(u"UserConfigured"))->GetValue());
  // The enabled item was bound by address, so the FALSE passed to the call shows up in the local
  // variable.
  EXPECT_FALSE(enabled.GetValue());
}

}  // namespace
