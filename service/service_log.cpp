#include "service/service_log.h"

#include <string>
#include <vector>

#include "core/time/time.h"
#include "platform/win32/errors.h"
#include "platform/win32/files.h"
#include "platform/win32/handles.h"

namespace {

constexpr char16_t kMark = 0xFEFF;

// The size of the file; FALSE when it is not there or cannot be opened.
BOOL FileSize(const CString& path, DWORD64& size) {
  HANDLE file = CreateFileW(path.GetString(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FALSE;
  LARGE_INTEGER value{};
  const BOOL ok = GetFileSizeEx(file, &value);
  CloseHandle(file);
  if (!ok || value.QuadPart < 0) return FALSE;
  size = static_cast<DWORD64>(value.QuadPart);
  return TRUE;
}

BOOL ReadWholeFile(const CString& path, std::vector<unsigned char>& bytes) {
  HANDLE file = CreateFileW(path.GetString(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FALSE;
  bytes.clear();
  unsigned char buffer[65536];
  BOOL ok = TRUE;
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(file, buffer, sizeof(buffer), &read, nullptr)) {
      ok = FALSE;
      break;
    }
    if (read == 0) break;
    bytes.insert(bytes.end(), buffer, buffer + read);
  }
  CloseHandle(file);
  return ok;
}

// Appends the UTF-16 units; a new or empty file gets the mark first and no
// line break, an existing one CR LF first.
BOOL AppendLine(const CString& path, const CString& line) {
  HANDLE file = CreateFileW(path.GetString(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FALSE;
  LARGE_INTEGER end{};
  LARGE_INTEGER zero{};
  BOOL ok = SetFilePointerEx(file, zero, &end, FILE_END);
  if (ok) {
    std::u16string text;
    text.reserve(static_cast<size_t>(line.GetLength()) + 2);
    // A file that holds only the mark (a cut that kept no line) takes the
    // line as its first.
    if (end.QuadPart == 0) {
      text += kMark;
    } else if (end.QuadPart != 2) {
      text += u"\r\n";
    }
    text.append(line.GetString(), static_cast<size_t>(line.GetLength()));
    // Little-endian bytes: the units as they lie in memory on this platform.
    const DWORD bytes = static_cast<DWORD>(text.size() * sizeof(char16_t));
    DWORD written = 0;
    ok = WriteFile(file, text.data(), bytes, &written, nullptr) && written == bytes;
  }
  CloseHandle(file);
  return ok;
}

}  // namespace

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
    platform::FolderWriteLock folderLock(m_path.GetString());
    DWORD64 size = 0;
    if (FileSize(m_path, size)) {
      if (size > kDeleteAbove) {
        DeleteFileW(m_path.GetString());
      } else if (size > kCutAbove) {
        KeepTail(m_path, kKeepWhenCutting);
      }
    }
    AppendLine(m_path, line);
  }
  SetLastError(savedError);
}

BOOL CVOKServiceLog::KeepTail(const CString& path, DWORD64 keep) {
  std::vector<unsigned char> bytes;
  if (!ReadWholeFile(path, bytes)) return FALSE;
  if (bytes.size() < 2 || bytes[0] != 0xFF || bytes[1] != 0xFE) return FALSE;
  DWORD64 start = bytes.size() > keep ? bytes.size() - keep : 0;
  if (start % 2 != 0) ++start;
  if (start < 2) start = 2;  // never inside the mark
  for (DWORD64 at = start; at + 1 < bytes.size(); at += 2) {
    if (bytes[at] == 0x0A && bytes[at + 1] == 0x00) {
      std::vector<unsigned char> kept;
      kept.reserve(bytes.size() - at);
      kept.push_back(0xFF);
      kept.push_back(0xFE);
      kept.insert(kept.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at + 2), bytes.end());
      return platform::ReplaceFileContents(path.GetString(), kept.data(), kept.size());
    }
  }
  DeleteFileW(path.GetString());
  return TRUE;
}
