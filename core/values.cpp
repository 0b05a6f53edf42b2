// The integer, flag and version wrappers: mNULL, mBOOL, mBYTE, mINT, mLONG,
// mUINT, mULONG, the mDWORD kinds, mHRESULT, mCOLOURREF, mDWORD64, mSIZE and
// mVERSION. The floating-point wrappers are in values_float.cpp, the handle
// wrappers in values_handles.cpp.
#include "core/values.h"

#include <initializer_list>

#include "core/numbers.h"
#include "core/utility.h"

// Gives simple values a common object interface for text forms, copying between kinds, and
// arithmetic or comparison where a kind has them. The run-time class data registered first decides
// which DYNAMIC_DOWNCAST tests succeed: mDWORDID and mLCID are registered under mDWORD and so pass
// as one. A value crosses kinds either when the source writes itself into a caller's target
// through GetValueINT or GetValueDWORD, or through the class tests in SetFrom. Add and Subtract
// build a temporary of their own kind and offer it to result->SetFrom, so the result object has
// the last word. Refusals come back as FALSE.
IMPLEMENT_DYNCREATE(mNULL, CVOKObject)
IMPLEMENT_DYNCREATE(mBOOL, CVOKObject)
IMPLEMENT_DYNCREATE(mBYTE, CVOKObject)
IMPLEMENT_DYNCREATE(mINT, CVOKObject)
IMPLEMENT_DYNCREATE(mLONG, CVOKObject)
IMPLEMENT_DYNCREATE(mUINT, CVOKObject)
IMPLEMENT_DYNCREATE(mULONG, CVOKObject)
IMPLEMENT_DYNCREATE(mDWORD, CVOKObject)
IMPLEMENT_DYNCREATE(mDWORDID, mDWORD)
IMPLEMENT_DYNCREATE(mLCID, mDWORD)
IMPLEMENT_DYNCREATE(mHRESULT, CVOKObject)
IMPLEMENT_DYNCREATE(mCOLOURREF, CVOKObject)
IMPLEMENT_DYNCREATE(mDWORD64, CVOKObject)
IMPLEMENT_DYNCREATE(mSIZE, CVOKObject)
IMPLEMENT_DYNCREATE(mVERSION, CVOKObject)

namespace {

// The largest value an unsigned wrapper hands to a signed one.
constexpr DWORD kMaxSignedValue = 0x7FFFFFFEu;

// Signed decimal text: "-" and the magnitude for a negative value.
void WriteSigned(INT value, CVOKString& out) {
  // The negation is done in unsigned arithmetic because the lowest INT has no positive
  // counterpart: -2147483648 becomes 0x80000000, whose magnitude 2147483648 prints correctly after
  // the "-".
  const DWORD magnitude = value < 0 ? 0u - static_cast<DWORD>(value) : static_cast<DWORD>(value);
  CVOKString digits = FormatUnsignedDecimal(magnitude, 0);
  if (value < 0) digits.Prepend(u"-");
  out = digits;
}

// A leading "-" makes the value negative; the rest is read as decimal digits.
INT ReadSigned(const CVOKString& text) {
  // The text is looked at through its terminated buffer, so an empty text shows the terminator
  // here and counts as not negative.
  LPCWSTR chars = text.GetString();
  const bool negative = chars[0] == u'-';
  const DWORD digits = StringToNumber(negative ? chars + 1 : chars, 10);
  // Subtracting from 0u gives the two's complement bits without signed overflow: "-5" reads 5,
  // becomes 0xFFFFFFFB and is returned as -5. This also lets the lowest INT written by WriteSigned
  // be read back.
  return static_cast<INT>(negative ? 0u - digits : digits);
}

// Common end of the GetValueINT methods. A null target is answered with FALSE, so callers can pass
// on a pointer they have not tested.
BOOL CopyToSigned(INT value, mValueBase<INT>* target) {
  if (!IsValidPointer(target)) return FALSE;
  target->SetValue(value);
  return TRUE;
}

// The DWORD counterpart of CopyToSigned, with the same answer for a null target.
BOOL CopyToUnsigned(DWORD value, mValueBase<DWORD>* target) {
  if (!IsValidPointer(target)) return FALSE;
  target->SetValue(value);
  return TRUE;
}

// Unsigned values above 0x7FFFFFFE are refused by the signed conversion.
BOOL CopyToSignedChecked(DWORD value, mValueBase<INT>* target) {
  // The test comes before the target is touched, so a refusal leaves the target's old value in
  // place. mSignedValueBase::SetFrom depends on this, because it passes itself as the target.
  if (value > kMaxSignedValue) return FALSE;
  return CopyToSigned(static_cast<INT>(value), target);
}

// This value as a percentage of the total, through the float rule.
BOOL StorePercentOf(float value, float total, CVOKObject* result) {
  // Both numbers are wrapped as mFLOAT so that the integer kinds share one rule, including
  // whatever it does for a total of 0. A float holds 24 significant bits, so larger integers
  // arrive rounded: 16777217 is passed as 16777216.
  const mFLOAT self(value);
  const mFLOAT operand(total);
  return self.PercentOf(&operand, result);
}

}  // namespace

