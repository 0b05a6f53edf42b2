// The file-folder reports between a service and its master: the master
// compares a service's reports with its own and asks for, and sends, the
// newer files; a service sends what it is asked for and writes the files it
// receives, taking those that replace the suite's own only from the master
// as its manifest lists them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "infoblock/errors/error_record.h"
#include "service/app.h"
#include "service/communications/communications_processor.h"
#include "service/communications/file_exchange.h"
#include "service/communications/service_master.h"
#include "service/communications/service_master_processor.h"
#include "service/communications/service_status.h"
#include "service/tests/app_fixture.h"
#include "service/tests/service_master_email.h"
#include "config/files/file_associated.h"
#include "config/files/file_blocks.h"
#include "config/filesystem/file_system.h"

namespace service_status_reports_tests {

namespace fs = std::filesystem;
using service_master_email::CEmailRegistry;
using service_master_email::CTestMaster;
using service_master_email::g_sent;
using service_master_email::Sent;
using service_tests::AppTest;
using service_tests::CTestApp;
using Folder = CZIBVOKFileFolderAssociated;

// Takes the threads directly, since a failed request leaves its errors on the thread that handled
// it. Gives 0 when there is no record.
DWORD LastCode(const CVOKErrors& errors) {
  const CZIBVOKError* error = errors.GetLastErrorRecord();
  return error == nullptr ? 0 : error->GetCode();
}

// A missing file reads as empty, so a comparison with expected text fails for it too.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Both paths must name the same file: the bytes go through the host's path, the times through the
// Windows path. The times come last, after the temporary stream has closed, because writing would
// change them. The last-write time is 10:00 plus the given seconds.
void WriteFile(const fs::path& path, const std::string& bytes, const CString& windowsPath, int second) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
  CVOKFileSystem files;
  CZIBVOKFile file;
  file.SetFullPath(windowsPath);
  files.FileSetTimes(&file, CVOKTime(2024, 5, 1, 10, 0, second), CVOKTime(2024, 5, 1, 10, 0, 0));
}

// Without data the entry only states a name and times, as in a report of what one side holds. With
// data it also gets the offset and size of its bytes, and the offset is taken before they are
// appended: "plain" then "new text" gives 0 and 5, then 5 and 8.
CZIBVOKFileAssociated* AddFile(Folder& folder, const char16_t* name, int second, CVOKBinary* data = nullptr,
                               const std::string& bytes = std::string()) {
  auto* record = DYNAMIC_DOWNCAST(CZIBVOKFileAssociated, folder.GetFiles().AddNewAssociated());
  record->m_name = CVOKString(name);
  record->m_creationTime = CVOKTime(2024, 5, 1, 10, 0, 0);
  record->m_lastModified = CVOKTime(2024, 5, 1, 10, 0, second);
  if (data != nullptr) {
    record->m_extraData.SetValue(static_cast<DWORD>(data->GetSize()));
    record->m_size.SetValue(bytes.size());
    data->Append(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<INT_PTR>(bytes.size()));
  }
  return record;
}

// Every file name listed by the reports, with its report's type.
std::vector<std::string> Listed(CZIBVOKFileFolderReports* reports) {
  std::vector<std::string> out;
  for (INT i = 0; i < reports->GetSubBlockCount(); ++i) {
    auto* report = DYNAMIC_DOWNCAST(CZIBVOKFileFolderReport, reports->GetSubBlockAt(i));
    if (report == nullptr) continue;
    // Walks the folder tree with a list of open folders instead of recursion. The prefix is the
    // path so far with a closing slash and is empty for the root, so a file comes out as "5:0409
    // English/Framework Texts.txt".
    std::vector<std::pair<Folder*, std::string>> work{{&report->GetFileFolderData(), std::string()}};
    while (!work.empty()) {
      // Copies the pair, so the folder and its prefix stay valid after the entry is popped and
      // when new ones are pushed.
      auto [folder, prefix] = work.back();
      work.pop_back();
      for (INT f = 0; f < folder->GetFiles().GetCount(); ++f) {
        out.push_back(
            std::to_string(report->GetType()) + ":" + prefix +
            Folder::RecordName(DYNAMIC_DOWNCAST(CZIBVOKFileAssociated, folder->GetFiles().GetAt(f))).ToUtf8());
      }
      for (INT s = 0; s < folder->GetSubfolders().GetCount(); ++s) {
        auto* sub = DYNAMIC_DOWNCAST(Folder, folder->GetSubfolders().GetRecord(s));
        work.push_back({sub, prefix + Folder::RecordName(sub).ToUtf8() + "/"});
      }
    }
  }
  // Sorted so that the result does not depend on the order of the walk and can be compared with a
  // fixed list.
  std::sort(out.begin(), out.end());
  return out;
}

