// The small records a window keeps beside its items: the change rules of an
// item, the depends-on records that tie a control's enabled state to another
// control, and the entries of the lists of blocks whose configuration is read
// before a dialog opens or written when it is applied. They are plain objects
// copied with SetFrom and kept in owning arrays.
#include "dialog/window/window_records.h"

// Implements copying, matching and creation for the small records kept beside a window's items.
// Each SetFrom checks the source's type before it changes a field, so a refused source leaves the
// record as it was. The arrays make their records themselves, fill them in and return a pointer
// that the array goes on owning. Depends-on records are appended without a search, while read and
// write entries are looked up first, so AddUnique adds no second entry for an equal lookup.
IMPLEMENT_DYNCREATE(CZZVOKWindowChange, CVOKObject)
IMPLEMENT_DYNCREATE(CZZVOKWindowDependsOn, CVOKObject)
IMPLEMENT_DYNCREATE(CZZVOKWindowReadWrite, CVOKObject)

// --- Change rules -----------------------------------------------------------------------------

BOOL CZZVOKWindowChange::SetFrom(const CVOKObject* source) {
  const auto* other = DYNAMIC_DOWNCAST(CZZVOKWindowChange, source);
  if (other == nullptr) return FALSE;
  if (other == this) return TRUE;
  m_trigger.SetValue(other->m_trigger.GetValue());
  m_target.SetValue(other->m_target.GetValue());
  m_kind.SetValue(other->m_kind.GetValue());
  m_textId.SetValue(other->m_textId.GetValue());
  // Attach takes the source's pointer and no new object is made here, so both rules refer to the
  // same object.
  m_object.Attach(other->m_object.GetTyped());
  m_lookup.Assign(other->m_lookup);
  m_value.SetValue(other->m_value.GetValue());
  return TRUE;
}

BOOL CZZVOKWindowChange::AppliesTo(INT value) const {
  const INT trigger = m_trigger.GetValue();
  // A rule with trigger 3 applies to value 3 and not to 4; one with kAnyValue applies to both.
  return (trigger == kAnyValue || trigger == value) ? TRUE : FALSE;
}

// --- Depends-on records ---------------------------------------------------------------------

BOOL CZZVOKWindowDependsOn::SetFrom(const CVOKObject* source) {
  const auto* other = DYNAMIC_DOWNCAST(CZZVOKWindowDependsOn, source);
  if (other == nullptr) return FALSE;
  if (other == this) return TRUE;
  m_dependent.SetValue(other->m_dependent.GetValue());
  m_source.SetValue(other->m_source.GetValue());
  m_kind.SetValue(other->m_kind.GetValue());
  // The two value lists are copied separately, each replacing its counterpart in this record.
  m_disallowed.CopyData(other->m_disallowed);
  m_allowed.CopyData(other->m_allowed);
  return TRUE;
}

// Index -1 appends, and the empty class argument leaves the choice of class to the array. There is
// no check for an existing record, so the same pair of controls can have several.
CZZVOKWindowDependsOn* CVOKArrayWindowDependsOn::Add(DWORD dependent, DWORD source, DWORD kind) {
  CZZVOKWindowDependsOn* record = CreateNewAt(CVOKPtrRuntimeClass(), -1);
  if (record == nullptr) return nullptr;
  record->SetDependent(dependent);
  record->SetSource(source);
  record->SetKind(kind);
  return record;
}

CZZVOKWindowDependsOn* CVOKArrayWindowDependsOn::AddAllowedValues(DWORD dependent, DWORD source,
                                                                  const CVOKArrayDWORD& values) {
  CZZVOKWindowDependsOn* record = Add(dependent, source, 0);
  // The values are copied into the record, so the caller keeps its own array. When no record could
  // be made, null is passed on.
  if (record != nullptr) record->GetAllowedValues().CopyData(values);
  return record;
}

// Fills the other list of a new record. Calling this and AddAllowedValues for the same two
// controls gives two records, not one with both lists.
CZZVOKWindowDependsOn* CVOKArrayWindowDependsOn::AddDisallowedValues(DWORD dependent, DWORD source,
                                                                     const CVOKArrayDWORD& values) {
  CZZVOKWindowDependsOn* record = Add(dependent, source, 0);
  if (record != nullptr) record->GetDisallowedValues().CopyData(values);
  return record;
}

// --- Read and write lists -------------------------------------------------------------------

BOOL CZZVOKWindowReadWrite::SetFrom(const CVOKObject* source) {
  const auto* other = DYNAMIC_DOWNCAST(CZZVOKWindowReadWrite, source);
  if (other == nullptr) return FALSE;
  if (other == this) return TRUE;
  m_lookup.Assign(other->m_lookup);
  m_failOnError.SetValue(other->m_failOnError.GetValue());
  m_cache.SetValue(other->m_cache.GetValue());
  return TRUE;
}

CZZVOKWindowReadWrite* CVOKArrayWindowReadWrite::Find(const CVOKLookup& lookup) const {
  for (INT i = 0; i < GetCount(); ++i) {
    CZZVOKWindowReadWrite* entry = GetObject(i);
    // Entries are compared by lookup alone; their flags play no part. The first match in array
    // order wins.
    if (entry != nullptr && entry->GetLookup().IsEqualTo(lookup)) return entry;
  }
  return nullptr;
}

CZZVOKWindowReadWrite* CVOKArrayWindowReadWrite::AddUnique(const CVOKLookup& lookup, BOOL failOnError, BOOL cache) {
  // An entry already there is returned unchanged and the flags passed are ignored. Added first
  // with failOnError TRUE and then again with FALSE, the entry still has TRUE.
  if (CZZVOKWindowReadWrite* there = Find(lookup)) return there;
  CZZVOKWindowReadWrite* entry = CreateNewAt(CVOKPtrRuntimeClass(), -1);
  if (entry == nullptr) return nullptr;
  entry->SetLookup(lookup);
  entry->SetFailOnError(failOnError);
  entry->SetCache(cache);
  return entry;
}
