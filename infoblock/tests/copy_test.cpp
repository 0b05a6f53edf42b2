// The deep copy of info blocks (values of every kind, declared and other
// sub-blocks, excluded names and blocks, lists of associated records, trees
// with shared blocks and cycles), the owning block holder, reset, and the
// collection, removal and ordering of sub-blocks.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/binary/binary.h"
#include "core/containers/array_ptr.h"
#include "core/containers/map.h"
#include "core/strings/array_string.h"
#include "core/strings/ascii.h"
#include "core/time/time.h"
#include "infoblock/associated/associated.h"
#include "infoblock/block/block_pointers.h"
#include "infoblock/classes.h"
#include "infoblock/block/infoblock.h"
#include "infoblock/storage/config_road.h"
#include "infoblock/block/subblock_lists.h"
#include "infoblock/block/block_values.h"

namespace {

// A leaf block with a name-like value and an index.
class CCopyLeaf : public CVOKInfoBlock {
  // The copy makes missing leaves from their runtime class, which needs this declaration and a
  // constructor without arguments.
  DECLARE_DYNCREATE(CCopyLeaf)

 public:
  CCopyLeaf() : CVOKInfoBlock(13000901) {
    AddDataItem(&m_text, u"Text", CVOKInfoBlock::kItemSaved);
    AddIndexDataItem(&m_index, CVOKInfoBlock::kItemSaved);
  }
  CVOKString m_text;
  mDWORD m_index;
};

// A second class, never declared by any parent here. The tests use it for sub-blocks that must be
// matched by name, created only on request, or refused.
class CCopyOther : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CCopyOther)

 public:
  CCopyOther() : CVOKInfoBlock(13000902) { AddDataItem(&m_number, u"Number", CVOKInfoBlock::kItemSaved); }
  mDWORD m_number;
};

// A block with data items of many kinds, a declared class of leaves, an
// interface item and a class-excluded item.
class CCopyRich : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CCopyRich)

 public:
  // Registers each member under a name. Copying works through these items, so a member left out
  // here would stay behind.
  CCopyRich() : CVOKInfoBlock(13000903) {
    AddDataItem(&m_bool, u"Flag", CVOKInfoBlock::kItemSaved);
    AddDataItem(&m_int, u"Int", CVOKInfoBlock::kItemSaved);
    AddDataItem(&m_dword, u"DWord", CVOKInfoBlock::kItemSaved);
    AddDataItem(&m_text, u"Text", CVOKInfoBlock::kItemSaved);
    AddDataItem(&m_ascii, u"Ascii", CVOKInfoBlock::kItemSaved);
    AddDataItem(&m_time, u"Time", CVOKInfoBlock::kItemSaved);
    AddDataItem(&m_strings, u"Strings", CVOKInfoBlock::kItemSaved);
    AddDataItem(&m_map, u"Map", CVOKInfoBlock::kItemSaved);
    AddDataItem(&m_binary, u"Binary", CVOKInfoBlock::kItemSaved);
    AddDataItem(&m_blockRef, u"BlockRef", CVOKInfoBlock::kItemSaved);
    AddDataItem(&m_interface, u"Interface", CVOKInfoBlock::kItemNotSaved);
    AddDataItem(&m_lockOpen, u"InterfaceLockOpen", CVOKInfoBlock::kItemNotSaved);
    AddDataItem(&m_private, u"Private", CVOKInfoBlock::kItemNotSaved);
    // Excludes "Private" by name for this class. "Interface" is not listed, and the copy tests
    // still expect it to stay behind.
    AddCopyExcludedName(u"Private");
    // Makes leaves the declared class: copying rebuilds leaves from the source, while sub-blocks
    // of other classes are matched.
    SetSubBlockClass(RUNTIME_CLASS(CCopyLeaf), 1);
  }
  mBOOL m_bool;
  mINT m_int;
  // A default other than zero, so a reset that restores the class defaults can be told from one
  // that only clears values to 0.
  mDWORD m_dword{7};
  CVOKString m_text;
  CVOKStringASCII m_ascii;
  CVOKTime m_time;
  CVOKArrayString m_strings;
  CVOKMapStringToString m_map;
  CVOKBinary m_binary;
  CVOKPtrInfoBlock m_blockRef;
  CVOKString m_interface;
  mBOOL m_lockOpen;
  CVOKString m_private;
};

