// What the directory conditions share: reading an object's DN and comparing
// DNs. Both the object tests and the membership tests use them, so they live
// apart from either.
#include "core/strings/string.h"
#include "directory/conditions/ad_condition_helpers_internal.h"

BOOL ADConditionReadDN(CVOKErrors& reporter, CZIBVOKADObject& object, CString& dn) {
  CVOKStringADDN value;
  if (!object.ReadNamedValue(CString(u"LDAP=distinguishedName"), &value)) return reporter.ErrorFailFrom(&object);
  dn = value.GetCString();
  if (dn.IsEmpty()) return reporter.ErrorFailNullObject();
  return TRUE;
}

BOOL ADConditionSameDN(const CString& a, const CString& b) { return a == b || IsEqualTextNoCase(a, b); }

BOOL ADConditionDNIsAtOrBelow(const CString& dn, const CString& ancestor) {
  const INT length = dn.GetLength();
  const INT tail = ancestor.GetLength();
  if (tail == 0 || tail > length) return FALSE;
  if (!IsEqualTextNoCase(dn.view().substr(static_cast<size_t>(length - tail)), ancestor.view())) return FALSE;
  if (length == tail) return TRUE;
  // The text before the ancestor's DN must end a component: blanks, then a
  // comma that is not escaped.
  INT at = length - tail - 1;
  while (at >= 0 && dn[at] == u' ') --at;
  if (at < 0 || dn[at] != u',') return FALSE;
  INT backslashes = 0;
  for (INT i = at - 1; i >= 0 && dn[i] == u'\\'; --i) ++backslashes;
  return backslashes % 2 == 0 ? TRUE : FALSE;
}
