// Times shown and stored: pictures by locale, unknown names and invalid times,
// no resources, time-of-day lists, span displays, and the persisted forms of
// times and spans with a sweep of the reader over odd texts.
#include <cstring>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "testsupport/fake_application.h"
#include "core/strings/array_string.h"
#include "core/time/time.h"
#include "core/values.h"

namespace {

// Compares the texts that times and spans produce for display and for storage with exact expected
// strings. The display tests share a fixture whose fake application supplies the locale, the
// number format and the resource texts, so a test steers the next result by changing that
// application first. A helper seeds the output with a marker, which separates an output that was
// left alone from one that was emptied. The storage tests run without the fixture and check
// writing and reading against each other, including that a refused text leaves the value as it
// was.
std::u16string FormatText(const CVOKString& s) { return std::u16string(s.GetString()); }

class TimeFormatTest : public ::testing::Test {
 protected:
  TimeFormatTest() : scope_(&app_) {
    app_.SetLocaleID(1033);
    app_.SetText(CFakeApplication::kInvalidTime, u"(no time)");
    app_.SetText(CFakeApplication::kDateTimeTemplate, u"<%LookupBase!Date%> <%LookupBase!Time%>");
  }

  // The marker makes three outcomes visible: "untouched" means GetDisplayText never wrote to its
  // output, "" means it cleared the output or wrote an empty text, and anything else is the
  // produced text. The returned flag has to be checked separately, since an empty text can come
  // with TRUE or with FALSE.
  std::u16string Display(const CVOKObject& value, const CString& format, BOOL* result = nullptr) {
    CVOKString out(u"untouched");
    BOOL ok = value.GetDisplayText(out, format);
    if (result != nullptr) *result = ok;
    return FormatText(out);
  }

