// Request e-mails over the fixture Maildirs: a service and its master share
// one mail host (and, in this one process, the application's session, logged
// on to user001's mailbox by profile). What one sends is delivered into the
// Inbox, and each takes from it only what is addressed to it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "core/containers/infoblock_lock.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/rules/action_thread.h"
#include "infoblock/rules/block_rules.h"
#include "mapi/messages/email_addresses.h"
#include "mapi/messages/mapi_mail_user.h"
#include "mapi/objects/mapi_session_block.h"
#include "mapiactions/requests/request_emails.h"
#include "mapiactions/tests/mapi_store_fixture.h"
#include "platform/mapi/store/store_backend.h"
#include "platform/win32/clock.h"
#include "service/communications/communications_files.h"
#include "service/communications/communications_info.h"
#include "service/communications/communications_key.h"
#include "service/communications/communications_processor.h"
#include "service/communications/communications_request.h"
#include "service/communications/service_master.h"
#include "service/install/master_name.h"
#include "service/communications/service_master_processor.h"
#include "service/communications/service_master_requests.h"
#include "service/seams.h"
#include "service/service_block.h"
#include "service/service_host.h"
#include "service/service_process.h"
#include "config/files/file_associated.h"
#include "testsupport/mime_text.h"
#include "infoblock/block/block_values.h"

namespace request_email_test {

namespace fs = std::filesystem;

// The records the service's threads were handed, copied.
std::vector<std::unique_ptr<CZIBVOKCommunicationsInfo>>& Handled() {
  // A static inside the function is built on first use and outlives each fixture, so the fixture
  // clears it both before and after a test. The vector owns the copies.
  static std::vector<std::unique_ptr<CZIBVOKCommunicationsInfo>> records;
  return records;
}

// A service thread that keeps a copy of each record it handles.
class CKeepingThread : public CZPVOKCommunicationsProcessorThread {
  // The processor is given this class by its runtime class and creates the threads itself, which
  // needs dynamic creation.
  DECLARE_DYNCREATE(CKeepingThread)

 public:
  BOOL HandleRequest(CZIBVOKCommunicationsInfo* record) override {
    // The copy is made from the record's own runtime class, not the base class. A file report
    // therefore stays a file report, and tests can downcast it and read its own fields after the
    // original is gone.
    std::unique_ptr<CZIBVOKCommunicationsInfo> copy(
        DYNAMIC_DOWNCAST(CZIBVOKCommunicationsInfo, record->GetRuntimeClass()->CreateObject()));
    copy->CopyFrom(record, TRUE, TRUE);
    Handled().push_back(std::move(copy));
    return TRUE;
  }
};
IMPLEMENT_DYNCREATE(CKeepingThread, CZPVOKCommunicationsProcessorThread)

// The directory's current server and user: the parts of a service's key.
class CZIBVOKADServerCurrent : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKADServerCurrent)

 public:
  // The member's initialiser has run before this body, so the item registered under "DisplayName"
  // already holds SRV1. The item refers to the member, which lives as long as the block.
  CZIBVOKADServerCurrent() { AddDataItem(&m_name, CVOKString(u"DisplayName"), 0); }
  CVOKString m_name{CString(u"SRV1")};
};
IMPLEMENT_DYNCREATE(CZIBVOKADServerCurrent, CVOKInfoBlock)

class CZIBVOKADUserCurrent : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKADUserCurrent)

 public:
  // Registered by name in the same way, with "svc" as the account.
  CZIBVOKADUserCurrent() { AddDataItem(&m_account, CVOKString(u"sAMAccountName"), 0); }
  CVOKString m_account{CString(u"svc")};
};
IMPLEMENT_DYNCREATE(CZIBVOKADUserCurrent, CVOKInfoBlock)

const CRuntimeClass* const* TestClassRecords(size_t* count) {
  // The array is static because its address is handed to the registration code and must stay valid
  // after the call.
  static const CRuntimeClass* const records[] = {RUNTIME_CLASS(CZIBVOKADServerCurrent),
                                                 RUNTIME_CLASS(CZIBVOKADUserCurrent)};
  // The count is optional: a caller that passes null gets the array alone.
  if (count != nullptr) *count = std::size(records);
  return records;
}

// Makes itself the global service for as long as it lives. The fixture declares it before the
// master and the service, so it is there before they are built and goes after they are destroyed.
class CTestHost : public CVOKService {
 public:
  CTestHost() {
    SetServiceInfoBlockClass(RUNTIME_CLASS(CZIBVOKService));
    SetGlobalService(this);
  }
  ~CTestHost() override { SetGlobalService(nullptr); }
};

std::string Utf8(const CString& text) { return text.ToUtf8(); }

