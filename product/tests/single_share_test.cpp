// The single share's blocks without mail: the links to stored files, the
// usage data and its summaries, the single-share server and its service and
// location, and the admission of store requests.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "infoblock/rules/action_thread.h"
#include "infoblock/storage/config_road.h"
#include "platform/win32/paths.h"
#include "platform/winreg/machine_db.h"
#include "product/services/server_blocks.h"
#include "product/singleshare/single_share_links.h"
#include "product/singleshare/single_share_report.h"
#include "product/singleshare/single_share_servers.h"
#include "product/singleshare/single_share_thread.h"
#include "product/singleshare/single_share_usage.h"
#include "product/tests/product_fixture.h"
#include "service/install/install_settings.h"
#include "system/resources/resources.h"
#include "infoblock/block/infoblock_config.h"
#include "testsupport/build_paths.h"

namespace single_share_tests {

using product_test::ErrorsOf;

// --- Links ---------------------------------------------------------------------------------------

TEST(SingleShareLinkTest, EveryPartOfAStoredPathIsEncodedSoTheLinkNamesExactlyThatFile) {
  // The folder ends in a backslash and the address has no slash at its end. The check after the
  // loop swaps both forms, so the link function has to put exactly one separator between address
  // and path in either case.
  const CString folder(u"Z:\\srv\\www\\SingleShare\\");
  const CString address(u"http://127.0.0.1:8080/SingleShare");
  struct Case {
    const char16_t* path;
    const char* link;  // empty: no web link
  };
  // Encoding works part by part on UTF-8 bytes. In "100% #1?.pdf" the percent sign becomes %25,
  // the space %20, # %23 and ? %3F; left bare, # would start a fragment and ? a query, so the link
  // would name something else. An e with an acute accent is two bytes, %C3%A9. The folder is
  // matched without regard to case, as the "z:\\SRV" case shows. Dots are refused only when they
  // make up a whole part: "..a..pdf" is an ordinary name, while "..", "." and an empty part give
  // no link.
  const Case cases[] = {
      {u"Z:\\srv\\www\\SingleShare\\pdf\\12345678\\plan.pdf",
       "http://127.0.0.1:8080/SingleShare/pdf/12345678/plan.pdf"},
      {u"Z:\\srv\\www\\SingleShare\\pdf\\1\\Q1 report.pdf", "http://127.0.0.1:8080/SingleShare/pdf/1/Q1%20report.pdf"},
      {u"Z:\\srv\\www\\SingleShare\\pdf\\1\\100% #1?.pdf",
       "http://127.0.0.1:8080/SingleShare/pdf/1/100%25%20%231%3F.pdf"},
      {u"Z:\\srv\\www\\SingleShare\\pdf\\1\\..a..pdf", "http://127.0.0.1:8080/SingleShare/pdf/1/..a..pdf"},
      {u"Z:\\srv\\www\\SingleShare\\docx\\1\\r\u00e9sum\u00e9 \u65e5.docx",
       "http://127.0.0.1:8080/SingleShare/docx/1/r%C3%A9sum%C3%A9%20%E6%97%A5.docx"},
      {u"z:\\SRV\\www\\singleshare\\a\\1\\b&c+d=e.txt", "http://127.0.0.1:8080/SingleShare/a/1/b%26c%2Bd%3De.txt"},
      // Not below the folder, or leaving it: no web link.
      {u"Z:\\srv\\www\\Other\\pdf\\1\\plan.pdf", ""},
      {u"Z:\\srv\\www\\SingleShare\\pdf\\..\\..\\secret.txt", ""},
      {u"Z:\\srv\\www\\SingleShare\\pdf\\.\\x.pdf", ""},
      {u"Z:\\srv\\www\\SingleShare\\pdf\\\\x.pdf", ""},
      {u"Z:\\srv\\www\\SingleShare\\", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VOKSingleShareWebLink(folder, address, CString(c.path)).ToUtf8(), c.link) << CString(c.path).ToUtf8();
  }
  // A trailing "/" of the address and a folder without its backslash.
  EXPECT_EQ(VOKSingleShareWebLink(CString(u"Z:\\w"), CString(u"http://h/s/"), CString(u"Z:\\w\\x y.pdf")).ToUtf8(),
            "http://h/s/x%20y.pdf");
  // An empty folder gives no link. If it counted as a prefix of the path, anything on the disk
  // would pass as lying below it.
  EXPECT_TRUE(VOKSingleShareWebLink(CString(), address, CString(u"Z:\\x")).IsEmpty());
}

// A path on the single-share or web server's disk, as the computer that
// moves reaches it: another computer's drive through its drive share.
TEST(SingleShareLinkTest, ADrivePathOfAnotherComputerGoesThroughItsDriveShare) {
  platform::ScopedMachineRoot root;
  // The expected results hang on this name: MAIL02 is the computer the paths are seen from, so
  // MAIL01 is a remote one.
  ASSERT_TRUE(platform::SetLocalComputerName(u"MAIL02"));
  struct Case {
    const char16_t* computer;
    const char16_t* path;
    const char16_t* seen;
  };
  // For a remote computer the drive letter keeps its case and its colon turns into a dollar sign:
  // "d:\\x" on MAIL01 becomes "\\\\MAIL01\\d$\\x". This needs a letter, a colon and a backslash in
  // that order. "C:x" is relative to the current directory of the drive and "1:" is no drive
  // letter, so both come back unchanged. The local name matches without regard to case, and an
  // empty computer name means this computer.
  const Case cases[] = {
      {u"MAIL01", u"C:\\inetpub\\wwwroot\\SingleShare\\gif\\1\\a.gif",
       u"\\\\MAIL01\\C$\\inetpub\\wwwroot\\SingleShare\\gif\\1\\a.gif"},
      {u"MAIL01", u"d:\\x", u"\\\\MAIL01\\d$\\x"},
      // This computer, by any of its names: as it is.
      {u"mail02", u"C:\\x", u"C:\\x"},
      {u"localhost", u"C:\\x", u"C:\\x"},
      {u".", u"C:\\x", u"C:\\x"},
      {u"", u"C:\\x", u"C:\\x"},
      // A path that names its computer already, or no drive: as it is.
      {u"MAIL01", u"\\\\MAIL01\\Steward\\x", u"\\\\MAIL01\\Steward\\x"},
      {u"MAIL01", u"C:x", u"C:x"},
      {u"MAIL01", u"1:\\x", u"1:\\x"},
      {u"MAIL01", u"", u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VOKPathSeenFromHere(CString(c.computer), CString(c.path)), CString(c.seen))
        << CString(c.computer).ToUtf8() << " " << CString(c.path).ToUtf8();
  }
}

TEST(SingleShareLinkTest, TheKeyOfARequestIsTheExtensionOfItsFileName) {
  // The key is the text after the last dot, without the dot and in the case it was given, so
  // "a.tar.gz" yields "gz" and "plan.PDF" yields "PDF", not "pdf".
  EXPECT_EQ(VOKSingleShareRequestKey(CString(u"plan.PDF")), CString(u"PDF"));
  EXPECT_EQ(VOKSingleShareRequestKey(CString(u"a.tar.gz")), CString(u"gz"));
  EXPECT_TRUE(VOKSingleShareRequestKey(CString(u"README")).IsEmpty());
  EXPECT_TRUE(VOKSingleShareRequestKey(CString(u"notes.")).IsEmpty());
  // Only a dot in the last part of the path counts. Searching the whole path for its last dot
  // would wrongly give "d\\README" here.
  EXPECT_TRUE(VOKSingleShareRequestKey(CString(u"folder.d\\README")).IsEmpty());
}

// --- Usage data ----------------------------------------------------------------------------------

class SingleShareUsageTest : public product_test::ProductFixture {
 protected:
  // Adds to the counters of one day instead of setting them, so repeated calls for a date
  // accumulate and a call with four zeros only looks the entry up or creates it. Returns the entry
  // held by the record, or null when the date gets no entry.
  static CZIBQJSingleShareUsageDataDay* Day(CZIBQJSingleShareUsageDataMailboxStore& record, int year, int month,
                                            int day, DWORD saved, DWORD notSaved, ULONGLONG savedSize,
                                            ULONGLONG notSavedSize) {
    CZIBQJSingleShareUsageDataDay* entry = record.GetDays().FindOrAddDay(CVOKTime(year, month, day, 10, 0, 0));
    if (entry == nullptr) return nullptr;
    entry->m_filesSaved.SetValue(entry->m_filesSaved.GetValue() + saved);
    entry->m_filesNotSaved.SetValue(entry->m_filesNotSaved.GetValue() + notSaved);
    entry->m_filesSavedSize.SetValue(entry->m_filesSavedSize.GetValue() + savedSize);
    entry->m_filesNotSavedSize.SetValue(entry->m_filesNotSavedSize.GetValue() + notSavedSize);
    return entry;
  }
  // Fetches a computed value by name and returns it as a T. The result is taken into a local
  // object because the holder ends with this function. When the name is not answered the test is
  // marked as failed, but it goes on with a default T.
  template <class T>
  static T Value(CVOKInfoBlock& block, const char16_t* name) {
    CVOKPtrAutoDeleteObject holder;
    T out;
    EXPECT_TRUE(block.GetComputedValue(CString(name), holder)) << CString(name).ToUtf8();
    if (holder.GetPtr() != nullptr) out.SetFrom(holder.GetPtr());
    return out;
  }
};

TEST_F(SingleShareUsageTest, DaysAreFoundByCalendarDayAndSummedByCountAndSize) {
  CZIBQJSingleShareUsageDataMailboxStore record;
  // By size this day has 1000 of 4000 not saved, which gives the 25 percent checked below. The
  // pointer is used again after more days have been added, so adding a day must leave existing
  // entries where they are in memory.
  CZIBQJSingleShareUsageDataDay* first = Day(record, 2025, 3, 4, 3, 1, 3000, 1000);
  ASSERT_NE(first, nullptr);
  // Another time of the same day is the same entry.
  EXPECT_EQ(Day(record, 2025, 3, 4, 0, 0, 0, 0), first);
  // February is added after March, so the start date cannot simply be that of the entry added
  // first. The May entry has only zeros, yet it still counts as a day and sets the end date.
  Day(record, 2025, 2, 1, 1, 3, 500, 2500);
  Day(record, 2025, 5, 9, 0, 0, 0, 0);
  EXPECT_EQ(record.GetDays().GetCount(), 3);
  EXPECT_EQ(record.GetDays().FindOrAddDay(CVOKTime()), nullptr) << "a date that is not valid has no entry";

  // The day's percentage is by size.
  CVOKObject* percent = first->GetValue(CString(u"SummaryConsolidatedPercent"));
  ASSERT_NE(percent, nullptr);
  EXPECT_FLOAT_EQ(static_cast<mFLOAT*>(percent)->GetValue(), 25.0f);
  EXPECT_FLOAT_EQ(
      static_cast<mFLOAT*>(record.GetDays().GetAt(2)->GetValue(CString(u"SummaryConsolidatedPercent")))->GetValue(),
      0.0f)
      << "nothing stored that day: 0, not a division by zero";

  // The store's percentages are by file count.
  EXPECT_EQ(Value<mDWORD>(record, u"SummaryTotalUnique").GetValue(), 4u);
  // The name is written in lower case here on purpose of the check: computed values are found
  // without regard to case. The totals add up over the three days: 3 + 1 + 0 files saved and 1 + 3
  // + 0 not saved, with sizes of 3000 + 500 and 1000 + 2500.
  EXPECT_EQ(Value<mDWORD>(record, u"summarytotalconsolidated").GetValue(), 4u);
  EXPECT_EQ(Value<mSIZE>(record, u"SummaryTotalUniqueSize").GetValue(), 3500u);
  EXPECT_EQ(Value<mSIZE>(record, u"SummaryTotalConsolidatedSize").GetValue(), 3500u);
  EXPECT_EQ(Value<mSIZE>(record, u"SummaryTotalCombinedSize").GetValue(), 7000u);
  // Four of the eight files fall on each side, so both percentages are 50.
  EXPECT_FLOAT_EQ(Value<mFLOAT>(record, u"SummaryTotalConsolidatedPercent").GetValue(), 50.0f);
  EXPECT_FLOAT_EQ(Value<mFLOAT>(record, u"SummaryTotalUniquePercent").GetValue(), 50.0f);
  const CVOKTime start = Value<CVOKTime>(record, u"SummaryStartDate");
  const CVOKTime end = Value<CVOKTime>(record, u"SummaryEndDate");
  EXPECT_EQ(start.GetMonth(), 2);
  EXPECT_EQ(end.GetMonth(), 5);

  // With no days the total is zero, and the percentage has to be 0 instead of the result of a
  // division by zero.
  CZIBQJSingleShareUsageDataMailboxStore empty;
  EXPECT_FLOAT_EQ(Value<mFLOAT>(empty, u"SummaryTotalUniquePercent").GetValue(), 0.0f);
}

TEST_F(SingleShareUsageTest, OneStoreUnderTwoNamesSharesOneRecordAndAllDaysMergeByDate) {
  CZIBQJSingleShareServer server;
  CZIBQJSingleShareUsageData& usage = *server.GetUsageData();
  usage.SetReadOnce(TRUE);
  const GUID guidA = {1, 2, 3, {1, 1, 1, 1, 1, 1, 1, 1}};
  const GUID guidB = {4, 5, 6, {2, 2, 2, 2, 2, 2, 2, 2}};
  // A record belongs to the store's object GUID, not to its distinguished name. The first two
  // stores differ in name but share guidA, so they lead to one record; the third has guidB and
  // gets its own, which makes two sub-blocks in all.
  CZIBVOKExchangeMailboxStore one;
  one.SetDN(u"CN=Store,CN=SG,CN=MAIL01");
  one.GetObjectGUID().SetValue(guidA);
  CZIBVOKExchangeMailboxStore renamed;
  renamed.SetDN(u"CN=Store (renamed),CN=SG,CN=MAIL01");
  renamed.GetObjectGUID().SetValue(guidA);
  CZIBVOKExchangeMailboxStore other;
  other.SetDN(u"CN=Other,CN=SG,CN=MAIL02");
  other.GetObjectGUID().SetValue(guidB);
  // Read once (nothing was saved), so nothing is read from a file.
  CZIBQJSingleShareUsageDataMailboxStore* a = nullptr;
  ASSERT_TRUE(usage.FindStoreRecord(&other, a)) << ErrorsOf(usage);
  CZIBQJSingleShareUsageDataMailboxStore* b = nullptr;
  CZIBQJSingleShareUsageDataMailboxStore* c = nullptr;
  ASSERT_TRUE(usage.FindStoreRecord(&one, b));
  ASSERT_TRUE(usage.FindStoreRecord(&renamed, c));
  EXPECT_EQ(b, c);
  EXPECT_NE(a, b);
  EXPECT_EQ(usage.GetSubBlockCountDirect(), 2);
  // A store without a GUID is refused, since there is nothing to file its record under; accepting
  // it would let unrelated stores share one record.
  CZIBVOKExchangeMailboxStore noGuid;
  CZIBQJSingleShareUsageDataMailboxStore* none = nullptr;
  EXPECT_FALSE(usage.FindStoreRecord(&noGuid, none));

  // January 1 exists in one store only and passes through as it is. January 2 exists in both, so
  // its counters are added: 0 + 3 files saved, 2 + 1 not saved, sizes 0 + 300 and 50 + 25. That
  // leaves two merged days, with January 2 at index 1.
  Day(*a, 2025, 1, 1, 1, 0, 100, 0);
  Day(*a, 2025, 1, 2, 0, 2, 0, 50);
  Day(*b, 2025, 1, 2, 3, 1, 300, 25);
  CVOKPtrAutoDeleteObject holder;
  ASSERT_TRUE(usage.GetComputedValue(CString(u"UsageDataDaysAll"), holder));
  // The merged record is reached through the holder, so this pointer is good only while the holder
  // lives.
  auto* merged = DYNAMIC_DOWNCAST(CZIBQJSingleShareUsageDataMailboxStore, holder.GetPtr());
  ASSERT_NE(merged, nullptr);
  ASSERT_EQ(merged->GetDays().GetCount(), 2);
  const CZIBQJSingleShareUsageDataDay* second = merged->GetDays().GetAt(1);
  EXPECT_EQ(second->m_filesSaved.GetValue(), 3u);
  EXPECT_EQ(second->m_filesNotSaved.GetValue(), 3u);
  EXPECT_EQ(second->m_filesSavedSize.GetValue(), 300u);
  EXPECT_EQ(second->m_filesNotSavedSize.GetValue(), 75u);

  // Usage data without any store still answers with a record, one that has no days, so a caller
  // need not treat it as a failure.
  CZIBQJSingleShareUsageData nothing;
  CVOKPtrAutoDeleteObject empty;
  ASSERT_TRUE(nothing.GetComputedValue(CString(u"UsageDataDaysAll"), empty));
  EXPECT_EQ(DYNAMIC_DOWNCAST(CZIBQJSingleShareUsageDataMailboxStore, empty.GetPtr())->GetDays().GetCount(), 0);
}

TEST_F(SingleShareUsageTest, TodaysEntryIsFoundAgainAndANewDayGetsItsOwn) {
  CZIBQJSingleShareUsageDataMailboxStore record;
  // The first call creates the entry and the second returns the same one, so files handled on one
  // day are counted together.
  CZIBQJSingleShareUsageDataDay* today = record.GetTodayEntry();
  ASSERT_NE(today, nullptr);
  EXPECT_TRUE(today->m_date.IsToday());
  EXPECT_EQ(record.GetTodayEntry(), today);
  // An entry that has become yesterday's is not today's.
  today->m_date.AddDays(-1);
  // The match is made on the entry's date, not on its being the last one. Once that date is moved
  // back a day, a second entry has to appear; otherwise today's files would be counted under
  // yesterday.
  CZIBQJSingleShareUsageDataDay* next = record.GetTodayEntry();
  ASSERT_NE(next, nullptr);
  EXPECT_NE(next, today);
  EXPECT_EQ(record.GetDays().GetCount(), 2);
  // Today's entry is found when it is not the last one either (a file
  // written out of order).
  CVOKTime earlier = CVOKTime::GetCurrentTime();
  // Five days back differs from both dates already present, today and yesterday, so this adds a
  // third entry.
  earlier.AddDays(-5);
  ASSERT_NE(record.GetDays().FindOrAddDay(earlier), nullptr);
  EXPECT_EQ(record.GetTodayEntry(), next);
  EXPECT_EQ(record.GetDays().GetCount(), 3);
  // The entry pointers taken above must not be used after this call. The record itself stays
  // usable and starts a new entry for today.
  record.Clear();
  EXPECT_EQ(record.GetDays().GetCount(), 0);
  EXPECT_NE(record.GetTodayEntry(), nullptr);
}

// A server whose usage folder is a folder of drive C:.
class CUsageServer : public CZIBQJSingleShareServer {
 public:
  // Answers the one name itself and leaves the others to the base class. Passing TRUE hands the
  // new string over to the holder, as nothing else here would delete it.
  BOOL GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) override {
    if (name != CString(u"FolderPathUsageData")) return CZIBQJSingleShareServer::GetComputedValue(name, holder);
    holder.HoldObject(new CVOKString(CString(u"C:\\Usage\\")), TRUE);
    return TRUE;
  }
};

