// The pages of the option blocks of the attachment save and move actions:
// how a saved attachment is named, which subfolder it goes to, where it is
// stored, and the command line run on it. Each page is a step that the save,
// move and advanced windows put on their tabs; the pages are wholly declared
// by their constructors.
#pragma once

#include "dialog/wizard/window_step.h"
#include "windows/window_class.h"

// The file name of a saved attachment.
class CZWTVOKAttOptionsFilename : public CVOKWindowStep {
  // The macro lets the framework create the page from its runtime class, which needs a constructor
  // without arguments. That is why each page has one even where a second, protected constructor
  // does the work.
  DECLARE_DYNCREATE(CZWTVOKAttOptionsFilename)

 public:
  static constexpr DWORD kClassID = 17000056;
  static constexpr DWORD kTemplate = 18111;
  static constexpr DWORD kAddSubjectCheck = 23127;
  static constexpr DWORD kCharactersEdit = 18113;
  CZWTVOKAttOptionsFilename();

 protected:
  // For derived pages that keep these controls but need another class id and dialog template.
  CZWTVOKAttOptionsFilename(DWORD classId, DWORD templateId);
};

// The file name page in its PST form: the same items as the base under another class id and
// template.
class CZWTVOKAttOptionsFilenamePST : public CZWTVOKAttOptionsFilename {
  DECLARE_DYNCREATE(CZWTVOKAttOptionsFilenamePST)

 public:
  // Hides the base's constant of the same name. Code that names the base class still gets
  // 17000056.
  static constexpr DWORD kClassID = 17000063;
  static constexpr DWORD kTemplate = 18118;
  CZWTVOKAttOptionsFilenamePST();
};

// The subfolder a saved attachment goes to.
class CZWTVOKAttOptionsSubfolder : public CVOKWindowStep {
  DECLARE_DYNCREATE(CZWTVOKAttOptionsSubfolder)

 public:
  static constexpr DWORD kClassID = 17000055;
  static constexpr DWORD kTemplate = 18115;
  static constexpr DWORD kCreateSubfolderCheck = 23134;
  static constexpr DWORD kSenderRadio = 23135;
  static constexpr DWORD kBracketsCheck = 23136;
  static constexpr DWORD kSpecifiedRadio = 23155;
  static constexpr DWORD kSpecifiedEdit = 18127;
  CZWTVOKAttOptionsSubfolder();

 protected:
  // Shared by the PST and mailbox variants, which add the subfolder of the location to the items
  // bound here.
  CZWTVOKAttOptionsSubfolder(DWORD classId, DWORD templateId);
};

// Adds a single check box for the location's subfolder, without a choice of kind.
class CZWTVOKAttOptionsSubfolderPST : public CZWTVOKAttOptionsSubfolder {
  DECLARE_DYNCREATE(CZWTVOKAttOptionsSubfolderPST)

 public:
  static constexpr DWORD kClassID = 17000323;
  static constexpr DWORD kTemplate = 18623;
  CZWTVOKAttOptionsSubfolderPST();
};

// Adds a check box and two kinds of subfolder for the location, where the PST page has the check
// box alone.
class CZWTVOKAttOptionsSubfolderMailbox : public CZWTVOKAttOptionsSubfolder {
  DECLARE_DYNCREATE(CZWTVOKAttOptionsSubfolderMailbox)

 public:
  static constexpr DWORD kClassID = 17000324;
  static constexpr DWORD kTemplate = 18622;
  CZWTVOKAttOptionsSubfolderMailbox();

 protected:
  // Lets the public folder page pass its own class id; the template is not a parameter, because
  // both pages use 18622.
  explicit CZWTVOKAttOptionsSubfolderMailbox(DWORD classId);
};

class CZWTVOKAttOptionsSubfolderPublicFolder : public CZWTVOKAttOptionsSubfolderMailbox {
  DECLARE_DYNCREATE(CZWTVOKAttOptionsSubfolderPublicFolder)

 public:
  // Only the class id is redefined. kTemplate is inherited from the mailbox page, so a change to
  // that number affects this page too.
  static constexpr DWORD kClassID = 17000325;
  CZWTVOKAttOptionsSubfolderPublicFolder();
};

// Where a saved attachment is stored. The plain pages have no template of
// their own.
class CZWTVOKAttOptionsLocationSave : public CVOKWindowStep {
  DECLARE_DYNCREATE(CZWTVOKAttOptionsLocationSave)

