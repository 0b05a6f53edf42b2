// Attachment moves killed at random points: a child process moves the
// attachments of a batch of stored messages and is killed with SIGKILL; after
// every kill each message is stored exactly once and whole, and either still
// holds its attachment or links to a stored file with the attachment's exact
// bytes. The next child carries on where the last one stopped, and in the end
// every attachment is moved.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <dirent.h>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "mapiactions/attachments/attachment_save.h"
#include "mapiactions/tests/attachment_test_support.h"
#include "platform/mapi/objects/mapi_entryid.h"
#include "platform/mapi/objects/store_message.h"
#include "platform/mapi/store/store_backend.h"
#include "testsupport/child_process.h"

namespace {

using attachment_test::BinaryBytes;
using attachment_test::MessageWithAttachment;
using attachment_test::ReadFile;

constexpr int kMessages = 6;
constexpr int kKills = 200;
constexpr size_t kAttachmentBytes = 32 * 1024;

std::string AttachmentName(int index) { return "m" + std::to_string(index) + ".bin"; }

// The bytes of the attachment of message `index` of batch `batch`.
std::string AttachmentBytes(int batch, int index) {
  static const std::string kBase = BinaryBytes(kAttachmentBytes);
  std::string bytes = kBase;
  bytes.replace(0, 16, "batch" + std::to_string(batch) + "-m" + std::to_string(index) + "-------");
  return bytes.substr(0, kAttachmentBytes);
}

std::string MessageId(int batch, int index) {
  return "<b" + std::to_string(batch) + "m" + std::to_string(index) + "@example.org>";
}

class AttachmentMoveKillTest : public attachment_test::MoveFixture {
 protected:
  // Delivers a batch of messages, each with its attachment.
  void DeliverBatch(int batch) {
    for (int i = 0; i < kMessages; ++i) {
      std::string mime = MessageWithAttachment("Batch", AttachmentName(i), AttachmentBytes(batch, i));
      mime.replace(mime.find("<a1@example.org>"), 16, MessageId(batch, i));
      Deliver(mime);
    }
  }

  // The child's work: its own store connection, every message of the Inbox
  // that still holds an attachment moved, one after the other.
  // The child tells the parent through this pipe when its first move starts
  // (-1: no one listens).
  int m_signal = -1;

  bool MoveAll() {
    // The child's thread is a worker of its own: walks ask it about stops.
    CZIBVOKThreadInfo thread;
    VOKRegisterThreadInfo(GetCurrentThreadId(), &thread);
    const bool ok = MoveEach();
    VOKUnregisterThreadInfo(GetCurrentThreadId());
    return ok;
  }

  bool MoveEach() {
    std::unique_ptr<platform::StoreBackend> opened;
    if (platform::OpenMaildirStore(platform::MailboxStoreFolder(u"MAIL01", u"ann"), platform::StoreKind::kMailbox,
                                   false, &opened) != S_OK) {
      return false;
    }
    std::shared_ptr<platform::StoreBackend> store = std::move(opened);
    std::vector<platform::MessageInfo> messages;
    if (store->ListMessages(store->InboxFolder(), &messages) != S_OK) return false;
    bool ok = true;
    for (const platform::MessageInfo& info : messages) {
      // Messages whose attachment is gone already are passed over unopened.
      std::string bytes;
      if (store->ReadMessage(store->InboxFolder(), info.unique_name, &bytes) != S_OK) return false;
      if (bytes.find("Content-Disposition: attachment") == std::string::npos) continue;
      CZIBVOKMapiMessage message;
      message.SetParentLink(&m_mailbox);
      platform::StoreMessageSite site;
      site.store = store;
      site.folder = store->InboxFolder();
      site.unique_name = info.unique_name;
      site.folder_entry_id = platform::MakeFolderEntryId(store->StoreGuid(), site.folder);
      LPMESSAGE mapiMessage = nullptr;
      if (platform::OpenStoreMessage(site, MAPI_MODIFY, &mapiMessage) != S_OK) {
        std::fprintf(stderr, "cannot open %s\n", info.unique_name.c_str());
        return false;
      }
      message.GetMessageInterface().QueryInterfaceFrom(mapiMessage, TRUE);
      CZAVOKMapiMessageAttachmentsGet get;
      if (!get.RunProcess(&message)) {
        std::fprintf(stderr, "cannot list %s: %s\n", info.unique_name.c_str(), mail_test_support::Codes(get).c_str());
        return false;
      }
      CZIBVOKMapiAttachment* attachment = message.GetAttachments().GetAttachmentAt(0);
      if (attachment == nullptr) continue;
      CZAVOKMapiAttachmentMove& move = MakeMove();
      if (m_signal >= 0) {
        const char started = 'm';
        if (write(m_signal, &started, 1) != 1) return false;
        close(m_signal);
        m_signal = -1;
      }
      if (!move.Run(attachment, FALSE)) {
        std::fprintf(stderr, "move of %s failed: %s\n", info.unique_name.c_str(),
                     mail_test_support::Codes(move, true).c_str());
        ok = false;
      }
    }
    return ok;
  }

