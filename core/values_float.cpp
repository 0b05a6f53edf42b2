// The floating-point wrappers mFLOAT, mCURRENCY and mDOUBLE. An mFLOAT is
// persisted as the shortest fixed-point text that reads back to the same value,
// with at least one fraction digit (a value that is not finite or whose integer
// part does not fit 32 bits has none); an mDOUBLE as the sixteen hexadecimal
// digits of its bits, so it reads back exactly.
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <system_error>

#include "core/numbers.h"
#include "core/utility.h"
#include "core/values.h"

IMPLEMENT_DYNCREATE(mFLOAT, CVOKObject)
IMPLEMENT_DYNCREATE(mCURRENCY, mFLOAT)
IMPLEMENT_DYNCREATE(mDOUBLE, CVOKObject)

namespace {

// The bounds of a signed and an unsigned 32-bit integer part.
constexpr float kTwoPow31 = 2147483648.0f;
constexpr float kTwoPow32 = 4294967296.0f;

// TRUE when the value truncated toward zero fits a signed 32-bit number.
bool FitsSigned(float value) { return value >= -kTwoPow31 && value < kTwoPow31; }

// Fraction digits that are all decimal digits can be read exactly.
bool AllDecimalDigits(const CString& text) {
  for (int i = 0; i < text.GetLength(); ++i) {
    const WCHAR ch = text.GetAt(i);
    if (ch < u'0' || ch > u'9') return false;
  }
  return true;
}

}  // namespace

// --- mFLOAT ---------------------------------------------------------------------

BOOL mFLOAT::Clear() {
  m_value = 0.0f;
  return TRUE;
}

BOOL mFLOAT::IsNumber() const { return TRUE; }

BOOL mFLOAT::GetValueINT(mValueBase<INT>* target) const {
  if (!IsValidPointer(target) || !FitsSigned(m_value)) return FALSE;
  target->SetValue(static_cast<INT>(m_value));
  return TRUE;
}

BOOL mFLOAT::GetValueDWORD(mValueBase<DWORD>* target) const {
  if (!IsValidPointer(target)) return FALSE;
  if (FitsSigned(m_value)) {
    // A negative value keeps its 32 bits, as a negative mINT read as DWORD.
    target->SetValue(static_cast<DWORD>(static_cast<INT>(m_value)));
    return TRUE;
  }
  if (m_value >= kTwoPow31 && m_value < kTwoPow32) {
    target->SetValue(static_cast<DWORD>(m_value));
    return TRUE;
  }
  return FALSE;
}

// The shortest fixed-point text that reads back to the same float, with at
// least one fraction digit. The integer part is that of an mINT, so a value
// whose integer part does not fit one (and a value that is not finite) has no
// text.
BOOL mFLOAT::SaveToText(CVOKString& out) const {
  if (!std::isfinite(m_value) || !FitsSigned(m_value)) return FALSE;
  char buffer[128];
  const std::to_chars_result written = std::to_chars(buffer, buffer + sizeof buffer, m_value, std::chars_format::fixed);
  if (written.ec != std::errc()) return FALSE;
  std::string text(buffer, written.ptr);
  if (text.find('.') == std::string::npos) text += ".0";
  out = CString::FromAscii(text.c_str());
  return TRUE;
}

// The text up to the first "." is the integer part as mINT text (a leading "-"
// makes the whole number negative, also "-0.5"); the rest is the fraction
// digits as mDWORD text, so a fraction starting with "H" is refused (FALSE,
// value unchanged). Every other text is read, characters that are not digits
// counting 0.
BOOL mFLOAT::LoadFromText(const CVOKString& text) {
  const CString& all = text.GetCString();
  const int dot = all.Find(u'.');
  const CString integerText = dot >= 0 ? all.Left(dot) : all;
  const CString fraction = dot >= 0 ? all.Mid(dot + 1) : CString();
  const WCHAR first = fraction.GetAt(0);
  if (first == u'H' || first == u'h') return FALSE;
  LPCWSTR digits = integerText.GetString();
  const BOOL negative = digits[0] == u'-' ? TRUE : FALSE;
  SetFromParts(negative, StringToNumber(negative ? digits + 1 : digits, 10), fraction);
  return TRUE;
}