TEST_F(SingleShareUsageTest, TheUsageDataIsKeptInItsServersUsageFolderAndReadBack) {
  CVOKString folder;
  // The folder comes from the server that owns the usage data, so a block standing alone has no
  // place to be kept.
  CZIBQJSingleShareUsageData alone;
  EXPECT_FALSE(alone.GetConfigFolderPath(folder)) << "no server above";

  CUsageServer server;
  server.GetDisplayNameItem() = CVOKString(CString(u"SS01"));
  CZIBQJSingleShareUsageData& usage = *server.GetUsageData();
  ASSERT_TRUE(usage.GetConfigFolderPath(folder));
  EXPECT_EQ(folder.GetCString(), CString(u"C:\\Usage\\"));
  CZIBVOKExchangeMailboxStore store;
  store.SetDN(u"CN=Store");
  store.GetObjectGUID().SetValue(GUID{7, 7, 7, {7, 7, 7, 7, 7, 7, 7, 7}});
  CZIBQJSingleShareUsageDataMailboxStore* record = nullptr;
  // The usage data is not marked as read here, unlike in the merge test, so this call also covers
  // the first use, when no file has been saved yet: that must succeed and give a new record.
  ASSERT_TRUE(usage.FindStoreRecord(&store, record)) << ErrorsOf(usage);
  Day(*record, 2025, 6, 1, 2, 1, 2048, 1024);
  ASSERT_TRUE(usage.SaveConfig(FALSE)) << ErrorsOf(usage);

  // A second server with the same name and usage folder stands in for a later run. It holds
  // nothing in memory, so what it finds has to come from the file.
  CUsageServer again;
  again.GetDisplayNameItem() = CVOKString(CString(u"SS01"));
  CZIBQJSingleShareUsageData& read = *again.GetUsageData();
  CZIBQJSingleShareUsageDataMailboxStore* found = nullptr;
  ASSERT_TRUE(read.FindStoreRecord(&store, found)) << ErrorsOf(read);
  // One sub-block means that the store was matched to the record read from the file. A count of
  // two would mean that a new, empty record had been added beside the saved one.
  EXPECT_EQ(read.GetSubBlockCountDirect(), 1);
  ASSERT_EQ(found->GetDays().GetCount(), 1);
  const CZIBQJSingleShareUsageDataDay* day = found->GetDays().GetAt(0);
  EXPECT_EQ(day->m_date.GetDay(), 1);
  EXPECT_EQ(day->m_filesSaved.GetValue(), 2u);
  EXPECT_EQ(day->m_filesNotSaved.GetValue(), 1u);
  EXPECT_EQ(day->m_filesSavedSize.GetValue(), 2048u);
  EXPECT_EQ(day->m_filesNotSavedSize.GetValue(), 1024u);
}

