// The actions that change one aspect of a message and save it: mark it read,
// flag it for follow-up, set its expiry time, importance, sensitivity or
// subject, and add a category. Each opens the message when needed, writes the
// properties of its one aspect and saves the message, taking over the errors of
// the step that failed.
#include "mapiactions/messages/message_property_actions.h"

#include "core/seams.h"
#include "core/strings/array_string.h"
#include "core/strings/literal.h"
#include "infoblock/errors/error_list.h"
#include "infoblock/lookup/placeholders.h"
#include "infoblock/rules/input.h"
#include "infoblock/rules/block_rules.h"
#include "mapi/messages/mapi_message_block.h"
#include "mapi/runtime/mapi_library.h"
#include "mapiactions/messages/prop_actions.h"
#include "platform/mapi/mapi_interfaces.h"
#include "system/access/mail_properties.h"
#include "infoblock/block/text_kinds.h"

namespace {

// The open action is found through the class registry by this ID, so this code needs no header of
// that class.
constexpr DWORD kMessageOpenId = 11000129;
constexpr DWORD kFlagTextId = 15000570;
// The low 16 bits of a MAPI tag give the value type: 001F is a Unicode string, 0040 a time and
// 000B a boolean. The values Execute writes under these four tags have to match those types.
constexpr DWORD kCdoFlagRequest = 0x8530001F;
constexpr DWORD kCdoReminderSignalTime = 0x85600040;
constexpr DWORD kCdoReminderTime = 0x85020040;
constexpr DWORD kCdoReminderSet = 0x8503000B;

void DeclareMessageInput(CVOKAction& action) {
  CVOKInputInfo::SetInputInfoClass(action.GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiMessage));
}

// The input as a message, opened when its interface is empty; null with the
// errors on the action.
CZIBVOKMapiMessage* StartOnMessage(CVOKAction& action, CVOKObject* object) {
  auto* message = DYNAMIC_DOWNCAST(CZIBVOKMapiMessage, object);
  if (message == nullptr) {
    action.ErrorFail();
    return nullptr;
  }
  // An open message is used as it is, so the changes go to the interface the block already holds.
  if (message->GetMessageInterface().GetTyped() != nullptr) return message;
  // The lookup can come back empty, in which case the message cannot be opened and the action
  // fails.
  const CRuntimeClass* openClass = ClassRegistryGetClass(kMessageOpenId);
  if (openClass == nullptr) {
    action.ErrorFail();
    return nullptr;
  }
  CVOKPtrRuntimeClass holder;
  holder.Attach(openClass);
  // The nested action opens the same block that was passed in, so on success the caller gets its
  // own message back and not a new object.
  return VOKRunTempAction(action, holder, message, nullptr, nullptr) ? message : nullptr;
}

// Writes a value (a copy) as the property of the tag.
BOOL WriteTag(CVOKAction& action, CZIBVOKMapiMessage* message, DWORD tag, const CVOKObject& value) {
  CZIBVOKMapiProp prop(tag);
  prop.GetValueHolder().SetFrom(&value);
  return MapiWriteProp(action, message, prop);
}

// Writes a value as the named property a CDO tag stands for.
BOOL WriteCdo(CVOKAction& action, CZIBVOKMapiMessage* message, DWORD cdoTag, const CVOKObject& value) {
  // The tag is left at 0 and the CDO tag goes into an item of its own. MAPI identifiers from 8000
  // hex upwards belong to named properties and are assigned per store, so a fixed tag such as
  // 8530001F must not be written directly.
  CZIBVOKMapiProp prop(0);
  const mDWORD tag(cdoTag);
  prop.SetDataItemValue(CString(u"CDOPropTag"), &tag);
  prop.GetValueHolder().SetFrom(&value);
  return MapiWriteProp(action, message, prop);
}

// The description text of a configured action, the display name's while it
// is not configured.
DWORD DescriptionOrName(const CVOKAction& action, DWORD described, DWORD name) {
  return action.IsConfigured() ? described : name;
}

void MarkConfigured(CVOKAction& action) {
  const mBOOL configured(TRUE);
  action.SetDataItemValue(CString(u"Configured"), &configured);
}

}  // namespace

// --- Marking as read -----------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKMapiMessageMarkAsRead, CVOKAction)

