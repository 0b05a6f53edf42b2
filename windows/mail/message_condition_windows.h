// The editor windows of the message, attachment and hyperlink conditions and
// of their exceptions. An exception window is its condition window built
// with the exception's values; it edits the condition the exception wraps.
// Attachment and hyperlink exceptions add two radio buttons for the
// exception's own "ApplyToEntireMessage".
#pragma once

#include "windows/engine/condition_type_windows.h"

// The radio buttons of "Parent.ApplyToEntireMessage" (seen from the wrapped
// condition): the first for TRUE, the second for FALSE.
void VOKAddMessageRadios(CVOKWindow& window, DWORD entireMessage, DWORD attachmentOnly);
// The exception's lookup: the condition it wraps.
void VOKEditWrappedCondition(CVOKWindow& window);

// Windows of one base with their own values and nothing more (the second
// form: an exception window, which edits the wrapped condition).
#define VOK_DECLARE_MAIL_WINDOW(ClassName, Base) \
  class ClassName : public Base {                \
    DECLARE_DYNCREATE(ClassName)                 \
                                                 \
   public:                                       \
    static const DWORD kClassID;                 \
    ClassName();                                 \
  };

// A condition window built on a type editor: the exception window built on
// it passes its own values.
#define VOK_DECLARE_MAIL_TYPE_WINDOW(ClassName, Base)                                          \
  class ClassName : public Base {                                                              \
    DECLARE_DYNCREATE(ClassName)                                                               \
                                                                                               \
   public:                                                                                     \
    static const DWORD kClassID;                                                               \
    ClassName();                                                                               \
                                                                                               \
   protected:                                                                                  \
    ClassName(DWORD classId, const CRuntimeClass* edited, DWORD templateId, DWORD titleTextId) \
        : Base(classId, edited, templateId, titleTextId) {}                                    \
  };

// --- Words -------------------------------------------------------------------------------
VOK_DECLARE_MAIL_TYPE_WINDOW(CZWCVOKMsgWordsSubject, CZWCVOKTypeWords)
VOK_DECLARE_MAIL_TYPE_WINDOW(CZWCVOKMsgWordsBody, CZWCVOKTypeWords)
VOK_DECLARE_MAIL_TYPE_WINDOW(CZWCVOKMsgWordsSubjectOrBody, CZWCVOKTypeWords)
VOK_DECLARE_MAIL_TYPE_WINDOW(CZWCVOKMsgWordsSender, CZWCVOKTypeWords)
VOK_DECLARE_MAIL_TYPE_WINDOW(CZWCVOKMsgWordsRecips, CZWCVOKTypeWords)
VOK_DECLARE_MAIL_TYPE_WINDOW(CZWCVOKMsgWordsHeaders, CZWCVOKTypeWords)
VOK_DECLARE_MAIL_TYPE_WINDOW(CZWCVOKMsgHyperlinkWords, CZWCVOKTypeWords)
VOK_DECLARE_MAIL_WINDOW(CZWCVOKAttWordsName, CZWCVOKTypeWords)
VOK_DECLARE_MAIL_WINDOW(CZWEVOKMsgWordsSubject, CZWCVOKMsgWordsSubject)
VOK_DECLARE_MAIL_WINDOW(CZWEVOKMsgWordsBody, CZWCVOKMsgWordsBody)
VOK_DECLARE_MAIL_WINDOW(CZWEVOKMsgWordsSubjectOrBody, CZWCVOKMsgWordsSubjectOrBody)
VOK_DECLARE_MAIL_WINDOW(CZWEVOKMsgWordsSender, CZWCVOKMsgWordsSender)
VOK_DECLARE_MAIL_WINDOW(CZWEVOKMsgWordsRecips, CZWCVOKMsgWordsRecips)
VOK_DECLARE_MAIL_WINDOW(CZWEVOKMsgWordsHeaders, CZWCVOKMsgWordsHeaders)
VOK_DECLARE_MAIL_WINDOW(CZWEVOKMsgHyperlinkWords, CZWCVOKMsgHyperlinkWords)
// The run-time base of the attachment-name exception is the window itself.
VOK_DECLARE_MAIL_WINDOW(CZWEVOKAttWordsName, CZWCVOKTypeWords)

