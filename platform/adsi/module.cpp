// The entry points and message texts of the built-in module "ActiveDS.dll",
// registered with the loader, and the count of binds asked of the library
// (ADsGetObject and ADsOpenObject) that tests read.
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/adsi/adsi_internal.h"
#include "platform/com/com.h"
#include "platform/loader/loader.h"

namespace {

// The rows reach the loader through kModule, which takes their count with sizeof, so a new export
// needs a row here and no other edit in the tables.
const platform::BuiltinEntryPoint kEntryPoints[] = {
    {"ADsGetObject", platform::BuiltinEntry(&ADsGetObject)},
    {"ADsOpenObject", platform::BuiltinEntry(&ADsOpenObject)},
    {"FreeADsMem", platform::BuiltinEntry(&FreeADsMem)},
    {"AllocADsMem", platform::BuiltinEntry(&AllocADsMem)},
    {"ADsBuildVarArrayStr", platform::BuiltinEntry(&ADsBuildVarArrayStr)},
};

// The codes are failure HRESULTs and so negative; the cast gives the loader the same bits as an
// unsigned DWORD.
const platform::BuiltinMessage kMessages[] = {
    {static_cast<DWORD>(E_ADS_BAD_PATHNAME), u"An invalid directory pathname was passed."},
    {static_cast<DWORD>(E_ADS_PROPERTY_NOT_FOUND), u"The directory property cannot be found in the cache."},
    {static_cast<DWORD>(E_ADS_INVALID_FILTER), u"The search filter is invalid."},
    {static_cast<DWORD>(E_ADS_BAD_PARAMETER), u"One or more input parameters are invalid."},
    {static_cast<DWORD>(E_ADS_OBJECT_UNBOUND), u"The directory object has not been bound to a directory service."},
    {static_cast<DWORD>(E_ADS_CANT_CONVERT_DATATYPE), u"The directory datatype cannot be converted."},
};

const platform::BuiltinModule kModule = {platform::kAdsiModuleName, kEntryPoints,
                                         sizeof(kEntryPoints) / sizeof(kEntryPoints[0]), kMessages,
                                         sizeof(kMessages) / sizeof(kMessages[0])};

// The binds asked of the library (ADsGetObject and ADsOpenObject).
std::atomic<unsigned long long> g_binds{0};

}  // namespace

// A relaxed read suffices for a plain tally. It orders no other memory, so it can't be used to
// tell that a bind on another thread has finished.
unsigned long long platform::DirectoryBindCount() { return g_binds.load(std::memory_order_relaxed); }

HRESULT ADsGetObject(LPCWSTR path, REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (path == nullptr) return E_ADS_BAD_PATHNAME;
  // Counted once a path is present and before it is parsed: a malformed path adds one, a null path
  // adds none.
  g_binds.fetch_add(1, std::memory_order_relaxed);
  // Variants answered hold interfaces whose references they own.
  platform::InstallVariantInterfaceSupport();
  platform::adsi::ParsedPath parsed;
  const HRESULT hr = platform::adsi::ParsePath(path, parsed);
  if (FAILED(hr)) return hr;
  return platform::adsi::BindObject(parsed, iid, object);
}

// Hands an accepted call to ADsGetObject, which does the counting, so one open adds one and
// refused credentials add none. The fourth argument is ignored.
HRESULT ADsOpenObject(LPCWSTR path, LPCWSTR userName, LPCWSTR password, DWORD, REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  // The machine reaches the server as itself; other credentials are refused.
  if ((userName != nullptr && *userName != u'\0') || (password != nullptr && *password != u'\0')) {
    return E_ADS_BAD_PARAMETER;
  }
  return ADsGetObject(path, iid, object);
}

// A size of 0 still asks for one byte, so a null answer means that memory ran out. The block is
// zeroed and belongs to the caller until FreeADsMem.
LPVOID AllocADsMem(DWORD size) { return std::calloc(1, size == 0 ? 1 : size); }

BOOL FreeADsMem(LPVOID memory) {
  if (memory == nullptr) return FALSE;
  std::free(memory);
  return TRUE;
}

HRESULT ADsBuildVarArrayStr(LPWSTR* strings, DWORD count, VARIANT* value) {
  if (value == nullptr || (strings == nullptr && count > 0)) return E_ADS_BAD_PARAMETER;
  // VariantInit forgets what the variant held without freeing it, and the array is stored at the
  // end, so a failure after this line leaves VT_EMPTY.
  VariantInit(value);
  SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, count);
  if (array == nullptr) return E_OUTOFMEMORY;
  for (DWORD i = 0; i < count; ++i) {
    VARIANT element;
    VariantInit(&element);
    element.vt = VT_BSTR;
    element.bstrVal = SysAllocString(strings[i] == nullptr ? u"" : strings[i]);
    const LONG index = static_cast<LONG>(i);
    const HRESULT hr = element.bstrVal == nullptr ? E_OUTOFMEMORY : SafeArrayPutElement(array, &index, &element);
    // SafeArrayPutElement stores a copy, so the local string is freed on success and failure
    // alike.
    VariantClear(&element);
    if (FAILED(hr)) {
      SafeArrayDestroy(array);
      return hr;
    }
  }
  value->vt = VT_ARRAY | VT_VARIANT;
  value->parray = array;
  return S_OK;
}

namespace platform {

void RegisterAdsiModule() {
  // ADsGetObject makes this call again at each bind that has a path, so it must tolerate repeats.
  InstallVariantInterfaceSupport();
  RegisterBuiltinModule(&kModule);
  adsi::RegisterSecurityClasses(true);
}

}  // namespace platform