IMPLEMENT_DYNCREATE(CCopyLeaf, CVOKInfoBlock)
IMPLEMENT_DYNCREATE(CCopyOther, CVOKInfoBlock)
IMPLEMENT_DYNCREATE(CCopyRich, CVOKInfoBlock)

void FillRich(CCopyRich& block, CVOKInfoBlock* referred) {
  // The values differ from those of a new block, so an item that the copy misses shows up in the
  // comparison.
  block.m_bool.SetValue(TRUE);
  block.m_int.SetValue(-12);
  // Above 2147483647, so a detour through a signed 32-bit number would spoil it.
  block.m_dword.SetValue(4000000000u);
  block.m_text = CString(u"wide \u00e9");
  block.m_ascii.SetFromUnicode(u"eight", 28591);
  block.m_time.SetDateTime(2024, 2, 29, 13, 14, 15);
  block.m_strings.Add(u"one");
  block.m_strings.Add(u"two");
  block.m_map.SetAt(u"k", u"v");
  block.m_binary.LoadFromText(CVOKString(u"0001FF"));
  // May be null: tests that do not look at the reference pass no block.
  block.m_blockRef.Attach(referred);
  block.m_interface = CString(u"open handle");
  block.m_private = CString(u"mine");
}

CCopyLeaf* AddLeaf(CVOKInfoBlock& parent, const char16_t* name, DWORD index) {
  // The class is passed explicitly, so a leaf can also go under a parent that does not declare
  // leaves, as the CCopyOther block does in one test.
  auto* leaf = static_cast<CCopyLeaf*>(parent.CreateSubBlock(RUNTIME_CLASS(CCopyLeaf), 1, name, -1));
  // The name doubles as the text, so a test can check that name and value of a copied leaf still
  // belong together.
  leaf->m_text = CString(name);
  leaf->m_index.SetValue(index);
  return leaf;
}

CString TextOf(const CVOKObject* value) {
  CVOKString text;
  if (value == nullptr || !value->SaveToText(text)) return CString(u"<none>");
  return text.GetCString();
}

// Lists only the direct sub-blocks, in their order, so one comparison checks presence, absence and
// sequence.
std::vector<CString> Names(const CVOKInfoBlock& block) {
  std::vector<CString> names;
  for (INT i = 0; i < block.GetSubBlockCountDirect(); ++i)
    names.push_back(block.GetSubBlockAt(i)->GetName().GetCString());
  return names;
}

// The array only refers to the blocks, so they must outlive it.
CVOKArrayPtr Ptrs(std::initializer_list<CVOKInfoBlock*> blocks) {
  CVOKArrayPtr array;
  for (CVOKInfoBlock* block : blocks) array.AddPtr(static_cast<CVOKObject*>(block));
  return array;
}

class CopyTest : public ::testing::Test {
 protected:
  // Runs before every test of this fixture, so the library is set up again and again within one
  // process.
  void SetUp() override { InitInfoBlockLibrary(); }
};

TEST_F(CopyTest, EveryDataItemKindArrivesExceptTheExcludedNames) {
  CVOKInfoBlock referred;
  CCopyRich source;
  FillRich(source, &referred);
  CCopyRich target;
  // The target has its own values before the copy. Were they empty, an item that was skipped could
  // not be told from one that was cleared.
  target.m_interface = CString(u"target handle");
  target.m_private = CString(u"target's own");
  ASSERT_TRUE(target.CopyFrom(&source, FALSE, TRUE));
  for (const char16_t* name : {u"Flag", u"Int", u"DWord", u"Text", u"Ascii", u"Time", u"Strings", u"Map", u"Binary",
                               u"BlockRef", u"ConfigVersion"}) {
    // Narrows the name unit by unit, which is enough for these ASCII names, so that a failure says
    // which item differs.
    SCOPED_TRACE(std::string(std::u16string_view(name).begin(), std::u16string_view(name).end()));
    EXPECT_EQ(TextOf(target.GetDataItem(name)), TextOf(source.GetDataItem(name)));
  }
  // Values are copies, not shared objects.
  source.m_strings.Add(u"three");
  EXPECT_EQ(target.m_strings.GetCount(), 2);
  // The exception to copying by value: a block reference still points to the same block, so that
  // block must outlive both owners.
  EXPECT_EQ(target.m_blockRef.GetTyped(), &referred);
  EXPECT_TRUE(target.m_bool.GetValue());
  EXPECT_EQ(target.m_dword.GetValue(), 4000000000u);
  EXPECT_EQ(target.m_interface.GetCString(), CString(u"target handle"));
  EXPECT_EQ(target.m_private.GetCString(), CString(u"target's own"));
}

