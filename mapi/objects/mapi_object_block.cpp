// The base of every mail object (session, store, folder, message, attachment,
// mail user, address book): the holder of its live interface ("Interface"), the
// cache of properties read from it, and the data items that mirror properties.
// Named values "MAPI=<tag>", "MAPICDO=<tag>" and "MAPINAMED=<name>,<type>" are
// answered from the cache or read once from the object; the cache is never
// saved. Also the cache's records and the records that point at mail objects by
// entry ID.
#include "mapi/objects/mapi_object_block.h"

#include <vector>

#include "core/seams.h"
#include "core/strings/no_case.h"
#include "infoblock/block/block_values.h"
#include "infoblock/block/names.h"
#include "infoblock/errors/error_list.h"
#include "directory/objects/ad_object.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/rules/action.h"
#include "infoblock/rules/block_rules.h"
#include "mapi/folders/mapi_folder.h"
#include "mapi/objects/mapi_session_block.h"
#include "mapi/values/mapi_prop_value.h"
#include "system/files/pst_files.h"
#include "infoblock/block/infoblock_config.h"
#include "platform/win32/hex.h"

namespace {

// The equals sign belongs to each prefix, so "MAPICDO=..." and "MAPINAMED=..." do not pass the
// test for "MAPI=" and a name matches at most one of the three. FillFromRow counts on this prefix
// being five characters long.
constexpr char16_t kMapiPrefix[] = u"MAPI=";
constexpr char16_t kCdoPrefix[] = u"MAPICDO=";
constexpr char16_t kNamedPrefix[] = u"MAPINAMED=";

// The value of a property block's data item, or null.
CVOKObject* PropItem(CVOKInfoBlock* block, const char16_t* name) { return block->GetDataItem(CString(name)); }

// A null source leaves the target as it was, so a record keeps its earlier field when the property
// block has no such item.
void CopyValue(const CVOKObject* from, CVOKObject& to) {
  if (from != nullptr) to.SetFrom(from);
}

}  // namespace

// The low 16 bits of a tag are its type and the upper 16 its property ID: 0x3613001F is property
// 0x3613 of type 0x001F, Unicode text. GetComputedValue turns the 0 for an unknown name into a
// failure.
DWORD MapiPropTagFromName(const CString& name) {
  static const struct {
    const char16_t* name;
    DWORD tag;
  } kNames[] = {
      {u"PR_CREATION_TIME", 0x30070040},
      {u"PR_CONTAINER_CLASS", 0x3613001F},
      {u"PR_REPLICA_SERVER", 0x6644001F},
  };
  for (const auto& entry : kNames) {
    if (name.CompareNoCase(CString(entry.name)) == 0) return entry.tag;
  }
  return 0;
}

DWORD MapiHexValue(const CString& text) {
  DWORD value = 0;
  for (int i = 0; i < text.GetLength(); ++i) {
    // A character that is no digit counts 0.
    const int digit = platform::HexDigitValue(text[i]);
    // "0x1A" runs through 0, 0, 1 and 26. Beyond eight digits the upper ones are shifted out of
    // the 32 bits, so the last eight decide; empty text gives 0.
    value = value * 16 + static_cast<DWORD>(digit < 0 ? 0 : digit);
  }
  return value;
}

CString MapiValueName(DWORD tag) {
  std::u16string hex;
  // The test stands at the end so that tag 0 still yields one digit, "MAPI=0". Tag 0x0FFF0102
  // becomes "MAPI=FFF0102"; aliases are compared with requested names as text, so this spelling is
  // the one that finds a mirroring item.
  do {
    hex.insert(hex.begin(), static_cast<char16_t>(platform::HexDigit(tag & 0xF)));
    tag >>= 4;
  } while (tag != 0);
  return CString(kMapiPrefix) + CString(hex.c_str());
}

// Expects the bare type, as PROP_TYPE gives it. A whole tag, a multi-valued type or a date such as
// PT_SYSTIME falls to the default and answers FALSE.
BOOL IsNumericMapiPropType(ULONG type) {
  switch (type) {
    case PT_I2:
    case PT_LONG:
    case PT_R4:
    case PT_DOUBLE:
    case PT_BOOLEAN:
    case PT_I8: return TRUE;
    default: return FALSE;
  }
}

