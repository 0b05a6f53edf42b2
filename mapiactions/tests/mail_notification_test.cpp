// New-mail notifications on alice's Inbox: registered, delivered while the
// folder's rows are being walked, released, and never delivered to a
// notification block that is gone.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "core/containers/infoblock_lock.h"
#include "directory/objects/ad_object.h"
#include "infoblock/rules/action_process.h"
#include "mapi/notifications/mapi_notification.h"
#include "mapi/folders/mapi_folder.h"
#include "mapi/folders/mapi_folder_messages.h"
#include "mapi/stores/mapi_store_block.h"
#include "infoblock/rules/action_thread.h"
#include "platform/win32/threads.h"
#include "mapiactions/notifications/notification_actions.h"
#include "mapiactions/tests/mail_open_fixture.h"
#include "platform/win32/paths.h"

// Collects the entry IDs of the new messages handed to it.
class CTestNewMailProcess : public CVOKProcess {
  // AddNotification names this type by its runtime class, and SetUp creates one through
  // CreateSubBlock, so it must support dynamic creation.
  DECLARE_DYNCREATE(CTestNewMailProcess)

 public:
  // Accepts only a notification block whose message is a CTestOpenMessage, the class the fixture's
  // registry lists for messages, and only new mail; anything else fails and is not counted. The
  // lock is needed because the tests block in WaitFor on their own thread while this runs on
  // another.
  BOOL OnNotification(CVOKObject* object, DWORD kind) override {
    auto* block = DYNAMIC_DOWNCAST(CZIBVOKMapiNotificationMessage, object);
    auto* message = block != nullptr ? DYNAMIC_DOWNCAST(CTestOpenMessage, block->GetMessage()) : nullptr;
    if (message == nullptr || kind != fnevNewMail) return ErrorFail();
    std::lock_guard<std::mutex> hold(m_lock);
    // The bytes are copied with an explicit length: an entry ID is binary and may hold zeros, and
    // the message block is emptied once it has been handed on.
    m_arrived.emplace_back(reinterpret_cast<const char*>(message->m_entryId.GetData()),
                           static_cast<size_t>(message->m_entryId.GetSize()));
    m_changed.notify_all();
    return TRUE;
  }
  // Waits (at most a few seconds) until `count` messages arrived.
  size_t WaitFor(size_t count, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::unique_lock<std::mutex> hold(m_lock);
    // The predicate covers mail that arrived before the wait began as well as spurious wakeups.
    // Running out of time is no error: the caller gets the count so far, which also lets a test
    // show that nothing more came, as when WaitFor(2, 300 ms) returns 1.
    m_changed.wait_for(hold, limit, [&] { return m_arrived.size() >= count; });
    return m_arrived.size();
  }
  std::vector<std::string> Arrived() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_arrived;
  }

 private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::vector<std::string> m_arrived;
};

IMPLEMENT_DYNCREATE(CTestNewMailProcess, CVOKProcess)

namespace {

// The per-message step of a folder walk: mail is delivered while the first
// message is being processed, and the step waits until it is notified.
class CDeliverDuringWalk : public CVOKProcess {
 public:
  BOOL RunItem(CVOKInfoBlock*) override {
    // Only the first item delivers mail. The wait blocks the walking thread itself, so it can
    // succeed only if the notification comes in on another thread. A timeout leaves
    // notifiedDuringWalk false but still returns TRUE, so the walk goes on and the test reports
    // the failure.
    if (++walked == 1) {
      deliver();
      notifiedDuringWalk = waitForNotification();
    }
    return TRUE;
  }
  int walked = 0;
  bool notifiedDuringWalk = false;
  // Both functions must be set before the walk starts, since calling an empty std::function
  // throws.
  std::function<void()> deliver;
  std::function<bool()> waitForNotification;
};

using mail_open_test::Binary;

using platform::Held;

class MailNotificationTest : public MailOpenFixture {
 protected:
  void SetUp() override {
    MailOpenFixture::SetUp();
    // The log path C:\service.log lies in drive_c below the test's machine root, where ServiceLog
    // reads it back, so the folder must exist before anything is logged.
    std::filesystem::create_directories(m_root.Path() + "/drive_c");
    m_application.GetLog().SetPath(CString(u"C:\\service.log"));
    // A failed ASSERT inside OpenStoreBelow returns only from that helper; this wrapper ends SetUp
    // too, before m_store is used as a parent.
    ASSERT_NO_FATAL_FAILURE(OpenStoreBelow(m_session.get(), m_store, m_inbox));
    m_process = static_cast<CTestNewMailProcess*>(
        m_store->CreateSubBlock(RUNTIME_CLASS(CTestNewMailProcess), 0, CString(u"RealTime"), -1));
  }

