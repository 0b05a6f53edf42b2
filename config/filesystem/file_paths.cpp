// The file-system object's primitives on paths: the program's folders, sizes
// and times, folder listings, invalid name characters.
#include <string>

#include "core/seams.h"
#include "platform/ui/shell.h"
#include "platform/win32/errors.h"
#include "platform/win32/files.h"
#include "platform/win32/find.h"
#include "platform/win32/folders.h"
#include "platform/win32/handles.h"
#include "config/files/file_blocks.h"
#include "config/filesystem/file_existence.h"
#include "config/filesystem/file_system.h"

namespace {

// Turns blocks and plain strings into usable paths and asks Windows about them, leaving reports of
// failure to the block or file-system object involved. The listing calls form one chain:
// FolderFilesListPath calls FolderListEntries for a folder's files and again for its subfolders,
// and that hands one target list to ListFolder, which does the search. Sizes and times are read
// from the directory entry through FindFirstFileW, while setting times opens the file itself.
// Local conditions and search handles live for one call, so their errors or results are taken over
// before it returns.
constexpr char16_t kInvalidNameChars[] = u"/\\:*?\">|<";
// The longest path the long form allows, with its terminating zero.
constexpr DWORD kMaxLongPathChars = 32768;

// Trimming knows these four characters alone; a no-break space, for instance, stays at the end of
// a name.
BOOL IsWhiteSpace(char16_t ch) { return ch == u' ' || ch == u'\t' || ch == u'\r' || ch == u'\n'; }

// Closes a search handle when it goes out of scope.
struct FindCloser {
  HANDLE handle;
  // FindFirstFileW reports failure with INVALID_HANDLE_VALUE, not null, so that is the value to
  // skip.
  ~FindCloser() {
    if (handle != INVALID_HANDLE_VALUE) FindClose(handle);
  }
};

}  // namespace

BOOL GetExecutableFolder(CVOKInfoBlock* block, CString& out) {
  out = CString();
  IVOKApplication* app = GetApplication();
  if (app == nullptr) return FALSE;
  if (!app->GetFolderPath(CString(u"ExecutableFolder"), out)) {
    out = CString();
    if (block == nullptr) return FALSE;
    // The count tells whether the application handed over an error. If it had none, ErrorFail adds
    // one, so a failure with a block does not end without a reason.
    const INT before = block->GetErrorCount();
    app->CopyErrorsTo(block);
    return block->GetErrorCount() > before ? FALSE : block->ErrorFail();
  }
  if (out.IsEmpty()) return block != nullptr ? block->ErrorFail() : FALSE;
  return TRUE;
}

BOOL FilenameHasInvalidChars(const CString& text) {
  for (int i = 0; i < text.GetLength(); ++i) {
    for (const char16_t* c = kInvalidNameChars; *c; ++c) {
      if (text[i] == *c) return TRUE;
    }
  }
  return FALSE;
}

// Replaces first and trims afterwards, so blanks that the replacement brings to either end go too:
// " a:b? " with "-" becomes " a-b- " and then "a-b-". An empty replacement drops the invalid
// characters. The inserted text is not checked itself.
void FilenameInvalidCharsReplace(CString& text, const CString& replacement) {
  CString out;
  for (int i = 0; i < text.GetLength(); ++i) {
    bool invalid = false;
    for (const char16_t* c = kInvalidNameChars; *c && !invalid; ++c) invalid = text[i] == *c;
    if (invalid) {
      out += replacement;
    } else {
      out += CString(std::u16string(1, text[i]));
    }
  }
  int start = 0;
  int end = out.GetLength();
  while (end > start && IsWhiteSpace(out[end - 1])) --end;
  while (start < end && IsWhiteSpace(out[start])) ++start;
  text = out.Mid(start, end - start);
}

// A "\::" inside a path marks a shell namespace item, which has no folder on disk; an empty path
// is refused as well.
BOOL IsFileSystemFolder(CZIBVOKFileFolder* folder) {
  if (folder == nullptr) return FALSE;
  const CString path = folder->GetFullPath().GetCString();
  return !path.IsEmpty() && path.Find(CString(u"\\::")) < 0 ? TRUE : FALSE;
}

// The list is emptied first, so after a failure it holds nothing from an earlier call. On success
// it takes over the parsed item list, which is why ILFree is called on the failing way only.
BOOL ParseShellDisplayName(const CString& path, CVOKPtrCoTaskMem<ITEMIDLIST>& list) {
  list.Clear();
  PIDLIST_ABSOLUTE parsed = nullptr;
  const HRESULT result = SHParseDisplayName(path.GetString(), nullptr, &parsed, 0, nullptr);
  if (IsFailedResult(result) || parsed == nullptr) {
    ILFree(parsed);
    return FALSE;
  }
  list.Attach(parsed);
  return TRUE;
}