FLOAT mFLOAT::SetFromParts(BOOL negative, DWORD integerPart, const CString& fractionDigits) {
  float magnitude = 0.0f;
  bool exact = false;
  if (AllDecimalDigits(fractionDigits)) {
    // Decimal digits are read as one decimal number, rounded once to the
    // nearest float, so every text the writer produces reads back exactly.
    std::string number = std::to_string(integerPart);
    if (!fractionDigits.IsEmpty()) {
      number += '.';
      for (int i = 0; i < fractionDigits.GetLength(); ++i) number += static_cast<char>(fractionDigits.GetAt(i));
    }
    const std::from_chars_result read = std::from_chars(number.data(), number.data() + number.size(), magnitude);
    exact = read.ec == std::errc();
  }
  if (!exact) {
    // Lenient digits: every character is valued as by StringToNumber, and the
    // i-th counts in 10^-(i+1).
    double fraction = 0.0;
    for (int i = fractionDigits.GetLength() - 1; i >= 0; --i) {
      fraction = (fraction + HexDigitValue(fractionDigits.GetAt(i))) / 10.0;
    }
    magnitude = static_cast<float>(static_cast<double>(integerPart) + fraction);
  }
  m_value = negative ? -magnitude : magnitude;
  return m_value;
}

BOOL mFLOAT::SetFrom(const CVOKObject* source) {
  if (!IsValidPointer(source)) return FALSE;
  if (source == this) return TRUE;
  if (const mFLOAT* other = DYNAMIC_DOWNCAST(mFLOAT, source)) {
    m_value = other->m_value;
    return TRUE;
  }
  return CVOKObject::SetFrom(source);
}

// The operand is an mFLOAT kind or an mDWORD kind (its unsigned value).
BOOL mFLOAT::Subtract(const CVOKObject* operand, CVOKObject* result) const {
  if (!IsValidPointer(operand) || !IsValidPointer(result)) return FALSE;
  float value = 0.0f;
  if (const mFLOAT* number = DYNAMIC_DOWNCAST(mFLOAT, operand)) {
    value = number->m_value;
  } else if (const mDWORD* count = DYNAMIC_DOWNCAST(mDWORD, operand)) {
    value = static_cast<float>(count->GetValue());
  } else {
    return FALSE;
  }
  const mFLOAT difference(m_value - value);
  return result->SetFrom(&difference);
}

// This value as a percentage of the operand: this / (operand x 0.01), in
// single precision; 0.0 when the divisor is 0.
BOOL mFLOAT::PercentOf(const CVOKObject* operand, CVOKObject* result) const {
  const mFLOAT* total = DYNAMIC_DOWNCAST(mFLOAT, operand);
  if (total == nullptr || !IsValidPointer(result)) return FALSE;
  const float divisor = total->m_value * 0.01f;
  const mFLOAT percent(divisor == 0.0f ? 0.0f : m_value / divisor);
  return result->SetFrom(&percent);
}

BOOL mFLOAT::IsZero() const { return m_value == 0.0f ? TRUE : FALSE; }

// --- mCURRENCY --------------------------------------------------------------------

void mCURRENCY::CopyFrom(const mCURRENCY& other) {
  m_value = other.m_value;
  m_symbol = other.m_symbol;
}

// --- mDOUBLE ----------------------------------------------------------------------

BOOL mDOUBLE::Clear() {
  m_value = 0.0;
  return TRUE;
}

BOOL mDOUBLE::IsNumber() const { return TRUE; }

BOOL mDOUBLE::SaveToText(CVOKString& out) const {
  ULONGLONG bits = 0;
  std::memcpy(&bits, &m_value, sizeof bits);
  out = QuadWordToHexText(bits);
  return TRUE;
}

// An odd count of digits is read with a "0" in front, as every hexadecimal
// byte text.
BOOL mDOUBLE::LoadFromText(const CVOKString& text) {
  Clear();
  if (text.IsEmpty()) return TRUE;
  ULONGLONG bits = 0;
  if (!HexTextToQuadWord(text, bits)) return FALSE;
  std::memcpy(&m_value, &bits, sizeof bits);
  return TRUE;
}

BOOL mDOUBLE::SetFrom(const CVOKObject* source) {
  if (!IsValidPointer(source)) return FALSE;
  if (source == this) return TRUE;
  return CVOKObject::SetFrom(source);
}

BOOL mDOUBLE::IsZero() const { return m_value == 0.0 ? TRUE : FALSE; }
