// Binding, attribute reads, the root and paged searches against the test
// program's private directory server, with libldap as the oracle of what the
// server holds.
#include <gtest/gtest.h>
#include <ldap.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <set>
#include <string>

#include "config/classes.h"
#include "core/binary/binary.h"
#include "core/strings/literal.h"
#include "directory/classes.h"
#include "directory/lists/ad_associated.h"
#include "directory/objects/ad_object.h"
#include "directory/objects/ad_root.h"
#include "directory/search/search_run.h"
#include "engine/classes.h"
#include "infoblock/classes.h"
#include "infoblock/errors/error_list.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/rules/action_thread.h"
#include "platform/adsi/adsi.h"
#include "platform/win32/paths.h"
#include "platform/win32/threads.h"
#include "registry/binding.h"
#include "service/app.h"
#include "service/classes.h"
#include "system/access/app_wide_objects.h"
#include "system/classes.h"
#include "testsupport/directory_server.h"

namespace {

using testing_directory::SharedDirectoryServer;

// Runs binds, attribute reads and searches against a private LDAP server and compares the rows
// with what libldap reads from the shared one, both sides brought to one DN spelling by
// OracleForm. The fixture gives each test a fresh machine root, application and action, while the
// shared server and the class registration serve the whole suite. Tests that need a server to go
// away start one of their own. Two searches are interrupted through the static hook of
// CHookedRecord, which therefore has to be cleared around each test.
std::string ServerUtf8(const CVOKString& s) { return s.GetCString().ToUtf8(); }
CString ServerText(const std::string& utf8) { return CString::FromUtf8(utf8); }

// A DN in the form ldap_dn2str gives, in lower case (types are written as
// the server or the stand-in spells them).
std::string OracleForm(const std::string& dn) {
  LDAPDN parsed = nullptr;
  char* normal = nullptr;
  std::string out = "<unparsable>";
  // Parsing and printing again evens out spacing and escaping, so two spellings of one DN compare
  // equal. A DN that does not parse becomes a fixed marker, which still shows up as a difference
  // in a set.
  if (ldap_str2dn(dn.c_str(), &parsed, LDAP_DN_FORMAT_LDAPV3) == LDAP_SUCCESS &&
      ldap_dn2str(parsed, &normal, LDAP_DN_FORMAT_LDAPV3) == LDAP_SUCCESS) {
    out = normal;
    // The cast keeps bytes above 0x7F, as in UTF-8 names, within the range tolower is defined for.
    for (char& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  }
  // Both free functions accept null, which covers a failure in either of the two steps.
  ldap_memfree(normal);
  ldap_dnfree(parsed);
  return out;
}

// The DNs the server answers for the filter under the base (subtree), read
// with libldap directly.
std::set<std::string> ServerDNs(const std::string& filter) {
  // A failed connection or bind returns this set empty, so comparing it with a search that found
  // rows fails instead of passing unnoticed.
  std::set<std::string> dns;
  LDAP* ld = nullptr;
  if (ldap_initialize(&ld, SharedDirectoryServer().Uri().c_str()) != LDAP_SUCCESS) return dns;
  // SASL binds exist only in LDAP version 3, so the version has to be set before the bind.
  int version = LDAP_VERSION3;
  ldap_set_option(ld, LDAP_OPT_PROTOCOL_VERSION, &version);
  // SASL EXTERNAL with the empty authorisation identity as initial response.
  char nothing[] = "";
  // Length zero with a non-null pointer sends an initial response that is empty; a null pointer
  // would send none at all.
  berval empty{0, nothing};
  const int bound = ldap_sasl_bind_s(ld, nullptr, "EXTERNAL", &empty, nullptr, nullptr, nullptr);
  if (bound != LDAP_SUCCESS) {
    ldap_unbind_ext_s(ld, nullptr, nullptr);
    return dns;
  }
  const std::string base = SharedDirectoryServer().Expect("BASE");
  // The LDAP selector for "no attributes": only the entries' DNs come back, and they are all this
  // function uses.
  char noAttributes[] = "1.1";
  char* attributes[] = {noAttributes, nullptr};
  LDAPMessage* result = nullptr;
  if (ldap_search_ext_s(ld, base.c_str(), LDAP_SCOPE_SUBTREE, filter.c_str(), attributes, 0, nullptr, nullptr, nullptr,
                        0, &result) == LDAP_SUCCESS) {
    for (LDAPMessage* entry = ldap_first_entry(ld, result); entry != nullptr; entry = ldap_next_entry(ld, entry)) {
      char* dn = ldap_get_dn(ld, entry);
      // DNs go in through the same normal form DNsOf uses; without it, a difference in letter case
      // would look like a missing entry.
      dns.insert(OracleForm(dn));
      ldap_memfree(dn);
    }
  }
  // Freed outside the success branch, because libldap can hand over a result message even when the
  // search reports an error. Null is accepted.
  ldap_msgfree(result);
  ldap_unbind_ext_s(ld, nullptr, nullptr);
  return dns;
}

// A record that calls the test's hook each time a row's values are written.
class CHookedRecord : public CZIBVOKADObjectAssociated {
  // Makes the class creatable from its runtime class, which is all a list receives through
  // SetClasses.
  DECLARE_DYNCREATE(CHookedRecord)

 public:
  // Static because the list creates the records itself, so a test never holds an instance on which
  // to set a hook.
  static inline std::function<void()> onRow;
  CVOKObject* GetValue(const CString& name) const override {
    // Only the request for GUID fires the hook, so a row with several values is counted once as
    // long as its GUID is asked for once. The hook runs before the value is handed back.
    if (onRow && name == CString(u"GUID")) onRow();
    return CZIBVOKADObjectAssociated::GetValue(name);
  }
};
IMPLEMENT_DYNCREATE(CHookedRecord, CZIBVOKADObjectAssociated)

class DirectoryServerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static constexpr VOKClassRecordList kLibraries[] = {&InfoBlockClassRecords, &ConfigClassRecords,
                                                        &SystemClassRecords,    &EngineClassRecords,
                                                        &ServiceClassRecords,   &DirectoryClassRecords};
    RegisterAllClasses(kLibraries);
    InitDirectoryLibrary();
    platform::RegisterAdsiModule();
    ASSERT_TRUE(SharedDirectoryServer().Running());
  }

