// The conditions that decide which messages and attachments a rule touches: a
// message's size, importance, sensitivity, categories, attachment count, read
// state and direction, and an attachment's size and extension. Each reads what
// it tests through the block's named values or the property-read action, so a
// value read once stays in the block's property cache for the next condition. A
// value that cannot be read fails the condition with the message's errors.
#include "mapiactions/conditions/message_conditions.h"

#include "directory/actions/object_actions.h"
#include "directory/exchange/exchange_blocks.h"
#include "infoblock/errors/error_list.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/lookup/lookup_value.h"
#include "infoblock/rules/input.h"
#include "infoblock/rules/block_rules.h"
#include "mapi/folders/mapi_folder.h"
#include "mapi/messages/mapi_message_block.h"
#include "mapi/objects/mapi_object_block.h"
#include "mapi/objects/mapi_session_block.h"
#include "mapiactions/conditions/condition_support_internal.h"
#include "mapiactions/messages/prop_actions.h"
#include "mapiactions/stores/special_folders.h"
#include "platform/mapi/mapi_types.h"
#include "system/access/mail_properties.h"

namespace {

// Each tag holds the property's id in its high 16 bits and its MAPI type in the low 16. 0x00170003
// is id 0x0017 of type 0x0003, a 32-bit integer, and the 001F endings are Unicode strings, so the
// variable a tag is read into has to fit that type.
constexpr DWORD kTagImportance = 0x00170003;
constexpr DWORD kTagSensitivity = 0x00360003;
constexpr DWORD kTagMessageFlags = 0x0E070003;
constexpr DWORD kTagSenderEmailAddress = 0x0C1F001F;
constexpr DWORD kTagSenderAddressType = 0x0C1E001F;
// These are bits of the message flags and not whole values, so they are tested with a mask: flags
// of 0x21 have both set.
constexpr DWORD kFlagRead = 0x1;
constexpr DWORD kFlagFromMe = 0x20;
// Folder kinds as GetFolderType reports them. IsOutgoing takes a kind of 0 as not yet determined.
constexpr DWORD kFolderInbox = 1;
constexpr DWORD kFolderSentItems = 2;

// Shared by the constructors of the message conditions here. It only declares the input class, and
// each evaluation still checks the object it is handed.
void DeclareMessageInput(CVOKCondition& condition) {
  CVOKInputInfo::SetInputInfoClass(condition.GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiMessage));
}

// The size summaries: four consecutive texts from `first`, by "LimitType"
// and "UnitsType".
DWORD SizeSummary(const CZCVOKTypeSize& condition, DWORD first) {
  // With `first` 15000004, limit type 0 and units type 1 give 15000005, while limit type 1 and
  // units type 0 give 15000006. Any nonzero limit type moves to the second pair, so the four texts
  // must keep consecutive numbers in this order.
  const DWORD byLimit = condition.GetLimitType() == 0 ? first : first + 2;
  return condition.GetUnitsType() != 0 ? byLimit + 1 : byLimit;
}

}  // namespace

// --- Size ----------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZCVOKMapiMessageSize, CZCVOKTypeSize)

CZCVOKMapiMessageSize::CZCVOKMapiMessageSize(DWORD classId) : CZCVOKTypeSize(classId) { DeclareMessageInput(*this); }

// The return value says whether the test could be made, and `result` holds the answer. `result` is
// cleared first, so a failed test also leaves it FALSE; the other evaluations follow the same
// pattern.
BOOL CZCVOKMapiMessageSize::Evaluate(CVOKObject* object, BOOL& result) {
  result = FALSE;
  auto* message = DYNAMIC_DOWNCAST(CZIBVOKMapiMessage, object);
  // The cast gives null for a null object as well as for a block of another class, so both end in
  // the same failure.
  if (message == nullptr) return ErrorFail();
  mSIZE size;
  if (!message->ReadNamedValue(CString(u"Size"), &size)) return ErrorFailFrom(message);
  result = MatchValue(size);
  return TRUE;
}

