// Attachments stored in the single share through the service's store step
// (the single-share copy, the owner's read right and the usage count), 30 %
// of them repeats of earlier ones, beside a plain copy of the same bytes in
// the same run: the ratio of the two (with, and without, the sender's seal
// of each request's bytes and the moves of its file), and the two sides of
// the store step's ratio per file; the cost per file of
// the stores that find a duplicate in the first and the last tenth; and the
// duplicate search alone when a tenth of the files is stored and when all
// are, so that a cost that grows with the store shows.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "config/classes.h"
#include "directory/classes.h"
#include "engine/classes.h"
#include "infoblock/classes.h"
#include "mapi/classes.h"
#include "mapiactions/classes.h"
#include "platform/security/sid.h"
#include "platform/win32/memory.h"
#include "product/classes.h"
#include "product/singleshare/single_share_servers.h"
#include "product/singleshare/single_share_thread.h"
#include "product/singleshare/single_share_usage.h"
#include "registry/binding.h"
#include "service/classes.h"
#include "system/classes.h"
#include "testsupport/fake_application.h"
#include "testsupport/process_machine.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr char16_t kStoreDn[] = u"CN=Store,CN=SG,CN=MAIL01";

// The server of the store, keeping its usage data on drive C:.
class CBenchServer : public CZIBQJSingleShareServer {
 public:
  BOOL GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) override {
    if (name != CString(u"FolderPathUsageData")) return CZIBQJSingleShareServer::GetComputedValue(name, holder);
    holder.HoldObject(new CVOKString(CString(u"C:\\Usage\\")), TRUE);
    return TRUE;
  }
};

const std::string& DriveC() {
  static CFakeApplication* const app = [] {
    platform_test::ProcessDriveC();
    InitProductLibrary();
    static constexpr VOKClassRecordList kLibraries[] = {
        &InfoBlockClassRecords, &ConfigClassRecords,      &SystemClassRecords,
        &EngineClassRecords,    &ServiceClassRecords,     &DirectoryClassRecords,
        &MapiClassRecords,      &MapiActionsClassRecords, &ProductClassRecords};
    RegisterAllClasses(kLibraries);
    auto* made = new CFakeApplication;
    made->SetFolderPath(u"FolderPathSettings", u"C:\\Settings");
    static CVOKScopedApplication scope(made);
    return made;
  }();
  (void)app;
  return platform_test::ProcessDriveC();
}

// n attachments of 1 to 17 KiB, 30 % of them repeats of earlier ones, as
// ".att" files named by their number; their names and whether each repeats.
struct Sources {
  std::string folder;
  std::vector<std::string> names;
  std::vector<bool> repeat;
  // Each attachment's bytes, as its request names them.
  std::vector<std::string> bytes;
};

