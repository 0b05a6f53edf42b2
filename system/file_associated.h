// Lists of associated file-system objects: they remember files and folders
// by path, with the records of infoblock/file_records.h, without keeping
// their info blocks alive.
#pragma once

#include "core/containers/array_object_values.h"
#include "infoblock/associated.h"
#include "infoblock/file_records.h"

// A list of file-object records (CZIBVOKFileObjectAssociated) that stand for
// file-object blocks (CZIBVOKFileObject).
class CZIBVOKFileObjectsAssociated : public CVOKInfoBlocksAssociated {
  DECLARE_DYNCREATE(CZIBVOKFileObjectsAssociated)

 public:
  static constexpr DWORD kClassID = 13000404;
  explicit CZIBVOKFileObjectsAssociated(DWORD classId = kClassID);
};

// A list of file records (CZIBVOKFileAssociated) that stand for file blocks
// (CZIBVOKFile).
class CZIBVOKFilesAssociated : public CZIBVOKFileObjectsAssociated {
  DECLARE_DYNCREATE(CZIBVOKFilesAssociated)

 public:
  static constexpr DWORD kClassID = 13000406;
  explicit CZIBVOKFilesAssociated(DWORD classId = kClassID);
};

// The record of one folder: its subfolders (records of the same kind) and
// its files beside the file-object values.
class CZIBVOKFileFolderAssociated : public CZIBVOKFileObjectAssociated {
  DECLARE_DYNCREATE(CZIBVOKFileFolderAssociated)

 public:
  CZIBVOKFileFolderAssociated() = default;

  // "Subfolders" and "Files", then the names of the file-object record.
  void GetValueNames(CVOKArrayString& names) const override;
  // "Subfolders" and "Files" (exactly, then ignoring case); other names as
  // the file-object record.
  CVOKObject* GetValue(const CString& name) const override;

  CVOKArrayObjectWithValues& GetSubfolders() { return m_subfolders; }
  CZIBVOKFilesAssociated& GetFiles() { return m_files; }

 private:
  CVOKArrayObjectWithValues m_subfolders;
  CZIBVOKFilesAssociated m_files;
};

// A list of folder records (CZIBVOKFileFolderAssociated) that stand for
// folder blocks (CZIBVOKFileFolder).
class CZIBVOKFileFoldersAssociated : public CZIBVOKFileObjectsAssociated {
  DECLARE_DYNCREATE(CZIBVOKFileFoldersAssociated)

 public:
  static constexpr DWORD kClassID = 13000408;
  explicit CZIBVOKFileFoldersAssociated(DWORD classId = kClassID);
};

// The report of a folder tree of a server, compared between servers.
class CZIBVOKFileFolderReport : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKFileFolderReport)

 public:
  static constexpr DWORD kClassID = 13000470;
  explicit CZIBVOKFileFolderReport(DWORD classId = kClassID);

  CZIBVOKFileFolderAssociated& GetFileFolderData() { return m_fileFolderData; }

 private:
  CZIBVOKFileFolderAssociated m_fileFolderData;
  mDWORD m_type;
  mDWORD m_configurationLocalInfoBlockID;
  CVOKString m_configurationLocalRelativePathFromShare;
};
