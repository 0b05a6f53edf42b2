// Access-control entries of a directory object against the private
// directory server: the descriptor and its list bound once, entries added
// with their type, flags and trustee, twice when added twice, and nothing
// written for a trustee without SID.
#include "directory/actions/security_actions.h"

#include "directory/actions/action_helpers_internal.h"
#include "directory/tests/directory_actions_fixture.h"
#include "platform/com/dispatch.h"
#include "platform/security/sid.h"
#include "platform/win32/memory.h"
#include "system/access/account_blocks.h"
#include "config/filesystem/file_system.h"

#include <algorithm>
#include <filesystem>

namespace directory_action_tests {
namespace {

using SecurityActionsTest = DirectoryActionsTest;

TEST_F(SecurityActionsTest, EntriesAreAddedWithTheirTypeFlagsAndTrustee) {
  // A container of this test's own.
  CZIBVOKADContainer users;
  // The parent container; the create action takes the new object as its source and this one as its
  // destination.
  users.SetDN(Below(u"OU=Users"));
  CZIBVOKADContainer target;
  // Class and name are set before the create action runs, because the new object is made from
  // them.
  target.GetObjectClassItem() = CString(u"container");
  const CVOKString name(u"Acl Test");
  target.GetPropCache().SetProp(u"cn", &name);
  CZAVOKADObjectCreate create;
  ASSERT_TRUE(create.RunWithSourceAndDestination(&target, &users)) << CodesText(create);
  // In ADSI a created object is stored only by SetInfo, so without this step the entries below
  // would have no object to go to.
  CZAVOKADObjectSetInfo commit;
  ASSERT_TRUE(commit.Run(&target, FALSE)) << CodesText(commit);
  // The DN is kept as text, because the blocks that follow are new ones bound through it alone.
  const CString dn = target.GetDN().GetCString();

  // The descriptor and its list bind in order, once.
  CZIBVOKADObject bound;
  // Holds nothing but the DN, so the action must bind the object itself before it can reach the
  // descriptor.
  bound.SetDN(dn);
  CZAVOKADObjectOpenAccessControlList openList;
  ASSERT_TRUE(openList.Run(&bound, FALSE)) << CodesText(openList);
  EXPECT_TRUE(bound.IsInterfaceOpen());
  EXPECT_NE(DYNAMIC_DOWNCAST(CVOKPtrIUnknown, bound.GetDataItem(u"InterfaceSecurity"))->GetTyped(), nullptr);
  // The request counter shows what a return value cannot: the second run succeeds without asking
  // the server again.
  const unsigned long long before = platform::DirectoryRequestCount();
  ASSERT_TRUE(openList.Run(&bound, FALSE));
  EXPECT_EQ(platform::DirectoryRequestCount(), before);

  // The trustee: user 42, by SID.
  CZIBVOKADUser user;
  user.SetDN(Expect("USER42_DN"));
  CVOKSID sid;
  ASSERT_TRUE(user.ReadNamedValue(u"LDAP=objectSID", &sid));
  ASSERT_FALSE(sid.IsEmpty());

  // A new container may already have entries, so the counts below are relative to this list.
  const std::vector<Ace> initial = ReadAces(dn);
  struct Case {
    BOOL granted;
    BOOL inherited;
    LONG type;
    LONG flags;
  };
  // Not granted gives type 1 and granted type 0; inherited gives flags 2 and otherwise 0. The last
  // two cases are equal on purpose: the second of them must add another entry and not be merged,
  // so the list ends three longer than it began.
  const Case cases[] = {{FALSE, TRUE, 1, 2}, {TRUE, FALSE, 0, 0}, {TRUE, FALSE, 0, 0}};
  size_t expected = initial.size();
  for (const Case& c : cases) {
    CZIBVOKSecurityAccessControlEntry entry;
    entry.GetPermissions().SetValue(0x20014);
    entry.GetGranted().SetValue(c.granted);
    entry.GetInherited().SetValue(c.inherited);
    // GetTrustee hands out a more general type; the SID is only reachable once the block is seen
    // as an account.
    auto* trustee = DYNAMIC_DOWNCAST(CZIBVOKAccount, &entry.GetTrustee());
    ASSERT_NE(trustee, nullptr);
    trustee->GetSID().SetData(sid.GetData(), sid.GetSize());
    // A new block on every turn, so each add binds the object and reads its list afresh.
    CZIBVOKADObject object;
    object.SetDN(dn);
    CZAVOKADObjectSecurityAdd add;
    ASSERT_TRUE(add.RunWithSourceAndDestination(&entry, &object)) << CodesText(add);
    ++expected;
    LONG revision = 0;
    const std::vector<Ace> aces = ReadAces(dn, &revision);
    ASSERT_EQ(aces.size(), expected);
    EXPECT_EQ(revision, 4);
    // Searches the whole list, since the place of a new entry is not fixed. For the repeated case
    // the earlier entry matches as well, so there the size check is what proves the second add.
    const bool found = std::any_of(aces.begin(), aces.end(), [&](const Ace& ace) {
      return ace.type == c.type && ace.flags == c.flags && ace.mask == 0x20014 &&
             ace.trustee == Utf16Of(Server().Expect("USER42_SID"));
    });
    EXPECT_TRUE(found);
  }

  // A trustee without SID: nothing is written.
  CZIBVOKSecurityAccessControlEntry noSid;
  // Given a name but no SID. The add must fail and not write an entry without a trustee, so the
  // count stays at the initial size plus three.
  auto* empty = DYNAMIC_DOWNCAST(CZIBVOKAccount, &noSid.GetTrustee());
  empty->GetAccountName() = CString(u"FS1\\no-such-user");
  CZIBVOKADObject object;
  object.SetDN(dn);
  CZAVOKADObjectSecurityAdd add;
  EXPECT_FALSE(add.RunWithSourceAndDestination(&noSid, &object));
  EXPECT_EQ(ReadAces(dn).size(), expected);

  // Removes the container again, so the directory is left without this test's object.
  CZIBVOKADContainer doomed;
  doomed.SetDN(dn);
  CZAVOKADObjectDelete remove;
  EXPECT_TRUE(remove.Run(&doomed, FALSE)) << CodesText(remove);
}

// A list of entries keeps each entry with its items across a save and a
// load.
TEST_F(SecurityActionsTest, EntriesListKeepsItsEntries) {
  CZIBVOKSecurityAccessControlEntries entries;
  EXPECT_EQ(entries.GetSubBlockClass(), RUNTIME_CLASS(CZIBVOKSecurityAccessControlEntry));
  // Permissions and granted differ between the two entries: 0x10 is granted, 0x20014 is not. A
  // load that mixed up the entries or fell back to defaults would show in the second one.
  for (const LONG mask : {0x10, 0x20014}) {
    CZIBVOKSecurityAccessControlEntry entry;
    entry.GetPermissions().SetValue(mask);
    entry.GetGranted().SetValue(mask == 0x10);
    // The entry ends with each turn of the loop, so the list must hold a copy of its own for the
    // save that follows.
    ASSERT_NE(entries.AddSubBlock(&entry), nullptr);
  }
  // The directory behind drive C: of the paths below; it must exist before the file is saved.
  std::filesystem::create_directories(m_root.Path() + "/drive_c");
  CVOKFileSystem files;
  ASSERT_TRUE(files.SaveBlockFile(u"C:\\entries.dat", &entries)) << files.GetErrorCount();
  // A separate, empty list, so whatever it holds afterwards came from the file.
  CZIBVOKSecurityAccessControlEntries read;
  ASSERT_TRUE(files.LoadBlockFile(u"C:\\entries.dat", &read)) << files.GetErrorCount();
  ASSERT_EQ(read.GetSubBlockCountDirect(), 2);
  auto* second = read.GetSubBlockOfClassAt<CZIBVOKSecurityAccessControlEntry>(1);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->GetPermissions().GetValue(), 0x20014);
  EXPECT_FALSE(second->GetGranted().GetValue());
}

}  // namespace
}  // namespace directory_action_tests
