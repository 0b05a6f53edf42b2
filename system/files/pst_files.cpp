#include "system/files/pst_files.h"

#include "infoblock/associated/file_records.h"

IMPLEMENT_DYNCREATE(CZIBVOKPSTFile, CZIBVOKFile)

CZIBVOKPSTFile::CZIBVOKPSTFile(DWORD classId) : CZIBVOKFile(classId) {}

IMPLEMENT_DYNCREATE(CZIBVOKPSTFilesAssociated, CZIBVOKFilesAssociated)

CZIBVOKPSTFilesAssociated::CZIBVOKPSTFilesAssociated(DWORD classId) : CZIBVOKFilesAssociated(classId) {
  SetClasses(RUNTIME_CLASS(CZIBVOKPSTFile), RUNTIME_CLASS(CZIBVOKFileAssociated));
}

IMPLEMENT_DYNCREATE(CZIBVOKPSTFilesActiveAssociated, CZIBVOKPSTFilesAssociated)

CZIBVOKPSTFilesActiveAssociated::CZIBVOKPSTFilesActiveAssociated(DWORD classId) : CZIBVOKPSTFilesAssociated(classId) {}
