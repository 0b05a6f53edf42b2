// National-language support: locale records, number, currency, date and time
// formatting, and locale collation.
//
// The locale records are a fixed table of the languages the system ships.
// LCID 0, LOCALE_USER_DEFAULT and LOCALE_SYSTEM_DEFAULT resolve to one
// process-wide default (1033 unless set with SetDefaultLocaleID), so results
// never depend on the host's environment. Collation goes through ICU, per
// call; the process locale (setlocale) is never touched.
//
// The calls follow the Win32 contract: they answer the number of characters
// written including the terminator, or with a buffer size of 0 the number
// needed; 0 on failure with the reason in GetLastError
// (ERROR_INVALID_PARAMETER, ERROR_INSUFFICIENT_BUFFER, ERROR_INVALID_FLAGS).
#pragma once

#include <vector>

#include "platform/afx/cstring.h"
#include "platform/win32/systime.h"
#include "platform/win32/types.h"

using LCTYPE = DWORD;

// Locale IDs resolved to the process default.
constexpr LCID LOCALE_NEUTRAL = 0x0000;
constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;

// Flags shared by the calls.
constexpr DWORD LOCALE_NOUSEROVERRIDE = 0x80000000u;
constexpr DWORD LOCALE_USE_CP_ACP = 0x40000000u;
constexpr DWORD LOCALE_RETURN_NUMBER = 0x20000000u;

// Locale information fields.
constexpr LCTYPE LOCALE_ILANGUAGE = 0x0001;
constexpr LCTYPE LOCALE_SLANGUAGE = 0x0002;
constexpr LCTYPE LOCALE_SABBREVLANGNAME = 0x0003;
constexpr LCTYPE LOCALE_SNATIVELANGNAME = 0x0004;
constexpr LCTYPE LOCALE_ICOUNTRY = 0x0005;
constexpr LCTYPE LOCALE_SCOUNTRY = 0x0006;
constexpr LCTYPE LOCALE_SABBREVCTRYNAME = 0x0007;
constexpr LCTYPE LOCALE_SNATIVECTRYNAME = 0x0008;
constexpr LCTYPE LOCALE_IDEFAULTLANGUAGE = 0x0009;
constexpr LCTYPE LOCALE_IDEFAULTCOUNTRY = 0x000A;
constexpr LCTYPE LOCALE_IDEFAULTCODEPAGE = 0x000B;  // the OEM code page
constexpr LCTYPE LOCALE_SLIST = 0x000C;
constexpr LCTYPE LOCALE_IMEASURE = 0x000D;
constexpr LCTYPE LOCALE_SDECIMAL = 0x000E;
constexpr LCTYPE LOCALE_STHOUSAND = 0x000F;
constexpr LCTYPE LOCALE_SGROUPING = 0x0010;
constexpr LCTYPE LOCALE_IDIGITS = 0x0011;
constexpr LCTYPE LOCALE_ILZERO = 0x0012;
constexpr LCTYPE LOCALE_SNATIVEDIGITS = 0x0013;
constexpr LCTYPE LOCALE_SCURRENCY = 0x0014;
constexpr LCTYPE LOCALE_SINTLSYMBOL = 0x0015;
constexpr LCTYPE LOCALE_SMONDECIMALSEP = 0x0016;
constexpr LCTYPE LOCALE_SMONTHOUSANDSEP = 0x0017;
constexpr LCTYPE LOCALE_SMONGROUPING = 0x0018;
constexpr LCTYPE LOCALE_ICURRDIGITS = 0x0019;
constexpr LCTYPE LOCALE_IINTLCURRDIGITS = 0x001A;
constexpr LCTYPE LOCALE_ICURRENCY = 0x001B;
constexpr LCTYPE LOCALE_INEGCURR = 0x001C;
constexpr LCTYPE LOCALE_SDATE = 0x001D;
constexpr LCTYPE LOCALE_STIME = 0x001E;
constexpr LCTYPE LOCALE_SSHORTDATE = 0x001F;
constexpr LCTYPE LOCALE_SLONGDATE = 0x0020;
constexpr LCTYPE LOCALE_IDATE = 0x0021;
constexpr LCTYPE LOCALE_ILDATE = 0x0022;
constexpr LCTYPE LOCALE_ITIME = 0x0023;
constexpr LCTYPE LOCALE_ICENTURY = 0x0024;
constexpr LCTYPE LOCALE_ITLZERO = 0x0025;
constexpr LCTYPE LOCALE_IDAYLZERO = 0x0026;
constexpr LCTYPE LOCALE_IMONLZERO = 0x0027;
constexpr LCTYPE LOCALE_S1159 = 0x0028;
constexpr LCTYPE LOCALE_S2359 = 0x0029;
constexpr LCTYPE LOCALE_SDAYNAME1 = 0x002A;  // Monday; ..7 is Sunday
constexpr LCTYPE LOCALE_SDAYNAME7 = 0x0030;
constexpr LCTYPE LOCALE_SABBREVDAYNAME1 = 0x0031;
constexpr LCTYPE LOCALE_SABBREVDAYNAME7 = 0x0037;
constexpr LCTYPE LOCALE_SMONTHNAME1 = 0x0038;
constexpr LCTYPE LOCALE_SMONTHNAME12 = 0x0043;
constexpr LCTYPE LOCALE_SABBREVMONTHNAME1 = 0x0044;
constexpr LCTYPE LOCALE_SABBREVMONTHNAME12 = 0x004F;
constexpr LCTYPE LOCALE_SPOSITIVESIGN = 0x0050;
constexpr LCTYPE LOCALE_SNEGATIVESIGN = 0x0051;
constexpr LCTYPE LOCALE_SISO639LANGNAME = 0x0059;
constexpr LCTYPE LOCALE_SISO3166CTRYNAME = 0x005A;
constexpr LCTYPE LOCALE_SNAME = 0x005C;
constexpr LCTYPE LOCALE_SENGLANGUAGE = 0x1001;
constexpr LCTYPE LOCALE_SENGCOUNTRY = 0x1002;
constexpr LCTYPE LOCALE_STIMEFORMAT = 0x1003;
constexpr LCTYPE LOCALE_IDEFAULTANSICODEPAGE = 0x1004;
constexpr LCTYPE LOCALE_ITIMEMARKPOSN = 0x1005;
constexpr LCTYPE LOCALE_SYEARMONTH = 0x1006;
constexpr LCTYPE LOCALE_IFIRSTDAYOFWEEK = 0x100C;
constexpr LCTYPE LOCALE_INEGNUMBER = 0x1010;

