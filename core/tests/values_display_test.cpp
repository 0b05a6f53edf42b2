// Display texts of the scalar wrappers in the application's locale: numbers
// with the resources' format and its negative order, locale defaults without
// one, integer format names, sizes, versions, currency, and locale texts that
// fail leaving the string as it was.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "core/numbers.h"
#include "core/seams.h"
#include "testsupport/fake_application.h"
#include "core/values.h"

namespace {

std::string Utf8(const CVOKString& s) {
  std::string r;
  for (char16_t c : s.GetCString().str()) {
    if (c < 0x80) {
      r += static_cast<char>(c);
    } else {
      r += "\\u" + std::to_string(static_cast<unsigned>(c));
    }
  }
  return r;
}

// The text of a display, or "<FALSE>" when it answers FALSE.
std::u16string Show(const CVOKObject& value, const char16_t* format = u"") {
  CVOKString out;
  if (!value.GetDisplayText(out, CString(format))) return u"<FALSE>";
  return out.GetCString().str();
}

// The resources as the application builds them for a locale: the locale's
// own number fields, with the currency digit count taken from the number
// format.
void UseResourcesOf(CFakeApplication& app, LCID locale) {
  app.SetLocaleID(locale);
  if (locale == 2057) {
    app.SetNumberFormat(2, 1, 3, u".", u",", 1);
    app.SetCurrencyFormat(2, 1, 3, u".", u",", 1, 0, u"\u00A3");
  } else {
    app.SetNumberFormat(2, 1, 3, u".", u",", 1);
    app.SetCurrencyFormat(2, 1, 3, u".", u",", 0, 0, u"$");
  }
}

class DisplayTest : public ::testing::Test {
 protected:
  CFakeApplication app;
  CVOKScopedApplication scope{&app};
};

struct Case {
  LCID locale;
  const CVOKObject* value;
  const char16_t* format;
  const char16_t* expected;
};

TEST_F(DisplayTest, NumbersWithTheResourcesFormat) {
  const mDWORD million(1234567);
  const mUINT big(3000000000u);  // shown as a signed number
  const mINT minusFive(-5);
  const mINT five(5);
  const mBYTE byte(255);
  const mULONG ulong(1000);
  const mLCID lcid(2057);
  const mFLOAT quarter(1.25f);
  const mFLOAT negative(-1234.5f);
  const mFLOAT rounding(2.675f);
  const mFLOAT small(0.004f);
  const Case cases[] = {
      {1033, &million, u"", u"1,234,567"},
      {1033, &big, u"", u"-1,294,967,296"},
      {1033, &minusFive, u"", u"<FALSE>"},
      {1033, &five, u"", u"5"},
      {1033, &byte, u"", u"255"},
      {1033, &ulong, u"", u"1,000"},
      {1033, &lcid, u"", u"2,057"},
      {1033, &quarter, u"", u"1.25"},
      {1033, &quarter, u"Decimals1", u"1.3"},
      {1033, &quarter, u"decimals0", u"1"},
      {1033, &quarter, u"NoDecimals", u"1"},
      {1033, &quarter, u"Decimals3", u"<FALSE>"},
      {1033, &negative, u"Decimals2", u"-1,234.50"},
      {1033, &rounding, u"", u"2.68"},
      {1033, &small, u"Decimals2", u"0.00"},
      {2057, &million, u"", u"1,234,567"},
      {2057, &big, u"", u"-1,294,967,296"},
      {2057, &negative, u"", u"-1,234.50"},
      {2057, &quarter, u"Decimals1", u"1.3"},
  };
  for (const Case& c : cases) {
    UseResourcesOf(app, c.locale);
    EXPECT_EQ(Show(*c.value, c.format), c.expected)
        << c.locale << " " << c.value->GetRuntimeClass()->m_lpszClassName << " " << Utf8(CString(c.format));
  }
}

TEST_F(DisplayTest, NegativeOrderOfTheResourcesFormat) {
  const mUINT big(3000000000u);
  const char16_t* expected[] = {u"(1,294,967,296)", u"-1,294,967,296", u"- 1,294,967,296", u"1,294,967,296-",
                                u"1,294,967,296 -"};
  for (UINT order = 0; order < 5; ++order) {
    app.SetNumberFormat(2, 1, 3, u".", u",", order);
    EXPECT_EQ(Show(big), expected[order]) << order;
  }
  // Groups of three then two, and other separators.
  app.SetNumberFormat(2, 1, 32, u",", u".", 1);
  EXPECT_EQ(Show(mDWORD(123456789)), u"12.34.56.789");
}

TEST_F(DisplayTest, LocaleDefaultsWithoutAResourcesFormat) {
  // Without a number format the locale's own decimals apply.
  app.ClearNumberFormat();
  app.SetLocaleID(1033);
  EXPECT_EQ(Show(mDWORD(255)), u"255.00");
  EXPECT_EQ(Show(mFLOAT(1.25f), u"Decimals0"), u"1.25");
  app.SetLocaleID(2057);
  EXPECT_EQ(Show(mDWORD(1234567)), u"1,234,567.00");
  app.SetLocaleID(1031);
  EXPECT_EQ(Show(mDWORD(1234567)), u"1.234.567,00");
  // 0 is the user's default locale.
  app.SetLocaleID(0);
  EXPECT_EQ(Show(mDWORD(1234567)), u"1,234,567.00");
}

TEST_F(DisplayTest, IntegerFormatNames) {
  const mDWORD value(255);
  EXPECT_EQ(Show(value, u"Hex"), u"FF");
  EXPECT_EQ(Show(value, u"hex"), u"FF");
  EXPECT_EQ(Show(value, u"EnglishDecimal"), u"255");
  EXPECT_EQ(Show(value, u"Decimal"), u"<FALSE>");
  EXPECT_EQ(Show(mDWORD(0), u"Hex"), u"0");
  EXPECT_EQ(Show(mDWORDID(4294967295u), u"EnglishDecimal"), u"4294967295");
  EXPECT_EQ(Show(mLCID(2057), u"Hex"), u"809");
  // Only the empty name for the other integers.
  EXPECT_EQ(Show(mUINT(1), u"Hex"), u"<FALSE>");
  EXPECT_EQ(Show(mINT(1), u"EnglishDecimal"), u"<FALSE>");
  // No display text at all.
  EXPECT_EQ(Show(mDWORD64(1)), u"<FALSE>");
  EXPECT_EQ(Show(mDOUBLE(1.0)), u"<FALSE>");
  EXPECT_EQ(Show(mHRESULT(1)), u"<FALSE>");
}

TEST_F(DisplayTest, Sizes) {
  const ULONGLONG MB = 1048576;
  struct SizeCase {
    ULONGLONG bytes;
    const char16_t* format;
    const char16_t* expected;
  } cases[] = {
      {1536, u"", u"1"},
      {1536, u"SizeKB", u"1"},
      {1023, u"sizekb", u"0"},
      {5000ull * MB, u"SizeKB", u"5,120,000"},
      {4ull << 40, u"SizeKB", u"0"},  // 4 TB wraps
      {3 * MB, u"SizeMB", u"3"},
      {3 * MB + MB / 2, u"SizeMB", u"3.5"},
      {3 * MB + MB / 10, u"SizeMB", u"3.10"},  // single precision: two decimals
      {3 * MB + MB / 2, u"SizeMBNoDecimals", u"4"},
      {3 * MB + MB / 4, u"SizeMB1Decimal", u"3.3"},
      {3 * MB + MB / 4, u"SizeMB2Decimals", u"3.25"},
      {3 * MB + MB / 4, u"SizeMB3Decimals", u"3.25"},
      {1536 * MB, u"SizeMB", u"1,536"},
      {1, u"SizeGB", u"<FALSE>"},
  };
  for (LCID locale : {1033u, 2057u}) {
    UseResourcesOf(app, locale);
    for (const SizeCase& c : cases) {
      EXPECT_EQ(Show(mSIZE(c.bytes), c.format), c.expected)
          << locale << " " << c.bytes << " " << Utf8(CString(c.format));
    }
    // With the locale's own decimals.
    app.ClearNumberFormat();
    EXPECT_EQ(Show(mSIZE(1536)), u"1.00");
    EXPECT_EQ(Show(mSIZE(3 * MB), u"SizeMB"), u"3.00");
  }
  app.SetLocaleID(1031);
  EXPECT_EQ(Show(mSIZE(5000ull * MB), u"SizeKB"), u"5.120.000,00");
}

TEST_F(DisplayTest, Versions) {
  const mVERSION version(6, 0, 2900, 5512);
  EXPECT_EQ(Show(version, u"English"), u"6.0.2900.5512");
  EXPECT_EQ(Show(version, u"english"), u"6.0.2900.5512");
  EXPECT_EQ(Show(version, u"Version1"), u"6");
  EXPECT_EQ(Show(version, u"Version2"), u"0");
  EXPECT_EQ(Show(version, u"Version3"), u"2900");
  EXPECT_EQ(Show(version, u"VERSION4"), u"5512");
  EXPECT_EQ(Show(version, u"Version5"), u"<FALSE>");
  // The default display is resource text 15000440 expanded against the
  // version.
  EXPECT_EQ(Show(version), u"<FALSE>");
  app.SetText(CFakeApplication::kVersionDisplay,
              u"Version <%LookupBase!Version1%>.<%LookupBase!Version2%> "
              u"(build <%LookupBase!Version3%>)");
  EXPECT_EQ(Show(version), u"Version 6.0 (build 2900)");
}

TEST_F(DisplayTest, Currency) {
  struct CurrencyCase {
    LCID locale;
    FLOAT amount;
    const char16_t* symbol;
    const char16_t* expected;
  } cases[] = {
      {1033, 12.05f, u"", u"$12.05"},  // never 12.5
      {1033, -1.25f, u"", u"($1.25)"},     {1033, 1234567.0f, u"", u"$1,234,567.00"},
      {1033, 0.005f, u"", u"$0.01"},       {1033, 12.05f, u"\u20AC", u"\u20AC12.05"},
      {2057, 12.05f, u"", u"\u00A312.05"}, {2057, -1.25f, u"", u"-\u00A31.25"},
      {2057, -1.25f, u"US$", u"-US$1.25"}, {2057, 0.0f, u"", u"\u00A30.00"},
  };
  for (const CurrencyCase& c : cases) {
    UseResourcesOf(app, c.locale);
    EXPECT_EQ(Show(mCURRENCY(c.amount, CVOKString(c.symbol))), c.expected) << c.locale << " " << c.amount;
  }
  // Only the empty format name; the string is cleared also on failure.
  CVOKString out(u"old");
  EXPECT_FALSE(mCURRENCY(1.0f).GetDisplayText(out, CString(u"Decimals2")));
  EXPECT_TRUE(out.IsEmpty());
  app.ClearCurrencyFormat();
  out = u"old";
  EXPECT_FALSE(mCURRENCY(1.0f).GetDisplayText(out, CString()));
  EXPECT_TRUE(out.IsEmpty());
}

TEST_F(DisplayTest, BoolAnswersTrueAndWritesNothing) {
  CVOKString out(u"kept");
  EXPECT_TRUE(mBOOL(TRUE).GetDisplayText(out, CString(u"anything")));
  EXPECT_TRUE(mBOOL(FALSE).GetDisplayText(out, CString()));
  EXPECT_EQ(out.GetCString().str(), u"kept");
}

TEST(DisplayWithoutResources, LocaleTextsFailAndLeaveTheString) {
  CVOKString out(u"kept");
  EXPECT_FALSE(mDWORD(5).GetDisplayText(out, CString()));
  EXPECT_FALSE(mFLOAT(1.5f).GetDisplayText(out, CString()));
  EXPECT_FALSE(mSIZE(2048).GetDisplayText(out, CString(u"SizeKB")));
  EXPECT_FALSE(mVERSION(1, 2, 3, 4).GetDisplayText(out, CString()));
  EXPECT_EQ(out.GetCString().str(), u"kept");
  EXPECT_FALSE(FormatIntegerLocale(5, out));
  // Plain digits need no resources.
  EXPECT_TRUE(mDWORD(255).GetDisplayText(out, CString(u"Hex")));
  EXPECT_EQ(out.GetCString().str(), u"FF");
  // An application whose resources are not loaded counts as none.
  CFakeApplication app;
  app.SetHasResources(FALSE);
  CVOKScopedApplication scope(&app);
  EXPECT_FALSE(mDWORD(5).GetDisplayText(out, CString()));
}

TEST_F(DisplayTest, FormatNumberForLocaleTakesTheDecimalsOnlyWithAFormat) {
  CVOKString out;
  app.SetNumberFormat(2, 1, 3, u".", u",", 1);
  EXPECT_TRUE(FormatNumberForLocale(CVOKString(u"-1234.567890"), out, 1));
  EXPECT_EQ(out.GetCString().str(), u"-1,234.6");
  app.SetNumberFormat(2, 0, 3, u".", u",", 1);
  EXPECT_TRUE(FormatNumberForLocale(CVOKString(u"0.250000"), out, 2));
  EXPECT_EQ(out.GetCString().str(), u".25");
  app.ClearNumberFormat();
  app.SetLocaleID(2057);
  EXPECT_TRUE(FormatNumberForLocale(CVOKString(u"-1234.567890"), out, 0));
  EXPECT_EQ(out.GetCString().str(), u"-1,234.57");
  // Automatic decimals count the fraction of the magnitude, so a negative
  // amount keeps its decimals.
  app.SetNumberFormat(2, 1, 3, u".", u",", 1);
  EXPECT_TRUE(mFLOAT(-1.5f).FormatDecimals(out, -1));
  EXPECT_EQ(out.GetCString().str(), u"-1.5");
  EXPECT_TRUE(mFLOAT(1.5f).FormatDecimals(out, -1));
  EXPECT_EQ(out.GetCString().str(), u"1.5");
  EXPECT_TRUE(mFLOAT(-7.0f).FormatDecimals(out, -1));
  EXPECT_EQ(out.GetCString().str(), u"-7");
  EXPECT_TRUE(mFLOAT(1.5f).FormatDecimals(out, 5));  // at most two
  EXPECT_EQ(out.GetCString().str(), u"1.50");
  // A text the locale call refuses.
  out = u"kept";
  EXPECT_FALSE(FormatNumberForLocale(CVOKString(u"nan"), out, 0));
  EXPECT_EQ(out.GetCString().str(), u"kept");
  EXPECT_FALSE(mFLOAT(std::numeric_limits<float>::infinity()).GetDisplayText(out, CString()));
}

}  // namespace
