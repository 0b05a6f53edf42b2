// The mail-store fixtures of the test organisation for the tests of the mail
// layers: scripts/fixtures/make-maildir run into a machine root.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "testsupport/bounded_run.h"
#include "testsupport/build_paths.h"

namespace platform_test {

// Runs the generator with --root `root` and the further arguments; TRUE
// when it ran to its end without an error within ten minutes.
inline bool MakeMaildirFixture(const std::string& root, const std::vector<std::string>& arguments) {
  std::vector<std::string> words = {"python3", build_paths::Path("make_maildir_script"), "--root", root};
  words.insert(words.end(), arguments.begin(), arguments.end());
  return bounded_run::Run(words, nullptr, std::chrono::minutes(10));
}

}  // namespace platform_test
