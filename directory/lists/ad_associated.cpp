// Light references to directory objects: the records (display name, GUID,
// distinguished name and class text) and their kinds for users, contacts,
// containers and groups, the lists that hold them, and the plain list of
// container blocks. A record's key is its distinguished name: two records whose
// DNs are equal ignoring ASCII case stand for the same object.
#include "directory/lists/ad_associated.h"

#include "core/strings/no_case.h"
#include "directory/objects/ad_object.h"
#include "infoblock/block/names.h"
#include "platform/win32/ascii.h"

namespace {

// Exact first, then ignoring case.
BOOL AdAssocIsName(const CString& name, const char16_t* wanted) {
  // Either comparison is enough, so "dn" and "DN" reach the same value; the second one runs only
  // when the exact match fails.
  return name.Compare(wanted) == 0 || VOKIsSameName(name, wanted) ? TRUE : FALSE;
}

}  // namespace

// The second argument names the base class and so builds the chain that IsKindOf walks: a user,
// contact, container or group record passes the directory-record tests in Compare and SetFrom
// because of these lines.
IMPLEMENT_DYNCREATE(CZIBVOKADObjectAssociated, CVOKInfoBlockAssociated)
IMPLEMENT_DYNCREATE(CZIBVOKADUserAssociated, CZIBVOKADObjectAssociated)
IMPLEMENT_DYNCREATE(CZIBVOKADContactAssociated, CZIBVOKADObjectAssociated)
IMPLEMENT_DYNCREATE(CZIBVOKADContainerAssociated, CZIBVOKADObjectAssociated)
IMPLEMENT_DYNCREATE(CZIBVOKADGroupAssociated, CZIBVOKADObjectAssociated)

// --- The directory record -------------------------------------------------------------------

void CZIBVOKADObjectAssociated::GetValueNames(CVOKArrayString& names) const {
  // Own names go in before the base's, and the group record repeats the pattern, so a group lists
  // PrimaryGroupToken, GUID, DN, Class and then the base names. A name added here needs a matching
  // branch in GetValue.
  names.Add(u"GUID");
  names.Add(u"DN");
  names.Add(u"Class");
  CVOKInfoBlockAssociated::GetValueNames(names);
}

CVOKObject* CZIBVOKADObjectAssociated::GetValue(const CString& name) const {
  // The cast lets a const call hand out the live member, not a copy: writing through the returned
  // pointer changes this record, which keeps ownership. Unmatched names fall through to the base.
  auto* self = const_cast<CZIBVOKADObjectAssociated*>(this);
  if (AdAssocIsName(name, u"DN")) return &self->m_dn;
  if (AdAssocIsName(name, u"GUID")) return &self->m_guid;
  if (AdAssocIsName(name, u"Class")) return &self->m_class;
  return CVOKInfoBlockAssociated::GetValue(name);
}

BOOL CZIBVOKADObjectAssociated::Clear() {
  m_dn.Clear();
  m_class.Clear();
  m_guid.Clear();
  return CVOKInfoBlockAssociated::Clear();
}

BOOL CZIBVOKADObjectAssociated::Compare(const CVOKObject* other, int& outcome) const {
  // FALSE means the two cannot be compared, and outcome is then left untouched; callers must test
  // the return value before reading it. An empty DN on either side counts as not comparable, so
  // two records without DNs are never reported as equal.
  if (other == nullptr || !other->IsKindOf(RUNTIME_CLASS(CZIBVOKADObjectAssociated))) return FALSE;
  const auto* record = static_cast<const CZIBVOKADObjectAssociated*>(other);
  if (m_dn.GetLength() == 0 || record->m_dn.GetLength() == 0) return FALSE;
  // The outcome is 1 for the same object and 0 for a different one; it gives no ordering.
  outcome = VOKIsSameName(m_dn.GetCString(), record->m_dn.GetCString()) ? 1 : 0;
  return TRUE;
}

BOOL CZIBVOKADObjectAssociated::GetMatchKey(std::u16string& out) const {
  out.clear();
  if (m_dn.GetLength() == 0) return FALSE;
  // The key has to agree with Compare: folding each character makes "OU=Sales" and "ou=sales" give
  // one key, and a record without a DN gets no key, just as Compare refuses it. A change to one
  // method needs the same change in the other.
  out.push_back(u'd');
  for (const char16_t ch : m_dn.GetCString().view()) out.push_back(platform::FoldAscii(ch));
  return TRUE;
}

