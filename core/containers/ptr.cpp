// Pointer holders, values that carry a pointer. Non-owning holders never delete
// what they point to (the task-memory holder frees its block); owning holders
// make a new object of the source's class when assigned and delete the object
// they own when cleared, reassigned or destroyed, exactly once.
#include "core/containers/ptr.h"

#include "core/seams.h"
#include "core/utility.h"
#include "core/values.h"

// Gives pointers the behaviour of values. Null tests and comparisons are written once in CVOKPtr
// against the virtual GetPtr, so a holder takes part by overriding that call. Class holders turn
// an ID or a name into a class through the class registry and keep the bare pointer. The owning
// holder clones: SetFrom creates an object of the source's class, copies the values into it and
// passes it to Hold. The helpers near the end read the pointer out of either sort of holder.
IMPLEMENT_DYNCREATE(CVOKPtr, CVOKObject)
IMPLEMENT_DYNCREATE(CVOKPtrVoid, CVOKPtr)
IMPLEMENT_DYNCREATE(CVOKPtrPtrVoid, CVOKPtr)
IMPLEMENT_DYNCREATE(CVOKPtrObject, CVOKPtr)
IMPLEMENT_DYNCREATE(CVOKPtrArrayString, CVOKPtr)
IMPLEMENT_DYNCREATE(CVOKPtrWnd, CVOKPtr)
IMPLEMENT_DYNCREATE(CVOKPtrPtrAutoDeleteObject, CVOKObject)
IMPLEMENT_DYNCREATE(CVOKPtrRuntimeClass, CVOKPtr)
IMPLEMENT_DYNCREATE(CVOKPtrAutoDeleteObject, CVOKPtr)

// --- CVOKPtr --------------------------------------------------------------------

void* CVOKPtr::GetPtr() const { return nullptr; }

BOOL CVOKPtr::IsNull() const { return GetPtr() == nullptr ? TRUE : FALSE; }

BOOL CVOKPtr::IsNotEqualTo(const void* pointer) const { return GetPtr() != pointer ? TRUE : FALSE; }

// Two holders that both hold null count as the same; a missing other holder does not, even when
// this one is empty.
BOOL CVOKPtr::IsSamePtrAs(const CVOKPtr* other) const {
  if (!IsValidPointer(other)) return FALSE;
  return other->GetPtr() == GetPtr() ? TRUE : FALSE;
}

BOOL CVOKPtr::IsEqualTo(const void* pointer) const { return GetPtr() == pointer ? TRUE : FALSE; }

BOOL CVOKPtr::GetLastError(HRESULT, CVOKObject*) { return FALSE; }

BOOL CVOKPtr::IsEmpty() const { return IsNull(); }

void* CVOKPtrPtrVoid::GetPtr() const { return nullptr; }

BOOL CVOKPtrPtrVoid::Clear() { return TRUE; }

// --- Class holders ----------------------------------------------------------------

CVOKPtrRuntimeClass::CVOKPtrRuntimeClass(const CVOKPtrTypedRuntimeClass& other) { m_ptr = other.GetTyped(); }

CVOKPtrRuntimeClass::CVOKPtrRuntimeClass(const CRuntimeClass* runtimeClass) { m_ptr = runtimeClass; }

CVOKPtrRuntimeClass::CVOKPtrRuntimeClass(DWORD classId) {
  // 0 is what GetClassID answers for an empty holder, so it means no class and the registry is not
  // asked.
  if (classId != 0) SetFromClassID(classId);
}

CVOKPtrRuntimeClass::CVOKPtrRuntimeClass(const mDWORD& classId) : CVOKPtrRuntimeClass(classId.GetValue()) {}

CVOKPtrRuntimeClass::CVOKPtrRuntimeClass(const CVOKString& className) { SetFromClassName(className); }

const CRuntimeClass* CVOKPtrRuntimeClass::Attach(const CRuntimeClass* runtimeClass) {
  // Read before Clear, which would lose the class to be returned. Attaching null just empties the
  // holder.
  const CRuntimeClass* before = m_ptr;
  Clear();
  if (runtimeClass != nullptr) m_ptr = runtimeClass;
  return before;
}

// A class holder has no display text: every format answers TRUE and leaves
// the text as it was.
BOOL CVOKPtrRuntimeClass::GetDisplayText(CVOKString&, const CString&) const { return TRUE; }

BOOL CVOKPtrRuntimeClass::SetFrom(const CVOKObject* source) {
  // Must come before Clear, or assigning a holder to itself would lose its class.
  if (source == this) return TRUE;
  Clear();
  if (!IsValidPointer(source)) return FALSE;
  if (const CVOKPtrRuntimeClass* other = DYNAMIC_DOWNCAST(CVOKPtrRuntimeClass, source)) {
    Attach(other->GetClass());
    return TRUE;
  }
  // Root rule: an mNULL empties the holder; a string is not read as a class
  // name here (only SetFromClassName does that).
  if (source->IsKindOf(RUNTIME_CLASS(mNULL))) return TRUE;
  return FALSE;
}

const CRuntimeClass* CVOKPtrRuntimeClass::SetFromClassHolder(const CVOKPtrRuntimeClass* other) {
  // Leaves the present class in place, unlike SetFrom, which clears first. A null answer can also
  // mean that the other holder was empty, and then this one is empty too.
  if (!IsValidPointer(other)) return nullptr;
  m_ptr = other->GetClass();
  return m_ptr;
}

const CRuntimeClass* CVOKPtrRuntimeClass::SetFromClassID(DWORD classId) {
  m_ptr = ClassRegistryGetClass(classId);
  return m_ptr;
}

