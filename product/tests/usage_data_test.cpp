// Usage data: day entries read by name in any letter case, the summary
// values of a block over its days, the merge of a mailbox side's store
// records into one list of days, the counting that fills the days, the
// blocks the server sides hold, and a block saved in its server's
// usage-data folder and read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "infoblock/errors/error_record.h"
#include "infoblock/storage/config_road.h"
#include "product/reports/usage_data.h"
#include "product/services/server_blocks.h"
#include "product/tests/product_fixture.h"

namespace usage_data_tests {

using product_test::ErrorsOf;

// Minutes and seconds are zero, so tests vary only the hour when they need two times within one
// calendar day.
CVOKTime Day(int year, int month, int day, int hour = 0) {
  CVOKTime time;
  time.SetDateTime(year, month, day, hour, 0, 0);
  return time;
}

// The downcast gives null when the holder is empty or holds another class. The all-ones result
// then fails the comparison in the test instead of crashing it.
ULONGLONG SizeOf(CVOKPtrAutoDeleteObject& holder) {
  const auto* size = DYNAMIC_DOWNCAST(mSIZE, holder.GetPtr());
  return size != nullptr ? size->GetValue() : ~0ULL;
}

// Same scheme as SizeOf for 32-bit counts: anything but an mDWORD reads as 4294967295, which no
// expected count equals.
DWORD CountOf(CVOKPtrAutoDeleteObject& holder) {
  const auto* count = DYNAMIC_DOWNCAST(mDWORD, holder.GetPtr());
  return count != nullptr ? count->GetValue() : ~0U;
}

// Looks only at the block's direct sub-blocks and returns the first one that is a T or derived
// from it. A null block is accepted and gives null, so a getter's result can be passed in
// unchecked.
template <class T>
T* FindOf(CVOKInfoBlock* block) {
  for (INT i = 0; block != nullptr && i < block->GetSubBlockCountDirect(); ++i) {
    if (auto* found = DYNAMIC_DOWNCAST(T, block->GetSubBlockAt(i))) return found;
  }
  return nullptr;
}

class UsageDataTest : public product_test::ProductFixture {};

TEST_F(UsageDataTest, ADayAnswersItsValuesByNameInAnyLetterCase) {
  CZIBQJUsageDataDay day;
  CVOKArrayString names;
  day.GetValueNames(names);
  ASSERT_EQ(names.GetCount(), 5);
  EXPECT_EQ(names.GetAt(0).GetCString(), CString(u"TotalAttachmentsMoved"));
  EXPECT_EQ(names.GetAt(4).GetCString(), CString(u"Date"));
  // Pointers are compared, not contents: the look-up must hand out the day's own member, so that
  // writing through it changes the day.
  EXPECT_EQ(day.GetValue(CString(u"totalattachmentsdeletedsize")), &day.m_totalAttachmentsDeletedSize);
  EXPECT_EQ(day.GetValue(CString(u"DATE")), &day.m_date);
  // "Total" begins several of the names, so this shows that a name must match in full.
  EXPECT_EQ(day.GetValue(CString(u"Total")), nullptr);
  EXPECT_FALSE(day.m_date.IsValid()) << "a new entry has no date yet";
  CZIBQJUsageDataDays days;
  // The list tells the class of a value from its name alone; it holds no entry at this point.
  EXPECT_EQ(days.GetValueClass(CString(u"TotalAttachmentsMovedSize")), RUNTIME_CLASS(mSIZE));
  EXPECT_EQ(days.GetValueClass(CString(u"Nothing")), nullptr);
}

TEST_F(UsageDataTest, TheSummaryValuesAddUpEveryDay) {
  CZIBQJUsageDataSchedulerPST usage;
  CVOKPtrAutoDeleteObject holder;
  for (const char16_t* name : {u"SummaryTotalAttachmentsMoved", u"SummaryTotalAttachmentsMovedAndDeleted"}) {
    ASSERT_TRUE(usage.GetComputedValue(CString(name), holder));
    EXPECT_EQ(CountOf(holder), 0u) << "no days";
  }
  // After the time come the moved count and moved size, then the deleted count and deleted size.
  ASSERT_TRUE(usage.AddToDay(Day(2025, 3, 1, 9), 2, 3000, 1, 500));
  ASSERT_TRUE(usage.AddToDay(Day(2025, 3, 1, 17), 1, 1000, 0, 0));
  // 5 << 32 does not fit in 32 bits, so a size sum cut to a DWORD anywhere on the way would show
  // up in the expected values below.
  ASSERT_TRUE(usage.AddToDay(Day(2025, 3, 2, 8), 4, 5ULL << 32, 2, 10));
  ASSERT_EQ(usage.GetDays().GetCount(), 2) << "two times of one day share an entry";
  // Moved is 2 + 1 + 4 = 7 and deleted is 1 + 0 + 2 = 3, together 10. The sizes give 3000 + 500 +
  // 1000 + 0 + 10 = 4510 on top of 5 << 32. The size flag picks the helper, because counts come
  // back as mDWORD and sizes as mSIZE.
  const struct {
    const char16_t* name;
    ULONGLONG value;
    bool size;
  } cases[] = {
      {u"SummaryTotalAttachmentsMoved", 7, false},
      {u"summarytotalattachmentsmoved", 7, false},
      {u"SUMMARYTOTALATTACHMENTSMOVEDANDDELETED", 10, false},
      {u"SummaryTotalAttachmentsMovedAndDeletedSize", (5ULL << 32) + 4510, true},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(usage.GetComputedValue(CString(c.name), holder)) << CString(c.name).ToUtf8();
    // CountOf is widened to ULONGLONG here, so its all-ones failure value still differs from each
    // expected count.
    EXPECT_EQ(c.size ? SizeOf(holder) : CountOf(holder), c.value) << CString(c.name).ToUtf8();
  }
  // A time that is no date is not counted.
  EXPECT_FALSE(usage.AddToDay(CVOKTime(), 1, 1, 0, 0));
  // The refusal also leaves an error on the block itself, besides the FALSE result.
  EXPECT_TRUE(usage.HasErrorCode(16000115));
  // Today's moves and deletions go to today's entry.
  ASSERT_TRUE(usage.RecordAttachmentMoved(100));
  ASSERT_TRUE(usage.RecordAttachmentDeleted(50));
  ASSERT_EQ(usage.GetDays().GetCount(), 3);
  // A new day is appended, so today comes third, after the two March entries.
  const CZIBQJUsageDataDay* today = usage.GetDays().GetAt(2);
  EXPECT_TRUE(today->IsSameDay(CVOKTime::GetCurrentTime()));
  EXPECT_EQ(today->m_totalAttachmentsMoved.GetValue(), 1u);
  EXPECT_EQ(today->m_totalAttachmentsDeletedSize.GetValue(), 50u);
}

TEST_F(UsageDataTest, TheStoreRecordsOfAMailboxSideMergeIntoOneListOfDays) {
  CZIBQJUsageDataSchedulerMailbox mailbox;
  CZIBVOKExchangeMailboxStore first;
  CZIBVOKExchangeMailboxStore second;
  ASSERT_TRUE(first.GetObjectGUID().SetFromText(CVOKString(u"{11111111-2222-3333-4444-555555555555}")));
  ASSERT_TRUE(second.GetObjectGUID().SetFromText(CVOKString(u"{99999999-2222-3333-4444-555555555555}")));
  // TRUE lets a missing record be created; the FALSE calls further down only find one that exists.
  CZIBQJUsageDataMailboxStore* a = mailbox.GetStoreRecord(first, TRUE);
  CZIBQJUsageDataMailboxStore* b = mailbox.GetStoreRecord(second, TRUE);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(mailbox.GetStoreRecord(first, FALSE), a) << "records are told apart by the store's objectGUID";
  // The key is the objectGUID inside the record's own store, again compared by address.
  EXPECT_EQ(a->GetUniqueKey(), &a->GetStore().GetObjectGUID());
  ASSERT_TRUE(a->AddToDay(Day(2025, 5, 2, 9), 1, 100, 0, 0));
  ASSERT_TRUE(a->AddToDay(Day(2025, 5, 3, 9), 2, 200, 1, 10));
  ASSERT_TRUE(b->AddToDay(Day(2025, 5, 3, 22), 3, 300, 0, 0));
  // The earliest date is added last on purpose: a merge sorted by date would put 1 May first,
  // while the order first met puts it third.
  ASSERT_TRUE(b->AddToDay(Day(2025, 5, 1, 9), 0, 0, 4, 40));
  // A block of another kind among the records is left out.
  ASSERT_NE(mailbox.CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 0, CString(), -1), nullptr);

