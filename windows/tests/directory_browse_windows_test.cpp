// The directory's browse windows and the container and group editors that
// open them, driven against the private directory server with the test
// organisation: what each tree offers, what may be picked, and what an
// editor keeps after OK or Cancel.
#include <string>
#include <vector>

#include "directory/conditions/ad_conditions.h"
#include "directory/lists/ad_associated.h"
#include "mapi/messages/email_addresses.h"
#include "platform/ui/controls/treeview.h"
#include "windows/directory/browse_windows.h"
#include "windows/directory/membership_windows.h"
#include "windows/mail/mail_user_condition_windows.h"
#include "windows/mail/mail_user_windows.h"
#include "mapiactions/conditions/mail_user_conditions.h"
#include "mapiactions/conditions/message_exceptions.h"
#include "windows/tests/windows_fixture.h"
#include "infoblock/block/block_display.h"

namespace windows_tests {
namespace {

namespace automation = platform::automation;

// Compares whole captions, case included, so "Users" does not match "users" or a longer caption
// that contains it.
bool Has(const std::vector<std::u16string>& texts, const std::u16string& text) {
  for (const auto& t : texts)
    if (t == text) return true;
  return false;
}

// The tests share one pattern: scripts are registered per dialog template, a modal call then opens
// the windows, and the scripts press the buttons from inside that call. Scripts are matched by
// template, so the order of registration need not be the order in which the windows open. Runs()
// afterwards tells how many scripts ran.
class DirectoryBrowseTest : public WindowsDirectoryTest {
 protected:
  // The tree of the browse dialog, with the domain's root item expanded.
  static HWND Tree(HWND dialog) { return Control(dialog, CVOKWindowADBrowse::kTree); }
  // The path lists captions from the root down, for example the domain, Users, Remote. The tests
  // compare the result with null to tell whether an item is in the tree.
  static HTREEITEM Find(HWND dialog, const std::vector<std::u16string>& path) {
    return automation::FindTreeItem(Tree(dialog), path);
  }
};

// Caption of the tree's root item; the paths given to Find start with it.
constexpr char16_t kDomain[] = u"example.test";

// The tree comes first and the editor second, both within one VOKDisplayForEdit call. The pick
// made in the tree has to reach the editor's list, then the condition, and last a second condition
// read back from it.
TEST_F(DirectoryBrowseTest, TheContainerEditorOfANewConditionOpensTheTreeAndKeepsWhatIsPicked) {
  CZCVOKADObjectBelongsToADContainer condition;
  CZWCVOKADObjectBelongsToADContainer editor;
  platform::automation::ReadyScript ready;
  // The tree opens by itself: every container of the domain, but not the
  // domain's root, can be ticked; OK waits for a tick.
  ready.OnDialog(CVOKWindowADBrowse::kTemplate, Closing([&](HWND dialog) {
                   const std::vector<std::u16string> top = TreeChildTexts(Tree(dialog), Find(dialog, {kDomain}));
                   EXPECT_TRUE(Has(top, u"Users")) << top.size();
                   EXPECT_TRUE(Has(top, u"Groups"));
                   // Nothing is ticked yet, so OK must be off; ticking Users below has to switch
                   // it on while the dialog stays open.
                   EXPECT_FALSE(IsWindowEnabled(Control(dialog, IDOK)));
                   HTREEITEM users = Find(dialog, {kDomain, u"Users"});
                   ASSERT_NE(users, nullptr);
                   EXPECT_TRUE(automation::CheckTreeItem(Tree(dialog), users, true));
                   EXPECT_TRUE(IsWindowEnabled(Control(dialog, IDOK)));
                   // Sub-containers are offered too.
                   EXPECT_NE(Find(dialog, {kDomain, u"Users", u"Remote"}), nullptr);
                   automation::Click(Control(dialog, IDOK));
                 }));
  ready.OnDialog(
      CZWCVOKADObjectBelongsToADContainer::kTemplate, Closing([&](HWND dialog) {
        // The editor opens with the one container ticked in the tree already listed, so OK is
        // available without pressing Add.
        EXPECT_EQ(SendMessageW(Control(dialog, CZWCVOKADObjectBelongsToADContainer::kList), LVM_GETITEMCOUNT, 0, 0), 1);
        EXPECT_TRUE(IsWindowEnabled(Control(dialog, IDOK)));
        // Clearing the box gives the editor a value of its own to store, checked below through
        // GetIncludeSubContainers.
        EXPECT_TRUE(automation::Check(Control(dialog, CZWCVOKADObjectBelongsToADContainer::kIncludeCheck), false));
        automation::Click(Control(dialog, IDOK));
      }));
  CZZVOKInfoBlockDisplaySettings settings;
  // The editor is a local variable, so FALSE keeps the holder from deleting it. Supplying the
  // window here also lets the test read the errors from this same object after the call.
  settings.GetWindowHolder().HoldObject(&editor, FALSE);
  settings.SetWindowClassID(editor.GetClassID());
  EXPECT_TRUE(VOKDisplayForEdit(condition, &settings)) << ErrorsOf(editor) << ErrorsOf(condition);
  // One run for the tree and one for the editor; a lower count would mean that a window never
  // opened and its checks were skipped.
  EXPECT_EQ(ready.Runs(), 2);
  ASSERT_EQ(condition.GetSelected().GetCount(), 1);
  EXPECT_FALSE(condition.GetIncludeSubContainers());
  CZCVOKADObjectBelongsToADContainer saved;
  // The remaining checks use a second object, so they cover what the condition hands on and not
  // just what it holds in memory.
  ReadBackInto(condition, saved);
  ASSERT_EQ(saved.GetSelected().GetCount(), 1);
  CVOKString dn;
  EXPECT_TRUE(saved.GetSelected().GetAt(0)->GetDisplayText(dn));
  EXPECT_NE(dn.GetCString().ToUtf8().find("Users"), std::string::npos) << dn.GetCString().ToUtf8();
}

TEST_F(DirectoryBrowseTest, AddLeavesOutWhatIsSelectedAndACancelledTreeChangesNothing) {
  // A condition that holds the Users unit already.
  CZCVOKADObjectBelongsToADContainer condition;
  {
    // The first editor, its scripts and its settings live in this block alone, so they are gone
    // before the loop registers new scripts for the same two templates.
    CZWCVOKADObjectBelongsToADContainer first;
    platform::automation::ReadyScript ready;
    ready.OnDialog(CVOKWindowADBrowse::kTemplate, Closing([&](HWND dialog) {
                     automation::CheckTreeItem(Tree(dialog), Find(dialog, {kDomain, u"Users"}), true);
                     automation::Click(Control(dialog, IDOK));
                   }));
    ready.OnDialog(CZWCVOKADObjectBelongsToADContainer::kTemplate,
                   Closing([](HWND dialog) { automation::Click(Control(dialog, IDOK)); }));
    CZZVOKInfoBlockDisplaySettings settings;
    settings.GetWindowHolder().HoldObject(&first, FALSE);
    settings.SetWindowClassID(first.GetClassID());
    ASSERT_TRUE(VOKDisplayForEdit(condition, &settings)) << ErrorsOf(first);
    ASSERT_EQ(condition.GetSelected().GetCount(), 1);
  }
  // The cancelled pass has to come first. It leaves the condition with one container, from which
  // the OK pass goes to two. In the reverse order the cancelled pass would start with two and its
  // expected count of 1 would fail.
  for (const bool ok : {false, true}) {
    SCOPED_TRACE(ok ? "the tree ends with OK" : "the tree is cancelled");
    CZWCVOKADObjectBelongsToADContainer editor;
    platform::automation::ReadyScript ready;
    ready.OnDialog(CZWCVOKADObjectBelongsToADContainer::kTemplate, Closing([&](HWND dialog) {
                     HWND list = Control(dialog, CZWCVOKADObjectBelongsToADContainer::kList);
                     EXPECT_FALSE(IsWindowEnabled(Control(dialog, CZWCVOKADObjectBelongsToADContainer::kRemoveButton)));
                     // The click returns after the tree opened by Add has closed, so the next line
                     // already sees the outcome: still 1 row after Cancel, 2 after OK.
                     automation::Click(Control(dialog, CZWCVOKADObjectBelongsToADContainer::kAddButton));
                     EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), ok ? 2 : 1);
                     automation::Click(Control(dialog, IDOK));
                   }));
    ready.OnDialog(CVOKWindowADBrowse::kTemplate, Closing([&](HWND dialog) {
                     const std::vector<std::u16string> top = TreeChildTexts(Tree(dialog), Find(dialog, {kDomain}));
                     EXPECT_FALSE(Has(top, u"Users")) << "what is selected is not offered again";
                     EXPECT_TRUE(Has(top, u"Groups"));
                     // Groups is ticked in the OK pass alone; the other pass cancels without a
                     // tick.
                     if (ok) automation::CheckTreeItem(Tree(dialog), Find(dialog, {kDomain, u"Groups"}), true);
                     automation::Click(Control(dialog, ok ? IDOK : IDCANCEL));
                   }));
    CZZVOKInfoBlockDisplaySettings settings;
    settings.GetWindowHolder().HoldObject(&editor, FALSE);
    settings.SetWindowClassID(editor.GetClassID());
    EXPECT_TRUE(VOKDisplayForEdit(condition, &settings)) << ErrorsOf(editor);
    EXPECT_EQ(ready.Runs(), 2);
    // The condition is checked as well as the list, since the editor itself ends with OK in both
    // passes.
    EXPECT_EQ(condition.GetSelected().GetCount(), ok ? 2 : 1);
  }
}

