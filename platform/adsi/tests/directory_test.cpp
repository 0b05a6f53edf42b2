// The directory objects against a private directory server
// (testsupport/directory_server.h): binds by path, GUID and SID, RootDSE's
// naming contexts, attributes with the directory's types, paged and filtered
// searches (two at once on one object), objects created, changed and deleted,
// containers and their children, group membership and access entries as the
// server holds them.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <chrono>
#include <cstring>

#include "platform/adsi/adsi.h"
#include "platform/com/create.h"
#include "platform/win32/paths.h"
#include "testsupport/directory_server.h"

namespace {

using testing_directory::DirectoryServer;
using testing_directory::SharedDirectoryServer;

// Holds one interface reference.
template <class I>
class Ref {
 public:
  // Out() fills a Ref with a pointer that already carries its own reference, as COM out parameters
  // do, so nothing here calls AddRef. Copying is deleted because two copies would each release
  // that single reference.
  Ref() = default;
  ~Ref() { Reset(); }
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  I* operator->() const { return m_p; }
  I* Get() const { return m_p; }
  // Releases what is held before handing out the slot, so one Ref can serve several calls in a row
  // without losing a reference. It also leaves the slot null, which lets a test see whether a
  // failed call wrote anything into it.
  void** Out() {
    Reset();
    return reinterpret_cast<void**>(&m_p);
  }
  void Reset() {
    if (m_p != nullptr) m_p->Release();
    m_p = nullptr;
  }

 private:
  I* m_p = nullptr;
};

// Decodes UTF-8 sequences of one, two or three bytes into one UTF-16 unit each. The input must be
// well formed, because the bytes after a lead byte are read without a length check. For example C3
// A9 gives (0x03 << 6) | 0x29 = 0xE9.
std::u16string U16(const std::string& text) {
  std::u16string out;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out += c;
      ++i;
    } else if ((c & 0xE0) == 0xC0) {
      out += static_cast<char16_t>(((c & 0x1F) << 6) | (text[i + 1] & 0x3F));
      i += 2;
    } else {
      out += static_cast<char16_t>(((c & 0x0F) << 12) | ((text[i + 1] & 0x3F) << 6) | (text[i + 2] & 0x3F));
      i += 3;
    }
  }
  return out;
}

std::u16string Path(const std::string& dn) {
  std::u16string path = u"LDAP://";
  for (char16_t c : U16(dn)) {
    if (c == u'/') path += u'\\';
    path += c;
  }
  return path;
}

// Gives an empty string for a null BSTR and for a variant of another type, so a wrong type shows
// up as a failed text comparison and not as a crash. The variant still belongs to the caller.
std::u16string Text(const VARIANT& value) {
  return value.vt == VT_BSTR && value.bstrVal != nullptr ? std::u16string(value.bstrVal) : std::u16string();
}

// Copies a byte array out of the variant, or gives an empty string for another type. The bounds
// are inclusive and start at 0, so a 16-byte GUID has the upper bound 15 and the length is upper +
// 1.
std::string Bytes(const VARIANT& value) {
  if (value.vt != (VT_ARRAY | VT_UI1)) return std::string();
  void* data = nullptr;
  LONG upper = -1;
  SafeArrayGetUBound(value.parray, 1, &upper);
  SafeArrayAccessData(value.parray, &data);
  std::string out(static_cast<const char*>(data), static_cast<size_t>(upper + 1));
  SafeArrayUnaccessData(value.parray);
  return out;
}

// Takes both shapes a text attribute can have: a plain BSTR gives one entry, an array of variants
// gives one entry per element. An element that is not a string still takes a place, as an empty
// text, so the size stays the number of values.
std::vector<std::u16string> Texts(const VARIANT& value) {
  std::vector<std::u16string> out;
  if (value.vt == VT_BSTR) out.push_back(Text(value));
  if (value.vt != (VT_ARRAY | VT_VARIANT)) return out;
  // Starting at -1 makes the loop run zero times for an empty array, or when the bound cannot be
  // read.
  LONG upper = -1;
  SafeArrayGetUBound(value.parray, 1, &upper);
  for (LONG i = 0; i <= upper; ++i) {
    VARIANT element;
    VariantInit(&element);
    SafeArrayGetElement(value.parray, &i, &element);
    out.push_back(Text(element));
    // SafeArrayGetElement hands back a copy of the element, so each copy has to be cleared apart
    // from the array itself.
    VariantClear(&element);
  }
  return out;
}

// The tests work against one shared server and several compare exact counts with it. A test that
// creates an object therefore has to delete it again, or counts such as ALL_USERS no longer hold
// for the tests after it.
class AdsiDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so a missing server gives this
    // one message and not a string of failed binds.
    ASSERT_TRUE(Server().Running()) << "the private directory server did not start";
    platform::RegisterAdsiModule();
  }
  static DirectoryServer& Server() { return SharedDirectoryServer(); }
  static std::string Expect(const char* key) { return Server().Expect(key); }

  // Reads one attribute as a variant (cleared by the caller).
  static HRESULT Read(IADs* object, const char16_t* name, VARIANT* value) {
    HRESULT hr = object->Get(name, value);
    if (hr == E_ADS_PROPERTY_NOT_FOUND) {
      VARIANT names;
      VariantInit(&names);
      // ADsBuildVarArrayStr takes writable strings, so the name is copied into a local buffer. The
      // name may have at most 127 characters, since the terminator is copied too.
      char16_t buffer[128];
      std::char_traits<char16_t>::copy(buffer, name, std::char_traits<char16_t>::length(name) + 1);
      LPWSTR list[] = {buffer};
      ADsBuildVarArrayStr(list, 1, &names);
      hr = object->GetInfoEx(names, 0);
      VariantClear(&names);
      if (SUCCEEDED(hr)) hr = object->Get(name, value);
    }
    return hr;
  }

  // Built before SetUp runs and destroyed after the test body, so its directory lasts through the
  // whole test. The silent-server test puts its socket there.
  platform::ScopedMachineRoot m_root;
};

