// GetNumberFormatW and GetCurrencyFormatW over plain number texts: an optional
// "-", digits and at most one "." (nothing else), rounded half away from zero
// to the wanted fraction digits and grouped by the locale's or the given
// settings. A text that is not such a number, or a buffer too small, fails with
// the Windows error.
#include <algorithm>
#include <string>
#include <string_view>

#include "platform/nls/locale_data_internal.h"
#include "platform/win32/errors.h"

namespace {

// Accepts an optional "-" in the first place, digits, at most one "." and
// digits; at least one digit. Nothing else (no blanks, no "+", no exponent).
bool ParseNumber(LPCWSTR value, bool& negative, std::u16string& integer, std::u16string& fraction) {
  // A null value is refused before the outputs are reset, so the caller's flags and strings keep
  // their old content in that case.
  if (value == nullptr) return false;
  negative = false;
  integer.clear();
  fraction.clear();
  LPCWSTR p = value;
  if (*p == u'-') {
    negative = true;
    ++p;
  }
  // Digits go to `integer` until the point is seen and to `fraction` after it, so "-12.50" gives
  // negative, "12" and "50". A second "." fails the `!point` test and ends in the refusal below.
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
  // One digit on either side is enough: ".5" and "5." pass, while "", "-" and "." fail here
  // because both strings are still empty.
  return !integer.empty() || !fraction.empty();
}

// Rounds the digits half away from zero to `digits` fraction digits and pads
// with zeros; the integer part loses its leading zeros ("" for zero).
void RoundDigits(std::u16string& integer, std::u16string& fraction, UINT digits) {
  // The sign is not known here; rounding the magnitude upwards is what makes the result go away
  // from zero for negative values too.
  bool carry = false;
  if (fraction.size() > digits) {
    // The first dropped digit alone decides, since 5 or more there means at least half: with 1
    // digit wanted, "0.449" looks at the second 4 and stays 0.4.
    carry = fraction[digits] >= u'5';
    fraction.resize(digits);
  }
  // After the cut above the fraction is no longer than `digits`, so this unsigned subtraction
  // cannot wrap.
  fraction.append(digits - fraction.size(), u'0');
  // The carry runs leftwards through nines and stops at the first digit it can raise: "1.295" to 2
  // digits cuts to "29", turns the 9 into 0 and the 2 into 3, giving "30".
  for (size_t i = fraction.size(); carry && i > 0; --i) {
    if (fraction[i - 1] == u'9') {
      fraction[i - 1] = u'0';
    } else {
      ++fraction[i - 1];
      carry = false;
    }
  }
  // A carry that survives the whole fraction, or meets an empty one when no decimals are wanted,
  // goes on into the integer digits.
  for (size_t i = integer.size(); carry && i > 0; --i) {
    if (integer[i - 1] == u'9') {
      integer[i - 1] = u'0';
    } else {
      ++integer[i - 1];
      carry = false;
    }
  }
  // Still carrying means every integer digit was a 9 or there was none: "999.5" to 0 digits
  // becomes "000" and then "1000", and ".5" becomes "1".
  if (carry) integer.insert(integer.begin(), u'1');
  size_t first = integer.find_first_not_of(u'0');
  // Stripping comes after the carry so that zeros left by the input are not grouped as digits:
  // "007" becomes "7" and "000" becomes "". FormatMagnitude relies on the empty string meaning
  // zero.
  integer.erase(0, first == std::u16string::npos ? integer.size() : first);
}

// Cuts groups off the right end and puts each in front of the text built so far. With sizes 3 and
// 2 and the last one repeating, "12345678" yields ",678", ",45,678", ",23,45,678" and finally
// "1,23,45,678".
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
      // Without repetition everything left of the listed groups stays in one piece: a single size
      // of 3 turns "1234567" into "1234,567".
      size = static_cast<UINT>(remaining);
    }
    // The comparison includes equality so that a group that uses up the digits gets no separator
    // in front: "123" stays "123" and does not become ",123".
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
  // This must run first: the zero test and the empty-integer branch below both work on rounded
  // digits without leading zeros.
  RoundDigits(integer, fraction, s.digits);
  // Zero is judged after rounding, so "-0.004" with 2 digits counts as zero and the callers leave
  // out its sign.
  isZero = integer.empty() && fraction.find_first_not_of(u'0') == std::u16string::npos;
  std::u16string text;
  if (integer.empty()) {
    // A zero integer part may vanish only when decimals follow: 0.5 with 2 digits and no leading
    // zero shows ".50", but with 0 digits a "0" is written so that the text is not empty.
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

// Checks a caller's record and copies it into the common settings. NegativeOrder is copied without
// a range check because the limits differ: GetNumberFormatW allows up to 4 and GetCurrencyFormatW
// up to 15, and each tests its own.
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
  // Grouping 32 stands for a first group of 3 and then groups of 2, as in 12,34,567. A value from
  // 1 to 9 is one repeating size, and 0 leaves the list empty, which GroupDigits takes as no
  // grouping.
  if (f.Grouping == 32) {
    s.groups = {3, 2};
  } else if (f.Grouping != 0) {
    s.groups = {f.Grouping};
  } else {
    s.repeatLastGroup = false;
  }
  return true;
}