DWORD CZCVOKMapiMessageSize::GetTextResourceID(DWORD textKind) const {
  // The title is 15000003 and the summary one of 15000004 to 15000007. The base's answer is an
  // argument, so it is worked out on every call, whichever text kind is asked for.
  return VOKMailConditionText(*this, textKind, 15000003, SizeSummary(*this, 15000004),
                              CZCVOKTypeSize::GetTextResourceID(textKind));
}

IMPLEMENT_DYNCREATE(CZCVOKMapiAttachmentSize, CZCVOKTypeSize)

CZCVOKMapiAttachmentSize::CZCVOKMapiAttachmentSize(DWORD classId) : CZCVOKTypeSize(classId) {
  // Attachment conditions declare their own input class, since DeclareMessageInput would announce
  // messages.
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiAttachment));
}

BOOL CZCVOKMapiAttachmentSize::Evaluate(CVOKObject* object, BOOL& result) {
  result = FALSE;
  // A message block fails here although it has a "Size" of its own: this condition answers for an
  // attachment only.
  auto* attachment = DYNAMIC_DOWNCAST(CZIBVOKMapiAttachment, object);
  if (attachment == nullptr) return ErrorFail();
  mSIZE size;
  if (!attachment->ReadNamedValue(CString(u"Size"), &size)) return ErrorFailFrom(attachment);
  result = MatchValue(size);
  return TRUE;
}

DWORD CZCVOKMapiAttachmentSize::GetTextResourceID(DWORD textKind) const {
  // The summaries run from 15000137 to 15000140 in the order SizeSummary expects.
  return VOKMailConditionText(*this, textKind, 15000136, SizeSummary(*this, 15000137),
                              CZCVOKTypeSize::GetTextResourceID(textKind));
}

// --- Importance and sensitivity --------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZCVOKMapiMessageImportance, CVOKCondition)

CZCVOKMapiMessageImportance::CZCVOKMapiMessageImportance(DWORD classId) : CVOKCondition(classId) {
  DeclareMessageInput(*this);
  AddDataItem(&m_importance, CVOKString(u"Importance"), kItemSaved);
}

BOOL CZCVOKMapiMessageImportance::Evaluate(CVOKObject* object, BOOL& result) {
  result = FALSE;
  auto* message = DYNAMIC_DOWNCAST(CZIBVOKMapiMessage, object);
  if (message == nullptr) return ErrorFail();
  LONG actual = 0;
  // The 1 stands in for a message that lacks the property. The helper is given the condition
  // itself, so the return adds no further error.
  if (!VOKMailReadLongProperty(*this, *message, kTagImportance, 1, actual)) return FALSE;
  const DWORD wanted = m_importance.GetValue();
  // The setting is checked only after the read, so a failed read is reported first. `wanted` is
  // unsigned, so this one comparison covers the whole range, and a setting of 3 fails instead of
  // quietly never matching.
  if (wanted > 2) return ErrorFailNullObject();
  result = actual == static_cast<LONG>(wanted) ? TRUE : FALSE;
  return TRUE;
}

DWORD CZCVOKMapiMessageImportance::GetTextResourceID(DWORD textKind) const {
  const DWORD importance = m_importance.GetValue();
  // The summaries follow the importance values: 2 gives 15000020. A value that Evaluate would
  // refuse passes 0 as its summary instead of running on into unrelated text numbers.
  return VOKMailConditionText(*this, textKind, 15000014, importance <= 2 ? 15000018 + importance : 0,
                              CVOKCondition::GetTextResourceID(textKind));
}

IMPLEMENT_DYNCREATE(CZCVOKMapiMessageSensitivity, CVOKCondition)

CZCVOKMapiMessageSensitivity::CZCVOKMapiMessageSensitivity(DWORD classId) : CVOKCondition(classId) {
  DeclareMessageInput(*this);
  AddDataItem(&m_sensitivity, CVOKString(u"Sensitivity"), kItemSaved);
}

