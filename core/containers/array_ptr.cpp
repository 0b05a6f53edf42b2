// Pointer arrays, run-time class arrays and the array of owning holders.
// Pointer arrays hold plain pointers to objects that live elsewhere and never
// delete them; class arrays hold class holders by value; the array of owning
// holders owns holders that each own a copy of an object.
#include "core/containers/array_ptr.h"

#include "core/seams.h"
#include "core/utility.h"

// Implements copying, searching and removal for three families of array that differ in what they
// own. Pointer arrays compare and copy bare addresses, so the objects must outlive their use
// through the array. Class arrays take a holder apart and attach its class to a slot of their own.
// The holder array goes through the owning template, which creates and deletes its elements.
// SetFrom differs between the classes in whether a refused source leaves the old contents or an
// empty array.
IMPLEMENT_DYNCREATE(CVOKArrayPtr, CVOKArray)
IMPLEMENT_DYNCREATE(CVOKArrayPtrObject, CVOKArray)
IMPLEMENT_DYNCREATE(CVOKArrayPtrInfoBlock, CVOKArrayPtr)
IMPLEMENT_DYNCREATE(CVOKArrayLPWSTRDirect, CVOKArrayPtr)
IMPLEMENT_DYNCREATE(CVOKArrayPtrObjectWithValues, CVOKArrayPtr)
IMPLEMENT_DYNCREATE(CVOKArrayPtrRuntimeClass, CVOKArray)
IMPLEMENT_DYNCREATE(CVOKArrayPtrAutoDeleteObject, CVOKArray)

// --- Pointer arrays -------------------------------------------------------------------

INT CVOKArrayPtr::IndexOf(const void* pointer) const {
  // A null slot is never reported here, whereas Contains compares null like any other pointer and
  // can answer TRUE for it.
  if (pointer == nullptr) return -1;
  for (INT i = 0; i < GetCount(); ++i) {
    if (m_items[i] == pointer) return i;
  }
  return -1;
}

BOOL CVOKArrayPtr::Contains(const void* pointer) const {
  for (INT i = 0; i < GetCount(); ++i) {
    if (m_items[i] == pointer) return TRUE;
  }
  return FALSE;
}

void CVOKArrayPtr::RemovePtrAt(INT index) {
  if (IsIndex(index)) m_items.RemoveAt(index);
}

void CVOKArrayPtr::RemoveValue(const void* pointer) {
  // Runs backwards so that a removal shifts only slots already visited. With p, q, p and p
  // removed, slots 2 and 0 go and q stays.
  for (INT i = GetCount() - 1; i >= 0; --i) {
    if (m_items[i] == pointer) m_items.RemoveAt(i);
  }
}

INT CVOKArrayPtr::Append(const CVOKArrayPtr& other) {
  if (other.GetCount() == 0) return TRUE;
  const INT first = GetCount();
  const INT added = other.GetCount();
  CArray<void*> copy(other.m_items);  // other may be this array
  // Both counts were taken before this line, because growing this array also grows the other when
  // they are the same. With 3 pointers here and 2 added, the count becomes 5 and slots 3 and 4 are
  // filled.
  if (!SetCount(first + added)) return 0;
  for (INT i = 0; i < added; ++i) m_items[first + i] = copy[i];
  return added;
}

BOOL CVOKArrayPtr::RemoveEachOf(const CVOKArrayPtr& other) {
  const CArray<void*> copy(other.m_items);  // other may be this array
  // Walking the copy keeps the loop complete while RemoveValue shrinks the array; a pointer listed
  // twice simply finds nothing the second time.
  for (INT_PTR i = 0; i < copy.GetSize(); ++i) RemoveValue(copy[i]);
  return TRUE;
}

BOOL CVOKArrayPtrObject::Remove(const CVOKObject* object) {
  RemoveValue(object);
  return TRUE;
}

// Every refusal comes before the first write, which is how FALSE keeps the elements.
BOOL CVOKArrayPtrObject::SetFrom(const CVOKObject* source) {
  if (!IsValidPointer(source)) return FALSE;
  if (source == this) return TRUE;
  if (const CVOKArrayPtrObject* other = DYNAMIC_DOWNCAST(CVOKArrayPtrObject, source)) {
    m_items.Copy(other->m_items);
    return TRUE;
  }
  // Info-block arrays derive from CVOKArrayPtr, not from this class, so the cast above misses them
  // and they need their own branch. Other pointer array kinds are refused.
  const CVOKArrayPtrInfoBlock* blocks = DYNAMIC_DOWNCAST(CVOKArrayPtrInfoBlock, source);
  if (blocks == nullptr) return FALSE;
  m_items.SetSize(blocks->GetCount());
  for (INT i = 0; i < blocks->GetCount(); ++i) m_items[i] = blocks->GetAt(i);
  return TRUE;
}

BOOL CVOKArrayPtrObject::SetFromEnabledSubBlocks(CVOKObject* object) {
  Clear();
  const auto collect = UpperLayerClasses().collectEnabledSubBlocks;
  // Tested before the null object, so without the installed function even a null object answers
  // FALSE.
  if (collect == nullptr) return FALSE;
  if (object == nullptr) return TRUE;
  // Collected into a local array so that a failed collection leaves this one empty, not partly
  // filled.
  CVOKArrayPtr blocks;
  if (!collect(object, blocks)) return FALSE;
  Append(blocks);
  return TRUE;
}

// --- Info-block pointer arrays ----------------------------------------------------------

CVOKArrayPtrInfoBlock::CVOKArrayPtrInfoBlock(CVOKObject* block1, CVOKObject* block2) {
  if (block1 != nullptr) AddPtr(block1);
  if (block2 != nullptr) AddPtr(block2);
}