// Binds one user by five spellings and expects the same ADsPath from each, then checks which error
// each kind of bad path gives.
TEST_F(AdsiDirectoryTest, BindsByPathGuidAndSid) {
  const std::string dn = Expect("USER42_DN");
  const std::string guid = Expect("USER42_GUID");
  const std::u16string sid = U16(Expect("USER42_SID"));
  std::u16string registryGuid;  // the registry form of the same GUID
  {
    const std::string& h = guid;
    // Reverses the order of the bytes in one GUID field. The offset counts hex digits and the size
    // counts bytes, two digits to a byte: swap(0, 4) turns "33221100" into "00112233".
    auto swap = [&](size_t at, size_t bytes) {
      std::string out;
      for (size_t i = bytes; i-- > 0;) out += h.substr(at + 2 * i, 2);
      return out;
    };
    // The registry form prints the first three fields as little-endian numbers, so they are
    // reversed, while the last eight bytes keep their stored order. The bytes 33221100 5544 7766
    // 8899 AABBCCDDEEFF become 00112233-4455-6677-8899-AABBCCDDEEFF.
    const std::string text =
        swap(0, 4) + "-" + swap(8, 2) + "-" + swap(12, 2) + "-" + h.substr(16, 4) + "-" + h.substr(20, 12);
    registryGuid = U16(text);
  }
  const std::u16string paths[] = {
      Path(dn),
      u"LDAP://dc01.example.test/" + Path(dn).substr(7),
      u"LDAP://<GUID=" + U16(guid) + u">",
      u"LDAP://<GUID=" + registryGuid + u">",
      u"LDAP://<SID=" + sid + u">",
  };
  for (const std::u16string& path : paths) {
    SCOPED_TRACE(std::string(path.begin(), path.end()));
    Ref<IADs> object;
    ASSERT_EQ(ADsGetObject(path.c_str(), IID_IADs, object.Out()), S_OK);
    BSTR name = nullptr;
    ASSERT_EQ(object->get_ADsPath(&name), S_OK);
    // The reported path is the plain DN form however the object was bound: the server name, GUID
    // or SID used to find it does not come back.
    EXPECT_EQ(std::u16string(name), Path(dn));
    SysFreeString(name);
    Ref<IADsUser> user;
    EXPECT_EQ(object->QueryInterface(IID_IADsUser, user.Out()), S_OK);
    Ref<IADsGroup> group;
    // A user must refuse the group interface, so callers can tell the kind of an object by asking
    // for an interface.
    EXPECT_EQ(object->QueryInterface(IID_IADsGroup, group.Out()), E_NOINTERFACE);
  }
  // A server name alone is the domain's root.
  Ref<IADs> domain;
  ASSERT_EQ(ADsGetObject(u"LDAP://dc01.example.test", IID_IADs, domain.Out()), S_OK);
  BSTR domainPath = nullptr;
  ASSERT_EQ(domain->get_ADsPath(&domainPath), S_OK);
  EXPECT_EQ(std::u16string(domainPath), Path(Expect("BASE")));
  SysFreeString(domainPath);
  // A user whose name holds a comma is bound by its escaped DN.
  Ref<IADs> comma;
  ASSERT_EQ(ADsGetObject(Path(Expect("USER50_DN")).c_str(), IID_IADs, comma.Out()), S_OK);
  VARIANT value;
  ASSERT_EQ(comma->Get(u"distinguishedName", &value), S_OK);
  EXPECT_EQ(Text(value), U16(Expect("USER50_DN")));
  VariantClear(&value);

  struct Failure {
    std::u16string path;
    HRESULT result;
  };
  // The first three paths are well formed but name nothing, which is the directory's "no such
  // object". The last cannot be parsed as a DN and gets a path error, so callers can tell a typing
  // mistake from a missing object.
  const Failure failures[] = {
      {u"LDAP://CN=Nobody,OU=Users," + U16(Expect("BASE")), HRESULT_FROM_WIN32(ERROR_DS_NO_SUCH_OBJECT)},
      {u"LDAP://<GUID=00000000000000000000000000000000>", HRESULT_FROM_WIN32(ERROR_DS_NO_SUCH_OBJECT)},
      {u"LDAP://<SID=S-1-5-21-1-2-3-4>", HRESULT_FROM_WIN32(ERROR_DS_NO_SUCH_OBJECT)},
      {u"LDAP://not a dn", E_ADS_BAD_PATHNAME},
  };
  for (const Failure& f : failures) {
    Ref<IADs> none;
    EXPECT_EQ(ADsGetObject(f.path.c_str(), IID_IADs, none.Out()), f.result)
        << std::string(f.path.begin(), f.path.end());
    // Out() nulled the slot before the call, so a pointer here could only have been written by the
    // failed bind.
    EXPECT_EQ(none.Get(), nullptr);
  }
}

TEST_F(AdsiDirectoryTest, RootDseNamesTheNamingContexts) {
  Ref<IADs> root;
  ASSERT_EQ(ADsGetObject(u"LDAP://RootDSE", IID_IADs, root.Out()), S_OK);
  const std::pair<const char16_t*, std::string> cases[] = {
      {u"defaultNamingContext", Expect("BASE")},
      {u"configurationNamingContext", Expect("CONFIG")},
      {u"schemaNamingContext", "CN=Schema," + Expect("CONFIG")},
  };
  for (const auto& [name, expected] : cases) {
    VARIANT value;
    ASSERT_EQ(root->Get(name, &value), S_OK);
    EXPECT_EQ(Text(value), U16(expected));
    VariantClear(&value);
  }
  Ref<IDirectorySearch> search;
  // RootDSE describes the server and is not a place in the tree, so it must not offer itself as
  // the root of a search.
  EXPECT_EQ(root->QueryInterface(IID_IDirectorySearch, search.Out()), E_NOINTERFACE);
}

