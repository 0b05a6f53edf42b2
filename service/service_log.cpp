#include "service/service_log.h"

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
  now.GetDisplayText(date, CString(u"Date"));
  now.GetDisplayText(time, CString(u"Time"));
  CString line = date.GetCString();
  line += u" - ";
  line += time.GetCString();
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
