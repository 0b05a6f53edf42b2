// Automation dates and file times: the calendar conversions of OLE Automation
// and Win32. A DATE is a day number from 1899-12-30 whose fraction is the time
// of day, also before that day (negative numbers whose fraction still counts
// forward). Fields out of range (years 1601 to 30827 for file times, a year
// below 100 for dates) are refused with the output untouched.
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
  SYSTEMTIME fields{};
  platform::FillSystemTime(day + kAutomationEpochDays, second, 0, &fields);
  if (fields.wYear < 100 || fields.wYear > 9999) return FALSE;
  *systemTime = fields;
  return TRUE;
}

BOOL SystemTimeToVariantTime(const SYSTEMTIME* systemTime, DATE* variantTime) {
  if (systemTime == nullptr || variantTime == nullptr) return FALSE;
  if (!FieldsInRange(*systemTime, 100, 9999)) return FALSE;
  const long long day =
      platform::DaysFromCivil(systemTime->wYear, systemTime->wMonth, systemTime->wDay) - kAutomationEpochDays;
  const double fraction = (systemTime->wHour * 3600.0 + systemTime->wMinute * 60.0 + systemTime->wSecond) / 86400.0;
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
  const long long ticks = static_cast<long long>((static_cast<unsigned long long>(fileTime->dwHighDateTime) << 32) |
                                                 fileTime->dwLowDateTime);
  const long long days = ticks / kTicksPerDay;
  const long long rest = ticks % kTicksPerDay;
  platform::FillSystemTime(days + kFileTimeEpochDays, rest / kTicksPerSecond,
                           static_cast<unsigned>(rest % kTicksPerSecond / 10000), systemTime);
  return TRUE;
}
