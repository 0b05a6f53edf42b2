#include "system/shares/single_share.h"

#include <cstdio>
#include <string>
#include <vector>

#include "infoblock/rules/input.h"
#include "platform/win32/errors.h"
#include "platform/win32/files.h"
#include "platform/win32/handles.h"
#include "platform/win32/random.h"
#include "system/shares/duplicate_index.h"
#include "system/filesystem/file_existence.h"

namespace {

const CString kEveryName(u"*.*");

// The "FullPath" of a block as text; FALSE with the block's errors taken
// over by `into`.
BOOL ReadPath(CVOKInfoBlock& into, CVOKInfoBlock* block, CString& path) {
  CVOKString value;
  if (block == nullptr) return into.ErrorFail();
  if (!block->ReadNamedValue(CString(u"FullPath"), &value)) return into.ErrorFailFrom(block);
  path = value.GetCString();
  return TRUE;
}

// TRUE when the name is one file name: not empty, no separator, not "." or
// "..". The name comes from outside (an attachment's name) and becomes part
// of a stored path.
BOOL IsPlainFileName(const CString& name) {
  if (name.IsEmpty() || name == CString(u".") || name == CString(u"..")) return FALSE;
  return name.Find(u'\\') < 0 && name.Find(u'/') < 0 ? TRUE : FALSE;
}

// An open file closed at the end of the scope.
struct OpenFile {
  HANDLE handle;
  OpenFile(const CString& path, DWORD access, DWORD disposition)
      : handle(CreateFileW(path, access, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~OpenFile() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
};

// The note of the store in progress names the file about to be copied. A
// kill must leave the note whole or absent, so it is written under a fixed
// temporary name (one writer at a time holds the key folder's lock) and
// renamed over the note. It is not flushed: it guards against a process that
// dies, like the index append and the copy it names.
BOOL WritePendingNote(const CString& note, const std::string& text) {
  const CString temporary = note + CString(u".tmp");
  {
    const OpenFile file(temporary, GENERIC_WRITE, CREATE_ALWAYS);
    if (file.handle == INVALID_HANDLE_VALUE) return FALSE;
    DWORD written = 0;
    if (!WriteFile(file.handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
        written != text.size()) {
      const DWORD error = GetLastError();
      DeleteFileW(temporary);
      SetLastError(error == ERROR_SUCCESS ? ERROR_DISK_FULL : error);
      return FALSE;
    }
  }
  return MoveFileExW(temporary, note, MOVEFILE_REPLACE_EXISTING);
}

}  // namespace

IMPLEMENT_DYNCREATE(CZAVOKFileCopySingleShare, CVOKAction)

CZAVOKFileCopySingleShare::CZAVOKFileCopySingleShare(DWORD classId) : CVOKAction(classId) {
  AddSubBlock(&m_resultFile, 1, CString(u"ResultFile"));
  AddDataItem(&m_resultFileAlreadyExists, CVOKString(u"ResultFileAlreadyExists"), kItemNotSaved);
  m_indexWrite.SetAppend(TRUE);
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), CVOKPtrRuntimeClass(RUNTIME_CLASS(CZIBVOKFile)),
                                                  CVOKPtrRuntimeClass(RUNTIME_CLASS(CZIBVOKFileFolder)));
}

CZAVOKFileCopySingleShare::~CZAVOKFileCopySingleShare() { RemoveSubBlock(&m_resultFile); }

// --- Storage folders ------------------------------------------------------------------------

BOOL CZAVOKFileCopySingleShare::FolderListBuild(CZIBVOKFileFolder* keyFolder, const CString& key, DWORD maximum) {
  if (keyFolder == nullptr || maximum == 0) return ErrorFail();
  CString keyPath;
  if (!ReadPath(*this, keyFolder, keyPath)) return FALSE;
  keyPath = VOKWithTrailingBackslash(keyPath);
  CVOKArrayString names;
  if (!m_fileSystem.FolderListEntries(keyFolder, names, TRUE, kEveryName)) return ErrorFailFrom(&m_fileSystem);
  for (INT i = static_cast<INT>(names.GetCount()) - 1; i >= 0; --i) {
    const CString name = names.GetAt(i).GetCString();
    CVOKArrayString files;
    if (name.IsEmpty() ||
        !m_fileSystem.FolderFilesListPath(keyPath + name + CString(u"\\"), files, kEveryName, FALSE) ||
        static_cast<DWORD>(files.GetCount()) >= maximum) {
      names.RemoveAt(i);
    }
  }
  // A folder that could not be listed is left out; its error is no failure.
  m_fileSystem.ClearErrors();
  m_folderCache[key.str()] = names;
  return TRUE;
}

BOOL CZAVOKFileCopySingleShare::StorageFolderExists(CZIBVOKFileFolder* folder, BOOL& exists) {
  CZCVOKFileFolderExists condition;
  if (!condition.EvaluateObject(folder, &exists)) return ErrorFailFrom(&condition);
  return TRUE;
}

BOOL CZAVOKFileCopySingleShare::TargetPathGet(CZIBVOKFileFolder* keyFolder, const CString& name, const CString& key,
                                              DWORD maximum, CZIBVOKFile* output) {
  if (keyFolder == nullptr || output == nullptr) return ErrorFail();
  auto cached = m_folderCache.find(key.str());
  if (cached == m_folderCache.end()) {
    if (!FolderListBuild(keyFolder, key, maximum)) return FALSE;
    cached = m_folderCache.find(key.str());
    if (cached == m_folderCache.end()) return ErrorFail();
  }
  CString keyPath;
  if (!ReadPath(*this, keyFolder, keyPath)) return FALSE;
  keyPath = VOKWithTrailingBackslash(keyPath);
  const CVOKArrayString& folders = cached->second;
  for (INT i = 0; i < static_cast<INT>(folders.GetCount()); ++i) {
    const CString folder = folders.GetAt(i).GetCString();
    if (folder.IsEmpty()) continue;
    output->SetFullPath(keyPath + folder + CString(u"\\") + name);
    CZCVOKFileExists exists;
    BOOL found = TRUE;
    if (exists.EvaluateObject(output, &found) && !found) return TRUE;
  }
  // A new storage folder; the draw gives up rather than loop for ever when
  // every name it draws is taken.
  CZIBVOKFileFolder folder;
  for (int attempt = 0;; ++attempt) {
    if (attempt == kFolderDrawAttempts) {
      output->SetFullPath(CString());
      return ErrorAddSystem(ERROR_FILE_EXISTS, 0);
    }
    char digits[16];
    std::snprintf(digits, sizeof digits, "%08u", static_cast<unsigned>(platform::StrongRandom(99999999)));
    folder.SetFullPath(keyPath + CString::FromUtf8(digits) + CString(u"\\"));
    BOOL exists = TRUE;
    if (!StorageFolderExists(&folder, exists)) return FALSE;
    if (!exists) break;
  }
  if (!m_fileSystem.FolderCreate(&folder)) return ErrorFailFrom(&m_fileSystem);
  output->SetFullPath(folder.GetFullPath().GetCString() + name);
  return TRUE;
}

// --- The duplicate index --------------------------------------------------------------------

BOOL CZAVOKFileCopySingleShare::DuplicateIndexWrite(CZIBVOKFileFolder* root, CZIBVOKFile* indexFile,
                                                    CZIBVOKFileFolder* keyFolder) {
  if (root == nullptr || indexFile == nullptr || keyFolder == nullptr) return ErrorFail();
  CString rootPath;
  CString keyPath;
  if (!ReadPath(*this, root, rootPath) || !ReadPath(*this, keyFolder, keyPath)) return FALSE;
  keyPath = VOKWithTrailingBackslash(keyPath);
  CVOKArrayString folders;
  if (!m_fileSystem.FolderListEntries(keyFolder, folders, TRUE, kEveryName)) return ErrorFailFrom(&m_fileSystem);
  const CString prefix = keyPath.Right(keyPath.GetLength() - rootPath.GetLength());
  std::vector<uint8_t> bytes;
  for (INT i = 0; i < static_cast<INT>(folders.GetCount()); ++i) {
    const CString folder = folders.GetAt(i).GetCString();
    if (folder.IsEmpty()) continue;
    CVOKArrayString files;
    if (!m_fileSystem.FolderFilesListPath(keyPath + folder + CString(u"\\"), files, kEveryName, FALSE)) {
      return ErrorFailFrom(&m_fileSystem);
    }
    for (INT j = 0; j < static_cast<INT>(files.GetCount()); ++j) {
      const CString file = files.GetAt(j).GetCString();
      CZIBVOKFile stored;
      stored.SetFullPath(keyPath + folder + CString(u"\\") + file);
      mSIZE size;
      if (!m_fileSystem.FileGetSize(&stored, size)) {
        return m_fileSystem.GetErrorCount() > 0 ? ErrorFailFrom(&m_fileSystem)
                                                : ErrorAddSystem(ERROR_FILE_NOT_FOUND, 0);
      }
      VOKDuplicateIndexAppendRecord(bytes, size.GetValue(), prefix + folder + CString(u"\\") + file);
    }
  }
  indexFile->GetData().SetData(bytes.data(), static_cast<INT_PTR>(bytes.size()));
  const BOOL written = m_fileSystem.FileWriteBytes(indexFile, indexFile->GetData(), FALSE);
  indexFile->GetData().Clear();
  return written ? TRUE : ErrorFailFrom(&m_fileSystem);
}

BOOL CZAVOKFileCopySingleShare::DuplicateFind(CZIBVOKFileFolder* root, CZIBVOKFile* indexFile,
                                              CZIBVOKFileFolder* keyFolder, const CString& name, const mSIZE& size,
                                              CZIBVOKFile* source, CZIBVOKFile* output) {
  if (indexFile == nullptr || source == nullptr || root == nullptr || name.IsEmpty() || keyFolder == nullptr ||
      output == nullptr) {
    return ErrorFail();
  }
  CString rootPath;
  CString indexPath;
  if (!ReadPath(*this, root, rootPath) || !ReadPath(*this, indexFile, indexPath)) return FALSE;
  CZCVOKFileExists indexExists;
  BOOL exists = FALSE;
  if (!indexExists.EvaluateObject(indexFile, &exists)) return ErrorFailFrom(&indexExists);
  if (!exists && !DuplicateIndexWrite(root, indexFile, keyFolder)) return FALSE;

  const std::shared_ptr<VOKDuplicateIndexEntry> entry = VOKDuplicateIndexEntryGet(indexPath);
  const std::lock_guard<std::mutex> lock(entry->mutex);
  DWORD error = ERROR_SUCCESS;
  if (!entry->map.Refresh(indexPath, error)) return ErrorAddSystem(error, 0);
  const std::vector<uint32_t>* records = entry->map.Find(size.GetValue());
  if (records == nullptr) return TRUE;
  for (uint32_t index : *records) {
    const CString& path = entry->map.GetRecord(index).path;
    if (!VOKDuplicateIndexPathIsSafe(path)) continue;
    CZIBVOKFile stored;
    stored.SetFullPath(rootPath + path);
    CZIBVOKSourceAndDestination pair;
    pair.SetSource(source);
    pair.SetDestination(&stored);
    CZCVOKFilesAreExactDuplicates same;
    BOOL duplicate = FALSE;
    // A failed comparison (a stored file gone) counts as no duplicate.
    if (same.EvaluateObject(&pair, &duplicate) && duplicate) {
      output->SetFullPath(stored.GetFullPath().GetCString());
      return TRUE;
    }
  }
  return TRUE;
}

BOOL CZAVOKFileCopySingleShare::IndexAppend(CZIBVOKFile* indexFile, DWORD64 size, const CString& relativePath) {
  CString indexPath;
  if (!ReadPath(*this, indexFile, indexPath)) return FALSE;
  std::vector<uint8_t> record;
  VOKDuplicateIndexAppendRecord(record, size, relativePath);
  const std::shared_ptr<VOKDuplicateIndexEntry> entry = VOKDuplicateIndexEntryGet(indexPath);
  const std::lock_guard<std::mutex> lock(entry->mutex);
  DWORD error = ERROR_SUCCESS;
  if (!entry->map.Refresh(indexPath, error)) return ErrorAddSystem(error, 0);
  if (entry->map.HasDamagedEnd()) {
    // A record cut short at the end: the index is rewritten without it, so
    // the new record starts on a record boundary.
    CVOKBinary bytes;
    if (!m_fileSystem.FileReadBytes(indexFile, bytes)) return ErrorFailFrom(&m_fileSystem);
    const auto keep = static_cast<size_t>(entry->map.GetEnd());
    std::vector<uint8_t> whole(bytes.GetData(), bytes.GetData() + std::min<size_t>(keep, bytes.GetSize()));
    whole.insert(whole.end(), record.begin(), record.end());
    CVOKBinary rewritten;
    rewritten.SetData(whole.data(), static_cast<INT_PTR>(whole.size()));
    if (!m_fileSystem.FileWriteBytes(indexFile, rewritten, FALSE)) return ErrorFailFrom(&m_fileSystem);
    return TRUE;
  }
  CZIBVOKFile appended;
  appended.SetFullPath(indexPath);
  appended.GetData().SetData(record.data(), static_cast<INT_PTR>(record.size()));
  if (!m_indexWrite.Execute(&appended)) return ErrorFailFrom(&m_indexWrite);
  return TRUE;
}

BOOL CZAVOKFileCopySingleShare::WriteAttachmentHeader(CZIBVOKFile* file, const CString& name, DWORD64 size) {
  if (file == nullptr || name.IsEmpty()) return ErrorFail();
  std::vector<BYTE> header;
  header.reserve(8 + 2 * (static_cast<size_t>(name.GetLength()) + 1));
  for (int i = 0; i < 8; ++i) header.push_back(static_cast<BYTE>((size >> (8 * i)) & 0xFF));
  for (int i = 0; i < name.GetLength(); ++i) {
    header.push_back(static_cast<BYTE>(name[i] & 0xFF));
    header.push_back(static_cast<BYTE>((name[i] >> 8) & 0xFF));
  }
  header.push_back(0);
  header.push_back(0);
  file->SetContentOnDisk(FALSE);
  file->GetData().SetData(header.data(), static_cast<INT_PTR>(header.size()));
  if (!m_indexWrite.Execute(file)) return ErrorFailFrom(&m_indexWrite);
  return TRUE;
}

// --- Storing one file -----------------------------------------------------------------------

BOOL CZAVOKFileCopySingleShare::StoreExclusive(CZIBVOKFile* source, const CString& path, DWORD& error) {
  error = ERROR_SUCCESS;
  if (source->GetContentOnDisk()) {
    CString from;
    if (!ReadPath(*this, source, from)) return FALSE;
    if (CopyFileW(from, path, TRUE)) return TRUE;
    error = GetLastError();
    return FALSE;
  }
  // Content in memory: written into a file created here and now.
  const CVOKBinary& data = source->GetData();
  {
    const OpenFile file(path, GENERIC_WRITE, CREATE_NEW);
    if (file.handle == INVALID_HANDLE_VALUE) {
      error = GetLastError();
      return FALSE;
    }
    DWORD written = 0;
    if (data.GetSize() == 0 ||
        WriteFile(file.handle, data.GetData(), static_cast<DWORD>(data.GetSize()), &written, nullptr)) {
      return TRUE;
    }
    error = GetLastError();
  }
  DeleteFileW(path);
  return FALSE;
}

BOOL CZAVOKFileCopySingleShare::Execute(CVOKObject* object) {
  m_resultFile.Clear();
  m_resultFile.SetFullPath(CString());
  m_resultFileAlreadyExists.SetValue(FALSE);

  auto* pair = DYNAMIC_DOWNCAST(CZIBVOKSourceAndDestination, object);
  if (pair == nullptr) return ErrorFail();
  auto* source = DYNAMIC_DOWNCAST(CZIBVOKFile, pair->GetSource());
  auto* root = DYNAMIC_DOWNCAST(CZIBVOKFileFolder, pair->GetDestination());
  if (source == nullptr || root == nullptr) return ErrorFail();
  CString rootPath;
  if (!ReadPath(*this, root, rootPath)) return FALSE;
  if (rootPath.IsEmpty()) return ErrorFail();
  rootPath = VOKWithTrailingBackslash(rootPath);

  CString name = m_presetName.GetCString();
  if (name.IsEmpty()) {
    CVOKString fullName;
    if (!source->ReadNamedValue(CString(u"FullName"), &fullName)) return ErrorFailFrom(source);
    name = fullName.GetCString();
  }
  if (!IsPlainFileName(name)) return ErrorFail();

  const int dot = name.ReverseFind(u'.');
  CString extension = dot > name.ReverseFind(u'\\') ? name.Mid(dot + 1) : CString();
  mSIZE size;
  if (!source->ReadNamedValue(CString(u"Size"), &size)) return ErrorFailFrom(source);
  extension.MakeLower();
  if (extension.IsEmpty()) {
    CVOKStringResource text(kTextNoExtension);
    if (!text.Expand(this, nullptr, FALSE)) return ErrorFailEmpty();
    extension = text.GetCString();
  }
  if (extension.IsEmpty() || !IsPlainFileName(extension)) return ErrorFail();

  CZIBVOKFileFolder keyFolder;
  keyFolder.SetFullPath(rootPath + extension + CString(u"\\"));
  if (!m_fileSystem.FolderCreate(&keyFolder)) return ErrorFailFrom(&m_fileSystem);
  CZIBVOKFile indexFile;
  indexFile.SetFullPath(rootPath + extension + CString(u".dat"));

  // One store per key folder at a time, in every thread and process.
  const platform::FolderWriteLock lock(keyFolder.GetFullPath().GetCString() + CString(u"lock"));
  if (!lock.IsLocked()) return ErrorFail();
  if (!ReclaimUnrecorded(rootPath, &keyFolder, &indexFile)) return FALSE;
  const CString note = keyFolder.GetFullPath().GetCString() + CString(u"pending");

  if (!DuplicateFind(root, &indexFile, &keyFolder, name, size, source, &m_resultFile)) return FALSE;
  if (!m_resultFile.GetFullPath().IsEmpty()) {
    m_resultFileAlreadyExists.SetValue(TRUE);
    return TRUE;
  }

  CString target;
  for (int attempt = 0;; ++attempt) {
    if (attempt == kStoreAttempts) return ErrorAddSystem(ERROR_FILE_EXISTS, 0);
    if (!TargetPathGet(&keyFolder, name, extension, GetMaximumFiles(), &m_resultFile)) return FALSE;
    target = m_resultFile.GetFullPath().GetCString();
    if (target.IsEmpty() || target.GetLength() <= rootPath.GetLength()) return ErrorFail();
    const std::string noted = target.Right(target.GetLength() - rootPath.GetLength()).ToUtf8();
    if (!WritePendingNote(note, noted)) return ErrorAddSystem(GetLastError(), 0);
    DWORD error = ERROR_SUCCESS;
    if (StoreExclusive(source, target, error)) break;
    DeleteFileW(note);  // nothing of this store's is there
    // Taken meanwhile by a writer outside the lock: the next choice sees it.
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
      m_resultFile.SetFullPath(CString());
      return error == ERROR_SUCCESS ? ErrorPropagate() : ErrorAddSystem(error, 0);
    }
  }

