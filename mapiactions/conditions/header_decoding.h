// Whether the fields of a message's raw header block can be decoded whole:
// the check behind the words conditions' report of a header that was read
// only in part.
#pragma once

#include <string_view>

// TRUE when the named field (the name without the colon, ASCII case
// ignored; every occurrence, continuation lines joined) holds text that
// cannot be decoded whole, as the message reader's decoding of header text
// finds it (platform::DecodeHeaderText): bytes that were no text where the
// block was read (U+FFFD), a NUL, or an encoded word ("=?charset?B?...?=",
// "=?charset?Q?...?=") whose charset no converter knows, whose encoding is
// malformed, or whose bytes are no text of its charset.
bool VOKMailHeaderFieldIsDamaged(std::u16string_view headers, std::u16string_view field);