BOOL CZCVOKMapiMessageSensitivity::Evaluate(CVOKObject* object, BOOL& result) {
  result = FALSE;
  auto* message = DYNAMIC_DOWNCAST(CZIBVOKMapiMessage, object);
  if (message == nullptr) return ErrorFail();
  LONG actual = 0;
  if (!VOKMailReadLongProperty(*this, *message, kTagSensitivity, 0, actual)) return FALSE;
  const DWORD wanted = m_sensitivity.GetValue();
  // Sensitivity has four values, so the bound is 3, where importance stops at 2.
  if (wanted > 3) return ErrorFailNullObject();
  result = actual == static_cast<LONG>(wanted) ? TRUE : FALSE;
  return TRUE;
}

DWORD CZCVOKMapiMessageSensitivity::GetTextResourceID(DWORD textKind) const {
  const DWORD sensitivity = m_sensitivity.GetValue();
  // A sensitivity of 3 gives 15000029, the last of four consecutive texts, and anything above
  // passes 0.
  return VOKMailConditionText(*this, textKind, 15000021, sensitivity <= 3 ? 15000026 + sensitivity : 0,
                              CVOKCondition::GetTextResourceID(textKind));
}

// --- Categories ------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZCVOKMapiMessageCategory, CZCVOKTypeStrings)

CZCVOKMapiMessageCategory::CZCVOKMapiMessageCategory(DWORD classId) : CZCVOKTypeStrings(classId) {
  DeclareMessageInput(*this);
}

BOOL CZCVOKMapiMessageCategory::Evaluate(CVOKObject* object, BOOL& result) {
  result = FALSE;
  auto* message = DYNAMIC_DOWNCAST(CZIBVOKMapiMessage, object);
  if (message == nullptr) return ErrorFail();
  CVOKArrayString categories;
  // The 101F after the property's name is the MAPI type for a list of Unicode strings, which is
  // why the value is read into an array and not a single string.
  if (!message->ReadNamedValue(CString(u"MAPINAMED=Keywords,101F"), &categories)) return ErrorFailFrom(message);
  result = VOKMailMatchStrings(categories, GetWordList(), GetMatchType());
  return TRUE;
}

DWORD CZCVOKMapiMessageCategory::GetTextResourceID(DWORD textKind) const {
  // The cast is needed to call GetWordList from a const method; only the count is read and the
  // list stays unchanged.
  const INT listed = const_cast<CZCVOKMapiMessageCategory*>(this)->GetWordList().GetCount();
  // With one listed category or none, "any" and "every" say the same, so the match type is ignored
  // and 15000100 is used. Two categories give 15000098 for a nonzero match type and 15000031 for
  // 0.
  const DWORD summary = listed <= 1 ? 15000100 : (GetMatchType() != 0 ? 15000098 : 15000031);
  return VOKMailConditionText(*this, textKind, 15000030, summary, CZCVOKTypeStrings::GetTextResourceID(textKind));
}

// --- Attachments -----------------------------------------------------------------------------------

namespace {

// The message's attachment list, filled by its fill action the first time;
// null with the errors on the condition.
CZIBVOKMapiAttachments* AttachmentsOf(CVOKCondition& condition, CVOKObject* object) {
  auto* message = DYNAMIC_DOWNCAST(CZIBVOKMapiMessage, object);
  if (message == nullptr) {
    // The errors are recorded here because a null pointer cannot carry them. Callers therefore
    // just return FALSE and add nothing.
    condition.ErrorFail();
    return nullptr;
  }
  // Going through the lookup, and not straight to a member, is what gets the list filled when it
  // is first asked for.
  CVOKObject* found = VOKFindByLookup(message, CVOKLookup(CString(u"Attachments")), TRUE);
  auto* attachments = DYNAMIC_DOWNCAST(CZIBVOKMapiAttachments, found);
  if (attachments == nullptr) {
    // A lookup that failed leaves its reasons on the message, and these are passed on. If the
    // message has no errors, a plain failure is recorded, so that the condition does not fail
    // without any error.
    if (message->GetErrorCount() > 0) {
      condition.ErrorFailFrom(message);
    } else {
      condition.ErrorFail();
    }
    return nullptr;
  }
  return attachments;
}

}  // namespace