  const CString relative = target.Right(target.GetLength() - rootPath.GetLength());
  if (relative.IsEmpty() || !IndexAppend(&indexFile, size.GetValue(), relative)) {
    // No stored file without its record: the copy goes again.
    DeleteFileW(target);
    DeleteFileW(note);
    m_resultFile.SetFullPath(CString());
    return relative.IsEmpty() ? ErrorFail() : FALSE;
  }
  DeleteFileW(note);
  return TRUE;
}

BOOL CZAVOKFileCopySingleShare::ReclaimUnrecorded(const CString& rootPath, CZIBVOKFileFolder* keyFolder,
                                                  CZIBVOKFile* indexFile) {
  const CString note = keyFolder->GetFullPath().GetCString() + CString(u"pending");
  if (GetFileAttributesW(note) == INVALID_FILE_ATTRIBUTES) return TRUE;
  CVOKFileSystem reader;
  CVOKBinary bytes;
  if (!reader.FileReadBytesPath(note, bytes)) return ErrorFailFrom(&reader);
  const CString relative = CString::FromUtf8(
      std::string(reinterpret_cast<const char*>(bytes.GetData()), static_cast<size_t>(bytes.GetSize())));
  if (!relative.IsEmpty() && VOKDuplicateIndexPathIsSafe(relative)) {
    bool recorded = false;
    CString indexPath;
    if (!ReadPath(*this, indexFile, indexPath)) return FALSE;
    CVOKBinary index;
    if (GetFileAttributesW(indexPath) != INVALID_FILE_ATTRIBUTES) {
      if (!reader.FileReadBytesPath(indexPath, index)) return ErrorFailFrom(&reader);
      std::vector<VOKDuplicateIndexRecord> records;
      VOKDuplicateIndexParse(index.GetData(), static_cast<size_t>(index.GetSize()), records);
      for (const VOKDuplicateIndexRecord& record : records) recorded = recorded || record.path == relative;
    }
    if (!recorded && !DeleteFileW(rootPath + relative)) {
      const DWORD error = GetLastError();
      if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return ErrorAddSystem(error, 0);
    }
  }
  if (!DeleteFileW(note)) return ErrorAddSystem(GetLastError(), 0);
  return TRUE;
}