  void SetUp() override {
    m_app.Install();
    ASSERT_TRUE(m_app.GetAppWideObjects().Initialize());
    CHookedRecord::onRow = nullptr;
  }
  void TearDown() override {
    // The hooks capture locals of the test body by reference, and those are gone by now. Clearing
    // comes before EndApplication, so that nothing the shutdown does can call into them.
    CHookedRecord::onRow = nullptr;
    m_app.EndApplication();
  }

  CZIBVOKADRoot* Root() {
    // The lookup runs on behalf of m_action, which is where the tests read the error text when
    // this returns null.
    return DYNAMIC_DOWNCAST(
        CZIBVOKADRoot, VOKFindByLookup(&m_action, CVOKLookup(CString(u"Application.AppWideObjects.ADRoot")), FALSE));
  }

  // A subtree search of the parameters under the domain into the list.
  BOOL Search(CZIBVOKADSearchParms& parms, CVOKInfoBlocksAssociated& results) {
    CZIBVOKADRoot* root = Root();
    if (root == nullptr) return FALSE;
    // The root is added only if the parameters have none yet, so the same parameters can be
    // searched again without a second root. The scope is left as the caller set it: one level
    // unless SetIncludeSubcontainers was called.
    if (parms.GetRoots().GetSubBlockCount() == 0 && parms.AddRoot(root) == nullptr) return FALSE;
    return ADSearchRun(&m_action, &parms, &results);
  }

  static std::set<std::string> DNsOf(const CVOKInfoBlocksAssociated& results) {
    // Being a set, this hides a row delivered twice; only a check of GetCount against an expected
    // number reveals that.
    std::set<std::string> dns;
    for (INT i = 0; i < results.GetCount(); ++i) {
      const auto* dn = DYNAMIC_DOWNCAST(CVOKString, results.GetAt(i)->GetValue(CString(u"DN")));
      if (dn != nullptr) dns.insert(OracleForm(ServerUtf8(*dn)));
    }
    return dns;
  }

  // Members are built in this order and destroyed in reverse, so the machine root is in place
  // before the application exists and outlasts both it and the action.
  platform::ScopedMachineRoot m_root;
  CVOKApp m_app;
  CVOKAction m_action;
};