TEST_F(CopyTest, CopyOntoItselfAnswersTrueAndChangesNothing) {
  CCopyRich block;
  FillRich(block, nullptr);
  AddLeaf(block, u"a", 1);
  // Source and target are one block here. Dropping the target's leaves before reading the source's
  // would lose "a", so this case must end before anything is changed.
  EXPECT_TRUE(block.CopyFrom(&block, TRUE, TRUE));
  EXPECT_TRUE(block.SetFrom(&block));
  EXPECT_EQ(Names(block), (std::vector<CString>{u"a"}));
  EXPECT_EQ(block.m_int.GetValue(), -12);
}

TEST_F(CopyTest, DeclaredSubBlocksAreRecreatedWithTheSourcesNamesAndValues) {
  CCopyRich source;
  AddLeaf(source, u"a", 1);
  AddLeaf(source, u"b", 2);
  CCopyLeaf* c = AddLeaf(source, u"c", 3);
  // Not being saved with the parent does not keep a leaf from being copied: "c" is expected in the
  // target as well.
  source.FindSubBlockInfo(c)->SetSavedWithParent(FALSE);
  CCopyRich target;
  // Five leaves against the source's three, with other names: the old ones must all go, not be
  // reused or left over.
  for (const char16_t* name : {u"v", u"w", u"x", u"y", u"z"}) AddLeaf(target, name, 9);
  CCopyOther* kept = static_cast<CCopyOther*>(target.CreateSubBlock(RUNTIME_CLASS(CCopyOther), 1, u"other", -1));
  source.CreateSubBlock(RUNTIME_CLASS(CCopyOther), 1, u"other", -1);

  ASSERT_TRUE(target.SetFrom(&source));
  // "other" comes first because it survived in place; the leaves were removed and made anew behind
  // it.
  EXPECT_EQ(Names(target), (std::vector<CString>{u"other", u"a", u"b", u"c"}));
  EXPECT_EQ(target.GetSubBlockAt(0), kept);  // matched by name, not recreated
  // Starts at 1 to skip "other". Leaf i of the target therefore matches leaf i - 1 of the source,
  // and its index is i: "a" has 1, "c" has 3.
  for (INT i = 1; i < 4; ++i) {
    const auto* leaf = static_cast<const CCopyLeaf*>(target.GetSubBlockAt(i));
    EXPECT_NE(leaf, source.GetSubBlockAt(i - 1));
    EXPECT_EQ(leaf->m_index.GetValue(), static_cast<DWORD>(i));
    EXPECT_EQ(leaf->m_text.GetCString(), leaf->GetName().GetCString());
    EXPECT_EQ(leaf->GetParent(), &target);
  }
}

TEST_F(CopyTest, SubBlocksOutsideTheDeclaredClassAreMatchedOrCreated) {
  CVOKInfoBlock source;
  auto* other = static_cast<CCopyOther*>(source.CreateSubBlock(RUNTIME_CLASS(CCopyOther), 0, u"extra", -1));
  other->m_number.SetValue(42);
  AddLeaf(*other, u"deep", 5);

  CVOKInfoBlock strict;
  // With FALSE as second argument a sub-block without a counterpart in the target is an error, and
  // none is created.
  EXPECT_FALSE(strict.CopyFrom(&source, FALSE, TRUE));
  EXPECT_TRUE(strict.HasErrorCode(16000115));

  CVOKInfoBlock lenient;
  // With TRUE the missing block is created in the source's class, and its own sub-blocks follow.
  ASSERT_TRUE(lenient.CopyFrom(&source, TRUE, TRUE));
  ASSERT_EQ(lenient.GetSubBlockCountDirect(), 1);
  // Yields null if the created block had another class, which the next check catches before the
  // pointer is used.
  auto* made = DYNAMIC_DOWNCAST(CCopyOther, lenient.GetSubBlockAt(0));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->m_number.GetValue(), 42u);
  EXPECT_FALSE(lenient.GetSubBlockFlag(made));
  ASSERT_EQ(made->GetSubBlockCountDirect(), 1);  // to any depth
  EXPECT_EQ(static_cast<CCopyLeaf*>(made->GetSubBlockAt(0))->m_index.GetValue(), 5u);

  // Without sub-blocks only the values are copied.
  CVOKInfoBlock flat;
  // The same source that failed above succeeds here, since the third argument leaves the
  // sub-blocks out and "extra" needs no counterpart.
  EXPECT_TRUE(flat.CopyFrom(&source, FALSE, FALSE));
  EXPECT_EQ(flat.GetSubBlockCountDirect(), 0);
}

