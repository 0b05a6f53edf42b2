// Mail users (a sender, a recipient or an address-book entry) with their
// display name, entry ID and typed e-mail addresses ("SMTP:a@b.c",
// "EX:/o=..."), recipients with their recipient type, and the lists of mail
// users and recipients. An address is compared with its type prefix ignoring
// case, and the text after the first ":" is the address itself; an entry
// without a type has no address of that type.
#include "mapi/messages/mapi_mail_user.h"

#include <utility>

#include "core/seams.h"
#include "core/strings/literal.h"
#include "infoblock/block/names.h"
#include "infoblock/errors/error_list.h"
#include "infoblock/lookup/placeholders.h"
#include "infoblock/rules/block_rules.h"
#include "platform/mapi/mapi_types.h"
#include "infoblock/block/block_values.h"

namespace {

// In a MAPI property tag the high word is the property ID and the low word the value type; 0x001F
// in both tags asks for wide text.
constexpr DWORD kTagEmailAddress = 0x3003001F;
constexpr DWORD kTagAddressType = 0x3002001F;
constexpr char16_t kMailToTextId[] = u"15000286";
constexpr DWORD kMessageClassId = 13000005;

BOOL StartsWithPrefix(const CString& text, const char16_t* prefix, BOOL ignoreCase) {
  return CVOKString(text).StartsWith(CVOKString(prefix), ignoreCase);
}

// The text after the first ":"; empty without one.
CString AfterType(const CString& entry) {
  const int colon = entry.Find(u':');
  return colon >= 0 ? entry.Mid(colon + 1) : CString();
}

// Text of a mail user answered from mail data: literal, never expanded.
BOOL AnswerMailText(CVOKPtrAutoDeleteObject& holder, CString text) {
  holder.Clear();
  // TRUE hands the new literal to the holder, which deletes it.
  holder.HoldObject(new CVOKStringLiteral(std::move(text)), TRUE);
  return TRUE;
}

}  // namespace

// The "/o" test has to come first: a directory name such as "/o=Org/cn=a@b" also contains "@" but
// is of type EX. Text that fits neither gives an empty type.
CString MapiAddressTypeOf(const CString& address) {
  if (StartsWithPrefix(address, u"/o", TRUE)) return CString(u"EX");
  if (address.Find(u'@') >= 0) return CString(u"SMTP");
  return CString();
}

// --- Mail users ---------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBVOKMapiMailUser, CZIBVOKMapiObject)

CZIBVOKMapiMailUser::CZIBVOKMapiMailUser(DWORD classId) : CZIBVOKMapiObject(classId) {
  ReplaceDataItem(&m_displayName, CVOKString(u"DisplayName"), kItemSaved);
  // The aliases pair the item names with MAPI property tags. EmailAddresses has none, because its
  // entries are put together from two properties in FillAddressesFromProperties.
  AddAlias(CString(u"DisplayName"), PR_DISPLAY_NAME_W);
  AddDataItem(&m_entryId, CVOKString(u"EntryID"), kItemSaved);
  SetUniqueKeyDataItem(&m_entryId, kItemNotSaved);
  AddAlias(CString(u"EntryID"), PR_ENTRYID);
  AddDataItem(&m_emailAddresses, CVOKString(u"EmailAddresses"), kItemSaved);
}

CZIBVOKMapiMailUser::~CZIBVOKMapiMailUser() = default;

// Builds one typed entry from the cached address and type properties. It does so only while the
// list is empty, so repeated calls add no duplicates and never disturb addresses already there. A
// missing address property is no error: the list stays empty and the answer is TRUE.
BOOL CZIBVOKMapiMailUser::FillAddressesFromProperties() {
  if (m_emailAddresses.GetCount() > 0) return TRUE;
  CZIBVOKMapiPropAssociated* address = GetPropCache().FindByTag(kTagEmailAddress, FALSE);
  if (address == nullptr || address->m_value.GetPtr() == nullptr) return TRUE;
  CVOKString addressText;
  if (!VOKConvertToWideText(*this, address->m_value.GetPtr(), &addressText)) return ErrorFailNullObject();
  CVOKString typeText;
  CZIBVOKMapiPropAssociated* type = GetPropCache().FindByTag(kTagAddressType, FALSE);
  // A missing type is accepted, but one that is present and cannot be converted fails the call.
  if (type != nullptr && type->m_value.GetPtr() != nullptr &&
      !VOKConvertToWideText(*this, type->m_value.GetPtr(), &typeText)) {
    return ErrorFailNullObject();
  }
  CString typeName = typeText.GetCString();
  if (typeName.IsEmpty()) typeName = MapiAddressTypeOf(addressText.GetCString());
  m_emailAddresses.Add(typeName + CString(u":") + addressText.GetCString());
  return TRUE;
}

