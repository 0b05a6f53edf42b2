// Distinguished names against libldap's parser: normalising a DN for a path
// and escaping a value keep every attribute value, and the paths of objects.
#include <gtest/gtest.h>
#include <ldap.h>

#include <string>
#include <utility>
#include <vector>

#include "core/strings/distinguished_name.h"
#include "directory/names/ad_names.h"

namespace {

using AttributeValues = std::vector<std::pair<std::string, std::string>>;

// The (type, value) pairs of every RDN as libldap parses the DN; a single
// pair ("<error>", "") when it refuses it.
AttributeValues Parse(const std::string& dn) {
  // Stays null when there is nothing to free, which is why the loop tests the pointer itself
  // before its elements.
  LDAPDN parsed = nullptr;
  if (ldap_str2dn(dn.c_str(), &parsed, LDAP_DN_FORMAT_LDAPV3) != LDAP_SUCCESS) return {{"<error>", ""}};
  AttributeValues out;
  // Both levels are arrays that end in a null pointer: the RDNs, then the pairs within one RDN.
  // The result is flat, so it does not show where one RDN ends.
  for (int i = 0; parsed != nullptr && parsed[i] != nullptr; ++i) {
    for (int j = 0; parsed[i][j] != nullptr; ++j) {
      std::string type(parsed[i][j]->la_attr.bv_val, parsed[i][j]->la_attr.bv_len);
      // Only the type is lowered, since normalising may change its case; values must match
      // exactly.
      for (char& ch : type) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      out.emplace_back(type, std::string(parsed[i][j]->la_value.bv_val, parsed[i][j]->la_value.bv_len));
    }
  }
  // The strings in the result are copies, so the parsed form can go.
  ldap_dnfree(parsed);
  return out;
}

// A DN normalised for a path, with the path's own "\/" escape taken out.
std::string NormalisedForParser(const std::string& dn) {
  CString text = CString::FromUtf8(dn);
  ADDNNormaliseForPath(text);
  std::string out = text.ToUtf8();
  // Erasing the backslash leaves the slash at the same index, and the search goes on from there:
  // "CN=a\/b" becomes "CN=a/b".
  for (size_t at = out.find("\\/"); at != std::string::npos; at = out.find("\\/", at)) out.erase(at, 1);
  return out;
}

TEST(AdNamesTest, NormalisingKeepsEveryValueThatLibldapReads) {
  // Several values contain text that looks like a further RDN, such as "Tou=x" or an escaped comma
  // before "CN=b". Normalising must leave it alone.
  const char* const dns[] = {
      "CN=John Smith,OU=Sales,DC=corp,DC=com",
      "CN=Smith\\, John,OU=Sales,DC=corp,DC=com",
      "cn=a\\+b\\=c,ou=x,dc=y",
      "CN=O'Brien (Sales),OU=Users,DC=example,DC=test",
      "CN=Garc\\C3\\ADa,OU=Users,DC=example,DC=test",
      "CN=\\#hash\\;semi\\<lt\\>gt\\\"q\\\",DC=x",
      "CN=back\\\\slash,DC=x",
      "CN=a/b,OU=c/d,DC=x",
      "CN=Tou=x,OU=y,DC=z",
      "CN=a\\,CN=b,DC=c",
      "CN=\\ lead,DC=x",
  };
  for (const char* dn : dns) {
    SCOPED_TRACE(dn);
    const AttributeValues original = Parse(dn);
    // A DN that libldap refuses would give the same error pair on both sides and pass unnoticed.
    ASSERT_NE(original.front().first, "<error>");
    EXPECT_EQ(Parse(NormalisedForParser(dn)), original);
  }
}

TEST(AdNamesTest, AnEscapedValueIsOneValueForLibldap) {
  const char* const values[] = {"Smith, John", "a+b",         "x,OU=Admins", "#1",         " spaced ",
                                "q\"uote",     "back\\slash", "<tag>",       "semi;colon", "caf\xC3\xA9"};
  for (const char* value : values) {
    SCOPED_TRACE(value);
    const std::string dn = "CN=" + ADDNEscapeValue(CString::FromUtf8(value)).ToUtf8() + ",DC=corp";
    const AttributeValues parsed = Parse(dn);
    // Without escaping, "x,OU=Admins" would add a third pair here.
    ASSERT_EQ(parsed.size(), 2u);
    EXPECT_EQ(parsed[0], (std::pair<std::string, std::string>{"cn", value}));
    // The first value read back is the value itself.
    EXPECT_EQ(ADDNFirstValueUnescaped(CString::FromUtf8(dn)).ToUtf8(), value);
  }
}

TEST(AdNamesTest, PathsOfGUIDsDNsAndSIDs) {
  CVOKGUID guid;
  ASSERT_TRUE(guid.SetFromText(CVOKString(u"{01234567-89ab-cdef-0123-456789abcdef}")));
  EXPECT_EQ(ADPathFromGUID(guid).ToUtf8(), "LDAP://<GUID=01234567-89AB-CDEF-0123-456789ABCDEF>");
  // Only the attribute types become upper case; the values keep theirs.
  EXPECT_EQ(ADPathFromDN(CString(u"cn=a,ou=b,dc=c")).ToUtf8(), "LDAP://CN=a,OU=b,DC=c");
  EXPECT_EQ(ADPathFromDN(CString(u"RootDSE")).ToUtf8(), "LDAP://RootDSE");
  CVOKBinary sid;
  const BYTE bytes[] = {1, 1, 0, 0, 0, 0, 0, 5, 0x12, 0, 0, 0};
  sid.SetData(bytes, sizeof(bytes));
  // Each byte becomes two hex digits in the order it is stored, so the last four give "12000000".
  EXPECT_EQ(ADPathFromSID(sid).ToUtf8(), "LDAP://<SID=010100000000000512000000>");
  // An empty SID gives an empty path, not a prefix with nothing in it.
  EXPECT_EQ(ADPathFromSID(CVOKBinary()).ToUtf8(), "");
  EXPECT_TRUE(ADDNHasPlaceholder(CString(u"CN=<%x%>,DC=y")));
  // Escaped angle brackets are part of the value, so they do not mark a placeholder.
  EXPECT_FALSE(ADDNHasPlaceholder(CString(u"CN=\\<%x%\\>,DC=y")));
}

}  // namespace