// What a handler sends is read from g_sent. That list is shared by the tests, so SetUp empties it
// before each one.
class ReportsTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    InstallResources();
    InstallOutlook(0x000A0000, 0);
    m_app = std::make_unique<CTestApp>(ProgramFolder());
    ASSERT_TRUE(m_app->Startup());
    m_registry = std::make_unique<CEmailRegistry>();
    g_sent.clear();
    ASSERT_TRUE(GetAppFolderPath(u"FolderPathExternal", m_external));
    m_externalPath = ToLinux(m_external);
    ASSERT_TRUE(GetAppFolderPath(u"FolderPathResources", m_resources));
  }
  void TearDown() override {
    // Taken down in the reverse order of SetUp, with the base fixture last.
    m_registry.reset();
    m_app.reset();
    AppTest::TearDown();
  }
  // Drops the first three characters, the drive with its colon and backslash, and puts the rest
  // below drive_c: C:\Settings\a.txt becomes Settings/a.txt there. The path must be absolute;
  // which drive it names is not looked at.
  fs::path ToLinux(const CString& windows) const {
    std::string rest = windows.Mid(3).ToUtf8();
    std::replace(rest.begin(), rest.end(), '\\', '/');
    return fs::path(m_root.Path()) / "drive_c" / rest;
  }

  std::unique_ptr<CTestApp> m_app;
  std::unique_ptr<CEmailRegistry> m_registry;
  CString m_external;
  CString m_resources;
  fs::path m_externalPath;
};

// The two sides are compared file by file. What is newer or found only at the service is asked
// for, and what only the master has is sent, each in a message of its own.
TEST_F(ReportsTest, TheMasterAsksForTheServicesNewerFilesAndSendsItsOwnWithTheirHashes) {
  CTestMaster master;
  CZPVOKCommunicationsProcessorThread* thread = nullptr;
  ASSERT_TRUE(master.Processor()->CreateThread(thread));
  // The status makes the service known to the master first; its list entry is looked at further
  // down. The record is static because the lambda returns a pointer to it.
  ASSERT_TRUE(thread->HandleRequest([] {
    static CZIBVOKCommunicationsInfoStatus status;
    status.SetInSenderUniqueKey(u"SVC1");
    status.SetInSenderInfoBlockID(13000059);
    return &status;
  }()));
  // Whatever the status made the master send must not count among the two messages expected below.
  g_sent.clear();

  // The master's external folder.
  WriteFile(m_externalPath / "master-only.txt", "from the master", m_external + u"master-only.txt", 10);
  // The service reports the same name with second 40, against 10 here, so its copy is the newer
  // one.
  WriteFile(m_externalPath / "both.txt", "older on the master", m_external + u"both.txt", 10);

  CZIBVOKCommunicationsInfoFileFolderReports record;
  record.SetInSenderUniqueKey(u"SVC1");
  record.SetInSenderInfoBlockID(13000059);
  record.SetInSenderDisplayName(u"Service one");
  // The object that is later found as 1300000000000001SVC1.dat; the file name ends in the sender's
  // key, which keeps the objects of different services apart.
  record.GetExtraData()->CreateSubBlock(RUNTIME_CLASS(CZIBVOKFileFolder), 1, CString(u"UniqueObjectProcessed"), -1);
  CZIBVOKFileFolderReport* external = record.GetReports()->AddReport();
  external->SetType(4);
  AddFile(external->GetFileFolderData(), u"service-only.txt", 20);
  AddFile(external->GetFileFolderData(), u"both.txt", 40);
  CZIBVOKFileFolderReport* resources = record.GetReports()->AddReport();
  // The report stays empty: the service claims to hold no resources, so those of the master count
  // as missing there and are sent.
  resources->SetType(5);

  ASSERT_TRUE(thread->HandleRequest(&record));
  // The service's processed object is kept in the external folder.
  EXPECT_TRUE(fs::exists(m_externalPath / "1300000000000001SVC1.dat"));
  // The list notes when the service's reports came.
  auto* entry = DYNAMIC_DOWNCAST(CZIBVOKCommunicationsInfoStatus, master.Processor()->GetServices().GetSubBlockAt(0));
  EXPECT_TRUE(entry->GetLastSynchronizationTime().IsValid());

  // The request for files goes out first and the master's own files second.
  ASSERT_EQ(g_sent.size(), 2u);
  auto* ask = DYNAMIC_DOWNCAST(CZIBVOKCommunicationsRequestFileFolderReportNewerFiles, g_sent[0].answer.get());
  ASSERT_NE(ask, nullptr);
  EXPECT_EQ(ask->GetEmailAttachmentSizeMaximum(), 0x500000u);
  EXPECT_EQ(Listed(ask->GetReports()), (std::vector<std::string>{"4:both.txt", "4:service-only.txt"}));

  auto* files = DYNAMIC_DOWNCAST(CZIBVOKCommunicationsInfoFileFolderReportFiles, g_sent[1].answer.get());
  ASSERT_NE(files, nullptr);
  const std::vector<std::string> sent = Listed(files->GetReports());
  // Looked up one by one instead of comparing the whole list, since the installed resources are in
  // it as well.
  EXPECT_NE(std::find(sent.begin(), sent.end(), "4:master-only.txt"), sent.end());
  // A file travels one way only: both.txt was asked for, so it is not sent.
  EXPECT_EQ(std::find(sent.begin(), sent.end(), "4:both.txt"), sent.end());
  EXPECT_NE(std::find(sent.begin(), sent.end(), "5:0409 English/Framework Texts.txt"), sent.end())
      << testing::PrintToString(sent);
  // The resources travel with their hashes.
  CVOKString text;
  ASSERT_TRUE(files->ReadNamedValue(u"FileManifest", &text));
  CVOKFileExchangeManifest manifest;
  ASSERT_TRUE(manifest.LoadFromText(text.GetCString().view()));
  const std::string resourceBytes = ReadAll(ToLinux(m_resources) / "0409 English" / "Framework Texts.txt");
  EXPECT_TRUE(manifest.Matches(5, u"0409 English\\Framework Texts.txt",
                               reinterpret_cast<const BYTE*>(resourceBytes.data()), resourceBytes.size()));
  // Shows that the match above rests on the bytes and not on type and path alone.
  EXPECT_FALSE(manifest.Matches(5, u"0409 English\\Framework Texts.txt", reinterpret_cast<const BYTE*>("x"), 1));
  // The total covers the files sent, not those asked for.
  EXPECT_EQ(thread->GetSummaryFilesTotal(), static_cast<INT>(sent.size()));
}

