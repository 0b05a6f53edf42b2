#include "infoblock/names.h"

#include "core/strings/string.h"

BOOL VOKIsSameName(const CString& a, const CString& b) {
  if (a.GetLength() != b.GetLength()) return FALSE;
  if (a == b) return TRUE;
  return IsEqualTextNoCase(a, b);
}
