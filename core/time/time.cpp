// Times and time spans: a local wall-clock date and time held as an automation
// date (day number from 1899-12-30, the fraction the time of day) with a
// status, and a signed number of days with a status. A time is valid only when
// its status is 0, its day number converts and its year is 1982 or later; every
// calendar conversion goes through the automation-date calls and rounds to the
// nearest second.
#include "core/time/time.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/utility.h"
#include "platform/ole/oledate.h"
#include "platform/win32/timezone.h"

// Turns calendar fields into day numbers and back, shifts and compares times, and converts them to
// and from UTC file times. Fields become a day number through SetDateTime and come back through
// ReadFields; GetSystemTime adds the year bound on top. Setters read all six fields, replace some
// and convert the set again, while adding days, hours, minutes or a span moves the day number
// itself and leaves the status alone. A failed conversion shows up as a status or as -1 parts,
// which later calls carry on. Spans hold a plain number of days, so they need no calendar.
IMPLEMENT_DYNCREATE(CVOKTime, CVOKObject)
IMPLEMENT_DYNCREATE(CVOKTimeSpan, CVOKObject)

namespace {

constexpr double kHalfSecond = 1.0 / 86400.0 / 2.0;

// A span in days moved half a second away from zero, so that truncating it
// rounds to the nearest second.
double AddHalfSecond(double span) { return span + (span >= 0 ? kHalfSecond : -kHalfSecond); }

// Truncates toward zero into a signed 32-bit number, saturating where the
// value does not fit (and giving 0 for a value that is not a number).
INT TruncateToInt(double value) {
  // Must come first: comparisons with a NaN are false, so it would pass both bounds below and
  // reach a cast that is undefined for it.
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return std::numeric_limits<INT>::max();
  if (value <= -2147483648.0) return std::numeric_limits<INT>::min();
  return static_cast<INT>(value);
}

LONG RangeStatus(double span) { return std::fabs(span) > CVOKTimeSpan::kMaxDays ? VOK_TIME_INVALID : VOK_TIME_VALID; }

// SYSTEMTIME holds 16-bit unsigned fields, so a larger number would wrap into a plausible one
// (65537 into 1). The check also stops the -1 parts that GetParts gives for an unreadable time, so
// a setter working on such a time ends with status 1 instead of an invented date.
bool FieldsFit(int year, int month, int day, int hour, int minute, int second) {
  // Values that cannot be calendar fields at all; the conversion refuses the
  // rest.
  return year >= 0 && year <= 65535 && month >= 0 && month <= 65535 && day >= 0 && day <= 65535 && hour >= 0 &&
         hour <= 65535 && minute >= 0 && minute <= 65535 && second >= 0 && second <= 65535;
}

}  // namespace

// In an automation date the fraction counts forward from midnight even when the day is negative.
// -1.25 is 06:00 on 1899-12-29: c is -1, the result -1 - (-0.25) = -0.75, which is three quarters
// of a day before day 0. Differences and sums are only right on this line.
double VOKDateToLinear(DATE date) {
  if (date >= 0) return date;
  const double c = std::ceil(date);
  return c - (date - c);
}

DATE VOKLinearToDate(double linear) {
  if (linear >= 0) return linear;
  const double f = std::floor(linear);
  return f + (f - linear);
}

// --- CVOKTime ------------------------------------------------------------------

CVOKTime::CVOKTime(int year, int month, int day, int hour, int minute, int second) {
  SetDateTime(year, month, day, hour, minute, second);
}

// Copies the two fields only; the base object's part is left alone, just as the copy constructor
// builds a fresh base.
CVOKTime& CVOKTime::operator=(const CVOKTime& other) {
  m_date = other.m_date;
  m_status = other.m_status;
  return *this;
}

// The status is tested before the number, so a null or invalid time is unreadable even if its day
// number would convert. On that path st stays as the caller set it.
BOOL CVOKTime::ReadFields(SYSTEMTIME& st) const {
  if (m_status != VOK_TIME_VALID) return FALSE;
  return VariantTimeToSystemTime(m_date, &st);
}

BOOL CVOKTime::IsValid() const {
  SYSTEMTIME st{};
  return (ReadFields(st) && st.wYear >= 1982) ? TRUE : FALSE;
}