// --- mNULL ------------------------------------------------------------------

BOOL mNULL::Clear() { return TRUE; }

// There is no value to copy, so a source of any class is accepted and only a null pointer is
// refused.
BOOL mNULL::SetFrom(const CVOKObject* source) { return IsValidPointer(source); }

// --- mBOOL ------------------------------------------------------------------

BOOL mBOOL::Clear() {
  m_value = FALSE;
  return TRUE;
}

// Any nonzero value is written as "1", so a stored 5 comes back as 1 after a save and a load.
BOOL mBOOL::SaveToText(CVOKString& out) const {
  out = m_value != FALSE ? u"1" : u"0";
  return TRUE;
}

// Text other than the three accepted words, compared without regard to case, gives 0 and still
// answers TRUE. "No", "2" and an empty text all load as false, and the caller cannot tell them
// apart by the result.
BOOL mBOOL::LoadFromText(const CVOKString& text) {
  const CString& t = text.GetCString();
  m_value = (IsEqualTextNoCase(t, u"1") || IsEqualTextNoCase(t, u"Yes") || IsEqualTextNoCase(t, u"True")) ? 1 : 0;
  return TRUE;
}

// The order of tests recurs in the other SetFrom methods: null is refused, copying from itself
// succeeds at once, a source of a known class is copied directly, and what remains is left to the
// base class.
BOOL mBOOL::SetFrom(const CVOKObject* source) {
  if (!IsValidPointer(source)) return FALSE;
  if (source == this) return TRUE;
  if (const mBOOL* other = DYNAMIC_DOWNCAST(mBOOL, source)) {
    m_value = other->m_value;
    return TRUE;
  }
  return CVOKObject::SetFrom(source);
}

// --- mBYTE ------------------------------------------------------------------

BOOL mBYTE::Clear() {
  m_value = 0;
  return TRUE;
}

BOOL mBYTE::IsNumber() const { return TRUE; }

BOOL mBYTE::GetValueINT(mValueBase<INT>* target) const { return CopyToSigned(m_value, target); }

BOOL mBYTE::GetValueDWORD(mValueBase<DWORD>* target) const { return CopyToUnsigned(m_value, target); }

BOOL mBYTE::SaveToText(CVOKString& out) const {
  out = FormatUnsignedDecimal(m_value, 0);
  return TRUE;
}

// Only the low eight bits are kept and no range error is reported: "300" is 0x12C, which loads as
// 0x2C, or 44.
BOOL mBYTE::LoadFromText(const CVOKString& text) {
  m_value = static_cast<BYTE>(StringToNumber(text.GetString(), 10) & 0xFFu);
  return TRUE;
}

BOOL mBYTE::SetFrom(const CVOKObject* source) {
  if (!IsValidPointer(source)) return FALSE;
  if (source == this) return TRUE;
  if (const mBYTE* other = DYNAMIC_DOWNCAST(mBYTE, source)) {
    m_value = other->m_value;
    return TRUE;
  }
  return CVOKObject::SetFrom(source);
}

