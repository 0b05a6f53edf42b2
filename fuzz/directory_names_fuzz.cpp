// The directory layer's readers of outside text over any bytes: the
// distinguished-name rules (first value, parents, unescaping, normalising for
// a path, container names, Exchange names) and the escaping of values for
// DNs and filters. Normalising is idempotent, an escaped value reads back as
// itself (by this layer's reader and by the directory client's, also through
// the path form), and an escaped filter value holds no filter syntax.
#include <cstdint>
#include <string>

#include "core/strings/distinguished_name.h"
#include "directory/search/search_parms.h"
#include "fuzz_text.h"
#include "platform/adsi/adsi_internal.h"
#include "platform/win32/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const CString text(FuzzUtf16(data, size));
  ADDNFirstValue(text);
  ADDNFirstValueUnescaped(text);
  ADDNAncestor(text, static_cast<int>(size % 5));
  ADDNContainerNames(text);
  ADLegacyDNAlias(text);
  CString server;
  ADStoreDNServerName(text, server);

  CString once = text;
  ADDNNormaliseForPath(once);
  CString twice = once;
  ADDNNormaliseForPath(twice);
  if (once != twice) FuzzFail("normalising twice changes the DN", "ADDNNormaliseForPath");

  if (ADDNUnescapeValue(ADDNEscapeValue(text)) != text) FuzzFail("escaped value reads back changed", "ADDNEscapeValue");
  // One escaped value never adds a component to a DN.
  const CString dn = CString(u"CN=") + ADDNEscapeValue(text) + CString(u",DC=x");
  if (ADDNParent(dn) != CString(u"DC=x")) FuzzFail("escaped value split the DN", "ADDNEscapeValue");
  // The directory's own reader of DNs gives the value back exactly, from the
  // escaped value and from the DN made fit for a path.
  std::string utf8;
  if (platform::EncodeUtf8(text.view(), utf8, true)) {
    if (platform::adsi::FirstComponentValue(platform::adsi::ToUtf8(dn.view())) != text.view()) {
      FuzzFail("the directory reads another value", "ADDNEscapeValue");
    }
    CString forPath = dn;
    ADDNNormaliseForPath(forPath);
    platform::adsi::ParsedPath parsed;
    if (platform::adsi::ParsePath(u"LDAP://" + std::u16string(forPath.view()), parsed) != S_OK ||
        platform::adsi::FirstComponentValue(parsed.dn) != text.view()) {
      FuzzFail("the path names another value", "ADDNNormaliseForPath");
    }
  }

  const CString filter = ADFilterEscapeValue(text);
  for (const char16_t ch : filter.view()) {
    if (ch == u'(' || ch == u')' || ch == u'*' || ch == u'\0')
      FuzzFail("filter syntax left in a value", "ADFilterEscapeValue");
  }
  return 0;
}
