// What the mail action tests share: the error codes of a list for the
// messages of failed expectations, and the mail client's registry key that
// names the built-in mail library, as the machine layout writes it.
#pragma once

#include <cstdio>
#include <string>

#include "core/strings/string.h"
#include "infoblock/errors/error_list.h"
#include "platform/winreg/winreg.h"
#include "testsupport/mail_client_library.h"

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

using platform_test::NameMailClientLibrary;

}  // namespace mail_test_support
