// Random texts of the info-block layer.
//
// The draws come from the system's strong random source: the texts name
// temporary files, generated shares and profiles.
#pragma once

#include "core/strings/string.h"

// `count` decimal digits: each started group of 8 is two draws from 0..9999,
// written as the 8 digits of first x 10000 + second with leading zeros; the
// text is cut to `count`. A count of 0 or less gives the empty text.
CVOKString GenerateRandomDigits(int count);
// `count` upper-case hexadecimal characters: each started group of 16 is one
// draw from 0..4294967295 written as 16 digits with leading zeros (so each
// group starts with eight "0"); the text is cut to `count`.
CVOKString GenerateRandomHex(int count);