// The same record is handled twice. First it has no attached data and fails with 16000115; then it
// has the data but also a report of type 3, and fails with 16000128.
TEST_F(ReportsTest, AFilesRecordWithoutData_OrOfAnUnknownType_Fails) {
  CZPVOKCommunicationsProcessor processor;
  CZPVOKCommunicationsProcessorThread* thread = nullptr;
  ASSERT_TRUE(processor.CreateThread(thread));
  CZIBVOKCommunicationsInfoFileFolderReportFiles record;
  record.SetInSenderUniqueKey(u"MASTER");
  record.SetInSenderInfoBlockID(CZIBVOKServiceMaster::kClassID);
  CVOKBinary data;
  AddFile(record.GetReports()->AddReport()->GetFileFolderData(), u"one.txt", 10, &data, "one");
  DYNAMIC_DOWNCAST(CZIBVOKFileFolderReport, record.GetReports()->GetSubBlockAt(0))->SetType(4);
  EXPECT_FALSE(thread->HandleRequest(&record));
  EXPECT_EQ(LastCode(*thread), 16000115u);

  // The bytes of all the reports' files travel in one block named FileData.dat, under the item
  // Data; the entries point into it by offset and size.
  CVOKInfoBlock* attachment =
      record.GetExtraData()->CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 1, CString(u"FileData.dat"), -1);
  attachment->AddDataItemCopy(&data, CVOKString(u"Data"), 1);
  CZIBVOKFileFolderReport* third = record.GetReports()->AddReport();
  third->SetType(3);
  // The thread is used again, so the first failure must go before the code of the second is read.
  thread->ClearErrors();
  EXPECT_FALSE(thread->HandleRequest(&record));
  EXPECT_EQ(LastCode(*thread), 16000128u);
  // The report before it was written.
  EXPECT_EQ(ReadAll(m_externalPath / "one.txt"), "one");
}