// --- The usage report ----------------------------------------------------------------------------

// The shipped resources, and the company's name as the application object
// gives it (the temporary report is named by it).
class CCompanyApplication : public CVOKResourcesApplication {
 public:
  using CVOKResourcesApplication::CVOKResourcesApplication;
  // Fills in the company before the base class sees the text, and leaves the other placeholders to
  // it.
  BOOL ExpandPlaceholders(const CVOKString& text, const CVOKObject* context, CVOKString& out, BOOL html) override {
    std::u16string given(text.GetCString().view());
    const std::u16string company = u"<%Application.Company%>";
    // Each pass searches from the start again, so the loop ends only because the inserted name
    // does not contain the placeholder.
    for (size_t at = given.find(company); at != std::u16string::npos; at = given.find(company)) {
      given.replace(at, company.size(), u"Brindlecove");
    }
    return CVOKResourcesApplication::ExpandPlaceholders(CVOKString(CString(given)), context, out, html);
  }
};

// The shipped resources installed, as the program has them.
class SingleShareReportTest : public SingleShareUsageTest {
 protected:
  // The order matters: the base fixture comes first, then the files are copied, then the resources
  // are read from them, and only then is the application object put in place. The usage data is
  // saved last, ready for the reports.
  void SetUp() override {
    SingleShareUsageTest::SetUp();
    const std::string program = Linux("Program");
    std::filesystem::create_directories(program);
    std::filesystem::copy(build_paths::Path("program_folder") + "/Language.txt", program);
    std::filesystem::copy(build_paths::Path("program_folder") + "/Resources.dat", program);
    std::filesystem::copy(build_paths::Path("program_folder") + "/Resources", program + "/Resources",
                          std::filesystem::copy_options::recursive);
    // This is the same folder the files were copied to, named as the program sees it, so it has to
    // agree with the Linux path above.
    m_resources.SetAppFolder(CString(u"C:\\Program\\"));
    ASSERT_TRUE(m_resources.ReadLanguage());
    ASSERT_TRUE(m_resources.LoadTextFiles(CString(u"QK")));
    m_scope = std::make_unique<CVOKScopedApplication>(&m_resourcesApp);

    // Two mailbox stores' days, saved.
    m_server.GetDisplayNameItem() = CVOKString(CString(u"SS01"));
    CZIBQJSingleShareUsageData& usage = *m_server.GetUsageData();
    // Marks the data as already read, so the lookups below start from an empty set and do not go
    // to a file.
    usage.SetReadOnce(TRUE);
    CZIBVOKExchangeMailboxStore first;
    first.GetObjectGUID().SetValue(GUID{1, 1, 1, {1, 1, 1, 1, 1, 1, 1, 1}});
    CZIBVOKExchangeMailboxStore second;
    second.GetObjectGUID().SetValue(GUID{2, 2, 2, {2, 2, 2, 2, 2, 2, 2, 2}});
    CZIBQJSingleShareUsageDataMailboxStore* a = nullptr;
    CZIBQJSingleShareUsageDataMailboxStore* b = nullptr;
    ASSERT_TRUE(usage.FindStoreRecord(&first, a));
    ASSERT_TRUE(usage.FindStoreRecord(&second, b));
    // The counts are easy to tell apart in the report's text: 111 on March 1, 200 + 22 = 222 on
    // March 2 from the two stores, and 333 on March 5, for a total of 666.
    Day(*a, 2025, 3, 1, 111, 0, 1000, 0);
    Day(*a, 2025, 3, 2, 200, 20, 2000, 200);
    Day(*b, 2025, 3, 2, 22, 2, 20, 2);
    Day(*a, 2025, 3, 5, 333, 0, 3000, 0);
    ASSERT_TRUE(usage.SaveConfig(FALSE)) << ErrorsOf(usage);
  }
  void TearDown() override {
    // The application object is withdrawn before the base fixture is taken down, so nothing in
    // that step can reach it.
    m_scope.reset();
    SingleShareUsageTest::TearDown();
  }

