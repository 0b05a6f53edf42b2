// An automation variant as a value: initialised empty and cleared (freeing a
// held BSTR, safe array or interface reference) when cleared or destroyed. A
// variant that only views an element owned elsewhere is emptied without being
// cleared, so nothing is freed twice. It has no text form of its own.
#include "core/binary/variant.h"

#include "core/containers/array.h"
#include "core/containers/ptr.h"
#include "core/strings/array_string.h"
#include "core/utility.h"
#include "core/values.h"

IMPLEMENT_DYNCREATE(CVOKVariant, CVOKObject)

namespace {

// A temporary variant that views a value owned elsewhere (an element of a
// safe array). It is emptied without being cleared, so the owner's BSTR or
// array is never freed twice.
class CBorrowedVariant : public CVOKVariant {
 public:
  void View(const VARIANT& value) { m_variant = value; }
  void Release() { VariantInit(&m_variant); }
  ~CBorrowedVariant() override { Release(); }
};

// The array class for an element type; null for a type without one.
const CRuntimeClass* ArrayClassFor(VARTYPE elementType) {
  if (elementType == VT_BSTR) return RUNTIME_CLASS(CVOKArrayString);
  if (elementType == VT_UI1) return RUNTIME_CLASS(CVOKArrayBYTE);
  return nullptr;
}

const SAFEARRAY* OneDimensional(const VARIANT& v) {
  const SAFEARRAY* array = v.parray;
  if (array == nullptr || array->cDims != 1) return nullptr;
  return array;
}

}  // namespace

CVOKVariant::CVOKVariant(const CVOKVariant& other) : CVOKObject() {
  VariantInit(&m_variant);
  VariantCopy(&m_variant, &other.m_variant);
}

CVOKVariant& CVOKVariant::operator=(const CVOKVariant& other) {
  if (&other != this) VariantCopy(&m_variant, &other.m_variant);
  return *this;
}

CVOKVariant::~CVOKVariant() { VariantClear(&m_variant); }

BOOL CVOKVariant::Clear() { return VariantClear(&m_variant); }

BOOL CVOKVariant::SetValue(const CVOKObject* object) {
  const CVOKString* text = DYNAMIC_DOWNCAST(CVOKString, object);
  if (text == nullptr) return FALSE;
  const CString copy = text->GetCString();  // the text may live in what is cleared
  VariantClear(&m_variant);
  m_variant.vt = VT_BSTR;
  m_variant.bstrVal = SysAllocString(copy.GetString());
  if (m_variant.bstrVal == nullptr) {
    m_variant.vt = VT_ERROR;
    m_variant.scode = E_OUTOFMEMORY;
  }
  return TRUE;
}

BOOL CVOKVariant::SetString(const CVOKObject* object) { return SetValue(object); }

BOOL CVOKVariant::GetValue(CVOKPtrAutoDeleteObject& holder) const {
  holder.Clear();
  if ((m_variant.vt & VT_ARRAY) != 0) return GetArrayValue(holder);
  switch (m_variant.vt) {
    case VT_I4: {
      const mLONG value(m_variant.lVal);
      return holder.SetFrom(&value);
    }
    case VT_BSTR: {
      const CVOKString value(m_variant.bstrVal);
      return holder.SetFrom(&value);
    }
    case VT_UI1: {
      const mBYTE value(m_variant.bVal);
      return holder.SetFrom(&value);
    }
    default: return FALSE;
  }
}

BOOL CVOKVariant::AssignTo(CVOKObject* target) const {
  if (!IsValidPointer(target)) return FALSE;
  CVOKPtrAutoDeleteObject value;
  if (!GetValue(value) || value.GetPtr() == nullptr) return FALSE;
  return target->SetFrom(value.GetPtr());
}

BOOL CVOKVariant::GetArrayValue(CVOKPtrAutoDeleteObject& holder) const {
  holder.Clear();
  if ((m_variant.vt & VT_ARRAY) == 0 || (m_variant.vt & VT_BYREF) != 0) return FALSE;
  if (m_variant.vt == (VT_ARRAY | VT_VARIANT)) return GetVariantArrayValue(holder);
  const VARTYPE elementType = static_cast<VARTYPE>(m_variant.vt & ~VT_ARRAY);
  const CRuntimeClass* arrayClass = ArrayClassFor(elementType);
  if (arrayClass == nullptr) return FALSE;
  if (!holder.CreateObjectOfClass(CVOKPtrRuntimeClass(arrayClass))) return FALSE;
  const SAFEARRAY* array = OneDimensional(m_variant);
  if (array == nullptr) return FALSE;
  if (array->rgsabound[0].cElements == 0) return TRUE;
  if (array->pvData == nullptr) return FALSE;
  return ConvertElements(holder, array, elementType, 0, nullptr);
}

BOOL CVOKVariant::GetVariantArrayValue(CVOKPtrAutoDeleteObject& holder) const {
  holder.Clear();
  if (m_variant.vt != (VT_ARRAY | VT_VARIANT)) return FALSE;
  const SAFEARRAY* array = OneDimensional(m_variant);
  if (array == nullptr) return FALSE;
  if (array->rgsabound[0].cElements == 0) {
    const mNULL none;
    return holder.SetFrom(&none);
  }
  if (array->pvData == nullptr) return FALSE;
  const VARIANT& first = static_cast<const VARIANT*>(array->pvData)[0];
  CBorrowedVariant temporary;
  temporary.View(first);
  CVOKPtrAutoDeleteObject element;
  const BOOL converted = temporary.GetValue(element);
  temporary.Release();
  const CRuntimeClass* arrayClass = ArrayClassFor(first.vt);
  if (arrayClass == nullptr || !converted || element.GetPtr() == nullptr) return FALSE;
  if (!holder.CreateObjectOfClass(CVOKPtrRuntimeClass(arrayClass))) return FALSE;
  auto* target = DYNAMIC_DOWNCAST(CVOKArray, holder.GetPtr());
  if (target == nullptr || !target->AddObject(element.GetPtr())) return FALSE;
  return ConvertElements(holder, array, VT_VARIANT, 1, element.GetPtr());
}

// Elements from `first` on. `element` is the object later elements are
// assigned into (null: the first converted element makes it).
BOOL CVOKVariant::ConvertElements(CVOKPtrAutoDeleteObject& holder, const SAFEARRAY* array, VARTYPE elementType,
                                  ULONG first, CVOKObject* element) const {
  auto* target = DYNAMIC_DOWNCAST(CVOKArray, holder.GetPtr());
  if (target == nullptr) return FALSE;
  CVOKPtrAutoDeleteObject converted;
  const ULONG count = array->rgsabound[0].cElements;
  for (ULONG i = first; i < count; ++i) {
    CBorrowedVariant temporary;
    if (elementType == VT_VARIANT) {
      temporary.View(static_cast<const VARIANT*>(array->pvData)[i]);
    } else {
      VARIANT value;
      VariantInit(&value);
      value.vt = elementType;
      if (elementType == VT_BSTR) {
        value.bstrVal = static_cast<BSTR const*>(array->pvData)[i];
      } else {
        value.bVal = static_cast<const BYTE*>(array->pvData)[i];
      }
      temporary.View(value);
    }
    BOOL ok;
    if (element == nullptr) {
      ok = temporary.GetValue(converted);
      element = converted.GetPtr();
      if (element == nullptr) ok = FALSE;
    } else {
      element->Clear();
      ok = temporary.AssignTo(element);
    }
    temporary.Release();
    if (!ok || !target->AddObject(element)) return FALSE;
  }
  return TRUE;
}