TEST_F(DirectoryBrowseTest, ANewConditionWhoseTreeIsCancelledClosesItsEditor) {
  CZCVOKADObjectBelongsToADGroup condition;
  CZWCVOKADObjectBelongsToADGroup editor;
  platform::automation::ReadyScript ready;
  // No script is registered for the editor, because cancelling the tree of an empty condition has
  // to end the whole edit. The call returns FALSE, one window has run, and the search at the end
  // finds no editor left open.
  ready.OnDialog(CVOKWindowADBrowse::kTemplate,
                 Closing([](HWND dialog) { automation::Click(Control(dialog, IDCANCEL)); }));
  CZZVOKInfoBlockDisplaySettings settings;
  settings.GetWindowHolder().HoldObject(&editor, FALSE);
  settings.SetWindowClassID(editor.GetClassID());
  EXPECT_FALSE(VOKDisplayForEdit(condition, &settings));
  EXPECT_EQ(ready.Runs(), 1);
  EXPECT_EQ(condition.GetSelected().GetCount(), 0);
  EXPECT_EQ(automation::FindDialog(CZWCVOKADObjectBelongsToADGroup::kTemplate), nullptr);
}

// The exception keeps no group list that the test reads directly; the picks are looked up in its
// embedded condition. As with the container condition, an empty one brings up the tree before the
// editor.
TEST_F(DirectoryBrowseTest, TheGroupExceptionEditorPicksGroupsForTheConditionItWraps) {
  CZEVOKADUserBelongsToADGroup exception;
  CZWEVOKADObjectBelongsToADGroup editor;
  platform::automation::ReadyScript ready;
  ready.OnDialog(
      CVOKWindowADBrowse::kTemplate, Closing([&](HWND dialog) {
        // OK needs no tick here; containers cannot be ticked.
        EXPECT_TRUE(IsWindowEnabled(Control(dialog, IDOK)));
        HTREEITEM groups = Find(dialog, {kDomain, u"Groups"});
        ASSERT_NE(groups, nullptr);
        // Groups has to be expanded before its children are read, since the tree starts with just
        // the domain's root opened.
        EXPECT_TRUE(automation::ExpandTreeItem(Tree(dialog), groups));
        const std::vector<std::u16string> inside = TreeChildTexts(Tree(dialog), groups);
        EXPECT_TRUE(Has(inside, u"Staff")) << inside.size();
        EXPECT_TRUE(automation::CheckTreeItem(Tree(dialog), Find(dialog, {kDomain, u"Groups", u"Staff"}), true));
        automation::Click(Control(dialog, IDOK));
      }));
  ready.OnDialog(CZWEVOKADObjectBelongsToADGroup::kTemplate,
                 Closing([](HWND dialog) { automation::Click(Control(dialog, IDOK)); }));
  CZZVOKInfoBlockDisplaySettings settings;
  settings.GetWindowHolder().HoldObject(&editor, FALSE);
  settings.SetWindowClassID(editor.GetClassID());
  EXPECT_TRUE(VOKDisplayForEdit(exception, &settings)) << ErrorsOf(editor);
  EXPECT_EQ(ready.Runs(), 2);
  // One group was ticked, so one entry is expected. ASSERT stops the test here if the list is
  // empty, before GetAt(0) is used.
  ASSERT_EQ(exception.GetEmbeddedCondition().GetSelected().GetCount(), 1);
  CVOKString name;
  exception.GetEmbeddedCondition().GetSelected().GetAt(0)->GetDisplayText(name);
  EXPECT_NE(name.GetCString().ToUtf8().find("Staff"), std::string::npos) << name.GetCString().ToUtf8();
}

