// The message object's properties: the values the model, the store's side
// properties and the computed ones answer, and named properties.
#include "platform/mapi/objects/mapi_message.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/mapi/mime/compressed_rtf.h"
#include "platform/mapi/mapi.h"
#include "platform/mapi/objects/mapi_entryid.h"
#include "platform/mapi/objects/mapi_message_internal.h"
#include "platform/mapi/objects/mapi_object.h"
#include "platform/mapi/objects/mapi_props.h"
#include "platform/mapi/objects/mapi_table.h"
#include "platform/mapi/mime/mime_message.h"
#include "platform/mapi/store/store_backend.h"
#include "platform/mapi/objects/store_message.h"
#include "platform/nls/codepage.h"
#include "platform/win32/ascii.h"
#include "platform/win32/clock.h"
#include "platform/win32/utf8.h"
#include "platform/winreg/machine_db.h"

namespace platform {
namespace mapi_message {

// Looks a property up in a fixed order: side properties, values computed from the object and its
// store, identity values, categories, and finally the model. The first source that knows the id
// decides, even if it has no value to give. The return value says whether the property was found;
// result carries an error met while converting it, so true with a failed result means found but
// not deliverable. Memory for the value is allocated on chain.
bool MessageObject::FindValue(ULONG tag, bool unicode, LPVOID chain, SPropValue* value, HRESULT* result) {
  *result = S_OK;
  const ULONG id = PROP_ID(tag);
  // Side properties (changed or kept).
  if (const SideProperty* side = SideOf(id)) return FromSide(*side, tag, unicode, chain, value, result);
  // What the store says of the message.
  MimeProperty property;
  // The cases are all PT_LONG tags, so a request with an unspecified type is turned into PT_LONG
  // to match them. A request for one of these ids with another type passes on to the sources
  // below.
  switch (tag == PROP_TAG(PT_UNSPECIFIED, id) ? PROP_TAG(PT_LONG, id) : tag) {
    case PR_OBJECT_TYPE:
      property.tag = PR_OBJECT_TYPE;
      property.number = MAPI_MESSAGE;
      return FromModel(property, tag, unicode, chain, value, result);
    case PR_ACCESS:
      property.tag = PR_ACCESS;
      property.number = m_writable ? (MAPI_ACCESS_MODIFY | MAPI_ACCESS_READ | MAPI_ACCESS_DELETE) : MAPI_ACCESS_READ;
      return FromModel(property, tag, unicode, chain, value, result);
    case PR_ACCESS_LEVEL:
      property.tag = PR_ACCESS_LEVEL;
      property.number = m_writable ? 1 : 0;
      return FromModel(property, tag, unicode, chain, value, result);
    case PR_MSG_STATUS:
      property.tag = PR_MSG_STATUS;
      property.number = 0;
      return FromModel(property, tag, unicode, chain, value, result);
    case PR_STORE_SUPPORT_MASK:
      if (m_site.store == nullptr) return false;
      property.tag = PR_STORE_SUPPORT_MASK;
      property.number = SupportMask(*m_site.store);
      return FromModel(property, tag, unicode, chain, value, result);
    default: break;
  }
  if (std::string binary; IdentityValue(id, &binary)) {
    // An empty value means the id is an identity property that this message lacks, such as the
    // entry id before the first save. The search ends here instead of asking the model.
    if (binary.empty()) return false;
    property.tag = PROP_TAG(PT_BINARY, id);
    property.bytes = std::move(binary);
    return FromModel(property, tag, unicode, chain, value, result);
  }
  if (IsKeywordsId(id)) {
    property.tag = PROP_TAG(PT_MV_UNICODE, id);
    property.texts = m_model->Keywords();
    // An empty list of categories is reported as an absent property, not as a multi-value with no
    // entries.
    if (property.texts.empty()) return false;
    return FromModel(property, tag, unicode, chain, value, result);
  }
  if (!m_model->GetProperty(tag, property)) return false;
  return FromModel(property, tag, unicode, chain, value, result);
}

// Gives the side property as the client should see it now: a pending change hides the stored
// value, and a deletion mark hides both. After null, FindValue goes on to the other sources.
const SideProperty* MessageObject::SideOf(ULONG id) const {
  if (m_sideDeleted.count(id) != 0) return nullptr;
  if (const auto it = m_sideSet.find(id); it != m_sideSet.end()) return &it->second;
  if (const auto kept = m_side.find(id); kept != m_side.end()) return &kept->second;
  return nullptr;
}

// Answers with the stored type when the caller asks for that type or leaves it unspecified, and
// otherwise converts only between the two string widths. A stored number requested as text is
// therefore not found.
bool MessageObject::FromSide(const SideProperty& side, ULONG tag, bool unicode, LPVOID chain, SPropValue* value,
                             HRESULT* result) {
  const ULONG id = PROP_ID(tag);
  const ULONG type = PROP_TYPE(tag);
  if (type == PT_UNSPECIFIED || type == PROP_TYPE(side.tag)) {
    *result = DecodePropValue(side.tag, side.value, chain, value);
    return true;
  }
  if ((type == PT_UNICODE || type == PT_STRING8) &&
      (PROP_TYPE(side.tag) == PT_UNICODE || PROP_TYPE(side.tag) == PT_STRING8)) {
    // The text is decoded in its stored form first and brought to UTF-16, so that ToPropValue can
    // produce whichever width was asked for.
    SPropValue stored{};
    *result = DecodePropValue(side.tag, side.value, chain, &stored);
    if (*result != S_OK) return true;
    MimeProperty text;
    text.tag = PROP_TAG(PT_UNICODE, id);
    text.text = TextOfValue(stored);
    return ToPropValue(text, tag, unicode, chain, value, result);
  }
  return false;
}

// Returns whether the id is an identity property at all. True with an untouched binary means that
// it is one but has no value yet. Entry id, record key and instance key share one value built from
// store, folder and name, so it changes when the message moves.
bool MessageObject::IdentityValue(ULONG id, std::string* binary) const {
  if (id == PROP_ID(PR_ENTRYID) || id == PROP_ID(PR_RECORD_KEY) || id == PROP_ID(PR_INSTANCE_KEY)) {
    if (m_uniqueName.empty() || m_site.store == nullptr) return true;
    *binary = MakeMessageEntryId(m_site.store->StoreGuid(), m_site.folder, m_uniqueName);
  } else if (id == PROP_ID(PR_PARENT_ENTRYID)) {
    *binary = m_site.folder_entry_id;
  } else if (id == PROP_ID(PR_STORE_ENTRYID)) {
    *binary = m_site.store_entry_id;
  } else if (id == PROP_ID(PR_STORE_RECORD_KEY)) {
    if (m_site.store == nullptr) return true;
    const GUID guid = m_site.store->StoreGuid();
    // The record key is the 16 raw bytes of the store's GUID, in memory layout and not as text.
    binary->assign(reinterpret_cast<const char*>(&guid), sizeof(guid));
  } else {
    return false;
  }
  return true;
}

// Offers the value to the model first and keeps it as a side property only when the model has no
// place for it or it cannot be converted for the model. Changes stay in memory until SaveChanges.
// Bad values are refused and do not fall back to the side table.
SCODE MessageObject::SetValue(const SPropValue& value) {
  const ULONG id = PROP_ID(value.ulPropTag);
  const ULONG type = PROP_TYPE(value.ulPropTag);
  if (type == PT_ERROR || type == PT_OBJECT || type == PT_UNSPECIFIED) return MAPI_E_INVALID_TYPE;
  if (IsComputed(id)) return MAPI_E_COMPUTED;
  MimeProperty property;
  if (IsKeywordsId(id)) {
    if (!FromPropValue(value, &property) || PROP_TYPE(property.tag) != PT_MV_UNICODE) return MAPI_E_BAD_VALUE;
    return m_model->SetKeywords(property.texts) == MimeSetResult::kDone ? S_OK : MAPI_E_BAD_VALUE;
  }
  if (FromPropValue(value, &property)) {
    switch (m_model->SetProperty(property)) {
      case MimeSetResult::kDone:
        m_sideSet.erase(id);
        // FindValue asks the side properties before the model, so an older stored value under this
        // id would hide the one just set. The mark makes SideOf pass over it.
        if (m_side.count(id) != 0) m_sideDeleted.insert(id);
        return S_OK;
      case MimeSetResult::kBadValue: return MAPI_E_BAD_VALUE;
      case MimeSetResult::kNotHeld: break;
    }
  }
  SideProperty side;
  side.tag = value.ulPropTag;
  const HRESULT encoded = EncodePropValue(value, &side.value);
  if (FAILED(encoded)) return encoded;
  m_sideSet[id] = std::move(side);
  // An id is never both pending and marked deleted; SideOf checks the mark first and would hide
  // the new value.
  m_sideDeleted.erase(id);
  return S_OK;
}

// Computed properties are refused; otherwise the call reports success even when there was nothing
// to delete, because the model's answer is not looked at.
SCODE MessageObject::DeleteValue(ULONG tag) {
  const ULONG id = PROP_ID(tag);
  if (IsComputed(id)) return MAPI_E_COMPUTED;
  if (IsKeywordsId(id)) {
    // Categories live in the model as a list, so deleting the property means setting an empty
    // list, which FindValue then reports as absent.
    m_model->SetKeywords({});
    return S_OK;
  }
  if (m_sideSet.count(id) != 0 || m_side.count(id) != 0) {
    m_sideSet.erase(id);
    if (m_side.count(id) != 0) m_sideDeleted.insert(id);
    return S_OK;
  }
  m_model->DeleteProperty(tag);
  return S_OK;
}

// Lists the properties present, each id once. The conditions up front match those under which
// FindValue has a value for these tags, so an unsaved message lists no entry id.
std::vector<ULONG> MessageObject::Tags(bool unicode) {
  std::vector<ULONG> tags = {PR_OBJECT_TYPE, PR_ACCESS, PR_ACCESS_LEVEL, PR_MSG_STATUS};
  if (m_site.store != nullptr) {
    tags.push_back(PR_STORE_SUPPORT_MASK);
    tags.push_back(PR_STORE_RECORD_KEY);
  }
  if (!m_uniqueName.empty() && m_site.store != nullptr) {
    tags.push_back(PR_ENTRYID);
    tags.push_back(PR_RECORD_KEY);
  }
  if (!m_site.folder_entry_id.empty()) tags.push_back(PR_PARENT_ENTRYID);
  if (!m_site.store_entry_id.empty()) tags.push_back(PR_STORE_ENTRYID);
  std::set<ULONG> ids;
  for (const ULONG tag : tags) ids.insert(PROP_ID(tag));
  auto add = [&](ULONG tag) {
    // The first source to add an id decides its tag. The sources are added in the order of
    // FindValue, so a pending value with a new type hides the stored tag with the old one.
    if (!ids.insert(PROP_ID(tag)).second) return;
    if (PROP_TYPE(tag) == PT_UNICODE && !unicode) tag = CHANGE_PROP_TYPE(tag, PT_STRING8);
    tags.push_back(tag);
  };
  for (const auto& [id, property] : m_sideSet) add(property.tag);
  for (const auto& [id, property] : m_side) {
    if (m_sideDeleted.count(id) == 0) add(property.tag);
  }
  for (const ULONG tag : m_model->PropertyTags()) add(tag);
  return tags;
}

// Ids that clients may not set or delete, whatever type they use in the tag. Besides the identity
// and access values, the list holds ones that follow from other content, such as PR_DISPLAY_TO
// from the recipients, which a separate value could contradict.
bool MessageObject::IsComputed(ULONG id) {
  static const ULONG kComputed[] = {PROP_ID(PR_ENTRYID),
                                    PROP_ID(PR_RECORD_KEY),
                                    PROP_ID(PR_INSTANCE_KEY),
                                    PROP_ID(PR_PARENT_ENTRYID),
                                    PROP_ID(PR_STORE_ENTRYID),
                                    PROP_ID(PR_STORE_RECORD_KEY),
                                    PROP_ID(PR_OBJECT_TYPE),
                                    PROP_ID(PR_ACCESS),
                                    PROP_ID(PR_ACCESS_LEVEL),
                                    PROP_ID(PR_STORE_SUPPORT_MASK),
                                    PROP_ID(PR_MESSAGE_SIZE),
                                    PROP_ID(PR_HASATTACH),
                                    PROP_ID(PR_DISPLAY_TO),
                                    PROP_ID(PR_DISPLAY_CC),
                                    PROP_ID(PR_DISPLAY_BCC),
                                    PROP_ID(PR_TRANSPORT_MESSAGE_HEADERS),
                                    PROP_ID(PR_NORMALIZED_SUBJECT),
                                    PROP_ID(PR_SUBJECT_PREFIX)};
  return std::find(std::begin(kComputed), std::end(kComputed), id) != std::end(kComputed);
}

// Puts the side table back after a failed save. Deleting comes first, because an id whose type
// changed is in both lists: its new tag must go before the old property returns. Errors are
// ignored so that SaveChanges can report the failure that led here. The store must not be null,
// which SaveChanges has checked.
void MessageObject::Restore(const PropertyOwner& owner, const std::vector<SideProperty>& before,
                            const std::vector<ULONG>& absent) {
  if (!absent.empty()) m_site.store->DeleteProperties(owner, absent);
  if (!before.empty()) m_site.store->SetProperties(owner, before);
}

LONG MessageObject::SupportMask(const StoreBackend& store) {
  return static_cast<LONG>(STORE_ENTRYID_UNIQUE | STORE_MODIFY_OK | STORE_CREATE_OK | STORE_ATTACH_OK |
                           STORE_NOTIFY_OK | STORE_MV_PROPS_OK | STORE_RTF_OK | STORE_RESTRICTION_OK | STORE_SORT_OK |
                           STORE_HTML_OK | STORE_UNICODE_OK |
                           (store.Kind() == StoreKind::kPublicFolders ? STORE_PUBLIC_FOLDERS : 0));
}

// Returns one entry per tag, in the order asked. Ids below MAPI_FIRST_NAMED_PROP_ID and ids the
// store does not know leave a null entry and turn the result into a warning, so callers must check
// each entry. A null tag list, which would ask for all names, is not supported.
HRESULT MessageObject::GetNamesFromIDs(LPSPropTagArray* tags, LPGUID, ULONG, ULONG* count, LPMAPINAMEID** names) {
  if (count == nullptr || names == nullptr || tags == nullptr || *tags == nullptr) return MAPI_E_NO_SUPPORT;
  *count = 0;
  *names = nullptr;
  if (m_site.store == nullptr) return MAPI_E_NO_SUPPORT;
  const ULONG n = (*tags)->cValues;
  LPVOID buffer = nullptr;
  // At least one slot is requested, so an empty tag list still yields a valid buffer for the
  // caller to free.
  if (const SCODE code = MAPIAllocateBuffer(std::max<ULONG>(n, 1) * sizeof(LPMAPINAMEID), &buffer); code != S_OK) {
    return code;
  }
  auto* array = static_cast<LPMAPINAMEID*>(buffer);
  bool missing = false;
  for (ULONG i = 0; i < n; ++i) {
    array[i] = nullptr;
    PropertyName name;
    const ULONG id = PROP_ID((*tags)->aulPropTag[i]);
    if (id < MAPI_FIRST_NAMED_PROP_ID || FAILED(m_site.store->NamedPropertyName(static_cast<USHORT>(id), &name))) {
      missing = true;
      continue;
    }
    LPVOID entry = nullptr;
    LPVOID guid = nullptr;
    // Every name and GUID is chained to the one buffer, so the caller releases all of it with a
    // single MAPIFreeBuffer, and so do the error paths here.
    if (MAPIAllocateMore(sizeof(MAPINAMEID), buffer, &entry) != S_OK ||
        MAPIAllocateMore(sizeof(GUID), buffer, &guid) != S_OK) {
      MAPIFreeBuffer(buffer);
      return MAPI_E_NOT_ENOUGH_MEMORY;
    }
    auto* named = static_cast<MAPINAMEID*>(entry);
    *static_cast<GUID*>(guid) = name.set;
    named->lpguid = static_cast<GUID*>(guid);
    named->ulKind = name.is_string ? MNID_STRING : MNID_ID;
    if (name.is_string) {
      if (CopyText(name.name, buffer, &named->Kind.lpwstrName) != S_OK) {
        MAPIFreeBuffer(buffer);
        return MAPI_E_NOT_ENOUGH_MEMORY;
      }
    } else {
      named->Kind.lID = name.id;
    }
    array[i] = named;
  }
  *count = n;
  *names = array;
  return missing ? MAPI_W_ERRORS_RETURNED : S_OK;
}

// Returns one tag per name, in the order asked. Unknown names are created only when MAPI_CREATE is
// set, with the categories as the exception. Asking for all names with a count of 0 is not
// supported.
HRESULT MessageObject::GetIDsFromNames(ULONG count, LPMAPINAMEID* names, ULONG flags, LPSPropTagArray* tags) {
  if (tags == nullptr || (count > 0 && names == nullptr)) return MAPI_E_INVALID_PARAMETER;
  *tags = nullptr;
  if (const HRESULT fault = MapiInjectedFault("IMessage::GetIDsFromNames"); fault != S_OK) return fault;
  if (m_site.store == nullptr || count == 0) return MAPI_E_NO_SUPPORT;
  // Each slot starts as a failure, 0x0000000A, and is overwritten only on success: id 0x8001 gives
  // 0x80010000. The type stays unspecified because a name says nothing about it, so callers add
  // their own.
  std::vector<ULONG> found(count, PROP_TAG(PT_ERROR, 0));
  bool missing = false;
  for (ULONG i = 0; i < count; ++i) {
    PropertyName name;
    if (!NameOf(names[i], &name)) {
      missing = true;
      continue;
    }
    // The categories are the Keywords header: their name always has an id.
    const bool create = (flags & MAPI_CREATE) != 0 || IsKeywords(name);
    USHORT id = 0;
    if (SUCCEEDED(m_site.store->NamedPropertyId(name, create, &id))) {
      found[i] = PROP_TAG(PT_UNSPECIFIED, id);
    } else {
      missing = true;
    }
  }
  const HRESULT result = NewPropTagArray(count, found.data(), tags);
  if (FAILED(result)) return result;
  return missing ? MAPI_W_ERRORS_RETURNED : S_OK;
}

// Tells whether a named id stands for the categories, which the model keeps. Ids of named
// properties are assigned by the store, so the number alone does not tell. The answer, no as well
// as yes, is remembered, so the store is asked once per id.
bool MessageObject::IsKeywordsId(ULONG id) {
  if (id < MAPI_FIRST_NAMED_PROP_ID || m_site.store == nullptr) return false;
  const auto known = m_namedIsKeywords.find(id);
  if (known != m_namedIsKeywords.end()) return known->second;
  PropertyName name;
  const bool keywords = SUCCEEDED(m_site.store->NamedPropertyName(static_cast<USHORT>(id), &name)) && IsKeywords(name);
  m_namedIsKeywords[id] = keywords;
  return keywords;
}

// The name must be a string in PS_PUBLIC_STRINGS; ASCII case is ignored. The length of 8 is that
// of "keywords" and rules out most names before the comparison.
bool MessageObject::IsKeywords(const PropertyName& name) {
  if (!(name.set == PS_PUBLIC_STRINGS) || !name.is_string || name.name.size() != 8) return false;
  return EqualsNoCaseAscii(name.name, u"keywords");
}

// Copies a client's name into the store's form and returns false for null parts or an unknown
// kind. is_string is written only for string names, so the caller must pass a fresh PropertyName,
// as GetIDsFromNames does for each entry.
bool MessageObject::NameOf(const MAPINAMEID* named, PropertyName* name) {
  if (named == nullptr || named->lpguid == nullptr) return false;
  name->set = *named->lpguid;
  if (named->ulKind == MNID_STRING) {
    if (named->Kind.lpwstrName == nullptr) return false;
    name->is_string = true;
    name->name = named->Kind.lpwstrName;
    return true;
  }
  if (named->ulKind != MNID_ID) return false;
  name->id = named->Kind.lID;
  return true;
}

// Adds or removes S, the Maildir letter for a seen message. Maildir keeps the letters in ASCII
// order, hence the sort: "FT" becomes "FTS" and then "FST". Removing a letter cannot disturb the
// order. If the state already matches, the string comes back unchanged, and SetReadFlag then skips
// the store.
std::string MessageObject::ReadFlags(std::string flags, bool read) {
  const size_t at = flags.find('S');
  if (read && at == std::string::npos) {
    flags += 'S';
    std::sort(flags.begin(), flags.end());
  } else if (!read && at != std::string::npos) {
    flags.erase(at, 1);
  }
  return flags;
}

}  // namespace mapi_message
}  // namespace platform
