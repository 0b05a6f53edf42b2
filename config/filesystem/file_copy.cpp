// The file-system object's copies, moves, deletes and transfers of files and
// folder trees.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/win32/errors.h"
#include "platform/win32/files.h"
#include "platform/win32/find.h"
#include "platform/win32/handles.h"
#include "platform/win32/random.h"
#include "config/files/file_blocks.h"
#include "config/filesystem/file_existence.h"
#include "config/filesystem/file_system.h"

namespace {

// The pattern for every entry, with or without a dot in its name. FilesTransfer also compares an
// item's pattern with this exact text to decide whether subfolders are taken along.
const CString kEveryName(u"*.*");

// An open file closed at the end of the scope.
struct OpenFile {
  HANDLE handle;
  // Opens only a file that exists. FILE_SHARE_READ alone makes the open fail while another handle
  // has the file open for writing, so the bytes cannot change during a compare. A failed open
  // leaves INVALID_HANDLE_VALUE, which callers test before use.
  explicit OpenFile(const CString& path, DWORD access)
      : handle(CreateFileW(path, access, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~OpenFile() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
};

}  // namespace

// The result tells whether the comparison could be made, and "same" gives its answer. FALSE from
// here must not be read as "different".
BOOL CVOKFileSystem::FilesCompareBytes(const CString& firstPath, const CString& secondPath, BOOL& same) {
  same = FALSE;
  CString a = firstPath;
  CString b = secondPath;
  ApplyLongPathRule(a);
  ApplyLongPathRule(b);
  const OpenFile first(a, GENERIC_READ);
  const OpenFile second(b, GENERIC_READ);
  if (first.handle == INVALID_HANDLE_VALUE || second.handle == INVALID_HANDLE_VALUE) {
    return ErrorAddSystem(GetLastError(), 0);
  }
  // Both files are read in step, in blocks of 65,536 bytes, so memory use does not grow with the
  // file size.
  std::vector<char> one(1 << 16);
  std::vector<char> two(1 << 16);
  for (;;) {
    DWORD readOne = 0;
    DWORD readTwo = 0;
    if (!ReadFile(first.handle, one.data(), static_cast<DWORD>(one.size()), &readOne, nullptr) ||
        !ReadFile(second.handle, two.data(), static_cast<DWORD>(two.size()), &readTwo, nullptr)) {
      return ErrorAddSystem(GetLastError(), 0);
    }
    // A differing count means differing lengths. With 65,536 and 65,537 bytes the first blocks may
    // match, then the second reads give 0 and 1.
    if (readOne != readTwo || std::char_traits<char>::compare(one.data(), two.data(), readOne) != 0) return TRUE;
    // Equal counts of zero mean both files ended together without a difference; two empty files
    // arrive here in the first round.
    if (readOne == 0) {
      same = TRUE;
      return TRUE;
    }
  }
}

// --- One file ------------------------------------------------------------------------------

BOOL CVOKFileSystem::CopyFile(CZIBVOKFile* source, CZIBVOKFile* destination, BOOL always, BOOL& copied) {
  copied = FALSE;
  if (source == nullptr || destination == nullptr) return ErrorFail();
  BOOL exists = FALSE;
  // A copy that goes whatever the destination holds asks whether the source
  // is there only when the copy fails.
  if (!always) {
    if (!PathExists(source, exists)) return FALSE;
    if (!exists) return ErrorFailCode(kErrorSourceMissing, VOK_CODETYPE_FRAMEWORK, source);
    if (!PathExists(destination, exists)) return FALSE;
    if (exists) {
      CVOKTime sourceTime;
      CVOKTime destinationTime;
      if (!FileGetLastModified(source, sourceTime) || !FileGetLastModified(destination, destinationTime)) {
        return FALSE;
      }
      // Equal times count as up to date. CopyFileW carries the last-write time over to the copy,
      // so copying an unchanged source again ends here.
      if (destinationTime.GetDate() >= sourceTime.GetDate()) return TRUE;
    }
  }
  CString from;
  CString to;
  if (!ReadRequiredPath(source, from) || !ReadRequiredPath(destination, to)) return FALSE;
  ApplyLongPathRule(from);
  ApplyLongPathRule(to);
  if (!CopyFileW(from, to, FALSE)) {
    // Saved at once, because the existence check below can replace the thread's last error.
    const DWORD error = GetLastError();
    if (always) {
      if (!PathExists(source, exists)) return FALSE;
      if (!exists) return ErrorFailCode(kErrorSourceMissing, VOK_CODETYPE_FRAMEWORK, source);
    }
    return ErrorAddSystem(error, 0);
  }
  copied = TRUE;
  return TRUE;
}

// Drops the "copied" answer, so a caller cannot tell a skipped copy from one that was made.
BOOL CVOKFileSystem::FileCopy(CZIBVOKFile* source, CZIBVOKFile* destination, BOOL always) {
  BOOL copied = FALSE;
  return CopyFile(source, destination, always, copied);
}

// Moves by copying and then deleting the source, which goes last. Any failure before that leaves
// the source in place, though the destination may have been written already.
BOOL CVOKFileSystem::FileMove(CZIBVOKFile* source, CZIBVOKFile* destination, BOOL always) {
  BOOL copied = FALSE;
  if (!CopyFile(source, destination, always, copied)) return FALSE;
  BOOL exists = FALSE;
  if (!PathExists(destination, exists)) return FALSE;
  if (!exists) return ErrorFailNullObject();
  CString from;
  CString to;
  if (!ReadRequiredPath(source, from) || !ReadRequiredPath(destination, to)) return FALSE;
  ApplyLongPathRule(from);
  ApplyLongPathRule(to);
  if (copied) {
    // The copy reaches the disk before the only other copy goes.
    const OpenFile written(to, GENERIC_READ | GENERIC_WRITE);
    if (written.handle == INVALID_HANDLE_VALUE || !FlushFileBuffers(written.handle)) {
      return ErrorAddSystem(GetLastError(), 0);
    }
  } else {
    // The destination was kept as newer: the source goes only when the
    // destination holds its bytes.
    BOOL same = FALSE;
    if (!FilesCompareBytes(from, to, same)) return FALSE;
    // Different bytes end the move as a success with both files left where they are.
    if (!same) return TRUE;
  }
  return FileDelete(source);
}

// Gives back only the name, without the folder. Prefix "A", draw 42 and extension "tmp" give
// "A00000042.tmp"; the dot is added here, so the extension comes without one. The file is not
// created, so the name is merely free at the moment of the check.
BOOL CVOKFileSystem::FileNameUniqueRandom(CZIBVOKFileFolder* folder, const CString& prefix, const CString& extension,
                                          CString& name) {
  CString path;
  if (!ReadFullPath(folder, path)) return FALSE;
  for (int attempt = 0; attempt < kUniqueNameAttempts; ++attempt) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%08u", static_cast<unsigned>(platform::StrongRandom(99999999)));
    name = prefix + CString::FromUtf8(digits) + CString(u".") + extension;
    CZIBVOKFile candidate;
    candidate.SetFullPath(path + name);
    BOOL exists = FALSE;
    if (!PathExists(&candidate, exists)) return FALSE;
    if (!exists) return TRUE;
  }
  name.Empty();
  return ErrorAddSystem(ERROR_FILE_EXISTS, 0);
}

// --- Sets of files and folder trees ----------------------------------------------------------

BOOL CVOKFileSystem::FilesDelete(CZIBVOKFileFolder* folder, const CString& pattern) {
  CVOKArrayString names;
  if (!FolderListEntries(folder, names, FALSE, pattern)) return FALSE;
  CString path;
  if (!ReadFullPath(folder, path)) return FALSE;
  path = VOKWithTrailingBackslash(path);
  for (INT i = 0; i < static_cast<INT>(names.GetCount()); ++i) {
    // An empty name would make the path below that of the folder itself.
    const CString name = names.GetAt(i).GetCString();
    if (name.IsEmpty()) return ErrorFailNullObject();
    CZIBVOKFile file;
    file.SetFullPath(path + name);
    if (!FileDelete(&file)) return FALSE;
  }
  return TRUE;
}

// Works in three steps: list links and subfolders, remove these, then delete the plain files
// through FilesDelete. The folder itself stays, for the caller to remove. A failure ends the run,
// and what was deleted by then stays deleted.
BOOL CVOKFileSystem::FolderEmpty(CZIBVOKFileFolder* folder) {
  CString path;
  if (!ReadRequiredPath(folder, path)) return FALSE;
  path = VOKWithTrailingBackslash(path);
  // Links are removed themselves, never entered; subfolders depth first.
  CString search = path + kEveryName;
  ApplyLongPathRule(search);
  // Collected completely before anything is removed, so the search handle is closed before the
  // recursion and deletions change the folder.
  std::vector<std::pair<CString, bool>> entries;  // name, is a link
  WIN32_FIND_DATAW data;
  const HANDLE found = FindFirstFileW(search, &data);
  if (found == INVALID_HANDLE_VALUE) return ErrorAddSystem(GetLastError(), 0);
  do {
    const CString name(std::u16string(data.cFileName));
    if (name == CString(u".") || name == CString(u"..")) continue;
    // Tested before the directory bit, because a link to a folder carries both bits and would
    // otherwise be entered as a subfolder.
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      entries.emplace_back(name, true);
    } else if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      entries.emplace_back(name, false);
    }
  } while (FindNextFileW(found, &data));
  // Read before FindClose, which may change it. Any code but ERROR_NO_MORE_FILES means the listing
  // broke off early.
  const DWORD listError = GetLastError();
  FindClose(found);
  if (listError != ERROR_NO_MORE_FILES) return ErrorAddSystem(listError, 0);

  for (const auto& [name, isLink] : entries) {
    CString entry = path + name;
    ApplyLongPathRule(entry);
    if (isLink) {
      if (!DeleteFileW(entry)) return ErrorAddSystem(GetLastError(), 0);
      continue;
    }
    CZIBVOKFileFolder sub;
    sub.SetFullPath(path + name + CString(u"\\"));
    if (!FolderEmpty(&sub)) return FALSE;
    // RemoveDirectoryW takes only an empty folder, so the recursive call must have succeeded
    // first.
    if (!RemoveDirectoryW(entry)) return ErrorAddSystem(GetLastError(), 0);
  }
  return FilesDelete(folder, kEveryName);
}