int CZIBVOKADObjectAssociated::GetImageIndex(BOOL selected) const {
  // The class text is matched as a whole, so it decides the image only for records whose kind does
  // not override this method, as the user, contact and container records do.
  const CString& text = m_class.GetCString();
  if (AdAssocIsName(text, u"user")) return 37;
  if (AdAssocIsName(text, u"contact")) return 49;
  if (AdAssocIsName(text, u"group")) return 24;
  return CVOKInfoBlockAssociated::GetImageIndex(selected);
}

BOOL CZIBVOKADObjectAssociated::SetFromInfoBlock(CVOKInfoBlock* block) {
  CZIBVOKADObject* object = ADObjectFrom(block);
  if (object == nullptr) return FALSE;
  // DN and class text are written even when empty, replacing what the object held, while an absent
  // GUID or display name leaves the object's own value in place.
  object->SetDN(m_dn.GetCString());
  object->GetObjectClassItem() = m_class.GetCString();
  if (!m_guid.IsEmpty()) object->GetObjectGUID().Copy(m_guid);
  if (m_displayName.GetLength() > 0) object->GetDisplayNameItem() = m_displayName.GetCString();
  return TRUE;
}

BOOL CZIBVOKADObjectAssociated::SetFrom(const CVOKObject* source) {
  // This test must come before any clearing, since a record set from itself would otherwise wipe
  // its own source.
  if (source == this) return TRUE;
  auto* object = ADObjectFrom(const_cast<CVOKObject*>(source));
  if (object == nullptr) {
    // A null source or one of a foreign kind empties the record as well as failing, so no values
    // of an earlier object stay behind.
    if (source == nullptr || !source->IsKindOf(RUNTIME_CLASS(CZIBVOKADObjectAssociated))) {
      Clear();
      return FALSE;
    }
    return CVOKInfoBlockAssociated::SetFrom(source);
  }
  // The call is virtual: for a group record it also resets the token to 0 before the group's
  // SetFrom looks for a new one.
  Clear();
  // One of the two identifiers is enough. An object with a GUID but no DN is accepted, yet the
  // resulting record has no match key and cannot be compared.
  if (object->GetDN().GetLength() == 0 && object->GetObjectGUID().IsEmpty()) return FALSE;
  m_dn = object->GetDN().GetCString();
  m_guid.Copy(object->GetObjectGUID());
  m_class = object->GetObjectClassItem().GetCString();
  m_displayName = object->GetDisplayNameItem().GetCString();
  return TRUE;
}

int CZIBVOKADContainerAssociated::GetImageIndex(BOOL) const {
  // Just the first two characters are tested: "OU=Sales,DC=example" gives 22 and
  // "CN=Users,DC=example" gives 0.
  return VOKStartsWithNoCase(m_dn.GetCString().view(), u"ou") ? 22 : 0;
}

// --- The group record -----------------------------------------------------------------------

void CZIBVOKADGroupAssociated::GetValueNames(CVOKArrayString& names) const {
  names.Add(u"PrimaryGroupToken");
  CZIBVOKADObjectAssociated::GetValueNames(names);
}

CVOKObject* CZIBVOKADGroupAssociated::GetValue(const CString& name) const {
  if (AdAssocIsName(name, u"PrimaryGroupToken")) return const_cast<mLONG*>(&m_primaryGroupToken);
  return CZIBVOKADObjectAssociated::GetValue(name);
}

BOOL CZIBVOKADGroupAssociated::Clear() {
  // Zero stands for an unknown token, which is why SetFromInfoBlock passes on only values above
  // it.
  m_primaryGroupToken.SetValue(0);
  return CZIBVOKADObjectAssociated::Clear();
}

BOOL CZIBVOKADGroupAssociated::SetFromInfoBlock(CVOKInfoBlock* block) {
  CZIBVOKADObject* object = ADObjectFrom(block);
  // With a token of 0 the block's cached property is left as it is, so an unknown value does not
  // overwrite a known one.
  if (object != nullptr && m_primaryGroupToken.GetValue() > 0) {
    object->GetPropCache().SetProp(u"primaryGroupToken", &m_primaryGroupToken);
  }
  return CZIBVOKADObjectAssociated::SetFromInfoBlock(block);
}

