// The master's handlers: status records entering its "Services" list, the
// removal and synchronisation requests, the known-sender rule, the
// comparison of a service's file-folder reports with the master's, and on a
// service the requests for newer files and the files received.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "infoblock/errors/error_record.h"
#include "infoblock/storage/config_road.h"
#include "service/app.h"
#include "service/communications/communications_peers.h"
#include "service/communications/communications_processor.h"
#include "service/communications/file_exchange.h"
#include "service/communications/service_master.h"
#include "service/communications/service_master_processor.h"
#include "service/communications/service_status.h"
#include "service/tests/app_fixture.h"
#include "service/tests/service_master_email.h"
#include "config/files/file_associated.h"
#include "config/filesystem/file_system.h"

namespace service_master_handlers_tests {

namespace fs = std::filesystem;
using service_master_email::CEmailRegistry;
using service_master_email::CTestMaster;
using service_master_email::g_sendFails;
using service_master_email::g_sent;
using service_master_email::g_unsent;
using service_master_email::Sent;
using service_tests::AppTest;
using service_tests::CTestApp;

// --- The master ------------------------------------------------------------------------------

DWORD LastCode(const CVOKErrors& errors) {
  // Gives 0 when nothing has been recorded, so a check against a nonzero code also fails if a
  // handler refused without leaving an error record.
  const CZIBVOKError* error = errors.GetLastErrorRecord();
  return error == nullptr ? 0 : error->GetCode();
}

// Builds a request as if a service had sent it. The key and the info block ID together identify
// the sender. Either may be passed empty or 0 to make a record without a usable sender. The caller
// owns the result, and the handlers only get a raw pointer to it.
template <class Record>
std::unique_ptr<Record> MakeRecord(const char16_t* key, DWORD senderId) {
  auto record = std::make_unique<Record>();
  record->SetInSenderUniqueKey(key);
  record->SetInSenderInfoBlockID(senderId);
  record->SetInSenderDisplayName(u"Service " + CString(key));
  return record;
}

// Each test drives one processor thread of a fresh master by calling HandleRequest directly, then
// checks three places: the list in memory, the file saved under the settings folder and the
// answers recorded in g_sent.
class MasterHandlersTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    InstallResources();
    InstallOutlook(0x000A0000, 0);
    m_app = std::make_unique<CTestApp>(ProgramFolder());
    ASSERT_TRUE(m_app->Startup());
    // Installed before any request is handled, because from here on the e-mail action IDs resolve
    // to the recording actions. It remembers the registry that was current at this point and puts
    // that one back when destroyed.
    m_registry = std::make_unique<CEmailRegistry>();
    g_sent.clear();
    g_sendFails = false;
    g_unsent = 0;
    m_master = std::make_unique<CTestMaster>();
    ASSERT_NE(m_master->Processor(), nullptr);
    // The thread comes back through the m_thread argument. The fixture keeps it as a plain pointer
    // and never deletes it.
    ASSERT_TRUE(m_master->Processor()->CreateThread(m_thread));
    ASSERT_NE(m_thread, nullptr);
  }
  // Undoes SetUp in reverse: the master goes while the recording registry is still installed, then
  // the registry restores its predecessor, and only then does the application go.
  void TearDown() override {
    m_master.reset();
    m_registry.reset();
    m_app.reset();
    AppTest::TearDown();
  }
  CZIBVOKCommunicationsProcessorMasterServicesExternal& List() { return m_master->Processor()->GetServices(); }
  std::string ListFile() {
    CVOKString folder;
    EXPECT_TRUE(List().GetConfigFolderPath(folder));
    EXPECT_EQ(folder.GetCString(), CString(u"C:\\Master\\Settings\\"));
    const fs::path settings = m_root.Path() + "/drive_c/Master/Settings";
    if (!fs::exists(settings)) return std::string();
    for (const auto& entry : fs::directory_iterator(settings)) return entry.path().string();
    return std::string();
  }
  // Sends one status record through the thread and returns the handler's result. The record dies
  // at the end of the call, so tests must look at the list or at the copies in g_sent.
  BOOL Status(const char16_t* key, DWORD id, DWORD state) {
    auto record = MakeRecord<CZIBVOKCommunicationsInfoStatus>(key, id);
    record->SetInStatus(state);
    return m_thread->HandleRequest(record.get());
  }
  // Reports state 0 for a service not yet listed, which also records an answer in g_sent. Tests
  // that count answers have to clear g_sent or allow for this one.
  void AddListed(const char16_t* key, DWORD id) { ASSERT_TRUE(Status(key, id, 0)); }

  std::unique_ptr<CTestApp> m_app;
  std::unique_ptr<CEmailRegistry> m_registry;
  std::unique_ptr<CTestMaster> m_master;
  // Valid only as long as m_master, whose processor created it.
  CZPVOKCommunicationsProcessorThread* m_thread = nullptr;
};

