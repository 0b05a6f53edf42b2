// The seams of the dialog library: what the window base asks of the dialog
// hosts and control objects, in one list. VOKListDialogSeams tells which are
// filled.
//
//   DialogHostHooks()   below: making and running the dialog host that shows
//                       a window, and checking a window item through a plain
//                       control object (the dialog hosts and controls).
//                       Until they are filled a window shows no dialog:
//                       showing one fails with the general failure code,
//                       and reading a window's listed configurations does
//                       not check its items.
//
// Tests replace a seam for a scope with CVOKScopedSeam (core/seams.h).
#pragma once

#include "core/seams.h"
#include "platform/ui/ui_types.h"

class CVOKErrors;
class CVOKObject;
class CVOKWindow;
class CZZVOKWindowItem;

struct VOKDialogHostHooks {
  // The host that suits the window (guide, tabbed or plain), showing it
  // without owning it, with the parent and the caption flag; owned by the
  // caller, who deletes it. Null when none can be made.
  CVOKObject* (*createHost)(CVOKWindow* window, CVOKObject* parent, BOOL captionWithProduct) = nullptr;
  // Runs the host modally: its modal result (IDOK 1).
  INT_PTR (*runModal)(CVOKObject* host) = nullptr;
  // The window a dialog host shows; null for an object that is no host.
  CVOKWindow* (*shownWindow)(CVOKObject* host) = nullptr;
  // The top-level dialog of a host (the first host up its parent chain, the
  // host itself first, that is a popup); null when none.
  CVOKObject* (*topLevelDialog)(CVOKObject* host) = nullptr;
  // The window of a dialog host; null while it has none.
  HWND (*windowOf)(CVOKObject* host) = nullptr;
  // Resolves the item's source and then its destination through a plain
  // control object of the window; FALSE with the control's errors on the
  // window.
  BOOL (*checkItem)(CVOKWindow* window, CZZVOKWindowItem* item) = nullptr;
};
VOKDialogHostHooks& DialogHostHooks();

// The dialog library's seams and whether each is filled.
void VOKListDialogSeams(VOKSeamList& out);
