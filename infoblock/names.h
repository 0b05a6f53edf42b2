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
// The same with a name given as a literal (no text object is made).
BOOL VOKIsSameName(const CString& a, const char16_t* b);

class CObject;

// TRUE when the object's class or one of its bases has the class name; the
// kind test for classes of layers above this library.
BOOL VOKIsKindOfNamed(const CObject* object, const char* className);
