// GetDateFormatW and GetTimeFormatW: Windows date and time pictures over a
// SYSTEMTIME.
#include <string>

#include "platform/nls/locale_data_internal.h"
#include "platform/win32/errors.h"
#include "platform/win32/systime.h"

namespace {

// Formats dates and times by walking a picture string: runs of a field letter become values,
// quoted parts are copied without their quotes, and the rest passes through. The two public
// functions check buffer, flags, locale and value in that order, then choose the caller's picture
// or the locale's. The formatters do no range checks of their own and index name tables by month
// and weekday, so they rely on those checks. Finished text leaves through nls::CopyResult.
void AppendNumber(std::u16string& out, unsigned value, unsigned minDigits) {
  char16_t buffer[12];
  int n = 0;
  // The loop runs at least once, so 0 gives one digit. Digits are gathered in reverse: 7 with two
  // digits wanted stores "7", pads one zero and gives "07".
  do {
    buffer[n++] = static_cast<char16_t>(u'0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (unsigned i = static_cast<unsigned>(n); i < minDigits; ++i) out += u'0';
  while (n > 0) out += buffer[--n];
}

// Copies a quoted literal starting at the quote; '' inside or outside quotes
// is one quote. Answers the position after the literal.
size_t AppendQuoted(const std::u16string& picture, size_t i, std::u16string& out) {
  ++i;  // the opening quote
  while (i < picture.size()) {
    if (picture[i] == u'\'') {
      // A doubled quote does not end the literal: 'o''clock' gives o'clock.
      if (i + 1 < picture.size() && picture[i + 1] == u'\'') {
        out += u'\'';
        i += 2;
        continue;
      }
      return i + 1;
    }
    out += picture[i++];
  }
  // A literal without a closing quote runs to the end of the picture and is not an error.
  return i;
}

// Counts equal characters from i, which must lie inside the picture. The result is at least 1, so
// the formatting loops always move forward.
size_t RunLength(const std::u16string& picture, size_t i) {
  size_t n = 1;
  while (i + n < picture.size() && picture[i + n] == picture[i]) ++n;
  return n;
}

std::u16string FormatDate(const nls::LocaleData& d, const SYSTEMTIME& t, const std::u16string& picture) {
  std::u16string out;
  // Works out the weekday from the date and ignores wDayOfWeek, which may be stale. Adding 6
  // modulo 7 moves the start of the week by one day, so 1 becomes 0 and 0 becomes 6.
  const unsigned mondayFirst = (platform::DayOfWeek(platform::DaysFromCivil(t.wYear, t.wMonth, t.wDay)) + 6) % 7;
  for (size_t i = 0; i < picture.size();) {
    const char16_t c = picture[i];
    if (c == u'\'') {
      i = AppendQuoted(picture, i, out);
      continue;
    }
    const size_t n = RunLength(picture, i);
    // The run length picks the form: with day 5, "d" gives 5 and "dd" gives 05, while three
    // letters give the short weekday name and four or more the full one.
    switch (c) {
      case u'd':
        if (n == 1)
          AppendNumber(out, t.wDay, 1);
        else if (n == 2)
          AppendNumber(out, t.wDay, 2);
        else if (n == 3)
          out += d.abbrevDayNames[mondayFirst];
        else
          out += d.dayNames[mondayFirst];
        break;
      case u'M':
        if (n == 1)
          AppendNumber(out, t.wMonth, 1);
        else if (n == 2)
          AppendNumber(out, t.wMonth, 2);
        else if (n == 3)
          out += d.abbrevMonthNames[t.wMonth - 1];
        else
          out += d.monthNames[t.wMonth - 1];
        break;
      case u'y':
        // For 2007, "y" gives 7 and "yy" gives 07; three or more letters give 2007.
        if (n == 1)
          AppendNumber(out, t.wYear % 100, 1);
        else if (n == 2)
          AppendNumber(out, t.wYear % 100, 2);
        else
          AppendNumber(out, t.wYear, 4);
        break;
      // The era is written once, however long the run is.
      case u'g': out += d.era; break;
      default: out.append(n, c); break;
    }
    i += n;
  }
  return out;
}

std::u16string FormatTime(const nls::LocaleData& d, const SYSTEMTIME& t, const std::u16string& picture, DWORD flags) {
  std::u16string out;
  // Where the output ended after the last field written: a field left out
  // also drops the separator written since then. A field left out before any
  // field was written drops the separator after it instead.
  size_t lastFieldEnd = 0;
  bool anyField = false;
  bool dropping = false;
  const bool force24 = (flags & TIME_FORCE24HOURFORMAT) != 0;
  for (size_t i = 0; i < picture.size();) {
    const char16_t c = picture[i];
    if (c == u'\'') {
      std::u16string literal;
      i = AppendQuoted(picture, i, literal);
      // Literals count as separators, so they are dropped together with a left-out leading field.
      if (!dropping) out += literal;
      continue;
    }
    const size_t n = RunLength(picture, i);
    bool field = true;
    bool skip = false;
    std::u16string text;
    switch (c) {
      case u'h':
      case u'H': {
        unsigned hour = t.wHour;
        // Only a small h follows the 12-hour clock: hour 0 and hour 12 both show 12, and 13 shows
        // 1. The force flag makes it act like H.
        if (c == u'h' && !force24) {
          hour %= 12;
          if (hour == 0) hour = 12;
        }
        AppendNumber(text, hour, n >= 2 ? 2 : 1);
        break;
      }
      case u'm':
        skip = (flags & TIME_NOMINUTESORSECONDS) != 0;
        AppendNumber(text, t.wMinute, n >= 2 ? 2 : 1);
        break;
      case u's':
        skip = (flags & (TIME_NOSECONDS | TIME_NOMINUTESORSECONDS)) != 0;
        AppendNumber(text, t.wSecond, n >= 2 ? 2 : 1);
        break;
      case u't': {
        skip = (flags & TIME_NOTIMEMARKER) != 0;
        const std::u16string& marker = t.wHour < 12 ? d.am : d.pm;
        // A single t takes just the first character of the marker.
        text = n == 1 ? marker.substr(0, 1) : marker;
        break;
      }
      default: field = false; break;
    }
    if (!field) {
      if (!dropping) out.append(n, c);
    } else if (skip) {
      // Takes back the separator before the left-out field. "h:mm:ss tt" at 14:05:09 without
      // seconds has reached "2:05:", is cut to "2:05", and goes on with the space and the marker.
      out.resize(lastFieldEnd);
      // Set only while no field has been written: "tt h:mm" without the marker must lose the space
      // that follows, so the text starts with the hour.
      dropping = !anyField;
    } else {
      out += text;
      lastFieldEnd = out.size();
      anyField = true;
      dropping = false;
    }
    i += n;
  }
  return out;
}

// A null buffer passes only with size 0; other bad combinations set the last error here, so
// callers just return 0.
bool CheckBuffer(LPWSTR out, int outSize) {
  if (outSize < 0 || (outSize > 0 && out == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return true;
}

}  // namespace

int GetDateFormatW(LCID locale, DWORD flags, const SYSTEMTIME* date, LPCWSTR format, LPWSTR out, int outSize) {
  if (!CheckBuffer(out, outSize)) return 0;
  const DWORD kPictureFlags = DATE_SHORTDATE | DATE_LONGDATE | DATE_YEARMONTH;
  if ((flags & ~(kPictureFlags | LOCALE_NOUSEROVERRIDE | LOCALE_USE_CP_ACP)) != 0) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  const DWORD pictureFlags = flags & kPictureFlags;
  // A caller's own picture excludes the flags that choose a locale picture, and at most one of
  // those flags may be given.
  if ((format != nullptr && pictureFlags != 0) || (pictureFlags != 0 && pictureFlags != DATE_SHORTDATE &&
                                                   pictureFlags != DATE_LONGDATE && pictureFlags != DATE_YEARMONTH)) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  const nls::LocaleData* d = nls::FindLocale(locale);
  if (d == nullptr || date == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The month is checked before DaysInMonth is called with it. FormatDate later uses the month
  // less one as an index, so a value outside 1 to 12 must not get past this point.
  if (date->wYear < 1601 || date->wYear > 30827 || date->wMonth < 1 || date->wMonth > 12 || date->wDay < 1 ||
      date->wDay > platform::DaysInMonth(date->wYear, date->wMonth)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string picture;
  if (format != nullptr) {
    picture = format;
  } else if (pictureFlags == DATE_LONGDATE) {
    picture = d->longDate;
  } else if (pictureFlags == DATE_YEARMONTH) {
    picture = d->yearMonth;
  } else {
    // Also the choice when no picture flag is given.
    picture = d->shortDate;
  }
  return nls::CopyResult(FormatDate(*d, *date, picture), out, outSize);
}

int GetTimeFormatW(LCID locale, DWORD flags, const SYSTEMTIME* time, LPCWSTR format, LPWSTR out, int outSize) {
  if (!CheckBuffer(out, outSize)) return 0;
  const DWORD kTimeFlags = TIME_NOMINUTESORSECONDS | TIME_NOSECONDS | TIME_NOTIMEMARKER | TIME_FORCE24HOURFORMAT;
  if ((flags & ~(kTimeFlags | LOCALE_NOUSEROVERRIDE | LOCALE_USE_CP_ACP)) != 0) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  const nls::LocaleData* d = nls::FindLocale(locale);
  if (d == nullptr || time == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Only the time fields are checked, as the date part is not used; a second of 60 is refused.
  if (time->wHour > 23 || time->wMinute > 59 || time->wSecond > 59 || time->wMilliseconds > 999) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The flags that leave out fields work on a caller's own picture as well as on the locale's.
  const std::u16string picture = format != nullptr ? std::u16string(format) : d->timeFormat;
  return nls::CopyResult(FormatTime(*d, *time, picture, flags), out, outSize);
}
