// Opening the contents and hierarchy tables of mail containers and folders
// into table blocks.
#pragma once

#include "infoblock/rules/action.h"

// Source a container, destination a table block: the container's contents
// table, asked for wide text and again without when the store refuses it.
// An open table succeeds at once; the container is not opened here.
class CZAVOKMapiContainerTableContentsOpen : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiContainerTableContentsOpen)

 public:
  static constexpr DWORD kClassID = 11000127;
  explicit CZAVOKMapiContainerTableContentsOpen(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// The same for a folder's messages.
class CZAVOKMapiFolderMessagesTableOpen : public CZAVOKMapiContainerTableContentsOpen {
  DECLARE_DYNCREATE(CZAVOKMapiFolderMessagesTableOpen)

 public:
  static constexpr DWORD kClassID = 11000133;
  explicit CZAVOKMapiFolderMessagesTableOpen(DWORD classId = kClassID);
};

// Source a container, destination a table block: the container's hierarchy
// table; a folder that is not open is opened first.
class CZAVOKMapiContainerTableSubfoldersOpen : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiContainerTableSubfoldersOpen)

 public:
  static constexpr DWORD kClassID = 11000128;
  explicit CZAVOKMapiContainerTableSubfoldersOpen(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// The same for a folder's subfolders.
class CZAVOKMapiFolderSubfoldersTableOpen : public CZAVOKMapiContainerTableSubfoldersOpen {
  DECLARE_DYNCREATE(CZAVOKMapiFolderSubfoldersTableOpen)

 public:
  static constexpr DWORD kClassID = 11000134;
  explicit CZAVOKMapiFolderSubfoldersTableOpen(DWORD classId = kClassID);
};