BOOL FolderPathFromIDList(const ITEMIDLIST* list, CString& folder) {
  folder.Empty();
  // Long paths have no 260-character limit here.
  std::u16string buffer(kMaxLongPathChars, u'\0');
  if (list == nullptr || !SHGetPathFromIDListEx(list, buffer.data(), kMaxLongPathChars, 0)) return FALSE;
  folder = CString(buffer.c_str());
  // Callers can append a name directly, since a successful result ends with a backslash.
  PathAddTrailingBackslash(folder);
  return TRUE;
}

BOOL CVOKFileSystem::ReadRequiredPath(CVOKInfoBlock* block, CString& path) {
  if (!ReadFullPath(block, path)) return FALSE;
  if (path.IsEmpty()) return ErrorFail();
  return TRUE;
}

// The return value says whether the test could be made; the answer itself is in exists. An
// unreachable share therefore returns FALSE with the condition's errors, and exists stays at the
// FALSE set beforehand.
BOOL CVOKFileSystem::PathExists(CZIBVOKFileObject* block, BOOL& exists) {
  CZCVOKFileExists condition;
  exists = FALSE;
  if (!condition.Evaluate(block, exists)) return ErrorFailFrom(&condition);
  return TRUE;
}

// --- Folders of the program and the machine ------------------------------------------------

BOOL CVOKFileSystem::GetModuleFolder(CString& folder, CString* name) {
  CVOKErrorScope scope(this, CVOKArrayDWORD(kContextModuleFolder));
  char16_t buffer[512] = {};
  const DWORD length = GetModuleFileNameW(nullptr, buffer, 512);
  if (length == 0) return ErrorAddSystem(GetLastError(), 0);
  const CString path(std::u16string(buffer, length));
  const int last = path.ReverseFind(u'\\');
  if (path.IsEmpty() || last < 0) return ErrorFailNullObject();
  // The folder keeps its backslash: in "C:\App\tool.exe" the last one is at 6, giving "C:\App\"
  // and the name "tool.exe".
  folder = path.Left(last + 1);
  if (name != nullptr) *name = path.Mid(last + 1);
  return TRUE;
}

BOOL CVOKFileSystem::GetSystemFolder(CString& folder) {
  char16_t buffer[260] = {};
  const UINT length = GetSystemDirectoryW(buffer, 260);
  if (length == 0 || length >= 260) return ErrorAddSystem(GetLastError(), 0);
  CVOKString text(CString(std::u16string(buffer, length)));
  text.AddTrailingBackslash();
  folder = text.GetCString();
  return TRUE;
}

BOOL CVOKFileSystem::GetTempFolder(CString& folder) {
  std::u16string buffer(4096, u'\0');
  DWORD length = GetTempPathW(4096, buffer.data());
  if (length == 0) return ErrorAddSystem(GetLastError(), 0);
  // A length that does not fit the buffer is the size Windows would need, not a system error, so
  // no error code is looked up.
  if (length >= 4096) return ErrorFailNullObject();
  const std::u16string temp = buffer.substr(0, length);
  std::u16string longForm(4096, u'\0');
  // The temp path may contain short 8.3 names; this expands them. The call needs the folder to
  // exist and fails otherwise.
  length = GetLongPathNameW(temp.c_str(), longForm.data(), 4096);
  if (length == 0) return ErrorAddSystem(GetLastError(), 0);
  if (length >= 4096) return ErrorFailNullObject();
  CVOKString text(CString(longForm.substr(0, length)));
  text.AddTrailingBackslash();
  folder = text.GetCString();
  return TRUE;
}

// --- Sizes and times -----------------------------------------------------------------------

