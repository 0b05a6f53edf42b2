// Owning object arrays: arrays whose elements are objects that the array
// creates from a run-time class, owns and deletes. Adding an object adds a
// copy made by the array, of the source's own class.
#pragma once

#include "core/containers/array.h"
#include "core/containers/ptr.h"

template <class T>
class CVOKArrayOwned : public CVOKArray {
 public:
  CVOKArrayOwned() = default;
  ~CVOKArrayOwned() override { DeleteElements(); }
  CVOKArrayOwned(const CVOKArrayOwned&) = delete;
  CVOKArrayOwned& operator=(const CVOKArrayOwned&) = delete;

  const CRuntimeClass* GetElementClass() const override {
    const T probe;
    return probe.GetRuntimeClass();
  }
  INT GetCount() const override { return static_cast<INT>(m_items.GetSize()); }
  // Not supported: SetSize resizes, DeleteAt removes.
  BOOL SetCount(INT) override { return FALSE; }
  BOOL RemoveAt(INT) override { return FALSE; }
  BOOL Remove(const CVOKObject*) override { return FALSE; }
  BOOL Find(const CVOKObject*) const override { return FALSE; }
  // Appends a copy of a value of the element class.
  BOOL Add(const CVOKObject* value) override {
    const CRuntimeClass* elementClass = GetKnownElementClass();
    if (value == nullptr || elementClass == nullptr || !value->IsKindOf(elementClass)) return FALSE;
    return AddCopy(value, -1) != nullptr ? TRUE : FALSE;
  }
  BOOL GetAt(INT index, CVOKObject* target) const override {
    if (target == nullptr) return FALSE;
    return target->SetFrom(GetObject(index));
  }
  void* GetObjectAt(INT index) override { return static_cast<CVOKObject*>(GetObject(index)); }
  const CVOKObject* GetElementValue(INT index) const override { return GetObject(index); }
  BOOL Clear() override {
    DeleteElements();
    return GetCount() == 0 ? TRUE : FALSE;
  }
  BOOL IsEmpty() const override { return GetCount() == 0 ? TRUE : FALSE; }
  BOOL SetFrom(const CVOKObject* source) override {
    if (source == this) return TRUE;
    Clear();
    return FALSE;
  }
  using CVOKObject::GetObject;

  T* GetObject(INT index) const { return IsIndex(index) ? m_items[index] : nullptr; }
  BOOL IsIndex(INT index) const { return (index >= 0 && index < GetCount()) ? TRUE : FALSE; }

  // A new element of the source's class assigned from the source, at the
  // position (outside 0..count-1: the end). A null source gives a new element
  // of the element class. Null when creation or the assignment fails; the
  // array is then as it was.
  T* AddCopy(const CVOKObject* source, INT position) {
    if (source == nullptr) return CreateNewAt(CVOKPtrRuntimeClass(), position);
    T* element = CreateNewAt(CVOKPtrRuntimeClass(source->GetRuntimeClass()), position);
    if (element == nullptr) return nullptr;
    if (!element->SetFrom(source)) {
      RemoveObject(element);
      return nullptr;
    }
    return element;
  }
  // A new object of the holder's class (the element class when it holds
  // none) at the position; null when no object of a class derived from the
  // element class can be created (nothing is inserted then).
  T* CreateNewAt(CVOKPtrRuntimeClass classHolder, INT position) {
    const CRuntimeClass* runtimeClass = classHolder.GetClass();
    if (runtimeClass == nullptr) runtimeClass = GetKnownElementClass();
    if (runtimeClass == nullptr) return nullptr;
    CVOKObject* created = VOKCreateObjectOfClass(runtimeClass, T::GetThisClass());
    if (created == nullptr) return nullptr;
    T* element = static_cast<T*>(created);
    const BOOL inserted = IsIndex(position) ? m_items.InsertAt(position, element) : (m_items.Add(element) >= 0);
    if (!inserted) {
      delete element;
      return nullptr;
    }
    return element;
  }
  // Removes the slot and deletes its object; out of range does nothing.
  void DeleteAt(INT index) {
    if (!IsIndex(index)) return;
    T* element = m_items[index];
    m_items.RemoveAt(index);
    delete element;
  }
  // DeleteAt of the first slot holding that very object.
  BOOL RemoveObject(const CVOKObject* object) {
    if (object == nullptr) return FALSE;
    for (INT i = 0; i < GetCount(); ++i) {
      if (static_cast<const CVOKObject*>(m_items[i]) == object) {
        DeleteAt(i);
        return TRUE;
      }
    }
    return FALSE;
  }
  // Deletes elements from the end, or appends new objects of the element
  // class; FALSE when the count could not be reached.
  BOOL SetSize(INT count) {
    if (count < 0) return FALSE;
    while (GetCount() > count) DeleteAt(GetCount() - 1);
    while (GetCount() < count) {
      if (CreateNewAt(CVOKPtrRuntimeClass(), -1) == nullptr) return FALSE;
    }
    return TRUE;
  }
  // Element i becomes the one at order[i] (ascending) or at order[count-1-i].
  // The whole order is checked first: unless it is a permutation of
  // 0..count-1 the answer is FALSE and nothing moves.
  BOOL Reorder(const CVOKArrayINT& order, BOOL ascending) {
    const INT count = GetCount();
    if (order.GetCount() != count) return FALSE;
    CArray<BYTE> used;
    if (!used.SetSize(count)) return FALSE;
    for (INT i = 0; i < count; ++i) {
      const INT from = order.ElementAt(ascending ? i : count - 1 - i);
      if (from < 0 || from >= count || used[from] != 0) return FALSE;
      used[from] = 1;
    }
    CArray<T*> before(m_items);
    for (INT i = 0; i < count; ++i) m_items[i] = before[order.ElementAt(ascending ? i : count - 1 - i)];
    return TRUE;
  }

 protected:
  void DeleteElements() {
    while (!m_items.IsEmpty()) {
      const INT_PTR last = m_items.GetSize() - 1;
      T* element = m_items[last];
      m_items.RemoveAt(last);
      delete element;
    }
  }

  CArray<T*> m_items;
};

// An owning array of any values; each element keeps its own class.
class CVOKArrayObject : public CVOKArrayOwned<CVOKObject> {
  DECLARE_DYNCREATE(CVOKArrayObject)

 public:
  CVOKArrayObject() = default;

  // Appends each element's text for the format; the output is not emptied.
  BOOL GetDisplayTextArray(CVOKArrayString* out, const CString& options) const override;
  // Copies the elements of another object array, or the object itself.
  BOOL SetFrom(const CVOKObject* source) override;
  BOOL Add(const CVOKObject* value) override;
  virtual BOOL AssignFrom(const CVOKObject* source);

  BOOL DeleteObject(const CVOKObject* object) { return RemoveObject(object); }
  void DeleteAll() { DeleteElements(); }
};
