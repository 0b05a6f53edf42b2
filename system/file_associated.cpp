/*
 * Pairs each class of file-system block with the class of the record that stands for it, and lets
 * a folder record answer by name for its two lists. A derived list calls SetClasses after its base
 * constructor has done so, which leaves the narrower pair set last. The folder record puts its own
 * names ahead of the inherited ones, both when listing them and when looking one up.
 */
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

IMPLEMENT_DYNCREATE(CZIBVOKFileFolderAssociated, CZIBVOKFileObjectAssociated)

void CZIBVOKFileFolderAssociated::GetValueNames(CVOKArrayString& names) const {
  // The inherited names go into a separate list, so nothing the base class does to its list can
  // disturb the two names placed first.
  CVOKArrayString base;
  CZIBVOKFileObjectAssociated::GetValueNames(base);
  names.Clear();
  names.Add(CString(u"Subfolders"));
  names.Add(CString(u"Files"));
  for (INT i = 0; i < base.GetCount(); ++i) names.Add(base.GetAt(i));
}

CVOKObject* CZIBVOKFileFolderAssociated::GetValue(const CString& name) const {
  // The method is const but hands out a modifiable pointer to a member. The record keeps
  // ownership, so the pointer is good only while the record lives.
  auto* self = const_cast<CZIBVOKFileFolderAssociated*>(this);
  if (name.Compare(u"Subfolders") == 0) return &self->m_subfolders;
  if (name.Compare(u"Files") == 0) return &self->m_files;
  if (name.CompareNoCase(u"Subfolders") == 0) return &self->m_subfolders;
  if (name.CompareNoCase(u"Files") == 0) return &self->m_files;
  return CZIBVOKFileObjectAssociated::GetValue(name);
}

IMPLEMENT_DYNCREATE(CZIBVOKFileFoldersAssociated, CZIBVOKFileObjectsAssociated)

CZIBVOKFileFoldersAssociated::CZIBVOKFileFoldersAssociated(DWORD classId) : CZIBVOKFileObjectsAssociated(classId) {
  SetClasses(RUNTIME_CLASS(CZIBVOKFileFolder), RUNTIME_CLASS(CZIBVOKFileFolderAssociated));
}

IMPLEMENT_DYNCREATE(CZIBVOKFileFolderReport, CVOKInfoBlock)

CZIBVOKFileFolderReport::CZIBVOKFileFolderReport(DWORD classId) : CVOKInfoBlock(classId) {
  AddDataItem(&m_fileFolderData, CVOKString(u"FileFolderData"), kItemSaved);
  AddDataItem(&m_type, CVOKString(u"Type"), kItemSaved);
  AddDataItem(&m_configurationLocalInfoBlockID, CVOKString(u"ConfigurationLocalInfoBlockID"), kItemSaved);
  AddDataItem(&m_configurationLocalRelativePathFromShare, CVOKString(u"ConfigurationLocalRelativePathFromShare"),
              kItemSaved);
}
