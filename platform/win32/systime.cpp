// The broken-down calendar time of the Win32 calls over the era-based civil
// date conversion (days_from_civil and its inverse) and the days of each month.
#include "platform/win32/systime.h"

namespace platform {

// The usual era-based conversion (H. Hinnant's days_from_civil).
long long DaysFromCivil(long long year, unsigned month, unsigned day) {
  // January and February count as the last months of the year before, so a leap day falls at the
  // very end of the shifted year and moves no later month.
  year -= month <= 2 ? 1 : 0;
  const long long era = (year >= 0 ? year : year - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(year - era * 400);
  // Months run from March (0) to February (11). (153 * m + 2) / 5 is the number of days before
  // month m: April (1) gives 155 / 5 = 31, May (2) gives 308 / 5 = 61.
  const unsigned doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

void CivilFromDays(long long days, long long& year, unsigned& month, unsigned& day) {
  days += 719468;
  // Division truncates toward zero, so a negative day is first lowered to round down. Day -1 gives
  // era -1 and day 146096 of it, which keeps doe unsigned.
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(days - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = doy - (153 * mp + 2) / 5 + 1;
  month = mp < 10 ? mp + 3 : mp - 9;
  year = static_cast<long long>(yoe) + era * 400 + (month <= 2 ? 1 : 0);
}

unsigned DaysInMonth(long long year, unsigned month) {
  static constexpr unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The range is checked before the table is indexed, as month 0 would wrap to a huge index.
  if (month < 1 || month > 12) return 0;
  if (month != 2) return kDays[month - 1];
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return leap ? 29 : 28;
}

unsigned DayOfWeek(long long days) {
  // 1970-01-01 was a Thursday (4).
  const long long weekday = (days + 4) % 7;
  // The remainder keeps the sign of a day before 1970: day -5 gives -1, which becomes 6, a
  // Saturday.
  return static_cast<unsigned>(weekday < 0 ? weekday + 7 : weekday);
}

void FillSystemTime(long long days, long long secondOfDay, unsigned milliseconds, SYSTEMTIME* out) {
  long long year = 0;
  unsigned month = 0;
  unsigned day = 0;
  CivilFromDays(days, year, month, day);
  out->wYear = static_cast<WORD>(year);
  out->wMonth = static_cast<WORD>(month);
  out->wDay = static_cast<WORD>(day);
  out->wDayOfWeek = static_cast<WORD>(DayOfWeek(days));
  out->wHour = static_cast<WORD>(secondOfDay / 3600);
  out->wMinute = static_cast<WORD>(secondOfDay / 60 % 60);
  out->wSecond = static_cast<WORD>(secondOfDay % 60);
  out->wMilliseconds = static_cast<WORD>(milliseconds);
}

}  // namespace platform
