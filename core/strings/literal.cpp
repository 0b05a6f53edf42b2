#include "core/strings/literal.h"

IMPLEMENT_DYNCREATE(CVOKStringLiteral, CVOKString)
IMPLEMENT_DYNCREATE(CVOKStringKeepExpanded, CVOKString)

BOOL VOKIsExpandableText(const CVOKObject* value) {
  if (value == nullptr || !value->IsKindOf(RUNTIME_CLASS(CVOKString))) return FALSE;
  if (value->IsKindOf(RUNTIME_CLASS(CVOKStringLiteral))) return FALSE;
  return static_cast<const CVOKString*>(value)->GetCString().Find(u"<%") >= 0 ? TRUE : FALSE;
}