// Mode 0 copies and 1 moves. An item is a path relative to the source folder, and its folder part
// is repeated below the destination. A move leaves the source's folders standing, even when
// emptied.
BOOL CVOKFileSystem::FilesTransfer(DWORD mode, const CString& item, const CString& sourceFolder,
                                   const CString& destinationFolder, BOOL always) {
  if (item.IsEmpty() || sourceFolder.IsEmpty() || destinationFolder.IsEmpty() || mode > 1) return ErrorFail();
  CString source = VOKWithTrailingBackslash(sourceFolder);
  CString destination = VOKWithTrailingBackslash(destinationFolder);
  if (!FolderCreatePath(destination)) return FALSE;

  // Only an asterisk makes the item a pattern. A plain item such as "a\b.txt" is one file, whose
  // folder "a" is created at the destination first.
  if (item.Find(u'*') < 0) {
    CZIBVOKFile from;
    CZIBVOKFile to;
    from.SetFullPath(source + item);
    to.SetFullPath(destination + item);
    if (!FolderCreateForFile(&to)) return FALSE;
    return mode == 1 ? FileMove(&from, &to, always) : FileCopy(&from, &to, always);
  }

  const CString subPath = CZIBVOKFile::FolderOfPath(item);
  const int separator = std::max(item.ReverseFind(u'\\'), item.ReverseFind(u'/'));
  // Without a separator the position is -1, so Mid(0) takes the whole item. For "docs\*.txt" the
  // pattern is "*.txt".
  const CString pattern = item.Mid(separator + 1);
  if (pattern.IsEmpty()) return ErrorFail();
  if (!subPath.IsEmpty()) {
    source += subPath;
    destination += subPath;
    if (!FolderCreatePath(destination)) return FALSE;
  }
  // One listing gives the files and, for every name, the subfolders.
  const BOOL everyName = pattern.CompareNoCase(kEveryName) == 0;
  CVOKArrayString names;
  CVOKArrayString subfolders;
  if (!ListFolder(source, &names, pattern, everyName ? &subfolders : nullptr, kEveryName)) return FALSE;
  for (INT i = 0; i < static_cast<INT>(names.GetCount()); ++i) {
    const CString name = names.GetAt(i).GetCString();
    CZIBVOKFile from;
    CZIBVOKFile to;
    from.SetFullPath(source + name);
    to.SetFullPath(destination + name);
    if (!(mode == 1 ? FileMove(&from, &to, always) : FileCopy(&from, &to, always))) return FALSE;
  }
  if (!everyName) return TRUE;
  for (INT i = 0; i < static_cast<INT>(subfolders.GetCount()); ++i) {
    const CString name = subfolders.GetAt(i).GetCString();
    if (name.IsEmpty()) continue;
    // Source and destination already include this level's folder part, so the new item adds just
    // one name: subfolder "x" becomes "x\*.*". The call creates the destination folder even if "x"
    // holds no files.
    if (!FilesTransfer(mode, name + CString(u"\\") + pattern, source, destination, always)) return FALSE;
  }
  return TRUE;
}