BOOL CVOKFileSystem::FileGetSize(CZIBVOKFile* file, mSIZE& size) {
  if (file == nullptr) return ErrorFail();
  CString path = file->GetFullPath().GetCString();
  ApplyLongPathRule(path);
  WIN32_FIND_DATAW data;
  const FindCloser search{FindFirstFileW(path, &data)};
  // Returns FALSE without adding an error and leaves size as it was.
  if (search.handle == INVALID_HANDLE_VALUE) return FALSE;
  // The high half is widened before the shift, because shifting a 32-bit value by 32 is undefined.
  // High 1 and low 5 give 4294967301.
  size.SetValue((static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
  return TRUE;
}

// The time is cleared first, so a failed call leaves no old value. The entry's UTC time is stored
// as local time.
BOOL CVOKFileSystem::FileGetTime(CZIBVOKFile* file, CVOKTime& time, BOOL creation) {
  time.Clear();
  CString path;
  if (!ReadFullPath(file, path)) return FALSE;
  ApplyLongPathRule(path);
  WIN32_FIND_DATAW data;
  const FindCloser search{FindFirstFileW(path, &data)};
  if (search.handle == INVALID_HANDLE_VALUE) return ErrorAddSystem(GetLastError(), 0);
  if (!time.SetFromFileTimeLocal(creation ? data.ftCreationTime : data.ftLastWriteTime, 0)) return ErrorFail();
  return TRUE;
}

BOOL CVOKFileSystem::FileGetCreationTime(CZIBVOKFile* file, CVOKTime& time) { return FileGetTime(file, time, TRUE); }

BOOL CVOKFileSystem::FileGetLastModified(CZIBVOKFile* file, CVOKTime& time) { return FileGetTime(file, time, FALSE); }

// An invalid time means "leave this one as it is": its pointer is passed as null to SetFileTime.
// Both conversions come before the file is opened, so a time that cannot be converted changes
// nothing. The last access time is not set.
BOOL CVOKFileSystem::FileSetTimes(CZIBVOKFile* file, const CVOKTime& lastWrite, const CVOKTime& creation) {
  FILETIME written{};
  FILETIME created{};
  const BOOL setWritten = lastWrite.IsValid();
  const BOOL setCreated = creation.IsValid();
  if (setWritten && !lastWrite.ToUtcFileTimeAtInstant(&written)) return ErrorFailNullObject();
  if (setCreated && !creation.ToUtcFileTimeAtInstant(&created)) return ErrorFailNullObject();
  CString path;
  if (!ReadFullPath(file, path)) return FALSE;
  ApplyLongPathRule(path);
  // Sharing for reading only makes the open fail while another handle has the file open for
  // writing.
  const HANDLE handle = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return ErrorAddSystem(GetLastError(), 0);
  const BOOL set = SetFileTime(handle, setCreated ? &created : nullptr, nullptr, setWritten ? &written : nullptr);
  // Saved before CloseHandle, which may overwrite the thread's last error.
  const DWORD error = GetLastError();
  CloseHandle(handle);
  if (!set) return ErrorAddSystem(error, 0);
  return TRUE;
}

// --- Listing -------------------------------------------------------------------------------

BOOL CVOKFileSystem::FolderListEntries(CZIBVOKFileFolder* folder, CVOKArrayString& list, BOOL folders,
                                       const CString& pattern) {
  CString path;
  if (!ReadFullPath(folder, path)) return FALSE;
  // The null list switches the other kind off, so the pattern passed for that kind has no effect.
  return folders ? ListFolder(path, nullptr, pattern, &list, pattern)
                 : ListFolder(path, &list, pattern, nullptr, pattern);
}

BOOL CVOKFileSystem::ListFolder(const CString& path, CVOKArrayString* files, const CString& filePattern,
                                CVOKArrayString* folders, const CString& folderPattern) {
  CVOKString folderPath(path);
  folderPath.AddTrailingBackslash();
  // "*.*" is taken as everything, names without a dot included, and skips the matching below.
  const BOOL everyFile = filePattern.CompareNoCase(CString(u"*.*")) == 0;
  const BOOL everyFolder = folderPattern.CompareNoCase(CString(u"*.*")) == 0;
  const CVOKString fileMatch(filePattern);
  const CVOKString folderMatch(folderPattern);
  // The search asks for all entries and the patterns are applied here, because Windows' own
  // wildcards can also match a file's short name.
  CString search = folderPath.GetCString() + CString(u"*.*");
  ApplyLongPathRule(search);

  // Names and kinds are all a listing needs: no entry's attributes are read.
  std::vector<platform::FoundName> found;
  if (!platform::FindFolderNames(search, found)) return ErrorAddSystem(GetLastError(), 0);
  for (platform::FoundName& entry : found) {
    // Entries marked as links are left out of both lists, so the recursive listing does not
    // descend through them.
    if (entry.link) continue;
    CVOKArrayString* list = entry.folder ? folders : files;
    if (list == nullptr) continue;
    const CVOKString name{CString(std::move(entry.name))};
    if (!(entry.folder ? everyFolder : everyFile) &&
        !(entry.folder ? folderMatch : fileMatch).MatchPattern(name, CVOKString(u"*"), TRUE)) {
      continue;
    }
    // Names are appended and the list is not cleared, which lets the recursive listing gather
    // several folders in one list.
    list->Add(name);
  }
  return TRUE;
}

// Adds the files of this folder first, then those of each subfolder in depth. The entries are bare
// names without their folder, so the same name can occur more than once. A failure in a subfolder
// ends the whole listing, with the names found so far still in the list.
BOOL CVOKFileSystem::FolderFilesListPath(const CString& path, CVOKArrayString& list, const CString& pattern,
                                         BOOL recursive) {
  CZIBVOKFileFolder folder;
  folder.SetFullPath(path);
  if (!FolderListEntries(&folder, list, FALSE, pattern)) return FALSE;
  if (!recursive) return TRUE;
  CVOKArrayString subfolders;
  // The pattern is for files only; with "*.txt" here, a subfolder "Data" would not be entered.
  if (!FolderListEntries(&folder, subfolders, TRUE, CString(u"*.*"))) return FALSE;
  CVOKString base(path);
  base.AddTrailingBackslash();
  for (INT_PTR i = 0; i < subfolders.GetCount(); ++i) {
    const CString sub = subfolders.GetAt(i).GetCString();
    if (!FolderFilesListPath(base.GetCString() + sub, list, pattern, TRUE)) return FALSE;
  }
  return TRUE;
}
