// A service killed at any moment while it answers requests, again and
// again, and started again each time: every request is answered exactly
// once (handled, or as not handled when it was taken but not finished), and
// none is run twice. The processor runs in a worker process of its own
// (worker/communications_worker.cpp); this test is its peer: it writes
// sealed requests into "In", takes the answers from "Out" as a sender does,
// and kills the worker.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "platform/win32/utf8.h"
#include "service/tests/communications_fixture.h"
#include "testsupport/build_paths.h"

extern char** environ;

namespace communications_tests {
namespace {

std::string Utf8Of(const CString& text) {
  std::string out;
  platform::EncodeUtf8(text.view(), out, false);
  return out;
}

// The real time as a UTC file time: the worker checks seals on its own
// clock.
ULONGLONG RealUtcFileTime() {
  const auto since1970 = std::chrono::system_clock::now().time_since_epoch();
  return 116444736000000000ull +
         static_cast<ULONGLONG>(std::chrono::duration_cast<std::chrono::microseconds>(since1970).count()) * 10ull;
}

std::string ReadAll(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The claims left in the claim folder (the temporary files of killed
// writers aside, which go once stale).
size_t ClaimsIn(const fs::path& folder) {
  size_t count = 0;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".tmp") != 0) ++count;
  }
  return count;
}

class Worker {
 public:
  // mode, when given, is the worker's fourth argument.
  Worker(const fs::path& root, const CString& folder, const fs::path& runs, const char* mode = nullptr) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      if (std::string(*entry).rfind("VOK_MACHINE_ROOT=", 0) != 0) entries.emplace_back(*entry);
    }
    entries.push_back("VOK_MACHINE_ROOT=" + root.string());
    std::vector<char*> environment;
    for (std::string& entry : entries) environment.push_back(entry.data());
    environment.push_back(nullptr);
    std::string program = build_paths::Path("communications_worker");
    std::string folderText = Utf8Of(folder);
    std::string runsText = runs.string();
    std::string sender = Utf8Of(CString(kSenderKey));
    std::string modeText = mode != nullptr ? mode : "";
    char* argv[] = {
        program.data(), folderText.data(), runsText.data(), sender.data(), mode != nullptr ? modeText.data() : nullptr,
        nullptr};
    if (posix_spawn(&m_pid, program.c_str(), nullptr, nullptr, argv, environment.data()) != 0) m_pid = 0;
  }
  ~Worker() { Kill(); }
  bool Started() const { return m_pid > 0; }
  // SIGKILL, and the end waited for; FALSE when it had ended by itself.
  bool Kill() {
    if (m_pid <= 0) return true;
    int status = 0;
    const bool running = waitpid(m_pid, &status, WNOHANG) == 0;
    if (running) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, &status, 0);
    }
    m_pid = 0;
    return running;
  }
  // Waits (up to the bound) for the worker to end by itself; TRUE when it
  // was killed by a signal.
  bool EndedByASignal(std::chrono::seconds bound) {
    const auto until = std::chrono::steady_clock::now() + bound;
    int status = 0;
    while (m_pid > 0 && std::chrono::steady_clock::now() < until) {
      if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_pid = 0;
        return WIFSIGNALED(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

 private:
  pid_t m_pid = 0;
};

TEST_F(CommunicationsTest, KilledAtAnyMomentTheServiceAnswersEachRequestOnceAndRunsNoneTwice) {
  std::vector<BYTE> key;
  ASSERT_TRUE(VOKCommunicationsKeyGetOnMachine(m_rootB.string(), key));
  fs::create_directories(In());
  const fs::path runs = m_rootB / "runs.txt";
  const unsigned seed = std::random_device()();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);

  std::set<std::string> sent;
  std::map<std::string, int> answers;
  std::map<std::string, std::string> results;
  int badSeals = 0;
  const auto send = [&](int count) {
    for (int i = 0; i < count; ++i) {
      CZIBVOKCommunicationsInfoPing record;
      record.SetConfigID(static_cast<DWORD>(10000000 + sent.size()));
      record.SetInSenderUniqueKey(CString(kSenderKey));
      CVOKString text;
      ASSERT_TRUE(record.SaveToText(text));
      CString name;
      ASSERT_TRUE(record.GetRecordFileName(name));
      const CString file = name + CString(u".dat");
      const std::string sealed =
          VOKCommunicationsSealDocument(Utf8Of(text.GetCString()), file.view(), kVOKCommunicationsSealRequest, key,
                                        RealUtcFileTime() + 36000000000ull);
      const fs::path staged = m_rootB / "staged.tmp";
      std::ofstream(staged, std::ios::binary) << sealed;
      fs::rename(staged, In() / Utf8Of(file));
      sent.insert(Utf8Of(file));
    }
  };
  // Takes the answers as a sender does: reads each, checks its seal, and
  // removes it and its acknowledgement.
  const auto collect = [&] {
    // A service killed before its first answer has made no answer folder.
    if (!fs::is_directory(Out())) return;
    for (const auto& entry : fs::directory_iterator(Out())) {
      const std::string file = entry.path().filename().string();
      if (sent.count(file) == 0) continue;
      const std::string content = ReadAll(entry.path());
      std::string_view document;
      const std::u16string wide = platform::DecodeUtf8(file);
      if (VOKCommunicationsOpenSeal(content, wide, kVOKCommunicationsSealResponse, key, RealUtcFileTime(), document) !=
          VOKCommunicationsSeal::kValid) {
        ++badSeals;
      }
      const size_t at = document.find("<OutResult>");
      results[file] = at == std::string_view::npos ? "?" : std::string(document.substr(at + 11, 1));
      if (results[file] == "0" && document.find("stopped before it finished") == std::string_view::npos) {
        results[file] = "0 without the text";
      }
      ++answers[file];
      fs::remove(entry.path());
      fs::remove(Out() / (file.substr(0, file.size() - 4) + ".prc"));
    }
  };
  const auto runsSize = [&] {
    std::error_code error;
    const auto size = fs::file_size(runs, error);
    return error ? 0 : size;
  };

  // Rounds of six new requests, each worker killed a little after it began
  // to run requests (25 kills, about 13 s in the sanitizer build).
  constexpr int kRounds = 25;
  int killedRunning = 0;
  for (int round = 0; round < kRounds; ++round) {
    send(6);
    const auto before = runsSize();
    Worker worker(m_rootB, FolderB(), runs);
    ASSERT_TRUE(worker.Started());
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (runsSize() == before && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 60000)(random)));
    if (worker.Kill()) ++killedRunning;
    collect();
  }
  EXPECT_EQ(killedRunning, kRounds) << "a worker ended by itself";

  // The last worker runs until everything is answered and its claims are
  // gone.
  {
    Worker worker(m_rootB, FolderB(), runs);
    ASSERT_TRUE(worker.Started());
    const auto done = [&] {
      collect();
      return answers.size() == sent.size() && ClaimsIn(In() / "Taken") == 0;
    };
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Nothing more comes.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    collect();
  }

  std::map<std::string, int> ran;
  std::istringstream lines(ReadAll(runs));
  for (std::string line; std::getline(lines, line);) ++ran[line];
  int handled = 0;
  for (const std::string& file : sent) {
    EXPECT_EQ(answers[file], 1) << file << " was answered " << answers[file] << " times";
    EXPECT_LE(ran[file], 1) << file << " was run " << ran[file] << " times";
    const std::string& result = results[file];
    EXPECT_TRUE(result == "1" || result == "0") << file << ": " << result;
    if (result == "1") {
      ++handled;
      EXPECT_EQ(ran[file], 1) << file << " was answered as handled but never ran";
    }
  }
  EXPECT_EQ(badSeals, 0);
  EXPECT_GT(handled, 0);
  EXPECT_EQ(ClaimsIn(In() / "Taken"), 0u) << "claims were left";
  for (const auto& entry : fs::directory_iterator(In())) {
    EXPECT_FALSE(entry.is_regular_file() && sent.count(entry.path().filename().string()) != 0)
        << entry.path() << " was never taken";
  }
}

