#include <gtest/gtest.h>

#include "platform/nls/locale.h"
#include "platform/nls/tests/nls_test_util.h"
#include "platform/win32/errors.h"

using nlstest::Currency;
using nlstest::Number;

namespace {

struct Case {
  LCID locale;
  const char16_t* value;
  const char16_t* expected;
};

TEST(NumberFormat, LocaleDefaults) {
  const Case cases[] = {
      {1033, u"0", u"0.00"},
      {1033, u"1234567.891", u"1,234,567.89"},
      {1033, u"999.995", u"1,000.00"},  // rounds half away from zero, carrying
      {1033, u"-1234.5", u"-1,234.50"},
      {1033, u"-0.001", u"0.00"},  // rounds to zero: no sign
      {1033, u".5", u"0.50"},
      {1033, u"000123", u"123.00"},
      {1033, u"-2147483648", u"-2,147,483,648.00"},
      {2057, u"1234567", u"1,234,567.00"},
      {2057, u"-0.125", u"-0.13"},
      {1031, u"1234567.891", u"1.234.567,89"},
      {1036, u"-1234.5", u"-1\u00A0234,50"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Number(c.locale, c.value), c.expected) << c.locale << " " << Utf8(c.value);
  }
}

TEST(NumberFormat, RecordFields) {
  WCHAR dot[] = u".";
  WCHAR comma[] = u",";
  WCHAR space[] = u" ";
  struct RecordCase {
    NUMBERFMTW format;
    const char16_t* value;
    const char16_t* expected;
  };
  const RecordCase cases[] = {
      {{0, 1, 3, dot, comma, 1}, u"1234.5", u"1,235"},
      {{0, 1, 3, dot, comma, 1}, u"0.4", u"0"},
      {{3, 0, 3, dot, comma, 1}, u"0.25", u".250"},
      {{3, 1, 0, dot, comma, 1}, u"1234567", u"1234567.000"},
      {{0, 1, 32, dot, comma, 1}, u"123456789", u"12,34,56,789"},
      {{2, 1, 3, comma, space, 1}, u"-1234.5", u"-1 234,50"},
      // The five negative orders.
      {{1, 1, 3, dot, comma, 0}, u"-1.25", u"(1.3)"},
      {{1, 1, 3, dot, comma, 1}, u"-1.25", u"-1.3"},
      {{1, 1, 3, dot, comma, 2}, u"-1.25", u"- 1.3"},
      {{1, 1, 3, dot, comma, 3}, u"-1.25", u"1.3-"},
      {{1, 1, 3, dot, comma, 4}, u"-1.25", u"1.3 -"},
  };
  for (const RecordCase& c : cases) {
    // The locale does not matter when a record is given.
    EXPECT_EQ(Number(0, c.value, &c.format), c.expected) << Utf8(c.value);
    EXPECT_EQ(Number(1031, c.value, &c.format), c.expected) << Utf8(c.value);
  }
}

TEST(NumberFormat, RefusedInput) {
  WCHAR dot[] = u".";
  WCHAR comma[] = u",";
  WCHAR buffer[64];
  for (LPCWSTR bad : {u"", u"-", u"1.2.3", u" 12", u"+12", u"1e5", u"12-", u"1,234"}) {
    SetLastError(0);
    EXPECT_EQ(GetNumberFormatW(1033, 0, bad, nullptr, buffer, 64), 0) << Utf8(bad);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  EXPECT_EQ(GetNumberFormatW(1033, 0, nullptr, nullptr, buffer, 64), 0);
  EXPECT_EQ(GetNumberFormatW(9999, 0, u"1", nullptr, buffer, 64), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  NUMBERFMTW format{2, 1, 3, dot, comma, 1};
  EXPECT_EQ(GetNumberFormatW(1033, LOCALE_NOUSEROVERRIDE, u"1", &format, buffer, 64), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
  EXPECT_GT(GetNumberFormatW(1033, LOCALE_NOUSEROVERRIDE, u"1", nullptr, buffer, 64), 0);
  format.NegativeOrder = 5;
  EXPECT_EQ(GetNumberFormatW(1033, 0, u"1", &format, buffer, 64), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  format.NegativeOrder = 1;
  format.lpDecimalSep = nullptr;
  EXPECT_EQ(GetNumberFormatW(1033, 0, u"1", &format, buffer, 64), 0);

  // "1,234.00" needs 9 characters.
  EXPECT_EQ(GetNumberFormatW(1033, 0, u"1234", nullptr, nullptr, 0), 9);
  EXPECT_EQ(GetNumberFormatW(1033, 0, u"1234", nullptr, buffer, 8), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST(CurrencyFormat, LocaleDefaults) {
  const Case cases[] = {
      {1033, u"1234.5", u"$1,234.50"},
      {1033, u"-1234.5", u"($1,234.50)"},
      {1033, u"12.05", u"$12.05"},
      {2057, u"1234.5", u"\u00A31,234.50"},
      {2057, u"-1.25", u"-\u00A31.25"},
      {1031, u"-1234.5", u"-1.234,50 \u20AC"},
      {1031, u"1234.5", u"1.234,50 \u20AC"},
      {3079, u"-1.5", u"-\u20AC 1,50"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Currency(c.locale, c.value), c.expected) << c.locale << " " << Utf8(c.value);
  }
}

TEST(CurrencyFormat, AllOrders) {
  WCHAR dot[] = u".";
  WCHAR comma[] = u",";
  WCHAR symbol[] = u"$";
  const char16_t* positive[] = {u"$1.1", u"1.1$", u"$ 1.1", u"1.1 $"};
  for (UINT order = 0; order < 4; ++order) {
    CURRENCYFMTW f{1, 1, 3, dot, comma, 0, order, symbol};
    EXPECT_EQ(Currency(0, u"1.1", &f), positive[order]) << order;
  }
  const char16_t* negative[] = {u"($1.1)", u"-$1.1",  u"$-1.1",  u"$1.1-",  u"(1.1$)",  u"-1.1$",
                                u"1.1-$",  u"1.1$-",  u"-1.1 $", u"-$ 1.1", u"1.1 $-",  u"$ 1.1-",
                                u"$ -1.1", u"1.1- $", u"($ 1.1)", u"(1.1 $)"};
  for (UINT order = 0; order < 16; ++order) {
    CURRENCYFMTW f{1, 1, 3, dot, comma, order, 0, symbol};
    EXPECT_EQ(Currency(0, u"-1.1", &f), negative[order]) << order;
  }
  CURRENCYFMTW bad{1, 1, 3, dot, comma, 16, 0, symbol};
  EXPECT_EQ(Currency(0, u"-1.1", &bad), u"<fail>");
}

}  // namespace
