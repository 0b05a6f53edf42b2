// A process that moves messages from a mailbox into an archive file is
// killed (SIGKILL) at random points, a few hundred times. After every kill,
// once the stores are opened again, each message is in the mailbox or in the
// archive file exactly once, with its bytes whole.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "infoblock/rules/action_thread.h"
#include "mapi/options/mapi_options.h"
#include "mapi/runtime/mapi_library.h"
#include "mapiactions/messages/message_save.h"
#include "mapiactions/tests/message_move_fixture.h"
#include "platform/win32/threads.h"

namespace {

using message_move_test::Mime;

// Rounds, movers killed in each, and messages each keeps in the Inbox. A
// round costs about 0.25 s in the sanitizer build; VOK_KILL_ROUNDS asks for a
// longer campaign.
constexpr int kRounds = 60;
constexpr int kMovers = 2;
constexpr int kArchiveMessages = 6;

class MessageArchiveKillTest : public message_move_test::MessageMoveFixture {
 protected:
  // The child's work: logs on afresh, tells the parent it is ready, then
  // moves the Inbox's messages whose Message-ID starts with the prefix into
  // the archive file, over and over, one byte to the parent per message.
  // Never returns on its own.
  [[noreturn]] static void MoveForever(int ready, const std::string& prefix) {
    int stage = 10;
    std::thread worker([&] {
      CZIBThreadInfoHolder thread;
      VOKRegisterThreadInfo(GetCurrentThreadId(), &thread.info);
      // The mail library is initialized per thread.
      if (FAILED(CallMAPIInitialize(nullptr))) return;
      CZIBVOKMapiSession session;
      session.GetProfile().GetDisplayName() = CString(u"Mailbox");
      CZAVOKMapiSessionLogonProfile logon;
      if (!logon.Execute(&session)) return;
      stage = 11;
      auto* inbox = DYNAMIC_DOWNCAST(
          CZIBVOKMapiFolder,
          VOKFindByLookup(&session, CVOKLookup(CString(u"MailStores.DefaultStore.MailFolderInbox")), TRUE));
      std::unique_ptr<platform::StoreBackend> store;
      if (inbox == nullptr ||
          platform::OpenMaildirStore(MaildirPath(), platform::StoreKind::kMailbox, false, &store) != S_OK) {
        return;
      }
      stage = 12;
      CZIBVOKPSTFiles files;
      CZAVOKMapiMessageMoveToPSTFile move;
      move.GetSpecificPSTFile().SetFullPath(CString(u"C:\\Archives\\Kill.pst"));
      const char byte = 'r';
      if (write(ready, &byte, 1) != 1) return;
      for (;;) {
        std::vector<platform::MessageInfo> messages;
        platform::EntryIdParts parts;
        platform::ParseEntryId(inbox->GetEntryID().GetData(), static_cast<ULONG>(inbox->GetEntryID().GetSize()),
                               &parts);
        if (store->ListMessages(parts.folder, &messages) != S_OK) return;
        for (const platform::MessageInfo& info : messages) {
          // Only the test's own messages.
          std::string bytes;
          if (store->ReadMessage(parts.folder, info.unique_name, &bytes) != S_OK ||
              bytes.find("Message-ID: <" + prefix) == std::string::npos) {
            continue;
          }
          auto* message = DYNAMIC_DOWNCAST(CZIBVOKMapiMessage,
                                           inbox->CreateSubBlock(RUNTIME_CLASS(CZIBVOKMapiMessage), 0, CString(), -1));
          const std::string id = platform::MakeMessageEntryId(store->StoreGuid(), parts.folder, info.unique_name);
          message->GetEntryID().SetData(reinterpret_cast<const BYTE*>(id.data()), static_cast<INT_PTR>(id.size()));
          const BOOL moved = move.RunWithSourceAndDestination(message, &files);
          inbox->RemoveSubBlock(message);
          const char done = moved ? 'm' : 'f';
          if (write(ready, &done, 1) != 1) return;
        }
      }
    });
    worker.join();
    _exit(stage);
  }

  // The thread record a worker registers.
  struct CZIBThreadInfoHolder {
    CZIBVOKThreadInfo info;
    ~CZIBThreadInfoHolder() { VOKUnregisterThreadInfo(GetCurrentThreadId()); }
  };

  // One byte from the child; -1 when it ended or said nothing in 10 s.
  static int ReadByte(int fd) {
    pollfd wait{fd, POLLIN, 0};
    if (poll(&wait, 1, 10000) != 1) return -1;
    char byte = 0;
    return read(fd, &byte, 1) == 1 ? byte : -1;
  }

  // The stored MIME text of every message with a test Message-ID, by ID:
  // the mailbox's Inbox and the archive's Inbox, read afresh.
  void Collect(std::map<std::string, std::vector<std::string>>& found, std::set<std::string>* inArchive) {
    found.clear();
    inArchive->clear();
    std::unique_ptr<platform::StoreBackend> mailbox;
    ASSERT_EQ(platform::OpenMaildirStore(MaildirPath(), platform::StoreKind::kMailbox, false, &mailbox), S_OK);
    AddFrom(*mailbox, mailbox->InboxFolder(), found);
    const std::string archivePath = m_root.Path() + "/drive_c/Archives/Kill.pst";
    std::unique_ptr<platform::StoreBackend> archive;
    if (platform::OpenArchiveStore(archivePath, false, &archive) != S_OK) return;
    platform::FolderId folder = platform::kNoFolder;
    if (archive->FindFolder(archive->TopFolder(), u"Inbox", &folder) != S_OK) return;
    std::map<std::string, std::vector<std::string>> archived;
    AddFrom(*archive, folder, archived);
    for (auto& [id, copies] : archived) {
      inArchive->insert(id);
      for (std::string& copy : copies) found[id].push_back(std::move(copy));
    }
  }