BOOL CZIBVOKADGroupAssociated::SetFrom(const CVOKObject* source) {
  // Success here also guarantees that the source is not null, which the IsKindOf call further down
  // relies on.
  if (!CZIBVOKADObjectAssociated::SetFrom(source)) return FALSE;
  if (auto* object = ADObjectFrom(const_cast<CVOKObject*>(source))) {
    // When the object has no cached token, the record keeps the 0 left by the base step's Clear,
    // and the call still succeeds.
    CZIBVOKADProp* token = object->GetPropCache().FindProp(u"primaryGroupToken", FALSE);
    if (token != nullptr && token->HasValue()) m_primaryGroupToken.SetFrom(token->GetValue());
  } else if (source->IsKindOf(RUNTIME_CLASS(CZIBVOKADGroupAssociated))) {
    m_primaryGroupToken.SetValue(static_cast<const CZIBVOKADGroupAssociated*>(source)->m_primaryGroupToken.GetValue());
  }
  return TRUE;
}

// --- Lists -------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBVOKADObjectsAssociated, CVOKInfoBlocksAssociated)

CZIBVOKADObjectsAssociated::CZIBVOKADObjectsAssociated(DWORD classId) : CVOKInfoBlocksAssociated(classId) {
  // The first class is the directory block and the second the light record that stands for it.
  SetClasses(RUNTIME_CLASS(CZIBVOKADObject), RUNTIME_CLASS(CZIBVOKADObjectAssociated));
}

CZIBVOKADObjectAssociated* CZIBVOKADObjectsAssociated::GetEntry(INT index) const {
  return DYNAMIC_DOWNCAST(CZIBVOKADObjectAssociated, GetAt(index));
}

IMPLEMENT_DYNCREATE(CZIBVOKADUsersAssociated, CZIBVOKADObjectsAssociated)

CZIBVOKADUsersAssociated::CZIBVOKADUsersAssociated(DWORD classId) : CZIBVOKADObjectsAssociated(classId) {
  // The base constructor has already set the general object pair; this later call replaces it with
  // the user pair. The contact, group and container lists below work the same way, so the call
  // must stay in the derived constructor's body.
  SetClasses(RUNTIME_CLASS(CZIBVOKADUser), RUNTIME_CLASS(CZIBVOKADUserAssociated));
}

IMPLEMENT_DYNCREATE(CZIBVOKADContactsAssociated, CZIBVOKADObjectsAssociated)

CZIBVOKADContactsAssociated::CZIBVOKADContactsAssociated(DWORD classId) : CZIBVOKADObjectsAssociated(classId) {
  SetClasses(RUNTIME_CLASS(CZIBVOKADContact), RUNTIME_CLASS(CZIBVOKADContactAssociated));
}

IMPLEMENT_DYNCREATE(CZIBVOKADGroupsAssociated, CZIBVOKADObjectsAssociated)

CZIBVOKADGroupsAssociated::CZIBVOKADGroupsAssociated(DWORD classId) : CZIBVOKADObjectsAssociated(classId) {
  SetClasses(RUNTIME_CLASS(CZIBVOKADGroup), RUNTIME_CLASS(CZIBVOKADGroupAssociated));
}

IMPLEMENT_DYNCREATE(CZIBVOKADContainersAssociated, CZIBVOKADObjectsAssociated)

CZIBVOKADContainersAssociated::CZIBVOKADContainersAssociated(DWORD classId) : CZIBVOKADObjectsAssociated(classId) {
  SetClasses(RUNTIME_CLASS(CZIBVOKADContainer), RUNTIME_CLASS(CZIBVOKADContainerAssociated));
}

IMPLEMENT_DYNCREATE(CZIBVOKADContainers, CVOKInfoBlock)

CZIBVOKADContainers::CZIBVOKADContainers(DWORD classId) : CVOKInfoBlock(classId) {
  // The items here are full container blocks, unlike the list above, whose items are records.
  SetSubBlockClass(RUNTIME_CLASS(CZIBVOKADContainer), 0);
}
