// Automation values: BSTR texts, VARIANT and SAFEARRAY.
//
// A BSTR points at UTF-16 text that is preceded by its length in bytes (32
// bits) and followed by a zero code unit; it may hold zero code units inside.
// A null BSTR is the empty text. Interfaces held in variants and safe arrays
// are reference-counted through operations that the COM layer installs
// (SetVariantInterfaceOps); until then they are neither added to nor released.
#pragma once

#include "platform/win32/types.h"

struct IUnknown;
struct IDispatch;

using BSTR = OLECHAR*;
using VARTYPE = USHORT;
using VARIANT_BOOL = SHORT;
using SCODE = LONG;
using DATE = double;

constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

enum VARENUM : VARTYPE {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R4 = 4,
  VT_R8 = 5,
  VT_CY = 6,
  VT_DATE = 7,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_VARIANT = 12,
  VT_UNKNOWN = 13,
  VT_I1 = 16,
  VT_UI1 = 17,
  VT_UI2 = 18,
  VT_UI4 = 19,
  VT_I8 = 20,
  VT_UI8 = 21,
  VT_INT = 22,
  VT_UINT = 23,
  VT_ARRAY = 0x2000,
  VT_BYREF = 0x4000,
  VT_TYPEMASK = 0x0FFF,
};

constexpr HRESULT DISP_E_BADVARTYPE = static_cast<HRESULT>(0x80020008u);
constexpr HRESULT DISP_E_BADINDEX = static_cast<HRESULT>(0x8002000Bu);
constexpr HRESULT DISP_E_ARRAYISLOCKED = static_cast<HRESULT>(0x8002000Du);

struct SAFEARRAYBOUND {
  ULONG cElements;
  LONG lLbound;
};

// A safe array: `cDims` bounds follow the header (the first dimension in
// rgsabound[0]); `pvData` holds the elements one after the other.
struct SAFEARRAY {
  USHORT cDims;
  USHORT fFeatures;
  ULONG cbElements;
  ULONG cLocks;
  void* pvData;
  SAFEARRAYBOUND rgsabound[1];
};
using LPSAFEARRAY = SAFEARRAY*;

constexpr USHORT FADF_HAVEVARTYPE = 0x0080;
constexpr USHORT FADF_BSTR = 0x0100;
constexpr USHORT FADF_UNKNOWN = 0x0200;
constexpr USHORT FADF_DISPATCH = 0x0400;
constexpr USHORT FADF_VARIANT = 0x0800;

struct VARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  union {
    LONGLONG llVal;
    LONG lVal;
    BYTE bVal;
    SHORT iVal;
    FLOAT fltVal;
    DOUBLE dblVal;
    VARIANT_BOOL boolVal;
    SCODE scode;
    DATE date;
    BSTR bstrVal;
    IUnknown* punkVal;
    IDispatch* pdispVal;
    SAFEARRAY* parray;
    CHAR cVal;
    USHORT uiVal;
    ULONG ulVal;
    ULONGLONG ullVal;
    INT intVal;
    UINT uintVal;
    VARIANT* pvarVal;
    void* byref;
    struct {
      void* pvRecord;
      void* pRecInfo;
    } record;
  };
};
using VARIANTARG = VARIANT;
using LPVARIANT = VARIANT*;

// --- BSTR -------------------------------------------------------------------

// A copy of the zero-terminated text; null for a null text or when memory runs
// out.
BSTR SysAllocString(const OLECHAR* text) noexcept;
// A text of `length` code units copied from `text` (zero code units included);
// a null text gives that many zero code units. Null when memory runs out.
BSTR SysAllocStringLen(const OLECHAR* text, UINT length) noexcept;
// Frees a BSTR; null is ignored.
void SysFreeString(BSTR text) noexcept;
// The length in code units (0 for null) and in bytes.
UINT SysStringLen(BSTR text) noexcept;
UINT SysStringByteLen(BSTR text) noexcept;

// --- VARIANT ----------------------------------------------------------------

// Sets the type to VT_EMPTY without reading what the variant held.
void VariantInit(VARIANTARG* v) noexcept;
// Frees what the variant owns (a BSTR, a safe array, an interface reference)
// and sets it to VT_EMPTY. E_INVALIDARG for null; DISP_E_BADVARTYPE (variant
// unchanged) for a type that does not exist; DISP_E_ARRAYISLOCKED when a held
// safe array is locked.
HRESULT VariantClear(VARIANTARG* v) noexcept;
// Clears the target, then makes it a deep copy of the source (BSTRs and safe
// arrays copied, interface references added). A copy onto itself changes
// nothing.
HRESULT VariantCopy(VARIANTARG* target, const VARIANTARG* source) noexcept;

// --- SAFEARRAY --------------------------------------------------------------

// A new array of elements of the type (VT_UI1, VT_I2, VT_I4, VT_R4, VT_R8,
// VT_BSTR, VT_VARIANT, VT_UNKNOWN, VT_DISPATCH and the other fixed-size
// types), zero-filled; null for an unsupported type, no dimension, or when
// memory runs out.
SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, const SAFEARRAYBOUND* bounds) noexcept;
SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG count) noexcept;
// Frees the elements (BSTRs, variants, interface references) and the array.
HRESULT SafeArrayDestroy(SAFEARRAY* array) noexcept;
HRESULT SafeArrayCopy(SAFEARRAY* source, SAFEARRAY** copy) noexcept;
UINT SafeArrayGetDim(SAFEARRAY* array) noexcept;
UINT SafeArrayGetElemsize(SAFEARRAY* array) noexcept;
HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* vt) noexcept;
// Bounds of a dimension counted from 1.
HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* bound) noexcept;
HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* bound) noexcept;
HRESULT SafeArrayLock(SAFEARRAY* array) noexcept;
HRESULT SafeArrayUnlock(SAFEARRAY* array) noexcept;
HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data) noexcept;
HRESULT SafeArrayUnaccessData(SAFEARRAY* array) noexcept;
// Element access by one index per dimension. PutElement stores a copy (a
// BSTR is given as the BSTR, a variant or interface by pointer); GetElement
// gives the caller a copy that it frees.
HRESULT SafeArrayPutElement(SAFEARRAY* array, const LONG* indices, const void* element) noexcept;
HRESULT SafeArrayGetElement(SAFEARRAY* array, const LONG* indices, void* element) noexcept;

// --- Interface references -----------------------------------------------------

struct VariantInterfaceOps {
  ULONG (*addRef)(IUnknown* object);
  ULONG (*release)(IUnknown* object);
};
// Installs the reference counting of interfaces (null removes it).
void SetVariantInterfaceOps(const VariantInterfaceOps* ops) noexcept;