  // The mailbox's store opened below the block, with its Inbox.
  template <class Parent>
  void OpenStoreBelow(Parent* parent, CZIBVOKMapiStore*& store, CTestOpenFolder*& inbox) {
    // Parent is a template parameter because the tests hang the store below either a session or a
    // mailbox block. Whatever the parent, the store is opened through the fixture's one logged-on
    // session.
    store = static_cast<CZIBVOKMapiStore*>(
        parent->CreateSubBlock(RUNTIME_CLASS(CZIBVOKMapiStore), 0, CString(u"Mailbox"), -1));
    IMsgStore* opened = nullptr;
    ASSERT_EQ(mail_open_test::TestSession()->OpenMsgStore(0, static_cast<ULONG>(m_storeId.size()),
                                                          reinterpret_cast<LPENTRYID>(m_storeId.data()), nullptr,
                                                          MDB_NO_DIALOG, &opened),
              S_OK);
    // Nothing here releases `opened` afterwards, and TearDown expects no live interfaces, so this
    // call is relied on to take over the reference.
    store->GetStoreInterface().QueryInterfaceFrom(opened, TRUE);
    inbox =
        static_cast<CTestOpenFolder*>(store->CreateSubBlock(RUNTIME_CLASS(CTestOpenFolder), 0, CString(u"Inbox"), -1));
    // The folder block gets its entry ID but no open interface; the ID is what a registration
    // needs, as the block without one in WhatCannotBeWatchedOrReleased shows.
    inbox->m_entryId = Binary(m_inboxId);
  }

  // Hangs the block below m_process, whose collected IDs the tests read, and names the process
  // class that is to receive the mail. Nothing is registered until a create action runs on the
  // block.
  CZIBVOKMapiNotificationMessage* AddNotification() {
    auto* block = static_cast<CZIBVOKMapiNotificationMessage*>(
        m_process->CreateSubBlock(RUNTIME_CLASS(CZIBVOKMapiNotificationMessage), 0, CString(), -1));
    block->SetProcessClass(RUNTIME_CLASS(CTestNewMailProcess));
    return block;
  }

  // A message delivered as a mail server delivers: written to tmp/, then
  // moved into new/.
  void Deliver(const std::string& uniqueName) {
    const std::string folder = platform::MailboxStoreFolder(u"MAIL01", u"alice");
    {
      // The inner scope closes the stream, and so flushes the text, before the rename; otherwise a
      // reader of new/ could meet a half-written message.
      std::ofstream out(folder + "/tmp/" + uniqueName);
      out << "From: Bob <bob@example.test>\r\nTo: alice@example.test\r\nSubject: " << uniqueName
          << "\r\nDate: Tue, 7 Jan 2025 10:00:00 +0000\r\n\r\nNew.\r\n";
    }
    ASSERT_EQ(std::rename((folder + "/tmp/" + uniqueName).c_str(), (folder + "/new/" + uniqueName).c_str()), 0);
  }

  static DWORD NewMailTotal(CZIBVOKMapiNotificationMessage& block) {
    mDWORD total;
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(block.ReadNamedValue(CString(u"NotificationsTotalNewMail"), &total));
    return total.GetValue();
  }