using platform_test::Base64;

// Plain decimal without padding. The class numbers used in subjects have 8 digits of their own,
// which the subject checks below depend on.
std::string Digits(DWORD value) { return std::to_string(value); }

// Fixture that puts a master and a service in one process, sharing one mailbox, one session and
// one sealing key. Tests send from one side, then poll each side's email processor by hand, so
// they decide who looks at the Inbox and when. What the service accepts ends up in Handled().
class RequestEmailTest : public mapi_store_test::MapiStoreFixture {
 protected:
  void SetUp() override {
    MapiStoreFixture::SetUp();
    // The stand-ins of the directory's current objects come first.
    static constexpr VOKClassRecordList kLibraries[] = {
        &TestClassRecords,      &InfoBlockClassRecords, &ConfigClassRecords,
        &SystemClassRecords,    &EngineClassRecords,    &ServiceClassRecords,
        &DirectoryClassRecords, &MapiClassRecords,      &MapiActionsClassRecords,
    };
    RegisterAllClasses(kLibraries);
    ASSERT_TRUE(m_application.GetAppWideObjects().Initialize());
    // The current thread is registered with a member of this fixture, so TearDown has to
    // unregister it before that member is destroyed.
    VOKRegisterThreadInfo(GetCurrentThreadId(), &m_threadInfo);
    m_app.SetText(CZAVOKCommunicationsRequestEmailSend::kTextBody, u"A request between services.");
    for (const auto& entry : fs::directory_iterator(fs::path(m_root.Path()) / "mail")) {
      // The server is the folder that holds a user001 mailbox. Its name goes into both the profile
      // and the address the two sides write to.
      if (fs::is_directory(entry.path() / "user001")) m_server = CString::FromUtf8(entry.path().filename().string());
    }
    ASSERT_FALSE(m_server.IsEmpty());
    m_address = CString(u"user001@") + m_server;
    MakeMailboxProfile(u"Steward", u"user001", std::u16string(m_server.view()));
    // Both processors get this same key further down, so a request sealed by one can be opened by
    // the other.
    ASSERT_TRUE(VOKCommunicationsKeyGet(m_key));

    // Both blocks log on by the profile; the session is the application's.
    for (CZIBVOKService* block : {static_cast<CZIBVOKService*>(&m_master), &m_service}) {
      CVOKInfoBlock* settings = block->GetMailLogonSettings();
      // Logon type 1 means by profile, with the profile's name read from LogonProfile.
      const mDWORD type(1);
      const CVOKString profile(CString(u"Steward"));
      settings->SetDataItemValue(CString(u"LogonType"), &type);
      settings->SetDataItemValue(CString(u"LogonProfile"), &profile);
    }
    ASSERT_TRUE(VOKServiceMailLogonSession(&m_service, &m_service)) << mapi_store_test::Codes(m_service);

    // The registration is where the service finds its master's address. The service block holds
    // it, so the pointer kept here is not deleted by the fixture.
    m_registration = static_cast<CZIBVOKServiceMasterRegistration*>(
        m_service.CreateSubBlock(RUNTIME_CLASS(CZIBVOKServiceMasterRegistration), 1, CString(), -1));
    m_registration->SetEnabled(TRUE);
    // The master's address is user001's own, so a report to the master lands in the very Inbox
    // that the service reads too. Only the subject tells the two receivers apart.
    const CVOKString address(CString(u"SMTP:") + m_address);
    m_registration->GetMasterServiceEmailAddress()->SetDataItemValue(CString(u"EmailAddress"), &address);

    // Set before any request is polled, so that the threads the processor makes are the keeping
    // ones.
    Processor().GetThreads().SetSubBlockClass(RUNTIME_CLASS(CKeepingThread), 0);
    Processor().SetKey(m_key);
    MasterProcessor().SetKey(m_key);
    m_masterKey = KeyOf(&m_master);
    m_serviceKey = KeyOf(&m_service);
    ASSERT_FALSE(m_masterKey.IsEmpty());
    // The master is the one sender registered here as known to the service. A correctly sealed
    // request from another key is still refused.
    Processor().AddKnownSender(m_masterKey);
    Handled().clear();
  }
  void TearDown() override {
    // Both Inboxes are closed while the session and the store still exist; the base TearDown comes
    // last. This also runs for tests that did not open them.
    for (CZPVOKCommunicationsProcessorEmail* email :
         {&Processor().GetEmailProcessor(), &MasterProcessor().GetEmailProcessor()}) {
      VOKRequestInboxClose(email);
    }
    Handled().clear();
    VOKUnregisterThreadInfo(GetCurrentThreadId());
    MapiStoreFixture::TearDown();
  }

