// The owning holder of a window info block: it owns the window it made and
// deletes it exactly once, when cleared, reassigned or destroyed.
#include "dialog/window/window_holder.h"

IMPLEMENT_DYNCREATE(CVOKPtrAutoDeleteObjectWindow, CVOKObject)

BOOL CVOKPtrAutoDeleteObjectWindow::SetFrom(const CVOKObject* source) {
  if (source == this) return TRUE;
  Clear();
  if (source == nullptr) return FALSE;
  if (const auto* holder = DYNAMIC_DOWNCAST(CVOKPtrAutoDeleteObjectWindow, source)) {
    source = holder->GetPtr();
    if (source == nullptr) return TRUE;
  }
  if (!source->IsKindOf(RUNTIME_CLASS(CVOKWindow))) return FALSE;
  if (!CreateObjectOfClass(CVOKPtrRuntimeClass(source->GetRuntimeClass())) || GetPtr() == nullptr) return FALSE;
  return GetPtr()->SetFrom(source);
}