void CVOKPtrRuntimeClass::SetFromClassName(CVOKString className) {
  // An empty name keeps the class held so far; for any other name the registry's answer replaces
  // it.
  if (className.IsEmpty()) return;
  m_ptr = ClassRegistryFindClass(className.GetCString());
}

DWORD CVOKPtrRuntimeClass::GetClassID() const { return m_ptr == nullptr ? 0 : ClassRegistryGetID(m_ptr); }

// --- Owning holders ------------------------------------------------------------------

CVOKObject* VOKCreateObjectOfClass(const CRuntimeClass* runtimeClass, const CRuntimeClass* required) {
  if (runtimeClass == nullptr) return nullptr;
  CObject* created = runtimeClass->CreateObject();
  if (created == nullptr) return nullptr;
  // The cast at the end is unchecked, so the kind has to be proved here. A rejected object is
  // deleted at once because nobody else knows of it.
  if (!created->IsKindOf(RUNTIME_CLASS(CVOKObject)) || (required != nullptr && !created->IsKindOf(required))) {
    delete created;
    return nullptr;
  }
  return static_cast<CVOKObject*>(created);
}

CVOKPtrAutoDeleteObject::CVOKPtrAutoDeleteObject(const CVOKObject* object) { SetFrom(object); }

CVOKPtrAutoDeleteObject::CVOKPtrAutoDeleteObject(BOOL value) {
  CVOKObject* created = VOKCreateObjectOfClass(RUNTIME_CLASS(mBOOL), nullptr);
  // When creation fails the holder simply stays empty; a constructor has no result to report it
  // with.
  if (created == nullptr) return;
  static_cast<mBOOL*>(created)->SetValue(value);
  Hold(created, TRUE);
}

CVOKPtrAutoDeleteObject::CVOKPtrAutoDeleteObject(const CVOKString& text) { SetFrom(&text); }

CVOKPtrAutoDeleteObject::CVOKPtrAutoDeleteObject(const CVOKPtrAutoDeleteObject& other)
    : CVOKPtrAutoDeleteObjectBase<CVOKObject>() {
  // Clones the object instead of sharing the pointer: two owners of one object would each delete
  // it.
  SetFrom(other.m_object);
}

// The copy is made before the held object is replaced: the source may be the
// held object or live inside it.
BOOL CVOKPtrAutoDeleteObject::SetFrom(const CVOKObject* source) {
  // Nothing to assign counts as success and keeps the held object, and so does an empty holder as
  // source. Emptying a holder takes Clear.
  if (!IsValidPointer(source)) return TRUE;
  if (const CVOKPtrAutoDeleteObject* holder = DYNAMIC_DOWNCAST(CVOKPtrAutoDeleteObject, source)) {
    source = holder->m_object;
    if (source == nullptr) return TRUE;
  }
  // An object that is held but not owned is written in place: it keeps its address and its class,
  // and its own SetFrom decides whether the source fits.
  if (m_object != nullptr && !m_owns.GetValue()) return m_object->SetFrom(source);
  if (source == m_object) return TRUE;
  CVOKObject* copy = VOKCreateObjectOfClass(source->GetRuntimeClass(), nullptr);
  if (copy == nullptr) {
    Clear();
    return FALSE;
  }
  const BOOL result = copy->SetFrom(source);
  // Takes place even when copying the values failed, so FALSE can come with a new, partly filled
  // object. Only a failed creation empties the holder.
  Hold(copy, TRUE);
  return result;
}

BOOL CVOKPtrAutoDeleteObject::AssignFromHolder(const CVOKPtrAutoDeleteObject* other) {
  if (!IsValidPointer(other)) return SetFrom(nullptr);
  return SetFrom(other->m_object);
}

BOOL CVOKPtrAutoDeleteObject::Assign(const CVOKObject* object) { return SetFrom(object); }

// --- Helpers ------------------------------------------------------------------------

const CVOKPtr* AsPtrHolder(const CVOKObject* object) {
  // The owning holder is itself a kind of CVOKPtr and would pass the downcast, so it is sorted out
  // first; GetHeldPointer asks for it separately.
  if (object == nullptr || object->IsKindOf(RUNTIME_CLASS(CVOKPtrAutoDeleteObject))) return nullptr;
  return DYNAMIC_DOWNCAST(CVOKPtr, object);
}

void* GetHeldPointer(const CVOKObject* object) {
  if (const CVOKPtrAutoDeleteObject* owner = DYNAMIC_DOWNCAST(CVOKPtrAutoDeleteObject, object)) {
    return owner->GetPtr();
  }
  if (const CVOKPtr* holder = AsPtrHolder(object)) return holder->GetPtr();
  return nullptr;
}

BOOL IsSameHeldPointer(const CVOKObject* first, const CVOKObject* second) {
  if (!IsValidPointer(first) || !IsValidPointer(second)) return FALSE;
  // Compares addresses, not contents: two owning holders with equal clones differ, while two empty
  // holders are the same.
  return GetHeldPointer(first) == GetHeldPointer(second) ? TRUE : FALSE;
}

BOOL CVOKPtrWnd::SetFrom(const CVOKObject* source) {
  if (source == this) return TRUE;
  Clear();
  const auto* other = DYNAMIC_DOWNCAST(CVOKPtrWnd, source);
  if (other == nullptr) return FALSE;
  // Only the pointer is copied, so both holders then refer to the same window.
  m_ptr = other->m_ptr;
  return TRUE;
}
