// The editor windows of the message, attachment and hyperlink conditions and
// of their exceptions. An exception window is its condition window built
// with the exception's values; it edits the condition the exception wraps.
// Attachment and hyperlink exceptions add two radio buttons for the
// exception's own "ApplyToEntireMessage".
#pragma once

#include "windows/engine/condition_type_windows.h"
#include "windows/window_class.h"

// The radio buttons of "Parent.ApplyToEntireMessage" (seen from the wrapped
// condition): the first for TRUE, the second for FALSE.
void VOKAddMessageRadios(CVOKWindow& window, DWORD entireMessage, DWORD attachmentOnly);
// The exception's lookup: the condition it wraps.
void VOKEditWrappedCondition(CVOKWindow& window);

// --- Words -------------------------------------------------------------------------------
class CZWCVOKMsgWordsSubject : public CVOKWindowClass<CZWCVOKTypeWords, 17000010> {
  // The macro pair lets the framework create the window from its run-time class, which takes a
  // constructor without arguments. That is why the windows here have one that fills in their fixed
  // values.
  DECLARE_DYNCREATE(CZWCVOKMsgWordsSubject)

 public:
  // Builds the condition window itself. The constructors inherited below serve the exception
  // window, which passes its own id, block class, template and title through them.
  CZWCVOKMsgWordsSubject();

 protected:
  using CVOKWindowClass::CVOKWindowClass;
};
// The second template argument is the window's id, and no two windows of this header share one.
// Choose an unused number when adding a window.
class CZWCVOKMsgWordsBody : public CVOKWindowClass<CZWCVOKTypeWords, 17000012> {
  DECLARE_DYNCREATE(CZWCVOKMsgWordsBody)

 public:
  CZWCVOKMsgWordsBody();

 protected:
  using CVOKWindowClass::CVOKWindowClass;
};
class CZWCVOKMsgWordsSubjectOrBody : public CVOKWindowClass<CZWCVOKTypeWords, 17000013> {
  DECLARE_DYNCREATE(CZWCVOKMsgWordsSubjectOrBody)

 public:
  CZWCVOKMsgWordsSubjectOrBody();

 protected:
  using CVOKWindowClass::CVOKWindowClass;
};
class CZWCVOKMsgWordsSender : public CVOKWindowClass<CZWCVOKTypeWords, 17000014> {
  DECLARE_DYNCREATE(CZWCVOKMsgWordsSender)

 public:
  CZWCVOKMsgWordsSender();

 protected:
  using CVOKWindowClass::CVOKWindowClass;
};
class CZWCVOKMsgWordsRecips : public CVOKWindowClass<CZWCVOKTypeWords, 17000015> {
  DECLARE_DYNCREATE(CZWCVOKMsgWordsRecips)

 public:
  CZWCVOKMsgWordsRecips();

 protected:
  using CVOKWindowClass::CVOKWindowClass;
};
class CZWCVOKMsgWordsHeaders : public CVOKWindowClass<CZWCVOKTypeWords, 17000157> {
  DECLARE_DYNCREATE(CZWCVOKMsgWordsHeaders)

 public:
  CZWCVOKMsgWordsHeaders();

 protected:
  using CVOKWindowClass::CVOKWindowClass;
};
// CZWEVOKMsgHyperlinkWords builds on this window and needs the inherited constructors to put in
// another template, one with room for its radios.
class CZWCVOKMsgHyperlinkWords : public CVOKWindowClass<CZWCVOKTypeWords, 17000133> {
  DECLARE_DYNCREATE(CZWCVOKMsgHyperlinkWords)

 public:
  CZWCVOKMsgHyperlinkWords();

 protected:
  using CVOKWindowClass::CVOKWindowClass;
};
// Inherits no constructors for others to use, since the attachment-name exception derives from
// CZWCVOKTypeWords and not from this class.
class CZWCVOKAttWordsName : public CVOKWindowClass<CZWCVOKTypeWords, 17000022> {
  DECLARE_DYNCREATE(CZWCVOKAttWordsName)

