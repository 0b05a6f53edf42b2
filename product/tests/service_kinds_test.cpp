// The product's service kinds (their child processes, executables, servers
// and masters), the lists of masters, and the assignments processors and
// threads that the schedulers run.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "directory/exchange/exchange_blocks.h"
#include "infoblock/errors/error_record.h"
#include "mapi/folders/mapi_folder.h"
#include "mapi/objects/mapi_session_block.h"
#include "product/assignments/assignments_processors.h"
#include "product/assignments/assignments_realtime.h"
#include "product/services/service_kinds.h"
#include "product/tests/product_fixture.h"
#include "service/communications/communications_processor.h"
#include "service/communications/service_master_processor.h"
#include "service/install/install_settings.h"
#include "system/files/pst_files.h"

namespace service_kinds_tests {

using product_test::ProductFixture;

// No service is installed or started in these tests: they build the services, processors and
// threads in memory and call their methods directly.
class ServiceKindsTest : public ProductFixture {};

// Lists the exact class of each child in its place, so a comparison fails on a wrong order as well
// as on a wrong class.
std::vector<const CRuntimeClass*> ChildClasses(const CZIBVOKService& service) {
  std::vector<const CRuntimeClass*> classes;
  for (INT i = 0; i < service.GetChildProcesses().GetCount(); ++i) {
    classes.push_back(static_cast<CVOKInfoBlock*>(service.GetChildProcesses().GetAt(i))->GetRuntimeClass());
  }
  return classes;
}

// Gives 0 when no error was recorded, so a missing error fails the comparison with the expected
// code instead of dereferencing null. Earlier errors in the list are not looked at.
DWORD LastCode(const CVOKErrors& errors) {
  const CZIBVOKError* error = errors.GetLastErrorRecord();
  return error == nullptr ? 0 : error->GetCode();
}

TEST_F(ServiceKindsTest, EachKindRunsItsProcessorsForItsServerAndRegistersWithItsMaster) {
  struct Kind {
    const CRuntimeClass* service;
    std::vector<const CRuntimeClass*> children;
    const char* executable;
    DWORD server;
    DWORD master;
    // One column serves two checks, because the mailbox and Exchange permissions are expected to
    // agree for each kind.
    BOOL permissionsMailboxes;
  };
  // A server of 0 marks the two masters, which process no server. The four other services name
  // 23000110 as their master, the administration master names 23000107, and the enterprise master
  // has 0, with none above it.
  const Kind kinds[] = {
      {RUNTIME_CLASS(CZIBQJServiceSchedulerPST),
       {RUNTIME_CLASS(CZPVOKCommunicationsProcessor), RUNTIME_CLASS(CZPQJAssignmentsProcessorPST)},
       "QKSchedulerPST.exe",
       23000009,
       23000110,
       FALSE},
      {RUNTIME_CLASS(CZIBQJServiceSchedulerMailbox),
       {RUNTIME_CLASS(CZPVOKCommunicationsProcessor), RUNTIME_CLASS(CZPQJAssignmentsProcessorMailbox)},
       "QKSchedulerMailbox.exe",
       23000006,
       23000110,
       TRUE},
      {RUNTIME_CLASS(CZIBQJServiceSchedulerPublicFolder),
       {RUNTIME_CLASS(CZPVOKCommunicationsProcessor), RUNTIME_CLASS(CZPQJAssignmentsProcessorPublicFolder)},
       "QKSchedulerPublicFolder.exe",
       23000006,
       23000110,
       FALSE},
      {RUNTIME_CLASS(CZIBQJServiceRealTimeMailbox),
       {RUNTIME_CLASS(CZPVOKCommunicationsProcessor), RUNTIME_CLASS(CZPQJAssignmentsProcessorMailboxRealTime)},
       "QKRealTimeMailbox.exe",
       23000006,
       23000110,
       TRUE},
      {RUNTIME_CLASS(CZIBQJServiceAdminMaster),
       {RUNTIME_CLASS(CZPVOKCommunicationsProcessorMaster)},
       "QKAdminMaster.exe",
       0,
       23000107,
       FALSE},
      {RUNTIME_CLASS(CZIBQJServiceEnterprise),
       {RUNTIME_CLASS(CZPVOKCommunicationsProcessorMaster)},
       "QKEnterpriseMaster.exe",
       0,
       0,
       FALSE},
  };
  for (const Kind& kind : kinds) {
    // All kinds share the same checks, so the class name is added to a failure to tell which row
    // it came from.
    SCOPED_TRACE(kind.service->m_lpszClassName);
    // CreateObject returns a new object that the caller owns; the unique_ptr deletes it at the end
    // of the pass, and service only borrows it.
    std::unique_ptr<CObject> made(kind.service->CreateObject());
    auto* service = DYNAMIC_DOWNCAST(CZIBVOKService, made.get());
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(ChildClasses(*service), kind.children);
    EXPECT_EQ(service->GetExecutableFilename().GetCString().ToUtf8(), kind.executable);
    EXPECT_EQ(service->GetServerProcessedID(), kind.server);
    EXPECT_EQ(service->GetMasterClassID(), kind.master);
    EXPECT_EQ(service->GetInstallSettings()->GetPermissionsMailboxes(), kind.permissionsMailboxes);
    EXPECT_EQ(service->GetInstallSettings()->GetPermissionsExchange(), kind.permissionsMailboxes);
  }
}

TEST_F(ServiceKindsTest, TheAdministrationMasterNamesTheEnterpriseMasterAndProcessesItsGroup) {
  CZIBQJServiceAdminMaster master(CZIBQJServiceAdminMaster::kClassID,
                                  RUNTIME_CLASS(CZPVOKCommunicationsProcessorMaster));
  CVOKString text;
  ASSERT_TRUE(master.GetProcessedObjectText(text));
  // The text is the class ID that the table above expects as this service's master.
  EXPECT_EQ(text.GetCString().ToUtf8(), "23000107");
  // Starts as null, so the comparison shows that the call filled it with the master's own group
  // object and not with another of the same class.
  CVOKInfoBlock* processed = nullptr;
  ASSERT_TRUE(master.GetProcessedObject(processed));
  EXPECT_EQ(processed, static_cast<CVOKInfoBlock*>(master.GetAdminGroup()));

  CZIBQJServicesMaster masters;
  ASSERT_NE(masters.GetEnterprise(), nullptr);
  ASSERT_NE(masters.GetAdminMasters(), nullptr);
  EXPECT_EQ(masters.GetAdminMasters()->GetSubBlockClass(), RUNTIME_CLASS(CZIBQJServiceAdminMaster));

  // Installing a master is not a thing to edit.
  CZPQJServiceMasterInstall install;
  EXPECT_FALSE(install.Display(nullptr));
}

TEST_F(ServiceKindsTest, EachProcessorFindsTheAssignmentsOfItsKindUnderItsServer) {
  struct Kind {
    const CRuntimeClass* processor;
    const char* lookup;
    const CRuntimeClass* object;
    // The defaults describe a scheduled processor whose threads are watched; only the real-time
    // row has to state other values.
    DWORD scheduleType = CZPVOKAssignmentsProcessor::kProcessScheduled;
    BOOL watch = TRUE;
  };
  // Each lookup climbs to a server and goes down by class ID: one step for archive files, two for
  // Exchange, where the mailboxes or public folders lie between. The scheduled and real-time
  // mailbox processors share one lookup, so they work from the same assignments and differ in
  // schedule type and watching.
  const Kind kinds[] = {
      {RUNTIME_CLASS(CZPQJAssignmentsProcessorPST), "Parent!Class=23000009.23000116", RUNTIME_CLASS(CZIBVOKPSTFile)},
      {RUNTIME_CLASS(CZPQJAssignmentsProcessorPublicFolder), "Parent!Class=ExchangeServer.23000012.23000120",
       RUNTIME_CLASS(CZIBVOKMapiPublicFolder)},
      {RUNTIME_CLASS(CZPQJAssignmentsProcessorMailbox), "Parent!Class=ExchangeServer.23000011.23000117",
       RUNTIME_CLASS(CZIBVOKExchangeMailbox)},
      {RUNTIME_CLASS(CZPQJAssignmentsProcessorMailboxRealTime), "Parent!Class=ExchangeServer.23000011.23000117",
       RUNTIME_CLASS(CZIBVOKExchangeMailbox), CZPVOKAssignmentsProcessor::kProcessRealTime, FALSE},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.processor->m_lpszClassName);
    std::unique_ptr<CObject> made(kind.processor->CreateObject());
    auto* processor = DYNAMIC_DOWNCAST(CZPVOKAssignmentsProcessor, made.get());
    ASSERT_NE(processor, nullptr);
    CVOKString lookup;
    ASSERT_TRUE(processor->GetLookupRedirect().SaveToText(lookup));
    EXPECT_EQ(lookup.GetCString().ToUtf8(), kind.lookup);
    EXPECT_EQ(processor->GetObjectClass(), kind.object);
    EXPECT_EQ(processor->GetProcessScheduleType(), kind.scheduleType);
    EXPECT_EQ(processor->GetWatchThreads(), kind.watch);
  }
}