// An empty list is an error here. The first failing item ends the run, and items before it stay
// transferred.
BOOL CVOKFileSystem::TransferList(DWORD mode, const CVOKArrayString& items, const CString& source,
                                  const CString& destination, BOOL always) {
  if (items.GetCount() == 0) return ErrorFail();
  for (INT i = 0; i < static_cast<INT>(items.GetCount()); ++i) {
    if (!FilesTransfer(mode, items.GetAt(i).GetCString(), source, destination, always)) return FALSE;
  }
  return TRUE;
}

BOOL CVOKFileSystem::FilesTransferListCopy(const CVOKArrayString& items, const CString& source,
                                           const CString& destination, BOOL always) {
  return TransferList(0, items, source, destination, always);
}

BOOL CVOKFileSystem::FilesTransferListMove(const CVOKArrayString& items, const CString& source,
                                           const CString& destination, BOOL always) {
  return TransferList(1, items, source, destination, always);
}

BOOL CVOKFileSystem::WriteLinesToFile(CZIBVOKFile* file, const CVOKArrayString& lines, BOOL append) {
  CString text;
  for (INT i = 0; i < static_cast<INT>(lines.GetCount()); ++i) {
    // The line break goes between lines, not after the last: "a" and "b" give "a\r\nb". An empty
    // list gives an empty text, which is still passed on.
    if (i > 0) text += CString(u"\r\n");
    text += lines.GetAt(i).GetCString();
  }
  return FileWriteText(file, CVOKString(text), append);
}
