// UTF-16 to UTF-8, where text leaves for the operating system or a library.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Writes the UTF-8 form of the text into out (replacing what it held). An
// unpaired surrogate has no UTF-8 form: with strict the call answers false
// (out then holds what was converted before it), otherwise it becomes
// U+FFFD and the call answers true.
bool EncodeUtf8(std::u16string_view text, std::string& out, bool strict);

}  // namespace platform
