// Names the mail client library in the registry of the current machine
// root, where the mail layer's library stub looks for it before it loads.
#pragma once

#include <filesystem>
#include <string>

#include "platform/win32/paths.h"
#include "platform/win32/folders.h"
#include "platform/winreg/winreg.h"

namespace platform_test {

// TRUE when the key and its value were written.
inline bool NameMailClientLibrary() {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Clients\\Mail\\Microsoft Outlook", 0, nullptr, 0, KEY_ALL_ACCESS,
                      nullptr, &key, nullptr) != 0) {
    return false;
  }
  const std::u16string library = u"MSMAPI32.DLL";
  const LONG written = RegSetValueExW(key, u"DllPathEx", 0, REG_SZ, reinterpret_cast<const BYTE*>(library.c_str()),
                                      static_cast<DWORD>((library.size() + 1) * sizeof(char16_t)));
  RegCloseKey(key);
  return written == 0;
}

// Makes the machine root's system folder, where the mail library's service
// file lives; TRUE when it is there.
inline bool MakeSystemFolder() {
  char16_t system[260];
  std::string folder;
  if (GetSystemDirectoryW(system, 260) == 0 || !platform::MapPath(system, folder)) return false;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  return std::filesystem::is_directory(folder);
}

}  // namespace platform_test
