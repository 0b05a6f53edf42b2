#include "infoblock/names.h"

#include <string_view>

#include "core/strings/string.h"

BOOL VOKIsSameName(const CString& a, const CString& b) { return IsEqualTextNoCase(a.view(), b.view()); }

BOOL VOKIsSameName(const CString& a, const char16_t* b) {
  if (b == nullptr) return a.IsEmpty();
  return IsEqualTextNoCase(a.view(), std::u16string_view(b));
}

BOOL VOKIsKindOfNamed(const CObject* object, const char* className) {
  if (object == nullptr) return FALSE;
  for (const CRuntimeClass* c = object->GetRuntimeClass(); c != nullptr; c = c->m_pBaseClass) {
    if (c->IsNamed(className)) return TRUE;
  }
  return FALSE;
}