BOOL CVOKArrayPtrInfoBlock::SetFrom(const CVOKObject* source) {
  // Must come before Clear, or assigning the array to itself would empty it. Unlike
  // CVOKArrayPtrObject, this class clears before it judges the source.
  if (source == this) return TRUE;
  Clear();
  const CVOKArrayPtrInfoBlock* other =
      IsValidPointer(source) ? DYNAMIC_DOWNCAST(CVOKArrayPtrInfoBlock, source) : nullptr;
  if (other == nullptr) return FALSE;
  Append(*other);
  return TRUE;
}

// --- Run-time class arrays ---------------------------------------------------------------

BOOL CVOKArrayPtrRuntimeClass::SetFrom(const CVOKObject* source) {
  if (source == this) return TRUE;
  Clear();
  if (!IsValidPointer(source)) return FALSE;
  if (const CVOKArrayPtrRuntimeClass* other = DYNAMIC_DOWNCAST(CVOKArrayPtrRuntimeClass, source)) {
    m_items.Copy(other->m_items);
    return TRUE;
  }
  if (const CVOKPtrRuntimeClass* holder = DYNAMIC_DOWNCAST(CVOKPtrRuntimeClass, source)) {
    Add(*holder);
    return TRUE;
  }
  // A text stands for one class: the holder looks it up, and a name that yields no class answers
  // FALSE with the array already emptied.
  if (const CVOKString* text = DYNAMIC_DOWNCAST(CVOKString, source)) {
    CVOKPtrRuntimeClass holder;
    holder.SetFromClassName(*text);
    if (holder.GetClass() == nullptr) return FALSE;
    Add(holder);
    return TRUE;
  }
  return FALSE;
}

INT CVOKArrayPtrRuntimeClass::Add(CVOKPtrRuntimeClass classHolder) {
  // Only the class is taken from the argument; the stored element is a fresh holder attached to
  // it.
  CVOKPtrRuntimeClass element;
  element.Attach(classHolder.GetClass());
  return AppendElement(element);
}

void CVOKArrayPtrRuntimeClass::SetAt(INT index, CVOKPtrRuntimeClass classHolder) {
  if (IsIndex(index)) m_items[index].Attach(classHolder.GetClass());
}

void CVOKArrayPtrRuntimeClass::SetAtGrow(INT index, CVOKPtrRuntimeClass classHolder) {
  if (index < 0) return;
  // Grows just far enough for the index to exist: with 2 elements and index 4 the count becomes 5.
  // If growing fails, nothing is written.
  if (index >= GetCount() && !SetCount(index + 1)) return;
  m_items[index].Attach(classHolder.GetClass());
}

const CRuntimeClass* CVOKArrayPtrRuntimeClass::GetClassAt(INT index) const {
  return IsIndex(index) ? m_items[index].GetClass() : nullptr;
}

BOOL CVOKArrayPtrRuntimeClass::IsInstanceOfAny(const CObject* object) const {
  if (object == nullptr) return FALSE;
  for (INT i = 0; i < GetCount(); ++i) {
    const CRuntimeClass* runtimeClass = m_items[i].GetClass();
    // IsKindOf also accepts classes derived from the listed one. Holders without a class are
    // passed over, so an array of such holders matches nothing.
    if (runtimeClass != nullptr && object->IsKindOf(runtimeClass)) return TRUE;
  }
  return FALSE;
}

// --- Owning holders -----------------------------------------------------------------------

BOOL CVOKArrayPtrAutoDeleteObject::Add(const CVOKObject* value) {
  // The value must itself be a holder; a plain object is refused, not wrapped.
  if (!IsValidPointer(value) || !value->IsKindOf(RUNTIME_CLASS(CVOKPtrAutoDeleteObject))) return FALSE;
  return AddCopy(value, -1) != nullptr ? TRUE : FALSE;
}

BOOL CVOKArrayPtrAutoDeleteObject::GetAt(INT index, CVOKObject* target) const {
  if (!IsValidPointer(target)) return FALSE;
  // An index out of range hands the target a null source, and the target's own SetFrom decides the
  // answer.
  return target->SetFrom(GetObject(index));
}

BOOL CVOKArrayPtrAutoDeleteObject::SetFrom(const CVOKObject* source) {
  if (source == this) return TRUE;
  // No source is copied through this method: anything but the array itself empties it and answers
  // FALSE. CopyFrom is the way to copy holders.
  Clear();
  return FALSE;
}

BOOL CVOKArrayPtrAutoDeleteObject::ContainsEqual(const CVOKObject* object) const {
  for (INT i = 0; i < GetCount(); ++i) {
    const CVOKPtrAutoDeleteObject* holder = GetObject(i);
    // Empty holders are skipped, so a null object is never compared with one.
    if (holder == nullptr || holder->GetPtr() == nullptr) continue;
    if (AreObjectsEqual(object, holder->GetPtr())) return TRUE;
  }
  return FALSE;
}

INT CVOKArrayPtrAutoDeleteObject::CopyFrom(const CVOKArrayPtrAutoDeleteObject& other) {
  // Without this test Clear would delete the very holders about to be copied.
  if (&other == this) return GetCount();
  Clear();
  for (INT i = 0; i < other.GetCount(); ++i) {
    const CVOKPtrAutoDeleteObject* source = other.GetObject(i);
    if (source == nullptr) continue;
    // An empty class holder asks for the element class, and -1 appends. The array owns the new
    // holder from here on, so it needs no delete if the assignment does not succeed.
    CVOKPtrAutoDeleteObject* holder = CreateNewAt(CVOKPtrRuntimeClass(), -1);
    if (holder != nullptr) holder->AssignFromHolder(source);
  }
  return other.GetCount();
}
