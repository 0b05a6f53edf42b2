// The time zone: the zone record of the Win32 calls and the local time. The
// zone comes from a zone pinned for a scope, else TZ, else /etc/localtime, else
// UTC; it is a tz database name or a POSIX TZ rule, and local times are
// converted by the rules in force at each instant.
#include "platform/win32/timezone.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/win32/clock.h"
#include "platform/win32/errors.h"

namespace {

constexpr long long kSecondsPerDay = 86400;
// 1601-01-01 in seconds from 1970-01-01.
constexpr long long kFileTimeEpochSeconds = 11644473600LL;
constexpr const char* kZoneInfoFolder = "/usr/share/zoneinfo/";

// The day (from 1970-01-01) a second from 1970 falls in, rounding down.
long long DayOfSeconds(long long seconds) { return seconds / kSecondsPerDay - (seconds % kSecondsPerDay < 0 ? 1 : 0); }

// --- POSIX TZ rules -------------------------------------------------------

class RuleParser {
 public:
  // The parser keeps only a reference to text, so that string must outlive it. currentYear matters
  // for dates written as day numbers, which become absolute dates of that year.
  RuleParser(const std::string& text, long long currentYear) : s_(text), year_(currentYear) {}

  // Reads name and offset, then the optional daylight name, offset and dates, left to right with
  // one cursor. "EST5" ends after the offset and leaves both transition months 0, which stands for
  // no daylight saving. A malformed part or leftover text gives nullopt. StandardBias stays 0
  // throughout.
  std::optional<TIME_ZONE_INFORMATION> Parse() {
    TIME_ZONE_INFORMATION zone{};
    std::string stdName;
    std::string dstName;
    long long stdOffset = 0;
    if (!ParseName(stdName) || !ParseOffset(stdOffset)) return std::nullopt;
    // POSIX offsets are positive west of Greenwich, as Bias is, so the sign carries over: EST5 is
    // 18000 seconds and gives 300. Seconds that do not fill a minute are dropped.
    zone.Bias = static_cast<LONG>(stdOffset / 60);
    CopyName(stdName, zone.StandardName);
    if (AtEnd()) return zone;
    if (!ParseName(dstName)) return std::nullopt;
    CopyName(dstName, zone.DaylightName);
    // Without an offset of its own, daylight time is one hour ahead: EST5EDT gives 18000 - 3600 =
    // 14400 and a DaylightBias of -60. A rule such as "IST-1GMT0,M10.5.0,M3.5.0/1" gives +60
    // instead.
    long long dstOffset = stdOffset - 3600;
    if (!AtEnd() && s_[pos_] != ',' && !ParseOffset(dstOffset)) return std::nullopt;
    zone.DaylightBias = static_cast<LONG>((dstOffset - stdOffset) / 60);
    if (AtEnd()) {
      // No rule given: the C library's default rule.
      zone.DaylightDate = MonthRule(3, 2, 0, 7200);
      zone.StandardDate = MonthRule(11, 1, 0, 7200);
      return zone;
    }
    // Both dates are required and nothing may follow them. The order of the tests matters: the end
    // of the text is ruled out before each character is read.
    if (s_[pos_++] != ',' || !ParseDate(zone.DaylightDate) || AtEnd() || s_[pos_++] != ',' ||
        !ParseDate(zone.StandardDate) || !AtEnd()) {
      return std::nullopt;
    }
    return zone;
  }

 private:
  bool AtEnd() const { return pos_ >= s_.size(); }

  static void CopyName(const std::string& name, WCHAR* out) {
    size_t i = 0;
    // The name fields hold 32 units, so copying stops at 31 to leave room for the terminator. The
    // cast through unsigned char keeps bytes above 0x7F from being sign-extended.
    for (; i < name.size() && i < 31; ++i) out[i] = static_cast<WCHAR>(static_cast<unsigned char>(name[i]));
    out[i] = 0;
  }

