// Resolving lookups over a small tree: heads, names, classes, ancestors,
// collections and the wrappers.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <memory>
#include <thread>

#include "config/tests/lookup_fixture.h"
#include "core/containers/object_lock.h"
#include "infoblock/rules/action.h"
#include "infoblock/rules/action_condition.h"

namespace {

CVOKObject* Resolve(const CString& path, CVOKObject* start, BOOL noAncestor = FALSE) {
  static CVOKLookup lookup;  // keeps collections alive until the next call
  lookup.Clear();
  lookup.ParseText(path);
  return lookup.Resolve(start, noAncestor);
}

TEST_F(LookupTreeTest, StepsFindBlocks) {
  struct Case {
    const char16_t* path;
    CVOKInfoBlock* start;
    CVOKObject* expected;
  };
  const Case cases[] = {
      {u"Application", nullptr, &m_root},
      {u"Application", m_c2, &m_root},
      {u"Parent", m_c2, m_c1},
      {u"Parent!Class=Server", m_c2, m_server},
      {u"Parent!Class=Condition", m_c2, m_c1},  // never the block itself
      {u"Parent!Class=Condition!Enabled=Yes", m_c2, nullptr},
      {u"Parent!Class=NoSuchClass", m_c2, nullptr},
      {u"Server1.E2", &m_root, m_e[1]},
      {u"server1.e2", &m_root, m_e[1]},
      {u"Server1.Condition", &m_root, m_c1},     // the unique exact-class sub-block
      {u"Server1.Exception", &m_root, nullptr},  // three of them: ambiguous
      {u"Server", m_server, m_server},           // the block itself matches its class
      {u"Server1", m_server, m_server},          // and its own name
      {u"C1.LookupBase", m_server, m_server},
      {u"NULL", m_server, nullptr},
      {u"Server1.C2", &m_root, m_c2},  // found among the descendants
      {u"E3", m_c2, m_e[2]},           // beside an ancestor
      {u"SubBlock!Class=Condition", m_server, m_c1},
      {u"SubBlock!Class=Exception", m_server, nullptr},
      {u"Errors", m_server, m_server->GetErrorsBlock()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    EXPECT_EQ(Resolve(c.path, c.start), c.expected);
  }
}

// "Enabled" asks the block's gate: a block whose own conditions do not hold
// is not active, whatever its "Enabled" item says.
TEST_F(LookupTreeTest, EnabledOptionAsksTheBlocksOwnConditions) {
  EXPECT_EQ(Resolve(u"Server1!Enabled=Yes", &m_root), m_server);
  EXPECT_EQ(Text(u"SubBlocks!Class=Exception!Enabled=Yes.Size!Array=Size", m_server), u"3");
  auto* set = new CVOKConditionsAndExceptions;
  CVOKCondition undecided;  // the base condition cannot decide: the set fails
  set->GetConditions().AddSubBlock(&undecided, 0);
  m_server->SetConditionsAndExceptions(set);
  EXPECT_EQ(Resolve(u"Server1!Enabled=Yes", &m_root), nullptr);
  EXPECT_EQ(Resolve(u"Server1", &m_root), m_server);  // without the option it is found

  auto* exceptionSet = new CVOKConditionsAndExceptions;
  exceptionSet->GetConditions().AddSubBlock(&undecided, 0);
  m_e[0]->SetConditionsAndExceptions(exceptionSet);
  EXPECT_EQ(Text(u"SubBlocks!Class=Exception!Enabled=Yes.Size!Array=Size", m_server), u"2");
  EXPECT_EQ(Text(u"SubBlocks!Class=Exception.Size!Array=Size", m_server), u"3");
  exceptionSet->GetConditions().RemoveSubBlock(&undecided);
  set->GetConditions().RemoveSubBlock(&undecided);
  m_e[0]->SetConditionsAndExceptions(nullptr);
  m_server->SetConditionsAndExceptions(nullptr);
}

// A block read lazily that counts its configuration reads; the read fills
// its member sub-block.
class CLazyOwner : public CVOKInfoBlock {
 public:
  CLazyOwner() : CVOKInfoBlock(13000170) {
    m_member.AddDataItem(&m_memberText, u"Note", CVOKInfoBlock::kItemSaved);
    AddSubBlock(&m_member, 1, CString(u"Member"));
    SetConfigID(5);
    SetLazyReadSwitch(1);
  }
  ~CLazyOwner() override { RemoveSubBlock(&m_member); }
  BOOL ConfigRead(const CString&, BOOL, BOOL*) override {
    ++reads;
    if (!readResult) return ErrorFail();
    m_memberText = CString(u"from the file");
    const mBOOL read(TRUE);
    SetDataItemValue(u"ConfigHasBeenRead", &read);
    return TRUE;
  }
  CVOKInfoBlock m_member;
  CVOKString m_memberText;
  int reads = 0;
  BOOL readResult = TRUE;
};

// A sub-block reached through a block that reads lazily is used after that
// block has read its configuration, once.
TEST_F(LookupTreeTest, ASubBlockIsUsedAfterItsOwnerReadItsConfiguration) {
  CLazyOwner owner;
  EXPECT_EQ(Resolve(u"Member", &owner), &owner.m_member);
  EXPECT_EQ(owner.reads, 1);
  EXPECT_EQ(Text(u"Member.Note", &owner), u"from the file");
  EXPECT_EQ(owner.reads, 1);
  EXPECT_EQ(Resolve(u"Member", &owner), &owner.m_member);
  EXPECT_EQ(owner.reads, 1);

  // A failed read fails the step with the owner's errors.
  CLazyOwner failing;
  failing.readResult = FALSE;
  CVOKLookup lookup;
  ASSERT_TRUE(lookup.ParseText(u"Member"));
  EXPECT_EQ(lookup.Resolve(&failing, FALSE), nullptr);
  EXPECT_EQ(failing.reads, 1);
  EXPECT_GT(lookup.GetErrorCount(), 0);

  // A block that does not read lazily reads nothing.
  CLazyOwner eager;
  eager.SetLazyReadSwitch(0);
  EXPECT_EQ(Resolve(u"Member", &eager), &eager.m_member);
  EXPECT_EQ(eager.reads, 0);
}

TEST_F(LookupTreeTest, NoAncestorFlagStopsTheWideSearch) {
  EXPECT_EQ(Resolve(u"E3", m_c2, TRUE), nullptr);
  EXPECT_EQ(Resolve(u"E3", m_c2, FALSE), m_e[2]);
}

// A search by name skips trees that cannot hold the name; each change of the
// tree (a block added, renamed, linked or removed) must be seen by the next
// search, however many searches ran before it.
TEST_F(LookupTreeTest, SearchesByNameSeeEveryChangeOfTheTree) {
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Resolve(u"Deep", m_server), nullptr);
    EXPECT_EQ(Text(u"Size", m_server), u"0");
  }
  // Added below a sub-block: found from above, and it wins over a data item.
  CVOKInfoBlock* deep = m_c2->CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 0, u"Deep", -1);
  EXPECT_EQ(Resolve(u"deep", m_server), deep);
  CVOKInfoBlock* size = m_c2->CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 0, u"Size", -1);
  EXPECT_EQ(Resolve(u"Size", m_server), size);
  EXPECT_TRUE(m_c2->RemoveSubBlock(size));
  EXPECT_EQ(Text(u"Size", m_server), u"0");
  // Renamed.
  deep->SetName(u"Renamed");
  EXPECT_EQ(Resolve(u"Deep", m_server), nullptr);
  EXPECT_EQ(Resolve(u"RENAMED", m_server), deep);
  // Found around the start only where the search may leave it.
  EXPECT_EQ(Resolve(u"Renamed", m_items, TRUE), nullptr);
  EXPECT_EQ(Resolve(u"Renamed", m_items, FALSE), deep);
  // A block of another tree linked in, then renamed in its own tree.
  CVOKInfoBlock outside;
  outside.SetName(u"Outside");
  CVOKInfoBlock* far = outside.CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 0, u"Far", -1);
  EXPECT_EQ(Resolve(u"Far", m_server), nullptr);
  m_items->AddSubBlock(&outside, 0);
  EXPECT_EQ(Resolve(u"Far", m_server), far);
  far->SetName(u"Farther");
  EXPECT_EQ(Resolve(u"Far", m_server), nullptr);
  EXPECT_EQ(Resolve(u"Farther", m_server), far);
  EXPECT_TRUE(m_items->RemoveSubBlock(&outside));
  EXPECT_EQ(Resolve(u"Farther", m_server), nullptr);
  // Removed.
  EXPECT_TRUE(m_c2->RemoveSubBlock(deep));
  EXPECT_EQ(Resolve(u"Renamed", m_server), nullptr);
}