TEST_F(AdsiDirectoryTest, AttributesComeWithTheDirectoryTypes) {
  Ref<IADs> user;
  ASSERT_EQ(ADsGetObject(Path(Expect("USER42_DN")).c_str(), IID_IADs, user.Out()), S_OK);
  VARIANT value;
  ASSERT_EQ(user->Get(u"sAMAccountName", &value), S_OK);
  EXPECT_EQ(Text(value), u"user042");
  VariantClear(&value);
  ASSERT_EQ(user->Get(u"userAccountControl", &value), S_OK);
  EXPECT_EQ(value.vt, VT_I4);
  EXPECT_EQ(value.lVal, 512);
  VariantClear(&value);
  ASSERT_EQ(user->Get(u"objectGUID", &value), S_OK);
  EXPECT_EQ(value.vt, VT_ARRAY | VT_UI1);
  std::string hex;
  // The bytes are written in stored order with capital digits, because the expected GUID is
  // compared as text and case counts.
  for (unsigned char c : Bytes(value)) {
    static const char kDigits[] = "0123456789ABCDEF";
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  EXPECT_EQ(hex, Expect("USER42_GUID"));
  VariantClear(&value);
  ASSERT_EQ(user->Get(u"proxyAddresses", &value), S_OK);
  EXPECT_EQ(value.vt, VT_ARRAY | VT_VARIANT);
  // An attribute with several values comes from Get as an array of variants, while a single value,
  // as in the checks above, comes as a plain variant.
  EXPECT_EQ(Texts(value).size(), 3u);
  VariantClear(&value);
  // GetEx is the ADSI call that wraps even a single value in an array. Texts reads both shapes, so
  // this compares the value and not the shape.
  ASSERT_EQ(user->GetEx(u"sAMAccountName", &value), S_OK);
  EXPECT_EQ(Texts(value), std::vector<std::u16string>{u"user042"});
  VariantClear(&value);
  // DN values in the usual form; the back-link asked for by name.
  ASSERT_EQ(user->Get(u"homeMDB", &value), S_OK);
  EXPECT_EQ(Text(value), U16(Expect("STORE1_DN")));
  VariantClear(&value);
  ASSERT_EQ(Read(user.Get(), u"memberOf", &value), S_OK);
  EXPECT_EQ(Texts(value), std::vector<std::u16string>{U16(Expect("STAFF_DN"))});
  VariantClear(&value);
  ASSERT_EQ(user->Get(u"whenCreated", &value), S_OK);
  EXPECT_EQ(value.vt, VT_DATE);
  VariantClear(&value);
  BSTR text = nullptr;
  ASSERT_EQ(user->get_Class(&text), S_OK);
  EXPECT_EQ(std::u16string(text), u"user");
  SysFreeString(text);
  // Get is called directly here: an attribute without a value has to be reported as not found, not
  // as an empty success.
  EXPECT_EQ(user->Get(u"description", &value), E_ADS_PROPERTY_NOT_FOUND);
  // This goes through the GetInfoEx step of Read as well, so asking the server for an unknown name
  // must also end in "not found".
  EXPECT_EQ(Read(user.Get(), u"noSuchAttributeAnywhere", &value), E_ADS_PROPERTY_NOT_FOUND);

  // Constructed values after GetInfoEx.
  ASSERT_EQ(Read(user.Get(), u"canonicalName", &value), S_OK);
  EXPECT_EQ(Text(value), u"example.test/Users/Liam O'Brien 042");
  VariantClear(&value);
  ASSERT_EQ(Read(user.Get(), u"allowedAttributes", &value), S_OK);
  const std::vector<std::u16string> allowed = Texts(value);
  VariantClear(&value);
  for (const char16_t* name : {u"cn", u"sn", u"sAMAccountName", u"homeMDB", u"telephoneNumber"}) {
    // The failure label is the first two characters of the name, "sA" for sAMAccountName. Two is
    // the length of the shortest names in the list, so the range stays inside each of them.
    EXPECT_NE(std::find(allowed.begin(), allowed.end(), name), allowed.end()) << std::string(name, name + 2);
  }

  Ref<IADs> store;
  ASSERT_EQ(ADsGetObject(Path(Expect("STORE1_DN")).c_str(), IID_IADs, store.Out()), S_OK);
  ASSERT_EQ(Read(store.Get(), u"homeMDBBL", &value), S_OK);
  // homeMDBBL is the reverse of homeMDB: the store lists the objects that point at it. Its size is
  // therefore compared with the server's own count of mailboxes in that store.
  EXPECT_EQ(Texts(value).size(), static_cast<size_t>(Server().ExpectNumber("STORE1_MAILBOXES")));
  VariantClear(&value);

  Ref<IADs> group;
  ASSERT_EQ(ADsGetObject(Path(Expect("STAFF_DN")).c_str(), IID_IADs, group.Out()), S_OK);
  ASSERT_EQ(Read(group.Get(), u"primaryGroupToken", &value), S_OK);
  EXPECT_EQ(value.vt, VT_I4);
  EXPECT_EQ(value.lVal, 3003);
  VariantClear(&value);
}

// Counts the rows of a search and checks each row's columns.
HRESULT CountRows(IDirectorySearch* search, const char16_t* filter, int scope, int pageSize, size_t& rows) {
  rows = 0;
  // Both preferences are set on every call because they belong to the search object and not to one
  // search. Otherwise the scope or page size of an earlier case would carry over to the next one
  // on the same object.
  ADS_SEARCHPREF_INFO preferences[2] = {};
  preferences[0].dwSearchPref = ADS_SEARCHPREF_SEARCH_SCOPE;
  preferences[0].vValue.dwType = ADSTYPE_INTEGER;
  preferences[0].vValue.Integer = static_cast<DWORD>(scope);
  preferences[1].dwSearchPref = ADS_SEARCHPREF_PAGESIZE;
  preferences[1].vValue.dwType = ADSTYPE_INTEGER;
  preferences[1].vValue.Integer = static_cast<DWORD>(pageSize);
  HRESULT hr = search->SetSearchPreference(preferences, 2);
  if (FAILED(hr)) return hr;
  // The ADSI calls take writable strings, hence arrays and a copied filter in place of literals.
  // The same arrays name the columns in the loop below.
  char16_t a[] = u"distinguishedName", b[] = u"objectGUID", c[] = u"displayName", d[] = u"objectClass";
  LPWSTR attributes[] = {a, b, c, d};
  std::u16string text(filter);
  ADS_SEARCH_HANDLE handle = nullptr;
  hr = search->ExecuteSearch(text.data(), attributes, 4, &handle);
  if (FAILED(hr)) return hr;
  // GetFirstRow and GetNextRow share one result variable, so the loop ends on the end marker as
  // well as on an error, and the code after it can tell which it was.
  for (hr = search->GetFirstRow(handle); hr == S_OK; hr = search->GetNextRow(handle)) {
    ADS_SEARCH_COLUMN column;
    if (search->GetColumn(handle, b, &column) != S_OK || column.dwADsType != ADSTYPE_OCTET_STRING ||
        column.pADsValues[0].OctetString.dwLength != 16) {
      // The break skips the loop's own GetNextRow, so this error is still in hr at the return and
      // is not overwritten by the next row's result.
      hr = E_FAIL;
      break;
    }
    search->FreeColumn(&column);
    if (search->GetColumn(handle, a, &column) != S_OK || column.dwADsType != ADSTYPE_DN_STRING) {
      hr = E_FAIL;
      break;
    }
    search->FreeColumn(&column);
    ++rows;
  }
  // Reached after a normal end, a failed row and a failed column check alike, so a handle that
  // ExecuteSearch gave out is closed on each way out.
  search->CloseSearchHandle(handle);
  // S_ADS_NOMORE_ROWS is a success code but not S_OK. It is the normal end of the rows, so it is
  // turned into S_OK for callers that compare exactly.
  return hr == S_ADS_NOMORE_ROWS ? S_OK : hr;
}

TEST_F(AdsiDirectoryTest, SearchesPageAndFiltersCountWhatTheServerHolds) {
  Ref<IDirectorySearch> domain;
  ASSERT_EQ(ADsGetObject(Path(Expect("BASE")).c_str(), IID_IDirectorySearch, domain.Out()), S_OK);
  Ref<IDirectorySearch> users;
  ASSERT_EQ(ADsGetObject(Path("OU=Users," + Expect("BASE")).c_str(), IID_IDirectorySearch, users.Out()), S_OK);
  struct Case {
    // Borrowed from the Ref objects above, which outlive the table, so no reference is counted
    // here.
    IDirectorySearch* root;
    const char16_t* filter;
    int scope;
    int pageSize;
    size_t rows;
  };
  const size_t allUsers = static_cast<size_t>(Server().ExpectNumber("ALL_USERS"));
  // With three-digit names like user042, user04* covers ten accounts, 040 to 049. The memberOf
  // filter differs from the usual DN in case and spacing and must still match. The rule ending in
  // 803 is a bitwise AND, so ":=2" finds accounts with that bit set. In the homeMDB filter \28 and
  // \29 are escaped parentheses; the filter is valid but finds nothing, since a DN attribute does
  // not match on a wildcard.
  const Case cases[] = {
      {domain.Get(), u"(&(objectClass=user)(objectCategory=person))", ADS_SCOPE_SUBTREE, 100, allUsers},
      {domain.Get(), u"(&(objectClass=user)(objectCategory=person))", ADS_SCOPE_SUBTREE, 0, allUsers},
      {domain.Get(), u"(objectCategory=computer)", ADS_SCOPE_SUBTREE, 100,
       static_cast<size_t>(Server().ExpectNumber("COMPUTERS"))},
      {users.Get(), u"(objectClass=user)", ADS_SCOPE_ONELEVEL, 100,
       static_cast<size_t>(Server().ExpectNumber("USERS"))},
      {users.Get(), u"(objectClass=user)", ADS_SCOPE_SUBTREE, 100, allUsers},
      {domain.Get(), u"(sn=Smith)", ADS_SCOPE_SUBTREE, 7, static_cast<size_t>(Server().ExpectNumber("SN_SMITH"))},
      {domain.Get(), u"(sAMAccountName=user04*)", ADS_SCOPE_SUBTREE, 100, 10},
      {domain.Get(), u"(&(objectClass=user)(!(sAMAccountName=user0*)))", ADS_SCOPE_SUBTREE, 100, allUsers + 2 - 99},
      {domain.Get(), u"(memberOf=cn=staff, ou=groups,dc=example,dc=test)", ADS_SCOPE_SUBTREE, 100,
       static_cast<size_t>(Server().ExpectNumber("STAFF_MEMBERS"))},
      {domain.Get(), u"(userAccountControl:1.2.840.113556.1.4.803:=2)", ADS_SCOPE_SUBTREE, 100,
       static_cast<size_t>(Server().ExpectNumber("DISABLED"))},
      {domain.Get(), u"(homeMDB=CN=Mailbox Store \\28MAIL01\\29*)", ADS_SCOPE_SUBTREE, 100, 0},
  };
  for (const Case& c : cases) {
    // The trace shows the filter's length as a number, because a UTF-16 string does not print as
    // text here. The first two cases share a filter and so a number.
    SCOPED_TRACE(std::u16string(c.filter).size());
    const unsigned long long before = platform::DirectoryRequestCount();
    size_t rows = 0;
    ASSERT_EQ(CountRows(c.root, c.filter, c.scope, c.pageSize, rows), S_OK);
    EXPECT_EQ(rows, c.rows);
    // A page size of 0 turns paging off and would also divide by zero below, and a search without
    // rows has no pages to count.
    if (c.pageSize > 0 && c.rows > 0) {
      // One request a page, and one more when the last page was full.
      EXPECT_GE(platform::DirectoryRequestCount() - before, (c.rows + c.pageSize - 1) / c.pageSize);
    }
  }
  // "(!sn=Smith)" is no LDAP filter: refused, nothing read.
  size_t rows = 0;
  EXPECT_EQ(CountRows(domain.Get(), u"(!sn=Smith)", ADS_SCOPE_SUBTREE, 100, rows), E_ADS_INVALID_FILTER);
  // The same condition with its inner parentheses is accepted. The server gives no count for it,
  // so it only has to find something.
  EXPECT_EQ(CountRows(domain.Get(), u"(!(sn=Smith))", ADS_SCOPE_SUBTREE, 1000, rows), S_OK);
  EXPECT_GT(rows, 0u);
}

// Steps two searches of the same object in turn, each with its own handle. If they shared a
// position or a page cookie, one would take rows from the other and the counts would differ.
TEST_F(AdsiDirectoryTest, TwoPagedSearchesRunAtOnceOnOneObject) {
  Ref<IDirectorySearch> domain;
  ASSERT_EQ(ADsGetObject(Path(Expect("BASE")).c_str(), IID_IDirectorySearch, domain.Out()), S_OK);
  ADS_SEARCHPREF_INFO page = {};
  page.dwSearchPref = ADS_SEARCHPREF_PAGESIZE;
  page.vValue.dwType = ADSTYPE_INTEGER;
  // With more than 250 rows expected, 20 rows a page means at least 13 pages for each search, so
  // page requests of the two are interleaved many times.
  page.vValue.Integer = 20;
  ASSERT_EQ(domain->SetSearchPreference(&page, 1), S_OK);
  char16_t filter[] = u"(objectClass=user)";
  char16_t name[] = u"sAMAccountName";
  LPWSTR attributes[] = {name};
  ADS_SEARCH_HANDLE outer = nullptr, inner = nullptr;
  ASSERT_EQ(domain->ExecuteSearch(filter, attributes, 1, &outer), S_OK);
  ASSERT_EQ(domain->ExecuteSearch(filter, attributes, 1, &inner), S_OK);
  size_t outerRows = 0, innerRows = 0;
  // GetNextRow on a fresh handle moves to the first row, so GetFirstRow is not needed.
  HRESULT a = domain->GetNextRow(outer), b = domain->GetNextRow(inner);
  // Each side moves one row per round and stops on its own result. An error ends that side just as
  // the end of the rows does, which is why both results are checked after the loop.
  while (a == S_OK || b == S_OK) {
    if (a == S_OK) {
      ++outerRows;
      a = domain->GetNextRow(outer);
    }
    if (b == S_OK) {
      ++innerRows;
      b = domain->GetNextRow(inner);
    }
  }
  EXPECT_EQ(a, S_ADS_NOMORE_ROWS);
  EXPECT_EQ(b, S_ADS_NOMORE_ROWS);
  EXPECT_EQ(outerRows, innerRows);
  EXPECT_GT(outerRows, 250u);
  EXPECT_EQ(domain->CloseSearchHandle(outer), S_OK);
  EXPECT_EQ(domain->CloseSearchHandle(inner), S_OK);
  // A handle is good for one close; the second must be refused with an error and must not touch
  // the search again.
  EXPECT_EQ(domain->CloseSearchHandle(inner), E_ADS_BAD_PARAMETER);

  ADS_SEARCHPREF_INFO unknown = {};
  unknown.dwSearchPref = static_cast<ADS_SEARCHPREF_ENUM>(99);
  // S_ADS_ERRORSOCCURRED is a success code, so SUCCEEDED alone would miss the refusal. The reason
  // is in the dwStatus of the preference concerned.
  EXPECT_EQ(domain->SetSearchPreference(&unknown, 1), S_ADS_ERRORSOCCURRED);
  EXPECT_EQ(unknown.dwStatus, ADS_STATUS_INVALID_SEARCHPREF);
}

TEST_F(AdsiDirectoryTest, ObjectsAreCreatedChangedAndDeleted) {
  Ref<IADsContainer> container;
  ASSERT_EQ(ADsGetObject(Path("OU=Users," + Expect("BASE")).c_str(), IID_IADsContainer, container.Out()), S_OK);
  Ref<IDispatch> made;
  // A name with the characters a DN escapes.
  const char16_t* relative = u"CN=Lane\\, Lois \\+ \\=Planet/Daily";
  // Create only prepares the object on the client. The entry reaches the server with SetInfo, so
  // the attribute put in between is part of the first write.
  ASSERT_EQ(container->Create(u"user", relative, reinterpret_cast<IDispatch**>(made.Out())), S_OK);
  Ref<IADsUser> user;
  ASSERT_EQ(made->QueryInterface(IID_IADsUser, user.Out()), S_OK);
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_BSTR;
  value.bstrVal = SysAllocString(u"llane");
  ASSERT_EQ(user->Put(u"sAMAccountName", value), S_OK);
  // The string is freed before SetInfo runs, so the test counts on Put having taken its own copy,
  // as COM expects for an input argument.
  VariantClear(&value);
  ASSERT_EQ(user->SetInfo(), S_OK);

  // Generated: a GUID, a SID in the domain's space, a surname, disabled.
  ASSERT_EQ(user->Get(u"objectGUID", &value), S_OK);
  const std::string guid = Bytes(value);
  EXPECT_EQ(guid.size(), 16u);
  VariantClear(&value);
  ASSERT_EQ(user->Get(u"objectSid", &value), S_OK);
  const std::string sid = Bytes(value);
  VariantClear(&value);
  // A SID has 8 bytes of header and 4 for each sub-authority. A domain account has five of them,
  // 21, three for the domain and its own number, so 8 + 5 * 4 = 28.
  EXPECT_EQ(sid.size(), 28u);
  ASSERT_EQ(user->Get(u"sn", &value), S_OK);
  // The surname is the name with the DN escapes taken out, so the backslashes before the comma,
  // plus and equals signs are gone.
  EXPECT_EQ(Text(value), u"Lane, Lois + =Planet/Daily");
  VariantClear(&value);
  VARIANT_BOOL disabled = VARIANT_FALSE;
  ASSERT_EQ(user->get_AccountDisabled(&disabled), S_OK);
  EXPECT_EQ(disabled, VARIANT_TRUE);

  // Found again by its GUID, its path (with the slash escaped) and a search.
  std::string hex;
  for (unsigned char c : guid) {
    static const char kDigits[] = "0123456789abcdef";
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  Ref<IADsUser> again;
  // The digits are in lower case here and in capitals in the binding test; both have to find the
  // object.
  ASSERT_EQ(ADsGetObject((u"LDAP://<GUID=" + U16(hex) + u">").c_str(), IID_IADsUser, again.Out()), S_OK);
  BSTR path = nullptr;
  ASSERT_EQ(again->get_ADsPath(&path), S_OK);
  EXPECT_EQ(std::u16string(path), u"LDAP://CN=Lane\\, Lois \\+ \\=Planet\\/Daily,OU=Users," + U16(Expect("BASE")));
  Ref<IADs> byPath;
  EXPECT_EQ(ADsGetObject(path, IID_IADs, byPath.Out()), S_OK);
  SysFreeString(path);

  // Enabled, committed, read back from the server.
  ASSERT_EQ(again->put_AccountDisabled(VARIANT_FALSE), S_OK);
  ASSERT_EQ(again->SetInfo(), S_OK);
  ASSERT_EQ(again->SetPassword(u"Correct Horse 9!"), S_OK);
  Ref<IADs> fresh;
  ASSERT_EQ(ADsGetObject(Path("CN=Lane\\, Lois \\+ \\=Planet/Daily,OU=Users," + Expect("BASE")).c_str(), IID_IADs,
                         fresh.Out()),
            S_OK);
  ASSERT_EQ(fresh->Get(u"userAccountControl", &value), S_OK);
  // 544 is 512 + 32. The bit with the value 2, which the DISABLED search filter tests, is not set,
  // so the account was enabled on the server.
  EXPECT_EQ(value.lVal, 544);
  VariantClear(&value);
  // The password is kept hashed by the server, never as given.
  ASSERT_EQ(Read(fresh.Get(), u"userPassword", &value), S_OK);
  // The stored value may arrive as text or as bytes. Text gives an empty string for bytes, and
  // that picks the second form.
  const std::u16string stored = Text(value).empty() ? U16(Bytes(value)) : Text(value);
  // rfind with position 0 looks at the very start only, so the result is 0 only when the value
  // begins with the scheme name.
  EXPECT_EQ(stored.rfind(u"{SSHA}", 0), 0u);
  EXPECT_EQ(stored.find(u"Correct Horse"), std::u16string::npos);
  VariantClear(&value);

  // A new object's own properties cannot be set twice: the name exists.
  Ref<IDispatch> twin;
  ASSERT_EQ(container->Create(u"user", relative, reinterpret_cast<IDispatch**>(twin.Out())), S_OK);
  Ref<IADs> twinObject;
  ASSERT_EQ(twin->QueryInterface(IID_IADs, twinObject.Out()), S_OK);
  // The second Create succeeds because nothing has been sent yet; the clash of names shows only
  // when SetInfo tries to add the entry.
  EXPECT_EQ(twinObject->SetInfo(), HRESULT_FROM_WIN32(ERROR_OBJECT_ALREADY_EXISTS));

  // Delete on a container takes effect at once, without SetInfo, as the failed bind below shows.
  ASSERT_EQ(container->Delete(u"user", relative), S_OK);
  Ref<IADs> gone;
  EXPECT_EQ(ADsGetObject(Path("CN=Lane\\, Lois \\+ \\=Planet/Daily,OU=Users," + Expect("BASE")).c_str(), IID_IADs,
                         gone.Out()),
            HRESULT_FROM_WIN32(ERROR_DS_NO_SUCH_OBJECT));
  // A container that holds objects is not deleted.
  Ref<IADsContainer> domain;
  ASSERT_EQ(ADsGetObject(Path(Expect("BASE")).c_str(), IID_IADsContainer, domain.Out()), S_OK);
  EXPECT_EQ(domain->Delete(u"organizationalUnit", u"OU=Users"), HRESULT_FROM_WIN32(ERROR_DS_CANT_ON_NON_LEAF));
  // A relative name that is not one component is refused.
  EXPECT_EQ(container->Create(u"user", u"CN=a,CN=b", reinterpret_cast<IDispatch**>(twin.Out())), E_ADS_BAD_PATHNAME);
}

TEST_F(AdsiDirectoryTest, ContainersCountListFindAndMoveTheirChildren) {
  const std::string remote = "OU=Remote,OU=Users," + Expect("BASE");
  Ref<IADsContainer> container;
  ASSERT_EQ(ADsGetObject(Path(remote).c_str(), IID_IADsContainer, container.Out()), S_OK);
  LONG count = 0;
  ASSERT_EQ(container->get_Count(&count), S_OK);
  EXPECT_EQ(count, 2);
  Ref<IUnknown> listed;
  ASSERT_EQ(container->get__NewEnum(reinterpret_cast<IUnknown**>(listed.Out())), S_OK);
  Ref<IEnumVARIANT> children;
  ASSERT_EQ(listed->QueryInterface(IID_IEnumVARIANT, children.Out()), S_OK);
  VARIANT items[3];
  ULONG fetched = 0;
  // Three items are asked for and two exist, so Next gives S_FALSE and sets the count to 2. Only
  // the first two elements are filled, and the loop stops at that count.
  EXPECT_EQ(children->Next(3, items, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 2u);
  for (ULONG i = 0; i < fetched; ++i) {
    Ref<IADsUser> user;
    EXPECT_EQ(items[i].vt, VT_DISPATCH);
    EXPECT_EQ(items[i].pdispVal->QueryInterface(IID_IADsUser, user.Out()), S_OK);
    // Drops the reference the enumerator handed over; the user Ref holds one of its own from
    // QueryInterface.
    VariantClear(&items[i]);
  }
  Ref<IDispatch> found;
  EXPECT_EQ(container->GetObject(u"user", u"CN=Rita Remote", reinterpret_cast<IDispatch**>(found.Out())), S_OK);
  // The name exists but belongs to a user, so asking for a group has to fail: the class is part of
  // the lookup.
  EXPECT_EQ(container->GetObject(u"group", u"CN=Rita Remote", reinterpret_cast<IDispatch**>(found.Out())),
            HRESULT_FROM_WIN32(ERROR_DS_NO_SUCH_OBJECT));

  // A new user moves in under another name and keeps its identity.
  Ref<IADsContainer> users;
  ASSERT_EQ(ADsGetObject(Path("OU=Users," + Expect("BASE")).c_str(), IID_IADsContainer, users.Out()), S_OK);
  Ref<IDispatch> made;
  ASSERT_EQ(users->Create(u"user", u"CN=Mover", reinterpret_cast<IDispatch**>(made.Out())), S_OK);
  Ref<IADs> mover;
  ASSERT_EQ(made->QueryInterface(IID_IADs, mover.Out()), S_OK);
  ASSERT_EQ(mover->SetInfo(), S_OK);
  BSTR guid = nullptr;
  ASSERT_EQ(mover->get_GUID(&guid), S_OK);
  Ref<IDispatch> moved;
  // Called on the destination, with the full path of the source and the new relative name. The
  // move happens on the server at once, so the old path must be gone straight after.
  ASSERT_EQ(container->MoveHere(Path("CN=Mover,OU=Users," + Expect("BASE")).c_str(), u"CN=Moved",
                                reinterpret_cast<IDispatch**>(moved.Out())),
            S_OK);
  Ref<IADs> movedObject;
  ASSERT_EQ(moved->QueryInterface(IID_IADs, movedObject.Out()), S_OK);
  BSTR movedGuid = nullptr;
  ASSERT_EQ(movedObject->get_GUID(&movedGuid), S_OK);
  // A copy followed by a delete would give the object a new GUID, so equal GUIDs prove a real
  // move.
  EXPECT_EQ(std::u16string(movedGuid), std::u16string(guid));
  SysFreeString(guid);
  SysFreeString(movedGuid);
  Ref<IADs> old;
  EXPECT_EQ(ADsGetObject(Path("CN=Mover,OU=Users," + Expect("BASE")).c_str(), IID_IADs, old.Out()),
            HRESULT_FROM_WIN32(ERROR_DS_NO_SUCH_OBJECT));
  EXPECT_EQ(container->Delete(u"user", u"CN=Moved"), S_OK);
}

TEST_F(AdsiDirectoryTest, GroupMembershipChangesOnTheServer) {
  Ref<IADsContainer> groups;
  ASSERT_EQ(ADsGetObject(Path("OU=Groups," + Expect("BASE")).c_str(), IID_IADsContainer, groups.Out()), S_OK);
  Ref<IDispatch> made;
  ASSERT_EQ(groups->Create(u"group", u"CN=Membership Test", reinterpret_cast<IDispatch**>(made.Out())), S_OK);
  Ref<IADsGroup> group;
  ASSERT_EQ(made->QueryInterface(IID_IADsGroup, group.Out()), S_OK);
  ASSERT_EQ(group->put_Description(u"made by a test"), S_OK);
  // The group has to exist on the server before members can be added, because Add and Remove work
  // on the stored entry.
  ASSERT_EQ(group->SetInfo(), S_OK);

  const std::u16string member = Path(Expect("USER42_DN"));
  const std::u16string bySid = u"LDAP://<SID=" + U16(Expect("USER42_SID")) + u">";
  VARIANT_BOOL is = VARIANT_TRUE;
  ASSERT_EQ(group->IsMember(member.c_str(), &is), S_OK);
  EXPECT_EQ(is, VARIANT_FALSE);
  // A change not yet committed survives the membership change.
  ASSERT_EQ(group->put_Description(u"changed"), S_OK);
  // Add writes the membership at once, while the description is still waiting for SetInfo. If Add
  // reloaded the object and dropped pending values, the check below would read the old
  // description.
  ASSERT_EQ(group->Add(member.c_str()), S_OK);
  // The SID path names the user just added by DN. Members must be compared as objects, not as path
  // texts, for this to count as a duplicate.
  EXPECT_EQ(group->Add(bySid.c_str()), HRESULT_FROM_WIN32(ERROR_OBJECT_ALREADY_EXISTS));
  BSTR description = nullptr;
  ASSERT_EQ(group->get_Description(&description), S_OK);
  EXPECT_EQ(std::u16string(description), u"changed");
  SysFreeString(description);
  ASSERT_EQ(group->SetInfo(), S_OK);
  ASSERT_EQ(group->IsMember(bySid.c_str(), &is), S_OK);
  EXPECT_EQ(is, VARIANT_TRUE);

  Ref<IADs> user;
  // The user is bound after the change, so its values are read with the new membership: the staff
  // group and this one make 2.
  ASSERT_EQ(ADsGetObject(member.c_str(), IID_IADs, user.Out()), S_OK);
  VARIANT value;
  ASSERT_EQ(user->Get(u"memberOf", &value), S_OK);
  EXPECT_EQ(Texts(value).size(), 2u);
  VariantClear(&value);

  EXPECT_EQ(group->Add((u"LDAP://CN=Nobody," + U16(Expect("BASE"))).c_str()),
            HRESULT_FROM_WIN32(ERROR_DS_NO_SUCH_OBJECT));
  ASSERT_EQ(group->Remove(member.c_str()), S_OK);
  ASSERT_EQ(group->IsMember(member.c_str(), &is), S_OK);
  EXPECT_EQ(is, VARIANT_FALSE);
  // Deleting the group also brings the user's memberOf back to the staff group alone, which the
  // attribute test compares exactly.
  EXPECT_EQ(groups->Delete(u"group", u"CN=Membership Test"), S_OK);
}

TEST_F(AdsiDirectoryTest, AccessEntriesAreReadAndWritten) {
  const std::u16string path = Path(Expect("USER50_DN"));
  const std::u16string trustee = U16(Expect("USER42_SID"));
  // The entry is written once with the trustee as a SID and once as a domain account name. Both
  // must come back as the SID, so the name has to be resolved on the way to the server.
  for (const std::u16string& given : {trustee, std::u16string(u"EXAMPLE\\user042")}) {
    Ref<IADs> object;
    ASSERT_EQ(ADsGetObject(path.c_str(), IID_IADs, object.Out()), S_OK);
    VARIANT descriptorValue;
    ASSERT_EQ(object->Get(u"nTSecurityDescriptor", &descriptorValue), S_OK);
    ASSERT_EQ(descriptorValue.vt, VT_DISPATCH);
    Ref<IADsSecurityDescriptor> descriptor;
    ASSERT_EQ(descriptorValue.pdispVal->QueryInterface(IID_IADsSecurityDescriptor, descriptor.Out()), S_OK);
    Ref<IDispatch> listDispatch;
    ASSERT_EQ(descriptor->get_DiscretionaryAcl(reinterpret_cast<IDispatch**>(listDispatch.Out())), S_OK);
    Ref<IADsAccessControlList> list;
    ASSERT_EQ(listDispatch->QueryInterface(IID_IADsAccessControlList, list.Out()), S_OK);
    // The first pass leaves its entry on the server, so the second starts with one more. The
    // result is therefore compared with this count and not with a fixed number.
    LONG before = 0;
    ASSERT_EQ(list->get_AceCount(&before), S_OK);

    Ref<IADsAccessControlEntry> entry;
    ASSERT_EQ(CoCreateInstance(CLSID_AccessControlEntry, nullptr, CLSCTX_INPROC_SERVER, IID_IADsAccessControlEntry,
                               entry.Out()),
              S_OK);
    // The mask has only its top bit set, which does not fit a signed LONG as a positive number. It
    // is cast here and compared as a DWORD after reading.
    ASSERT_EQ(entry->put_AccessMask(static_cast<LONG>(0x80000000u)), S_OK);
    ASSERT_EQ(entry->put_AceType(ADS_ACETYPE_ACCESS_ALLOWED), S_OK);
    ASSERT_EQ(entry->put_AceFlags(ADS_ACEFLAG_INHERIT_ACE), S_OK);
    ASSERT_EQ(entry->put_Trustee(given.c_str()), S_OK);
    ASSERT_EQ(list->put_AclRevision(ACL_REVISION_DS), S_OK);
    ASSERT_EQ(list->AddAce(entry.Get()), S_OK);
    ASSERT_EQ(descriptor->put_DiscretionaryAcl(list.Get()), S_OK);
    // The variant still refers to the same descriptor object that was edited through the
    // descriptor Ref, so putting it back carries the new entry. It may be cleared only after this
    // call.
    ASSERT_EQ(object->Put(u"nTSecurityDescriptor", descriptorValue), S_OK);
    VariantClear(&descriptorValue);
    ASSERT_EQ(object->SetInfo(), S_OK);

    // Read back from the server by a new bind.
    Ref<IADs> again;
    ASSERT_EQ(ADsGetObject(path.c_str(), IID_IADs, again.Out()), S_OK);
    VARIANT read;
    ASSERT_EQ(again->Get(u"nTSecurityDescriptor", &read), S_OK);
    Ref<IADsSecurityDescriptor> readDescriptor;
    ASSERT_EQ(read.pdispVal->QueryInterface(IID_IADsSecurityDescriptor, readDescriptor.Out()), S_OK);
    VariantClear(&read);
    Ref<IDispatch> readListDispatch;
    ASSERT_EQ(readDescriptor->get_DiscretionaryAcl(reinterpret_cast<IDispatch**>(readListDispatch.Out())), S_OK);
    Ref<IADsAccessControlList> readList;
    ASSERT_EQ(readListDispatch->QueryInterface(IID_IADsAccessControlList, readList.Out()), S_OK);
    LONG count = 0;
    ASSERT_EQ(readList->get_AceCount(&count), S_OK);
    EXPECT_EQ(count, before + 1);
    Ref<IUnknown> enumeratorUnknown;
    ASSERT_EQ(readList->get__NewEnum(reinterpret_cast<IUnknown**>(enumeratorUnknown.Out())), S_OK);
    Ref<IEnumVARIANT> enumerator;
    ASSERT_EQ(enumeratorUnknown->QueryInterface(IID_IEnumVARIANT, enumerator.Out()), S_OK);
    VARIANT last;
    // The loop clears this variant before its first assignment, so it must start out empty. If the
    // list has no entries it stays empty, and the type check after the loop fails cleanly.
    VariantInit(&last);
    VARIANT item;
    ULONG fetched = 0;
    while (enumerator->Next(1, &item, &fetched) == S_OK && fetched == 1) {
      VariantClear(&last);
      // A plain assignment hands the reference from item to last, so item is not cleared. The test
      // expects the added entry at the end of the list, which is why the last one is kept.
      last = item;
    }
    ASSERT_EQ(last.vt, VT_DISPATCH);
    Ref<IADsAccessControlEntry> lastEntry;
    ASSERT_EQ(last.pdispVal->QueryInterface(IID_IADsAccessControlEntry, lastEntry.Out()), S_OK);
    VariantClear(&last);
    // The starting values differ from the expected ones, so a getter that fails and writes nothing
    // cannot pass. The type starts at -1 because "access allowed" is 0.
    LONG mask = 0, type = -1, flags = 0;
    BSTR who = nullptr;
    lastEntry->get_AccessMask(&mask);
    lastEntry->get_AceType(&type);
    lastEntry->get_AceFlags(&flags);
    lastEntry->get_Trustee(&who);
    EXPECT_EQ(static_cast<DWORD>(mask), 0x80000000u);
    EXPECT_EQ(type, ADS_ACETYPE_ACCESS_ALLOWED);
    EXPECT_EQ(flags, ADS_ACEFLAG_INHERIT_ACE);
    EXPECT_EQ(std::u16string(who), trustee);
    SysFreeString(who);
  }
  // A trustee that names nobody is refused when the descriptor is written.
  Ref<IADs> object;
  ASSERT_EQ(ADsGetObject(path.c_str(), IID_IADs, object.Out()), S_OK);
  VARIANT descriptorValue;
  ASSERT_EQ(object->Get(u"nTSecurityDescriptor", &descriptorValue), S_OK);
  Ref<IADsSecurityDescriptor> descriptor;
  ASSERT_EQ(descriptorValue.pdispVal->QueryInterface(IID_IADsSecurityDescriptor, descriptor.Out()), S_OK);
  Ref<IDispatch> list;
  ASSERT_EQ(descriptor->get_DiscretionaryAcl(reinterpret_cast<IDispatch**>(list.Out())), S_OK);
  Ref<IADsAccessControlList> acl;
  ASSERT_EQ(list->QueryInterface(IID_IADsAccessControlList, acl.Out()), S_OK);
  Ref<IADsAccessControlEntry> entry;
  ASSERT_EQ(CoCreateInstance(CLSID_AccessControlEntry, nullptr, CLSCTX_INPROC_SERVER, IID_IADsAccessControlEntry,
                             entry.Out()),
            S_OK);
  entry->put_Trustee(u"EXAMPLE\\nobody-at-all");
  // The list is not handed back with put_DiscretionaryAcl here, so the refusal depends on the
  // entry reaching the descriptor through the list it gave out.
  acl->AddAce(entry.Get());
  // The refusal comes from Put itself, while the trustee is being converted. SetInfo is not
  // called, so the stored descriptor stays as it was.
  EXPECT_EQ(object->Put(u"nTSecurityDescriptor", descriptorValue), E_ADS_CANT_CONVERT_DATATYPE);
  VariantClear(&descriptorValue);
}

TEST_F(AdsiDirectoryTest, AServerStoppedMidSearchFailsTheSearch) {
  // This test stops its server, so it starts one of its own; stopping the shared one would fail
  // the tests that follow.
  DirectoryServer own;
  ASSERT_TRUE(own.Running());
  ASSERT_TRUE(own.PointMachineRoot());
  Ref<IDirectorySearch> domain;
  ASSERT_EQ(ADsGetObject(Path(own.Expect("BASE")).c_str(), IID_IDirectorySearch, domain.Out()), S_OK);
  ADS_SEARCHPREF_INFO page = {};
  page.dwSearchPref = ADS_SEARCHPREF_PAGESIZE;
  page.vValue.dwType = ADSTYPE_INTEGER;
  page.vValue.Integer = 50;
  ASSERT_EQ(domain->SetSearchPreference(&page, 1), S_OK);
  char16_t filter[] = u"(objectClass=user)";
  ADS_SEARCH_HANDLE handle = nullptr;
  // A null list with the count -1 asks for all attributes.
  ASSERT_EQ(domain->ExecuteSearch(filter, nullptr, static_cast<DWORD>(-1), &handle), S_OK);
  ASSERT_EQ(domain->GetFirstRow(handle), S_OK);
  own.Stop();
  // Starts at 1 for the row GetFirstRow already read. The first page holds 50 rows, so 49 more
  // come from memory after the stop, and the 51st needs a request that cannot be answered.
  size_t rows = 1;
  HRESULT hr;
  while ((hr = domain->GetNextRow(handle)) == S_OK) ++rows;
  EXPECT_EQ(rows, 50u);
  EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
  EXPECT_NE(hr, S_ADS_NOMORE_ROWS);
  // The failure stays: the search never turns into an early end.
  EXPECT_EQ(domain->GetNextRow(handle), hr);
  EXPECT_EQ(domain->CloseSearchHandle(handle), S_OK);
  // Keeps later tests from picking up a connection to the stopped server.
  platform::ResetDirectoryConnections();
}

TEST_F(AdsiDirectoryTest, AMissingServerFailsAtOnceAndASilentOneRunsOutOfTime) {
  ASSERT_TRUE(platform::SetDirectoryServer(u"ldapi://%2Ftmp%2Fvok-no-such-server%2Fldapi"));
  // A connection left open by an earlier test could still answer and hide the missing server, so
  // connections are dropped after the address is changed.
  platform::ResetDirectoryConnections();
  auto start = std::chrono::steady_clock::now();
  Ref<IADs> object;
  EXPECT_EQ(ADsGetObject(u"LDAP://RootDSE", IID_IADs, object.Out()), HRESULT_FROM_WIN32(ERROR_DS_SERVER_DOWN));
  // There is no socket at that path, so connecting fails straight away; the limit shows that no
  // waiting for a timeout is involved.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));

  // A socket that takes connections but never answers.
  const std::string socketPath = m_root.Path() + "/silent";
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path is a fixed array and the path needs its terminator as well, so the length must be
  // strictly smaller.
  ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
  std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  // The kernel completes connections into the listen queue without an accept call. The client
  // therefore connects, sends its request and waits, which is a different failure from a missing
  // server.
  ASSERT_EQ(listen(listener, 4), 0);
  std::u16string uri = u"ldapi://";
  // An ldapi address carries the socket path where a host name would stand, so its slashes are
  // written as %2F: "/tmp/x" becomes "%2Ftmp%2Fx".
  for (char c : socketPath) {
    if (c == '/') {
      uri += u"%2F";
    } else {
      uri += static_cast<char16_t>(c);
    }
  }
  ASSERT_TRUE(platform::SetDirectoryServer(uri.c_str(), 200, 300));
  platform::ResetDirectoryConnections();
  start = std::chrono::steady_clock::now();
  // Connecting worked, so the error must be the timeout and not "server down" as above. The wide
  // limit of three seconds leaves room for a slow machine while still catching a bind that hangs.
  EXPECT_EQ(ADsGetObject(u"LDAP://RootDSE", IID_IADs, object.Out()), HRESULT_FROM_WIN32(ERROR_TIMEOUT));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  close(listener);
  platform::ResetDirectoryConnections();
}

}  // namespace
