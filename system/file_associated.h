// Lists of associated file-system objects: they remember files and folders
// by path, with the records of infoblock/file_records.h, without keeping
// their info blocks alive.
#pragma once

#include "infoblock/associated.h"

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