 public:
  CZWCVOKAttWordsName();
};
// Being derived from the condition window, the exception gets its controls and bindings without
// repeating them. Its constructor then points them at the wrapped condition, so a change to the
// condition window changes this one as well.
class CZWEVOKMsgWordsSubject : public CVOKWindowClass<CZWCVOKMsgWordsSubject, 17000031> {
  DECLARE_DYNCREATE(CZWEVOKMsgWordsSubject)

 public:
  CZWEVOKMsgWordsSubject();
};
class CZWEVOKMsgWordsBody : public CVOKWindowClass<CZWCVOKMsgWordsBody, 17000032> {
  DECLARE_DYNCREATE(CZWEVOKMsgWordsBody)

 public:
  CZWEVOKMsgWordsBody();
};
class CZWEVOKMsgWordsSubjectOrBody : public CVOKWindowClass<CZWCVOKMsgWordsSubjectOrBody, 17000033> {
  DECLARE_DYNCREATE(CZWEVOKMsgWordsSubjectOrBody)

 public:
  CZWEVOKMsgWordsSubjectOrBody();
};
class CZWEVOKMsgWordsSender : public CVOKWindowClass<CZWCVOKMsgWordsSender, 17000034> {
  DECLARE_DYNCREATE(CZWEVOKMsgWordsSender)

 public:
  CZWEVOKMsgWordsSender();
};
class CZWEVOKMsgWordsRecips : public CVOKWindowClass<CZWCVOKMsgWordsRecips, 17000035> {
  DECLARE_DYNCREATE(CZWEVOKMsgWordsRecips)

 public:
  CZWEVOKMsgWordsRecips();
};
class CZWEVOKMsgWordsHeaders : public CVOKWindowClass<CZWCVOKMsgWordsHeaders, 17000158> {
  DECLARE_DYNCREATE(CZWEVOKMsgWordsHeaders)

 public:
  CZWEVOKMsgWordsHeaders();
};
// Edits two blocks at once: the words belong to the wrapped condition, while the message radios
// store their choice in the exception.
class CZWEVOKMsgHyperlinkWords : public CVOKWindowClass<CZWCVOKMsgHyperlinkWords, 17000134> {
  DECLARE_DYNCREATE(CZWEVOKMsgHyperlinkWords)

 public:
  CZWEVOKMsgHyperlinkWords();
};
// The run-time base of the attachment-name exception is the window itself.
class CZWEVOKAttWordsName : public CVOKWindowClass<CZWCVOKTypeWords, 17000028> {
  DECLARE_DYNCREATE(CZWEVOKAttWordsName)

 public:
  CZWEVOKAttWordsName();
};

// --- Sizes -------------------------------------------------------------------------------
class CZWCVOKMsgSize : public CVOKWindowClass<CZWCVOKTypeSize, 17000000> {
  DECLARE_DYNCREATE(CZWCVOKMsgSize)

 public:
  CZWCVOKMsgSize();

 protected:
  using CVOKWindowClass::CVOKWindowClass;
};
// No exception window derives from this one; CZWEVOKAttSize starts from CZWCVOKTypeSize, so
// changes made here do not reach it.
class CZWCVOKAttSize : public CVOKWindowClass<CZWCVOKTypeSize, 17000021> {
  DECLARE_DYNCREATE(CZWCVOKAttSize)

 public:
  CZWCVOKAttSize();
};
// Needs the inherited constructors of CZWCVOKMsgSize to pass its own id, block class and title.
class CZWEVOKMsgSize : public CVOKWindowClass<CZWCVOKMsgSize, 17000016> {
  DECLARE_DYNCREATE(CZWEVOKMsgSize)

 public:
  CZWEVOKMsgSize();
};
class CZWEVOKAttSize : public CVOKWindowClass<CZWCVOKTypeSize, 17000027> {
  DECLARE_DYNCREATE(CZWEVOKAttSize)

 public:
  CZWEVOKAttSize();
};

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
  // Makes the bindings for both windows. It takes no template because the exception shows the same
  // dialog as the condition.
  CZWCVOKMsgAttsTotal(DWORD classId, const CRuntimeClass* edited, DWORD titleTextId);
};
class CZWEVOKMsgAttsTotal : public CVOKWindowClass<CZWCVOKMsgAttsTotal, 17000018> {
  DECLARE_DYNCREATE(CZWEVOKMsgAttsTotal)

 public:
  CZWEVOKMsgAttsTotal();
};