  // A bracketed name may hold characters other than letters: "<-03>3" yields "-03" and leaves the
  // cursor on the offset. A bare name ends at the first non-letter and needs at least three
  // letters.
  bool ParseName(std::string& name) {
    if (AtEnd()) return false;
    if (s_[pos_] == '<') {
      size_t close = s_.find('>', pos_);
      if (close == std::string::npos) return false;
      name = s_.substr(pos_ + 1, close - pos_ - 1);
      pos_ = close + 1;
      return !name.empty();
    }
    size_t start = pos_;
    while (!AtEnd() && ((s_[pos_] >= 'A' && s_[pos_] <= 'Z') || (s_[pos_] >= 'a' && s_[pos_] <= 'z'))) ++pos_;
    name = s_.substr(start, pos_ - start);
    return name.size() >= 3;
  }

  // Needs at least one digit. The limit is tested after each digit, so a long run of digits is
  // refused before value can overflow.
  bool ParseNumber(long long& value, long long max) {
    if (AtEnd() || s_[pos_] < '0' || s_[pos_] > '9') return false;
    value = 0;
    while (!AtEnd() && s_[pos_] >= '0' && s_[pos_] <= '9') {
      value = value * 10 + (s_[pos_++] - '0');
      if (value > max) return false;
    }
    return true;
  }

  // [+-]hh[:mm[:ss]] in seconds.
  bool ParseTime(long long& seconds, long long maxHours) {
    long long sign = 1;
    if (!AtEnd() && (s_[pos_] == '+' || s_[pos_] == '-')) sign = s_[pos_++] == '-' ? -1 : 1;
    long long h = 0;
    long long m = 0;
    long long sec = 0;
    if (!ParseNumber(h, maxHours)) return false;
    if (!AtEnd() && s_[pos_] == ':') {
      ++pos_;
      if (!ParseNumber(m, 59)) return false;
      if (!AtEnd() && s_[pos_] == ':') {
        ++pos_;
        if (!ParseNumber(sec, 59)) return false;
      }
    }
    // The sign covers the whole time, not just the hours: "-3:30" is -(10800 + 1800) = -12600. On
    // failure seconds keeps the caller's value.
    seconds = sign * (h * 3600 + m * 60 + sec);
    return true;
  }

  bool ParseOffset(long long& seconds) { return ParseTime(seconds, 24); }

  static SYSTEMTIME MonthRule(unsigned month, unsigned week, unsigned weekday, long long seconds) {
    // The record holds a time of day; a time outside one day moves the
    // weekday by whole days and keeps the week.
    const long long dayShift = DayOfSeconds(seconds);
    // Seconds now lie in 0 to 86399. A Sunday rule at "/-1" has -3600 seconds: dayShift is -1, the
    // time becomes 23:00 and weekday 0 becomes 6, Saturday.
    seconds -= dayShift * kSecondsPerDay;
    long long wd = (static_cast<long long>(weekday) + dayShift) % 7;
    // The C++ remainder keeps the sign of the dividend, so a negative weekday has to be lifted
    // back into 0 to 6.
    if (wd < 0) wd += 7;
    SYSTEMTIME st{};
    st.wMonth = static_cast<WORD>(month);
    st.wDay = static_cast<WORD>(week);
    st.wDayOfWeek = static_cast<WORD>(wd);
    st.wHour = static_cast<WORD>(seconds / 3600);
    st.wMinute = static_cast<WORD>(seconds / 60 % 60);
    st.wSecond = static_cast<WORD>(seconds % 60);
    return st;
  }

