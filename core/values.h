// The scalar value wrappers: one small CVOKObject per kind of scalar (flags,
// counts, identifiers, locale IDs, sizes, versions, amounts, result codes and
// system handles), each holding exactly one value.
//
// Every wrapper is creatable from its run-time class record with its default
// value and answers the root operations its kind gives a meaning: kind tests,
// numeric conversions, the persisted text form, assignment with coercion,
// arithmetic and comparisons, and display texts by format name (the numbers
// in the application's locale; an unknown format name gives FALSE).
//
// Assignment (SetFrom) follows one rule for every wrapper: a missing source
// gives FALSE and changes nothing, a wrapper assigned from itself answers TRUE
// and changes nothing; otherwise the wrapper takes what its kind accepts and
// hands everything else to the root rule (CVOKObject::SetFrom), or refuses it
// with the value unchanged.
#pragma once

#include "core/object.h"
#include "core/strings/string.h"
#include "platform/inet/wininet.h"

// --- The 32-bit template base --------------------------------------------

// Shared shape of the 32-bit wrappers: one value member, Clear sets 0, and
// every one is a number. It has no run-time class record of its own: the
// records of its classes name CVOKObject as their base.
template <class T>
class mValueBase : public CVOKObject {
 public:
  mValueBase() = default;
  explicit mValueBase(T value) : m_value(value) {}

  T GetValue() const { return m_value; }
  void SetValue(T value) { m_value = value; }

  BOOL Clear() override {
    m_value = 0;
    return TRUE;
  }
  BOOL IsNumber() const override { return TRUE; }
  // TRUE when the value is 0.
  virtual BOOL IsZero() const { return m_value == 0 ? TRUE : FALSE; }

 protected:
  T m_value{};
};

// --- The absence of a value ----------------------------------------------

// Stands for "no value": assigning it clears a value; assigning anything to it
// stores nothing.
class mNULL : public CVOKObject {
  DECLARE_DYNCREATE(mNULL)

 public:
  mNULL() = default;
  BOOL Clear() override;
  // TRUE for any source (nothing is stored); FALSE for a missing one.
  BOOL SetFrom(const CVOKObject* source) override;
};

// --- Flags and small numbers ------------------------------------------------

// A 32-bit integer used as BOOL; persisted as "1"/"0", read from "1", "Yes"
// or "True" (any letter case).
class mBOOL : public CVOKObject {
  DECLARE_DYNCREATE(mBOOL)

 public:
  mBOOL() = default;
  explicit mBOOL(BOOL value) : m_value(value) {}

  BOOL GetValue() const { return m_value; }
  void SetValue(BOOL value) { m_value = value; }

  BOOL Clear() override;
  BOOL SaveToText(CVOKString& out) const override;
  BOOL LoadFromText(const CVOKString& text) override;
  BOOL GetDisplayText(CVOKString& out, const CString& format) const override;
  using CVOKObject::GetDisplayText;
  BOOL SetFrom(const CVOKObject* source) override;

 protected:
  BOOL m_value = FALSE;
};

// An unsigned 8-bit number; persisted as decimal.
class mBYTE : public CVOKObject {
  DECLARE_DYNCREATE(mBYTE)

 public:
  mBYTE() = default;
  explicit mBYTE(BYTE value) : m_value(value) {}

  BYTE GetValue() const { return m_value; }
  void SetValue(BYTE value) { m_value = value; }

  BOOL Clear() override;
  BOOL IsNumber() const override;
  BOOL GetValueINT(mValueBase<INT>* target) const override;
  BOOL GetValueDWORD(mValueBase<DWORD>* target) const override;
  BOOL SaveToText(CVOKString& out) const override;
  BOOL LoadFromText(const CVOKString& text) override;
  BOOL GetDisplayText(CVOKString& out, const CString& format) const override;
  using CVOKObject::GetDisplayText;
  BOOL SetFrom(const CVOKObject* source) override;
  virtual BOOL IsZero() const;

 protected:
  BYTE m_value = 0;
};

