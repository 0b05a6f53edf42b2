// Groups against the private directory server: direct sub-groups read once,
// nested groups collected depth first with each group once, also when
// memberships form a cycle.
#include "directory/actions/user_group_actions.h"

#include <set>

#include "core/strings/distinguished_name.h"
#include "directory/actions/object_actions.h"
#include "directory/lists/ad_associated.h"
#include "directory/tests/directory_actions_fixture.h"
#include "infoblock/rules/input.h"

namespace directory_action_tests {
namespace {

using UserGroupActionsTest = DirectoryActionsTest;

// Checks how the groups inside a group are read from a private directory server. One test uses
// groups that are already there: it reads the direct sub-groups of All Staff, shows that a second
// read costs no request, then collects the nested ones. The other makes three groups itself, links
// them into a cycle, collects from the first and deletes all three again. Names reduces a list to
// a set of first name parts, so a comparison ignores order; where order matters, the tests look at
// the entries by position.
std::set<std::u16string> Names(const CZIBVOKADGroupsAssociated& list) {
  std::set<std::u16string> names;
  for (INT i = 0; i < list.GetCount(); ++i) {
    names.insert(std::u16string(ADDNFirstValue(list.GetEntry(i)->m_dn.GetCString()).view()));
  }
  return names;
}

// Makes a group in OU=Groups.
bool MakeGroup(CZIBVOKADContainer& container, const char16_t* name, CZIBVOKADGroup& group) {
  const CVOKString account(name);
  // The name goes into the property cache before the create runs, as the create is handed nothing
  // but the group and its container.
  group.GetPropCache().SetProp(u"cn", &account);
  CZAVOKADObjectCreate create;
  if (!create.RunWithSourceAndDestination(&group, &container)) return false;
  CZIBVOKADProp prop;
  prop.SetLDAPName(u"sAMAccountName");
  prop.SetValue(&account);
  CZAVOKADObjectPropWrite write;
  CZAVOKADObjectSetInfo commit;
  // The commit runs only when the write succeeded, and the group counts as made only when both
  // did.
  return write.RunWithSourceAndDestination(&prop, &group) && commit.Run(&group, FALSE);
}

TEST_F(UserGroupActionsTest, SubGroupsDirectAndNested) {
  // All Staff holds Staff and Engineering; Engineering holds Platform.
  CZIBVOKADGroup all;
  all.SetDN(Below(u"CN=All Staff,OU=Groups"));
  CZAVOKADGroupGetSubGroups direct;
  ASSERT_TRUE(direct.Run(&all, FALSE)) << CodesText(direct);
  auto* list = DYNAMIC_DOWNCAST(CZIBVOKADGroupsAssociated,
                                all.GetOrCreateSubBlockOfClass(RUNTIME_CLASS(CZIBVOKADGroupsAssociated), FALSE));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(Names(*list), (std::set<std::u16string>{u"Staff", u"Engineering"}));
  // The count is taken after the first run, so an equal count below means the second run was
  // answered from the list already held by the block.
  const unsigned long long before = platform::DirectoryRequestCount();
  ASSERT_TRUE(direct.Run(&all, FALSE));
  EXPECT_EQ(platform::DirectoryRequestCount(), before);

  // A new block for the same group, so the nested collection cannot lean on the list the direct
  // read left in the first one.
  CZIBVOKADGroup start;
  start.SetDN(Below(u"CN=All Staff,OU=Groups"));
  CZIBVOKADGroupsAssociated nested;
  CZAVOKADGroupGetSubGroupsNested collect;
  ASSERT_TRUE(collect.RunWithSourceAndDestination(&start, &nested)) << CodesText(collect);
  // Staff, Engineering and Platform make three; All Staff, where the collection starts, is not an
  // entry.
  ASSERT_EQ(nested.GetCount(), 3);
  EXPECT_EQ(Names(nested), (std::set<std::u16string>{u"Staff", u"Engineering", u"Platform"}));
  // Depth first: Platform follows Engineering at once.
  for (INT i = 0; i + 1 < nested.GetCount(); ++i) {
    if (ADDNFirstValue(nested.GetEntry(i)->m_dn.GetCString()) == CString(u"Engineering")) {
      EXPECT_EQ(ADDNFirstValue(nested.GetEntry(i + 1)->m_dn.GetCString()), CString(u"Platform"));
    }
  }
}

TEST_F(UserGroupActionsTest, ACycleOfGroupsIsCollectedOnce) {
  // A holds B, B holds C, C holds B.
  CZIBVOKADContainer groups;
  groups.SetDN(Below(u"OU=Groups"));
  CZIBVOKADGroup a;
  CZIBVOKADGroup b;
  CZIBVOKADGroup c;
  ASSERT_TRUE(MakeGroup(groups, u"Cycle A", a));
  ASSERT_TRUE(MakeGroup(groups, u"Cycle B", b));
  ASSERT_TRUE(MakeGroup(groups, u"Cycle C", c));
  // Each pair is a member and the group it joins: B into A, C into B, then B into C, which closes
  // the cycle.
  for (auto [member, group] : {std::pair{&b, &a}, std::pair{&c, &b}, std::pair{&b, &c}}) {
    CZIBVOKADGroup memberBlock;
    memberBlock.SetDN(member->GetDN().GetCString());
    CZIBVOKADGroup groupBlock;
    groupBlock.SetDN(group->GetDN().GetCString());
    CZAVOKADGroupMemberAdd add;
    ASSERT_TRUE(add.RunWithSourceAndDestination(&memberBlock, &groupBlock)) << CodesText(add);
  }
  CZIBVOKADGroup start;
  start.SetDN(a.GetDN().GetCString());
  CZIBVOKADGroupsAssociated nested;
  CZAVOKADGroupGetSubGroupsNested collect;
  ASSERT_TRUE(collect.RunWithSourceAndDestination(&start, &nested)) << CodesText(collect);
  // A is the start and is not listed. B comes from A and C from B; C then leads back to B, which
  // is already there, so the count stays at two.
  ASSERT_EQ(nested.GetCount(), 2);
  EXPECT_EQ(ADDNFirstValue(nested.GetEntry(0)->m_dn.GetCString()), CString(u"Cycle B"));
  EXPECT_EQ(ADDNFirstValue(nested.GetEntry(1)->m_dn.GetCString()), CString(u"Cycle C"));

  for (CZIBVOKADGroup* group : {&a, &b, &c}) {
    CZIBVOKADGroup doomed;
    doomed.SetDN(group->GetDN().GetCString());
    CZAVOKADObjectDelete remove;
    // EXPECT rather than ASSERT, so one failed delete does not keep the remaining groups from
    // being deleted.
    EXPECT_TRUE(remove.Run(&doomed, FALSE)) << CodesText(remove);
  }
}

}  // namespace
}  // namespace directory_action_tests
