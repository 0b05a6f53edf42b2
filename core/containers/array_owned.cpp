// Owning object arrays: elements are objects the array creates from a run-time
// class, owns and deletes. Adding an object adds a copy made by the array, of
// the source's own class, so the caller keeps its object.
#include "core/containers/array_owned.h"

#include "core/strings/array_string.h"
#include "core/utility.h"

IMPLEMENT_DYNCREATE(CVOKArrayObject, CVOKArray)

BOOL CVOKArrayObject::GetDisplayTextArray(CVOKArrayString* out, const CString& options) const {
  if (!IsValidPointer(out)) return FALSE;
  for (INT i = 0; i < GetCount(); ++i) {
    const CVOKObject* element = GetObject(i);
    CVOKString text;
    if (element == nullptr || !element->FormatText(text, options)) return FALSE;
    out->Add(text);
  }
  return TRUE;
}

BOOL CVOKArrayObject::SetFrom(const CVOKObject* source) {
  if (source == this) return TRUE;
  Clear();
  if (!IsValidPointer(source)) return FALSE;
  if (const CVOKArrayObject* other = DYNAMIC_DOWNCAST(CVOKArrayObject, source)) {
    for (INT i = 0; i < other->GetCount(); ++i) {
      const CVOKObject* element = other->GetObject(i);
      if (element != nullptr) AddCopy(element, -1);
    }
    return TRUE;
  }
  return AddCopy(source, -1) != nullptr ? TRUE : FALSE;
}

BOOL CVOKArrayObject::Add(const CVOKObject* value) {
  if (!IsValidPointer(value)) return FALSE;
  return AddCopy(value, -1) != nullptr ? TRUE : FALSE;
}

BOOL CVOKArrayObject::AssignFrom(const CVOKObject* source) { return SetFrom(source); }
