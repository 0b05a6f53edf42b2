#include "platform/mapi/mime/encoded_words.h"
#include "platform/win32/hex.h"

#include <glib.h>

namespace platform {
namespace {

int HexValue(char ch) { return HexDigitValue(static_cast<unsigned char>(ch)); }

int Base64Value(char ch) {
  if (ch >= 'A' && ch <= 'Z') return ch - 'A';
  if (ch >= 'a' && ch <= 'z') return ch - 'a' + 26;
  if (ch >= '0' && ch <= '9') return ch - '0' + 52;
  if (ch == '+') return 62;
  if (ch == '/') return 63;
  return -1;
}

bool IsWellFormedBase64(std::string_view text) {
  size_t padding = 0;
  while (!text.empty() && text.back() == '=' && padding < 2) {
    text.remove_suffix(1);
    ++padding;
  }
  if ((text.size() + padding) % 4 != 0) return false;
  for (const char ch : text) {
    if (Base64Value(ch) < 0) return false;
  }
  return true;
}

}  // namespace

bool DecodeEncodedWordText(char encoding, std::string_view text, std::string& bytes) {
  bytes.clear();
  if (encoding == 'B' || encoding == 'b') {
    std::string padded(text);
    while (padded.size() % 4 != 0) padded += '=';
    gsize length = 0;
    guchar* decoded = g_base64_decode(padded.c_str(), &length);
    if (decoded != nullptr) bytes.assign(reinterpret_cast<const char*>(decoded), length);
    g_free(decoded);
    return IsWellFormedBase64(text);
  }
  if (encoding != 'Q' && encoding != 'q') return false;
  bool wellFormed = true;
  for (size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    if (ch == '_') {
      bytes += ' ';
    } else if (ch == '=' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      bytes += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      if (ch == '=' || static_cast<unsigned char>(ch) <= 0x20 || static_cast<unsigned char>(ch) >= 0x7F) {
        wellFormed = false;
      }
      bytes += ch;
    }
  }
  return wellFormed;
}

}  // namespace platform