// Gives the first match in list order as the whole entry, type prefix included; empty means none
// matched.
CString CZIBVOKMapiMailUser::FindAddress(const char16_t* prefix, BOOL ignoreCase) const {
  for (INT i = 0; i < m_emailAddresses.GetCount(); ++i) {
    const CString entry = m_emailAddresses.GetAt(i).GetCString();
    if (StartsWithPrefix(entry, prefix, ignoreCase)) return entry;
  }
  return CString();
}

BOOL CZIBVOKMapiMailUser::FindSMTPAddress(CString& out) {
  out = FindAddress(u"SMTP:", FALSE);
  if (out.IsEmpty()) out = FindAddress(u"smtp:", FALSE);
  if (!out.IsEmpty() || m_entryId.IsEmpty()) return TRUE;
  const CRuntimeClass* actionClass = ClassRegistryGetClass(VOK_CLASS_MAPI_MAIL_USER_ADDRESSES_GET);
  if (actionClass == nullptr) return ErrorFail();
  CVOKPtrRuntimeClass holder;
  holder.Attach(actionClass);
  // The action works on this user, and the list is searched again afterwards to see what it
  // brought. Nothing here remembers a lookup without result, so the next call runs it again.
  if (!VOKRunTempAction(*this, holder, this, nullptr, nullptr)) return FALSE;
  out = FindAddress(u"SMTP:", FALSE);
  if (out.IsEmpty()) out = FindAddress(u"smtp:", FALSE);
  return TRUE;
}

// Falls back from SMTP to EX to the first entry of any type, and keeps the type prefix. A failed
// lookup ends the call before the fallbacks are tried.
BOOL CZIBVOKMapiMailUser::FindDefaultAddress(CString& out) {
  if (!FindSMTPAddress(out)) return FALSE;
  if (out.IsEmpty()) out = FindAddress(u"EX:", TRUE);
  if (out.IsEmpty() && m_emailAddresses.GetCount() > 0) out = m_emailAddresses.GetAt(0).GetCString();
  return TRUE;
}

// Tests only the addresses already in the list; it neither fills the list from the properties nor
// runs the lookup action. A null pattern is a failure, while no match is TRUE with matched left
// FALSE.
BOOL CZIBVOKMapiMailUser::MatchesSMTPPattern(const CVOKString* pattern, BOOL& matched) {
  matched = FALSE;
  if (pattern == nullptr) return ErrorFail();
  for (INT i = 0; i < m_emailAddresses.GetCount(); ++i) {
    const CString entry = m_emailAddresses.GetAt(i).GetCString();
    if (!StartsWithPrefix(entry, u"smtp:", TRUE)) continue;
    // The prefix "smtp:" is 5 characters long, so the pattern sees the bare address. Primary and
    // secondary addresses both take part, as the prefix test ignores case.
    if (pattern->MatchPattern(CVOKString(entry.Mid(5)), CVOKString(u"*"), TRUE)) {
      matched = TRUE;
      return TRUE;
    }
  }
  return TRUE;
}

