// The web link of a file in the single share, from a stored path whose rest
// below the share's folder comes from mail: the link is empty or made of the
// address and "/"-separated parts that hold only unreserved characters and
// "%XX" escapes, no part is empty, "." or "..", and decoding the parts gives
// back exactly the path below the folder. The same for the name a stored
// attachment gets (made safe as the store makes it).
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_text.h"
#include "mapiactions/attachments/attachment_save.h"
#include "product/singleshare/single_share_links.h"

namespace {

const CString kFolder(u"Z:\\srv\\www\\SingleShare\\");
const std::string kAddress = "http://127.0.0.1:8080/SingleShare";

int Hex(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

void Check(const std::u16string& rest) {
  const std::string link =
      VOKSingleShareWebLink(kFolder, CString::FromUtf8(kAddress), CString(std::u16string(kFolder.view()) + rest))
          .ToUtf8();
  if (link.empty()) return;
  if (link.compare(0, kAddress.size(), kAddress) != 0) FuzzFail("the link leaves the address", "single-share link");
  std::string decoded;
  std::string part;
  const auto endPart = [&] {
    if (part.empty() || part == "." || part == "..") FuzzFail("an empty or dot part", "single-share link");
    part.clear();
  };
  for (size_t i = kAddress.size(); i < link.size(); ++i) {
    const char ch = link[i];
    if (ch == '/') {
      if (i != kAddress.size()) endPart();
      decoded += '/';
      continue;
    }
    if (ch == '%') {
      const int high = i + 2 < link.size() ? Hex(link[i + 1]) : -1;
      const int low = i + 2 < link.size() ? Hex(link[i + 2]) : -1;
      if (high < 0 || low < 0) FuzzFail("a broken escape", "single-share link");
      decoded += static_cast<char>(high * 16 + low);
      part += static_cast<char>(high * 16 + low);
      i += 2;
      continue;
    }
    const bool unreserved = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') ||
                            ch == '-' || ch == '.' || ch == '_' || ch == '~';
    if (!unreserved) FuzzFail("a character left unescaped", "single-share link");
    decoded += ch;
    part += ch;
  }
  endPart();
  std::u16string slashed = rest;
  for (char16_t& ch : slashed) ch = ch == u'\\' ? u'/' : ch;
  std::string named(1, '/');
  named += CString(slashed).ToUtf8();
  if (decoded != named) FuzzFail("the link names another file", "single-share link");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::u16string input = FuzzUtf16(data, size);
  Check(input);
  const std::u16string name(VOKAttachmentFileNameMakeSafe(CString(input)).view());
  if (!name.empty()) Check(u"pdf\\12345678\\" + name);
  return 0;
}