  // Gets a block's sender key the way real requests do: a probe record is linked under the block
  // and prepared, and the key is read from the record. On failure it reports the error and returns
  // an empty string, which SetUp checks for the master's key.
  static CString KeyOf(CVOKInfoBlock* block) {
    CZIBVOKCommunicationsInfo probe;
    probe.SetParentLink(block);
    probe.SetConfigID(1);
    if (PrepareRequestRecord(&probe, &probe)) return probe.GetInSenderUniqueKey().GetCString();
    ADD_FAILURE() << "no key: " << mapi_store_test::Codes(probe);
    return CString();
  }
  // The first child process is the one made from the processor class given to m_service's
  // constructor. The cast is unchecked, so it holds only while that argument names this class.
  CZPVOKCommunicationsProcessor& Processor() {
    return *static_cast<CZPVOKCommunicationsProcessor*>(
        static_cast<CVOKInfoBlock*>(m_service.GetChildProcesses().GetAt(0)));
  }
  // Works like Processor(), and rests in the same way on the class passed to m_master.
  CZPVOKCommunicationsProcessorMaster& MasterProcessor() {
    return *static_cast<CZPVOKCommunicationsProcessorMaster*>(
        static_cast<CVOKInfoBlock*>(m_master.GetChildProcesses().GetAt(0)));
  }
  fs::path Mailbox() { return fs::path(m_root.Path()) / "mail" / Utf8(m_server) / "user001"; }
  // The Inbox's message files (new and cur).
  std::vector<fs::path> InboxFiles() {
    std::vector<fs::path> files;
    // Both folders are counted, so a message that moves from "new" to "cur" when it is seen does
    // not change the total.
    for (const char* sub : {"new", "cur"}) {
      for (const auto& entry : fs::directory_iterator(Mailbox() / sub)) files.push_back(entry.path());
    }
    return files;
  }
  // The subjects of the Inbox's messages that are requests (their subject
  // starts with 8 digits).
  std::vector<std::string> RequestSubjects() {
    std::vector<std::string> subjects;
    for (const fs::path& file : InboxFiles()) {
      std::ifstream in(file);
      for (std::string line; std::getline(in, line);) {
        // With a start position of 0, rfind matches only at the beginning of the line; the prefix
        // it looks for is 9 characters long, hence the substr(9) below.
        if (line.rfind("Subject: ", 0) != 0) continue;
        std::string subject = line.substr(9);
        // Mail lines end in CR LF and getline removes only the LF.
        if (!subject.empty() && subject.back() == '\r') subject.pop_back();
        // The first non-digit must come at index 8 or later. "1234567x" has it at 7 and is
        // dropped, while a subject of digits alone gives npos, which also counts as 8 or more.
        if (subject.size() >= 8 && subject.find_first_not_of("0123456789") >= 8) subjects.push_back(subject);
        // Only the first subject line of a file counts, so similar text further down in the
        // message adds nothing.
        break;
      }
    }
    return subjects;
  }
  // A look at the Inbox whose only refusals are of mail that is no request:
  // the mailbox's own letters, whose subjects name no record class, are
  // refused (16000128) the first time a processor looks and stay where they
  // are. Whatever is addressed to the processor is taken all the same.
  void LookPastOrdinaryMail(CZPVOKCommunicationsProcessorEmail& email) {
    // Errors are cleared before the look so that old codes do not count, and again after it so
    // that the expected refusals do not reach the caller's own checks.
    email.ClearErrors();
    if (!VOKRequestInboxPoll(&email)) {
      // A failed look is accepted only for mail that names no record class. A 16000115 would mean
      // that a real request was refused.
      EXPECT_TRUE(email.HasErrorCode(16000128)) << mapi_store_test::Codes(email);
      EXPECT_FALSE(email.HasErrorCode(16000115)) << mapi_store_test::Codes(email);
    }
    email.ClearErrors();
  }
  // Delivers a hand-made request message into the Inbox.
  void Deliver(const std::string& subject, const std::string& attachmentName, const std::string& attachment) {
    // Builds a two-part message: a short text, then the attachment in base64 so that its bytes
    // survive. The From line does not decide acceptance: the valid request at the end of the
    // sealed-request test carries the same one and is taken.
    std::string mime = "From: intruder@example.org\r\nTo: " + Utf8(m_address) + "\r\nSubject: " + subject +
                       "\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
                       "--b\r\nContent-Type: text/plain\r\n\r\nrequest\r\n"
                       "--b\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment; "
                       "filename=\"" +
                       attachmentName + "\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" + Base64(attachment) +
                       "\r\n--b--\r\n";
    ASSERT_EQ(platform::DeliverToMaildir(Mailbox().string(), mime), S_OK);
  }

