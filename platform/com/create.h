// CoCreateInstance over a process-wide table of in-process classes: each
// library that offers creatable objects registers a factory per class ID
// at start-up (and again after a test unregistered it).
#pragma once

#include "platform/com/unknown.h"
#include "platform/win32/types.h"

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
constexpr DWORD CLSCTX_ALL = 0x17;

constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);

// Makes a new object of the class and asks it for the interface. Null out
// pointer: E_POINTER; an outer object: CLASS_E_NOAGGREGATION; a class not
// registered (or a context without CLSCTX_INPROC_SERVER): REGDB_E_CLASSNOTREG;
// otherwise the factory's result (the out pointer stays null on failure).
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object) noexcept;

namespace platform {

// Makes a new object answering the interface (a reference for the caller).
using ComClassFactory = HRESULT (*)(REFIID iid, void** object);

// Registers (or replaces) the factory of the class ID; null removes it.
void RegisterComClass(REFCLSID clsid, ComClassFactory factory);

}  // namespace platform