  CVOKPtrAutoDeleteObject holder;
  ASSERT_TRUE(mailbox.GetComputedValue(CString(u"usagedatadaysall"), holder)) << ErrorsOf(mailbox);
  // merged and days point into what the holder holds, so they are read before the holder is passed
  // to another call. The summary below uses a holder of its own for the same reason.
  auto* merged = DYNAMIC_DOWNCAST(CZIBQJUsageDataMailboxStore, holder.GetPtr());
  ASSERT_NE(merged, nullptr);
  CZIBQJUsageDataDays& days = merged->GetDays();
  ASSERT_EQ(days.GetCount(), 3);
  EXPECT_EQ(days.GetAt(0)->m_date.GetDay(), 2) << "in the order first met";
  EXPECT_EQ(days.GetAt(1)->m_date.GetDay(), 3);
  // 3 May is in both records: 2 + 3 moved, 200 + 300 in size and 1 + 0 deleted, although the hours
  // differ.
  EXPECT_EQ(days.GetAt(1)->m_totalAttachmentsMoved.GetValue(), 5u);
  EXPECT_EQ(days.GetAt(1)->m_totalAttachmentsMovedSize.GetValue(), 500u);
  EXPECT_EQ(days.GetAt(1)->m_totalAttachmentsDeleted.GetValue(), 1u);
  EXPECT_EQ(days.GetAt(2)->m_date.GetDay(), 1);
  EXPECT_EQ(days.GetAt(2)->m_totalAttachmentsDeletedSize.GetValue(), 40u);
  // The merged record stands for several stores, so it carries no store's objectGUID.
  EXPECT_TRUE(merged->GetStore().GetObjectGUID().IsEmpty());
  CVOKPtrAutoDeleteObject total;
  ASSERT_TRUE(merged->GetComputedValue(CString(u"SummaryTotalAttachmentsMovedAndDeleted"), total));
  // Moved 1 + 2 + 3 + 0 = 6 plus deleted 0 + 1 + 0 + 4 = 5.
  EXPECT_EQ(CountOf(total), 11u);

