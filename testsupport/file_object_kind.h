// The files object kind of the assignment tests and benchmarks: the files of
// a folder, sorted by path, as records of a file record class (a
// CZIBVOKFileAssociated with a processing record, keyed by its full path).
// Header-only: the programs that include it link the system library.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/strings/string.h"
#include "infoblock/associated/associated.h"

namespace platform_test {

// The "Z:" form of a Linux path ("/" is "Z:\").
inline std::u16string WindowsPathOf(const std::filesystem::path& path) {
  std::u16string text(u"Z:");
  for (const char c : path.string()) text.push_back(c == '/' ? u'\\' : static_cast<char16_t>(c));
  return text;
}

// Adds a Record for each file of the folder (and of its sub-folders when
// recursive), sorted by path, with its full path and its name. FALSE when a
// record cannot be added.
template <class Record>
BOOL CollectFileRecords(const std::filesystem::path& folder, bool recursive, CVOKInfoBlocksAssociated* list) {
  std::vector<std::filesystem::path> files;
  auto add = [&files](const std::filesystem::directory_entry& item) {
    if (item.is_regular_file()) files.push_back(item.path());
  };
  if (recursive) {
    for (const auto& item : std::filesystem::recursive_directory_iterator(folder)) add(item);
  } else {
    for (const auto& item : std::filesystem::directory_iterator(folder)) add(item);
  }
  std::sort(files.begin(), files.end());
  for (const std::filesystem::path& file : files) {
    auto* record = static_cast<Record*>(list->AddNewAssociated());
    if (record == nullptr) return FALSE;
    record->m_fullPath = CString(WindowsPathOf(file));
    record->m_name = CString(WindowsPathOf(file.filename()).substr(2));
  }
  return TRUE;
}

}  // namespace platform_test