CZAVOKMapiMessageMarkAsRead::CZAVOKMapiMessageMarkAsRead(DWORD classId) : CVOKAction(classId) {
  DeclareMessageInput(*this);
  // There is nothing to set up for this action, so it counts as configured as soon as it exists.
  MarkConfigured(*this);
}

BOOL CZAVOKMapiMessageMarkAsRead::Execute(CVOKObject* object) {
  CZIBVOKMapiMessage* message = StartOnMessage(*this, object);
  if (message == nullptr) return FALSE;
  auto* mapiMessage = static_cast<IMessage*>(message->GetMessageInterface().GetTyped());
  if (mapiMessage == nullptr) return ErrorFail();
  // Flags 0 mark the message as read and let a read receipt go out if the sender asked for one;
  // other flags would be needed to hold it back or to mark the message unread.
  const HRESULT result = mapiMessage->SetReadFlag(0);
  if (IsFailedMapiResult(result)) return ErrorFailMapiLastError(result, &message->GetMessageInterface());
  return TRUE;
}

DWORD CZAVOKMapiMessageMarkAsRead::GetTextResourceID(DWORD textKind) const {
  switch (textKind) {
    case kTextKindDisplayName: return 15000220;
    case kTextKindDescriptionShort: return 15000388;
    default: return CVOKAction::GetTextResourceID(textKind);
  }
}

// --- Flagging -----------------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKMapiMessageFlag, CVOKAction)

CZAVOKMapiMessageFlag::CZAVOKMapiMessageFlag(DWORD classId) : CVOKAction(classId) {
  DeclareMessageInput(*this);
  m_flagText = MakeResourcePlaceholder(kFlagTextId).GetCString();
  // The default reminder is worked out once, when the action is created, and not when it runs: an
  // action created on the 3rd at 14:20 proposes the 10th at 9:00.
  m_flagDateTime.SetCurrentTime();
  m_flagDateTime.SetTimeOfDay(9, 0, 0);
  m_flagDateTime.AddDays(7);
  AddDataItem(&m_flagText, CVOKString(u"FlagText"), kItemSaved);
  AddDataItem(&m_flagDateTimeSet, CVOKString(u"FlagDateTimeSet"), kItemSaved);
  AddDataItem(&m_flagDateTime, CVOKString(u"FlagDateTime"), kItemSaved);
  AddDataItem(&m_flagExistingOverwrite, CVOKString(u"FlagExistingOverwrite"), kItemSaved);
}

BOOL CZAVOKMapiMessageFlag::Execute(CVOKObject* object) {
  CZIBVOKMapiMessage* message = StartOnMessage(*this, object);
  if (message == nullptr) return FALSE;
  // Without overwriting, the flag text decides whether the message counts as flagged. It is read
  // under the same CDO tag that is written below; if the two differed, flagged messages would no
  // longer be recognised.
  if (!m_flagExistingOverwrite.GetValue()) {
    CVOKString current;
    if (!message->ReadNamedValue(CString(u"MAPICDO=8530001F"), &current)) return ErrorFailFrom(message);
    // Leaving a flagged message alone is a success, so the action reports no error for it.
    if (!current.IsEmpty()) return TRUE;
  }
  // This comes after the check for an existing flag, so a message that keeps its flag succeeds
  // even when no text is configured.
  if (m_flagText.IsEmpty()) return ErrorFail();
  if (!WriteCdo(*this, message, kCdoFlagRequest, m_flagText)) return FALSE;
  if (m_flagDateTimeSet.GetValue()) {
    // A failure from here on returns before MapiSaveObject, so this action does not save a message
    // that is only partly flagged.
    if (!m_flagDateTime.IsValid()) return ErrorFail();
    // The signal time and the reminder time get the same value, and the boolean switches the
    // reminder on. All three are written only when a date is wanted.
    if (!WriteCdo(*this, message, kCdoReminderSignalTime, m_flagDateTime) ||
        !WriteCdo(*this, message, kCdoReminderTime, m_flagDateTime) ||
        !WriteCdo(*this, message, kCdoReminderSet, mBOOL(TRUE))) {
      return FALSE;
    }
  }
  // In PR_FLAG_STATUS, 2 stands for flagged for follow-up, while 1 would mean completed. It is
  // written whether or not there is a reminder.
  if (!WriteTag(*this, message, PR_FLAG_STATUS, mLONG(2))) return FALSE;
  return MapiSaveObject(*this, message);
}

