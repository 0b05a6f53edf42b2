// Runs work in a forked child process, on a fresh thread of the child (so no
// database connection of the parent is used there), for tests of changes
// made by several processes at once.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace platform_test {

// Starts the child; it ends with status 0 when work answers true.
inline pid_t StartChild(const std::function<bool()>& work) {
  const pid_t pid = fork();
  if (pid == 0) {
    bool ok = false;
    std::thread worker([&] { ok = work(); });
    worker.join();
    _exit(ok ? 0 : 1);
  }
  return pid;
}

// TRUE when the child ended with status 0.
inline bool WaitChild(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Starts the words (the first a path) as a private server: standard input
// /dev/null, standard output and error into the log file (made anew). The
// spawn's result (0 when it started) and, then, the pid.
inline int StartServer(std::vector<std::string> words, const std::string& log, pid_t* pid) {
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  const int spawned = posix_spawn(pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return spawned;
}

}  // namespace platform_test