  // The report's text for the range; empty when it failed.
  std::string Report(const CVOKTime& start, const CVOKTime& end) {
    // A new action is made for each call, so no result or error carries over from one report to
    // the next. Both dates must be set before Execute, which takes the server as its source.
    CZAQJSingleShareUsageDataReportCreate create;
    create.GetStartDate() = start;
    create.GetEndDate() = end;
    if (!create.Execute(&m_server)) {
      ADD_FAILURE() << ErrorsOf(create);
      return std::string();
    }
    // The file name shows that the company placeholder was filled in by the application object in
    // force.
    EXPECT_NE(create.GetResultReport().GetFullPath().GetCString().Find(u"Brindlecove Single Share Usage Data.htm"), -1);
    return create.GetResultReport().GetResourceTextFormatted().GetCString().ToUtf8();
  }

  CUsageServer m_server;
  // The declaration order counts: the application object takes the address of the resources and
  // the scope takes that of the application object. Members are destroyed in reverse, so each one
  // outlives its user.
  CZIBVOKResources m_resources;
  CCompanyApplication m_resourcesApp{&m_resources};
  std::unique_ptr<CVOKScopedApplication> m_scope;
};

TEST_F(SingleShareReportTest, TheReportMergesTheStoresDaysWithinItsRangeByDay) {
  // An invalid time leaves the range open at that end; given for both ends, it takes in all the
  // days.
  CVOKTime none;
  none.SetStatus(VOK_TIME_INVALID);
  const std::string all = Report(none, none);
  ASSERT_FALSE(all.empty());
  // The angle brackets tie the match to the whole text of a cell, so 111 is not found inside a
  // longer number.
  EXPECT_NE(all.find(">111<"), std::string::npos) << all;
  EXPECT_NE(all.find(">222<"), std::string::npos) << "the two stores' counts of one day are summed";
  EXPECT_NE(all.find(">333<"), std::string::npos);
  EXPECT_NE(all.find(">666<"), std::string::npos) << "the total of the files stored";

  // A range of one day gives exactly that day, whatever the hours.
  const std::string one = Report(CVOKTime(2025, 3, 2, 23, 0, 0), CVOKTime(2025, 3, 2, 1, 0, 0));
  // The start, 23:00, lies after the end, 01:00. Compared as full times this range would hold
  // nothing, so a report comes out only if the hours are ignored.
  ASSERT_FALSE(one.empty());
  EXPECT_EQ(one.find(">111<"), std::string::npos);
  EXPECT_NE(one.find(">222<"), std::string::npos);
  EXPECT_EQ(one.find(">333<"), std::string::npos);

  // A range without days is no report, and says so.
  CZAQJSingleShareUsageDataReportCreate empty;
  // April 1 lies after the last saved day, March 5, and no end date is set. The action then fails
  // with a message and leaves no text, so a caller cannot mistake an empty report for a real one.
  empty.GetStartDate() = CVOKTime(2025, 4, 1, 0, 0, 0);
  EXPECT_FALSE(empty.Execute(&m_server));
  EXPECT_TRUE(empty.GetResultReport().GetResourceTextFormatted().IsEmpty());
  EXPECT_NE(ErrorsOf(empty).find("holds no day in the range chosen"), std::string::npos) << ErrorsOf(empty);
  // Only a single-share server has a report.
  CZIBQJSingleShareServers list;
  EXPECT_FALSE(empty.Execute(&list));
}

