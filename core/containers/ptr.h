// Pointer holders: value objects that carry a pointer.
//
// Two families. Non-owning holders derive from CVOKPtr and never delete what
// they point to (the task-memory holder frees its block). Owning holders
// (CVOKPtrAutoDeleteObjectBase and its kinds) hold an object with an owns
// flag: assigning a value creates a new object of the source's class and
// copies the source into it; clearing, reassigning or destroying the holder
// deletes the object it owns.
//
// Note on kind tests: the record of CVOKPtrAutoDeleteObject names CVOKPtr as
// its base, but the class is not a C++ CVOKPtr. Never down-cast a value to
// CVOKPtr after a bare kind test; use AsPtrHolder or GetHeldPointer.
#pragma once

#include "core/object.h"
#include "core/strings/string.h"
#include "core/utility.h"
#include "core/values.h"
#include "platform/win32/memory.h"

class CVOKArrayString;

// --- The non-owning root ----------------------------------------------------

class CVOKPtr : public CVOKObject {
  DECLARE_DYNCREATE(CVOKPtr)

 public:
  CVOKPtr() = default;
  CVOKPtr(const CVOKPtr&) = default;
  CVOKPtr& operator=(const CVOKPtr&) = default;

  // The held pointer; the root holds nothing.
  virtual void* GetPtr() const;
  virtual BOOL IsNull() const;
  virtual BOOL IsNotEqualTo(const void* pointer) const;
  // TRUE when the other holder's GetPtr equals this holder's GetPtr.
  virtual BOOL IsSamePtrAs(const CVOKPtr* other) const;
  virtual BOOL IsEqualTo(const void* pointer) const;
  // Only the mail layer's interface holders answer it.
  virtual BOOL GetLastError(HRESULT result, CVOKObject* errorHolder);

  BOOL IsEmpty() const override;
};

// How a typed holder stores a pointer given to Attach.
enum class VOKAttachRule {
  kStore,          // the held pointer becomes the given one, null included
  kClearAndStore,  // Clear, then store the given pointer
  kReplace,        // Clear, then store the pointer when it is not null
  kFirstWins,      // store only when the holder holds nothing
};

// A non-owning holder of a T*. Instances without a record of their own report
// CVOKPtr's record. Attach answers the pointer held before the call.
template <class T, VOKAttachRule Rule = VOKAttachRule::kStore>
class CVOKPtrTyped : public CVOKPtr {
 public:
  CVOKPtrTyped() = default;
  explicit CVOKPtrTyped(T* pointer) : m_ptr(pointer) {}

  void* GetPtr() const override { return const_cast<void*>(static_cast<const void*>(m_ptr)); }
  // Forgets the pointer; the pointed-to object is left alone.
  BOOL Clear() override {
    m_ptr = nullptr;
    return TRUE;
  }

  virtual T* Attach(T* pointer) {
    T* before = m_ptr;
    switch (Rule) {
      case VOKAttachRule::kStore: m_ptr = pointer; break;
      case VOKAttachRule::kClearAndStore:
        Clear();
        m_ptr = pointer;
        break;
      case VOKAttachRule::kReplace:
        Clear();
        if (pointer != nullptr) m_ptr = pointer;
        break;
      case VOKAttachRule::kFirstWins:
        if (m_ptr == nullptr) m_ptr = pointer;
        break;
    }
    return before;
  }
  virtual BOOL IsNotEqualToTyped(const T* pointer) const { return m_ptr != pointer ? TRUE : FALSE; }
  virtual BOOL IsEqualToTyped(const T* pointer) const { return m_ptr == pointer ? TRUE : FALSE; }

  T* GetTyped() const { return m_ptr; }
  T* operator->() const { return m_ptr; }
  operator T*() const { return m_ptr; }  // NOLINT: the holder stands for its pointer

 protected:
  T* m_ptr = nullptr;
};

// An untyped pointer: the element wrapper of pointer arrays.
class CVOKPtrVoid : public CVOKPtrTyped<void> {
  DECLARE_DYNCREATE(CVOKPtrVoid)

 public:
  CVOKPtrVoid() = default;
  explicit CVOKPtrVoid(void* pointer) : CVOKPtrTyped<void>(pointer) {}
};

