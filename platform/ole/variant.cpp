// Automation values: BSTR texts (UTF-16 preceded by their byte length and
// followed by a zero, possibly holding zeros inside; null is the empty text),
// VARIANT and SAFEARRAY. Clearing a value frees what it owns exactly once, and
// interfaces inside are counted through the operations the COM layer installs.
#include "platform/ole/variant.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace {

// --- BSTR layout: [byte length, 32 bits][code units][zero code unit] --------

constexpr size_t kPrefix = sizeof(DWORD);

BYTE* BstrBase(BSTR text) { return reinterpret_cast<BYTE*>(text) - kPrefix; }

// --- Interface references -------------------------------------------------

std::atomic<const VariantInterfaceOps*> g_interfaceOps{nullptr};

void AddRefInterface(IUnknown* object) {
  const VariantInterfaceOps* ops = g_interfaceOps.load();
  if (object != nullptr && ops != nullptr && ops->addRef != nullptr) ops->addRef(object);
}

void ReleaseInterface(IUnknown* object) {
  const VariantInterfaceOps* ops = g_interfaceOps.load();
  if (object != nullptr && ops != nullptr && ops->release != nullptr) ops->release(object);
}

// A dispatch interface starts with its IUnknown part.
IUnknown* AsUnknown(IDispatch* object) { return reinterpret_cast<IUnknown*>(object); }

// --- Safe-array storage -----------------------------------------------------

// The element type is kept in front of the public header.
struct SafeArrayBlock {
  VARTYPE vt;
  SAFEARRAY header;
};

SafeArrayBlock* BlockOf(SAFEARRAY* array) {
  return reinterpret_cast<SafeArrayBlock*>(reinterpret_cast<BYTE*>(array) - offsetof(SafeArrayBlock, header));
}

SAFEARRAYBOUND* Bounds(SAFEARRAY* array) { return array->rgsabound; }

// Bytes per element of the types a safe array can hold; 0 for any other.
ULONG ElementSize(VARTYPE vt) {
  switch (vt) {
    case VT_I1:
    case VT_UI1: return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL: return 2;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_ERROR: return 4;
    case VT_R8:
    case VT_DATE:
    case VT_CY:
    case VT_I8:
    case VT_UI8: return 8;
    case VT_BSTR:
    case VT_UNKNOWN:
    case VT_DISPATCH: return sizeof(void*);
    case VT_VARIANT: return sizeof(VARIANT);
    default: return 0;
  }
}

USHORT FeaturesOf(VARTYPE vt) {
  switch (vt) {
    case VT_BSTR: return FADF_HAVEVARTYPE | FADF_BSTR;
    case VT_UNKNOWN: return FADF_HAVEVARTYPE | FADF_UNKNOWN;
    case VT_DISPATCH: return FADF_HAVEVARTYPE | FADF_DISPATCH;
    case VT_VARIANT: return FADF_HAVEVARTYPE | FADF_VARIANT;
    default: return FADF_HAVEVARTYPE;
  }
}

// Element count of all dimensions; false when it overflows.
bool ElementCount(SAFEARRAY* array, size_t& count) {
  count = 1;
  for (USHORT d = 0; d < array->cDims; ++d) {
    const size_t n = Bounds(array)[d].cElements;
    if (n != 0 && count > SIZE_MAX / n) return false;
    count *= n;
  }
  return true;
}

// Frees what the elements own and zeroes them.
void ReleaseElements(SAFEARRAY* array) {
  size_t count = 0;
  if (array->pvData == nullptr || !ElementCount(array, count)) return;
  const VARTYPE vt = BlockOf(array)->vt;
  if (vt == VT_BSTR) {
    auto* items = static_cast<BSTR*>(array->pvData);
    for (size_t i = 0; i < count; ++i) SysFreeString(items[i]);
  } else if (vt == VT_VARIANT) {
    auto* items = static_cast<VARIANT*>(array->pvData);
    for (size_t i = 0; i < count; ++i) VariantClear(&items[i]);
  } else if (vt == VT_UNKNOWN) {
    auto* items = static_cast<IUnknown**>(array->pvData);
    for (size_t i = 0; i < count; ++i) ReleaseInterface(items[i]);
  } else if (vt == VT_DISPATCH) {
    auto* items = static_cast<IDispatch**>(array->pvData);
    for (size_t i = 0; i < count; ++i) ReleaseInterface(AsUnknown(items[i]));
  }
  std::memset(array->pvData, 0, count * array->cbElements);
}

