#include "service/service_log.h"

#include <cstdio>
#include <string>
#include <vector>

#include "core/time/time.h"
#include "infoblock/errors/error_record.h"
#include "platform/win32/clock.h"
#include "platform/win32/errors.h"
#include "platform/win32/files.h"
#include "platform/win32/held_append.h"
#include "system/files/file_blocks.h"
#include "system/filesystem/file_system.h"

void CVOKServiceLog::SetPath(const CString& path) {
  std::lock_guard lock(m_lock);
  m_path = path;
  m_file.Close();
}

CString CVOKServiceLog::GetPath() const {
  std::lock_guard lock(m_lock);
  return m_path;
}

namespace {

// "date - time" of the moment in the named formats; named is FALSE when they
// cannot be displayed yet and the ISO form stands in.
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
  } else {
    // Before the resources are loaded no named format can be displayed: the
    // first lines of a start carry the date and time in ISO form instead.
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d - %02d:%02d:%02d", now.GetYear(), now.GetMonth(), now.GetDay(),
                  now.GetHour(), now.GetMinute(), now.GetSecond());
    for (const char* c = text; *c != '\0'; ++c) stamp += static_cast<char16_t>(*c);
  }
  return stamp;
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

CString CVOKServiceLog::FormatLine(const CVOKString& message) {
  bool named = false;
  CString line = StampOf(CVOKTime::GetCurrentTime(), named);
  line += u": ";
  line += message.GetCString();
  return line;
}

BOOL CVOKServiceLog::Write(const CVOKString& message) { return Write(message.GetCString()); }

BOOL CVOKServiceLog::Write(const CString& message) {
  std::lock_guard lock(m_lock);
  if (m_path.IsEmpty()) return TRUE;
  // The lines of one second share one stamp, displayed once.
  const ULONGLONG second = platform::CurrentClock().UtcFileTime() / kFileTimeSecond;
  if (m_stampHead.IsEmpty() || second != m_stampSecond) {
    const CVOKTime now = CVOKTime::GetCurrentTime();
    bool named = false;
    m_stampHead = StampOf(now, named);
    m_stampHead += u": ";
    m_stampSecond = second;
  }
  return WriteLocked(m_stampHead.view(), message.view());
}

BOOL CVOKServiceLog::WriteLine(const CString& line) {
  std::lock_guard lock(m_lock);
  return WriteLocked(std::u16string_view(), line.view());
}

BOOL CVOKServiceLog::WriteLocked(std::u16string_view head, std::u16string_view text) {
  if (m_path.IsEmpty()) return TRUE;
  const DWORD savedError = GetLastError();
  // Other processes that log into this folder wait for the whole step (the
  // held file takes the folder's lock until the step ends).
  DWORD64 kept = 0;
  if (m_file.Begin(m_path.view(), kept) && kept <= kCutAbove) {
    // The file kept open since the last line is still the log and needs no
    // cut: the line goes straight after the last one, CR LF first.
    m_bytes.resize((2 + head.size() + text.size()) * 2);
    unsigned char* out = m_bytes.data();
    const auto put = [&out](std::u16string_view part) {
      for (const char16_t ch : part) {
        *out++ = static_cast<unsigned char>(ch & 0xFF);
        *out++ = static_cast<unsigned char>(ch >> 8);
      }
    };
    put(u"\r\n");
    put(head);
    put(text);
    const BOOL appended = m_file.Append(m_bytes.data(), m_bytes.size());
    const DWORD appendError = GetLastError();
    m_file.End();
    SetLastError(appended ? savedError : appendError);
    return appended;
  }
  CString line(std::u16string(head).append(text));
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
    written = files.FileWriteText(&file, CVOKString(line), TRUE);
    writeError = written ? ERROR_SUCCESS : FirstSystemCode(files);
  }
  m_file.Keep();
  m_file.End();
  SetLastError(written ? savedError : writeError);
  return written;
}
