// Case folding of texts for searches that ignore case the way a locale does
// (the linguistic casing of LCMapStringW): every letter of every script, full
// foldings ("Straße" and "STRASSE" fold alike, final sigma as sigma), and the
// dotted and dotless i of the Turkic locales.
#pragma once

#include <string>
#include <string_view>

#include "platform/win32/types.h"

// The folded form of the text for the locale (0: the user's default
// locale). An unpaired surrogate stays as it is.
std::u16string FoldCaseForLocale(LCID locale, std::u16string_view text);
