// The distinguished-name rules: first value, parent, ancestors, unescaping,
// normalising for a path, the container names, Exchange names, and the DN
// string's display formats.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/strings/distinguished_name.h"
#include "core/strings/string.h"

namespace {

std::string DnU8(const CString& s) { return s.ToUtf8(); }
CString DnW(const char* utf8) { return CString::FromUtf8(utf8); }

struct DNCase {
  const char* dn;
  const char* first;   // ADDNFirstValue
  const char* parent;  // ADDNParent
};

TEST(DistinguishedNameTest, FirstValueAndParent) {
  const DNCase cases[] = {
      {"CN=John Smith,OU=Sales,DC=corp,DC=com", "John Smith", "OU=Sales,DC=corp,DC=com"},
      {"CN=Users,DC=corp,DC=com", "Users", "DC=corp,DC=com"},
      {"DC=com", "", ""},
      {"", "", ""},
      {"cn=lower,ou=x,dc=y", "lower", "ou=x,dc=y"},
      // An unescaped comma that no marker follows belongs to the value.
      {"CN=Smith, John,OU=Sales,DC=corp", "Smith, John", "OU=Sales,DC=corp"},
      // Escapes are kept; an escaped comma never ends a value.
      {"CN=Smith\\, John,OU=x", "Smith\\, John", "OU=x"},
      {"CN=a\\,CN=b,DC=c", "a\\,CN=b", "DC=c"},
      // A value holding a marker does not start a component.
      {"CN=Pinou=x,OU=y", "Pinou=x", "OU=y"},
      // Components of other types are no boundaries.
      {"CN=x,O=Org,DC=y", "x,O=Org", "DC=y"},
      // A blank after the separating comma.
      {"CN=a, OU=b", "a", "OU=b"},
      {"CN=,OU=b", "", "OU=b"},
  };
  for (const DNCase& c : cases) {
    SCOPED_TRACE(c.dn);
    EXPECT_EQ(DnU8(ADDNFirstValue(DnW(c.dn))), c.first);
    EXPECT_EQ(DnU8(ADDNParent(DnW(c.dn))), c.parent);
  }
}

TEST(DistinguishedNameTest, Ancestors) {
  const CString dn = DnW("CN=a,OU=b,OU=c,DC=d");
  EXPECT_EQ(DnU8(ADDNAncestor(dn, 0)), "");
  EXPECT_EQ(DnU8(ADDNAncestor(dn, -1)), "");
  EXPECT_EQ(DnU8(ADDNAncestor(dn, 1)), "OU=b,OU=c,DC=d");
  EXPECT_EQ(DnU8(ADDNAncestor(dn, 2)), "OU=c,DC=d");
  EXPECT_EQ(DnU8(ADDNAncestor(dn, 3)), "DC=d");
  EXPECT_EQ(DnU8(ADDNAncestor(dn, 5)), "");
}

TEST(DistinguishedNameTest, UnescapingTakesEachEscapeOnce) {
  const std::pair<const char*, const char*> cases[] = {
      {"Smith\\, John", "Smith, John"},
      {"a\\\\b", "a\\b"},
      // An escaped backslash before a special character stays a backslash.
      {"a\\\\/", "a\\/"},
      {"a\\\\\\,b", "a\\,b"},
      {"\\#1 \\+ \\\"q\\\" \\<x\\> \\;", "#1 + \"q\" <x> ;"},
      // Hexadecimal escapes are bytes of UTF-8.
      {"caf\\C3\\A9", "caf\xC3\xA9"},
      {"\\2C", ","},
      {"trailing\\", "trailing\\"},
  };
  for (const auto& [escaped, plain] : cases) {
    SCOPED_TRACE(escaped);
    EXPECT_EQ(DnU8(ADDNUnescapeValue(DnW(escaped))), plain);
  }
  EXPECT_EQ(DnU8(ADDNFirstValueUnescaped(DnW("CN=Smith\\, John,OU=x,DC=y"))), "Smith, John");
}

TEST(DistinguishedNameTest, NormalisingForAPath) {
  const std::pair<const char*, const char*> cases[] = {
      {"CN=Smith, John,OU=Sales,DC=corp,DC=com", "CN=Smith\\, John,OU=Sales,DC=corp,DC=com"},
      {"CN=Smith\\, John,OU=Sales,DC=corp,DC=com", "CN=Smith\\, John,OU=Sales,DC=corp,DC=com"},
      {"cn=a,ou=b,dc=c", "CN=a,OU=b,DC=c"},
      {"CN=a/b,DC=c", "CN=a\\/b,DC=c"},
      {"CN=a=b,DC=c", "CN=a\\=b,DC=c"},
      {"CN=x,O=Org", "CN=x\\,O\\=Org"},
      // A value holding a marker keeps its letters and stays one value.
      {"CN=Tcn=x,OU=y", "CN=Tcn\\=x,OU=y"},
      // An escaped comma before a marker stays escaped: no new component.
      {"CN=a\\,CN=b,DC=c", "CN=a\\,CN\\=b,DC=c"},
      {"CN=caf\\C3\\A9,DC=c", "CN=caf\xC3\xA9,DC=c"},
      {"CN=\\#1 + 2;3,DC=c", "CN=\\#1 \\+ 2\\;3,DC=c"},
      {"CN=\\ lead,DC=c", "CN=\\ lead,DC=c"},
      // Left as they are.
      {"<GUID=0011>", "<GUID=0011>"},
      {"/o=Org/ou=Site/cn=x", "/o=Org/ou=Site/cn=x"},
      {"RootDSE", "RootDSE"},
      {"O=Org,C=de", "O=Org,C=de"},
  };
  for (const auto& [input, expected] : cases) {
    SCOPED_TRACE(input);
    CString dn = DnW(input);
    ADDNNormaliseForPath(dn);
    EXPECT_EQ(DnU8(dn), expected);
    // Normalising is idempotent.
    CString again = dn;
    ADDNNormaliseForPath(again);
    EXPECT_EQ(DnU8(again), expected);
  }
}

TEST(DistinguishedNameTest, EscapingOneValue) {
  const std::pair<const char*, const char*> cases[] = {
      {"Smith, John", "Smith\\, John"},
      {"a+b=c", "a\\+b\\=c"},
      {"#1", "\\#1"},
      {" lead and trail ", "\\ lead and trail\\ "},
      {"x\\y", "x\\\\y"},
      {"<\"q\";>", "\\<\\\"q\\\"\\;\\>"},
      {"in#side", "in#side"},
      {"", ""},
  };
  for (const auto& [plain, escaped] : cases) {
    SCOPED_TRACE(plain);
    EXPECT_EQ(DnU8(ADDNEscapeValue(DnW(plain))), escaped);
    EXPECT_EQ(DnU8(ADDNUnescapeValue(ADDNEscapeValue(DnW(plain)))), plain);
  }
}

// A NUL, and a tab, carriage return or line feed at either end of a value,
// are written as hexadecimal escapes, in a path as in one escaped value: a
// reader of DNs would end the text at a bare NUL and drop the others.
TEST(DistinguishedNameTest, ControlCharactersThatAReaderWouldLoseAreEscaped) {
  const std::pair<std::u16string, std::u16string> values[] = {
      {std::u16string(u"a\0b", 3), u"a\\00b"},
      {u"\ttab\r", u"\\09tab\\0D"},
      {u"\nx", u"\\0Ax"},
      {u"x\n", u"x\\0A"},
      {u"in\tside", u"in\tside"},
      {u"\t", u"\\09"},
      {u"\\09", u"\\\\09"},
  };
  for (const auto& [plain, escaped] : values) {
    SCOPED_TRACE(CString(escaped).ToUtf8());
    EXPECT_EQ(ADDNEscapeValue(CString(plain)), CString(escaped));
    EXPECT_EQ(ADDNUnescapeValue(ADDNEscapeValue(CString(plain))), CString(plain));
  }
  const std::pair<std::u16string, std::u16string> paths[] = {
      {u"CN=a\\00b,DC=c", u"CN=a\\00b,DC=c"},
      {u"CN=\\09tab\\0A,DC=c", u"CN=\\09tab\\0A,DC=c"},
      {u"CN=in\\09side,DC=c", u"CN=in\tside,DC=c"},
      {u"CN=\\ x\\0D,DC=c", u"CN=\\ x\\0D,DC=c"},
  };
  for (const auto& [input, expected] : paths) {
    SCOPED_TRACE(CString(input).ToUtf8());
    CString dn(input);
    ADDNNormaliseForPath(dn);
    EXPECT_EQ(dn, CString(expected));
    EXPECT_EQ(dn.view().find(u'\0'), std::u16string_view::npos);
    CString again = dn;
    ADDNNormaliseForPath(again);
    EXPECT_EQ(again, dn);
  }
}

TEST(DistinguishedNameTest, ContainerNamesTopDown) {
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"CN=John,OU=Sales,OU=Corp,DC=corp,DC=com", {"Corp", "Sales", "John"}},
      {"CN=John,DC=corp,DC=com", {"John"}},
      {"CN=John,CN=Users,DC=corp", {"Users", "John"}},
      {"cn=Tou=x,ou=y,dc=z", {"y", "Tou=x"}},
      {"DC=corp,DC=com", {}},
      {"", {}},
  };
  for (const auto& [dn, expected] : cases) {
    SCOPED_TRACE(dn);
    std::vector<std::string> names;
    for (const CString& name : ADDNContainerNames(DnW(dn))) names.push_back(DnU8(name));
    EXPECT_EQ(names, expected);
  }
}