// The constructor has no default argument, so creation by class needs a number supplied here: a
// condition made that way starts with 3.
IMPLEMENT_DYNCREATE_ARGS(CZCVOKMapiMessageAttsTotal, CVOKCondition, CZCVOKMapiMessageAttsTotal::kDefaultAttachments)

CZCVOKMapiMessageAttsTotal::CZCVOKMapiMessageAttsTotal(DWORD attachments)
    : CVOKCondition(kClassID), m_numberOfAttachments(attachments) {
  DeclareMessageInput(*this);
  AddDataItem(&m_numberOfAttachments, CVOKString(u"NumberOfAttachments"), kItemSaved);
}

BOOL CZCVOKMapiMessageAttsTotal::Evaluate(CVOKObject* object, BOOL& result) {
  result = FALSE;
  CZIBVOKMapiAttachments* attachments = AttachmentsOf(*this, object);
  // AttachmentsOf has already put the errors on the condition. A list that cannot be had is a
  // failure, not a count of zero.
  if (attachments == nullptr) return FALSE;
  const INT total = attachments->GetSubBlocksTotal(FALSE);
  // The comparison is strict: with a limit of 3, three attachments answer FALSE and four TRUE. The
  // test for a positive total comes before the cast, because a negative number cast to DWORD would
  // become huge and pass any ordinary limit.
  result = total > 0 && static_cast<DWORD>(total) > m_numberOfAttachments.GetValue() ? TRUE : FALSE;
  return TRUE;
}

DWORD CZCVOKMapiMessageAttsTotal::GetTextResourceID(DWORD textKind) const {
  return VOKMailConditionText(*this, textKind, 15000012, 15000013, CVOKCondition::GetTextResourceID(textKind));
}

IMPLEMENT_DYNCREATE(CZCVOKMapiMessageAttsNone, CVOKCondition)

CZCVOKMapiMessageAttsNone::CZCVOKMapiMessageAttsNone(DWORD classId) : CVOKCondition(classId) {
  DeclareMessageInput(*this);
}

BOOL CZCVOKMapiMessageAttsNone::Evaluate(CVOKObject* object, BOOL& result) {
  result = FALSE;
  // A list that cannot be had must fail and not answer TRUE, or messages whose attachments could
  // not be read would pass for messages without any.
  CZIBVOKMapiAttachments* attachments = AttachmentsOf(*this, object);
  if (attachments == nullptr) return FALSE;
  // Only presence matters here, so the list is asked whether it holds anything and the answer is
  // turned round; no count is compared.
  result = attachments->HasSubBlocksOfDeclaredClass(TRUE) ? FALSE : TRUE;
  return TRUE;
}

// --- Read state ------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZCVOKMapiMessageReadOrUnread, CVOKCondition)

CZCVOKMapiMessageReadOrUnread::CZCVOKMapiMessageReadOrUnread(DWORD classId) : CVOKCondition(classId) {
  DeclareMessageInput(*this);
  AddDataItem(&m_type, CVOKString(u"Type"), kItemSaved);
}

BOOL CZCVOKMapiMessageReadOrUnread::Evaluate(CVOKObject* object, BOOL& result) {
  result = FALSE;
  auto* message = DYNAMIC_DOWNCAST(CZIBVOKMapiMessage, object);
  if (message == nullptr) return ErrorFail();
  LONG flags = 0;
  if (!VOKMailReadLongProperty(*this, *message, kTagMessageFlags, 0, flags)) return FALSE;
  // The masked value is brought to exactly TRUE or FALSE, so that it can be inverted on the next
  // line. Flags of 0x21 give TRUE here; type 0 then answers TRUE and type 1 FALSE.
  const BOOL read = (static_cast<DWORD>(flags) & kFlagRead) != 0 ? TRUE : FALSE;
  result = m_type.GetValue() == 0 ? read : !read;
  return TRUE;
}

