// Associated objects: entries set from blocks and applied to blocks, lists,
// searches by key and path, the rows form, loading the block of an entry.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/containers/array_ptr.h"
#include "core/strings/array_string.h"
#include "infoblock/associated/associated.h"
#include "infoblock/classes.h"
#include "core/seams.h"
#include "testsupport/fake_application.h"
#include "registry/binding.h"

namespace {

// A block that an entry can stand for.
class CTestTarget : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CTestTarget)

 public:
  // The items refer to the members by address, so a test that assigns m_key or m_display changes
  // what an entry reads from the block. The name "DisplayName" is the one under which entries look
  // for the text.
  CTestTarget() : CVOKInfoBlock(13000170) {
    SetUniqueKeyDataItem(&m_key, CVOKInfoBlock::kItemSaved);
    AddDataItem(&m_display, u"DisplayName", CVOKInfoBlock::kItemSaved);
  }
  CVOKString m_key;
  CVOKString m_display;
};

IMPLEMENT_DYNCREATE(CTestTarget, CVOKInfoBlock)

// An entry with a text key, as the kinds of other layers are made.
class CTestKeyRecord : public CVOKInfoBlockAssociatedKey {
  DECLARE_DYNCREATE(CTestKeyRecord)
};

IMPLEMENT_DYNCREATE(CTestKeyRecord, CVOKInfoBlockAssociated)

class AssociatedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitInfoBlockLibrary();
    // The first class is that of the blocks the entries stand for, the second that of the entries
    // themselves. GetInfoBlockAt creates the first, AddNewAssociated the second.
    list.SetClasses(RUNTIME_CLASS(CTestTarget), RUNTIME_CLASS(CTestKeyRecord));
  }
  CVOKInfoBlocksAssociated list;
};

TEST_F(AssociatedTest, ListDeclaresItsItemsInOrder) {
  // The list's own three items take positions 9 to 11, after nine others, so an item declared
  // earlier shifts the positions checked here.
  ASSERT_EQ(list.GetDataItemCount(), 12);
  EXPECT_EQ(list.GetDataItemInfoAt(9)->GetName().GetCString(), CString(u"InfoBlocksAssociated"));
  EXPECT_EQ(list.GetDataItemInfoAt(10)->GetName().GetCString(), CString(u"InfoBlockAssociatedID"));
  EXPECT_EQ(list.GetDataItemInfoAt(11)->GetName().GetCString(), CString(u"AssociatedID"));
  for (INT i = 9; i < 12; ++i) EXPECT_TRUE(list.GetDataItemInfoAt(i)->IsSaved());
}

// A text the entries carry reads as the list of every entry's text; other
// names are the list's own.
TEST_F(AssociatedTest, EntryTextsAreComputedValuesOfTheList) {
  for (const char16_t* key : {u"k1", u"k2", u"k3"}) {
    CTestTarget block;
    block.m_key = key;
    block.m_display = CString(u"Name ") + CString(key);
    ASSERT_NE(list.AddAssociatedFrom(&block), nullptr);
  }
  CVOKPtrAutoDeleteObject holder;
  // The result arrives through the holder as a new kind of value, an array with one text per entry
  // in list order: k1, k2, k3.
  ASSERT_TRUE(list.GetComputedValue(u"UniqueKey", holder));
  const auto* keys = DYNAMIC_DOWNCAST(CVOKArrayString, holder.GetPtr());
  ASSERT_NE(keys, nullptr);
  ASSERT_EQ(keys->GetCount(), 3);
  EXPECT_EQ(keys->GetAt(0).GetCString(), CString(u"k1"));
  EXPECT_EQ(keys->GetAt(2).GetCString(), CString(u"k3"));
  // A name the entries do not carry is the list's own value.
  ASSERT_TRUE(list.GetComputedValue(u"IDNumber", holder));
  // The same holder is used again, so it now has the list's single value in place of the array
  // from the first call.
  EXPECT_FALSE(holder.GetPtr()->IsKindOf(RUNTIME_CLASS(CVOKArrayString)));
}

