// CVOKVariant: an automation variant as a value. It is initialised empty and
// cleared (freeing a held BSTR, safe array or interface reference) when
// cleared or destroyed. It has no text form of its own.
#pragma once

#include "core/object.h"
#include "platform/ole/variant.h"

class CVOKPtrAutoDeleteObject;

class CVOKVariant : public CVOKObject {
  DECLARE_DYNCREATE(CVOKVariant)

 public:
  CVOKVariant() { VariantInit(&m_variant); }
  // A deep copy (VariantCopy).
  CVOKVariant(const CVOKVariant& other);
  CVOKVariant& operator=(const CVOKVariant& other);
  ~CVOKVariant() override;

  // Clears the variant; answers the platform's result (S_OK is 0).
  BOOL Clear() override;

  // A string becomes a BSTR copy of its text (TRUE; the variant holds
  // VT_ERROR with E_OUTOFMEMORY when the copy cannot be made); any other
  // object gives FALSE and leaves the variant unchanged.
  virtual BOOL SetValue(const CVOKObject* object);
  virtual BOOL SetString(const CVOKObject* object);

  // The variant's value as a new object owned by the holder: VT_I4 an mLONG,
  // VT_BSTR a CVOKString, VT_UI1 an mBYTE, a safe array as GetArrayValue.
  // Any other type: FALSE with the holder empty.
  BOOL GetValue(CVOKPtrAutoDeleteObject& holder) const;
  // The target's SetFrom of the variant's value; FALSE for a null target or
  // a value GetValue cannot give.
  BOOL AssignTo(CVOKObject* target) const;
  // A one-dimensional safe array of BSTRs as a CVOKArrayString, of bytes as
  // a CVOKArrayBYTE, of variants as GetVariantArrayValue.
  BOOL GetArrayValue(CVOKPtrAutoDeleteObject& holder) const;
  // A one-dimensional safe array of variants: an mNULL when empty, else an
  // array of the first element's kind; elements of another kind fail by the
  // assignment rules of the first one's class.
  BOOL GetVariantArrayValue(CVOKPtrAutoDeleteObject& holder) const;

  VARIANT& GetVariant() { return m_variant; }
  const VARIANT& GetVariant() const { return m_variant; }

 protected:
  // Converts the elements of a safe array one by one through a temporary
  // variant into an array of the holder's class.
  BOOL ConvertElements(CVOKPtrAutoDeleteObject& holder, const SAFEARRAY* array, VARTYPE elementType, ULONG first,
                       CVOKObject* element) const;

  VARIANT m_variant;
};
