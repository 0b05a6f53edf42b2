// The class library stand-in: run-time classes, CObject, CString, CArray.
#pragma once

#include "platform/afx/carray.h"
#include "platform/afx/cstring.h"
#include "platform/afx/object.h"
