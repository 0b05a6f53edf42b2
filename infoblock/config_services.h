// What the info block asks of the configuration layer above it: its text
// form as a configuration document.
//
// The configuration library installs its services at start-up; tests may
// install others for a scope with CVOKScopedSeam (core/seams.h). Until
// something is installed the text form is refused (FALSE).
#pragma once

#include "platform/afx/afx.h"

class CVOKInfoBlock;

struct VOKConfigServices {
  // The block's configuration document (the block and its sub-blocks, no
  // stamping) joined with CR LF. FALSE with the errors on the block.
  BOOL (*writeBlockText)(CVOKInfoBlock* block, CString& text) = nullptr;
  // Reads the block from a configuration text of exactly one element. FALSE
  // with the errors on the block.
  BOOL (*readBlockText)(CVOKInfoBlock* block, const CString& text) = nullptr;
};

VOKConfigServices& ConfigServices();
