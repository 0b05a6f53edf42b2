// The collections of a lookup and the environment of its resolutions, and the
// wrappers through which a block resolves a lookup. A block always resolves a
// copy, so a stored lookup member is never changed by its use, and a failed
// resolution leaves the lookup's errors on the block. A lookup reuses one
// collection it owns for each outermost resolution (TakeCollection empties it
// first), so values found earlier must not be kept across the next resolution.
// SetValuesFromMap sets values in the map's order and stops at the first that
// fails, leaving the ones before it set.
#include "infoblock/lookup/lookup_resolution.h"

#include "infoblock/lookup/lookup_subblocks.h"
#include "core/seams.h"

CZIBVOKLookupSubBlocks* CVOKLookup::TakeCollection() {
  if (m_collection != nullptr) {
    m_collection->RemoveAllMembers();
    return m_collection;
  }
  auto collection = std::make_unique<CZIBVOKLookupSubBlocks>();
  CZIBVOKLookupSubBlocks* made = collection.get();
  m_ownedCollections.push_back(std::move(collection));
  return made;
}

VOKLookupEnvironment& LookupEnvironment() {
  static VOKLookupEnvironment environment;
  return environment;
}

// --- Resolving a copy for a block ---------------------------------------------------------

BOOL VOKResolveLookupInto(CVOKInfoBlock* block, const CVOKObject* lookup, CVOKPtrAutoDeleteObject& holder) {
  holder.Clear();
  const auto* given = DYNAMIC_DOWNCAST(CVOKLookup, lookup);
  if (block == nullptr || given == nullptr) {
    return block != nullptr ? block->ErrorFail() : FALSE;
  }
  CVOKLookup copy(*given);
  if (copy.ResolveValueInto(block, holder, FALSE)) return TRUE;
  return block->ErrorFailFrom(&copy);
}

CVOKObject* VOKResolveLookupObject(CVOKInfoBlock* block, const CVOKObject* lookup, BOOL noAncestor) {
  const auto* given = DYNAMIC_DOWNCAST(CVOKLookup, lookup);
  if (block == nullptr || given == nullptr) {
    if (block != nullptr) block->ErrorFail();
    return nullptr;
  }
  CVOKLookup copy(*given);
  CVOKObject* found = copy.Resolve(block, noAncestor);
  // A collection lives only as long as the copy that made it.
  if (found != nullptr && found->IsKindOf(RUNTIME_CLASS(CVOKInfoBlock)) &&
      static_cast<CVOKInfoBlock*>(found)->GetClassID() == 13000117) {
    found = nullptr;
  }
  if (found == nullptr) block->ErrorFailFrom(&copy);
  return found;
}

CVOKObject* VOKFindDataItemObjectByLookup(CVOKInfoBlock* block, const CVOKLookup& lookup) {
  if (block == nullptr) return nullptr;
  CVOKLookup copy(lookup);
  CVOKObject* value = copy.ResolveDataItem(block, FALSE);
  // A collection's value list belongs to the copy: not a data item here.
  if (value != nullptr && value->IsKindOf(RUNTIME_CLASS(CVOKLookupDataItems))) value = nullptr;
  if (value == nullptr) {
    if (copy.GetErrorCount() > 0) {
      block->ErrorFailFrom(&copy);
    } else {
      block->ErrorFail();
    }
  }
  return value;
}

// --- Lookups of a block ------------------------------------------------------------

// The block's own lookup member; the base has none and fails (16000115).
// Actions set the lookup of the object they work on.
BOOL CVOKInfoBlock::SetLookup(CVOKLookup /*lookup*/) { return ErrorFail(); }

BOOL CVOKInfoBlock::AssignLookup(CVOKLookup lookup) { return SetLookup(std::move(lookup)); }

// The object the block itself answers for a lookup step that searches at
// it (before its sub-blocks and relatives are searched); the base answers
// nothing (null).
CVOKObject* CVOKInfoBlock::GetLookupObject(const CVOKLookupItem* /*step*/, const CVOKLookup* /*lookup*/) {
  return nullptr;
}

// Sets one value per entry, in the map's order: the key is a lookup path
// resolved from the block (ancestors searched) to a data item, which loads
// the entry's text form. Stops at the first failing entry (the lookup's
// errors and 16000115); the entries before it stay set.
BOOL CVOKInfoBlock::SetValuesFromMap(const CVOKMapStringToString& values) {
  for (INT i = 0; i < values.GetCount(); ++i) {
    const CVOKLookup lookup(values.GetKeyAt(i));
    CVOKObject* target = VOKFindDataItemObjectByLookup(this, lookup);
    if (target == nullptr) return ErrorPropagate();
    if (!target->LoadFromText(CVOKString(values.GetValueAt(i)))) return ErrorFail();
  }
  return TRUE;
}