// A block whose parent link is not a sub-block record of its parent is
// searched the long way, and still found.
TEST_F(LookupTreeTest, SearchesFromABlockOutsideItsParentsRecords) {
  CVOKInfoBlock loose;
  loose.SetParentLink(m_items);
  EXPECT_EQ(Resolve(u"C2", &loose, FALSE), m_c2);
  CVOKInfoBlock* mid = loose.CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 0, u"Mid", -1);
  CVOKInfoBlock* below = mid->CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 0, u"Below", -1);
  EXPECT_EQ(Resolve(u"Below", m_server), nullptr);
  EXPECT_EQ(Resolve(u"Below", &loose, TRUE), below);
  loose.SetParentLink(nullptr);
}

TEST_F(LookupTreeTest, NamesMatchFirstInSubBlockOrder) {
  CVOKInfoBlock* lower = m_items->CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 0, u"Thing", -1);
  m_items->CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 0, u"thing", -1);
  EXPECT_EQ(Resolve(u"THING", m_items), lower);
}

// A step's name is matched against the direct sub-blocks before it counts as
// a head ("Parent"); repeated steps through the same block must see every
// rename, addition and removal among its sub-blocks, and a block made where
// another was freed starts afresh.
TEST_F(LookupTreeTest, DirectNamesSeeEveryChangeOfTheSubBlocks) {
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(Resolve(u"Parent", m_server), &m_root);
    EXPECT_EQ(Resolve(u"E2", m_server), m_e[1]);
  }
  CVOKInfoBlock* named = m_server->CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 0, u"parent", -1);
  EXPECT_EQ(Resolve(u"Parent", m_server), named);
  named->SetName(u"Other");
  EXPECT_EQ(Resolve(u"Parent", m_server), &m_root);
  named->SetName(u"PARENT");
  EXPECT_EQ(Resolve(u"Parent", m_server), named);
  EXPECT_TRUE(m_server->RemoveSubBlock(named));
  EXPECT_EQ(Resolve(u"Parent", m_server), &m_root);
  m_e[1]->SetName(u"Renamed");
  EXPECT_EQ(Resolve(u"E2", m_server, TRUE), nullptr);
  EXPECT_EQ(Resolve(u"Renamed", m_server, TRUE), m_e[1]);
  m_e[1]->SetName(u"E2");
  EXPECT_EQ(Resolve(u"E2", m_server, TRUE), m_e[1]);
  // Fresh blocks, likely at the addresses of the ones freed before them.
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(testing::Message() << "round " << i);
    auto holder = std::make_unique<CVOKInfoBlock>();
    CVOKInfoBlock* last = nullptr;
    for (const char16_t* name : {u"A", u"B", u"C", i % 2 == 0 ? u"D" : u"Parent"}) {
      last = holder->CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 0, name, -1);
    }
    EXPECT_EQ(Resolve(u"Parent", holder.get()), i % 2 == 0 ? nullptr : last);
    EXPECT_EQ(Resolve(u"Parent", holder.get()), i % 2 == 0 ? nullptr : last);
  }
}