TEST_F(AssociatedTest, ConfigIDEntryFromABlockWithoutIDFails) {
  CVOKInfoBlock block;
  CVOKInfoBlockAssociatedConfigID entry;
  // The block has no "UniqueKey" item; with one holding 0 the key is empty.
  EXPECT_FALSE(entry.SetFrom(&block));
  mDWORDID zero(0);
  block.SetUniqueKeyDataItem(&zero, CVOKInfoBlock::kItemSaved);
  EXPECT_FALSE(entry.SetFrom(&block));
  // The block refers to the variable itself, so changing it from 0 to 31 is enough and the item
  // need not be registered again.
  zero.SetValue(31);
  EXPECT_TRUE(entry.SetFrom(&block));
  EXPECT_EQ(entry.m_configId.GetValue(), 31u);
}

TEST_F(AssociatedTest, EntryFromABlockTakesNameAndPaths) {
  CTestTarget block;
  block.m_key = u"k1";
  block.m_display = u"First";
  CTestKeyRecord entry;
  EXPECT_TRUE(entry.SetFrom(&block));
  EXPECT_EQ(entry.m_key.GetCString(), CString(u"k1"));
  EXPECT_EQ(entry.m_displayName.GetCString(), CString(u"First"));
  CVOKString path;  // present but empty: refused
  block.AddDataItem(&path, u"ExternalConfigFileRelativePath", CVOKInfoBlock::kItemNotSaved);
  entry.m_displayName = u"stale";
  // A FALSE result does not mean the entry was left alone: the stale name is replaced by "First"
  // although the empty path makes the assignment fail.
  EXPECT_FALSE(entry.SetFrom(&block));
  EXPECT_EQ(entry.m_displayName.GetCString(), CString(u"First"));  // emptied, then set again
  // The item points at this variable, so filling it turns the refused path into an accepted one.
  path = u"ext\\one.xml";
  EXPECT_TRUE(entry.SetFrom(&block));
  EXPECT_EQ(entry.m_externalPath.GetCString(), CString(u"ext\\one.xml"));
  // A base entry has no key of its own.
  CVOKInfoBlockAssociated base;
  EXPECT_FALSE(base.SetFrom(&block));
}

TEST_F(AssociatedTest, ApplyingAnEntryWithAndWithoutPath) {
  CVOKInfoBlockAssociatedConfigID entry;
  entry.m_configId.SetValue(12);
  entry.m_displayName = u"Second";
  CVOKInfoBlock block;
  mDWORDID key;
  CVOKString display;
  // Both path items start with old values, so the checks below show that an entry without a path
  // removes them from the block and does not merely leave them empty.
  CVOKString path(u"old");
  CVOKString main(u"old.xml");
  block.SetUniqueKeyDataItem(&key, CVOKInfoBlock::kItemSaved);
  block.AddDataItem(&display, u"DisplayName", CVOKInfoBlock::kItemSaved);
  block.AddDataItem(&path, u"ExternalConfigFileRelativePath", CVOKInfoBlock::kItemNotSaved);
  block.AddDataItem(&main, u"ExternalMainObjectFilename", CVOKInfoBlock::kItemNotSaved);
  // The direction is from the entry to the block, whatever the name suggests: the block's key
  // becomes 12 and its display name "Second".
  EXPECT_TRUE(entry.SetFromInfoBlock(&block));
  EXPECT_EQ(key.GetValue(), 12u);
  EXPECT_EQ(display.GetCString(), CString(u"Second"));
  EXPECT_FALSE(block.HasDataItem(u"ExternalConfigFileRelativePath"));
  EXPECT_FALSE(block.HasDataItem(u"ExternalMainObjectFilename"));

  entry.m_externalPath = u"ext\\two.xml";
  entry.m_externalMainFile = u"two.xml";
  // The items for the local variables are gone by now, so applying a path has to add new ones. The
  // block owns their values, which is why the text is read through the item record and not from
  // the local variable.
  EXPECT_TRUE(entry.SetFromInfoBlockGuarded(&block));
  const CZZVOKInfoBlockDataItemInfo* record = block.FindDataItem(u"ExternalConfigFileRelativePath");
  ASSERT_NE(record, nullptr);
  EXPECT_TRUE(record->OwnsValue());
  EXPECT_EQ(static_cast<const CVOKString*>(record->GetValueObject())->GetCString(), CString(u"ext\\two.xml"));
  // The guarded form must leave the count of suppressed reads at 0 when it returns, or the block
  // would stay in that state after the call.
  EXPECT_EQ(block.GetReadSuppressed(), 0);
  // The keyed kind loads the key from its text and sets the name only.
  CTestKeyRecord keyed;
  CTestTarget target;
  // With an empty key there is nothing to load the block by, so the entry is refused until m_key
  // is set.
  EXPECT_FALSE(keyed.SetFromInfoBlock(&target));
  keyed.m_key = u"k2";
  keyed.m_displayName = u"Two";
  EXPECT_TRUE(keyed.SetFromInfoBlock(&target));
  EXPECT_EQ(target.m_key.GetCString(), CString(u"k2"));
  EXPECT_EQ(target.m_display.GetCString(), CString(u"Two"));
}

