// Mailboxes made and taken away on a directory user through the mailbox
// interface of the Exchange management objects, with the store side called
// through its seam; and the rights granted on the organisation and on a
// server, read back from their security descriptors.
#include "directory/mailboxes/mailbox_actions.h"

#include <algorithm>

#include "core/seams.h"
#include "directory/actions/action_helpers_internal.h"
#include "directory/exchange/exchange_blocks.h"
#include "directory/seams.h"
#include "directory/tests/directory_actions_fixture.h"
#include "platform/com/dispatch.h"
#include "config/access/registry_access.h"

namespace directory_action_tests {
namespace {

// What the store seam was asked.
struct StoreCalls {
  int created = 0;
  int released = 0;
  std::string user;
  std::string store;
  bool refuseRelease = false;
};
StoreCalls g_calls;

BOOL FakeCreate(CVOKInfoBlock*, CVOKInfoBlock* user, CVOKInfoBlock* store) {
  ++g_calls.created;
  g_calls.user = Utf8(ADObjectFrom(user)->GetDN().GetCString());
  g_calls.store = Utf8(ADObjectFrom(store)->GetDN().GetCString());
  return TRUE;
}

BOOL FakeRelease(CVOKInfoBlock* caller, CVOKInfoBlock*) {
  ++g_calls.released;
  if (g_calls.refuseRelease) return caller->ErrorFail();
  return TRUE;
}

// The user's home store as the directory holds it now.
std::string HomeMDB(const CString& dn) {
  CZIBVOKADUser user;
  user.SetDN(dn);
  CVOKString value;
  if (!user.ReadNamedValue(u"LDAP=homeMDB", &value)) return "(unreadable)";
  return Utf8(value.GetCString());
}

class MailboxActionsTest : public DirectoryActionsTest {
 protected:
  void SetUp() override {
    DirectoryActionsTest::SetUp();
    g_calls = StoreCalls();
    MailboxStoreHooks().createMailboxStore = &FakeCreate;
    MailboxStoreHooks().releaseMailboxStore = &FakeRelease;
    m_rolf = Expect("REMOTE_USER_DN");
    m_rolf.Replace(u"Rita", u"Rolf");
    m_store1 = Expect("STORE1_DN");
    m_server1 = m_store1.Mid(m_store1.Find(u",CN=InformationStore,") + 21);
  }

  // The registry keys by which the management objects count as installed.
  static void InstallManagementObjects() {
    CVOKRegistryKey progId;
    ASSERT_TRUE(progId.CreateKey(HKEY_CLASSES_ROOT, CString(u"ExAdmin.SystemMgr\\CLSID")));
    CVOKString clsid(CString(u"{5A2B0C10-1111-2222-3333-444455556666}"));
    ASSERT_TRUE(progId.SetValue(CString(), &clsid));
    CVOKRegistryKey server;
    ASSERT_TRUE(
        server.CreateKey(HKEY_CLASSES_ROOT, CString(u"CLSID\\{5A2B0C10-1111-2222-3333-444455556666}\\InProcServer32")));
    CVOKString path(CString(u"C:\\Program Files\\Exchange\\exadmin.dll"));
    ASSERT_TRUE(server.SetValue(CString(), &path));
  }

  BOOL Create(const CString& userDN, CVOKInfoBlock& store, CVOKAction& action) {
    CZIBVOKExchangeMailbox user;
    user.SetDN(userDN);
    return action.RunWithSourceAndDestination(&user, &store);
  }