// A service killed after a request's handler ran but before its answer was
// made: the next run answers it as handled, with the handler's outcome, and
// does not run it again; a sender that retries what was answered "not
// completed" would run it twice.
TEST_F(CommunicationsTest, KilledBetweenTheHandlersEffectAndItsAnswerTheRequestIsAnsweredAsHandled) {
  std::vector<BYTE> key;
  ASSERT_TRUE(VOKCommunicationsKeyGetOnMachine(m_rootB.string(), key));
  fs::create_directories(In());
  const fs::path runs = m_rootB / "runs.txt";
  CZIBVOKCommunicationsInfoPing record;
  record.SetConfigID(20000001);
  record.SetInSenderUniqueKey(CString(kSenderKey));
  CVOKString text;
  ASSERT_TRUE(record.SaveToText(text));
  CString name;
  ASSERT_TRUE(record.GetRecordFileName(name));
  const std::string file = Utf8Of(name) + ".dat";
  std::ofstream(In() / file, std::ios::binary)
      << VOKCommunicationsSealDocument(Utf8Of(text.GetCString()), (name + CString(u".dat")).view(),
                                       kVOKCommunicationsSealRequest, key, RealUtcFileTime() + 36000000000ull);
  {
    // This worker kills itself once the handler has run, before the answer.
    Worker worker(m_rootB, FolderB(), runs, "die-before-answer");
    ASSERT_TRUE(worker.Started());
    ASSERT_TRUE(worker.EndedByASignal(std::chrono::seconds(30)));
  }
  ASSERT_EQ(ReadAll(runs), file + "\n") << "the handler ran once";
  ASSERT_FALSE(fs::exists(Out() / file)) << "answered before the kill";

  Worker worker(m_rootB, FolderB(), runs);
  ASSERT_TRUE(worker.Started());
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!(fs::exists(Out() / file) && ClaimsIn(In() / "Taken") == 0) && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  worker.Kill();
  std::string_view document;
  const std::string content = ReadAll(Out() / file);
  ASSERT_EQ(VOKCommunicationsOpenSeal(content, platform::DecodeUtf8(file), kVOKCommunicationsSealResponse, key,
                                      RealUtcFileTime(), document),
            VOKCommunicationsSeal::kValid);
  EXPECT_NE(document.find("<OutResult>1<"), std::string_view::npos) << document;
  EXPECT_NE(document.find("The request was handled."), std::string_view::npos) << document;
  EXPECT_EQ(ReadAll(runs), file + "\n") << "the request was run again";
  EXPECT_EQ(ClaimsIn(In() / "Taken"), 0u) << "claims or outcomes were left";
}

}  // namespace
}  // namespace communications_tests
