// The text of one encoded word of a mail header ("=?charset?B?text?=" or
// "=?charset?Q?text?=") turned into its bytes: the one decoder that both the
// message reader and the check for damaged header fields use.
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

}  // namespace platform