BOOL mBYTE::IsZero() const { return m_value == 0 ? TRUE : FALSE; }

// --- mINT and mLONG -------------------------------------------------------------

BOOL mSignedValueBase::IsSigned() const { return TRUE; }

BOOL mSignedValueBase::GetValueINT(mValueBase<INT>* target) const { return CopyToSigned(m_value, target); }

// The bits are passed on unchanged, so a negative value becomes a large unsigned one: -1 arrives
// as 4294967295. Receivers that must not accept negatives have to test the sign first, as
// mDWORD::SetFrom does for an mLONG.
BOOL mSignedValueBase::GetValueDWORD(mValueBase<DWORD>* target) const {
  return CopyToUnsigned(static_cast<DWORD>(m_value), target);
}

BOOL mSignedValueBase::SaveToText(CVOKString& out) const {
  WriteSigned(m_value, out);
  return TRUE;
}

BOOL mSignedValueBase::LoadFromText(const CVOKString& text) {
  m_value = ReadSigned(text);
  return TRUE;
}

// Any source whose GetValueINT succeeds; GetValueINT leaves this value
// untouched when it refuses.
BOOL mSignedValueBase::SetFrom(const CVOKObject* source) {
  if (!IsValidPointer(source)) return FALSE;
  if (source == this) return TRUE;
  // The source does the conversion and writes into this object. An mDWORD of 3000000000 is refused
  // by its own range check, while an mUINT of 4294967295 arrives as -1, because mUINT hands over
  // its bits unchecked.
  return source->GetValueINT(this);
}

// Both sides are read through GetValueINT, so the operand may be of any kind that can give a
// signed number; one that refuses, such as an mDWORD above the signed limit, makes the whole call
// fail before the result is touched.
BOOL mINT::PercentOf(const CVOKObject* operand, CVOKObject* result) const {
  if (!IsValidPointer(operand) || !IsValidPointer(result)) return FALSE;
  mINT self;
  mINT total;
  if (!GetValueINT(&self) || !operand->GetValueINT(&total)) return FALSE;
  return StorePercentOf(static_cast<float>(self.GetValue()), static_cast<float>(total.GetValue()), result);
}

// --- mUINT and mULONG -----------------------------------------------------------

BOOL mUINT::GetValueINT(mValueBase<INT>* target) const { return CopyToSigned(static_cast<INT>(m_value), target); }

BOOL mUINT::GetValueDWORD(mValueBase<DWORD>* target) const { return CopyToUnsigned(m_value, target); }

BOOL mUINT::SaveToText(CVOKString& out) const {
  out = FormatUnsignedDecimal(m_value, 0);
  return TRUE;
}

BOOL mUINT::LoadFromText(const CVOKString& text) {
  m_value = StringToNumber(text.GetString(), 10);
  return TRUE;
}

// Only an mUINT is copied here. Unlike mULONG and mDWORD, this class has no case of its own for a
// signed source.
BOOL mUINT::SetFrom(const CVOKObject* source) {
  if (!IsValidPointer(source)) return FALSE;
  if (source == this) return TRUE;
  if (const mUINT* other = DYNAMIC_DOWNCAST(mUINT, source)) {
    m_value = other->m_value;
    return TRUE;
  }
  return CVOKObject::SetFrom(source);
}

// Range-checked, unlike the mUINT conversion: a value above the limit is refused instead of
// turning negative.
BOOL mULONG::GetValueINT(mValueBase<INT>* target) const { return CopyToSignedChecked(m_value, target); }

BOOL mULONG::GetValueDWORD(mValueBase<DWORD>* target) const { return CopyToUnsigned(m_value, target); }

BOOL mULONG::SaveToText(CVOKString& out) const {
  out = FormatUnsignedDecimal(m_value, 0);
  return TRUE;
}

BOOL mULONG::LoadFromText(const CVOKString& text) {
  m_value = StringToNumber(text.GetString(), 10);
  return TRUE;
}

