// The texts the product ships, given to a fake application: every
// "ID;;;text" line of the text files the build copies beside the programs
// (the files "Resources.dat" lists), and every other file of the language's
// folder as a resource file by its name. A test that shows what a program
// shows reads its words from here and sets none of its own.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "testsupport/build_paths.h"
#include "testsupport/fake_application.h"

namespace shipped_texts {

// The folder of the shipped language beside the programs.
inline std::string LanguageFolder() { return build_paths::Path("program_folder") + "/Resources/0409 English"; }

inline std::string ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// FALSE when the folder or a text file is missing or a line is malformed.
inline bool Load(CFakeApplication& app) {
  namespace fs = std::filesystem;
  const fs::path folder = LanguageFolder();
  std::error_code error;
  if (!fs::is_directory(folder, error)) return false;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    if (!entry.is_regular_file()) continue;
    const std::string name = entry.path().filename().string();
    const std::string bytes = ReadWhole(entry.path());
    if (name.size() < 10 || name.substr(name.size() - 10) != " Texts.txt") {
      app.SetResourceFile(CString::FromUtf8(name), CString::FromUtf8(bytes));
      continue;
    }
    size_t start = 0;
    while (start < bytes.size()) {
      size_t end = bytes.find('\n', start);
      if (end == std::string::npos) end = bytes.size();
      std::string line = bytes.substr(start, end - start);
      start = end + 1;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty()) continue;
      const size_t separator = line.find(";;;");
      if (separator == std::string::npos || separator == 0) return false;
      app.SetText(static_cast<DWORD>(std::stoul(line.substr(0, separator))),
                  CString::FromUtf8(line.substr(separator + 3)));
    }
  }
  return true;
}

}  // namespace shipped_texts