  CZIBVOKThreadInfo m_threadInfo;
  CTestHost m_host;
  // The second argument is the class of the child process, which MasterProcessor() casts to.
  CZIBVOKServiceMaster m_master{CZIBVOKServiceMaster::kClassID, RUNTIME_CLASS(CZPVOKCommunicationsProcessorMaster)};
  CZIBVOKService m_service{CZIBVOKService::kClassID, RUNTIME_CLASS(CZPVOKCommunicationsProcessor)};
  CZIBVOKServiceMasterRegistration* m_registration = nullptr;
  CString m_server;
  CString m_address;
  CString m_masterKey;
  CString m_serviceKey;
  std::vector<BYTE> m_key;
};

TEST_F(RequestEmailTest, AStatusReportReachesTheMasterWhoseAnswerReachesTheServiceOnly) {
  CZIBVOKCommunicationsInfoStatus status;
  // The record is linked under the service's processor, which makes the service its sender.
  status.SetParentLink(&Processor());
  status.SetInStatus(0);
  ASSERT_TRUE(VOKRequestEmailSendToMaster(&Processor(), &status)) << mapi_store_test::Codes(Processor());
  // The subject names the record's class and the master.
  ASSERT_EQ(RequestSubjects(), std::vector<std::string>{Digits(status.GetClassID()) +
                                                        Digits(CZIBVOKServiceMaster::kClassID) + Utf8(m_masterKey)});
  // The Inboxes are opened after the report was delivered, so it has to be found among mail that
  // is already there.
  ASSERT_TRUE(VOKRequestInboxOpen(&Processor().GetEmailProcessor()));
  ASSERT_TRUE(VOKRequestInboxOpen(&MasterProcessor().GetEmailProcessor()));

  // The service leaves the master's mail alone.
  LookPastOrdinaryMail(Processor().GetEmailProcessor());
  // The report is still there and nothing was handled, so the service did not take a request meant
  // for the master's class and key.
  EXPECT_EQ(RequestSubjects().size(), 1u);
  EXPECT_TRUE(Handled().empty());

  // The master takes it: the service enters its list, and the master asks
  // the new service for its reports, by mail to the report's sender.
  LookPastOrdinaryMail(MasterProcessor().GetEmailProcessor());
  {
    // The list of services is locked while it is searched. The braces end the lock before the
    // Inbox is polled again.
    CVOKInfoBlockLock lock(MasterProcessor().GetServices().GetBusyFlag());
    EXPECT_NE(MasterProcessor().GetServices().FindService(m_serviceKey, CZIBVOKService::kClassID), nullptr);
  }
  CZIBVOKCommunicationsRequestFileFolderReports ask;
  // There is still one request, but another one: the report is gone and the master's question,
  // addressed to the service's class and key, has taken its place.
  ASSERT_EQ(RequestSubjects(),
            std::vector<std::string>{Digits(ask.GetClassID()) + Digits(CZIBVOKService::kClassID) + Utf8(m_serviceKey)});
  // A second look of the master leaves it too.
  EXPECT_TRUE(VOKRequestInboxPoll(&MasterProcessor().GetEmailProcessor()));
  EXPECT_EQ(RequestSubjects().size(), 1u);

  // A plain poll must succeed here, since this processor already refused the ordinary letters in
  // its first look.
  EXPECT_TRUE(VOKRequestInboxPoll(&Processor().GetEmailProcessor()));
  ASSERT_EQ(Handled().size(), 1u);
  CZIBVOKCommunicationsInfo* handled = Handled()[0].get();
  EXPECT_EQ(handled->GetClassID(), ask.GetClassID());
  // The record names the master as its sender, which is the key the service was told to know.
  EXPECT_EQ(handled->GetInSenderUniqueKey().GetCString(), m_masterKey);
  // The sender is the mailbox the mail went out from.
  auto* sender = DYNAMIC_DOWNCAST(CZIBVOKMapiMailUser, handled->GetExtraData()->FindSubBlock(CString(u"Sender")));
  ASSERT_NE(sender, nullptr);
  ASSERT_EQ(sender->GetEmailAddresses().GetCount(), 1);
  // Stored with the "SMTP:" prefix. It is the shared address, as both sides send through the same
  // session.
  EXPECT_EQ(sender->GetEmailAddresses().GetAtPtr(0)->GetCString(), CString(u"SMTP:") + m_address);
  EXPECT_TRUE(RequestSubjects().empty());
}