  // dayOfYear counts from 0 for 1 January. The result has wYear set, which is how
  // TransitionSeconds tells an absolute date from a week-of-month rule.
  SYSTEMTIME AbsoluteRule(long long dayOfYear, long long seconds) const {
    seconds += (platform::DaysFromCivil(year_, 1, 1) + dayOfYear) * kSecondsPerDay;
    const long long days = DayOfSeconds(seconds);
    seconds -= days * kSecondsPerDay;
    long long y = 0;
    unsigned m = 0;
    unsigned d = 0;
    platform::CivilFromDays(days, y, m, d);
    return MakeSystemTime(static_cast<int>(y), static_cast<int>(m), static_cast<int>(d),
                          static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
                          static_cast<int>(seconds % 60));
  }

  // Takes the three POSIX forms: Mm.w.d, Jn and plain n, which counts from 0. Each may end in
  // "/time"; without it the change is at 02:00, the 7200 seconds set here.
  bool ParseDate(SYSTEMTIME& out) {
    if (AtEnd()) return false;
    long long seconds = 7200;
    if (s_[pos_] == 'M') {
      ++pos_;
      long long m = 0;
      long long w = 0;
      long long d = 0;
      if (!ParseNumber(m, 12) || m < 1 || AtEnd() || s_[pos_++] != '.' || !ParseNumber(w, 5) || w < 1 || AtEnd() ||
          s_[pos_++] != '.' || !ParseNumber(d, 6)) {
        return false;
      }
      // The comma operator steps over the slash before ParseTime runs. The limit of 167 hours
      // allows times several days away from the named day, which MonthRule folds back into one
      // day.
      if (!AtEnd() && s_[pos_] == '/' && (++pos_, !ParseTime(seconds, 167))) return false;
      out = MonthRule(static_cast<unsigned>(m), static_cast<unsigned>(w), static_cast<unsigned>(d), seconds);
      return true;
    }
    bool julian = s_[pos_] == 'J';
    if (julian) ++pos_;
    long long n = 0;
    if (!ParseNumber(n, 365) || (julian && n < 1)) return false;
    if (!AtEnd() && s_[pos_] == '/' && (++pos_, !ParseTime(seconds, 167))) return false;
    long long dayOfYear = n;
    if (julian) {
      // J counts 1-365 and never counts 29 February.
      dayOfYear = n - 1;
      bool leap = platform::DaysInMonth(year_, 2) == 29;
      // J60 is 1 March in each year. As a zero-based day that is 59 in a common year, but 60 in a
      // leap year, where 29 February lies before it.
      if (leap && n >= 60) ++dayOfYear;
    }
    out = AbsoluteRule(dayOfYear, seconds);
    return true;
  }

  const std::string& s_;
  long long year_;
  // The cursor shared by the Parse methods; it only moves forward, so a failed parse cannot be
  // resumed.
  size_t pos_ = 0;
};

// The POSIX rule at the end of a TZif file of version 2 or later.
std::optional<std::string> ReadZoneFileRule(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The size test comes first because it covers both content[4] and the size() - 2 below. The
  // version byte must be '2' or higher, since version 1 files end without a rule line.
  if (content.size() < 6 || content.compare(0, 4, "TZif") != 0 || content[4] < '2') return std::nullopt;
  if (content.back() != '\n') return std::nullopt;
  // The search starts before the final newline, so it finds the one that opens the last line: a
  // tail of "\nEST5EDT\n" gives "EST5EDT". Two adjacent newlines give an empty rule, which
  // ResolveZone turns into UTC.
  size_t start = content.rfind('\n', content.size() - 2);
  if (start == std::string::npos) return std::nullopt;
  return content.substr(start + 1, content.size() - start - 2);
}

// A database name is letters, digits and "/_+-." with no "." or ".."
// component, so it stays inside the zone folder.
bool IsSafeZoneName(const std::string& name) {
  if (name.empty() || name.size() > 255 || name.front() == '/') return false;
  for (char c : name) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' || c == '_' ||
              c == '+' || c == '-' || c == '.';
    if (!ok) return false;
  }
  size_t pos = 0;
  // The <= lets the loop see the empty part after a trailing slash: for "Europe/" pos reaches 7,
  // the length, and the name is refused.
  while (pos <= name.size()) {
    size_t slash = name.find('/', pos);
    if (slash == std::string::npos) slash = name.size();
    std::string part = name.substr(pos, slash - pos);
    if (part.empty() || part == "." || part == "..") return false;
    pos = slash + 1;
  }
  return true;
}