// Names the value class of maps of untyped pointers: GetPtr always answers
// null and Clear does nothing; GetTyped gives what Attach stored.
class CVOKPtrPtrVoid : public CVOKPtrTyped<void> {
  DECLARE_DYNCREATE(CVOKPtrPtrVoid)

 public:
  CVOKPtrPtrVoid() = default;
  void* GetPtr() const override;
  BOOL Clear() override;
};

class CVOKPtrObject : public CVOKPtrTyped<CVOKObject, VOKAttachRule::kReplace> {
  DECLARE_DYNCREATE(CVOKPtrObject)

 public:
  CVOKPtrObject() = default;
  explicit CVOKPtrObject(CVOKObject* object) { Attach(object); }
};

class CVOKPtrArrayString : public CVOKPtrTyped<CVOKArrayString, VOKAttachRule::kReplace> {
  DECLARE_DYNCREATE(CVOKPtrArrayString)

 public:
  CVOKPtrArrayString() = default;
};

// A window of the platform's window system, by its handle (store rule).
class CVOKPtrWnd : public CVOKPtrTyped<void> {
  DECLARE_DYNCREATE(CVOKPtrWnd)

 public:
  CVOKPtrWnd() = default;
  explicit CVOKPtrWnd(HWND window) : CVOKPtrTyped<void>(window) {}

  HWND GetWindow() const { return static_cast<HWND>(m_ptr); }
  // Clears; another CVOKPtrWnd hands over its window (TRUE). A missing
  // source or any other, an mNULL included, gives FALSE and an empty holder.
  BOOL SetFrom(const CVOKObject* source) override;
};

class CVOKPtrAutoDeleteObject;

// Points to an owning holder without owning it. Its record names CVOKObject.
class CVOKPtrPtrAutoDeleteObject : public CVOKPtrTyped<CVOKPtrAutoDeleteObject, VOKAttachRule::kClearAndStore> {
  DECLARE_DYNCREATE(CVOKPtrPtrAutoDeleteObject)

 public:
  CVOKPtrPtrAutoDeleteObject() = default;
};

// --- Class holders ------------------------------------------------------------

using CVOKPtrTypedRuntimeClass = CVOKPtrTyped<const CRuntimeClass>;

// Holds a run-time class record (replace rule). Class IDs and persisted names
// go through the class registry seam.
class CVOKPtrRuntimeClass : public CVOKPtrTypedRuntimeClass {
  DECLARE_DYNCREATE(CVOKPtrRuntimeClass)

 public:
  CVOKPtrRuntimeClass() = default;
  CVOKPtrRuntimeClass(const CVOKPtrRuntimeClass& other) = default;
  CVOKPtrRuntimeClass& operator=(const CVOKPtrRuntimeClass& other) = default;
  // The typed class holder turned into a class holder of the same class.
  CVOKPtrRuntimeClass(const CVOKPtrTypedRuntimeClass& other);  // NOLINT: by design
  CVOKPtrRuntimeClass(const CRuntimeClass* runtimeClass);      // NOLINT: by design
  explicit CVOKPtrRuntimeClass(DWORD classId);
  explicit CVOKPtrRuntimeClass(const mDWORD& classId);
  explicit CVOKPtrRuntimeClass(const CVOKString& className);

  const CRuntimeClass* Attach(const CRuntimeClass* runtimeClass) override;

  BOOL GetDisplayText(CVOKString& out, const CString& format) const override;
  BOOL SetFrom(const CVOKObject* source) override;
  using CVOKObject::GetDisplayText;

  // A missing holder changes nothing and answers null; otherwise takes the
  // other's class (null included) and answers it.
  virtual const CRuntimeClass* SetFromClassHolder(const CVOKPtrRuntimeClass* other);
  virtual const CRuntimeClass* SetFromClassID(DWORD classId);
  // Empty text: nothing changes. Otherwise the registry's class for the text
  // (a text starting with a digit is a class ID), null when none.
  virtual void SetFromClassName(CVOKString className);

  // The registry's ID of the held class; 0 when none or unregistered.
  DWORD GetClassID() const;
  const CRuntimeClass* GetClass() const { return m_ptr; }
};

// --- Task memory ----------------------------------------------------------------

