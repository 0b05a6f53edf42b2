// Display formats and persisted text forms of times and spans. A time is
// persisted as fourteen digits (YYYYMMDDhhmmss; a dashed form is read too), an
// invalid time as the empty text; a span as the sixteen hexadecimal digits of
// its day number's bits. Display formats read the application's locale and
// resource texts on every call.
#include <vector>

#include "core/numbers.h"
#include "core/seams.h"
#include "core/strings/array_string.h"
#include "core/strings/split_internal.h"
#include "core/time/time.h"
#include "core/values.h"
#include "platform/nls/locale.h"

namespace {

constexpr DWORD kDateTimeTemplateText = 15000251;
constexpr DWORD kInvalidTimeText = 15000864;

// The locale of the application's resources (0: the user's default); FALSE
// without an application with resources.
bool GetAppLocale(LCID& locale) {
  const IVOKApplication* app = GetAppResources();
  if (app == nullptr) return false;
  locale = app->GetResourcesLocaleID();
  if (locale == 0) locale = LOCALE_USER_DEFAULT;
  return true;
}

using FormatCall = int (*)(LCID, DWORD, const SYSTEMTIME*, LPCWSTR, LPWSTR, int);

CVOKString FormatWith(FormatCall call, const CVOKTime& time, DWORD flags, const CString& picture) {
  SYSTEMTIME st{};
  LCID locale = 0;
  if (!time.GetSystemTime(&st) || !GetAppLocale(locale)) return CVOKString();
  LPCWSTR pictureText = picture.IsEmpty() ? nullptr : picture.GetString();
  const int length = call(locale, flags, &st, pictureText, nullptr, 0);
  if (length <= 0) return CVOKString();
  std::vector<WCHAR> buffer(static_cast<size_t>(length) + 1, 0);
  if (call(locale, flags, &st, pictureText, buffer.data(), length) <= 0) return CVOKString();
  return CVOKString(buffer.data());
}

// Reads six (time) or four (span) numbers from the dashed text form; FALSE
// unless there are exactly that many parts.
bool ReadDashedParts(const CVOKString& text, int expected, std::vector<DWORD>& parts) {
  CVOKString work(text);
  CArray<CString> items;
  if (!SplitText(work, TRUE, CVOKString(u"-"), FALSE, items) || items.GetSize() != expected) return false;
  parts.clear();
  for (INT_PTR i = 0; i < items.GetSize(); ++i) parts.push_back(StringToNumber(items[i].GetString(), 10));
  return true;
}

}  // namespace

// --- Time texts ------------------------------------------------------------------

CVOKString CVOKTime::FormatDate(const CString& picture) const { return FormatWith(&GetDateFormatW, *this, 0, picture); }

CVOKString CVOKTime::FormatTime(BOOL withSeconds, const CString& picture) const {
  return FormatWith(&GetTimeFormatW, *this, withSeconds ? 0 : TIME_NOSECONDS, picture);
}

CVOKString CVOKTime::GetDateText() const { return FormatDate(CString()); }

CVOKString CVOKTime::GetTimeText(BOOL withSeconds) const { return FormatTime(withSeconds, CString()); }

BOOL CVOKTime::GetDisplayTextNoSeconds(CVOKString& out) const {
  IVOKApplication* app = GetAppResources();
  if (app == nullptr) return FALSE;
  CVOKString text;
  if (!app->GetText(kDateTimeTemplateText, text) || text.GetLength() == 0) return FALSE;
  text.Replace(CVOKString(u"!Time%>"), TRUE, CVOKString(u"!TimeWithoutSeconds%>"), FALSE);
  if (!app->ExpandPlaceholders(text, this, out, FALSE)) {
    out.Clear();
    return FALSE;
  }
  return out.GetLength() != 0 ? TRUE : FALSE;
}

BOOL CVOKTime::GetDisplayText(CVOKString& out, const CString& format) const {
  // The context is only read by the expansion.
  CVOKObject* self = const_cast<CVOKTime*>(this);
  if (!IsValid()) return out.LoadResourceText(kInvalidTimeText, self, TRUE);
  if (format.IsEmpty() || IsSameName(format, u"DateTime")) {
    return out.LoadResourceText(kDateTimeTemplateText, self, TRUE);
  }
  if (IsSameName(format, u"NoSeconds")) return GetDisplayTextNoSeconds(out);
  if (IsSameName(format, u"Date")) {
    out = GetDateText();
  } else if (IsSameName(format, u"Time") || IsSameName(format, u"TimeWithSeconds")) {
    out = GetTimeText(TRUE);
  } else if (IsSameName(format, u"TimeWithoutSeconds")) {
    out = GetTimeText(FALSE);
  } else if (IsSameName(format, u"Year")) {
    out = FormatDate(u"yyyy");
  } else if (IsSameName(format, u"Month")) {
    out = FormatDate(u"MM");
  } else if (IsSameName(format, u"Day")) {
    out = FormatDate(u"dd");
  } else if (IsSameName(format, u"Hour")) {
    out = FormatTime(FALSE, u"hh");
  } else if (IsSameName(format, u"Minute")) {
    out = FormatTime(FALSE, u"mm");
  } else if (IsSameName(format, u"Second")) {
    out = FormatTime(TRUE, u"ss");
  } else {
    return FALSE;
  }
  return TRUE;
}