TEST_F(DirectoryServerTest, TheRootLearnsTheDomainFromRootDSE) {
  CZIBVOKADRoot* root = Root();
  // The streamed lambda runs only when the assertion fails, so the error text is not collected on
  // the normal path.
  ASSERT_NE(root, nullptr) << ServerUtf8([&] {
    CVOKString text;
    m_action.GetErrorsText(text, TRUE, TRUE);
    return text;
  }());
  EXPECT_EQ(ServerUtf8(root->GetDN()), SharedDirectoryServer().Expect("BASE"));
  EXPECT_EQ(ServerUtf8(root->GetConfigurationNamingContext()), SharedDirectoryServer().Expect("CONFIG"));
  CVOKString name;
  ASSERT_TRUE(root->ReadNamedValue(CString(u"DisplayName"), &name));
  EXPECT_EQ(ServerUtf8(name), "example.test");
  // A second initialisation does nothing and succeeds.
  CZAVOKADRootInit init;
  EXPECT_TRUE(init.Execute(root));
}

TEST_F(DirectoryServerTest, TheSchemaContainerLearnsItsNamingContext) {
  CZIBVOKADRoot* root = Root();
  ASSERT_NE(root, nullptr);
  CVOKObject* schema =
      VOKFindByLookup(&m_action, CVOKLookup(CString(u"Application.AppWideObjects.ADRoot.ADRootSchema")), FALSE);
  // Compares addresses: the lookup path has to end at the root's own schema member, not at an
  // equal copy.
  ASSERT_EQ(schema, &root->GetSchema());
  EXPECT_TRUE(root->GetSchema().GetDN().StartsWith(CVOKString(u"CN=Schema,"), TRUE))
      << ServerUtf8(root->GetSchema().GetDN());
}

TEST_F(DirectoryServerTest, WithoutAServerTheRootIsNotAvailableAtOnce) {
  // Started only to be stopped again: the machine root then names an address where a server has
  // been but no longer answers.
  testing_directory::DirectoryServer gone;
  ASSERT_TRUE(gone.Running());
  ASSERT_TRUE(gone.PointMachineRoot(500, 1000));
  gone.Stop();
  CZIBVOKADRoot root;
  CZAVOKADRootInit init;
  init.SetParentLink(&m_app);
  EXPECT_FALSE(init.Execute(&root));
  EXPECT_TRUE(root.IsNotAvailable());
  EXPECT_TRUE(root.GetDN().IsEmpty());
  EXPECT_GT(init.GetErrorCount(), 0);
  // Later initialisations fail at once without a new error.
  CZAVOKADRootInit later;
  // Taken after the first failure. The counter must not move during the second attempt, which
  // shows that the failure comes from the state of the root and not from asking the server again.
  const unsigned long long before = platform::DirectoryRequestCount();
  EXPECT_FALSE(later.Execute(&root));
  EXPECT_EQ(later.GetErrorCount(), 0);
  EXPECT_EQ(platform::DirectoryRequestCount(), before);
  // Drops the connections made while the machine root named the stopped server, so that they do
  // not carry over into the next test.
  platform::ResetDirectoryConnections();
}

