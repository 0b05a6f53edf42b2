// The directory library's readers of outside text over any bytes: paths
// (with GUID and SID forms), distinguished names and filter texts. A path
// that reads gives a DN that formats, and the usual form reads back to the
// same normalised name.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/adsi/adsi_internal.h"

namespace {

std::u16string AdsiFuzzText(const uint8_t* data, size_t size) {
  std::u16string text(size / 2, u'\0');
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace platform::adsi;
  const std::u16string text = AdsiFuzzText(data, size);
  ParsedPath parsed;
  if (ParsePath(u"LDAP://" + text, parsed) == S_OK && parsed.kind == PathKind::kDn && !parsed.dn.empty()) {
    std::u16string usual;
    if (!FormatDn(parsed.dn, usual)) std::abort();
    std::string first, second;
    if (!NormaliseDn(parsed.dn, first) || !NormaliseDn(ToUtf8(usual), second) || first != second) std::abort();
    FirstComponentValue(parsed.dn);
    CanonicalName(parsed.dn);
    std::u16string head, parent;
    SplitFirstComponent(usual, head, parent);
    ParsedPath again;
    if (ParsePath(PathOfDn(usual), again) != S_OK) std::abort();
  }
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::u16string ignored;
  FormatDn(bytes, ignored);
  const std::string escaped = EscapeFilterValue(bytes);
  if (escaped.find_first_of("()*") != std::string::npos) std::abort();
  WidenCategoryTerms(bytes, "CN=Schema,CN=Configuration,DC=example,DC=test");
  std::string sid;
  if (SidFromText(text, sid) && !ValidSidBytes(sid)) std::abort();
  return 0;
}
