// The conditions that look for words in a text of a message or attachment: the
// subject, the transport headers, the body, the subject else the body, the
// sender's and recipients' names and addresses, and an attachment's file name.
// The words type owns the list and the matching; a kind here says which text it
// reads and how it falls back when that text is empty. A text that could not be
// decoded whole is matched as far as it can be read, and an error saying so is
// recorded, so a partly read header never passes silently.
#include "mapiactions/conditions/message_words_conditions.h"

#include <initializer_list>
#include <string_view>

#include "infoblock/errors/error_list.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/lookup/lookup_value.h"
#include "infoblock/rules/block_rules.h"
#include "infoblock/rules/input.h"
#include "mapi/bodies/mapi_body.h"
#include "mapi/messages/mapi_mail_user.h"
#include "mapi/messages/mapi_message_block.h"
#include "mapi/objects/mapi_object_block.h"
#include "mapiactions/conditions/condition_support_internal.h"
#include "mapiactions/conditions/header_decoding.h"
#include "mapiactions/recipients/recipient_actions.h"
#include "config/files/file_blocks.h"

namespace {

constexpr DWORD kWordsTextTitle = 1;
constexpr DWORD kTagTransportHeaders = 0x007D001F;

void DeclareWordsInput(CVOKCondition& condition, const CRuntimeClass* input) {
  CVOKInputInfo::SetInputInfoClass(condition.GetInputInfo(), input);
}

CVOKPtrRuntimeClass WordsClassHolder(const CRuntimeClass* runtimeClass) {
  CVOKPtrRuntimeClass holder;
  holder.Attach(runtimeClass);
  return holder;
}

// Characters that stand for bytes that were no text of their charset.
bool IsDamaged(std::u16string_view text) { return text.find(u'\xFFFD') != std::u16string_view::npos; }

void RecordDamage(CVOKErrors& object, const char16_t* what) {
  object.ErrorAddText(CString(u"The ") + CString(what) +
                          CString(u" could not be decoded whole; the words were matched in the text that could be "
                                  u"read."),
                      VOK_CODETYPE_TEXT, VOK_ERROR_GENERAL);
}

void NoteDamage(CVOKErrors& object, const CVOKString& text, const char16_t* what) {
  if (IsDamaged(text.GetCString().view())) RecordDamage(object, what);
}

// Records on the message that one of the header fields its text comes from
// could not be decoded whole. A message without a header block (one the
// system made) has nothing to check.
void NoteHeaderDamage(CZIBVOKMapiMessage& message, std::initializer_list<const char16_t*> fields,
                      const char16_t* what) {
  // Read through the message's property cache, so the conditions on one
  // message read the block once.
  CVOKPtrAutoDeleteObject held;
  if (!message.GetComputedValue(MapiValueName(kTagTransportHeaders), held) || held.GetPtr() == nullptr) return;
  CVOKString headers;
  if (!headers.SetFrom(held.GetPtr())) return;
  for (const char16_t* field : fields) {
    if (VOKMailHeaderFieldIsDamaged(headers.GetCString().view(), field)) {
      RecordDamage(message, what);
      return;
    }
  }
}

// The text of a value read by lookup from the block; FALSE when it cannot
// be read.
BOOL ReadText(CVOKInfoBlock& block, const char16_t* lookup, CVOKString& text) {
  return VOKGetValueByLookup(&block, CVOKLookup(CString(lookup)), &text, TRUE);
}

// The kind's texts: the title for kind 1, the words type's summary for 18.
DWORD WordsText(const CZCVOKTypeWords& condition, DWORD textKind) {
  if (textKind == kWordsTextTitle) return condition.GetWordTexts().notConfigured;
  return condition.CZCVOKTypeWords::GetTextResourceID(textKind);
}

// The display names and addresses of one mail user: the name the message
// holds, else (with an entry identifier) the one its address entry gives;
// its addresses after the addresses action, whose failure is no failure.
void CollectUser(CVOKCondition& condition, CZIBVOKMapiMailUser& user, CVOKArrayString& names,
                 CVOKArrayString& addresses) {
  const CVOKString name(user.GetDisplayName().GetCString());
  names.Add(name);
  const bool hasEntry = user.GetEntryID().GetSize() > 0;
  if (hasEntry) {
    CVOKObject* action = nullptr;
    if (!VOKRunTempAction(condition, WordsClassHolder(RUNTIME_CLASS(CZAVOKMapiMailUserAddressesGet)), &user, nullptr,
                          &action)) {
      // The addresses stay as the message gave them.
      condition.ClearErrors();
    }
  }
  if (name.IsEmpty() && hasEntry) {
    CVOKString looked;
    if (ReadText(user, u"DisplayName", looked) && !looked.IsEmpty()) names.Add(looked);
    user.ClearErrors();
  }
  const CVOKArrayString& own = user.GetEmailAddresses();
  for (INT i = 0; i < own.GetCount(); ++i) addresses.Add(own.GetAt(i));
}

}  // namespace

