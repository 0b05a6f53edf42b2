// The handle of one tree item as a value, for the tree control's arrays and its
// maps from an object's address to the item. A handle is only a name of an item
// of one live tree; it is never saved.
#include "dialog/controls/tree_item.h"

IMPLEMENT_DYNCREATE(mHTREEITEM, CVOKObject)

BOOL mHTREEITEM::Clear() {
  m_item = nullptr;
  return TRUE;
}

BOOL mHTREEITEM::IsEmpty() const { return m_item == nullptr ? TRUE : FALSE; }

BOOL mHTREEITEM::SetFrom(const CVOKObject* source) {
  const auto* other = DYNAMIC_DOWNCAST(mHTREEITEM, source);
  if (other == nullptr) return FALSE;
  m_item = other->m_item;
  return TRUE;
}

HTREEITEM CVOKArrayHTREEITEM::RemoveLast() {
  const INT last = GetCount() - 1;
  if (last < 0) return nullptr;
  HTREEITEM item = m_items[last];
  m_items.RemoveAt(last);
  return item;
}
