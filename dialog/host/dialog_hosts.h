// The dialog hosts as the window base calls them: the host that shows a
// window, its modal run and what a host shows.
#pragma once

#include "platform/ui/ui_types.h"

class CVOKObject;
class CVOKWindow;

// The host that suits the window (guide, tabbed or plain), showing it
// without owning it, with the parent and the caption flag; owned by the
// caller, who deletes it. Null for no window.
CVOKObject* VOKCreateDialogHost(CVOKWindow* window, CVOKObject* parent, BOOL captionWithProduct);
// Runs the host modally: its modal result (IDOK 1); -1 for an object that is
// no dialog host.
INT_PTR VOKRunDialogHost(CVOKObject* host);
// The window a dialog host shows; null for an object that is no host.
CVOKWindow* VOKDialogHostShownWindow(CVOKObject* host);
// The top-level dialog of a host (the first host up its parent chain, the
// host itself first, that is a popup); null when none or for an object that
// is no host.
CVOKObject* VOKDialogHostTopLevel(CVOKObject* host);
// The window of a dialog host; null while it has none and for an object that
// is no host.
HWND VOKDialogHostWindow(CVOKObject* host);
