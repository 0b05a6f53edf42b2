// The pages of the option blocks of the message save and move-to-file
// actions: how the saved message file is named, which subfolder it goes to,
// and where it is stored. Wholly declared by their constructors.
#pragma once

#include "dialog/wizard/window_step.h"
#include "windows/window_class.h"

// Declares the wizard pages for a saved message's file name, subfolder and location as a tree of
// classes that differ mainly in class ID, template and texts. Public default constructors let the
// framework create a page from its runtime class, while protected ones let a derived page pass its
// own IDs down. Class IDs are unique to each page, but templates are shared between save and move
// variants, so changing one template affects several pages.
class CZWTVOKMsgOptionsFilename : public CVOKWindowStep {
  DECLARE_DYNCREATE(CZWTVOKMsgOptionsFilename)

 public:
  static constexpr DWORD kClassID = 17000075;
  static constexpr DWORD kTemplate = 18146;
  CZWTVOKMsgOptionsFilename();

 protected:
  // Lets a derived page reuse the controls under another class ID and template.
  CZWTVOKMsgOptionsFilename(DWORD classId, DWORD templateId);
};

class CZWTVOKMsgOptionsFilenamePST : public CZWTVOKMsgOptionsFilename {
  DECLARE_DYNCREATE(CZWTVOKMsgOptionsFilenamePST)

 public:
  static constexpr DWORD kClassID = 17000104;
  static constexpr DWORD kTemplate = 18201;
  CZWTVOKMsgOptionsFilenamePST();
};

class CZWTVOKMsgOptionsSubfolder : public CVOKWindowStep {
  DECLARE_DYNCREATE(CZWTVOKMsgOptionsSubfolder)

 public:
  static constexpr DWORD kClassID = 17000100;
  static constexpr DWORD kTemplate = 18155;
  CZWTVOKMsgOptionsSubfolder();
};

// Where a saved message is stored; the plain pages have no template of
// their own.
class CZWTVOKMsgOptionsLocationSave : public CVOKWindowStep {
  DECLARE_DYNCREATE(CZWTVOKMsgOptionsLocationSave)

 public:
  static constexpr DWORD kClassID = 17000076;
  // Public control IDs, which the move pages also use to replace the texts of these two radio
  // buttons.
  static constexpr DWORD kNetworkRadio = 23203;
  static constexpr DWORD kWebRadio = 23207;
  CZWTVOKMsgOptionsLocationSave();

 protected:
  // A template of 0 is passed by the plain save page and, through its kTemplate, by the plain move
  // page.
  CZWTVOKMsgOptionsLocationSave(DWORD classId, DWORD templateId);
};

class CZWTVOKMsgOptionsLocationSavePST
    : public CVOKWindowClassOnTemplate<CZWTVOKMsgOptionsLocationSave, 17000102, 18150> {
  DECLARE_DYNCREATE(CZWTVOKMsgOptionsLocationSavePST)

 public:
  CZWTVOKMsgOptionsLocationSavePST();
};
// Template 18210 serves this page, its public folder variant and both move counterparts.
class CZWTVOKMsgOptionsLocationSaveMailbox
    : public CVOKWindowClassOnTemplate<CZWTVOKMsgOptionsLocationSave, 17000113, 18210> {
  DECLARE_DYNCREATE(CZWTVOKMsgOptionsLocationSaveMailbox)

 public:
  CZWTVOKMsgOptionsLocationSaveMailbox();

 protected:
  // Only the class ID varies; the constructor supplies the template itself.
  CZWTVOKMsgOptionsLocationSaveMailbox(DWORD classId);
};
class CZWTVOKMsgOptionsLocationSavePublicFolder
    : public CVOKWindowClassOnTemplate<CZWTVOKMsgOptionsLocationSaveMailbox, 17000271, 18210> {
  DECLARE_DYNCREATE(CZWTVOKMsgOptionsLocationSavePublicFolder)

 public:
  CZWTVOKMsgOptionsLocationSavePublicFolder();
};
// Derives from the save page, so a runtime class test for the save page also accepts every move
// page.
class CZWTVOKMsgOptionsLocationMove : public CVOKWindowClassOnTemplate<CZWTVOKMsgOptionsLocationSave, 17000105, 0> {
  DECLARE_DYNCREATE(CZWTVOKMsgOptionsLocationMove)

 public:
  CZWTVOKMsgOptionsLocationMove();

 protected:
  CZWTVOKMsgOptionsLocationMove(DWORD classId, DWORD templateId);
};
// Shares template 18150 with the save page for PST files, though it descends from the move page.
class CZWTVOKMsgOptionsLocationMovePST
    : public CVOKWindowClassOnTemplate<CZWTVOKMsgOptionsLocationMove, 17000106, 18150> {
  DECLARE_DYNCREATE(CZWTVOKMsgOptionsLocationMovePST)

 public:
  CZWTVOKMsgOptionsLocationMovePST();
};
class CZWTVOKMsgOptionsLocationMoveMailbox
    : public CVOKWindowClassOnTemplate<CZWTVOKMsgOptionsLocationMove, 17000114, 18210> {
  DECLARE_DYNCREATE(CZWTVOKMsgOptionsLocationMoveMailbox)

 public:
  CZWTVOKMsgOptionsLocationMoveMailbox();

 protected:
  CZWTVOKMsgOptionsLocationMoveMailbox(DWORD classId);
};
// Differs from the mailbox move page in class ID and three texts; template and bindings are the
// same.
class CZWTVOKMsgOptionsLocationMovePublicFolder
    : public CVOKWindowClassOnTemplate<CZWTVOKMsgOptionsLocationMoveMailbox, 17000270, 18210> {
  DECLARE_DYNCREATE(CZWTVOKMsgOptionsLocationMovePublicFolder)

 public:
  CZWTVOKMsgOptionsLocationMovePublicFolder();
};
