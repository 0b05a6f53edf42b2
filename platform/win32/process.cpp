// Starting programs: CreateProcessW as posix_spawn of an argument vector. The
// command line is split by the Windows command-line rules and the program is
// started directly, never through a shell, so no character of a path or
// argument is interpreted.
#include "platform/win32/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "platform/win32/ascii.h"
#include "platform/win32/errors.h"
#include "platform/win32/handles.h"
#include "platform/win32/paths.h"
#include "platform/win32/threads.h"
#include "platform/win32/utf8.h"

// Starts Linux programs for Win32-style callers in two ways. CreateProcessW splits the command
// line, finds an executable file, spawns it and leaves a detached thread to reap it; that thread
// stores the exit code in an object shared with the handles, where GetExitCodeProcess reads it.
// RunProgramBounded stays on the calling thread instead: one poll loop feeds the input, collects
// the output and reaps the child until the deadline. Both take the child's signal state from
// SetChildSignals. The quoting functions mirror the parsing in SplitCommandLine, so a change to
// one side needs the same change on the other.
extern char** environ;

namespace {

// Held by the waiting thread and by the registered handles through shared pointers, so the thread
// can still store its result after the caller has let go of the handles.
class ProcessObject final : public platform::HandleObject {
 public:
  // Atomic because the waiting thread writes it while GetExitCodeProcess may read it. The stored
  // values stay at or below 255, so none can be mistaken for STILL_ACTIVE (259 in Win32).
  std::atomic<DWORD> exitCode{STILL_ACTIVE};
};

bool IsBlank(char16_t ch) { return ch == u' ' || ch == u'\t'; }

// stat follows symbolic links, so a link to a program counts. The regular-file test is needed
// because a folder can pass the X_OK check too.
bool IsRegularExecutable(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The name must be longer than the ending: ".exe" alone does not count, so cutting the ending off
// never leaves an empty name.
bool EndsWithExe(std::u16string_view name) {
  return name.size() > 4 && platform::EqualsNoCaseAscii(name.substr(name.size() - 4), u".exe");
}

// The Linux file of the program named in Windows form; empty when none.
std::string FindProgram(const std::u16string& program) {
  // The name as given goes through every folder before the shortened one is tried: "tool.exe" late
  // on PATH wins over "tool" beside the running executable.
  std::vector<std::u16string> candidates{program};
  if (EndsWithExe(program)) candidates.push_back(program.substr(0, program.size() - 4));
  // A colon counts as well, so "C:tool.exe" is mapped as a path and never searched for on PATH.
  const bool hasFolder = program.find_first_of(u"\\/:") != std::u16string::npos;
  for (const std::u16string& candidate : candidates) {
    if (hasFolder) {
      std::string linuxPath;
      if (platform::MapPath(candidate, linuxPath) && IsRegularExecutable(linuxPath)) return linuxPath;
      continue;
    }
    std::string name;
    if (!platform::EncodeUtf8(candidate, name, true)) return std::string();
    std::vector<std::string> folders;
    char self[4096];
    // readlink writes no terminating zero, so the string is built from the returned length.
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length > 0) {
      const std::string exe(self, static_cast<size_t>(length));
      folders.push_back(exe.substr(0, exe.rfind('/')));
    }
    if (const char* path = std::getenv("PATH")) {
      std::string list(path);
      size_t start = 0;
      // Empty entries are skipped, not taken as the current folder: "/bin::/usr/bin" gives two
      // folders. The last entry has no colon after it, so its end is clamped to the list size, and
      // the next start lies past it and ends the loop.
      while (start <= list.size()) {
        const size_t end = std::min(list.find(':', start), list.size());
        if (end > start) folders.push_back(list.substr(start, end - start));
        start = end + 1;
      }
    }
    for (const std::string& folder : folders) {
      const std::string full = folder + "/" + name;
      if (IsRegularExecutable(full)) return full;
    }
  }
  return std::string();
}

}  // namespace

