// The registry of a machine, kept in its machine database.
//
// Roots: HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER of each machine root;
// HKEY_CLASSES_ROOT is a view of HKEY_LOCAL_MACHINE\SOFTWARE\Classes.
// RegConnectRegistryW reaches the HKEY_LOCAL_MACHINE of another machine
// root: "", "." and the own computer name give this machine, a computer
// listed with platform::AddKnownComputer gives that machine's root, any other
// name ERROR_BAD_NETPATH (53).
//
// Key and value names compare ignoring ASCII case and keep the case they
// were created with. Sub-keys and values enumerate in the order they were
// created. Every change is one transaction. Key paths are split at "\";
// empty components are ignored. Access masks are accepted and not enforced.
//
// A new database is seeded with the keys the system reads (the Windows
// "CurrentVersion" keys with "CommonFilesDir", "App Paths" and "SharedDLLs",
// the product options, the operating-system record read by GetVersionExW,
// "SOFTWARE\Classes" and the maker's key).
#pragma once

#include <cstdint>
#include <string>

#include "platform/win32/types.h"

struct HKEY__;
using HKEY = HKEY__*;
using PHKEY = HKEY*;
using LSTATUS = LONG;
using REGSAM = DWORD;

inline HKEY const HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000000u));
inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000001u));
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000002u));
inline HKEY const HKEY_USERS = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000003u));

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_MULTI_SZ = 7;
constexpr DWORD REG_QWORD = 11;

constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

struct SECURITY_ATTRIBUTES;

// All answer ERROR_SUCCESS or a Win32 code (they do not set the last error):
// ERROR_FILE_NOT_FOUND for a missing key or value, ERROR_INVALID_HANDLE for a
// handle that is not open, ERROR_INVALID_PARAMETER for a missing out pointer,
// ERROR_MORE_DATA (with the needed size) for a small buffer, ERROR_NO_MORE_ITEMS
// past the last entry, ERROR_BUSY when the database stays locked.
LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY result);
LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options, REGSAM access,
                        const SECURITY_ATTRIBUTES* security, PHKEY result, LPDWORD disposition);
LSTATUS RegCloseKey(HKEY key);
// With data null and size given: the type and the size. With data: the data
// when *size is large enough, else ERROR_MORE_DATA and the size.
LSTATUS RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size);
LSTATUS RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
LSTATUS RegDeleteValueW(HKEY key, LPCWSTR valueName);
// Deletes a key that has no sub-keys, with its values.
LSTATUS RegDeleteKeyW(HKEY key, LPCWSTR subKey);
// The name's length in and out is in characters; in: the buffer's length
// including room for the terminator; out: the name's length without it.
LSTATUS RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD reserved, LPWSTR keyClass,
                      LPDWORD classLength, FILETIME* lastWriteTime);
LSTATUS RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD reserved, LPDWORD type,
                      LPBYTE data, LPDWORD dataSize);
// Counts and longest lengths (characters without terminator, data in
// bytes); every out pointer may be null.
LSTATUS RegQueryInfoKeyW(HKEY key, LPWSTR keyClass, LPDWORD classLength, LPDWORD reserved, LPDWORD subKeys,
                         LPDWORD maxSubKeyLength, LPDWORD maxClassLength, LPDWORD values, LPDWORD maxValueNameLength,
                         LPDWORD maxValueLength, LPDWORD securityDescriptor, FILETIME* lastWriteTime);
// Only HKEY_LOCAL_MACHINE can be connected (else ERROR_INVALID_HANDLE).
LSTATUS RegConnectRegistryW(LPCWSTR machineName, HKEY key, PHKEY result);

namespace platform {
// The HKEY_LOCAL_MACHINE of the machine whose root folder is given (a Linux
// folder), for code that installs onto a machine root it holds by folder
// rather than by computer name. Answers as RegConnectRegistryW.
LSTATUS RegConnectMachineRoot(const std::string& root, PHKEY result);

// A setting of an open key: the text of a REG_SZ value (without its
// terminating nulls), or a REG_DWORD value. FALSE, with the output
// untouched, when the value is missing or of another type.
bool RegReadText(HKEY key, const char16_t* name, std::u16string& text);
bool RegReadDword(HKEY key, const char16_t* name, DWORD& value);
}  // namespace platform