// Seconds from 1970 of a UTC file time.
long long UtcSecondsOf(ULONGLONG ticks) { return static_cast<long long>(ticks / 10000000ULL) - kFileTimeEpochSeconds; }

long long NowUtcSeconds() { return UtcSecondsOf(platform::CurrentClock().UtcFileTime()); }

long long YearOfSeconds(long long seconds) {
  long long y = 0;
  unsigned m = 0;
  unsigned d = 0;
  platform::CivilFromDays(DayOfSeconds(seconds), y, m, d);
  return y;
}

// Reads a zone given by name, path or POSIX rule.
std::optional<TIME_ZONE_INFORMATION> ResolveZone(std::string spec) {
  if (!spec.empty() && spec.front() == ':') spec.erase(0, 1);
  if (spec.empty()) spec = "UTC0";
  const long long year = YearOfSeconds(NowUtcSeconds());
  std::optional<std::string> rule;
  // A path has to yield a rule from its file; unlike a name, it is not tried as rule text
  // afterwards.
  if (spec.front() == '/') {
    rule = ReadZoneFileRule(spec);
    if (!rule) return std::nullopt;
  } else if (IsSafeZoneName(spec)) {
    rule = ReadZoneFileRule(kZoneInfoFolder + spec);
  }
  // A name without a readable zone file is tried as a POSIX rule. Text with a comma, such as
  // "EST5EDT,M3.2.0,M11.1.0", fails the name test and comes straight here.
  if (!rule) rule = spec;
  if (rule->empty()) rule = "UTC0";  // a zone file without a rule
  return RuleParser(*rule, year).Parse();
}

// An empty zone means that the pin is in place but could not be read, which differs from having no
// pin at all.
struct PinnedZone {
  std::optional<TIME_ZONE_INFORMATION> zone;
};

// Guards g_pinned and g_cache. CurrentZone calls ResolveZone with it held, so ResolveZone must not
// lock it: std::mutex is not recursive.
std::mutex g_mutex;
PinnedZone* g_pinned = nullptr;
// Zones read from the environment or the system, by their TZ text.
std::map<std::string, std::optional<TIME_ZONE_INFORMATION>>* g_cache = nullptr;

// Returns a copy, so the caller can go on using the record after the lock is released and the
// cache or pin changes.
std::optional<TIME_ZONE_INFORMATION> CurrentZone() {
  std::lock_guard<std::mutex> lock(g_mutex);
  // An unreadable pin is returned as nullopt instead of falling through to TZ; callers turn that
  // into their error result.
  if (g_pinned != nullptr) return g_pinned->zone;
  const char* tz = std::getenv("TZ");
  std::string spec = tz != nullptr ? std::string(tz) : std::string("/etc/localtime");
  if (g_cache == nullptr) g_cache = new std::map<std::string, std::optional<TIME_ZONE_INFORMATION>>();
  auto it = g_cache->find(spec);
  if (it == g_cache->end()) {
    auto zone = ResolveZone(spec);
    if (!zone) zone = ResolveZone("UTC0");  // as the C library: an unreadable zone is UTC
    // Keeps the cache to at most 65 entries. Clearing invalidates iterators, so it comes before
    // the insertion that sets it anew.
    if (g_cache->size() > 64) g_cache->clear();
    it = g_cache->emplace(spec, zone).first;
  }
  return it->second;
}

// Counts the fields as if they were UTC, without applying a bias. The result is comparable only
// with seconds of the same clock.
long long LocalSecondsOf(const SYSTEMTIME& st) {
  return platform::DaysFromCivil(st.wYear, st.wMonth, st.wDay) * kSecondsPerDay + st.wHour * 3600LL +
         st.wMinute * 60LL + st.wSecond;
}