// The status tells whether the fields were accepted, since nothing is returned. On failure the old
// day number stays beside status 1, so GetDate must not be read without looking at the status.
void CVOKTime::SetDateTime(int year, int month, int day, int hour, int minute, int second) {
  if (!FieldsFit(year, month, day, hour, minute, second)) {
    m_status = VOK_TIME_INVALID;
    return;
  }
  SYSTEMTIME st = MakeSystemTime(year, month, day, hour, minute, second);
  DATE date = 0;
  if (SystemTimeToVariantTime(&st, &date)) {
    m_date = date;
    m_status = VOK_TIME_VALID;
  } else {
    m_status = VOK_TIME_INVALID;
  }
}

void CVOKTime::SetCurrentTime() {
  SYSTEMTIME st{};
  GetLocalTime(&st);
  // Milliseconds are dropped, not rounded, so the result is never ahead of the clock reading.
  SetDateTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
}

CVOKTime CVOKTime::GetCurrentTime() {
  CVOKTime now;
  now.SetCurrentTime();
  return now;
}

int CVOKTime::GetYear() const {
  SYSTEMTIME st{};
  return ReadFields(st) ? st.wYear : -1;
}

int CVOKTime::GetMonth() const {
  SYSTEMTIME st{};
  return ReadFields(st) ? st.wMonth : -1;
}

int CVOKTime::GetDay() const {
  SYSTEMTIME st{};
  return ReadFields(st) ? st.wDay : -1;
}

int CVOKTime::GetHour() const {
  SYSTEMTIME st{};
  return ReadFields(st) ? st.wHour : -1;
}

int CVOKTime::GetMinute() const {
  SYSTEMTIME st{};
  return ReadFields(st) ? st.wMinute : -1;
}

int CVOKTime::GetSecond() const {
  SYSTEMTIME st{};
  return ReadFields(st) ? st.wSecond : -1;
}

void CVOKTime::GetParts(int& year, int& month, int& day, int& hour, int& minute, int& second) const {
  SYSTEMTIME st{};
  if (ReadFields(st)) {
    year = st.wYear;
    month = st.wMonth;
    day = st.wDay;
    hour = st.wHour;
    minute = st.wMinute;
    second = st.wSecond;
  } else {
    year = month = day = hour = minute = second = -1;
  }
}

// Clears the record before any test, so a caller that ignores FALSE finds zeros and no old fields.
// The fields are then copied one by one to keep the day of the week and the milliseconds at 0.
BOOL CVOKTime::GetSystemTime(SYSTEMTIME* out) const {
  if (out == nullptr) return FALSE;
  *out = SYSTEMTIME{};
  SYSTEMTIME st{};
  if (!ReadFields(st) || st.wYear < 1982) return FALSE;
  out->wYear = st.wYear;
  out->wMonth = st.wMonth;
  out->wDay = st.wDay;
  out->wHour = st.wHour;
  out->wMinute = st.wMinute;
  out->wSecond = st.wSecond;
  return TRUE;
}

int CVOKTime::GetDaysInMonth() const {
  SYSTEMTIME st{};
  if (!GetSystemTime(&st)) return 0;
  return static_cast<int>(platform::DaysInMonth(st.wYear, st.wMonth));
}

BOOL CVOKTime::SetSecond(int second) {
  // The range test alone decides the answer. TRUE means the argument was accepted; whether the new
  // set of fields converted is in the status.
  if (second < 0 || second > 59) return FALSE;
  int y, mo, d, h, mi, s;
  GetParts(y, mo, d, h, mi, s);
  SetDateTime(y, mo, d, h, mi, second);
  return TRUE;
}

int CVOKTime::GetDayOfWeek() const {
  SYSTEMTIME st{};
  if (!GetSystemTime(&st)) return -1;
  // The weekday is computed from the date because GetSystemTime leaves wDayOfWeek at 0. The 1
  // added moves the count from Sunday = 0 to Sunday = 1.
  return static_cast<int>(platform::DayOfWeek(platform::DaysFromCivil(st.wYear, st.wMonth, st.wDay))) + 1;
}

