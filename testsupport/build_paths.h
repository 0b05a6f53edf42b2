// The programs, scripts and folders of the build and of the checkout that
// tests and benchmarks start or read, by name ("program_folder",
// "argv_recorder", ...). The build lists them in "test-paths.txt" at the top
// of its folder (cmake/VokTestPaths.cmake); the running program finds that
// file in the nearest folder above its own executable. Nothing of where the
// checkout lies is compiled in, so the compiler cache serves a checkout at
// another path.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace build_paths {

namespace detail {

inline std::map<std::string, std::string> Load() {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error) {
    std::fprintf(stderr, "build_paths: cannot read /proc/self/exe: %s\n", error.message().c_str());
    std::abort();
  }
  for (fs::path folder = program.parent_path(); !folder.empty(); folder = folder.parent_path()) {
    const fs::path list = folder / "test-paths.txt";
    if (fs::is_regular_file(list, error)) {
      std::map<std::string, std::string> paths;
      std::ifstream in(list);
      std::string line;
      while (std::getline(in, line)) {
        const std::string::size_type equals = line.find('=');
        if (equals != std::string::npos && equals > 0) paths.emplace(line.substr(0, equals), line.substr(equals + 1));
      }
      return paths;
    }
    if (folder == folder.root_path()) break;
  }
  std::fprintf(stderr, "build_paths: no test-paths.txt in a folder above %s\n", program.c_str());
  std::abort();
}

}  // namespace detail

// The path the build lists under `name`. A name it does not list ends the
// program with a message: a test must not run against a guessed path. The
// list is never destroyed, so that objects of static storage (a shared
// server stopped at exit) may still ask for paths while the program ends.
inline const std::string& Path(const std::string& name) {
  static const std::map<std::string, std::string>* const paths = new std::map<std::string, std::string>(detail::Load());
  const auto found = paths->find(name);
  if (found == paths->end()) {
    std::fprintf(stderr, "build_paths: the build lists no path named \"%s\" in test-paths.txt\n", name.c_str());
    std::abort();
  }
  return found->second;
}

}  // namespace build_paths