TEST_F(MasterHandlersTest, AStatusRecordEntersTheListOnceAndKeepsItsSynchronisationTime) {
  ASSERT_TRUE(Status(u"13000059SRV1svc", 13000059, 0));
  ASSERT_EQ(List().GetSubBlockCount(), 1);
  // A first report is answered by a request for the service's reports.
  ASSERT_EQ(g_sent.size(), 1u);
  EXPECT_EQ(g_sent[0].action, kVOKClassEmailResponse);
  EXPECT_TRUE(g_sent[0].answer->IsKindOf(RUNTIME_CLASS(CZIBVOKCommunicationsRequestFileFolderReports)));
  // The recorded request is a copy of the status record, so its sender shows which service the
  // answer was addressed to.
  EXPECT_EQ(DYNAMIC_DOWNCAST(CZIBVOKCommunicationsInfo, g_sent[0].request.get())->GetInSenderUniqueKey().GetCString(),
            CString(u"13000059SRV1svc"));
  const std::string file = ListFile();
  ASSERT_FALSE(file.empty());

  auto* entry = DYNAMIC_DOWNCAST(CZIBVOKCommunicationsInfoStatus, List().GetSubBlockAt(0));
  const CVOKTime synchronised(2024, 3, 1, 8, 0, 0);
  // Set directly on the listed entry through the returned reference. The incoming status record
  // carries no such time, so the value can survive the next report only if the handler carries it
  // over.
  entry->GetLastSynchronizationTime() = synchronised;
  // The same service (its key in other letter case) reports a pause: its
  // entry is replaced, the time kept, and nothing is sent.
  ASSERT_TRUE(Status(u"13000059srv1SVC", 13000059, 2));
  ASSERT_EQ(List().GetSubBlockCount(), 1);
  // Looked up again because the report replaced the entry, so the earlier pointer must not be used
  // any more.
  entry = DYNAMIC_DOWNCAST(CZIBVOKCommunicationsInfoStatus, List().GetSubBlockAt(0));
  EXPECT_EQ(entry->GetInStatus(), 2u);
  EXPECT_EQ(entry->GetLastSynchronizationTime().GetSecondsUntil(synchronised), 0);
  EXPECT_EQ(g_sent.size(), 1u);
  // Another class ID is another service.
  ASSERT_TRUE(Status(u"13000059SRV1svc", 23000110, 0));
  EXPECT_EQ(List().GetSubBlockCount(), 2);

  // The saved list reads back.
  CZIBVOKCommunicationsProcessorMasterServicesExternal read;
  // A second master has the same executable folder and therefore reads the file the first one
  // wrote. Finding both entries shows that the last addition was saved too.
  CTestMaster other;
  VOKConfigReadIfNeeded(other.Processor()->GetServices(), CString(), FALSE);
  EXPECT_EQ(other.Processor()->GetServices().GetSubBlockCount(), 2);
}

