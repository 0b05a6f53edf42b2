// What the dialog host files share.
#pragma once

#include "core/object.h"

class CVOKInfoBlock;

// TRUE when the control object is of the class named or one of its kinds
// (the kinds of other parts of the library are told by name).
BOOL VOKIsControlOfKind(const CObject* control, const char* className);

// Shows the block's errors unless they hold the cancellation code.
void VOKShowErrorsUnlessCancelled(CVOKInfoBlock* block);