TEST_F(DirectoryServerTest, BindsByDNByGUIDAndBySID) {
  // The root's initialisation loads the library.
  ASSERT_NE(Root(), nullptr);
  const std::string dn = SharedDirectoryServer().Expect("USER42_DN");
  CZIBVOKADUser byDn;
  byDn.SetDN(ServerText(dn));
  CVOKADPtrIADsUser holder;
  // The block serves as its own action here, so a bind error is recorded on byDn, which is where
  // the message reads it.
  ASSERT_TRUE(ADBindObject(&byDn, &byDn, holder)) << ServerUtf8([&] {
    CVOKString text;
    byDn.GetErrorsText(text, TRUE, TRUE);
    return text;
  }());

  // The GUID in the attribute's byte order.
  const std::string hex = SharedDirectoryServer().Expect("USER42_GUID");
  ASSERT_EQ(hex.size(), 32u);
  BYTE bytes[16];
  // Two hex digits make one byte: for "0a1b...", i = 1 takes the characters at 2 and 3, "1b", and
  // stores 27.
  for (int i = 0; i < 16; ++i) bytes[i] = static_cast<BYTE>(std::stoi(hex.substr(i * 2, 2), nullptr, 16));
  GUID guid{};
  // Copies the bytes as they stand, without swapping. On a little-endian machine the leading bytes
  // 78 56 34 12 become Data1 = 0x12345678.
  std::memcpy(&guid, bytes, sizeof(guid));
  CZIBVOKADUser byGuid;
  // Neither DN nor SID is set on this block, so the read below can reach the user only through the
  // GUID.
  byGuid.GetObjectGUID() = CVOKGUID(guid);
  CVOKString found;
  ASSERT_TRUE(byGuid.ReadNamedValue(CString(u"LDAP=sAMAccountName"), &found));
  CVOKString expected;
  ASSERT_TRUE(byDn.ReadNamedValue(CString(u"LDAP=sAMAccountName"), &expected));
  EXPECT_FALSE(expected.IsEmpty());
  EXPECT_EQ(ServerUtf8(found), ServerUtf8(expected));

  // The SID as the directory holds it.
  CVOKPtrAutoDeleteObject sidValue;
  ASSERT_TRUE(byDn.GetComputedValue(CString(u"LDAP=objectSid"), sidValue));
  CZIBVOKADUser bySid;
  // The SID goes straight from the attribute value into a block without DN or GUID, which leaves
  // the bind no other key.
  ASSERT_TRUE(bySid.GetObjectSID().SetFrom(sidValue.GetPtr()));
  ASSERT_FALSE(bySid.GetObjectSID().IsEmpty());
  ASSERT_TRUE(bySid.ReadNamedValue(CString(u"LDAP=sAMAccountName"), &found));
  EXPECT_EQ(ServerUtf8(found), ServerUtf8(expected));

  // The GUID read from the directory names the same object.
  CZIBVOKADUser located;
  located.SetDN(byDn.GetDN().GetCString());
  CVOKPtrAutoDeleteObject guidValue;
  // Asking for the computed value also fills the block's own GUID member, and the copy below
  // depends on that.
  ASSERT_TRUE(located.GetComputedValue(CString(u"objectGUID"), guidValue));
  CZIBVOKADUser again;
  again.GetObjectGUID() = located.GetObjectGUID();
  ASSERT_FALSE(again.GetObjectGUID().IsEmpty());
  EXPECT_TRUE(AreObjectsEqual(&again.GetObjectGUID(), &byGuid.GetObjectGUID()));
  ASSERT_TRUE(again.ReadNamedValue(CString(u"LDAP=sAMAccountName"), &found));
  EXPECT_EQ(ServerUtf8(found), ServerUtf8(expected));

  // An object that does not exist: 16000280 and the directory's code.
  CZIBVOKADUser missing;
  // Only the first component is invented; the parent exists, so the bind fails on the entry
  // itself.
  missing.SetDN(ServerText("CN=Nobody," + SharedDirectoryServer().Expect("BASE")));
  EXPECT_FALSE(ADBindObject(&missing, &missing, holder));
  EXPECT_TRUE(missing.HasErrorCode(VOK_ERROR_AD_BIND_FAILED));
}

TEST_F(DirectoryServerTest, AttributesComeThroughTheCacheAndStayLiteral) {
  CZIBVOKADUser user;
  user.SetDN(ServerText(SharedDirectoryServer().Expect("USER42_DN")));
  const unsigned long long before = platform::DirectoryRequestCount();
  CVOKString value;
  ASSERT_TRUE(user.ReadNamedValue(CString(u"LDAP=sn"), &value));
  EXPECT_FALSE(value.IsEmpty());
  const unsigned long long afterFirst = platform::DirectoryRequestCount();
  // Checks only for an increase, since the first read includes the bind and may take more than one
  // request.
  EXPECT_GT(afterFirst, before);
  ASSERT_TRUE(user.ReadNamedValue(CString(u"LDAP=sn"), &value));
  ASSERT_TRUE(user.ReadNamedValue(CString(u"LDAP=carLicense"), &value));
  EXPECT_TRUE(value.IsEmpty());
  // Counted after the first read of an attribute the user lacks. That read succeeds with an empty
  // value, and the repeat must send nothing, so absence is cached as well as values.
  const unsigned long long afterMissing = platform::DirectoryRequestCount();
  ASSERT_TRUE(user.ReadNamedValue(CString(u"LDAP=carLicense"), &value));
  EXPECT_EQ(platform::DirectoryRequestCount(), afterMissing);

  // A value holding a placeholder written to the directory and read back by
  // a fresh block is never expanded.
  const CVOKStringLiteral text(CString(u"<%Application.AppWideObjects.ADRoot.DisplayName%>"));
  CZIBVOKADUser writer;
  writer.SetDN(user.GetDN().GetCString());
  // This sets the item in the block only; the directory is changed further down, through the ADSI
  // interface.
  ASSERT_TRUE(writer.SetDataItemValue(CString(u"LDAP=description"), &text));
  CVOKADPtrIADs holder;
  ASSERT_TRUE(ADBindObject(&writer, &writer, holder));
  // A plain view of the interface the holder keeps, so it is not released here.
  auto* object = static_cast<IADs*>(holder.GetPtr());
  VARIANT put;
  VariantInit(&put);
  put.vt = VT_BSTR;
  put.bstrVal = SysAllocString(text.GetString());
  ASSERT_EQ(object->Put(u"description", put), S_OK);
  VariantClear(&put);
  // Put changes only the local property cache of the ADSI object; SetInfo sends the change to the
  // server.
  ASSERT_EQ(object->SetInfo(), S_OK);
  // A new block has no cached description, so the value compared has made the trip through the
  // directory.
  CZIBVOKADUser reader;
  reader.SetDN(user.GetDN().GetCString());
  ASSERT_TRUE(reader.ReadNamedValue(CString(u"LDAP=description"), &value));
  EXPECT_EQ(ServerUtf8(value), ServerUtf8(text));
}

