// The journal of an interval log: a file beside the log to which every
// change of one object's processing record is appended as one self-checking
// record, made durable before the run goes on, so that the log need not be
// rewritten whole for every object. The file begins with a header naming the
// stamp of the log file it continues (a hash of the log's bytes, so that a
// copy of both files keeps them together); a journal whose stamp is not the
// log's belongs to another log and is not applied.
// Each record is its payload's length, a CRC-32 of length and payload, and
// the payload: the list's entry count when the record was written, the
// entry's position, the entry's key and its processing record in the table
// form of the log file. A record cut short or with a wrong checksum ends
// the journal: it and what follows are ignored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "config/xml/xml_document.h"
#include "platform/win32/types.h"

class CVOKInfoBlockAssociated;
class CVOKInfoBlocksAssociated;
class CVOKObjectWithValues;

// One change of an entry's processing record.
struct VOKIntervalLogJournalRecord {
  uint32_t entryCount = 0;  // the list's entries when it was written
  uint32_t position = 0;    // the entry's position in the list
  std::u16string key;       // the entry's unique key as text (may be empty)
  std::u16string values;    // the processing record as a one-row table
};

// What a journal's bytes hold: the log stamp of its header, its records in
// order, and the length of the part that reads (header and whole records);
// the bytes after it are a torn or damaged tail.
struct VOKIntervalLogJournalContents {
  uint64_t logStamp = 0;
  std::vector<VOKIntervalLogJournalRecord> records;
  size_t validLength = 0;
};

// The header's and a record's bytes.
inline constexpr size_t kVOKIntervalLogJournalHeaderSize = 20;
// A record longer than this is taken for damage.
inline constexpr uint32_t kVOKIntervalLogJournalMaxPayload = 1u << 24;
std::string VOKIntervalLogJournalHeader(uint64_t logStamp);
// The stamp of a log file's bytes (FNV-1a over them and their length), never 0.
uint64_t VOKIntervalLogJournalStampOf(const void* data, size_t size);
std::string VOKIntervalLogJournalRecordBytes(const VOKIntervalLogJournalRecord& record);

// Reads a journal's bytes. FALSE (contents empty) when the header is missing
// or damaged; else TRUE with the records up to the first that is cut short,
// fails its checksum or does not read.
BOOL VOKReadIntervalLogJournal(const void* data, size_t size, VOKIntervalLogJournalContents& out);

// The CRC-32 (IEEE, reflected) of the bytes, continuing from crc.
uint32_t VOKJournalCrc32(const void* data, size_t size, uint32_t crc = 0);

// The record of an entry as it is now; FALSE when the entry has no
// processing record or its values cannot be written.
BOOL VOKMakeIntervalLogJournalRecord(const CVOKInfoBlockAssociated* entry, INT position, INT entryCount,
                                     VOKIntervalLogJournalRecord& out);

// Applies the records in order to the list: a record applies when the list
// has the count it names, the entry at its position has its key, and its
// values read into the entry's processing record. The first record that
// does not apply ends the application. Answers how many applied.
size_t VOKApplyIntervalLogJournal(CVOKInfoBlocksAssociated& list,
                                  const std::vector<VOKIntervalLogJournalRecord>& records);

// The journal file of one log: where it is, which log stamp its header
// names, how long it is, and an open handle for appending. Not thread-safe:
// its owner serialises the calls.
class CVOKIntervalLogJournalFile {
 public:
  CVOKIntervalLogJournalFile();
  ~CVOKIntervalLogJournalFile();
  CVOKIntervalLogJournalFile(const CVOKIntervalLogJournalFile&) = delete;
  CVOKIntervalLogJournalFile& operator=(const CVOKIntervalLogJournalFile&) = delete;

  // The journal of the log file at the path: the path with ".journal".
  static std::u16string PathFor(const std::u16string& logPath);

  // Reads the journal beside the log whose stamp is given. A journal that
  // is missing, unreadable or of another stamp gives no records. The file
  // is then the one appended to: usable for appends only when it is the
  // log's and ends where its last whole record ends.
  void Load(const std::u16string& logPath, uint64_t logStamp, VOKIntervalLogJournalContents& out);
  // Makes the journal an empty one for the log whose stamp is given,
  // replacing the file atomically; FALSE with the last error.
  BOOL Reset(const std::u16string& logPath, uint64_t logStamp);
  // Appends the bytes and flushes them to disk; FALSE (the journal then
  // unusable until its next Reset) with the last error.
  BOOL Append(const std::string& bytes);
  // Deletes the journal file beside the log; a missing file is no error.
  static void Delete(const std::u16string& logPath);

  // Whether Append may be called.
  BOOL IsUsable() const { return m_usable; }
  // The bytes of the file at the path (a log, a journal); FALSE with the
  // last error when it cannot be read, and with ERROR_FILE_TOO_LARGE above
  // kMaxFileBytes: a log is a configuration document, which reads only up to
  // its own limit, and its journal never grows past the log's size.
  static BOOL ReadWholeFile(const std::u16string& path, std::string& bytes);
  static constexpr size_t kMaxFileBytes = 2 * kVOKXMLMaxDocumentBytes;
  // The journal's length in bytes (the header included).
  uint64_t GetSize() const { return m_size; }
  // Forgets the file: the next append needs a Reset.
  void Forget();

 private:
  void Close();

  std::u16string m_logPath;
  uint64_t m_logStamp = 0;
  uint64_t m_size = 0;
  BOOL m_usable = FALSE;
  HANDLE m_handle = nullptr;
};
