// The bytes of an interval log's journal ("<log>.journal"). The header is the
// magic "VOKIJNL1", the stamp of the log file it continues (a hash of the log's
// bytes) and a CRC-32 of both; each record is its payload's length, a CRC-32 of
// length and payload, and the payload: the list's entry count, the entry's
// position, its key and its processing record in the log file's table form, all
// integers little-endian and texts UTF-16 with their length. Reading stops at
// the first record cut short, too long or with a wrong checksum, and says how
// far the journal is valid; a journal whose stamp is not the log's is not
// applied. Appending checks that the file still ends where the journal known
// here ends, and each record is flushed before the run goes on.
#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "core/containers/ptr.h"
#include "engine/assignment_interval_log_journal_internal.h"
#include "infoblock/associated/associated.h"
#include "platform/win32/errors.h"
#include "platform/win32/files.h"
#include "platform/win32/handles.h"

namespace {

constexpr char kJournalMagic[8] = {'V', 'O', 'K', 'I', 'J', 'N', 'L', '1'};
// Count, position and the two text lengths.
constexpr size_t kJournalPayloadFixed = 16;

void PutU32(std::string& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFFu));
}

void PutU64(std::string& out, uint64_t value) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFFu));
}

void PutText(std::string& out, const std::u16string& text) {
  PutU32(out, static_cast<uint32_t>(text.size()));
  for (const char16_t unit : text) {
    out.push_back(static_cast<char>(unit & 0xFFu));
    out.push_back(static_cast<char>((unit >> 8) & 0xFFu));
  }
}

uint32_t GetU32(const unsigned char* at) {
  return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
         static_cast<uint32_t>(at[3]) << 24;
}

uint64_t GetU64(const unsigned char* at) { return GetU32(at) | static_cast<uint64_t>(GetU32(at + 4)) << 32; }

// Reads a text of the payload at the offset; FALSE when it runs past the end.
bool TakeText(const unsigned char* payload, size_t length, size_t& offset, std::u16string& out) {
  if (length - offset < 4) return false;
  const uint32_t units = GetU32(payload + offset);
  offset += 4;
  if (units > (length - offset) / 2) return false;
  out.resize(units);
  for (uint32_t i = 0; i < units; ++i) {
    out[i] = static_cast<char16_t>(payload[offset] | payload[offset + 1] << 8);
    offset += 2;
  }
  return true;
}

bool ReadPayload(const unsigned char* payload, size_t length, VOKIntervalLogJournalRecord& out) {
  if (length < kJournalPayloadFixed) return false;
  out.entryCount = GetU32(payload);
  out.position = GetU32(payload + 4);
  size_t offset = 8;
  if (!TakeText(payload, length, offset, out.key) || !TakeText(payload, length, offset, out.values)) return false;
  return offset == length && out.position < out.entryCount;
}

// The unique key of the entry as text; empty without one.
std::u16string KeyText(const CVOKInfoBlockAssociated* entry) {
  const CVOKObject* key = entry->GetUniqueKey();
  CVOKString text;
  if (key == nullptr || !key->SaveToText(text)) return std::u16string();
  return std::u16string(text.GetCString().view());
}

}  // namespace

uint32_t VOKJournalCrc32(const void* data, size_t size, uint32_t crc) {
  // zlib's CRC-32, continued from the value given.
  const auto* bytes = static_cast<const Bytef*>(data);
  uLong value = crc;
  while (size > 0) {
    const uInt part = static_cast<uInt>(std::min<size_t>(size, 1u << 30));
    value = crc32(value, bytes, part);
    bytes += part;
    size -= part;
  }
  return static_cast<uint32_t>(value);
}

std::string VOKIntervalLogJournalHeader(uint64_t logStamp) {
  std::string out(kJournalMagic, sizeof kJournalMagic);
  PutU64(out, logStamp);
  PutU32(out, VOKJournalCrc32(out.data(), out.size()));
  return out;
}