void VOKMailFillWordTexts(CZCVOKTypeWords& condition, DWORD title, std::initializer_list<DWORD> ids) {
  CZCVOKTypeWords::WordTexts& texts = condition.GetWordTexts();
  texts.notConfigured = title;
  VOKFillWordTexts(texts, ids);
}

// --- Kinds with a word-settings source ---------------------------------------------------------

BOOL CZCVOKMapiMessageWordsWithSource::MatchMailText(const CVOKString& text) {
  CZCVOKTypeWords* words = m_source != nullptr ? m_source : this;
  return words->MatchText(text, nullptr);
}

DWORD CZCVOKMapiMessageWordsWithSource::GetTextResourceID(DWORD textKind) const { return WordsText(*this, textKind); }

IMPLEMENT_DYNCREATE(CZCVOKMapiMessageWordsSubject, CZCVOKTypeWords)

CZCVOKMapiMessageWordsSubject::CZCVOKMapiMessageWordsSubject(DWORD classId)
    : CZCVOKMapiMessageWordsWithSource(classId) {
  DeclareWordsInput(*this, RUNTIME_CLASS(CZIBVOKMapiMessage));
  VOKMailFillWordTexts(*this, 15000037, {15000103, 15000038, 15000102, 15001001, 15001002, 15001003, 15001004,
                                         15001005, 15001006, 15001007, 15001008, 15001009, 15001010, 15001011,
                                         15001012, 15001013, 15001014, 15001015, 15001016, 15001017});
}

BOOL CZCVOKMapiMessageWordsSubject::Evaluate(CVOKObject* object, BOOL& result) {
  result = FALSE;
  auto* message = DYNAMIC_DOWNCAST(CZIBVOKMapiMessage, object);
  if (message == nullptr) return ErrorFail();
  CVOKString subject;
  if (!message->ReadNamedValue(CString(u"Subject"), &subject)) return ErrorFailFrom(message);
  NoteHeaderDamage(*message, {u"Subject"}, u"subject");
  result = MatchMailText(subject);
  return TRUE;
}

IMPLEMENT_DYNCREATE(CZCVOKMapiMessageWordsBody, CZCVOKTypeWords)

CZCVOKMapiMessageWordsBody::CZCVOKMapiMessageWordsBody(DWORD classId) : CZCVOKMapiMessageWordsWithSource(classId) {
  DeclareWordsInput(*this, RUNTIME_CLASS(CZIBVOKMapiMessage));
  VOKMailFillWordTexts(*this, 15000040, {15000105, 15000041, 15000104, 15001035, 15001036, 15001037, 15001038,
                                         15001039, 15001040, 15001041, 15001042, 15001043, 15001044, 15001045,
                                         15001046, 15001047, 15001048, 15001049, 15001050, 15001051});
}

BOOL CZCVOKMapiMessageWordsBody::Evaluate(CVOKObject* object, BOOL& result) {
  result = FALSE;
  auto* message = DYNAMIC_DOWNCAST(CZIBVOKMapiMessage, object);
  if (message == nullptr) return ErrorFail();
  // The body's text is computed from its RTF (read on first use), not kept.
  CZIBVOKMapiMessageBody& block = message->GetBody();
  CVOKString body;
  if (!block.ReadNamedValue(CString(u"TextUnicode"), &body)) {
    return ErrorFailFrom(block.GetErrorCount() > 0 ? static_cast<CVOKErrors*>(&block) : message);
  }
  NoteDamage(*message, body, u"body");
  result = MatchMailText(body);
  return TRUE;
}

// --- Headers -------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZCVOKMapiMessageWordsHeaders, CZCVOKTypeWords)

CZCVOKMapiMessageWordsHeaders::CZCVOKMapiMessageWordsHeaders(DWORD classId) : CZCVOKTypeWords(classId) {
  DeclareWordsInput(*this, RUNTIME_CLASS(CZIBVOKMapiMessage));
  VOKMailFillWordTexts(*this, 15000647, {15000650, 15000648, 15000649, 15001018, 15001019, 15001020, 15001021,
                                         15001022, 15001023, 15001024, 15001025, 15001026, 15001027, 15001028,
                                         15001029, 15001030, 15001031, 15001032, 15001033, 15001034});
}

