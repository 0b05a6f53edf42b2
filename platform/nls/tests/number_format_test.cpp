// Number and currency formats: locale defaults, fields of a given record,
// refused input, every negative order, and whole numbers as their decimal text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/nls/locale.h"
#include "platform/nls/tests/nls_test_util.h"
#include "platform/win32/errors.h"

using nlstest::Currency;
using nlstest::Number;

namespace {

// Feeds decimal text to the number and currency formatters and compares the result with literal
// texts, first with the locale's own settings and then with a record that replaces them. Number
// and Currency turn a refusal into "<fail>"; the tests that check error codes or buffer sizes call
// the functions directly. The last test has no literal texts: it takes GetNumberFormatW as the
// reference for FormatIntegerNumberW, so it depends on the behaviour the earlier tests pin down.
struct Case {
  LCID locale;
  const char16_t* value;
  const char16_t* expected;
};

TEST(NumberFormat, LocaleDefaults) {
  // The input uses a point for the decimals whatever the locale prints, so 1234567.891 under 1031
  // comes out as 1.234.567,89. Extra decimals are rounded, not cut: -0.125 with two decimals gives
  // -0.13.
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
  // The records hold pointers to writable text, which a string literal does not convert to. These
  // arrays must outlive each record that points at them.
  WCHAR dot[] = u".";
  WCHAR comma[] = u",";
  WCHAR space[] = u" ";
  struct RecordCase {
    // The fields stand in this order: number of decimals, leading zero, grouping, decimal
    // separator, thousands separator, negative order.
    NUMBERFMTW format;
    const char16_t* value;
    const char16_t* expected;
  };
  // Grouping 3 repeats groups of three and 0 makes none, while 32 takes three digits once and then
  // pairs, so 123456789 becomes 12,34,56,789. With leading zero off, 0.25 loses its 0 and prints
  // as .250.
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
    // By itself 1031 prints a comma before the decimals, so getting the same text here shows that
    // the record has replaced the locale's settings.
    EXPECT_EQ(Number(1031, c.value, &c.format), c.expected) << Utf8(c.value);
  }
}