TEST_F(CopyTest, CopyExcludedSubBlocksAndTheTemporaryAreaStayBehind) {
  CCopyRich source;
  CCopyLeaf* secret = AddLeaf(source, u"secret", 1);
  AddLeaf(source, u"public", 2);
  // The exclusion names one particular block, not its class: "public" is a leaf too and is still
  // copied.
  source.AddCopyExcludedSubBlock(secret);
  source.GetTempSubBlock(CVOKString(u"scratch"));
  CCopyRich target;
  // Creating missing sub-blocks is allowed here, so neither "secret" nor the scratch area is
  // absent merely for want of a counterpart.
  ASSERT_TRUE(target.CopyFrom(&source, TRUE, TRUE));
  EXPECT_EQ(Names(target), (std::vector<CString>{u"public"}));
}

TEST_F(CopyTest, ABlockReachableTwiceIsCopiedOnceAndCyclesEnd) {
  CVOKInfoBlock root;
  auto* first = static_cast<CCopyOther*>(root.CreateSubBlock(RUNTIME_CLASS(CCopyOther), 1, u"first", -1));
  auto* second = static_cast<CCopyOther*>(root.CreateSubBlock(RUNTIME_CLASS(CCopyOther), 1, u"second", -1));
  CCopyOther shared;
  shared.m_number.SetValue(3);
  // The same object goes under both parents by address, so the tree has one block reachable by two
  // paths.
  first->AddSubBlock(&shared, 1, u"shared");
  second->AddSubBlock(&shared, 1, u"shared");
  shared.AddSubBlock(&root, 0, u"loop");  // the root is its own descendant

  CVOKInfoBlock copy;
  // The walk reaches the shared block under "first" and copies it there. Under "second" it is
  // already known and skipped, which gives 1 and 0 sub-blocks. Without remembering visited blocks,
  // the loop back to the root would never end.
  ASSERT_TRUE(copy.CopyFrom(&root, TRUE, TRUE));
  ASSERT_EQ(copy.GetSubBlockCountDirect(), 2);
  const CVOKInfoBlock* firstCopy = copy.GetSubBlockAt(0);
  const CVOKInfoBlock* secondCopy = copy.GetSubBlockAt(1);
  ASSERT_EQ(firstCopy->GetSubBlockCountDirect(), 1);
  EXPECT_EQ(secondCopy->GetSubBlockCountDirect(), 0);
  EXPECT_NE(firstCopy->GetSubBlockAt(0), &shared);
  EXPECT_EQ(static_cast<const CCopyOther*>(firstCopy->GetSubBlockAt(0))->m_number.GetValue(), 3u);
  // Takes the loop apart before the blocks are destroyed, as both live on the stack and refer to
  // each other.
  shared.RemoveSubBlock(&root);
}