// The local time (in the clock the date is given in) at which a transition
// date falls in a year.
long long TransitionSeconds(const SYSTEMTIME& date, long long year) {
  long long day = 0;
  if (date.wYear != 0) {
    unsigned dim = platform::DaysInMonth(year, date.wMonth);
    // A day that the month lacks is cut to its last day: 29 February becomes 28 February in a
    // common year.
    day = platform::DaysFromCivil(year, date.wMonth, date.wDay <= dim ? date.wDay : dim);
  } else {
    long long first = platform::DaysFromCivil(year, date.wMonth, 1);
    long long firstWeekday = platform::DayOfWeek(first);
    // Finds the first matching weekday, then adds whole weeks. For the second Sunday of March
    // 2024, the 1st is a Friday (5): 1 + 2 + 7 = 10.
    long long dom = 1 + ((date.wDayOfWeek - firstWeekday) % 7 + 7) % 7 + (date.wDay - 1) * 7LL;
    // Week 5 means the last one and may overshoot: the last Sunday of October 2024 first comes out
    // as 34 and drops to 27.
    const long long dim = platform::DaysInMonth(year, date.wMonth);
    while (dom > dim) dom -= 7;
    day = first + dom - 1;
  }
  return day * kSecondsPerDay + date.wHour * 3600LL + date.wMinute * 60LL + date.wSecond;
}

bool HasDaylightRule(const TIME_ZONE_INFORMATION& zone) {
  return zone.StandardDate.wMonth != 0 && zone.DaylightDate.wMonth != 0;
}

// The start is included and the end is not. When the start is later in the year than the end, the
// period is everything outside [end, start), so it wraps around New Year.
bool InPeriod(long long t, long long start, long long end) {
  return start < end ? (t >= start && t < end) : !(t >= end && t < start);
}

// TRUE when daylight time is in effect at a UTC instant (seconds from 1970).
bool IsDaylightAtUtc(const TIME_ZONE_INFORMATION& zone, long long utc) {
  if (!HasDaylightRule(zone)) return false;
  const long long standardOffset = (zone.Bias + zone.StandardBias) * 60LL;
  const long long daylightOffset = (zone.Bias + zone.DaylightBias) * 60LL;
  // The year is taken in standard time: at 03:00 UTC on 1 January, a zone with Bias 300 is still
  // in the old year and needs its transitions.
  const long long year = YearOfSeconds(utc - standardOffset);
  // Each date is in the clock in force before the change, hence the crossed offsets. With EST5EDT,
  // 02:00 becomes 07:00 UTC in spring and 06:00 UTC in autumn.
  const long long start = TransitionSeconds(zone.DaylightDate, year) + standardOffset;
  const long long end = TransitionSeconds(zone.StandardDate, year) + daylightOffset;
  return InPeriod(utc, start, end);
}

void FieldsFromSeconds(long long seconds, WORD milliseconds, SYSTEMTIME* out) {
  const long long days = DayOfSeconds(seconds);
  platform::FillSystemTime(days, seconds - days * kSecondsPerDay, milliseconds, out);
}

// Subtracts because the biases are defined as UTC minus local time: EST5EDT in summer has 300 - 60
// = 240 minutes, so local time is 14400 seconds behind.
long long LocalFromUtc(const TIME_ZONE_INFORMATION& zone, long long utc) {
  const LONG bias = zone.Bias + (IsDaylightAtUtc(zone, utc) ? zone.DaylightBias : zone.StandardBias);
  return utc - bias * 60LL;
}

}  // namespace