DWORD CZCVOKMapiMessageReadOrUnread::GetTextResourceID(DWORD textKind) const {
  // Every nonzero type shares the unread text, just as Evaluate treats every nonzero type as
  // unread.
  return VOKMailConditionText(*this, textKind, 15000544, m_type.GetValue() == 0 ? 15000545 : 15000546,
                              CVOKCondition::GetTextResourceID(textKind));
}

// --- Direction -------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZCVOKMapiMessageInOrOut, CVOKCondition)

CZCVOKMapiMessageInOrOut::CZCVOKMapiMessageInOrOut(DWORD classId) : CVOKCondition(classId) {
  DeclareMessageInput(*this);
  // "InboxIncoming" below changes only how Inbox messages are judged, while this item chooses the
  // direction that is wanted.
  AddDataItem(&m_type, CVOKString(u"Type"), kItemSaved);
  AddDataItem(&m_inboxIncoming, CVOKString(u"InboxIncoming"), kItemSaved);
}

BOOL CZCVOKMapiMessageInOrOut::Evaluate(CVOKObject* object, BOOL& result) {
  result = FALSE;
  auto* message = DYNAMIC_DOWNCAST(CZIBVOKMapiMessage, object);
  if (message == nullptr) return ErrorFail();
  BOOL outgoing = FALSE;
  // IsOutgoing has already recorded why the direction could not be told.
  if (!IsOutgoing(*message, outgoing)) return FALSE;
  const DWORD type = m_type.GetValue();
  // Both directions are spelled out, so a type other than 0 or 1 answers FALSE for every message,
  // without an error.
  result = (outgoing && type == 1) || (!outgoing && type == 0) ? TRUE : FALSE;
  return TRUE;
}

BOOL CZCVOKMapiMessageInOrOut::IsOutgoing(CVOKInfoBlock& message, BOOL& outgoing) {
  // Incoming is the starting answer, so each early return of TRUE below that does not set
  // `outgoing` means incoming.
  outgoing = FALSE;
  // The folder is found by walking up from the message, so a message block that does not lie under
  // a folder block cannot be judged and fails.
  auto* folder = DYNAMIC_DOWNCAST(CZIBVOKMapiFolder, message.FindAncestorOfClass(RUNTIME_CLASS(CZIBVOKMapiFolder)));
  if (folder == nullptr) return ErrorFail();
  // The folder keeps its kind for the next message.
  if (folder->GetFolderType().GetValue() == 0) {
    // Run only while the kind is still 0. The action works on the folder block, and the kind is
    // read again afterwards to pick up what it stored.
    CVOKPtrRuntimeClass typeGet;
    typeGet.Attach(RUNTIME_CLASS(CZAVOKMapiFolderTypeGet));
    if (!VOKRunTempAction(*this, typeGet, folder, nullptr, nullptr)) return ErrorPropagate();
  }
  const DWORD folderType = folder->GetFolderType().GetValue();
  if (folderType == kFolderSentItems) {
    outgoing = TRUE;
    return TRUE;
  }
  // With "InboxIncoming" off, an Inbox message is not decided here but goes on to the flag and
  // address tests like one from any other folder.
  if (folderType == kFolderInbox && m_inboxIncoming.GetValue()) return TRUE;

  mLONG flags;
  if (!message.ReadNamedValue(MapiValueName(kTagMessageFlags), &flags)) return ErrorFailFrom(&message);
  // Flags of 0x21 masked with 0x20 leave 0x20, so the message is outgoing and the mailbox's
  // addresses need not be fetched.
  if ((static_cast<DWORD>(flags.GetValue()) & kFlagFromMe) != 0) {
    outgoing = TRUE;
    return TRUE;
  }

  // Having no source at all is an error, whereas a source that is not a mailbox is an ordinary
  // case and is answered as incoming below.
  CVOKInfoBlock* source = VOKMailObjectSourceOf(*folder);
  if (source == nullptr) return ErrorFail();
  auto* mailbox = DYNAMIC_DOWNCAST(CZIBVOKExchangeMailbox, source);
  // A message of an archive file or a public folder without the flag.
  if (mailbox == nullptr) return TRUE;
  // Fetching the addresses comes last because it runs for each message that gets this far; nothing
  // checks beforehand whether the mailbox already has them.
  CVOKPtrRuntimeClass addressesGet;
  addressesGet.Attach(RUNTIME_CLASS(CZAVOKADObjectEmailAddressesGet));
  if (!VOKRunTempAction(*this, addressesGet, mailbox, nullptr, nullptr)) return ErrorPropagate();
  auto* addresses = DYNAMIC_DOWNCAST(CVOKArrayString, mailbox->GetDataItem(u"EmailAddresses"));
  if (addresses == nullptr) return ErrorFail();

  CVOKString address;
  CVOKString addressType;
  // Both halves are needed for the key, and the second is not read if the first fails.
  if (!message.ReadNamedValue(MapiValueName(kTagSenderEmailAddress), &address) ||
      !message.ReadNamedValue(MapiValueName(kTagSenderAddressType), &addressType)) {
    return ErrorFailFrom(&message);
  }
  // The key takes the form type, colon, address: type "SMTP" and address "x" give "SMTP:x". A
  // mailbox address matches only if its entry is written with the same prefix; case does not
  // matter.
  const CString key = addressType.GetCString() + CString(u":") + address.GetCString();
  for (INT i = 0; i < addresses->GetCount(); ++i) {
    if (addresses->GetAt(i).GetCString().CompareNoCase(key) == 0) {
      outgoing = TRUE;
      break;
    }
  }
  // When no address matches, the loop ends with `outgoing` still FALSE, so the message counts as
  // incoming.
  return TRUE;
}

