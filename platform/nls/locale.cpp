// The locale records of the languages the system ships, the process default
// locale, and GetLocaleInfoW.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <initializer_list>

#include "platform/nls/locale_data_internal.h"
#include "platform/win32/errors.h"

namespace nls {
namespace {

using Fields = std::initializer_list<std::pair<LCTYPE, const char16_t*>>;

// Name tables of one language. Build publishes each array as a run of consecutive field codes, so
// the position of a name here decides which LCTYPE answers it: days[0] goes to LOCALE_SDAYNAME1
// and days[6] to LOCALE_SDAYNAME1 + 6, which is LOCALE_SDAYNAME7.
struct Names {
  const char16_t* months[12];
  const char16_t* abbrevMonths[12];
  const char16_t* days[7];  // Monday first
  const char16_t* abbrevDays[7];
};

const Names kEnglishNames = {
    {u"January", u"February", u"March", u"April", u"May", u"June", u"July", u"August", u"September", u"October",
     u"November", u"December"},
    {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun", u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"},
    {u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday", u"Sunday"},
    {u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat", u"Sun"},
};

const Names kGermanNames = {
    {u"Januar", u"Februar", u"M\u00E4rz", u"April", u"Mai", u"Juni", u"Juli", u"August", u"September", u"Oktober",
     u"November", u"Dezember"},
    {u"Jan", u"Feb", u"Mrz", u"Apr", u"Mai", u"Jun", u"Jul", u"Aug", u"Sep", u"Okt", u"Nov", u"Dez"},
    {u"Montag", u"Dienstag", u"Mittwoch", u"Donnerstag", u"Freitag", u"Samstag", u"Sonntag"},
    {u"Mo", u"Di", u"Mi", u"Do", u"Fr", u"Sa", u"So"},
};

// Differs from kGermanNames only in January, full and abbreviated, and in the abbreviation of
// March.
const Names kAustrianNames = {
    {u"J\u00E4nner", u"Februar", u"M\u00E4rz", u"April", u"Mai", u"Juni", u"Juli", u"August", u"September", u"Oktober",
     u"November", u"Dezember"},
    {u"J\u00E4n", u"Feb", u"M\u00E4r", u"Apr", u"Mai", u"Jun", u"Jul", u"Aug", u"Sep", u"Okt", u"Nov", u"Dez"},
    {u"Montag", u"Dienstag", u"Mittwoch", u"Donnerstag", u"Freitag", u"Samstag", u"Sonntag"},
    {u"Mo", u"Di", u"Mi", u"Do", u"Fr", u"Sa", u"So"},
};

const Names kFrenchNames = {
    {u"janvier", u"f\u00E9vrier", u"mars", u"avril", u"mai", u"juin", u"juillet", u"ao\u00FBt", u"septembre",
     u"octobre", u"novembre", u"d\u00E9cembre"},
    {u"janv.", u"f\u00E9vr.", u"mars", u"avr.", u"mai", u"juin", u"juil.", u"ao\u00FBt", u"sept.", u"oct.", u"nov.",
     u"d\u00E9c."},
    {u"lundi", u"mardi", u"mercredi", u"jeudi", u"vendredi", u"samedi", u"dimanche"},
    {u"lun.", u"mar.", u"mer.", u"jeu.", u"ven.", u"sam.", u"dim."},
};

// Fields every record starts from; each locale overrides what differs.
const Fields kCommonFields = {
    {LOCALE_SDECIMAL, u"."},
    {LOCALE_STHOUSAND, u","},
    {LOCALE_SGROUPING, u"3;0"},
    {LOCALE_IDIGITS, u"2"},
    {LOCALE_ILZERO, u"1"},
    {LOCALE_INEGNUMBER, u"1"},
    {LOCALE_SNATIVEDIGITS, u"0123456789"},
    {LOCALE_SMONDECIMALSEP, u"."},
    {LOCALE_SMONTHOUSANDSEP, u","},
    {LOCALE_SMONGROUPING, u"3;0"},
    {LOCALE_ICURRDIGITS, u"2"},
    {LOCALE_IINTLCURRDIGITS, u"2"},
    {LOCALE_SPOSITIVESIGN, u""},
    {LOCALE_SNEGATIVESIGN, u"-"},
    {LOCALE_STIME, u":"},
    {LOCALE_ICENTURY, u"1"},
    {LOCALE_IDEFAULTANSICODEPAGE, u"1252"},
    {LOCALE_IDEFAULTCODEPAGE, u"850"},
    {LOCALE_IMEASURE, u"0"},
    {LOCALE_ITIMEMARKPOSN, u"0"},
    {LOCALE_IFIRSTDAYOFWEEK, u"0"},
};

// The separators are not listed because kCommonFields already holds the US ones. The code page,
// measurement system and first day of the week do replace common values; days count from Monday as
// 0, so 6 is Sunday.
const Fields kUnitedStates = {
    {LOCALE_ILANGUAGE, u"0409"},
    {LOCALE_SLANGUAGE, u"English (United States)"},
    {LOCALE_SENGLANGUAGE, u"English"},
    {LOCALE_SABBREVLANGNAME, u"ENU"},
    {LOCALE_SNATIVELANGNAME, u"English"},
    {LOCALE_ICOUNTRY, u"1"},
    {LOCALE_SCOUNTRY, u"United States"},
    {LOCALE_SENGCOUNTRY, u"United States"},
    {LOCALE_SABBREVCTRYNAME, u"USA"},
    {LOCALE_SNATIVECTRYNAME, u"United States"},
    {LOCALE_IDEFAULTLANGUAGE, u"0409"},
    {LOCALE_IDEFAULTCOUNTRY, u"1"},
    {LOCALE_IDEFAULTCODEPAGE, u"437"},
    {LOCALE_SLIST, u","},
    {LOCALE_IMEASURE, u"1"},
    {LOCALE_SCURRENCY, u"$"},
    {LOCALE_SINTLSYMBOL, u"USD"},
    {LOCALE_ICURRENCY, u"0"},
    {LOCALE_INEGCURR, u"0"},
    {LOCALE_SDATE, u"/"},
    {LOCALE_SSHORTDATE, u"M/d/yyyy"},
    {LOCALE_SLONGDATE, u"dddd, MMMM dd, yyyy"},
    {LOCALE_STIMEFORMAT, u"h:mm:ss tt"},
    {LOCALE_SYEARMONTH, u"MMMM, yyyy"},
    {LOCALE_IDATE, u"0"},
    {LOCALE_ILDATE, u"0"},
    {LOCALE_ITIME, u"0"},
    {LOCALE_ITLZERO, u"0"},
    {LOCALE_IDAYLZERO, u"0"},
    {LOCALE_IMONLZERO, u"0"},
    {LOCALE_S1159, u"AM"},
    {LOCALE_S2359, u"PM"},
    {LOCALE_IFIRSTDAYOFWEEK, u"6"},
    {LOCALE_SISO639LANGNAME, u"en"},
    {LOCALE_SISO3166CTRYNAME, u"US"},
    {LOCALE_SNAME, u"en-US"},
};

const Fields kUnitedKingdom = {
    {LOCALE_ILANGUAGE, u"0809"},
    {LOCALE_SLANGUAGE, u"English (United Kingdom)"},
    {LOCALE_SENGLANGUAGE, u"English"},
    {LOCALE_SABBREVLANGNAME, u"ENG"},
    {LOCALE_SNATIVELANGNAME, u"English"},
    {LOCALE_ICOUNTRY, u"44"},
    {LOCALE_SCOUNTRY, u"United Kingdom"},
    {LOCALE_SENGCOUNTRY, u"United Kingdom"},
    {LOCALE_SABBREVCTRYNAME, u"GBR"},
    {LOCALE_SNATIVECTRYNAME, u"United Kingdom"},
    {LOCALE_IDEFAULTLANGUAGE, u"0809"},
    {LOCALE_IDEFAULTCOUNTRY, u"44"},
    {LOCALE_SLIST, u","},
    {LOCALE_SCURRENCY, u"\u00A3"},
    {LOCALE_SINTLSYMBOL, u"GBP"},
    {LOCALE_ICURRENCY, u"0"},
    {LOCALE_INEGCURR, u"1"},
    {LOCALE_SDATE, u"/"},
    {LOCALE_SSHORTDATE, u"dd/MM/yyyy"},
    {LOCALE_SLONGDATE, u"dd MMMM yyyy"},
    {LOCALE_STIMEFORMAT, u"HH:mm:ss"},
    {LOCALE_SYEARMONTH, u"MMMM yyyy"},
    {LOCALE_IDATE, u"1"},
    {LOCALE_ILDATE, u"1"},
    {LOCALE_ITIME, u"1"},
    {LOCALE_ITLZERO, u"1"},
    {LOCALE_IDAYLZERO, u"1"},
    {LOCALE_IMONLZERO, u"1"},
    {LOCALE_S1159, u"AM"},
    {LOCALE_S2359, u"PM"},
    {LOCALE_SISO639LANGNAME, u"en"},
    {LOCALE_SISO3166CTRYNAME, u"GB"},
    {LOCALE_SNAME, u"en-GB"},
};

// Number and currency separators are separate fields, so both pairs have to be overridden. With
// only the first pair, amounts of money would keep the "." and "," of kCommonFields.
const Fields kGermany = {
    {LOCALE_ILANGUAGE, u"0407"},
    {LOCALE_SLANGUAGE, u"German (Germany)"},
    {LOCALE_SENGLANGUAGE, u"German"},
    {LOCALE_SABBREVLANGNAME, u"DEU"},
    {LOCALE_SNATIVELANGNAME, u"Deutsch"},
    {LOCALE_ICOUNTRY, u"49"},
    {LOCALE_SCOUNTRY, u"Germany"},
    {LOCALE_SENGCOUNTRY, u"Germany"},
    {LOCALE_SABBREVCTRYNAME, u"DEU"},
    {LOCALE_SNATIVECTRYNAME, u"Deutschland"},
    {LOCALE_IDEFAULTLANGUAGE, u"0407"},
    {LOCALE_IDEFAULTCOUNTRY, u"49"},
    {LOCALE_SLIST, u";"},
    {LOCALE_SDECIMAL, u","},
    {LOCALE_STHOUSAND, u"."},
    {LOCALE_SMONDECIMALSEP, u","},
    {LOCALE_SMONTHOUSANDSEP, u"."},
    {LOCALE_SCURRENCY, u"\u20AC"},
    {LOCALE_SINTLSYMBOL, u"EUR"},
    {LOCALE_ICURRENCY, u"3"},
    {LOCALE_INEGCURR, u"8"},
    {LOCALE_SDATE, u"."},
    {LOCALE_SSHORTDATE, u"dd.MM.yyyy"},
    {LOCALE_SLONGDATE, u"dddd, d. MMMM yyyy"},
    {LOCALE_STIMEFORMAT, u"HH:mm:ss"},
    {LOCALE_SYEARMONTH, u"MMMM yyyy"},
    {LOCALE_IDATE, u"1"},
    {LOCALE_ILDATE, u"1"},
    {LOCALE_ITIME, u"1"},
    {LOCALE_ITLZERO, u"1"},
    {LOCALE_IDAYLZERO, u"1"},
    {LOCALE_IMONLZERO, u"1"},
    {LOCALE_S1159, u""},
    {LOCALE_S2359, u""},
    {LOCALE_SISO639LANGNAME, u"de"},
    {LOCALE_SISO3166CTRYNAME, u"DE"},
    {LOCALE_SNAME, u"de-DE"},
};

// Shares the separators of kGermany but not its currency orders: positive order 2 puts the symbol
// first with a space, where order 3 in kGermany puts it last. The long date also pads the day to
// two digits.
const Fields kAustria = {
    {LOCALE_ILANGUAGE, u"0c07"},
    {LOCALE_SLANGUAGE, u"German (Austria)"},
    {LOCALE_SENGLANGUAGE, u"German"},
    {LOCALE_SABBREVLANGNAME, u"DEA"},
    {LOCALE_SNATIVELANGNAME, u"Deutsch"},
    {LOCALE_ICOUNTRY, u"43"},
    {LOCALE_SCOUNTRY, u"Austria"},
    {LOCALE_SENGCOUNTRY, u"Austria"},
    {LOCALE_SABBREVCTRYNAME, u"AUT"},
    {LOCALE_SNATIVECTRYNAME, u"\u00D6sterreich"},
    {LOCALE_IDEFAULTLANGUAGE, u"0c07"},
    {LOCALE_IDEFAULTCOUNTRY, u"43"},
    {LOCALE_SLIST, u";"},
    {LOCALE_SDECIMAL, u","},
    {LOCALE_STHOUSAND, u"."},
    {LOCALE_SMONDECIMALSEP, u","},
    {LOCALE_SMONTHOUSANDSEP, u"."},
    {LOCALE_SCURRENCY, u"\u20AC"},
    {LOCALE_SINTLSYMBOL, u"EUR"},
    {LOCALE_ICURRENCY, u"2"},
    {LOCALE_INEGCURR, u"9"},
    {LOCALE_SDATE, u"."},
    {LOCALE_SSHORTDATE, u"dd.MM.yyyy"},
    {LOCALE_SLONGDATE, u"dddd, dd. MMMM yyyy"},
    {LOCALE_STIMEFORMAT, u"HH:mm:ss"},
    {LOCALE_SYEARMONTH, u"MMMM yyyy"},
    {LOCALE_IDATE, u"1"},
    {LOCALE_ILDATE, u"1"},
    {LOCALE_ITIME, u"1"},
    {LOCALE_ITLZERO, u"1"},
    {LOCALE_IDAYLZERO, u"1"},
    {LOCALE_IMONLZERO, u"1"},
    {LOCALE_S1159, u""},
    {LOCALE_S2359, u""},
    {LOCALE_SISO639LANGNAME, u"de"},
    {LOCALE_SISO3166CTRYNAME, u"AT"},
    {LOCALE_SNAME, u"de-AT"},
};

// The thousands separator is U+00A0, a no-break space, which keeps a grouped number from being
// split at a line end. Text compared with formatted output has to use that character and not an
// ordinary space.
const Fields kFrance = {
    {LOCALE_ILANGUAGE, u"040c"},
    {LOCALE_SLANGUAGE, u"French (France)"},
    {LOCALE_SENGLANGUAGE, u"French"},
    {LOCALE_SABBREVLANGNAME, u"FRA"},
    {LOCALE_SNATIVELANGNAME, u"fran\u00E7ais"},
    {LOCALE_ICOUNTRY, u"33"},
    {LOCALE_SCOUNTRY, u"France"},
    {LOCALE_SENGCOUNTRY, u"France"},
    {LOCALE_SABBREVCTRYNAME, u"FRA"},
    {LOCALE_SNATIVECTRYNAME, u"France"},
    {LOCALE_IDEFAULTLANGUAGE, u"040c"},
    {LOCALE_IDEFAULTCOUNTRY, u"33"},
    {LOCALE_SLIST, u";"},
    {LOCALE_SDECIMAL, u","},
    {LOCALE_STHOUSAND, u"\u00A0"},
    {LOCALE_SMONDECIMALSEP, u","},
    {LOCALE_SMONTHOUSANDSEP, u"\u00A0"},
    {LOCALE_SCURRENCY, u"\u20AC"},
    {LOCALE_SINTLSYMBOL, u"EUR"},
    {LOCALE_ICURRENCY, u"3"},
    {LOCALE_INEGCURR, u"8"},
    {LOCALE_SDATE, u"/"},
    {LOCALE_SSHORTDATE, u"dd/MM/yyyy"},
    {LOCALE_SLONGDATE, u"dddd d MMMM yyyy"},
    {LOCALE_STIMEFORMAT, u"HH:mm:ss"},
    {LOCALE_SYEARMONTH, u"MMMM yyyy"},
    {LOCALE_IDATE, u"1"},
    {LOCALE_ILDATE, u"1"},
    {LOCALE_ITIME, u"1"},
    {LOCALE_ITLZERO, u"1"},
    {LOCALE_IDAYLZERO, u"1"},
    {LOCALE_IMONLZERO, u"1"},
    {LOCALE_S1159, u""},
    {LOCALE_S2359, u""},
    {LOCALE_SISO639LANGNAME, u"fr"},
    {LOCALE_SISO3166CTRYNAME, u"FR"},
    {LOCALE_SNAME, u"fr-FR"},
};

// Reads the leading decimal digits and stops at the first other character, so "850" builds up as
// 8, 85, 850. Null, empty text and text without a leading digit all give 0, which a caller cannot
// tell from a real 0. There is no overflow check; a value too large for UINT wraps.
UINT ToNumber(const std::u16string* text) {
  UINT n = 0;
  if (text == nullptr) return 0;
  for (char16_t c : *text) {
    if (c < u'0' || c > u'9') break;
    n = n * 10 + static_cast<UINT>(c - u'0');
  }
  return n;
}

// Keeps d.fields sorted by type with one entry per type, which the binary search in
// LocaleData::Field depends on. Setting a type again replaces its text, so the last call wins.
void SetField(LocaleData& d, LCTYPE type, const std::u16string& text) {
  // Finds the first entry whose type is not below the wanted one. That is either the entry itself
  // or the exact place where inserting keeps the order.
  auto it = std::lower_bound(d.fields.begin(), d.fields.end(), type,
                             [](const auto& field, LCTYPE t) { return field.first < t; });
  if (it != d.fields.end() && it->first == type) {
    it->second = text;
  } else {
    d.fields.insert(it, {type, text});
  }
}

// Makes a complete record in two stages: first the sorted field texts, then the parsed members
// derived from them. Fields read below with * must be present in kCommonFields or in the locale's
// own list, since Field answers null for a missing one and dereferencing that is undefined. Fields
// read through ToNumber would silently become 0 instead.
LocaleData Build(LCID lcid, const Fields& fields, const Names& names, const char16_t* era) {
  LocaleData d;
  d.lcid = lcid;
  for (const auto& [type, text] : kCommonFields) SetField(d, type, text);
  // Has to run after the common fields, because SetField overwrites. For kGermany, LOCALE_SDECIMAL
  // is first set to "." and then becomes ",".
  for (const auto& [type, text] : fields) SetField(d, type, text);
  for (int i = 0; i < 12; ++i) {
    d.monthNames[i] = names.months[i];
    d.abbrevMonthNames[i] = names.abbrevMonths[i];
    // Relies on the twelve month codes being consecutive: i = 11 gives 0x0038 + 11 = 0x0043,
    // LOCALE_SMONTHNAME12.
    SetField(d, LOCALE_SMONTHNAME1 + i, d.monthNames[i]);
    SetField(d, LOCALE_SABBREVMONTHNAME1 + i, d.abbrevMonthNames[i]);
  }
  for (int i = 0; i < 7; ++i) {
    d.dayNames[i] = names.days[i];
    d.abbrevDayNames[i] = names.abbrevDays[i];
    SetField(d, LOCALE_SDAYNAME1 + i, d.dayNames[i]);
    SetField(d, LOCALE_SABBREVDAYNAME1 + i, d.abbrevDayNames[i]);
  }
  // The era text has no LCTYPE, so it lives only in the record and GetLocaleInfoW cannot answer
  // it.
  d.era = era;

  // From here on the members are copies taken from the finished fields. A field changed after this
  // point would not reach them, so further SetField calls belong above.
  d.number.digits = ToNumber(d.Field(LOCALE_IDIGITS));
  d.number.leadingZero = ToNumber(d.Field(LOCALE_ILZERO));
  ParseGrouping(*d.Field(LOCALE_SGROUPING), d.number);
  d.number.decimalSep = *d.Field(LOCALE_SDECIMAL);
  d.number.thousandSep = *d.Field(LOCALE_STHOUSAND);
  d.number.negativeOrder = ToNumber(d.Field(LOCALE_INEGNUMBER));

  d.currency.digits = ToNumber(d.Field(LOCALE_ICURRDIGITS));
  // Currency has no leading-zero field of its own and takes the number setting, which must
  // therefore be filled in first.
  d.currency.leadingZero = d.number.leadingZero;
  ParseGrouping(*d.Field(LOCALE_SMONGROUPING), d.currency);
  d.currency.decimalSep = *d.Field(LOCALE_SMONDECIMALSEP);
  d.currency.thousandSep = *d.Field(LOCALE_SMONTHOUSANDSEP);
  d.currency.negativeOrder = ToNumber(d.Field(LOCALE_INEGCURR));
  d.currency.positiveOrder = ToNumber(d.Field(LOCALE_ICURRENCY));
  d.currency.symbol = *d.Field(LOCALE_SCURRENCY);

  d.negativeSign = *d.Field(LOCALE_SNEGATIVESIGN);
  d.am = *d.Field(LOCALE_S1159);
  d.pm = *d.Field(LOCALE_S2359);
  d.shortDate = *d.Field(LOCALE_SSHORTDATE);
  d.longDate = *d.Field(LOCALE_SLONGDATE);
  d.yearMonth = *d.Field(LOCALE_SYEARMONTH);
  d.timeFormat = *d.Field(LOCALE_STIMEFORMAT);
  return d;
}

// Atomic because it can be read and replaced from different threads without a lock. It starts at
// the kUnitedStates record, and SetDefaultLocaleID stores only IDs found in the table, so
// resolving a default always leads to a record.
std::atomic<LCID> g_defaultLocale{1033};

// Fields whose value is a number (LOCALE_RETURN_NUMBER applies).
bool IsNumericField(LCTYPE type) {
  switch (type) {
    // ToNumber reads decimal only: "0c07" would come out as 0, and "0409" as 409 instead of 1033.
    case LOCALE_ILANGUAGE:
    case LOCALE_IDEFAULTLANGUAGE: return false;  // hexadecimal texts
    case LOCALE_ICOUNTRY:
    case LOCALE_IDEFAULTCOUNTRY:
    case LOCALE_IDEFAULTCODEPAGE:
    case LOCALE_IDEFAULTANSICODEPAGE:
    case LOCALE_IMEASURE:
    case LOCALE_IDIGITS:
    case LOCALE_ILZERO:
    case LOCALE_ICURRDIGITS:
    case LOCALE_IINTLCURRDIGITS:
    case LOCALE_ICURRENCY:
    case LOCALE_INEGCURR:
    case LOCALE_IDATE:
    case LOCALE_ILDATE:
    case LOCALE_ITIME:
    case LOCALE_ICENTURY:
    case LOCALE_ITLZERO:
    case LOCALE_IDAYLZERO:
    case LOCALE_IMONLZERO:
    case LOCALE_ITIMEMARKPOSN:
    case LOCALE_IFIRSTDAYOFWEEK:
    case LOCALE_INEGNUMBER: return true;
    // Covers text fields, including LOCALE_SGROUPING, whose "3;0" starts with a digit but is a
    // list. A new numeric field must be added above, or GetLocaleInfoW refuses
    // LOCALE_RETURN_NUMBER for it.
    default: return false;
  }
}

}  // namespace

// Binary search over the order SetField maintains; null when the record lacks the field. The
// pointer refers into the record itself, so it lasts only as long as the record and its field list
// stay unchanged.
const std::u16string* LocaleData::Field(LCTYPE type) const {
  auto it =
      std::lower_bound(fields.begin(), fields.end(), type, [](const auto& field, LCTYPE t) { return field.first < t; });
  return (it != fields.end() && it->first == type) ? &it->second : nullptr;
}

// Built once on the first call, which C++ makes safe against concurrent first calls. The vector is
// const and never resized, so pointers to its records stay valid afterwards. The decimal ID passed
// to Build must agree with the hexadecimal LOCALE_ILANGUAGE text of the same locale: 1031 is
// 0x0407, 3079 is 0x0c07.
const std::vector<LocaleData>& AllLocales() {
  static const std::vector<LocaleData> locales = {
      Build(1033, kUnitedStates, kEnglishNames, u"A.D."), Build(2057, kUnitedKingdom, kEnglishNames, u"A.D."),
      Build(1031, kGermany, kGermanNames, u"n. Chr."),    Build(3079, kAustria, kAustrianNames, u"n. Chr."),
      Build(1036, kFrance, kFrenchNames, u"ap. J.-C."),
  };
  return locales;
}

// Turns a caller's LCID into the ID to look up: 0x00010407 loses its sort bits and becomes 0x0407,
// while 0x0400 becomes the current default. An ID without a record passes through unchanged, so
// callers still have to check for it.
LCID ResolveLocaleID(LCID locale) {
  // The sort-order bits above the language ID are ignored.
  locale &= 0xFFFFu;
  if (locale == LOCALE_NEUTRAL || locale == LOCALE_USER_DEFAULT || locale == LOCALE_SYSTEM_DEFAULT) {
    return g_defaultLocale.load();
  }
  return locale;
}

// Answers a pointer into the static table, which the caller must not free, or null for an unknown
// ID. No error is set here; that is left to the caller.
const LocaleData* FindLocale(LCID locale) {
  LCID id = ResolveLocaleID(locale);
  for (const LocaleData& d : AllLocales()) {
    if (d.lcid == id) return &d;
  }
  return nullptr;
}

// Turns a grouping text into group sizes counted from the decimal separator leftwards. "3;0" gives
// groups {3} with repeat, "3;2;0" gives {3, 2} with the 2 repeating, and "3" gives {3} without
// repeat. Earlier contents of the two members are discarded. Characters other than digits and ";"
// are skipped without ending a number, so "3 2" reads as 32.
void ParseGrouping(const std::u16string& text, NumberSettings& settings) {
  settings.groups.clear();
  settings.repeatLastGroup = false;
  UINT current = 0;
  bool haveDigit = false;
  std::vector<UINT> values;
  for (char16_t c : text) {
    if (c >= u'0' && c <= u'9') {
      current = current * 10 + static_cast<UINT>(c - u'0');
      haveDigit = true;
    } else if (c == u';') {
      // haveDigit tells an empty piece from a written 0, so "3;;2" gives two values and not a zero
      // between them.
      if (haveDigit) values.push_back(current);
      current = 0;
      haveDigit = false;
    }
  }
  if (haveDigit) values.push_back(current);
  // A final 0 makes the size before it repeat; a leading 0 means no grouping.
  if (!values.empty() && values.back() == 0) {
    values.pop_back();
    settings.repeatLastGroup = true;
  }
  for (UINT v : values) {
    // A 0 that is not last ends the list: "3;0;2" leaves {3}, without repeat because the last
    // value is 2.
    if (v == 0) break;
    settings.groups.push_back(v);
  }
  // For "0" the final zero was removed and set the flag, but no size is left to repeat.
  if (settings.groups.empty()) settings.repeatLastGroup = false;
}

// Implements the size contract for text results. "USA" needs 4 characters: size 0 answers 4
// without touching the buffer, size 3 fails with nothing written, and size 4 or more copies the
// text and its terminator.
int CopyResult(const std::u16string& text, LPWSTR out, int outSize) {
  const int needed = static_cast<int>(text.size()) + 1;
  if (outSize == 0) return needed;
  if (outSize < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::copy(text.begin(), text.end(), out);
  out[text.size()] = u'\0';
  return needed;
}

}  // namespace nls

// Compares the masked ID with the table directly instead of calling FindLocale, which would
// resolve 0x0400 to the current default and accept it. Stored as the default, such a placeholder
// would resolve to itself and match no record.
LCID SetDefaultLocaleID(LCID locale) {
  LCID id = locale & 0xFFFFu;
  for (const nls::LocaleData& d : nls::AllLocales()) {
    // exchange stores the new ID and fetches the old one in a single step, so with concurrent
    // callers each gets the value it actually replaced.
    if (d.lcid == id) return nls::g_defaultLocale.exchange(id);
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return 0;
}

LCID GetUserDefaultLCID() { return nls::g_defaultLocale.load(); }
LCID GetSystemDefaultLCID() { return nls::g_defaultLocale.load(); }

// The flags are ignored. LCID 0 and the two default IDs count as valid because they resolve to the
// default's record.
BOOL IsValidLocale(LCID locale, DWORD) { return nls::FindLocale(locale) != nullptr ? TRUE : FALSE; }

// Checks the buffer arguments first, then the locale, then the field, so the first problem in that
// order decides the error code. A null buffer is accepted only with size 0, the query for the
// needed size.
int GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int dataSize) {
  if (dataSize < 0 || (dataSize > 0 && data == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const nls::LocaleData* d = nls::FindLocale(locale);
  if (d == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const bool asNumber = (type & LOCALE_RETURN_NUMBER) != 0;
  // Strips the flag bits to leave the key of the field table: 0x20000011 becomes 0x0011,
  // LOCALE_IDIGITS. LOCALE_NOUSEROVERRIDE and LOCALE_USE_CP_ACP are accepted but change nothing in
  // the result.
  const LCTYPE field = type & ~(LOCALE_NOUSEROVERRIDE | LOCALE_USE_CP_ACP | LOCALE_RETURN_NUMBER);
  const std::u16string* text = d->Field(field);
  // Asking for a text field as a number is refused here; otherwise ToNumber would answer a
  // plausible 0 for something like a month name.
  if (text == nullptr || (asNumber && !nls::IsNumericField(field))) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  if (!asNumber) return nls::CopyResult(*text, data, dataSize);
  // The number goes into the buffer as a DWORD: two WCHARs.
  constexpr int kNumberSize = static_cast<int>(sizeof(DWORD) / sizeof(WCHAR));
  if (dataSize == 0) return kNumberSize;
  if (dataSize < kNumberSize) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  DWORD value = nls::ToNumber(text);
  // The buffer is only guaranteed to be aligned for WCHAR, so the bytes are copied instead of
  // being stored through a DWORD pointer. No terminator follows; on a little-endian machine 850
  // arrives as the units 0x0352 and 0x0000.
  std::memcpy(data, &value, sizeof(value));
  return kNumberSize;
}
