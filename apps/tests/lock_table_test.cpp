// The table of locks in docs/locks.md agrees with the code: every lock
// declared in the system's sources (a CVOKLock, CVOKRecursiveLock or
// CVOKSharedLock with its level and name) has its row with that level, and every row names a lock
// that is declared. And the system's code declares no mutex, reader-writer
// lock or condition variable but through the lock types.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/build_paths.h"

// (A named namespace: the test programs are built in batches of files.)
namespace lock_table {

namespace fs = std::filesystem;

const std::string kRoot = build_paths::Path("source_root");

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The folders of the checkout that hold no system code: the platform's
// stand-ins, tests, benchmarks, fuzz targets, the build's own helpers.
bool IsSystemSource(const fs::path& relative) {
  const std::string first = relative.begin()->string();
  static const std::set<std::string> outside = {"platform", "bench", "fuzz", "testsupport", "cmake",
                                                "scripts",  "docs",  ".git", "resources"};
  if (outside.count(first) > 0 || first.rfind("build", 0) == 0) return false;
  for (const fs::path& part : relative) {
    if (part == "tests") return false;
  }
  const std::string extension = relative.extension().string();
  return extension == ".h" || extension == ".cpp";
}

// The system's source files, relative to the checkout.
std::vector<fs::path> SystemSources() {
  std::vector<fs::path> files;
  for (auto it = fs::recursive_directory_iterator(kRoot); it != fs::recursive_directory_iterator(); ++it) {
    const fs::path relative = fs::relative(it->path(), kRoot);
    if (it->is_directory()) {
      const std::string name = it->path().filename().string();
      if (name == ".git" || name.rfind("build", 0) == 0) it.disable_recursion_pending();
      continue;
    }
    if (IsSystemSource(relative)) files.push_back(relative);
  }
  return files;
}

// The levels by their names in core/lock.h ("kVOKLockLeaf" -> 4).
std::map<std::string, int> LevelNumbers() {
  std::map<std::string, int> levels;
  const std::string text = ReadText(fs::path(kRoot) / "core/lock.h");
  static const std::regex level("(kVOKLock[A-Za-z]+) = ([0-9]+),");
  for (std::sregex_iterator it(text.begin(), text.end(), level), end; it != end; ++it) {
    levels[(*it)[1]] = std::stoi((*it)[2]);
  }
  return levels;
}

struct Declared {
  int level = -1;
  std::string where;
};

// Every lock declared in the system's sources, by its name.
std::map<std::string, Declared> DeclaredLocks() {
  const std::map<std::string, int> levels = LevelNumbers();
  std::map<std::string, Declared> locks;
  static const std::regex one(
      "CVOK(?:Recursive|Shared)?Lock\\s+[A-Za-z_][A-Za-z0-9_]*\\s*\\{\\s*(kVOKLock[A-Za-z]+)\\s*,\\s*\"([^\"]+)\"");
  static const std::regex many("VOKMakeLocks<[0-9]+>\\(\\s*(kVOKLock[A-Za-z]+)\\s*,\\s*\"([^\"]+)\"");
  for (const fs::path& file : SystemSources()) {
    if (file == "core/lock.h") continue;  // the type's own examples
    const std::string text = ReadText(fs::path(kRoot) / file);
    if (text.find("kVOKLock") == std::string::npos) continue;  // no declaration (the regex is slow)
    for (const std::regex* pattern : {&one, &many}) {
      for (std::sregex_iterator it(text.begin(), text.end(), *pattern), end; it != end; ++it) {
        const std::string name = (*it)[2];
        const auto level = levels.find((*it)[1]);
        EXPECT_NE(level, levels.end()) << name << " in " << file << ": no such level " << (*it)[1];
        EXPECT_EQ(locks.count(name), 0u) << "two locks are named " << name;
        locks[name] = Declared{level != levels.end() ? level->second : -1, file.string()};
      }
    }
  }
  return locks;
}

// The rows of the table of section "## The locks" of docs/locks.md: name
// (without its backticks) and level.
std::map<std::string, int> TableOfLocks() {
  std::map<std::string, int> rows;
  std::istringstream in(ReadText(fs::path(kRoot) / "docs/locks.md"));
  bool inside = false;
  int seen = 0;
  for (std::string line; std::getline(in, line);) {
    if (line == "## The locks") {
      inside = true;
      continue;
    }
    if (!inside) continue;
    if (line.rfind("#", 0) == 0) break;
    if (line.rfind("|", 0) != 0 || ++seen <= 2) continue;  // the header and its rule
    std::vector<std::string> cells;
    size_t start = 1;
    for (size_t bar = line.find('|', start); bar != std::string::npos; bar = line.find('|', start)) {
      cells.push_back(Trim(line.substr(start, bar - start)));
      start = bar + 1;
    }
    if (cells.size() < 2 || cells[0].size() < 2 || cells[0].front() != '`' || cells[0].back() != '`') {
      ADD_FAILURE() << "a row of the table of locks is not `name` | level: " << line;
      continue;
    }
    EXPECT_EQ(rows.count(cells[0]), 0u) << "two rows name " << cells[0];
    rows[cells[0].substr(1, cells[0].size() - 2)] = std::stoi(cells[1]);
  }
  return rows;
}

TEST(LockTable, ListsEveryDeclaredLockWithItsLevel) {
  const std::map<std::string, Declared> declared = DeclaredLocks();
  const std::map<std::string, int> table = TableOfLocks();
  ASSERT_FALSE(declared.empty()) << "no lock found in the sources";
  ASSERT_FALSE(table.empty()) << "no table of locks in docs/locks.md";
  for (const auto& [name, lock] : declared) {
    const auto row = table.find(name);
    if (row == table.end()) {
      ADD_FAILURE() << "docs/locks.md lacks the lock " << name << " (level " << lock.level << ", " << lock.where << ")";
    } else {
      EXPECT_EQ(row->second, lock.level) << name << " is declared with another level than its row's";
    }
  }
  for (const auto& [name, level] : table) {
    EXPECT_EQ(declared.count(name), 1u) << "docs/locks.md names " << name << ", which no source declares";
  }
}

TEST(LockTable, SystemCodeTakesNoBareMutex) {
  // Every mutex, reader-writer lock and condition variable of the standard
  // library and of POSIX; a condition variable waits over a levelled lock
  // through std::condition_variable_any.
  static const std::regex bare(
      "std::(recursive_|shared_|timed_|recursive_timed_|shared_timed_)?mutex\\b|pthread_(mutex|rwlock)_t\\b|"
      "std::condition_variable\\b");
  for (const fs::path& file : SystemSources()) {
    if (file == "core/lock.h" || file == "core/shared_lock.h") continue;  // the lock types' own files
    const std::string text = ReadText(fs::path(kRoot) / file);
    if (text.find("mutex") == std::string::npos && text.find("rwlock") == std::string::npos &&
        text.find("condition_variable") == std::string::npos) {
      continue;  // none (the regex is slow)
    }
    EXPECT_FALSE(std::regex_search(text, bare))
        << file << " declares or takes a lock without a level: use CVOKLock, CVOKRecursiveLock or CVOKSharedLock";
  }
}

}  // namespace lock_table
