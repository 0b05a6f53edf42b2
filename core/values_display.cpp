// Display texts of the scalar wrappers and the locale number formatters: the
// number format of the application's resources with its decimals, or the
// resources' locale. Every locale call is run twice (length, then into a
// zero-filled buffer), so a text is never cut; without resources a formatter
// answers FALSE.
#include <cmath>
#include <cstdio>
#include <string>

#include "core/numbers.h"
#include "core/seams.h"
#include "core/utility.h"
#include "core/values.h"
#include "platform/nls/locale.h"

namespace {

constexpr DWORD kVersionDisplayTextID = 15000440;

// Runs a locale call twice (length, then into a zero-filled task-memory
// buffer) and copies the result; FALSE when the first call fails or the
// buffer cannot be had.
template <class Call>
BOOL FormatThroughBuffer(Call call, CVOKString& out) {
  const int length = call(nullptr, 0);
  if (length <= 0) return FALSE;
  auto* buffer = static_cast<LPWSTR>(AllocateCoTaskMem(static_cast<SIZE_T>(length) * sizeof(WCHAR)));
  if (buffer == nullptr) return FALSE;
  call(buffer, length);
  buffer[length - 1] = u'\0';
  out = buffer;
  FreeCoTaskMem(buffer);
  return TRUE;
}

// The number format of the application's resources with the decimals set,
// or (formatToUse null) the resources' locale; false without resources.
bool ResolveNumberFormat(int decimals, NUMBERFMTW& format, const NUMBERFMTW*& formatToUse, LCID& locale) {
  IVOKApplication* resources = GetAppResources();
  if (resources == nullptr) return false;
  formatToUse = nullptr;
  locale = 0;
  if (resources->GetNumberFormat(&format)) {
    format.NumDigits = decimals > 0 ? static_cast<UINT>(decimals) : 0;
    formatToUse = &format;
  } else {
    locale = resources->GetResourcesLocaleID();
  }
  return true;
}

}  // namespace

// --- Locale number formatters ---------------------------------------------------

BOOL FormatNumberForLocale(const CVOKString& numberText, CVOKString& out, int decimals) {
  NUMBERFMTW format{};
  const NUMBERFMTW* formatToUse = nullptr;
  LCID locale = 0;
  if (!ResolveNumberFormat(decimals, format, formatToUse, locale)) return FALSE;
  if (!FormatThroughBuffer(
          [&](LPWSTR buffer, int size) {
            return GetNumberFormatW(locale, 0, numberText.GetString(), formatToUse, buffer, size);
          },
          out)) {
    return FALSE;
  }
  return out.IsEmpty() ? FALSE : TRUE;
}

// The settings are resolved once and the value formatted from its binary
// form into a buffer on the stack, with the text of FormatNumberForLocale.
BOOL FormatIntegerLocale(INT value, CVOKString& out) {
  NUMBERFMTW format{};
  const NUMBERFMTW* formatToUse = nullptr;
  LCID locale = 0;
  if (!ResolveNumberFormat(0, format, formatToUse, locale)) return FALSE;
  WCHAR buffer[128];
  const int written = FormatIntegerNumberW(locale, value, formatToUse, buffer, 128);
  if (written > 1) {
    out.SetText(buffer);
    return TRUE;
  }
  // Refused settings, or a text longer than the buffer: the general path
  // gives the answer.
  char text[16];
  std::snprintf(text, sizeof(text), "%d", value);
  return FormatNumberForLocale(CVOKString(CString::FromAscii(text)), out, 0);
}

// --- Integer wrappers ---------------------------------------------------------------

BOOL mBOOL::GetDisplayText(CVOKString&, const CString&) const { return TRUE; }

BOOL mBYTE::GetDisplayText(CVOKString& out, const CString& format) const {
  if (!format.IsEmpty()) return FALSE;
  return FormatIntegerLocale(static_cast<INT>(m_value), out);
}

BOOL mSignedValueBase::GetDisplayText(CVOKString& out, const CString& format) const {
  if (!format.IsEmpty() || m_value < 0) return FALSE;
  return FormatIntegerLocale(m_value, out);
}

BOOL mUINT::GetDisplayText(CVOKString& out, const CString& format) const {
  if (!format.IsEmpty()) return FALSE;
  return FormatIntegerLocale(static_cast<INT>(m_value), out);
}

BOOL mULONG::GetDisplayText(CVOKString& out, const CString& format) const {
  if (!format.IsEmpty()) return FALSE;
  return FormatIntegerLocale(static_cast<INT>(m_value), out);
}

BOOL mDWORD::GetDisplayText(CVOKString& out, const CString& format) const {
  if (format.IsEmpty()) return FormatIntegerLocale(static_cast<INT>(m_value), out);
  if (IsSameName(format, u"EnglishDecimal")) return NumberToText(m_value, 0, 10, out);
  if (IsSameName(format, u"Hex")) return NumberToText(m_value, 0, 16, out);
  return FALSE;
}