TEST_F(MasterHandlersTest, AStatusWithoutSenderIsRefusedAndLeavesTheListAlone) {
  AddListed(u"KeyA", 13000059);
  const std::string file = ListFile();
  const auto written = fs::last_write_time(file);
  struct Case {
    const char16_t* key;
    DWORD id;
  };
  // Each case leaves out one half of the sender's identity: first the key, then the ID.
  for (const Case& c : {Case{u"", 13000059}, Case{u"KeyB", 0}}) {
    // Clears the previous case's record, so the code read below can only come from this request.
    m_thread->ClearErrors();
    auto record = MakeRecord<CZIBVOKCommunicationsInfoStatus>(c.key, c.id);
    EXPECT_FALSE(m_thread->HandleRequest(record.get()));
    EXPECT_EQ(LastCode(*m_thread), 16000128u);
  }
  EXPECT_EQ(List().GetSubBlockCount(), 1);
  EXPECT_EQ(fs::last_write_time(file), written);
  m_thread->ClearErrors();
  // A null record is refused with a different code from a record that lacks its sender.
  EXPECT_FALSE(m_thread->HandleRequest(nullptr));
  EXPECT_EQ(LastCode(*m_thread), 16000115u);
}

TEST_F(MasterHandlersTest, ARemovalDropsEachNamedServiceOnceAndSavesOnlyWhenOneWent) {
  AddListed(u"KeyA", 13000059);
  AddListed(u"KeyB", 13000059);
  AddListed(u"KeyC", 23000110);
  const std::string file = ListFile();

  // None of the master's services: success, 0, the file untouched.
  {
    const auto written = fs::last_write_time(file);
    CZIBVOKServiceMasterRequestServicesRemove request;
    auto* entry = DYNAMIC_DOWNCAST(
        CZIBVOKCommunicationsInfo,
        request.GetServices()->CreateSubBlock(RUNTIME_CLASS(CZIBVOKCommunicationsInfo), 1, CString(), -1));
    entry->SetInSenderUniqueKey(u"KeyC");
    entry->SetInSenderInfoBlockID(13000059);  // listed under another ID
    ASSERT_TRUE(m_thread->HandleRequest(&request));
    // Starts at 99 so that the 0 expected below must have been read from the request.
    mDWORD total(99);
    ASSERT_TRUE(request.ReadNamedValue(u"ResultTotal", &total));
    EXPECT_EQ(total.GetValue(), 0u);
    EXPECT_FALSE(request.GetOutResultText().IsEmpty());
    EXPECT_EQ(fs::last_write_time(file), written);
  }
  CZIBVOKServiceMasterRequestServicesRemove request;
  // KeyA and keya name the same service, so the second finds nothing left to remove. KEYB matches
  // KeyB, and Unknown matches nothing, which makes a total of 2 for four entries.
  for (const char16_t* key : {u"KeyA", u"keya", u"KEYB", u"Unknown"}) {
    auto* entry = DYNAMIC_DOWNCAST(
        CZIBVOKCommunicationsInfo,
        request.GetServices()->CreateSubBlock(RUNTIME_CLASS(CZIBVOKCommunicationsInfo), 1, CString(), -1));
    entry->SetInSenderUniqueKey(key);
    entry->SetInSenderInfoBlockID(13000059);
  }
  ASSERT_TRUE(m_thread->HandleRequest(&request));
  mDWORD total;
  ASSERT_TRUE(request.ReadNamedValue(u"ResultTotal", &total));
  EXPECT_EQ(total.GetValue(), 2u);
  EXPECT_NE(request.GetOutResultText().GetCString().Find(u"2"), -1);
  ASSERT_EQ(List().GetSubBlockCount(), 1);
  // Reading the file through another master shows that the removal reached the disk and not just
  // the list in memory.
  CTestMaster reread;
  VOKConfigReadIfNeeded(reread.Processor()->GetServices(), CString(), FALSE);
  ASSERT_EQ(reread.Processor()->GetServices().GetSubBlockCount(), 1);
  EXPECT_EQ(DYNAMIC_DOWNCAST(CZIBVOKCommunicationsInfo, reread.Processor()->GetServices().GetSubBlockAt(0))
                ->GetInSenderUniqueKey()
                .GetCString(),
            CString(u"KeyC"));
}

