// Text in a character set named as mail and the web name it ("ISO-2022-JP",
// "koi8-r", "windows-1252"): the conversion the mail client's language
// library makes for a charset that has no code page of its own.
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
