// Header texts with encoded words ("=?charset?B?text?=" or
// "=?charset?Q?text?="): the one decoding pass of mail header text, which
// gives both the text the message reader shows and whether it was damaged.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The bytes of an encoded word's text in its encoding ('B' base64 or 'Q',
// either case), and whether the text is well formed: base64 of whole groups
// of four with at most two "=" of padding at the end; Q of printable ASCII
// characters, "_" for a blank and "=" with two hexadecimal digits. The bytes
// are given in either case, as a reader takes them: base64 is padded to whole
// groups and characters outside its alphabet are skipped; a Q "=" without two
// hexadecimal digits and any other character stand as they are. Another
// encoding gives no bytes and false.
bool DecodeEncodedWordText(char encoding, std::string_view text, std::string& bytes);

// A header text as read: its UTF-8, and whether it was damaged.
struct DecodedHeaderText {
  std::string text;
  // True when some of the text could not be read as written: an encoded word
  // whose encoding is unknown or malformed, or whose charset no converter
  // knows; bytes that are no text of their charset; 8-bit text between words
  // that is no UTF-8; a replacement character (U+FFFD) or a NUL already in
  // the text.
  // The text then holds what a reader makes of it.
  bool damaged = false;
};

// Reads a header value as written (folding line ends included): the encoded
// words next to one another (only blanks between, which go) are decoded as
// one run of bytes per charset, so that a character or a base64 group split
// between words reads whole; the text between words stands as it is (8-bit
// text in the charset GMime guesses). Legacy charsets are converted by the C
// library's converter (through GLib), under the name as written, else under
// GMime's name for it; what no converter reads whole is given as GMime reads
// it.
DecodedHeaderText DecodeHeaderText(std::string_view raw);

}  // namespace platform