TEST_F(SingleShareReportTest, TheReportGivesEachDayAsADayAndEverySizeWithItsUnit) {
  CVOKTime none;
  none.SetStatus(VOK_TIME_INVALID);
  const std::string all = Report(none, none);
  ASSERT_FALSE(all.empty());
  // Every heading or label of a size names its unit.
  for (size_t at = all.find("Size"); at != std::string::npos; at = all.find("Size", at + 1)) {
    // The label runs from "Size" to the next tag, so the unit has to stand in the same piece of
    // text and after that word.
    const std::string label = all.substr(at, all.find('<', at) - at);
    EXPECT_NE(label.find("(KB)"), std::string::npos) << label;
  }
  // The day cells (the first cell of each row of a day: the row whose second
  // cell holds the day's count) and the first and last day show the day
  // alone, without a time of day.
  CVOKString day;
  // The expected text comes from the same display function with the "Date" format, so the test
  // does not depend on how a date is written.
  ASSERT_TRUE(CVOKTime(2025, 3, 2, 0, 0, 0).GetDisplayText(day, CString(u"Date")));
  const std::string dayText = day.GetCString().ToUtf8();
  ASSERT_FALSE(dayText.empty());
  EXPECT_NE(all.find("<tr><td>" + dayText + "</td><td>222</td>"), std::string::npos) << all;
  for (const char* label : {"First day", "Last day"}) {
    const size_t at = all.find(std::string(label) + "</td><td>");
    ASSERT_NE(at, std::string::npos) << label;
    // The 9 is the length of the closing and opening cell tags between label and value. For "First
    // day", also 9 characters long, the value starts 18 characters after the match.
    const size_t start = at + std::strlen(label) + 9;
    const std::string shown = all.substr(start, all.find('<', start) - start);
    EXPECT_FALSE(shown.empty()) << label;
    // A colon in the value would mean that a time of day is shown.
    EXPECT_EQ(shown.find(':'), std::string::npos) << label << ": " << shown;
  }
}