int g_memberReads = 0;
class CTestMemberRead : public CVOKAction {
  DECLARE_DYNCREATE(CTestMemberRead)

 public:
  BOOL Execute(CVOKObject*) override {
    ++g_memberReads;
    return TRUE;
  }
};
IMPLEMENT_DYNCREATE(CTestMemberRead, CVOKAction)

// The member class of a sub-block is read from its record on every step, so
// one set after earlier lookups runs on the next.
TEST_F(LookupTreeTest, AMemberClassSetAfterEarlierLookupsRuns) {
  g_memberReads = 0;
  for (int i = 0; i < 2; ++i) EXPECT_EQ(Resolve(u"E2", m_server), m_e[1]);
  EXPECT_EQ(g_memberReads, 0);
  m_server->SetMemberSubBlockClass(m_e[1], RUNTIME_CLASS(CTestMemberRead));
  EXPECT_EQ(Resolve(u"E2", m_server), m_e[1]);
  EXPECT_EQ(g_memberReads, 1);
  EXPECT_EQ(Resolve(u"E1", m_server), m_e[0]);
  EXPECT_EQ(g_memberReads, 1);
  // Taken out and put back, a block has a new record: the old one is gone.
  CVOKInfoBlock* made = m_server->CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 0, u"Moved", -1);
  EXPECT_EQ(Resolve(u"Moved", m_server), made);
  BOOL owned = FALSE;
  std::unique_ptr<CVOKInfoBlock> moved(m_server->TakeOutSubBlockAt(m_server->IndexOfSubBlock(made), &owned));
  ASSERT_EQ(moved.get(), made);
  ASSERT_TRUE(owned);
  m_server->AddSubBlock(moved.get(), 0, CString(u"Moved"));
  m_server->SetMemberSubBlockClass(moved.get(), RUNTIME_CLASS(CTestMemberRead));
  EXPECT_EQ(Resolve(u"Moved", m_server), moved.get());
  EXPECT_EQ(g_memberReads, 2);
  EXPECT_TRUE(m_server->RemoveSubBlock(moved.get()));
}

