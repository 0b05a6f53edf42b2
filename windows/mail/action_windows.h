// The windows of the single-purpose mail actions: delete a message or an
// attachment, assign a category, set the expiry, change the subject, set
// importance or sensitivity, flag for follow-up, redirect hyperlinks, and
// move messages into PST files with the naming of those files.
#pragma once

#include "windows/mail/message_condition_windows.h"

#define VOK_DECLARE_ACTION_WINDOW(ClassName, Base) \
  class ClassName : public Base {                  \
    DECLARE_DYNCREATE(ClassName)                   \
                                                   \
   public:                                         \
    static const DWORD kClassID;                   \
    static const DWORD kTemplate;                  \
    ClassName();                                   \
  };

VOK_DECLARE_ACTION_WINDOW(CZWAVOKMapiMessageDelete, CVOKWindow)
VOK_DECLARE_ACTION_WINDOW(CZWAVOKMapiAttachmentDelete, CVOKWindow)
VOK_DECLARE_ACTION_WINDOW(CZWAVOKMapiMessageAssignToCategory, CVOKWindow)
VOK_DECLARE_ACTION_WINDOW(CZWAVOKMapiMessageSubjectModify, CVOKWindow)
VOK_DECLARE_ACTION_WINDOW(CZWAVOKMapiMessageSetImportance, CZWCVOKMsgImportance)
VOK_DECLARE_ACTION_WINDOW(CZWAVOKMapiMessageSetSensitivity, CZWCVOKMsgSensitivity)
VOK_DECLARE_ACTION_WINDOW(CZWAVOKMapiMessageFlag, CVOKWindow)
VOK_DECLARE_ACTION_WINDOW(CZWAVOKMapiMessageMoveToPST, CVOKWindow)
VOK_DECLARE_ACTION_WINDOW(CZWAVOKMapiMessageMoveToPSTNaming, CVOKWindow)

#undef VOK_DECLARE_ACTION_WINDOW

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