DWORD CZCVOKMapiMessageInOrOut::GetTextResourceID(DWORD textKind) const {
  // Type 0 gets 15000010 and any other type 15000011.
  return VOKMailConditionText(*this, textKind, 15000009, m_type.GetValue() == 0 ? 15000010 : 15000011,
                              CVOKCondition::GetTextResourceID(textKind));
}

// --- Attachment extensions -----------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZCVOKMapiAttachmentExtensions, CZCVOKFileExtension)

CZCVOKMapiAttachmentExtensions::CZCVOKMapiAttachmentExtensions(DWORD classId) : CZCVOKFileExtension(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiAttachment));
}

BOOL CZCVOKMapiAttachmentExtensions::Evaluate(CVOKObject* object, BOOL& result) {
  result = FALSE;
  auto* attachment = DYNAMIC_DOWNCAST(CZIBVOKMapiAttachment, object);
  if (attachment == nullptr) return ErrorFail();
  // The attachment's file name (the long name, else the short one), read
  // as the mail holds it.
  CVOKString name;
  if (!attachment->ReadNamedValue(CString(u"DisplayName"), &name)) return ErrorFailFrom(attachment);
  const CString fileName = CZIBVOKFile::NameOfPath(name.GetCString());
  // The last dot counts: "report.tar.gz" has it at index 10, which gives "gz". A name without a
  // dot gives -1 and an empty extension, a name ending in a dot is empty too, and ".profile" gives
  // "profile".
  const int dot = fileName.ReverseFind(u'.');
  result = MatchExtension(dot >= 0 ? fileName.Mid(dot + 1) : CString());
  return TRUE;
}

DWORD CZCVOKMapiAttachmentExtensions::GetTextResourceID(DWORD textKind) const {
  // As with the categories, the cast only makes the list reachable from a const method. An empty
  // list shares the single-extension text 15000161, and two or more use 15000159.
  const INT listed = const_cast<CZCVOKMapiAttachmentExtensions*>(this)->GetExtensions().GetCount();
  return VOKMailConditionText(*this, textKind, 15000158, listed < 2 ? 15000161 : 15000159,
                              CZCVOKFileExtension::GetTextResourceID(textKind));
}