// A member fill that waits (bounded) for a second fill to be inside at the
// same time, then fills its list.
std::atomic<int> g_fillsInside{0};
std::atomic<int> g_fillsRun{0};
std::atomic<bool> g_fillMeetsAnother{false};
std::latch* g_fillGate = nullptr;
int g_meetWaitMs = 0;
constexpr int kFilledEntries = 50;

class CTestMeetingFill : public CVOKAction {
  DECLARE_DYNCREATE(CTestMeetingFill)

 public:
  BOOL Execute(CVOKObject* input) override {
    auto* parent = DYNAMIC_DOWNCAST(CVOKInfoBlock, input);
    auto* list =
        parent != nullptr ? DYNAMIC_DOWNCAST(CVOKInfoBlock, parent->FindSubBlock(CString(u"FilledMembers"))) : nullptr;
    if (list == nullptr) return ErrorFail();
    if (list->GetSubBlockCountDirect() > 0) return TRUE;
    ++g_fillsRun;
    ++g_fillsInside;
    if (g_fillGate != nullptr) g_fillGate->wait();
    for (int i = 0; i < g_meetWaitMs && !g_fillMeetsAnother; ++i) {
      if (g_fillsInside.load() > 1) g_fillMeetsAnother = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (int i = 0; i < kFilledEntries; ++i) list->CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 0, CString(), -1);
    --g_fillsInside;
    return TRUE;
  }
};
IMPLEMENT_DYNCREATE(CTestMeetingFill, CVOKAction)

