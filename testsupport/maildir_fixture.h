// The mail-store fixtures of the test organisation for the tests of the mail
// layers: scripts/fixtures/make-maildir run into a machine root.
#pragma once

#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

extern char** environ;

namespace platform_test {

// Runs the generator with --root `root` and the further arguments; TRUE
// when it ran to its end without an error.
inline bool MakeMaildirFixture(const std::string& root, const std::vector<std::string>& arguments) {
  std::vector<std::string> words = {"python3", VOK_MAKE_MAILDIR_SCRIPT, "--root", root};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, "python3", nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace platform_test
