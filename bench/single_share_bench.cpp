// Duplicate look-ups in the single share's index as it grows (10^3, 10^4 and
// 10^5 stored files): the index kept in memory and brought up to the file
// (one open and status read when nothing was appended) against a sequential
// read of the whole index file, in the same run. Then stores of files with
// 30 % duplicates beside a plain copy of the same bytes.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "infoblock/rules/input.h"
#include "platform/win32/files.h"
#include "platform/win32/handles.h"
#include "platform/win32/paths.h"
#include "system/shares/duplicate_index.h"
#include "system/shares/single_share.h"
#include "testsupport/process_system.h"

namespace {

const std::string& DriveC() { return platform_test::ProcessDriveCWithSystem(); }

// An index of n records of sizes drawn from a wide range, as the file
// C:\bench<n>.dat; the sizes looked up are absent ones and present ones in turn.
CString MakeIndex(int64_t n, std::vector<DWORD64>& lookups) {
  std::mt19937_64 random(n);
  std::vector<uint8_t> bytes;
  for (int64_t i = 0; i < n; ++i) {
    const DWORD64 size = 1000 + random() % 50000000;
    VOKDuplicateIndexAppendRecord(bytes, size,
                                  CString::FromUtf8("pdf\\" + std::to_string(10000000 + i / 1000) + "\\attachment " +
                                                    std::to_string(i) + ".pdf"));
    if (i % (n / 16) == 0) lookups.push_back(size);
  }
  for (int i = 0; i < 16; ++i) lookups.push_back(random() % 1000);  // sizes no record has
  const std::string name = "bench" + std::to_string(n) + ".dat";
  std::ofstream(DriveC() + "/" + name, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return CString::FromUtf8("C:\\" + name);
}

void BM_LookupInMemory(benchmark::State& state) {
  std::vector<DWORD64> lookups;
  const CString path = MakeIndex(state.range(0), lookups);
  CVOKDuplicateIndexMap map;
  DWORD error = 0;
  if (!map.Refresh(path, error)) state.SkipWithError("refresh");
  size_t next = 0;
  size_t found = 0;
  for (auto _ : state) {
    map.Refresh(path, error);
    const auto* records = map.Find(lookups[next++ % lookups.size()]);
    found += records != nullptr ? records->size() : 0;
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_LookupSequential(benchmark::State& state) {
  std::vector<DWORD64> lookups;
  const CString path = MakeIndex(state.range(0), lookups);
  size_t next = 0;
  size_t found = 0;
  std::vector<uint8_t> bytes;
  for (auto _ : state) {
    const HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    LARGE_INTEGER length{};
    GetFileSizeEx(file, &length);
    bytes.resize(static_cast<size_t>(length.QuadPart));
    DWORD got = 0;
    ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
    CloseHandle(file);
    std::vector<CString> paths;
    VOKDuplicateIndexScan(bytes.data(), got, lookups[next++ % lookups.size()], paths);
    found += paths.size();
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_LookupInMemory)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_LookupSequential)->Arg(1000)->Arg(10000)->Arg(100000);

// n source files of 1 to 17 KiB, 30 % of them copies of earlier ones.
std::vector<std::string> MakeSources(int64_t n) {
  const std::string folder = DriveC() + "/sources" + std::to_string(n);
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  std::mt19937 random(static_cast<unsigned>(n));
  std::vector<std::string> names;
  std::vector<std::string> contents;
  for (int64_t i = 0; i < n; ++i) {
    std::string bytes;
    if (i > 0 && random() % 10 < 3) {
      bytes = contents[random() % contents.size()];
    } else {
      bytes.resize(1024 + random() % 16384);
      for (char& c : bytes) c = static_cast<char>(random());
    }
    contents.push_back(bytes);
    const std::string name = "file" + std::to_string(i) + (i % 3 == 0 ? ".pdf" : i % 3 == 1 ? ".doc" : ".xls");
    std::ofstream(folder + "/" + name, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    names.push_back(name);
  }
  return names;
}

void BM_StoreWithDuplicates(benchmark::State& state) {
  const int64_t n = state.range(0);
  const std::vector<std::string> names = MakeSources(n);
  const std::string sources = "C:\\sources" + std::to_string(n) + "\\";
  int64_t round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string share = "share" + std::to_string(n) + "_" + std::to_string(round++);
    std::filesystem::create_directories(DriveC() + "/" + share);
    CZIBVOKFileFolder root;
    root.SetFullPath(CString::FromUtf8("C:\\" + share + "\\"));
    state.ResumeTiming();
    CZAVOKFileCopySingleShare action;
    for (const std::string& name : names) {
      CZIBVOKFile source;
      source.SetFullPath(CString::FromUtf8(sources + name));
      CZIBVOKSourceAndDestination pair;
      pair.SetSource(&source);
      pair.SetDestination(&root);
      if (!action.Execute(&pair)) state.SkipWithError("store");
    }
    state.PauseTiming();
    std::filesystem::remove_all(DriveC() + "/" + share);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
}

// The same bytes copied file by file, as cp does.
void BM_PlainCopy(benchmark::State& state) {
  const int64_t n = state.range(0);
  const std::vector<std::string> names = MakeSources(n);
  const std::string sources = DriveC() + "/sources" + std::to_string(n) + "/";
  int64_t round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string target = DriveC() + "/copy" + std::to_string(n) + "_" + std::to_string(round++);
    std::filesystem::create_directories(target);
    state.ResumeTiming();
    for (const std::string& name : names) {
      std::filesystem::copy_file(sources + name, target + "/" + name);
    }
    state.PauseTiming();
    std::filesystem::remove_all(target);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK(BM_StoreWithDuplicates)->Arg(300)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PlainCopy)->Arg(300)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