DWORD CZAVOKMapiMessageFlag::GetTextResourceID(DWORD textKind) const {
  switch (textKind) {
    case kTextKindDisplayName: return 15000578;
    case kTextKindDescriptionShort: return 15000581;
    case kTextKindDescription: return DescriptionOrName(*this, 15000579, 15000578);
    default: return CVOKAction::GetTextResourceID(textKind);
  }
}

// --- Expiry -------------------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKMapiMessageExpirySet, CVOKAction)

CZAVOKMapiMessageExpirySet::CZAVOKMapiMessageExpirySet(DWORD classId) : CVOKAction(classId) {
  DeclareMessageInput(*this);
  // The proposed fixed time is one month after the action was created; it is stored with the
  // action and does not move along with later runs.
  m_dateTime.SetCurrentTime();
  m_dateTime.AddMonths(1, TRUE);
  AddDataItem(&m_type, CVOKString(u"Type"), kItemSaved);
  AddDataItem(&m_unitsType, CVOKString(u"UnitsType"), kItemSaved);
  AddDataItem(&m_unitsAmount, CVOKString(u"UnitsAmount"), kItemSaved);
  AddDataItem(&m_dateTime, CVOKString(u"DateTime"), kItemSaved);
  AddDataItem(&m_existingOverwrite, CVOKString(u"ExistingOverwrite"), kItemSaved);
}

BOOL CZAVOKMapiMessageExpirySet::Execute(CVOKObject* object) {
  CZIBVOKMapiMessage* message = StartOnMessage(*this, object);
  if (message == nullptr) return FALSE;
  if (!m_existingOverwrite.GetValue()) {
    CVOKTime current;
    if (!message->ReadNamedValue(MapiValueName(PR_EXPIRY_TIME), &current)) return ErrorFailFrom(message);
    // Only validity is tested, not whether the time lies ahead, so an expiry time that has already
    // passed is kept too.
    if (current.IsValid()) return TRUE;
  }
  CVOKTime expiry;
  switch (m_type.GetValue()) {
    case 0: {
      // The period counts from the moment the action runs, not from when it was configured or when
      // the message arrived.
      expiry.SetCurrentTime();
      const int amount = static_cast<int>(m_unitsAmount.GetValue());
      switch (m_unitsType.GetValue()) {
        case 0: expiry.AddHours(amount); break;
        case 1: expiry.AddDays(amount); break;
        case 2: expiry.AddMonths(amount, TRUE); break;
        // Years are added as months: an amount of 2 adds 24 months.
        case 3: expiry.AddMonths(amount * 12, TRUE); break;
        // An unknown unit or type returns before anything is written, so the message keeps its old
        // expiry time.
        default: return ErrorFail();
      }
      break;
    }
    case 1: expiry = m_dateTime; break;
    default: return ErrorFail();
  }
  if (!WriteTag(*this, message, PR_EXPIRY_TIME, expiry)) return FALSE;
  return MapiSaveObject(*this, message);
}

DWORD CZAVOKMapiMessageExpirySet::GetTextResourceID(DWORD textKind) const {
  switch (textKind) {
    case kTextKindDisplayName: return 15000588;
    case kTextKindDescriptionShort: return 15000598;
    case kTextKindDescription: {
      if (!IsConfigured()) return 15000588;
      if (m_type.GetValue() == 1) return 15000597;
      // Units above 3 are treated as 3, so the sum below stays within its group of four texts.
      const DWORD unit = m_unitsType.GetValue() < 3 ? m_unitsType.GetValue() : 3;
      // There are two groups of four texts in the order of the units: 15000593 to 15000596 for an
      // amount of exactly 1, and 15000589 to 15000592 for other amounts. One month gives 15000593
      // + 2 = 15000595; three hours give 15000589 + 0 = 15000589.
      return (m_unitsAmount.GetValue() == 1 ? 15000593 : 15000589) + unit;
    }
    default: return CVOKAction::GetTextResourceID(textKind);
  }
}

// --- Importance and sensitivity ------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKMapiMessageImportanceSet, CVOKAction)

CZAVOKMapiMessageImportanceSet::CZAVOKMapiMessageImportanceSet(DWORD classId) : CVOKAction(classId) {
  DeclareMessageInput(*this);
  AddDataItem(&m_importance, CVOKString(u"Importance"), kItemSaved);
}