BOOL CVOKTime::SetMonth(int month) {
  if (month < 1 || month > 12) return FALSE;
  int y, mo, d, h, mi, s;
  GetParts(y, mo, d, h, mi, s);
  SetDateTime(y, month, d, h, mi, s);
  return TRUE;
}

BOOL CVOKTime::SetDay(int day) {
  // GetDaysInMonth is 0 for a time that is not valid, so every day is refused there, also for
  // readable times before 1982.
  if (day < 1 || day > 31 || day > GetDaysInMonth()) return FALSE;
  int y, mo, d, h, mi, s;
  GetParts(y, mo, d, h, mi, s);
  SetDateTime(y, mo, day, h, mi, s);
  return TRUE;
}

void CVOKTime::SetDate(int year, int month, int day) {
  // Month and day are checked here, the year only in SetDateTime. AddYears relies on this: for an
  // unreadable time it passes month -1, and the call returns with nothing changed.
  if (month < 1 || month > 12 || day < 1 || day > 31) return;
  int y, mo, d, h, mi, s;
  GetParts(y, mo, d, h, mi, s);
  SetDateTime(year, month, day, h, mi, s);
}

void CVOKTime::SetTimeOfDay(int hour, int minute, int second) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return;
  int y, mo, d, h, mi, s;
  GetParts(y, mo, d, h, mi, s);
  SetDateTime(y, mo, d, hour, minute, second);
}

void CVOKTime::SetTimeOfDayFrom(const CVOKTime& other) {
  // Needs a valid source, so a time of day held on day number 0 (year 1899) is not taken over.
  if (!other.IsValid()) return;
  SetTimeOfDay(other.GetHour(), other.GetMinute(), other.GetSecond());
}

void CVOKTime::AddYears(int years) {
  int y, mo, d, h, mi, s;
  GetParts(y, mo, d, h, mi, s);
  SetDate(y + years, mo, d);
}

BOOL CVOKTime::AddMonths(int months, BOOL allowLastDay) {
  int year, month, day, hour, minute, second;
  GetParts(year, month, day, hour, minute, second);
  long long y = year;
  // Widened before adding, so a month count near the limits of int cannot overflow.
  long long m = static_cast<long long>(month) + months;
  // Past December: month 11 plus 3 is 14, so the year grows by 1 / 12 + 1 = 1 and the month
  // becomes 1 % 12 + 1 = 2. Taking 13 off first makes 13 itself January of the next year.
  if (m >= 13) {
    y += (m - 13) / 12 + 1;
    m = (m - 13) % 12 + 1;
  } else if (m <= 0) {
    // Before January: month 2 minus 15 is -13, so k is 13, the month 12 - 1 = 11 and the year goes
    // back by 13 / 12 + 1 = 2. A sum of 0 gives December of the year before.
    const long long k = -m;
    m = 12 - (k % 12);
    y -= k / 12 + 1;
  }
  // Brings the year back into int range. Both clamp ends lie just outside what FieldsFit accepts,
  // so a year far out of range is still refused and not turned into a real one.
  const int targetYear = static_cast<int>(std::clamp<long long>(y, -1, 65536));
  const int targetMonth = static_cast<int>(m);
  // The first of the target month exists in any month, so it can be used to ask for the length
  // before the real day is tried.
  const int daysInTarget = CVOKTime(targetYear, targetMonth, 1, 0, 0, 0).GetDaysInMonth();
  if (day > daysInTarget) {
    if (!allowLastDay) return FALSE;
    day = daysInTarget;
  }
  SetDateTime(targetYear, targetMonth, day, hour, minute, second);
  return TRUE;
}

void CVOKTime::AddLinearDays(double days) { m_date = VOKLinearToDate(VOKDateToLinear(m_date) + days); }

void CVOKTime::AddDays(int days) { AddLinearDays(static_cast<double>(days)); }

// The fraction is seldom exact in binary; the small error disappears when the day number is later
// read to the nearest second.
void CVOKTime::AddHours(int hours) { AddLinearDays(hours * (1.0 / 24)); }

void CVOKTime::AddMinutes(int minutes) { AddLinearDays(minutes * (1.0 / 1440)); }