// --- Signed 32-bit numbers ----------------------------------------------------

// Shared shape of the signed 32-bit wrappers (no run-time class record of its
// own): persisted as "-" and the magnitude for a negative value, else the
// decimal value. Assigned from any value whose GetValueINT succeeds; strings
// are not parsed by assignment.
class mSignedValueBase : public mValueBase<INT> {
 public:
  mSignedValueBase() = default;
  explicit mSignedValueBase(INT value) : mValueBase<INT>(value) {}

  BOOL IsSigned() const override;
  BOOL GetValueINT(mValueBase<INT>* target) const override;
  BOOL GetValueDWORD(mValueBase<DWORD>* target) const override;
  BOOL SaveToText(CVOKString& out) const override;
  BOOL LoadFromText(const CVOKString& text) override;
  // The locale text of a value of 0 or more; a negative value gives FALSE.
  BOOL GetDisplayText(CVOKString& out, const CString& format) const override;
  using CVOKObject::GetDisplayText;
  BOOL SetFrom(const CVOKObject* source) override;
};

// A signed 32-bit number.
class mINT : public mSignedValueBase {
  DECLARE_DYNCREATE(mINT)

 public:
  mINT() = default;
  explicit mINT(INT value) : mSignedValueBase(value) {}

  BOOL PercentOf(const CVOKObject* operand, CVOKObject* result) const override;
};

// As mINT, without PercentOf. Not an mINT by its run-time record.
class mLONG : public mSignedValueBase {
  DECLARE_DYNCREATE(mLONG)

 public:
  mLONG() = default;
  explicit mLONG(LONG value) : mSignedValueBase(value) {}
};

// --- Unsigned 32-bit numbers ------------------------------------------------

// An unsigned 32-bit number; both conversions copy the 32 bits unchanged.
class mUINT : public mValueBase<UINT> {
  DECLARE_DYNCREATE(mUINT)

 public:
  mUINT() = default;
  explicit mUINT(UINT value) : mValueBase<UINT>(value) {}

  BOOL GetValueINT(mValueBase<INT>* target) const override;
  BOOL GetValueDWORD(mValueBase<DWORD>* target) const override;
  BOOL SaveToText(CVOKString& out) const override;
  BOOL LoadFromText(const CVOKString& text) override;
  BOOL GetDisplayText(CVOKString& out, const CString& format) const override;
  using CVOKObject::GetDisplayText;
  BOOL SetFrom(const CVOKObject* source) override;
};

// An unsigned 32-bit number; GetValueINT refuses values above 0x7FFFFFFE.
class mULONG : public mValueBase<ULONG> {
  DECLARE_DYNCREATE(mULONG)

 public:
  mULONG() = default;
  explicit mULONG(ULONG value) : mValueBase<ULONG>(value) {}

  BOOL GetValueINT(mValueBase<INT>* target) const override;
  BOOL GetValueDWORD(mValueBase<DWORD>* target) const override;
  BOOL SaveToText(CVOKString& out) const override;
  BOOL LoadFromText(const CVOKString& text) override;
  BOOL GetDisplayText(CVOKString& out, const CString& format) const override;
  using CVOKObject::GetDisplayText;
  BOOL SetFrom(const CVOKObject* source) override;
};

// An unsigned 32-bit number, the most used wrapper. GetValueINT refuses values
// above 0x7FFFFFFE. The text reader refuses a text starting with "H" or "h"
// (FALSE, value unchanged) and reads any other text as decimal digits.
class mDWORD : public mValueBase<DWORD> {
  DECLARE_DYNCREATE(mDWORD)

 public:
  mDWORD() = default;
  explicit mDWORD(DWORD value) : mValueBase<DWORD>(value) {}
  mDWORD(const mDWORD& other) = default;
  mDWORD& operator=(const mDWORD& other) = default;