TEST_F(AssociatedTest, AFailedAddLeavesNoRecord) {
  CTestTarget keyless;
  // AddAssociated takes the new record out again when the assignment from the block fails, so the
  // count stays 0 and the caller gets null.
  EXPECT_EQ(list.AddAssociated(&keyless), nullptr);
  EXPECT_EQ(list.GetCount(), 0);
  CTestTarget block;
  block.m_key = u"k";
  CVOKInfoBlockAssociated* record = list.AddAssociated(&block);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->GetRuntimeClass(), RUNTIME_CLASS(CTestKeyRecord));
  EXPECT_EQ(record->GetOwnerList(), &list);
  // The keeping form answers the record whatever the assignment gave.
  EXPECT_NE(list.AddAssociatedFrom(&keyless), nullptr);
  EXPECT_EQ(list.AddAssociatedFrom(nullptr), nullptr);
  // The two are the record with key "k" and the one kept for the keyless block; the null block
  // added nothing.
  EXPECT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.GetSubBlockCount(), 2);
  EXPECT_TRUE(list.HasSubBlocksOfDeclaredClass(FALSE));
  // Adding a sub-block adds an entry instead.
  EXPECT_EQ(list.AddSubBlock(&block), nullptr);
  // The null answer above is not a failure: the entry was added, and a second record with the key
  // "k" is accepted beside the first.
  EXPECT_EQ(list.GetCount(), 3);
  EXPECT_TRUE(list.RemoveAssociated(record));
  EXPECT_FALSE(list.RemoveAssociated(record));
}

TEST_F(AssociatedTest, FindPrefersTheEntryWithoutPathUnlessAPathIsGiven) {
  // The helper sets key and path directly on the new record, so two entries can share a key and
  // differ only in path.
  auto add = [this](const char16_t* key, const char16_t* path) {
    CVOKInfoBlockAssociated* record = list.AddNewAssociated();
    static_cast<CTestKeyRecord*>(record)->m_key = key;
    record->m_externalPath = path;
    return record;
  };
  CVOKInfoBlockAssociated* external = add(u"k", u"ext\\a.xml");
  CVOKInfoBlockAssociated* main = add(u"k", u"");
  add(u"only", u"ext\\b.xml");
  CVOKInfoBlockAssociated* found = nullptr;
  const CVOKString key(u"k");
  // Both entries match "k", and the external one comes first in the list; without a path the
  // search still passes over it and answers the entry whose path is empty.
  EXPECT_TRUE(list.FindAssociated(&key, FALSE, CString(), found));
  EXPECT_EQ(found, main);
  // With a path given the entry must match both key and path, and the path is compared without
  // regard to case.
  EXPECT_TRUE(list.FindAssociated(&key, TRUE, u"EXT\\A.XML", found));
  EXPECT_EQ(found, external);
  const CVOKString only(u"only");
  // The only entry with this key has a path, so a search without one fails. It also resets the
  // result to null, so the entry found before does not linger in it.
  EXPECT_FALSE(list.FindAssociated(&only, FALSE, CString(), found));
  EXPECT_EQ(found, nullptr);
  const CVOKString empty;
  EXPECT_FALSE(list.FindAssociated(&empty, FALSE, CString(), found));
  // The array's own search looks at the key alone and answers the first match in list order, here
  // the external entry that FindAssociated passed over.
  EXPECT_EQ(list.GetRecords().FindByKey(&key), external);
}