BOOL mULONG::SetFrom(const CVOKObject* source) {
  if (!IsValidPointer(source)) return FALSE;
  if (source == this) return TRUE;
  if (const mULONG* other = DYNAMIC_DOWNCAST(mULONG, source)) {
    m_value = other->m_value;
    return TRUE;
  }
  // A signed source is taken only when it is not negative, since -1 would otherwise be stored as
  // 4294967295. An mINT does not match this test, because it is not registered under mLONG, and
  // goes on to the base class.
  if (const mLONG* signedSource = DYNAMIC_DOWNCAST(mLONG, source)) {
    if (signedSource->GetValue() < 0) return FALSE;
    m_value = static_cast<ULONG>(signedSource->GetValue());
    return TRUE;
  }
  return CVOKObject::SetFrom(source);
}

// --- mDWORD, mDWORDID, mLCID ------------------------------------------------------

BOOL mDWORD::GetValueINT(mValueBase<INT>* target) const { return CopyToSignedChecked(m_value, target); }

BOOL mDWORD::GetValueDWORD(mValueBase<DWORD>* target) const { return CopyToUnsigned(m_value, target); }

BOOL mDWORD::SaveToText(CVOKString& out) const {
  out = FormatUnsignedDecimal(m_value, 0);
  return TRUE;
}

// A text starting with "H" or "h" is not read as a number: refused, the value
// unchanged.
BOOL mDWORD::LoadFromText(const CVOKString& text) {
  const WCHAR first = text.GetAt(0);
  if (first == u'H' || first == u'h') return FALSE;
  m_value = StringToNumber(text.GetString(), 10);
  return TRUE;
}

// Takes any mDWORD kind, so an mLCID or mDWORDID can be copied into a plain mDWORD and the other
// way round. A flag is copied as its number, and a negative mLONG is refused with the old value
// kept.
BOOL mDWORD::SetFrom(const CVOKObject* source) {
  if (!IsValidPointer(source)) return FALSE;
  if (source == this) return TRUE;
  if (const mDWORD* other = DYNAMIC_DOWNCAST(mDWORD, source)) {
    m_value = other->m_value;
    return TRUE;
  }
  if (const mBOOL* flag = DYNAMIC_DOWNCAST(mBOOL, source)) {
    m_value = static_cast<DWORD>(flag->GetValue());
    return TRUE;
  }
  if (const mLONG* signedSource = DYNAMIC_DOWNCAST(mLONG, source)) {
    if (signedSource->GetValue() < 0) return FALSE;
    m_value = static_cast<DWORD>(signedSource->GetValue());
    return TRUE;
  }
  return CVOKObject::SetFrom(source);
}

BOOL mDWORD::Subtract(const CVOKObject* operand, CVOKObject* result) const {
  if (!IsValidPointer(operand) || !IsValidPointer(result)) return FALSE;
  mDWORD value;
  if (!operand->GetValueDWORD(&value)) return FALSE;
  // The difference wraps modulo 2^32: 3 - 5 gives 4294967294. An mDWORD result stores that number,
  // but an mINT or mLONG result refuses it, since its SetFrom goes through the checked
  // GetValueINT. The value is complete before result is written, so result may be this object or
  // the operand.
  const mDWORD difference(m_value - value.GetValue());
  return result->SetFrom(&difference);
}

BOOL mDWORD::Add(const CVOKObject* operand, CVOKObject* result) const {
  if (!IsValidPointer(operand) || !IsValidPointer(result)) return FALSE;
  mDWORD value;
  if (!operand->GetValueDWORD(&value)) return FALSE;
  // The sum wraps as well, which makes signed operands work: -3 arrives as 4294967293, and 10 plus
  // that gives 7.
  const mDWORD sum(m_value + value.GetValue());
  return result->SetFrom(&sum);
}

BOOL mDWORD::PercentOf(const CVOKObject* operand, CVOKObject* result) const {
  if (!IsValidPointer(operand) || !IsValidPointer(result)) return FALSE;
  mDWORD total;
  if (!operand->GetValueDWORD(&total)) return FALSE;
  return StorePercentOf(static_cast<float>(m_value), static_cast<float>(total.GetValue()), result);
}