  // This member must stay ahead of scope_, which takes its address. Members are built in order of
  // declaration and destroyed in reverse, so the application outlives the scope that refers to it.
  CFakeApplication app_;
  CVOKScopedApplication scope_;
};

TEST_F(TimeFormatTest, PicturesByLocale) {
  // An afternoon hour and one-digit fields make the differences show: 15 against 3 for the clock,
  // 3 against 03 for the padding. "Hour" stays "03" in locale 2057 although "Time" there reads
  // 15:04:05, so that name does not follow the locale's clock.
  const CVOKTime t(2004, 3, 7, 15, 4, 5);
  const struct {
    LCID locale;
    const char16_t* format;
    const char16_t* expected;
  } cases[] = {
      {1033, u"Date", u"3/7/2004"},
      {1033, u"Time", u"3:04:05 PM"},
      {1033, u"TimeWithSeconds", u"3:04:05 PM"},
      {1033, u"TimeWithoutSeconds", u"3:04 PM"},
      {1033, u"Year", u"2004"},
      {1033, u"Month", u"03"},
      {1033, u"Day", u"07"},
      {1033, u"Hour", u"03"},  // the 12-hour clock
      {1033, u"Minute", u"04"},
      {1033, u"Second", u"05"},
      {1033, u"", u"3/7/2004 3:04:05 PM"},
      {1033, u"DateTime", u"3/7/2004 3:04:05 PM"},
      {1033, u"NoSeconds", u"3/7/2004 3:04 PM"},
      {1033, u"dAtE", u"3/7/2004"},
      {1033, u"noseconds", u"3/7/2004 3:04 PM"},
      {2057, u"Date", u"07/03/2004"},
      {2057, u"Time", u"15:04:05"},
      {2057, u"TimeWithoutSeconds", u"15:04"},
      {2057, u"Hour", u"03"},
      {2057, u"", u"07/03/2004 15:04:05"},
      {2057, u"NoSeconds", u"07/03/2004 15:04"},
      {0, u"Date", u"3/7/2004"},  // 0: the default locale
  };
  for (const auto& c : cases) {
    // The time was built before the locale is set, so the row passes only if the locale is read at
    // the moment of display.
    app_.SetLocaleID(c.locale);
    BOOL ok = FALSE;
    EXPECT_EQ(Display(t, c.format, &ok), c.expected) << c.locale << " " << CString(c.format).ToUtf8();
    EXPECT_TRUE(ok);
  }
  app_.SetLocaleID(2057);
  CVOKTime morning(2004, 3, 7, 9, 5, 1);
  EXPECT_EQ(Display(morning, u"Hour"), u"09");
  EXPECT_EQ(FormatText(morning.GetDateText()), u"07/03/2004");
  EXPECT_EQ(FormatText(morning.GetTimeText(FALSE)), u"09:05");
}

TEST_F(TimeFormatTest, UnknownNamesAndInvalidTimes) {
  const CVOKTime t(2004, 3, 7, 15, 4, 5);
  BOOL ok = TRUE;
  // A name has to match in full: one letter too many and one too few are both refused, though the
  // case of the letters is ignored, as "dAtE" shows in the table of pictures.
  EXPECT_EQ(Display(t, u"Dates", &ok), u"untouched");
  EXPECT_FALSE(ok);
  EXPECT_EQ(Display(t, u"Dat", &ok), u"untouched");
  EXPECT_FALSE(ok);
  // A time that is not valid shows the invalid-time text for every name.
  for (const char16_t* format : {u"", u"Year", u"Date", u"NoSeconds", u"Nonsense"}) {
    // Three different ways of not being valid: the empty time, a real date before 1982 and a date
    // the calendar lacks. "Nonsense" succeeds here too, so validity is decided before the name is
    // looked at.
    EXPECT_EQ(Display(CVOKTime(), format, &ok), u"(no time)");
    EXPECT_TRUE(ok);
    EXPECT_EQ(Display(CVOKTime(1981, 12, 31, 23, 59, 59), format), u"(no time)");
    EXPECT_EQ(Display(CVOKTime(2004, 2, 30, 0, 0, 0), format), u"(no time)");
  }
  app_.SetText(CFakeApplication::kInvalidTime, u"");
  EXPECT_EQ(Display(CVOKTime(), u"Year", &ok), u"");
  EXPECT_FALSE(ok);  // the text must not be empty
}

TEST_F(TimeFormatTest, WithoutResources) {
  const CVOKTime t(2004, 3, 7, 15, 4, 5);
  app_.SetHasResources(FALSE);
  BOOL ok = FALSE;
  EXPECT_EQ(Display(t, u"Date", &ok), u"");  // the row's text replaces the output even when empty
  EXPECT_TRUE(ok);
  EXPECT_EQ(Display(t, u"", &ok), u"");
  EXPECT_FALSE(ok);
  EXPECT_EQ(Display(t, u"NoSeconds", &ok), u"untouched");
  EXPECT_FALSE(ok);
  EXPECT_TRUE(t.FormatDate(u"yyyy").IsEmpty());
  // From here to the end of the test there is no current application at all, which has to behave
  // like an application without resources.
  CVOKScopedApplication none(nullptr);
  EXPECT_EQ(Display(t, u"Time", &ok), u"");
  EXPECT_TRUE(ok);
  EXPECT_EQ(Display(t, u"", &ok), u"");
  EXPECT_FALSE(ok);
}

TEST_F(TimeFormatTest, NoSecondsFailures) {
  const CVOKTime t(2004, 3, 7, 15, 4, 5);
  BOOL ok = TRUE;
  app_.SetFailExpansion(TRUE);
  EXPECT_EQ(Display(t, u"NoSeconds", &ok), u"");  // cleared
  EXPECT_FALSE(ok);
  app_.SetFailExpansion(FALSE);
  app_.SetText(CFakeApplication::kDateTimeTemplate, u"");
  EXPECT_EQ(Display(t, u"NoSeconds", &ok), u"untouched");
  EXPECT_FALSE(ok);
  app_.RemoveText(CFakeApplication::kDateTimeTemplate);
  EXPECT_EQ(Display(t, u"NoSeconds", &ok), u"untouched");
  EXPECT_FALSE(ok);
}

TEST_F(TimeFormatTest, TimeOfDayLists) {
  CVOKArrayString list;
  // The old entry shows that filling replaces the contents instead of appending: 24 * 60 / 30
  // gives 48 entries, and one left over would make 49. The last, index 47, is 47 * 30 = 1410
  // minutes after midnight, 11:30 PM.
  list.Add(u"old");
  FillTimeOfDayList(list, 30, CVOKTime(2000, 1, 1, 0, 0, 0), FALSE);
  ASSERT_EQ(list.GetCount(), 48);
  EXPECT_EQ(std::u16string(list.GetAt(0).GetString()), u"12:00 AM");
  EXPECT_EQ(std::u16string(list.GetAt(1).GetString()), u"12:30 AM");
  EXPECT_EQ(std::u16string(list.GetAt(47).GetString()), u"11:30 PM");
  app_.SetLocaleID(2057);
  FillTimeOfDayList(list, 60, CVOKTime(2000, 1, 1, 0, 0, 0), TRUE);
  ASSERT_EQ(list.GetCount(), 24);
  EXPECT_EQ(std::u16string(list.GetAt(23).GetString()), u"23:00:00");
  // A step of 0 would never reach the end of the day, so it yields an emptied list.
  FillTimeOfDayList(list, 0, CVOKTime(2000, 1, 1, 0, 0, 0), FALSE);
  EXPECT_EQ(list.GetCount(), 0);
  // Starts that are not valid give the empty list instead of never ending.
  for (const CVOKTime& start : {CVOKTime(), CVOKTime(2004, 2, 30, 0, 0, 0), CVOKTime(1975, 1, 1, 0, 0, 0)}) {
    list.Add(u"old");
    FillTimeOfDayList(list, 30, start, FALSE);
    EXPECT_EQ(list.GetCount(), 0);
  }
  // A start late in the day lists only the rest of it.
  FillTimeOfDayList(list, 45, CVOKTime(2000, 1, 1, 22, 0, 0), FALSE);
  EXPECT_EQ(list.GetCount(), 3);
}

TEST_F(TimeFormatTest, SpanDisplays) {
  app_.SetText(CFakeApplication::kSpanMinutes, u"<%LookupBase!Minutes%> minutes");
  app_.SetText(CFakeApplication::kSpanOneHour, u"one hour");
  app_.SetText(CFakeApplication::kSpanDays, u"<%LookupBase!Days%> days");
  app_.SetText(CFakeApplication::kSpanZero, u"");
  app_.SetNumberFormat(2, 1, 3, u".", u",", 1);
  BOOL ok = FALSE;
  EXPECT_EQ(Display(CVOKTimeSpan(0, 0, 45, 0), u"", &ok), u"45 minutes");
  EXPECT_TRUE(ok);
  // A span of exactly one hour has its own text, which holds no number, so nothing is expanded
  // into it.
  EXPECT_EQ(Display(CVOKTimeSpan(0, 1, 0, 0), u""), u"one hour");
  EXPECT_EQ(Display(CVOKTimeSpan(0, 0, 0, 0), u"", &ok), u"");
  EXPECT_FALSE(ok);  // an empty unit text is refused
  // Naming a unit gives the bare number without the unit's word. Minutes are whole, so they are
  // grouped but get no decimals.
  EXPECT_EQ(Display(CVOKTimeSpan(0, 0, 1234567, 0), u"minutes"), u"1,234,567");
  // The hours and days come from single-precision totals, and that shows in the text. 60 minutes
  // total exactly 1.0 and print "1", while 90 minutes total 1.5000001 and print with two decimals
  // as "1.50". A more exact calculation would change these strings. A null entry skips the check
  // for days.
  const struct {
    LONG minutes;
    const char16_t* hours;
    const char16_t* days;
  } cases[] = {{30, u"0.5", nullptr},
               {60, u"1", nullptr},
               {90, u"1.50", nullptr},
               {1440, u"24.00", u"1.00"},
               {2160, u"36", u"1.50"}};
  for (const auto& c : cases) {
    CVOKTimeSpan span(0, 0, c.minutes, 0);
    EXPECT_EQ(Display(span, u"Hours"), c.hours) << c.minutes;
    if (c.days != nullptr) {
      EXPECT_EQ(Display(span, u"DAYS"), c.days) << c.minutes;
    }
  }
  EXPECT_EQ(Display(CVOKTimeSpan(2, 0, 0, 0), u""), u"2.00 days");
  EXPECT_EQ(Display(CVOKTimeSpan(14, 0, 0, 0), u"Weeks"), u"2.00");
  EXPECT_EQ(Display(CVOKTimeSpan(1, 0, 0, 0), u"Fortnights", &ok), u"untouched");
  EXPECT_FALSE(ok);
}

TEST(TimeTextTest, PersistedTimes) {
  CVOKTime t(1999, 12, 31, 23, 59, 59);
  CVOKString text;
  EXPECT_TRUE(t.SaveToText(text));
  EXPECT_EQ(FormatText(text), u"19991231235959");
  EXPECT_EQ(t.GetFixedTextLength(), 14);
  CVOKString viaFormat;
  EXPECT_TRUE(t.FormatText(viaFormat, u"xml"));
  EXPECT_EQ(FormatText(viaFormat), u"19991231235959");
  EXPECT_TRUE(CVOKTime(2004, 3, 7, 9, 5, 1).SaveToText(text));
  EXPECT_EQ(FormatText(text), u"20040307090501");

  // The result and the status answer different questions. TRUE with an invalid status means the
  // text had a readable form but names no real date, such as month 13. FALSE means the form itself
  // was refused, here because there are three or seven parts instead of six.
  const struct {
    const char16_t* text;
    BOOL result;
    LONG status;
    const char16_t* saved;  // the text SaveToText then writes
  } cases[] = {
      {u"19991231235959", TRUE, VOK_TIME_VALID, u"19991231235959"},
      {u"1999-12-31-23-59-59", TRUE, VOK_TIME_VALID, u"19991231235959"},
      {u"2004-3-7-9-5-1", TRUE, VOK_TIME_VALID, u"20040307090501"},
      {u"20041332000000", TRUE, VOK_TIME_INVALID, u""},
      {u"20040230000000", TRUE, VOK_TIME_INVALID, u""},
      {u"2004x3070905z1", TRUE, VOK_TIME_VALID, u"20040307090501"},  // non-digits count 0
      {u"19751231235959", TRUE, VOK_TIME_VALID, u""},                // before 1982: not written
      {u"1999-12-31", FALSE, VOK_TIME_VALID, u"20000101000000"},     // unchanged
      {u"1-2-3-4-5-6-7", FALSE, VOK_TIME_VALID, u"20000101000000"},
  };
  for (const auto& c : cases) {
    CVOKTime value(2000, 1, 1, 0, 0, 0);
    EXPECT_EQ(value.LoadFromText(c.text), c.result) << CString(c.text).ToUtf8();
    EXPECT_EQ(value.GetStatus(), c.status) << CString(c.text).ToUtf8();
    // The same string serves every row, so an expected empty text also proves that saving
    // overwrites what the row before left there.
    value.SaveToText(text);
    EXPECT_EQ(FormatText(text), c.saved) << CString(c.text).ToUtf8();
  }
  CVOKTime cleared(2000, 1, 1, 0, 0, 0);
  // Empty text is accepted and means the empty time: day number 0 with a valid status. Since a
  // date before 1982 is saved as empty text, storing such a date and reading it back loses it.
  EXPECT_TRUE(cleared.LoadFromText(u""));
  EXPECT_EQ(cleared.GetDate(), 0.0);
  EXPECT_EQ(cleared.GetStatus(), VOK_TIME_VALID);
  EXPECT_TRUE(cleared.IsEmpty());
  EXPECT_TRUE(CVOKTime(1975, 1, 1, 0, 0, 0).SaveToText(text));
  EXPECT_EQ(FormatText(text), u"");
}

TEST(TimeTextTest, PersistedSpans) {
  // A span is stored as the eight bytes of its double, lowest byte first, two hexadecimal digits
  // each. 1.5 is 3FF8000000000000, so its text is 000000000000F83F.
  const struct {
    double days;
    const char16_t* text;
  } cases[] = {{1.5, u"000000000000F83F"},
               {1.0 / 24, u"555555555555A53F"},
               {-2.0, u"00000000000000C0"},
               {0.0, u"0000000000000000"}};
  for (const auto& c : cases) {
    CVOKTimeSpan span;
    span.SetSpan(c.days);
    CVOKString text;
    EXPECT_TRUE(span.SaveToText(text));
    EXPECT_EQ(FormatText(text), c.text);
    CVOKTimeSpan back(9, 0, 0, 0);
    EXPECT_TRUE(back.LoadFromText(c.text));
    EXPECT_EQ(back.GetSpan(), c.days);
  }
  // Any number reads back identically; the range rule gives the status.
  std::mt19937_64 random(5);
  for (int i = 0; i < 200; ++i) {
    // The first factor lies between -5e8 and about 5e8 and the exponent between -20 and 19, so the
    // sweep covers fractions of a second as well as values far beyond the allowed range.
    double days = std::ldexp(static_cast<double>(random() % 1000000007) - 5e8, static_cast<int>(random() % 40) - 20);
    CVOKTimeSpan span;
    span.SetSpan(days);
    CVOKString text;
    span.SaveToText(text);
    CVOKTimeSpan back;
    ASSERT_TRUE(back.LoadFromText(text));
    EXPECT_EQ(back.GetSpan(), days);
    // A span beyond 3615897 days either way is marked invalid when read, yet its number is kept
    // exactly.
    EXPECT_EQ(back.GetStatus(), std::fabs(days) > 3615897.0 ? VOK_TIME_INVALID : VOK_TIME_VALID);
  }
  CVOKTimeSpan span;
  // The second accepted form has four parts, days, hours, minutes and seconds: 0-1-30-0 is 90
  // minutes and 1-12-0-0 is a day and a half. The refused texts that follow must leave that 1.5 in
  // place.
  EXPECT_TRUE(span.LoadFromText(u"0-1-30-0"));
  EXPECT_EQ(span.GetTotalMinutes(), 90);
  EXPECT_TRUE(span.LoadFromText(u"1-12-0-0"));
  EXPECT_EQ(span.GetSpan(), 1.5);
  EXPECT_FALSE(span.LoadFromText(u"1-2-3"));
  EXPECT_FALSE(span.LoadFromText(u"ZZZZZZZZZZZZZZZZ"));  // sixteen characters that are not hexadecimal
  EXPECT_EQ(span.GetSpan(), 1.5);
}

// Every prefix of well-formed and damaged texts reads as FALSE or as a value;
// nothing crashes and a refused text leaves the value as it was.
TEST(TimeTextTest, ReaderSweep) {
  const char16_t* texts[] = {u"20040307090501",     u"2004-3-7-9-5-1", u"000000000000F83F",     u"0-1-30-0",
                             u"99999999999999999",  u"----------",     u"2004-13-45-99-99-99x", u"FFFFFFFFFFFFFFFF",
                             u"\xE144\xEF56-\x0001"};
  for (const char16_t* full : texts) {
    const std::u16string whole(full);
    // The bound is inclusive, so both the empty text and the whole text are tried.
    for (size_t n = 0; n <= whole.size(); ++n) {
      const CVOKString prefix(CString(whole.substr(0, n).c_str()));
      CVOKTime time(2010, 10, 10, 10, 10, 10);
      const CVOKTime before(time);
      if (!time.LoadFromText(prefix)) {
        EXPECT_EQ(time.GetDate(), before.GetDate());
        EXPECT_EQ(time.GetStatus(), before.GetStatus());
      } else {
        CVOKString out;
        EXPECT_TRUE(time.SaveToText(out));
        // An accepted time may still save as empty text, when it is empty, invalid or before 1982.
        // A span has no such short form: even zero is written as sixteen digits, as checked below.
        EXPECT_TRUE(out.GetLength() == 0 || out.GetLength() == 14);
      }
      CVOKTimeSpan span(3, 0, 0, 0);
      if (!span.LoadFromText(prefix)) {
        EXPECT_EQ(span.GetSpan(), 3.0);
      } else {
        CVOKString out;
        EXPECT_TRUE(span.SaveToText(out));
        EXPECT_EQ(out.GetLength(), 16);
      }
    }
  }
}

}  // namespace
