// Internal: the locale records behind the national-language calls.
#pragma once

#include <string>
#include <vector>

#include "platform/nls/locale.h"

namespace nls {

// Number or currency settings of a locale, parsed from its fields.
struct NumberSettings {
  UINT digits = 2;
  UINT leadingZero = 1;
  std::vector<UINT> groups{3};  // sizes from the decimal point leftwards
  bool repeatLastGroup = true;  // the last size repeats ("3;0")
  std::u16string decimalSep = u".";
  std::u16string thousandSep = u",";
  UINT negativeOrder = 1;
  UINT positiveOrder = 0;  // currency only
  std::u16string symbol;   // currency only
};

struct LocaleData {
  LCID lcid = 0;
  std::vector<std::pair<LCTYPE, std::u16string>> fields;  // sorted by type
  NumberSettings number;
  NumberSettings currency;
  std::u16string negativeSign = u"-";
  std::u16string monthNames[12];
  std::u16string abbrevMonthNames[12];
  std::u16string dayNames[7];  // Monday first, as LOCALE_SDAYNAME1..7
  std::u16string abbrevDayNames[7];
  std::u16string am, pm, era;
  std::u16string shortDate, longDate, yearMonth, timeFormat;

  // The text of a field; null for a field the record lacks.
  const std::u16string* Field(LCTYPE type) const;
};

// LCID 0 and the two default IDs become the process default.
LCID ResolveLocaleID(LCID locale);
// The record of a locale (defaults resolved); null when unknown.
const LocaleData* FindLocale(LCID locale);
// Every record, in table order.
const std::vector<LocaleData>& AllLocales();

// Parses a grouping text ("3;0", "3;2;0", "3") into the settings.
void ParseGrouping(const std::u16string& text, NumberSettings& settings);

// Copies a result into the caller's buffer by the Win32 contract: the count
// with the terminator; with a size of 0 only the count; 0 and the last error
// ERROR_INSUFFICIENT_BUFFER when it does not fit.
int CopyResult(const std::u16string& text, LPWSTR out, int outSize);

}  // namespace nls
