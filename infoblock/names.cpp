/*
 * Compares names without regard to case and tests the runtime class of objects. Both class tests
 * answer FALSE for null, and the second also while no lookup sub-blocks class is set in
 * UpperLayerClasses.
 */
#include "infoblock/names.h"

#include <string_view>

#include "core/seams.h"
#include "core/strings/string.h"
#include "infoblock/associated.h"

BOOL VOKIsSameName(const CString& a, const CString& b) { return IsEqualTextNoCase(a.view(), b.view()); }

BOOL VOKIsSameName(const CString& a, const char16_t* b) {
  // A null literal counts as the empty name.
  if (b == nullptr) return a.IsEmpty();
  return IsEqualTextNoCase(a.view(), std::u16string_view(b));
}

BOOL VOKIsAssociatedList(const CObject* object) {
  return object != nullptr && object->IsKindOf(RUNTIME_CLASS(CVOKInfoBlocksAssociated));
}

BOOL VOKIsLookupSubBlocks(const CObject* object) {
  const CRuntimeClass* lookupSubBlocks = UpperLayerClasses().lookupSubBlocks;
  return object != nullptr && lookupSubBlocks != nullptr && object->IsKindOf(lookupSubBlocks);
}
