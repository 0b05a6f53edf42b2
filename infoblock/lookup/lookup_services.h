// What the info-block library asks of the lookup language above it.
//
// The configuration library installs these once at start-up
// (InitConfigLibrary); tests install them the same way. Until then every
// service answers "nothing there": no object, FALSE.
#pragma once

#include "core/containers/ptr.h"

class CVOKInfoBlock;
class CVOKLookup;

struct VOKLookupServices {
  // Resolves the lookup from the start (a block or null); the object found,
  // or null with the errors on the lookup.
  CVOKObject* (*resolve)(CVOKLookup& lookup, CVOKObject* start, BOOL noAncestor) = nullptr;
  // Resolves the lookup as a value from the block into the holder (a block
  // found is held as a CVOKPtrInfoBlock); FALSE with the errors on the lookup.
  BOOL(*resolveValue)
  (CVOKLookup& lookup, CVOKInfoBlock* block, CVOKPtrAutoDeleteObject& holder, BOOL noAncestor) = nullptr;
  // The value object of the data item the lookup's last step names, on the
  // block its other steps reach (not a copy); null when there is none.
  CVOKObject* (*resolveDataItem)(CVOKLookup& lookup, CVOKInfoBlock* block, BOOL noAncestor) = nullptr;
};

VOKLookupServices& LookupServices();

// A copy of the lookup (a CVOKLookup value) resolved as a value from the
// block into the holder; on failure the block takes over the lookup's
// errors. Without installed services: 16000115.
BOOL VOKResolveLookupInto(CVOKInfoBlock* block, const CVOKObject* lookup, CVOKPtrAutoDeleteObject& holder);
// A copy of the lookup resolved from the block to an object; null (with the
// errors on the block) when it finds nothing.
CVOKObject* VOKResolveLookupObject(CVOKInfoBlock* block, const CVOKObject* lookup, BOOL noAncestor);
// The data item's own value object that a copy of the lookup leads to from
// the block; null with the lookup's errors (or 16000115) on the block.
CVOKObject* VOKFindDataItemObjectByLookup(CVOKInfoBlock* block, const CVOKLookup& lookup);