// Uses the day numbers alone, whatever the statuses. A stored gap of 9.9999 seconds becomes
// 10.4999 and is cut to 10. Gaps beyond the 32-bit range, about 24,855 days, stop at its ends.
double CVOKTime::GetSecondsUntil(const CVOKTime& other) const {
  const double span = AddHalfSecond(VOKDateToLinear(other.m_date) - VOKDateToLinear(m_date));
  return TruncateToInt(span * 86400.0);
}

// The half second only repairs inexact fractions; minutes are still cut, so 90 seconds count as 1
// and 59.6 seconds also as 1.
double CVOKTime::GetMinutesUntil(const CVOKTime& other) const {
  const double span = AddHalfSecond(VOKDateToLinear(other.m_date) - VOKDateToLinear(m_date));
  return TruncateToInt(span * 1440.0);
}

double CVOKTime::GetMinutesSince() const { return GetMinutesUntil(GetCurrentTime()); }

// Both times must be valid here, whereas HasSameDate also matches dates before 1982 and two
// unreadable times.
BOOL CVOKTime::IsSameDay(const CVOKTime& other) const {
  SYSTEMTIME a{};
  SYSTEMTIME b{};
  if (!GetSystemTime(&a) || !other.GetSystemTime(&b)) return FALSE;
  return (a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay) ? TRUE : FALSE;
}

BOOL CVOKTime::IsToday() const { return IsSameDay(GetCurrentTime()); }

namespace {

// (year, month, day) with -1 for each part of a time whose status is not 0;
// answers <0, 0 or >0.
int CompareDates(const CVOKTime& a, const CVOKTime& b) {
  // The -1 parts make an unreadable time equal to another unreadable one and earlier than any
  // readable date.
  const int fields[2][3] = {{a.GetYear(), a.GetMonth(), a.GetDay()}, {b.GetYear(), b.GetMonth(), b.GetDay()}};
  for (int i = 0; i < 3; ++i) {
    if (fields[0][i] != fields[1][i]) return fields[0][i] < fields[1][i] ? -1 : 1;
  }
  return 0;
}

// Both valid: the six fields compared in order into *order; FALSE otherwise.
BOOL CompareToSecond(const CVOKTime& a, const CVOKTime& b, int* order) {
  SYSTEMTIME x{};
  SYSTEMTIME y{};
  // On FALSE the order is not written, so callers must test the answer before using it.
  if (!a.GetSystemTime(&x) || !b.GetSystemTime(&y)) return FALSE;
  // Comparing fields instead of day numbers makes times equal when they show the same second, even
  // if their fractions differ slightly after arithmetic.
  const WORD fx[6] = {x.wYear, x.wMonth, x.wDay, x.wHour, x.wMinute, x.wSecond};
  const WORD fy[6] = {y.wYear, y.wMonth, y.wDay, y.wHour, y.wMinute, y.wSecond};
  *order = 0;
  for (int i = 0; i < 6; ++i) {
    if (fx[i] != fy[i]) {
      *order = fx[i] < fy[i] ? -1 : 1;
      break;
    }
  }
  return TRUE;
}

}  // namespace

BOOL CVOKTime::HasSameDate(const CVOKTime& other) const { return CompareDates(*this, other) == 0 ? TRUE : FALSE; }

BOOL CVOKTime::IsDateAfter(const CVOKTime& other) const { return CompareDates(*this, other) > 0 ? TRUE : FALSE; }

BOOL CVOKTime::IsDateBefore(const CVOKTime& other) const { return CompareDates(*this, other) < 0 ? TRUE : FALSE; }

BOOL CVOKTime::IsAfter(const CVOKTime& other) const {
  int order = 0;
  return (CompareToSecond(*this, other, &order) && order > 0) ? TRUE : FALSE;
}

BOOL CVOKTime::IsBefore(const CVOKTime& other) const {
  int order = 0;
  return (CompareToSecond(*this, other, &order) && order < 0) ? TRUE : FALSE;
}

BOOL CVOKTime::IsAfterOrEqual(const CVOKTime& other) const { return (IsAfter(other) || IsEqual(other)) ? TRUE : FALSE; }

