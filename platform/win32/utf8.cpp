// UTF-16 to UTF-8 where text leaves for the operating system or a library, and
// back where it comes in. An unpaired surrogate has no UTF-8 form: the strict
// mode refuses it, the lenient one writes U+FFFD in its place.
#include "platform/win32/utf8.h"

namespace platform {

// Replaces out. After a strict failure out holds the text converted before the unpaired surrogate.
bool EncodeUtf8(std::u16string_view text, std::string& out, bool strict) {
  out.clear();
  return AppendUtf8(text, out, strict);
}

// Must count exactly what AppendUtf8 writes, because that function sizes its buffer from this
// result and stores without bounds checks.
size_t Utf8Length(std::u16string_view text) {
  size_t length = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t ch = text[i];
    if (ch < 0x80) {
      length += 1;
    } else if (ch < 0x800) {
      length += 2;
    } else if (ch >= 0xD800 && ch <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      length += 4;
      // The low half of the pair is already counted in the 4 bytes.
      ++i;
    } else {
      length += 3;  // also U+FFFD for an unpaired surrogate
    }
  }
  return length;
}

bool AppendUtf8(std::u16string_view text, std::string& out, bool strict) {
  // Sized once, then written in place: tables of separators outside ASCII
  // grow the text by half again.
  const size_t start = out.size();
  out.resize(start + Utf8Length(text));
  // Taken after the resize, which may move the buffer; out must not change size while p is in use.
  char* p = out.data() + start;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    if (cp < 0x80) {
      *p++ = static_cast<char>(cp);
      continue;
    }
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // Each half carries 10 bits above 0x10000: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
      // 0x1F600.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      if (strict) {
        // Cuts off the unwritten tail; what out held before and the text converted so far remain.
        out.resize(static_cast<size_t>(p - out.data()));
        return false;
      }
      cp = 0xFFFD;
    }
    if (cp < 0x800) {
      *p++ = static_cast<char>(0xC0 | (cp >> 6));
      *p++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      *p++ = static_cast<char>(0xE0 | (cp >> 12));
      *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      *p++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      *p++ = static_cast<char>(0xF0 | (cp >> 18));
      *p++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      *p++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return true;
}

std::u16string DecodeUtf8(std::string_view text) {
  std::u16string out;
  // Enough for any input: a sequence of up to 3 bytes gives one unit and 4 bytes give two.
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char b0 = static_cast<unsigned char>(text[i]);
    char32_t cp = 0xFFFD;
    size_t len = 1;
    size_t need = 0;
    // The smallest code point this length may encode; it refuses overlong forms such as C0 80.
    char32_t min = 0;
    if (b0 < 0x80) {
      cp = b0;
    } else if ((b0 & 0xE0) == 0xC0) {
      need = 1, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
      need = 2, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
      need = 3, cp = b0 & 0x07, min = 0x10000;
    }
    if (need > 0) {
      // i + need is the index of the last byte, so a sequence cut off by the end of the text
      // fails.
      bool ok = i + need < text.size();
      for (size_t k = 1; ok && k <= need; ++k) {
        const unsigned char b = static_cast<unsigned char>(text[i + k]);
        ok = (b & 0xC0) == 0x80;
        cp = (cp << 6) | (b & 0x3F);
      }
      if (ok && cp >= min && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF)) {
        len = need + 1;
      } else {
        cp = 0xFFFD;
        // Only the lead byte is skipped, so decoding resumes at the next byte: E2 82 41 gives
        // U+FFFD twice, then "A".
        len = 1;
      }
    } else if (b0 >= 0x80) {
      cp = 0xFFFD;
    }
    if (cp >= 0x10000) {
      // Splits the 20 bits left after the subtraction: 0x1F600 becomes 0xF600, giving D83D and
      // DE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += len;
  }
  return out;
}

}  // namespace platform
