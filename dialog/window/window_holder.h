// The owning holder of a window info block: it owns the window it made and
// deletes it when cleared, reassigned or destroyed.
#pragma once

#include "core/containers/ptr.h"
#include "dialog/window/window_block.h"

class CVOKPtrAutoDeleteObjectWindow : public CVOKPtrAutoDeleteObjectBase<CVOKWindow> {
  DECLARE_DYNCREATE(CVOKPtrAutoDeleteObjectWindow)

 public:
  CVOKPtrAutoDeleteObjectWindow() = default;

  // Clears (deleting an owned window); then a window source, or the window
  // another such holder holds, is copied into a new window of its exact
  // class. FALSE for a missing source or one that is no window (the holder
  // stays empty); TRUE for a holder that holds nothing.
  BOOL SetFrom(const CVOKObject* source) override;
};