TEST_F(CopyTest, ListsKeepTheirEntriesAndCopyThemAsValues) {
  CVOKInfoBlocksAssociated source;
  source.SetClasses(RUNTIME_CLASS(CVOKInfoBlock), RUNTIME_CLASS(CVOKInfoBlockAssociatedConfigID));
  for (DWORD id : {11u, 12u}) {
    // Block and key end with each pass of the loop, so the entries compared below must carry keys
    // of their own.
    CVOKInfoBlock block;
    mDWORDID key(id);
    block.SetUniqueKeyDataItem(&key, CVOKInfoBlock::kItemSaved);
    ASSERT_NE(source.AddAssociated(&block), nullptr);
  }
  CVOKInfoBlocksAssociated target;
  target.SetClasses(RUNTIME_CLASS(CVOKInfoBlock), RUNTIME_CLASS(CVOKInfoBlockAssociatedConfigID));
  ASSERT_TRUE(target.CopyFrom(&source, FALSE, TRUE));
  ASSERT_EQ(target.GetCount(), 2);
  // Different entry objects with equal keys: the target owns its entries and shares none with the
  // source.
  EXPECT_NE(target.GetAt(1), source.GetAt(1));
  EXPECT_TRUE(AreObjectsEqual(target.GetAt(1)->GetUniqueKey(), source.GetAt(1)->GetUniqueKey()));
}

TEST_F(CopyTest, PrototypeValuesArriveThroughDeclaredAndAddedSubBlocks) {
  CCopyRich parent;
  CCopyLeaf prototype;
  prototype.m_text = CString(u"from prototype");
  prototype.m_index.SetValue(77);
  AddLeaf(prototype, u"inner", 8);

  // The name comes from the argument, while text and index come from the prototype.
  auto* declared = static_cast<CCopyLeaf*>(parent.CreateDeclaredSubBlock(&prototype, 1, u"named", -1));
  ASSERT_NE(declared, nullptr);
  EXPECT_EQ(declared->GetName().GetCString(), CString(u"named"));
  EXPECT_EQ(declared->m_text.GetCString(), CString(u"from prototype"));
  EXPECT_EQ(declared->m_index.GetValue(), 77u);
  // "inner" has no counterpart in a new leaf, and assigning makes none.
  ASSERT_EQ(declared->GetSubBlockCountDirect(), 0);

  auto* added = static_cast<CCopyLeaf*>(parent.AddSubBlock(static_cast<const CVOKInfoBlock*>(&prototype)));
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->m_index.GetValue(), 77u);
  EXPECT_FALSE(parent.GetSubBlockFlag(added));

  // A block of another class is not added.
  CCopyOther stranger;
  // Only a block of the declared class is accepted. The count stays at 2, the declared one and the
  // added one.
  EXPECT_EQ(parent.AddSubBlock(static_cast<const CVOKInfoBlock*>(&stranger)), nullptr);
  EXPECT_EQ(parent.GetSubBlockCountDirect(), 2);
}

TEST_F(CopyTest, OwningHolderCopiesOrRefers) {
  // The test itself owns this block, since a holder that only refers must leave it alive for the
  // next scope.
  auto* block = new CCopyLeaf;
  block->m_index.SetValue(9);
  {
    CVOKPtrAutoDeleteObjectInfoBlock referring(block, FALSE);
    EXPECT_EQ(referring.GetPtr(), block);
    EXPECT_FALSE(referring.GetOwnsFlag());
  }  // the block lives on
  {
    // With TRUE the holder makes a copy and owns that copy, never the block passed in, which the
    // test deletes itself.
    CVOKPtrAutoDeleteObjectInfoBlock copying(block, TRUE);
    ASSERT_NE(copying.GetPtr(), nullptr);
    EXPECT_NE(copying.GetPtr(), block);
    EXPECT_TRUE(copying.GetOwnsFlag());
    // The holder's pointer has the base type, but the copy has the class of the source, so its own
    // items are there.
    EXPECT_TRUE(copying.GetPtr()->IsKindOf(RUNTIME_CLASS(CCopyLeaf)));
    EXPECT_EQ(static_cast<CCopyLeaf*>(copying.GetPtr())->m_index.GetValue(), 9u);

    CVOKPtrAutoDeleteObjectInfoBlock second;
    EXPECT_TRUE(second.SetFrom(&copying));
    // Copying a holder copies the block as well. If two owning holders shared one block, both
    // would delete it.
    EXPECT_NE(second.GetPtr(), copying.GetPtr());
    EXPECT_EQ(static_cast<CCopyLeaf*>(second.GetPtr())->m_index.GetValue(), 9u);
    mDWORD number(1);
    // A number is no holder: the call fails, and the block held before is gone too, so the pointer
    // must be checked after a failure.
    EXPECT_FALSE(second.SetFrom(&number));
    EXPECT_EQ(second.GetPtr(), nullptr);
    EXPECT_FALSE(second.SetFrom(nullptr));
    EXPECT_TRUE(second.Assign(block));
    EXPECT_TRUE(second.GetOwnsFlag());
  }
  delete block;

  // The braces matter: with round brackets this line would declare a function. An empty runtime
  // class makes a plain CVOKInfoBlock.
  CVOKPtrAutoDeleteObjectInfoBlock plain{CVOKPtrRuntimeClass()};
  ASSERT_NE(plain.GetPtr(), nullptr);
  EXPECT_EQ(plain.GetPtr()->GetRuntimeClass(), RUNTIME_CLASS(CVOKInfoBlock));
}

