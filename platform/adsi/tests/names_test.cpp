// Paths, names, filter texts, security descriptor bytes and the entry points
// that need no server.
#include <gtest/gtest.h>

#include "platform/adsi/adsi_internal.h"
#include "platform/com/create.h"
#include "platform/loader/loader.h"
#include "platform/win32/handles.h"

namespace {

using platform::adsi::ParsedPath;
using platform::adsi::PathKind;

// Checks the directory helpers that turn paths, names, filters and security descriptors from one
// form into another, mostly by running tables of inputs against expected results. Hex turns binary
// GUIDs and SIDs into upper-case digits, high half of the byte first, so that the path table can
// state them as text. The descriptor test builds a structure, writes it to bytes, parses these and
// writes them again, then damages the bytes to see them refused. The last test registers the
// module, finds its exports through the loader and then calls several entry points directly.
std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  // The loop variable is unsigned so that the shift gives a valid index: 0xAB yields 10 and 11,
  // while a negative char would index before the table.
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

TEST(AdsiPaths, FormsAreReadOrRefused) {
  // The meaning of dnOrHex follows kind: a DN for kDn, hexadecimal digits for kGuid and kSid, and
  // unused for kRootDse. An empty DN with kDn is a path that names a server alone.
  struct Case {
    const char16_t* path;
    HRESULT result;
    PathKind kind;
    const char* dnOrHex;
    const char16_t* server;
  };
  // An escaped slash loses its backslash, because that escape belongs to the path, while an
  // escaped comma keeps it as part of the DN. In a dashed GUID the field 01234567 becomes the
  // bytes 67 45 23 01; 32 digits without dashes are taken as the bytes in the order written.
  // S-1-5-18 ends in 12000000, which is 18 as a little-endian 32-bit number.
  const Case cases[] = {
      {u"LDAP://CN=John,OU=Sales,DC=corp,DC=com", S_OK, PathKind::kDn, "CN=John,OU=Sales,DC=corp,DC=com", u""},
      {u"ldap://dc01/CN=John,DC=corp", S_OK, PathKind::kDn, "CN=John,DC=corp", u"dc01"},
      {u"LDAP://CN=a\\/b,DC=corp", S_OK, PathKind::kDn, "CN=a/b,DC=corp", u""},
      {u"LDAP://CN=Smith\\, John,DC=corp", S_OK, PathKind::kDn, "CN=Smith\\, John,DC=corp", u""},
      {u"LDAP://RootDSE", S_OK, PathKind::kRootDse, "", u""},
      {u"LDAP://dc01", S_OK, PathKind::kDn, "", u"dc01"},
      {u"LDAP://dc01/rootdse", S_OK, PathKind::kRootDse, "", u"dc01"},
      // The registry form: the first three fields little-endian in the bytes.
      {u"LDAP://<GUID=01234567-89AB-CDEF-0123-456789ABCDEF>", S_OK, PathKind::kGuid, "67452301AB89EFCD0123456789ABCDEF",
       u""},
      {u"LDAP://<GUID={01234567-89ab-cdef-0123-456789abcdef}>", S_OK, PathKind::kGuid,
       "67452301AB89EFCD0123456789ABCDEF", u""},
      {u"LDAP://<GUID=0123456789abcdef0123456789abcdef>", S_OK, PathKind::kGuid, "0123456789ABCDEF0123456789ABCDEF",
       u""},
      {u"LDAP://<SID=010100000000000512000000>", S_OK, PathKind::kSid, "010100000000000512000000", u""},
      {u"LDAP://<SID=S-1-5-18>", S_OK, PathKind::kSid, "010100000000000512000000", u""},
      {u"LDAP://<GUID=0123>", E_ADS_BAD_PATHNAME, PathKind::kGuid, "", u""},
      {u"LDAP://<GUID=0123456789abcdef0123456789abcdeg>", E_ADS_BAD_PATHNAME, PathKind::kGuid, "", u""},
      {u"LDAP://<SID=0101>", E_ADS_BAD_PATHNAME, PathKind::kSid, "", u""},
      {u"LDAP://<WKGUID=a,DC=corp>", E_ADS_BAD_PATHNAME, PathKind::kDn, "", u""},
      {u"LDAP://", E_ADS_BAD_PATHNAME, PathKind::kDn, "", u""},
      {u"WinNT://corp/john", E_ADS_BAD_PATHNAME, PathKind::kDn, "", u""},
      {u"LDAP://CN=,,,", E_ADS_BAD_PATHNAME, PathKind::kDn, "", u""},
      // A value that starts with "#" is the hexadecimal form of one byte or
      // more: neither "#" alone nor "#" and a blank names anything.
      {u"LDAP://CN=#", E_ADS_BAD_PATHNAME, PathKind::kDn, "", u""},
      {u"LDAP://CN=# ", E_ADS_BAD_PATHNAME, PathKind::kDn, "", u""},
      {u"LDAP://CN=# ,DC=corp", E_ADS_BAD_PATHNAME, PathKind::kDn, "", u""},
      {u"LDAP://CN=\\# ,DC=corp", S_OK, PathKind::kDn, "CN=\\# ,DC=corp", u""},
      {u"CN=John,DC=corp", E_ADS_BAD_PATHNAME, PathKind::kDn, "", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path, c.path + std::char_traits<char16_t>::length(c.path)));
    ParsedPath parsed;
    ASSERT_EQ(platform::adsi::ParsePath(c.path, parsed), c.result);
    // For a refused path the result code is the whole expectation; the kind and the texts in those
    // rows are not compared.
    if (c.result != S_OK) continue;
    EXPECT_EQ(parsed.kind, c.kind);
    EXPECT_EQ(parsed.server, c.server);
    if (c.kind == PathKind::kDn) {
      EXPECT_EQ(parsed.dn, c.dnOrHex);
    }
    if (c.kind == PathKind::kGuid || c.kind == PathKind::kSid) {
      EXPECT_EQ(Hex(parsed.binary), c.dnOrHex);
    }
  }
}

