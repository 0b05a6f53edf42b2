// The single-share copy: files of many mailboxes in one folder tree with one
// copy of identical files. Under the share root D a file whose lower-case
// extension is x goes to D + x + "\", into a storage folder of 8 random digits
// holding fewer than the maximum of files; D + x + ".dat" is the key's
// duplicate index and D + x + ".pending" names a store in progress. Everything
// from the duplicate search to the index record happens under the key folder's
// lock across threads and processes, and files are created exclusively, so two
// files of one name never overwrite each other.
#include "system/shares/single_share.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "infoblock/rules/input.h"
#include "platform/win32/errors.h"
#include "platform/win32/files.h"
#include "platform/win32/handles.h"
#include "platform/win32/random.h"
#include "system/shares/duplicate_index.h"
#include "config/filesystem/file_existence.h"

// The records of one store, named (not anonymous) because the action's
// store steps of the header pass them.
namespace single_share_store {

// An open file closed at the end of the scope.
struct OpenFile {
  HANDLE handle;
  OpenFile(const CString& path, DWORD access, DWORD share, DWORD disposition)
      : handle(CreateFileW(path, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
};

}  // namespace single_share_store

namespace {

using single_share_store::OpenFile;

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

// The note of the key's stores, which names the file of a store in progress:
// beside the key's index (D + x + ".pending"), where no reader of the stored
// files (the key folder's storage folders) or of the index meets it. keyPath
// is the key folder's path with its trailing "\".
CString PendingNotePath(const CString& keyPath) { return keyPath.Left(keyPath.GetLength() - 1) + CString(u".pending"); }
// Where an earlier version kept the note between stores, beside it.
CString EarlierIdleNotePath(const CString& keyPath) { return PendingNotePath(keyPath) + CString(u".idle"); }
// Where a share written by an earlier version kept them: in the key folder
// itself, among the storage folders.
CString EarlierPendingNotePath(const CString& keyPath) { return keyPath + CString(u"pending"); }
CString EarlierPendingIdlePath(const CString& keyPath) { return keyPath + CString(u"pending.idle"); }

// The note of the store in progress names the file about to be copied (one
// writer at a time holds the key folder's lock), ended by a 0 byte: what
// follows it is left from a longer name before. It is written with one write
// of less than a page at the start of the file, which a killed process
// completes or leaves undone; an empty text leaves a note that names
// nothing. It is not flushed: it guards against a process that dies, like
// the index append and the copy it names. The write says where it goes (one
// call, no move of the file pointer first).
BOOL WritePendingNote(HANDLE note, const std::string& text) {
  if (text.size() >= 4095) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return FALSE;
  }
  const std::string ended = text + '\0';
  return platform::WriteFileAt(note, 0, ended.data(), static_cast<DWORD>(ended.size()));
}

// Appends the record to the open index file when it is still the file the
// map holds whole (same identity and length, no record cut short at its
// end), and feeds the record to the map: one write instead of a read of what
// was appended since. FALSE otherwise, with the file untouched or its
// appended bytes left for the next refresh to read.
BOOL AppendToOpenIndex(HANDLE file, CVOKDuplicateIndexMap& map, const std::vector<uint8_t>& record) {
  if (map.GetIdentity() == 0 || map.HasDamagedEnd()) return FALSE;
  DWORD64 identity = 0;
  DWORD64 length = 0;
  // The status read tells that the file is still the one the map holds
  // whole; the write goes to its end as the map knows it, in one call.
  const bool appended =
      platform::GetFileIdentity(file, identity, &length) && identity == map.GetIdentity() &&
      length == map.GetFileLength() &&
      platform::WriteFileAt(file, map.GetFileLength(), record.data(), static_cast<DWORD>(record.size()));
  if (appended) map.Feed(record.data(), record.size());
  return appended ? TRUE : FALSE;
}

// TRUE when the open file and the file at the path hold the same bytes; any
// failure to read either is no match.
bool SameBytes(HANDLE file, const CString& path) {
  const OpenFile other(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  LARGE_INTEGER length{};
  LARGE_INTEGER otherLength{};
  LARGE_INTEGER start{};
  if (other.handle == INVALID_HANDLE_VALUE || !GetFileSizeEx(file, &length) ||
      !GetFileSizeEx(other.handle, &otherLength) || length.QuadPart != otherLength.QuadPart ||
      !SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) {
    return false;
  }
  static constexpr DWORD kChunk = 1u << 16;
  std::vector<BYTE> mine(kChunk);
  std::vector<BYTE> theirs(kChunk);
  for (LONGLONG left = length.QuadPart; left > 0;) {
    const DWORD want = left < kChunk ? static_cast<DWORD>(left) : kChunk;
    DWORD got = 0;
    DWORD otherGot = 0;
    if (!ReadFile(file, mine.data(), want, &got, nullptr) ||
        !ReadFile(other.handle, theirs.data(), want, &otherGot, nullptr) || got != want || otherGot != want ||
        std::memcmp(mine.data(), theirs.data(), want) != 0) {
      return false;
    }
    left -= want;
  }
  return true;
}

// TRUE when the file at the path holds exactly the bytes given; any
// failure to read it is no match. The stored file is read in pieces and
// compared in place, without a copy of either side.
bool SameBytesAsMemory(const BYTE* data, size_t size, const CString& path) {
  const OpenFile other(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  LARGE_INTEGER length{};
  if (other.handle == INVALID_HANDLE_VALUE || !GetFileSizeEx(other.handle, &length) ||
      static_cast<ULONGLONG>(length.QuadPart) != size) {
    return false;
  }
  static constexpr size_t kChunk = 1u << 16;
  std::vector<BYTE> theirs(std::min(size, kChunk));
  for (size_t done = 0; done < size;) {
    const DWORD want = static_cast<DWORD>(std::min(size - done, kChunk));
    DWORD got = 0;
    if (!ReadFile(other.handle, theirs.data(), want, &got, nullptr) || got != want ||
        std::memcmp(data + done, theirs.data(), want) != 0) {
      return false;
    }
    done += want;
  }
  return true;
}

// Copies the open source into the open target from their starts, up to the
// size the source had when it was opened (the size its index record gives)
// or its end when that comes first, and gives the target the source's
// last-write time.
BOOL CopyOpenFile(HANDLE from, HANDLE to, DWORD64 size) {
  static constexpr DWORD kChunk = 1u << 16;
  // No larger than the file, and not filled first: every byte written was
  // read into it just before.
  const std::unique_ptr<BYTE[]> buffer(new BYTE[std::min<DWORD64>(std::max<DWORD64>(size, 1), kChunk)]);
  for (DWORD64 left = size; left > 0;) {
    const DWORD want = left < kChunk ? static_cast<DWORD>(left) : kChunk;
    DWORD got = 0;
    if (!ReadFile(from, buffer.get(), want, &got, nullptr)) return FALSE;
    if (got == 0) break;
    left -= got;
    DWORD written = 0;
    if (!WriteFile(to, buffer.get(), got, &written, nullptr)) return FALSE;
    if (written != got) {
      SetLastError(ERROR_DISK_FULL);
      return FALSE;
    }
  }
  FILETIME lastWrite{};
  return GetFileTime(from, nullptr, nullptr, &lastWrite) && SetFileTime(to, nullptr, nullptr, &lastWrite);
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
  std::vector<StorageFolder> folders;
  for (INT i = 0; i < static_cast<INT>(names.GetCount()); ++i) {
    const CString name = names.GetAt(i).GetCString();
    CVOKArrayString files;
    if (name.IsEmpty() ||
        !m_fileSystem.FolderFilesListPath(keyPath + name + CString(u"\\"), files, kEveryName, FALSE) ||
        static_cast<DWORD>(files.GetCount()) >= maximum) {
      continue;
    }
    folders.push_back({name, static_cast<DWORD>(files.GetCount())});
  }
  // A folder that could not be listed is left out; its error is no failure.
  m_fileSystem.ClearErrors();
  m_folderCache[key.str()] = std::move(folders);
  return TRUE;
}

void CZAVOKFileCopySingleShare::FolderFileAdded(const CString& key, const CString& folder, DWORD maximum) {
  const auto cached = m_folderCache.find(key.str());
  if (cached == m_folderCache.end()) return;
  std::vector<StorageFolder>& folders = cached->second;
  for (auto it = folders.begin(); it != folders.end(); ++it) {
    if (it->name != folder) continue;
    if (++it->files >= maximum) folders.erase(it);
    return;
  }
}

BOOL CZAVOKFileCopySingleShare::StorageFolderExists(CZIBVOKFileFolder* folder, BOOL& exists) {
  CZCVOKFileFolderExists condition;
  if (!condition.EvaluateObject(folder, &exists)) return ErrorFailFrom(&condition);
  return TRUE;
}

BOOL CZAVOKFileCopySingleShare::TargetPathGet(CZIBVOKFileFolder* keyFolder, const CString& name, const CString& key,
                                              DWORD maximum, CZIBVOKFile* output) {
  return TargetPathChoose(keyFolder, name, key, maximum, output, TRUE);
}

BOOL CZAVOKFileCopySingleShare::TargetPathChoose(CZIBVOKFileFolder* keyFolder, const CString& name, const CString& key,
                                                 DWORD maximum, CZIBVOKFile* output, BOOL checkFree) {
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
  m_targetFolder = CString();
  for (const StorageFolder& folder : cached->second) {
    const CString path = keyPath + folder.name + CString(u"\\") + name;
    // Free when the name is missing there; any other answer moves on.
    if (checkFree) {
      if (GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES) continue;
      const DWORD error = GetLastError();
      if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) continue;
    }
    output->SetFullPath(path);
    m_targetFolder = folder.name;
    return TRUE;
  }
  // A new storage folder; the draw gives up rather than loop for ever when
  // every name it draws is taken.
  CZIBVOKFileFolder folder;
  CString made;
  for (int attempt = 0;; ++attempt) {
    if (attempt == kFolderDrawAttempts) {
      output->SetFullPath(CString());
      return ErrorAddSystem(ERROR_FILE_EXISTS, 0);
    }
    char digits[16];
    std::snprintf(digits, sizeof digits, "%08u", static_cast<unsigned>(platform::StrongRandom(99999999)));
    made = CString::FromUtf8(digits);
    folder.SetFullPath(keyPath + made + CString(u"\\"));
    BOOL exists = TRUE;
    if (!StorageFolderExists(&folder, exists)) return FALSE;
    if (!exists) break;
  }
  if (!m_fileSystem.FolderCreate(&folder)) return ErrorFailFrom(&m_fileSystem);
  output->SetFullPath(folder.GetFullPath().GetCString() + name);
  cached->second.push_back({made, 0});
  m_targetFolder = made;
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

  const std::shared_ptr<VOKDuplicateIndexEntry> entry = VOKDuplicateIndexEntryGet(indexPath);
  CVOKLockGuard lock(entry->mutex);
  DWORD error = ERROR_SUCCESS;
  BOOL exists = FALSE;
  if (!entry->map.Refresh(indexPath, error, exists)) return ErrorAddSystem(error, 0);
  if (!exists) {
    // A missing index is built from the folder tree first.
    lock.unlock();
    if (!DuplicateIndexWrite(root, indexFile, keyFolder)) return FALSE;
    lock.lock();
    if (!entry->map.Refresh(indexPath, error)) return ErrorAddSystem(error, 0);
  }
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
  const CVOKLockGuard lock(entry->mutex);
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

BOOL CZAVOKFileCopySingleShare::StoreExclusive(CZIBVOKFile* source, HANDLE in, DWORD64 size, const CString& path,
                                               DWORD& error) {
  error = ERROR_SUCCESS;
  if (source->GetContentOnDisk()) {
    // Copied straight into a file created here and now; a store killed
    // during the copy leaves its file to the pending note.
    BOOL copied = FALSE;
    {
      const OpenFile file(path, GENERIC_WRITE, 0, CREATE_NEW);
      if (file.handle == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        return FALSE;
      }
      if (!platform::RestrictFileToOwnerAndGroup(file.handle)) {
        error = GetLastError();
        DeleteFileW(path);
        return FALSE;
      }
      LARGE_INTEGER start{};
      copied = in != INVALID_HANDLE_VALUE && SetFilePointerEx(in, start, nullptr, FILE_BEGIN) &&
               CopyOpenFile(in, file.handle, size);
      if (!copied) error = GetLastError();
    }
    if (copied) return TRUE;
    DeleteFileW(path);
    if (error == ERROR_SUCCESS) error = ERROR_GEN_FAILURE;
    return FALSE;
  }
  // Content in memory: written into a file created here and now.
  const CVOKBinary& data = source->GetData();
  {
    const OpenFile file(path, GENERIC_WRITE, 0, CREATE_NEW);
    if (file.handle == INVALID_HANDLE_VALUE) {
      error = GetLastError();
      return FALSE;
    }
    // Stored files are the service's and the web server's (through the
    // share's group) alone: who else may read one is the access list's to
    // say, which the web folder checks.
    DWORD written = 0;
    if (!platform::RestrictFileToOwnerAndGroup(file.handle)) {
      error = GetLastError();
    } else if (data.GetSize() == 0 ||
               WriteFile(file.handle, data.GetData(), static_cast<DWORD>(data.GetSize()), &written, nullptr)) {
      return TRUE;
    } else {
      error = GetLastError();
    }
  }
  DeleteFileW(path);
  return FALSE;
}

namespace single_share_store {

// The note of this store: it stays between stores and names nothing
// then (it starts with a 0 byte or is empty), so a store writes a file it
// keeps open instead of making, renaming or removing one. A note that
// names a file is left by a killed store and is settled first.
struct StoreNote {
  HANDLE handle = INVALID_HANDLE_VALUE;
  bool raised = false;
  ~StoreNote() { Close(); }
  void Close() {
    if (handle == INVALID_HANDLE_VALUE) return;
    // Names nothing again; a note left naming the file is settled by the
    // next store as the note of a killed one.
    if (raised) WritePendingNote(handle, std::string());
    raised = false;
    CloseHandle(handle);
    handle = INVALID_HANDLE_VALUE;
  }
};

}  // namespace single_share_store

// What one store works with, from the source to the stored file's record.
// The members go in the reverse order of their taking: the note names
// nothing again before the index closes and the key folder's lock goes.
struct CZAVOKFileCopySingleShare::StoreRun {
  CZIBVOKFile* source = nullptr;
  CZIBVOKFileFolder* root = nullptr;
  CString rootPath;
  CString name;
  CString extension;
  // A file on disk is opened once: its size, the comparisons and the copy
  // all read the open file. Content in memory has the size of its block.
  std::optional<single_share_store::OpenFile> in;
  DWORD64 size = 0;
  CZIBVOKFileFolder keyFolder;
  CString keyPath;
  CZIBVOKFile indexFile;
  CString indexPath;
  std::optional<platform::FolderWriteLock> lock;
  std::optional<single_share_store::OpenFile> index;
  std::shared_ptr<VOKDuplicateIndexEntry> entry;
  single_share_store::StoreNote pending;
  CString target;

  HANDLE InHandle() const { return in ? in->handle : INVALID_HANDLE_VALUE; }
};

// The system calls of one store of a new file, and why each stays:
// - the key folder's lock (a status read of the folder as it is named, its
//   open, flock, close): one writer per key folder in every process;
// - the index (open, with the status read of the name and of the open file,
//   its share lock; a status read before the append; the append; close):
//   the duplicate search reads what other processes appended, and the
//   append goes only to the file the map holds whole;
// - the note (open as the index; a read of its first byte; a write naming
//   the file before the copy and one naming nothing after the append):
//   a store killed between the copy and the append leaves a file that the
//   next store removes instead of keeping it unrecorded;
// - the stored file (its exclusive create, whose name look-up and folder
//   status keep the folder's case-blind index current; the write; close).
// None is flushed: each guards against a process that dies, not against a
// machine that stops.
BOOL CZAVOKFileCopySingleShare::Execute(CVOKObject* object) {
  m_resultFile.Clear();
  m_resultFile.SetFullPath(CString());
  m_resultFileAlreadyExists.SetValue(FALSE);

  StoreRun run;
  if (!ReadStoreSource(object, run)) return FALSE;
  if (!OpenKeyFolder(run)) return FALSE;
  if (!OpenKeyIndex(run)) return FALSE;
  {
    const CVOKLockGuard mapLock(run.entry->mutex);
    DWORD error = ERROR_SUCCESS;
    if (!run.entry->map.RefreshOpen(run.index->handle, error)) return ErrorAddSystem(error, 0);
    if (!FindStored(run.entry->map, run.rootPath, run.size, run.source, run.InHandle())) return FALSE;
  }
  if (!m_resultFile.GetFullPath().IsEmpty()) {
    m_resultFileAlreadyExists.SetValue(TRUE);
    return TRUE;
  }
  if (!OpenPendingNote(run)) return FALSE;
  if (!StoreUnderFreeName(run)) return FALSE;
  return RecordStored(run);
}

BOOL CZAVOKFileCopySingleShare::ReadStoreSource(CVOKObject* object, StoreRun& run) {
  auto* pair = DYNAMIC_DOWNCAST(CZIBVOKSourceAndDestination, object);
  if (pair == nullptr) return ErrorFail();
  run.source = DYNAMIC_DOWNCAST(CZIBVOKFile, pair->GetSource());
  run.root = DYNAMIC_DOWNCAST(CZIBVOKFileFolder, pair->GetDestination());
  if (run.source == nullptr || run.root == nullptr) return ErrorFail();
  if (!ReadPath(*this, run.root, run.rootPath)) return FALSE;
  if (run.rootPath.IsEmpty()) return ErrorFail();
  run.rootPath = VOKWithTrailingBackslash(run.rootPath);

  run.name = m_presetName.GetCString();
  if (run.name.IsEmpty()) {
    CVOKString fullName;
    if (!run.source->ReadNamedValue(CString(u"FullName"), &fullName)) return ErrorFailFrom(run.source);
    run.name = fullName.GetCString();
  }
  if (!IsPlainFileName(run.name)) return ErrorFail();

  const int dot = run.name.ReverseFind(u'.');
  run.extension = dot > run.name.ReverseFind(u'\\') ? run.name.Mid(dot + 1) : CString();
  if (run.source->GetContentOnDisk()) {
    CString from;
    if (!ReadPath(*this, run.source, from)) return FALSE;
    run.in.emplace(from, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    LARGE_INTEGER length{};
    if (run.in->handle == INVALID_HANDLE_VALUE || !GetFileSizeEx(run.in->handle, &length)) {
      return ErrorAddSystem(GetLastError(), 0);
    }
    run.size = static_cast<DWORD64>(length.QuadPart);
  } else {
    mSIZE given;
    if (!run.source->ReadNamedValue(CString(u"Size"), &given)) return ErrorFailFrom(run.source);
    run.size = given.GetValue();
  }
  return TRUE;
}

BOOL CZAVOKFileCopySingleShare::OpenKeyFolder(StoreRun& run) {
  run.extension.MakeLower();
  if (run.extension.IsEmpty()) {
    CVOKStringResource text(kTextNoExtension);
    if (!text.Expand(this, nullptr, FALSE)) return ErrorFailEmpty();
    run.extension = text.GetCString();
  }
  if (run.extension.IsEmpty() || !IsPlainFileName(run.extension)) return ErrorFail();

  run.keyPath = run.rootPath + run.extension + CString(u"\\");
  run.keyFolder.SetFullPath(run.keyPath);
  run.indexPath = run.rootPath + run.extension + CString(u".dat");
  run.indexFile.SetFullPath(run.indexPath);

  // One store per key folder at a time, in every thread and process. The
  // lock is taken on the folder, named as itself (no look-up of a file name
  // in it first), so a folder that gives none is made first.
  constexpr auto kFolder = platform::FolderWriteLock::Names::kFolder;
  run.lock.emplace(run.keyPath, kFolder);
  if (!run.lock->IsLocked()) {
    run.lock.reset();
    if (!m_fileSystem.FolderCreate(&run.keyFolder)) return ErrorFailFrom(&m_fileSystem);
    run.lock.emplace(run.keyPath, kFolder);
    if (!run.lock->IsLocked()) return ErrorFail();
  }
  // A note an earlier version left in the key folder is settled once, and
  // its idle names go. This version never makes them, so each key folder is
  // looked at once by this action.
  const CString& keyPath = run.keyPath;
  if (m_earlierNotesChecked.count(keyPath.str()) == 0) {
    if (GetFileAttributesW(EarlierPendingNotePath(keyPath)) != INVALID_FILE_ATTRIBUTES ||
        GetFileAttributesW(EarlierPendingIdlePath(keyPath)) != INVALID_FILE_ATTRIBUTES) {
      if (!ReclaimUnrecorded(run.rootPath, &run.keyFolder, &run.indexFile)) return FALSE;
    }
    if (!DeleteFileW(EarlierIdleNotePath(keyPath))) {
      const DWORD error = GetLastError();
      if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return ErrorAddSystem(error, 0);
    }
    m_earlierNotesChecked.insert(keyPath.str());
  }
  return TRUE;
}

BOOL CZAVOKFileCopySingleShare::OpenKeyIndex(StoreRun& run) {
  // The index, open for the search and the append. A missing one is built
  // from the folder tree, after the files of a killed store are reclaimed.
  run.index.emplace(run.indexPath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
  if (run.index->handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) return ErrorAddSystem(error, 0);
    run.index.reset();
    if (!ReclaimUnrecorded(run.rootPath, &run.keyFolder, &run.indexFile)) return FALSE;
    if (!DuplicateIndexWrite(run.root, &run.indexFile, &run.keyFolder)) return FALSE;
    run.index.emplace(run.indexPath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    if (run.index->handle == INVALID_HANDLE_VALUE) return ErrorAddSystem(GetLastError(), 0);
  }
  run.entry = VOKDuplicateIndexEntryGet(run.indexPath);
  return TRUE;
}

BOOL CZAVOKFileCopySingleShare::OpenPendingNote(StoreRun& run) {
  const CString note = PendingNotePath(run.keyPath);
  single_share_store::StoreNote& pending = run.pending;
  for (int opening = 0;; ++opening) {
    pending.handle =
        CreateFileW(note, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (pending.handle == INVALID_HANDLE_VALUE) return ErrorAddSystem(GetLastError(), 0);
    BYTE first = 0;
    DWORD got = 0;
    if (!ReadFile(pending.handle, &first, 1, &got, nullptr)) return ErrorAddSystem(GetLastError(), 0);
    if (got == 0 || first == 0) break;
    if (opening > 0) return ErrorAddSystem(ERROR_ALREADY_EXISTS, 0);
    // The settling reads the note and the index itself, and removes the note.
    pending.Close();
    run.index.reset();
    if (!ReclaimUnrecorded(run.rootPath, &run.keyFolder, &run.indexFile)) return FALSE;
    run.index.emplace(run.indexPath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    if (run.index->handle == INVALID_HANDLE_VALUE) return ErrorAddSystem(GetLastError(), 0);
  }
  return TRUE;
}

BOOL CZAVOKFileCopySingleShare::StoreUnderFreeName(StoreRun& run) {
  const CString& rootPath = run.rootPath;
  CString& target = run.target;
  for (int attempt = 0;; ++attempt) {
    if (attempt == kStoreAttempts) return ErrorAddSystem(ERROR_FILE_EXISTS, 0);
    // The first choice is not asked whether it is free: the exclusive
    // create answers that, and a taken name makes the next choice ask.
    if (!TargetPathChoose(&run.keyFolder, run.name, run.extension, GetMaximumFiles(), &m_resultFile, attempt > 0)) {
      return FALSE;
    }
    target = m_resultFile.GetFullPath().GetCString();
    if (target.IsEmpty() || target.GetLength() <= rootPath.GetLength()) return ErrorFail();
    const std::string noted = target.Right(target.GetLength() - rootPath.GetLength()).ToUtf8();
    if (!WritePendingNote(run.pending.handle, noted)) {
      m_resultFile.SetFullPath(CString());
      return ErrorAddSystem(GetLastError(), 0);
    }
    run.pending.raised = true;
    DWORD error = ERROR_SUCCESS;
    if (StoreExclusive(run.source, run.InHandle(), run.size, target, error)) return TRUE;
    // Taken (a file of that name, or a writer outside the lock): the next
    // choice asks.
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
      m_resultFile.SetFullPath(CString());
      return error == ERROR_SUCCESS ? ErrorPropagate() : ErrorAddSystem(error, 0);
    }
  }
}

BOOL CZAVOKFileCopySingleShare::RecordStored(StoreRun& run) {
  const CString& target = run.target;
  const CString relative = target.Right(target.GetLength() - run.rootPath.GetLength());
  BOOL recorded = FALSE;
  if (!relative.IsEmpty()) {
    std::vector<uint8_t> record;
    VOKDuplicateIndexAppendRecord(record, run.size, relative);
    {
      const CVOKLockGuard mapLock(run.entry->mutex);
      recorded = AppendToOpenIndex(run.index->handle, run.entry->map, record);
    }
    run.index.reset();
    // The index changed or ends in a record cut short: appended the long way.
    recorded = recorded || IndexAppend(&run.indexFile, run.size, relative);
  }
  if (!recorded) {
    // No stored file without its record: the copy goes again.
    DeleteFileW(target);
    m_resultFile.SetFullPath(CString());
    return relative.IsEmpty() ? ErrorFail() : FALSE;
  }
  if (!m_targetFolder.IsEmpty()) FolderFileAdded(run.extension, m_targetFolder, GetMaximumFiles());
  return TRUE;
}

BOOL CZAVOKFileCopySingleShare::FindStored(const CVOKDuplicateIndexMap& map, const CString& rootPath, DWORD64 size,
                                           CZIBVOKFile* source, HANDLE in) {
  const std::vector<uint32_t>* records = map.Find(size);
  if (records == nullptr) return TRUE;
  for (uint32_t index : *records) {
    const CString& path = map.GetRecord(index).path;
    if (!VOKDuplicateIndexPathIsSafe(path)) continue;
    const CString stored = rootPath + path;
    BOOL duplicate = FALSE;
    if (in != INVALID_HANDLE_VALUE) {
      duplicate = SameBytes(in, stored) ? TRUE : FALSE;
    } else {
      // Content in memory: compared with the stored file's bytes; a stored
      // file gone or unreadable is no duplicate.
      const CVOKBinary& data = source->GetData();
      duplicate = SameBytesAsMemory(data.GetData(), static_cast<size_t>(data.GetSize()), stored) ? TRUE : FALSE;
    }
    if (duplicate) {
      m_resultFile.SetFullPath(stored);
      return TRUE;
    }
  }
  return TRUE;
}

BOOL CZAVOKFileCopySingleShare::ReclaimUnrecorded(const CString& rootPath, CZIBVOKFileFolder* keyFolder,
                                                  CZIBVOKFile* indexFile) {
  const CString keyPath = VOKWithTrailingBackslash(keyFolder->GetFullPath().GetCString());
  for (const CString& note : {EarlierPendingNotePath(keyPath), PendingNotePath(keyPath)}) {
    if (!SettleNote(note, rootPath, indexFile)) return FALSE;
  }
  // The idle note of an earlier version has nothing to settle.
  if (!DeleteFileW(EarlierPendingIdlePath(keyPath))) {
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return ErrorAddSystem(error, 0);
  }
  return TRUE;
}

BOOL CZAVOKFileCopySingleShare::SettleNote(const CString& note, const CString& rootPath, CZIBVOKFile* indexFile) {
  if (GetFileAttributesW(note) == INVALID_FILE_ATTRIBUTES) return TRUE;
  CVOKFileSystem reader;
  CVOKBinary bytes;
  if (!reader.FileReadBytesPath(note, bytes)) return ErrorFailFrom(&reader);
  // The name ends at a 0 byte, or with the file.
  std::string text(reinterpret_cast<const char*>(bytes.GetData()), static_cast<size_t>(bytes.GetSize()));
  text.resize(std::min(text.size(), text.find('\0')));
  const CString relative = CString::FromUtf8(text);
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
