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

// A SYSTEMTIME of the given fields (the day of the week left 0).
constexpr SYSTEMTIME MakeSystemTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                                    int milliseconds = 0) {
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(year);
  st.wMonth = static_cast<WORD>(month);
  st.wDay = static_cast<WORD>(day);
  st.wHour = static_cast<WORD>(hour);
  st.wMinute = static_cast<WORD>(minute);
  st.wSecond = static_cast<WORD>(second);
  st.wMilliseconds = static_cast<WORD>(milliseconds);
  return st;
}

namespace platform {

// Days from 1970-01-01 of a proleptic Gregorian date (negative before), and
// back; the calendar arithmetic shared by the time conversions.
long long DaysFromCivil(long long year, unsigned month, unsigned day);
void CivilFromDays(long long days, long long& year, unsigned& month, unsigned& day);
// Days in a month (0 for a month outside 1-12).
unsigned DaysInMonth(long long year, unsigned month);
// The day of the week (0 Sunday .. 6 Saturday) of a day from 1970-01-01.
unsigned DayOfWeek(long long days);
// Fills every field of a SYSTEMTIME, the day of the week included, from a day
// (days from 1970-01-01), a second of that day (0-86399) and a millisecond.
void FillSystemTime(long long days, long long secondOfDay, unsigned milliseconds, SYSTEMTIME* out);

}  // namespace platform
