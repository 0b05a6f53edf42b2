// The editor of a PST file entry, and of the condition and exception on a
// public folder's display name.
//
// This file defines what pst_folder_windows.h declares. The windows' controls
// are bound to data items of the block they edit (VOKEditedPath): OK writes
// what was typed into that block, whose configuration file keeps it once the
// block is saved; Cancel leaves the block as it was. The dialog templates of
// its windows are in the resource scripts of windows/mail/resources/.
#include "windows/mail/pst_folder_windows.h"

#include "engine/object_conditions.h"
#include "system/files/pst_files.h"
#include "windows/window_lookups.h"
#include "infoblock/block/block_display.h"

IMPLEMENT_DYNCREATE(CZWIBVOKPSTFile, CVOKWindow)
IMPLEMENT_DYNCREATE(CZWCVOKMapiPublicFolderWordsDisplayName, CZWCVOKTypeWords)
IMPLEMENT_DYNCREATE(CZWEVOKMapiPublicFolderWordsDisplayName, CZWCVOKMapiPublicFolderWordsDisplayName)

CZWIBVOKPSTFile::CZWIBVOKPSTFile() : CVOKWindow(kClassID, RUNTIME_CLASS(CZIBVOKPSTFile), kTemplate, kTitleTextID) {
  AddItem(kPathEdit, VOKEditedPath(u"FullPath"), kVOKNoSelectionIndex);
  AddItem(kPasswordEdit, VOKEditedPath(u"Password"), kVOKNoSelectionIndex);
  // The file dialog (the pseudo window of files) picks the path.
  AddItemButton(kBrowseButton, VOKEditedPath(u""), 1000, 0, kVOKFileWindowClassID, FALSE);
}

CZWCVOKMapiPublicFolderWordsDisplayName::CZWCVOKMapiPublicFolderWordsDisplayName()
    : CZWCVOKMapiPublicFolderWordsDisplayName(kClassID, RUNTIME_CLASS(CZCVOKMapiPublicFolderWordsDisplayName),
                                              CZWEVOKMapiPublicFolderWordsDisplayName::kTemplate, kTitleTextID,
                                              15000830) {}

CZWCVOKMapiPublicFolderWordsDisplayName::CZWCVOKMapiPublicFolderWordsDisplayName(DWORD classId,
                                                                                 const CRuntimeClass* edited,
                                                                                 DWORD templateId, DWORD titleTextId,
                                                                                 DWORD subfoldersText)
    : CZWCVOKTypeWords(classId, edited, templateId, titleTextId) {
  AddItem(kSubfoldersCheck, VOKEditedPath(u"IncludeSubfolders"), kVOKNoSelectionIndex);
  SetItemTextResource(kSubfoldersCheck, subfoldersText);
}

CZWEVOKMapiPublicFolderWordsDisplayName::CZWEVOKMapiPublicFolderWordsDisplayName()
    : CZWCVOKMapiPublicFolderWordsDisplayName(kClassID, RUNTIME_CLASS(CZEVOKMapiPublicFolderWordsDisplayName),
                                              kTemplate, kTitleTextID, 15000831) {
  SetLookup(VOKEditedPath(u"ExceptionCondition"));
}
