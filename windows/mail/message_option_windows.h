// The pages of the option blocks of the message save and move-to-file
// actions: how the saved message file is named, which subfolder it goes to,
// and where it is stored. Wholly declared by their constructors.
#pragma once

#include "dialog/wizard/window_step.h"

class CZWTVOKMsgOptionsFilename : public CVOKWindowStep {
  DECLARE_DYNCREATE(CZWTVOKMsgOptionsFilename)

 public:
  static constexpr DWORD kClassID = 17000075;
  static constexpr DWORD kTemplate = 18146;
  CZWTVOKMsgOptionsFilename();

 protected:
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
  static constexpr DWORD kNetworkRadio = 23203;
  static constexpr DWORD kWebRadio = 23207;
  CZWTVOKMsgOptionsLocationSave();

 protected:
  CZWTVOKMsgOptionsLocationSave(DWORD classId, DWORD templateId);
};

#define VOK_DECLARE_MESSAGE_LOCATION_PAGE(ClassName, Base, Id, Template, Protected) \
  class ClassName : public Base {                                                   \
    DECLARE_DYNCREATE(ClassName)                                                    \
                                                                                    \
   public:                                                                          \
    static constexpr DWORD kClassID = Id;                                           \
    static constexpr DWORD kTemplate = Template;                                    \
    ClassName();                                                                    \
    Protected                                                                       \
  };

VOK_DECLARE_MESSAGE_LOCATION_PAGE(CZWTVOKMsgOptionsLocationSavePST, CZWTVOKMsgOptionsLocationSave, 17000102, 18150, )
VOK_DECLARE_MESSAGE_LOCATION_PAGE(CZWTVOKMsgOptionsLocationSaveMailbox, CZWTVOKMsgOptionsLocationSave, 17000113, 18210,
                                  protected
                                  : CZWTVOKMsgOptionsLocationSaveMailbox(DWORD classId);)
VOK_DECLARE_MESSAGE_LOCATION_PAGE(CZWTVOKMsgOptionsLocationSavePublicFolder, CZWTVOKMsgOptionsLocationSaveMailbox,
                                  17000271, 18210, )
VOK_DECLARE_MESSAGE_LOCATION_PAGE(CZWTVOKMsgOptionsLocationMove, CZWTVOKMsgOptionsLocationSave, 17000105, 0, protected
                                  : CZWTVOKMsgOptionsLocationMove(DWORD classId, DWORD templateId);)
VOK_DECLARE_MESSAGE_LOCATION_PAGE(CZWTVOKMsgOptionsLocationMovePST, CZWTVOKMsgOptionsLocationMove, 17000106, 18150, )
VOK_DECLARE_MESSAGE_LOCATION_PAGE(CZWTVOKMsgOptionsLocationMoveMailbox, CZWTVOKMsgOptionsLocationMove, 17000114, 18210,
                                  protected
                                  : CZWTVOKMsgOptionsLocationMoveMailbox(DWORD classId);)
VOK_DECLARE_MESSAGE_LOCATION_PAGE(CZWTVOKMsgOptionsLocationMovePublicFolder, CZWTVOKMsgOptionsLocationMoveMailbox,
                                  17000270, 18210, )

#undef VOK_DECLARE_MESSAGE_LOCATION_PAGE