TEST_F(AssociatedTest, RowsFormMakesOneRecordPerRow) {
  const CString sep(u"\uE291");
  const CString row(u"\uE646");
  // The text starts with "9", each row begins after U+E646, and a value counts only once U+E291
  // closes it. The first row closes both k1 and One, the second closes only k2.
  CString text = CString(u"9") + row + u"k1" + sep + u"One" + sep + row + u"k2" + sep + u"Two";
  ASSERT_TRUE(list.GetRecords().LoadFromRows(text));
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_EQ(static_cast<CTestKeyRecord*>(list.GetAt(0))->m_key.GetCString(), CString(u"k1"));
  EXPECT_EQ(list.GetAt(0)->m_displayName.GetCString(), CString(u"One"));
  // The last value of the second row lacks its separator: lost.
  EXPECT_EQ(static_cast<CTestKeyRecord*>(list.GetAt(1))->m_key.GetCString(), CString(u"k2"));
  EXPECT_TRUE(list.GetAt(1)->m_displayName.GetCString().IsEmpty());
  // Loading replaces what the list held, so this text takes it from two entries to none.
  EXPECT_TRUE(list.GetRecords().LoadFromRows(u"0"));
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_FALSE(list.GetRecords().LoadFromRows(CString(u"1") + row));  // an empty row
}

TEST_F(AssociatedTest, ProcessingStateAndImages) {
  // An empty list counts as fully processed, while a single entry without a processing record is
  // enough to make the answer FALSE.
  EXPECT_TRUE(list.AreAllProcessed());
  CVOKInfoBlockAssociated* record = list.AddNewAssociated();
  EXPECT_FALSE(list.AreAllProcessed());
  EXPECT_EQ(record->GetImageIndex(FALSE), 0);
  auto* processing = new CVOKInfoBlockAssociatedProcessing;
  // The entry takes over the record, which the test never deletes; the pointer is kept only to
  // change the status for each case.
  record->SetProcessing(processing);
  struct Case {
    DWORD status;
    BOOL removed;
    int image;
    DWORD summary;
  };
  // The removed flag outranks the status: status 1 gives image 29, but 41 once the entry is
  // removed. Status 9 stands for a value without a text of its own and yields image 27 and text 0.
  for (const Case& c : {Case{0, FALSE, 28, 15001216}, Case{1, FALSE, 29, 15001217}, Case{2, FALSE, 28, 15001218},
                        Case{3, FALSE, 27, 15001219}, Case{4, FALSE, 6, 15001227}, Case{9, FALSE, 27, 0},
                        Case{1, TRUE, 41, 15001506}}) {
    processing->m_status.SetValue(c.status);
    processing->m_removed.SetValue(c.removed);
    EXPECT_EQ(record->GetImageIndex(FALSE), c.image) << c.status;
    EXPECT_EQ(processing->GetSummaryStatusTextID(), c.summary) << c.status;
  }
  // The last case left the removed flag set, so this also shows that a removed entry with status 1
  // counts as processed.
  processing->m_status.SetValue(1);
  EXPECT_TRUE(list.AreAllProcessed());
  // Names are matched without regard to case, and the answer is the address of the member itself,
  // so a caller sees later changes to the status.
  EXPECT_EQ(record->GetValue(u"processingstatus"), &processing->m_status);
  EXPECT_EQ(record->GetValue(u"InfoBlockAssociatedProcessing"), processing);
}

