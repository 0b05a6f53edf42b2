// Helpers the selection controls share.
#pragma once

#include "core/strings/string.h"
#include "platform/afx/cstring.h"

class CZIBVOKResources;

// Compares two texts ignoring case in the locale of the resource texts
// (code units without resources): -1, 0 or 1.
int VOKCompareListTexts(CZIBVOKResources* resources, const CString& first, const CString& second);
// The text with every "$$" removed, "\r\n" and "\n" shown as blanks and
// "\r" removed.
CString VOKCleanListText(const CString& text);
