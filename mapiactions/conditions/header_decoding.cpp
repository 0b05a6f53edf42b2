#include "mapiactions/conditions/header_decoding.h"

#include <string>

#include "platform/mapi/mime/encoded_words.h"
#include "platform/nls/charset_text.h"
#include "platform/win32/ascii.h"

namespace {

// The value of every occurrence of the field, continuation lines joined.
std::u16string FieldValues(std::u16string_view headers, std::u16string_view field) {
  std::u16string values;
  size_t line = 0;
  bool inField = false;
  while (line < headers.size()) {
    size_t end = headers.find(u'\n', line);
    if (end == std::u16string_view::npos) end = headers.size();
    std::u16string_view text = headers.substr(line, end - line);
    if (!text.empty() && text.back() == u'\r') text.remove_suffix(1);
    if (text.empty()) break;  // the end of the header block
    if (text.front() == u' ' || text.front() == u'\t') {
      if (inField) values.append(text);
    } else {
      const size_t colon = text.find(u':');
      inField = colon != std::u16string_view::npos && platform::EqualsNoCaseAscii(text.substr(0, colon), field);
      if (inField) {
        values.push_back(u' ');
        values.append(text.substr(colon + 1));
      }
    }
    line = end + 1;
  }
  return values;
}

// The charset and bytes of an encoded word (the text between "=?" and
// "?="); FALSE when it is malformed.
bool WordBytes(std::u16string_view word, std::string& name, std::string& bytes) {
  const size_t first = word.find(u'?');
  if (first == std::u16string_view::npos || first == 0 || word.size() < first + 3 || word[first + 2] != u'?') {
    return false;
  }
  std::u16string_view charset = word.substr(0, first);
  // A language after "*" (RFC 2231) is no part of the charset.
  if (const size_t star = charset.find(u'*'); star != std::u16string_view::npos) charset = charset.substr(0, star);
  name.clear();
  for (const char16_t ch : charset) {
    if (ch <= 0x20 || ch >= 0x7F) return false;
    name.push_back(static_cast<char>(ch));
  }
  // Characters outside ASCII are never part of a well-formed word: they go
  // to the decoder as a byte that no encoding admits.
  const auto narrow = [](char16_t ch) { return ch < 0x80 ? static_cast<char>(ch) : '\x80'; };
  std::string encoded;
  for (const char16_t ch : word.substr(first + 3)) encoded.push_back(narrow(ch));
  return platform::DecodeEncodedWordText(narrow(word[first + 1]), encoded, bytes);
}

}  // namespace

bool VOKMailHeaderFieldIsDamaged(std::u16string_view headers, std::u16string_view field) {
  const std::u16string values = FieldValues(headers, field);
  const std::u16string_view text(values);
  if (text.find(u'\xFFFD') != std::u16string_view::npos) return true;
  // Encoded words next to one another (only blanks between) in one charset
  // decode as one run of bytes, as readers join them: a character may be
  // split between two words.
  std::string runCharset;
  std::string runBytes;
  size_t runEnd = std::u16string_view::npos;
  const auto runDecodes = [&] {
    std::u16string decoded;
    return runCharset.empty() || DecodeCharsetText(runCharset, runBytes, decoded) == CharsetTextStatus::kDecoded;
  };
  for (size_t open = text.find(u"=?"); open != std::u16string_view::npos; open = text.find(u"=?", open + 2)) {
    // =? charset ? encoding ? text ?= , without blanks.
    const size_t mark = text.find(u'?', open + 2);
    if (mark == std::u16string_view::npos) break;
    if (mark + 2 >= text.size() || text[mark + 2] != u'?') continue;
    const size_t close = text.find(u"?=", mark + 3);
    if (close == std::u16string_view::npos) break;
    const std::u16string_view word = text.substr(open + 2, close - open - 2);
    if (word.find_first_of(u" \t") != std::u16string_view::npos) continue;
    std::string name;
    std::string bytes;
    if (!WordBytes(word, name, bytes)) return true;
    const bool adjacent = runEnd != std::u16string_view::npos &&
                          text.substr(runEnd, open - runEnd).find_first_not_of(u" \t") == std::u16string_view::npos;
    if (!adjacent || !platform::EqualsNoCaseAscii(std::u16string(name.begin(), name.end()),
                                                  std::u16string(runCharset.begin(), runCharset.end()))) {
      if (!runDecodes()) return true;
      runCharset = name;
      runBytes.clear();
    }
    runBytes += bytes;
    runEnd = close + 2;
    open = close;
  }
  if (!runDecodes()) return true;
  return false;
}