 public:
  // There is no kTemplate beside it: the constructor without arguments passes 0 as the template.
  static constexpr DWORD kClassID = 17000057;
  static constexpr DWORD kNetworkRadio = 23149;
  static constexpr DWORD kWebRadio = 23152;
  static constexpr DWORD kPathEdit = 18122;
  static constexpr DWORD kNetworkButton = 23176;
  static constexpr DWORD kWebButton = 23153;
  CZWTVOKAttOptionsLocationSave();

 protected:
  // The way in for variants with a template of their own, and for the move pages.
  CZWTVOKAttOptionsLocationSave(DWORD classId, DWORD templateId);
};

// The class id and template are arguments of the base here, so the class declares no constants
// itself.
class CZWTVOKAttOptionsLocationSavePST
    : public CVOKWindowClassOnTemplate<CZWTVOKAttOptionsLocationSave, 17000058, 18121> {
  DECLARE_DYNCREATE(CZWTVOKAttOptionsLocationSavePST)

 public:
  CZWTVOKAttOptionsLocationSavePST();
};
class CZWTVOKAttOptionsLocationSaveMailbox
    : public CVOKWindowClassOnTemplate<CZWTVOKAttOptionsLocationSave, 17000115, 18209> {
  DECLARE_DYNCREATE(CZWTVOKAttOptionsLocationSaveMailbox)

 public:
  CZWTVOKAttOptionsLocationSaveMailbox();

 protected:
  // Takes the class id so that the public folder page can be built on this one.
  CZWTVOKAttOptionsLocationSaveMailbox(DWORD classId);
};
// Uses the mailbox template, 18209, again; the class id 17000272 and the texts set it apart.
class CZWTVOKAttOptionsLocationSavePublicFolder
    : public CVOKWindowClassOnTemplate<CZWTVOKAttOptionsLocationSaveMailbox, 17000272, 18209> {
  DECLARE_DYNCREATE(CZWTVOKAttOptionsLocationSavePublicFolder)

 public:
  CZWTVOKAttOptionsLocationSavePublicFolder();
};
// Derives from the save page and so has the same controls and items. The template 0 marks it as a
// plain page, like its base.
class CZWTVOKAttOptionsLocationMove : public CVOKWindowClassOnTemplate<CZWTVOKAttOptionsLocationSave, 17000069, 0> {
  DECLARE_DYNCREATE(CZWTVOKAttOptionsLocationMove)

 public:
  CZWTVOKAttOptionsLocationMove();

 protected:
  // Passed through by the PST and mailbox move pages, which thereby receive the move texts.
  CZWTVOKAttOptionsLocationMove(DWORD classId, DWORD templateId);
};
class CZWTVOKAttOptionsLocationMovePST
    : public CVOKWindowClassOnTemplate<CZWTVOKAttOptionsLocationMove, 17000068, 18121> {
  DECLARE_DYNCREATE(CZWTVOKAttOptionsLocationMovePST)

 public:
  CZWTVOKAttOptionsLocationMovePST();
};
// Counterpart of the mailbox save page with the same template, but derived from the move page, so
// the two mailbox pages share a helper function rather than a base.
class CZWTVOKAttOptionsLocationMoveMailbox
    : public CVOKWindowClassOnTemplate<CZWTVOKAttOptionsLocationMove, 17000116, 18209> {
  DECLARE_DYNCREATE(CZWTVOKAttOptionsLocationMoveMailbox)

 public:
  CZWTVOKAttOptionsLocationMoveMailbox();

 protected:
  CZWTVOKAttOptionsLocationMoveMailbox(DWORD classId);
};
// Gathers three layers through its bases: the location controls, the move texts and the mailbox
// subfolder. Its own constructor adds only the public folder texts.
class CZWTVOKAttOptionsLocationMovePublicFolder
    : public CVOKWindowClassOnTemplate<CZWTVOKAttOptionsLocationMoveMailbox, 17000273, 18209> {
  DECLARE_DYNCREATE(CZWTVOKAttOptionsLocationMovePublicFolder)

 public:
  CZWTVOKAttOptionsLocationMovePublicFolder();
};

// The command line run on each saved attachment.
class CZWTVOKAttOptionsCommandLine : public CVOKWindowStep {
  DECLARE_DYNCREATE(CZWTVOKAttOptionsCommandLine)

 public:
  static constexpr DWORD kClassID = 17000127;
  static constexpr DWORD kTemplate = 18246;
  // Governs kCommandEdit, which the constructor makes dependent on it.
  static constexpr DWORD kEnabledCheck = 23315;
  static constexpr DWORD kCommandEdit = 18247;
  CZWTVOKAttOptionsCommandLine();
};
