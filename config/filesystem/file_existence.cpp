// The existence tests of files and folders: whether a file or folder is there,
// whether two files are exactly the same, and the like. A path that is missing
// answers FALSE, as does a share root its server says it does not have; any
// other failure (a share that cannot be reached) fails with its error, so an
// unreachable share is never taken for an absent file. Access denied is settled
// by a check of the share's access.
#include "config/filesystem/file_existence.h"

#include "infoblock/rules/input.h"
#include "platform/win32/errors.h"
#include "platform/win32/files.h"
#include "config/files/file_blocks.h"
#include "config/filesystem/file_system.h"

namespace {

// The system errors that say the item is not there.
bool IsMissingError(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// TRUE for "\\server\share" itself (no trailing "\", nothing below).
bool IsShareRoot(const CString& path) {
  if (path.Left(2) != CString(u"\\\\")) return false;
  const int serverEnd = path.Find(u'\\', 2);
  return serverEnd > 2 && serverEnd + 1 < path.GetLength() && path.Find(u'\\', serverEnd + 1) < 0;
}

void RemoveOneTrailingBackslash(CString& path) {
  if (path.GetLength() > 0 && path[path.GetLength() - 1] == u'\\') path = path.Left(path.GetLength() - 1);
}

// Reads the block's "FullPath" without one trailing "\"; a failed read takes
// over the block's errors, an empty path fails with 16000115.
BOOL ReadPath(CVOKCondition& condition, CVOKInfoBlock& block, CString& path) {
  CVOKString text;
  if (!block.ReadNamedValue(CString(u"FullPath"), &text)) return condition.ErrorFailFrom(&block);
  if (text.IsEmpty()) return condition.ErrorFail();
  path = text.GetCString();
  RemoveOneTrailingBackslash(path);
  return TRUE;
}

}  // namespace

// --- Files and folders --------------------------------------------------------------------

BOOL IsUnreachablePathError(DWORD error) {
  switch (error) {
    case ERROR_BAD_NETPATH:
    case ERROR_NETNAME_DELETED:
    case ERROR_BAD_NET_NAME:
    case ERROR_NETWORK_UNREACHABLE: return TRUE;
    default: return FALSE;
  }
}

IMPLEMENT_DYNCREATE(CZCVOKFileExists, CVOKCondition)

CZCVOKFileExists::CZCVOKFileExists(DWORD classId) : CVOKCondition(classId) {
  AddDataItem(&m_resultAccessDenied, CVOKString(u"ResultAccessDenied"), kItemNotSaved);
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKFileObject));
}

BOOL CZCVOKFileExists::Evaluate(CVOKObject* object, BOOL& result) {
  DWORD attributes = INVALID_FILE_ATTRIBUTES;
  return EvaluateAttributes(object, result, attributes);
}

BOOL CZCVOKFileExists::EvaluateAttributes(CVOKObject* object, BOOL& result, DWORD& attributes) {
  attributes = INVALID_FILE_ATTRIBUTES;
  m_resultAccessDenied.SetValue(FALSE);
  auto* block = DYNAMIC_DOWNCAST(CZIBVOKFileObject, object);
  if (block == nullptr) return ErrorFail();
  CString path;
  if (!ReadPath(*this, *block, path)) return FALSE;
  attributes = GetFileAttributesW(path);
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    result = TRUE;
    return TRUE;
  }
  const DWORD error = GetLastError();
  // A server that answers that it has no share of the name tells that the
  // share's root is absent; below it, nothing can tell.
  if (IsMissingError(error) || (error == ERROR_BAD_NET_NAME && IsShareRoot(path))) {
    result = FALSE;
    return TRUE;
  }
  // An unreachable share cannot tell: an error, never "absent".
  if (error == ERROR_ACCESS_DENIED) {
    m_resultAccessDenied.SetValue(TRUE);
    return CheckShareAccess(path, result);
  }
  return ErrorFailCode(error, VOK_CODETYPE_WIN32);
}

