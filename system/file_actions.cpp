/*
 * Sets up the actions on files: each constructor declares which block class its action takes,
 * either one block or a source and destination pair, and where needed registers a result item or a
 * sub-block as well. Derived actions run their base constructor first and then declare an input
 * class of their own, so the order of construction decides which declaration comes last.
 */
#include "system/file_actions.h"

#include "infoblock/input.h"
#include "system/file_associated.h"

// --- Deleting and reading files -------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKFileDelete, CVOKAction)

CZAVOKFileDelete::CZAVOKFileDelete(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKFile));
}

IMPLEMENT_DYNCREATE(CZAVOKFileRead, CVOKAction)

CZAVOKFileRead::CZAVOKFileRead(DWORD classId) : CVOKAction(classId) {
  // The cache read derives from this action, so it offers "ResultNotFound" too without registering
  // it again.
  AddDataItem(&m_fileMissing, CVOKString(u"ResultNotFound"), 0);
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), CVOKPtrRuntimeClass(CZIBVOKFile::kClassID));
}

// --- Cache files of info blocks -------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKInfoBlockCacheRead, CZAVOKFileRead)

CZAVOKInfoBlockCacheRead::CZAVOKInfoBlockCacheRead(DWORD classId) : CZAVOKFileRead(classId) {
  // The base constructor has just declared a file block; this later call names the general info
  // block, since what is cached need not be a file.
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CVOKInfoBlock));
}

IMPLEMENT_DYNCREATE(CZAVOKInfoBlockCacheDelete, CZAVOKFileDelete)

CZAVOKInfoBlockCacheDelete::CZAVOKInfoBlockCacheDelete(DWORD classId) : CZAVOKFileDelete(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CVOKInfoBlock));
}

// --- Searching files ------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKFileSearch, CVOKAction)

CZAVOKFileSearch::CZAVOKFileSearch(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKFileSearchParms),
                                                  RUNTIME_CLASS(CZIBVOKFilesAssociated));
}

DWORD CZAVOKFileSearch::GetTextResourceID(DWORD textKind) const {
  // Only this one kind has a text of its own; other kinds go to the base class. The folder search
  // inherits the same answer.
  if (textKind == kSearchTextKind) return kSearchTextID;
  return CVOKAction::GetTextResourceID(textKind);
}

IMPLEMENT_DYNCREATE(CZAVOKFileFolderSearchFiles, CZAVOKFileSearch)

CZAVOKFileFolderSearchFiles::CZAVOKFileFolderSearchFiles(DWORD classId) : CZAVOKFileSearch(classId) {
  // The source is a folder here instead of search parameters, while the destination class stays
  // that of the base action.
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKFileFolder),
                                                  RUNTIME_CLASS(CZIBVOKFilesAssociated));
}

// --- Delimited files ------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKDelimitedFileRead, CVOKAction)

CZAVOKDelimitedFileRead::CZAVOKDelimitedFileRead(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKDelimitedFile));
}

IMPLEMENT_DYNCREATE(CZAVOKFileDelimitedWriteRow, CVOKAction)

CZAVOKFileDelimitedWriteRow::CZAVOKFileDelimitedWriteRow(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CVOKInfoBlock));
  // The delimited file is the action's own sub-block and not part of the input, which may be an
  // info block of another class.
  AddSubBlock(&m_fileDelimited, 0, CString(kFileName));
}

CZAVOKFileDelimitedWriteRow::~CZAVOKFileDelimitedWriteRow() {
  // The delimited file is a member: take it out of the table before it goes.
  RemoveSubBlock(&m_fileDelimited);
}

// --- Program updates ------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKAppCurrentFileUpdate, CVOKAction)

CZAVOKAppCurrentFileUpdate::CZAVOKAppCurrentFileUpdate(DWORD classId) : CVOKAction(classId) {
  // Source and destination have the same class, so a class check cannot notice a swapped pair;
  // only their places tell them apart.
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKFile),
                                                  RUNTIME_CLASS(CZIBVOKFile));
}
