// Folder listing with the Windows wildcard rules: FindFirstFileW,
// FindNextFileW, FindClose.
//
// The last component of the path given to FindFirstFileW is the pattern; the
// folder before it goes through PathMap. Patterns compare ignoring ASCII
// case. "*" matches any run of characters, "?" exactly one; "*.*" matches
// every name (with or without an extension); a pattern ending in "." (such as
// "*.") matches only names without a "."; a pattern ending in ".*" also
// matches the names without an extension that its part before ".*" matches.
// There are no short names. A pattern without wildcards names one entry,
// found ignoring case like any path.
//
// Wildcard listings report "." and ".." first, then the entries in byte
// order of their names. A symbolic link is reported with
// FILE_ATTRIBUTE_REPARSE_POINT only (never as a folder, whatever it points
// at) and its own times and size: listings never follow links, so code that
// walks a tree never leaves it through one.
//
// Times: the last-write and last-access times are the file's; the creation
// time is the one SetFileTime stored (files.h), else the file system's birth
// time, else the last-write time.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/files.h"
#include "platform/win32/types.h"

constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x00000400u;
constexpr int MAX_PATH = 260;

struct WIN32_FIND_DATAW {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  WCHAR cFileName[MAX_PATH];
  WCHAR cAlternateFileName[14];
};
using LPWIN32_FIND_DATAW = WIN32_FIND_DATAW*;

// The first entry that matches. INVALID_HANDLE_VALUE with
// ERROR_PATH_NOT_FOUND when the folder is missing (or is a file) and
// ERROR_FILE_NOT_FOUND when nothing matches. The handle is closed with
// FindClose (or CloseHandle).
HANDLE FindFirstFileW(LPCWSTR fileName, LPWIN32_FIND_DATAW findData);
// The next entry; FALSE with ERROR_NO_MORE_FILES after the last one.
BOOL FindNextFileW(HANDLE findFile, LPWIN32_FIND_DATAW findData);
BOOL FindClose(HANDLE findFile);

namespace platform {

// The wildcard rules above, for one name.
bool MatchesWildcard(std::u16string_view pattern, std::u16string_view name);

// One entry of a folder as FindFolderNames gives it: its name and kind only.
struct FoundName {
  std::u16string name;
  bool folder = false;
  // A link, which FindFirstFileW marks FILE_ATTRIBUTE_REPARSE_POINT.
  bool link = false;
};

// The entries FindFirstFileW and FindNextFileW give for the same path with
// a wildcard pattern, in the same order, without "." and "..", each with
// its name and kind alone: the kind comes from the folder listing itself,
// so no entry's attributes, sizes or times are read. FALSE with
// ERROR_PATH_NOT_FOUND when the folder is missing (or is a file), with
// ERROR_INVALID_PARAMETER for a pattern without a wildcard. An empty folder
// (or none matching) gives an empty list.
BOOL FindFolderNames(LPCWSTR fileName, std::vector<FoundName>& names);

}  // namespace platform
