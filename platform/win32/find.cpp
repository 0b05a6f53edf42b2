// Folder listing with the Windows wildcard rules (FindFirstFileW,
// FindNextFileW, FindClose): the last path component is the pattern, matched
// ignoring ASCII case, "*" any run and "?" one character. "." and ".." come
// first, then the entries in byte order, and listings never follow links.
#include "platform/win32/find.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/ascii.h"
#include "platform/win32/errors.h"
#include "platform/win32/file_stat.h"
#include "platform/win32/handles.h"
#include "platform/win32/paths.h"
#include "platform/win32/utf8.h"

namespace {

// The state behind one find handle: a finished snapshot, not an open directory. FindFirstFileW
// fills it completely and hands out the first entry, FindNextFileW walks the rest from memory, and
// FindClose gives the handle back. Files created or changed after the first call therefore do not
// show in a running listing.
class FindObject final : public platform::HandleObject {
 public:
  std::vector<WIN32_FIND_DATAW> entries;
  // Index of the entry the next FindNextFileW returns. Register sets it to 1 because entry 0 goes
  // out with the handle.
  size_t next = 0;
};

bool IsWildcard(char16_t ch) { return ch == u'*' || ch == u'?'; }

// "*" any run, "?" one character, others equal ignoring ASCII case.
bool Glob(std::u16string_view pattern, std::u16string_view name) {
  size_t p = 0;
  size_t n = 0;
  size_t starP = std::u16string_view::npos;
  size_t starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == u'*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() &&
               (pattern[p] == u'?' || platform::FoldAscii(pattern[p]) == platform::FoldAscii(name[n]))) {
      ++p;
      ++n;
    } else if (starP != std::u16string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  // The name is used up here, so only trailing stars, which can match nothing, may remain in the
  // pattern.
  return p == pattern.size();
}

// Returns false when the facts cannot be read or the name does not fit; data is untouched then.
bool FillEntry(const std::string& linuxPath, std::u16string_view name, WIN32_FIND_DATAW& data) {
  platform::FileFacts facts;
  if (!platform::ReadFileFacts(linuxPath, facts)) return false;
  // Strictly below MAX_PATH, which leaves room for the terminating zero written below.
  if (name.size() >= MAX_PATH) return false;
  data = WIN32_FIND_DATAW{};
  data.dwFileAttributes = facts.attributes;
  data.ftCreationTime = facts.creation;
  data.ftLastAccessTime = facts.lastAccess;
  data.ftLastWriteTime = facts.lastWrite;
  // The 64-bit size is split in two halves: 0x140000000 bytes give high 1 and low 0x40000000.
  data.nFileSizeHigh = static_cast<DWORD>(facts.size >> 32);
  data.nFileSizeLow = static_cast<DWORD>(facts.size & 0xFFFFFFFFu);
  std::copy(name.begin(), name.end(), data.cFileName);
  data.cFileName[name.size()] = 0;
  return true;
}

// Needs at least one entry, since it copies entry 0 without a check; both callers make sure of
// that.
HANDLE Register(std::shared_ptr<FindObject> object, LPWIN32_FIND_DATAW findData) {
  *findData = object->entries[0];
  object->next = 1;
  HANDLE handle = platform::RegisterHandle(object);
  if (handle == nullptr) return INVALID_HANDLE_VALUE;
  SetLastError(ERROR_SUCCESS);
  return handle;
}

}  // namespace

namespace platform {

// Windows treats some dots in a pattern as optional, which Glob alone would not. "*.*" also
// matches "makefile", a final dot as in "*." accepts only names without a dot, and "a.*" also
// matches plain "a".
bool MatchesWildcard(std::u16string_view pattern, std::u16string_view name) {
  if (pattern == u"*.*" || pattern == u"*") return true;
  const bool hasDot = name.find(u'.') != std::u16string_view::npos;
  if (!pattern.empty() && pattern.back() == u'.') {
    return !hasDot && Glob(pattern.substr(0, pattern.size() - 1), name);
  }
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == u".*" && !hasDot &&
      Glob(pattern.substr(0, pattern.size() - 2), name)) {
    return true;
  }
  return Glob(pattern, name);
}

}  // namespace platform

