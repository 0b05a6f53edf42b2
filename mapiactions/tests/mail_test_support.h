// What the mail action tests share: the error codes of a list for the
// messages of failed expectations, and the mail client's registry key that
// names the built-in mail library, as the machine layout writes it.
#pragma once

#include <cstdio>
#include <string>

#include "core/strings/string.h"
#include "infoblock/errors/error_list.h"
#include "platform/winreg/winreg.h"

namespace mail_test_support {

// Each error as code/code type; with texts, the list's texts after them.
inline std::string Codes(const CVOKErrors& errors, bool withTexts = false) {
  std::string out;
  for (INT i = 0; i < errors.GetErrorCount(); ++i) {
    char line[64];
    std::snprintf(line, sizeof(line), "%lx/%lu ", static_cast<unsigned long>(errors.GetError(i)->GetCode()),
                  static_cast<unsigned long>(errors.GetError(i)->GetCodeType()));
    out += line;
  }
  if (!withTexts) return out;
  CVOKString text;
  errors.GetErrorsText(text, TRUE, TRUE);
  return out + text.GetCString().ToUtf8();
}

// Names "MSMAPI32.DLL" as the mail client's library; false when the key
// cannot be written.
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

}  // namespace mail_test_support