TEST_F(ReportsTest, FilesThatReplaceTheSuitesOwnComeOnlyFromTheMasterAsItsManifestListsThem) {
  struct Case {
    const char* what;
    DWORD senderId;
    bool manifest;
    std::string resourceBytes;  // what the resource file holds after
    BOOL result;
  };
  const std::string original = "original text";
  const Case cases[] = {
      {"from the master", CZIBVOKServiceMaster::kClassID, true, "new text", TRUE},
      {"from a service", CZIBVOKService::kClassID, true, original, FALSE},
      {"without manifest", CZIBVOKServiceMaster::kClassID, false, original, FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Put back for every case, with second 5 against 30 in the record. By time alone the file
    // would be replaced, so it is the sender or the manifest that holds it back.
    WriteFile(ToLinux(m_resources) / "Extra.txt", original, m_resources + u"Extra.txt", 5);
    // A copy left by the case before would have the same time as the entry and its text would pass
    // the check below without a new write.
    fs::remove(m_externalPath / "plain.txt");
    CZPVOKCommunicationsProcessor processor;
    CZPVOKCommunicationsProcessorThread* thread = nullptr;
    ASSERT_TRUE(processor.CreateThread(thread));
    CZIBVOKCommunicationsInfoFileFolderReportFiles record;
    record.SetInSenderUniqueKey(u"SENDER");
    record.SetInSenderInfoBlockID(c.senderId);
    CVOKBinary data;
    // This report stands before the resources, so it is written also in the cases where the record
    // then fails.
    CZIBVOKFileFolderReport* plain = record.GetReports()->AddReport();
    plain->SetType(4);
    AddFile(plain->GetFileFolderData(), u"plain.txt", 10, &data, "plain");
    CZIBVOKFileFolderReport* resources = record.GetReports()->AddReport();
    resources->SetType(5);
    AddFile(resources->GetFileFolderData(), u"Extra.txt", 30, &data, "new text");
    record.GetExtraData()
        ->CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 1, CString(u"FileData.dat"), -1)
        ->AddDataItemCopy(&data, CVOKString(u"Data"), 1);
    if (c.manifest) {
      CVOKFileExchangeManifest manifest;
      // The 8 is the length of "new text". The case from a service carries this matching manifest
      // too and is still refused, so the sender is checked as well as the list.
      manifest.Add(5, u"Extra.txt", reinterpret_cast<const BYTE*>("new text"), 8);
      const CVOKString text(CString(manifest.SaveToText()));
      record.SetDataItemValue(CString(u"FileManifest"), &text);
    }
    EXPECT_EQ(thread->HandleRequest(&record), c.result);
    EXPECT_EQ(ReadAll(ToLinux(m_resources) / "Extra.txt"), c.resourceBytes);
    // Plain external files come from any known service.
    EXPECT_EQ(ReadAll(m_externalPath / "plain.txt"), "plain");
  }
}

// The same request is given twice to one thread, first without and then with a size limit.
TEST_F(ReportsTest, AServiceSendsTheFilesItIsAskedFor) {
  CZPVOKCommunicationsProcessor processor;
  CZPVOKCommunicationsProcessorThread* thread = nullptr;
  ASSERT_TRUE(processor.CreateThread(thread));
  CZIBVOKCommunicationsRequestFileFolderReportNewerFiles request;
  request.SetInSenderUniqueKey(u"MASTER");
  request.SetInSenderInfoBlockID(CZIBVOKServiceMaster::kClassID);
  CZIBVOKFileFolderReport* report = request.GetReports()->AddReport();
  report->SetType(4);
  AddFile(report->GetFileFolderData(), u"a.txt", 10);
  AddFile(report->GetFileFolderData(), u"b.txt", 10);
  // Without a size limit the request is refused.
  EXPECT_FALSE(thread->HandleRequest(&request));
  EXPECT_EQ(LastCode(*thread), 16000128u);
  EXPECT_TRUE(g_sent.empty());

  request.SetEmailAttachmentSizeMaximum(1000);
  thread->ClearErrors();
  ASSERT_TRUE(thread->HandleRequest(&request));
  ASSERT_EQ(g_sent.size(), 1u);
  auto* files = DYNAMIC_DOWNCAST(CZIBVOKCommunicationsInfoFileFolderReportFiles, g_sent[0].answer.get());
  ASSERT_NE(files, nullptr);
  // The answer carries the limit of the request on.
  EXPECT_EQ(files->GetEmailAttachmentSizeMaximum(), 1000u);
  // Counts the two files asked for, not the answers, of which there is one.
  EXPECT_EQ(thread->GetSummaryFilesTotal(), 2);
}

}  // namespace service_status_reports_tests