BOOL CVOKTime::IsBeforeOrEqual(const CVOKTime& other) const {
  return (IsBefore(other) || IsEqual(other)) ? TRUE : FALSE;
}

BOOL CVOKTime::IsEqual(const CVOKTime& other) const {
  int order = 0;
  return (CompareToSecond(*this, other, &order) && order == 0) ? TRUE : FALSE;
}

// The plain opposite of IsEqual, so it is TRUE whenever either time is not valid.
BOOL CVOKTime::IsNotEqual(const CVOKTime& other) const { return IsEqual(other) ? FALSE : TRUE; }

void CVOKTime::AddSpan(const CVOKTimeSpan& span) { AddLinearDays(span.GetSpan()); }

void CVOKTime::SubtractSpan(const CVOKTimeSpan& span) { AddLinearDays(-span.GetSpan()); }

void CVOKTime::Copy(const CVOKObject* other) {
  if (!IsValidPointer(other)) return;
  if (other->IsKindOf(RUNTIME_CLASS(CVOKTime))) {
    const auto* time = static_cast<const CVOKTime*>(other);
    m_date = time->m_date;
    m_status = time->m_status;
  } else if (other->IsKindOf(RUNTIME_CLASS(CVOKTimeSpan))) {
    const auto* span = static_cast<const CVOKTimeSpan*>(other);
    // The number of days becomes the day number: a span of 1.5 reads as noon on 1899-12-31, which
    // has status 0 but is not valid because of its year.
    m_date = span->GetSpan();
    m_status = span->GetStatus();
  }
}

// Takes the pair as it is, without converting it. Arrays and maps of times restore elements this
// way, so null and invalid statuses survive; IsValid still tests the number later.
void CVOKTime::SetDateValue(const VOKDateValue& value) {
  m_date = value.date;
  m_status = value.status;
}

BOOL CVOKTime::ToUtcFileTime(FILETIME* out, int daylightMode) const {
  if (out == nullptr) return FALSE;
  TIME_ZONE_INFORMATION zone{};
  const DWORD zoneId = GetTimeZoneInformation(&zone);
  if (zoneId == TIME_ZONE_ID_INVALID) return FALSE;
  CVOKTime utc(*this);
  // Windows defines the bias as UTC minus local time in minutes, so it is added. With Bias -60 and
  // DaylightBias -60, 12:00 in summer becomes 11:00 and then 10:00.
  utc.AddMinutes(zone.Bias);
  // A zone reported as unknown has no daylight time, so its change dates must not be consulted.
  const bool hasRules = zoneId != TIME_ZONE_ID_UNKNOWN;
  if (daylightMode == 0) {
    if (zoneId == TIME_ZONE_ID_DAYLIGHT) utc.AddMinutes(zone.DaylightBias);
  } else if (daylightMode == 1) {
    SYSTEMTIME local{};
    if (hasRules && GetSystemTime(&local) &&
        platform::IsLocalTimeInDaylight(local, zone.StandardDate, zone.DaylightDate)) {
      utc.AddMinutes(zone.DaylightBias);
    }
  } else {
    return FALSE;
  }
  *out = FILETIME{};
  SYSTEMTIME st{};
  // Validity is tested after the shift: 00:30 on 1982-01-01 in a zone one hour ahead falls into
  // 1981 and answers FALSE, with the file time zeroed.
  if (!utc.GetSystemTime(&st)) return FALSE;
  return SystemTimeToFileTime(&st, out);
}

namespace {

// The high half is widened before the shift; shifting a 32-bit value by 32 is undefined.
ULONGLONG TicksOf(const FILETIME& time) {
  return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

FILETIME FileTimeOf(ULONGLONG ticks) {
  return FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
}

// The local wall-clock time of a UTC file time as ticks (100 ns) of the
// same scale, by the zone's rules at that instant.
BOOL LocalTicksOfUtc(ULONGLONG utcTicks, ULONGLONG& localTicks) {
  const FILETIME utc = FileTimeOf(utcTicks);
  SYSTEMTIME universal{};
  SYSTEMTIME local{};
  FILETIME localTime{};
  // The null zone means the one currently set in the system. localTicks is written only when all
  // three conversions succeed.
  if (!FileTimeToSystemTime(&utc, &universal) || !SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local) ||
      !SystemTimeToFileTime(&local, &localTime)) {
    return FALSE;
  }
  localTicks = TicksOf(localTime);
  return TRUE;
}

}  // namespace

