// The service log: "Service Log.log" beside the executable, UTF-16 with the
// byte-order mark FF FE, one line per message as the local date, " - ", the
// local time, ": " and the message, ended by CR LF, with each line of a
// several-line message stamped on its own. A line is appended whole; a file
// above 5 MB is deleted and one above 1 MB is cut to its later whole lines
// before a line is added, through a temporary file renamed over the log. The
// threads and processes sharing the log take turns on locks so no line is torn
// or lost in a cut; Reopen (SIGHUP, after a rotation) lets go of the open file.
// Under systemd each line also goes to the journal with its priority.
#include "service/service_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/binary/binary.h"
#include "core/seams.h"
#include "core/time/time.h"
#include "infoblock/errors/error_record.h"
#include "platform/win32/clock.h"
#include "platform/win32/errors.h"
#include "platform/win32/files.h"
#include "platform/nls/locale.h"
#include "platform/scm/journal.h"
#include "platform/win32/held_append.h"
#include "platform/win32/paths.h"
#include "config/files/file_blocks.h"
#include "config/filesystem/file_system.h"

void CVOKServiceLog::SetPath(const CString& path) {
  const CVOKLockGuard lock(m_lock);
  m_path = path;
  m_file.Close();
  m_sizeAfterLast = kNoSize;
}

CString CVOKServiceLog::GetPath() const {
  const CVOKLockGuard lock(m_lock);
  return m_path;
}

namespace {

// The locale a stamp made without the resources takes its formats from,
// as the resources tell it (0: the system's default).
LCID ResourcesLocale() {
  const IVOKApplication* app = GetApplication();
  return app != nullptr ? app->GetResourcesLocaleID() : 0;
}

// The text of one of the locale's formats of the moment; empty when it
// cannot be made.
CString LocaleText(int (*call)(LCID, DWORD, const SYSTEMTIME*, LPCWSTR, LPWSTR, int), LCID locale,
                   const SYSTEMTIME& moment) {
  const int length = call(locale, 0, &moment, nullptr, nullptr, 0);
  if (length <= 1) return CString();
  std::vector<WCHAR> buffer(static_cast<size_t>(length) + 1, 0);
  if (call(locale, 0, &moment, nullptr, buffer.data(), length) <= 1) return CString();
  return CString(buffer.data());
}

// "date - time" of the moment in the log's one format: the named formats
// "Date" and "Time", which follow the locale of the application's resources.
// Before the resources are loaded they cannot be displayed, so the same
// formats come from that locale directly (the language chosen already, else
// the system's default, which the resources fall back to): every line of a
// log carries one form. named is FALSE for a stamp made without the
// resources.
CString StampOf(const CVOKTime& now, bool& named) {
  CVOKString date;
  CVOKString time;
  CString stamp;
  named = now.GetDisplayText(date, CString(u"Date")) && now.GetDisplayText(time, CString(u"Time")) &&
          !date.GetCString().IsEmpty() && !time.GetCString().IsEmpty();
  if (named) {
    stamp = date.GetCString();
    stamp += u" - ";
    stamp += time.GetCString();
    return stamp;
  }
  SYSTEMTIME moment{};
  LCID locale = ResourcesLocale();
  if (locale == 0) locale = GetSystemDefaultLCID();
  if (now.GetSystemTime(&moment)) {
    const CString dateText = LocaleText(&GetDateFormatW, locale, moment);
    const CString timeText = LocaleText(&GetTimeFormatW, locale, moment);
    if (!dateText.IsEmpty() && !timeText.IsEmpty()) return dateText + CString(u" - ") + timeText;
  }
  // No locale can format the moment (a time outside the calendar): its
  // numbers stand in.
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d - %02d:%02d:%02d", now.GetYear(), now.GetMonth(), now.GetDay(),
                now.GetHour(), now.GetMinute(), now.GetSecond());
  for (const char* c = text; *c != '\0'; ++c) stamp += static_cast<char16_t>(*c);
  return stamp;
}