std::unique_ptr<CVOKInfoBlock> BlockWithFilledList() {
  auto parent = std::make_unique<CVOKInfoBlock>();
  CVOKInfoBlock* list = parent->CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 0, CString(u"FilledMembers"), -1);
  parent->SetMemberSubBlockClass(list, RUNTIME_CLASS(CTestMeetingFill));
  return parent;
}

INT FilledCountOf(CVOKInfoBlock* parent) {
  CVOKLookup lookup(CString(u"FilledMembers"));
  auto* list = DYNAMIC_DOWNCAST(CVOKInfoBlock, lookup.Resolve(parent, TRUE));
  return list != nullptr ? list->GetSubBlockCountDirect() : -1;
}

// The read actions of members of different blocks run at the same time; a
// second thread that asks for the member of the same block waits for the
// one fill and sees the whole list.
TEST_F(LookupTreeTest, MemberFillsOfDifferentBlocksRunTogetherAndOneBlocksFillIsShared) {
  g_fillsInside = 0;
  g_fillsRun = 0;
  g_fillMeetsAnother = false;
  g_meetWaitMs = 5000;
  {
    const auto one = BlockWithFilledList();
    const auto other = BlockWithFilledList();
    INT counts[2] = {0, 0};
    std::thread first([&] { counts[0] = FilledCountOf(one.get()); });
    std::thread second([&] { counts[1] = FilledCountOf(other.get()); });
    first.join();
    second.join();
    EXPECT_TRUE(g_fillMeetsAnother.load());
    EXPECT_EQ(counts[0], kFilledEntries);
    EXPECT_EQ(counts[1], kFilledEntries);
    EXPECT_EQ(g_fillsRun.load(), 2);
  }
  g_fillsRun = 0;
  g_meetWaitMs = 0;
  {
    const auto shared = BlockWithFilledList();
    std::latch gate(1);
    g_fillGate = &gate;
    INT counts[2] = {0, 0};
    std::thread first([&] { counts[0] = FilledCountOf(shared.get()); });
    for (int i = 0; i < 10000 && g_fillsRun.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(g_fillsRun.load(), 1);
    std::thread second([&] { counts[1] = FilledCountOf(shared.get()); });
    for (int i = 0; i < 10000 && CVOKObjectLock::WaitingCount() == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(CVOKObjectLock::WaitingCount(), 1u);
    gate.count_down();
    first.join();
    second.join();
    g_fillGate = nullptr;
    EXPECT_EQ(g_fillsRun.load(), 1);  // the second found the list filled
    EXPECT_EQ(counts[0], kFilledEntries);
    EXPECT_EQ(counts[1], kFilledEntries);
  }
  EXPECT_EQ(CVOKObjectLock::LockedCount(), 0u);
}

// A value the grandparent does not have: the failure is reported on the
// lookup and on the block that failed, once, however often it is asked.
TEST_F(LookupTreeTest, AMissingValueTwoLevelsUpIsReportedEachTime) {
  CVOKLookup lookup(CString(u"Parent.Parent.NoSuchValue"));
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(testing::Message() << "round " << i);
    CVOKPtrAutoDeleteObject holder;
    EXPECT_FALSE(lookup.EvaluateValue(m_c2, holder, FALSE));
    EXPECT_EQ(holder.GetPtr(), nullptr);
    ASSERT_EQ(lookup.GetErrorCount(), 1);
    EXPECT_EQ(lookup.GetError(0)->GetCode(), VOK_ERROR_GENERAL);
    EXPECT_EQ(lookup.GetError(0)->GetCodeType(), VOK_CODETYPE_FRAMEWORK);
    ASSERT_EQ(m_server->GetErrorCount(), 1);
    EXPECT_EQ(m_server->GetError(0)->GetCode(), VOK_ERROR_GENERAL);
  }
  CVOKPtrAutoDeleteObject holder;
  ASSERT_TRUE(CVOKLookup(CString(u"Parent.Parent.Size")).EvaluateValue(m_c2, holder, FALSE));
  EXPECT_EQ(static_cast<mDWORD*>(holder.GetPtr())->GetValue(), 0u);
}

TEST_F(LookupTreeTest, MMCConsoleRootRecordsAnError) {
  CVOKLookup lookup(CString(u"MMCConsoleRoot"));
  EXPECT_EQ(lookup.Resolve(m_server, FALSE), nullptr);
  EXPECT_TRUE(lookup.HasErrorCode(16000115));
}

TEST_F(LookupTreeTest, EmptyLookupYieldsItsStart) {
  EXPECT_EQ(VOKFindByLookup(m_server, CVOKLookup(), FALSE), m_server);
}

TEST_F(LookupTreeTest, DataItemsHoldingPointersAndLookupsAreFollowed) {
  CVOKPtrInfoBlock pointer(m_e[0]);
  m_items->AddDataItem(&pointer, u"Target", CVOKInfoBlock::kItemNotSaved);
  EXPECT_EQ(Resolve(u"Items.Target", m_server), m_e[0]);
  // A lookup in an item is followed from the start of the whole resolution.
  CVOKLookup inner(CString(u"C1"));
  m_items->AddDataItem(&inner, u"Follow", CVOKInfoBlock::kItemNotSaved);
  EXPECT_EQ(Resolve(u"Items.Follow", m_server), m_c1);
  m_items->RemoveDataItem(u"Target");
  m_items->RemoveDataItem(u"Follow");
}

TEST_F(LookupTreeTest, CircularLookupsEndWithAnError) {
  CVOKLookup loop(CString(u"Items.Loop"));
  m_items->AddDataItem(&loop, u"Loop", CVOKInfoBlock::kItemNotSaved);
  CVOKLookup lookup(CString(u"Items.Loop"));
  EXPECT_EQ(lookup.Resolve(m_server, FALSE), nullptr);
  EXPECT_TRUE(lookup.HasErrorCode(16000115));
  m_items->RemoveDataItem(u"Loop");
}

TEST_F(LookupTreeTest, SubBlocksFilters) {
  struct Case {
    const char16_t* path;
    std::vector<CVOKInfoBlock*> members;
  };
  const Case cases[] = {
      {u"SubBlocks!Class=Exception!UserConfigured=Yes", {m_e[2], m_e[1], m_e[0]}},
      {u"SubBlocks!Class=Condition", {m_c1}},
      {u"SubBlocks!Class=Condition!MultipleLevels=Yes", {m_c2, m_c1}},
      {u"SubBlocks!Class=Exception!DataItem=Type^<%LookupBase.Type%>", {m_e[2], m_e[0]}},
      {u"SubBlocks!Class=Exception!DataItem=Type^FLOAT(4)", {}},
      {u"SubBlocks!Class=Exception!UniqueKey=<%E2.UniqueKey%>", {m_e[1]}},
      {u"SubBlocks!Class=Exception!UniqueKey=<%E2%>", {m_e[1]}},
      {u"SubBlocks!Class=NoSuchClass", {}},
  };
  for (const Case& c : cases) {
    CVOKLookup lookup(CString(c.path));
    CVOKObject* found = lookup.Resolve(m_server, FALSE);
    std::vector<CVOKInfoBlock*> members;
    if (found != nullptr) {
      ASSERT_TRUE(found->IsKindOf(RUNTIME_CLASS(CZIBVOKLookupSubBlocks)));
      members = static_cast<CZIBVOKLookupSubBlocks*>(found)->GetMembers();
    }
    EXPECT_EQ(members, c.members) << "case " << (&c - cases);
  }
  // The user-configured filter drops blocks that are not.
  static_cast<mBOOL*>(m_e[1]->GetDataItem(u"UserConfigured"))->SetValue(FALSE);
  CVOKLookup lookup(CString(u"SubBlocks!Class=Exception!UserConfigured=Yes"));
  auto* found = static_cast<CZIBVOKLookupSubBlocks*>(lookup.Resolve(m_server, FALSE));
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->GetMembers(), (std::vector<CVOKInfoBlock*>{m_e[2], m_e[0]}));
}