TEST_F(CopyTest, CreateCopyKeepsTheParentLinkAndMarksAddsTransient) {
  CCopyRich parent;
  CCopyLeaf* leaf = AddLeaf(parent, u"a", 4);
  CVOKPtrAutoDeleteObjectInfoBlock holder;
  ASSERT_TRUE(leaf->CreateCopy(holder, nullptr));
  // The link goes one way only: the copy knows its parent, but the parent does not list it as a
  // sub-block.
  EXPECT_EQ(holder.GetPtr()->GetParent(), &parent);
  EXPECT_FALSE(parent.IsSubBlock(holder.GetPtr()));
  EXPECT_FALSE(holder.GetPtr()->IsTransient());

  CVOKInfoBlock settings;
  mBOOL treatAsAdd(TRUE);
  settings.AddDataItem(&treatAsAdd, u"TreatAsAdd", CVOKInfoBlock::kItemNotSaved);
  // The holder is reused, and its earlier copy gives way to the new one. The setting is read by
  // its item name, and only then is the copy marked transient.
  ASSERT_TRUE(leaf->CreateCopy(holder, &settings));
  EXPECT_TRUE(holder.GetPtr()->IsTransient());
  EXPECT_EQ(static_cast<CCopyLeaf*>(holder.GetPtr())->m_index.GetValue(), 4u);
}

TEST_F(CopyTest, ResetRestoresTheClassDefaultsAndKeepsALockedInterface) {
  CCopyRich block;
  FillRich(block, nullptr);
  AddLeaf(block, u"a", 1);
  CVOKInfoBlock* scratch = block.GetTempSubBlock(CVOKString(u"scratch"));
  scratch->CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 0, u"work", -1);
  // While this flag is set, a reset leaves the interface value alone and restores everything else.
  block.m_lockOpen.SetValue(TRUE);

  ASSERT_TRUE(block.Reset());
  // Back to the 7 from the member's initialiser, not to 0.
  EXPECT_EQ(block.m_dword.GetValue(), 7u);
  EXPECT_EQ(block.m_int.GetValue(), 0);
  EXPECT_EQ(block.m_strings.GetCount(), 0);
  EXPECT_EQ(block.m_interface.GetCString(), CString(u"open handle"));
  EXPECT_EQ(block.GetSubBlocksTotal(TRUE), 0);
  EXPECT_EQ(block.GetTempSubBlock(CVOKString())->GetSubBlockCountDirect(), 0);

  // Clear resets too, and now closes the interface that is no longer held.
  block.m_lockOpen.SetValue(FALSE);
  block.m_int.SetValue(5);
  ASSERT_TRUE(block.Clear());
  EXPECT_EQ(block.m_int.GetValue(), 0);
  EXPECT_TRUE(block.m_interface.IsEmpty());
}

TEST_F(CopyTest, InterfaceCloseWithForceDropsTheLock) {
  CCopyRich block;
  block.m_interface = CString(u"h");
  block.m_lockOpen.SetValue(TRUE);
  // Closing answers TRUE although the lock kept the value, so the answer alone does not tell
  // whether the interface is closed.
  EXPECT_TRUE(VOKInterfaceClose(block, FALSE));
  EXPECT_FALSE(block.m_interface.IsEmpty());
  EXPECT_TRUE(VOKInterfaceClose(block, TRUE));
  EXPECT_TRUE(block.m_interface.IsEmpty());
  // Force does not merely set the lock to FALSE: the item itself is removed from the block.
  EXPECT_FALSE(block.HasDataItem(u"InterfaceLockOpen"));
  CVOKInfoBlock plain;
  // A block without an interface item has nothing to clear and answers FALSE.
  EXPECT_FALSE(plain.ClearInterface());
}

