#include "service/service_log.h"

#include <cstdio>

#include "core/time/time.h"
#include "platform/win32/errors.h"
#include "platform/win32/files.h"
#include "system/files/file_blocks.h"
#include "system/filesystem/file_system.h"

void CVOKServiceLog::SetPath(const CString& path) {
  std::lock_guard lock(m_lock);
  m_path = path;
}

CString CVOKServiceLog::GetPath() const {
  std::lock_guard lock(m_lock);
  return m_path;
}

CString CVOKServiceLog::FormatLine(const CVOKString& message) {
  const CVOKTime now = CVOKTime::GetCurrentTime();
  CVOKString date;
  CVOKString time;
  CString line;
  if (now.GetDisplayText(date, CString(u"Date")) && now.GetDisplayText(time, CString(u"Time")) &&
      !date.GetCString().IsEmpty() && !time.GetCString().IsEmpty()) {
    line = date.GetCString();
    line += u" - ";
    line += time.GetCString();
  } else {
    // Before the resources are loaded no named format can be displayed: the
    // first lines of a start carry the date and time in ISO form instead.
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d - %02d:%02d:%02d", now.GetYear(), now.GetMonth(), now.GetDay(),
                  now.GetHour(), now.GetMinute(), now.GetSecond());
    for (const char* c = text; *c != '\0'; ++c) line += static_cast<char16_t>(*c);
  }
  line += u": ";
  line += message.GetCString();
  return line;
}

void CVOKServiceLog::Write(const CVOKString& message) { WriteLine(FormatLine(message)); }

void CVOKServiceLog::WriteLine(const CString& line) {
  std::lock_guard lock(m_lock);
  if (m_path.IsEmpty()) return;
  const DWORD savedError = GetLastError();
  {
    // Other processes that log into this folder wait for the whole step.
    platform::FolderWriteLock folderLock(m_path.GetString());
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
    files.FileWriteText(&file, CVOKString(line), TRUE);
  }
  SetLastError(savedError);
}
