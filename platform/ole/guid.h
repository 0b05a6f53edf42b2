// GUIDs (class, interface and object identifiers) and their registry text.
#pragma once

#include "platform/win32/types.h"

// In memory Data1, Data2 and Data3 are in the machine's byte order
// (little-endian); Data4 is eight bytes in their order.
struct GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
};
using CLSID = GUID;
using IID = GUID;
using REFGUID = const GUID&;
using REFCLSID = const GUID&;
using REFIID = const GUID&;
using LPCLSID = CLSID*;

inline constexpr GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

BOOL IsEqualGUID(REFGUID a, REFGUID b) noexcept;
inline bool operator==(REFGUID a, REFGUID b) noexcept { return IsEqualGUID(a, b) != FALSE; }
inline bool operator!=(REFGUID a, REFGUID b) noexcept { return !(a == b); }

// Writes the registry form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (38
// upper-case characters) into `text`, allocated with CoTaskMemAlloc and freed
// by the caller with CoTaskMemFree. E_INVALIDARG for a null pointer,
// E_OUTOFMEMORY when memory runs out (the pointer is then null).
HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* text) noexcept;
// The registry form into a caller's buffer of `size` characters; the number
// of characters written with the terminator (39), or 0 when it does not fit.
int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int size) noexcept;