BOOL CVOKTime::ToUtcFileTimeAtInstant(FILETIME* out) const {
  if (out == nullptr) return FALSE;
  SYSTEMTIME st{};
  FILETIME wall{};
  if (!GetSystemTime(&st) || !SystemTimeToFileTime(&st, &wall)) return FALSE;
  const ULONGLONG wallTicks = TicksOf(wall);
  // First guess: the wall time read as UTC; then correct by the offset in
  // effect at the guess, twice, so a time next to a change settles.
  ULONGLONG utc = wallTicks;
  // Take a zone at +1 hour, +2 in summer, going back at 01:00 UTC, and the wall time 01:30 that
  // day. The guess 01:30 UTC shows 02:30, so it moves to 00:30; that is still summer and also
  // shows 02:30, so it moves to 23:30, which shows 01:30. One pass would stop an hour late.
  for (int step = 0; step < 2; ++step) {
    ULONGLONG local = 0;
    if (!LocalTicksOfUtc(utc, local)) return FALSE;
    utc += wallTicks - local;  // wraps as signed arithmetic would
  }
  *out = FileTimeOf(utc);
  return TRUE;
}

BOOL CVOKTime::ToUtcFileTimeOfWallClock(FILETIME* out, BOOL* skipped) const {
  // Set before the other checks, so the flag has a defined value on every return, including
  // failures.
  if (skipped != nullptr) *skipped = FALSE;
  if (out == nullptr || !IsValid()) return FALSE;
  SYSTEMTIME st{};
  FILETIME wall{};
  if (!GetSystemTime(&st) || !SystemTimeToFileTime(&st, &wall)) return FALSE;
  const ULONGLONG wallTicks = TicksOf(wall);
  constexpr ULONGLONG kTicksPerSecond = 10000000ull;
  constexpr ULONGLONG kTicksPerDay = 86400ull * kTicksPerSecond;
  // The offsets (local minus UTC) a day before and a day after: no zone is
  // a day away from UTC, so a change of the clocks near this time lies
  // between the two, and each instant that shows this time has one of them.
  ULONGLONG candidates[2] = {};
  const ULONGLONG probes[2] = {wallTicks - kTicksPerDay, wallTicks + kTicksPerDay};
  for (int i = 0; i < 2; ++i) {
    ULONGLONG local = 0;
    if (!LocalTicksOfUtc(probes[i], local)) return FALSE;
    // In a zone going from +2 to +1, the repeated 02:30 gives 00:30 and 01:30 UTC. Away from a
    // change both offsets are the same and so are the candidates.
    candidates[i] = wallTicks - (local - probes[i]);  // wraps as signed arithmetic would
  }
  BOOL found = FALSE;
  ULONGLONG chosen = 0;
  for (const ULONGLONG utc : candidates) {
    ULONGLONG local = 0;
    // A candidate counts only if converting it back shows the wanted time, which rejects the
    // offset that does not apply on this side of a change.
    if (!LocalTicksOfUtc(utc, local) || local != wallTicks) continue;
    // When both show the time, the smaller wins, which is the first pass of a repeated hour.
    if (!found || utc < chosen) chosen = utc;
    found = TRUE;
  }
  if (!found) {
    // Skipped: the instant of the change lies between the candidates; the
    // clock shows an earlier time before it and a later one from it on.
    ULONGLONG before = candidates[0] < candidates[1] ? candidates[0] : candidates[1];
    ULONGLONG after = candidates[0] < candidates[1] ? candidates[1] : candidates[0];
    ULONGLONG local = 0;
    // The search needs its lower end to show an earlier time and its upper end a later one;
    // otherwise no single forward change explains the miss, and the call fails.
    if (!LocalTicksOfUtc(before, local) || local >= wallTicks) return FALSE;
    if (!LocalTicksOfUtc(after, local) || local <= wallTicks) return FALSE;
    // Halves the gap in whole seconds, keeping before on the early side and after on the late
    // side. A gap of two seconds or more always gives a middle strictly between them, so the loop
    // ends. For 02:30 skipped at 01:00 UTC, the ends 00:30 and 01:30 close in on 01:00, the first
    // second showing a later time.
    while (after - before > kTicksPerSecond) {
      const ULONGLONG middle = before + (after - before) / kTicksPerSecond / 2 * kTicksPerSecond;
      if (!LocalTicksOfUtc(middle, local)) return FALSE;
      (local > wallTicks ? after : before) = middle;
    }
    chosen = after;
    if (skipped != nullptr) *skipped = TRUE;
  }
  *out = FileTimeOf(chosen);
  return TRUE;
}

