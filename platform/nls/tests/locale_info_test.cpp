// Locale information: fields of the shipped locales, default IDs resolving to
// the configured default, failures, and numbers answered as numbers.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/nls/locale.h"
#include "platform/nls/tests/nls_test_util.h"
#include "platform/win32/errors.h"

using nlstest::Info;

namespace {

// Checks what the locale calls answer against literal texts, so a change in the shipped records or
// in the lookup shows up as a mismatch. Text checks mostly go through Info, which asks for the
// length and then fills a buffer of exactly that size; the failure and number tests call
// GetLocaleInfoW directly to choose the buffer and size themselves. The default locale and the
// last error are shared state: the tests start from 1033 as the default, and the one that changes
// it does so inside a scope that puts it back.
struct FieldCase {
  LCID locale;
  LCTYPE type;
  const char16_t* expected;
};

TEST(LocaleInfo, FieldsOfTheShippedLocales) {
  const FieldCase cases[] = {
      {1033, LOCALE_SENGLANGUAGE, u"English"},
      {1033, LOCALE_SENGCOUNTRY, u"United States"},
      {1033, LOCALE_IDEFAULTANSICODEPAGE, u"1252"},
      {1033, LOCALE_IDEFAULTCODEPAGE, u"437"},
      {1033, LOCALE_SDECIMAL, u"."},
      {1033, LOCALE_STHOUSAND, u","},
      {1033, LOCALE_SGROUPING, u"3;0"},
      {1033, LOCALE_IDIGITS, u"2"},
      {1033, LOCALE_ILZERO, u"1"},
      {1033, LOCALE_INEGNUMBER, u"1"},
      {1033, LOCALE_SCURRENCY, u"$"},
      {1033, LOCALE_ICURRENCY, u"0"},
      {1033, LOCALE_INEGCURR, u"0"},
      {1033, LOCALE_SSHORTDATE, u"M/d/yyyy"},
      {1033, LOCALE_SLONGDATE, u"dddd, MMMM dd, yyyy"},
      {1033, LOCALE_STIMEFORMAT, u"h:mm:ss tt"},
      {1033, LOCALE_S1159, u"AM"},
      {1033, LOCALE_SMONTHNAME1 + 11, u"December"},
      {1033, LOCALE_SDAYNAME1, u"Monday"},
      {2057, LOCALE_SENGLANGUAGE, u"English"},
      {2057, LOCALE_SENGCOUNTRY, u"United Kingdom"},
      {2057, LOCALE_IDEFAULTANSICODEPAGE, u"1252"},
      {2057, LOCALE_IDEFAULTCODEPAGE, u"850"},
      {2057, LOCALE_SCURRENCY, u"\u00A3"},
      {2057, LOCALE_INEGCURR, u"1"},
      {2057, LOCALE_SSHORTDATE, u"dd/MM/yyyy"},
      {2057, LOCALE_STIMEFORMAT, u"HH:mm:ss"},
      {1031, LOCALE_SENGLANGUAGE, u"German"},
      {1031, LOCALE_SDECIMAL, u","},
      {1031, LOCALE_STHOUSAND, u"."},
      {1031, LOCALE_SMONTHNAME1 + 2, u"M\u00E4rz"},
      {3079, LOCALE_SENGCOUNTRY, u"Austria"},
      {1036, LOCALE_SENGLANGUAGE, u"French"},
  };
  for (const FieldCase& c : cases) {
    // std::hex comes after the locale, so a failure names the locale in decimal and the field in
    // hexadecimal.
    EXPECT_EQ(Info(c.locale, c.type), c.expected) << c.locale << " field 0x" << std::hex << c.type;
  }
}

TEST(LocaleInfo, DefaultIDsResolveToTheConfiguredDefault) {
  EXPECT_EQ(GetUserDefaultLCID(), 1033u);
  for (LCID id : {LOCALE_NEUTRAL, LOCALE_USER_DEFAULT, LOCALE_SYSTEM_DEFAULT}) {
    EXPECT_EQ(Info(id, LOCALE_SENGCOUNTRY), u"United States");
  }
  {
    // The braces end this scope before the check that follows them, so the destructor has already
    // restored 1033 when that check expects United States again.
    nlstest::ScopedDefaultLocale scope(2057);
    EXPECT_EQ(GetSystemDefaultLCID(), 2057u);
    EXPECT_EQ(Info(0, LOCALE_SENGCOUNTRY), u"United Kingdom");
    EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_SCURRENCY), u"\u00A3");
  }
  EXPECT_EQ(Info(0, LOCALE_SENGCOUNTRY), u"United States");
  // A locale without a record is refused and the default stays.
  EXPECT_EQ(SetDefaultLocaleID(9999), 0u);
  EXPECT_EQ(GetUserDefaultLCID(), 1033u);
}

TEST(LocaleInfo, Failures) {
  WCHAR buffer[64];
  // Cleared first so that a code left by an earlier call cannot satisfy the check.
  SetLastError(0);
  EXPECT_EQ(GetLocaleInfoW(9999, LOCALE_SENGLANGUAGE, buffer, 64), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(IsValidLocale(9999, 0));
  EXPECT_TRUE(IsValidLocale(2057, 0));

  // A known locale with an unknown field gets ERROR_INVALID_FLAGS, where an unknown locale gets
  // ERROR_INVALID_PARAMETER.
  EXPECT_EQ(GetLocaleInfoW(1033, 0x7777, buffer, 64), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);

  // "English" needs 8 characters with the terminator.
  EXPECT_EQ(GetLocaleInfoW(1033, LOCALE_SENGLANGUAGE, nullptr, 0), 8);
  // Seven characters hold the letters but not the terminator, so eight is the smallest size
  // accepted.
  EXPECT_EQ(GetLocaleInfoW(1033, LOCALE_SENGLANGUAGE, buffer, 7), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(GetLocaleInfoW(1033, LOCALE_SENGLANGUAGE, buffer, 8), 8);
  EXPECT_EQ(std::u16string(buffer), u"English");
  // A null buffer asks for the length only together with size 0; with any other size it is a bad
  // parameter.
  EXPECT_EQ(GetLocaleInfoW(1033, LOCALE_SENGLANGUAGE, nullptr, 8), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(LocaleInfo, NumbersAsNumbers) {
  DWORD value = 0;
  // The number is stored as a binary DWORD, but the size still counts characters: four bytes fill
  // two WCHARs, hence 2 both as size and as result.
  EXPECT_EQ(
      GetLocaleInfoW(1033, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER, reinterpret_cast<LPWSTR>(&value), 2), 2);
  EXPECT_EQ(value, 1252u);
  EXPECT_EQ(GetLocaleInfoW(2057, LOCALE_INEGCURR | LOCALE_RETURN_NUMBER, reinterpret_cast<LPWSTR>(&value), 2), 2);
  // The variable held 1252 before this call, so reading 1 shows that the call wrote it.
  EXPECT_EQ(value, 1u);
  // Text fields have no number form.
  EXPECT_EQ(GetLocaleInfoW(1033, LOCALE_SENGLANGUAGE | LOCALE_RETURN_NUMBER, reinterpret_cast<LPWSTR>(&value), 2), 0);
  // LOCALE_NOUSEROVERRIDE is accepted.
  EXPECT_EQ(Info(1033, LOCALE_SDECIMAL | LOCALE_NOUSEROVERRIDE), u".");
}

}  // namespace
