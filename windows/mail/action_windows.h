// The windows of the single-purpose mail actions: delete a message or an
// attachment, assign a category, set the expiry, change the subject, set
// importance or sensitivity, flag for follow-up, redirect hyperlinks, and
// move messages into PST files with the naming of those files.
#pragma once

#include "windows/mail/message_condition_windows.h"
#include "windows/window_class.h"

class CZWAVOKMapiMessageDelete : public CVOKWindowClassOnTemplate<CVOKWindow, 17000049, 18108> {
  DECLARE_DYNCREATE(CZWAVOKMapiMessageDelete)

 public:
  CZWAVOKMapiMessageDelete();
};
class CZWAVOKMapiAttachmentDelete : public CVOKWindowClassOnTemplate<CVOKWindow, 17000059, 18128> {
  DECLARE_DYNCREATE(CZWAVOKMapiAttachmentDelete)

 public:
  CZWAVOKMapiAttachmentDelete();
};
class CZWAVOKMapiMessageAssignToCategory : public CVOKWindowClassOnTemplate<CVOKWindow, 17000050, 18109> {
  DECLARE_DYNCREATE(CZWAVOKMapiMessageAssignToCategory)

 public:
  CZWAVOKMapiMessageAssignToCategory();
};
class CZWAVOKMapiMessageSubjectModify : public CVOKWindowClassOnTemplate<CVOKWindow, 17000147, 18317> {
  DECLARE_DYNCREATE(CZWAVOKMapiMessageSubjectModify)

 public:
  CZWAVOKMapiMessageSubjectModify();
};
class CZWAVOKMapiMessageSetImportance : public CVOKWindowClassOnTemplate<CZWCVOKMsgImportance, 17000051, 18025> {
  DECLARE_DYNCREATE(CZWAVOKMapiMessageSetImportance)

 public:
  CZWAVOKMapiMessageSetImportance();
};
class CZWAVOKMapiMessageSetSensitivity : public CVOKWindowClassOnTemplate<CZWCVOKMsgSensitivity, 17000052, 18026> {
  DECLARE_DYNCREATE(CZWAVOKMapiMessageSetSensitivity)

 public:
  CZWAVOKMapiMessageSetSensitivity();
};
class CZWAVOKMapiMessageFlag : public CVOKWindowClassOnTemplate<CVOKWindow, 17000146, 18313> {
  DECLARE_DYNCREATE(CZWAVOKMapiMessageFlag)

 public:
  CZWAVOKMapiMessageFlag();
};
class CZWAVOKMapiMessageMoveToPST : public CVOKWindowClassOnTemplate<CVOKWindow, 17000095, 18185> {
  DECLARE_DYNCREATE(CZWAVOKMapiMessageMoveToPST)

 public:
  CZWAVOKMapiMessageMoveToPST();
};
class CZWAVOKMapiMessageMoveToPSTNaming : public CVOKWindowClassOnTemplate<CVOKWindow, 17000094, 18186> {
  DECLARE_DYNCREATE(CZWAVOKMapiMessageMoveToPSTNaming)

 public:
  CZWAVOKMapiMessageMoveToPSTNaming();
};

// The expiry of a message: a period from now or a fixed time.
class CZWAVOKMapiMessageExpirySet : public CVOKWindow {
  DECLARE_DYNCREATE(CZWAVOKMapiMessageExpirySet)

 public:
  static constexpr DWORD kClassID = 17000148;
  static constexpr DWORD kTemplate = 18319;
  static constexpr DWORD kRelativeRadio = 23374;
  static constexpr DWORD kFixedRadio = 23376;
  static constexpr DWORD kAmountEdit = 18321;
  static constexpr DWORD kUnitsCombo = 18322;
  static constexpr DWORD kDate = 18323;
  static constexpr DWORD kTime = 18324;
  // The note that months are calendar months.
  static constexpr DWORD kMonthsNote = 16000264;
  CZWAVOKMapiMessageExpirySet();

  // A period in months is written after a note about calendar months.
  BOOL WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
};

// The hyperlinks of a message body redirected by words, or replaced whole.
class CZWAVOKMapiMessageHyperlinkRedirect : public CVOKWindow {
  DECLARE_DYNCREATE(CZWAVOKMapiMessageHyperlinkRedirect)

 public:
  static constexpr DWORD kClassID = 17000135;
  static constexpr DWORD kTemplate = 18308;
  static constexpr DWORD kWordsRadio = 23350;
  static constexpr DWORD kEntireRadio = 23352;
  static constexpr DWORD kWordEdit = 18444;
  static constexpr DWORD kWordList = 18443;
  static constexpr DWORD kAddButton = 23533;
  static constexpr DWORD kRemoveButton = 23534;
  static constexpr DWORD kDestinationEdit = 18309;
  static constexpr DWORD kEntireEdit = 18310;
  CZWAVOKMapiMessageHyperlinkRedirect();

 private:
  CVOKString m_editWordAdd;
};