  BOOL GetValueINT(mValueBase<INT>* target) const override;
  BOOL GetValueDWORD(mValueBase<DWORD>* target) const override;
  BOOL SaveToText(CVOKString& out) const override;
  BOOL LoadFromText(const CVOKString& text) override;
  // "" the locale text, "EnglishDecimal" plain digits, "Hex" uppercase
  // hexadecimal digits.
  BOOL GetDisplayText(CVOKString& out, const CString& format) const override;
  using CVOKObject::GetDisplayText;
  BOOL SetFrom(const CVOKObject* source) override;
  BOOL Subtract(const CVOKObject* operand, CVOKObject* result) const override;
  BOOL Add(const CVOKObject* operand, CVOKObject* result) const override;
  BOOL PercentOf(const CVOKObject* operand, CVOKObject* result) const override;
};

// A 32-bit identifier: empty when 0.
class mDWORDID : public mDWORD {
  DECLARE_DYNCREATE(mDWORDID)

 public:
  mDWORDID() = default;
  explicit mDWORDID(DWORD value) : mDWORD(value) {}

  BOOL IsEmpty() const override;
};

// A Windows locale ID.
class mLCID : public mDWORD {
  DECLARE_DYNCREATE(mLCID)

 public:
  mLCID() = default;
  explicit mLCID(LCID value) : mDWORD(value) {}

  // Four uppercase hexadecimal digits with leading zeros: 1033 gives "0409".
  CVOKString GetHexText() const;
  // "04" and the last two digits of GetHexText (the primary language): 2057
  // gives "0409"; the empty text when GetHexText is empty.
  CVOKString GetDefaultLanguageHexText() const;
};

// A 32-bit result code: empty when 0; no text form.
class mHRESULT : public mValueBase<HRESULT> {
  DECLARE_DYNCREATE(mHRESULT)

 public:
  mHRESULT() = default;
  explicit mHRESULT(HRESULT value) : mValueBase<HRESULT>(value) {}

  BOOL IsEmpty() const override;
  BOOL SetFrom(const CVOKObject* source) override;
};

// A Windows COLORREF (0x00BBGGRR); assigned only from another mCOLOURREF.
class mCOLOURREF : public mValueBase<COLORREF> {
  DECLARE_DYNCREATE(mCOLOURREF)

 public:
  mCOLOURREF() = default;
  explicit mCOLOURREF(COLORREF value) : mValueBase<COLORREF>(value) {}

  // TRUE and the colour copied for an mCOLOURREF source; FALSE and the value
  // unchanged for any other or a missing source.
  BOOL SetFrom(const CVOKObject* source) override;
};

// Adds the operand's 32 bits to the target's value in place (wrapping). The
// target must be an mDWORD kind and the operand an mDWORD kind or an mLONG;
// any other pair gives FALSE.
BOOL AddToValue(CVOKObject* target, const CVOKObject* operand);

// --- 64-bit numbers ---------------------------------------------------------

// An unsigned 64-bit number; no text form, no conversions.
class mDWORD64 : public CVOKObject {
  DECLARE_DYNCREATE(mDWORD64)

 public:
  mDWORD64() = default;
  explicit mDWORD64(DWORD64 value) : m_value(value) {}

  DWORD64 GetValue() const { return m_value; }
  void SetValue(DWORD64 value) { m_value = value; }

  BOOL Clear() override;
  BOOL IsNumber() const override;
  BOOL SetFrom(const CVOKObject* source) override;
  virtual BOOL IsZero() const;

 protected:
  DWORD64 m_value = 0;
};

// An unsigned 64-bit byte count: empty when 0; persisted as its eight bytes,
// least significant first, in 16 uppercase hexadecimal digits. Assigned only
// from another mSIZE.
class mSIZE : public CVOKObject {
  DECLARE_DYNCREATE(mSIZE)

 public:
  mSIZE() = default;
  explicit mSIZE(ULONGLONG value) : m_value(value) {}

  ULONGLONG GetValue() const { return m_value; }
  void SetValue(ULONGLONG value) { m_value = value; }

