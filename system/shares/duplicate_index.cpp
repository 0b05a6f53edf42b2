// The duplicate index of a single-share key folder: records back to back, no
// header, each the stored file's size (8 bytes, unsigned, little-endian) and
// its path relative to the share root as UTF-16 little-endian ending in one 0
// character. A search stops at the first record cut short (a damaged end), and
// a record whose path would leave the share root is no record. The in-memory
// map gives the same answers, reading only the bytes appended since it last
// looked.
#include "system/shares/duplicate_index.h"

#include <map>
#include <string>

#include "core/lock.h"
#include "platform/win32/errors.h"
#include "platform/win32/files.h"
#include "platform/win32/handles.h"

constinit CVOKLock g_duplicateIndexEntriesLock{kVOKLockTable, "g_duplicateIndexEntriesLock"};

namespace {

constexpr size_t kSizeBytes = 8;
// Bytes read at a time from the file.
constexpr DWORD kReadChunk = 1u << 20;

DWORD64 ReadSize(const uint8_t* data) {
  DWORD64 value = 0;
  for (size_t i = 0; i < kSizeBytes; ++i) value |= static_cast<DWORD64>(data[i]) << (8 * i);
  return value;
}

// The end of the record at offset (just after its 0 character), or 0 when
// it is cut short; the path's characters into path when given.
size_t RecordEnd(const uint8_t* data, size_t length, size_t offset, std::u16string* path) {
  if (length - offset < kSizeBytes) return 0;
  size_t at = offset + kSizeBytes;
  while (length - at >= 2) {
    const char16_t ch = static_cast<char16_t>(data[at] | (data[at + 1] << 8));
    at += 2;
    if (ch == 0) return at;
    if (path != nullptr) path->push_back(ch);
  }
  return 0;
}

// An open file closed at the end of the scope.
struct OpenIndex {
  HANDLE handle;
  explicit OpenIndex(const CString& path)
      : handle(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~OpenIndex() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
};

}  // namespace

void VOKDuplicateIndexAppendRecord(std::vector<uint8_t>& bytes, DWORD64 size, const CString& path) {
  for (size_t i = 0; i < kSizeBytes; ++i) bytes.push_back(static_cast<uint8_t>(size >> (8 * i)));
  for (char16_t ch : path.view()) {
    bytes.push_back(static_cast<uint8_t>(ch & 0xFF));
    bytes.push_back(static_cast<uint8_t>(ch >> 8));
  }
  bytes.push_back(0);
  bytes.push_back(0);
}

size_t VOKDuplicateIndexParse(const uint8_t* data, size_t length, std::vector<VOKDuplicateIndexRecord>& records) {
  size_t offset = 0;
  while (offset < length) {
    std::u16string path;
    const size_t end = RecordEnd(data, length, offset, &path);
    if (end == 0) break;
    records.push_back({ReadSize(data + offset), CString(std::move(path))});
    offset = end;
  }
  return offset;
}

void VOKDuplicateIndexScan(const uint8_t* data, size_t length, DWORD64 size, std::vector<CString>& paths) {
  size_t offset = 0;
  while (offset < length) {
    const bool match = length - offset >= kSizeBytes && ReadSize(data + offset) == size;
    std::u16string path;
    const size_t end = RecordEnd(data, length, offset, match ? &path : nullptr);
    if (end == 0) return;
    if (match) paths.emplace_back(std::move(path));
    offset = end;
  }
}

BOOL VOKDuplicateIndexPathIsSafe(const CString& path) {
  if (path.IsEmpty() || path[0] == u'\\' || path[0] == u'/' || path.Find(u':') >= 0) return FALSE;
  int start = 0;
  for (int i = 0; i <= path.GetLength(); ++i) {
    if (i < path.GetLength() && path[i] != u'\\' && path[i] != u'/') continue;
    if (path.Mid(start, i - start) == CString(u"..")) return FALSE;
    start = i + 1;
  }
  return TRUE;
}

// --- The map --------------------------------------------------------------------------------

void CVOKDuplicateIndexMap::Reset() {
  m_records.clear();
  m_bySize.clear();
  m_identity = 0;
  m_end = 0;
  m_fileLength = 0;
}

void CVOKDuplicateIndexMap::Feed(const uint8_t* data, size_t length) {
  const size_t first = m_records.size();
  const size_t used = VOKDuplicateIndexParse(data, length, m_records);
  for (size_t i = first; i < m_records.size(); ++i) m_bySize[m_records[i].size].push_back(static_cast<uint32_t>(i));
  m_end += used;
  m_fileLength = m_end + (length - used);
}

const std::vector<uint32_t>* CVOKDuplicateIndexMap::Find(DWORD64 size) const {
  const auto found = m_bySize.find(size);
  return found == m_bySize.end() ? nullptr : &found->second;
}

BOOL CVOKDuplicateIndexMap::Refresh(const CString& path, DWORD& error) {
  BOOL exists = FALSE;
  return Refresh(path, error, exists);
}

BOOL CVOKDuplicateIndexMap::Refresh(const CString& path, DWORD& error, BOOL& exists) {
  error = ERROR_SUCCESS;
  exists = FALSE;
  const OpenIndex file(path);
  if (file.handle == INVALID_HANDLE_VALUE) {
    error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
      Reset();
      error = ERROR_SUCCESS;
      return TRUE;
    }
    return FALSE;
  }
  exists = TRUE;
  return RefreshOpen(file.handle, error);
}

BOOL CVOKDuplicateIndexMap::RefreshOpen(HANDLE file, DWORD& error) {
  error = ERROR_SUCCESS;
  DWORD64 identity = 0;
  DWORD64 fileLength = 0;
  if (!platform::GetFileIdentity(file, identity, &fileLength)) {
    error = GetLastError();
    return FALSE;
  }
  if (identity != m_identity || fileLength < m_end) {
    Reset();
    m_identity = identity;
  }
  if (fileLength == m_fileLength) return TRUE;  // nothing appended
  LARGE_INTEGER start{};
  start.QuadPart = static_cast<LONGLONG>(m_end);
  if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) {
    error = GetLastError();
    return FALSE;
  }
  // What follows the last complete record, up to the present end; a record
  // cut short at the end of one read is read again with the next.
  std::vector<uint8_t> bytes;
  DWORD64 remaining = fileLength - m_end;
  while (remaining > 0) {
    const size_t kept = bytes.size();
    const DWORD want = remaining < kReadChunk ? static_cast<DWORD>(remaining) : kReadChunk;
    bytes.resize(kept + want);
    DWORD got = 0;
    if (!ReadFile(file, bytes.data() + kept, want, &got, nullptr)) {
      error = GetLastError();
      return FALSE;
    }
    bytes.resize(kept + got);
    if (got == 0) break;  // the file became shorter meanwhile
    remaining -= got;
    const DWORD64 before = m_end;
    Feed(bytes.data(), bytes.size());
    bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(m_end - before));
  }
  m_fileLength = m_end + bytes.size();
  return TRUE;
}

// --- The process's maps ------------------------------------------------------------------------

std::shared_ptr<VOKDuplicateIndexEntry> VOKDuplicateIndexEntryGet(const CString& path) {
  static std::map<std::u16string, std::shared_ptr<VOKDuplicateIndexEntry>> entries;
  const CVOKLockGuard lock(g_duplicateIndexEntriesLock);
  std::shared_ptr<VOKDuplicateIndexEntry>& entry = entries[path.str()];
  if (!entry) entry = std::make_shared<VOKDuplicateIndexEntry>();
  return entry;
}