BOOL CZAVOKMapiMessageImportanceSet::Execute(CVOKObject* object) {
  CZIBVOKMapiMessage* message = StartOnMessage(*this, object);
  if (message == nullptr) return FALSE;
  // The setting uses the numbers of PR_IMPORTANCE itself and is written without translation, so
  // anything above 2 has to be refused first. The value is unsigned and needs no lower check.
  if (m_importance.GetValue() > 2) return ErrorFail();
  if (!WriteTag(*this, message, PR_IMPORTANCE, mLONG(static_cast<LONG>(m_importance.GetValue())))) return FALSE;
  return MapiSaveObject(*this, message);
}

DWORD CZAVOKMapiMessageImportanceSet::GetTextResourceID(DWORD textKind) const {
  switch (textKind) {
    case kTextKindDisplayName: return 15000223;
    case kTextKindDescriptionShort: return 15000390;
    case kTextKindDescription:
      if (!IsConfigured()) return 15000223;
      // The three texts follow the order of the values: high, 2, gives 15000227 + 2 = 15000229. A
      // value Execute would refuse gets 0, which keeps the sum from running into the neighbouring
      // text IDs.
      return m_importance.GetValue() <= 2 ? 15000227 + m_importance.GetValue() : 0;
    default: return CVOKAction::GetTextResourceID(textKind);
  }
}

IMPLEMENT_DYNCREATE(CZAVOKMapiMessageSensitivitySet, CVOKAction)

CZAVOKMapiMessageSensitivitySet::CZAVOKMapiMessageSensitivitySet(DWORD classId) : CVOKAction(classId) {
  DeclareMessageInput(*this);
  AddDataItem(&m_sensitivity, CVOKString(u"Sensitivity"), kItemSaved);
}

BOOL CZAVOKMapiMessageSensitivitySet::Execute(CVOKObject* object) {
  CZIBVOKMapiMessage* message = StartOnMessage(*this, object);
  if (message == nullptr) return FALSE;
  // PR_SENSITIVITY has four values, one more than importance, so the limit here is 3. The setting
  // is again written unchanged.
  if (m_sensitivity.GetValue() > 3) return ErrorFail();
  if (!WriteTag(*this, message, PR_SENSITIVITY, mLONG(static_cast<LONG>(m_sensitivity.GetValue())))) return FALSE;
  return MapiSaveObject(*this, message);
}

DWORD CZAVOKMapiMessageSensitivitySet::GetTextResourceID(DWORD textKind) const {
  switch (textKind) {
    case kTextKindDisplayName: return 15000230;
    case kTextKindDescriptionShort: return 15000391;
    case kTextKindDescription:
      if (!IsConfigured()) return 15000230;
      // Confidential, 3, gives 15000235 + 3 = 15000238; values beyond it get 0.
      return m_sensitivity.GetValue() <= 3 ? 15000235 + m_sensitivity.GetValue() : 0;
    default: return CVOKAction::GetTextResourceID(textKind);
  }
}

// --- The subject -------------------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKMapiMessageSubjectModify, CVOKAction)

CZAVOKMapiMessageSubjectModify::CZAVOKMapiMessageSubjectModify(DWORD classId) : CVOKAction(classId) {
  DeclareMessageInput(*this);
  AddDataItem(&m_text, CVOKString(u"Text"), kItemSaved);
  AddDataItem(&m_type, CVOKString(u"Type"), kItemSaved);
}

BOOL CZAVOKMapiMessageSubjectModify::Execute(CVOKObject* object) {
  CZIBVOKMapiMessage* message = StartOnMessage(*this, object);
  if (message == nullptr) return FALSE;
  const DWORD type = m_type.GetValue();
  if (type > 2) return ErrorFail();
  CVOKString subject;
  // Replacing does not depend on the old subject, so it is not read for type 2 and a failed read
  // cannot stop the replacement.
  if (type != 2 && !message->ReadNamedValue(CString(u"Subject"), &subject)) return ErrorFailFrom(message);
  // The configured text may name values; the subject itself is mail text
  // and is kept literal.
  CVOKString text;
  // The text is expanded before the comparisons below, so they test for what would really be
  // written and not for the configured pattern.
  if (!VOKExpandText(m_text, this, text, FALSE, *this)) return FALSE;
  CString result;
  switch (type) {
    case 0:
      // With the text " [done]", "Report" becomes "Report [done]"; a second run finds the ending
      // and succeeds without writing or saving. No separator is added, so a space has to be part
      // of the text.
      if (subject.EndsWith(text, TRUE)) return TRUE;
      result = subject.GetCString() + text.GetCString();
      break;
    case 1:
      // The same guard at the front: with "FW: ", a subject that starts with "fw: " is left as it
      // is.
      if (subject.StartsWith(text, TRUE)) return TRUE;
      result = text.GetCString() + subject.GetCString();
      break;
    default: result = text.GetCString(); break;
  }
  // The literal type is used for both the property and the block's own item, so mail text that
  // happens to look like a placeholder is not treated as one in either place.
  const CVOKStringLiteral newSubject(result);
  if (!WriteTag(*this, message, PR_SUBJECT_W, newSubject)) return FALSE;
  if (!MapiSaveObject(*this, message)) return FALSE;
  // The block's "Subject" follows only after the save has succeeded, so it does not show a subject
  // the message failed to take.
  message->GetSubject().SetFrom(&newSubject);
  return TRUE;
}

