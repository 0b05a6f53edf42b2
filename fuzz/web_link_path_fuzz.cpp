// Any bytes (as UTF-8) as the part of a web link after a web folder's
// address: the path it names below the folder either is refused or has
// only real steps (none empty, ".", ".." or holding a separator, a ":" or a
// control character), so it never leaves the folder; and that path, written
// again as a link with every byte escaped, reads back the same.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/strings/string.h"
#include "fuzz_text.h"
#include "mapiactions/bodies/hyperlink_lists.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::u16string rest = CString::FromUtf8(bytes).GetString();
  std::u16string path;
  if (!VOKWebLinkRestToPath(rest, path)) return 0;
  if (path.empty()) FuzzFail("an empty path", "VOKWebLinkRestToPath");
  size_t start = 0;
  for (;;) {
    const size_t end = path.find(u'\\', start);
    const std::u16string step = path.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
    if (step.empty() || step == u"." || step == u"..") FuzzFail("a step that is no name", "VOKWebLinkRestToPath");
    for (const char16_t c : step) {
      if (c < 0x20 || c == 0x7f || c == u'/' || c == u':') FuzzFail("a step with a separator", "VOKWebLinkRestToPath");
    }
    if (end == std::u16string::npos) break;
    start = end + 1;
  }
  // Written again, each byte escaped, steps joined by "/".
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string written;
  for (const char c : CString(path.c_str()).ToUtf8()) {
    if (c == '\\') {
      written.push_back('/');
      continue;
    }
    written.push_back('%');
    written.push_back(kHex[static_cast<unsigned char>(c) >> 4]);
    written.push_back(kHex[static_cast<unsigned char>(c) & 15]);
  }
  std::u16string again;
  if (!VOKWebLinkRestToPath(CString::FromUtf8(written).GetString(), again) || again != path) {
    FuzzFail("a path that does not read back", "VOKWebLinkRestToPath");
  }
  return 0;
}
