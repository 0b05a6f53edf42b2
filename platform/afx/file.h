// CFile: the class library's file object over a Win32 file handle
// (platform/win32/files.h).
//
// Operations on an object with no file open answer ERROR_INVALID_HANDLE.
// Our stand-in throws nothing: every operation answers FALSE with the last
// error set (GetLastError) where the class library would throw its file
// exception, so callers record the system error instead of catching.
//
// Open maps the flags as the class library does:
//   access   modeRead GENERIC_READ, modeWrite GENERIC_WRITE, modeReadWrite
//            both; the access value 3 is ERROR_INVALID_PARAMETER.
//   sharing  shareCompat and shareExclusive share nothing, shareDenyWrite
//            FILE_SHARE_READ, shareDenyRead FILE_SHARE_WRITE, shareDenyNone
//            both (see files.h for how sharing is emulated).
//   creation modeCreate alone CREATE_ALWAYS, modeCreate|modeNoTruncate
//            OPEN_ALWAYS, without modeCreate OPEN_EXISTING.
// modeNoInherit changes nothing (files never pass to started programs).
// typeText does no translation of line ends: text and binary files read and
// write the same bytes.
#pragma once

#include "platform/afx/cstring.h"
#include "platform/win32/types.h"

class CFile {
 public:
  enum OpenFlags : UINT {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareCompat = 0x0000,
    shareExclusive = 0x0010,
    shareDenyWrite = 0x0020,
    shareDenyRead = 0x0030,
    shareDenyNone = 0x0040,
    modeNoInherit = 0x0080,
    modeCreate = 0x1000,
    modeNoTruncate = 0x2000,
    typeText = 0x4000,
    typeBinary = 0x8000
  };
  enum SeekPosition : UINT { begin = 0, current = 1, end = 2 };

  static const HANDLE hFileNull;  // nullptr

  CFile();
  virtual ~CFile();  // closes an open file
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  // Opens fileName; a file already open is closed first. FALSE with the last
  // error set on failure (the object is then not open). The path is kept for
  // GetFilePath.
  virtual BOOL Open(LPCWSTR fileName, UINT openFlags);
  // Reads up to count bytes; bytesRead receives the count (0 at the end).
  virtual BOOL Read(void* buffer, UINT count, UINT& bytesRead);
  // Writes all count bytes.
  virtual BOOL Write(const void* buffer, UINT count);
  // Moves the position (from: begin, current, end); newPosition (may be null)
  // receives the new position.
  virtual BOOL Seek(LONGLONG offset, UINT from, ULONGLONG* newPosition = nullptr);
  BOOL SeekToEnd(ULONGLONG* newPosition = nullptr);
  virtual BOOL GetLength(ULONGLONG& length) const;
  // Writes buffered data to the disk; TRUE when no file is open.
  virtual BOOL Flush();
  // Closes the file; nothing when not open.
  virtual void Close();

  BOOL IsOpen() const { return m_hFile != hFileNull; }
  // The path the open file was opened with; empty when no file is open.
  const CString& GetFilePath() const;

  HANDLE m_hFile;

 private:
  CString m_strFileName;
};
