// Automation dates and file times: the calendar conversions of OLE Automation
// and Win32.
//
// An automation date (DATE) is a day number: 0.0 is 1899-12-30 00:00:00, the
// integer part counts days and the fraction is the time of day. Before
// 1899-12-30 the number is negative while its fraction still counts forward
// from midnight: -1.25 is 1899-12-29 06:00.
#pragma once

#include "platform/win32/systime.h"
#include "platform/win32/types.h"

using DATE = double;

// Converts a day number to calendar fields, rounded to the nearest second
// (milliseconds 0, day of the week filled). FALSE for a number that is not
// finite or lies outside the years 100 to 9999.
BOOL VariantTimeToSystemTime(DATE variantTime, SYSTEMTIME* systemTime);

// Converts calendar fields to a day number; milliseconds and the day of the
// week are ignored. Refused (FALSE, the output untouched): a year below 100
// or above 9999 (two-digit years are not widened), a month outside 1-12, day
// 0 or a day the month does not have (no rolling into the next month), an
// hour above 23, a minute or second above 59.
BOOL SystemTimeToVariantTime(const SYSTEMTIME* systemTime, DATE* variantTime);

// Calendar fields to 100-nanosecond intervals since 1601-01-01. FALSE with
// ERROR_INVALID_PARAMETER for fields out of range (years 1601 to 30827).
BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, FILETIME* fileTime);
// The reverse, with the day of the week filled; FALSE with
// ERROR_INVALID_PARAMETER for a time at or above 2^63.
BOOL FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* systemTime);
