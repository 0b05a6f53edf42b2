// Run-time class records and the root class of every framework object: one
// constant-initialised record per class, its base named by the record (which
// may be further up the C++ hierarchy than the direct C++ base), and the kind
// test and dynamic creation built on them.
#include "platform/afx/object.h"

#include <cstring>

constinit const CRuntimeClass CObject::classCObject = {"CObject", static_cast<int>(sizeof(CObject)), 0xFFFF, nullptr,
                                                       nullptr};

CObject* CRuntimeClass::CreateObject() const {
  if (m_pfnCreateObject == nullptr) return nullptr;
  return m_pfnCreateObject();
}

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBaseClass) const {
  if (pBaseClass == nullptr) return FALSE;
  for (const CRuntimeClass* p = this; p != nullptr; p = p->m_pBaseClass) {
    if (p == pBaseClass) return TRUE;
  }
  return FALSE;
}

BOOL CRuntimeClass::IsNamed(const char* name) const {
  return name != nullptr && std::strcmp(m_lpszClassName, name) == 0;
}

BOOL CRuntimeClass::IsNamed(const char16_t* name) const {
  if (name == nullptr) return FALSE;
  const char* p = m_lpszClassName;
  for (; *p != '\0' && *name != 0; ++p, ++name) {
    if (static_cast<char16_t>(static_cast<unsigned char>(*p)) != *name) return FALSE;
  }
  return *p == '\0' && *name == 0;
}

const CRuntimeClass* CObject::GetRuntimeClass() const { return &CObject::classCObject; }

void CObject::Serialize(CArchive&) {}

BOOL CObject::IsKindOf(const CRuntimeClass* pClass) const { return GetRuntimeClass()->IsDerivedFrom(pClass); }
