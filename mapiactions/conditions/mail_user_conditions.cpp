// The sender and recipient conditions and their shared base: a list of
// directory objects (users, groups, contacts) or plain e-mail addresses, and
// the matching of one mail user against it. A plain address is a pattern ("*"
// any text) matched ignoring case against the user's SMTP addresses; a
// directory object matches when one of its addresses equals one of the user's.
// Addresses read from mail are compared as text, never expanded.
#include "mapiactions/conditions/mail_user_conditions.h"

#include <vector>

#include "directory/actions/object_actions.h"
#include "directory/objects/ad_object.h"
#include "infoblock/errors/error_list.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/lookup/lookup_value.h"
#include "infoblock/rules/input.h"
#include "infoblock/rules/block_rules.h"
#include "mapi/messages/mapi_message_block.h"
#include "mapi/objects/mapi_object_block.h"
#include "mapiactions/conditions/condition_support_internal.h"
#include "mapiactions/recipients/recipient_actions.h"

namespace {

// The low word 0003 is MAPI's property type for a 32-bit integer, which is why the cached value is
// read as an mLONG in the recipients condition.
constexpr DWORD kTagRecipientType = 0x0C150003;

CVOKPtrRuntimeClass ClassHolder(const CRuntimeClass* runtimeClass) {
  CVOKPtrRuntimeClass holder;
  holder.Attach(runtimeClass);
  return holder;
}

}  // namespace

// --- The base -------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZCVOKTypeMailUsers, CVOKCondition)

CZCVOKTypeMailUsers::CZCVOKTypeMailUsers(DWORD classId) : CVOKCondition(classId) { AddSubBlock(&m_addresses, 1); }

// Members are destroyed before the base class, so the list is taken out of the sub-blocks first;
// the base would otherwise still refer to a block that no longer exists.
CZCVOKTypeMailUsers::~CZCVOKTypeMailUsers() { RemoveSubBlock(&m_addresses); }

// Checks one user against one list entry, for the sender and the recipients alike. FALSE means the
// check failed, with the errors on this condition; a plain mismatch is TRUE with `matched` FALSE.
BOOL CZCVOKTypeMailUsers::MatchesEntry(CZIBVOKMapiMailUser& user, CVOKInfoBlockAssociated* record, BOOL& matched) {
  matched = FALSE;
  const CVOKMapiPtrIUnknown* userInterface = user.GetMapiInterface();
  // Addresses are fetched only for a user with an open MAPI interface. A user without one is
  // matched by the addresses the block already holds.
  if (userInterface != nullptr && userInterface->GetTyped() != nullptr) {
    if (!VOKRunTempAction(*this, ClassHolder(RUNTIME_CLASS(CZAVOKMapiMailUserAddressesGet)), &user, nullptr, nullptr)) {
      return ErrorPropagate();
    }
  }
  auto* entry = DYNAMIC_DOWNCAST(CZIBVOKADObjectAssociatedOrEmailAddress, record);
  if (entry == nullptr) return ErrorFail();
  // `m_dn` serves both kinds of entry: it is read as an address pattern here and as a
  // distinguished name in MatchesDirectoryObject, so the kind must be settled before the key is
  // used.
  if (entry->IsEmailAddress()) {
    // The key holds the address; an entry without one is no entry.
    const CVOKString pattern(entry->m_dn.GetCString());
    if (pattern.IsEmpty()) return ErrorFail();
    if (!user.MatchesSMTPPattern(&pattern, matched)) return ErrorFailFrom(&user);
    return TRUE;
  }
  return MatchesDirectoryObject(user, *entry, matched);
}