  CVOKScopedSeam<VOKMailboxStoreHooks> m_hooks{MailboxStoreHooks()};
  CString m_rolf;
  CString m_store1;
  CString m_server1;
};

TEST_F(MailboxActionsTest, AMailboxIsMadeAndTakenAway) {
  InstallManagementObjects();
  ASSERT_EQ(HomeMDB(m_rolf), "");
  CZIBVOKExchangeMailboxStore store;
  store.SetDN(m_store1);
  CZAVOKExchangeMailboxCreate create;
  ASSERT_TRUE(Create(m_rolf, store, create)) << CodesText(create);
  EXPECT_EQ(Lower(HomeMDB(m_rolf)), Lower(Utf8(m_store1)));
  EXPECT_EQ(g_calls.created, 1);
  EXPECT_EQ(g_calls.user, Utf8(m_rolf));
  EXPECT_EQ(g_calls.store, Utf8(m_store1));
  CZIBVOKADUser made;
  made.SetDN(m_rolf);
  CVOKString server;
  ASSERT_TRUE(made.ReadNamedValue(u"LDAP=msExchHomeServerName", &server));
  EXPECT_FALSE(server.IsEmpty());

  // A second mailbox for the same user is refused by the interface.
  CZAVOKExchangeMailboxCreate again;
  EXPECT_FALSE(Create(m_rolf, store, again));
  EXPECT_EQ(g_calls.created, 1);

  // The store refuses to let go: the directory keeps the mailbox.
  g_calls.refuseRelease = true;
  CZIBVOKExchangeMailbox user;
  user.SetDN(m_rolf);
  CZAVOKExchangeMailboxDelete refused;
  EXPECT_FALSE(refused.Run(&user, FALSE));
  EXPECT_EQ(Lower(HomeMDB(m_rolf)), Lower(Utf8(m_store1)));

  g_calls.refuseRelease = false;
  CZIBVOKExchangeMailbox again2;
  again2.SetDN(m_rolf);
  CZAVOKExchangeMailboxDelete remove;
  ASSERT_TRUE(remove.Run(&again2, FALSE)) << CodesText(remove);
  EXPECT_EQ(HomeMDB(m_rolf), "");
  EXPECT_EQ(g_calls.released, 2);
}

TEST_F(MailboxActionsTest, CreationRefusesBeforeTouchingTheDirectory) {
  CZIBVOKExchangeMailboxStore store;
  store.SetDN(m_store1);
  // Without the management objects.
  CZAVOKExchangeMailboxCreate create;
  EXPECT_FALSE(Create(m_rolf, store, create));
  EXPECT_TRUE(create.HasErrorCode(16000284)) << CodesText(create);
  EXPECT_EQ(HomeMDB(m_rolf), "");

  InstallManagementObjects();
  CZIBVOKADContainer notAStore;
  notAStore.SetDN(m_store1);
  CZIBVOKExchangeMailboxStore unnamed;
  unnamed.SetReadsDisabled(TRUE);
  struct Case {
    const char* name;
    CString user;
    CVOKInfoBlock* store;
    DWORD code;
  };
  const Case cases[] = {
      {"a destination that is no mailbox store", m_rolf, &notAStore, 16000115},
      {"a store without a name", m_rolf, &unnamed, 16000115},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CZAVOKExchangeMailboxCreate refused;
    EXPECT_FALSE(Create(c.user, *c.store, refused));
    EXPECT_TRUE(refused.HasErrorCode(c.code)) << CodesText(refused);
  }
  // Any directory object is a user to the action; a group has no mailbox.
  CZIBVOKADObject group;
  group.SetDN(Expect("STAFF_DN"));
  CZAVOKExchangeMailboxCreate noMailbox;
  EXPECT_FALSE(noMailbox.RunWithSourceAndDestination(&group, &store));
  EXPECT_TRUE(noMailbox.HasErrorCode(16000128)) << CodesText(noMailbox);
  EXPECT_EQ(HomeMDB(m_rolf), "");
  EXPECT_EQ(g_calls.created, 0);
}

// The organisation is granted read access, the server read access and the
// extended rights of mailbox logons, never every right; both granted and
// inherited, to the source's SID. A source without a SID adds nothing.
TEST_F(MailboxActionsTest, PermissionsGrantOnlyWhatIsNeeded) {
  CZIBVOKADUser trustee;
  trustee.SetDN(Expect("USER42_DN"));
  const std::u16string sid = Utf16Of(Server().Expect("USER42_SID"));
  CZIBVOKExchangeOrganization organisation;
  organisation.SetDN(Expect("ORGANISATION"));
  CZIBVOKExchangeServer server;
  server.SetDN(m_server1);

  struct Case {
    const char* name;
    std::unique_ptr<CVOKAction> action;
    CVOKInfoBlock* target;
    LONG mask;
  };
  std::vector<Case> cases;
  cases.push_back({"organisation", std::make_unique<CZAVOKExchangePermissionsOrganizationViewSet>(), &organisation,
                   static_cast<LONG>(0x80000000u)});
  cases.push_back({"server", std::make_unique<CZAVOKExchangePermissionsServerLogonMailboxesSet>(), &server,
                   static_cast<LONG>(0x80000100u)});
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CString dn = ADObjectFrom(c.target)->GetDN().GetCString();
    const size_t before = ReadAces(dn).size();
    ASSERT_TRUE(c.action->RunWithSourceAndDestination(&trustee, c.target)) << CodesText(*c.action);
    const std::vector<Ace> aces = ReadAces(dn);
    ASSERT_EQ(aces.size(), before + 1);
    const auto granted = std::find_if(aces.begin(), aces.end(), [&](const Ace& ace) { return ace.trustee == sid; });
    ASSERT_NE(granted, aces.end());
    EXPECT_EQ(granted->type, 0);   // allowed
    EXPECT_EQ(granted->flags, 2);  // inherited
    EXPECT_EQ(granted->mask, c.mask);
  }

  // No SID, or the wrong kind of destination: nothing is added.
  CZIBVOKADUser noSid;
  noSid.SetReadsDisabled(TRUE);
  const size_t before = ReadAces(m_server1).size();
  CZAVOKExchangePermissionsServerLogonMailboxesSet withoutSid;
  EXPECT_FALSE(withoutSid.RunWithSourceAndDestination(&noSid, &server));
  EXPECT_TRUE(withoutSid.HasErrorCode(16000115)) << CodesText(withoutSid);
  CZAVOKExchangePermissionsServerLogonMailboxesSet wrongTarget;
  EXPECT_FALSE(wrongTarget.RunWithSourceAndDestination(&trustee, &organisation));
  EXPECT_TRUE(wrongTarget.HasErrorCode(16000115)) << CodesText(wrongTarget);
  EXPECT_EQ(ReadAces(m_server1).size(), before);
}

}  // namespace
}  // namespace directory_action_tests