// The arguments are tested before the flags, so a call wrong in both ways reports
// ERROR_INVALID_PARAMETER. A null buffer is accepted only with size 0, the call that asks for the
// length.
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
  // The settings are copied, so the caller can change them without touching the shared locale
  // record.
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

// The number settings a whole number needs, as views of the record or the
// locale's own settings (nothing copied).
struct IntegerSettings {
  UINT digits = 0;
  UINT leadingZero = 1;
  // Points either into a locale record's group list or at `recordGroups` in this same object, with
  // `groupCount` entries.
  const UINT* groups = nullptr;
  size_t groupCount = 0;
  bool repeatLastGroup = true;
  std::u16string_view decimalSep;
  std::u16string_view thousandSep;
  // This default remains in force when the caller gives a format record, which supplies separators
  // but no sign text.
  std::u16string_view negativeSign = u"-";
  UINT negativeOrder = 1;
  // Backing store for `groups` when the sizes come from a format record. A copy of the struct
  // would still point at the original's array, so the object is filled in place and passed by
  // reference.
  UINT recordGroups[2] = {0, 0};
};

// Applies the same limits as SettingsFromRecord plus the number limit for NegativeOrder. The two
// must accept the same records, because FormatIntegerNumberW may hand a record it has accepted on
// to GetNumberFormatW. The separators are views, so the record's strings must outlive the
// settings.
bool IntegerSettingsFromRecord(const NUMBERFMTW& f, IntegerSettings& s) {
  if (f.NumDigits > 9 || f.LeadingZero > 1 || f.lpDecimalSep == nullptr || f.lpThousandSep == nullptr) return false;
  if (f.Grouping > 9 && f.Grouping != 32) return false;
  if (f.NegativeOrder > 4) return false;
  s.digits = f.NumDigits;
  s.leadingZero = f.LeadingZero;
  s.decimalSep = f.lpDecimalSep;
  s.thousandSep = f.lpThousandSep;
  s.negativeOrder = f.NegativeOrder;
  s.repeatLastGroup = true;
  if (f.Grouping == 32) {
    s.recordGroups[0] = 3;
    s.recordGroups[1] = 2;
    s.groupCount = 2;
  } else if (f.Grouping != 0) {
    s.recordGroups[0] = f.Grouping;
    s.groupCount = 1;
  } else {
    s.groupCount = 0;
    s.repeatLastGroup = false;
  }
  s.groups = s.recordGroups;
  return true;
}

// Appends to a fixed buffer; `full` once something did not fit.
struct BoundedText {
  // A piece is appended whole or not at all. After a failed append a shorter piece may still go
  // in, so the content has a gap and is usable only while `full` is false.
  char16_t* data;
  size_t capacity;
  size_t size = 0;
  bool full = false;
  void Append(std::u16string_view text) {
    if (size + text.size() > capacity) {
      full = true;
      return;
    }
    std::copy(text.begin(), text.end(), data + size);
    size += text.size();
  }
  void Append(char16_t ch) { Append(std::u16string_view(&ch, 1)); }
};

// The magnitude as GetNumberFormatW shows it: grouped digits (a zero shows
// "0" only with a leading zero or no decimals), then the decimals as zeros.
void AppendIntegerMagnitude(unsigned long long magnitude, const IntegerSettings& s, BoundedText& text) {
  char16_t digits[24];
  size_t count = 0;
  // Digits are written from the end of the array backwards, which leaves them in reading order. An
  // unsigned 64-bit value has at most 20 digits, so 24 places suffice; zero writes none and leaves
  // `count` at 0.
  for (; magnitude != 0; magnitude /= 10)
    digits[sizeof(digits) / sizeof(digits[0]) - 1 - count++] = u'0' + magnitude % 10;
  const char16_t* first = digits + (sizeof(digits) / sizeof(digits[0]) - count);
  if (count == 0) {
    if (s.leadingZero != 0 || s.digits == 0) text.Append(u'0');
  } else if (s.groupCount == 0 || s.thousandSep.empty()) {
    text.Append(std::u16string_view(first, count));
  } else {
    // Group sizes from the right; the leftmost group takes what is left.
    size_t sizes[24];
    // The sizes are gathered first because they are counted from the right while the text is
    // appended from the left: 1234567 with a repeating 3 stores 3, 3, 1 and is written as "1",
    // "234", "567".
    size_t groups = 0;
    size_t remaining = count;
    for (size_t g = 0; remaining > 0; ++g) {
      size_t size;
      if (g < s.groupCount) {
        size = s.groups[g];
      } else if (s.repeatLastGroup) {
        size = s.groups[s.groupCount - 1];
      } else {
        size = remaining;
      }
      // A size of 0 takes all remaining digits too, so each pass uses at least one digit. The loop
      // therefore ends, and there are no more groups than digits.
      if (size == 0 || size > remaining) size = remaining;
      sizes[groups++] = size;
      remaining -= size;
    }
    for (size_t g = groups; g-- > 0;) {
      text.Append(std::u16string_view(first, sizes[g]));
      first += sizes[g];
      // Group 0 is the rightmost one and gets no separator after it.
      if (g > 0) text.Append(s.thousandSep);
    }
  }
  if (s.digits > 0) {
    text.Append(s.decimalSep);
    for (UINT i = 0; i < s.digits; ++i) text.Append(u'0');
  }
}

}  // namespace