// Finds or creates a block for the entry's directory object in a temporary area, has an action
// read its addresses, then compares them with the user's. The area is searched by distinguished
// name first, so an object already held there is used again for later users.
BOOL CZCVOKTypeMailUsers::MatchesDirectoryObject(CZIBVOKMapiMailUser& user,
                                                 CZIBVOKADObjectAssociatedOrEmailAddress& entry, BOOL& matched) {
  matched = FALSE;
  const CString dn = entry.m_dn.GetCString();
  if (dn.IsEmpty()) return ErrorFail();
  CVOKInfoBlock* area = GetTempSubBlock(CVOKString(u"TempADObjects"));
  if (area == nullptr) return ErrorFail();
  CZIBVOKADObject* object = nullptr;
  for (INT i = 0; i < area->GetSubBlockCount() && object == nullptr; ++i) {
    auto* cached = DYNAMIC_DOWNCAST(CZIBVOKADObject, area->GetSubBlockAt(i));
    if (cached != nullptr && cached->GetDN().GetCString().CompareNoCase(dn) == 0) object = cached;
  }
  if (object == nullptr) {
    object = DYNAMIC_DOWNCAST(CZIBVOKADObject, area->CreateSubBlock(RUNTIME_CLASS(CZIBVOKADObject), 0, CString(), -1));
    if (object == nullptr) return ErrorFail();
    if (!entry.SetFromInfoBlock(object)) {
      // The new block is taken out again on failure, so a later search of the area does not come
      // upon an object that was not set up.
      area->RemoveSubBlock(object);
      return ErrorFail();
    }
  }
  // This runs for a reused object too, and has to come before "EmailAddresses" is read below.
  if (!VOKRunTempAction(*this, ClassHolder(RUNTIME_CLASS(CZAVOKADObjectEmailAddressesGet)), object, nullptr, nullptr)) {
    return ErrorPropagate();
  }
  auto* known = DYNAMIC_DOWNCAST(CVOKArrayString, object->GetDataItem(u"EmailAddresses"));
  if (known == nullptr) return ErrorFail();
  const CVOKArrayString& own = user.GetEmailAddresses();
  for (INT i = 0; i < own.GetCount() && !matched; ++i) {
    const CString address = own.GetAt(i).GetCString();
    // An empty address is skipped because it would equal an empty one on the directory side and
    // report a match between unrelated users.
    if (address.IsEmpty()) continue;
    for (INT j = 0; j < known->GetCount(); ++j) {
      if (known->GetAt(j).GetCString().CompareNoCase(address) == 0) {
        matched = TRUE;
        break;
      }
    }
  }
  return TRUE;
}

// Stops at the first matching entry, so list order decides which one `found` receives. That
// pointer refers to an entry inside the condition's own list and is null when nothing matched. An
// empty list is an error, not a mismatch.
BOOL CZCVOKTypeMailUsers::MatchMailUser(CZIBVOKMapiMailUser& user, BOOL& matched,
                                        CZIBVOKADObjectAssociatedOrEmailAddress** found) {
  matched = FALSE;
  if (found != nullptr) *found = nullptr;
  if (m_addresses.GetCount() == 0) return ErrorFail();
  for (INT i = 0; i < m_addresses.GetCount(); ++i) {
    auto* entry = DYNAMIC_DOWNCAST(CZIBVOKADObjectAssociatedOrEmailAddress, m_addresses.GetAt(i));
    if (entry == nullptr) return ErrorFail();
    // MatchesEntry has already put its errors on this condition, so none is added here.
    if (!MatchesEntry(user, entry, matched)) return FALSE;
    if (matched) {
      if (found != nullptr) *found = entry;
      return TRUE;
    }
  }
  return TRUE;
}

// --- Sender --------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZCVOKMapiMessageSender, CZCVOKTypeMailUsers)

CZCVOKMapiMessageSender::CZCVOKMapiMessageSender(DWORD classId) : CZCVOKTypeMailUsers(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiMessage));
}

BOOL CZCVOKMapiMessageSender::Evaluate(CVOKObject* object, BOOL& result) {
  result = FALSE;
  auto* message = DYNAMIC_DOWNCAST(CZIBVOKMapiMessage, object);
  if (message == nullptr) return ErrorFail();
  CVOKObject* found = VOKFindByLookup(message, CVOKLookup(CString(u"Sender")), TRUE);
  // A sender that cannot be found fails the condition instead of counting as no match. The
  // message's own errors are passed on when it has some, as they tell more than the general
  // failure.
  if (found == nullptr) return message->GetErrorCount() > 0 ? ErrorFailFrom(message) : ErrorFail();
  auto* sender = DYNAMIC_DOWNCAST(CZIBVOKMapiMailUser, found);
  if (sender == nullptr) return ErrorFail();
  BOOL matched = FALSE;
  if (!MatchMailUser(*sender, matched, nullptr)) return FALSE;
  result = matched;
  return TRUE;
}

DWORD CZCVOKMapiMessageSender::GetTextResourceID(DWORD textKind) const {
  return VOKMailConditionText(*this, textKind, 15000033, 15000034, CZCVOKTypeMailUsers::GetTextResourceID(textKind));
}

// --- Recipients ----------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZCVOKMapiMessageRecips, CZCVOKTypeMailUsers)

CZCVOKMapiMessageRecips::CZCVOKMapiMessageRecips(DWORD classId) : CZCVOKTypeMailUsers(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiMessage));
  AddDataItem(&m_matchType, CVOKString(u"MatchType"), kItemSaved);
  AddDataItem(&m_includeTo, CVOKString(u"IncludeTO"), kItemSaved);
  AddDataItem(&m_includeCc, CVOKString(u"IncludeCC"), kItemSaved);
  AddDataItem(&m_includeBcc, CVOKString(u"IncludeBCC"), kItemSaved);
}

