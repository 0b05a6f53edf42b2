// Listing folders and searching folder trees for files, breadth first from each
// root, with the search parameters of a file search (name and extension,
// subfolders or not, the roots). The lists hold full paths of files only, never
// of folders or links; a folder that cannot be listed fails the search with its
// error rather than being skipped, and the list keeps what was found before.
#include <deque>

#include "infoblock/associated/file_records.h"
#include "platform/win32/errors.h"
#include "platform/win32/find.h"
#include "config/files/file_associated.h"
#include "config/files/file_blocks.h"
#include "config/filesystem/file_system.h"

namespace {

// Finds files in two ways: the listing methods and FileFind work on plain names, while FilesSearch
// fills file records. One index runs by reference from FilesSearch through FilesSearchRoot into
// FolderSearchFiles; it is both the next record to fill and the count found so far. The list grows
// ahead of it by kSearchGrowth slots at a time, so a caller that enters below FilesSearch must cut
// the list to the index itself.
constexpr INT kSearchGrowth = 100;

}  // namespace

BOOL CVOKFileSystem::FolderFilesList(CZIBVOKFileFolder* folder, CVOKArrayString& list, const CString& pattern,
                                     BOOL recursive) {
  CVOKErrorScope scope(this, CVOKArrayDWORD(kContextFilesList));
  CString path;
  if (!ReadFullPath(folder, path)) return FALSE;
  if (!FolderFilesListPath(VOKWithTrailingBackslash(path), list, pattern, recursive)) return ErrorPropagate();
  return TRUE;
}

BOOL CVOKFileSystem::FolderSubfoldersList(CZIBVOKFileFolder* folder, CVOKArrayString& list) {
  if (!FolderListEntries(folder, list, TRUE, CString(u"*.*"))) {
    return ErrorFailCode(kErrorSubfoldersList, VOK_CODETYPE_FRAMEWORK);
  }
  return TRUE;
}

BOOL CVOKFileSystem::FolderSubfoldersList(const CString& path, CVOKArrayString& list) {
  CZIBVOKFileFolder folder;
  folder.SetFullPath(path);
  return FolderSubfoldersList(&folder, list);
}

BOOL CVOKFileSystem::FileFind(CZIBVOKFileFolder* folder, const CString& name, CString& path, BOOL recursive) {
  if (folder == nullptr) return FALSE;
  const CString base = VOKWithTrailingBackslash(folder->GetFullPath().GetCString());
  // This changes the caller's block: its path keeps the added backslash after the search.
  folder->SetFullPath(base);
  CVOKFileSystem quiet;  // the search reports found or not, never errors
  CVOKArrayString names;
  if (!quiet.FolderListEntries(folder, names, FALSE, CString(u"*.*"))) return FALSE;
  // The exact pass covers all names before the pass that ignores case, so with README.TXT and
  // readme.txt both listed, a search for readme.txt finds the second. This holds within one
  // folder: a match ignoring case here still wins over an exact one further down.
  for (const BOOL ignoreCase : {FALSE, TRUE}) {
    for (INT i = 0; i < names.GetCount(); ++i) {
      const CString listed = names.GetAt(i).GetCString();
      if (ignoreCase ? listed.CompareNoCase(name) == 0 : listed == name) {
        path = base + listed;
        return TRUE;
      }
    }
  }
  if (!recursive) return FALSE;
  CVOKArrayString subfolders;
  if (!quiet.FolderListEntries(folder, subfolders, TRUE, CString(u"*.*"))) return FALSE;
  for (INT i = 0; i < subfolders.GetCount(); ++i) {
    CZIBVOKFileFolder sub;
    sub.SetFullPath(base + subfolders.GetAt(i).GetCString());
    // A subfolder that cannot be listed answers FALSE like one without the file, so the search
    // goes on with the next.
    if (FileFind(&sub, name, path, TRUE)) return TRUE;
  }
  return FALSE;
}