// Formats a whole number like GetNumberFormatW but on the stack, without making a digit text
// first. The return value follows the same contract: the length with the terminator, or 0 with the
// last error set.
int FormatIntegerNumberW(LCID locale, LONGLONG value, const NUMBERFMTW* format, LPWSTR out, int outSize) {
  if (outSize < 0 || (outSize > 0 && out == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  IntegerSettings settings;
  if (format != nullptr) {
    if (!IntegerSettingsFromRecord(*format, settings)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
  } else {
    const nls::LocaleData* d = nls::FindLocale(locale);
    if (d == nullptr) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    const nls::NumberSettings& n = d->number;
    settings.digits = n.digits;
    settings.leadingZero = n.leadingZero;
    // These are pointers and views into the locale record, which has to stay in place until the
    // text is built.
    settings.groups = n.groups.data();
    settings.groupCount = n.groups.size();
    settings.repeatLastGroup = n.repeatLastGroup;
    settings.decimalSep = n.decimalSep;
    settings.thousandSep = n.thousandSep;
    settings.negativeOrder = n.negativeOrder;
    settings.negativeSign = d->negativeSign;
  }
  // With a format record and one-character separators the longest text is 49 characters: 19
  // digits, 18 separators, a decimal separator, 9 decimals and 2 for the sign form.
  char16_t buffer[128];
  BoundedText text{buffer, sizeof(buffer) / sizeof(buffer[0])};
  const bool negative = value < 0;
  // The subtraction is done unsigned because the lowest LONGLONG has no positive counterpart:
  // negating it as signed would overflow, while this yields 2 to the 63rd.
  const unsigned long long magnitude =
      negative ? 0ull - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
  if (!negative) {
    AppendIntegerMagnitude(magnitude, settings, text);
  } else {
    switch (settings.negativeOrder) {
      case 0:
        text.Append(u'(');
        AppendIntegerMagnitude(magnitude, settings, text);
        text.Append(u')');
        break;
      case 2:
        text.Append(settings.negativeSign);
        text.Append(u' ');
        AppendIntegerMagnitude(magnitude, settings, text);
        break;
      case 3:
        AppendIntegerMagnitude(magnitude, settings, text);
        text.Append(settings.negativeSign);
        break;
      case 4:
        AppendIntegerMagnitude(magnitude, settings, text);
        text.Append(u' ');
        text.Append(settings.negativeSign);
        break;
      default:
        text.Append(settings.negativeSign);
        AppendIntegerMagnitude(magnitude, settings, text);
        break;
    }
  }
  if (text.full) {
    // Separators longer than the buffer: the general path.
    const std::string digits = std::to_string(value);
    const std::u16string wide(digits.begin(), digits.end());
    return GetNumberFormatW(locale, 0, wide.c_str(), format, out, outSize);
  }
  const int needed = static_cast<int>(text.size) + 1;
  // The length query is answered before the size comparison, which would otherwise report it as a
  // buffer too small.
  if (outSize == 0) return needed;
  if (outSize < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::copy(buffer, buffer + text.size, out);
  out[text.size] = u'\0';
  return needed;
}

// Checks the call, picks the settings from the record or the locale, formats the magnitude and
// then places the sign around it. Nothing is written to the buffer until CopyResult.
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
  // A negative value that rounds to zero is shown without a sign: "-0.004" with 2 digits gives
  // "0.00", not "-0.00".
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

// Works like GetNumberFormatW, but the sign and the currency symbol are both placed around the
// magnitude by one of two order tables.
int GetCurrencyFormatW(LCID locale, DWORD flags, LPCWSTR value, const CURRENCYFMTW* format, LPWSTR out, int outSize) {
  if (!CheckCall(flags, format != nullptr, value, out, outSize)) return 0;
  nls::NumberSettings settings;
  std::u16string negativeSign = u"-";
  if (format != nullptr) {
    // The fields shared with a number record are repacked so that SettingsFromRecord can check and
    // copy them; the symbol and both orders are checked here.
    NUMBERFMTW numberPart{format->NumDigits,    format->LeadingZero,   format->Grouping,
                          format->lpDecimalSep, format->lpThousandSep, format->NegativeOrder};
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
  // A negative value rounded to zero takes the positive layout, so it shows neither a sign nor
  // parentheses.
  if (!negative || isZero) {
    switch (settings.positiveOrder) {
      case 1: text = n + c; break;
      case 2: text = c + u" " + n; break;
      case 3: text = n + u" " + c; break;
      default: text = c + n; break;
    }
  } else {
    // With "$", "-" and 1.10, order 0 gives "($1.10)", 5 gives "-1.10$", 12 gives "$ -1.10" and
    // 15, handled by the default, "(1.10 $)". Orders 0, 4, 14 and 15 use parentheses and ignore
    // the locale's negative sign.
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