// GetDateFormatW flags.
constexpr DWORD DATE_SHORTDATE = 0x0001;
constexpr DWORD DATE_LONGDATE = 0x0002;
constexpr DWORD DATE_YEARMONTH = 0x0008;
// GetTimeFormatW flags.
constexpr DWORD TIME_NOMINUTESORSECONDS = 0x0001;
constexpr DWORD TIME_NOSECONDS = 0x0002;
constexpr DWORD TIME_NOTIMEMARKER = 0x0004;
constexpr DWORD TIME_FORCE24HOURFORMAT = 0x0008;

// A number format. Grouping is the size of each group (3), or 32 for groups
// of 3 then 2 (12,34,567). NegativeOrder: 0 "(1.1)", 1 "-1.1", 2 "- 1.1",
// 3 "1.1-", 4 "1.1 -".
struct NUMBERFMTW {
  UINT NumDigits;
  UINT LeadingZero;
  UINT Grouping;
  LPWSTR lpDecimalSep;
  LPWSTR lpThousandSep;
  UINT NegativeOrder;
};
using NUMBERFMT = NUMBERFMTW;

// A currency format: the number fields, the currency symbol, and the orders
// of LOCALE_ICURRENCY (0 "$1.1", 1 "1.1$", 2 "$ 1.1", 3 "1.1 $") and
// LOCALE_INEGCURR (0 to 15, as Windows defines them).
struct CURRENCYFMTW {
  UINT NumDigits;
  UINT LeadingZero;
  UINT Grouping;
  LPWSTR lpDecimalSep;
  LPWSTR lpThousandSep;
  UINT NegativeOrder;
  UINT PositiveOrder;
  LPWSTR lpCurrencySymbol;
};
using CURRENCYFMT = CURRENCYFMTW;

// The locale that LCID 0, LOCALE_USER_DEFAULT and LOCALE_SYSTEM_DEFAULT
// stand for; answers the previous one. An LCID missing from the table is
// refused (answers 0, default unchanged).
LCID SetDefaultLocaleID(LCID locale);
LCID GetUserDefaultLCID();
LCID GetSystemDefaultLCID();
// TRUE when the LCID (after resolving the defaults) has a locale record.
BOOL IsValidLocale(LCID locale, DWORD flags);

// One field of a locale record as text (with LOCALE_RETURN_NUMBER, numeric
// fields as a DWORD in the buffer; the size counts WCHARs, 2 for a DWORD).
int GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int dataSize);

// Formats a plain number text (optional "-", digits, optional "." and
// digits) with the locale's defaults or the given record (then the flags must
// be 0 and the locale only selects nothing more). Rounds half away from zero
// to the number of decimals.
int GetNumberFormatW(LCID locale, DWORD flags, LPCWSTR value, const NUMBERFMTW* format, LPWSTR out, int outSize);
int GetCurrencyFormatW(LCID locale, DWORD flags, LPCWSTR value, const CURRENCYFMTW* format, LPWSTR out, int outSize);
// GetNumberFormatW (flags 0) for the decimal text of a whole number, formatted
// straight from the value: the same text, count and errors.
int FormatIntegerNumberW(LCID locale, LONGLONG value, const NUMBERFMTW* format, LPWSTR out, int outSize);

// Formats the date part of a SYSTEMTIME by a picture (d dd ddd dddd M MM MMM
// MMMM y yy yyyy gg, literals in single quotes, '' a quote), or without a
// picture by the locale's short (default) or long date picture. The time
// must be given (null: ERROR_INVALID_PARAMETER).
int GetDateFormatW(LCID locale, DWORD flags, const SYSTEMTIME* date, LPCWSTR format, LPWSTR out, int outSize);
// Formats the time part by a picture (h hh H HH m mm s ss t tt, quoted
// literals), or by the locale's time picture. TIME_NOSECONDS drops the
// seconds and the separator before them.
int GetTimeFormatW(LCID locale, DWORD flags, const SYSTEMTIME* time, LPCWSTR format, LPWSTR out, int outSize);

// Compares two texts by the collation of a locale named as the C run-time
// names locales ("English_United States.1252", "German_Germany", "English",
// or an ICU/BCP 47 name such as "en-US"). Answers a negative number, 0 or a
// positive number. An empty or unknown name compares by UTF-16 code units.
// Thread-safe; null texts count as empty.
int CompareStringsForLocaleName(const CString& localeName, LPCWSTR a, LPCWSTR b);
// The sort keys of the texts by the same collation, one per text, packed
// end to end in `keys` (each ends with its zero byte; `offsets[i]` is where
// key i begins). Comparing two keys bytewise (strcmp) answers as
// CompareStringsForLocaleName does for their texts. FALSE, with nothing made,
// when the name gives no collator (the texts then compare by code units).
BOOL GetSortKeysForLocaleName(const CString& localeName, const LPCWSTR* texts, int count, std::vector<BYTE>& keys,
                              std::vector<size_t>& offsets);