// --- Server, service and location ----------------------------------------------------------------

class SingleShareServerTest : public product_test::ProductFixture {};

TEST_F(SingleShareServerTest, AServerTakesItsRoutingGroupFromAboveAndIsKeptInItsFolder) {
  CZIBVOKExchangeRoutingGroup group;
  const GUID guid = {0xabcdef01, 0x1234, 0x5678, {9, 8, 7, 6, 5, 4, 3, 2}};
  group.GetObjectGUID().SetValue(guid);
  CZIBQJSingleShareServer server;
  server.GetDisplayNameItem() = CVOKString(CString(u"SS01"));
  CVOKString folder;
  // Without a routing group above, the folder cannot be worked out, and so saving fails too
  // instead of writing the file somewhere else.
  EXPECT_FALSE(server.GetConfigFolderPath(folder)) << "outside a routing group there is no folder";
  EXPECT_FALSE(server.SaveConfig(FALSE));
  server.SetParentLink(&group);
  ASSERT_TRUE(server.GetConfigFolderPath(folder)) << ErrorsOf(server);
  // Asking for the folder was enough to fill in the server's own routing group from the block
  // above; no separate call to complete it is needed here.
  EXPECT_TRUE(server.GetRoutingGroup()->GetObjectGUID().IsEqual(CVOKGUID(guid)));
  // The folder name is a fixed number followed by the group's GUID in upper-case hex. The last
  // eight bytes, 9 down to 2, are split into two and six: 0908-070605040302.
  EXPECT_EQ(folder.GetCString().ToUtf8(), "C:\\Settings\\13000324{ABCDEF01-1234-5678-0908-070605040302}\\");
  ASSERT_TRUE(server.SaveConfig(FALSE)) << ErrorsOf(server);
  CVOKString path;
  ASSERT_TRUE(VOKGetConfigFileFullPath(server, path));
  EXPECT_NE(path.GetCString().Find(u"SS01"), -1) << "the file carries the server's name";

  // Read back by its name into a fresh block.
  CZIBQJSingleShareServer read;
  // The parent and the name have to be set before reading, because the folder comes from the group
  // and the file name from the server's name.
  read.SetParentLink(&group);
  read.GetDisplayNameItem() = CVOKString(CString(u"SS01"));
  ASSERT_TRUE(VOKConfigReadIfNeeded(read, CString(), FALSE)) << ErrorsOf(read);
  EXPECT_TRUE(read.GetRoutingGroup()->GetObjectGUID().IsEqual(CVOKGUID(guid)));
  EXPECT_EQ(read.GetTextResourceID(5), CZIBQJSingleShareServer::kTextDeleteConfirm);
}