HANDLE FindFirstFileW(LPCWSTR fileName, LPWIN32_FIND_DATAW findData) {
  if (fileName == nullptr || findData == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  const std::u16string path(fileName);
  const size_t cut = path.find_last_of(u"\\/");
  // npos is tested first because npos + 1 wraps to 0, which would equal the size of an empty path.
  if (cut == std::u16string::npos || cut + 1 == path.size()) {
    SetLastError(cut == std::u16string::npos ? ERROR_INVALID_NAME : ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  const std::u16string pattern = path.substr(cut + 1);
  auto object = std::make_shared<FindObject>();

  // Without a wildcard the one path is looked up directly and the folder is never read.
  if (std::none_of(pattern.begin(), pattern.end(), IsWildcard)) {
    std::string linuxPath;
    if (!platform::MapPath(path, linuxPath)) return INVALID_HANDLE_VALUE;
    // The name reported is the last component of the mapped path, not the caller's text.
    const std::string name = linuxPath.substr(linuxPath.rfind('/') + 1);
    WIN32_FIND_DATAW entry;
    if (!FillEntry(linuxPath, platform::DecodeUtf8(name), entry)) {
      // Saved at once, because mapping the parent folder below may overwrite errno.
      const int err = errno;
      std::string folder;
      const bool folderThere = platform::MapPath(path.substr(0, cut), folder);
      SetLastError(err == ENOENT ? (folderThere ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND)
                                 : Win32ErrorFromErrno(err));
      return INVALID_HANDLE_VALUE;
    }
    object->entries.push_back(entry);
    return Register(object, findData);
  }

  std::string folder;
  if (!platform::MapPath(path.substr(0, cut), folder)) return INVALID_HANDLE_VALUE;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) {
    SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : Win32ErrorFromErrno(errno));
    return INVALID_HANDLE_VALUE;
  }
  std::vector<std::string> names;
  while (const dirent* d = readdir(dir)) names.emplace_back(d->d_name);
  closedir(dir);
  // The ranks are needed because plain byte order would put a name such as "!x" before ".".
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const int rankA = a == "." ? 0 : a == ".." ? 1 : 2;
    const int rankB = b == "." ? 0 : b == ".." ? 1 : 2;
    return rankA != rankB ? rankA < rankB : a < b;
  });
  // Avoids a doubled slash when the folder is the root.
  const std::string prefix = folder == "/" ? folder : folder + "/";
  for (const std::string& name : names) {
    const std::u16string wide = platform::DecodeUtf8(name);
    if (!platform::MatchesWildcard(pattern, wide)) continue;
    WIN32_FIND_DATAW entry;
    if (FillEntry(prefix + name, wide, entry)) object->entries.push_back(entry);  // gone meanwhile: skipped
  }
  // With "*" an empty folder still lists "." and "..", so this is normally reached by narrower
  // patterns such as "*.txt".
  if (object->entries.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  return Register(object, findData);
}

// A lighter listing that takes the kind from the directory entry instead of reading each file's
// facts. Unlike FindFirstFileW it leaves out "." and "..", insists on a wildcard, and answers TRUE
// with an empty list when nothing matches. The list is cleared first, so a failure leaves it
// empty.
BOOL platform::FindFolderNames(LPCWSTR fileName, std::vector<FoundName>& names) {
  names.clear();
  if (fileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::u16string path(fileName);
  const size_t cut = path.find_last_of(u"\\/");
  if (cut == std::u16string::npos || cut + 1 == path.size()) {
    SetLastError(cut == std::u16string::npos ? ERROR_INVALID_NAME : ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  const std::u16string pattern = path.substr(cut + 1);
  if (std::none_of(pattern.begin(), pattern.end(), IsWildcard)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string folder;
  if (!platform::MapPath(path.substr(0, cut), folder)) return FALSE;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) {
    SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : Win32ErrorFromErrno(errno));
    return FALSE;
  }
  struct Entry {
    std::string name;
    unsigned char type;
  };
  std::vector<Entry> entries;
  while (const dirent* d = readdir(dir)) {
    if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0) continue;
    entries.push_back({d->d_name, d->d_type});
  }
  closedir(dir);
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  const std::string prefix = folder == "/" ? folder : folder + "/";
  for (const Entry& entry : entries) {
    std::u16string wide = platform::DecodeUtf8(entry.name);
    if (!platform::MatchesWildcard(pattern, wide)) continue;
    unsigned char type = entry.type;
    if (type == DT_UNKNOWN) {
      // A file system that does not give the kind in its listing: asked.
      struct stat st;
      if (lstat((prefix + entry.name).c_str(), &st) != 0) continue;  // gone meanwhile: skipped
      // Only folders and links are told apart in the result, so every other kind can pass as
      // DT_REG. lstat reports a link as itself, not as its target.
      type = S_ISLNK(st.st_mode) ? DT_LNK : S_ISDIR(st.st_mode) ? DT_DIR : DT_REG;
    }
    names.push_back({std::move(wide), type == DT_DIR, type == DT_LNK});
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL FindNextFileW(HANDLE findFile, LPWIN32_FIND_DATAW findData) {
  // The cast also rejects a live handle of another kind, such as an open file.
  auto object = std::dynamic_pointer_cast<FindObject>(platform::ReferenceHandle(findFile));
  if (!object || findData == nullptr) {
    SetLastError(object ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // With three entries, two calls succeed and the third ends here, leaving findData as it was.
  if (object->next >= object->entries.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  *findData = object->entries[object->next++];
  return TRUE;
}

BOOL FindClose(HANDLE findFile) {
  // The kind is checked before closing, so a handle that is not a find handle stays open.
  if (!std::dynamic_pointer_cast<FindObject>(platform::ReferenceHandle(findFile))) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return CloseHandle(findFile);
}