// A block of COM task memory, freed with CoTaskMemFree by Clear, Attach,
// Allocate and the destructor. Not copyable.
template <class T>
class CVOKPtrCoTaskMem : public CVOKPtr {
 public:
  CVOKPtrCoTaskMem() = default;
  ~CVOKPtrCoTaskMem() override { Clear(); }
  CVOKPtrCoTaskMem(const CVOKPtrCoTaskMem&) = delete;
  CVOKPtrCoTaskMem& operator=(const CVOKPtrCoTaskMem&) = delete;

  void* GetPtr() const override { return m_block; }
  BOOL Clear() override {
    if (m_block != nullptr) FreeCoTaskMem(m_block);
    m_block = nullptr;
    m_size = 0;
    return TRUE;
  }
  // Frees the held block and takes the new one, with the size 0.
  virtual void Attach(T* block) {
    if (block != m_block) Clear();
    m_block = block;
    m_size = 0;
  }
  // TRUE when no block is held or its size is 0.
  virtual BOOL IsBlockEmpty() const { return (m_block == nullptr || m_size == 0) ? TRUE : FALSE; }

  T* GetTyped() const { return m_block; }
  T* operator->() const { return m_block; }
  operator T*() const { return m_block; }  // NOLINT
  DWORD GetSize() const { return m_size; }

  // A zero-filled block of the size; FALSE and an empty holder when memory
  // runs out.
  BOOL Allocate(DWORD size) {
    Clear();
    void* block = AllocateCoTaskMem(size);
    if (block == nullptr) return FALSE;
    m_block = static_cast<T*>(block);
    m_size = size;
    return TRUE;
  }
  // Keeps the first min(old, new) bytes and zero-fills the rest; FALSE with
  // the block unchanged when none is held or memory runs out.
  BOOL Resize(DWORD size) {
    if (m_block == nullptr) return FALSE;
    void* block = AllocateCoTaskMem(size);
    if (block == nullptr) return FALSE;
    const DWORD keep = m_size < size ? m_size : size;
    for (DWORD i = 0; i < keep; ++i) static_cast<BYTE*>(block)[i] = reinterpret_cast<const BYTE*>(m_block)[i];
    FreeCoTaskMem(m_block);
    m_block = static_cast<T*>(block);
    m_size = size;
    return TRUE;
  }

 private:
  T* m_block = nullptr;
  DWORD m_size = 0;
};

// --- Local memory ---------------------------------------------------------------

// A block that a system call hands out as local memory (a security
// descriptor, an access list, a text), freed with LocalFree by Clear, Attach
// and the destructor. Receive hands a call the address of the (emptied)
// pointer to fill. Not copyable.
template <class T>
class CVOKPtrLocalMemory : public CVOKPtr {
 public:
  CVOKPtrLocalMemory() = default;
  explicit CVOKPtrLocalMemory(T* block) : m_block(block) {}
  ~CVOKPtrLocalMemory() override { Clear(); }
  CVOKPtrLocalMemory(const CVOKPtrLocalMemory&) = delete;
  CVOKPtrLocalMemory& operator=(const CVOKPtrLocalMemory&) = delete;

  void* GetPtr() const override { return m_block; }
  BOOL Clear() override {
    if (m_block != nullptr) LocalFree(m_block);
    m_block = nullptr;
    return TRUE;
  }
  // Frees the held block and takes the new one.
  void Attach(T* block) {
    if (block != m_block) Clear();
    m_block = block;
  }
  // Gives the block up without freeing it.
  T* Detach() {
    T* block = m_block;
    m_block = nullptr;
    return block;
  }
  T** Receive() {
    Clear();
    return &m_block;
  }

  T* GetTyped() const { return m_block; }
  operator T*() const { return m_block; }  // NOLINT

 private:
  T* m_block = nullptr;
};

// --- Owning holders ---------------------------------------------------------------

// Creates an object of the class through its record; null when the class is
// not creatable, the factory fails, or the object is not of class `required`
// (the object is deleted then).
CVOKObject* VOKCreateObjectOfClass(const CRuntimeClass* runtimeClass, const CRuntimeClass* required);