void FillTimeOfDayList(CVOKArrayString& list, int stepMinutes, CVOKTime start, BOOL withSeconds) {
  list.Clear();
  // The day of a time that is not valid cannot be read, so the walk would
  // never leave it: such a start gives the empty list.
  if (stepMinutes == 0 || !start.IsValid()) return;
  const int day = start.GetDay();
  CVOKTime time(start);
  while (time.GetDay() == day) {
    list.Add(time.GetTimeText(withSeconds));
    time.AddMinutes(stepMinutes);
  }
}

// --- Time persisted form ------------------------------------------------------------

BOOL CVOKTime::SaveToText(CVOKString& out) const {
  SYSTEMTIME st{};
  if (!GetSystemTime(&st)) {
    out.Clear();
    return TRUE;
  }
  CVOKString text = FormatUnsignedDecimal(st.wYear, 4);
  text.Append(FormatUnsignedDecimal(st.wMonth, 2));
  text.Append(FormatUnsignedDecimal(st.wDay, 2));
  text.Append(FormatUnsignedDecimal(st.wHour, 2));
  text.Append(FormatUnsignedDecimal(st.wMinute, 2));
  text.Append(FormatUnsignedDecimal(st.wSecond, 2));
  out = text;
  return TRUE;
}

BOOL CVOKTime::LoadFromText(const CVOKString& text) {
  if (text.GetLength() == 0) {
    Clear();
    return TRUE;
  }
  std::vector<DWORD> parts;
  if (text.GetLength() == 14) {
    static constexpr int kStart[6] = {0, 4, 6, 8, 10, 12};
    static constexpr int kLength[6] = {4, 2, 2, 2, 2, 2};
    for (int i = 0; i < 6; ++i) {
      parts.push_back(StringToNumber(text.Mid(kStart[i], kLength[i]).GetString(), 10));
    }
  } else if (!ReadDashedParts(text, 6, parts)) {
    return FALSE;
  }
  // Numbers too large for a field are refused by the conversion.
  auto field = [](DWORD v) { return v > 0xFFFFu ? -1 : static_cast<int>(v); };
  SetDateTime(field(parts[0]), field(parts[1]), field(parts[2]), field(parts[3]), field(parts[4]), field(parts[5]));
  return TRUE;
}

// --- Span texts -------------------------------------------------------------------

BOOL CVOKTimeSpan::GetDisplayText(CVOKString& out, const CString& format) const {
  if (format.IsEmpty()) return out.LoadResourceText(GetUnitTextID(), const_cast<CVOKTimeSpan*>(this), TRUE);
  if (IsSameName(format, u"Minutes")) {
    return mDWORD(static_cast<DWORD>(GetTotalMinutes())).GetDisplayText(out, CString());
  }
  if (IsSameName(format, u"Hours")) return mFLOAT(GetTotalHours()).FormatDecimals(out, -1);
  if (IsSameName(format, u"Days")) return mFLOAT(GetTotalDays()).FormatDecimals(out, -1);
  if (IsSameName(format, u"Weeks")) return mFLOAT(GetTotalWeeks()).FormatDecimals(out, -1);
  return FALSE;
}

BOOL CVOKTimeSpan::SaveToText(CVOKString& out) const {
  mDOUBLE(m_span).SaveToText(out);
  return out.GetLength() != 0 ? TRUE : FALSE;
}

BOOL CVOKTimeSpan::LoadFromText(const CVOKString& text) {
  if (text.GetLength() == 16) {
    mDOUBLE number;
    if (!number.LoadFromText(text)) return FALSE;
    SetSpan(number.GetValue());
    return TRUE;
  }
  std::vector<DWORD> parts;
  if (!ReadDashedParts(text, 4, parts)) return FALSE;
  SetSpan(static_cast<LONG>(parts[0]), static_cast<LONG>(parts[1]), static_cast<LONG>(parts[2]),
          static_cast<LONG>(parts[3]));
  return TRUE;
}