  // An entry whose date was never set makes the merge fail.
  b->GetDays().AddNew();
  EXPECT_FALSE(mailbox.GetComputedValue(CString(u"UsageDataDaysAll"), holder));
  EXPECT_TRUE(mailbox.HasErrorCode(16000115));

  // Counting through the mailbox side goes to the store's record.
  CZIBQJUsageDataRealTimeMailbox realTime;
  ASSERT_TRUE(realTime.RecordAttachmentMoved(first, 70));
  ASSERT_TRUE(realTime.RecordAttachmentDeleted(first, 30));
  // Both calls name the same store, so they share one record.
  ASSERT_EQ(realTime.GetSubBlockCountDirect(), 1);
  EXPECT_EQ(realTime.GetStoreRecord(first, FALSE)->GetDays().GetAt(0)->m_totalAttachmentsDeleted.GetValue(), 1u);
  // A mailbox side without records merges into nothing.
  CZIBQJUsageDataMailbox empty;
  ASSERT_TRUE(empty.GetComputedValue(CString(u"UsageDataDaysAll"), holder));
  EXPECT_EQ(DYNAMIC_DOWNCAST(CZIBQJUsageDataMailboxStore, holder.GetPtr())->GetDays().GetCount(), 0);
}

TEST_F(UsageDataTest, TheBlocksCarryTheirClassIDsAndTheServerSidesHoldThem) {
  const struct {
    const CRuntimeClass* runtimeClass;
    DWORD classId;
    DWORD configId;
  } cases[] = {
      {RUNTIME_CLASS(CZIBQJUsageDataMailbox), 23000167, 1},
      {RUNTIME_CLASS(CZIBQJUsageDataSchedulerMailbox), 23000168, 1},
      {RUNTIME_CLASS(CZIBQJUsageDataRealTimeMailbox), 23000173, 1},
      {RUNTIME_CLASS(CZIBQJUsageData), 23000169, 0},
      {RUNTIME_CLASS(CZIBQJUsageDataSchedulerPST), 23000170, 0},
      {RUNTIME_CLASS(CZIBQJUsageDataSchedulerPublicFolder), 23000171, 0},
      {RUNTIME_CLASS(CZIBQJUsageDataMailboxStore), 23000172, 0},
  };
  for (const auto& c : cases) {
    // The block is made through its run-time class record, and the unique_ptr deletes it at the
    // end of each pass.
    std::unique_ptr<CObject> object(c.runtimeClass->CreateObject());
    auto* block = DYNAMIC_DOWNCAST(CVOKInfoBlock, object.get());
    ASSERT_NE(block, nullptr) << c.runtimeClass->m_lpszClassName;
    EXPECT_EQ(block->GetClassID(), c.classId) << c.runtimeClass->m_lpszClassName;
    EXPECT_EQ(block->GetConfigID(), c.configId) << c.runtimeClass->m_lpszClassName;
  }
  CZIBQJExchangeServer exchange;
  EXPECT_NE(FindOf<CZIBQJUsageDataSchedulerMailbox>(exchange.GetMailboxes()), nullptr);
  EXPECT_NE(FindOf<CZIBQJUsageDataRealTimeMailbox>(exchange.GetMailboxes()), nullptr);
  auto* folders = FindOf<CZIBQJUsageDataSchedulerPublicFolder>(exchange.GetPublicFolders());
  ASSERT_NE(folders, nullptr);
  // The table above expects 0 for this class when it is created alone; held by its server the
  // block has ConfigID 1. The same goes for the archive block below.
  EXPECT_EQ(folders->GetConfigID(), 1u);
  CZIBQJPSTServer pst;
  auto* archives = FindOf<CZIBQJUsageDataSchedulerPST>(&pst);
  ASSERT_NE(archives, nullptr);
  EXPECT_EQ(archives->GetConfigID(), 1u);
  // A mailbox side is one file: a stored document without a valid ConfigID
  // reads as ConfigID 1.
  CZIBQJUsageDataSchedulerMailbox stored;
  CVOKString text;
  ASSERT_TRUE(stored.SaveToText(text));
  std::u16string document(text.GetCString().view());
  const size_t at = document.find(u"<ConfigID>1</ConfigID>");
  ASSERT_NE(at, std::u16string::npos) << text.GetCString().ToUtf8();
  // 22 is the length of the element found, 10 + 1 + 11 characters. The replacement is just as
  // long, so the rest of the document stays as it was.
  document.replace(at, 22, u"<ConfigID>x</ConfigID>");
  CZIBQJUsageDataSchedulerMailbox read;
  read.LoadFromText(CVOKString(CString(document)));
  EXPECT_EQ(read.GetConfigID(), 1u);
  // Without a server above there is no usage-data folder.
  CZIBQJUsageDataSchedulerPST alone;
  CVOKString folder;
  EXPECT_FALSE(alone.GetConfigFolderPath(folder));
  EXPECT_TRUE(alone.HasErrorCode(16000115));
}

