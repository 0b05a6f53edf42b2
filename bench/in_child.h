// Measures in a child process of its own: what a process pays once (a first
// expansion, the peak of its memory) is measured apart from the benchmark's
// process, which has paid it already.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <type_traits>

namespace bench_child {

// Runs `measure` in a forked child, which hands back what it returned (a
// plain value) through a pipe; true when the child sent it whole and ended
// with 0. `measure` answers false for a failed measurement.
template <typename Result, typename Measure>
bool MeasureInChild(Measure measure, Result* result) {
  static_assert(std::is_trivially_copyable_v<Result>);
  int channel[2];
  if (::pipe2(channel, O_CLOEXEC) != 0) return false;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(channel[0]);
    Result measured{};
    const bool done = measure(&measured);
    const bool sent = done && ::write(channel[1], &measured, sizeof measured) == static_cast<ssize_t>(sizeof measured);
    ::_exit(sent ? 0 : 1);
  }
  ::close(channel[1]);
  const bool read = child > 0 && ::read(channel[0], result, sizeof *result) == static_cast<ssize_t>(sizeof *result);
  ::close(channel[0]);
  int status = 0;
  if (child > 0) ::waitpid(child, &status, 0);
  return read && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace bench_child
