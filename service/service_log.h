// The service log: one UTF-16 text file ("Service Log.log" beside the
// executable) to which every layer appends one line per message.
//
// Format: the file starts with the byte-order mark FF FE; each line is the
// local date (named format "Date"), " - ", the local time ("Time"), ": " and
// the message, ended by CR LF, so a reader sees every line whole (a log of
// an older writer, whose last line was not ended, gets the line break before
// the next line). Before the resources are loaded the stamp takes the same
// formats from the locale the resources use, so a log has one form of date
// and time. A message of several lines (an error list) is written as one
// stamped line each.
//
// Size: before a line is appended, a file above 5 MB is deleted, and a file
// above 1 MB is cut to the whole lines after the first line feed within its
// last 512,000 bytes. The file layer writes the cut file to a temporary file
// in the same folder and renames it over the log, so a crash leaves the old
// log or the cut one, never a half-written file.
//
// Writers: the threads of the process take turns on one lock, and the
// processes that share the log (a service and a console in one folder) on an
// exclusive lock of the log's folder, so a size check, a cut and an append
// happen as one step and no line is torn or lost in a cut. The log stays open
// between lines; a line is appended to it only while it is still the file at
// the path (not cut, replaced or removed by another writer) and needs no cut,
// else the step goes through the file calls by path. Reopen() lets go of the
// file kept open (the administrator's signal after a log rotation).
//
// The journal: when systemd runs the program with its standard error as the
// journal's stream, each line also goes there in UTF-8 with its priority and
// without the stamp (the journal keeps the time); the file is written as
// above all the same, and a log without a path yet still tells the journal.
// The priority follows the line's event type: error "<3>", warning "<4>",
// success and audit "<5>" (notice), information "<6>".
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/lock.h"
#include "core/seams.h"
#include "core/strings/string.h"
#include "core/time/time.h"
#include "platform/afx/afx.h"
#include "platform/scm/journal.h"
#include "platform/win32/held_append.h"

class CVOKServiceLog {
 public:
  static constexpr DWORD64 kMegabyte = 1024ull * 1024ull;
  static constexpr DWORD64 kDeleteAbove = 5 * kMegabyte;
  static constexpr DWORD64 kCutAbove = 1 * kMegabyte;
  static constexpr DWORD64 kKeepWhenCutting = 512000;

  CVOKServiceLog() = default;
  CVOKServiceLog(const CVOKServiceLog&) = delete;
  CVOKServiceLog& operator=(const CVOKServiceLog&) = delete;

  // The log file's path (Windows form); empty: nothing is written.
  void SetPath(const CString& path);
  CString GetPath() const;

  // Appends the message as one line stamped with the current local date and
  // time. FALSE when the line did not reach the file (disk full, file size
  // limit, a folder that cannot be written), with the last error set to the
  // cause; no part of the line is left behind then. TRUE with the last error
  // unchanged when the line was written, or when there is no path.
  BOOL Write(const CVOKString& message, VOKLogPriority priority = VOKLogPriority::kInformation);
  BOOL Write(const CString& message, VOKLogPriority priority = VOKLogPriority::kInformation);
  // Appends a line as it is (no stamp), ended; the size rules apply.
  // Answers as Write.
  BOOL WriteLine(const CString& line, VOKLogPriority priority = VOKLogPriority::kInformation);
  // Closes the file kept open between lines: the next line opens the file
  // at the path (a log moved away meanwhile is no longer held).
  void Reopen();

  // The line the log writes for a message at the time.
  static CString FormatLine(const CVOKString& message);

 private:
  static constexpr ULONGLONG kFileTimeSecond = 10000000ull;  // file-time units

  // Writes each line of the text with the head before it, each ended.
  BOOL WriteLocked(std::u16string_view head, std::u16string_view text, VOKLogPriority priority) VOK_REQUIRES(m_lock);

  // The file, its path and the line's bytes; held across a line's write
  // (which may cut the file, taking its write turn).
  mutable CVOKLock m_lock{kVOKLockBlocks, "CVOKServiceLog::m_lock"};
  CString m_path VOK_GUARDED_BY(m_lock);
  platform::HeldAppendFile m_file VOK_GUARDED_BY(m_lock);     // the log kept open between lines
  std::vector<unsigned char> m_bytes VOK_GUARDED_BY(m_lock);  // the line's bytes, kept for the next line
  std::u16string m_lines VOK_GUARDED_BY(m_lock);              // the line's characters, kept likewise
  ULONGLONG m_stampSecond = 0;                                // the UTC second m_stampHead shows
  CString m_stampHead;                                        // "date - time: " (empty: none yet)
  bool m_stampNamed = false;                                  // m_stampHead was made with the resources
  LCID m_stampLocale = 0;                                     // the resources' locale when it was made
  static constexpr DWORD64 kNoSize = ~DWORD64(0);
  DWORD64 m_sizeAfterLast = kNoSize;  // the kept file's size after this writer's last line
};

// The journal's priority of a log line's event type.
platform::JournalPriority VOKJournalPriorityOf(VOKLogPriority priority);

// Appends the message to the application's service log; without an
// application nothing is written (TRUE). FALSE, with the last error set,
// when the line could not be written.
BOOL WriteLogMessage(const CVOKString& message, VOKLogPriority priority = VOKLogPriority::kInformation);