uint64_t VOKIntervalLogJournalStampOf(const void* data, size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  uint64_t hash = 0xCBF29CE484222325ull;
  for (size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 0x100000001B3ull;
  hash ^= static_cast<uint64_t>(size) * 0x9E3779B97F4A7C15ull;
  return hash != 0 ? hash : 1;
}

std::string VOKIntervalLogJournalRecordBytes(const VOKIntervalLogJournalRecord& record) {
  std::string payload;
  payload.reserve(kJournalPayloadFixed + 2 * (record.key.size() + record.values.size()));
  PutU32(payload, record.entryCount);
  PutU32(payload, record.position);
  PutText(payload, record.key);
  PutText(payload, record.values);
  std::string out;
  out.reserve(8 + payload.size());
  PutU32(out, static_cast<uint32_t>(payload.size()));
  const uint32_t crc = VOKJournalCrc32(payload.data(), payload.size(), VOKJournalCrc32(out.data(), 4));
  PutU32(out, crc);
  out += payload;
  return out;
}

BOOL VOKReadIntervalLogJournal(const void* data, size_t size, VOKIntervalLogJournalContents& out) {
  out = VOKIntervalLogJournalContents();
  const auto* bytes = static_cast<const unsigned char*>(data);
  if (bytes == nullptr || size < kVOKIntervalLogJournalHeaderSize) return FALSE;
  if (std::memcmp(bytes, kJournalMagic, sizeof kJournalMagic) != 0) return FALSE;
  if (GetU32(bytes + 16) != VOKJournalCrc32(bytes, 16)) return FALSE;
  out.logStamp = GetU64(bytes + 8);
  size_t offset = kVOKIntervalLogJournalHeaderSize;
  for (;;) {
    if (size - offset < 8) break;
    const uint32_t length = GetU32(bytes + offset);
    if (length > kVOKIntervalLogJournalMaxPayload || length > size - offset - 8) break;
    const unsigned char* payload = bytes + offset + 8;
    if (GetU32(bytes + offset + 4) != VOKJournalCrc32(payload, length, VOKJournalCrc32(bytes + offset, 4))) break;
    VOKIntervalLogJournalRecord record;
    if (!ReadPayload(payload, length, record)) break;
    out.records.push_back(std::move(record));
    offset += 8 + static_cast<size_t>(length);
  }
  out.validLength = offset;
  return TRUE;
}

BOOL VOKMakeIntervalLogJournalRecord(const CVOKInfoBlockAssociated* entry, INT position, INT entryCount,
                                     VOKIntervalLogJournalRecord& out) {
  const CVOKObjectWithValues* processing = entry != nullptr ? entry->GetProcessing() : nullptr;
  if (processing == nullptr || position < 0 || position >= entryCount) return FALSE;
  CVOKString values;
  if (!processing->SaveToText(values)) return FALSE;
  out.entryCount = static_cast<uint32_t>(entryCount);
  out.position = static_cast<uint32_t>(position);
  out.key = KeyText(entry);
  out.values.assign(values.GetCString().view());
  return TRUE;
}

size_t VOKApplyIntervalLogJournal(CVOKInfoBlocksAssociated& list,
                                  const std::vector<VOKIntervalLogJournalRecord>& records) {
  size_t applied = 0;
  for (const VOKIntervalLogJournalRecord& record : records) {
    if (list.GetCount() < 0 || record.entryCount != static_cast<uint32_t>(list.GetCount())) break;
    if (record.position >= record.entryCount) break;
    CVOKInfoBlockAssociated* entry = list.GetAt(static_cast<INT>(record.position));
    CVOKObjectWithValues* processing = entry != nullptr ? entry->GetProcessing() : nullptr;
    if (processing == nullptr || KeyText(entry) != record.key) break;
    // The values are read into a fresh record first, so a record that does
    // not read leaves the entry as it was.
    const CVOKString values{CString(record.values)};
    CVOKPtrAutoDeleteObject scratchHolder;
    if (!scratchHolder.CreateObjectOfClass(CVOKPtrRuntimeClass(processing->GetRuntimeClass()))) break;
    auto* scratch = DYNAMIC_DOWNCAST(CVOKObjectWithValues, scratchHolder.GetPtr());
    if (scratch == nullptr || !scratch->LoadFromText(values)) break;
    if (!processing->LoadFromText(values)) break;
    ++applied;
  }
  return applied;
}

// --- The file -------------------------------------------------------------------------------

CVOKIntervalLogJournalFile::CVOKIntervalLogJournalFile() = default;

CVOKIntervalLogJournalFile::~CVOKIntervalLogJournalFile() { Close(); }

std::u16string CVOKIntervalLogJournalFile::PathFor(const std::u16string& logPath) { return logPath + u".journal"; }

void CVOKIntervalLogJournalFile::Close() {
  if (m_handle != nullptr) CloseHandle(m_handle);
  m_handle = nullptr;
}

void CVOKIntervalLogJournalFile::Forget() {
  Close();
  m_usable = FALSE;
  m_logPath.clear();
  m_logStamp = 0;
  m_size = 0;
}

BOOL CVOKIntervalLogJournalFile::ReadWholeFile(const std::u16string& path, std::string& bytes) {
  bytes.clear();
  HANDLE file =
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FALSE;
  LARGE_INTEGER size{};
  BOOL ok = GetFileSizeEx(file, &size) && size.QuadPart >= 0 ? TRUE : FALSE;
  if (ok && static_cast<ULONGLONG>(size.QuadPart) > kMaxFileBytes) {
    CloseHandle(file);
    SetLastError(ERROR_FILE_TOO_LARGE);
    return FALSE;
  }
  if (ok) {
    bytes.resize(static_cast<size_t>(size.QuadPart));
    size_t done = 0;
    while (ok && done < bytes.size()) {
      DWORD read = 0;
      const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
      ok = ReadFile(file, bytes.data() + done, want, &read, nullptr);
      if (read == 0) break;
      done += read;
    }
    bytes.resize(done);
  }
  CloseHandle(file);
  return ok;
}

void CVOKIntervalLogJournalFile::Load(const std::u16string& logPath, uint64_t logStamp,
                                      VOKIntervalLogJournalContents& out) {
  out = VOKIntervalLogJournalContents();
  Forget();
  std::string bytes;
  const BOOL ok = ReadWholeFile(PathFor(logPath), bytes);
  if (!ok || !VOKReadIntervalLogJournal(bytes.data(), bytes.size(), out) || logStamp == 0 || out.logStamp != logStamp) {
    out = VOKIntervalLogJournalContents();
    return;
  }
  // A journal with a torn tail is not appended to: the next change rewrites
  // the log, which starts a new journal.
  m_logPath = logPath;
  m_logStamp = logStamp;
  m_size = out.validLength;
  m_usable = out.validLength == bytes.size() ? TRUE : FALSE;
}

BOOL CVOKIntervalLogJournalFile::Reset(const std::u16string& logPath, uint64_t logStamp) {
  Forget();
  const std::string header = VOKIntervalLogJournalHeader(logStamp);
  if (!platform::ReplaceFileContents(PathFor(logPath).c_str(), header.data(), header.size())) return FALSE;
  m_logPath = logPath;
  m_logStamp = logStamp;
  m_size = header.size();
  m_usable = logStamp != 0 ? TRUE : FALSE;
  return m_usable;
}

BOOL CVOKIntervalLogJournalFile::Append(const std::string& bytes) {
  if (!m_usable) {
    SetLastError(ERROR_INVALID_FUNCTION);
    return FALSE;
  }
  if (m_handle == nullptr) {
    HANDLE file =
        CreateFileW(PathFor(m_logPath).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    LARGE_INTEGER end{};
    LARGE_INTEGER at{};
    if (file == INVALID_HANDLE_VALUE) {
      m_usable = FALSE;
      return FALSE;
    }
    // The file must end where the journal known here ends.
    if (!SetFilePointerEx(file, end, &at, FILE_END) || static_cast<uint64_t>(at.QuadPart) != m_size) {
      CloseHandle(file);
      m_usable = FALSE;
      SetLastError(ERROR_INVALID_FUNCTION);
      return FALSE;
    }
    m_handle = file;
  }
  DWORD written = 0;
  if (!WriteFile(m_handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
      written != bytes.size() || !platform::FlushFileData(m_handle)) {
    Close();
    m_usable = FALSE;
    return FALSE;
  }
  m_size += bytes.size();
  return TRUE;
}

void CVOKIntervalLogJournalFile::Delete(const std::u16string& logPath) { DeleteFileW(PathFor(logPath).c_str()); }