BOOL CZCVOKMapiMessageWordsHeaders::Evaluate(CVOKObject* object, BOOL& result) {
  result = FALSE;
  auto* message = DYNAMIC_DOWNCAST(CZIBVOKMapiMessage, object);
  if (message == nullptr) return ErrorFail();
  // A message without a header block (one the system made) has an empty
  // one.
  CVOKPtrAutoDeleteObject held;
  if (!message->GetComputedValue(MapiValueName(kTagTransportHeaders), held)) return ErrorFailFrom(message);
  CVOKString headers;
  if (held.GetPtr() != nullptr && !headers.SetFrom(held.GetPtr())) return ErrorFail();
  NoteDamage(*message, headers, u"header block");
  result = MatchText(headers, nullptr);
  return TRUE;
}

DWORD CZCVOKMapiMessageWordsHeaders::GetTextResourceID(DWORD textKind) const { return WordsText(*this, textKind); }

// --- Subject or body -------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZCVOKMapiMessageWordsSubjectOrBody, CZCVOKTypeWords)

CZCVOKMapiMessageWordsSubjectOrBody::CZCVOKMapiMessageWordsSubjectOrBody(DWORD classId) : CZCVOKTypeWords(classId) {
  DeclareWordsInput(*this, RUNTIME_CLASS(CZIBVOKMapiMessage));
  VOKMailFillWordTexts(*this, 15000043, {15000107, 15000044, 15000106, 15001052, 15001053, 15001054, 15001055,
                                         15001056, 15001057, 15001058, 15001059, 15001060, 15001061, 15001062,
                                         15001063, 15001064, 15001065, 15001066, 15001067, 15001068});
  m_subject.SetWordSettingsSource(this);
  m_body.SetWordSettingsSource(this);
}

BOOL CZCVOKMapiMessageWordsSubjectOrBody::Evaluate(CVOKObject* object, BOOL& result) {
  result = FALSE;
  if (DYNAMIC_DOWNCAST(CZIBVOKMapiMessage, object) == nullptr) return ErrorFail();
  BOOL answer = FALSE;
  if (!m_subject.EvaluateObject(object, &answer)) return ErrorFailFrom(&m_subject);
  AppendErrorsFrom(&m_subject);
  if (answer) {
    result = TRUE;
    return TRUE;
  }
  if (!m_body.EvaluateObject(object, &answer)) return ErrorFailFrom(&m_body);
  AppendErrorsFrom(&m_body);
  result = answer;
  return TRUE;
}

DWORD CZCVOKMapiMessageWordsSubjectOrBody::GetTextResourceID(DWORD textKind) const {
  return WordsText(*this, textKind);
}

// --- Sender ----------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZCVOKMapiMessageWordsSender, CZCVOKTypeWords)

CZCVOKMapiMessageWordsSender::CZCVOKMapiMessageWordsSender(DWORD classId) : CZCVOKTypeWords(classId) {
  DeclareWordsInput(*this, RUNTIME_CLASS(CZIBVOKMapiMessage));
  VOKMailFillWordTexts(*this, 15000046, {15000109, 15000047, 15000108, 15001069, 15001070, 15001071, 15001072,
                                         15001073, 15001074, 15001075, 15001076, 15001077, 15001078, 15001079,
                                         15001080, 15001081, 15001082, 15001083, 15001084, 15001085});
}

BOOL CZCVOKMapiMessageWordsSender::Evaluate(CVOKObject* object, BOOL& result) {
  result = FALSE;
  auto* message = DYNAMIC_DOWNCAST(CZIBVOKMapiMessage, object);
  if (message == nullptr) return ErrorFail();
  if (!VOKRunTempAction(*this, WordsClassHolder(RUNTIME_CLASS(CZAVOKMapiMessageSenderRead)), message, nullptr,
                        nullptr)) {
    return ErrorPropagate();
  }
  CZIBVOKMapiMailUser& sender = message->GetSender();
  const CVOKString name(sender.GetDisplayName().GetCString());
  NoteHeaderDamage(*message, {u"From", u"Sender"}, u"sender's name");
  if (MatchText(name, nullptr)) {
    result = TRUE;
    return TRUE;
  }
  const bool hasEntry = sender.GetEntryID().GetSize() > 0;
  if (name.IsEmpty() && hasEntry) {
    CVOKString looked;
    if (ReadText(sender, u"DisplayName", looked) && !looked.IsEmpty() && MatchText(looked, nullptr)) {
      result = TRUE;
      return TRUE;
    }
    sender.ClearErrors();
  }
  if (hasEntry) {
    if (!VOKRunTempAction(*this, WordsClassHolder(RUNTIME_CLASS(CZAVOKMapiMailUserAddressesGet)), &sender, nullptr,
                          nullptr)) {
      // The addresses the sender-read action stored still count.
      ClearErrors();
    }
  }
  result = MatchTexts(sender.GetEmailAddresses());
  return TRUE;
}

