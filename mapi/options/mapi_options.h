// The list of PST files and the global options of the mail actions.
#pragma once

#include "core/values.h"
#include "infoblock/block/infoblock.h"
#include "system/files/pst_files.h"

// A list of PST files: its sub-blocks are PST files.
class CZIBVOKPSTFiles : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKPSTFiles)

 public:
  static constexpr DWORD kClassID = 13000141;
  explicit CZIBVOKPSTFiles(DWORD classId = kClassID);

  // A new sub-block of the class (the declared class when null); null when
  // it cannot be made or is no PST file (nothing is left behind then).
  CZIBVOKPSTFile* AddPSTFile(const CRuntimeClass* runtimeClass = nullptr);
  // The first direct sub-block of the name (exactly, else ignoring case),
  // when it is a PST file; else null.
  CZIBVOKPSTFile* FindPSTFile(const CString& name);
};

// The list of the archive files a server keeps in use, as a server holds it
// under "PSTFilesActive".
class CZIBVOKPSTFilesActive : public CZIBVOKPSTFiles {
  DECLARE_DYNCREATE(CZIBVOKPSTFilesActive)

 public:
  static constexpr DWORD kClassID = 13000328;
  explicit CZIBVOKPSTFilesActive(DWORD classId = kClassID);
};

// The global options of the mail actions: "KeepPaperclipIcon",
// "MessageTextAtTop" and "MessageTextAddCompanyName", all saved, in the
// application's settings folder.
class CZIBVOKMapiOptionsGlobal : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKMapiOptionsGlobal)

 public:
  static constexpr DWORD kClassID = 23000147;
  explicit CZIBVOKMapiOptionsGlobal(DWORD classId = kClassID);

  // The application's "FolderPathSettings" (16000115 without it).
  BOOL GetConfigFolderPath(CVOKString& out) override;

  mBOOL& GetKeepPaperclipIcon() { return m_keepPaperclipIcon; }
  mBOOL& GetMessageTextAtTop() { return m_messageTextAtTop; }
  mBOOL& GetMessageTextAddCompanyName() { return m_messageTextAddCompanyName; }

 private:
  mBOOL m_keepPaperclipIcon{FALSE};
  mBOOL m_messageTextAtTop{FALSE};
  mBOOL m_messageTextAddCompanyName{TRUE};
};