TEST_F(RequestEmailTest, OnlySealedRequestsOfKnownSendersForThisServiceAreTakenAndTheRestStays) {
  const std::string ping = Digits(CZIBVOKCommunicationsInfoPing().GetClassID());
  // A subject is three parts in a row: the record's class number, the receiver's class number and
  // the receiver's key.
  const std::string forMe = ping + Digits(CZIBVOKService::kClassID) + Utf8(m_serviceKey);
  // A sealed ping from the sender as the subject names it.
  const auto sealed = [&](const CString& sender, const std::string& subject, const std::vector<BYTE>& key) {
    CZIBVOKCommunicationsInfoPing record;
    // An arbitrary number that identifies this record when it is read back at the end of the test.
    record.SetConfigID(4711);
    record.SetInSenderUniqueKey(sender);
    record.SetInSenderInfoBlockID(CZIBVOKServiceMaster::kClassID);
    std::string bytes;
    // The seal is made over a name built from the whole subject, not the attachment's file name,
    // so the record is bound to the subject it travels under.
    EXPECT_TRUE(VOKCommunicationsSealRecord(&record, CString::FromUtf8(subject + ".dat").view(),
                                            kVOKCommunicationsSealRequest, key, 0, bytes));
    return bytes;
  };
  const std::string valid = sealed(m_masterKey, forMe, m_key);
  // Everything before the seal marker is the bare document. It serves as the unsealed case and as
  // the text that is sealed again with a past time.
  const std::string document = valid.substr(0, valid.find("\r\n<?vok-seal"));
  // File times count units of 100 nanoseconds, so 10,000,000 make a second and 3600 times that
  // make an hour. The time lies one hour back.
  const ULONGLONG past = platform::CurrentClock().UtcFileTime() - 3600ull * 10000000ull;
  std::vector<BYTE> otherKey(m_key);
  // Flipping one bit keeps the key's length, so only its value is wrong.
  otherKey[0] ^= 1;
  const std::string noRequestClass = Digits(CZIBVOKService::kClassID);  // registered, but no record
  // A refused message fails the look with its code and stays; 0: taken as
  // no request at all, quietly.
  struct Case {
    const char* what;
    std::string subject;
    std::string name;
    std::string attachment;
    DWORD code;
  };
  // Apart from the two quiet cases, 16000128 marks mail that names no record or carries none, and
  // 16000115 a record whose seal or sender is refused. The unsealed case has its attachment named
  // ".DAT" and still gets 16000115, so the extension is matched whatever its case.
  const std::vector<Case> cases = {
      {"a subject of 7 characters", ping.substr(0, 7), ping + ".dat", valid, 0},
      {"another service's request", ping + Digits(CZIBVOKService::kClassID) + "13000059OTHERsvc", ping + ".dat", valid,
       0},
      {"a subject of words", "Meeting on Monday", ping + ".dat", valid, 16000128},
      {"a subject of 8 characters naming no class", "1234567x", ping + ".dat", valid, 16000128},
      {"a class that is no record", noRequestClass + forMe.substr(8), noRequestClass + ".dat", valid, 16000128},
      {"an unregistered number", "99999999" + forMe.substr(8), "99999999.dat", valid, 16000128},
      {"no record attachment", forMe, "notes.txt", valid, 16000128},
      {"no seal", forMe, ping + ".DAT", document, 16000115},
      {"a seal under another key", forMe, ping + ".dat", sealed(m_masterKey, forMe, otherKey), 16000115},
      {"an unknown sender", forMe, ping + ".dat", sealed(CString(u"13000059INTRUDERsvc"), forMe, m_key), 16000115},
      {"an expired seal", forMe, ping + ".dat",
       VOKCommunicationsSealDocument(document, CString::FromUtf8(forMe + ".dat").view(), kVOKCommunicationsSealRequest,
                                     m_key, past),
       16000115},
  };
  // The starting count includes the mailbox's own letters, which stay, so later checks add to it
  // instead of expecting fixed totals.
  const size_t before = InboxFiles().size();
  CZPVOKCommunicationsProcessorEmail& email = Processor().GetEmailProcessor();
  ASSERT_TRUE(VOKRequestInboxOpen(&email));
  // The ordinary letters are refused here once; otherwise their 16000128 would turn up in the
  // first case.
  LookPastOrdinaryMail(email);
  for (const Case& c : cases) {
    Deliver(c.subject, c.name, c.attachment);
    email.ClearErrors();
    // A quiet case has to let the look succeed, and any other has to fail it. As one message is
    // added per turn, the code found belongs to that case.
    EXPECT_EQ(VOKRequestInboxPoll(&email) != FALSE, c.code == 0) << c.what;
    if (c.code != 0) {
      EXPECT_TRUE(email.HasErrorCode(c.code)) << c.what << ": " << mapi_store_test::Codes(email);
    }
    // Nothing is thrown away: every message stays in the Inbox.
    EXPECT_EQ(InboxFiles().size(), before + static_cast<size_t>(&c - cases.data()) + 1) << c.what;
  }
  EXPECT_TRUE(Handled().empty());
  // Each was looked at once: the next look passes them by.
  email.ClearErrors();
  // The refused messages are still in the Inbox, so a look without errors shows that they are not
  // tried again.
  EXPECT_TRUE(VOKRequestInboxPoll(&email)) << mapi_store_test::Codes(email);
  const size_t kept = cases.size();
  EXPECT_EQ(InboxFiles().size(), before + kept);

  // The same request, sealed and from the master, is taken once and deleted.
  Deliver(forMe, ping + ".dat", valid);
  // The message's shape is the one used in the refused cases; a right subject, name, seal and
  // sender together make the difference.
  EXPECT_TRUE(VOKRequestInboxPoll(&email)) << mapi_store_test::Codes(email);
  ASSERT_EQ(Handled().size(), 1u);
  // The number given when the record was sealed came through unchanged.
  EXPECT_EQ(Handled()[0]->GetConfigID(), 4711u);
  // One message was delivered and one deleted, so the total is back to the eleven refused ones
  // above the start.
  EXPECT_EQ(InboxFiles().size(), before + kept);
  // The thread that handled the request has already left the processor's list when the poll
  // returns.
  EXPECT_EQ(Processor().GetThreads().GetSubBlockCountDirect(), 0);
}