TEST_F(MasterHandlersTest, ASynchronisationAsksEachNamedServiceAndStopsAtAFailedSend) {
  struct Case {
    int services;
    bool fails;
    BOOL result;
    DWORD total;  // ResultTotal; 99 when it must be missing
  };
  for (const Case& c : {Case{2, false, TRUE, 2}, Case{0, false, TRUE, 0}, Case{2, true, FALSE, 99}}) {
    SCOPED_TRACE(c.services);
    g_sent.clear();
    g_sendFails = c.fails;
    m_thread->ClearErrors();
    CZIBVOKServiceMasterRequestServicesSync request;
    for (int i = 0; i < c.services; ++i) {
      auto* entry = DYNAMIC_DOWNCAST(
          CZIBVOKCommunicationsInfo,
          request.GetServices()->CreateSubBlock(RUNTIME_CLASS(CZIBVOKCommunicationsInfo), 1, CString(), -1));
      entry->SetInSenderUniqueKey(i == 0 ? u"KeyA" : u"KeyB");
      entry->SetInSenderInfoBlockID(13000059);
    }
    EXPECT_EQ(m_thread->HandleRequest(&request), c.result);
    mDWORD total(99);
    // A failed run must leave no ResultTotal at all, while a run over no services still reports 0.
    EXPECT_EQ(request.HasDataItem(u"ResultTotal"), c.total != 99 ? TRUE : FALSE);
    if (c.total != 99) {
      ASSERT_TRUE(request.ReadNamedValue(u"ResultTotal", &total));
      EXPECT_EQ(total.GetValue(), c.total);
    }
    // While g_sendFails is set, the recording action fails before it stores anything, so a failed
    // send leaves g_sent empty.
    EXPECT_EQ(g_sent.size(), c.fails ? 0u : static_cast<size_t>(c.services));
    for (const Sent& sent : g_sent) {
      EXPECT_TRUE(sent.answer->IsKindOf(RUNTIME_CLASS(CZIBVOKCommunicationsRequestFileFolderReports)));
    }
  }
}

TEST_F(MasterHandlersTest, TheMasterObeysListedServicesAndTakesStatusFromAnyInstalledOne) {
  AddListed(u"KeyA", 13000059);
  struct Case {
    const char16_t* key;
    DWORD id;
    // Selects the record's class: a status record when true, a ping when false.
    bool status;
    BOOL accepted;
  };
  // With only KeyA under 13000059 listed, a ping passes for that key in either letter case, but
  // not under another ID or from KeyZ. A status record from the unlisted KeyZ passes, yet an empty
  // key is refused even for a status.
  const Case cases[] = {
      {u"KeyA", 13000059, false, TRUE},  {u"keya", 13000059, false, TRUE}, {u"KeyA", 23000110, false, FALSE},
      {u"KeyZ", 13000059, false, FALSE}, {u"KeyZ", 13000059, true, TRUE},  {u"", 13000059, true, FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(CString(c.key).ToUtf8());
    std::unique_ptr<CZIBVOKCommunicationsInfo> record;
    if (c.status) {
      record = MakeRecord<CZIBVOKCommunicationsInfoStatus>(c.key, c.id);
    } else {
      record = MakeRecord<CZIBVOKCommunicationsInfoPing>(c.key, c.id);
    }
    EXPECT_EQ(VOKMasterAcceptsSender(m_master->Processor(), *record), c.accepted);
    // The general sender check must give the same answer as the master's own rule when it is
    // handed the master's processor.
    EXPECT_EQ(VOKCommunicationsSenderKnown(*m_master->Processor(), *record), c.accepted);
  }
  // A block with no master above it knows nobody.
  CVOKInfoBlock alone;
  // The same key and ID as the first accepted case, so the refusal comes from the block asked and
  // not from the sender.
  auto record = MakeRecord<CZIBVOKCommunicationsInfoPing>(u"KeyA", 13000059);
  EXPECT_FALSE(VOKMasterAcceptsSender(&alone, *record));
}

}  // namespace service_master_handlers_tests