TEST(DistinguishedNameTest, ExchangeNames) {
  EXPECT_EQ(DnU8(ADLegacyDNAlias(DnW("/o=Org/ou=First Administrative Group/cn=Recipients/cn=jsmith"))), "jsmith");
  EXPECT_EQ(DnU8(ADLegacyDNAlias(DnW("/o=Org/ou=x/CN=Recipients/CN=Upper"))), "Upper");
  EXPECT_EQ(DnU8(ADLegacyDNAlias(DnW("/o=Org"))), "");

  CString server;
  EXPECT_TRUE(ADStoreDNServerName(
      DnW("CN=Mailbox Store (SRV1),CN=First Storage Group,CN=InformationStore,CN=SRV1,CN=Servers,CN=First "
          "Administrative Group,CN=Administrative Groups,CN=Org,CN=Microsoft Exchange,CN=Services,CN=Configuration,"
          "DC=corp"),
      server));
  EXPECT_EQ(DnU8(server), "SRV1");
  EXPECT_TRUE(ADStoreDNServerName(CString(), server));
  EXPECT_EQ(DnU8(server), "");
  EXPECT_FALSE(ADStoreDNServerName(DnW("CN=Store,CN=SRV1,DC=corp"), server));
  EXPECT_FALSE(ADStoreDNServerName(DnW("CN=Servers,DC=corp"), server));
}

