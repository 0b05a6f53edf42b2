// Runs a program to its end within a bound: the test helpers that start a
// script (the directory server, the web folder, the Maildir generator) wait
// for it with this, so a script that hangs fails its test instead of
// holding it.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace bounded_run {

// Runs the words (the first a path, or a name looked up in PATH) with
// standard input /dev/null and standard output (and standard error too
// when withErrors) into output, when given, else discarded; the exit code
// when it ended within the bound, else -1. A program that runs longer, or
// keeps its output open longer, is killed, the output saying so.
inline int RunForExitCode(const std::vector<std::string>& words, std::string* output, std::chrono::milliseconds bound,
                          bool withErrors = false) {
  std::vector<std::string> all = words;
  std::vector<char*> argv;
  for (std::string& word : all) argv.push_back(word.data());
  argv.push_back(nullptr);
  if (output != nullptr) output->clear();
  int ends[2] = {-1, -1};
  if (pipe2(ends, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
  if (withErrors) posix_spawn_file_actions_adddup2(&actions, ends[1], STDERR_FILENO);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(ends[1]);
  if (spawned != 0) {
    close(ends[0]);
    return -1;
  }
  const auto end = std::chrono::steady_clock::now() + bound;
  const auto left = [&end] {
    const auto now = std::chrono::steady_clock::now();
    return now >= end ? 0 : static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count());
  };
  bool timedOut = false;
  char buffer[4096];
  for (;;) {
    pollfd readable{ends[0], POLLIN, 0};
    const int ready = poll(&readable, 1, left());
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      timedOut = true;
      break;
    }
    const ssize_t n = read(ends[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (output != nullptr) output->append(buffer, static_cast<size_t>(n));
  }
  close(ends[0]);
  int status = 0;
  while (!timedOut && waitpid(pid, &status, WNOHANG) != pid) {
    if (left() == 0) {
      timedOut = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (timedOut) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    if (output != nullptr) *output += "\n(" + words.front() + " did not end in time and was killed)";
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Whether the words ran to exit code 0 within the bound (RunForExitCode).
inline bool Run(const std::vector<std::string>& words, std::string* output, std::chrono::milliseconds bound,
                bool withErrors = false) {
  return RunForExitCode(words, output, bound, withErrors) == 0;
}

}  // namespace bounded_run
