// The one comparison of names in the info-block model.
//
// Names of data items, sub-blocks, reserved objects and values compare first
// exactly, then ignoring the case of ASCII letters. Every search by name in
// this library goes through VOKIsSameName.
#pragma once

#include "platform/afx/cstring.h"
#include "platform/win32/types.h"

// TRUE when the two names are equal exactly or ignoring case.
BOOL VOKIsSameName(const CString& a, const CString& b);
