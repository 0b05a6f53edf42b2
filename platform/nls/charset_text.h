// Text in a character set named as mail and the web name it ("ISO-2022-JP",
// "koi8-r", "windows-1252"): the C library's conversion, the one the message
// reader decodes mail text with, so that a text the reader reads whole is
// never called damaged.
#pragma once

#include <string>
#include <string_view>

enum class CharsetTextStatus {
  kDecoded,         // every byte was text of the charset
  kUnknownCharset,  // no converter knows the name
  kInvalidBytes,    // some bytes are no text of the charset
};

// Converts the bytes to UTF-16. With kInvalidBytes, `text` holds the
// conversion with each bad sequence replaced by U+FFFD; with
// kUnknownCharset it is empty.
CharsetTextStatus DecodeCharsetText(std::string_view charset, std::string_view bytes, std::u16string& text);
