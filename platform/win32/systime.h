// The broken-down calendar time of the Win32 calls.
#pragma once

#include "platform/win32/types.h"

// A date and time of day in the Gregorian calendar. wDayOfWeek counts from
// Sunday (0) to Saturday (6); wMonth from 1 to 12.
struct SYSTEMTIME {
  WORD wYear;
  WORD wMonth;
  WORD wDayOfWeek;
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
};
using LPSYSTEMTIME = SYSTEMTIME*;
