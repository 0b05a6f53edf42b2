// Text that came from outside the system (mail, directory data, other services'
// requests, file contents). A literal string is never expanded: the lookup
// evaluation, the named-value readers and the placeholder expander hand it on
// unchanged, so "<%...%>" in it can never run a lookup or reach a stored value.
#include "core/strings/literal.h"

IMPLEMENT_DYNCREATE(CVOKStringLiteral, CVOKString)
IMPLEMENT_DYNCREATE(CVOKStringKeepExpanded, CVOKString)

BOOL VOKIsExpandableText(const CVOKObject* value) {
  if (value == nullptr || !value->IsKindOf(RUNTIME_CLASS(CVOKString))) return FALSE;
  if (value->IsKindOf(RUNTIME_CLASS(CVOKStringLiteral))) return FALSE;
  return static_cast<const CVOKString*>(value)->GetCString().Find(u"<%") >= 0 ? TRUE : FALSE;
}
