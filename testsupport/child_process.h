// Runs work in a forked child process, on a fresh thread of the child (so no
// database connection of the parent is used there), for tests of changes
// made by several processes at once.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <thread>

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

}  // namespace platform_test