TEST(NumberFormat, RefusedInput) {
  WCHAR dot[] = u".";
  WCHAR comma[] = u",";
  WCHAR buffer[64];
  // The accepted form is an optional minus, digits and at most one point. Spaces, a plus sign, an
  // exponent, a trailing minus and ready-made grouping are refused, as is a text without a digit.
  for (LPCWSTR bad : {u"", u"-", u"1.2.3", u" 12", u"+12", u"1e5", u"12-", u"1,234"}) {
    SetLastError(0);
    EXPECT_EQ(GetNumberFormatW(1033, 0, bad, nullptr, buffer, 64), 0) << Utf8(bad);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  EXPECT_EQ(GetNumberFormatW(1033, 0, nullptr, nullptr, buffer, 64), 0);
  EXPECT_EQ(GetNumberFormatW(9999, 0, u"1", nullptr, buffer, 64), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  NUMBERFMTW format{2, 1, 3, dot, comma, 1};
  // A flag about the locale's settings cannot be combined with a record; the same flag with a null
  // record is accepted below.
  EXPECT_EQ(GetNumberFormatW(1033, LOCALE_NOUSEROVERRIDE, u"1", &format, buffer, 64), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
  EXPECT_GT(GetNumberFormatW(1033, LOCALE_NOUSEROVERRIDE, u"1", nullptr, buffer, 64), 0);
  format.NegativeOrder = 5;
  EXPECT_EQ(GetNumberFormatW(1033, 0, u"1", &format, buffer, 64), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // Put back to a valid order so that the null separator is the only reason left for the next
  // refusal.
  format.NegativeOrder = 1;
  format.lpDecimalSep = nullptr;
  EXPECT_EQ(GetNumberFormatW(1033, 0, u"1", &format, buffer, 64), 0);

  // "1,234.00" needs 9 characters.
  EXPECT_EQ(GetNumberFormatW(1033, 0, u"1234", nullptr, nullptr, 0), 9);
  // Eight characters hold the text without its terminator, one short of the length just reported.
  EXPECT_EQ(GetNumberFormatW(1033, 0, u"1234", nullptr, buffer, 8), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST(CurrencyFormat, LocaleDefaults) {
  // Positive and negative amounts follow separate orders: 1033 puts a negative amount in
  // parentheses, while 3079 writes the minus, the symbol and a space before the digits.
  const Case cases[] = {
      {1033, u"1234.5", u"$1,234.50"},       {1033, u"-1234.5", u"($1,234.50)"},
      {1033, u"12.05", u"$12.05"},           {2057, u"1234.5", u"\u00A31,234.50"},
      {2057, u"-1.25", u"-\u00A31.25"},      {1031, u"-1234.5", u"-1.234,50 \u20AC"},
      {1031, u"1234.5", u"1.234,50 \u20AC"}, {3079, u"-1.5", u"-\u20AC 1,50"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Currency(c.locale, c.value), c.expected) << c.locale << " " << Utf8(c.value);
  }
}

TEST(CurrencyFormat, AllOrders) {
  WCHAR dot[] = u".";
  WCHAR comma[] = u",";
  WCHAR symbol[] = u"$";
  // The index is the positive order, so the sequence of these texts is part of the check.
  const char16_t* positive[] = {u"$1.1", u"1.1$", u"$ 1.1", u"1.1 $"};
  for (UINT order = 0; order < 4; ++order) {
    // The last two numbers are the negative order, held at 0 here, and the positive order under
    // test; the loop for negative amounts swaps their roles.
    CURRENCYFMTW f{1, 1, 3, dot, comma, 0, order, symbol};
    EXPECT_EQ(Currency(0, u"1.1", &f), positive[order]) << order;
  }
  // Indexed by the negative order: entry 5 is -1.1$ and entry 14 is ($ 1.1).
  const char16_t* negative[] = {u"($1.1)", u"-$1.1",  u"$-1.1",   u"$1.1-",  u"(1.1$)", u"-1.1$",
                                u"1.1-$",  u"1.1$-",  u"-1.1 $",  u"-$ 1.1", u"1.1 $-", u"$ 1.1-",
                                u"$ -1.1", u"1.1- $", u"($ 1.1)", u"(1.1 $)"};
  for (UINT order = 0; order < 16; ++order) {
    CURRENCYFMTW f{1, 1, 3, dot, comma, order, 0, symbol};
    EXPECT_EQ(Currency(0, u"-1.1", &f), negative[order]) << order;
  }
  // 16 is one past the last order, so the length query already fails and Currency answers
  // "<fail>".
  CURRENCYFMTW bad{1, 1, 3, dot, comma, 16, 0, symbol};
  EXPECT_EQ(Currency(0, u"-1.1", &bad), u"<fail>");
}

}  // namespace

namespace {

// The whole-number formatter must give GetNumberFormatW's text, count and
// errors for the value's decimal text, under every locale and record kind.
TEST(NumberFormat, WholeNumbersFormatAsTheirDecimalText) {
  // The values sit at the edges: 999 and 1000 around the first separator, then the 32-bit and
  // 64-bit limits. The smallest 64-bit value is written as a subtraction because its digits
  // without the sign do not fit a LONGLONG.
  const LONGLONG values[] = {0,
                             1,
                             -1,
                             7,
                             999,
                             1000,
                             -1000,
                             12345,
                             1234567,
                             -1234567,
                             2147483647,
                             -2147483648LL,
                             9223372036854775807LL,
                             -9223372036854775807LL - 1};
  std::vector<NUMBERFMTW> records;
  char16_t dot[] = u".";
  char16_t comma[] = u",";
  char16_t none[] = u"";
  char16_t wide[] = u" thousand ";
  // Four groupings, five negative orders and two leading-zero settings make 40 combinations, each
  // with two records: one without decimals, one with two decimals and a thousands separator of ten
  // characters.
  for (UINT grouping : {0u, 3u, 4u, 32u}) {
    for (UINT negativeOrder = 0; negativeOrder <= 4; ++negativeOrder) {
      for (UINT leadingZero : {0u, 1u}) {
        records.push_back(NUMBERFMTW{0, leadingZero, grouping, dot, comma, negativeOrder});
        records.push_back(NUMBERFMTW{2, leadingZero, grouping, comma, wide, negativeOrder});
      }
    }
  }
  records.push_back(NUMBERFMTW{0, 1, 3, dot, none, 1});
  records.push_back(NUMBERFMTW{10, 1, 3, dot, comma, 1});  // refused: too many decimals
  records.push_back(NUMBERFMTW{0, 1, 3, dot, comma, 5});   // refused: no such negative order
  const LCID locales[] = {1033, 2057, 1031, 3079, 1036, 0, 4242};
  for (const LONGLONG value : values) {
    const std::string digits = std::to_string(value);
    // std::to_string gives only ASCII digits and perhaps a minus, so widening character by
    // character yields the right UTF-16 text.
    const std::u16string text(digits.begin(), digits.end());
    auto check = [&](LCID locale, const NUMBERFMTW* record) {
      // Zero filling leaves a terminated text to compare even if a call is refused before writing.
      // 256 is ample: 19 digits under grouping 32 take 8 separators of 10 characters, and with two
      // decimals, sign and terminator that stays near 105.
      WCHAR expected[256] = {};
      WCHAR actual[256] = {};
      SetLastError(0);
      const int expectedCount = GetNumberFormatW(locale, 0, text.c_str(), record, expected, 256);
      // Saved at once, because the error is cleared again before the second formatter runs.
      const DWORD expectedError = GetLastError();
      SetLastError(0);
      const int actualCount = FormatIntegerNumberW(locale, value, record, actual, 256);
      EXPECT_EQ(actualCount, expectedCount) << digits << " locale " << locale;
      EXPECT_EQ(std::u16string(actual), std::u16string(expected)) << digits << " locale " << locale;
      EXPECT_EQ(GetLastError(), expectedError) << digits;
      // The length queries must agree too, including the 0 for a refused record.
      EXPECT_EQ(FormatIntegerNumberW(locale, value, record, nullptr, 0),
                GetNumberFormatW(locale, 0, text.c_str(), record, nullptr, 0));
    };
    for (const LCID locale : locales) check(locale, nullptr);
    // A given record replaces the locale's settings, so the records run under one locale only.
    for (const NUMBERFMTW& record : records) check(1033, &record);
  }
  // A buffer too small is refused as GetNumberFormatW refuses it.
  WCHAR small[3];
  SetLastError(0);
  EXPECT_EQ(FormatIntegerNumberW(1033, 1234, nullptr, small, 3), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

}  // namespace
