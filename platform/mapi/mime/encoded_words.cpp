// Header texts with encoded words ("=?charset?B?text?=" or
// "=?charset?Q?...?="): the one decoding pass of mail header text, giving both
// the text the message reader shows and whether it was damaged (an unknown
// charset, bytes that are no text of it), so callers can report a header read
// only in part.
#include "platform/mapi/mime/encoded_words.h"

#include <gmime/gmime.h>

#include <algorithm>

#include "platform/mapi/mime/gmime_support.h"
#include "platform/win32/ascii.h"
#include "platform/win32/hex.h"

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

// Bytes in a charset converted to UTF-8 whole, under the name as written or
// else GMime's name for it; false when no converter knows the name or some
// bytes are no text of the charset.
bool ConvertWhole(const std::string& bytes, const std::string& charset, std::string& out) {
  for (const char* name : {charset.c_str(), g_mime_charset_iconv_name(charset.c_str())}) {
    if (name == nullptr) continue;
    GError* error = nullptr;
    gsize written = 0;
    gchar* converted =
        g_convert(bytes.data(), static_cast<gssize>(bytes.size()), "UTF-8", name, nullptr, &written, &error);
    // Bad or cut-short bytes; anything else is a converter that would not
    // open (GLib tells an unknown name as either error).
    const bool badBytes =
        error != nullptr && (g_error_matches(error, G_CONVERT_ERROR, G_CONVERT_ERROR_ILLEGAL_SEQUENCE) ||
                             g_error_matches(error, G_CONVERT_ERROR, G_CONVERT_ERROR_PARTIAL_INPUT));
    if (error != nullptr) g_error_free(error);
    if (converted != nullptr) {
      out.append(converted, written);
      g_free(converted);
      return true;
    }
    if (badBytes) return false;
  }
  return false;
}

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Appends text GMime decoded. GMime passes through 8-bit bytes no charset
// read (a lead byte past U+10FFFF); those become replacement characters and
// count as damage, so the text handed on is always UTF-8.
void AppendGText(char* decoded, std::string& out, bool& damaged) {
  const std::string text = mime_model::TakeGText(decoded);
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
    out += text;
    return;
  }
  damaged = true;
  out += mime_model::TakeGText(g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())));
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

DecodedHeaderText DecodeHeaderText(std::string_view raw) {
  mime_model::EnsureGMime();
  std::string text;
  for (const char c : raw) {
    if (c != '\r' && c != '\n') text += c;
  }
  DecodedHeaderText result;
  // A NUL is never header text (and ends the text GMime reads).
  if (text.find('\0') != std::string::npos) result.damaged = true;
  std::string& out = result.text;
  std::string run;         // the bytes of the words read in a row
  std::string runCharset;  // their charset
  std::string runWritten;  // the words as written, for GMime when no converter reads them
  std::string gap;         // the text since the last word
  const auto flushRun = [&] {
    if (runWritten.empty()) return;
    const bool ascii = EqualsNoCaseAsciiBytes(runCharset, "us-ascii");
    const bool utf8 = ascii || EqualsNoCaseAsciiBytes(runCharset, "utf-8");
    if (utf8 && g_utf8_validate(run.data(), static_cast<gssize>(run.size()), nullptr)) {
      out += run;
      // 8-bit bytes under US-ASCII: read as UTF-8, but no text of the charset.
      if (ascii && !IsAscii(run)) result.damaged = true;
    } else if (utf8 || !ConvertWhole(run, runCharset, out)) {
      result.damaged = true;
      AppendGText(g_mime_utils_header_decode_text(nullptr, runWritten.c_str()), out, result.damaged);
    }
    run.clear();
    runCharset.clear();
    runWritten.clear();
  };
  const auto flushGap = [&] {
    if (IsAscii(gap)) {
      out += gap;
    } else {
      if (!g_utf8_validate(gap.data(), static_cast<gssize>(gap.size()), nullptr) ||
          gap.find("\xEF\xBF\xBD") != std::string::npos) {
        result.damaged = true;
      }
      AppendGText(g_mime_utils_header_decode_text(nullptr, gap.c_str()), out, result.damaged);
    }
    gap.clear();
  };
  size_t i = 0;
  while (i < text.size()) {
    // =?charset?encoding?text?=
    if (text.compare(i, 2, "=?") == 0) {
      const size_t charsetEnd = text.find('?', i + 2);
      const size_t encodingEnd = charsetEnd == std::string::npos ? std::string::npos : text.find('?', charsetEnd + 1);
      const size_t wordEnd = encodingEnd == std::string::npos ? std::string::npos : text.find("?=", encodingEnd + 1);
      if (wordEnd != std::string::npos && encodingEnd == charsetEnd + 2) {
        const std::string_view all = text;
        const std::string_view body = all.substr(encodingEnd + 1, wordEnd - encodingEnd - 1);
        const std::string_view encoding = all.substr(charsetEnd + 1, 1);
        std::string charset = text.substr(i + 2, charsetEnd - i - 2);
        if (const size_t star = charset.find('*'); star != std::string::npos) charset.resize(star);
        const bool known = encoding == "B" || encoding == "b" || encoding == "Q" || encoding == "q";
        if (body.find_first_of(" \t") == std::string_view::npos && (!known || charset.empty())) {
          // Shaped as a word but none: it stands as written, and is damage.
          result.damaged = true;
        } else if (known && !charset.empty() && body.find_first_of(" \t") == std::string_view::npos) {
          const bool blanksOnly = gap.find_first_not_of(" \t") == std::string::npos;
          if (!runWritten.empty() && blanksOnly) {
            gap.clear();  // blanks between two words go
            if (!EqualsNoCaseAsciiBytes(charset, runCharset)) flushRun();
          } else {
            flushRun();
            flushGap();
          }
          if (runWritten.empty()) runCharset = charset;
          std::string bytes;
          if (!DecodeEncodedWordText(encoding.front(), body, bytes)) result.damaged = true;
          run += bytes;
          runWritten += (runWritten.empty() ? "" : " ") + text.substr(i, wordEnd + 2 - i);
          i = wordEnd + 2;
          continue;
        }
      }
    }
    gap += text[i++];
  }
  flushRun();
  flushGap();
  return result;
}

}  // namespace platform