BOOL CZIBVOKMapiMailUser::GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) {
  const BOOL addressName = VOKIsSameName(name, u"EmailAddressesNoTypes") || VOKIsSameName(name, u"EmailAddressSMTP") ||
                           VOKIsSameName(name, u"EmailAddressDefault") || VOKIsSameName(name, u"MailTo") ||
                           VOKIsSameName(name, u"CodePage") || VOKIsSameName(name, u"DisplayName");
  // The list must be filled before the branches below read it. DisplayName is included because a
  // user without a name shows its address.
  if (addressName && !FillAddressesFromProperties()) return FALSE;

  if (VOKIsSameName(name, u"EmailAddressesNoTypes")) {
    CVOKArrayString texts;
    // One text for each entry, in list order, so positions match those of EmailAddresses; an entry
    // without a colon gives an empty text rather than being left out.
    for (INT i = 0; i < m_emailAddresses.GetCount(); ++i) texts.Add(AfterType(m_emailAddresses.GetAt(i).GetCString()));
    holder.Clear();
    return holder.Assign(&texts) ? TRUE : ErrorFail();
  }
  if (VOKIsSameName(name, u"EmailAddressSMTP")) {
    CString address;
    if (!FindSMTPAddress(address)) return FALSE;
    return AnswerMailText(holder, address);
  }
  if (VOKIsSameName(name, u"EmailAddressDefault")) {
    CString address;
    if (!FindDefaultAddress(address)) return FALSE;
    return AnswerMailText(holder, address);
  }
  if (VOKIsSameName(name, u"MailTo")) {
    CString address;
    if (!FindSMTPAddress(address)) return FALSE;
    // Without an SMTP address the answer is the stored display name alone.
    if (address.IsEmpty()) return AnswerMailText(holder, m_displayName.GetCString());
    CVOKString text;
    if (!VOKGetResourceText(CString(kMailToTextId), this, text, *this)) return FALSE;
    return AnswerMailText(holder, text.GetCString());
  }
  if (VOKIsSameName(name, u"CodePage")) {
    const CRuntimeClass* messageClass = ClassRegistryGetClass(kMessageClassId);
    // The code page is asked of the message this user lies under. A user outside a message, or an
    // unregistered message class, leaves null here and the base class answers.
    CVOKInfoBlock* message = messageClass != nullptr ? FindAncestorOfClass(messageClass) : nullptr;
    if (message != nullptr) {
      // The message records its own errors, so they are carried over to this block, where the
      // caller looks for them.
      if (!message->GetComputedValue(name, holder)) return ErrorFailFrom(message);
      return TRUE;
    }
    return CZIBVOKMapiObject::GetComputedValue(name, holder);
  }
  if (VOKIsSameName(name, u"DisplayName") && m_entryId.IsEmpty() && m_displayName.IsEmpty()) {
    CString address;
    if (!FindDefaultAddress(address)) return FALSE;
    return AnswerMailText(holder, AfterType(address));
  }
  if (!CZIBVOKMapiObject::GetComputedValue(name, holder)) return FALSE;
  // A display name is mail data: answered literally.
  if (VOKIsSameName(name, u"DisplayName") && holder.GetPtr() != nullptr &&
      holder.GetPtr()->IsKindOf(RUNTIME_CLASS(CVOKString)) &&
      !holder.GetPtr()->IsKindOf(RUNTIME_CLASS(CVOKStringLiteral))) {
    // The text is copied out first, because AnswerMailText clears the holder and with it the
    // string being read.
    const CString text = static_cast<const CVOKString*>(holder.GetPtr())->GetCString();
    return AnswerMailText(holder, text);
  }
  return TRUE;
}

// --- Recipients -------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBVOKMapiMailUserRecipient, CZIBVOKMapiMailUser)

CZIBVOKMapiMailUserRecipient::CZIBVOKMapiMailUserRecipient(DWORD classId) : CZIBVOKMapiMailUser(classId) {
  AddDataItem(&m_recipientType, CVOKString(u"RecipientType"), kItemSaved);
  // PR_RECIPIENT_TYPE is the MAPI property that tells To, Cc and Bcc recipients apart.
  AddAlias(CString(u"RecipientType"), PR_RECIPIENT_TYPE);
}

CZIBVOKMapiMailUserRecipient::~CZIBVOKMapiMailUserRecipient() = default;

// --- Lists ----------------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBVOKMapiArrayMailUser, CVOKInfoBlock)

CZIBVOKMapiArrayMailUser::CZIBVOKMapiArrayMailUser(DWORD classId) : CVOKInfoBlock(classId) {
  SetSubBlockClass(RUNTIME_CLASS(CZIBVOKMapiMailUser), 1);
}

CZIBVOKMapiMailUser* CZIBVOKMapiArrayMailUser::GetMailUserAt(INT index) const {
  // Null when the block at the index is of another kind, so callers have to test the result.
  return DYNAMIC_DOWNCAST(CZIBVOKMapiMailUser, GetSubBlockAt(index));
}

IMPLEMENT_DYNCREATE(CZIBVOKMapiMailUserRecipients, CZIBVOKMapiArrayMailUser)

CZIBVOKMapiMailUserRecipients::CZIBVOKMapiMailUserRecipients(DWORD classId) : CZIBVOKMapiArrayMailUser(classId) {
  // Runs after the base constructor has named the plain mail user class, so the recipient class is
  // the one set last.
  SetSubBlockClass(RUNTIME_CLASS(CZIBVOKMapiMailUserRecipient), 1);
}

CZIBVOKMapiMailUserRecipient* CZIBVOKMapiMailUserRecipients::GetRecipientAt(INT index) const {
  return DYNAMIC_DOWNCAST(CZIBVOKMapiMailUserRecipient, GetSubBlockAt(index));
}

// Creates the block inside the list by the class the caller names; null means that nothing was
// made or that it was not a recipient.
CZIBVOKMapiMailUserRecipient* CZIBVOKMapiMailUserRecipients::AddRecipient(const CRuntimeClass* runtimeClass) {
  CVOKInfoBlock* made = CreateSubBlock(runtimeClass, 1, CString(), -1);
  if (made == nullptr) return nullptr;
  auto* recipient = DYNAMIC_DOWNCAST(CZIBVOKMapiMailUserRecipient, made);
  // A block of another kind is already in the list by now, so it is taken out again before null is
  // returned.
  if (recipient == nullptr) RemoveSubBlock(made);
  return recipient;
}
