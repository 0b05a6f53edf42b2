// The file layer beside the tools and the standard library doing the same
// work in the same run: writing and reading 100 MB, listing 20,000 files,
// copying a tree of 2 x 20,000 small files. Compare the *_Ours figures with
// their *_Cp, *_Ls and *_StdFs neighbours.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "infoblock/classes.h"
#include "platform/win32/paths.h"
#include "system/classes.h"
#include "config/files/file_blocks.h"
#include "config/filesystem/file_system.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// 104,857,600 bytes. Keep it a multiple of 1 MiB: the fixture writes kBigSize / 1,048,576 = 100
// whole blocks, so a remainder would be dropped and the size check in BM_Read100MB_Ours would
// fail.
constexpr size_t kBigSize = 100u * 1024u * 1024u;
constexpr int kListFiles = 20000;
constexpr int kTreeFiles = 20000;  // per subfolder, two subfolders

struct Fixture {
  platform::ScopedMachineRoot root;
  std::string drive;
  Fixture() {
    InitInfoBlockLibrary();
    InitSystemLibrary();
    drive = root.Path() + "/drive_c";
    fs::create_directories(drive + "/list");
    // The temporary stream closes at the end of each statement, so the loop never holds more than
    // one file open.
    for (int i = 0; i < kListFiles; ++i) std::ofstream(drive + "/list/file" + std::to_string(i) + ".txt") << i;
    for (const char* sub : {"tree/one", "tree/two"}) {
      fs::create_directories(drive + "/" + sub);
      for (int i = 0; i < kTreeFiles; ++i) {
        std::ofstream(drive + "/" + sub + "/f" + std::to_string(i) + ".dat") << "small file " << i;
      }
    }
    // The stream closes when the constructor ends, so its last buffered bytes are in the file
    // before a benchmark can read it.
    std::ofstream big(drive + "/big.bin", std::ios::binary);
    const std::vector<char> block(1 << 20, 'x');
    for (size_t i = 0; i < kBigSize / block.size(); ++i)
      big.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
};

// The static is built on the first call and lives until the program exits, which keeps the machine
// root in place for the whole run.
Fixture& Data() {
  static Fixture fixture;
  return fixture;
}

// Runs a tool with its output thrown away; false when it fails.
bool Run(std::vector<std::string> args) {
  // These pointers lead into the strings of args, which must stay unchanged until the spawn.
  // Taking args by value gives the writable char* that the argv type asks for.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Only descriptor 1 is redirected, so a tool's error messages still reach the console.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  // The order matters: after a failed spawn pid may still be 0, and waitpid(0) would wait for any
  // child of the process group. A tool ended by a signal counts as failed too.
  return rc == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_Write100MB_Ours(benchmark::State& state) {
  Data();
  CVOKBinary bytes;
  // Sized once before the loop, so allocating the 100 MB is not part of the write figure.
  bytes.SetSize(static_cast<INT_PTR>(kBigSize));
  CZIBVOKFile file;
  file.SetFullPath(u"C:\\written.bin");
  CVOKFileSystem files;
  for (auto _ : state) {
    if (!files.FileWriteBytes(&file, bytes, FALSE)) state.SkipWithError("write failed");
  }
}
// Real time is what counts here, since waiting for the disk uses hardly any processor time.
BENCHMARK(BM_Write100MB_Ours)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The same bytes through std::ofstream, flushed to disk as ours are.
void BM_Write100MB_StdFs(benchmark::State& state) {
  const std::string path = Data().drive + "/written_std.bin";
  const std::vector<char> bytes(kBigSize);
  for (auto _ : state) {
    {
      // The inner block closes the stream first, handing its buffer to the system. An fsync before
      // that would miss bytes still held in the stream.
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    const int fd = open(path.c_str(), O_RDONLY);
    fsync(fd);
    close(fd);
  }
}
BENCHMARK(BM_Write100MB_StdFs)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_Read100MB_Ours(benchmark::State& state) {
  Data();
  CVOKFileSystem files;
  for (auto _ : state) {
    // A new buffer per pass, so its allocation and release are timed, as they are for the vector
    // in BM_Read100MB_StdFs.
    CVOKBinary bytes;
    if (!files.FileReadBytesPath(u"C:\\big.bin", bytes) || bytes.GetSize() != static_cast<INT_PTR>(kBigSize)) {
      state.SkipWithError("read failed");
    }
  }
}
BENCHMARK(BM_Read100MB_Ours)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_Read100MB_StdFs(benchmark::State& state) {
  const std::string path = Data().drive + "/big.bin";
  for (auto _ : state) {
    std::ifstream in(path, std::ios::binary);
    // Sizing the vector also fills it with zeros, and that cost belongs to this figure.
    std::vector<char> bytes(fs::file_size(path));
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    benchmark::DoNotOptimize(bytes.data());
  }
}
BENCHMARK(BM_Read100MB_StdFs)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_List20000_Ours(benchmark::State& state) {
  Data();
  CVOKFileSystem files;
  CZIBVOKFileFolder folder;
  folder.SetFullPath(u"C:\\list");
  for (auto _ : state) {
    CVOKArrayString names;
    if (!files.FolderListEntries(&folder, names, FALSE, u"*.txt") || names.GetCount() != kListFiles) {
      state.SkipWithError("listing failed");
    }
  }
}
BENCHMARK(BM_List20000_Ours)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// ls -l reads what a listing of ours reports: kind, size and times.
void BM_List20000_Ls(benchmark::State& state) {
  const std::string path = Data().drive + "/list";
  for (auto _ : state) {
    // The figure includes starting the process and formatting the output.
    if (!Run({"ls", "-l", path})) state.SkipWithError("ls failed");
  }
}
// The work happens in a child process, whose processor time would not show in this process's own
// count, hence real time.
BENCHMARK(BM_List20000_Ls)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_List20000_StdFs(benchmark::State& state) {
  const std::string path = Data().drive + "/list";
  for (auto _ : state) {
    size_t count = 0;
    for (const auto& entry : fs::directory_iterator(path)) {
      if (entry.is_regular_file() && entry.path().extension() == ".txt") {
        // Reading the time makes the loop fetch file attributes, not just names, which keeps it
        // comparable with the other two listings.
        benchmark::DoNotOptimize(entry.last_write_time());
        ++count;
      }
    }
    if (count != static_cast<size_t>(kListFiles)) state.SkipWithError("listing failed");
  }
}
BENCHMARK(BM_List20000_StdFs)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_CopyTree2x20000_Ours(benchmark::State& state) {
  const std::string drive = Data().drive;
  CVOKFileSystem files;
  for (auto _ : state) {
    state.PauseTiming();
    // Each pass copies into a folder that does not exist yet. On the first pass there is nothing
    // to delete, which remove_all accepts without an error.
    fs::remove_all(drive + "/copy");
    state.ResumeTiming();
    if (!files.FilesTransfer(0, u"*.*", u"C:\\tree", u"C:\\copy", TRUE)) state.SkipWithError("copy failed");
  }
}
BENCHMARK(BM_CopyTree2x20000_Ours)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// cp -a keeps the times, as our copy does.
void BM_CopyTree2x20000_Cp(benchmark::State& state) {
  const std::string drive = Data().drive;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(drive + "/copy_cp");
    state.ResumeTiming();
    // The target must be absent: with an existing copy_cp, cp would place the tree in copy_cp/tree
    // instead.
    if (!Run({"cp", "-a", drive + "/tree", drive + "/copy_cp"})) state.SkipWithError("cp failed");
  }
}
BENCHMARK(BM_CopyTree2x20000_Cp)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_CopyTree2x20000_StdFs(benchmark::State& state) {
  const std::string drive = Data().drive;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(drive + "/copy_std");
    state.ResumeTiming();
    // Without an overwrite option fs::copy throws on a file that already exists, so the removal
    // above is required. It does not carry over the file times, so it does less than the other two
    // copies.
    fs::copy(drive + "/tree", drive + "/copy_std", fs::copy_options::recursive);
  }
}
BENCHMARK(BM_CopyTree2x20000_StdFs)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace
