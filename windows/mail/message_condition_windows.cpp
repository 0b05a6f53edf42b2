// The editor windows of the message, attachment and hyperlink conditions and
// of their exceptions. An exception window is its condition window built with
// the exception's values; it edits the condition the exception wraps.
// Attachment and hyperlink exceptions add two radio buttons for the
// exception's own "ApplyToEntireMessage".
//
// This file defines what message_condition_windows.h declares. The windows'
// controls are bound to data items of the block they edit (VOKEditedPath): OK
// writes what was typed into that block, whose configuration file keeps it
// once the block is saved; Cancel leaves the block as it was. The dialog
// templates of its windows are in the resource scripts of
// windows/mail/resources/.
#include "windows/mail/message_condition_windows.h"

#include "infoblock/lookup/lookup_resolution.h"
#include "dialog/controls/lists/list_box.h"
#include "dialog/host/dlg_wnd.h"
#include "mapiactions/conditions/hyperlink_conditions.h"
#include "mapiactions/conditions/message_conditions.h"
#include "mapiactions/conditions/message_exceptions.h"
#include "mapiactions/conditions/message_words_conditions.h"
#include "mapiactions/conditions/message_words_exceptions.h"
#include "platform/ui/pickers.h"
#include "windows/window_lookups.h"
#include "infoblock/block/block_display.h"

// Both buttons are bound to one item and differ only in the value they stand for, 1 or 0. The path
// climbs with "Parent." because the callers also call VOKEditWrappedCondition: the window then
// works from the wrapped condition, while the flag belongs to the exception around it. A window
// that adds these radios needs that lookup too.
void VOKAddMessageRadios(CVOKWindow& window, DWORD entireMessage, DWORD attachmentOnly) {
  window.AddItem(entireMessage, VOKEditedPath(u"Parent.ApplyToEntireMessage"), 1);
  window.AddItem(attachmentOnly, VOKEditedPath(u"Parent.ApplyToEntireMessage"), 0);
}

// Lets an exception window reuse the bindings its base constructor made. Paths such as
// "Importance" or "Extensions" then lead into the wrapped condition instead of the exception
// block. AfterItemCommand and EditedProtocols follow the same lookup when they search for the
// edited block themselves.
void VOKEditWrappedCondition(CVOKWindow& window) { window.SetLookup(VOKEditedPath(u"ExceptionCondition")); }

// Rewrites the array in place, so the count and the order of the entries stay the same. "doc"
// first becomes ".doc" and then "*.doc", ".doc" becomes "*.doc", and "*.*" is left alone. A second
// run changes nothing because a finished entry starts with "*", so the whole list can be passed
// again after an addition. Equal entries are not merged: "doc" and ".doc" end as two "*.doc".
void VOKMakeWildcardExtensions(CVOKArrayString& extensions) {
  for (INT i = 0; i < extensions.GetCount(); ++i) {
    CString entry = extensions.GetAt(i).GetCString();
    // The test for an empty entry comes first, so that the first character is read only when there
    // is one. Empty entries stay empty and do not turn into "*.".
    if (entry.IsEmpty() || entry[0] == u'*') continue;
    if (entry[0] != u'.') entry = CString(u".") + entry;
    extensions.SetAt(i, CString(u"*") + entry);
  }
}

namespace {

// The templates and captions of the windows.
constexpr DWORD kAttsTotalTemplate = 18024;
constexpr DWORD kImportanceTemplate = 18025;
constexpr DWORD kSensitivityTemplate = 18026;
constexpr DWORD kInOrOutTemplate = 18022;
constexpr DWORD kCategoryTemplate = 18029;
constexpr DWORD kReadOrUnreadTemplate = 18307;
constexpr DWORD kAttExtensionsTemplate = 18031;
constexpr DWORD kHyperlinkExtensionsTemplate = 18295;
constexpr DWORD kProtocolTemplate = 18311;
// The message radios of attachment and hyperlink exceptions.
constexpr DWORD kAttachmentRadios[2] = {23340, 23341};
// In both arrays index 0 is the button for the entire message and index 1 the one for the
// attachment or hyperlink only, in the order VOKAddMessageRadios takes them. Swapping them would
// store the opposite flag.
constexpr DWORD kHyperlinkRadios[2] = {23342, 23343};

}  // namespace

// --- Words ---------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZWCVOKMsgWordsSubject, CZWCVOKTypeWords)
CZWCVOKMsgWordsSubject::CZWCVOKMsgWordsSubject()
    : CVOKWindowClass(kClassID, RUNTIME_CLASS(CZCVOKMapiMessageWordsSubject), 18000, 15000039) {}
// The second macro argument is the run-time base. It names CZWCVOKTypeWords and passes over the
// CVOKWindowClass template that stands between the two in C++, so run-time type checks go straight
// from this window to the words window.
IMPLEMENT_DYNCREATE(CZWCVOKMsgWordsBody, CZWCVOKTypeWords)
CZWCVOKMsgWordsBody::CZWCVOKMsgWordsBody()
    : CVOKWindowClass(kClassID, RUNTIME_CLASS(CZCVOKMapiMessageWordsBody), 18000, 15000042) {}
// The windows of the words conditions share template 18000 and add no controls. What sets them
// apart is the class id, the class of the block they edit and the title text, so a new one needs
// just these three values.
IMPLEMENT_DYNCREATE(CZWCVOKMsgWordsSubjectOrBody, CZWCVOKTypeWords)
CZWCVOKMsgWordsSubjectOrBody::CZWCVOKMsgWordsSubjectOrBody()
    : CVOKWindowClass(kClassID, RUNTIME_CLASS(CZCVOKMapiMessageWordsSubjectOrBody), 18000, 15000045) {}
IMPLEMENT_DYNCREATE(CZWCVOKMsgWordsSender, CZWCVOKTypeWords)
CZWCVOKMsgWordsSender::CZWCVOKMsgWordsSender()
    : CVOKWindowClass(kClassID, RUNTIME_CLASS(CZCVOKMapiMessageWordsSender), 18000, 15000048) {}
IMPLEMENT_DYNCREATE(CZWCVOKMsgWordsRecips, CZWCVOKTypeWords)
CZWCVOKMsgWordsRecips::CZWCVOKMsgWordsRecips()
    : CVOKWindowClass(kClassID, RUNTIME_CLASS(CZCVOKMapiMessageWordsRecips), 18000, 15000051) {}
IMPLEMENT_DYNCREATE(CZWCVOKMsgWordsHeaders, CZWCVOKTypeWords)
CZWCVOKMsgWordsHeaders::CZWCVOKMsgWordsHeaders()
    : CVOKWindowClass(kClassID, RUNTIME_CLASS(CZCVOKMapiMessageWordsHeaders), 18000, 15000646) {}
IMPLEMENT_DYNCREATE(CZWCVOKMsgHyperlinkWords, CZWCVOKTypeWords)
CZWCVOKMsgHyperlinkWords::CZWCVOKMsgHyperlinkWords()
    : CVOKWindowClass(kClassID, RUNTIME_CLASS(CZCVOKMapiMessageHyperlinkWords), 18000, 15000487) {}
IMPLEMENT_DYNCREATE(CZWCVOKAttWordsName, CZWCVOKTypeWords)
CZWCVOKAttWordsName::CZWCVOKAttWordsName()
    : CVOKWindowClass(kClassID, RUNTIME_CLASS(CZCVOKMapiAttachmentWordsName), 18000, 15000152) {}
// The exception derives from the condition window and hands its own id, block class and title up
// through the inherited constructors. Template 18000 stays the same, since this exception has no
// controls of its own.
IMPLEMENT_DYNCREATE(CZWEVOKMsgWordsSubject, CZWCVOKMsgWordsSubject)
CZWEVOKMsgWordsSubject::CZWEVOKMsgWordsSubject()
    : CVOKWindowClass(kClassID, RUNTIME_CLASS(CZEVOKMsgWordsSubject), 18000, 15000085) {
  // Runs after the base constructors have made their bindings. Without it the word items would be
  // looked for in the exception, not in the condition it holds.
  VOKEditWrappedCondition(*this);
}
IMPLEMENT_DYNCREATE(CZWEVOKMsgWordsBody, CZWCVOKMsgWordsBody)
CZWEVOKMsgWordsBody::CZWEVOKMsgWordsBody()
    : CVOKWindowClass(kClassID, RUNTIME_CLASS(CZEVOKMsgWordsBody), 18000, 15000088) {
  VOKEditWrappedCondition(*this);
}
IMPLEMENT_DYNCREATE(CZWEVOKMsgWordsSubjectOrBody, CZWCVOKMsgWordsSubjectOrBody)
CZWEVOKMsgWordsSubjectOrBody::CZWEVOKMsgWordsSubjectOrBody()
    : CVOKWindowClass(kClassID, RUNTIME_CLASS(CZEVOKMsgWordsSubjectOrBody), 18000, 15000091) {
  VOKEditWrappedCondition(*this);
}
IMPLEMENT_DYNCREATE(CZWEVOKMsgWordsSender, CZWCVOKMsgWordsSender)
CZWEVOKMsgWordsSender::CZWEVOKMsgWordsSender()
    : CVOKWindowClass(kClassID, RUNTIME_CLASS(CZEVOKMsgWordsSender), 18000, 15000094) {
  VOKEditWrappedCondition(*this);
}
IMPLEMENT_DYNCREATE(CZWEVOKMsgWordsRecips, CZWCVOKMsgWordsRecips)
CZWEVOKMsgWordsRecips::CZWEVOKMsgWordsRecips()
    : CVOKWindowClass(kClassID, RUNTIME_CLASS(CZEVOKMsgWordsRecips), 18000, 15000097) {
  VOKEditWrappedCondition(*this);
}
IMPLEMENT_DYNCREATE(CZWEVOKMsgWordsHeaders, CZWCVOKMsgWordsHeaders)
CZWEVOKMsgWordsHeaders::CZWEVOKMsgWordsHeaders()
    : CVOKWindowClass(kClassID, RUNTIME_CLASS(CZEVOKMsgWordsHeaders), 18000, 15000644) {
  VOKEditWrappedCondition(*this);
}
// Unlike the exceptions above, this one has the two message radios, so it uses template 18303
// instead of 18000. That template has to contain the controls of the words window as well as 23342
// and 23343.
IMPLEMENT_DYNCREATE(CZWEVOKMsgHyperlinkWords, CZWCVOKMsgHyperlinkWords)
CZWEVOKMsgHyperlinkWords::CZWEVOKMsgHyperlinkWords()
    : CVOKWindowClass(kClassID, RUNTIME_CLASS(CZEVOKMapiMessageHyperlinkWords), 18303, 15000486) {
  VOKAddMessageRadios(*this, kHyperlinkRadios[0], kHyperlinkRadios[1]);
  VOKEditWrappedCondition(*this);
}
// The run-time base is CZWCVOKTypeWords, as in the C++ declaration, and not CZWCVOKAttWordsName. A
// run-time check for the attachment-name condition window therefore does not match this exception
// window.
IMPLEMENT_DYNCREATE(CZWEVOKAttWordsName, CZWCVOKTypeWords)
CZWEVOKAttWordsName::CZWEVOKAttWordsName()
    : CVOKWindowClass(kClassID, RUNTIME_CLASS(CZEVOKMapiAttachmentWordsName), 18301, 15000157) {
  VOKAddMessageRadios(*this, kAttachmentRadios[0], kAttachmentRadios[1]);
  VOKEditWrappedCondition(*this);
}

// --- Sizes ---------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZWCVOKMsgSize, CZWCVOKTypeSize)
CZWCVOKMsgSize::CZWCVOKMsgSize() : CVOKWindowClass(kClassID, RUNTIME_CLASS(CZCVOKMapiMessageSize), 18001, 15000008) {}
// Shares template 18001 with the message size window; only the id, the edited block class and the
// title differ.
IMPLEMENT_DYNCREATE(CZWCVOKAttSize, CZWCVOKTypeSize)
CZWCVOKAttSize::CZWCVOKAttSize()
    : CVOKWindowClass(kClassID, RUNTIME_CLASS(CZCVOKMapiAttachmentSize), 18001, 15000141) {}
IMPLEMENT_DYNCREATE(CZWEVOKMsgSize, CZWCVOKMsgSize)
CZWEVOKMsgSize::CZWEVOKMsgSize() : CVOKWindowClass(kClassID, RUNTIME_CLASS(CZEVOKMsgSize), 18001, 15000061) {
  VOKEditWrappedCondition(*this);
}
// Derives from the general size window and not from CZWCVOKAttSize. Template 18300 replaces 18001
// to make room for the two message radios.
IMPLEMENT_DYNCREATE(CZWEVOKAttSize, CZWCVOKTypeSize)
CZWEVOKAttSize::CZWEVOKAttSize() : CVOKWindowClass(kClassID, RUNTIME_CLASS(CZEVOKMapiAttachmentSize), 18300, 15000147) {
  VOKAddMessageRadios(*this, kAttachmentRadios[0], kAttachmentRadios[1]);
  VOKEditWrappedCondition(*this);
}

// --- Number of attachments -----------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZWCVOKMsgAttsTotal, CVOKWindow)

CZWCVOKMsgAttsTotal::CZWCVOKMsgAttsTotal()
    : CZWCVOKMsgAttsTotal(kClassID, RUNTIME_CLASS(CZCVOKMapiMessageAttsTotal), 15000177) {}

// Does the work for both the condition window and its exception. The public constructor delegates
// here with the condition's values, and CZWEVOKMsgAttsTotal arrives here with its own. The
// template is no parameter because the two show the same dialog.
CZWCVOKMsgAttsTotal::CZWCVOKMsgAttsTotal(DWORD classId, const CRuntimeClass* edited, DWORD titleTextId)
    : CVOKWindow(classId, edited, kAttsTotalTemplate, titleTextId) {
  // kVOKNoSelectionIndex marks a control that carries its own value, such as an edit field or a
  // check box. Radio buttons get a number there instead, the value that choosing them stands for.
  AddItem(kNumberEdit, VOKEditedPath(u"NumberOfAttachments"), kVOKNoSelectionIndex);
  // This radio is switched on but bound to no data item, so the number is what the block gets from
  // this window.
  SetItemRadioOn(kOnRadio);
}

IMPLEMENT_DYNCREATE(CZWEVOKMsgAttsTotal, CZWCVOKMsgAttsTotal)
CZWEVOKMsgAttsTotal::CZWEVOKMsgAttsTotal() : CVOKWindowClass(kClassID, RUNTIME_CLASS(CZEVOKMsgAttsTotal), 15000178) {
  VOKEditWrappedCondition(*this);
}

// --- Importance and sensitivity ------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZWCVOKMsgImportance, CVOKWindow)

CZWCVOKMsgImportance::CZWCVOKMsgImportance()
    : CZWCVOKMsgImportance(kClassID, RUNTIME_CLASS(CZCVOKMapiMessageImportance), 15000179) {}

// Shared by the condition and the exception, which differ in id, edited class and title but show
// the same dialog.
CZWCVOKMsgImportance::CZWCVOKMsgImportance(DWORD classId, const CRuntimeClass* edited, DWORD titleTextId)
    : CVOKWindow(classId, edited, kImportanceTemplate, titleTextId) {
  AddItemCombo(kCombo, VOKEditedPath(u"Importance"), FALSE);
  // The value doubles as the offset of its text: 0, 1 and 2 take texts 15000015, 15000016 and
  // 15000017. The three text ids must stay consecutive and in the order of the stored values.
  for (DWORD value = 0; value < 3; ++value) AddComboSelection(kCombo, value, 15000015 + value);
}

IMPLEMENT_DYNCREATE(CZWEVOKMsgImportance, CZWCVOKMsgImportance)
CZWEVOKMsgImportance::CZWEVOKMsgImportance() : CVOKWindowClass(kClassID, RUNTIME_CLASS(CZEVOKMsgImportance), 15000180) {
  VOKEditWrappedCondition(*this);
}

IMPLEMENT_DYNCREATE(CZWCVOKMsgSensitivity, CVOKWindow)

CZWCVOKMsgSensitivity::CZWCVOKMsgSensitivity()
    : CZWCVOKMsgSensitivity(kClassID, RUNTIME_CLASS(CZCVOKMapiMessageSensitivity), 15000181) {}

CZWCVOKMsgSensitivity::CZWCVOKMsgSensitivity(DWORD classId, const CRuntimeClass* edited, DWORD titleTextId)
    : CVOKWindow(classId, edited, kSensitivityTemplate, titleTextId) {
  AddItemCombo(kCombo, VOKEditedPath(u"Sensitivity"), FALSE);
  // Works as in the importance window, with four values: 0 takes text 15000022 and 3 takes
  // 15000025. Changing the order of the texts would change the meaning of values already stored.
  for (DWORD value = 0; value < 4; ++value) AddComboSelection(kCombo, value, 15000022 + value);
}

IMPLEMENT_DYNCREATE(CZWEVOKMsgSensitivity, CZWCVOKMsgSensitivity)
CZWEVOKMsgSensitivity::CZWEVOKMsgSensitivity()
    : CVOKWindowClass(kClassID, RUNTIME_CLASS(CZEVOKMsgSensitivity), 15000182) {
  VOKEditWrappedCondition(*this);
}

// --- Incoming or outgoing, read or unread --------------------------------------------------------

IMPLEMENT_DYNCREATE(CZWCVOKMsgInOrOut, CVOKWindow)

CZWCVOKMsgInOrOut::CZWCVOKMsgInOrOut()
    : CZWCVOKMsgInOrOut(kClassID, RUNTIME_CLASS(CZCVOKMapiMessageInOrOut), 15000175) {}

CZWCVOKMsgInOrOut::CZWCVOKMsgInOrOut(DWORD classId, const CRuntimeClass* edited, DWORD titleTextId)
    : CVOKWindow(classId, edited, kInOrOutTemplate, titleTextId) {
  // The two radios share the item "Type", with 0 for incoming and 1 for outgoing. The check box
  // below has an item of its own, "InboxIncoming", and is stored independently of the choice.
  AddItem(kIncomingRadio, VOKEditedPath(u"Type"), 0);
  AddItem(kOutgoingRadio, VOKEditedPath(u"Type"), 1);
  AddItem(kInboxCheck, VOKEditedPath(u"InboxIncoming"), kVOKNoSelectionIndex);
  CString notes(u"VOK Incoming Outgoing Message Detection Notes.txt");
  // In the lookup paths of these windows a dot separates the steps, as in
  // "Parent.ApplyToEntireMessage". The dot of the file name is therefore written as "^", which
  // gives "<%Resource=VOK Incoming Outgoing Message Detection Notes^txt%>".
  notes.Replace(u".", u"^");
  SetItemText(kNotes, CString(u"<%Resource=") + notes + CString(u"%>"));
}

IMPLEMENT_DYNCREATE(CZWEVOKMsgInOrOut, CZWCVOKMsgInOrOut)
CZWEVOKMsgInOrOut::CZWEVOKMsgInOrOut() : CVOKWindowClass(kClassID, RUNTIME_CLASS(CZEVOKMsgInOrOut), 15000176) {
  // Only the captions change for the exception. The radios keep the bindings of the base
  // constructor, so 0 and 1 mean the same in the wrapped condition as in a condition of its own.
  SetItemTextResource(kIncomingRadio, 15000203);
  SetItemTextResource(kOutgoingRadio, 15000204);
  VOKEditWrappedCondition(*this);
}

IMPLEMENT_DYNCREATE(CZWCVOKMapiMessageReadOrUnread, CVOKWindow)

CZWCVOKMapiMessageReadOrUnread::CZWCVOKMapiMessageReadOrUnread()
    : CZWCVOKMapiMessageReadOrUnread(kClassID, RUNTIME_CLASS(CZCVOKMapiMessageReadOrUnread), 15000550) {}

CZWCVOKMapiMessageReadOrUnread::CZWCVOKMapiMessageReadOrUnread(DWORD classId, const CRuntimeClass* edited,
                                                               DWORD titleTextId)
    : CVOKWindow(classId, edited, kReadOrUnreadTemplate, titleTextId) {
  // Read is stored as 0 and unread as 1 in one item, so the two buttons cannot disagree in the
  // block. The exception gives the buttons other captions but keeps these values.
  AddItem(kReadRadio, VOKEditedPath(u"Type"), 0);
  AddItem(kUnreadRadio, VOKEditedPath(u"Type"), 1);
}

IMPLEMENT_DYNCREATE(CZWEVOKMapiMessageReadOrUnread, CZWCVOKMapiMessageReadOrUnread)
CZWEVOKMapiMessageReadOrUnread::CZWEVOKMapiMessageReadOrUnread()
    : CVOKWindowClass(kClassID, RUNTIME_CLASS(CZEVOKMapiMessageReadOrUnread), 15000551) {
  SetItemTextResource(kReadRadio, 15000552);
  SetItemTextResource(kUnreadRadio, 15000553);
  VOKEditWrappedCondition(*this);
}

// --- Categories ----------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZWCVOKMsgCategory, CVOKWindow)

CZWCVOKMsgCategory::CZWCVOKMsgCategory()
    : CZWCVOKMsgCategory(kClassID, RUNTIME_CLASS(CZCVOKMapiMessageCategory), 15000032) {}

CZWCVOKMsgCategory::CZWCVOKMsgCategory(DWORD classId, const CRuntimeClass* edited, DWORD titleTextId)
    : CVOKWindow(classId, edited, kCategoryTemplate, titleTextId) {
  // The edit field needs somewhere to keep its text that is not the edited block. m_category
  // becomes an item of the window itself, and VOKOwnItem binds the field to it. A category reaches
  // "WordList" through the add button.
  AddDataItem(&m_category, u"Category", 0);
  AddItem(kCategoryEdit, VOKOwnItem(u"Category"), kVOKNoSelectionIndex);
  AddItemListBoxCopy(kCategoryList, VOKEditedPath(u"WordList"), 0, FALSE);
  // "MatchType" holds 0 for any of the categories and 1 for all of them.
  AddItem(kAnyRadio, VOKEditedPath(u"MatchType"), 0);
  AddItem(kAllRadio, VOKEditedPath(u"MatchType"), 1);
  AddItemButton(kAddButton, VOKEditedPath(u"WordList"), 1011, kCategoryList, 0, FALSE);
  // Joins the add button to the edit field, which supplies the text for the new list entry. The
  // remove button works on the list alone and needs no such source.
  SetButtonTransfersFrom(kAddButton, kCategoryEdit);
  AddItemButton(kRemoveButton, VOKEditedPath(u"WordList"), 1003, kCategoryList, 0, FALSE);
  // The dependency of OK names the list and not the edit field, so a category that was typed but
  // not added has no bearing on it.
  GetDependsOn().Add(IDOK, kCategoryList, 5);
}

IMPLEMENT_DYNCREATE(CZWEVOKMsgCategory, CZWCVOKMsgCategory)
CZWEVOKMsgCategory::CZWEVOKMsgCategory() : CVOKWindowClass(kClassID, RUNTIME_CLASS(CZEVOKMsgCategory), 15000078) {
  VOKEditWrappedCondition(*this);
}

// --- Extensions ----------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZWCVOKAttExtensions, CVOKWindow)

CZWCVOKAttExtensions::CZWCVOKAttExtensions()
    : CZWCVOKAttExtensions(kClassID, RUNTIME_CLASS(CZCVOKMapiAttachmentExtensions), kAttExtensionsTemplate, 15000188,
                           kExtensionEdit, kExtensionList, kAddButton, kRemoveButton, TRUE) {}

// The control ids are parameters because the hyperlink windows reuse this code with a dialog whose
// ids differ. The ids of the list and of the add button are kept in members, since
// AfterItemCommand needs them later. The edit field is bound to the window's own "EditAdd", so
// half-typed text stays out of "Extensions".
CZWCVOKAttExtensions::CZWCVOKAttExtensions(DWORD classId, const CRuntimeClass* edited, DWORD templateId,
                                           DWORD titleTextId, DWORD edit, DWORD list, DWORD add, DWORD remove,
                                           BOOL askAll)
    : CVOKWindow(classId, edited, templateId, titleTextId), m_list(list), m_add(add), m_askAll(askAll) {
  AddDataItem(&m_editAdd, u"EditAdd", 0);
  AddItem(edit, VOKOwnItem(u"EditAdd"), kVOKNoSelectionIndex);
  AddItemListBoxCopy(list, VOKEditedPath(u"Extensions"), 0, FALSE);
  AddItemButton(add, VOKEditedPath(u"Extensions"), 1011, list, 0, FALSE);
  SetButtonTransfersFrom(add, edit);
  // The add button is the one control that AfterItemCommand handles itself, so the window asks to
  // be notified about it.
  AddItemChangeNotify(add, kVOKNoSelectionIndex);
  AddItemButton(remove, VOKEditedPath(u"Extensions"), 1003, list, 0, FALSE);
  GetDependsOn().Add(IDOK, list, 5);
}

// Commands of other controls go on to the base class. For the add button the method finds the
// edited "Extensions" array, brings its entries to the wildcard form and then updates the list
// box. If neither way of finding the array succeeds, it returns without changing anything.
void CZWCVOKAttExtensions::AfterItemCommand(CVOKObject* dialog, DWORD controlId, INT value) {
  if (controlId != m_add) {
    CVOKWindow::AfterItemCommand(dialog, controlId, value);
    return;
  }
  auto* extensions = DYNAMIC_DOWNCAST(CVOKArrayString, VOKFindByLookup(this, VOKEditedPath(u"Extensions"), FALSE));
  // Second way to the array, taken when the direct path gives none. An exception window has a
  // lookup set and follows it to the wrapped condition; a condition window has none and takes the
  // block it shows. "Extensions" is then fetched from that block by name.
  if (extensions == nullptr) {
    CVOKInfoBlock* shown = GetShownBlock();
    CVOKInfoBlock* edited =
        IsLookupSet() ? DYNAMIC_DOWNCAST(CVOKInfoBlock, VOKFindByLookup(this, GetWindowLookup(), FALSE)) : shown;
    extensions =
        edited != nullptr ? DYNAMIC_DOWNCAST(CVOKArrayString, edited->GetDataItem(CString(u"Extensions"))) : nullptr;
  }
  if (extensions == nullptr) return;
  // The whole array is passed, not just the new entry. Entries finished earlier start with "*" and
  // are skipped.
  VOKMakeWildcardExtensions(*extensions);
  // The array has been changed directly, not through the list box, so the box has to be set again.
  // When the dialog is of another kind or the list is not found, this step is skipped and the
  // array keeps its new form.
  if (auto* host = DYNAMIC_DOWNCAST(CVOKDlgWnd, dialog)) {
    if (auto* lines = DYNAMIC_DOWNCAST(CVOKDlgCtrlListBox, host->FindCtrl(m_list))) lines->SetValue(nullptr);
  }
}

