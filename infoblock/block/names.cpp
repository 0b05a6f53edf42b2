// The one comparison of names in the info-block model: names of data items,
// sub-blocks, reserved objects and values compare first exactly, then ignoring
// the case of ASCII letters only, so a name matches the same way in every
// locale. Every search by name in this library goes through VOKIsSameName.
#include "infoblock/block/names.h"

#include <string_view>

#include "core/seams.h"
#include "core/strings/string.h"
#include "infoblock/associated/associated.h"
#include "platform/win32/ascii.h"

BOOL VOKIsSameName(const CString& a, const CString& b) { return IsEqualTextNoCase(a.view(), b.view()); }

BOOL VOKIsSameName(const CString& a, const char16_t* b) {
  if (b == nullptr) return a.IsEmpty();
  // IsEqualTextNoCase in one pass, without measuring b first: most names
  // differ within their first characters.
  const std::u16string_view text = a.view();
  size_t i = 0;
  for (; i < text.size(); ++i) {
    if (b[i] == u'\0' || platform::FoldAscii(text[i]) != platform::FoldAscii(b[i])) return FALSE;
  }
  return b[i] == u'\0' ? TRUE : FALSE;
}

BOOL VOKIsAssociatedList(const CObject* object) {
  return object != nullptr && object->IsKindOf(RUNTIME_CLASS(CVOKInfoBlocksAssociated));
}

BOOL VOKIsLookupSubBlocks(const CObject* object) {
  const CRuntimeClass* lookupSubBlocks = UpperLayerClasses().lookupSubBlocks;
  return object != nullptr && lookupSubBlocks != nullptr && object->IsKindOf(lookupSubBlocks);
}