Sources MakeSources(int64_t n) {
  Sources sources;
  sources.folder = DriveC() + "/attachments" + std::to_string(n);
  std::filesystem::remove_all(sources.folder);
  std::filesystem::create_directories(sources.folder);
  std::mt19937 random(static_cast<unsigned>(n));
  std::vector<std::string> contents;
  std::vector<std::string> firstNames;
  for (int64_t i = 0; i < n; ++i) {
    std::string bytes;
    std::string name;
    const bool repeat = i > 0 && random() % 10 < 3;
    if (repeat) {
      const size_t which = random() % contents.size();
      bytes = contents[which];
      name = firstNames[which];
    } else {
      bytes.resize(1024 + random() % 16384);
      for (char& c : bytes) c = static_cast<char>(random());
      name = "attachment " + std::to_string(i) + (i % 3 == 0 ? ".pdf" : i % 3 == 1 ? ".docx" : ".xlsx");
      contents.push_back(bytes);
      firstNames.push_back(name);
    }
    std::ofstream(sources.folder + "/" + std::to_string(i) + ".att", std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    sources.names.push_back(name);
    sources.repeat.push_back(repeat);
    sources.bytes.push_back(bytes);
  }
  return sources;
}

CVOKSID ReaderSid() {
  PSID sid = nullptr;
  CVOKSID out;
  if (ConvertStringSidToSidW(u"S-1-5-21-7-7-7-1001", &sid)) {
    out.SetData(static_cast<const BYTE*>(sid), GetLengthSid(sid));
    LocalFree(sid);
  }
  return out;
}

void BM_SingleShareStore(benchmark::State& state) {
  const int64_t n = state.range(0);
  const Sources sources = MakeSources(n);
  const CVOKSID sid = ReaderSid();
  int64_t round = 0;
  double storeSeconds = 0;
  double copySeconds = 0;
  // Of the store time, what the sender and the benchmark do per request.
  double senderSeconds = 0;
  double firstDuplicates = 0;
  double lastDuplicates = 0;
  int64_t firstCount = 0;
  int64_t lastCount = 0;
  double searchFirst = 0;
  double searchLast = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string tag = std::to_string(n) + "_" + std::to_string(round++);
    // The plain copy of the same bytes, file by file.
    const std::string target = DriveC() + "/copy" + tag;
    std::filesystem::create_directories(target);
    const auto copyStart = Clock::now();
    for (int64_t i = 0; i < n; ++i) {
      std::filesystem::copy_file(sources.folder + "/" + std::to_string(i) + ".att",
                                 target + "/" + std::to_string(i) + ".att");
    }
    copySeconds += std::chrono::duration<double>(Clock::now() - copyStart).count();

    // The service: its server, processor and one thread.
    CBenchServer server;
    server.GetDisplayNameItem() = CVOKString(CString(u"SS01"));
    auto* processor = static_cast<CZPQJSingleShareCommunicationsProcessor*>(
        static_cast<CVOKInfoBlock*>(server.GetService()->GetChildProcesses().GetAt(0)));
    processor->GetFolderIn().SetFullPath(CString::FromUtf8("C:\\attachments" + std::to_string(n) + "\\"));
    std::filesystem::create_directories(DriveC() + "/share" + tag);
    processor->GetFolderSingleShare().SetFullPath(CString::FromUtf8("C:\\share" + tag + "\\"));
    auto* store = static_cast<CZIBVOKExchangeMailboxStore*>(server.GetUsageData()->GetStoresKnown().CreateSubBlock(
        RUNTIME_CLASS(CZIBVOKExchangeMailboxStore), 0, CString(), -1));
    store->SetDN(kStoreDn);
    store->GetObjectGUID().SetValue(GUID{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}});
    state.ResumeTiming();

    // The duplicate search alone (the single-share copy finding a stored
    // file, without the rights and the count), over 50 files stored
    // already, when a tenth of the files is stored and when all are.
    const auto probe = [&](int64_t stored) {
      double seconds = 0;
      int found = 0;
      for (int64_t k = 0; k < stored && found < 50; ++k) {
        if (sources.repeat[static_cast<size_t>(k)]) continue;
        const std::string& name = sources.names[static_cast<size_t>(k)];
        const std::shared_ptr<CZPQJSingleShareCommunicationsProcessor::CopyOfKey> held =
            processor->GetCopyOfKey(VOKSingleShareStoreKey(CString::FromUtf8(name)));
        CZPQJSingleShareCommunicationsProcessor::CopyOfKey& copy = *held;
        const CVOKLockGuard lock(copy.mutex);
        CZIBVOKFile source;
        source.SetFullPath(
            CString::FromUtf8("C:\\attachments" + std::to_string(n) + "\\" + std::to_string(k) + ".att"));
        copy.action.SetPresetName(CString::FromUtf8(name));
        const auto one = Clock::now();
        const BOOL done = copy.action.RunWithSourceAndDestination(&source, &processor->GetFolderSingleShare());
        seconds += std::chrono::duration<double>(Clock::now() - one).count();
        if (!done || !copy.action.GetResultFileAlreadyExists()) state.SkipWithError("duplicate not found");
        ++found;
      }
      return found > 0 ? 1e6 * seconds / found : 0.0;
    };

    const auto storeStart = Clock::now();
    double probeSeconds = 0;
    for (int64_t i = 0; i < n; ++i) {
      if (i == n / 10) {
        const auto probeStart = Clock::now();
        searchFirst = probe(i);
        probeSeconds += std::chrono::duration<double>(Clock::now() - probeStart).count();
      }
      // Each request gets a thread of its own, as the processor gives it.
      auto* thread = static_cast<CZPQJSingleShareThread*>(
          processor->GetThreads().CreateSubBlock(RUNTIME_CLASS(CZPQJSingleShareThread), 0, CString(), -1));
      auto* record =
          static_cast<CZIBQJSingleShareThreadInfo*>(thread->CreateRecord(RUNTIME_CLASS(CZIBQJSingleShareThreadInfo)));
      record->SetConfigID(static_cast<DWORD>(i) + 1);
      record->SetInSenderUniqueKey(CString(u"B"));
      record->SetInFilename(CString::FromUtf8(sources.names[static_cast<size_t>(i)]));
      record->GetInSIDs().Add(&sid);
      record->SetInExchangeMailboxStoreDN(kStoreDn);
      // The sender's seal of the bytes and the moves of the attachment file
      // under the request's name and back are no part of the store step.
      const auto sealStart = Clock::now();
      const std::string& bytes = sources.bytes[static_cast<size_t>(i)];
      record->SetInFileBytes(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size());
      CString file;
      record->GetRecordFileName(file);
      std::filesystem::rename(sources.folder + "/" + std::to_string(i) + ".att",
                              sources.folder + "/" + file.ToUtf8() + ".att");
      const auto one = Clock::now();
      const BOOL stored = thread->StoreAttachment(record);
      const auto storeEnd = Clock::now();
      const double seconds = std::chrono::duration<double>(storeEnd - one).count();
      std::filesystem::rename(sources.folder + "/" + file.ToUtf8() + ".att",
                              sources.folder + "/" + std::to_string(i) + ".att");
      senderSeconds += std::chrono::duration<double>(one - sealStart).count() +
                       std::chrono::duration<double>(Clock::now() - storeEnd).count();
      processor->GetThreads().RemoveSubBlock(thread);
      if (!stored) {
        state.SkipWithError("store");
        break;
      }
      if (sources.repeat[static_cast<size_t>(i)]) {
        if (i < n / 10) {
          firstDuplicates += seconds;
          ++firstCount;
        } else if (i >= n - n / 10) {
          lastDuplicates += seconds;
          ++lastCount;
        }
      }
    }
    storeSeconds += std::chrono::duration<double>(Clock::now() - storeStart).count() - probeSeconds;
    searchLast = probe(n);

    state.PauseTiming();
    std::filesystem::remove_all(target);
    std::filesystem::remove_all(DriveC() + "/share" + tag);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["ratio_to_plain_copy"] = copySeconds > 0 ? storeSeconds / copySeconds : 0;
  // The same without the sender's seal and the file moves around each request.
  state.counters["ratio_store_step_to_plain_copy"] = copySeconds > 0 ? (storeSeconds - senderSeconds) / copySeconds : 0;
  // The two sides of the store step's ratio, per file.
  const double files = static_cast<double>(state.iterations() * n);
  state.counters["store_step_us_per_file"] = files > 0 ? 1e6 * (storeSeconds - senderSeconds) / files : 0;
  state.counters["copy_us_per_file"] = files > 0 ? 1e6 * copySeconds / files : 0;
  state.counters["duplicate_us_first_tenth"] = firstCount > 0 ? 1e6 * firstDuplicates / firstCount : 0;
  state.counters["duplicate_us_last_tenth"] = lastCount > 0 ? 1e6 * lastDuplicates / lastCount : 0;
  state.counters["search_us_at_a_tenth"] = searchFirst;
  state.counters["search_us_at_all"] = searchLast;
}

BENCHMARK(BM_SingleShareStore)->Arg(300)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