DWORD CZAVOKMapiMessageSubjectModify::GetTextResourceID(DWORD textKind) const {
  switch (textKind) {
    case kTextKindDisplayName: return 15000582;
    case kTextKindDescriptionShort: return 15000586;
    case kTextKindDescription:
      if (!IsConfigured()) return 15000582;
      // The text IDs do not follow the order of the types: 0 gives 15000584, 1 gives 15000583 and
      // the rest 15000585. They cannot be computed as a base plus the type.
      return m_type.GetValue() == 0 ? 15000584 : (m_type.GetValue() == 1 ? 15000583 : 15000585);
    default: return CVOKAction::GetTextResourceID(textKind);
  }
}

// --- Categories ----------------------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKMapiMessageCategoryAssign, CVOKAction)

CZAVOKMapiMessageCategoryAssign::CZAVOKMapiMessageCategoryAssign(DWORD classId) : CVOKAction(classId) {
  DeclareMessageInput(*this);
  AddDataItem(&m_category, CVOKString(u"Category"), kItemSaved);
}

// The answer comes straight from the category text, so emptying the category makes the action
// unconfigured again.
BOOL CZAVOKMapiMessageCategoryAssign::IsConfigured() const { return m_category.IsEmpty() ? FALSE : TRUE; }

BOOL CZAVOKMapiMessageCategoryAssign::Execute(CVOKObject* object) {
  auto* message = DYNAMIC_DOWNCAST(CZIBVOKMapiMessage, object);
  if (message == nullptr) return ErrorFail();
  // The name carries the property type as well: 101F is MAPI's type for a list of Unicode strings,
  // which is why the value is read into a string array.
  const CString name(u"Keywords,101F");
  CVOKArrayString categories;
  // The present list has to be read first because the write below replaces the whole property;
  // categories missing from the array would be lost.
  if (!message->ReadNamedValue(CString(u"MAPINAMED=") + name, &categories)) return ErrorFailFrom(message);
  BOOL present = FALSE;
  for (INT i = 0; i < categories.GetCount() && !present; ++i) {
    // With "Red" configured, an existing "red" counts as present and keeps its spelling.
    if (categories.GetAt(i).GetCString().CompareNoCase(m_category.GetCString()) == 0) present = TRUE;
  }
  // The new category goes to the end, after the existing ones. When it is present already, the
  // list is still written and saved just as it was read.
  if (!present) categories.Add(m_category.GetCString());
  // This property is addressed by name, so the tag stays 0 and the name and type are given as
  // items. Both must agree with the name used for reading, or the list would go to a different
  // property from the one it came from.
  CZIBVOKMapiProp prop(0);
  const CVOKString keywords(u"Keywords");
  const mDWORD type(0x101F);
  prop.SetDataItemValue(CString(u"NamedProp"), &keywords);
  prop.SetDataItemValue(CString(u"NamedPropType"), &type);
  prop.GetValueHolder().SetFrom(&categories);
  if (!MapiWriteProp(*this, message, prop)) return FALSE;
  return MapiSaveObject(*this, message);
}

DWORD CZAVOKMapiMessageCategoryAssign::GetTextResourceID(DWORD textKind) const {
  switch (textKind) {
    case kTextKindDisplayName: return 15000221;
    case kTextKindDescriptionShort: return 15000389;
    case kTextKindDescription: return DescriptionOrName(*this, 15000222, 15000221);
    default: return CVOKAction::GetTextResourceID(textKind);
  }
}