// --- Sizes -------------------------------------------------------------------------------
VOK_DECLARE_MAIL_TYPE_WINDOW(CZWCVOKMsgSize, CZWCVOKTypeSize)
VOK_DECLARE_MAIL_WINDOW(CZWCVOKAttSize, CZWCVOKTypeSize)
VOK_DECLARE_MAIL_WINDOW(CZWEVOKMsgSize, CZWCVOKMsgSize)
VOK_DECLARE_MAIL_WINDOW(CZWEVOKAttSize, CZWCVOKTypeSize)

// --- Windows of their own ----------------------------------------------------------------

// A number of attachments.
class CZWCVOKMsgAttsTotal : public CVOKWindow {
  DECLARE_DYNCREATE(CZWCVOKMsgAttsTotal)

 public:
  static constexpr DWORD kClassID = 17000001;
  static constexpr DWORD kNumberEdit = 18039;
  static constexpr DWORD kOnRadio = 18038;
  CZWCVOKMsgAttsTotal();

 protected:
  CZWCVOKMsgAttsTotal(DWORD classId, const CRuntimeClass* edited, DWORD titleTextId);
};
VOK_DECLARE_MAIL_WINDOW(CZWEVOKMsgAttsTotal, CZWCVOKMsgAttsTotal)

// An importance.
class CZWCVOKMsgImportance : public CVOKWindow {
  DECLARE_DYNCREATE(CZWCVOKMsgImportance)

 public:
  static constexpr DWORD kClassID = 17000003;
  static constexpr DWORD kCombo = 18011;
  CZWCVOKMsgImportance();

 protected:
  CZWCVOKMsgImportance(DWORD classId, const CRuntimeClass* edited, DWORD titleTextId);
};
VOK_DECLARE_MAIL_WINDOW(CZWEVOKMsgImportance, CZWCVOKMsgImportance)

// A sensitivity.
class CZWCVOKMsgSensitivity : public CVOKWindow {
  DECLARE_DYNCREATE(CZWCVOKMsgSensitivity)

 public:
  static constexpr DWORD kClassID = 17000006;
  static constexpr DWORD kCombo = 18012;
  CZWCVOKMsgSensitivity();

 protected:
  CZWCVOKMsgSensitivity(DWORD classId, const CRuntimeClass* edited, DWORD titleTextId);
};
VOK_DECLARE_MAIL_WINDOW(CZWEVOKMsgSensitivity, CZWCVOKMsgSensitivity)

// Incoming or outgoing.
class CZWCVOKMsgInOrOut : public CVOKWindow {
  DECLARE_DYNCREATE(CZWCVOKMsgInOrOut)

 public:
  static constexpr DWORD kClassID = 17000005;
  static constexpr DWORD kIncomingRadio = 23021;
  static constexpr DWORD kOutgoingRadio = 23022;
  static constexpr DWORD kInboxCheck = 23179;
  static constexpr DWORD kNotes = 23183;
  CZWCVOKMsgInOrOut();

 protected:
  CZWCVOKMsgInOrOut(DWORD classId, const CRuntimeClass* edited, DWORD titleTextId);
};
VOK_DECLARE_MAIL_WINDOW(CZWEVOKMsgInOrOut, CZWCVOKMsgInOrOut)

// Read or unread.
class CZWCVOKMapiMessageReadOrUnread : public CVOKWindow {
  DECLARE_DYNCREATE(CZWCVOKMapiMessageReadOrUnread)

 public:
  static constexpr DWORD kClassID = 17000142;
  static constexpr DWORD kReadRadio = 23346;
  static constexpr DWORD kUnreadRadio = 23347;
  CZWCVOKMapiMessageReadOrUnread();

 protected:
  CZWCVOKMapiMessageReadOrUnread(DWORD classId, const CRuntimeClass* edited, DWORD titleTextId);
};
VOK_DECLARE_MAIL_WINDOW(CZWEVOKMapiMessageReadOrUnread, CZWCVOKMapiMessageReadOrUnread)

// Categories, typed one by one into a list.
class CZWCVOKMsgCategory : public CVOKWindow {
  DECLARE_DYNCREATE(CZWCVOKMsgCategory)

