// The scrambled form of stored text: five signature bytes, then the text with
// every byte (UTF-8 form) or every second byte (UTF-16 form) combined with a
// fixed 128-byte key table of the program's own. The tables and signatures are
// part of stored files and never change. It only keeps text from being read at
// a glance and is no protection of secrets, which go through the secret store
// (config/secret_items.cpp).
#include "config/files/text_scramble.h"

#include <array>
#include <string>

#include "platform/nls/codepage.h"
#include "platform/win32/utf8.h"

namespace {

// The key tables: fixed bytes of the program's own making, none zero.
constexpr std::array<BYTE, 128> MakeKeyTable(unsigned seed) {
  std::array<BYTE, 128> table{};
  unsigned value = seed;
  for (BYTE& entry : table) {
    value = value * 1103515245u + 12345u;
    entry = static_cast<BYTE>(((value >> 16) % 255u) + 1u);
  }
  return table;
}

constexpr std::array<BYTE, 128> kKeyWide = MakeKeyTable(0x51E7u);
constexpr std::array<BYTE, 128> kKeyUTF8 = MakeKeyTable(0xB0C4u);

CVOKBinary KeyOf(const std::array<BYTE, 128>& table) {
  CVOKBinary key;
  key.SetData(table.data(), static_cast<INT_PTR>(table.size()));
  return key;
}

bool StartsWithSignature(const CVOKBinary& bytes, const BYTE (&signature)[5]) {
  if (bytes.GetSize() < 5) return false;
  for (int i = 0; i < 5; ++i) {
    if (bytes.GetData()[i] != signature[i]) return false;
  }
  return true;
}

}  // namespace

CVOKBinary ScrambleKeyWide() { return KeyOf(kKeyWide); }

BOOL IsScrambledSignature(const CVOKBinary& bytes) {
  return StartsWithSignature(bytes, kScrambledSignatureWide) || StartsWithSignature(bytes, kScrambledSignatureUTF8);
}

void ScrambleWithSignature(CVOKBinary& bytes) {
  bytes.XorWithKey(KeyOf(kKeyUTF8), FALSE);
  CVOKBinary out;
  out.SetData(kScrambledSignatureUTF8, 5);
  out.Append(bytes);
  bytes.Copy(out);
}

BOOL ScrambleText(const CVOKString& text, CVOKBinary& out) {
  out.SetSize(0);
  std::string utf8;
  if (!platform::EncodeUtf8(text.GetCString().str(), utf8, true)) return FALSE;
  out.SetData(reinterpret_cast<const BYTE*>(utf8.data()), static_cast<INT_PTR>(utf8.size()));
  ScrambleWithSignature(out);
  return TRUE;
}

BOOL DescrambleText(const CVOKBinary& bytes, CVOKString& text) {
  text = CVOKString();
  if (bytes.GetSize() <= 4) return FALSE;
  const BYTE form = bytes.GetData()[2];
  if (form != 0xEE && form != 0xBC) return FALSE;
  CVOKBinary payload;
  if (bytes.GetSize() > 5) payload.SetData(bytes.GetData() + 5, bytes.GetSize() - 5);
  if (form == 0xEE) {
    payload.XorWithKey(KeyOf(kKeyWide), TRUE);
    std::u16string wide;
    for (INT_PTR i = 0; i + 1 < payload.GetSize(); i += 2) {
      const char16_t ch = static_cast<char16_t>(payload.GetData()[i] | (payload.GetData()[i + 1] << 8));
      if (ch == 0) break;
      wide += ch;
    }
    text = CVOKString(CString(wide));
    return TRUE;
  }
  payload.XorWithKey(KeyOf(kKeyUTF8), FALSE);
  const int count = static_cast<int>(payload.GetSize());
  if (count == 0) return TRUE;
  std::u16string wide(static_cast<size_t>(count), u'\0');
  const int made = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, reinterpret_cast<LPCSTR>(payload.GetData()),
                                       count, wide.data(), count);
  if (made <= 0) return FALSE;
  wide.resize(static_cast<size_t>(made));
  text = CVOKString(CString(wide));
  return TRUE;
}