  static void AddFrom(platform::StoreBackend& store, platform::FolderId folder,
                      std::map<std::string, std::vector<std::string>>& found) {
    std::vector<platform::MessageInfo> messages;
    ASSERT_EQ(store.ListMessages(folder, &messages), S_OK);
    for (const platform::MessageInfo& info : messages) {
      std::string bytes;
      ASSERT_EQ(store.ReadMessage(folder, info.unique_name, &bytes), S_OK);
      const size_t at = bytes.find("Message-ID: <k");
      if (at == std::string::npos) continue;
      const size_t end = bytes.find('@', at);
      found[bytes.substr(at + 13, end - at - 13)].push_back(bytes);
    }
  }
};

TEST_F(MessageArchiveKillTest, AKilledMoveLosesDoublesAndTearsNoMessage) {
  CZIBVOKMapiFolder* inbox = Folder(u"MailFolderInbox");
  ASSERT_NE(inbox, nullptr) << message_move_test::Codes(*m_session);
  // The parent keeps nothing of the mail layer open while children run.
  m_session.reset();
  std::map<std::string, std::string> sent;
  int next = 0;
  std::mt19937 random(20250106);
  const auto started = std::chrono::steady_clock::now();
  int failedMoves = 0;
  int moves = 0;
  std::set<std::string> inArchive;
  std::map<std::string, std::vector<std::string>> found;
  const char* asked = std::getenv("VOK_KILL_ROUNDS");
  const int rounds = asked != nullptr && std::atoi(asked) > 0 ? std::atoi(asked) : kRounds;
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE(round);
    // Keep the Inbox filled: each mover has its own messages.
    for (int c = 0; c < kMovers; ++c) {
      const std::string prefix = std::string("k") + static_cast<char>('A' + c);
      int inMailbox = 0;
      for (const auto& [id, copies] : found) {
        if (id.rfind(prefix, 0) == 0 && copies.size() == 1 && inArchive.count(id) == 0) ++inMailbox;
      }
      for (; inMailbox < kArchiveMessages; ++inMailbox) {
        const std::string id = prefix + std::to_string(next++);
        const std::string mime = Mime(id, "Kill " + id, "Mon, 06 Jan 2025 09:00:00 +0000");
        std::string name;
        ASSERT_EQ(m_store->WriteMessage(m_store->InboxFolder(), mime, "", {}, &name), S_OK);
        sent[id] = mime;
        found[id] = {mime};
      }
    }

    // The movers start together; each is killed at its own random point,
    // from before its first move to inside its third.
    pid_t children[kMovers];
    int reads[kMovers];
    for (int c = 0; c < kMovers; ++c) {
      int pipeEnds[2];
      ASSERT_EQ(pipe(pipeEnds), 0);
      children[c] = fork();
      ASSERT_GE(children[c], 0);
      if (children[c] == 0) {
        close(pipeEnds[0]);
        MoveForever(pipeEnds[1], std::string("k") + static_cast<char>('A' + c));
      }
      close(pipeEnds[1]);
      reads[c] = pipeEnds[0];
    }
    bool ready = true;
    for (int c = 0; c < kMovers; ++c) ready = ReadByte(reads[c]) == 'r' && ready;
    std::vector<std::pair<int, int>> kills;
    for (int c = 0; c < kMovers; ++c) kills.emplace_back(std::uniform_int_distribution<int>(0, 150000)(random), c);
    std::sort(kills.begin(), kills.end());
    const auto readyAt = std::chrono::steady_clock::now();
    for (const auto& [at, c] : kills) {
      if (ready) std::this_thread::sleep_until(readyAt + std::chrono::microseconds(at));
      kill(children[c], SIGKILL);
    }
    for (int c = 0; c < kMovers; ++c) {
      for (int answer = 0; (answer = ReadByte(reads[c])) > 0;) {
        if (answer == 'f') ++failedMoves;
        if (answer == 'm') ++moves;
      }
      close(reads[c]);
      int status = 0;
      ASSERT_EQ(waitpid(children[c], &status, 0), children[c]);
    }
    ASSERT_TRUE(ready) << "a mover could not log on";

    Collect(found, &inArchive);
    for (const auto& [id, mime] : sent) {
      const auto it = found.find(id);
      ASSERT_NE(it, found.end()) << id << " is lost";
      ASSERT_EQ(it->second.size(), 1u) << id << " is stored " << it->second.size() << " times";
      EXPECT_EQ(it->second.front(), mime) << id << " is torn";
    }
  }
  const auto seconds =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count() /
      1000.0;
  std::printf("%d kills, %d messages, %d moves reported, %d refused, %.1f s\n", rounds * kMovers, next, moves,
              failedMoves, seconds);
}

}  // namespace
