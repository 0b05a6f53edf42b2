// The editor windows of the folder condition and exception of files, and of
// the words condition on a file's name.
#pragma once

#include "dialog/window/window_block.h"
#include "windows/engine/condition_type_windows.h"

// The folders a file must lie in, and whether their subfolders count. A
// condition without folders asks for a first one as the window opens.
class CZWCVOKFileBelongsToFileFolder : public CVOKWindow {
  DECLARE_DYNCREATE(CZWCVOKFileBelongsToFileFolder)

 public:
  static constexpr DWORD kClassID = 17000253;
  static constexpr DWORD kTemplate = 18422;
  static constexpr DWORD kTitleTextID = 15001373;
  static constexpr DWORD kFolderList = 18409;
  static constexpr DWORD kSubfoldersCheck = 23522;
  static constexpr DWORD kAddButton = 23520;
  static constexpr DWORD kRemoveButton = 23521;
  static constexpr DWORD kListLabel = 23507;
  // The window text of the exception.
  static constexpr DWORD kExceptionTextID = 15001490;

  CZWCVOKFileBelongsToFileFolder();

  BOOL ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
  // A condition without folders runs the add button at once; when it still
  // has none, the dialog ends as cancelled.
  BOOL OnDialogReady(CVOKObject* dialog) override;
  // The add button: the folder browser picks a folder, which joins the
  // condition's folders and the list.
  BOOL OnItemCommand(CVOKObject* dialog, CZZVOKWindowItem* button, CVOKArrayPtr* chosen) override;

 protected:
  CZWCVOKFileBelongsToFileFolder(DWORD classId, const CRuntimeClass* edited, DWORD templateId, DWORD titleTextId);
};

// The same for the exception: the window edits the condition it wraps.
class CZWEVOKFileBelongsToFileFolder : public CZWCVOKFileBelongsToFileFolder {
  DECLARE_DYNCREATE(CZWEVOKFileBelongsToFileFolder)

 public:
  static constexpr DWORD kClassID = 17000255;
  static constexpr DWORD kTemplate = 18481;
  static constexpr DWORD kTitleTextID = 15001380;
  static constexpr DWORD kExceptionLabel = 23567;

  CZWEVOKFileBelongsToFileFolder();
};

// The words a file's name is matched against.
class CZWCVOKFileWordsName : public CZWCVOKTypeWords {
  DECLARE_DYNCREATE(CZWCVOKFileWordsName)

 public:
  static constexpr DWORD kClassID = 17000254;
  static constexpr DWORD kNameLabel = 18482;

  CZWCVOKFileWordsName();
};