TEST_F(RequestEmailTest, FilesTravelWholeAndAFileAsLargeAsTheBudgetStaysBehind) {
  const fs::path folder = fs::path(m_root.Path()) / "outgoing";
  fs::create_directories(folder);
  std::string small;
  // 600 bytes run through all 256 values twice and then 88 more, so zeros, line ends and bytes
  // above 127 are all in the file.
  for (int i = 0; i < 600; ++i) small.push_back(static_cast<char>(i % 256));
  std::ofstream(folder / "small.bin", std::ios::binary) << small;
  std::ofstream(folder / "large.bin", std::ios::binary) << std::string(40000, 'x');

  CZIBVOKCommunicationsInfoFileFolderReportFiles files;
  // With a limit of 30000 bytes the 600-byte file fits and the 40000-byte one does not.
  files.SetEmailAttachmentSizeMaximum(30000);
  auto* report = static_cast<CZIBVOKFileFolderReport*>(
      files.GetReports()->CreateSubBlock(RUNTIME_CLASS(CZIBVOKFileFolderReport), 1, CString(), -1));
  // The Z: drive stands for the host's root folder, so /tmp/a/outgoing becomes Z:\tmp\a\outgoing
  // once the slashes are turned.
  CString windowsFolder = CString(u"Z:") + CString::FromUtf8(folder.string());
  windowsFolder.Replace(u'/', u'\\');
  report->GetFileFolderData().m_fullPath = windowsFolder;
  for (const char16_t* name : {u"small.bin", u"large.bin"}) {
    // Only name and path are set here; the size checked at the end was not given by the test.
    auto* entry = static_cast<CZIBVOKFileAssociated*>(report->GetFileFolderData().GetFiles().AddNewAssociated());
    entry->m_name = CString(name);
    entry->m_fullPath = windowsFolder + u"\\" + name;
  }
  // The request the files answer, as it came from the service.
  CZIBVOKCommunicationsInfo request;
  // The answer is addressed from the request: the sender's key and class go into the subject, and
  // the mail address comes from the "Sender" block below.
  request.SetInSenderUniqueKey(m_serviceKey);
  request.SetInSenderInfoBlockID(CZIBVOKService::kClassID);
  auto* sender = static_cast<CZIBVOKMapiMailUser*>(
      request.GetExtraData()->CreateSubBlock(RUNTIME_CLASS(CZIBVOKMapiMailUser), 0, CString(u"Sender"), -1));
  sender->GetEmailAddresses().Add(CVOKString(CString(u"SMTP:") + m_address));

  // The action runs under the master, which makes the master the sender of the answer. The service
  // knows that key and accepts it.
  ASSERT_TRUE(VOKRunTempAction(m_master,
                               CVOKPtrRuntimeClass(RUNTIME_CLASS(CZAVOKCommunicationsRequestEmailResponseFiles)),
                               &request, &files, nullptr))
      << mapi_store_test::Codes(m_master);
  // The large file could not go: the record keeps it.
  EXPECT_EQ(CZIBVOKFileFolderReports::CountReportFiles(files.GetReports()), 1);

  ASSERT_TRUE(VOKRequestInboxOpen(&Processor().GetEmailProcessor()));
  LookPastOrdinaryMail(Processor().GetEmailProcessor());
  ASSERT_EQ(Handled().size(), 1u);
  CZIBVOKCommunicationsInfo* received = Handled()[0].get();
  auto* receivedFiles = DYNAMIC_DOWNCAST(CZIBVOKCommunicationsInfoFileFolderReportFiles, received);
  ASSERT_NE(receivedFiles, nullptr);
  // One entry arrived although two were listed, so the file left behind is not announced to the
  // receiver either.
  ASSERT_EQ(CZIBVOKFileFolderReports::CountReportFiles(receivedFiles->GetReports()), 1);
  auto* data = DYNAMIC_DOWNCAST(CVOKInfoBlock, received->GetExtraData()->FindSubBlock(CString(u"FileData.dat")));
  ASSERT_NE(data, nullptr);
  CVOKBinary bytes;
  ASSERT_TRUE(data->ReadNamedValue(CString(u"Data"), &bytes));
  // The length is asserted before the bytes are compared, as the next line reads small.size()
  // bytes from the buffer.
  ASSERT_EQ(static_cast<size_t>(bytes.GetSize()), small.size());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.GetData()), small.size()), small);
  auto* receivedReport = DYNAMIC_DOWNCAST(CZIBVOKFileFolderReport, receivedFiles->GetReports()->GetSubBlockAt(0));
  ASSERT_NE(receivedReport, nullptr);
  auto* entry = DYNAMIC_DOWNCAST(CZIBVOKFileAssociated, receivedReport->GetFileFolderData().GetFiles().GetAt(0));
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->m_name.GetCString(), CString(u"small.bin"));
  EXPECT_EQ(entry->m_extraData.GetValue(), 0u);
  EXPECT_EQ(entry->m_size.GetValue(), small.size());
}

