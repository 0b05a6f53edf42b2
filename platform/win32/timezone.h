// The time zone: the zone record of the Win32 calls and the local time.
//
// The zone comes, in this order, from a zone pinned with ScopedTimeZone, the
// TZ environment variable, or the system zone (/etc/localtime); without any
// it is UTC. A zone is a name of the tz database ("Europe/London", read from
// /usr/share/zoneinfo) or a POSIX TZ rule ("EST5EDT,M3.2.0,M11.1.0"); its
// current rule (the rule a zone file states for years past its table) gives
// the record. Everything here is thread-safe and never calls tzset or
// setenv. The current time comes from the clock seam (clock.h).
#pragma once

#include "platform/win32/systime.h"
#include "platform/win32/types.h"

// Transition dates: wMonth 0 means no daylight saving. With wYear 0 the date
// is a rule: wDay is the week of the month (1-4, 5 the last) of the weekday
// wDayOfWeek; with wYear set it is that absolute date. The time of day of
// the daylight date is in standard time, that of the standard date in
// daylight time. UTC = local time + Bias + (StandardBias or DaylightBias),
// all in minutes.
struct TIME_ZONE_INFORMATION {
  LONG Bias;
  WCHAR StandardName[32];
  SYSTEMTIME StandardDate;
  LONG StandardBias;
  WCHAR DaylightName[32];
  SYSTEMTIME DaylightDate;
  LONG DaylightBias;
};
using LPTIME_ZONE_INFORMATION = TIME_ZONE_INFORMATION*;

constexpr DWORD TIME_ZONE_ID_UNKNOWN = 0;   // the zone has no daylight saving
constexpr DWORD TIME_ZONE_ID_STANDARD = 1;  // standard time is in effect now
constexpr DWORD TIME_ZONE_ID_DAYLIGHT = 2;  // daylight time is in effect now
constexpr DWORD TIME_ZONE_ID_INVALID = 0xFFFFFFFFu;

// Fills the record of the current zone and answers whether daylight time is
// in effect at the clock's current time; TIME_ZONE_ID_INVALID (with
// ERROR_INVALID_PARAMETER, the record zero-filled) when a pinned zone cannot
// be read or the record is missing.
DWORD GetTimeZoneInformation(TIME_ZONE_INFORMATION* zone);

// The clock's current time as local wall-clock time of the current zone.
void GetLocalTime(SYSTEMTIME* localTime);

// Converts a UTC time to the local time of the zone (the current zone when
// null), applying the daylight rule of the UTC time's year. FALSE for
// missing arguments or fields out of range.
BOOL SystemTimeToTzSpecificLocalTime(const TIME_ZONE_INFORMATION* zone, const SYSTEMTIME* universalTime,
                                     SYSTEMTIME* localTime);

namespace platform {

// Pins the process's zone to a tz database name or a POSIX TZ rule for its
// lifetime and restores the previous pin afterwards. Scopes nest; they are
// meant for tests and must end in reverse order of creation.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone);
  ~ScopedTimeZone();
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

  // FALSE when the pinned zone cannot be read (the calls then answer
  // TIME_ZONE_ID_INVALID while it is pinned).
  BOOL IsValid() const;

 private:
  void* previous_;
  BOOL valid_;
};

// TRUE when the local time falls in the daylight period of its year by the
// zone's transition dates (as TIME_ZONE_INFORMATION holds them). FALSE when
// either date has month 0. The daylight period runs from the daylight date
// up to the standard date; when the standard date comes first in the year
// (the southern hemisphere) it wraps around the year's end.
BOOL IsLocalTimeInDaylight(const SYSTEMTIME& localTime, const SYSTEMTIME& standardDate, const SYSTEMTIME& daylightDate);

}  // namespace platform
