// Win32 scalar types, constants and result-code helpers.
//
// Text is UTF-16 in char16_t: WCHAR, OLECHAR and the LPxWSTR pointer types are
// char16_t based, never wchar_t (32 bits on Linux).
#pragma once

#include <cstddef>
#include <cstdint>

using BOOL = int;
#ifndef TRUE
// BOOL is a plain int, so any nonzero value counts as true; test against FALSE or zero rather than
// comparing with TRUE.
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using INT = std::int32_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using DWORD64 = std::uint64_t;
using DWORDLONG = std::uint64_t;
using INT_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using ULONG_PTR = std::uintptr_t;
using DWORD_PTR = std::uintptr_t;
using SIZE_T = std::size_t;
using FLOAT = float;
using DOUBLE = double;

using CHAR = char;
using WCHAR = char16_t;
using OLECHAR = char16_t;
using TCHAR = char16_t;
using LPSTR = char*;
using LPCSTR = const char*;
using LPWSTR = char16_t*;
using LPCWSTR = const char16_t*;
using LPTSTR = char16_t*;
using LPCTSTR = const char16_t*;
using LPOLESTR = char16_t*;
using LPCOLESTR = const char16_t*;
using LPVOID = void*;
using LPCVOID = const void*;
using LPBYTE = BYTE*;
using LPDWORD = DWORD*;

using HRESULT = std::int32_t;
using LCID = DWORD;
using LANGID = WORD;
using COLORREF = DWORD;
using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;

using HANDLE = void*;
using HMODULE = void*;
using HINSTANCE = void*;
using HWND = void*;
using HGLOBAL = void*;

// All bits set, so it differs from a null handle; a null test does not catch it.
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)))

// 100-nanosecond intervals since 1601-01-01 UTC.
struct FILETIME {
  // The low half comes first. The 64-bit count is (high << 32) | low; combine the halves by
  // shifting, since this struct is only aligned for 32-bit access.
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};

// Result codes.
#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
// Failure is the top bit, which makes the signed value negative.
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)

// Severity goes to bit 31, facility to bit 16 and up, code to the low bits: (1, 7, 5) gives
// 0x80070005. The fields are not masked, so an oversized code would spill into the facility.
constexpr HRESULT MakeHResult(unsigned severity, unsigned facility, unsigned code) {
  return static_cast<HRESULT>((static_cast<DWORD>(severity) << 31) | (static_cast<DWORD>(facility) << 16) |
                              static_cast<DWORD>(code));
}
#define MAKE_HRESULT(sev, fac, code) MakeHResult((sev), (fac), (code))

constexpr DWORD HResultCode(HRESULT hr) { return static_cast<DWORD>(hr) & 0xFFFFu; }
// The mask keeps 13 bits, which drops the severity bit and the flag bits next to it: 0x80070005
// gives 7.
constexpr DWORD HResultFacility(HRESULT hr) { return (static_cast<DWORD>(hr) >> 16) & 0x1FFFu; }
#define HRESULT_CODE(hr) HResultCode(hr)
#define HRESULT_FACILITY(hr) HResultFacility(hr)

constexpr unsigned FACILITY_NULL = 0;
constexpr unsigned FACILITY_ITF = 4;
constexpr unsigned FACILITY_WIN32 = 7;

// HRESULT_FROM_WIN32: 0 stays S_OK, values that already look like HRESULTs
// pass unchanged, everything else lands in the Win32 facility.
constexpr HRESULT HResultFromWin32(DWORD code) {
  // The signed comparison covers both pass-through cases, zero and values with the top bit set.
  // Code 5 becomes 0x80070005, and passing that in again returns it unchanged. For other values
  // only the low 16 bits survive.
  return static_cast<HRESULT>(code) <= 0
             ? static_cast<HRESULT>(code)
             : static_cast<HRESULT>((code & 0x0000FFFFu) | (FACILITY_WIN32 << 16) | 0x80000000u);
}
#define HRESULT_FROM_WIN32(code) HResultFromWin32(static_cast<DWORD>(code))

constexpr HRESULT S_OK = 0;
// A success code although it is not zero: SUCCEEDED accepts it, while a comparison with S_OK does
// not.
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
// This and the other 0x8007 values equal HResultFromWin32 of a Win32 error: 5 here, then 6, 14 and
// 87.
constexpr HRESULT E_ACCESSDENIED = static_cast<HRESULT>(0x80070005u);
constexpr HRESULT E_HANDLE = static_cast<HRESULT>(0x80070006u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);

constexpr WORD LOWORD(DWORD_PTR v) { return static_cast<WORD>(v & 0xFFFFu); }
// Takes bits 16 to 31 even when DWORD_PTR is 64 bits wide; anything higher is ignored.
constexpr WORD HIWORD(DWORD_PTR v) { return static_cast<WORD>((v >> 16) & 0xFFFFu); }
constexpr BYTE LOBYTE(DWORD_PTR v) { return static_cast<BYTE>(v & 0xFFu); }
constexpr BYTE HIBYTE(DWORD_PTR v) { return static_cast<BYTE>((v >> 8) & 0xFFu); }
// The inverse of LOWORD and HIWORD: lo 0x5678 and hi 0x1234 give 0x12345678.
constexpr DWORD MAKELONG(WORD lo, WORD hi) { return static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16); }

// Red sits in the lowest byte, so the hex form reads blue, green, red: RGB(0x11, 0x22, 0x33) is
// 0x00332211.
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
  return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFFu); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFFu); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFFu); }

constexpr DWORD INFINITE = 0xFFFFFFFFu;

// A counted UTF-16 text (lengths in bytes) as the security-account calls take it.
struct UNICODE_STRING {
  // Bytes in use, without a terminator: three UTF-16 units give 6. Divide by sizeof(WCHAR) before
  // using it as an index.
  USHORT Length;
  USHORT MaximumLength;
  // A plain pointer that the struct does not free. Go by Length for the end of the text, as a
  // terminator is not guaranteed.
  LPWSTR Buffer;
};
using LSA_UNICODE_STRING = UNICODE_STRING;
