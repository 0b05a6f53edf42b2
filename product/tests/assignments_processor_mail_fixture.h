// The fixture of the processors' tests over real mail: the mailbox
// scheduler's and the real-time processor's, one server's mailboxes as
// Maildirs, a private directory and Dovecot, the virtual clock.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <set>
#include <sys/stat.h>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "directory/accounts/ad_settings.h"
#include "core/containers/infoblock_lock.h"
#include "directory/exchange/exchange_blocks.h"
#include "engine/assignment_interval_log.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/rules/block_rules.h"
#include "infoblock/storage/config_road.h"
#include "mapi/objects/mapi_session_block.h"
#include "mapiactions/classes.h"
#include "mapiactions/sessions/session_actions.h"
#include "platform/adsi/adsi.h"
#include "platform/security/shares.h"
#include "platform/winreg/machine_db.h"
#include "system/shares/share_blocks.h"
#include "platform/mapi/store/store_backend.h"
#include "platform/win32/folders.h"
#include "platform/win32/paths.h"
#include "product/assignments/assignment_logs.h"
#include "product/assignments/assignments.h"
#include "product/assignments/assignments_processors.h"
#include "product/assignments/assignments_realtime.h"
#include "product/policies/objects_with_policies.h"
#include "product/policies/policy.h"
#include "product/processing/processing_records.h"
#include "engine/condition_types.h"
#include "product/rules/product_file_actions.h"
#include "product/rules/rule_message.h"
#include "product/rules/sub_rules.h"
#include "product/services/server_blocks.h"
#include "product/services/service_kinds.h"
#include "product/tests/assignments_mail_fixture.h"
#include "testsupport/bounded_run.h"
#include "testsupport/mailbox_inbox.h"
#include "testsupport/share_add.h"
#include "testsupport/single_share_fixture.h"
#include "testsupport/wait_for.h"
#include "testsupport/directory_server.h"
#include "testsupport/mailbox_profile.h"
#include "testsupport/maildir_fixture.h"
#include "testsupport/stepping_clock.h"
#include "infoblock/block/infoblock_config.h"

namespace assignments_processor_mail_tests {

namespace fs = std::filesystem;
using A = CZPVOKAssignment;
using product_test::BinaryBytes;
using product_test::Codes;
using product_test::DeliverToNew;
using product_test::FindOf;
using product_test::MailMessage;
using product_test::ReadFile;
using product_test::Switch;

constexpr int kUsers = 6;
constexpr char kDate[] = "Mon, 06 Jan 2025 09:00:00 +0000";
constexpr DWORD kPolicyId = 31;
constexpr DWORD kAssignmentId = 41;

// Visits the processor's real-time workers under its worker list's lock, as
// a thread other than the processor's may; a visit that answers false ends
// the walk. A worker is read there only through its locks and flags.
template <class Visit>
void ForEachRealTimeThread(CZPQJAssignmentsProcessorMailboxRealTime* processor, Visit visit) {
  processor->ForEachThread([&](CZPVOKAssignmentsProcessorThread* worker) -> BOOL {
    auto* thread = DYNAMIC_DOWNCAST(CZPQJAssignmentsProcessorThreadMailboxRealTime, worker);
    if (thread == nullptr) return TRUE;
    if constexpr (std::is_void_v<decltype(visit(thread))>) {
      visit(thread);
      return TRUE;
    } else {
      return visit(thread) ? TRUE : FALSE;
    }
  });
}

// Waits in real time until the test holds; FALSE after 300 s (a sanitizer
// build's real-time pass on two loaded cores took more than 120 s).
template <class Test>
bool WaitFor(Test test) {
  return platform_test::WaitFor(test, std::chrono::seconds(300));
}

class AssignmentsProcessorMailTest : public product_test::MailboxesFixture<kUsers> {
 protected:
  void SetUp() override {
    MailboxesFixture::SetUp();
    if (HasFatalFailure()) return;
    m_exchange = MakeExchange();
  }
  void TearDown() override {
    if (auto* session = DYNAMIC_DOWNCAST(CZIBVOKMapiSession, AppWideObjectGet(RUNTIME_CLASS(CZIBVOKMapiSession)))) {
      session->ClearInterface();
    }
    VOKSetMainThreadInfo(0, nullptr);
    m_exchange.reset();
    MailboxesFixture::TearDown();
  }

  // Delivers the message into the account's Inbox; its unique name.
  static std::string DeliverTo(const std::u16string& account, const std::string& mime) {
    const std::string name = platform_test::DeliverToInbox(u"MAIL01", account, mime, false);
    EXPECT_FALSE(name.empty()) << "not delivered to " << CString(account).ToUtf8();
    return name;
  }
  // Whether a message of the account's Inbox holds the text.
  static bool InboxHolds(const std::u16string& account, const std::string& text) {
    const std::string maildir = platform::MailboxStoreFolder(u"MAIL01", account);
    for (const char* sub : {"/cur", "/new"}) {
      for (const auto& entry : fs::directory_iterator(maildir + sub)) {
        if (entry.is_regular_file() && ReadFile(entry.path()).find(text) != std::string::npos) return true;
      }
    }
    return false;
  }
  static std::string StoredIn(const std::u16string& account, const std::string& name) {
    const std::optional<std::string> bytes = platform_test::ReadFromInbox(u"MAIL01", account, name);
    EXPECT_TRUE(bytes.has_value()) << "the store of " << CString(account).ToUtf8() << " does not open";
    return bytes.value_or("");
  }