// The two halves belong together: the caption chosen in the first is picked again in the second,
// so the address window is tried with a user already known to be selectable.
TEST_F(DirectoryBrowseTest, TheUserTreeTakesOneUserAndTheAddressWindowTakesItsMail) {
  // The single-user window: no check boxes, OK only once a user is chosen.
  CZIBVOKADUser user;
  CZWVOKADUserSingle single;
  std::u16string chosen;
  const BOOL shown = ShowDriven(single, &user, CVOKWindowADBrowse::kTemplate, [&](HWND dialog) {
    HWND tree = Tree(dialog);
    EXPECT_EQ(GetWindowLongW(tree, GWL_STYLE) & TVS_CHECKBOXES, 0);
    EXPECT_FALSE(IsWindowEnabled(Control(dialog, IDOK)));
    HTREEITEM users = Find(dialog, {kDomain, u"Users"});
    ASSERT_NE(users, nullptr);
    // Selecting is not enough by itself: OK has to look at the kind of item, and stays off for the
    // Users container.
    EXPECT_TRUE(automation::SelectTreeItem(tree, users));
    EXPECT_FALSE(IsWindowEnabled(Control(dialog, IDOK))) << "a container is no user";
    ASSERT_TRUE(automation::ExpandTreeItem(tree, users));
    const std::vector<std::u16string> inside = TreeChildTexts(tree, users);
    ASSERT_GT(inside.size(), 2u);
    // Users also holds the container Remote, so not each child is a user. The last child is taken,
    // and the OK button switching on below confirms that it is one.
    chosen = inside.back();
    EXPECT_TRUE(automation::SelectTreeItem(tree, Find(dialog, {kDomain, u"Users", chosen})));
    EXPECT_TRUE(IsWindowEnabled(Control(dialog, IDOK)));
    automation::Click(Control(dialog, IDOK));
  });
  EXPECT_TRUE(shown) << ErrorsOf(single);
  CVOKString dn;
  // The distinguished name is read from the block passed to the window, which shows that the pick
  // was stored there. OU=Users in it matches the branch it was picked from.
  EXPECT_TRUE(user.ReadNamedValue(CString(u"LDAP=distinguishedName"), &dn)) << ErrorsOf(user);
  EXPECT_NE(dn.GetCString().ToUtf8().find("OU=Users"), std::string::npos) << dn.GetCString().ToUtf8();

  // The address window opens that window and fills the address with the
  // user's mail; its own dialog never opens.
  CZIBVOKEmailAddress address;
  CZWIBVOKEmailAddressBrowseADUsers browse;
  platform::automation::ReadyScript ready;
  ready.OnDialog(CVOKWindowADBrowse::kTemplate, Closing([&](HWND dialog) {
                   automation::SelectTreeItem(Tree(dialog), Find(dialog, {kDomain, u"Users", chosen}));
                   automation::Click(Control(dialog, IDOK));
                 }));
  // The result is FALSE even though a user was picked, because the window's own dialog does not
  // open. Success shows in the address instead, and the window records the single error 16000214
  // checked below.
  EXPECT_FALSE(browse.ShowWindowDialog(&address, nullptr));
  EXPECT_EQ(ready.Runs(), 1);
  ASSERT_EQ(browse.GetErrorCount(), 1);
  EXPECT_EQ(browse.GetError(0)->GetCode(), 16000214u);
  const std::string mail = address.GetEmailAddress().GetCString().ToUtf8();
  EXPECT_NE(mail.find("@"), std::string::npos) << mail;

  // A cancelled pick leaves the address as it was.
  CZIBVOKEmailAddress untouched;
  // New objects keep the address and the error from the first pick out of this case.
  CZWIBVOKEmailAddressBrowseADUsers again;
  platform::automation::ReadyScript cancel;
  cancel.OnDialog(CVOKWindowADBrowse::kTemplate,
                  Closing([](HWND dialog) { automation::Click(Control(dialog, IDCANCEL)); }));
  EXPECT_FALSE(again.ShowWindowDialog(&untouched, nullptr));
  // The call returns FALSE after a pick and after a cancel alike, so the empty address is what
  // tells the two apart.
  EXPECT_TRUE(untouched.GetEmailAddress().GetCString().IsEmpty());
}

