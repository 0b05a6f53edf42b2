// The operating-system version record, answered from the machine's configured
// values under HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion (major and
// minor version, build, service pack, platform, product type and suite), with
// "VersionRecordExtended" deciding whether the extended record is given.
#include "platform/winreg/version.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/win32/errors.h"
#include "platform/winreg/winreg.h"

namespace {

// Answers GetVersionExW by opening one registry key, checking the record size the caller declared,
// filling the record value by value and closing the key. The size is settled before the first
// field is written, so a refused call leaves the record as it was. Numbers come through
// ReadNumber, which gives the caller's fallback when a value is missing, is not REG_DWORD or is
// not four bytes long. Text comes through ReadText, which gives an empty string when the value is
// missing or is not REG_SZ, so such a value does not fail the call.
DWORD ReadNumber(HKEY key, const char16_t* name, DWORD fallback) {
  DWORD value = 0;
  DWORD type = 0;
  DWORD size = sizeof(value);
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size) != ERROR_SUCCESS ||
      type != REG_DWORD || size != sizeof(value)) {
    return fallback;
  }
  return value;
}

std::u16string ReadText(HKEY key, const char16_t* name) {
  DWORD type = 0;
  DWORD size = 0;
  if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ) return {};
  // The size is in bytes, so half of it is the count of UTF-16 units, and one more ends the text
  // even when the stored data has no terminator: "3790" is stored as 10 bytes and gets 6 units.
  std::u16string text(size / 2 + 1, u'\0');
  size = static_cast<DWORD>(text.size() * 2);
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(text.data()), &size) != ERROR_SUCCESS) {
    return {};
  }
  text.resize(std::u16string(text.c_str()).size());
  return text;
}

}  // namespace

BOOL GetVersionExW(OSVERSIONINFOW* record) {
  if (record == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const DWORD size = record->dwOSVersionInfoSize;
  HKEY key = nullptr;
  const LSTATUS opened =
      RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", 0, KEY_READ, &key);
  if (opened != ERROR_SUCCESS) {
    SetLastError(static_cast<DWORD>(opened));
    return FALSE;
  }
  // The seeded registry does not hold this value, so the fallback 1 accepts the extended record
  // until someone sets it to 0.
  const bool extendedAccepted = ReadNumber(key, u"VersionRecordExtended", 1) != 0;
  if (size != sizeof(OSVERSIONINFOW) && (size != sizeof(OSVERSIONINFOEXW) || !extendedAccepted)) {
    RegCloseKey(key);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  record->dwMajorVersion = ReadNumber(key, u"CurrentMajorVersionNumber", 0);
  record->dwMinorVersion = ReadNumber(key, u"CurrentMinorVersionNumber", 0);
  DWORD build = 0;
  // Parsing stops at the first character that is not a digit, and a missing text leaves 0. "3790"
  // runs through 3, 37, 379 and 3790.
  for (const char16_t ch : ReadText(key, u"CurrentBuildNumber")) {
    if (ch < u'0' || ch > u'9') break;
    build = build * 10 + static_cast<DWORD>(ch - u'0');
  }
  record->dwBuildNumber = build;
  record->dwPlatformId = ReadNumber(key, u"PlatformId", VER_PLATFORM_WIN32_NT);
  const std::u16string servicePack = ReadText(key, u"CSDVersion");
  std::memset(record->szCSDVersion, 0, sizeof(record->szCSDVersion));
  // At most 127 of the 128 units are copied, so the last zero from the memset always ends the
  // text.
  std::memcpy(record->szCSDVersion, servicePack.data(), std::min<size_t>(servicePack.size(), 127) * 2);
  // Both structures begin with the same fields, so those written above already stand. The fields
  // below lie past the end of a 276-byte record and may be written only for the larger size.
  if (size == sizeof(OSVERSIONINFOEXW)) {
    auto* extended = reinterpret_cast<OSVERSIONINFOEXW*>(record);
    extended->wServicePackMajor = static_cast<WORD>(ReadNumber(key, u"ServicePackMajor", 0));
    extended->wServicePackMinor = static_cast<WORD>(ReadNumber(key, u"ServicePackMinor", 0));
    extended->wSuiteMask = static_cast<WORD>(ReadNumber(key, u"SuiteMask", 0));
    extended->wProductType = static_cast<BYTE>(ReadNumber(key, u"ProductTypeNumber", VER_NT_WORKSTATION));
    extended->wReserved = 0;
  }
  RegCloseKey(key);
  return TRUE;
}