TEST_F(DirectoryServerTest, PagedSearchesFindWhatTheServerHolds) {
  // Every user of the subtree, more than two pages.
  CZIBVOKADSearchParmsADUsers users;
  users.SetIncludeSubcontainers(TRUE);
  CZIBVOKADUsersAssociated found;
  ASSERT_TRUE(Search(users, found)) << ServerUtf8([&] {
    CVOKString text;
    m_action.GetErrorsText(text, TRUE, TRUE);
    return text;
  }());
  // A floor independent of the server's own figure: were the test data to shrink, the search might
  // fit in fewer pages and no longer exercise the paging.
  EXPECT_GT(found.GetCount(), 250);
  EXPECT_EQ(found.GetCount(), SharedDirectoryServer().ExpectNumber("ALL_USERS"));
  // In the directory schema computer derives from user, so objectClass=user alone would match
  // computer accounts too. The count above catches duplicates, this set catches wrong entries.
  EXPECT_EQ(DNsOf(found), ServerDNs("(&(objectClass=user)(!(objectClass=computer)))"));
  for (INT i = 0; i < found.GetCount(); ++i) {
    const auto* record = DYNAMIC_DOWNCAST(CZIBVOKADObjectAssociated, found.GetAt(i));
    ASSERT_NE(record, nullptr);
    EXPECT_FALSE(record->m_guid.IsEmpty());
    EXPECT_FALSE(record->m_displayName.IsEmpty());
  }
  // A list that holds entries counts as searched.
  EXPECT_TRUE(ADSearchRun(&m_action, &users, &found));

  // The example filters, checked by what the server answers.
  const CVOKString smith(u"Smith");
  // The marker makes the star a wildcard, so the criterion has to come out as the j* of the filter
  // it is compared with.
  const CVOKString j(CString(u"j") + CString(kADFilterWildcardMarker));
  CZIBVOKADSearchParms bySurname;
  bySurname.SetIncludeSubcontainers(TRUE);
  bySurname.AddCriterion(CString(u"sn"), &smith);
  CZIBVOKADObjectsAssociated smiths;
  ASSERT_TRUE(Search(bySurname, smiths));
  EXPECT_EQ(smiths.GetCount(), SharedDirectoryServer().ExpectNumber("SN_SMITH"));
  EXPECT_EQ(DNsOf(smiths), ServerDNs("(sn=Smith)"));

  const CVOKString user(u"user");
  CZIBVOKADSearchParms notSmith;
  notSmith.SetIncludeSubcontainers(TRUE);
  notSmith.NewCriterion(TRUE, FALSE)->AddProp(CString(u"objectClass"), &user);
  // TRUE as the second argument negates the criterion, giving (!(sn=Smith)). Users without any sn
  // match it too, and the server's answer includes them.
  notSmith.NewCriterion(TRUE, TRUE)->AddProp(CString(u"sn"), &smith);
  CZIBVOKADObjectsAssociated others;
  ASSERT_TRUE(Search(notSmith, others));
  EXPECT_EQ(DNsOf(others), ServerDNs("(&(objectClass=user)(!(sn=Smith)))"));

  CZIBVOKADSearchParms accounts;
  accounts.SetIncludeSubcontainers(TRUE);
  accounts.NewCriterion(TRUE, FALSE)->AddProp(CString(u"objectClass"), &user);
  accounts.NewCriterion(TRUE, FALSE)->AddProp(CString(u"sAMAccountName"), &j);
  CZIBVOKADObjectsAssociated js;
  ASSERT_TRUE(Search(accounts, js));
  EXPECT_EQ(DNsOf(js), ServerDNs("(&(objectClass=user)(sAMAccountName=j*))"));

  // One level below the domain finds its containers, not the users in them.
  CZIBVOKADSearchParmsADContainers containers;
  // SetIncludeSubcontainers is not called, so this search stays at one level.
  CZIBVOKADContainersAssociated direct;
  ASSERT_TRUE(Search(containers, direct));
  EXPECT_GT(direct.GetCount(), 0);
  CZIBVOKADSearchParmsADUsers oneLevel;
  CZIBVOKADUsersAssociated none;
  ASSERT_TRUE(Search(oneLevel, none));
  // Compared only as fewer than the subtree search found, so the test does not depend on whether
  // some users sit directly under the domain.
  EXPECT_LT(none.GetCount(), found.GetCount());
}

