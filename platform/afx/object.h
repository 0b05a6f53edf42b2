// Run-time class records and the root class of every framework object.
//
// Every class has one constant-initialised CRuntimeClass record made by
// IMPLEMENT_RUNTIMECLASS (or its shorthands IMPLEMENT_DYNAMIC,
// IMPLEMENT_DYNCREATE and IMPLEMENT_DYNCREATE_ARGS). Kind tests and down-casts go through the records, not
// through dynamic_cast: a record may name a base that is further up the C++
// hierarchy than the direct C++ base (a class whose C++ base is a helper
// template without a record of its own).
#pragma once

#include "platform/win32/types.h"

class CObject;
class CArchive;

struct CRuntimeClass {
  const char* m_lpszClassName;
  int m_nObjectSize;
  UINT m_wSchema;
  CObject* (*m_pfnCreateObject)();
  const CRuntimeClass* m_pBaseClass;

  // A new object of the class, or null when the class is not creatable or
  // memory runs out. Never throws.
  CObject* CreateObject() const;
  BOOL IsDerivedFrom(const CRuntimeClass* pBaseClass) const;
  // The class name compared exactly with an ASCII or UTF-16 name.
  BOOL IsNamed(const char* name) const;
  BOOL IsNamed(const char16_t* name) const;
};

class CObject {
 public:
  static const CRuntimeClass classCObject;
  static const CRuntimeClass* GetThisClass() { return &classCObject; }

  virtual const CRuntimeClass* GetRuntimeClass() const;
  virtual ~CObject() = default;
  virtual void Serialize(CArchive& ar);

  // TRUE when the object's class is the given class or derives from it.
  BOOL IsKindOf(const CRuntimeClass* pClass) const;

 protected:
  CObject() = default;
  CObject(const CObject&) = default;
  CObject& operator=(const CObject&) = default;
};

// The archive is not used by this system (values persist through their text
// forms); it exists so that Serialize keeps its place in every class.
class CArchive {};

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

// Allocates a default-constructed object; null when memory runs out.
template <class T>
CObject* AfxCreateObjectOf() noexcept {
  try {
    return new T;
  } catch (...) {
    return nullptr;
  }
}

#define DECLARE_DYNAMIC(class_name)                                         \
 public:                                                                    \
  static const CRuntimeClass class##class_name;                             \
  static const CRuntimeClass* GetThisClass() { return &class##class_name; } \
  const CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name) \
  DECLARE_DYNAMIC(class_name)         \
  static CObject* CreateObject();

// The one macro that makes a run-time class record. `base_record_class` is
// the class whose record the new record names as its base; `factory` is a
// function returning a new object, or nullptr for a class that is not
// creatable. The record is constant-initialised (no start-up code runs).
#define IMPLEMENT_RUNTIMECLASS(class_name, base_record_class, schema, factory)                                   \
  constinit const CRuntimeClass class_name::class##class_name = {                                                \
      #class_name, static_cast<int>(sizeof(class_name)), (schema), (factory), RUNTIME_CLASS(base_record_class)}; \
  const CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }

#define IMPLEMENT_DYNAMIC(class_name, base_record_class) \
  IMPLEMENT_RUNTIMECLASS(class_name, base_record_class, 0xFFFF, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_record_class)                        \
  CObject* class_name::CreateObject() { return AfxCreateObjectOf<class_name>(); } \
  IMPLEMENT_RUNTIMECLASS(class_name, base_record_class, 0xFFFF, class_name::CreateObject)

// Allocates an object constructed with the arguments; null when memory runs
// out or the constructor fails.
template <class T, class... Args>
CObject* AfxCreateObjectWith(Args&&... args) noexcept {
  try {
    return new T(static_cast<Args&&>(args)...);
  } catch (...) {
    return nullptr;
  }
}

// IMPLEMENT_DYNCREATE for a class whose factory passes fixed arguments (its
// class ID, the class it edits, its dialog template, its title text), so that
// the arguments stand at the one place that makes the run-time class record:
//
//   IMPLEMENT_DYNCREATE_ARGS(CZPVOKPolicy, CVOKProcess, 12000090, 0)
#define IMPLEMENT_DYNCREATE_ARGS(class_name, base_record_class, ...)                           \
  CObject* class_name::CreateObject() { return AfxCreateObjectWith<class_name>(__VA_ARGS__); } \
  IMPLEMENT_RUNTIMECLASS(class_name, base_record_class, 0xFFFF, class_name::CreateObject)

// Down-cast through the run-time class records: the object when it is of
// class T or derived from it, else null.
template <class T>
T* AfxDynamicDownCast(CObject* p) {
  return (p != nullptr && p->IsKindOf(T::GetThisClass())) ? static_cast<T*>(p) : nullptr;
}
template <class T>
const T* AfxDynamicDownCast(const CObject* p) {
  return (p != nullptr && p->IsKindOf(T::GetThisClass())) ? static_cast<const T*>(p) : nullptr;
}
#define DYNAMIC_DOWNCAST(class_name, object) AfxDynamicDownCast<class_name>(object)