GUID MapiCDOPropertySet(DWORD cdoTag) {
  // The whole tag is compared, type included: 0x8503000B picks the common set, while the same ID
  // with another type gets the address set. The two sets differ in their first field alone.
  const bool common = cdoTag == 0x85020040 || cdoTag == 0x8503000B || cdoTag == 0x8530001F || cdoTag == 0x85600040;
  return GUID{common ? 0x00062008u : 0x00062004u, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
}

// --- One cached property -----------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBVOKMapiPropAssociated, CVOKInfoBlockAssociated)

void CZIBVOKMapiPropAssociated::GetValueNames(CVOKArrayString& names) const {
  for (const char16_t* name : {u"PropTag", u"Value", u"CDOPropTag", u"NamedProp", u"NamedPropType", u"PropError"}) {
    names.Add(name);
  }
}

// Hands out the record's own fields, not copies, so a caller that writes to the result changes the
// cached record. The cast is needed because the method is const.
CVOKObject* CZIBVOKMapiPropAssociated::GetValue(const CString& name) const {
  auto* self = const_cast<CZIBVOKMapiPropAssociated*>(this);
  if (VOKIsSameName(name, u"PropTag")) return &self->m_propTag;
  if (VOKIsSameName(name, u"Value")) return &self->m_value;
  if (VOKIsSameName(name, u"CDOPropTag")) return &self->m_cdoPropTag;
  if (VOKIsSameName(name, u"NamedProp")) return &self->m_namedProp;
  if (VOKIsSameName(name, u"NamedPropType")) return &self->m_namedPropType;
  if (VOKIsSameName(name, u"PropError")) return &self->m_propError;
  return nullptr;
}

BOOL CZIBVOKMapiPropAssociated::Clear() {
  m_propTag.SetValue(0);
  m_cdoPropTag.SetValue(0);
  m_namedProp.Clear();
  m_namedPropType.SetValue(0);
  m_propError.SetValue(0);
  m_value.Clear();
  return CVOKInfoBlockAssociated::Clear();
}

// Takes over the outcome of a read: ReadProperty sends the record out with SetFromInfoBlock and
// brings it back through here.
BOOL CZIBVOKMapiPropAssociated::SetFrom(const CVOKObject* source) {
  if (source == this) return TRUE;
  auto* prop = DYNAMIC_DOWNCAST(CZIBVOKMapiProp, const_cast<CVOKObject*>(source));
  if (prop == nullptr) {
    CVOKInfoBlockAssociated::SetFrom(source);
    return TRUE;
  }
  m_propTag.SetValue(prop->GetPropTag());
  CopyValue(PropItem(prop, u"CDOPropTag"), m_cdoPropTag);
  CopyValue(PropItem(prop, u"NamedProp"), m_namedProp);
  CopyValue(PropItem(prop, u"NamedPropType"), m_namedPropType);
  CopyValue(PropItem(prop, u"PropError"), m_propError);
  // Emptied first, so a property block without a value leaves the record without one.
  // GetComputedValue takes a null value to mean that there is nothing to answer from yet.
  m_value.Clear();
  if (prop->GetValueHolder().GetPtr() != nullptr) m_value.SetFrom(prop->GetValueHolder().GetPtr());
  return TRUE;
}

BOOL CZIBVOKMapiPropAssociated::SetFromInfoBlock(CVOKInfoBlock* block) {
  auto* prop = DYNAMIC_DOWNCAST(CZIBVOKMapiProp, block);
  if (prop == nullptr) return FALSE;
  prop->SetDataItemValue(CString(u"PropTag"), &m_propTag);
  prop->SetDataItemValue(CString(u"CDOPropTag"), &m_cdoPropTag);
  prop->SetDataItemValue(CString(u"NamedProp"), &m_namedProp);
  prop->SetDataItemValue(CString(u"NamedPropType"), &m_namedPropType);
  prop->SetDataItemValue(CString(u"PropError"), &m_propError);
  prop->GetValueHolder().Clear();
  if (m_value.GetPtr() != nullptr) prop->GetValueHolder().SetFrom(m_value.GetPtr());
  return TRUE;
}

// --- The property cache -------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBVOKMapiPropsAssociated, CVOKInfoBlocksAssociated)

CZIBVOKMapiPropsAssociated::CZIBVOKMapiPropsAssociated(DWORD classId) : CVOKInfoBlocksAssociated(classId) {
  SetClasses(RUNTIME_CLASS(CZIBVOKMapiProp), RUNTIME_CLASS(CZIBVOKMapiPropAssociated));
}

CZIBVOKMapiPropAssociated* CZIBVOKMapiPropsAssociated::GetEntry(INT index) const {
  return DYNAMIC_DOWNCAST(CZIBVOKMapiPropAssociated, GetAt(index));
}

// Types are ignored, so a request for 0x3007001F finds a record made for 0x30070040, and that
// record keeps its first tag. A created record has no value until ReadProperty fills it.
CZIBVOKMapiPropAssociated* CZIBVOKMapiPropsAssociated::FindByTag(DWORD tag, BOOL create) {
  for (INT i = 0; i < GetCount(); ++i) {
    CZIBVOKMapiPropAssociated* entry = GetEntry(i);
    if (entry != nullptr && PROP_ID(entry->m_propTag.GetValue()) == PROP_ID(tag)) return entry;
  }
  if (!create) return nullptr;
  auto* entry = DYNAMIC_DOWNCAST(CZIBVOKMapiPropAssociated, AddNewAssociated());
  if (entry != nullptr) entry->m_propTag.SetValue(tag);
  return entry;
}

CZIBVOKMapiPropAssociated* CZIBVOKMapiPropsAssociated::FindByCDOTag(DWORD tag, BOOL create) {
  // A tag this small has property ID 0 and would match any record whose CDO tag is 0, such as one
  // that was made by property tag or by name.
  if (tag <= 0xFFFF) return nullptr;
  for (INT i = 0; i < GetCount(); ++i) {
    CZIBVOKMapiPropAssociated* entry = GetEntry(i);
    if (entry != nullptr && PROP_ID(entry->m_cdoPropTag.GetValue()) == PROP_ID(tag)) return entry;
  }
  if (!create) return nullptr;
  auto* entry = DYNAMIC_DOWNCAST(CZIBVOKMapiPropAssociated, AddNewAssociated());
  if (entry != nullptr) entry->m_cdoPropTag.SetValue(tag);
  return entry;
}

// The type serves only a new record. After "Color,1F", a request for "Color,3" gets the same
// record, still with type 0x1F.
CZIBVOKMapiPropAssociated* CZIBVOKMapiPropsAssociated::FindByNamedProp(const CString& name, DWORD type, BOOL create) {
  for (INT i = 0; i < GetCount(); ++i) {
    CZIBVOKMapiPropAssociated* entry = GetEntry(i);
    if (entry != nullptr && entry->m_namedProp.GetCString().CompareNoCase(name) == 0) return entry;
  }
  if (!create) return nullptr;
  auto* entry = DYNAMIC_DOWNCAST(CZIBVOKMapiPropAssociated, AddNewAssociated());
  if (entry != nullptr) {
    entry->m_namedProp = name;
    entry->m_namedPropType.SetValue(type);
  }
  return entry;
}

BOOL CZIBVOKMapiPropsAssociated::RemoveByTag(DWORD tag) {
  CZIBVOKMapiPropAssociated* entry = FindByTag(tag, FALSE);
  return entry != nullptr ? RemoveAssociated(entry) : FALSE;
}

// Appends without looking for a record of the same ID, so two columns of one property leave two
// records and FindByTag answers with the first.
CZIBVOKMapiPropAssociated* CZIBVOKMapiPropsAssociated::AddPropValue(const SPropValue& value) {
  auto* entry = DYNAMIC_DOWNCAST(CZIBVOKMapiPropAssociated, AddNewAssociated());
  if (entry == nullptr) return nullptr;
  entry->m_propTag.SetValue(value.ulPropTag);
  if (!MapiPropToValue(&value, entry->m_value)) {
    // A record left here without a value would look like a property still to be read.
    RemoveAssociated(entry);
    return nullptr;
  }
  return entry;
}

// --- The mail object ---------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBVOKMapiObject, CVOKInfoBlock)

CZIBVOKMapiObject::CZIBVOKMapiObject(DWORD classId) : CVOKInfoBlock(classId) {
  ReplaceInterface(&m_interface);
  AddSubBlock(&m_cache, 0);
  AddExcludedSubBlock(&m_cache);
}

// Clears the base holder by name and not through m_interfaceItem: that pointer may lead to a
// holder in a derived class, whose members are already destroyed when this destructor runs.
CZIBVOKMapiObject::~CZIBVOKMapiObject() { m_interface.Clear(); }

// Only the pointer is kept, so the holder must live as long as the object; here holders are
// members. The former holder is cleared before it loses its place, since ClearInterface reaches
// just the registered one.
void CZIBVOKMapiObject::ReplaceInterface(CVOKMapiPtrIUnknown* holder) {
  if (m_interfaceItem != nullptr) m_interfaceItem->Clear();
  ReplaceDataItem(holder, CVOKString(u"Interface"), kItemNotSaved);
  m_interfaceItem = holder;
}

// An item mirrors one tag: adding it again replaces the earlier tag. With tag 0x30070040 the
// stored text is "MAPI=30070040", which GetComputedValue then uses in place of the item's name.
void CZIBVOKMapiObject::AddAlias(const CString& item, DWORD tag) { m_aliases.SetAt(item, MapiValueName(tag)); }

BOOL CZIBVOKMapiObject::CopyFrom(const CVOKInfoBlock* source, BOOL createMissing, BOOL withSubBlocks) {
  if (source != nullptr && source->IsKindOf(RUNTIME_CLASS(CZIBVOKMapiPropsAssociated))) return ErrorFail();
  return CVOKInfoBlock::CopyFrom(source, createMissing, withSubBlocks);
}

BOOL CZIBVOKMapiObject::GetNamedObject(const CString& name, CVOKObject*& out) {
  if (!VOKIsSameName(name, u"MailObjectSource")) {
    return CVOKInfoBlock::GetNamedObject(name, out);
  }
  out = nullptr;
  // Kind counts before nearness: the whole chain of parents is searched for an archive file before
  // a public folder is considered, so a distant archive wins over a close folder. The search
  // starts at the object itself.
  for (const CRuntimeClass* kind :
       {RUNTIME_CLASS(CZIBVOKPSTFile), RUNTIME_CLASS(CZIBVOKMapiPublicFolder), RUNTIME_CLASS(CZIBVOKADUser)}) {
    for (CVOKInfoBlock* up = this; up != nullptr; up = up->GetParent()) {
      if (up->IsKindOf(kind)) {
        out = up;
        return TRUE;
      }
    }
  }
  return TRUE;
}

BOOL CZIBVOKMapiObject::ClearInterface() {
  // Every mail object below, in tree order; closed from the last.
  std::vector<CZIBVOKMapiObject*> below;
  std::vector<CVOKInfoBlock*> pending{this};
  while (!pending.empty()) {
    CVOKInfoBlock* block = pending.back();
    pending.pop_back();
    // Children are pushed from the last so that the first is popped first. For a store with folder
    // A, holding message M, and folder B, the list becomes A, M, B; closing it backwards gives B,
    // M, A, so what lies inside an object closes before the object.
    for (INT i = block->GetSubBlockCount() - 1; i >= 0; --i) {
      CVOKInfoBlock* child = block->GetSubBlockAt(i);
      if (child == nullptr || child == &m_cache) continue;
      pending.push_back(child);
    }
    // Blocks of other kinds are not collected, but their children were pushed above, so mail
    // objects beneath them are still closed.
    if (block != this) {
      if (auto* object = DYNAMIC_DOWNCAST(CZIBVOKMapiObject, block)) below.push_back(object);
    }
  }
  for (auto it = below.rbegin(); it != below.rend(); ++it) {
    if ((*it)->m_interfaceItem != nullptr) (*it)->m_interfaceItem->Clear();
  }
  if (m_interfaceItem != nullptr) m_interfaceItem->Clear();
  return TRUE;
}

BOOL CZIBVOKMapiObject::FillFromRow(const SPropValue* columns, ULONG count) {
  // Records of an earlier row must not answer for this one. A later failure leaves the columns
  // added so far in the cache.
  m_cache.GetRecords().Clear();
  if (columns == nullptr && count > 0) return ErrorFail();
  for (ULONG i = 0; i < count; ++i) {
    // Such a column carries an error code in place of a value. With no record for it, a later
    // request reads the property from the object itself.
    if (PROP_TYPE(columns[i].ulPropTag) == PT_ERROR) continue;
    if (m_cache.AddPropValue(columns[i]) == nullptr) return ErrorFail();
  }
  for (INT i = 0; i < m_aliases.GetCount(); ++i) {
    const CString value = m_aliases.GetValueAt(i);
    if (!VOKStartsWithNoCase(value.view(), kMapiPrefix)) continue;
    // Skips the five characters of "MAPI=" and turns the rest back into a tag. An item whose
    // property has no column in the row keeps the value it had.
    CZIBVOKMapiPropAssociated* entry = m_cache.FindByTag(MapiHexValue(value.Mid(5)), FALSE);
    if (entry != nullptr && entry->m_value.GetPtr() != nullptr) {
      SetDataItemValue(m_aliases.GetKeyAt(i), entry->m_value.GetPtr());
    }
  }
  return TRUE;
}

BOOL CZIBVOKMapiObject::ReadProperty(CZIBVOKMapiPropAssociated* entry) {
  // The reading action is found by its class number at run time; when no class is registered, no
  // action can be made and the read fails.
  const CRuntimeClass* actionClass = ClassRegistryGetClass(VOK_CLASS_MAPI_OBJECT_PROP_READ);
  CVOKPtrAutoDeleteObject actionHolder;
  if (actionClass != nullptr)
    actionHolder.HoldObject(VOKCreateObjectOfClass(actionClass, RUNTIME_CLASS(CVOKAction)), TRUE);
  auto* action = DYNAMIC_DOWNCAST(CVOKAction, actionHolder.GetPtr());
  if (action == nullptr) return ErrorFail();
  CZIBVOKMapiProp prop;
  {
    // Reads are suppressed only while the record's tags and names are copied into the block. The
    // scope must end before the action runs.
    CVOKReadSuppressScope guard(&prop);
    entry->SetFromInfoBlock(&prop);
  }
  if (!action->RunWithSourceAndDestination(this, &prop)) return ErrorFailFrom(action);
  // Brings back the tags, the error and the value together, so the record may end up with a tag it
  // lacked when it was made by CDO tag or by name.
  if (!entry->SetFrom(&prop)) return ErrorFail();
  return TRUE;
}

BOOL CZIBVOKMapiObject::GetComputedValue(const CString& requested, CVOKPtrAutoDeleteObject& holder) {
  CString name = requested;
  CString mapped;
  // From here on a mirroring data item is handled as the property it stands for. Other names pass
  // unchanged and reach the base class below.
  if (m_aliases.Lookup(name, mapped)) name = mapped;
  const BOOL byTag = VOKStartsWithNoCase(name.view(), kMapiPrefix);
  const BOOL byCdoTag = VOKStartsWithNoCase(name.view(), kCdoPrefix);
  const BOOL byName = VOKStartsWithNoCase(name.view(), kNamedPrefix);
  if (!byTag && !byCdoTag && !byName) return CVOKInfoBlock::GetComputedValue(name, holder);
  holder.Clear();
  const CString text = name.Mid(name.Find(u'=') + 1);

  // A data item that mirrors the property answers while it holds a value.
  CVOKObject* mirror = nullptr;
  // Searched by property rather than by item, so a direct request for "MAPI=30070040" also finds
  // the item that mirrors it. Only the first match is used.
  for (INT i = 0; i < m_aliases.GetCount(); ++i) {
    if (CString(m_aliases.GetValueAt(i)).CompareNoCase(name) != 0) continue;
    mirror = GetDataItem(m_aliases.GetKeyAt(i));
    if (mirror == nullptr) return ErrorFail();
    if (!IsNullOrEmpty(mirror)) {
      holder.SetFrom(mirror);
      return TRUE;
    }
    break;
  }

  CZIBVOKMapiPropAssociated* entry = nullptr;
  if (byTag) {
    // The name test must come first: as hexadecimal, "PR_..." would still give some number, since
    // characters that are no digits count 0.
    const DWORD tag = VOKStartsWithNoCase(text.view(), u"PR_") ? MapiPropTagFromName(text) : MapiHexValue(text);
    if (tag == 0) return ErrorFail();
    entry = m_cache.FindByTag(tag, TRUE);
  } else if (byCdoTag) {
    const DWORD tag = MapiHexValue(text);
    if (tag == 0) return ErrorFail();
    entry = m_cache.FindByCDOTag(tag, TRUE);
  } else {
    // For "Keywords,101E" the name is "Keywords" and the type 0x101E. The first comma splits, so a
    // name cannot contain one; a missing or zero type fails.
    const int comma = text.Find(u',');
    const CString propName = comma >= 0 ? text.Left(comma) : text;
    const DWORD type = comma >= 0 ? MapiHexValue(text.Mid(comma + 1)) : 0;
    if (type == 0) return ErrorFail();
    entry = m_cache.FindByNamedProp(propName, type, TRUE);
  }
  if (entry == nullptr) return ErrorFail();

  // While reads are suppressed, only what is already cached is answered. A record without a value
  // is read again on each request, and one whose read failed stays in the cache for the next try.
  if (entry->m_value.GetPtr() == nullptr && GetReadSuppressed() == 0 && !ReadProperty(entry)) return FALSE;

  if (const CVOKObject* value = entry->m_value.GetPtr()) {
    // Once filled, the item answers later requests before the cache is looked at.
    if (mirror != nullptr) mirror->SetFrom(value);
    holder.SetFrom(value);
    return TRUE;
  }
  // The property has no value: the item is emptied to match and handed out. Without a mirroring
  // item the holder stays empty, and the request still succeeds.
  if (mirror != nullptr) {
    mirror->Clear();
    holder.SetFrom(mirror);
  }
  return TRUE;
}

// --- Containers -----------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBVOKMapiContainer, CZIBVOKMapiObject)

CZIBVOKMapiContainer::CZIBVOKMapiContainer(DWORD classId) : CZIBVOKMapiObject(classId) {
  // The base constructor has already registered its own general holder; this puts the container's
  // in its place, so "Interface" and ClearInterface work on the container's holder.
  ReplaceInterface(&m_containerInterface);
}

// --- References by entry ID -------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBVOKMapiObjectAssociated, CVOKInfoBlockAssociated)

void CZIBVOKMapiObjectAssociated::GetValueNames(CVOKArrayString& names) const {
  names.Add(u"EntryID");
  CVOKInfoBlockAssociated::GetValueNames(names);
}

CVOKObject* CZIBVOKMapiObjectAssociated::GetValue(const CString& name) const {
  if (VOKIsSameName(name, u"EntryID")) return const_cast<CVOKBinary*>(&m_entryId);
  return CVOKInfoBlockAssociated::GetValue(name);
}

BOOL CZIBVOKMapiObjectAssociated::Clear() {
  m_entryId.Clear();
  return CVOKInfoBlockAssociated::Clear();
}

BOOL CZIBVOKMapiObjectAssociated::SetFromInfoBlock(CVOKInfoBlock* block) {
  auto* object = DYNAMIC_DOWNCAST(CZIBVOKMapiObject, block);
  if (object == nullptr) return FALSE;
  // The entry ID goes in first; if the object refuses it, the base record's part is not applied.
  if (!object->SetDataItemValue(CString(u"EntryID"), &m_entryId)) return FALSE;
  return CVOKInfoBlockAssociated::SetFromInfoBlock(block);
}

BOOL CZIBVOKMapiObjectAssociated::SetFrom(const CVOKObject* source) {
  if (source == this) return TRUE;
  if (!CVOKInfoBlockAssociated::SetFrom(source)) return FALSE;
  // A mail object is asked by name, so the answer takes the path of its named values; another
  // record simply gives its stored bytes.
  if (auto* object = DYNAMIC_DOWNCAST(CZIBVOKMapiObject, const_cast<CVOKObject*>(source))) {
    return object->ReadNamedValue(CString(u"EntryID"), &m_entryId);
  }
  if (const auto* other = DYNAMIC_DOWNCAST(CZIBVOKMapiObjectAssociated, source)) {
    m_entryId.Copy(other->m_entryId);
    return TRUE;
  }
  // The base fields have already been taken from the source here, although the result is FALSE.
  return FALSE;
}

IMPLEMENT_DYNCREATE(CZIBVOKMapiObjectsAssociated, CVOKInfoBlocksAssociated)

CZIBVOKMapiObjectsAssociated::CZIBVOKMapiObjectsAssociated(DWORD classId) : CVOKInfoBlocksAssociated(classId) {
  SetClasses(RUNTIME_CLASS(CZIBVOKMapiObject), RUNTIME_CLASS(CZIBVOKMapiObjectAssociated));
}

namespace {

// The action that opens a mail object in a session (the actions layer's).
constexpr DWORD kObjectOpenInSessionClassID = 11000272;

}  // namespace

BOOL CZIBVOKMapiObjectsAssociated::UpdateEntryIDs() {
  CVOKObject* found = VOKFindByLookup(this, CVOKLookup(CString(u"Application.AppWideObjects.MailSession")), FALSE);
  auto* session = DYNAMIC_DOWNCAST(CZIBVOKMapiSession, found);
  if (session == nullptr || !session->IsLoggedOn()) {
    // Drops what the lookup may have reported, so the list carries just the one failure raised
    // next.
    ClearErrors();
    return ErrorFail();
  }
  CVOKArrayInfoBlockAssociated& records = GetRecords();
  for (INT i = 0; i < records.GetCount(); ++i) {
    auto* record = DYNAMIC_DOWNCAST(CZIBVOKMapiObjectAssociated, records.GetAt(i));
    if (record == nullptr) return ErrorFail();
    // Declared inside the loop, so what it owns for one record is released before the next is
    // loaded.
    CVOKPtrAutoDeleteObject holder;
    auto* object = DYNAMIC_DOWNCAST(CZIBVOKMapiObject, record->LoadInfoBlock(holder));
    if (object == nullptr) return ErrorFail();
    if (!VOKRunTempAction(*this, CVOKPtrRuntimeClass(kObjectOpenInSessionClassID), session, object, nullptr)) {
      return ErrorPropagate();
    }
    CZIBVOKMapiProp entryId(PR_ENTRYID);
    const BOOL read =
        VOKRunTempAction(*this, CVOKPtrRuntimeClass(VOK_CLASS_MAPI_OBJECT_PROP_READ), object, &entryId, nullptr);
    const auto* value = read ? DYNAMIC_DOWNCAST(CVOKBinary, entryId.GetValueHolder().GetPtr()) : nullptr;
    // A read that succeeds but gives no binary value, or an empty one, does not count, and the
    // record keeps its old entry ID.
    const BOOL renewed = value != nullptr && value->GetSize() > 0;
    if (renewed) record->m_entryId.Copy(*value);
    // Closed before the results are judged, so the two failing returns below do not leave the
    // object open. A failed read passes on its errors, while a missing ID raises a new one.
    VOKInterfaceClose(*object, FALSE);
    if (!read) return ErrorPropagate();
    if (!renewed) return ErrorFail();
  }
  return TRUE;
}