TEST_F(CopyTest, CopyKeepingTheInterfaceRebuildsDeclaredSubBlocks) {
  CCopyRich source;
  FillRich(source, nullptr);
  AddLeaf(source, u"a", 1);
  AddLeaf(source, u"b", 2);
  CCopyRich work;
  work.m_interface = CString(u"mine");
  AddLeaf(work, u"old", 9);
  // The leaf "old" is replaced by the source's "a" and "b", while the target's own interface value
  // stays.
  ASSERT_TRUE(work.CopyFromKeepInterface(&source, nullptr));
  EXPECT_EQ(work.m_interface.GetCString(), CString(u"mine"));
  EXPECT_EQ(work.m_int.GetValue(), -12);
  ASSERT_EQ(work.GetSubBlockCountDirect(), 2);
  EXPECT_EQ(static_cast<CCopyLeaf*>(work.GetSubBlockAt(1))->m_index.GetValue(), 2u);

  // A source lacking one of the items fails.
  CVOKInfoBlock poor;
  // A plain block lacks items such as "Int", and one missing item is enough to fail and record the
  // error.
  EXPECT_FALSE(work.CopyFromKeepInterface(&poor, nullptr));
  EXPECT_TRUE(work.HasErrorCode(16000115));
}

TEST_F(CopyTest, TreeCollectionsLeaveWalkStoppedBlocksOut) {
  CVOKInfoBlock root;
  auto* a = root.CreateSubBlock(RUNTIME_CLASS(CCopyLeaf), 1, u"a", -1);
  auto* running = root.CreateSubBlock(RUNTIME_CLASS(CCopyOther), 1, u"running", -1);
  auto* a1 = a->CreateSubBlock(RUNTIME_CLASS(CCopyOther), 1, u"a1", -1);
  running->CreateSubBlock(RUNTIME_CLASS(CCopyLeaf), 1, u"under", -1);
  // Makes a and a1 each other's descendants, so every walk below has to remember where it has
  // been.
  a1->AddSubBlock(a, 0, u"back");  // a cycle
  running->SetWalkStop(77);

  CVOKArrayPtr tree;
  ASSERT_TRUE(VOKCollectSubBlocksTree(root, tree, TRUE));
  // The walk takes a, then a1, and finds a again, which is not added twice. "running" is stopped,
  // so it is left out together with "under", which lies below it.
  EXPECT_EQ(tree.GetCount(), 2);
  EXPECT_EQ(tree.GetAt(0), static_cast<CVOKObject*>(a));
  EXPECT_EQ(tree.GetAt(1), static_cast<CVOKObject*>(a1));

  // Zero lifts the stop, so the following walks reach "under" as well.
  running->SetWalkStop(0);
  CVOKArrayPtr leaves;
  VOKCollectSubBlocksOfClass(root, RUNTIME_CLASS(CCopyLeaf), leaves, TRUE, FALSE);
  EXPECT_EQ(leaves.GetCount(), 2);  // a and under
  CVOKArrayPtr oneLevel;
  VOKCollectSubBlocksOfClass(root, RUNTIME_CLASS(CCopyLeaf), oneLevel, FALSE, FALSE);
  EXPECT_EQ(oneLevel.GetCount(), 1);
  CVOKArrayPtr none;
  VOKCollectSubBlocksOfClass(root, RUNTIME_CLASS(CVOKInfoBlock), none, TRUE, FALSE);
  EXPECT_EQ(none.GetCount(), 0);  // exact class only without derived
  // This count includes derived classes but only the direct level: a and running make 2, while the
  // whole tree would give 4.
  EXPECT_EQ(VOKCountSubBlocksOfClass(root, RUNTIME_CLASS(CVOKInfoBlock)), 2);
  EXPECT_EQ(root.GetSubBlocksTotal(TRUE), 0);  // no declared class

  root.AddExcludedSubBlock(a1);
  CVOKMapPtrToPtr set;
  VOKCollectTreeBlocks(root, set);
  // With a1 excluded, a, running and under remain. The root itself is not in the set.
  EXPECT_EQ(set.GetCount(), 3);
  EXPECT_FALSE(set.HasKey(static_cast<CVOKObject*>(a1)));
  // Breaks the cycle before the tree is destroyed.
  a1->RemoveSubBlock(a);
}