  // The stored policy: one rule whose attachment sub-rule moves the
  // attachments of more than 50 KB into the saved folder.
  void StorePolicy() {
    product_test::StoreLargeAttachmentPolicy(m_exchange->block->GetMailboxes(), kPolicyId, 50, SavedFolderWindows());
  }

  // The stored assignment of the policy over the server's mailboxes: a
  // once-schedule whose window opens at the offset (minutes from now).
  static void StoreAssignment(CZIBQJAssignmentsExchangeMailboxes& configured, int startMinutes,
                              DWORD scheduleType = CZCVOKSchedule::kOnce, DWORD configId = kAssignmentId) {
    product_test::StoreMailboxAssignment(configured, configId, kPolicyId, {scheduleType, startMinutes, 6}, FALSE);
  }

  // The stored policy's file: its path as the system names it, and where it
  // lies. Empty after a failed expectation.
  std::pair<std::string, std::string> PolicyFile() {
    CZPQJPolicyExchangeMailbox stored;
    stored.SetParentLink(FindOf<CZPQJPoliciesMailbox>(m_exchange->block->GetMailboxes()));
    stored.SetConfigID(kPolicyId);
    CVOKString windowsPath;
    std::string path;
    if (!VOKGetConfigFileFullPath(stored, windowsPath) ||
        !platform::MapPath(std::u16string(windowsPath.GetCString().view()), path)) {
      ADD_FAILURE() << "the policy has no file" << Codes(stored);
      return {};
    }
    return {windowsPath.GetCString().ToUtf8(), path};
  }

  // The processor of the server's service of the class, run over the
  // configured assignments; stopped (its end waited for) when the last
  // holder goes. Null after a failed expectation.
  template <class Service, class Processor>
  std::shared_ptr<Processor> RunProcessor(CZIBQJMailboxes* mailboxes, CZIBQJAssignmentsExchangeMailboxes* configured) {
    auto* processor = product_test::ProcessorOf<Service, Processor>(mailboxes);
    if (processor == nullptr || !processor->Run(configured, TRUE)) {
      ADD_FAILURE() << "the processor does not run" << (processor != nullptr ? Codes(*processor) : std::string());
      return nullptr;
    }
    // As the service's stop does, the tree stays until the processor and
    // every worker it left running have ended: on slow cores a worker may
    // outlast the processor's bound, and still works in the tree.
    return std::shared_ptr<Processor>(processor, [](Processor* stopped) {
      stopped->SetStopRequest();
      WaitFor([&] { return stopped->IsDone() && !stopped->HasThreadsLeftRunning(); });
    });
  }

  // The server's mailbox scheduler processor, run over an assignment of
  // the stored policy that came due a minute ago; stopped as RunProcessor's
  // is. Null after a failed expectation.
  std::shared_ptr<CZPQJAssignmentsProcessorMailbox> StartDueAssignment(CZIBQJMailboxes* mailboxes) {
    auto* configured = FindOf<CZIBQJAssignmentsExchangeMailboxes>(mailboxes);
    if (configured == nullptr) {
      ADD_FAILURE() << "the server has no mailbox assignments";
      return nullptr;
    }
    StoreAssignment(*configured, -1);
    return RunProcessor<CZIBQJServiceSchedulerMailbox, CZPQJAssignmentsProcessorMailbox>(mailboxes, configured);
  }

  // The statuses of the running assignment's records, in list order.
  static std::vector<DWORD> Statuses(CZPVOKAssignmentsProcessor* processor) {
    return processor->CollectRunningStatuses(0);
  }
  // What the run has come to, for a failure's message: read only through
  // what the processor offers to other threads while it runs (the log, the
  // record statuses, the worker count); its own codes once it stands.
  std::string Progress(CZPVOKAssignmentsProcessor* processor) {
    std::string out;
    for (const CString& line : m_app.LogLines()) out += "log: " + line.ToUtf8() + "\n";
    const std::vector<DWORD> statuses = Statuses(processor);
    out += "records " + std::to_string(statuses.size()) + ":";
    for (DWORD status : statuses) out += " " + std::to_string(status);
    out += " workers " + std::to_string(processor->CountThreads());
    if (processor->IsDone()) out += Codes(*processor);
    return out;
  }
  // The application's mail session logged on to the account's mailbox on
  // MAIL01: real-time processing opens the mailboxes through it.
  static void LogOnAppSession(const std::u16string& account) {
    ASSERT_TRUE(platform_test::WriteMailboxProfile(u"Service", account, u"MAIL01"));
    auto* session = DYNAMIC_DOWNCAST(CZIBVOKMapiSession, AppWideObjectGet(RUNTIME_CLASS(CZIBVOKMapiSession)));
    ASSERT_NE(session, nullptr);
    session->GetProfile().GetDisplayName() = CString(u"Service");
    CZAVOKMapiSessionLogonProfile logon;
    ASSERT_TRUE(logon.Execute(session)) << Codes(logon);
  }

  // Virtual time from before the schedules are written.
  CSteppingClock m_clock;
  // Made once the classes are registered: its members are found by class.
  std::unique_ptr<product_test::ExchangeServer> m_exchange;
};

}  // namespace assignments_processor_mail_tests