// --- Sizes ---------------------------------------------------------------------------

BOOL mSIZE::GetDisplayText(CVOKString& out, const CString& format) const {
  if (format.IsEmpty() || IsSameName(format, u"SizeKB")) {
    // Bits 10 to 41 of the count: 4 TB and more wrap.
    return mDWORD(static_cast<DWORD>(m_value >> 10)).GetDisplayText(out, CString());
  }
  int decimals;
  if (IsSameName(format, u"SizeMB")) {
    decimals = -1;
  } else if (IsSameName(format, u"SizeMBNoDecimals")) {
    decimals = 0;
  } else if (IsSameName(format, u"SizeMB1Decimal")) {
    decimals = 1;
  } else if (IsSameName(format, u"SizeMB2Decimals") || IsSameName(format, u"SizeMB3Decimals")) {
    decimals = 2;
  } else {
    return FALSE;
  }
  return mFLOAT(static_cast<FLOAT>(GetMegabytes())).FormatDecimals(out, decimals);
}

// --- Floating-point numbers and currency ----------------------------------------------

BOOL mFLOAT::FormatDecimals(CVOKString& out, int decimals) const {
  if (decimals < 0) {
    // The nonzero fraction digits of the magnitude, at most 2.
    decimals = 0;
    FLOAT fraction = std::fabs(m_value) - std::trunc(std::fabs(m_value));
    while (fraction > 0.0f && decimals < 2) {
      ++decimals;
      fraction *= 10.0f;
      fraction -= std::trunc(fraction);
    }
  }
  if (decimals > 2) decimals = 2;
  if (!std::isfinite(m_value)) return FALSE;
  // "%f" of the largest float needs 47 characters.
  char text[64];
  std::snprintf(text, sizeof(text), "%f", static_cast<double>(m_value));
  if (!FormatNumberForLocale(CVOKString(CString::FromAscii(text)), out, decimals)) return FALSE;
  return out.IsEmpty() ? FALSE : TRUE;
}

BOOL mFLOAT::GetDisplayText(CVOKString& out, const CString& format) const {
  if (format.IsEmpty() || IsSameName(format, u"Decimals2")) return FormatDecimals(out, 2);
  if (IsSameName(format, u"Decimals1")) return FormatDecimals(out, 1);
  if (IsSameName(format, u"Decimals0") || IsSameName(format, u"NoDecimals")) return FormatDecimals(out, 0);
  return FALSE;
}

BOOL mCURRENCY::GetDisplayText(CVOKString& out, const CString& format) const {
  out.Clear();
  if (!format.IsEmpty() || !std::isfinite(m_value)) return FALSE;
  // A plain number: "-", the integer digits of the magnitude, and when it has
  // a fraction "." with the fraction's six digits as "%f" prints them
  // (leading zeros kept: 12.05 stays 12.05).
  const double magnitude = std::fabs(static_cast<double>(m_value));
  double integerPart = 0.0;
  const double fraction = std::modf(magnitude, &integerPart);
  char text[64];
  std::snprintf(text, sizeof(text), fraction != 0.0 ? "%s%f" : "%s%.0f", m_value < 0.0f ? "-" : "", magnitude);
  CVOKString number(CString::FromAscii(text));
  if (number.IsEmpty()) return FALSE;

  IVOKApplication* resources = GetAppResources();
  CURRENCYFMTW currency{};
  if (resources == nullptr || !resources->GetCurrencyFormat(&currency)) return FALSE;
  std::u16string symbol;
  if (!m_symbol.IsEmpty()) {
    symbol = m_symbol.GetCString().str();
    currency.lpCurrencySymbol = symbol.data();
  }
  if (!FormatThroughBuffer(
          [&](LPWSTR buffer, int size) {
            return GetCurrencyFormatW(0, 0, number.GetString(), &currency, buffer, size);
          },
          out)) {
    return FALSE;
  }
  return out.IsEmpty() ? FALSE : TRUE;
}

// --- Versions -----------------------------------------------------------------------

BOOL mVERSION::GetDisplayText(CVOKString& out, const CString& format) const {
  if (format.IsEmpty()) {
    IVOKApplication* resources = GetAppResources();
    if (resources == nullptr) return FALSE;
    return resources->GetExpandedText(kVersionDisplayTextID, this, out);
  }
  if (IsSameName(format, u"English")) return SaveToText(out);
  const DWORD parts[4] = {GetMajor(), GetMinor(), GetBuild(), GetRevision()};
  const char16_t* names[4] = {u"Version1", u"Version2", u"Version3", u"Version4"};
  for (int i = 0; i < 4; ++i) {
    if (IsSameName(format, names[i])) return NumberToText(parts[i], 0, 10, out);
  }
  return FALSE;
}