// The question is asked before the base class writes, so that a refusal can still stop the
// writing. The hyperlink windows pass FALSE for askAll and go straight to the base class.
BOOL CZWCVOKAttExtensions::WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  if (m_askAll) {
    auto* condition = DYNAMIC_DOWNCAST(CZCVOKMapiAttachmentExtensions, block);
    if (condition == nullptr) return ErrorFail();
    auto* extensions = DYNAMIC_DOWNCAST(CVOKArrayString, condition->GetDataItem(CString(u"Extensions")));
    BOOL all = FALSE;
    for (INT i = 0; extensions != nullptr && i < extensions->GetCount(); ++i) {
      // Compares the entire entry, so "*.doc" raises no question. A typed ".*" does, because
      // AfterItemCommand has already turned it into "*.*". One match is enough, and the question
      // is asked once however many there are.
      if (extensions->GetAt(i).GetCString().CompareNoCase(u"*.*") == 0) all = TRUE;
    }
    if (all) {
      CVOKString question;
      question.LoadResourceText(kAllExtensionsQuestion, condition, FALSE);
      // Any answer but yes ends the method with ErrorFailCancelled, and the base class is not
      // called.
      if (VOKShowMessageBox(question.GetCString(), MB_YESNO | MB_ICONEXCLAMATION, parent) != IDYES) {
        return ErrorFailCancelled();
      }
    }
  }
  return CVOKWindow::WriteListedConfigs(block, parent);
}

// Passes the control ids of the condition window again, so template 18299 must use the same ids
// for the edit field, the list and the two buttons.
IMPLEMENT_DYNCREATE(CZWEVOKAttExtensions, CZWCVOKAttExtensions)
CZWEVOKAttExtensions::CZWEVOKAttExtensions()
    : CVOKWindowClass(kClassID, RUNTIME_CLASS(CZEVOKMapiAttachmentExtensions), 18299, 15000167,
                      CZWCVOKAttExtensions::kExtensionEdit, CZWCVOKAttExtensions::kExtensionList,
                      CZWCVOKAttExtensions::kAddButton, CZWCVOKAttExtensions::kRemoveButton, TRUE) {
  VOKAddMessageRadios(*this, kAttachmentRadios[0], kAttachmentRadios[1]);
  VOKEditWrappedCondition(*this);
}

IMPLEMENT_DYNCREATE(CZWCVOKMapiMessageHyperlinkExtensions, CZWCVOKAttExtensions)
const DWORD CZWCVOKMapiMessageHyperlinkExtensions::kClassID = 17000138;
CZWCVOKMapiMessageHyperlinkExtensions::CZWCVOKMapiMessageHyperlinkExtensions()
    : CZWCVOKMapiMessageHyperlinkExtensions(kClassID, RUNTIME_CLASS(CZCVOKMapiMessageHyperlinkExtensions),
                                            kHyperlinkExtensionsTemplate, 15000188) {}

// The four numbers are, in order, the edit field, the list, the add button and the remove button
// of the hyperlink dialog. The final FALSE turns off the "*.*" question. Exception windows come
// through here too, so their template needs the same four ids.
CZWCVOKMapiMessageHyperlinkExtensions::CZWCVOKMapiMessageHyperlinkExtensions(DWORD classId, const CRuntimeClass* edited,
                                                                             DWORD templateId, DWORD titleTextId)
    : CZWCVOKAttExtensions(classId, edited, templateId, titleTextId, 18297, 18296, 23335, 23337, FALSE) {}

IMPLEMENT_DYNCREATE(CZWEVOKMapiMessageHyperlinkExtensions, CZWCVOKMapiMessageHyperlinkExtensions)
CZWEVOKMapiMessageHyperlinkExtensions::CZWEVOKMapiMessageHyperlinkExtensions()
    : CVOKWindowClass(kClassID, RUNTIME_CLASS(CZEVOKMapiMessageHyperlinkExtensions), 18302, 15000526) {
  VOKAddMessageRadios(*this, kHyperlinkRadios[0], kHyperlinkRadios[1]);
  VOKEditWrappedCondition(*this);
}

// --- Protocols -----------------------------------------------------------------------------------

namespace {

// The two arrays run in parallel with checks and m_protocols: one index means the same protocol in
// all four. A new protocol needs an entry in each, and the loops that count to 4 have to grow with
// them.
constexpr const char16_t* kProtocolNames[4] = {u"file", u"ftp", u"http", u"https"};
constexpr const char16_t* kProtocolItems[4] = {u"ProtocolFILE", u"ProtocolFTP", u"ProtocolHTTP", u"ProtocolHTTPS"};

// Finds the protocol condition whichever block the window is given. A condition is returned as it
// is, an exception gives the condition embedded in it, and for other blocks the window's lookup is
// followed. The result can be null, so both callers test it before use.
CZCVOKMapiMessageHyperlinkProtocol* EditedProtocols(CVOKWindow& window, CVOKInfoBlock* block) {
  if (auto* condition = DYNAMIC_DOWNCAST(CZCVOKMapiMessageHyperlinkProtocol, block)) return condition;
  if (auto* exception = DYNAMIC_DOWNCAST(CZEVOKMapiMessageHyperlinkProtocol, block)) {
    return DYNAMIC_DOWNCAST(CZCVOKMapiMessageHyperlinkProtocol, &exception->GetEmbeddedCondition());
  }
  return DYNAMIC_DOWNCAST(CZCVOKMapiMessageHyperlinkProtocol,
                          VOKFindByLookup(&window, window.GetWindowLookup(), FALSE));
}

}  // namespace