TEST_F(AssociatedTest, NamedObjectsSubBlocksAndSubBlock) {
  CVOKObject* found = nullptr;
  EXPECT_TRUE(list.GetNamedObject(u"subblocks", found));
  EXPECT_EQ(found, &list);
  // The variable is set to a real object first, so the null checked afterwards must have been
  // written by the call.
  found = &list;
  EXPECT_TRUE(list.GetNamedObject(u"SubBlock", found));  // no entry: no object
  EXPECT_EQ(found, nullptr);

  CVOKInfoBlockAssociated* record = list.AddNewAssociated();
  static_cast<CTestKeyRecord*>(record)->m_key = u"k1";
  EXPECT_TRUE(list.GetNamedObject(u"SubBlock", found));
  ASSERT_NE(found, nullptr);
  // With exactly one entry the name answers the block loaded for it, the same object that
  // GetInfoBlockAt returns.
  EXPECT_EQ(found, list.GetInfoBlockAt(0));
  EXPECT_EQ(static_cast<CTestTarget*>(found)->m_key.GetCString(), CString(u"k1"));
  EXPECT_EQ(list.FindSubBlock(u"SubBlock"), found);

  // A keyless entry gives no block; two entries name no single block.
  static_cast<CTestKeyRecord*>(record)->m_key = CString();
  EXPECT_FALSE(list.GetNamedObject(u"SubBlock", found));
  EXPECT_TRUE(list.HasErrorCode(16000115));
  // Both failures below and above use the same code, so the first error has to be cleared for the
  // last check to prove anything.
  list.ClearErrors();
  // The key is put back so that the second entry is the only reason left for the failure.
  static_cast<CTestKeyRecord*>(record)->m_key = u"k1";
  list.AddNewAssociated();
  EXPECT_FALSE(list.GetNamedObject(u"SubBlock", found));
  EXPECT_EQ(found, nullptr);
  EXPECT_TRUE(list.HasErrorCode(16000115));
}

TEST_F(AssociatedTest, LoadingTheBlockOfAnEntry) {
  CVOKInfoBlock owner;
  owner.AddSubBlock(&list, 0, u"AssociatedObjects");
  EXPECT_EQ(VOKGetAssociatedObjects(owner), &list);
  CVOKInfoBlockAssociated* record = list.AddNewAssociated();
  static_cast<CTestKeyRecord*>(record)->m_key = u"k9";
  record->m_displayName = u"Nine";
  CVOKInfoBlock* block = list.GetInfoBlockAt(0);
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(block->IsKindOf(RUNTIME_CLASS(CTestTarget)));
  EXPECT_EQ(static_cast<CTestTarget*>(block)->m_display.GetCString(), CString(u"Nine"));
  // The loaded block gets the list's parent as its own parent, yet it is not entered among that
  // parent's sub-blocks.
  EXPECT_EQ(block->GetParent(), &owner);
  EXPECT_FALSE(owner.IsSubBlock(block));
  EXPECT_EQ(record->GetInfoBlock(), block);  // the same key: the held block
  EXPECT_EQ(list.GetInfoBlockAt(1), nullptr);

  CVOKArrayPtr chain;
  record->AddToParentChain(&chain, nullptr);
  // The chain holds three objects with the list in the middle, at index 1.
  ASSERT_EQ(chain.GetCount(), 3);
  EXPECT_EQ(chain.GetAt(1), static_cast<CVOKObject*>(&list));
  // The list belongs to the fixture and outlives the local owner, so it is taken out before the
  // owner is destroyed at the end of the test.
  owner.RemoveSubBlock(&list);
}

