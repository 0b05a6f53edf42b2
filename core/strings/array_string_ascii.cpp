// Arrays of 8-bit strings and of either-form strings. The 8-bit array's
// run-time record names CVOKObject as its base: it implements the array
// operations but does not pass the kind test for CVOKArray, as stored files
// expect.
#include "core/strings/array_string_ascii.h"

#include "core/utility.h"

IMPLEMENT_DYNCREATE(CVOKArrayStringUnicodeOrASCII, CVOKArray)
IMPLEMENT_DYNCREATE(CVOKArrayStringASCII, CVOKObject)

BOOL CVOKArrayStringASCII::SetFrom(const CVOKObject* source) {
  if (source == this) return TRUE;
  Clear();
  if (!IsValidPointer(source) || !source->IsKindOf(RUNTIME_CLASS(CVOKArrayStringASCII))) return FALSE;
  m_items.Copy(static_cast<const CVOKArrayStringASCII*>(source)->m_items);
  return TRUE;
}

CVOKStringASCII CVOKArrayStringASCII::GetAt(INT index) const {
  return IsIndex(index) ? m_items[index] : CVOKStringASCII();
}
