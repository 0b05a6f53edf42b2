// Discovery of the Exchange organisation against a private directory server
// with N users, each with a mailbox (the first argument: 200 or 2,000): the
// tree from a fresh Exchange root down to every mailbox store, then each
// store's mailbox records, enumerated by one search per store (second
// argument 1) or through each store's back-links (0, one bind and read per
// mailbox). Counters: mailboxes found, binds and requests (round trips) per
// discovery.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

#include "config/classes.h"
#include "directory/accounts/ad_settings.h"
#include "directory/classes.h"
#include "directory/exchange/exchange_blocks.h"
#include "directory/exchange/exchange_discovery.h"
#include "engine/classes.h"
#include "infoblock/classes.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "platform/adsi/adsi.h"
#include "platform/win32/paths.h"
#include "registry/binding.h"
#include "service/app.h"
#include "service/classes.h"
#include "system/classes.h"
#include "testsupport/directory_server.h"
#include "infoblock/block/infoblock_config.h"

namespace {

// One server per size, started on first use and kept for the run.
testing_directory::DirectoryServer* ServerWith(int users) {
  static std::map<int, std::unique_ptr<testing_directory::DirectoryServer>> servers;
  auto& server = servers[users];
  if (!server) server = std::make_unique<testing_directory::DirectoryServer>(users);
  return server->Running() ? server.get() : nullptr;
}

CVOKInfoBlock* FindList(CVOKInfoBlock* from, const char16_t* name) {
  return DYNAMIC_DOWNCAST(CVOKInfoBlock, VOKFindByLookup(from, CVOKLookup(CString(name)), FALSE));
}

// Walks the root's tree down to each store's mailboxes; the number of
// mailboxes, or -1 when a list cannot be read.
long Discover(CZIBVOKExchangeRoot& root) {
  long mailboxes = 0;
  CVOKInfoBlock* organisations = FindList(&root, u"ExchangeOrganizations");
  if (organisations == nullptr) return -1;
  for (INT o = 0; o < organisations->GetSubBlockCount(); ++o) {
    CVOKInfoBlock* groups = FindList(organisations->GetSubBlockAt(o), u"ExchangeAdminGroups");
    for (INT g = 0; groups != nullptr && g < groups->GetSubBlockCount(); ++g) {
      CVOKInfoBlock* servers = FindList(groups->GetSubBlockAt(g), u"ExchangeServers");
      for (INT s = 0; servers != nullptr && s < servers->GetSubBlockCount(); ++s) {
        CVOKInfoBlock* storageGroups = FindList(servers->GetSubBlockAt(s), u"ExchangeStorageGroups");
        for (INT sg = 0; storageGroups != nullptr && sg < storageGroups->GetSubBlockCount(); ++sg) {
          CVOKInfoBlock* stores = FindList(storageGroups->GetSubBlockAt(sg), u"ExchangeMailboxStores");
          for (INT st = 0; stores != nullptr && st < stores->GetSubBlockCount(); ++st) {
            auto* list = DYNAMIC_DOWNCAST(CVOKInfoBlocksAssociated,
                                          FindList(stores->GetSubBlockAt(st), u"ExchangeMailboxesAssociated"));
            if (list == nullptr) return -1;
            mailboxes += list->GetCount();
          }
        }
      }
    }
  }
  return mailboxes;
}

void BM_ExchangeDiscovery(benchmark::State& state) {
  testing_directory::DirectoryServer* server = ServerWith(static_cast<int>(state.range(0)));
  if (server == nullptr) {
    state.SkipWithError("no directory server");
    return;
  }
  static const bool registered = [] {
    static constexpr VOKClassRecordList kLibraries[] = {&InfoBlockClassRecords, &ConfigClassRecords,
                                                        &SystemClassRecords,    &EngineClassRecords,
                                                        &ServiceClassRecords,   &DirectoryClassRecords};
    RegisterAllClasses(kLibraries);
    InitDirectoryLibrary();
    platform::RegisterAdsiModule();
    return true;
  }();
  (void)registered;
  platform::ScopedMachineRoot machine;
  if (!server->PointMachineRoot()) {
    state.SkipWithError("the machine root does not reach the server");
    return;
  }
  CVOKApp app;
  app.Install();
  struct Ending {
    CVOKApp& app;
    ~Ending() { app.EndApplication(); }
  } ending{app};
  CVOKAction finder;
  if (!app.GetAppWideObjects().Initialize() ||
      VOKFindByLookup(&finder, CVOKLookup(CString(u"Application.AppWideObjects.ADRoot")), FALSE) == nullptr) {
    state.SkipWithError("the directory root does not initialise");
    return;
  }
  // The settings server whose directory options choose the enumeration.
  CZIBVOKADServer settings;
  auto* options = static_cast<CZIBVOKADOptionsGlobal*>(
      settings.GetOrCreateSubBlockOfClass(RUNTIME_CLASS(CZIBVOKADOptionsGlobal), FALSE));
  options->GetMailboxEnumType().SetValue(static_cast<DWORD>(state.range(1)));
  CVOKReadSuppressScope kept(options);

  long mailboxes = 0;
  const unsigned long long binds = platform::DirectoryBindCount();
  const unsigned long long requests = platform::DirectoryRequestCount();
  for (auto _ : state) {
    // A fresh tree each time: nothing is filled yet.
    auto* root = static_cast<CZIBVOKExchangeRoot*>(
        settings.CreateSubBlock(RUNTIME_CLASS(CZIBVOKExchangeRoot), 0, CString(), -1));
    mailboxes = root != nullptr ? Discover(*root) : -1;
    if (root != nullptr) settings.RemoveSubBlock(root);
    if (mailboxes < 0) {
      state.SkipWithError("discovery failed");
      return;
    }
  }
  state.counters["mailboxes"] = benchmark::Counter(static_cast<double>(mailboxes));
  state.counters["binds"] = benchmark::Counter(static_cast<double>(platform::DirectoryBindCount() - binds),
                                               benchmark::Counter::kAvgIterations);
  state.counters["requests"] = benchmark::Counter(static_cast<double>(platform::DirectoryRequestCount() - requests),
                                                  benchmark::Counter::kAvgIterations);
}

}  // namespace

BENCHMARK(BM_ExchangeDiscovery)
    ->ArgNames({"users", "search"})
    ->Args({200, 1})
    ->Args({200, 0})
    ->Args({2000, 1})
    ->Args({2000, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