BOOL mDWORDID::IsEmpty() const { return m_value == 0 ? TRUE : FALSE; }

CVOKString mLCID::GetHexText() const { return FormatHex(m_value, 4); }

// Keeps the last two hexadecimal digits, which hold the primary language, and puts "04" in front,
// the default sublanguage in a Windows language identifier. 0x0807 (German, Switzerland) thus
// gives "0407" (German, Germany).
CVOKString mLCID::GetDefaultLanguageHexText() const {
  const CVOKString hex = GetHexText();
  if (hex.IsEmpty()) return CVOKString();
  CVOKString text(u"04");
  text.Append(hex.Right(2));
  return text;
}

// Changes the target in place, unlike mDWORD::Add, which writes to a separate result. The target
// must be an mDWORD kind and the operand an mDWORD kind or an mLONG; other classes, mINT included,
// are refused with the target unchanged.
BOOL AddToValue(CVOKObject* target, const CVOKObject* operand) {
  mDWORD* number = DYNAMIC_DOWNCAST(mDWORD, target);
  if (number == nullptr || !IsValidPointer(operand)) return FALSE;
  DWORD bits = 0;
  if (const mDWORD* unsignedOperand = DYNAMIC_DOWNCAST(mDWORD, operand)) {
    bits = unsignedOperand->GetValue();
  } else if (const mLONG* signedOperand = DYNAMIC_DOWNCAST(mLONG, operand)) {
    // A negative operand is added as its two's complement bits, so the wrapping sum below
    // subtracts: 10 with -3 gives 7. Going below zero wraps round to a large number.
    bits = static_cast<DWORD>(signedOperand->GetValue());
  } else {
    return FALSE;
  }
  number->SetValue(number->GetValue() + bits);
  return TRUE;
}

// --- mHRESULT, mCOLOURREF ---------------------------------------------------------

BOOL mHRESULT::IsEmpty() const { return m_value == 0 ? TRUE : FALSE; }

BOOL mHRESULT::SetFrom(const CVOKObject* source) {
  if (!IsValidPointer(source)) return FALSE;
  if (source == this) return TRUE;
  if (const mHRESULT* other = DYNAMIC_DOWNCAST(mHRESULT, source)) {
    m_value = other->m_value;
    return TRUE;
  }
  return CVOKObject::SetFrom(source);
}

// Accepts another mCOLOURREF and nothing else. The base class is not asked, so a plain number is
// refused here and not taken as a colour.
BOOL mCOLOURREF::SetFrom(const CVOKObject* source) {
  if (!IsValidPointer(source)) return FALSE;
  if (source == this) return TRUE;
  const mCOLOURREF* other = DYNAMIC_DOWNCAST(mCOLOURREF, source);
  if (other == nullptr) return FALSE;
  m_value = other->m_value;
  return TRUE;
}

// --- mDWORD64 -------------------------------------------------------------------

BOOL mDWORD64::Clear() {
  m_value = 0;
  return TRUE;
}

BOOL mDWORD64::IsNumber() const { return TRUE; }

BOOL mDWORD64::SetFrom(const CVOKObject* source) {
  if (!IsValidPointer(source)) return FALSE;
  if (source == this) return TRUE;
  return CVOKObject::SetFrom(source);
}

BOOL mDWORD64::IsZero() const { return m_value == 0 ? TRUE : FALSE; }

// --- mSIZE ----------------------------------------------------------------------

BOOL mSIZE::Clear() {
  m_value = 0;
  return TRUE;
}

BOOL mSIZE::IsEmpty() const { return m_value == 0 ? TRUE : FALSE; }

BOOL mSIZE::SaveToText(CVOKString& out) const {
  out = QuadWordToHexText(m_value);
  return TRUE;
}