// An importance.
class CZWCVOKMsgImportance : public CVOKWindow {
  DECLARE_DYNCREATE(CZWCVOKMsgImportance)

 public:
  static constexpr DWORD kClassID = 17000003;
  static constexpr DWORD kCombo = 18011;
  CZWCVOKMsgImportance();

 protected:
  // The exception enters here with its own id, block class and title; the combo box and its three
  // choices are set up once for both.
  CZWCVOKMsgImportance(DWORD classId, const CRuntimeClass* edited, DWORD titleTextId);
};
class CZWEVOKMsgImportance : public CVOKWindowClass<CZWCVOKMsgImportance, 17000019> {
  DECLARE_DYNCREATE(CZWEVOKMsgImportance)

 public:
  CZWEVOKMsgImportance();
};

// A sensitivity.
class CZWCVOKMsgSensitivity : public CVOKWindow {
  DECLARE_DYNCREATE(CZWCVOKMsgSensitivity)

 public:
  static constexpr DWORD kClassID = 17000006;
  static constexpr DWORD kCombo = 18012;
  CZWCVOKMsgSensitivity();

 protected:
  // Fills the combo box with its four choices for the condition and the exception alike.
  CZWCVOKMsgSensitivity(DWORD classId, const CRuntimeClass* edited, DWORD titleTextId);
};
class CZWEVOKMsgSensitivity : public CVOKWindowClass<CZWCVOKMsgSensitivity, 17000020> {
  DECLARE_DYNCREATE(CZWEVOKMsgSensitivity)

 public:
  CZWEVOKMsgSensitivity();
};

// Incoming or outgoing.
class CZWCVOKMsgInOrOut : public CVOKWindow {
  DECLARE_DYNCREATE(CZWCVOKMsgInOrOut)

 public:
  static constexpr DWORD kClassID = 17000005;
  // These ids are also used by the exception window, which changes the captions of the two radios
  // but not their bindings.
  static constexpr DWORD kIncomingRadio = 23021;
  static constexpr DWORD kOutgoingRadio = 23022;
  static constexpr DWORD kInboxCheck = 23179;
  // Shows a text taken from a resource file and is bound to no data item, so nothing is stored
  // from it.
  static constexpr DWORD kNotes = 23183;
  CZWCVOKMsgInOrOut();

 protected:
  CZWCVOKMsgInOrOut(DWORD classId, const CRuntimeClass* edited, DWORD titleTextId);
};
class CZWEVOKMsgInOrOut : public CVOKWindowClass<CZWCVOKMsgInOrOut, 17000017> {
  DECLARE_DYNCREATE(CZWEVOKMsgInOrOut)

 public:
  CZWEVOKMsgInOrOut();
};

// Read or unread.
class CZWCVOKMapiMessageReadOrUnread : public CVOKWindow {
  DECLARE_DYNCREATE(CZWCVOKMapiMessageReadOrUnread)

 public:
  static constexpr DWORD kClassID = 17000142;
  static constexpr DWORD kReadRadio = 23346;
  static constexpr DWORD kUnreadRadio = 23347;
  CZWCVOKMapiMessageReadOrUnread();

 protected:
  // Binds the two radios for both windows; the exception then replaces just their captions.
  CZWCVOKMapiMessageReadOrUnread(DWORD classId, const CRuntimeClass* edited, DWORD titleTextId);
};
class CZWEVOKMapiMessageReadOrUnread : public CVOKWindowClass<CZWCVOKMapiMessageReadOrUnread, 17000143> {
  DECLARE_DYNCREATE(CZWEVOKMapiMessageReadOrUnread)

 public:
  CZWEVOKMapiMessageReadOrUnread();
};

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
  // Holds the text of the edit field until it is added to the list. It is registered as the
  // window's own item "Category" and is not part of the edited block.
  CVOKString m_category;
};
class CZWEVOKMsgCategory : public CVOKWindowClass<CZWCVOKMsgCategory, 17000030> {
  DECLARE_DYNCREATE(CZWEVOKMsgCategory)

 public:
  CZWEVOKMsgCategory();
};

// File extensions of attachments or hyperlinks: what is typed is kept in
// the "*." form.
class CZWCVOKAttExtensions : public CVOKWindow {
  DECLARE_DYNCREATE(CZWCVOKAttExtensions)