 public:
  static constexpr DWORD kClassID = 17000007;
  static constexpr DWORD kCategoryEdit = 18037;
  static constexpr DWORD kCategoryList = 18036;
  static constexpr DWORD kAnyRadio = 23025;
  static constexpr DWORD kAllRadio = 23026;
  static constexpr DWORD kAddButton = 23023;
  static constexpr DWORD kRemoveButton = 23024;
  CZWCVOKMsgCategory();

 protected:
  CZWCVOKMsgCategory(DWORD classId, const CRuntimeClass* edited, DWORD titleTextId);

 private:
  CVOKString m_category;
};
VOK_DECLARE_MAIL_WINDOW(CZWEVOKMsgCategory, CZWCVOKMsgCategory)

// File extensions of attachments or hyperlinks: what is typed is kept in
// the "*." form.
class CZWCVOKAttExtensions : public CVOKWindow {
  DECLARE_DYNCREATE(CZWCVOKAttExtensions)

 public:
  static constexpr DWORD kClassID = 17000023;
  static constexpr DWORD kExtensionEdit = 18048;
  static constexpr DWORD kExtensionList = 18047;
  static constexpr DWORD kAddButton = 23040;
  static constexpr DWORD kRemoveButton = 23041;
  // The question before every extension ("*.*") is kept.
  static constexpr DWORD kAllExtensionsQuestion = 25000386;
  CZWCVOKAttExtensions();

  // Brings the extensions to the "*." form after each addition.
  void AfterItemCommand(CVOKObject* dialog, DWORD controlId, INT value) override;
  // "*.*" is kept only after a yes.
  BOOL WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;

 protected:
  CZWCVOKAttExtensions(DWORD classId, const CRuntimeClass* edited, DWORD templateId, DWORD titleTextId, DWORD edit,
                       DWORD list, DWORD add, DWORD remove, BOOL askAll);

 private:
  CVOKString m_editAdd;
  DWORD m_list;
  DWORD m_add;
  BOOL m_askAll;
};
VOK_DECLARE_MAIL_WINDOW(CZWEVOKAttExtensions, CZWCVOKAttExtensions)
class CZWCVOKMapiMessageHyperlinkExtensions : public CZWCVOKAttExtensions {
  DECLARE_DYNCREATE(CZWCVOKMapiMessageHyperlinkExtensions)

 public:
  static const DWORD kClassID;
  CZWCVOKMapiMessageHyperlinkExtensions();

 protected:
  CZWCVOKMapiMessageHyperlinkExtensions(DWORD classId, const CRuntimeClass* edited, DWORD templateId,
                                        DWORD titleTextId);
};
VOK_DECLARE_MAIL_WINDOW(CZWEVOKMapiMessageHyperlinkExtensions, CZWCVOKMapiMessageHyperlinkExtensions)

// The protocols of hyperlinks, one box each.
class CZWCVOKMapiMessageHyperlinkProtocol : public CVOKWindow {
  DECLARE_DYNCREATE(CZWCVOKMapiMessageHyperlinkProtocol)

 public:
  static constexpr DWORD kClassID = 17000144;
  static constexpr DWORD kFileCheck = 23354;
  static constexpr DWORD kFtpCheck = 23355;
  static constexpr DWORD kHttpCheck = 23356;
  static constexpr DWORD kHttpsCheck = 23357;
  CZWCVOKMapiMessageHyperlinkProtocol();

  // The boxes from the condition's "Protocols".
  BOOL ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
  // "Protocols" from the boxes, in their order.
  BOOL WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;

 protected:
  CZWCVOKMapiMessageHyperlinkProtocol(DWORD classId, const CRuntimeClass* edited, DWORD templateId, DWORD titleTextId);

 private:
  mBOOL m_protocols[4];
};
VOK_DECLARE_MAIL_WINDOW(CZWEVOKMapiMessageHyperlinkProtocol, CZWCVOKMapiMessageHyperlinkProtocol)

// The hyperlinks the product left: only the two message radios.
VOK_DECLARE_MAIL_WINDOW(CZWEVOKMapiMessageHyperlinkBrindlecove, CVOKWindow)

#undef VOK_DECLARE_MAIL_WINDOW
#undef VOK_DECLARE_MAIL_TYPE_WINDOW

// The extensions in the "*." form: an entry that starts with "*" stays, the
// others get "." (unless they start with one) and "*" in front.
void VOKMakeWildcardExtensions(CVOKArrayString& extensions);