// The address of the element at the indices (the first index varies
// fastest); null when an index lies outside its dimension.
BYTE* ElementAt(SAFEARRAY* array, const LONG* indices) {
  size_t offset = 0;
  size_t stride = 1;
  for (USHORT d = 0; d < array->cDims; ++d) {
    const SAFEARRAYBOUND& b = Bounds(array)[d];
    const LONGLONG i = static_cast<LONGLONG>(indices[d]) - b.lLbound;
    if (i < 0 || i >= static_cast<LONGLONG>(b.cElements)) return nullptr;
    offset += static_cast<size_t>(i) * stride;
    stride *= b.cElements;
  }
  return static_cast<BYTE*>(array->pvData) + offset * array->cbElements;
}

bool IsKnownType(VARTYPE vt) {
  const VARTYPE base = vt & VT_TYPEMASK;
  if ((vt & ~(VT_TYPEMASK | VT_ARRAY | VT_BYREF)) != 0) return false;
  if (base <= VT_UNKNOWN) return true;
  return base >= VT_I1 && base <= VT_UINT;
}

}  // namespace

// --- BSTR ---------------------------------------------------------------------

BSTR SysAllocString(const OLECHAR* text) noexcept {
  if (text == nullptr) return nullptr;
  UINT length = 0;
  while (text[length] != 0) ++length;
  return SysAllocStringLen(text, length);
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) noexcept {
  const size_t bytes = static_cast<size_t>(length) * sizeof(OLECHAR);
  if (bytes > 0xFFFFFFF0u) return nullptr;
  auto* base = static_cast<BYTE*>(std::malloc(kPrefix + bytes + sizeof(OLECHAR)));
  if (base == nullptr) return nullptr;
  const DWORD prefix = static_cast<DWORD>(bytes);
  std::memcpy(base, &prefix, kPrefix);
  auto* result = reinterpret_cast<BSTR>(base + kPrefix);
  if (text != nullptr) {
    std::memcpy(result, text, bytes);
  } else {
    std::memset(result, 0, bytes);
  }
  result[length] = 0;
  return result;
}

void SysFreeString(BSTR text) noexcept {
  if (text != nullptr) std::free(BstrBase(text));
}

UINT SysStringByteLen(BSTR text) noexcept {
  if (text == nullptr) return 0;
  DWORD prefix;
  std::memcpy(&prefix, BstrBase(text), kPrefix);
  return prefix;
}

UINT SysStringLen(BSTR text) noexcept { return SysStringByteLen(text) / sizeof(OLECHAR); }

// --- VARIANT ----------------------------------------------------------------

void VariantInit(VARIANTARG* v) noexcept {
  if (v == nullptr) return;
  v->vt = VT_EMPTY;
  v->wReserved1 = v->wReserved2 = v->wReserved3 = 0;
}

HRESULT VariantClear(VARIANTARG* v) noexcept {
  if (v == nullptr) return E_INVALIDARG;
  if (!IsKnownType(v->vt)) return DISP_E_BADVARTYPE;
  if ((v->vt & VT_BYREF) == 0) {
    if ((v->vt & VT_ARRAY) != 0) {
      if (v->parray != nullptr) {
        const HRESULT hr = SafeArrayDestroy(v->parray);
        if (FAILED(hr)) return hr;
      }
    } else if (v->vt == VT_BSTR) {
      SysFreeString(v->bstrVal);
    } else if (v->vt == VT_UNKNOWN) {
      ReleaseInterface(v->punkVal);
    } else if (v->vt == VT_DISPATCH) {
      ReleaseInterface(AsUnknown(v->pdispVal));
    }
  }
  v->vt = VT_EMPTY;
  v->llVal = 0;
  return S_OK;
}