TEST_F(LookupTreeTest, StepsOverCollections) {
  // Every member must have the sub-block; one without makes the step fail.
  m_e[0]->CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 0, u"Log", -1);
  CVOKLookup some(CString(u"SubBlocks!Class=Exception.Log"));
  EXPECT_EQ(some.Resolve(m_server, FALSE), nullptr);
  m_e[1]->CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 0, u"Log", -1);
  m_e[2]->CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 0, u"Log", -1);
  CVOKLookup all(CString(u"SubBlocks!Class=Exception.Log"));
  auto* found = static_cast<CZIBVOKLookupSubBlocks*>(all.Resolve(m_server, FALSE));
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->GetMemberCount(), 3);
  EXPECT_EQ(found->GetMember(0)->GetParent(), m_e[2]);
}

TEST_F(LookupTreeTest, SubBlockDynamicNeedsADeclaredClass) {
  EXPECT_EQ(Resolve(u"SubBlockDynamic", m_items), nullptr);
  m_items->SetSubBlockClass(RUNTIME_CLASS(CTestCondition), 0);
  CVOKLookup lookup(CString(u"SubBlockDynamic"));
  CVOKObject* made = lookup.Resolve(m_items, FALSE);
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CTestCondition)));
  EXPECT_EQ(m_items->GetSubBlockCount(), 0);  // not added to the block
}

