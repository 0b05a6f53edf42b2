// The handle of one item of a tree control as a value: the tree control keeps
// its items' handles in it, in arrays of it and in maps from a pointer-sized
// key (an object's address) to it.
#pragma once

#include "core/containers/array.h"
#include "core/containers/map.h"
#include "core/values.h"
#include "platform/ui/controls/treeview.h"

class mHTREEITEM : public CVOKObject {
  DECLARE_DYNCREATE(mHTREEITEM)

 public:
  mHTREEITEM() = default;
  explicit mHTREEITEM(HTREEITEM item) : m_item(item) {}

  HTREEITEM GetValue() const { return m_item; }
  void SetValue(HTREEITEM item) { m_item = item; }

  BOOL Clear() override;
  BOOL IsEmpty() const override;
  // TRUE and the handle copied from another mHTREEITEM; FALSE and the value
  // unchanged for any other or a missing source.
  BOOL SetFrom(const CVOKObject* source) override;

 private:
  HTREEITEM m_item = nullptr;
};

template <>
struct VOKMapSlot<mHTREEITEM> : VOKMapNumberSlot<mHTREEITEM, HTREEITEM> {};

// Tree-item handles by a pointer-sized key. Neither key nor value has a text
// form, so the map writes its text only while it is empty.
using CVOKMapPtrToTreeItem = CVOKMap<mLONGPTR, mHTREEITEM>;

// Tree-item handles in order.
class CVOKArrayHTREEITEM : public CVOKArrayPlain<HTREEITEM, mHTREEITEM> {
 public:
  CVOKArrayHTREEITEM() = default;

  // The handle at the index; null outside the array.
  HTREEITEM GetAt(INT index) const { return IsIndex(index) ? m_items[index] : nullptr; }
  using CVOKArrayPlain<HTREEITEM, mHTREEITEM>::GetAt;
  // Appends the handle; its index (-1 when memory runs out).
  INT Add(HTREEITEM item) { return AppendElement(item); }
  using CVOKArrayPlain<HTREEITEM, mHTREEITEM>::Add;
  // Takes the last handle off the array; null when it is empty.
  HTREEITEM RemoveLast();
};