  // Every message file of the Inbox, read directly.
  std::vector<std::string> StoredFiles() {
    std::vector<std::string> files;
    const std::string maildir = platform::MailboxStoreFolder(u"MAIL01", u"ann");
    for (const char* sub : {"/cur", "/new"}) {
      std::error_code ec;
      for (const auto& entry : std::filesystem::directory_iterator(maildir + sub, ec)) {
        if (entry.is_regular_file()) files.push_back(ReadFile(entry.path().string()));
      }
    }
    return files;
  }

  // The promise after a kill; counts how many attachments are moved.
  void CheckBatch(int batch, int kill, int* moved) {
    const std::vector<std::string> files = StoredFiles();
    *moved = 0;
    for (int i = 0; i < kMessages; ++i) {
      const std::string id = "Message-ID: " + MessageId(batch, i);
      const std::string* found = nullptr;
      int copies = 0;
      for (const std::string& file : files) {
        if (file.find(id) == std::string::npos) continue;
        ++copies;
        found = &file;
      }
      ASSERT_EQ(copies, 1) << "kill " << kill << ", message " << i << ": stored " << copies << " times";
      const std::string& stored = *found;
      ASSERT_NE(stored.find("--b1--"), std::string::npos) << "kill " << kill << ": a torn message\n" << stored;
      const bool attached = stored.find("filename=\"" + AttachmentName(i) + "\"") != std::string::npos;
      const bool noticed = stored.find("The attachment " + AttachmentName(i) + " was moved to") != std::string::npos;
      ASSERT_TRUE(attached != noticed) << "kill " << kill << ", message " << i << "\n" << stored;
      if (noticed) {
        ++*moved;
        ASSERT_TRUE(ReadFile(SavedFolder() + "/" + AttachmentName(i)) == AttachmentBytes(batch, i))
            << "kill " << kill << ": the linked file of message " << i << " lacks its bytes";
      }
    }
  }
};

TEST_F(AttachmentMoveKillTest, AfterAnyKillTheAttachmentIsInTheMessageOrItsFileIsStoredAndLinked) {
  std::mt19937 random(20251216);
  // The kill points spread over the whole of a move: one takes some 45 ms
  // in the sanitizer build, so some kills let a move finish and most fall inside one.
  std::uniform_int_distribution<int> delay(0, 50000);
  int batch = 0;
  DeliverBatch(batch);
  int completed = 0;
  int moves = 0;
  const auto started = std::chrono::steady_clock::now();
  for (int kill = 0; kill < kKills; ++kill) {
    // The kill falls at a random point of the child's next move.
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    m_signal = pipe_fds[1];
    const pid_t child = platform_test::StartChild([this] { return MoveAll(); });
    ASSERT_GT(child, 0);
    close(pipe_fds[1]);
    m_signal = -1;
    char started = 0;
    const ssize_t got = read(pipe_fds[0], &started, 1);
    close(pipe_fds[0]);
    // Now and then the child is let finish its batch, however slow the
    // machine: the next kills then meet a fresh batch too.
    const bool letFinish = kill % 25 == 24;
    if (got == 1 && !letFinish) std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
    if (letFinish) {
      ASSERT_TRUE(platform_test::WaitChild(child)) << "kill " << kill << ": the moves do not finish";
    } else {
      ::kill(child, SIGKILL);
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
    }
    int moved = 0;
    CheckBatch(batch, kill, &moved);
    if (HasFatalFailure()) return;
    moves += moved;
    if (moved == kMessages) {
      // A new batch, into a fresh folder of files.
      ++completed;
      ++batch;
      std::filesystem::remove_all(SavedFolder());
      std::filesystem::create_directories(SavedFolder());
      std::vector<platform::MessageInfo> messages;
      ASSERT_EQ(m_store->ListMessages(m_folder, &messages), S_OK);
      for (const platform::MessageInfo& info : messages) {
        ASSERT_EQ(m_store->DeleteMessage(m_folder, info.unique_name), S_OK);
      }
      DeliverBatch(batch);
    }
  }
  // The last batch is finished without a kill: every move completes.
  const pid_t child = platform_test::StartChild([this] { return MoveAll(); });
  ASSERT_TRUE(platform_test::WaitChild(child)) << "the moves after the kills do not finish";
  int moved = 0;
  CheckBatch(batch, kKills, &moved);
  EXPECT_EQ(moved, kMessages);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  // What the kills met: how often a kill found moves done (summed over the
  // checks) and how many batches were finished between kills.
  std::printf("%d kills, %d moves found done after kills, %d batches finished, %.1f s\n", kKills, moves, completed,
              seconds);
  EXPECT_GT(completed, 0) << "the kills never let a batch finish";
}

}  // namespace