// Holds an object of class T (or derived) with an owns flag. The object is
// deleted exactly when the holder is cleared, reassigned or destroyed while
// the flag is set.
template <class T>
class CVOKPtrAutoDeleteObjectBase : public CVOKObject {
 public:
  CVOKPtrAutoDeleteObjectBase() = default;
  ~CVOKPtrAutoDeleteObjectBase() override { Clear(); }
  CVOKPtrAutoDeleteObjectBase(const CVOKPtrAutoDeleteObjectBase&) = delete;
  CVOKPtrAutoDeleteObjectBase& operator=(const CVOKPtrAutoDeleteObjectBase&) = delete;

  virtual BOOL IsEqualTo(const void* pointer) const { return m_object == pointer ? TRUE : FALSE; }
  virtual BOOL IsNotEqualTo(const void* pointer) const { return m_object != pointer ? TRUE : FALSE; }
  virtual T* GetPtr() const { return m_object; }
  BOOL GetOwnsFlag() const { return m_owns.GetValue(); }

  // Clears, then holds (and owns) a new object of the holder's class (the
  // held class T when the holder is empty). FALSE when no object could be
  // created; the holder then holds nothing.
  virtual BOOL CreateObjectOfClass(CVOKPtrRuntimeClass classHolder) {
    Clear();
    const CRuntimeClass* runtimeClass = classHolder.GetClass();
    if (runtimeClass == nullptr) runtimeClass = T::GetThisClass();
    CVOKObject* created = VOKCreateObjectOfClass(runtimeClass, T::GetThisClass());
    if (created == nullptr) return FALSE;
    m_object = static_cast<T*>(created);
    m_owns.SetValue(TRUE);
    return TRUE;
  }

  BOOL Clear() override {
    T* object = m_object;
    const BOOL owns = m_owns.GetValue();
    m_object = nullptr;
    m_owns.SetValue(FALSE);
    if (owns && object != nullptr) delete object;
    return TRUE;
  }
  CVOKObject* GetObject() override { return m_object; }

 protected:
  // Holds the object; the holder owns it when `owns` is set. The object held
  // before is deleted afterwards when it was owned.
  void Hold(T* object, BOOL owns) {
    T* before = m_object;
    const BOOL ownedBefore = m_owns.GetValue();
    m_object = object;
    m_owns.SetValue(owns);
    if (ownedBefore && before != nullptr && before != object) delete before;
  }

  mBOOL m_owns;
  T* m_object = nullptr;
};

// The owning holder of any value. Its record names CVOKPtr as base.
class CVOKPtrAutoDeleteObject : public CVOKPtrAutoDeleteObjectBase<CVOKObject> {
  DECLARE_DYNCREATE(CVOKPtrAutoDeleteObject)

 public:
  CVOKPtrAutoDeleteObject() = default;
  // The holder owns a copy of the object.
  explicit CVOKPtrAutoDeleteObject(const CVOKObject* object);
  // The holder owns a new mBOOL holding the value.
  explicit CVOKPtrAutoDeleteObject(BOOL value);
  explicit CVOKPtrAutoDeleteObject(const CVOKString& text);
  // The copy owns its own copy of the other's object.
  CVOKPtrAutoDeleteObject(const CVOKPtrAutoDeleteObject& other);

  // Copies the source (or the object an owning holder source holds) into a
  // new object of the source's exact class, then replaces the held object.
  // A null source, or a holder that holds nothing, changes nothing (TRUE).
  BOOL SetFrom(const CVOKObject* source) override;

  virtual BOOL AssignFromHolder(const CVOKPtrAutoDeleteObject* other);
  virtual BOOL Assign(const CVOKObject* object);
  // Holds the object itself, owning it with the flag (computed values give
  // new objects, or refer to a value that lives elsewhere).
  void HoldObject(CVOKObject* object, BOOL owns) { Hold(object, owns); }
};

// The pointer a holder of either family holds; null for anything else.
void* GetHeldPointer(const CVOKObject* object);
// The object as a non-owning holder, or null (the owning holder is not one).
const CVOKPtr* AsPtrHolder(const CVOKObject* object);
// Generic equality of two holders: both hold the same pointer.
BOOL IsSameHeldPointer(const CVOKObject* first, const CVOKObject* second);
