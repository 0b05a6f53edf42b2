// Conversions of CVOKString from 8-bit texts: a Windows code page (up to the
// terminator, never past what the conversion wrote), or UTF-8. A code page of 0
// or a conversion that fails leaves the call FALSE.
#include <cstring>
#include <string_view>

#include "core/strings/string.h"
#include "core/strings/utf8.h"
#include "core/utility.h"
#include "platform/nls/codepage.h"

BOOL CVOKString::SetFromMultiByte(LPCSTR text, UINT codePage) {
  if (codePage == 0 || text == nullptr) return FALSE;
  const int needed = MultiByteToWideChar(codePage, 0, text, -1, nullptr, 0);
  if (needed <= 0) return FALSE;
  const SIZE_T bytes = static_cast<SIZE_T>(needed) * sizeof(WCHAR);
  auto* buffer = static_cast<LPWSTR>(AllocateCoTaskMem(bytes));
  if (buffer == nullptr) return FALSE;
  if (MultiByteToWideChar(codePage, 0, text, -1, buffer, needed) == 0) {
    FreeCoTaskMem(buffer);
    return FALSE;
  }
  // Up to the terminator, and never past what the conversion wrote.
  const std::u16string_view written(buffer, static_cast<size_t>(needed));
  m_text = CString(written.substr(0, written.find(u'\0')));
  FreeCoTaskMem(buffer);
  return TRUE;
}

BOOL CVOKString::SetFromUTF8(const CVOKStringUTF8& utf8) {
  const INT_PTR count = utf8.GetSize();
  Clear();
  if (count <= 0 || count > 0x7FFFFFFF) return FALSE;
  CString decoded;
  LPWSTR buffer = decoded.GetBuffer(static_cast<int>(count));
  std::memset(buffer, 0, static_cast<size_t>(count) * sizeof(WCHAR));
  const BYTE* from = utf8.GetData();
  char16_t* to = buffer;
  const ConversionResult result = ConvertUTF8toUTF16(from, from + (count - 1), to, buffer + (count - 1), TRUE);
  if (result != conversionOK) {
    decoded.ReleaseBuffer(0);
    return FALSE;
  }
  decoded.ReleaseBuffer(-1);  // up to the first zero code unit
  m_text = decoded;
  return TRUE;
}
