// Reading a file over http from a private server on 127.0.0.1: the
// internet layer (InternetOpenUrlW and InternetReadFile in 64000-byte
// chunks, as the internet-file read does) beside curl(1) fetching the same
// file in the same run. The argument is the file's size in MB.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "testsupport/local_http_server.h"
#include "platform/inet/wininet.h"

// Both benchmarks get their file from one server, which lives until the process ends, and derive
// its path from the size in MB. One reads the body through a session kept open across iterations,
// the other starts a process per iteration, so process start-up counts in its time.
extern char** environ;

namespace {

// Adds the file for a size only on the first request for it; later calls, from either benchmark,
// find the size in `added` and skip building the body.
testing_http::LocalHttpServer& Server(int megabytes) {
  static testing_http::LocalHttpServer server;
  const std::string path = "/file" + std::to_string(megabytes);
  static std::vector<int> added;
  bool known = false;
  for (int size : added) known = known || size == megabytes;
  if (!known) {
    std::string body(static_cast<size_t>(megabytes) << 20, '\0');
    // 131 and 251 share no factor, so the pattern repeats only every 251 bytes.
    for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 131 % 251);
    server.Add(path, testing_http::Answer(200, std::move(body)));
    added.push_back(megabytes);
  }
  return server;
}

void BM_InternetReadFile(benchmark::State& state) {
  const int megabytes = static_cast<int>(state.range(0));
  auto& server = Server(megabytes);
  const std::u16string url = server.UrlW("/file" + std::to_string(megabytes));
  HINTERNET session = InternetOpenW(u"", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
  std::vector<char> buffer(64000);
  for (auto _ : state) {
    HINTERNET file = InternetOpenUrlW(session, url.c_str(), nullptr, 0, 0, 0);
    if (file == nullptr) {
      state.SkipWithError("open failed");
      break;
    }
    // A failed read and the end of the file both end the loop, so only the total reveals a
    // transfer cut short. For 1 MB it must reach 1,048,576.
    size_t total = 0;
    DWORD read = 0;
    while (InternetReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &read) && read > 0) total += read;
    InternetCloseHandle(file);
    if (total != static_cast<size_t>(megabytes) << 20) state.SkipWithError("short read");
    benchmark::DoNotOptimize(total);
  }
  InternetCloseHandle(session);
  state.SetBytesProcessed(state.iterations() * (static_cast<int64_t>(megabytes) << 20));
}

void BM_CurlCommand(benchmark::State& state) {
  const int megabytes = static_cast<int>(state.range(0));
  auto& server = Server(megabytes);
  std::string url = server.Url("/file" + std::to_string(megabytes));
  std::string curl = "curl";
  std::string silent = "-s";
  std::string noProxy = "--noproxy";
  std::string all = "*";
  std::string output = "-o";
  std::string devNull = "/dev/null";
  // The pointers refer to the strings above, which must outlive the loop. No shell is involved, so
  // "*" reaches curl unexpanded and turns off proxies for all hosts.
  char* argv[] = {curl.data(),   silent.data(),  noProxy.data(), all.data(),
                  output.data(), devNull.data(), url.data(),     nullptr};
  for (auto _ : state) {
    pid_t child = 0;
    if (posix_spawnp(&child, "curl", nullptr, nullptr, argv, environ) != 0) {
      state.SkipWithError("curl(1) not found");
      break;
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("curl(1) failed");
  }
  state.SetBytesProcessed(state.iterations() * (static_cast<int64_t>(megabytes) << 20));
}

}  // namespace

// Wall-clock time is used because CPU time would miss the work done in curl's process.
BENCHMARK(BM_InternetReadFile)->Arg(1)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CurlCommand)->Arg(1)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();