BOOL CZCVOKFileExists::CheckShareAccess(const CString& fullPath, BOOL& result) {
  if (fullPath.IsEmpty()) return ErrorFail();
  CString path = fullPath;
  RemoveOneTrailingBackslash(path);
  if (path.Left(2) != CString(u"\\\\")) {
    // On a drive the item exists, even though it may not be read.
    result = TRUE;
    return TRUE;
  }
  const int serverEnd = path.Find(u'\\', 2);
  if (serverEnd < 0) return ErrorFail();
  const int shareEnd = path.Find(u'\\', serverEnd + 1);
  if (shareEnd < 0) {
    result = FALSE;
    return TRUE;
  }
  const CString shareRoot = path.Left(shareEnd);
  if (GetFileAttributesW(shareRoot) != INVALID_FILE_ATTRIBUTES) {
    result = TRUE;
    return TRUE;
  }
  if (GetLastError() == ERROR_ACCESS_DENIED) {
    CZIBVOKFileFolder share;
    share.SetFullPath(shareRoot);
    share.ErrorFailCode(kErrorShareAccessDenied, VOK_CODETYPE_FRAMEWORK);
    return ErrorFailFrom(&share);
  }
  return ErrorFailNullObject();
}

// --- Folders ------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZCVOKFileFolderExists, CZCVOKFileExists)

CZCVOKFileFolderExists::CZCVOKFileFolderExists(DWORD classId) : CZCVOKFileExists(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKFileFolder));
  const mBOOL intensive(TRUE);
  SetDataItemValue(CString(u"Intensive"), &intensive);
}

BOOL CZCVOKFileFolderExists::Evaluate(CVOKObject* object, BOOL& result) {
  DWORD attributes = INVALID_FILE_ATTRIBUTES;
  if (!EvaluateAttributes(object, result, attributes)) return FALSE;
  if (!result || m_resultAccessDenied.GetValue()) return TRUE;
  if (DYNAMIC_DOWNCAST(CZIBVOKFileFolder, object) == nullptr) return ErrorFail();
  // The path exists; it is a folder when it can be listed. Without a listing
  // call in the platform layer the folder attribute answers: a file at the
  // path is no folder.
  result = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? TRUE : FALSE;
  return TRUE;
}

// --- Duplicates ---------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZCVOKFilesAreExactDuplicates, CVOKCondition)

CZCVOKFilesAreExactDuplicates::CZCVOKFilesAreExactDuplicates(DWORD classId) : CVOKCondition(classId) {
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKFile),
                                                  RUNTIME_CLASS(CZIBVOKFile));
}

BOOL CZCVOKFilesAreExactDuplicates::Evaluate(CVOKObject* object, BOOL& result) {
  auto* pair = DYNAMIC_DOWNCAST(CZIBVOKSourceAndDestination, object);
  if (pair == nullptr) return ErrorFail();
  auto* source = DYNAMIC_DOWNCAST(CZIBVOKFile, pair->GetSource());
  auto* destination = DYNAMIC_DOWNCAST(CZIBVOKFile, pair->GetDestination());
  if (source == nullptr || destination == nullptr) return ErrorFail();
  CVOKFileSystem files;
  // A file whose content is held in memory (a mail body or attachment not
  // yet written) is compared by its bytes with the other file's bytes.
  if (!source->GetContentOnDisk() || !destination->GetContentOnDisk()) {
    CVOKBinary first;
    CVOKBinary second;
    if (source->GetContentOnDisk()) {
      if (!files.FileReadBytes(source, first)) return ErrorFailFrom(&files);
    } else {
      first.SetFrom(&source->GetData());
    }
    if (destination->GetContentOnDisk()) {
      if (!files.FileReadBytes(destination, second)) return ErrorFailFrom(&files);
    } else {
      second.SetFrom(&destination->GetData());
    }
    result = first.IsEqualData(second);
    return TRUE;
  }
  if (source->IsKindOf(RUNTIME_CLASS(CZIBVOKFileText)) || destination->IsKindOf(RUNTIME_CLASS(CZIBVOKFileText))) {
    CVOKString first;
    CVOKString second;
    if (!files.FileReadText(source, first) || !files.FileReadText(destination, second)) return ErrorFailFrom(&files);
    result = first.GetCString() == second.GetCString() ? TRUE : FALSE;
    return TRUE;
  }
  CString from;
  CString to;
  if (!ReadPath(*this, *source, from) || !ReadPath(*this, *destination, to)) return FALSE;
  if (!files.FilesCompareBytes(from, to, result)) return ErrorFailFrom(&files);
  return TRUE;
}