namespace platform {

// The result has at least one element, even for an empty line, and CreateProcessW relies on that
// when it reads args[0]. A line that starts with a blank gives an empty program.
std::vector<std::u16string> SplitCommandLine(std::u16string_view line) {
  std::vector<std::u16string> args;
  size_t i = 0;
  // The program: quotes delimit, nothing escapes.
  std::u16string program;
  if (i < line.size() && line[i] == u'"') {
    ++i;
    while (i < line.size() && line[i] != u'"') program += line[i++];
    // Steps over the closing quote; when there is none, the program has taken the rest of the
    // line. Text right after the quote starts the next argument.
    if (i < line.size()) ++i;
  } else {
    while (i < line.size() && !IsBlank(line[i])) program += line[i++];
  }
  args.push_back(program);

  for (;;) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i >= line.size()) break;
    // Started as soon as a non-blank is met, so a bare pair of quotes still yields an empty
    // argument.
    std::u16string arg;
    bool quoted = false;
    while (i < line.size()) {
      const char16_t ch = line[i];
      if (ch == u'\\') {
        // The whole run is counted first, since its meaning depends on what follows. Three
        // backslashes and a quote give one backslash and a literal quote; two give one backslash
        // and leave the quote in place for the next pass, which toggles the quoting.
        size_t count = 0;
        while (i < line.size() && line[i] == u'\\') {
          ++count;
          ++i;
        }
        if (i < line.size() && line[i] == u'"') {
          arg.append(count / 2, u'\\');
          if (count % 2 == 1) {
            arg += u'"';
            ++i;
          }
        } else {
          arg.append(count, u'\\');
        }
      } else if (ch == u'"') {
        // The doubled quote leaves the quoted part open. Outside quotes the same pair opens and
        // closes at once and adds nothing.
        if (quoted && i + 1 < line.size() && line[i + 1] == u'"') {
          arg += u'"';
          i += 2;
        } else {
          quoted = !quoted;
          ++i;
        }
      } else if (IsBlank(ch) && !quoted) {
        break;
      } else {
        arg += ch;
        ++i;
      }
    }
    args.push_back(arg);
  }
  return args;
}

std::u16string QuoteCommandLineArgument(std::u16string_view arg) {
  // Backslashes alone need no quotes: with no double quote after them they are read as they stand.
  if (!arg.empty() && arg.find_first_of(u" \t\"") == std::u16string_view::npos) return std::u16string(arg);
  std::u16string out = u"\"";
  size_t backslashes = 0;
  for (char16_t ch : arg) {
    if (ch == u'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are held back until the next character is known. Before a quote, n of them
    // become 2n+1, the odd one escaping the quote: one backslash and a quote are written as three
    // backslashes and a quote.
    out.append(ch == u'"' ? backslashes * 2 + 1 : backslashes, u'\\');
    backslashes = 0;
    out += ch;
  }
  // The closing quote comes next, so trailing backslashes are doubled; otherwise a folder ending
  // in one would escape that quote and swallow the arguments after it.
  out.append(backslashes * 2, u'\\');
  return out + u"\"";
}

// Backslashes are not doubled here, because the first argument is read without escapes and doubled
// ones would stay doubled.
std::u16string QuoteCommandLineProgram(std::u16string_view program) {
  std::u16string out;
  out.reserve(program.size() + 2);
  out += u'"';
  out.append(program);
  out += u'"';
  return out;
}

unsigned long long ProcessStartTime(long pid) {
  if (pid <= 0) return 0;
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return 0;
  // The command name may hold anything up to its last ")".
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(stat.substr(close + 1));
  std::string state;
  fields >> state;
  // A zombie or dead process can still have its /proc entry, so the state has to be checked as
  // well.
  if (state == "Z" || state == "X" || state == "x") return 0;
  // Fields 4 to 21 come before the start time (field 22).
  std::string skipped;
  // The state was field 3, so eighteen words are skipped. On a line that is too short the stream
  // fails and the answer is 0.
  for (int i = 4; i <= 21; ++i) fields >> skipped;
  unsigned long long start = 0;
  fields >> start;
  return fields ? start : 0;
}

}  // namespace platform

BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL,
                    DWORD, LPVOID environment, LPCWSTR currentDirectory, LPSTARTUPINFOW,
                    LPPROCESS_INFORMATION processInformation) {
  const std::u16string line = commandLine != nullptr ? std::u16string(commandLine) : std::u16string();
  std::vector<std::u16string> args = platform::SplitCommandLine(line);
  // applicationName decides which file is run, while the command line still supplies the program's
  // own argv[0].
  const std::u16string program =
      applicationName != nullptr && applicationName[0] != 0 ? std::u16string(applicationName) : args[0];
  if (program.empty() || environment != nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // With only applicationName given, the split yields an empty first argument; the program name
  // takes its place.
  if (args[0].empty()) args[0] = program;
  const std::string file = FindProgram(program);
  if (file.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  // Sized before any pointer is taken: argv points into these strings, so they must neither move
  // nor change until the spawn is done.
  std::vector<std::string> argv8(args.size());
  for (size_t k = 0; k < args.size(); ++k) {
    if (!platform::EncodeUtf8(args[k], argv8[k], true)) {
      SetLastError(ERROR_NO_UNICODE_TRANSLATION);
      return FALSE;
    }
  }
  std::vector<char*> argv;
  for (std::string& arg : argv8) argv.push_back(arg.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  struct ActionsGuard {
    posix_spawn_file_actions_t* actions;
    ~ActionsGuard() { posix_spawn_file_actions_destroy(actions); }
  } guard{&actions};
  if (currentDirectory != nullptr && currentDirectory[0] != 0) {
    std::string folder;
    struct stat st;
    // Checked here because a failed change of folder inside the spawn would come back as ENOENT,
    // which is reported below as a missing program.
    if (!platform::MapPath(std::u16string(currentDirectory), folder) || stat(folder.c_str(), &st) != 0 ||
        !S_ISDIR(st.st_mode)) {
      SetLastError(ERROR_DIRECTORY);
      return FALSE;
    }
    // Takes effect in the child alone; the caller's own working folder does not move.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  struct AttributesGuard {
    posix_spawnattr_t* attributes;
    ~AttributesGuard() { posix_spawnattr_destroy(attributes); }
  } attributesGuard{&attributes};
  platform::SetChildSignals(attributes, 0);
  pid_t pid = 0;
  // posix_spawn returns the error number itself, so rc is translated and errno is not consulted.
  const int rc = posix_spawn(&pid, file.c_str(), &actions, &attributes, argv.data(), environ);
  if (rc != 0) {
    SetLastError(rc == ENOENT ? ERROR_FILE_NOT_FOUND : Win32ErrorFromErrno(rc));
    return FALSE;
  }

  auto process = std::make_shared<ProcessObject>();
  std::thread([process, pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A program ended by signal 9 is reported as 137 (128 + 9).
    process->exitCode = WIFEXITED(status)     ? static_cast<DWORD>(WEXITSTATUS(status))
                        : WIFSIGNALED(status) ? 128u + static_cast<DWORD>(WTERMSIG(status))
                                              : 1u;
  }).detach();

  if (processInformation != nullptr) {
    // Both handles stand for the same process object, and the thread ID below is the pid again;
    // there is no separate object for the main thread.
    processInformation->hProcess = platform::RegisterHandle(process);
    processInformation->hThread = platform::RegisterHandle(process);
    processInformation->dwProcessId = static_cast<DWORD>(pid);
    processInformation->dwThreadId = static_cast<DWORD>(pid);
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

DWORD GetCurrentProcessId() { return static_cast<DWORD>(::getpid()); }

BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode) {
  // A handle to another kind of object fails the cast and is answered like an unknown one.
  auto object = std::dynamic_pointer_cast<ProcessObject>(platform::ReferenceHandle(process));
  if (!object || exitCode == nullptr) {
    SetLastError(object ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *exitCode = object->exitCode.load();
  return TRUE;
}

namespace platform {

// The attributes must already be initialised. The defaults matter because a signal the parent
// ignores would stay ignored in the child across exec.
void SetChildSignals(posix_spawnattr_t& attributes, short flags) {
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGUSR1, SIGUSR2, SIGPIPE}) sigaddset(&defaults, signal);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  // This replaces the whole flag set, so further flags have to come in through the parameter; ones
  // set earlier would be lost.
  posix_spawnattr_setflags(&attributes, static_cast<short>(POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | flags));
}

namespace {

// A descriptor closed at the end of its scope (or earlier, by Close).
struct OwnedFd {
  int fd = -1;
  OwnedFd() = default;
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  ~OwnedFd() { Close(); }
  // Resetting to -1 makes a second call harmless and keeps the destructor from closing a number
  // that has since been reused. The poll loop also reads -1 as "this end is finished".
  void Close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

bool MakePipe(OwnedFd& readEnd, OwnedFd& writeEnd) {
  int ends[2] = {-1, -1};
  // Close-on-exec keeps the original ends out of the child, while the copies made by dup2 survive.
  // A child holding the write end of its own input would never see that input end.
  if (::pipe2(ends, O_CLOEXEC) != 0) return false;
  readEnd.fd = ends[0];
  writeEnd.fd = ends[1];
  // Kept apart from the standard descriptors the child's are moved onto (a
  // process may run with some of them closed).
  for (OwnedFd* end : {&readEnd, &writeEnd}) {
    if (end->fd > STDERR_FILENO) continue;
    // With standard input closed, a pipe end can land on 0, and the child's first dup2 would
    // overwrite it before it is used. The duplicate takes the lowest free number from 3 up.
    const int moved = ::fcntl(end->fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    end->Close();
    end->fd = moved;
  }
  return readEnd.fd >= 0 && writeEnd.fd >= 0;
}

// While it lives, SIGPIPE is blocked on this thread, so that writing to a
// program that stopped reading fails with EPIPE instead of ending the
// process; a SIGPIPE that the writes raised is taken back before the mask is
// restored.
class PipeSignalHeld {
 public:
  PipeSignalHeld() {
    sigemptyset(&m_pipe);
    sigaddset(&m_pipe, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    // A SIGPIPE that was pending before this object existed is not its own, and the destructor
    // leaves it pending.
    m_wasPending = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &m_pipe, &m_old);
  }
  ~PipeSignalHeld() {
    if (m_raised && !m_wasPending) {
      // A zero timeout takes the signal if it is there and never waits for it.
      const timespec now{0, 0};
      while (sigtimedwait(&m_pipe, nullptr, &now) < 0 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &m_old, nullptr);
  }
  PipeSignalHeld(const PipeSignalHeld&) = delete;
  PipeSignalHeld& operator=(const PipeSignalHeld&) = delete;
  void Raised() { m_raised = true; }

 private:
  sigset_t m_pipe;
  sigset_t m_old;
  bool m_wasPending = false;
  bool m_raised = false;
};

// Output past this limit is still read and dropped, so a talkative program does not stall on a
// full pipe.
constexpr size_t kKeptOutput = 4096;

}  // namespace

BoundedRun RunProgramBounded(const std::string& program, const std::vector<std::string>& arguments,
                             std::string_view input, int timeoutMs) {
  // The end starts as kFailed, so the early returns below set only the status.
  BoundedRun run;
  OwnedFd inputRead, inputWrite, outputRead, outputWrite;
  if (!MakePipe(inputRead, inputWrite) || !MakePipe(outputRead, outputWrite)) {
    run.status = errno;
    return run;
  }
  std::vector<std::string> words{program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, inputRead.fd, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, outputWrite.fd, STDOUT_FILENO);
  // Output and errors share one pipe and land in run.output in the order they were written.
  posix_spawn_file_actions_adddup2(&actions, outputWrite.fd, STDERR_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  SetChildSignals(attributes, POSIX_SPAWN_SETPGROUP);
  // Group 0 makes the child the leader of a new group whose number is its pid, which is what lets
  // the timeout kill address -pid.
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // The parent's copies of the child's ends must go: while this process held them, the output
  // would never reach its end and a write to a departed reader would not fail.
  inputRead.Close();
  outputWrite.Close();
  if (spawned != 0) {
    run.status = spawned;
    return run;
  }
  // Blocking writes could deadlock: this side waiting for room in the input pipe while the child
  // waits for room in its output pipe. They would also overrun the deadline.
  fcntl(inputWrite.fd, F_SETFL, O_NONBLOCK);
  fcntl(outputRead.fd, F_SETFL, O_NONBLOCK);
  OwnedFd exited;
  // This descriptor becomes readable when the child ends, which wakes the poll at once.
  exited.fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));

  PipeSignalHeld pipeSignal;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
  size_t written = 0;
  // Closing at once gives the child an immediate end of input.
  if (input.empty()) inputWrite.Close();
  int status = 0;
  bool ended = false;
  char buffer[4096];
  const auto readOutput = [&] {
    for (;;) {
      const ssize_t n = ::read(outputRead.fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n == 0) outputRead.Close();
      if (n <= 0) return;
      // The inner min keeps the subtraction from wrapping below zero. With 4000 bytes held and 500
      // read, 96 are kept.
      const size_t keep = std::min(static_cast<size_t>(n), kKeptOutput - std::min(kKeptOutput, run.output.size()));
      run.output.append(buffer, keep);
    }
  };
  while (!ended) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) break;
    // The cast rounds down, so one is added; with under a millisecond left the wait would
    // otherwise be 0 and the loop would spin.
    int wait = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count()) + 1;
    // Without a process descriptor the end is looked for every 20 ms.
    if (exited.fd < 0) wait = std::min(wait, 20);
    pollfd watched[3];
    nfds_t count = 0;
    if (inputWrite.fd >= 0) watched[count++] = {inputWrite.fd, POLLOUT, 0};
    if (outputRead.fd >= 0) watched[count++] = {outputRead.fd, POLLIN, 0};
    if (exited.fd >= 0) watched[count++] = {exited.fd, POLLIN, 0};
    const int ready = ::poll(watched, count, wait);
    if (ready < 0 && errno != EINTR) break;
    // The poll results are not examined: each open end is simply tried, and one that is not ready
    // answers EAGAIN.
    if (inputWrite.fd >= 0) {
      const size_t chunk = std::min<size_t>(input.size() - written, 65536);
      const ssize_t n = ::write(inputWrite.fd, input.data() + written, chunk);
      if (n > 0) written += static_cast<size_t>(n);
      if (n < 0 && errno == EPIPE) pipeSignal.Raised();
      // Closing after the last byte tells the child its input is over. On a hard error such as
      // EPIPE the rest of the input is dropped and the run goes on.
      if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == input.size()) inputWrite.Close();
    }
    if (outputRead.fd >= 0) readOutput();
    // Asked on each pass without blocking; 0 means the child is still running.
    const pid_t reaped = ::waitpid(pid, &status, WNOHANG);
    if (reaped < 0 && errno == ECHILD) {
      // Reaped elsewhere: how it ended is not known.
      run.status = ECHILD;
      return run;
    }
    ended = reaped == pid;
  }
  if (!ended) {
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
    // After SIGKILL this wait is short, and it reaps the child so that no zombie remains.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    run.end = BoundedRun::End::kTimedOut;
    run.status = 0;
    return run;
  }
  // What it wrote just before it ended (a program it left behind may keep
  // the pipe open: what is there now is all that is read).
  if (outputRead.fd >= 0) readOutput();
  if (WIFSIGNALED(status)) {
    run.end = BoundedRun::End::kSignalled;
    run.status = WTERMSIG(status);
  } else {
    run.end = BoundedRun::End::kExited;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 1;
  }
  return run;
}

}  // namespace platform
