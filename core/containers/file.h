// CVOKFile: the framework's file value, an open file of the class library
// together with the mode it was opened in. File blocks keep their open file
// in one; clearing or destroying the value closes the file.
#pragma once

#include "core/object.h"
#include "core/values.h"
#include "platform/afx/file.h"

class CVOKFile : public CVOKObject {
  DECLARE_DYNCREATE(CVOKFile)

 public:
  // Open modes.
  static constexpr DWORD kOpenModeRead = 0;
  static constexpr DWORD kOpenModeWrite = 1;  // writing, possibly appending
  static constexpr DWORD kOpenModeCreate = 2;

  // No file open, open mode 0.
  CVOKFile();
  // Clears first, so an open file is closed.
  ~CVOKFile() override;
  CVOKFile(const CVOKFile&) = delete;
  CVOKFile& operator=(const CVOKFile&) = delete;

  // Closes an open file, then sets the open mode to 0. Answers as the root's
  // Clear does (FALSE).
  BOOL Clear() override;

  CFile& GetFile() { return m_file; }
  const CFile& GetFile() const { return m_file; }
  // The open mode value (kOpenModeRead, kOpenModeWrite, kOpenModeCreate).
  mDWORD& GetOpenModeValue() { return m_openMode; }
  const mDWORD& GetOpenModeValue() const { return m_openMode; }
  DWORD GetOpenMode() const;
  void SetOpenMode(DWORD mode);

 private:
  CFile m_file;
  mDWORD m_openMode;
};
