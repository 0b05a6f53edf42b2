// File helpers for tests of the machine's stores: whole-file reads, the
// UTF-16LE form with its mark, a folder's entries and a search of every file
// below a folder.
#pragma once

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace platform_test {

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

// The system's path form of a Linux path (drive Z: is the root).
inline std::u16string WindowsPath(const std::string& path) {
  std::u16string out = u"Z:";
  for (const char ch : path) out.push_back(ch == '/' ? u'\\' : static_cast<char16_t>(ch));
  return out;
}

inline void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// FF FE and the text's UTF-16LE bytes.
inline std::string Utf16WithMark(const std::u16string& text) {
  std::string bytes("\xFF\xFE", 2);
  for (const char16_t ch : text) {
    bytes.push_back(static_cast<char>(ch & 0xFF));
    bytes.push_back(static_cast<char>(ch >> 8));
  }
  return bytes;
}

// The text's UTF-16LE bytes without a mark.
inline std::string Utf16Bytes(const std::u16string& text) { return Utf16WithMark(text).substr(2); }

// The names in the folder (without "." and ".."), sorted; none when it
// cannot be read.
inline std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// TRUE when a file below the folder holds the bytes.
inline bool AnyFileHolds(const std::string& folder, const std::string& bytes) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return false;
  bool found = false;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = folder + "/" + name;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) continue;
    found = found || (S_ISDIR(st.st_mode) ? AnyFileHolds(path, bytes) : ReadAll(path).find(bytes) != std::string::npos);
  }
  closedir(dir);
  return found;
}

}  // namespace platform_test
