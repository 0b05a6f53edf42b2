// The folder walk: a mailbox Inbox of N messages walked by the folder-
// messages process into one reused message block, 100 rows at a time, with
// a per-message step that reads five values by name (subject, delivery
// time, entry ID, message class and size), beside the store layer's own
// walk of the same contents table with the same five columns, in the same
// run (the framework_ratio counter is the framework walk's time over the
// store walk's). Growth: 10^3, 10^4 and 10^5 messages.
//
// The walk cache: the store walk of a mailbox just filled (its first walk,
// which reads every file) and its next walk (from the store's walk cache),
// beside GMime parsing the same files for the same values and a private
// Dovecot answering an IMAP fetch of the same fields once its index is
// made, all in the same run (first_over_gmime and second_over_imap are the
// ratios). 10^3, 10^4 and 10^5 messages (the test run takes 10^3).
//
// The walk's memory: the peak resident size of a process during its first
// and next framework walk of a mailbox of 10^3, 10^4 and 10^5 messages.
#include <benchmark/benchmark.h>
#include <gmime/gmime.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "config/classes.h"
#include "in_child.h"
#include "directory/classes.h"
#include "engine/classes.h"
#include "infoblock/classes.h"
#include "infoblock/rules/action_thread.h"
#include "mapi/classes.h"
#include "mapi/folders/mapi_folder.h"
#include "mapi/folders/mapi_folder_messages.h"
#include "mapi/runtime/mapi_library.h"
#include "mapiactions/classes.h"
#include "platform/mapi/mapi.h"
#include "platform/mapi/objects/mapi_entryid.h"
#include "platform/mapi/store/store_backend.h"
#include "platform/win32/paths.h"
#include "platform/win32/threads.h"
#include "platform/winreg/winreg.h"
#include "registry/binding.h"
#include "service/classes.h"
#include "system/classes.h"
#include "testsupport/fake_application.h"
#include "testsupport/mailbox_profile.h"
#include "testsupport/private_dovecot.h"
#include "testsupport/stepping_clock.h"