HRESULT VariantCopy(VARIANTARG* target, const VARIANTARG* source) noexcept {
  if (target == nullptr || source == nullptr) return E_INVALIDARG;
  if (target == source) return S_OK;
  if (!IsKnownType(source->vt)) return DISP_E_BADVARTYPE;
  const HRESULT cleared = VariantClear(target);
  if (FAILED(cleared)) return cleared;
  VARIANT copy = *source;
  if ((source->vt & VT_BYREF) == 0) {
    if ((source->vt & VT_ARRAY) != 0) {
      if (source->parray != nullptr) {
        const HRESULT hr = SafeArrayCopy(source->parray, &copy.parray);
        if (FAILED(hr)) return hr;
      }
    } else if (source->vt == VT_BSTR) {
      if (source->bstrVal != nullptr) {
        copy.bstrVal = SysAllocStringLen(source->bstrVal, SysStringLen(source->bstrVal));
        if (copy.bstrVal == nullptr) return E_OUTOFMEMORY;
      }
    } else if (source->vt == VT_UNKNOWN) {
      AddRefInterface(source->punkVal);
    } else if (source->vt == VT_DISPATCH) {
      AddRefInterface(AsUnknown(source->pdispVal));
    }
  }
  *target = copy;
  return S_OK;
}

// --- SAFEARRAY --------------------------------------------------------------

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, const SAFEARRAYBOUND* bounds) noexcept {
  const ULONG elementSize = ElementSize(vt);
  if (elementSize == 0 || dims == 0 || dims > 0xFFFF || bounds == nullptr) return nullptr;
  const size_t headerBytes = sizeof(SafeArrayBlock) + (dims - 1) * sizeof(SAFEARRAYBOUND);
  auto* block = static_cast<SafeArrayBlock*>(std::calloc(1, headerBytes));
  if (block == nullptr) return nullptr;
  block->vt = vt;
  SAFEARRAY* array = &block->header;
  array->cDims = static_cast<USHORT>(dims);
  array->fFeatures = FeaturesOf(vt);
  array->cbElements = elementSize;
  std::memcpy(Bounds(array), bounds, dims * sizeof(SAFEARRAYBOUND));
  size_t count = 0;
  if (!ElementCount(array, count) || count > SIZE_MAX / elementSize) {
    std::free(block);
    return nullptr;
  }
  if (count > 0) {
    array->pvData = std::calloc(count, elementSize);
    if (array->pvData == nullptr) {
      std::free(block);
      return nullptr;
    }
  }
  return array;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG count) noexcept {
  const SAFEARRAYBOUND bound = {count, lowerBound};
  return SafeArrayCreate(vt, 1, &bound);
}

HRESULT SafeArrayDestroy(SAFEARRAY* array) noexcept {
  if (array == nullptr) return S_OK;
  if (array->cLocks > 0) return DISP_E_ARRAYISLOCKED;
  ReleaseElements(array);
  std::free(array->pvData);
  std::free(BlockOf(array));
  return S_OK;
}

HRESULT SafeArrayCopy(SAFEARRAY* source, SAFEARRAY** copy) noexcept {
  if (source == nullptr || copy == nullptr) return E_INVALIDARG;
  *copy = nullptr;
  const VARTYPE vt = BlockOf(source)->vt;
  SAFEARRAY* result = SafeArrayCreate(vt, source->cDims, Bounds(source));
  if (result == nullptr) return E_OUTOFMEMORY;
  size_t count = 0;
  ElementCount(source, count);
  if (count > 0 && source->pvData != nullptr) {
    if (vt == VT_BSTR) {
      auto* from = static_cast<BSTR*>(source->pvData);
      auto* to = static_cast<BSTR*>(result->pvData);
      for (size_t i = 0; i < count; ++i) {
        if (from[i] == nullptr) continue;
        to[i] = SysAllocStringLen(from[i], SysStringLen(from[i]));
        if (to[i] == nullptr) {
          SafeArrayDestroy(result);
          return E_OUTOFMEMORY;
        }
      }
    } else if (vt == VT_VARIANT) {
      auto* from = static_cast<VARIANT*>(source->pvData);
      auto* to = static_cast<VARIANT*>(result->pvData);
      for (size_t i = 0; i < count; ++i) {
        const HRESULT hr = VariantCopy(&to[i], &from[i]);
        if (FAILED(hr)) {
          SafeArrayDestroy(result);
          return hr;
        }
      }
    } else {
      std::memcpy(result->pvData, source->pvData, count * source->cbElements);
      if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
        auto* items = static_cast<IUnknown**>(result->pvData);
        for (size_t i = 0; i < count; ++i) AddRefInterface(items[i]);
      }
    }
  }
  *copy = result;
  return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* array) noexcept { return array == nullptr ? 0 : array->cDims; }