TEST_F(DirectoryBrowseTest, TheGroupsUsersAndContactsTreeShowsEachKindAndRefusesContainers) {
  // Starts empty, so the count at the end comes from the ticks in this dialog alone.
  CZIBVOKADObjectsAssociated picked;
  CZWVOKADGroupsUsersContacts window;
  const BOOL shown = ShowDriven(window, &picked, CVOKWindowADBrowse::kTemplate, [&](HWND dialog) {
    HWND tree = Tree(dialog);
    HTREEITEM contacts = Find(dialog, {kDomain, u"Contacts"});
    ASSERT_NE(contacts, nullptr);
    ASSERT_TRUE(automation::ExpandTreeItem(tree, contacts));
    const std::vector<std::u16string> inside = TreeChildTexts(tree, contacts);
    ASSERT_FALSE(inside.empty());
    // The first contact is taken by position, so the test does not depend on a contact's name; the
    // group is found by its caption, Empty. The two ticks lie in different branches, and both must
    // survive until OK.
    EXPECT_TRUE(automation::CheckTreeItem(tree, Find(dialog, {kDomain, u"Contacts", inside.front()}), true));
    EXPECT_TRUE(automation::CheckTreeItem(tree, Find(dialog, {kDomain, u"Groups", u"Empty"}), true));
    automation::Click(Control(dialog, IDOK));
  });
  EXPECT_TRUE(shown) << ErrorsOf(window);
  // A contact and a group; the containers above them are not picks.
  EXPECT_EQ(picked.GetCount(), 2);
}

