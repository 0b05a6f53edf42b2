// The root of every value of the framework.
//
// CVOKObject fixes the virtual operations through which any value is shown in
// a named format, written to and read from its persisted text, assigned from
// another value with coercion, compared, ordered and reset. Code everywhere
// holds values as CVOKObject pointers and calls only these operations; each
// class overrides what differs and every other operation answers the harmless
// default of the root.
//
// Operations never throw and never log: they answer TRUE/FALSE, a number, or
// null. Operations that only read this object are const; an info block that
// reads its configuration lazily inside one of them does so through members
// of its own that it marks mutable.
#pragma once

#include "platform/afx/afx.h"
#include "platform/win32/ascii.h"

class CVOKString;
class CVOKArrayString;
class CVOKArrayPtr;
template <class T>
class mValueBase;

class CVOKObject : public CObject {
  DECLARE_DYNCREATE(CVOKObject)

 public:
  CVOKObject() = default;
  ~CVOKObject() override = default;

  // Resets the value to its empty state; the root changes nothing: FALSE.
  virtual BOOL Clear();
  virtual BOOL IsNumber() const;
  virtual BOOL IsSigned() const;
  // TRUE when the object holds no value; classes without a test of their own
  // answer TRUE whatever they hold.
  virtual BOOL IsEmpty() const;
  // Copy the numeric value into a signed (mINT, mLONG) or unsigned (mDWORD
  // kinds, mUINT, mULONG) 32-bit wrapper; FALSE and the target untouched when
  // refused.
  virtual BOOL GetValueINT(mValueBase<INT>* target) const;
  virtual BOOL GetValueDWORD(mValueBase<DWORD>* target) const;
  virtual BOOL GetDisplayTextArray(CVOKArrayString* out, const CString& options) const;
  // The text a user sees, for a named format ("" is the default form).
  virtual BOOL GetDisplayText(CVOKString& out, const CString& format) const;
  // Nonzero only for values whose persisted text always has that length.
  virtual int GetFixedTextLength() const;
  // The persisted text form; what SaveToText writes LoadFromText reads back.
  virtual BOOL SaveToText(CVOKString& out) const;
  virtual BOOL LoadFromText(const CVOKString& text);
  // Assignment with coercion.
  virtual BOOL SetFrom(const CVOKObject* source);
  // Arithmetic with this object as the left operand; the outcome goes to the
  // result object through its SetFrom.
  virtual BOOL Subtract(const CVOKObject* operand, CVOKObject* result) const;
  virtual BOOL Add(const CVOKObject* operand, CVOKObject* result) const;
  virtual BOOL CopyValuesTo(CVOKObject* target) const;
  virtual BOOL PercentOf(const CVOKObject* operand, CVOKObject* result) const;
  virtual BOOL IsLessThan(const CVOKObject* other) const;
  virtual BOOL IsGreaterThan(const CVOKObject* other) const;
  // Sets outcome to 1 when the two values are equal, 0 when not; FALSE only
  // when the other object is missing (outcome unchanged then).
  virtual BOOL Compare(const CVOKObject* other, int& outcome) const;
  // The object this value stands for: itself, unless a holder says otherwise.
  virtual CVOKObject* GetObject();
  virtual int GetImageIndex(BOOL selected) const;
  // The value that identifies the object, or null.
  virtual const CVOKObject* GetUniqueKey() const;
  virtual BOOL AddToParentChain(CVOKArrayPtr* chain, const CVOKObject* stop);

  // Text by format name: "XML" (exactly or ignoring case) gives the persisted
  // text, every other name the display text.
  BOOL FormatText(CVOKString& out, const CString& format) const;
  // The default display text (FormatText with the empty format name).
  BOOL GetDisplayText(CVOKString& out) const;

 protected:
  CVOKObject(const CVOKObject&) = default;
  CVOKObject& operator=(const CVOKObject&) = default;
};

// Base of the error-list holder and through it of every info block: one
// pointer member that this library never reads.
class CVOKBase : public CVOKObject {
  DECLARE_DYNCREATE(CVOKBase)

 public:
  CVOKBase() = default;

 protected:
  void* m_pReserved = nullptr;
};

// TRUE when a given format, option or value name is `name`, ignoring the case
// of ASCII letters.
inline BOOL IsSameName(const CString& given, LPCWSTR name) {
  return platform::EqualsNoCaseAscii(given.view(), name == nullptr ? std::u16string_view() : std::u16string_view(name))
             ? TRUE
             : FALSE;
}

// Generic equality: TRUE when both exist, the second is of the first's class
// (or derived from it), and the first's kind finds them equal.
BOOL AreObjectsEqual(const CVOKObject* first, const CVOKObject* second);
// TRUE when both exist and the second is of the first's class or derived.
BOOL IsOfSameClass(const CVOKObject* first, const CVOKObject* second);
// Generic ordering used to sort objects by a value.
BOOL IsObjectGreater(const CVOKObject* first, const CVOKObject* second);
// TRUE when the object is an info block.
BOOL IsInfoBlock(const CObject* object);