// The old value is dropped first, so text that cannot be converted leaves 0 and still answers
// TRUE. A caller cannot tell such text from a saved zero by the result.
BOOL mSIZE::LoadFromText(const CVOKString& text) {
  Clear();
  if (text.IsEmpty()) return TRUE;
  ULONGLONG value = 0;
  // Conversion goes into a local and is stored on success only, so a failed conversion cannot
  // leave a partial number behind.
  if (HexTextToQuadWord(text, value)) m_value = value;
  return TRUE;
}

BOOL mSIZE::SetFrom(const CVOKObject* source) {
  if (!IsValidPointer(source)) return FALSE;
  if (source == this) return TRUE;
  const mSIZE* other = DYNAMIC_DOWNCAST(mSIZE, source);
  if (other == nullptr) return FALSE;
  m_value = other->m_value;
  return TRUE;
}

// Sizes combine only with sizes: an mDWORD operand is refused. The difference is unsigned and
// wraps modulo 2^64, so a caller that needs a true difference must make sure the operand is not
// the larger one.
BOOL mSIZE::Subtract(const CVOKObject* operand, CVOKObject* result) const {
  const mSIZE* other = DYNAMIC_DOWNCAST(mSIZE, operand);
  if (other == nullptr || !IsValidPointer(result)) return FALSE;
  const mSIZE difference(m_value - other->m_value);
  return result->SetFrom(&difference);
}

BOOL mSIZE::Add(const CVOKObject* operand, CVOKObject* result) const {
  const mSIZE* other = DYNAMIC_DOWNCAST(mSIZE, operand);
  if (other == nullptr || !IsValidPointer(result)) return FALSE;
  const mSIZE sum(m_value + other->m_value);
  return result->SetFrom(&sum);
}

BOOL mSIZE::PercentOf(const CVOKObject* operand, CVOKObject* result) const {
  const mSIZE* other = DYNAMIC_DOWNCAST(mSIZE, operand);
  if (other == nullptr || !IsValidPointer(result)) return FALSE;
  return StorePercentOf(static_cast<float>(m_value), static_cast<float>(other->m_value), result);
}

// An operand that is not an mSIZE gives FALSE here and in IsGreaterThan, so two FALSE answers do
// not prove that the sizes are equal.
BOOL mSIZE::IsLessThan(const CVOKObject* other) const {
  const mSIZE* size = DYNAMIC_DOWNCAST(mSIZE, other);
  return (size != nullptr && m_value < size->m_value) ? TRUE : FALSE;
}

BOOL mSIZE::IsGreaterThan(const CVOKObject* other) const {
  const mSIZE* size = DYNAMIC_DOWNCAST(mSIZE, other);
  return (size != nullptr && m_value > size->m_value) ? TRUE : FALSE;
}

BOOL mSIZE::Assign(const CVOKObject* other) { return SetFrom(other); }

BOOL mSIZE::IsEqual(const mSIZE& other) const { return m_value == other.m_value ? TRUE : FALSE; }

BOOL mSIZE::IsEqual(DWORD lowPart, DWORD highPart) const {
  // The high part must be widened before the shift, since shifting a 32-bit value by 32 is
  // undefined. A high part of 1 with a low part of 0 compares as 4294967296.
  return m_value == ((static_cast<ULONGLONG>(highPart) << 32) | lowPart) ? TRUE : FALSE;
}

BOOL mSIZE::IsNotEqual(const mSIZE& other) const { return m_value != other.m_value ? TRUE : FALSE; }

BOOL mSIZE::IsGreater(const mSIZE& other) const { return m_value > other.m_value ? TRUE : FALSE; }

BOOL mSIZE::IsLess(const mSIZE& other) const { return m_value < other.m_value ? TRUE : FALSE; }

BOOL mSIZE::IsLessOrEqual(const mSIZE& other) const { return m_value <= other.m_value ? TRUE : FALSE; }

void mSIZE::AddSize(const mSIZE& other) { m_value += other.m_value; }

// Works in place and has no lower bound: taking 2 from 1 leaves 2^64 - 1.
void mSIZE::SubtractSize(const mSIZE& other) { m_value -= other.m_value; }

// A megabyte is 1024 x 1024 bytes here, and the fraction is kept: 1572864 bytes give 1.5.
double mSIZE::GetMegabytes() const { return static_cast<double>(m_value) / 1048576.0; }