  BOOL Clear() override;
  BOOL IsEmpty() const override;
  BOOL SaveToText(CVOKString& out) const override;
  // Always TRUE; a text that does not give exactly eight bytes leaves 0.
  BOOL LoadFromText(const CVOKString& text) override;
  // ""/"SizeKB" kilobytes as an mDWORD; "SizeMB" megabytes with automatic
  // decimals; "SizeMBNoDecimals", "SizeMB1Decimal", "SizeMB2Decimals",
  // "SizeMB3Decimals" (two decimals at most).
  BOOL GetDisplayText(CVOKString& out, const CString& format) const override;
  using CVOKObject::GetDisplayText;
  BOOL SetFrom(const CVOKObject* source) override;
  BOOL Subtract(const CVOKObject* operand, CVOKObject* result) const override;
  BOOL Add(const CVOKObject* operand, CVOKObject* result) const override;
  BOOL PercentOf(const CVOKObject* operand, CVOKObject* result) const override;
  BOOL IsLessThan(const CVOKObject* other) const override;
  BOOL IsGreaterThan(const CVOKObject* other) const override;

  // SetFrom under another name.
  BOOL Assign(const CVOKObject* other);
  BOOL IsEqual(const mSIZE& other) const;
  // TRUE when the count equals the 64-bit number given in two halves.
  BOOL IsEqual(DWORD lowPart, DWORD highPart) const;
  BOOL IsNotEqual(const mSIZE& other) const;
  BOOL IsGreater(const mSIZE& other) const;
  BOOL IsLess(const mSIZE& other) const;
  BOOL IsLessOrEqual(const mSIZE& other) const;
  // Change this value in place, wrapping modulo 2^64.
  void AddSize(const mSIZE& other);
  void SubtractSize(const mSIZE& other);
  // The count divided by 1,048,576.
  double GetMegabytes() const;

 protected:
  ULONGLONG m_value = 0;
};

// --- Floating-point numbers ---------------------------------------------------

// A single-precision number. Persisted as an optional "-", the integer part,
// ".", and the fraction digits: as many as the shortest text that reads back
// to the same float needs, at least one ("12.25", "7.0", "-0.5", "12.05").
class mFLOAT : public CVOKObject {
  DECLARE_DYNCREATE(mFLOAT)

 public:
  mFLOAT() = default;
  explicit mFLOAT(FLOAT value) : m_value(value) {}

  FLOAT GetValue() const { return m_value; }
  void SetValue(FLOAT value) { m_value = value; }

  BOOL Clear() override;
  BOOL IsNumber() const override;
  // Both give the value truncated toward zero; FALSE (target untouched) for a
  // value that is not a number or whose integer part does not fit.
  BOOL GetValueINT(mValueBase<INT>* target) const override;
  BOOL GetValueDWORD(mValueBase<DWORD>* target) const override;
  // FALSE (out unchanged) for a value that is not finite or whose integer part
  // does not fit a signed 32-bit number: the form cannot hold it.
  BOOL SaveToText(CVOKString& out) const override;
  BOOL LoadFromText(const CVOKString& text) override;
  // ""/"Decimals2", "Decimals1", "Decimals0"/"NoDecimals".
  BOOL GetDisplayText(CVOKString& out, const CString& format) const override;
  using CVOKObject::GetDisplayText;
  BOOL SetFrom(const CVOKObject* source) override;
  BOOL Subtract(const CVOKObject* operand, CVOKObject* result) const override;
  BOOL PercentOf(const CVOKObject* operand, CVOKObject* result) const override;
  virtual BOOL IsZero() const;

  // The value in the application's locale number format with the decimals
  // (at most 2); a negative count asks for automatic decimals (the nonzero
  // fraction digits, at most 2). TRUE when a text was written.
  BOOL FormatDecimals(CVOKString& out, int decimals) const;

  // Stores the number made of a sign, the integer digits' value and the
  // fraction digits (leading zeros count: "05" is five hundredths); answers
  // it.
  FLOAT SetFromParts(BOOL negative, DWORD integerPart, const CString& fractionDigits);

 protected:
  FLOAT m_value = 0.0f;
};