BOOL CVOKTime::SetFromFileTimeLocal(const FILETIME& fileTime, int mode) {
  if (mode != 0 && mode != 1) return FALSE;
  ULONGLONG localTicks = 0;
  // Everything that can fail runs before SetDateTime, so this time keeps its value on FALSE.
  if (!LocalTicksOfUtc(TicksOf(fileTime), localTicks)) return FALSE;
  const FILETIME local = FileTimeOf(localTicks);
  SYSTEMTIME st{};
  if (!FileTimeToSystemTime(&local, &st)) return FALSE;
  SetDateTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
  return TRUE;
}

BOOL CVOKTime::Clear() {
  // Day number 0 lies in 1899, so a cleared time has status 0 and yet counts as empty.
  m_date = 0.0;
  m_status = VOK_TIME_VALID;
  return TRUE;
}

BOOL CVOKTime::IsEmpty() const { return IsValid() ? FALSE : TRUE; }

int CVOKTime::GetFixedTextLength() const { return 14; }

BOOL CVOKTime::SetFrom(const CVOKObject* source) {
  if (!IsValidPointer(source)) return FALSE;
  if (source->IsKindOf(RUNTIME_CLASS(CVOKTime))) {
    Copy(source);
    return TRUE;
  }
  // A span is left to the base class here, although Copy would accept it.
  return CVOKObject::SetFrom(source);
}

// --- CVOKTimeSpan ------------------------------------------------------------------

CVOKTimeSpan::CVOKTimeSpan(LONG days, LONG hours, LONG minutes, LONG seconds) {
  SetSpan(days, hours, minutes, seconds);
}

CVOKTimeSpan& CVOKTimeSpan::operator=(const CVOKTimeSpan& other) {
  m_span = other.m_span;
  m_status = other.m_status;
  return *this;
}

void CVOKTimeSpan::SetSpan(double days) {
  m_span = days;
  m_status = RangeStatus(days);
}

void CVOKTimeSpan::SetSpan(LONG days, LONG hours, LONG minutes, LONG seconds) {
  // The factors are doubles, so large arguments do not overflow as integers. Parts may have mixed
  // signs: 1 day and -6 hours give 0.75.
  SetSpan(seconds * (1.0 / 86400) + minutes * (1.0 / 1440) + hours * (1.0 / 24) + days);
}

void CVOKTimeSpan::SetHours(LONG hours) {
  // Negative hours take this branch too; -30 gives -1.25 days directly. From 24 on the hours are
  // split, so 50 becomes 2 days and 2 hours.
  if (hours < 24) {
    SetSpan(0, hours, 0, 0);
  } else {
    SetSpan(hours / 24, hours % 24, 0, 0);
  }
}

void CVOKTimeSpan::SetMinutes(LONG minutes) {
  if (minutes < 60) {
    SetSpan(0, 0, minutes, 0);
    return;
  }
  LONG hours = minutes / 60;
  const LONG rest = minutes % 60;
  LONG days = 0;
  if (hours >= 24) {
    // 1500 minutes are 25 hours and no rest: one day, and the remainder leaves 1 hour.
    days = minutes / 1440;
    hours %= 24;
  }
  SetSpan(days, hours, rest, 0);
}

LONGLONG CVOKTimeSpan::GetTotalMinutes() const {
  const double minutes = AddHalfSecond(m_span) * 1440.0;
  if (std::isnan(minutes)) return 0;
  // The bounds lie just inside the 64-bit range, about 9.22e18, so the cast below cannot overflow.
  if (minutes >= 9.2e18) return std::numeric_limits<LONGLONG>::max();
  if (minutes <= -9.2e18) return std::numeric_limits<LONGLONG>::min();
  return static_cast<LONGLONG>(minutes);
}

