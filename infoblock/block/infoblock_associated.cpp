// The associated-objects list of any block.
#include "infoblock/associated/associated.h"
#include "infoblock/block/infoblock.h"
#include "infoblock/block/names.h"

// The list is looked up by name first; only when that gives nothing are the direct sub-blocks
// scanned for the first child named "AssociatedObjects". Whatever is found must be a
// CVOKInfoBlocksAssociated, or the caller gets nullptr.
CVOKInfoBlocksAssociated* CVOKInfoBlock::GetAssociatedObjects() {
  CVOKObject* named = nullptr;
  if (!GetNamedObject(u"AssociatedObjects", named) || named == nullptr) {
    named = nullptr;
    for (INT i = 0; i < GetSubBlockCountDirect(); ++i) {
      CVOKInfoBlock* child = GetSubBlockAt(i);
      if (child != nullptr && VOKIsSameName(child->GetName().GetCString(), u"AssociatedObjects")) {
        named = child;
        break;
      }
    }
  }
  if (named == nullptr || !named->IsKindOf(RUNTIME_CLASS(CVOKInfoBlocksAssociated))) return nullptr;
  return static_cast<CVOKInfoBlocksAssociated*>(named);
}
