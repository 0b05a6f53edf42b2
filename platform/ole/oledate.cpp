#include "platform/ole/oledate.h"

#include <cmath>

#include "platform/win32/errors.h"
#include "platform/win32/systime.h"

namespace {

// 1899-12-30 in days from 1970-01-01.
constexpr long long kAutomationEpochDays = -25569;
// 1601-01-01 in days from 1970-01-01.
constexpr long long kFileTimeEpochDays = -134774;
constexpr long long kTicksPerSecond = 10000000LL;
constexpr long long kTicksPerDay = 86400LL * kTicksPerSecond;

// Fills the calendar fields of a day (days from 1970-01-01) and a second of
// that day.
void FillFields(long long days, long long secondOfDay, long long milliseconds, SYSTEMTIME* out) {
  long long year = 0;
  unsigned month = 0;
  unsigned day = 0;
  platform::CivilFromDays(days, year, month, day);
  out->wYear = static_cast<WORD>(year);
  out->wMonth = static_cast<WORD>(month);
  out->wDay = static_cast<WORD>(day);
  // 1970-01-01 was a Thursday (4).
  long long weekday = (days + 4) % 7;
  if (weekday < 0) weekday += 7;
  out->wDayOfWeek = static_cast<WORD>(weekday);
  out->wHour = static_cast<WORD>(secondOfDay / 3600);
  out->wMinute = static_cast<WORD>(secondOfDay / 60 % 60);
  out->wSecond = static_cast<WORD>(secondOfDay % 60);
  out->wMilliseconds = static_cast<WORD>(milliseconds);
}

bool FieldsInRange(const SYSTEMTIME& st, unsigned minYear, unsigned maxYear) {
  return st.wYear >= minYear && st.wYear <= maxYear && st.wMonth >= 1 && st.wMonth <= 12 && st.wDay >= 1 &&
         st.wDay <= platform::DaysInMonth(st.wYear, st.wMonth) && st.wHour <= 23 && st.wMinute <= 59 &&
         st.wSecond <= 59;
}

}  // namespace

BOOL VariantTimeToSystemTime(DATE variantTime, SYSTEMTIME* systemTime) {
  if (systemTime == nullptr || !std::isfinite(variantTime)) return FALSE;
  // 0100-01-01 is -657434; 10000-01-01 is 2958466. Anything farther out
  // cannot name a year in range even after rounding.
  if (variantTime <= -657435.0 || variantTime >= 2958466.0) return FALSE;
  const double whole = std::trunc(variantTime);
  long long day = static_cast<long long>(whole);
  long long second = std::llround(std::fabs(variantTime - whole) * 86400.0);
  if (second >= 86400) {
    // Rounding reached the next midnight: the next calendar day.
    second -= 86400;
    ++day;
  }
  const long long days = day + kAutomationEpochDays;
  long long year = 0;
  unsigned month = 0;
  unsigned dom = 0;
  platform::CivilFromDays(days, year, month, dom);
  if (year < 100 || year > 9999) return FALSE;
  FillFields(days, second, 0, systemTime);
  return TRUE;
}

BOOL SystemTimeToVariantTime(const SYSTEMTIME* systemTime, DATE* variantTime) {
  if (systemTime == nullptr || variantTime == nullptr) return FALSE;
  if (!FieldsInRange(*systemTime, 100, 9999)) return FALSE;
  const long long day =
      platform::DaysFromCivil(systemTime->wYear, systemTime->wMonth, systemTime->wDay) - kAutomationEpochDays;
  const double fraction =
      (systemTime->wHour * 3600.0 + systemTime->wMinute * 60.0 + systemTime->wSecond) / 86400.0;
  // Before the epoch the fraction still counts forward from midnight.
  *variantTime = day < 0 ? static_cast<double>(day) - fraction : static_cast<double>(day) + fraction;
  return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, FILETIME* fileTime) {
  if (systemTime == nullptr || fileTime == nullptr || !FieldsInRange(*systemTime, 1601, 30827) ||
      systemTime->wMilliseconds > 999) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const long long days =
      platform::DaysFromCivil(systemTime->wYear, systemTime->wMonth, systemTime->wDay) - kFileTimeEpochDays;
  const long long seconds = systemTime->wHour * 3600LL + systemTime->wMinute * 60LL + systemTime->wSecond;
  const unsigned long long ticks = static_cast<unsigned long long>(days) * kTicksPerDay +
                                   static_cast<unsigned long long>(seconds) * kTicksPerSecond +
                                   systemTime->wMilliseconds * 10000ULL;
  fileTime->dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFFu);
  fileTime->dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* systemTime) {
  if (fileTime == nullptr || systemTime == nullptr || (fileTime->dwHighDateTime & 0x80000000u) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const long long ticks =
      static_cast<long long>((static_cast<unsigned long long>(fileTime->dwHighDateTime) << 32) |
                             fileTime->dwLowDateTime);
  const long long days = ticks / kTicksPerDay;
  const long long rest = ticks % kTicksPerDay;
  FillFields(days + kFileTimeEpochDays, rest / kTicksPerSecond, rest % kTicksPerSecond / 10000, systemTime);
  return TRUE;
}