TEST_F(DirectoryServerTest, AStopRequestFailsTheSearchAndLeavesNoRows) {
  ASSERT_NE(Root(), nullptr);
  CZIBVOKThreadInfo own;
  CZIBVOKThreadInfo* info = GetCurrentThreadInfo();
  // True only if this test supplies the thread's entry. If the thread already has one, that entry
  // is used and must stay registered afterwards.
  const bool registered = info == nullptr;
  if (registered) {
    ASSERT_TRUE(VOKRegisterThreadInfo(GetCurrentThreadId(), &own));
    info = &own;
  }
  int rows = 0;
  CHookedRecord::onRow = [&] {
    // Row 150 lies within the more than 250 users the subtree holds, so the stop comes with rows
    // already written and others still due.
    if (++rows == 150) info->SetStop(TRUE);
  };
  CZIBVOKADSearchParmsADUsers users;
  users.SetIncludeSubcontainers(TRUE);
  CZIBVOKADObjectsAssociated found;
  found.SetClasses(RUNTIME_CLASS(CZIBVOKADObject), RUNTIME_CLASS(CHookedRecord));
  EXPECT_FALSE(Search(users, found));
  // Cleared straight after the search, because info may belong to the thread itself and a flag
  // left set would stop later work too.
  info->SetStop(FALSE);
  // Must happen before own goes out of scope, since the registration was given its address.
  if (registered) VOKUnregisterThreadInfo(GetCurrentThreadId());
  EXPECT_TRUE(m_action.IsLastError(VOK_ERROR_CANCELLED, VOK_CODETYPE_FRAMEWORK));
  EXPECT_EQ(found.GetCount(), 0);
  // Shows that the search really reached the hook and did not fail for some earlier reason.
  EXPECT_GE(rows, 150);
}

TEST_F(DirectoryServerTest, AServerStoppedMidSearchFailsItAndLeavesNoRows) {
  // A server of its own, because stopping the shared one would take it away from the rest of the
  // suite.
  testing_directory::DirectoryServer own;
  ASSERT_TRUE(own.Running());
  // Done before Search makes the test's first Root() lookup, which is to meet this server and not
  // the shared one.
  ASSERT_TRUE(own.PointMachineRoot(500, 1000));
  int rows = 0;
  CHookedRecord::onRow = [&] {
    if (++rows == 150) own.Stop();
  };
  CZIBVOKADSearchParmsADUsers users;
  users.SetIncludeSubcontainers(TRUE);
  CZIBVOKADObjectsAssociated found;
  found.SetClasses(RUNTIME_CLASS(CZIBVOKADObject), RUNTIME_CLASS(CHookedRecord));
  EXPECT_FALSE(Search(users, found));
  // Rows written before the connection broke must be gone as well, so a caller cannot mistake a
  // partial list for a complete one.
  EXPECT_EQ(found.GetCount(), 0);
  EXPECT_GT(m_action.GetErrorCount(), 0);
  platform::ResetDirectoryConnections();
}

}  // namespace