struct DnFormatCase {
  const char* dn;
  const char* format;
  BOOL result;
  const char* shown;  // the output afterwards (it starts as "untouched")
};

TEST(DistinguishedNameTest, DisplayFormatsOfTheDNString) {
  const DnFormatCase cases[] = {
      {"CN=Users,DC=corp,DC=com", "CN", TRUE, "Users"},
      {"CN=Users,DC=corp,DC=com", "cn", TRUE, "Users"},
      {"DC=com", "CN", FALSE, ""},
      {"CN=John,OU=Sales,DC=corp", "ParentDN", TRUE, "OU=Sales,DC=corp"},
      {"DC=com", "ParentDN", FALSE, "untouched"},
      {"CN=John,OU=Sales,DC=corp", "ParentCN", TRUE, "Sales"},
      {"CN=John,OU=Sales,DC=corp", "parentcn", TRUE, "Sales"},
      {"DC=com", "ParentCN", FALSE, "untouched"},
      {"CN=John,OU=Sales", "", TRUE, "CN=John,OU=Sales"},
  };
  for (const DnFormatCase& c : cases) {
    SCOPED_TRACE(std::string(c.dn) + " " + c.format);
    const CVOKStringADDN dn(DnW(c.dn));
    CVOKString out(u"untouched");
    EXPECT_EQ(dn.GetDisplayText(out, DnW(c.format)), c.result);
    EXPECT_EQ(DnU8(out.GetCString()), c.shown);
  }
}

}  // namespace
