// GetNumberFormatW and GetCurrencyFormatW over plain number texts.
#include <string>

#include "platform/nls/locale_data.h"
#include "platform/win32/errors.h"

namespace {

// Accepts an optional "-" in the first place, digits, at most one "." and
// digits; at least one digit. Nothing else (no blanks, no "+", no exponent).
bool ParseNumber(LPCWSTR value, bool& negative, std::u16string& integer, std::u16string& fraction) {
  if (value == nullptr) return false;
  negative = false;
  integer.clear();
  fraction.clear();
  LPCWSTR p = value;
  if (*p == u'-') {
    negative = true;
    ++p;
  }
  bool point = false;
  for (; *p != u'\0'; ++p) {
    if (*p >= u'0' && *p <= u'9') {
      (point ? fraction : integer) += *p;
    } else if (*p == u'.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return !integer.empty() || !fraction.empty();
}

// Rounds the digits half away from zero to `digits` fraction digits and pads
// with zeros; the integer part loses its leading zeros ("" for zero).
void RoundDigits(std::u16string& integer, std::u16string& fraction, UINT digits) {
  bool carry = false;
  if (fraction.size() > digits) {
    carry = fraction[digits] >= u'5';
    fraction.resize(digits);
  }
  fraction.append(digits - fraction.size(), u'0');
  for (size_t i = fraction.size(); carry && i > 0; --i) {
    if (fraction[i - 1] == u'9') {
      fraction[i - 1] = u'0';
    } else {
      ++fraction[i - 1];
      carry = false;
    }
  }
  for (size_t i = integer.size(); carry && i > 0; --i) {
    if (integer[i - 1] == u'9') {
      integer[i - 1] = u'0';
    } else {
      ++integer[i - 1];
      carry = false;
    }
  }
  if (carry) integer.insert(integer.begin(), u'1');
  size_t first = integer.find_first_not_of(u'0');
  integer.erase(0, first == std::u16string::npos ? integer.size() : first);
}

std::u16string GroupDigits(const std::u16string& integer, const nls::NumberSettings& s) {
  if (s.groups.empty() || s.thousandSep.empty()) return integer;
  size_t remaining = integer.size();
  size_t groupIndex = 0;
  std::u16string tail;  // built from the right
  while (remaining > 0) {
    UINT size;
    if (groupIndex < s.groups.size()) {
      size = s.groups[groupIndex];
    } else if (s.repeatLastGroup) {
      size = s.groups.back();
    } else {
      size = static_cast<UINT>(remaining);
    }
    if (size >= remaining) {
      tail.insert(0, integer, 0, remaining);
      break;
    }
    tail.insert(0, integer, remaining - size, size);
    tail.insert(0, s.thousandSep);
    remaining -= size;
    ++groupIndex;
  }
  return tail;
}

// The magnitude text: grouped integer digits, decimal separator, fraction.
std::u16string FormatMagnitude(std::u16string integer, std::u16string fraction, const nls::NumberSettings& s,
                               bool& isZero) {
  RoundDigits(integer, fraction, s.digits);
  isZero = integer.empty() && fraction.find_first_not_of(u'0') == std::u16string::npos;
  std::u16string text;
  if (integer.empty()) {
    if (s.leadingZero != 0 || s.digits == 0) text = u"0";
  } else {
    text = GroupDigits(integer, s);
  }
  if (s.digits > 0) {
    text += s.decimalSep;
    text += fraction;
  }
  return text;
}

bool SettingsFromRecord(const NUMBERFMTW& f, nls::NumberSettings& s) {
  if (f.NumDigits > 9 || f.LeadingZero > 1 || f.lpDecimalSep == nullptr || f.lpThousandSep == nullptr) return false;
  if (f.Grouping > 9 && f.Grouping != 32) return false;
  s.digits = f.NumDigits;
  s.leadingZero = f.LeadingZero;
  s.decimalSep = f.lpDecimalSep;
  s.thousandSep = f.lpThousandSep;
  s.negativeOrder = f.NegativeOrder;
  s.groups.clear();
  s.repeatLastGroup = true;
  if (f.Grouping == 32) {
    s.groups = {3, 2};
  } else if (f.Grouping != 0) {
    s.groups = {f.Grouping};
  } else {
    s.repeatLastGroup = false;
  }
  return true;
}

bool CheckCall(DWORD flags, bool withRecord, LPCWSTR value, LPWSTR out, int outSize) {
  if (value == nullptr || outSize < 0 || (outSize > 0 && out == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // With a format record no flags are allowed; without one only
  // LOCALE_NOUSEROVERRIDE.
  if ((withRecord && flags != 0) || (flags & ~LOCALE_NOUSEROVERRIDE) != 0) {
    SetLastError(ERROR_INVALID_FLAGS);
    return false;
  }
  return true;
}

// The locale's own number or currency settings; FALSE (invalid parameter)
// for a locale without a record.
bool LocaleSettings(LCID locale, bool currency, nls::NumberSettings& settings, std::u16string& negativeSign) {
  const nls::LocaleData* d = nls::FindLocale(locale);
  if (d == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  settings = currency ? d->currency : d->number;
  negativeSign = d->negativeSign;
  return true;
}

// The formatted magnitude of a plain number text; FALSE (invalid parameter)
// for a text that is not one.
bool FormatValue(LPCWSTR value, const nls::NumberSettings& settings, bool& negative, bool& isZero,
                 std::u16string& magnitude) {
  std::u16string integer, fraction;
  if (!ParseNumber(value, negative, integer, fraction)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  magnitude = FormatMagnitude(integer, fraction, settings, isZero);
  return true;
}

}  // namespace

int GetNumberFormatW(LCID locale, DWORD flags, LPCWSTR value, const NUMBERFMTW* format, LPWSTR out, int outSize) {
  if (!CheckCall(flags, format != nullptr, value, out, outSize)) return 0;
  nls::NumberSettings settings;
  std::u16string negativeSign = u"-";
  if (format != nullptr) {
    if (!SettingsFromRecord(*format, settings) || format->NegativeOrder > 4) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
  } else if (!LocaleSettings(locale, false, settings, negativeSign)) {
    return 0;
  }
  bool negative = false;
  bool isZero = false;
  std::u16string number;
  if (!FormatValue(value, settings, negative, isZero, number)) return 0;
  if (negative && !isZero) {
    switch (settings.negativeOrder) {
      case 0: number = u"(" + number + u")"; break;
      case 2: number = negativeSign + u" " + number; break;
      case 3: number += negativeSign; break;
      case 4: number += u" " + negativeSign; break;
      default: number = negativeSign + number; break;
    }
  }
  return nls::CopyResult(number, out, outSize);
}

int GetCurrencyFormatW(LCID locale, DWORD flags, LPCWSTR value, const CURRENCYFMTW* format, LPWSTR out,
                       int outSize) {
  if (!CheckCall(flags, format != nullptr, value, out, outSize)) return 0;
  nls::NumberSettings settings;
  std::u16string negativeSign = u"-";
  if (format != nullptr) {
    NUMBERFMTW numberPart{format->NumDigits,     format->LeadingZero,   format->Grouping,
                          format->lpDecimalSep,  format->lpThousandSep, format->NegativeOrder};
    if (!SettingsFromRecord(numberPart, settings) || format->NegativeOrder > 15 || format->PositiveOrder > 3 ||
        format->lpCurrencySymbol == nullptr) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    settings.positiveOrder = format->PositiveOrder;
    settings.symbol = format->lpCurrencySymbol;
  } else if (!LocaleSettings(locale, true, settings, negativeSign)) {
    return 0;
  }
  bool negative = false;
  bool isZero = false;
  std::u16string n;
  if (!FormatValue(value, settings, negative, isZero, n)) return 0;
  const std::u16string& c = settings.symbol;
  const std::u16string& m = negativeSign;
  std::u16string text;
  if (!negative || isZero) {
    switch (settings.positiveOrder) {
      case 1: text = n + c; break;
      case 2: text = c + u" " + n; break;
      case 3: text = n + u" " + c; break;
      default: text = c + n; break;
    }
  } else {
    switch (settings.negativeOrder) {
      case 0: text = u"(" + c + n + u")"; break;
      case 1: text = m + c + n; break;
      case 2: text = c + m + n; break;
      case 3: text = c + n + m; break;
      case 4: text = u"(" + n + c + u")"; break;
      case 5: text = m + n + c; break;
      case 6: text = n + m + c; break;
      case 7: text = n + c + m; break;
      case 8: text = m + n + u" " + c; break;
      case 9: text = m + c + u" " + n; break;
      case 10: text = n + u" " + c + m; break;
      case 11: text = c + u" " + n + m; break;
      case 12: text = c + u" " + m + n; break;
      case 13: text = n + m + u" " + c; break;
      case 14: text = u"(" + c + u" " + n + u")"; break;
      default: text = u"(" + n + u" " + c + u")"; break;
    }
  }
  return nls::CopyResult(text, out, outSize);
}
