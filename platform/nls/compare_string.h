// Comparing texts ignoring case (CompareStringW with NORM_IGNORECASE).
#pragma once

#include "platform/afx/cstring.h"

// Compares two texts ignoring case (both folded first) by the collation of a
// locale named as CompareStringsForLocaleName takes it: -1, 0 or 1. An empty
// or unknown name compares the folded texts by UTF-16 code units. Null texts
// count as empty.
int CompareStringsForLocaleNameIgnoreCase(const CString& localeName, LPCWSTR a, LPCWSTR b);
