// Pointer arrays, run-time class arrays and the array of owning holders.
//
// Pointer arrays hold plain pointers (element wrapper CVOKPtrVoid) to objects
// that live elsewhere; the array never deletes them. Run-time class arrays
// hold class holders by value. CVOKArrayPtrAutoDeleteObject owns holders that
// each own a copy of an object.
#pragma once

#include "core/containers/array.h"
#include "core/containers/array_owned.h"
#include "core/containers/ptr.h"

struct VOKPtrElement {
  static void Store(void*& slot, const CVOKObject& value) { slot = static_cast<const CVOKPtrVoid&>(value).GetTyped(); }
  static const CVOKObject* AsValue(void* element, CVOKPtrVoid& wrapper) {
    wrapper.Attach(element);
    return &wrapper;
  }
  static bool Equal(const void* a, const void* b) { return a == b; }
  static constexpr bool kObjectElements = false;
};

class CVOKArrayPtr : public CVOKArrayTyped<void*, CVOKPtrVoid, VOKPtrElement> {
  DECLARE_DYNCREATE(CVOKArrayPtr)

 public:
  CVOKArrayPtr() = default;
  using CVOKArrayTyped<void*, CVOKPtrVoid, VOKPtrElement>::GetAt;

  // Appends the pointer; its index.
  INT AddPtr(void* pointer) { return AppendElement(pointer); }
  // The element; null out of range.
  void* GetAt(INT index) const { return IsIndex(index) ? m_items[index] : nullptr; }
  // The first index holding the pointer; -1 for null or absent.
  INT IndexOf(const void* pointer) const;
  BOOL Contains(const void* pointer) const;
  void RemovePtrAt(INT index);
  // Removes every element equal to the pointer, last first.
  void RemoveValue(const void* pointer);
  // Appends the other's pointers; the number appended (TRUE when the other
  // is empty).
  INT Append(const CVOKArrayPtr& other);
  // Removes every occurrence of each of the other's pointers.
  BOOL RemoveEachOf(const CVOKArrayPtr& other);
};

// Remove takes the object pointer itself.
class CVOKArrayPtrObject : public CVOKArrayPtr {
  DECLARE_DYNCREATE(CVOKArrayPtrObject)

 public:
  CVOKArrayPtrObject() = default;
  // Removes every element equal to the pointer; always TRUE.
  BOOL Remove(const CVOKObject* object) override;
  // From another CVOKArrayPtrObject or a CVOKArrayPtrInfoBlock, pointer by
  // pointer; FALSE keeps the elements.
  BOOL SetFrom(const CVOKObject* source) override;
  // Empties the array, then fills it with the object's sub-blocks of its
  // declared sub-block class whose gate is open, in order (none for a null
  // object or an associated-object list). FALSE, empty, while the info-block
  // layer has not installed the collection.
  BOOL SetFromEnabledSubBlocks(CVOKObject* object);
};

// Pointers to info blocks that live in their tree; the array never deletes
// them.
class CVOKArrayPtrInfoBlock : public CVOKArrayPtr {
  DECLARE_DYNCREATE(CVOKArrayPtrInfoBlock)

 public:
  CVOKArrayPtrInfoBlock() = default;
  // The two blocks in this order, each only when it is not null.
  CVOKArrayPtrInfoBlock(CVOKObject* block1, CVOKObject* block2);
  // Cleared first; from another CVOKArrayPtrInfoBlock only (FALSE and empty
  // for anything else), whose pointers are appended in order.
  BOOL SetFrom(const CVOKObject* source) override;
};

// Pointers to wide texts that the array does not own.
class CVOKArrayLPWSTRDirect : public CVOKArrayPtr {
  DECLARE_DYNCREATE(CVOKArrayLPWSTRDirect)

 public:
  CVOKArrayLPWSTRDirect() = default;
};

// Pointers to objects with values that the array does not own (the rows of
// lists and reports).
class CVOKArrayPtrObjectWithValues : public CVOKArrayPtr {
  DECLARE_DYNCREATE(CVOKArrayPtrObjectWithValues)

 public:
  CVOKArrayPtrObjectWithValues() = default;
};

struct VOKClassElement {
  static void Store(CVOKPtrRuntimeClass& slot, const CVOKObject& value) {
    slot.Attach(static_cast<const CVOKPtrRuntimeClass&>(value).GetClass());
  }
  static const CVOKObject* AsValue(const CVOKPtrRuntimeClass& element, CVOKPtrRuntimeClass& wrapper) {
    wrapper.Attach(element.GetClass());
    return &wrapper;
  }
  static bool Equal(const CVOKPtrRuntimeClass& a, const CVOKPtrRuntimeClass& b) { return a.GetClass() == b.GetClass(); }
  static constexpr bool kObjectElements = true;
};

class CVOKArrayPtrRuntimeClass : public CVOKArrayTyped<CVOKPtrRuntimeClass, CVOKPtrRuntimeClass, VOKClassElement> {
  DECLARE_DYNCREATE(CVOKArrayPtrRuntimeClass)

 public:
  CVOKArrayPtrRuntimeClass() = default;
  using CVOKArrayTyped<CVOKPtrRuntimeClass, CVOKPtrRuntimeClass, VOKClassElement>::Add;

  // Another class array, a class holder, or a class ID or persisted name.
  BOOL SetFrom(const CVOKObject* source) override;

  INT Add(CVOKPtrRuntimeClass classHolder);
  // Out of range: nothing happens.
  void SetAt(INT index, CVOKPtrRuntimeClass classHolder);
  void SetAtGrow(INT index, CVOKPtrRuntimeClass classHolder);
  const CRuntimeClass* GetClassAt(INT index) const;
  // TRUE when the object passes the kind test for one of the classes.
  BOOL IsInstanceOfAny(const CObject* object) const;
};

// Owning holders, each owning a copy of an object.
class CVOKArrayPtrAutoDeleteObject : public CVOKArrayOwned<CVOKPtrAutoDeleteObject> {
  DECLARE_DYNCREATE(CVOKArrayPtrAutoDeleteObject)

 public:
  CVOKArrayPtrAutoDeleteObject() = default;

  BOOL Add(const CVOKObject* value) override;
  BOOL GetAt(INT index, CVOKObject* target) const override;
  BOOL SetFrom(const CVOKObject* source) override;
  // TRUE when some held object equals the object by generic equality.
  BOOL ContainsEqual(const CVOKObject* object) const;
  // New holders owning copies of the other's objects; the other's count.
  virtual INT CopyFrom(const CVOKArrayPtrAutoDeleteObject& other);
};