// A float amount with a currency symbol of its own. Only the amount is
// persisted, assigned and cleared; the symbol is kept.
class mCURRENCY : public mFLOAT {
  DECLARE_DYNCREATE(mCURRENCY)

 public:
  mCURRENCY() = default;
  explicit mCURRENCY(FLOAT amount) : mFLOAT(amount) {}
  mCURRENCY(FLOAT amount, const CVOKString& symbol) : mFLOAT(amount), m_symbol(symbol) {}

  // Copies amount and symbol.
  void CopyFrom(const mCURRENCY& other);
  void SetAmount(FLOAT amount) { m_value = amount; }
  const CVOKString& GetSymbol() const { return m_symbol; }
  void SetSymbol(const CVOKString& symbol) { m_symbol = symbol; }

  // "": the amount in the application's currency format, with this value's
  // symbol when it has one. The string is cleared first.
  BOOL GetDisplayText(CVOKString& out, const CString& format) const override;
  using CVOKObject::GetDisplayText;

 protected:
  CVOKString m_symbol;
};

// A double-precision number; persisted as its eight bytes (IEEE 754, least
// significant first) in 16 uppercase hexadecimal digits.
class mDOUBLE : public CVOKObject {
  DECLARE_DYNCREATE(mDOUBLE)

 public:
  mDOUBLE() = default;
  explicit mDOUBLE(DOUBLE value) : m_value(value) {}

  DOUBLE GetValue() const { return m_value; }
  void SetValue(DOUBLE value) { m_value = value; }

  BOOL Clear() override;
  BOOL IsNumber() const override;
  BOOL SaveToText(CVOKString& out) const override;
  // The empty text gives 0.0 and TRUE; eight bytes give the value and TRUE;
  // anything else FALSE with the value 0.0.
  BOOL LoadFromText(const CVOKString& text) override;
  BOOL SetFrom(const CVOKObject* source) override;
  virtual BOOL IsZero() const;

 protected:
  DOUBLE m_value = 0.0;
};

// --- Versions -----------------------------------------------------------------

// Four unsigned parts (major, minor, build, revision); empty when all four are
// 0; persisted as the four parts joined by "." ("5.1.2600.0").
class mVERSION : public CVOKObject {
  DECLARE_DYNCREATE(mVERSION)

 public:
  mVERSION() = default;
  mVERSION(DWORD major, DWORD minor, DWORD build, DWORD revision);

  DWORD GetMajor() const { return m_major.GetValue(); }
  DWORD GetMinor() const { return m_minor.GetValue(); }
  DWORD GetBuild() const { return m_build.GetValue(); }
  DWORD GetRevision() const { return m_revision.GetValue(); }
  void SetVersion(DWORD major, DWORD minor, DWORD build, DWORD revision);

  BOOL Clear() override;
  BOOL IsEmpty() const override;
  BOOL SaveToText(CVOKString& out) const override;
  // Exactly four parts between dots, else FALSE with all parts 0.
  BOOL LoadFromText(const CVOKString& text) override;
  // "" the resource text 15000440 expanded against the version, "English"
  // the persisted form, "Version1".."Version4" one part.
  BOOL GetDisplayText(CVOKString& out, const CString& format) const override;
  using CVOKObject::GetDisplayText;
  BOOL SetFrom(const CVOKObject* source) override;

  void CopyParts(const mVERSION& other);
  // Lexicographic over (major, minor, build, revision).
  BOOL IsEqual(const mVERSION& other) const;
  BOOL IsGreater(const mVERSION& other) const;
  BOOL IsLess(const mVERSION& other) const;
  BOOL IsGreaterOrEqual(const mVERSION& other) const;

 protected:
  mDWORD m_major;
  mDWORD m_minor;
  mDWORD m_build;
  mDWORD m_revision;
};

// --- Handles ------------------------------------------------------------------

// A system handle with a close flag. While the flag is TRUE the wrapper owns
// the handle: Clear, SetFrom (which clears first), SetValue with another
// handle and destruction close it. Not copyable.
class mHANDLE : public CVOKObject {
  DECLARE_DYNCREATE(mHANDLE)

