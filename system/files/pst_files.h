// Personal-folder (PST) files as the file layer sees them: a PST file is a
// file block of its own kind, and lists of PST files (all of them, or the
// ones a server keeps open) hold the same file records as any file list.
// The mail layer adds what it reads from inside the files.
#pragma once

#include "system/files/file_associated.h"
#include "system/files/file_blocks.h"

class CZIBVOKPSTFile : public CZIBVOKFile {
  DECLARE_DYNCREATE(CZIBVOKPSTFile)

 public:
  static constexpr DWORD kClassID = 13000031;
  explicit CZIBVOKPSTFile(DWORD classId = kClassID);
};

// File records (CZIBVOKFileAssociated) that stand for PST files.
class CZIBVOKPSTFilesAssociated : public CZIBVOKFilesAssociated {
  DECLARE_DYNCREATE(CZIBVOKPSTFilesAssociated)

 public:
  static constexpr DWORD kClassID = 13000341;
  explicit CZIBVOKPSTFilesAssociated(DWORD classId = kClassID);
};

// The PST files a server holds open.
class CZIBVOKPSTFilesActiveAssociated : public CZIBVOKPSTFilesAssociated {
  DECLARE_DYNCREATE(CZIBVOKPSTFilesActiveAssociated)

 public:
  static constexpr DWORD kClassID = 13000342;
  explicit CZIBVOKPSTFilesActiveAssociated(DWORD classId = kClassID);
};