// A thread carrying one assignment over archive files, whose record of the
// object is the test's.
struct ThreadWithAssignment {
  // The fatal gtest checks cannot be used in a constructor, so a failed creation leaves copy null
  // and the test has to check it before use.
  ThreadWithAssignment() {
    copy = DYNAMIC_DOWNCAST(CZPVOKAssignment, thread.GetThreadAssignments().CreateSubBlock(
                                                  RUNTIME_CLASS(CZPVOKAssignmentPSTFiles), 0, CString(), -1));
    if (copy == nullptr) return;
    // Interval logs are switched off and the record is set by hand, so a test can read the
    // object's status without an interval log.
    copy->SetWriteIntervalLogs(FALSE);
    copy->SetCurrentRecord(&record);
  }
  CZPQJAssignmentsProcessorThreadPST thread;
  CVOKInfoBlockAssociatedProcessing record;
  // Points to the assignment created in the thread's own list; it is not deleted here.
  CZPVOKAssignment* copy = nullptr;
};

// The error code is the same in all these cases, so the record's status tells how far the thread
// came: an object of the wrong kind is refused before it is begun, a wrong number of sessions only
// afterwards.
TEST_F(ServiceKindsTest, AThreadRefusesAnObjectOfAnotherKindOrWithoutOneMailSession) {
  {
    ThreadWithAssignment pst;
    ASSERT_NE(pst.copy, nullptr);
    CZIBVOKExchangeMailbox mailbox;
    EXPECT_FALSE(pst.thread.RunProcess(&mailbox));
    EXPECT_EQ(LastCode(pst.thread), 16000115u);
    EXPECT_EQ(pst.record.m_status.GetValue(), CZPVOKAssignment::kObjectNotProcessed) << "not begun";
  }
  // The counts 0 and 2 lie on either side of the one session required. Each pass builds a new
  // thread and record, so no status or error carries over from the pass before.
  for (int sessions : {0, 2}) {
    SCOPED_TRACE(sessions);
    ThreadWithAssignment pst;
    CZIBVOKPSTFile file;
    for (int i = 0; i < sessions; ++i) {
      file.CreateSubBlock(RUNTIME_CLASS(CZIBVOKMapiSession), 0, CString(i == 0 ? u"One" : u"Two"), -1);
    }
    EXPECT_FALSE(pst.thread.RunProcess(&file));
    EXPECT_EQ(LastCode(pst.thread), 16000115u);
    // Begun and not ended: the processor records the object as failed.
    EXPECT_EQ(pst.record.m_status.GetValue(), CZPVOKAssignment::kObjectStarted);
  }

  // A thread without assignments has nothing to begin.
  CZPQJAssignmentsProcessorThreadPST empty;
  CZIBVOKPSTFile file;
  EXPECT_FALSE(empty.RunProcess(&file));
  EXPECT_EQ(LastCode(empty), 16000115u);

  CZPQJAssignmentsProcessorThreadPublicFolder folderThread;
  CZIBVOKMapiFolder plainFolder;
  EXPECT_FALSE(folderThread.RunProcess(&plainFolder)) << "a public folder is required";
  EXPECT_EQ(LastCode(folderThread), 16000115u);
  // Called directly, without RunProcess in front, to show that this step itself turns down a null
  // folder.
  EXPECT_FALSE(folderThread.ProcessFolder(nullptr));
}

TEST_F(ServiceKindsTest, AMessageWithoutEntryIDIsSkippedWithAnError) {
  CZPQJAssignmentsProcessorThreadMailbox thread;
  EXPECT_FALSE(thread.RunItem(nullptr));
  EXPECT_EQ(LastCode(thread), 16000115u);
  CZIBVOKMapiMessage message;
  // Both calls end in the same code, so the first error is cleared; otherwise it could pass for
  // the second.
  thread.ClearErrors();
  EXPECT_FALSE(thread.RunItem(&message));
  EXPECT_EQ(LastCode(thread), 16000115u);
  // The thread's own message member is still without an entry ID, so the refused item left nothing
  // behind in it.
  EXPECT_TRUE(thread.GetMessageMember().GetEntryID().IsEmpty());
}

}  // namespace service_kinds_tests
