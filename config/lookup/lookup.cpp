// The collections of a lookup and the environment of its resolutions.
#include "config/lookup/lookup.h"

#include "config/lookup/lookup_subblocks.h"
#include "core/seams.h"
#include "infoblock/lookup/lookup_services.h"

// Hands out a lookup's collections, holds the one shared environment, and fills the table through
// which the infoblock layer reaches CVOKLookup. A collection in m_collection is emptied and
// reused, so its earlier members are lost; otherwise each call adds a new one that the lookup
// owns.
CZIBVOKLookupSubBlocks* CVOKLookup::TakeCollection() {
  if (m_collection != nullptr) {
    m_collection->RemoveAllMembers();
    return m_collection;
  }
  auto collection = std::make_unique<CZIBVOKLookupSubBlocks>();
  CZIBVOKLookupSubBlocks* made = collection.get();
  // The move leaves collection null, hence the raw pointer taken before it.
  m_ownedCollections.push_back(std::move(collection));
  return made;
}

VOKLookupEnvironment& LookupEnvironment() {
  // Built on the first call; every caller shares and can change this one object.
  static VOKLookupEnvironment environment;
  return environment;
}

namespace {

CVOKObject* ResolveService(CVOKLookup& lookup, CVOKObject* start, BOOL noAncestor) {
  return lookup.Resolve(start, noAncestor);
}

BOOL ResolveValueService(CVOKLookup& lookup, CVOKInfoBlock* block, CVOKPtrAutoDeleteObject& holder, BOOL noAncestor) {
  return lookup.ResolveValueInto(block, holder, noAncestor);
}

CVOKObject* ResolveDataItemService(CVOKLookup& lookup, CVOKInfoBlock* block, BOOL noAncestor) {
  return lookup.ResolveDataItem(block, noAncestor);
}

}  // namespace

void VOKInstallLookupServices() {
  VOKLookupServices& services = LookupServices();
  // Running this again just stores the same pointers.
  services.resolve = &ResolveService;
  services.resolveValue = &ResolveValueService;
  services.resolveDataItem = &ResolveDataItemService;
  UpperLayerClasses().lookupSubBlocks = RUNTIME_CLASS(CZIBVOKLookupSubBlocks);
}
