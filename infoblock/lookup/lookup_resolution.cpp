// The collections of a lookup and the environment of its resolutions.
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