 public:
  mHANDLE() = default;
  explicit mHANDLE(HANDLE handle, BOOL close = FALSE) : m_handle(handle), m_close(close) {}
  ~mHANDLE() override;
  mHANDLE(const mHANDLE&) = delete;
  mHANDLE& operator=(const mHANDLE&) = delete;

  HANDLE GetValue() const { return m_handle; }
  // Stores the handle; an owned handle held before is closed first. Storing
  // the handle already held changes nothing.
  void SetValue(HANDLE handle);
  BOOL GetCloseFlag() const { return m_close.GetValue(); }
  void SetCloseFlag(BOOL close) { m_close.SetValue(close); }

  // Closes an owned handle, then holds none; the flag is kept.
  BOOL Clear() override;
  BOOL IsNumber() const override;
  BOOL SetFrom(const CVOKObject* source) override;
  // TRUE for a null handle.
  virtual BOOL IsZero() const;
  BOOL IsEqualTo(HANDLE handle) const;
  BOOL IsNotEqualTo(HANDLE handle) const;

 protected:
  void CloseOwnedHandle();

  HANDLE m_handle = nullptr;
  mBOOL m_close;
};

// An mHANDLE whose close flag starts TRUE. Its run-time record names
// CVOKObject as its base, so it does not pass the kind test of mHANDLE.
class mHANDLEClose : public mHANDLE {
  DECLARE_DYNCREATE(mHANDLEClose)

 public:
  mHANDLEClose() : mHANDLE(nullptr, TRUE) {}
  explicit mHANDLEClose(HANDLE handle) : mHANDLE(handle, TRUE) {}
};

// The module handle of a loaded library, owned: Clear and destruction release
// it with FreeLibrary. Not copyable.
class mHMODULE : public CVOKObject {
  DECLARE_DYNCREATE(mHMODULE)

 public:
  mHMODULE() = default;
  explicit mHMODULE(HMODULE module) : m_module(module) {}
  ~mHMODULE() override;
  mHMODULE(const mHMODULE&) = delete;
  mHMODULE& operator=(const mHMODULE&) = delete;

  HMODULE GetValue() const { return m_module; }
  // Clears (releasing the module held), then stores the module; the holder
  // takes over one load reference of it.
  void SetModule(HMODULE module);
  void SetValue(HMODULE module) { SetModule(module); }

  BOOL Clear() override;
  BOOL IsNumber() const override;
  BOOL IsEmpty() const override;
  BOOL SetFrom(const CVOKObject* source) override;

 protected:
  void FreeModule();

  HMODULE m_module = nullptr;
};

// The handle of an internet session or URL, owned: Clear and destruction
// close it with InternetCloseHandle. Not copyable.
class mHINTERNET : public CVOKObject {
  DECLARE_DYNCREATE(mHINTERNET)

 public:
  mHINTERNET() = default;
  ~mHINTERNET() override;
  mHINTERNET(const mHINTERNET&) = delete;
  mHINTERNET& operator=(const mHINTERNET&) = delete;

  HINTERNET GetValue() const { return m_handle; }
  // Closes the handle held, then takes over the new one.
  void SetValue(HINTERNET handle);

  BOOL Clear() override;
  BOOL IsNumber() const override;
  BOOL IsEmpty() const override;
  BOOL SetFrom(const CVOKObject* source) override;

 private:
  HINTERNET m_handle = nullptr;
};

// A pointer-sized integer (a key of tree items and console nodes).
class mLONGPTR : public CVOKObject {
  DECLARE_DYNCREATE(mLONGPTR)

 public:
  mLONGPTR() = default;
  explicit mLONGPTR(LONG_PTR value) : m_value(value) {}

  LONG_PTR GetValue() const { return m_value; }
  void SetValue(LONG_PTR value) { m_value = value; }

  BOOL Clear() override;
  BOOL SetFrom(const CVOKObject* source) override;

 protected:
  LONG_PTR m_value = 0;
};