TEST_F(SingleShareServerTest, TheServiceRunsTheSingleShareProcessorAndNamesItsServersRoutingGroup) {
  CZIBVOKExchangeRoutingGroup group;
  group.GetObjectGUID().SetValue(GUID{0x11111111, 0x2222, 0x3333, {4, 4, 4, 4, 4, 4, 4, 4}});
  CZIBQJSingleShareServer server;
  server.SetParentLink(&group);
  // Fills the server's own routing group from the one above. The service reads that block further
  // down, both for the GUID text and as the object it processes.
  ASSERT_TRUE(server.CompleteRoutingGroup());
  CZIBQJServiceSingleShare* service = server.GetService();
  ASSERT_NE(service, nullptr);
  EXPECT_EQ(service->GetExecutableFilename().GetCString(), CString(u"QKSingleShare.exe"));
  EXPECT_EQ(service->GetServerProcessedID(), CZIBQJSingleShareServer::kClassID);
  ASSERT_GE(service->GetChildProcesses().GetCount(), 1);
  // The child list gives out untyped pointers, so the cast relies on the children being info
  // blocks; the check on the next line then confirms the actual kind at run time.
  auto* processor = static_cast<CVOKInfoBlock*>(service->GetChildProcesses().GetAt(0));
  EXPECT_TRUE(processor->IsKindOf(RUNTIME_CLASS(CZPQJSingleShareCommunicationsProcessor)));
  EXPECT_EQ(processor->GetClassID(), 12000115u);
  CVOKString text;
  ASSERT_TRUE(service->GetProcessedObjectText(text));
  EXPECT_EQ(text.GetCString(), CString(u"23000110"));
  ASSERT_TRUE(service->GetProcessedObjectGUIDText(text)) << ErrorsOf(*service);
  EXPECT_EQ(text.GetCString(), CString(u"{11111111-2222-3333-0404-040404040404}"));
  CVOKInfoBlock* processed = nullptr;
  ASSERT_TRUE(service->GetProcessedObject(processed));
  // This compares addresses: the service hands out the server's own routing group block, neither a
  // copy nor the group above it.
  EXPECT_EQ(processed, server.GetRoutingGroup());
  EXPECT_FALSE(service->GetInstallSettings()->GetPermissionsMailboxes());
  EXPECT_FALSE(service->GetInstallSettings()->GetPermissionsExchange());

  // A service that belongs to no server has no routing group to name, so the call reports failure.
  CZIBQJServiceSingleShare alone;
  EXPECT_FALSE(alone.GetProcessedObject(processed));

  CZIBQJSingleShareLocation location;
  EXPECT_EQ(location.GetConfigID(), 1u);
  EXPECT_EQ(location.GetSubfolderType().GetValue(), CZIBVOKFileOptionsLocation::kSubfolderNone);
  EXPECT_TRUE(location.GetNetworkFolder().GetUNCOnly());
}