// An archive server whose usage data lies in a folder of drive C:.
class CTestPSTServer : public CZIBQJPSTServer {
 public:
  CTestPSTServer() {
    const CVOKString name(CString(u"PST1"));
    SetDataItemValue(u"DisplayName", &name);
  }
  // Only the usage folder is answered here, in any letter case; other names go on to the real
  // server class.
  BOOL GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) override {
    if (name.CompareNoCase(CString(u"FolderPathUsageData")) != 0)
      return CZIBQJPSTServer::GetComputedValue(name, holder);
    holder.Clear();
    // This method keeps no pointer to the new string, so the holder must take it over.
    holder.HoldObject(new CVOKString(CString(u"C:\\Usage\\PST1\\")), TRUE);
    return TRUE;
  }
};

TEST_F(UsageDataTest, ABlockIsSavedInItsServersUsageFolderAndReadsBackItsDays) {
  std::filesystem::create_directories(Linux("Usage/PST1"));
  {
    // This server lives only in the inner scope. The one read later is a new object, so its days
    // can come only from the saved file.
    CTestPSTServer server;
    auto* usage = FindOf<CZIBQJUsageDataSchedulerPST>(&server);
    ASSERT_NE(usage, nullptr);
    CVOKString folder;
    ASSERT_TRUE(usage->GetConfigFolderPath(folder)) << ErrorsOf(*usage);
    EXPECT_EQ(folder.GetCString(), CString(u"C:\\Usage\\PST1\\"));
    ASSERT_TRUE(usage->AddToDay(Day(2024, 12, 30, 10), 3, 4096, 1, 512));
    // The two days lie in different years and still go into one file. The size of 1 << 40 checks
    // that saving and reading keep more than 32 bits.
    ASSERT_TRUE(usage->AddToDay(Day(2025, 1, 2, 10), 1, 1ULL << 40, 0, 0));
    ASSERT_TRUE(usage->SaveConfig(FALSE)) << ErrorsOf(*usage);
  }
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(Linux("Usage/PST1"))) {
    if (entry.is_regular_file()) ++files;
  }
  EXPECT_EQ(files, 1u);

  CTestPSTServer server;
  auto* usage = FindOf<CZIBQJUsageDataSchedulerPST>(&server);
  ASSERT_NE(usage, nullptr);
  ASSERT_TRUE(VOKConfigReadIfNeeded(*usage, CString(), FALSE)) << ErrorsOf(*usage);
  ASSERT_EQ(usage->GetDays().GetCount(), 2);
  const CZIBQJUsageDataDay* first = usage->GetDays().GetAt(0);
  // The entry was counted at 10 o'clock and is compared with midnight: only the calendar day
  // matters.
  EXPECT_TRUE(first->IsSameDay(Day(2024, 12, 30)));
  EXPECT_EQ(first->m_totalAttachmentsMoved.GetValue(), 3u);
  EXPECT_EQ(first->m_totalAttachmentsDeletedSize.GetValue(), 512u);
  EXPECT_EQ(usage->GetDays().GetAt(1)->m_totalAttachmentsMovedSize.GetValue(), 1ULL << 40);
  // Counting goes on in the entries read.
  ASSERT_TRUE(usage->AddToDay(Day(2025, 1, 2, 18), 1, 1, 0, 0));
  // The 18 o'clock count finds the 2 January entry that was read, so there are still two days and
  // its moved count goes from 1 to 2.
  EXPECT_EQ(usage->GetDays().GetCount(), 2);
  EXPECT_EQ(usage->GetDays().GetAt(1)->m_totalAttachmentsMoved.GetValue(), 2u);
}

}  // namespace usage_data_tests