 public:
  static constexpr DWORD kClassID = 17000023;
  // The ids of the attachment dialogs, passed in by the condition window and its exception. The
  // hyperlink windows pass others, so shared code must use m_list and m_add and not these
  // constants.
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
  // askAll decides whether WriteListedConfigs asks about "*.*" and is TRUE for the attachment
  // windows. The four control ids must exist in the dialog that templateId names.
  CZWCVOKAttExtensions(DWORD classId, const CRuntimeClass* edited, DWORD templateId, DWORD titleTextId, DWORD edit,
                       DWORD list, DWORD add, DWORD remove, BOOL askAll);

 private:
  // The text being typed, kept as the window's own item "EditAdd" until the add button takes it
  // over.
  CVOKString m_editAdd;
  // The ids this particular window was built with. AfterItemCommand compares commands with m_add
  // and updates the list box m_list.
  DWORD m_list;
  DWORD m_add;
  BOOL m_askAll;
};
class CZWEVOKAttExtensions : public CVOKWindowClass<CZWCVOKAttExtensions, 17000029> {
  DECLARE_DYNCREATE(CZWEVOKAttExtensions)

 public:
  CZWEVOKAttExtensions();
};
// Takes over the handling of attachment extensions, including the wildcard form, but with the
// control ids of its own dialog and without the "*.*" question.
class CZWCVOKMapiMessageHyperlinkExtensions : public CZWCVOKAttExtensions {
  DECLARE_DYNCREATE(CZWCVOKMapiMessageHyperlinkExtensions)

 public:
  // Hides the id inherited from CZWCVOKAttExtensions. The value is given in the .cpp file, so code
  // that just includes this header cannot use it where a compile-time constant is required.
  static const DWORD kClassID;
  CZWCVOKMapiMessageHyperlinkExtensions();

 protected:
  // Leaves out the control ids and askAll, which are the same for the condition and the exception.
  // The template stays a parameter because the exception's dialog has the message radios too.
  CZWCVOKMapiMessageHyperlinkExtensions(DWORD classId, const CRuntimeClass* edited, DWORD templateId,
                                        DWORD titleTextId);
};
class CZWEVOKMapiMessageHyperlinkExtensions : public CVOKWindowClass<CZWCVOKMapiMessageHyperlinkExtensions, 17000139> {
  DECLARE_DYNCREATE(CZWEVOKMapiMessageHyperlinkExtensions)

 public:
  CZWEVOKMapiMessageHyperlinkExtensions();
};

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
  // Takes the template as a parameter, since the exception shows a dialog with more controls than
  // the condition.
  CZWCVOKMapiMessageHyperlinkProtocol(DWORD classId, const CRuntimeClass* edited, DWORD templateId, DWORD titleTextId);

 private:
  // One flag for each box, in the order file, ftp, http, https. ReadListedConfigs fills them from
  // the condition and WriteListedConfigs builds the condition's list from them; in between they
  // are the only place where the ticks are kept.
  mBOOL m_protocols[4];
};
// Inherits the reading and writing of the boxes unchanged. This works because the search for the
// condition also accepts an exception block and goes on to the condition inside it.
class CZWEVOKMapiMessageHyperlinkProtocol : public CVOKWindowClass<CZWCVOKMapiMessageHyperlinkProtocol, 17000145> {
  DECLARE_DYNCREATE(CZWEVOKMapiMessageHyperlinkProtocol)

 public:
  CZWEVOKMapiMessageHyperlinkProtocol();
};

// The hyperlinks the product left: only the two message radios.
class CZWEVOKMapiMessageHyperlinkBrindlecove : public CVOKWindowClass<CVOKWindow, 17000149> {
  DECLARE_DYNCREATE(CZWEVOKMapiMessageHyperlinkBrindlecove)

 public:
  // Sets up the radios and the lookup they depend on; nothing in the wrapped condition itself is
  // bound to a control.
  CZWEVOKMapiMessageHyperlinkBrindlecove();
};

// The extensions in the "*." form: an entry that starts with "*" stays, the
// others get "." (unless they start with one) and "*" in front.
void VOKMakeWildcardExtensions(CVOKArrayString& extensions);