TEST_F(AssociatedTest, CopyingEntriesToSubBlocks) {
  for (const char16_t* key : {u"a", u"b"}) {
    static_cast<CTestKeyRecord*>(list.AddNewAssociated())->m_key = key;
  }
  CVOKInfoBlock target;
  // The target takes over the list's block class and gets one block per entry in the same order.
  // That class is also what makes the second copy below fail.
  EXPECT_TRUE(list.CopyToSubBlocks(&target));
  EXPECT_EQ(target.GetSubBlockClass(), RUNTIME_CLASS(CTestTarget));
  ASSERT_EQ(target.GetSubBlockCount(), 2);
  EXPECT_EQ(static_cast<CTestTarget*>(target.GetSubBlockAt(1))->m_key.GetCString(), CString(u"b"));
  EXPECT_FALSE(list.CopyToSubBlocks(&target));  // it holds blocks of its class now
  EXPECT_FALSE(list.CopyToSubBlocks(nullptr));
}

TEST_F(AssociatedTest, OnlyTheTempAreaIsARealSubBlock) {
  EXPECT_EQ(list.CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 0, u"Other", -1), nullptr);
  EXPECT_NE(list.GetTempSubBlock(CVOKString(u"Work")), nullptr);
  // The direct count covers real sub-blocks, here just the temp area; GetSubBlockCount counts the
  // entries instead.
  EXPECT_EQ(list.GetSubBlockCountDirect(), 1);
}

TEST_F(AssociatedTest, ListAssignedFromAnotherList) {
  CVOKInfoBlocksAssociated other;
  other.SetClasses(RUNTIME_CLASS(CTestTarget), RUNTIME_CLASS(CTestKeyRecord));
  static_cast<CTestKeyRecord*>(other.AddNewAssociated())->m_key = u"x";
  other.GetAt(0)->m_displayName = u"X";
  EXPECT_TRUE(list.SetFrom(&other));
  ASSERT_EQ(list.GetCount(), 1);
  // The entries are the list's own and point back to it, not to the list they were assigned from.
  EXPECT_EQ(list.GetAt(0)->GetOwnerList(), &list);
  EXPECT_EQ(static_cast<CTestKeyRecord*>(list.GetAt(0))->m_key.GetCString(), CString(u"x"));
  EXPECT_EQ(list.GetAt(0)->m_displayName.GetCString(), CString(u"X"));
  EXPECT_TRUE(list.GetAt(0)->HasSameKey(other.GetAt(0)));
}

}  // namespace

namespace {

TEST(InfoBlockClassesTest, TheRegistryCreatesTheLibrarysClassesByID) {
  InitInfoBlockLibrary();
  const VOKClassRecordList libraries[] = {&InfoBlockClassRecords};
  // Only this library's records are registered here, so the lookups by ID below cannot be answered
  // by a class of another library.
  RegisterAllClasses(libraries);
  EXPECT_TRUE(CVOKClassRecordIndex(libraries).GetDuplicateNames().empty());
  for (DWORD id : {13000329u, 13000344u, 13000388u, 13000353u}) {
    const CRuntimeClass* runtimeClass = ClassRegistryGetClass(id);
    ASSERT_NE(runtimeClass, nullptr) << id;
    // CreateObject hands over a new object, which the unique_ptr deletes after each round.
    std::unique_ptr<CObject> made(runtimeClass->CreateObject());
    EXPECT_NE(made, nullptr) << id;
  }
  EXPECT_EQ(ClassRegistryGetClass(13000329), RUNTIME_CLASS(CVOKInfoBlocksAssociated));
  // The registry outlives this test, so the default set of classes is registered again for the
  // tests that follow.
  RegisterAllClasses();
}

// The report-file hyperlink of a processing record follows its report file:
// a numbered text without one, an escaped anchor to the file with one.
TEST(ProcessingRecordTest, ReportFileHyperlinkFollowsTheReportFile) {
  CFakeApplication app;
  // The fake application must be in place before the record is used, because the numbered texts
  // come from it.
  CVOKScopedApplication scope(&app);
  CVOKInfoBlockAssociatedProcessing record;
  const auto* link = DYNAMIC_DOWNCAST(CVOKStringResource, record.GetValue(u"ProcessingReportFileHyperlink"));
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->GetCString(), CVOKStringResource(15001228).GetCString());