// --- mVERSION -------------------------------------------------------------------

mVERSION::mVERSION(DWORD major, DWORD minor, DWORD build, DWORD revision)
    : m_major(major), m_minor(minor), m_build(build), m_revision(revision) {}

void mVERSION::SetVersion(DWORD major, DWORD minor, DWORD build, DWORD revision) {
  m_major.SetValue(major);
  m_minor.SetValue(minor);
  m_build.SetValue(build);
  m_revision.SetValue(revision);
}

BOOL mVERSION::Clear() {
  SetVersion(0, 0, 0, 0);
  return TRUE;
}

BOOL mVERSION::IsEmpty() const {
  return (GetMajor() == 0 && GetMinor() == 0 && GetBuild() == 0 && GetRevision() == 0) ? TRUE : FALSE;
}

BOOL mVERSION::SaveToText(CVOKString& out) const {
  CVOKString text = FormatUnsignedDecimal(GetMajor(), 0);
  for (DWORD part : {GetMinor(), GetBuild(), GetRevision()}) {
    text.Append(CVOKString(u"."));
    text.Append(FormatUnsignedDecimal(part, 0));
  }
  out = text;
  return TRUE;
}

BOOL mVERSION::LoadFromText(const CVOKString& text) {
  Clear();
  const CString& all = text.GetCString();
  // Parts are gathered here and stored together after the loop, so a text that fails halfway does
  // not leave a mixed version. "1.2.3" fails at its third part, which has no dot after it, and
  // "1.2.3.4.5" fails at the fourth, which has one.
  DWORD parts[4] = {0, 0, 0, 0};
  int start = 0;
  for (int part = 0; part < 4; ++part) {
    const int dot = all.Find(u'.', start);
    // The last part runs to the end; every other one ends at a dot.
    if ((part < 3) != (dot >= 0)) return FALSE;
    const int end = dot >= 0 ? dot : all.GetLength();
    parts[part] = StringToNumber(all.Mid(start, end - start).GetString(), 10);
    // Steps over the dot, so the next search and the next part begin at the following character.
    start = end + 1;
  }
  SetVersion(parts[0], parts[1], parts[2], parts[3]);
  return TRUE;
}

BOOL mVERSION::SetFrom(const CVOKObject* source) {
  if (!IsValidPointer(source)) return FALSE;
  if (source == this) return TRUE;
  if (const mVERSION* other = DYNAMIC_DOWNCAST(mVERSION, source)) {
    CopyParts(*other);
    return TRUE;
  }
  return CVOKObject::SetFrom(source);
}

void mVERSION::CopyParts(const mVERSION& other) {
  SetVersion(other.GetMajor(), other.GetMinor(), other.GetBuild(), other.GetRevision());
}

namespace {

// Negative, 0 or positive as a is below, equal to or above b.
int CompareVersions(const mVERSION& a, const mVERSION& b) {
  const DWORD left[4] = {a.GetMajor(), a.GetMinor(), a.GetBuild(), a.GetRevision()};
  const DWORD right[4] = {b.GetMajor(), b.GetMinor(), b.GetBuild(), b.GetRevision()};
  for (int i = 0; i < 4; ++i) {
    // Compared directly and not by subtraction, because an unsigned difference would wrap and lose
    // its sign.
    if (left[i] != right[i]) return left[i] < right[i] ? -1 : 1;
  }
  return 0;
}

}  // namespace

BOOL mVERSION::IsEqual(const mVERSION& other) const { return CompareVersions(*this, other) == 0 ? TRUE : FALSE; }

BOOL mVERSION::IsGreater(const mVERSION& other) const { return CompareVersions(*this, other) > 0 ? TRUE : FALSE; }

BOOL mVERSION::IsLess(const mVERSION& other) const { return CompareVersions(*this, other) < 0 ? TRUE : FALSE; }

BOOL mVERSION::IsGreaterOrEqual(const mVERSION& other) const {
  return CompareVersions(*this, other) >= 0 ? TRUE : FALSE;
}