IMPLEMENT_DYNCREATE(CZWCVOKMapiMessageHyperlinkProtocol, CVOKWindow)

CZWCVOKMapiMessageHyperlinkProtocol::CZWCVOKMapiMessageHyperlinkProtocol()
    : CZWCVOKMapiMessageHyperlinkProtocol(kClassID, RUNTIME_CLASS(CZCVOKMapiMessageHyperlinkProtocol),
                                          kProtocolTemplate, 15000565) {}

CZWCVOKMapiMessageHyperlinkProtocol::CZWCVOKMapiMessageHyperlinkProtocol(DWORD classId, const CRuntimeClass* edited,
                                                                         DWORD templateId, DWORD titleTextId)
    : CVOKWindow(classId, edited, templateId, titleTextId) {
  // The order must be that of kProtocolNames; otherwise a box would read and write another box's
  // protocol.
  const DWORD checks[4] = {kFileCheck, kFtpCheck, kHttpCheck, kHttpsCheck};
  for (int i = 0; i < 4; ++i) {
    AddDataItem(&m_protocols[i], CVOKString(kProtocolItems[i]), 0);
    // The boxes are bound to items of the window, not of the block. Ticking one leaves "Protocols"
    // as it is until WriteListedConfigs runs.
    AddItem(checks[i], VOKOwnItem(kProtocolItems[i]), kVOKNoSelectionIndex);
  }
}

// Sets a box when its name occurs in the array, whatever the case of the letters. With "HTTP" and
// "ftp" stored, the boxes for ftp and http are set and those for file and https are cleared. The
// values are in place before the base class continues.
BOOL CZWCVOKMapiMessageHyperlinkProtocol::ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  CZCVOKMapiMessageHyperlinkProtocol* condition = EditedProtocols(*this, block);
  if (condition == nullptr) return ErrorFail();
  CVOKArrayString& protocols = condition->GetProtocols();
  for (int i = 0; i < 4; ++i) {
    BOOL found = FALSE;
    for (INT j = 0; j < protocols.GetCount(); ++j) {
      if (protocols.GetAt(j).GetCString().CompareNoCase(kProtocolNames[i]) == 0) found = TRUE;
    }
    m_protocols[i].SetValue(found);
  }
  return CVOKWindow::ReadListedConfigs(block, parent);
}

BOOL CZWCVOKMapiMessageHyperlinkProtocol::WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  CZCVOKMapiMessageHyperlinkProtocol* condition = EditedProtocols(*this, block);
  if (condition == nullptr) return ErrorFail();
  CVOKArrayString& protocols = condition->GetProtocols();
  // The array is rebuilt from the boxes, and without this step each write would add the names
  // again. "HTTP" and "ftp" come back as "ftp" and "http", in lower case and in table order. An
  // entry outside the four names is not carried over, and with no box ticked the array stays
  // empty.
  protocols.Clear();
  for (int i = 0; i < 4; ++i) {
    if (m_protocols[i].GetValue()) protocols.Add(CString(kProtocolNames[i]));
  }
  return CVOKWindow::WriteListedConfigs(block, parent);
}

IMPLEMENT_DYNCREATE(CZWEVOKMapiMessageHyperlinkProtocol, CZWCVOKMapiMessageHyperlinkProtocol)
CZWEVOKMapiMessageHyperlinkProtocol::CZWEVOKMapiMessageHyperlinkProtocol()
    : CVOKWindowClass(kClassID, RUNTIME_CLASS(CZEVOKMapiMessageHyperlinkProtocol), 18312, 15000566) {
  // The four protocol boxes come from the base constructor; template 18312 adds the message radios
  // to them.
  VOKAddMessageRadios(*this, kHyperlinkRadios[0], kHyperlinkRadios[1]);
  SetItemTextResource(23353, 15000567);
  VOKEditWrappedCondition(*this);
}

// There is no condition window to build on here, so it derives from CVOKWindow directly. The
// lookup is still needed, because the path of the radios starts at the wrapped condition.
IMPLEMENT_DYNCREATE(CZWEVOKMapiMessageHyperlinkBrindlecove, CVOKWindow)
CZWEVOKMapiMessageHyperlinkBrindlecove::CZWEVOKMapiMessageHyperlinkBrindlecove()
    : CVOKWindowClass(kClassID, RUNTIME_CLASS(CZEVOKMapiMessageHyperlinkBrindlecove), 18326, 15000603) {
  VOKAddMessageRadios(*this, kHyperlinkRadios[0], kHyperlinkRadios[1]);
  VOKEditWrappedCondition(*this);
}
