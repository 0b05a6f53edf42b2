// The current server's name, the current user, a schema class's allowed
// attributes and the display-name refresh.
#include "directory/actions/account_server_actions.h"

#include "core/strings/literal.h"
#include "directory/actions/display_names_refresh.h"
#include "directory/lists/ad_associated.h"
#include "directory/objects/ad_object.h"
#include "directory/tests/directory_actions_fixture.h"
#include "platform/win32/ascii.h"
#include "platform/winreg/machine_db.h"
#include "system/access/account_blocks.h"

#include <set>

namespace directory_action_tests {
namespace {

using AccountServerActionsTest = DirectoryActionsTest;

// Runs the action on three blocks: an unnamed current server, which takes the computer's name, one
// that already has a name, which keeps it, and a plain CZIBVOKADServer, which is refused.
TEST_F(AccountServerActionsTest, TheCurrentServerIsNamedAfterTheComputerOnce) {
  // Fixes the computer name first, so that the expected text does not depend on the machine the
  // test runs on.
  ASSERT_TRUE(platform::SetLocalComputerName(u"FS1"));
  CZIBVOKADServerCurrent server;
  CZAVOKADServerCurrentNameGet get;
  ASSERT_TRUE(get.Run(&server, FALSE));
  EXPECT_EQ(std::u16string(server.GetDisplayNameItem().GetString()), u"FS1");
  // A name already in place wins: the computer is still FS1 here, yet the block keeps MAIL01 and
  // the run counts as a success.
  CZIBVOKADServerCurrent named;
  named.GetDisplayNameItem() = CString(u"MAIL01");
  ASSERT_TRUE(get.Run(&named, FALSE));
  EXPECT_EQ(std::u16string(named.GetDisplayNameItem().GetString()), u"MAIL01");
  // Only the block for the current server may be named after this computer. For a server block of
  // the general kind the action returns FALSE.
  CZIBVOKADServer other;
  CZAVOKADServerCurrentNameGet wrong;
  EXPECT_FALSE(wrong.Run(&other, FALSE));
}

// The account block supplies the expected name and SID, and the directory user block must answer
// the same values while the count of directory requests stands still.
TEST_F(AccountServerActionsTest, TheCurrentUserIsTheAccountTheProcessRunsAsWithoutTheDirectory) {
  CZIBVOKAccountCurrent account;
  CVOKString expectedName;
  CVOKSID expectedSid;
  ASSERT_TRUE(account.ReadNamedValue(u"sAMAccountName", &expectedName));
  ASSERT_TRUE(account.ReadNamedValue(u"objectSID", &expectedSid));
  // Without this check two empty names would compare equal below and prove nothing.
  ASSERT_FALSE(expectedName.IsEmpty());
  // Counted before the user block is made, so a request sent while constructing it would show up
  // as well as one sent by the reads.
  const unsigned long long before = platform::DirectoryRequestCount();
  CZIBVOKADUserCurrent user;
  CVOKString name;
  ASSERT_TRUE(user.ReadNamedValue(CString(u"sAMAccountName"), &name));
  EXPECT_EQ(name.GetCString(), expectedName.GetCString());
  CVOKSID sid;
  // The name was asked for without a prefix and the SID is asked for with "LDAP=", so both
  // spellings have to be answered without a request.
  ASSERT_TRUE(user.ReadNamedValue(CString(u"LDAP=objectSID"), &sid));
  EXPECT_EQ(std::u16string(sid.GetStringSid().GetString()), std::u16string(expectedSid.GetStringSid().GetString()));
  EXPECT_EQ(platform::DirectoryRequestCount(), before);
}

// Covers three states of the list: one that counts as read already, one that has to be completed
// from the class and its superclasses, and a class that yields no attribute at all.
TEST_F(AccountServerActionsTest, AllowedAttributesAreTheMustAndMayOfTheClassAndItsSuperclasses) {
  InitRoot();
  // Two attributes listed: taken as read, nothing asked.
  CZIBVOKADSchemaClass filled;
  // Two entries are enough for the list to count as read. The "user" block further down starts
  // with one entry and is still read, so a single entry does not stop the action.
  filled.GetPropsAllowedAttributes().FindOrAddProp(u"cn");
  filled.GetPropsAllowedAttributes().FindOrAddProp(u"sn");
  CZAVOKADSchemaClassAttributesAllowedRead read;
  const unsigned long long before = platform::DirectoryRequestCount();
  ASSERT_TRUE(read.Run(&filled, FALSE));
  EXPECT_EQ(platform::DirectoryRequestCount(), before);

  // "user" below "organizationalPerson" below "person": the class's own
  // must and may attributes (its system lists known here from the cache) and
  // the superclasses' are listed once each, the one listed before kept.
  CZIBVOKADSchemaClass user;
  user.GetLDAPDisplayName() = CString(u"user");
  // The DN names the class in the schema of the test directory, with the configuration part filled
  // in from the fixture's expected values.
  user.SetDN(CString(u"CN=User,CN=Schema,") + Expect("CONFIG"));
  CVOKArrayString must;
  must.Add(u"userPrincipalName");
  CVOKArrayString may;
  may.Add(u"sAMAccountName");
  // Differs from the "cn" listed beforehand only in case. If names were compared exactly, the list
  // would end up with both spellings and the check for duplicates below would fail.
  may.Add(u"CN");
  user.GetPropCache().SetProp(u"systemMustContain", &must);
  user.GetPropCache().SetProp(u"systemMayContain", &may);
  // Listed before the run, so this entry is the one that has to survive when "CN" arrives from the
  // may list.
  user.GetPropsAllowedAttributes().FindOrAddProp(u"cn");
  CZAVOKADSchemaClassAttributesAllowedRead readUser;
  ASSERT_TRUE(readUser.Run(&user, FALSE)) << CodesText(readUser);
  CZIBVOKADSchemaProps& allowed = user.GetPropsAllowedAttributes();
  // The person class's own "sn" comes from two levels up.
  for (const char16_t* name : {u"cn", u"sn", u"userPrincipalName", u"sAMAccountName"}) {
    // Each name stands for one source: "cn" was there before, "sn" comes from a superclass,
    // "userPrincipalName" from the must list and "sAMAccountName" from the may list.
    EXPECT_NE(allowed.FindSubBlock(name), nullptr) << Utf8(name);
  }
  // Holds the names folded to one case. Inserting a name that is already there gives false in
  // second, so "CN" next to "cn" is reported as a duplicate.
  std::set<std::u16string> seen;
  for (INT i = 0; i < allowed.GetSubBlockCount(); ++i) {
    auto* prop = DYNAMIC_DOWNCAST(CZIBVOKADSchemaProp, allowed.GetSubBlockAt(i));
    ASSERT_NE(prop, nullptr);
    std::u16string folded;
    for (const char16_t ch : prop->GetLDAPDisplayName().GetCString().view()) folded += platform::FoldAscii(ch);
    EXPECT_TRUE(seen.insert(folded).second) << Utf8(prop->GetLDAPDisplayName().GetCString());
  }

  // A class without any: 16000128, the list as it was.
  CZIBVOKADSchemaClass bare;
  bare.GetLDAPDisplayName() = CString(u"bareClass");
  const CVOKArrayString none;
  // All four lists are put into the cache as empty ones, so the class is known to have no
  // attributes of its own.
  for (const char16_t* list : {u"mustContain", u"mayContain", u"systemMustContain", u"systemMayContain"}) {
    bare.GetPropCache().SetProp(list, &none);
  }
  // The class names itself as its superclass, as the top class of a directory schema does. The
  // climb has to end here instead of going round.
  const CVOKStringLiteral top(CString(u"bareClass"));
  bare.GetPropCache().SetProp(u"subClassOf", &top);
  CZAVOKADSchemaClassAttributesAllowedRead readBare;
  EXPECT_FALSE(readBare.Run(&bare, FALSE));
  EXPECT_TRUE(readBare.HasErrorCode(16000128)) << CodesText(readBare);
  EXPECT_EQ(bare.GetPropsAllowedAttributes().GetSubBlockCount(), 0);
}

// A block holding a directory object and a list of directory records.
class CRefreshedBlock : public CVOKInfoBlock {
 public:
  // Registers both members as data items, which makes them reachable by name through the block.
  // They are members, so the pointers stay valid as long as the block lives.
  CRefreshedBlock() {
    AddDataItem(&m_users, CVOKString(u"Users"), kItemNotSaved);
    AddDataItem(&m_text, CVOKString(u"Text"), kItemNotSaved);
  }
  CZIBVOKADUsersAssociated m_users;
  CVOKString m_text;
};

// One action object runs three times, and IsChanged has to speak of the latest run alone: TRUE
// after the stale record, FALSE when nothing differs, TRUE again for the stale user block.
TEST_F(AccountServerActionsTest, DisplayNamesAreRefreshedFromTheDirectory) {
  CZAVOKInfoBlockDisplayNamesRefresh refresh;
  // The embedded blocks are named by their class IDs and not saved.
  EXPECT_NE(refresh.FindSubBlock(u"13000008"), nullptr);

  CRefreshedBlock block;
  // The cast relies on the user list making records of exactly this class.
  CZIBVOKADUserAssociated* record = static_cast<CZIBVOKADUserAssociated*>(block.m_users.AddNewAssociated());
  ASSERT_NE(record, nullptr);
  record->m_dn = Expect("USER42_DN");
  record->m_displayName = CString(u"Old Name");
  // An ordinary text item beside the list, there to show that the refresh leaves it alone.
  block.m_text = CString(u"not a directory value");
  ASSERT_TRUE(refresh.Run(&block, FALSE)) << CodesText(refresh);
  EXPECT_TRUE(refresh.IsChanged());
  // The expected name is read through a separate user block, so the test compares with what the
  // directory holds now and not with a fixed text.
  CZIBVOKADUser user;
  user.SetDN(Expect("USER42_DN"));
  CVOKString current;
  ASSERT_TRUE(user.ReadNamedValue(u"LDAP=displayName", &current));
  EXPECT_EQ(std::u16string(record->m_displayName.GetString()), std::u16string(current.GetString()));
  EXPECT_EQ(std::u16string(block.m_text.GetString()), u"not a directory value");

  // Nothing differs now.
  ASSERT_TRUE(refresh.Run(&block, FALSE));
  // The flag was TRUE after the first run, so this also shows that a run starts by clearing it.
  EXPECT_FALSE(refresh.IsChanged());

  // A directory object block itself.
  CZIBVOKADUser stale;
  stale.SetDN(Expect("USER42_DN"));
  stale.GetDisplayNameItem() = CString(u"Stale");
  ASSERT_TRUE(refresh.Run(&stale, FALSE));
  EXPECT_TRUE(refresh.IsChanged());
  EXPECT_EQ(std::u16string(stale.GetDisplayNameItem().GetString()), std::u16string(current.GetString()));
}

}  // namespace
}  // namespace directory_action_tests