// The servers of an Exchange server are those kept in the folder of its
// routing group: a fetch into an empty list finds the saved one, and leaves
// nothing written for the list itself.
TEST_F(SingleShareServerTest, TheServersOfAnExchangeServerAreThoseOfItsRoutingGroup) {
  const GUID guid = {0x22222222, 0x3333, 0x4444, {5, 5, 5, 5, 5, 5, 5, 5}};
  CZIBVOKExchangeRoutingGroup group;
  group.GetObjectGUID().SetValue(guid);
  CZIBQJSingleShareServer server;
  server.SetParentLink(&group);
  server.GetDisplayNameItem() = CVOKString(CString(u"SS01"));
  ASSERT_TRUE(server.SaveConfig(FALSE)) << ErrorsOf(server);
  // The parent link is dropped after saving, since the folder was needed only for that. The fetch
  // below has to find the server through its file.
  server.SetParentLink(nullptr);

  CZIBQJExchangeServer exchange;
  auto* own = DYNAMIC_DOWNCAST(CZIBVOKExchangeRoutingGroup,
                               exchange.CreateSubBlock(RUNTIME_CLASS(CZIBVOKExchangeRoutingGroup), 0, CString(), -1));
  ASSERT_NE(own, nullptr);
  // This is a separate group block from the one the server was saved under. Only the equal GUID
  // links the two, since it leads to the same settings folder.
  own->GetObjectGUID().SetValue(guid);
  const std::string folder = m_root.Path() + "/drive_c/Settings/13000324{22222222-3333-4444-0505-050505050505}";
  std::vector<std::string> before;
  // Directory entries come in no fixed order, but with exactly one file the comparison of the two
  // lists does not depend on it. An added or renamed file makes them differ.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) before.push_back(entry.path().string());
  ASSERT_EQ(before.size(), 1u) << "the server's file";

  CZIBQJSingleShareServers list;
  CZAQJExchangeServerSingleSharesGet get;
  ASSERT_TRUE(get.RunWithSourceAndDestination(&exchange, &list)) << ErrorsOf(get);
  ASSERT_EQ(list.GetSubBlockCountDirect(), 1);
  auto* found = DYNAMIC_DOWNCAST(CZIBQJSingleShareServer, list.GetSubBlockAt(0));
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->GetDisplayNameItem().GetCString(), CString(u"SS01"));
  std::vector<std::string> after;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) after.push_back(entry.path().string());
  EXPECT_EQ(after, before) << "the fetch writes nothing";
}

TEST_F(SingleShareServerTest, AServerListThatHoldsAServerIsNotFetchedAgain) {
  // This Exchange server has no routing group, so a real fetch would have no folder to look in.
  // Success here shows that a list already holding a server is accepted as it is.
  CZIBQJExchangeServer exchange;
  CZIBQJSingleShareServers list;
  ASSERT_NE(list.CreateSubBlock(RUNTIME_CLASS(CZIBQJSingleShareServer), 1, CString(), -1), nullptr);
  CZAQJExchangeServerSingleSharesGet get;
  ASSERT_TRUE(get.RunWithSourceAndDestination(&exchange, &list)) << ErrorsOf(get);
  EXPECT_EQ(list.GetSubBlockCountDirect(), 1);
  // The wrong kinds of input.
  CZIBQJSingleShareServers other;
  // The source is a server list and not an Exchange server. It is refused even though the
  // destination is already filled, so the check of the kinds is not skipped by the shortcut above.
  EXPECT_FALSE(get.RunWithSourceAndDestination(&other, &list));
}

}  // namespace single_share_tests