TEST(AdsiNames, DnsComeInTheUsualFormAndCompareAfterNormalising) {
  struct Case {
    const char* server;
    const char16_t* usual;
  };
  // The server's hexadecimal escapes become the short form where the character still needs one, so
  // \2C turns into a backslash and a comma. The escaped bytes C3 BC are one UTF-8 character and
  // come out as a plain u with diaeresis. Attribute types at the start of a component are put in
  // capitals; the sn after the plus sign stays as it was.
  const Case cases[] = {
      {"cn=Kowalski\\2C Chen 050,ou=Users,dc=example,dc=test", u"CN=Kowalski\\, Chen 050,OU=Users,DC=example,DC=test"},
      {"cn=Mailbox Store (MAIL01),cn=x,dc=test", u"CN=Mailbox Store (MAIL01),CN=x,DC=test"},
      {"cn=a\\2Bb\\3Dc,dc=test", u"CN=a\\+b\\=c,DC=test"},
      {"cn=J\\C3\\BCrgen,dc=test", u"CN=J\u00fcrgen,DC=test"},
      {"cn=\\ lead,dc=test", u"CN=\\ lead,DC=test"},
      {"cn=a+sn=b,dc=test", u"CN=a+sn=b,DC=test"},
      {"", u""},
  };
  for (const Case& c : cases) {
    std::u16string usual;
    ASSERT_TRUE(platform::adsi::FormatDn(c.server, usual)) << c.server;
    EXPECT_EQ(usual, c.usual) << c.server;
  }
  std::u16string ignored;
  EXPECT_FALSE(platform::adsi::FormatDn("no dn here", ignored));
  // Names are UTF-8 text; an escaped byte that is none is refused.
  EXPECT_FALSE(platform::adsi::FormatDn("cn=a\\ACorp,dc=test", ignored));
  // After the "#" come complete pairs of digits, which makes this a valid value, unlike the two
  // that follow.
  EXPECT_TRUE(platform::adsi::FormatDn("cn=#04024869,dc=test", ignored));
  EXPECT_FALSE(platform::adsi::FormatDn("cn=# ,dc=test", ignored));
  EXPECT_FALSE(platform::adsi::FormatDn("cn=#,dc=test", ignored));

  std::string a, b;
  // The normalised text itself is not pinned down, only that two spellings of one name give the
  // same text. Letter case, a blank after a comma and the way a comma is escaped must not matter.
  ASSERT_TRUE(platform::adsi::NormaliseDn("CN=Staff, OU=Groups,DC=Example,DC=test", a));
  ASSERT_TRUE(platform::adsi::NormaliseDn("cn=staff,ou=groups,dc=example,dc=TEST", b));
  EXPECT_EQ(a, b);
  ASSERT_TRUE(platform::adsi::NormaliseDn("CN=Smith\\, John,DC=t", a));
  ASSERT_TRUE(platform::adsi::NormaliseDn("cn=smith\\2c john,dc=t", b));
  EXPECT_EQ(a, b);

  struct Pair {
    const char16_t* a;
    const char16_t* b;
    BOOL equal;
  };
  // The last pair shows that a text which is no DN compares as unequal and raises no error.
  const Pair pairs[] = {
      {u"CN=Staff,OU=Groups,DC=example,DC=test", u"cn=staff, ou=groups,dc=EXAMPLE,dc=test", TRUE},
      {u"CN=Smith\\, John,DC=t", u"cn=Smith\\2c John,dc=t", TRUE},
      {u"CN=Smith,DC=t", u"CN=Smith,DC=u", FALSE},
      {u"CN=Smith,DC=t", u"not a dn", FALSE},
  };
  for (const Pair& p : pairs) EXPECT_EQ(platform::DirectoryNamesEqual(p.a, p.b), p.equal);
  std::u16string formatted;
  EXPECT_TRUE(platform::FormatDirectoryName(u"cn=a\\2cb,dc=t", formatted));
  EXPECT_EQ(formatted, u"CN=a\\,b,DC=t");

  // The value comes back without its escape, as text for display and not for building another DN.
  EXPECT_EQ(platform::adsi::FirstComponentValue("CN=Smith\\, John,OU=Sales,DC=corp"), u"Smith, John");
  // The DC parts are joined with dots, and the other components follow from the outermost inwards,
  // which reverses their order in the DN.
  EXPECT_EQ(platform::adsi::CanonicalName("CN=John,OU=Sales,OU=Corp,DC=corp,DC=com"), u"corp.com/Corp/Sales/John");
  // In a path a slash separates the server from the DN, so one inside a name has to be escaped.
  // ParsePath removes that backslash again.
  EXPECT_EQ(platform::adsi::PathOfDn(u"CN=a/b,DC=corp"), u"LDAP://CN=a\\/b,DC=corp");
}