UINT SafeArrayGetElemsize(SAFEARRAY* array) noexcept { return array == nullptr ? 0 : array->cbElements; }

HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* vt) noexcept {
  if (array == nullptr || vt == nullptr) return E_INVALIDARG;
  *vt = BlockOf(array)->vt;
  return S_OK;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* bound) noexcept {
  if (array == nullptr || bound == nullptr) return E_INVALIDARG;
  if (dim < 1 || dim > array->cDims) return DISP_E_BADINDEX;
  *bound = Bounds(array)[dim - 1].lLbound;
  return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* bound) noexcept {
  if (array == nullptr || bound == nullptr) return E_INVALIDARG;
  if (dim < 1 || dim > array->cDims) return DISP_E_BADINDEX;
  const SAFEARRAYBOUND& b = Bounds(array)[dim - 1];
  *bound = static_cast<LONG>(static_cast<LONGLONG>(b.lLbound) + b.cElements - 1);
  return S_OK;
}

HRESULT SafeArrayLock(SAFEARRAY* array) noexcept {
  if (array == nullptr) return E_INVALIDARG;
  ++array->cLocks;
  return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* array) noexcept {
  if (array == nullptr) return E_INVALIDARG;
  if (array->cLocks == 0) return E_UNEXPECTED;
  --array->cLocks;
  return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data) noexcept {
  if (array == nullptr || data == nullptr) return E_INVALIDARG;
  ++array->cLocks;
  *data = array->pvData;
  return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* array) noexcept { return SafeArrayUnlock(array); }

HRESULT SafeArrayPutElement(SAFEARRAY* array, const LONG* indices, const void* element) noexcept {
  if (array == nullptr || indices == nullptr) return E_INVALIDARG;
  BYTE* slot = ElementAt(array, indices);
  if (slot == nullptr) return DISP_E_BADINDEX;
  const VARTYPE vt = BlockOf(array)->vt;
  if (vt == VT_BSTR) {
    const auto text = static_cast<BSTR>(const_cast<void*>(element));
    BSTR copy = nullptr;
    if (text != nullptr) {
      copy = SysAllocStringLen(text, SysStringLen(text));
      if (copy == nullptr) return E_OUTOFMEMORY;
    }
    BSTR old;
    std::memcpy(&old, slot, sizeof old);
    SysFreeString(old);
    std::memcpy(slot, &copy, sizeof copy);
    return S_OK;
  }
  if (element == nullptr) return E_INVALIDARG;
  if (vt == VT_VARIANT) return VariantCopy(reinterpret_cast<VARIANT*>(slot), static_cast<const VARIANT*>(element));
  if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
    auto* object = static_cast<IUnknown*>(const_cast<void*>(element));
    AddRefInterface(object);
    IUnknown* old;
    std::memcpy(&old, slot, sizeof old);
    ReleaseInterface(old);
    std::memcpy(slot, &object, sizeof object);
    return S_OK;
  }
  std::memcpy(slot, element, array->cbElements);
  return S_OK;
}

HRESULT SafeArrayGetElement(SAFEARRAY* array, const LONG* indices, void* element) noexcept {
  if (array == nullptr || indices == nullptr || element == nullptr) return E_INVALIDARG;
  BYTE* slot = ElementAt(array, indices);
  if (slot == nullptr) return DISP_E_BADINDEX;
  const VARTYPE vt = BlockOf(array)->vt;
  if (vt == VT_BSTR) {
    BSTR text;
    std::memcpy(&text, slot, sizeof text);
    BSTR copy = nullptr;
    if (text != nullptr) {
      copy = SysAllocStringLen(text, SysStringLen(text));
      if (copy == nullptr) return E_OUTOFMEMORY;
    }
    std::memcpy(element, &copy, sizeof copy);
    return S_OK;
  }
  if (vt == VT_VARIANT) {
    auto* target = static_cast<VARIANT*>(element);
    VariantInit(target);
    return VariantCopy(target, reinterpret_cast<const VARIANT*>(slot));
  }
  std::memcpy(element, slot, array->cbElements);
  if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
    IUnknown* object;
    std::memcpy(&object, slot, sizeof object);
    AddRefInterface(object);
  }
  return S_OK;
}

void SetVariantInterfaceOps(const VariantInterfaceOps* ops) noexcept { g_interfaceOps.store(ops); }
