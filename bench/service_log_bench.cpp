// The service log beside a plain append of the same bytes, in one run: each
// *_Ours iteration appends one stamped line through the log writer (size
// check, cut rule, locks, open and append), each *_Write2 iteration appends
// the same UTF-16 bytes (CR LF and the line) with write(2) to a file kept
// open, and *_OpenWrite2Close opens, appends and closes per line as the log
// does. Items per second are lines per second.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "infoblock/classes.h"
#include "platform/win32/paths.h"
#include "service/app.h"
#include "service/classes.h"
#include "testsupport/process_machine.h"

namespace {

const CVOKString& Message() {
  static const CVOKString message(
      CString(u"Processing request 1234 for the mailbox of a user: 17 messages moved, 3 attachments kept"));
  return message;
}

struct Setting {
  std::string folder;
  std::unique_ptr<CVOKApp> app;
  std::u16string bytes;  // CR LF and one stamped line
  Setting() {
    InitInfoBlockLibrary();
    InitServiceLibrary();
    folder = platform_test::ProcessDriveC() + "/bench log";
    ::mkdir(folder.c_str(), 0755);
    app = std::make_unique<CVOKApp>();
    app->GetLog().SetPath(CString(u"C:\\bench log\\Service Log.log"));
    const CString line = CVOKServiceLog::FormatLine(Message());
    bytes = u"\r\n";
    bytes.append(line.GetString(), static_cast<size_t>(line.GetLength()));
  }
};

Setting& Shared() {
  static Setting setting;
  return setting;
}

void BM_ServiceLog_Ours(benchmark::State& state) {
  Setting& setting = Shared();
  for (auto _ : state) WriteLogMessage(Message());
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(setting.bytes.size() * 2));
}
BENCHMARK(BM_ServiceLog_Ours);

void BM_ServiceLog_Write2(benchmark::State& state) {
  Setting& setting = Shared();
  const std::string path = setting.folder + "/plain.log";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
  const size_t size = setting.bytes.size() * 2;
  size_t written = 0;
  for (auto _ : state) {
    if (::write(fd, setting.bytes.data(), size) != static_cast<ssize_t>(size)) state.SkipWithError("write failed");
    // Kept about as small as the log keeps itself.
    written += size;
    if (written > (1u << 20)) {
      if (::ftruncate(fd, 0) != 0) state.SkipWithError("truncate failed");
      written = 0;
    }
  }
  ::close(fd);
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size));
}
BENCHMARK(BM_ServiceLog_Write2);

void BM_ServiceLog_OpenWrite2Close(benchmark::State& state) {
  Setting& setting = Shared();
  const std::string path = setting.folder + "/plain-reopened.log";
  ::unlink(path.c_str());
  const size_t size = setting.bytes.size() * 2;
  size_t written = 0;
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (::write(fd, setting.bytes.data(), size) != static_cast<ssize_t>(size)) state.SkipWithError("write failed");
    written += size;
    if (written > (1u << 20)) {
      if (::ftruncate(fd, 0) != 0) state.SkipWithError("truncate failed");
      written = 0;
    }
    ::close(fd);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ServiceLog_OpenWrite2Close);

}  // namespace