TEST(AdsiNames, FilterValuesAreEscapedAndCategoriesWidened) {
  // Parentheses, the asterisk and the backslash have a meaning in a filter and become a backslash
  // with two hexadecimal digits; the apostrophe and the blank pass unchanged.
  EXPECT_EQ(platform::adsi::EscapeFilterValue("O'Brien (Sales)*\\"), "O'Brien \\28Sales\\29\\2A\\5C");
  // The length is given because the text starts with a zero byte, at which a plain literal would
  // end.
  EXPECT_EQ(platform::adsi::EscapeFilterBytes(std::string("\x00\xff", 2)), "\\00\\FF");
  const std::string schema = "CN=Schema,CN=Configuration,DC=example,DC=test";
  // Only the category term is widened, to the DN of the class in the schema container; the
  // objectClass term next to it stays. The attribute name keeps the spelling of the input, as the
  // next case shows.
  EXPECT_EQ(platform::adsi::WidenCategoryTerms("(&(objectClass=user)(objectCategory=person))", schema),
            "(&(objectClass=user)(objectCategory=CN=Person,CN=Schema,CN=Configuration,DC=example,DC=test))");
  EXPECT_EQ(platform::adsi::WidenCategoryTerms("(objectcategory=Group)", schema),
            "(objectcategory=CN=Group,CN=Schema,CN=Configuration,DC=example,DC=test)");
  // Full DNs and wildcards stay as they are.
  EXPECT_EQ(platform::adsi::WidenCategoryTerms("(objectCategory=CN=Person,DC=x)", schema),
            "(objectCategory=CN=Person,DC=x)");
  EXPECT_EQ(platform::adsi::WidenCategoryTerms("(objectCategory=*)", schema), "(objectCategory=*)");
}

