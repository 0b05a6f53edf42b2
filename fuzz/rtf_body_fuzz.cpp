// Any bytes as an RTF body: reading out the HTML or text it carries stops
// cleanly; any UTF-16 text encapsulated as HTML or as text comes back out
// exactly, with its kind, and the RTF made renders.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_text.h"
#include "platform/mapi/mime/rtf_body.h"
#include "platform/richedit/rtf_text.h"

namespace {

void CheckRoundTrip(const std::string& rtf, platform::RtfBodyKind expected, const std::u16string& body) {
  platform::RtfBodyKind kind = platform::RtfBodyKind::kRtf;
  std::u16string back;
  if (!platform::DecapsulateRtf(rtf, kind, back) || kind != expected) FuzzFail("the kind is lost", "DecapsulateRtf");
  if (back != body) FuzzFail("the body comes back otherwise", "DecapsulateRtf");
  if (platform::RtfToVisibleText(rtf).status != platform::RtfTextStatus::kOk) {
    FuzzFail("the encapsulating RTF does not render", "RtfToVisibleText");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  platform::RtfBodyKind kind = platform::RtfBodyKind::kHtml;
  std::u16string body;
  if (!platform::DecapsulateRtf(bytes, kind, body) && (kind != platform::RtfBodyKind::kRtf || !body.empty())) {
    FuzzFail("a genuine RTF answers a body", "DecapsulateRtf");
  }
  const std::u16string text = FuzzUtf16(data, size);
  CheckRoundTrip(platform::EncapsulateHtmlInRtf(text), platform::RtfBodyKind::kHtml, text);
  CheckRoundTrip(platform::EncapsulateTextInRtf(text), platform::RtfBodyKind::kText, text);
  return 0;
}