  record.m_reportFile = CString(u"C:\\Logs\\Run 1.htm");
  link = DYNAMIC_DOWNCAST(CVOKStringResource, record.GetValue(u"ProcessingReportFileHyperlink"));
  ASSERT_NE(link, nullptr);
  // The address turns backslashes into slashes and keeps the space. The link text falls back to
  // the last part of the path, Run 1.htm, as text 15001246 is not set yet.
  EXPECT_EQ(link->GetCString(), CString(u"<a href=\"file://C:/Logs/Run 1.htm\">Run 1.htm</a>"));  // no text: the name
  app.SetText(15001246, u"View report");
  // A changed text does not reach the link by itself; the update rewrites the same object, so the
  // pointer obtained earlier shows the new anchor.
  record.UpdateReportFileHyperlink();
  EXPECT_EQ(link->GetCString(), CString(u"<a href=\"file://C:/Logs/Run 1.htm\">View report</a>"));

  // A report file named like a placeholder stays literal in the anchor.
  record.m_reportFile = CString(u"C:\\Logs\\a<%IDNumber%>.htm");
  record.UpdateReportFileHyperlink();
  // The angle brackets of the file name are escaped to &lt; and &gt;, so no "<%" is left that
  // could be taken for the start of a placeholder.
  EXPECT_EQ(link->GetCString().Find(u"<%"), -1);
  EXPECT_NE(link->GetCString().Find(u"a&lt;%IDNumber%&gt;.htm"), -1);
}

}  // namespace

namespace {

// Removing an array of records takes out the list's own records named in it,
// found by identity, and skips what is not one of them.
TEST_F(AssociatedTest, RemovingAnArrayTakesOutOnlyTheListsOwnRecords) {
  std::vector<std::unique_ptr<CTestTarget>> blocks;
  std::vector<CVOKInfoBlockAssociated*> records;
  for (const char16_t* key : {u"a", u"b", u"c", u"d"}) {
    blocks.push_back(std::make_unique<CTestTarget>());
    blocks.back()->m_key = key;
    records.push_back(list.AddAssociated(blocks.back().get()));
    ASSERT_NE(records.back(), nullptr);
  }
  CVOKInfoBlocksAssociated otherList;
  otherList.SetClasses(RUNTIME_CLASS(CTestTarget), RUNTIME_CLASS(CTestKeyRecord));
  // This record has the same key "a" as records[0], so removal by key instead of by identity would
  // wrongly take out records[0].
  CVOKInfoBlockAssociated* foreign = otherList.AddAssociated(blocks[0].get());
  ASSERT_NE(foreign, nullptr);

  CVOKArrayPtr removed;
  // The array names the last record before the second one and has two strangers between them, so
  // neither the order nor a skipped element may stop the removal.
  removed.AddPtr(static_cast<CVOKObject*>(records[3]));
  removed.AddPtr(static_cast<CVOKObject*>(foreign));
  removed.AddPtr(static_cast<CVOKObject*>(blocks[1].get()));
  removed.AddPtr(static_cast<CVOKObject*>(records[1]));
  list.RemoveAssociatedArray(removed);
  // Of the four records only those for "b" and "d" were named, so "a" and "c" stay in their order.
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.GetAt(0), records[0]);
  EXPECT_EQ(list.GetAt(1), records[2]);
  EXPECT_EQ(otherList.GetCount(), 1);
}

}  // namespace