TEST_F(CopyTest, RemovingSubBlocks) {
  CCopyRich block;
  CCopyLeaf* a = AddLeaf(block, u"a", 1);
  CCopyLeaf* b = AddLeaf(block, u"b", 2);
  auto* other = block.CreateSubBlock(RUNTIME_CLASS(CCopyOther), 1, u"o", -1);
  // Three sub-blocks fill positions 0 to 2, so 3 is the first position out of range.
  EXPECT_FALSE(block.RemoveSubBlockAt(3));
  EXPECT_TRUE(block.HasErrorCode(16000115));
  // The list names what stays, so "b", the only one not listed, goes.
  EXPECT_TRUE(VOKRemoveSubBlocksNotListed(block, Ptrs({a, other})));
  EXPECT_EQ(Names(block), (std::vector<CString>{u"a", u"o"}));
  (void)b;
  block.ClearErrors();
  CVOKArrayPtr withNull = Ptrs({a});
  withNull.AddPtr(nullptr);
  // The null makes the answer FALSE, but "a" is removed all the same: a failure here does not mean
  // that nothing changed.
  EXPECT_FALSE(VOKRemoveSubBlocks(block, withNull));
  EXPECT_EQ(Names(block), (std::vector<CString>{u"o"}));
  AddLeaf(block, u"c", 3);
  // Only sub-blocks of the declared class go; "o" has another class and stays.
  EXPECT_TRUE(VOKRemoveDeclaredSubBlocks(block));
  EXPECT_EQ(Names(block), (std::vector<CString>{u"o"}));
}

TEST_F(CopyTest, OrderingSubBlocks) {
  CCopyRich block;
  CCopyLeaf* a = AddLeaf(block, u"a", 3);
  CCopyLeaf* b = AddLeaf(block, u"b", 1);
  CCopyLeaf* c = AddLeaf(block, u"c", 2);
  EXPECT_EQ(VOKGetSubBlockWithHighestIndex(block), a);
  ASSERT_TRUE(VOKSortSubBlocksByIndex(block, FALSE));
  // The indexes 3, 1, 2 of a, b, c sort to b (1), c (2), a (3).
  EXPECT_EQ(Names(block), (std::vector<CString>{u"b", u"c", u"a"}));
  ASSERT_TRUE(VOKSortSubBlocksByIndex(block, TRUE));
  EXPECT_EQ(Names(block), (std::vector<CString>{u"a", u"c", u"b"}));
  ASSERT_TRUE(VOKReverseSubBlockOrder(block));
  EXPECT_EQ(Names(block), (std::vector<CString>{u"b", u"c", u"a"}));

  // Not a reordering: a repeat, a missing block, a stranger.
  EXPECT_FALSE(block.SetSubBlockOrder(Ptrs({a, a, b})));
  EXPECT_TRUE(block.HasErrorCode(16000115));
  // Cleared so that the count below belongs to the second attempt alone. A repeated block records
  // an error, whereas a stranger is refused without one.
  block.ClearErrors();
  CCopyLeaf stranger;
  EXPECT_FALSE(block.SetSubBlockOrder(Ptrs({a, b, &stranger})));
  EXPECT_EQ(block.GetErrorCount(), 0);
  ASSERT_TRUE(block.SetSubBlockOrder(Ptrs({c, a, b})));
  EXPECT_EQ(Names(block), (std::vector<CString>{u"c", u"a", u"b"}));

  // With a sub-block of another class the declared ones cannot be reordered.
  block.CreateSubBlock(RUNTIME_CLASS(CCopyOther), 1, u"o", -1);
  EXPECT_FALSE(VOKSortSubBlocksByIndex(block, FALSE));
  // Sorting by index would have given b, c, a. A refused sort moves nothing, so the order set
  // before is still there.
  EXPECT_EQ(Names(block), (std::vector<CString>{u"c", u"a", u"b", u"o"}));

  CCopyRich single;
  AddLeaf(single, u"only", 1);
  // A single sub-block is its own reverse, so there is nothing to do and the call succeeds.
  EXPECT_TRUE(VOKReverseSubBlockOrder(single));
}

}  // namespace
