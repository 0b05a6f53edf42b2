// Whether the fields of a message's raw header block can be decoded whole:
// every occurrence of a field, continuation lines joined, checked for encoded
// words in charsets that cannot be read and bytes that are no text. This is the
// check behind the words conditions' report of a header read only in part; it
// never changes the header.
#include "mapiactions/conditions/header_decoding.h"

#include <string>

#include "platform/mapi/mime/encoded_words.h"
#include "platform/win32/ascii.h"
#include "platform/win32/utf8.h"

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

}  // namespace

bool VOKMailHeaderFieldIsDamaged(std::u16string_view headers, std::u16string_view field) {
  // The field's text goes through the message reader's own decoding pass,
  // which says whether it read the text whole.
  std::string utf8;
  platform::EncodeUtf8(FieldValues(headers, field), utf8, false);
  return platform::DecodeHeaderText(utf8).damaged;
}