DWORD CZCVOKMapiMessageWordsSender::GetTextResourceID(DWORD textKind) const { return WordsText(*this, textKind); }

// --- Recipients ------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZCVOKMapiMessageWordsRecips, CZCVOKTypeWords)

CZCVOKMapiMessageWordsRecips::CZCVOKMapiMessageWordsRecips(DWORD classId) : CZCVOKTypeWords(classId) {
  DeclareWordsInput(*this, RUNTIME_CLASS(CZIBVOKMapiMessage));
  VOKMailFillWordTexts(*this, 15000049, {15000111, 15000050, 15000110, 15001086, 15001087, 15001088, 15001089,
                                         15001090, 15001091, 15001092, 15001093, 15001094, 15001095, 15001096,
                                         15001097, 15001098, 15001099, 15001100, 15001101, 15001102});
}

BOOL CZCVOKMapiMessageWordsRecips::Evaluate(CVOKObject* object, BOOL& result) {
  result = FALSE;
  auto* message = DYNAMIC_DOWNCAST(CZIBVOKMapiMessage, object);
  if (message == nullptr) return ErrorFail();
  if (!VOKRunTempAction(*this, WordsClassHolder(RUNTIME_CLASS(CZAVOKMapiMessageRecipientsGet)), message, nullptr,
                        nullptr)) {
    return ErrorPropagate();
  }
  CZIBVOKMapiMailUserRecipients& recipients = message->GetRecipients();
  CVOKArrayString names;
  CVOKArrayString addresses;
  for (INT i = 0; i < recipients.GetSubBlockCount(); ++i) {
    CZIBVOKMapiMailUserRecipient* recipient = recipients.GetRecipientAt(i);
    if (recipient == nullptr) return ErrorFail();
    CollectUser(*this, *recipient, names, addresses);
  }
  NoteHeaderDamage(*message, {u"To", u"Cc", u"Bcc"}, u"recipients' names");
  result = MatchTexts(names) || MatchTexts(addresses) ? TRUE : FALSE;
  return TRUE;
}

DWORD CZCVOKMapiMessageWordsRecips::GetTextResourceID(DWORD textKind) const { return WordsText(*this, textKind); }

// --- Attachment name -------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZCVOKMapiAttachmentWordsName, CZCVOKTypeWords)

CZCVOKMapiAttachmentWordsName::CZCVOKMapiAttachmentWordsName(DWORD classId) : CZCVOKTypeWords(classId) {
  DeclareWordsInput(*this, RUNTIME_CLASS(CZIBVOKMapiAttachment));
  VOKMailFillWordTexts(*this, 15000148, {15000151, 15000149, 15000150, 15000940, 15000941, 15000942, 15000943,
                                         15000944, 15000945, 15000946, 15000991, 15000992, 15000993, 15000994,
                                         15000995, 15000996, 15000997, 15000998, 15000999, 15001000});
}

BOOL CZCVOKMapiAttachmentWordsName::Evaluate(CVOKObject* object, BOOL& result) {
  result = FALSE;
  auto* attachment = DYNAMIC_DOWNCAST(CZIBVOKMapiAttachment, object);
  if (attachment == nullptr) return ErrorFail();
  CVOKString name;
  if (!attachment->GetFile().IsPathEmpty() && !ReadText(*attachment, u"File.Name", name)) {
    return ErrorFailFrom(attachment);
  }
  if (name.IsEmpty()) {
    // A file block no action has named yet: the name the mail gives the
    // attachment, as the file would take it (its last component, without
    // the extension).
    CVOKString shown;
    if (!attachment->ReadNamedValue(CString(u"DisplayName"), &shown)) return ErrorFailFrom(attachment);
    const CString last = CZIBVOKFile::NameOfPath(shown.GetCString());
    const int dot = last.ReverseFind(u'.');
    name = CVOKString(dot >= 0 ? last.Left(dot) : last);
  }
  if (name.IsEmpty()) return TRUE;
  NoteDamage(*attachment, name, u"attachment's name");
  result = MatchText(name, nullptr);
  return TRUE;
}

DWORD CZCVOKMapiAttachmentWordsName::GetTextResourceID(DWORD textKind) const { return WordsText(*this, textKind); }
