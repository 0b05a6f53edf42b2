// Any bytes as an RTF document: the token reader always moves on and stops at
// the end, and the rendered text is bounded by the input, holds no zero
// character, and is empty unless the bytes start as RTF. The bytes are also
// rendered after an RTF header, so every input reaches the renderer's body.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_text.h"
#include "platform/richedit/rtf_reader.h"
#include "platform/richedit/rtf_text.h"

namespace {

void CheckTokens(std::string_view rtf) {
  platform::RtfReader reader(rtf);
  size_t last = 0;
  for (platform::RtfToken token = reader.Next();; token = reader.Next()) {
    if (reader.Position() > rtf.size()) FuzzFail("the reader is past the input", "RtfReader");
    if (token.kind == platform::RtfTokenKind::kEnd) {
      if (reader.Position() != rtf.size()) FuzzFail("the reader ends before the input does", "RtfReader");
      break;
    }
    if (reader.Position() <= last && last != 0) FuzzFail("a token takes no input", "RtfReader");
    last = reader.Position();
  }
}

void CheckText(std::string_view rtf) {
  const platform::RtfTextResult result = platform::RtfToVisibleText(rtf);
  if (result.status == platform::RtfTextStatus::kNotRtf) {
    if (platform::IsRtfDocument(rtf) || !result.text.empty()) FuzzFail("RTF refused, or text from non-RTF", "RtfText");
    return;
  }
  if (result.text.size() > 2 * rtf.size()) FuzzFail("the text is longer than twice the input", "RtfText");
  if (result.text.find(u'\0') != std::u16string::npos) FuzzFail("a zero character in the text", "RtfText");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);  // exact bounds for the sanitizer
  CheckTokens(bytes);
  CheckText(bytes);
  CheckText("{\\rtf1\\ansi\\ansicpg932 " + bytes);
  return 0;
}