// The lines of a message, one after another: a text of several lines (an
// error list, one error a line) gives one log line each, so each carries
// its own stamp; empty lines are dropped, but a message that is empty as a
// whole is one line.
class MessageLines {
 public:
  explicit MessageLines(std::u16string_view text) : m_text(text) {}
  // The next line; false after the last.
  bool Next(std::u16string_view& line) {
    while (m_start <= m_text.size() && !m_done) {
      const size_t end = m_text.find_first_of(u"\r\n", m_start);
      line = m_text.substr(m_start, end == std::u16string_view::npos ? m_text.npos : end - m_start);
      if (end == std::u16string_view::npos) {
        m_done = true;
      } else {
        m_start = end + 1;
      }
      if (!line.empty()) {
        m_any = true;
        return true;
      }
    }
    m_done = true;
    if (m_any) return false;
    m_any = true;
    line = m_text.substr(0, 0);
    return true;
  }

 private:
  std::u16string_view m_text;
  size_t m_start = 0;
  bool m_done = false;
  bool m_any = false;
};

// Appends the characters to the bytes, UTF-16 with the low byte first.
void PutUtf16Le(std::vector<unsigned char>& bytes, std::u16string_view text) {
  const size_t at = bytes.size();
  bytes.resize(at + text.size() * 2);
  if constexpr (std::endian::native == std::endian::little) {
    if (!text.empty()) std::memcpy(bytes.data() + at, text.data(), text.size() * 2);
  } else {
    for (size_t i = 0; i < text.size(); ++i) {
      bytes[at + 2 * i] = static_cast<unsigned char>(text[i] & 0xFF);
      bytes[at + 2 * i + 1] = static_cast<unsigned char>(text[i] >> 8);
    }
  }
}

// Whether the file at the path (Windows form) ends with a line feed, or
// holds nothing but its byte-order mark: the next line can follow directly.
// A log written before each line was ended does not.
bool EndsWithLineBreak(const CString& path) {
  std::string linuxPath;
  if (!platform::MapPath(std::u16string(path.view()), linuxPath)) return false;
  const int fd = open(linuxPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat facts {};
  unsigned char tail[2] = {0, 0};
  bool ended = false;
  if (fstat(fd, &facts) == 0) {
    if (facts.st_size <= 2) {
      ended = true;
    } else if (pread(fd, tail, 2, facts.st_size - 2) == 2) {
      ended = tail[0] == '\n' && tail[1] == 0;
    }
  }
  close(fd);
  return ended;
}

// The Windows code among the errors the file calls recorded; a general
// write fault when they recorded none.
DWORD FirstSystemCode(const CVOKFileSystem& files) {
  for (INT i = 0; i < files.GetErrorCount(); ++i) {
    const CZIBVOKError* error = files.GetError(i);
    if (error != nullptr && error->GetCodeType() == VOK_CODETYPE_WIN32 && error->GetCode() != 0)
      return error->GetCode();
  }
  return ERROR_GEN_FAILURE;
}

}  // namespace

platform::JournalPriority VOKJournalPriorityOf(VOKLogPriority priority) {
  switch (priority) {
    case VOKLogPriority::kError: return platform::JournalPriority::kError;
    case VOKLogPriority::kWarning: return platform::JournalPriority::kWarning;
    // A success and an administrator's change stand out from the routine
    // lines (journalctl -p notice).
    case VOKLogPriority::kSuccess:
    case VOKLogPriority::kAudit: return platform::JournalPriority::kNotice;
    case VOKLogPriority::kInformation: break;
  }
  return platform::JournalPriority::kInformation;
}

namespace {

// Sends each line of the text to the journal with its priority (nothing
// when standard error is not the journal's stream).
void WriteJournalLines(std::u16string_view text, VOKLogPriority priority) {
  MessageLines lines(text);
  for (std::u16string_view line; lines.Next(line);) platform::WriteJournalLine(VOKJournalPriorityOf(priority), line);
}

}  // namespace

CString CVOKServiceLog::FormatLine(const CVOKString& message) {
  bool named = false;
  CString line = StampOf(CVOKTime::GetCurrentTime(), named);
  line += u": ";
  line += message.GetCString();
  return line;
}

BOOL CVOKServiceLog::Write(const CVOKString& message, VOKLogPriority priority) {
  return Write(message.GetCString(), priority);
}