namespace {

// The factors are the single-precision numbers nearest 1/60, 1/24 and 1/7;
// the products run in double precision and each total is rounded to single
// precision once, so 90 minutes give 1.5000001 hours and 2,160 minutes 36
// hours but 1.5000001 days.
constexpr double kPerMinuteHours = static_cast<double>(0.016666668f);
constexpr double kPerHourDays = static_cast<double>(0.041666668f);
constexpr double kPerDayWeeks = static_cast<double>(0.14285715f);

}  // namespace

float CVOKTimeSpan::GetTotalHours() const {
  const DWORD m = static_cast<DWORD>(GetTotalMinutes());
  return static_cast<float>(m * kPerMinuteHours);
}

float CVOKTimeSpan::GetTotalDays() const {
  const DWORD m = static_cast<DWORD>(GetTotalMinutes());
  return static_cast<float>(m * kPerMinuteHours * kPerHourDays);
}

float CVOKTimeSpan::GetTotalWeeks() const {
  const DWORD m = static_cast<DWORD>(GetTotalMinutes());
  return static_cast<float>(m * kPerMinuteHours * kPerHourDays * kPerDayWeeks);
}

DWORD CVOKTimeSpan::GetUnitTextID() const {
  const DWORD m = static_cast<DWORD>(GetTotalMinutes());
  if (m == 0) return 15000328;
  // Picks the largest unit that divides the span exactly. 90 minutes stay in minutes (15000320),
  // 120 count as hours (15000322), 2,880 as days (15000325) and 20,160 as weeks (15000327). Counts
  // of one have their own text for hours, days and weeks, and so does 12 hours.
  if (m < 60 || m % 60 != 0) return 15000320;
  const DWORD h = m / 60;
  if (h % 24 != 0) return h == 1 ? 15000321 : (h == 12 ? 15000323 : 15000322);
  const DWORD d = h / 24;
  if (d % 7 != 0) return d == 1 ? 15000324 : 15000325;
  return d / 7 == 1 ? 15000326 : 15000327;
}

BOOL CVOKTimeSpan::Clear() {
  m_span = 0.0;
  m_status = VOK_TIME_VALID;
  return TRUE;
}

BOOL CVOKTimeSpan::IsEmpty() const { return std::fabs(AddHalfSecond(m_span) * 86400.0) < 1.0 ? TRUE : FALSE; }

BOOL CVOKTimeSpan::SetFrom(const CVOKObject* source) {
  if (!IsValidPointer(source)) return FALSE;
  if (source->IsKindOf(RUNTIME_CLASS(CVOKTimeSpan))) {
    Copy(source);
    return TRUE;
  }
  return CVOKObject::SetFrom(source);
}

void CVOKTimeSpan::Copy(const CVOKObject* other) {
  if (!IsValidPointer(other)) return;
  if (other->IsKindOf(RUNTIME_CLASS(CVOKTimeSpan))) {
    const auto* span = static_cast<const CVOKTimeSpan*>(other);
    m_span = span->m_span;
    m_status = span->m_status;
  } else if (other->IsKindOf(RUNTIME_CLASS(CVOKTime))) {
    const auto* time = static_cast<const CVOKTime*>(other);
    // The status comes from the time and not from the range rule that SetSpan applies.
    m_span = time->GetDate();
    m_status = time->GetStatus();
  }
}

BOOL CVOKTimeSpan::IsEqual(const CVOKTimeSpan& other) const {
  if (m_status != other.m_status) return FALSE;
  // Compares the exact numbers without rounding to the second, unlike the comparison of times.
  if (m_status == VOK_TIME_VALID) return m_span == other.m_span ? TRUE : FALSE;
  return m_status == VOK_TIME_NULL ? TRUE : FALSE;
}

// Two spans with status 1 are unequal even when their numbers match, because IsEqual accepts only
// valid or null pairs.
BOOL CVOKTimeSpan::IsNotEqual(const CVOKTimeSpan& other) const { return IsEqual(other) ? FALSE : TRUE; }