BOOL CZCVOKMapiMessageRecips::Evaluate(CVOKObject* object, BOOL& result) {
  result = FALSE;
  auto* message = DYNAMIC_DOWNCAST(CZIBVOKMapiMessage, object);
  if (message == nullptr) return ErrorFail();
  // The action has to run before the recipient list is read below, as it is what fetches the
  // recipients for this message.
  if (!VOKRunTempAction(*this, ClassHolder(RUNTIME_CLASS(CZAVOKMapiMessageRecipientsGet)), message, nullptr, nullptr)) {
    return ErrorPropagate();
  }
  // The recipients that take part: a readable type that is included.
  std::vector<CZIBVOKMapiMailUserRecipient*> kept;
  CZIBVOKMapiMailUserRecipients& recipients = message->GetRecipients();
  // Walking from the last recipient while inserting at the front leaves `kept` in the list's own
  // order.
  for (INT i = recipients.GetSubBlockCount() - 1; i >= 0; --i) {
    CZIBVOKMapiMailUserRecipient* recipient = recipients.GetRecipientAt(i);
    if (recipient == nullptr) continue;
    CZIBVOKMapiPropAssociated* cached = recipient->GetPropCache().FindByTag(kTagRecipientType, FALSE);
    const auto* held =
        cached != nullptr ? DYNAMIC_DOWNCAST(CVOKPtrAutoDeleteObject, cached->GetValue(CString(u"Value"))) : nullptr;
    const auto* type = held != nullptr ? DYNAMIC_DOWNCAST(mLONG, held->GetPtr()) : nullptr;
    // A missing property, an empty holder or a value of another type all end up here as null: the
    // recipient is left out without an error.
    if (type == nullptr) continue;
    // The low two bits hold MAPI's recipient class (1 To, 2 Cc, 3 Bcc), and the mask drops flags
    // set above them: 0x80000002 & 3 gives 2, a Cc recipient. A result of 0 fits no test below and
    // is left out.
    const LONG kind = type->GetValue() & 3;
    if ((kind == 1 && m_includeTo.GetValue()) || (kind == 2 && m_includeCc.GetValue()) ||
        (kind == 3 && m_includeBcc.GetValue())) {
      kept.insert(kept.begin(), recipient);
    }
  }
  // With nobody taking part the answer is no, even if the address list is empty; the empty list is
  // an error only once there is someone to check. Leaving here also keeps `all` from calling an
  // empty set of recipients fully matched.
  if (kept.empty()) return TRUE;
  if (GetAddressList().GetCount() == 0) return ErrorFail();

  const DWORD matchType = m_matchType.GetValue();
  CZIBVOKADObjectsAssociatedOrEmailAddresses& list = GetAddressList();
  // One flag per recipient and one per entry record who found a partner. If the first of two
  // recipients matches both entries and the second matches none, the entry flags are all set but
  // the recipient flags are not: kMatchEveryEntry gives TRUE, kMatchEveryRecipient FALSE.
  std::vector<bool> recipientMatched(kept.size(), false);
  std::vector<bool> entryMatched(static_cast<size_t>(list.GetCount()), false);
  for (size_t r = 0; r < kept.size(); ++r) {
    for (INT e = 0; e < list.GetCount(); ++e) {
      auto* entry = DYNAMIC_DOWNCAST(CZIBVOKADObjectAssociatedOrEmailAddress, list.GetAt(e));
      if (entry == nullptr) return ErrorFail();
      BOOL matched = FALSE;
      if (!MatchesEntry(*kept[r], entry, matched)) return FALSE;
      if (!matched) continue;
      // For kMatchAny one hit settles the answer, so later pairs are not checked. The other types
      // go on through the remaining pairs, because a hit for one recipient says nothing about the
      // next.
      if (matchType == kMatchAny) {
        result = TRUE;
        return TRUE;
      }
      recipientMatched[r] = true;
      entryMatched[static_cast<size_t>(e)] = true;
    }
  }
  const auto all = [](const std::vector<bool>& flags) {
    for (const bool flag : flags) {
      if (!flag) return false;
    }
    return true;
  };
  // For kMatchAny, getting this far means no pair matched, so `result` keeps the FALSE it was
  // given at the start; a match type outside the three known ones ends the same way.
  if (matchType == kMatchEveryEntry) result = all(entryMatched) ? TRUE : FALSE;
  if (matchType == kMatchEveryRecipient) result = all(recipientMatched) ? TRUE : FALSE;
  return TRUE;
}

DWORD CZCVOKMapiMessageRecips::GetTextResourceID(DWORD textKind) const {
  return VOKMailConditionText(*this, textKind, 15000035, 15000036, CZCVOKTypeMailUsers::GetTextResourceID(textKind));
}