BOOL CVOKFileSystem::FolderSearchFiles(const CString& searchPath, const CString& folderPath,
                                       CZIBVOKFilesAssociated* list, INT& index) {
  if (list == nullptr || searchPath.IsEmpty()) return ErrorFail();
  CString search = searchPath;
  // The long form is applied to this copy; the paths in the records are built from folderPath as
  // given.
  ApplyLongPathRule(search);
  WIN32_FIND_DATAW data;
  const HANDLE found = FindFirstFileW(search, &data);
  if (found == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND ? TRUE : ErrorAddSystem(error, 0);
  }
  BOOL ok = TRUE;
  do {
    // In a do-while loop, continue goes to the condition, so the next entry is still fetched.
    if ((data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) continue;
    // Starting from an empty list, entry 0 makes 100 slots and entry 100 makes 200.
    if (index >= list->GetCount() && !list->SetSize(list->GetCount() + kSearchGrowth)) {
      ok = ErrorFail();
      break;
    }
    auto* record = DYNAMIC_DOWNCAST(CZIBVOKFileAssociated, list->GetAt(index));
    if (record == nullptr) {
      ok = ErrorFail();
      break;
    }
    const CString name(std::u16string(data.cFileName));
    record->m_name = CVOKString(name);
    record->m_fullPath = CVOKString(folderPath + name);
    // The high half is widened before the shift because a 32-bit value cannot be shifted by 32. A
    // high half of 1 and a low half of 5 give 4294967301.
    record->m_size.SetValue((static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
    record->m_creationTime.SetFromFileTimeLocal(data.ftCreationTime, 0);
    record->m_lastModified.SetFromFileTimeLocal(data.ftLastWriteTime, 0);
    ++index;
  } while (FindNextFileW(found, &data));
  // The error is read before FindClose, which may replace it. After a break it means nothing, and
  // ok decides.
  const DWORD error = GetLastError();
  FindClose(found);
  if (!ok) return FALSE;
  return error == ERROR_NO_MORE_FILES ? TRUE : ErrorAddSystem(error, 0);
}

BOOL CVOKFileSystem::FilesSearchRoot(CZIBVOKFileFolder* root, CZIBVOKFileSearchParms* parameters,
                                     CZIBVOKFilesAssociated* list, INT& index) {
  if (root == nullptr || parameters == nullptr || list == nullptr) return ErrorFail();
  CString rootPath;
  if (!ReadRequiredPath(root, rootPath)) return FALSE;
  CString pattern = parameters->GetSearchFilename().GetCString();
  if (!parameters->GetSearchExtension().IsEmpty()) {
    pattern += CString(u".") + parameters->GetSearchExtension().GetCString();
  }
  // Entries end in a backslash so that the pattern and names can be appended directly. With b and
  // c under a, and d under b, the order is a, b, c, d.
  std::deque<CString> queue{VOKWithTrailingBackslash(rootPath)};
  while (!queue.empty()) {
    const CString folder = queue.front();
    queue.pop_front();
    if (!FolderSearchFiles(folder + pattern, folder, list, index)) return FALSE;
    if (!parameters->GetIncludeSubfolders()) continue;
    CVOKArrayString subfolders;
    if (!FolderSubfoldersList(folder, subfolders)) return FALSE;
    for (INT i = 0; i < subfolders.GetCount(); ++i) queue.push_back(folder + subfolders.GetAt(i).GetCString() + u"\\");
  }
  return TRUE;
}

BOOL CVOKFileSystem::FilesSearch(CZIBVOKFileSearchParms* parameters, CZIBVOKFilesAssociated* list) {
  if (parameters == nullptr || list == nullptr || parameters->GetFileFolderRoots().GetCount() == 0) return ErrorFail();
  // Starting at 0 overwrites records already in the list; the index then carries on from root to
  // root.
  INT index = 0;
  const CVOKArrayString& roots = parameters->GetFileFolderRoots();
  for (INT i = 0; i < roots.GetCount(); ++i) {
    CZIBVOKFileFolder root;
    root.SetFullPath(roots.GetAt(i).GetCString());
    if (!FilesSearchRoot(&root, parameters, list, index)) {
      // Cuts off the slots grown ahead, so a failed search also leaves no unfilled records at the
      // end.
      list->SetSize(index);
      return FALSE;
    }
  }
  list->SetSize(index);
  return TRUE;
}