BOOL CVOKServiceLog::Write(const CString& message, VOKLogPriority priority) {
  const CVOKLockGuard lock(m_lock);
  if (m_path.IsEmpty()) {
    // No file yet (before the start-up set it): the journal still hears it.
    WriteJournalLines(message.view(), priority);
    return TRUE;
  }
  // The lines of one second share one stamp, displayed once. A stamp made
  // without the resources serves only while they are still not there and
  // tell the same locale: the next line after they are loaded takes their
  // formats.
  const ULONGLONG second = platform::CurrentClock().UtcFileTime() / kFileTimeSecond;
  bool kept = !m_stampHead.IsEmpty() && second == m_stampSecond;
  if (kept && !m_stampNamed) kept = GetAppResources() == nullptr && ResourcesLocale() == m_stampLocale;
  if (!kept) {
    const CVOKTime now = CVOKTime::GetCurrentTime();
    bool named = false;
    m_stampLocale = ResourcesLocale();
    m_stampHead = StampOf(now, named);
    m_stampHead += u": ";
    m_stampSecond = second;
    m_stampNamed = named;
  }
  return WriteLocked(m_stampHead.view(), message.view(), priority);
}

BOOL CVOKServiceLog::WriteLine(const CString& line, VOKLogPriority priority) {
  const CVOKLockGuard lock(m_lock);
  return WriteLocked(std::u16string_view(), line.view(), priority);
}

void CVOKServiceLog::Reopen() {
  const CVOKLockGuard lock(m_lock);
  m_file.Close();
  m_sizeAfterLast = kNoSize;
}

BOOL CVOKServiceLog::WriteLocked(std::u16string_view head, std::u16string_view text, VOKLogPriority priority) {
  if (m_path.IsEmpty()) {
    WriteJournalLines(text, priority);
    return TRUE;
  }
  const DWORD savedError = GetLastError();
  // Each line of the text is one line of the log, with the head before it
  // and CR LF after it; the journal gets it without the head, whatever
  // becomes of the file.
  std::u16string& lines = m_lines;
  lines.clear();
  MessageLines each(text);
  for (std::u16string_view line; each.Next(line);) {
    platform::WriteJournalLine(VOKJournalPriorityOf(priority), line);
    lines.append(head);
    lines.append(line);
    lines.append(u"\r\n");
  }
  // Other processes that log into this folder wait for the whole step (the
  // held file takes the folder's lock until the step ends).
  DWORD64 kept = 0;
  if (m_file.Begin(m_path.view(), kept) && kept <= kCutAbove) {
    // The file kept open since the last line is still the log and needs no
    // cut: the lines go straight after the last one, which this writer
    // ended; when the file changed since (another writer), its end is
    // looked at first.
    m_bytes.clear();
    if (kept != m_sizeAfterLast && !EndsWithLineBreak(m_path)) PutUtf16Le(m_bytes, u"\r\n");
    PutUtf16Le(m_bytes, lines);
    const BOOL appended = m_file.Append(m_bytes.data(), m_bytes.size());
    const DWORD appendError = GetLastError();
    m_file.End();
    m_sizeAfterLast = appended ? kept + m_bytes.size() : kNoSize;
    SetLastError(appended ? savedError : appendError);
    return appended;
  }
  BOOL written = FALSE;
  DWORD writeError = ERROR_SUCCESS;
  {
    CVOKFileSystem files;
    CZIBVOKFile file;
    file.SetFullPath(m_path);
    mSIZE size;
    if (files.FileGetSize(&file, size)) {
      if (size.GetValue() > kDeleteAbove) {
        files.FileDelete(&file);
      } else if (size.GetValue() > kCutAbove) {
        files.TrimUnicodeFile(&file, kKeepWhenCutting);
      }
    }
    if (files.FileGetSize(&file, size) && size.GetValue() > 0) {
      // An existing log: the lines are appended, after a line break when
      // its last line was not ended.
      m_bytes.clear();
      if (!EndsWithLineBreak(m_path)) PutUtf16Le(m_bytes, u"\r\n");
      PutUtf16Le(m_bytes, lines);
      CVOKBinary bytes;
      bytes.SetData(m_bytes.data(), static_cast<INT_PTR>(m_bytes.size()));
      written = files.FileWriteBytes(&file, bytes, TRUE);
    } else {
      // A new log: the byte-order mark, then the lines.
      written = files.FileWriteText(&file, CVOKString(CString(lines)), FALSE);
    }
    writeError = written ? ERROR_SUCCESS : FirstSystemCode(files);
  }
  m_file.Keep();
  m_file.End();
  m_sizeAfterLast = kNoSize;
  SetLastError(written ? savedError : writeError);
  return written;
}
