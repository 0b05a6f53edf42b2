// An 8-bit text in a code page, for the places where text must stay 8-bit
// (8-bit message properties, RTF bodies, entry-point names, texts in a block's
// configured code page). Its persisted text is "_ASCII" followed by the bytes
// as upper-case hexadecimal, two digits per byte ("AB" is "_ASCII4142"); it has
// no display text of its own.
#include "core/strings/ascii.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/numbers.h"
#include "core/strings/string.h"
#include "core/utility.h"
#include "platform/nls/codepage.h"

IMPLEMENT_DYNCREATE(CVOKStringASCII, CVOKObject)

namespace {

constexpr char16_t kPersistedPrefix[] = u"_ASCII";
constexpr int kPersistedPrefixLength = 6;

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c; }

std::string UpperCopy(const std::string& text) {
  std::string copy(text);
  for (char& c : copy) c = UpperAscii(c);
  return copy;
}

}  // namespace

CVOKStringASCII::CVOKStringASCII(LPCSTR text) {
  if (text != nullptr) m_text = text;
}

CVOKStringASCII& CVOKStringASCII::operator=(const CVOKStringASCII& other) {
  m_text = other.m_text;
  return *this;
}

BOOL CVOKStringASCII::Clear() {
  m_text.clear();
  return TRUE;
}

BOOL CVOKStringASCII::IsEmpty() const { return m_text.empty() ? TRUE : FALSE; }

BOOL CVOKStringASCII::SetFrom(const CVOKObject* source) {
  const CVOKStringASCII* other = DYNAMIC_DOWNCAST(CVOKStringASCII, source);
  if (other == nullptr) return FALSE;
  m_text = other->m_text;
  return TRUE;
}

void CVOKStringASCII::SetText(LPCSTR text) {
  if (text == nullptr) {
    m_text.clear();
  } else {
    m_text.assign(text);  // safe when text points into m_text
  }
}

void CVOKStringASCII::Assign(const CVOKStringASCII& other) { m_text = other.m_text; }

BOOL CVOKStringASCII::IsEqualToText(LPCSTR text) const {
  return m_text == (text != nullptr ? text : "") ? TRUE : FALSE;
}

BOOL CVOKStringASCII::IsNotEqualTo(const CVOKStringASCII& other) const { return m_text != other.m_text ? TRUE : FALSE; }

CVOKStringASCII& CVOKStringASCII::AppendText(LPCSTR text) {
  if (text != nullptr) m_text += std::string(text);  // a copy: text may point into m_text
  return *this;
}

CVOKStringASCII& CVOKStringASCII::Append(const CVOKStringASCII& other) {
  m_text += std::string(other.m_text);
  return *this;
}

void CVOKStringASCII::SetBytes(const BYTE* bytes, SIZE_T count) {
  if (bytes == nullptr || count == 0) {
    m_text.clear();
    return;
  }
  const void* zero = std::memchr(bytes, 0, count);
  const SIZE_T length = zero != nullptr ? static_cast<SIZE_T>(static_cast<const BYTE*>(zero) - bytes) : count;
  m_text.assign(reinterpret_cast<const char*>(bytes), length);
}

BOOL CVOKStringASCII::SetFromUnicode(LPCWSTR text, UINT codePage) {
  if (codePage == 0 || text == nullptr) return FALSE;
  const int needed = WideCharToMultiByte(codePage, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return FALSE;
  std::vector<char> buffer;
  try {
    buffer.assign(static_cast<size_t>(needed) + 1, '\0');
  } catch (...) {
    return FALSE;
  }
  if (WideCharToMultiByte(codePage, 0, text, -1, buffer.data(), needed, nullptr, nullptr) == 0) return FALSE;
  m_text.assign(buffer.data());
  return TRUE;
}

BOOL CVOKStringASCII::HasHighCharacters() const {
  for (const char c : m_text) {
    if (static_cast<unsigned char>(c) > 0x7F) return TRUE;
  }
  return FALSE;
}

int CVOKStringASCII::Find(LPCSTR text, BOOL ignoreCase, int start) const {
  if (text == nullptr || start < 0 || start > GetLength()) return -1;
  const std::string needle(text);
  // Every exact occurrence is also one of the upper-cased texts, so the
  // folded search alone finds the first occurrence ignoring case.
  const size_t found = ignoreCase ? UpperCopy(m_text).find(UpperCopy(needle), static_cast<size_t>(start))
                                  : m_text.find(needle, static_cast<size_t>(start));
  return found == std::string::npos ? -1 : static_cast<int>(found);
}

BOOL CVOKStringASCII::WritePersistedText(CVOKString& out) const {
  const CVOKString digits = BytesToHexText(reinterpret_cast<const BYTE*>(m_text.data()), m_text.size());
  out = CString(kPersistedPrefix) + digits.GetCString();
  return TRUE;
}

BOOL CVOKStringASCII::ReadPersistedText(const CVOKString& text) {
  Clear();
  // Read through a view: the caller's string stays as it is.
  const std::u16string_view given = text.GetCString().view();
  if (given.size() < static_cast<size_t>(kPersistedPrefixLength) ||
      CString(given.substr(0, kPersistedPrefixLength)).CompareNoCase(kPersistedPrefix) != 0) {
    return FALSE;
  }
  // The digits read as the byte block's hexadecimal text does (an odd count
  // as if "0" stood in front); the text ends at the first zero byte.
  std::vector<BYTE> bytes;
  ReadHexBytesLeniently(given.substr(kPersistedPrefixLength), bytes);
  const auto end = std::find(bytes.begin(), bytes.end(), BYTE{0});
  m_text.assign(bytes.begin(), end);
  return TRUE;
}
