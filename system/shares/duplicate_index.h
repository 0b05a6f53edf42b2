// The duplicate index of a single-share key folder: a file of records back to
// back, no header. A record is the stored file's size (8 bytes, unsigned,
// little-endian) and its path relative to the share root as UTF-16
// little-endian characters ending in one 0 character.
//
// A search walks the records in file order and stops at the first record
// that is cut short (a damaged end of the file). CVOKDuplicateIndexMap gives
// the same answers from memory: it is built once from the file and later
// reads only the bytes appended since, so a look-up costs the same however
// many files the index lists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "core/lock.h"
#include "core/values.h"
#include "platform/win32/types.h"

// Guards the process's table of duplicate-index entries by index path
// (VOKDuplicateIndexEntryGet). A leaf: held only while an entry is found or
// made; the entry's own lock is taken after it is given back.
extern constinit CVOKLock g_duplicateIndexEntriesLock;

struct VOKDuplicateIndexRecord {
  DWORD64 size = 0;
  CString path;
};

// Appends one record to the bytes.
void VOKDuplicateIndexAppendRecord(std::vector<uint8_t>& bytes, DWORD64 size, const CString& path);

// Reads the complete records of the bytes into records (appending) and
// answers the length of the bytes they fill: the offset of the first record
// that is cut short, or the whole length.
size_t VOKDuplicateIndexParse(const uint8_t* data, size_t length, std::vector<VOKDuplicateIndexRecord>& records);

// The sequential search: the paths of the records of that size, in file
// order, up to the first record that is cut short.
void VOKDuplicateIndexScan(const uint8_t* data, size_t length, DWORD64 size, std::vector<CString>& paths);

// TRUE when a stored path stays below the share root: not empty, not
// starting with a separator, without a drive or stream colon and without a
// ".." part. An index is stored bytes; a record naming anything else is no
// stored file of the share.
BOOL VOKDuplicateIndexPathIsSafe(const CString& path);

// The records of one index file in memory, found by size.
class CVOKDuplicateIndexMap {
 public:
  // Brings the map up to the file at the path (Windows form): the bytes
  // appended since the last call are read; a file that was replaced (another
  // identity) or is shorter than what was read is read again from its start;
  // a missing file empties the map. FALSE with the system error in error.
  BOOL Refresh(const CString& path, DWORD& error);
  // The same; exists tells whether the file was there.
  BOOL Refresh(const CString& path, DWORD& error, BOOL& exists);
  // The same from the index file open for reading (its position moves).
  BOOL RefreshOpen(HANDLE file, DWORD& error);
  // Adds the records of bytes that follow what the map has read (for bytes
  // already in memory). The bytes after the last complete record are not
  // kept: the next bytes must start at GetEnd().
  void Feed(const uint8_t* data, size_t length);
  // Forgets every record.
  void Reset();

  // The indexes (into GetRecord) of the records of that size, in file order;
  // null when there are none.
  const std::vector<uint32_t>* Find(DWORD64 size) const;
  const VOKDuplicateIndexRecord& GetRecord(uint32_t index) const { return m_records[index]; }
  size_t GetCount() const { return m_records.size(); }
  // The offset just after the last complete record.
  DWORD64 GetEnd() const { return m_end; }
  // The identity and length of the file as the last refresh found them (0
  // when it was missing), for a writer that appends under the file's lock:
  // when the open file still shows both, the map holds all of it.
  DWORD64 GetIdentity() const { return m_identity; }
  DWORD64 GetFileLength() const { return m_fileLength; }
  // TRUE when the file held bytes after its last complete record at the
  // last refresh (a record cut short).
  BOOL HasDamagedEnd() const { return m_fileLength > m_end ? TRUE : FALSE; }

 private:
  std::vector<VOKDuplicateIndexRecord> m_records;
  std::unordered_map<DWORD64, std::vector<uint32_t>> m_bySize;
  DWORD64 m_identity = 0;
  DWORD64 m_end = 0;
  DWORD64 m_fileLength = 0;
};

// The process's maps, one per index file (by its path), shared by every
// action object and thread; each map is used while holding its mutex.
struct VOKDuplicateIndexEntry {
  // Held while the map is refreshed, searched (files compared) or appended
  // to, which may write the index file (taking its write turn).
  CVOKLock mutex{kVOKLockBlocks, "VOKDuplicateIndexEntry::mutex"};
  CVOKDuplicateIndexMap map VOK_GUARDED_BY(mutex);
};
std::shared_ptr<VOKDuplicateIndexEntry> VOKDuplicateIndexEntryGet(const CString& path);
