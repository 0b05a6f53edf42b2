// The folder walk: a mailbox Inbox of N messages walked by the folder-
// messages process into one reused message block, 100 rows at a time, with
// a per-message step that reads five values by name (subject, delivery
// time, entry ID, message class and size), beside the store layer's own
// walk of the same contents table with the same five columns, in the same
// run (the framework_ratio counter is the framework walk's time over the
// store walk's). Growth: 10^3, 10^4 and 10^5 messages.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "config/classes.h"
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
};

void MakeProfile() {
  if (!platform_test::WriteMailboxProfile(u"Bench", u"bench", u"MAIL01")) std::abort();
}

Mailbox& MailboxOf(int count) {
  static std::map<int, std::unique_ptr<Mailbox>> made;
  std::unique_ptr<Mailbox>& box = made[count];
  if (box != nullptr) return *box;
  // One mailbox at a time: the machine root of the last size goes first.
  made.clear();
  std::unique_ptr<Mailbox>& fresh = made[count];
  fresh = std::make_unique<Mailbox>();
  const std::string place = platform::MailboxStoreFolder(u"MAIL01", u"bench");
  {
    std::unique_ptr<platform::StoreBackend> store;
    if (platform::OpenMaildirStore(place, platform::StoreKind::kMailbox, true, &store) != S_OK) std::abort();
  }
  for (int i = 0; i < count; ++i) {
    std::ofstream(place + "/cur/1797318000.M" + std::to_string(100000 + i) + "P1.bench:2,S", std::ios::binary)
        << MakeMessage(i);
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
  CFakeApplication app;
  CVOKScopedApplication installed{&app};
  CSteppingClock clock{std::chrono::microseconds(0)};
  CZIBVOKThreadInfo thread;
};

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
  static Framework framework;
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

}  // namespace