TEST(AdsiSecurityBytes, DescriptorsRoundTripAndMalformedOnesAreRefused) {
  using namespace platform::adsi;
  SecurityDescriptorData data;
  ASSERT_TRUE(SidFromText(u"S-1-5-21-1-2-3-512", data.owner));
  data.group = data.owner;
  data.hasDacl = true;
  AceData allow;
  allow.type = 0;
  allow.flags = 2;
  // The top bit is set, so the check after parsing also covers a mask that would be negative as a
  // signed number.
  allow.mask = 0x80000000u;
  ASSERT_TRUE(SidFromText(u"S-1-5-21-1-2-3-1042", allow.sid));
  AceData object;
  object.type = 5;
  object.mask = 0x100;
  object.objectFlags = 1;
  object.objectType = {0x00299570, 0x246d, 0x11d0, {0xa7, 0x68, 0x00, 0xaa, 0x00, 0x6e, 0x05, 0x29}};
  ASSERT_TRUE(SidFromText(u"S-1-1-0", object.sid));
  // The order of the entries is part of the data; the checks below expect them back in the same
  // places.
  data.dacl.entries = {allow, object};
  const std::string bytes = WriteSecurityDescriptor(data);

  SecurityDescriptorData read;
  ASSERT_TRUE(ParseSecurityDescriptor(bytes, read));
  EXPECT_EQ(SidText(read.owner), u"S-1-5-21-1-2-3-512");
  ASSERT_TRUE(read.hasDacl);
  ASSERT_EQ(read.dacl.entries.size(), 2u);
  EXPECT_EQ(read.dacl.entries[0].mask, 0x80000000u);
  EXPECT_EQ(read.dacl.entries[0].flags, 2);
  EXPECT_EQ(SidText(read.dacl.entries[0].sid), u"S-1-5-21-1-2-3-1042");
  EXPECT_EQ(read.dacl.entries[1].type, 5);
  EXPECT_TRUE(read.dacl.entries[1].objectType == object.objectType);
  // Comparing the rewritten bytes also covers what is not checked singly, such as the group and
  // the object entry's flags and SID.
  EXPECT_EQ(WriteSecurityDescriptor(read), bytes);

  // Every cut of the bytes, and bytes pointing outside themselves, are refused.
  for (size_t size = 0; size < bytes.size(); ++size) {
    SecurityDescriptorData cut;
    // The sizes run from 0 to one less than the full length, so the whole descriptor is never
    // among the cuts.
    const bool ok = ParseSecurityDescriptor(std::string_view(bytes).substr(0, size), cut);
    if (ok) {
      // A cut that still parses is one that lost only trailing padding.
      EXPECT_GE(size, bytes.size() - 3);
    }
  }
  std::string wrong = bytes;
  // The list's offset is a little-endian number that starts at byte 16 of the header, so 0xF0 in
  // its lowest byte makes it at least 240.
  wrong[16] = static_cast<char>(0xF0);  // the list's offset past the end
  SecurityDescriptorData bad;
  EXPECT_FALSE(ParseSecurityDescriptor(wrong, bad));
  // Starts again from the good bytes, so that the revision is the one thing wrong in the next
  // attempt.
  wrong = bytes;
  wrong[0] = 2;  // unknown revision
  EXPECT_FALSE(ParseSecurityDescriptor(wrong, bad));
}

TEST(AdsiModule, EntryPointsAreReachedThroughTheLoader) {
  platform::RegisterAdsiModule();
  HMODULE module = LoadLibraryW(u"ActiveDS.dll");
  ASSERT_NE(module, nullptr);
  for (const char* name : {"ADsGetObject", "ADsOpenObject", "FreeADsMem", "ADsBuildVarArrayStr"}) {
    EXPECT_NE(GetProcAddress(module, name), nullptr) << name;
  }
  // The calls below go to the functions directly and not through pointers from the loader, so they
  // do not depend on this handle.
  FreeLibrary(module);

  // The names are writable arrays because LPWSTR points to non-const characters, which a literal
  // does not allow.
  char16_t first[] = u"displayName";
  char16_t second[] = u"memberOf";
  LPWSTR names[] = {first, second};
  VARIANT value;
  ASSERT_EQ(ADsBuildVarArrayStr(names, 2, &value), S_OK);
  EXPECT_EQ(value.vt, VT_ARRAY | VT_VARIANT);
  // Starts at -1 so that a failed call cannot pass for the expected bound. Two elements counted
  // from 0 have the upper bound 1.
  LONG upper = -1;
  SafeArrayGetUBound(value.parray, 1, &upper);
  EXPECT_EQ(upper, 1);
  VariantClear(&value);
  EXPECT_EQ(ADsBuildVarArrayStr(nullptr, 1, &value), E_ADS_BAD_PARAMETER);

  EXPECT_FALSE(FreeADsMem(nullptr));
  // Memory from AllocADsMem goes back through FreeADsMem, which reports success for a real block
  // and FALSE for null.
  EXPECT_TRUE(FreeADsMem(AllocADsMem(8)));

  IADsAccessControlEntry* entry = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_AccessControlEntry, nullptr, CLSCTX_INPROC_SERVER, IID_IADsAccessControlEntry,
                             reinterpret_cast<void**>(&entry)),
            S_OK);
  // A malformed GUID is refused as soon as it is set, before the entry is used in any list.
  EXPECT_EQ(entry->put_ObjectType(u"{not a guid}"), E_ADS_BAD_PARAMETER);
  entry->Release();

  // Credentials other than the machine's own are refused before anything is sent.
  IADs* object = nullptr;
  EXPECT_EQ(ADsOpenObject(u"LDAP://RootDSE", u"admin", u"secret", 0, IID_IADs, reinterpret_cast<void**>(&object)),
            E_ADS_BAD_PARAMETER);
  // The pointer was null before the call, so this shows that a refused open hands out no object
  // that would need a Release.
  EXPECT_EQ(object, nullptr);
}

}  // namespace