DWORD GetTimeZoneInformation(TIME_ZONE_INFORMATION* zone) {
  if (zone == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return TIME_ZONE_ID_INVALID;
  }
  // Cleared before the lookup, so a failure leaves a zeroed record and not the caller's old
  // contents.
  std::memset(zone, 0, sizeof(*zone));
  auto current = CurrentZone();
  if (!current) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return TIME_ZONE_ID_INVALID;
  }
  *zone = *current;
  if (!HasDaylightRule(*zone)) return TIME_ZONE_ID_UNKNOWN;
  return IsDaylightAtUtc(*zone, NowUtcSeconds()) ? TIME_ZONE_ID_DAYLIGHT : TIME_ZONE_ID_STANDARD;
}

void GetLocalTime(SYSTEMTIME* localTime) {
  if (localTime == nullptr) return;
  const ULONGLONG ticks = platform::CurrentClock().UtcFileTime();
  const long long utc = UtcSecondsOf(ticks);
  WORD ms = static_cast<WORD>(ticks / 10000ULL % 1000ULL);
  auto zone = CurrentZone();
  // With an unreadable pin there is no error to return, so the fields are filled with UTC.
  FieldsFromSeconds(zone ? LocalFromUtc(*zone, utc) : utc, ms, localTime);
}

BOOL SystemTimeToTzSpecificLocalTime(const TIME_ZONE_INFORMATION* zone, const SYSTEMTIME* universalTime,
                                     SYSTEMTIME* localTime) {
  if (universalTime == nullptr || localTime == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const SYSTEMTIME& u = *universalTime;
  if (u.wMonth < 1 || u.wMonth > 12 || u.wDay < 1 || u.wDay > platform::DaysInMonth(u.wYear, u.wMonth) ||
      u.wHour > 23 || u.wMinute > 59 || u.wSecond > 59 || u.wMilliseconds > 999) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Declared outside the if because zone points into it until the conversion below is done.
  std::optional<TIME_ZONE_INFORMATION> current;
  if (zone == nullptr) {
    current = CurrentZone();
    if (!current) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    zone = &*current;
  }
  // The inputs are read before localTime is written, so both pointers may name the same record.
  FieldsFromSeconds(LocalFromUtc(*zone, LocalSecondsOf(u)), u.wMilliseconds, localTime);
  return TRUE;
}

namespace platform {

ScopedTimeZone::ScopedTimeZone(const char* zone) : previous_(nullptr), valid_(FALSE) {
  // Resolved before the lock is taken, so file reading does not hold up other threads here. A null
  // name pins an unreadable zone.
  auto* pinned = new PinnedZone{zone != nullptr ? ResolveZone(zone) : std::nullopt};
  valid_ = pinned->zone ? TRUE : FALSE;
  std::lock_guard<std::mutex> lock(g_mutex);
  previous_ = g_pinned;
  g_pinned = pinned;
}

ScopedTimeZone::~ScopedTimeZone() {
  std::lock_guard<std::mutex> lock(g_mutex);
  // Removes whichever pin is on top, assuming it is this scope's own. Ending scopes out of order
  // would delete another scope's pin.
  PinnedZone* mine = g_pinned;
  g_pinned = static_cast<PinnedZone*>(previous_);
  delete mine;
}

BOOL ScopedTimeZone::IsValid() const { return valid_; }

// Compares wall-clock values without any bias. With changes at 02:00, the skipped 02:30 in spring
// counts as daylight time, and so does the repeated 01:30 in autumn.
BOOL IsLocalTimeInDaylight(const SYSTEMTIME& localTime, const SYSTEMTIME& standardDate,
                           const SYSTEMTIME& daylightDate) {
  if (standardDate.wMonth == 0 || daylightDate.wMonth == 0 || localTime.wMonth < 1 || localTime.wMonth > 12) {
    return FALSE;
  }
  const long long t = LocalSecondsOf(localTime);
  const long long start = TransitionSeconds(daylightDate, localTime.wYear);
  const long long end = TransitionSeconds(standardDate, localTime.wYear);
  return InPeriod(t, start, end) ? TRUE : FALSE;
}

}  // namespace platform
