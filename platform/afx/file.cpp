// The class library's file object over a Win32 file handle. An object with no
// file open answers ERROR_INVALID_HANDLE; every operation answers FALSE with
// the last error set where the class library would throw, and the file is
// closed once when the object lets go of it.
#include "platform/afx/file.h"

#include "platform/win32/errors.h"
#include "platform/win32/files.h"
#include "platform/win32/handles.h"

// Opens, reads, writes, positions and closes one file through the handle in m_hFile. Open
// translates its flags for CreateFileW and stores handle and path together on success; Close
// clears both together. A null handle means no file is open, and the system calls themselves
// reject it in reading, writing, seeking and asking for the length.
const HANDLE CFile::hFileNull = nullptr;

CFile::CFile() : m_hFile(hFileNull) {}

// During destruction this virtual call reaches CFile::Close, not an override, so a derived class
// with its own closing work must do it in its own destructor.
CFile::~CFile() { Close(); }

BOOL CFile::Open(LPCWSTR fileName, UINT openFlags) {
  // Runs before the arguments are checked, so the earlier file is closed even when this call then
  // fails.
  Close();
  if (fileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }

  DWORD access = 0;
  // The low two bits are one value, not separate flags: modeRead is 0 and can't be tested as a
  // bit, and modeWrite with modeReadWrite makes 3, which is refused.
  switch (openFlags & 3u) {
    case modeRead: access = GENERIC_READ; break;
    case modeWrite: access = GENERIC_WRITE; break;
    case modeReadWrite: access = GENERIC_READ | GENERIC_WRITE; break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return FALSE;
  }

  DWORD share = 0;
  // Sharing is compared as a whole field too, since shareDenyRead (0x30) contains the bits of both
  // shareExclusive (0x10) and shareDenyWrite (0x20).
  switch (openFlags & 0x70u) {
    case shareDenyWrite: share = FILE_SHARE_READ; break;
    case shareDenyRead: share = FILE_SHARE_WRITE; break;
    case shareDenyNone: share = FILE_SHARE_READ | FILE_SHARE_WRITE; break;
    default:  // shareCompat, shareExclusive
      share = 0;
      break;
  }

  DWORD creation = OPEN_EXISTING;
  // CREATE_ALWAYS empties an existing file, OPEN_ALWAYS keeps its contents. modeNoTruncate has no
  // effect without modeCreate.
  if ((openFlags & modeCreate) != 0) creation = (openFlags & modeNoTruncate) != 0 ? OPEN_ALWAYS : CREATE_ALWAYS;

  SECURITY_ATTRIBUTES security = {sizeof(SECURITY_ATTRIBUTES), nullptr,
                                  (openFlags & modeNoInherit) != 0 ? FALSE : TRUE};
  const HANDLE handle = CreateFileW(fileName, access, share, &security, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
  // CreateFileW signals failure with INVALID_HANDLE_VALUE, not null. Returning before the store
  // keeps m_hFile null, so IsOpen stays FALSE.
  if (handle == INVALID_HANDLE_VALUE) return FALSE;
  m_hFile = handle;
  m_strFileName = fileName;
  return TRUE;
}

BOOL CFile::Read(void* buffer, UINT count, UINT& bytesRead) {
  bytesRead = 0;
  DWORD read = 0;
  if (!ReadFile(m_hFile, buffer, count, &read, nullptr)) return FALSE;
  bytesRead = read;
  return TRUE;
}

BOOL CFile::Write(const void* buffer, UINT count) {
  DWORD written = 0;
  if (!WriteFile(m_hFile, buffer, count, &written, nullptr)) return FALSE;
  // A short write counts as failure, though the bytes that were written stay in the file.
  if (written != count) {
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
  }
  return TRUE;
}

BOOL CFile::Seek(LONGLONG offset, UINT from, ULONGLONG* newPosition) {
  if (from != begin && from != current && from != end) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  LARGE_INTEGER distance;
  distance.QuadPart = offset;
  LARGE_INTEGER position;
  position.QuadPart = 0;
  // from is passed on unchanged because begin, current and end have the values of FILE_BEGIN,
  // FILE_CURRENT and FILE_END.
  if (!SetFilePointerEx(m_hFile, distance, &position, from)) return FALSE;
  if (newPosition != nullptr) *newPosition = static_cast<ULONGLONG>(position.QuadPart);
  return TRUE;
}

BOOL CFile::SeekToEnd(ULONGLONG* newPosition) { return Seek(0, end, newPosition); }

BOOL CFile::GetLength(ULONGLONG& length) const {
  length = 0;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(m_hFile, &size)) return FALSE;
  length = static_cast<ULONGLONG>(size.QuadPart);
  return TRUE;
}

BOOL CFile::Flush() {
  if (m_hFile == hFileNull) return TRUE;
  return FlushFileBuffers(m_hFile);
}

void CFile::Close() {
  if (m_hFile != hFileNull) {
    CloseHandle(m_hFile);
    // Resetting the handle makes a second Close, such as the destructor's, skip CloseHandle.
    m_hFile = hFileNull;
  }
  m_strFileName.Empty();
}

const CString& CFile::GetFilePath() const { return m_strFileName; }
