#include "system/file_associated.h"

#include "infoblock/file_records.h"
#include "system/file_blocks.h"

IMPLEMENT_DYNCREATE(CZIBVOKFileObjectsAssociated, CVOKInfoBlocksAssociated)

CZIBVOKFileObjectsAssociated::CZIBVOKFileObjectsAssociated(DWORD classId) : CVOKInfoBlocksAssociated(classId) {
  SetClasses(RUNTIME_CLASS(CZIBVOKFileObject), RUNTIME_CLASS(CZIBVOKFileObjectAssociated));
}

IMPLEMENT_DYNCREATE(CZIBVOKFilesAssociated, CZIBVOKFileObjectsAssociated)

CZIBVOKFilesAssociated::CZIBVOKFilesAssociated(DWORD classId) : CZIBVOKFileObjectsAssociated(classId) {
  SetClasses(RUNTIME_CLASS(CZIBVOKFile), RUNTIME_CLASS(CZIBVOKFileAssociated));
}
