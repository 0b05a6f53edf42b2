// Date and time pictures, the locales' own pictures and flags, and refused
// dates and flags.
#include <gtest/gtest.h>

#include "platform/nls/locale.h"
#include "platform/nls/tests/nls_test_util.h"
#include "platform/win32/errors.h"

using nlstest::Date;
using nlstest::Time;

namespace {

// Tuesday 2007-03-06 14:05:09; the day of week given is wrong on purpose:
// the calls compute it from the date.
const SYSTEMTIME kAfternoon = {2007, 3, 0, 6, 14, 5, 9, 250};
// Monday 2024-12-09 00:07:03.
const SYSTEMTIME kMidnight = {2024, 12, 1, 9, 0, 7, 3, 0};

// One row for the date and time tests alike; `time` points to one of the constants above.
struct PictureCase {
  LCID locale;
  const SYSTEMTIME* time;
  const char16_t* picture;
  const char16_t* expected;
};

// The number of letters picks the form: one gives the bare number, two pad it to two digits, three
// give the short name and four the full one. Quoted text is copied as it stands, and a doubled
// quote inside it gives a single one, so 'it''s' becomes it's.
TEST(DateFormat, Pictures) {
  const PictureCase cases[] = {
      {1033, &kAfternoon, u"d dd ddd dddd", u"6 06 Tue Tuesday"},
      {1033, &kAfternoon, u"M MM MMM MMMM", u"3 03 Mar March"},
      {1033, &kAfternoon, u"y yy yyyy", u"7 07 2007"},
      {1033, &kAfternoon, u"yyyyMMdd", u"20070306"},
      {1033, &kAfternoon, u"gg yyyy", u"A.D. 2007"},
      {1033, &kAfternoon, u"'day' d 'of' MMMM", u"day 6 of March"},
      {1033, &kAfternoon, u"'it''s' d", u"it's 6"},
      {1033, &kAfternoon, u"d-M-yy h:m", u"6-3-07 h:m"},  // time letters are literal here
      {1033, &kMidnight, u"dddd d MMM", u"Monday 9 Dec"},
      {1031, &kAfternoon, u"dddd, d. MMMM yyyy", u"Dienstag, 6. M\u00E4rz 2007"},
      {1036, &kMidnight, u"dddd d MMMM yyyy", u"lundi 9 d\u00E9cembre 2024"},
  };
  for (const PictureCase& c : cases) {
    EXPECT_EQ(Date(c.locale, 0, *c.time, c.picture), c.expected) << Utf8(c.picture);
  }
}

TEST(DateFormat, LocalePictures) {
  // A null picture selects the locale's own; without flags that is the short date, hence the same
  // text as with DATE_SHORTDATE.
  EXPECT_EQ(Date(1033, 0, kAfternoon, nullptr), u"3/6/2007");
  EXPECT_EQ(Date(1033, DATE_SHORTDATE, kAfternoon, nullptr), u"3/6/2007");
  EXPECT_EQ(Date(1033, DATE_LONGDATE, kAfternoon, nullptr), u"Tuesday, March 06, 2007");
  EXPECT_EQ(Date(2057, 0, kAfternoon, nullptr), u"06/03/2007");
  EXPECT_EQ(Date(2057, DATE_LONGDATE | LOCALE_NOUSEROVERRIDE, kAfternoon, nullptr), u"06 March 2007");
  // Locale 0 stands for the process default. This is checked before the default is changed below,
  // while the month-first form still applies.
  EXPECT_EQ(Date(0, 0, kAfternoon, nullptr), u"3/6/2007");
  nlstest::ScopedDefaultLocale scope(2057);
  EXPECT_EQ(Date(LOCALE_USER_DEFAULT, 0, kAfternoon, nullptr), u"06/03/2007");
}

TEST(DateFormat, RefusedDatesAndFlags) {
  // Each row breaks one limit: the length of February or April, day 0, month 13, or a year before
  // the supported range.
  const SYSTEMTIME invalid[] = {
      {2007, 2, 0, 29, 0, 0, 0, 0},  // not a leap year
      {2007, 4, 0, 31, 0, 0, 0, 0}, {2007, 1, 0, 0, 0, 0, 0, 0},
      {2007, 13, 0, 1, 0, 0, 0, 0}, {1600, 1, 0, 1, 0, 0, 0, 0},
  };
  for (const SYSTEMTIME& t : invalid) {
    // Resetting the error on each pass keeps a row from passing on the error of the row before it.
    SetLastError(0);
    EXPECT_EQ(Date(1033, 0, t, u"yyyy"), u"<fail>") << t.wYear << "-" << t.wMonth << "-" << t.wDay;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  // The same day and month are accepted in the leap year 2008, so the refusal of 2007-02-29 above
  // depends on the year.
  EXPECT_EQ(Date(1033, 0, SYSTEMTIME{2008, 2, 0, 29, 0, 0, 0, 0}, u"d"), u"29");
  // A flag that selects a locale picture contradicts a picture given by the caller, so the two
  // together are refused.
  EXPECT_EQ(Date(1033, DATE_LONGDATE, kAfternoon, u"yyyy"), u"<fail>");
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
  EXPECT_EQ(Date(1033, DATE_LONGDATE | DATE_SHORTDATE, kAfternoon, nullptr), u"<fail>");
  EXPECT_EQ(Date(9999, 0, kAfternoon, nullptr), u"<fail>");
  WCHAR buffer[32];
  // Calls the function directly, because the Date helper takes a time object and so cannot pass a
  // null time.
  EXPECT_EQ(GetDateFormatW(1033, 0, nullptr, u"yyyy", buffer, 32), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(TimeFormat, Pictures) {
  // Hour 14 is 2 for "h" and 14 for "H"; hour 0 is 12 for "h" but 00 for "HH". The German locale
  // has an empty marker, so the blank before "tt" remains at the end.
  const PictureCase cases[] = {
      {1033, &kAfternoon, u"h hh H HH", u"2 02 14 14"},
      {1033, &kAfternoon, u"m mm s ss", u"5 05 9 09"},
      {1033, &kAfternoon, u"t tt", u"P PM"},
      {1033, &kMidnight, u"h:mm tt", u"12:07 AM"},
      {1033, &kMidnight, u"HH:mm:ss", u"00:07:03"},
      {1033, &kAfternoon, u"HH'h'mm", u"14h05"},
      {1031, &kAfternoon, u"HH:mm tt", u"14:05 "},  // no time markers in German
  };
  for (const PictureCase& c : cases) {
    EXPECT_EQ(Time(c.locale, 0, *c.time, c.picture), c.expected) << Utf8(c.picture);
  }
}

TEST(TimeFormat, LocalePicturesAndFlags) {
  EXPECT_EQ(Time(1033, 0, kAfternoon, nullptr), u"2:05:09 PM");
  EXPECT_EQ(Time(1033, TIME_NOSECONDS, kAfternoon, nullptr), u"2:05 PM");
  // The separators go together with the fields they introduce, so "2:05:09 PM" shrinks to "2 PM"
  // and not to "2:: PM".
  EXPECT_EQ(Time(1033, TIME_NOMINUTESORSECONDS, kAfternoon, nullptr), u"2 PM");
  EXPECT_EQ(Time(1033, TIME_NOTIMEMARKER, kAfternoon, nullptr), u"2:05:09");
  // Forcing 24 hours changes the hour of the locale's 12-hour picture from 2 to 14.
  EXPECT_EQ(Time(1033, TIME_FORCE24HOURFORMAT | TIME_NOTIMEMARKER, kAfternoon, nullptr), u"14:05:09");
  EXPECT_EQ(Time(2057, 0, kAfternoon, nullptr), u"14:05:09");
  EXPECT_EQ(Time(2057, TIME_NOSECONDS | LOCALE_NOUSEROVERRIDE, kAfternoon, nullptr), u"14:05");
  // Unlike the date flags above, these also act on a picture given by the caller.
  EXPECT_EQ(Time(2057, TIME_NOSECONDS, kAfternoon, u"HH:mm:ss"), u"14:05");
  // The blank after a leading marker is removed with it, so the text starts at the hour.
  EXPECT_EQ(Time(1033, TIME_NOTIMEMARKER, kAfternoon, u"tt h:mm"), u"2:05");

  SYSTEMTIME bad = kAfternoon;
  // Hours run from 0 to 23, so 24 is the first value refused; the other fields stay valid.
  bad.wHour = 24;
  EXPECT_EQ(Time(1033, 0, bad, nullptr), u"<fail>");
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // The preceding failure left ERROR_INVALID_PARAMETER, so the flags error checked next must come
  // from this call.
  EXPECT_EQ(Time(1033, DATE_YEARMONTH << 4, kAfternoon, nullptr), u"<fail>");
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
}

}  // namespace
