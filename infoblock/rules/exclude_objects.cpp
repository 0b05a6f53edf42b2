// The exclusion list of a window item: the objects a list control leaves out of
// its display or selection. An entry is a class, a list of associated objects,
// an array of keys, a condition or exception, a block whose sub-blocks are
// excluded by key, or a lookup; a lookup is resolved once from the given base
// and the entry becomes a reference to what it found. An object is excluded
// when any entry matches it; an entry that cannot be tested fails the test
// rather than letting the object through unchecked.
#include "infoblock/rules/exclude_objects.h"

#include "core/containers/array.h"
#include "core/containers/object_values.h"
#include "infoblock/associated/associated.h"
#include "infoblock/block/infoblock.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/rules/action_condition.h"
#include "infoblock/rules/block_rules.h"

IMPLEMENT_DYNCREATE(CVOKExcludeObjects, CVOKArrayObject)

namespace {

BOOL IsEmptyKey(const CVOKObject* key) { return key == nullptr || key->IsEmpty() ? TRUE : FALSE; }

}  // namespace

BOOL CVOKExcludeObjects::MatchesObject(CVOKObject* object, CVOKObject* lookupBase, BOOL* matched) {
  BOOL matchedLocal = FALSE;
  if (matched == nullptr) matched = &matchedLocal;
  *matched = TRUE;
  if (object == nullptr) return FALSE;
  if (GetCount() == 0) {
    *matched = FALSE;
    return TRUE;
  }
  for (INT i = GetCount() - 1; i >= 0; --i) {
    CVOKObject* entry = GetObject(i);
    if (entry == nullptr) return FALSE;
    if (entry->IsKindOf(RUNTIME_CLASS(CVOKLookup))) {
      auto* base = DYNAMIC_DOWNCAST(CVOKInfoBlock, lookupBase);
      if (entry->IsEmpty() || base == nullptr) return FALSE;
      // What the lookup finds lives in its tree: the entry becomes a
      // reference to it, so later tests do not resolve the lookup again.
      CVOKObject* found = VOKFindByLookup(base, *static_cast<CVOKLookup*>(entry), FALSE);
      if (found == nullptr) return FALSE;
      CVOKObject* reference = CreateNewAt(CVOKPtrRuntimeClass(RUNTIME_CLASS(CVOKPtrObject)), i);
      if (reference == nullptr) return FALSE;
      static_cast<CVOKPtrObject*>(reference)->Attach(found);
      DeleteAt(i + 1);
      entry = reference;
    }
    // A reference entry stands for the object it refers to.
    if (entry->IsKindOf(RUNTIME_CLASS(CVOKPtrObject))) {
      entry = static_cast<CVOKPtrObject*>(entry)->GetTyped();
      if (entry == nullptr) return FALSE;
    }
    BOOL matches = FALSE;
    if (!EntryMatches(entry, object, matches)) return FALSE;
    if (matches) return TRUE;
  }
  *matched = FALSE;
  return TRUE;
}

BOOL CVOKExcludeObjects::EntryMatches(CVOKObject* entry, CVOKObject* object, BOOL& matches) {
  matches = FALSE;
  const CVOKObject* key = object->GetUniqueKey();
  if (entry->IsKindOf(RUNTIME_CLASS(CVOKPtrRuntimeClass))) {
    const CRuntimeClass* runtimeClass = static_cast<CVOKPtrRuntimeClass*>(entry)->GetClass();
    if (runtimeClass == nullptr) return FALSE;
    matches = object->IsKindOf(runtimeClass);
    return TRUE;
  }
  if (entry->IsKindOf(RUNTIME_CLASS(CVOKInfoBlocksAssociated))) {
    if (IsEmptyKey(key)) {
      const auto* record = DYNAMIC_DOWNCAST(CVOKObjectWithValues, object);
      const CVOKObject* alternative = record != nullptr ? record->GetKeyValue() : nullptr;
      if (IsEmptyKey(alternative)) {
        matches = TRUE;
        return TRUE;
      }
      key = alternative;
    }
    matches = static_cast<CVOKInfoBlocksAssociated*>(entry)->GetRecords().FindByKey(key) != nullptr ? TRUE : FALSE;
    return TRUE;
  }
  if (entry->IsKindOf(RUNTIME_CLASS(CVOKArray))) {
    if (key == nullptr) return FALSE;
    matches = static_cast<CVOKArray*>(entry)->Find(key);
    return TRUE;
  }
  if (entry->IsKindOf(RUNTIME_CLASS(CVOKException))) {
    if (!object->IsKindOf(RUNTIME_CLASS(CVOKInfoBlock))) return FALSE;
    return VOKEvaluateGated(*static_cast<CVOKException*>(entry), object, matches);
  }
  if (entry->IsKindOf(RUNTIME_CLASS(CVOKCondition))) {
    if (!object->IsKindOf(RUNTIME_CLASS(CVOKInfoBlock))) return FALSE;
    return static_cast<CVOKCondition*>(entry)->EvaluateObject(object, &matches);
  }
  if (entry->IsKindOf(RUNTIME_CLASS(CVOKInfoBlock))) {
    matches = key != nullptr && static_cast<CVOKInfoBlock*>(entry)->FindSubBlockByUniqueKey(key, TRUE, nullptr, FALSE,
                                                                                            CString()) != nullptr
                  ? TRUE
                  : FALSE;
    return TRUE;
  }
  return FALSE;
}