TEST_F(RequestEmailTest, SendingToTheMasterNeedsItsAddressAndKey) {
  CZIBVOKCommunicationsInfoStatus status;
  status.SetParentLink(&Processor());
  const CVOKString empty;
  // An empty address stops the send although the master is known, and gives 16000128.
  m_registration->GetMasterServiceEmailAddress()->SetDataItemValue(CString(u"EmailAddress"), &empty);
  EXPECT_FALSE(VOKRequestEmailSendToMaster(&Processor(), &status));
  EXPECT_TRUE(Processor().HasErrorCode(16000128));
  // This processor has no known sender of its own, but hangs under the same service and so still
  // finds the registration.
  CZPVOKCommunicationsProcessor stranger;
  stranger.SetParentLink(&m_service);
  stranger.ClearErrors();
  const CVOKString address(CString(u"SMTP:") + m_address);
  // The address is put back so that the next refusal can come only from the missing master.
  m_registration->GetMasterServiceEmailAddress()->SetDataItemValue(CString(u"EmailAddress"), &address);
  // A processor that knows no master sends nothing.
  status.SetParentLink(&stranger);
  EXPECT_FALSE(VOKRequestEmailSendToMaster(&stranger, &status));
  EXPECT_TRUE(stranger.HasErrorCode(16000115));
  EXPECT_TRUE(RequestSubjects().empty());
  // A master whose name is no sender key is none either.
  ASSERT_TRUE(VOKCommunicationsMasterSetOnMachine(platform::MachineRoot(), CString(u"1300A456MASTER")));
  stranger.ClearErrors();
  EXPECT_FALSE(VOKRequestEmailSendToMaster(&stranger, &status));
  // The name has a letter among its first 8 characters, where a sender key has the digits of a
  // class number.
  EXPECT_TRUE(stranger.HasErrorCode(16000115));
  EXPECT_TRUE(RequestSubjects().empty());
  // The master the machine's installation names is the master.
  ASSERT_TRUE(VOKCommunicationsMasterSetOnMachine(platform::MachineRoot(), m_masterKey));
  stranger.ClearErrors();
  // The same processor now sends without a known sender being added: the name set on the machine
  // is enough, and the subject carries it.
  ASSERT_TRUE(VOKRequestEmailSendToMaster(&stranger, &status)) << mapi_store_test::Codes(stranger);
  EXPECT_EQ(RequestSubjects(), std::vector<std::string>{Digits(status.GetClassID()) +
                                                        Digits(CZIBVOKServiceMaster::kClassID) + Utf8(m_masterKey)});
}