namespace {

constexpr ULONG kColumns[] = {PR_ENTRYID, PR_SUBJECT_W, PR_MESSAGE_DELIVERY_TIME, PR_MESSAGE_CLASS_W, PR_MESSAGE_SIZE};
constexpr ULONG kColumnCount = sizeof(kColumns) / sizeof(kColumns[0]);

std::string MakeMessage(int index) {
  const std::string n = std::to_string(index);
  return "From: Sender " + std::to_string(index % 50) + " <sender" + std::to_string(index % 50) +
         "@example.org>\nTo: Ann Lee <ann@example.org>\nSubject: Report " + n +
         " for the team\nDate: Tue, 15 Dec 2026 07:00:00 +0000\nMessage-ID: <" + n +
         "@example.org>\nMIME-Version: 1.0\nContent-Type: text/plain; charset=utf-8\n\nLine one of message " + n +
         ".\nLine two about the quarterly mailbox report.\n";
}

// A per-message step that reads the five values of each message by name.
class CReadFiveValues : public CVOKProcess {
 public:
  BOOL RunItem(CVOKInfoBlock* item) override {
    for (const char16_t* name : {u"Subject", u"Received", u"EntryID", u"MessageClass", u"MAPI=E080003"}) {
      CVOKPtrAutoDeleteObject value;
      if (!item->GetComputedValue(CString(name), value) || value.GetPtr() == nullptr) return FALSE;
    }
    ++messages;
    return TRUE;
  }
  size_t messages = 0;
};

// The store's folder, the library loaded as the service loads it, and a
// mailbox session logged on through a profile.
struct Mailbox {
  Mailbox() = default;
  Mailbox(const Mailbox&) = delete;
  Mailbox& operator=(const Mailbox&) = delete;
  ~Mailbox() {
    if (inbox != nullptr) inbox->Release();
    if (session != nullptr) session->Release();
    MAPIUninitialize();
  }
  platform::ScopedMachineRoot root;
  IMAPISession* session = nullptr;
  IMAPIFolder* inbox = nullptr;
  std::string inboxId;
  std::string place;  // the Maildir
};

std::string MessagePath(const std::string& place, int index) {
  return place + "/cur/1797318000.M" + std::to_string(100000 + index) + "P1.bench:2,S";
}

void MakeProfile() {
  if (!platform_test::WriteMailboxProfile(u"Bench", u"bench", u"MAIL01")) std::abort();
}

// The mailboxes made so far (one at a time).
std::map<int, std::unique_ptr<Mailbox>>& Made() {
  static std::map<int, std::unique_ptr<Mailbox>> made;
  return made;
}

// The mailbox of `count` messages; with `fresh`, one made anew (its store
// has walked none of them yet).
Mailbox& MailboxOf(int count, bool fresh_one = false) {
  std::map<int, std::unique_ptr<Mailbox>>& made = Made();
  if (fresh_one) made.clear();
  std::unique_ptr<Mailbox>& box = made[count];
  if (box != nullptr) return *box;
  // One mailbox at a time: the machine root of the last size goes first.
  made.clear();
  std::unique_ptr<Mailbox>& fresh = made[count];
  fresh = std::make_unique<Mailbox>();
  const std::string place = platform::MailboxStoreFolder(u"MAIL01", u"bench");
  fresh->place = place;
  {
    std::unique_ptr<platform::StoreBackend> store;
    if (platform::OpenMaildirStore(place, platform::StoreKind::kMailbox, true, &store) != S_OK) std::abort();
  }
  for (int i = 0; i < count; ++i) {
    std::ofstream(MessagePath(place, i), std::ios::binary) << MakeMessage(i);
  }
  platform::RegisterMapiModule();
  if (MAPIInitialize(nullptr) != S_OK) std::abort();
  MakeProfile();
  if (MAPILogonEx(0, const_cast<LPTSTR>(u"Bench"), nullptr,
                  MAPI_UNICODE | MAPI_NT_SERVICE | MAPI_EXTENDED | MAPI_NEW_SESSION, &fresh->session) != S_OK) {
    std::abort();
  }
  const std::string storeId = platform::MakeMailboxStoreEntryId(u"MAIL01", u"bench");
  IMsgStore* store = nullptr;
  if (fresh->session->OpenMsgStore(0, static_cast<ULONG>(storeId.size()),
                                   reinterpret_cast<LPENTRYID>(const_cast<char*>(storeId.data())), nullptr,
                                   MDB_NO_DIALOG | MDB_WRITE | MDB_NO_MAIL, &store) != S_OK) {
    std::abort();
  }
  ULONG size = 0;
  LPENTRYID id = nullptr;
  if (store->GetReceiveFolder(nullptr, 0, &size, &id, nullptr) != S_OK) std::abort();
  fresh->inboxId.assign(reinterpret_cast<const char*>(id), size);
  ULONG type = 0;
  if (store->OpenEntry(size, id, &IID_IMAPIFolder, MAPI_BEST_ACCESS, &type,
                       reinterpret_cast<LPUNKNOWN*>(&fresh->inbox)) != S_OK) {
    std::abort();
  }
  MAPIFreeBuffer(id);
  store->Release();
  return *fresh;
}

// The store layer's own walk: the contents table, five columns, 100 rows at a
// time. The number of rows read.
size_t StoreWalk(Mailbox& box) {
  IMAPITable* table = nullptr;
  if (box.inbox->GetContentsTable(MAPI_UNICODE, &table) != S_OK) std::abort();
  SizedSPropTagArray(kColumnCount, columns) = {kColumnCount, {}};
  std::memcpy(columns.aulPropTag, kColumns, sizeof kColumns);
  if (table->SetColumns(reinterpret_cast<LPSPropTagArray>(&columns), 0) != S_OK) std::abort();
  size_t read = 0;
  for (;;) {
    LPSRowSet batch = nullptr;
    if (table->QueryRows(100, 0, &batch) != S_OK) std::abort();
    const ULONG got = batch->cRows;
    for (ULONG i = 0; i < got; ++i) benchmark::DoNotOptimize(batch->aRow[i].lpProps[1].Value.lpszW);
    read += got;
    FreeProws(batch);
    if (got == 0) break;
  }
  table->Release();
  return read;
}

// The application of the walk: its log lines go nowhere (the service's go
// to its log file; kept in memory they would count in the walk's memory).
class CWalkApplication : public CFakeApplication {
 public:
  BOOL WriteLogLine(const CString&) override { return TRUE; }
};

// The framework around the walk: its classes, an application that knows the
// walking thread, the library's entry points, and a clock whose sleeps cost
// nothing.
struct Framework {
  Framework() {
    static constexpr VOKClassRecordList kLibraries[] = {
        &InfoBlockClassRecords, &ConfigClassRecords,    &SystemClassRecords, &EngineClassRecords,
        &ServiceClassRecords,   &DirectoryClassRecords, &MapiClassRecords,   &MapiActionsClassRecords,
    };
    RegisterAllClasses(kLibraries);
    InitMapiActionsLibrary();
    VOKRegisterThreadInfo(GetCurrentThreadId(), &thread);
    MapiEntryPoints().freeProws = &FreeProws;
    MapiEntryPoints().freeBuffer = &MAPIFreeBuffer;
  }
  CWalkApplication app;
  CVOKScopedApplication installed{&app};
  CSteppingClock clock{std::chrono::microseconds(0)};
  CZIBVOKThreadInfo thread;
};

Framework& TheFramework() {
  static Framework framework;
  return framework;
}

size_t FrameworkWalk(Mailbox& box) {
  CZIBVOKMapiFolder folder;
  folder.GetEntryID().SetData(reinterpret_cast<const BYTE*>(box.inboxId.data()),
                              static_cast<INT_PTR>(box.inboxId.size()));
  folder.GetFolderInterface().QueryInterfaceFrom(box.inbox, FALSE);
  CZPVOKMapiFolderMessages walk;
  CReadFiveValues perMessage;
  walk.SetMessageProcess(&perMessage, FALSE);
  CVOKArrayDWORD columns;
  for (ULONG tag : kColumns) columns.Add(tag);
  walk.GetColumns().SetFrom(columns);
  if (!walk.RunProcess(&folder)) std::abort();
  return perMessage.messages;
}

void BM_FolderWalk(benchmark::State& state) {
  TheFramework();
  Mailbox& box = MailboxOf(static_cast<int>(state.range(0)));
  double walked = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (FrameworkWalk(box) != static_cast<size_t>(state.range(0))) std::abort();
    walked += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  // The store layer's walk of the same messages, measured in this run.
  const auto start = std::chrono::steady_clock::now();
  if (StoreWalk(box) != static_cast<size_t>(state.range(0))) std::abort();
  const double store = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["framework_ratio"] = walked / static_cast<double>(state.iterations()) / store;
}
BENCHMARK(BM_FolderWalk)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_StoreWalk(benchmark::State& state) {
  Mailbox& box = MailboxOf(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    if (StoreWalk(box) != static_cast<size_t>(state.range(0))) std::abort();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StoreWalk)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// GMime alone on the same files: read, parse, and the same values (subject,
// date, content type and size).
size_t ParseDirectly(const Mailbox& box, int count) {
  size_t parsed = 0;
  for (int i = 0; i < count; ++i) {
    std::ifstream in(MessagePath(box.place, i), std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    const std::string bytes = all.str();
    GMimeStream* stream = g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size());
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
    if (message != nullptr) {
      benchmark::DoNotOptimize(g_mime_message_get_subject(message));
      GDateTime* date = g_mime_message_get_date(message);
      benchmark::DoNotOptimize(date);
      benchmark::DoNotOptimize(g_mime_object_get_content_type(GMIME_OBJECT(message)));
      benchmark::DoNotOptimize(bytes.size());
      g_object_unref(message);
      ++parsed;
    }
    g_object_unref(parser);
    g_object_unref(stream);
  }
  return parsed;
}

// A plain IMAP client on a loopback port: logs in, selects the Inbox, sends
// the command and reads its whole answer. The answer's size, 0 on failure.
class ImapClient {
 public:
  explicit ImapClient(int port) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // A server that stops answering ends the read instead of the run.
    const timeval limit{30, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || !ReadUntil("* OK") ||
        Run("LOGIN alice unused") == 0 || Run("SELECT INBOX") == 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~ImapClient() {
    if (fd_ >= 0) close(fd_);
  }
  ImapClient(const ImapClient&) = delete;
  ImapClient& operator=(const ImapClient&) = delete;

  bool Ready() const { return fd_ >= 0; }

  size_t Run(const std::string& command) {
    const std::string tag = "t" + std::to_string(++tags_);
    const std::string line = tag + " " + command + "\r\n";
    if (send(fd_, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size())) return 0;
    if (!ReadUntil("\r\n" + tag + " OK")) return 0;
    return answer_.size();
  }

 private:
  // Reads until the answer holds `end` and a line end after it.
  bool ReadUntil(const std::string& end) {
    answer_.clear();
    char buffer[65536];
    for (;;) {
      const size_t at = answer_.find(end);
      if (at != std::string::npos && answer_.find("\r\n", at + end.size()) != std::string::npos) return true;
      if (answer_.rfind(end.substr(2), 0) == 0 && answer_.find("\r\n") != std::string::npos) return true;
      const ssize_t got = recv(fd_, buffer, sizeof buffer, 0);
      if (got <= 0) return false;
      answer_.append(buffer, static_cast<size_t>(got));
    }
  }

  int fd_ = -1;
  int tags_ = 0;
  std::string answer_;
};

double Seconds(const std::chrono::steady_clock::time_point& start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The best of three timings of `step`.
template <typename Step>
double BestOfThree(Step step) {
  double best = 0;
  for (int i = 0; i < 3; ++i) {
    const auto start = std::chrono::steady_clock::now();
    step();
    const double took = Seconds(start);
    if (i == 0 || took < best) best = took;
  }
  return best;
}

void BM_WalkCache(benchmark::State& state) {
  g_mime_init();
  const int count = static_cast<int>(state.range(0));
  double first = 0;
  double second = 0;
  double gmime = 0;
  double imap = 0;
  for (auto _ : state) {
    Mailbox& box = MailboxOf(count, true);
    const auto start = std::chrono::steady_clock::now();
    if (StoreWalk(box) != static_cast<size_t>(count)) std::abort();
    first = Seconds(start);
    second = BestOfThree([&] {
      if (StoreWalk(box) != static_cast<size_t>(count)) std::abort();
    });
    gmime = BestOfThree([&] {
      if (ParseDirectly(box, count) != static_cast<size_t>(count)) std::abort();
    });
    if (private_dovecot::Installed()) {
      // The folders on the way let the server's mail user through.
      for (const std::string& folder : {box.root.Path(), box.root.Path() + "/mail", box.root.Path() + "/mail/MAIL01"}) {
        chmod(folder.c_str(), 0711);
      }
      private_dovecot::PrivateDovecot server(box.root.Path() + "/dovecot", box.place);
      const std::string fetch = "FETCH 1:* (ENVELOPE RFC822.SIZE FLAGS INTERNALDATE)";
      std::unique_ptr<ImapClient> client;
      if (server.Error().empty()) client = std::make_unique<ImapClient>(server.Port());
      // The first fetch makes the server's index; the next ones read it.
      if (client == nullptr || !client->Ready() || client->Run(fetch) == 0) {
        state.SkipWithError(("the IMAP server does not answer: " + server.Error() + server.Log()).c_str());
        break;
      }
      imap = BestOfThree([&] {
        if (client->Run(fetch) == 0) std::abort();
      });
    }
  }
  state.counters["first_ms"] = first * 1e3;
  state.counters["second_ms"] = second * 1e3;
  state.counters["gmime_ms"] = gmime * 1e3;
  state.counters["imap_ms"] = imap * 1e3;
  state.counters["first_over_gmime"] = first / gmime;
  if (imap > 0) state.counters["second_over_imap"] = second / imap;
}
BENCHMARK(BM_WalkCache)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

// The walk's memory, in a child process of its own so that nothing an
// earlier benchmark took counts: a mailbox of N messages made, then the
// framework walk over it twice, first (every file read and parsed, the walk
// cache filled) and next (from the walk cache). The kernel's peak resident
// size is reset before each walk, so first_walk_peak_mb and
// next_walk_peak_mb are the most the process held during that walk, and
// before_walk_mb what it held before (the program, its libraries and the
// open mailbox). The peaks should stay flat from 10^3 to 10^5 messages.
struct WalkMemory {
  long before_kb = 0;
  long first_kb = 0;
  long next_kb = 0;
  bool walked = false;
  bool reset = false;
};

// A "Vm...:" field of the process's status, in KiB; 0 when it is not there.
long StatusKiloBytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const size_t length = std::strlen(field);
  while (std::getline(status, line)) {
    if (line.compare(0, length, field) == 0) return std::atol(line.c_str() + length);
  }
  return 0;
}

// Sets the process's peak resident size back to what it holds now.
bool ResetPeakMemory() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return clear.good();
}

WalkMemory MeasureWalkMemory(int count) {
  WalkMemory measured;
  TheFramework();
  Mailbox& box = MailboxOf(count, true);
  measured.before_kb = StatusKiloBytes("VmRSS:");
  measured.reset = ResetPeakMemory();
  measured.walked = FrameworkWalk(box) == static_cast<size_t>(count);
  measured.first_kb = StatusKiloBytes("VmHWM:");
  measured.reset = ResetPeakMemory() && measured.reset;
  measured.walked = FrameworkWalk(box) == static_cast<size_t>(count) && measured.walked;
  measured.next_kb = StatusKiloBytes("VmHWM:");
  // The mailbox's machine root goes with it.
  Made().clear();
  return measured;
}

void BM_WalkMemory(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  // The mailboxes of earlier benchmarks go before the fork: the child makes
  // its own.
  Made().clear();
  WalkMemory measured;
  for (auto _ : state) {
    const bool measuredWhole = bench_child::MeasureInChild(
        [count](WalkMemory* result) {
          *result = MeasureWalkMemory(count);
          return true;
        },
        &measured);
    if (!measuredWhole || !measured.walked) {
      state.SkipWithError("the walk in the child process failed");
      break;
    }
  }
  state.counters["before_walk_mb"] = static_cast<double>(measured.before_kb) / 1024.0;
  state.counters["first_walk_peak_mb"] = static_cast<double>(measured.first_kb) / 1024.0;
  state.counters["next_walk_peak_mb"] = static_cast<double>(measured.next_kb) / 1024.0;
  // Without the reset the peaks include the making of the mailbox.
  state.counters["peak_reset"] = measured.reset ? 1 : 0;
}
BENCHMARK(BM_WalkMemory)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
