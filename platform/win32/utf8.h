// UTF-16 to UTF-8, where text leaves for the operating system or a library,
// and back where it comes in.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Writes the UTF-8 form of the text into out (replacing what it held). An
// unpaired surrogate has no UTF-8 form: with strict the call answers false
// (out then holds what was converted before it), otherwise it becomes
// U+FFFD and the call answers true.
bool EncodeUtf8(std::u16string_view text, std::string& out, bool strict);
// As EncodeUtf8, appending to what out holds.
bool AppendUtf8(std::u16string_view text, std::string& out, bool strict);
// The length in bytes of the UTF-8 form of the text (an unpaired surrogate
// counted as U+FFFD).
size_t Utf8Length(std::u16string_view text);

// The UTF-16 form of UTF-8 text (file names from the operating system); each
// byte that does not start a valid sequence becomes U+FFFD.
std::u16string DecodeUtf8(std::string_view text);

}  // namespace platform