TEST_F(LookupTreeTest, WrappersCopyErrorsOntoTheBlock) {
  EXPECT_EQ(VOKFindByLookup(m_server, CVOKLookup(CString(u"MMCConsoleRoot")), FALSE), nullptr);
  EXPECT_TRUE(m_server->HasErrorCode(16000115));
  EXPECT_EQ(VOKFindParentOfClass(m_c2, RUNTIME_CLASS(CTestServer)), m_server);
  EXPECT_EQ(VOKFindParentOfClass(m_c2, RUNTIME_CLASS(CTestException)), nullptr);
  CZIBVOKLookupSubBlocks mine;
  EXPECT_EQ(VOKFindSubBlocksByLookup(m_server, CVOKLookup(CString(u"SubBlocks!Class=Condition")), &mine, FALSE), &mine);
  EXPECT_EQ(mine.GetMembers(), std::vector<CVOKInfoBlock*>{m_c1});
}

}  // namespace

namespace {

TEST_F(LookupTreeTest, InfoBlocksResolveThroughTheInstalledServices) {
  const CVOKLookup lookup(CString(u"Parent!Class=Server.DisplayName"));
  CVOKPtrAutoDeleteObject holder;
  ASSERT_TRUE(VOKResolveLookupInto(m_c2, &lookup, holder));
  CVOKString text;
  static_cast<CVOKObject*>(holder.GetPtr())->GetDisplayText(text);
  EXPECT_EQ(text.GetCString().view(), std::u16string_view(u"Alpha"));
  EXPECT_EQ(VOKResolveLookupObject(m_c2, &lookup, FALSE), nullptr);  // a value, not an object
  const CVOKLookup parent(CString(u"Parent!Class=Server"));
  EXPECT_EQ(VOKResolveLookupObject(m_c2, &parent, FALSE), m_server);
  // A collection cannot outlive the copy that made it.
  const CVOKLookup many(CString(u"SubBlocks!Class=Exception"));
  EXPECT_EQ(VOKResolveLookupObject(m_server, &many, FALSE), nullptr);
  const CVOKLookup missing(CString(u"MMCConsoleRoot"));
  EXPECT_EQ(VOKResolveLookupObject(m_c1, &missing, FALSE), nullptr);
  EXPECT_TRUE(m_c1->HasErrorCode(16000115));
}

}  // namespace