  // The service log's text (written as UTF-16), its ASCII characters.
  std::string ServiceLog() {
    std::ifstream in(m_root.Path() + "/drive_c/service.log", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string raw = bytes.str();
    std::string text;
    // Takes two bytes at a time, low byte first, and keeps the low one if the high one is zero: 4E
    // 00 gives "N", while a leading FF FE mark is dropped. An odd last byte is ignored. A log file
    // that does not exist yet reads as empty text.
    for (size_t i = 0; i + 1 < raw.size(); i += 2) {
      if (raw[i + 1] == 0 && raw[i] > 0) text += raw[i];
    }
    return text;
  }

  CZIBVOKMapiStore* m_store = nullptr;
  CTestOpenFolder* m_inbox = nullptr;
  CTestNewMailProcess* m_process = nullptr;
};

TEST_F(MailNotificationTest, NewMailArrivesWhileTheInboxIsWalked) {
  CZIBVOKMapiNotificationMessage* notification = AddNotification();
  EXPECT_EQ(NewMailTotal(*notification), 0u);
  CZAVOKMapiNotificationCreate create;
  ASSERT_TRUE(create.RunWithSourceAndDestination(m_inbox, notification)) << mail_open_test::Codes(create);
  ASSERT_EQ(notification->GetConnections().GetCount(), 1);
  EXPECT_EQ(notification->GetWatchedObject(), m_inbox);
  // The two spaces after "for" surround an empty name: this store hangs below a session, not below
  // a mailbox that could supply one.
  EXPECT_NE(ServiceLog().find("New e-mail notification registered for  (ID: " +
                              std::to_string(notification->GetConnections().GetAt(0)) + ")"),
            std::string::npos)
      << ServiceLog();

  // The walk: the Inbox's rows one at a time; mail arrives after the first.
  Held<IMAPIFolder> inbox;
  ULONG type = 0;
  auto* store = static_cast<IMsgStore*>(m_store->GetStoreInterface().GetTyped());
  ASSERT_EQ(store->OpenEntry(static_cast<ULONG>(m_inboxId.size()), reinterpret_cast<LPENTRYID>(m_inboxId.data()),
                             &IID_IMAPIFolder, MAPI_BEST_ACCESS, &type, reinterpret_cast<LPUNKNOWN*>(&inbox)),
            S_OK);
  Held<IMAPITable> table;
  // The table is opened before any delivery, so the row count checked after the loop shows whether
  // new mail disturbs a walk already under way.
  ASSERT_EQ(inbox->GetContentsTable(0, &table), S_OK);
  ULONG walked = 0;
  for (;;) {
    LPSRowSet rows = nullptr;
    ASSERT_EQ(table->QueryRows(1, 0, &rows), S_OK);
    // The count is read before the rows are freed, and the empty last set is freed too before the
    // loop ends, since TearDown expects every buffer to be released.
    const ULONG count = rows->cRows;
    FreeProws(rows);
    if (count == 0) break;
    // With two messages in the Inbox the queries return one row, one row, then none, so walked
    // ends at 2 although the folder holds three messages by then.
    if (++walked == 1) {
      Deliver("1736240000.V1I9M1.mx");
      ASSERT_EQ(m_process->WaitFor(1), 1u) << "notified while the walk runs";
    }
  }
  EXPECT_EQ(walked, 2u) << "the walk's table keeps the rows it started with";
  const std::vector<std::string> arrived = m_process->Arrived();
  ASSERT_EQ(arrived.size(), 1u);
  platform::EntryIdParts parts;
  // The ID collected by the process has to lead back to the delivered file: its unique name is the
  // file name given to Deliver.
  ASSERT_TRUE(platform::ParseEntryId(arrived[0].data(), static_cast<ULONG>(arrived[0].size()), &parts));
  EXPECT_EQ(parts.kind, platform::EntryKind::kMessage);
  EXPECT_EQ(parts.unique_name, "1736240000.V1I9M1.mx");
  EXPECT_EQ(NewMailTotal(*notification), 1u);
  // The message block stands for the new message only while it is handed on:
  // once the block is free again, it is empty.
  {
    // WaitFor can return while OnNotification is still finishing on the other thread. Taking the
    // busy flag waits for that hand-over to end, so the check sees the emptied block and not one
    // in use.
    CVOKInfoBlockLock busy(notification->GetBusyFlag());
    EXPECT_EQ(static_cast<CTestOpenMessage*>(notification->GetMessage())->m_entryId.GetSize(), 0);
  }

  // Two registrations, one release ends both; the count stays.
  ASSERT_TRUE(create.RunWithSourceAndDestination(m_inbox, notification)) << mail_open_test::Codes(create);
  // A second registration on the same block is added to the first, with a connection ID of its
  // own, instead of replacing it.
  ASSERT_EQ(notification->GetConnections().GetCount(), 2);
  EXPECT_NE(notification->GetConnections().GetAt(0), notification->GetConnections().GetAt(1));
  CZAVOKMapiNotificationRelease release;
  ASSERT_TRUE(release.Execute(notification)) << mail_open_test::Codes(release);
  EXPECT_EQ(notification->GetConnections().GetCount(), 0);
  EXPECT_EQ(notification->GetWatchedObject(), nullptr);
  Deliver("1736240001.V1I9M2.mx");
  // The process keeps what it has collected, so the first message still counts. Asking for two
  // makes the call wait the full 300 ms, and the result of 1 means the second delivery went
  // unnoticed.
  EXPECT_EQ(m_process->WaitFor(2, std::chrono::milliseconds(300)), 1u) << "released: nothing more arrives";
  EXPECT_EQ(NewMailTotal(*notification), 1u);
  // Nothing left to release.
  EXPECT_TRUE(release.Execute(notification)) << mail_open_test::Codes(release);
}

TEST_F(MailNotificationTest, NewMailArrivesWhileTheFolderMessagesAreWalked) {
  CZIBVOKThreadInfo thread;
  // The flag remembers whether this test registered the thread, so that the end of the test
  // unregisters only its own entry. `thread` is a local and must not stay registered after it is
  // gone.
  const bool registered = GetCurrentThreadInfo() == nullptr;
  if (registered) {
    ASSERT_TRUE(VOKRegisterThreadInfo(GetCurrentThreadId(), &thread));
  }
  auto* folder = static_cast<CZIBVOKMapiFolder*>(
      m_store->CreateSubBlock(RUNTIME_CLASS(CZIBVOKMapiFolder), 0, CString(u"Walked"), -1));
  // The entry ID is enough for the registration below; the folder's interface is put in place only
  // afterwards, ahead of the walk.
  folder->GetEntryID() = Binary(m_inboxId);
  CZIBVOKMapiNotificationMessage* notification = AddNotification();
  CZAVOKMapiNotificationCreate create;
  ASSERT_TRUE(create.RunWithSourceAndDestination(folder, notification)) << mail_open_test::Codes(create);

  ULONG type = 0;
  LPUNKNOWN opened = nullptr;
  auto* store = static_cast<IMsgStore*>(m_store->GetStoreInterface().GetTyped());
  // No interface ID is passed, so the store returns the object's default interface as an IUnknown,
  // from which the folder block then queries the one it holds.
  ASSERT_EQ(store->OpenEntry(static_cast<ULONG>(m_inboxId.size()), reinterpret_cast<LPENTRYID>(m_inboxId.data()),
                             nullptr, MAPI_BEST_ACCESS, &type, &opened),
            S_OK);
  folder->GetFolderInterface().QueryInterfaceFrom(opened, TRUE);
  CZPVOKMapiFolderMessages walk;
  CDeliverDuringWalk perMessage;
  perMessage.deliver = [&] { Deliver("1736240003.V1I9M4.mx"); };
  perMessage.waitForNotification = [&] { return m_process->WaitFor(1) == 1; };
  // perMessage is a local whose results are read after the walk, so it has to remain the test's
  // own object.
  walk.SetMessageProcess(&perMessage, FALSE);
  EXPECT_TRUE(walk.RunProcess(folder)) << mail_open_test::Codes(walk);
  // The message delivered during the first step is not walked: the two original messages are the
  // only items.
  EXPECT_EQ(perMessage.walked, 2);
  EXPECT_TRUE(perMessage.notifiedDuringWalk);
  EXPECT_EQ(NewMailTotal(*notification), 1u);
  CZAVOKMapiNotificationRelease release;
  EXPECT_TRUE(release.Execute(notification)) << mail_open_test::Codes(release);
  if (registered) VOKUnregisterThreadInfo(GetCurrentThreadId());
}

TEST_F(MailNotificationTest, WhatCannotBeWatchedOrReleased) {
  CZIBVOKMapiNotificationMessage* notification = AddNotification();
  // No entry ID: nothing registered, nothing logged.
  CTestOpenFolder* unnamed = static_cast<CTestOpenFolder*>(
      m_store->CreateSubBlock(RUNTIME_CLASS(CTestOpenFolder), 0, CString(u"Unnamed"), -1));
  CZAVOKMapiNotificationCreate create;
  EXPECT_FALSE(create.RunWithSourceAndDestination(unnamed, notification));
  // Each refusal in this test is expected under this same code, so the code alone does not tell
  // which check refused.
  EXPECT_TRUE(create.HasErrorCode(16000115));
  EXPECT_EQ(notification->GetConnections().GetCount(), 0);
  EXPECT_EQ(notification->GetWatchedObject(), nullptr);
  EXPECT_EQ(ServiceLog().find("New e-mail notification"), std::string::npos);
  // Wrong kinds.
  CZAVOKMapiNotificationCreate wrong;
  // The roles are swapped here: the notification block is given as the source and the folder as
  // the destination.
  EXPECT_FALSE(wrong.RunWithSourceAndDestination(notification, m_inbox));
  EXPECT_TRUE(wrong.HasErrorCode(16000115));
  CZAVOKMapiNotificationRelease releaseWrong;
  EXPECT_FALSE(releaseWrong.Execute(m_inbox));
  EXPECT_TRUE(releaseWrong.HasErrorCode(16000115));

  // A store that is no longer open: the registrations stay.
  ASSERT_TRUE(create.RunWithSourceAndDestination(m_inbox, notification)) << mail_open_test::Codes(create);
  // Dropping the store's interface leaves the blocks and the connection list in place, so the
  // release finds a registration but no store to end it through.
  m_store->GetStoreInterface().Clear();
  CZAVOKMapiNotificationRelease release;
  EXPECT_FALSE(release.Execute(notification));
  EXPECT_TRUE(release.HasErrorCode(16000115));
  EXPECT_EQ(notification->GetConnections().GetCount(), 1);
  // A fresh action is used because `create` has already failed once above; the code found here can
  // come only from this run.
  CZAVOKMapiNotificationCreate closed;
  EXPECT_FALSE(closed.RunWithSourceAndDestination(m_inbox, notification));
  EXPECT_TRUE(closed.HasErrorCode(16000115));
}

// The real-time service opens each mailbox it watches through its own mail
// session: the mailbox's store hangs below the mailbox, not below a session,
// and the registration's line names the mailbox.
TEST_F(MailNotificationTest, ARegistrationForAMailboxOpenedThroughTheServicesSessionNamesTheMailbox) {
  CZIBVOKADUser mailbox;
  mailbox.GetDisplayNameItem() = CString(u"Alice Example");
  CZIBVOKMapiStore* store = nullptr;
  CTestOpenFolder* inbox = nullptr;
  // Local pointers keep m_store and m_inbox from SetUp untouched, so two store blocks for the same
  // mailbox are open during this test.
  ASSERT_NO_FATAL_FAILURE(OpenStoreBelow(&mailbox, store, inbox));
  auto* notification = static_cast<CZIBVOKMapiNotificationMessage*>(
      inbox->CreateSubBlock(RUNTIME_CLASS(CZIBVOKMapiNotificationMessage), 0, CString(), -1));
  notification->SetProcessClass(RUNTIME_CLASS(CTestNewMailProcess));
  CZAVOKMapiNotificationCreate create;
  ASSERT_TRUE(create.RunWithSourceAndDestination(inbox, notification)) << mail_open_test::Codes(create);
  ASSERT_EQ(notification->GetConnections().GetCount(), 1);
  // Same line as for the store below a session, but with the mailbox's display name where that one
  // has nothing.
  EXPECT_NE(ServiceLog().find("New e-mail notification registered for Alice Example (ID: " +
                              std::to_string(notification->GetConnections().GetAt(0)) + ")"),
            std::string::npos)
      << ServiceLog();
  CZAVOKMapiNotificationRelease release;
  EXPECT_TRUE(release.Execute(notification)) << mail_open_test::Codes(release);
}

TEST_F(MailNotificationTest, MailForABlockThatIsGoneReachesNothing) {
  CZIBVOKMapiNotificationMessage* notification = AddNotification();
  CZAVOKMapiNotificationCreate create;
  ASSERT_TRUE(create.RunWithSourceAndDestination(m_inbox, notification)) << mail_open_test::Codes(create);
  // The block goes without a release: it ends its registration itself.
  ASSERT_TRUE(m_process->RemoveSubBlock(notification));
  Deliver("1736240002.V1I9M3.mx");
  // m_process outlives the removed block and could still collect a stray notification, so a count
  // of 0 after the full wait is meaningful. The `notification` pointer must not be used after the
  // removal.
  EXPECT_EQ(m_process->WaitFor(1, std::chrono::milliseconds(300)), 0u);
}

}  // namespace