TEST_F(RequestEmailTest, TheMailLogonFollowsTheLogonType) {
  CVOKInfoBlock* settings = m_service.GetMailLogonSettings();
  // Type 0 passes without an error and type 3 is refused. Type 1, the logon by profile, is tried
  // separately below.
  for (const auto& [type, succeeds, code] : {std::tuple{0u, true, 0u}, std::tuple{3u, false, 16000115u}}) {
    const mDWORD value(type);
    settings->SetDataItemValue(CString(u"LogonType"), &value);
    m_service.ClearErrors();
    EXPECT_EQ(VOKServiceMailLogonSession(&m_service, &m_service) != FALSE, succeeds) << type;
    if (code != 0) {
      EXPECT_TRUE(m_service.HasErrorCode(code)) << type;
    }
  }
  // A profile the registry does not know fails with the library's error.
  const mDWORD profileType(1);
  const CVOKString unknown(CString(u"Nobody"));
  settings->SetDataItemValue(CString(u"LogonType"), &profileType);
  settings->SetDataItemValue(CString(u"LogonProfile"), &unknown);
  m_service.ClearErrors();
  EXPECT_FALSE(VOKServiceMailLogonSession(&m_service, &m_service));
  EXPECT_GT(m_service.GetErrorCount(), 0);
}

// The logon as an action: a session already logged on is kept; a failed
// logon leaves the session closed; the service's logon opens it again.
TEST_F(RequestEmailTest, TheServiceLogonActionLogsTheApplicationSessionOn) {
  auto* session = DYNAMIC_DOWNCAST(CZIBVOKMapiSession, AppWideObjectGet(RUNTIME_CLASS(CZIBVOKMapiSession)));
  ASSERT_NE(session, nullptr);
  // SetUp has logged the session on, so the first run of the action meets an open session.
  ASSERT_TRUE(session->IsInterfaceOpen());
  CZAVOKMapiSessionLogonService logon;
  EXPECT_TRUE(logon.Run(&m_service, FALSE)) << mapi_store_test::Codes(logon);

  CVOKInfoBlock notService;
  CZAVOKMapiSessionLogonService wrongInput;
  // A plain block is not a service, so there are no logon settings to read.
  EXPECT_FALSE(wrongInput.Execute(&notService));
  EXPECT_TRUE(wrongInput.HasErrorCode(16000115));

  CVOKInfoBlock* settings = m_service.GetMailLogonSettings();
  const CVOKString unknown(CString(u"Nobody"));
  settings->SetDataItemValue(CString(u"LogonProfile"), &unknown);
  // The session must be closed first. An open one would be kept, and the unknown profile would not
  // be tried at all.
  VOKInterfaceClose(*session, TRUE);
  ASSERT_FALSE(session->IsInterfaceOpen());
  CZAVOKMapiSessionLogonService failing;
  EXPECT_FALSE(failing.Run(&m_service, FALSE));
  EXPECT_GT(failing.GetErrorCount(), 0);
  EXPECT_FALSE(session->IsInterfaceOpen());

  const CVOKString known(CString(u"Steward"));
  // With the known profile back, a new action opens the same session object that the failed one
  // left closed.
  settings->SetDataItemValue(CString(u"LogonProfile"), &known);
  CZAVOKMapiSessionLogonService again;
  EXPECT_TRUE(again.Run(&m_service, FALSE)) << mapi_store_test::Codes(again);
  EXPECT_TRUE(session->IsInterfaceOpen());
}

// A master's notifications: found by their persisted name, off by default,
// their recipients the mail layer's list, reached by its name.
TEST_F(RequestEmailTest, TheNotificationsHoldTheMailLayersRecipientList) {
  const CRuntimeClass* found = ClassRegistryFindClass(u"ServiceNotifications");
  ASSERT_EQ(found, RUNTIME_CLASS(CZIBVOKServiceNotifications));
  // CreateObject hands over a new object, so the unique_ptr deletes it. The typed pointer below
  // only looks into it.
  std::unique_ptr<CVOKInfoBlock> made(DYNAMIC_DOWNCAST(CVOKInfoBlock, found->CreateObject()));
  auto* notifications = DYNAMIC_DOWNCAST(CZIBVOKServiceNotifications, made.get());
  ASSERT_NE(notifications, nullptr);
  EXPECT_FALSE(notifications->GetEnabled());
  ASSERT_NE(notifications->GetRecipients(), nullptr);
  EXPECT_TRUE(notifications->GetRecipients()->IsKindOf(RUNTIME_CLASS(CZIBVOKADObjectsAssociatedOrEmailAddresses)));
  // The lookup must return the very list the notifications hold, not another one of the same
  // class, so the pointers are compared.
  EXPECT_EQ(VOKFindByLookup(notifications, CVOKLookup(CString(u"ADObjectsOrEmailAddresses")), FALSE),
            notifications->GetRecipients());
}

}  // namespace request_email_test