// The sender and recipient editors: a typed address and objects picked in
// the directory join the list; a refused address keeps its window open.
TEST_F(DirectoryBrowseTest, TheSenderEditorListsTypedAddressesAndDirectoryObjects) {
  CZCVOKMapiMessageSender condition;
  CZWCVOKMsgSender editor;
  platform::automation::ReadyScript ready;
  // This script stays active while the two buttons open further windows, whose scripts run inside
  // the clicks. Each count is therefore read after the nested window has closed: 1 after the typed
  // address, 2 after the directory pick.
  ready.OnDialog(CZWCVOKMsgSender::kTemplate, Closing([&](HWND dialog) {
                   HWND list = Control(dialog, CZWCVOKMsgSender::kAddressList);
                   EXPECT_FALSE(IsWindowEnabled(Control(dialog, IDOK))) << "nothing listed yet";
                   automation::Click(Control(dialog, CZWCVOKMsgSender::kAddAddressButton));
                   EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 1);
                   EXPECT_TRUE(IsWindowEnabled(Control(dialog, IDOK)));
                   automation::Click(Control(dialog, CZWCVOKMsgSender::kAddDirectoryButton));
                   EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 2);
                   automation::Click(Control(dialog, IDOK));
                 }));
  ready.OnDialog(CZWIBVOKMailUserAdd::kTemplate, Closing([](HWND dialog) {
                   HWND edit = Control(dialog, CZWIBVOKMailUserAdd::kAddressEdit);
                   // An address without "@" is refused; the window stays.
                   EXPECT_TRUE(automation::SetText(edit, u"ann.example.org"));
                   automation::Click(Control(dialog, IDOK));
                   // The first OK must leave the window open, so the same edit control can take
                   // the corrected address and a second OK can close it.
                   EXPECT_TRUE(IsWindow(dialog));
                   EXPECT_TRUE(automation::SetText(edit, u"ann@example.org"));
                   automation::Click(Control(dialog, IDOK));
                 }));
  ready.OnDialog(
      CVOKWindowADBrowse::kTemplate, Closing([](HWND dialog) {
        EXPECT_TRUE(automation::CheckTreeItem(Tree(dialog), Find(dialog, {kDomain, u"Groups", u"Staff"}), true));
        automation::Click(Control(dialog, IDOK));
      }));
  CZZVOKInfoBlockDisplaySettings settings;
  settings.GetWindowHolder().HoldObject(&editor, FALSE);
  settings.SetWindowClassID(editor.GetClassID());
  EXPECT_TRUE(VOKDisplayForEdit(condition, &settings)) << ErrorsOf(editor);
  // The editor, the address window and the tree. The address window counts once although OK is
  // clicked twice in it, because it stays open after the refusal.
  EXPECT_EQ(ready.Runs(), 3);
  CZCVOKMapiMessageSender saved;
  ReadBackInto(condition, saved);
  CZIBVOKADObjectsAssociatedOrEmailAddresses& list = saved.GetAddressList();
  ASSERT_EQ(list.GetCount(), 2);
  // Entries keep the order in which they were added: the typed address first, the directory group
  // second.
  auto* typed = DYNAMIC_DOWNCAST(CZIBVOKADObjectAssociatedOrEmailAddress, list.GetAt(0));
  ASSERT_NE(typed, nullptr);
  EXPECT_TRUE(typed->IsEmailAddress());
  // m_dn serves both kinds of entry: it holds the address text for a typed one and the
  // distinguished name for one from the directory. IsEmailAddress tells which of the two it is.
  EXPECT_EQ(typed->m_dn.GetCString().ToUtf8(), "ann@example.org");
  auto* group = DYNAMIC_DOWNCAST(CZIBVOKADObjectAssociatedOrEmailAddress, list.GetAt(1));
  ASSERT_NE(group, nullptr);
  EXPECT_FALSE(group->IsEmailAddress());
  EXPECT_NE(group->m_dn.GetCString().ToUtf8().find("CN=Staff"), std::string::npos) << group->m_dn.GetCString().ToUtf8();
}

TEST_F(DirectoryBrowseTest, TheRecipientExceptionEditorEditsTheConditionItWraps) {
  // Each pass creates its own exception and editor, so the values kept by the OK pass cannot reach
  // the Cancel pass.
  for (const bool ok : {true, false}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    CZEVOKMsgRecips exception;
    CZWEVOKMsgRecips editor;
    platform::automation::ReadyScript ready;
    // The dialog that opens carries the template of the condition's editor, not one of the
    // exception's, so the script is registered under that template and uses its control numbers.
    ready.OnDialog(CZWCVOKMsgRecips::kTemplate, Closing([&](HWND dialog) {
                     EXPECT_TRUE(IsChecked(dialog, CZWCVOKMsgRecips::kIncludeToCheck));
                     EXPECT_TRUE(automation::Check(Control(dialog, CZWCVOKMsgRecips::kMatchEveryRecipientRadio), true));
                     EXPECT_TRUE(automation::Check(Control(dialog, CZWCVOKMsgRecips::kIncludeBccCheck), true));
                     // The address is added before the dialog ends in both passes. Two windows
                     // therefore run even when the editor is cancelled, and Cancel has an added
                     // address to discard.
                     automation::Click(Control(dialog, CZWCVOKMsgSender::kAddAddressButton));
                     automation::Click(Control(dialog, ok ? IDOK : IDCANCEL));
                   }));
    ready.OnDialog(CZWIBVOKMailUserAdd::kTemplate, Closing([](HWND dialog) {
                     // A pattern for a whole domain is accepted as an address here; it contains
                     // the "@" without which the sender test's first entry was refused.
                     automation::SetText(Control(dialog, CZWIBVOKMailUserAdd::kAddressEdit), u"*@partner.example");
                     automation::Click(Control(dialog, IDOK));
                   }));
    CZZVOKInfoBlockDisplaySettings settings;
    settings.GetWindowHolder().HoldObject(&editor, FALSE);
    settings.SetWindowClassID(editor.GetClassID());
    EXPECT_EQ(VOKDisplayForEdit(exception, &settings), ok ? TRUE : FALSE) << ErrorsOf(editor);
    EXPECT_EQ(ready.Runs(), 2);
    CZEVOKMsgRecips saved;
    ReadBackInto(exception, saved);
    auto& condition = saved.GetEmbeddedCondition();
    // The radio button for matching every recipient is stored as 2. After Cancel the type is 0 and
    // the list is empty, as in an exception that was not edited.
    EXPECT_EQ(condition.GetMatchType(), ok ? 2u : 0u);
    EXPECT_EQ(condition.GetAddressList().GetCount(), ok ? 1 : 0);
  }
}

}  // namespace
}  // namespace windows_tests
