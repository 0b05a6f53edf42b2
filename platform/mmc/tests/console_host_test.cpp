// The console host with the test snap-in (test_snapin.cpp): the tree expanded
// once per item, result panes with their columns and rows, menu commands (only
// listed, enabled ones run), questions to the message routine, what the snap-in
// tells of itself, and property pages opened by double-click.
#include "platform/mmc/console_host.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "mmc_test_resources.h"
#include "platform/ui/automation/automation.h"
#include "test_snapin.h"

namespace {

using platform::mmc::ConsoleHost;
using platform::mmc::ConsoleItem;
using platform::mmc::MenuEntry;
namespace automation = platform::automation;
using Rows = std::vector<std::vector<std::u16string>>;

// Runs a ConsoleHost against the in-memory test snap-in and compares the host's answers with what
// the snap-in recorded. A typical test calls Load, looks up a scope item with Find, selects it so
// that its rows fill the result pane, and then acts on a row by its handle. Checks read both
// sides: texts, rows and update counts from the host, and notices, commands and destroy counters
// from the snap-in. The fixture keeps its own snap-in reference for the whole test, so those
// records can still be read after the host has unloaded.
class ConsoleHostTest : public ::testing::Test {
 protected:
  ConsoleHostTest() : snapin_(mmc_test::NewTestSnapin()) { automation::Start(); }
  ~ConsoleHostTest() override {
    // Unload comes first, while the fixture's reference still keeps the snap-in alive, because
    // unloading calls its Destroy methods. It also runs after a test in which nothing was loaded,
    // so it must accept an empty host.
    host_.Unload();
    snapin_->Release();
  }
  // The cast picks one interface of an object that implements several. A failing ASSERT leaves
  // only this helper, not the test that called it.
  void Load() { ASSERT_EQ(host_.Load(static_cast<IComponentData*>(snapin_)), S_OK); }
  std::vector<std::u16string> Names(const std::vector<HSCOPEITEM>& items) {
    std::vector<std::u16string> names;
    for (const HSCOPEITEM item : items) names.push_back(host_.Text(item));
    return names;
  }
  // Returns the first entry of that name as a pointer into the caller's vector, so it is valid
  // only while that menu lives unchanged. A missing name gives nullptr, which is why tests assert
  // on it before reading flags.
  const MenuEntry* Entry(const std::vector<MenuEntry>& menu, std::u16string_view name) {
    for (const MenuEntry& entry : menu) {
      if (entry.name == name) return &entry;
    }
    return nullptr;
  }

  mmc_test::TestSnapin* snapin_;
  ConsoleHost host_;
};

TEST_F(ConsoleHostTest, LoadsTheSnapinAndExpandsItsTreeOncePerItem) {
  Load();
  EXPECT_TRUE(host_.IsLoaded());
  EXPECT_EQ(host_.Text(host_.Root()), u"Test Console");  // from the root data object
  // Children reports only what has been inserted so far. The snap-in already holds two nodes here,
  // but they reach the host with the first expand.
  EXPECT_TRUE(host_.Children(host_.Root()).empty());
  EXPECT_EQ(host_.ScopeImageStrips(), 1);

  ASSERT_TRUE(host_.Expand(host_.Root()));
  // The repeat must succeed without a second MMCN_EXPAND. The snap-in inserts its children on each
  // such notice, so another one would list Servers and Policies twice.
  ASSERT_TRUE(host_.Expand(host_.Root()));
  EXPECT_EQ(Names(host_.Children(host_.Root())), (std::vector<std::u16string>{u"Servers", u"Policies"}));
  EXPECT_EQ(snapin_->NoticeCount(MMCN_EXPAND, u"Test Console"), 1);
  EXPECT_EQ(snapin_->root.item, host_.Root());  // the static node's handle came with the notification

  // Policies has not been expanded yet; Find expands the items along the path as it goes down.
  const HSCOPEITEM weekly = host_.Find({u"Policies", u"Weekly"});
  ASSERT_NE(weekly, 0);
  EXPECT_EQ(host_.Text(host_.Parent(weekly)), u"Policies");
  // Handle 0 means "not found", while an empty path names the root itself. The host never issued
  // 12345, and it has to answer such a handle with an empty text or false.
  EXPECT_EQ(host_.Find({u"Policies", u"Monthly"}), 0);
  EXPECT_EQ(host_.Find({}), host_.Root());
  EXPECT_EQ(host_.Text(12345), u"");
  EXPECT_FALSE(host_.Expand(12345));
}

TEST_F(ConsoleHostTest, SelectingShowsColumnsAndRowsAndClearsThePaneShownBefore) {
  Load();
  const HSCOPEITEM servers = host_.Find({u"Servers"});
  ASSERT_TRUE(host_.Select(servers));
  EXPECT_EQ(host_.Selected(), servers);
  // An empty view type stands for the ordinary list: the snap-in leaves the string null for every
  // node but Policies.
  EXPECT_EQ(host_.ViewType(), u"");
  EXPECT_EQ(host_.Columns(), (std::vector<std::u16string>{u"Name", u"State"}));
  // The rows were inserted without text. The host asks GetDisplayInfo for each cell, with column 0
  // giving the name and column 1 the state.
  EXPECT_EQ(host_.ResultRows(), (Rows{{u"Alpha", u"Stopped"}, {u"Beta", u"Running"}}));
  EXPECT_EQ(host_.ResultImageStrips(), 1);

  ASSERT_TRUE(host_.Select(host_.Find({u"Policies"})));
  // NoticeCount ignores the notice's argument, so showing and hiding both count: one with TRUE,
  // then one with FALSE.
  EXPECT_EQ(snapin_->NoticeCount(MMCN_SHOW, u"Servers"), 2);  // shown, then hidden
  // The shown item is then reported selected, as the console does.
  ASSERT_GE(snapin_->notices.size(), 2u);
  EXPECT_EQ(snapin_->notices[snapin_->notices.size() - 2].event, MMCN_SHOW);
  EXPECT_EQ(snapin_->notices.back().event, MMCN_SELECT);
  EXPECT_EQ(host_.ViewType(), u"file:///policies.html");
  EXPECT_TRUE(host_.Columns().empty());
  EXPECT_TRUE(host_.ResultItems().empty());
  EXPECT_FALSE(host_.Select(12345));
}

TEST_F(ConsoleHostTest, AMenuCommandChangesARowAndOnlyListedEnabledCommandsRun) {
  Load();
  ASSERT_TRUE(host_.Select(host_.Find({u"Servers"})));
  const HRESULTITEM alpha = host_.FindResult(u"Alpha");
  ASSERT_NE(alpha, 0);

  const std::vector<MenuEntry> menu = host_.ContextMenu(ConsoleItem::Result(alpha));
  ASSERT_NE(Entry(menu, u"Start"), nullptr);
  ASSERT_NE(Entry(menu, u"Stop"), nullptr);
  // Alpha is stopped, so Start is open and Stop is greyed.
  EXPECT_EQ(Entry(menu, u"Start")->flags & MF_GRAYED, 0);
  EXPECT_NE(Entry(menu, u"Stop")->flags & MF_GRAYED, 0);

  EXPECT_FALSE(host_.RunCommand(ConsoleItem::Result(alpha), mmc_test::kStop));      // greyed
  EXPECT_FALSE(host_.RunCommand(ConsoleItem::Result(alpha), u"Restart"));           // not listed
  // With 0 as the allowed positions the snap-in adds no entries, so even a command that is
  // otherwise enabled cannot be found.
  EXPECT_FALSE(host_.RunCommand(ConsoleItem::Result(alpha), mmc_test::kStart, 0));  // no position offered
  // The snap-in records each command that reaches it for a node, so an empty list shows that the
  // host itself turned all three down.
  EXPECT_TRUE(snapin_->commands.empty());

  ASSERT_TRUE(host_.RunCommand(ConsoleItem::Result(alpha), u"Start"));
  EXPECT_EQ(host_.ResultRows(), (Rows{{u"Alpha", u"Running"}, {u"Beta", u"Running"}}));
  // The path is Command, UpdateAllViews, MMCN_VIEW_CHANGE, then UpdateItem on the row's handle,
  // which raises the count from 0 to 1.
  EXPECT_EQ(host_.UpdateCount(alpha), 1);  // the view change reached the row
  EXPECT_EQ(snapin_->commands, std::vector<LONG>{mmc_test::kStart});
  // The same command that ran a moment ago is now refused: Alpha is running, so a freshly built
  // menu has Start greyed.
  EXPECT_FALSE(host_.RunCommand(ConsoleItem::Result(alpha), u"Start"));
}

TEST_F(ConsoleHostTest, QuestionsGoToTheMessageRoutine) {
  Load();
  ASSERT_TRUE(host_.Select(host_.Find({u"Servers"})));
  const HRESULTITEM alpha = host_.FindResult(u"Alpha");
  // True means that the command was run, not that the row was deleted. The snap-in returns the
  // message box's result when the answer is anything but yes.
  ASSERT_TRUE(host_.RunCommand(ConsoleItem::Result(alpha), u"Delete"));  // no answerer: cancelled
  EXPECT_EQ(host_.ResultItems().size(), 2u);

  std::u16string asked;
  // The lambda writes to asked by reference, so asked is declared before the answerer and outlives
  // it. TRUE for a message reaches the snap-in as IDYES, as the deleted row shows.
  platform::ScopedPickerAnswerer answerer([&asked](const platform::PickerRequest& request, std::u16string&) {
    asked = request.text;
    return request.kind == platform::PickerKind::Message ? TRUE : FALSE;
  });
  ASSERT_TRUE(host_.RunCommand(ConsoleItem::Result(alpha), u"Delete"));
  EXPECT_EQ(asked, u"Delete the server?");
  EXPECT_EQ(host_.ResultRows(), (Rows{{u"Beta", u"Running"}}));
  EXPECT_EQ(host_.FindResult(u"Alpha"), 0);
}

TEST_F(ConsoleHostTest, TheSnapinTellsAboutItself) {
  platform::mmc::SnapinAboutTexts texts;
  // Before a load there is no snap-in to ask, and the call reports that as an error.
  EXPECT_EQ(host_.About(&texts), E_UNEXPECTED);
  Load();
  ASSERT_EQ(host_.About(&texts), S_OK);
  EXPECT_EQ(texts.description, u"Servers and policies");
  EXPECT_EQ(texts.provider, u"Brindlecove");
  EXPECT_EQ(texts.version, u"1.0");
  EXPECT_EQ(host_.ContextHelp(ConsoleItem::Scope(host_.Root())), S_OK);
  // The snap-in has no case of its own for this event; the recorded notice is the only trace that
  // help was requested.
  EXPECT_EQ(snapin_->NoticeCount(MMCN_CONTEXTHELP, u"Test Console"), 1);
}

TEST_F(ConsoleHostTest, TheOfferedPositionsChooseTheScopeItemsMenu) {
  Load();
  const HSCOPEITEM servers = host_.Find({u"Servers"});
  const std::vector<MenuEntry> view = host_.ContextMenu(ConsoleItem::Scope(servers), CCM_INSERTIONALLOWED_VIEW);
  // Only the view position is offered, so "New server", which needs the top position, is missing.
  // The separator counts as an entry.
  ASSERT_EQ(view.size(), 2u);
  EXPECT_EQ(view[0].flags, MF_SEPARATOR);
  EXPECT_EQ(view[1].name, u"Refresh");
  EXPECT_EQ(view[1].insertion_point, CCM_INSERTIONPOINTID_PRIMARY_VIEW);
  const std::vector<MenuEntry> top = host_.ContextMenu(ConsoleItem::Scope(servers), CCM_INSERTIONALLOWED_TOP);
  ASSERT_EQ(top.size(), 1u);
  EXPECT_EQ(top[0].name, u"New server");

  // Servers must be on show first: the snap-in puts the new row into the pane only if its node is
  // the one displayed. Otherwise the row would wait for the next show.
  ASSERT_TRUE(host_.Select(servers));
  ASSERT_TRUE(host_.RunCommand(ConsoleItem::Scope(servers), u"New server"));
  EXPECT_EQ(host_.ResultRows().back(), (std::vector<std::u16string>{u"Gamma", u"Stopped"}));
}

TEST_F(ConsoleHostTest, ADoubleClickOpensTheRowsPropertyPage) {
  platform::ScopedResourceModule module(MmcTestResources());
  Load();
  ASSERT_TRUE(host_.Select(host_.Find({u"Servers"})));
  const HRESULTITEM beta = host_.FindResult(u"Beta");

  // DoubleClick does not return until the modal page closes, so the handler that will answer the
  // page has to be registered beforehand.
  automation::ReadyScript script;
  std::u16string shown;
  script.OnDialog(mmc_test::kRowPage, [&shown](HWND page) {
    shown = automation::TextOf(automation::FindControl(page, mmc_test::kNameEdit));
    automation::PressKey(page, VK_ESCAPE);
  });
  // Escape reaches the page as IDCANCEL. The snap-in then leaves the name alone and sends no view
  // change, so the update count stays 0.
  EXPECT_EQ(host_.DoubleClick(ConsoleItem::Result(beta)), S_FALSE);  // cancelled
  EXPECT_EQ(shown, u"Beta");
  EXPECT_EQ(host_.UpdateCount(beta), 0);

  script.OnDialog(mmc_test::kRowPage, [](HWND page) {
    HWND edit = automation::FindControl(page, mmc_test::kNameEdit);
    // The field opens with "Beta" in it, so it is emptied before typing; otherwise the typed text
    // would join the old name.
    automation::SetText(edit, u"");
    automation::Type(edit, u"Beta Prime");
    automation::Click(automation::FindControl(page, IDOK));
  });
  EXPECT_EQ(host_.DoubleClick(ConsoleItem::Result(beta)), S_OK);
  EXPECT_EQ(script.Runs(), 2);
  // OK stores the new name in the node, and the row's text comes from there when the host asks
  // again.
  EXPECT_EQ(host_.ResultText(beta, 0), u"Beta Prime");
  EXPECT_EQ(host_.UpdateCount(beta), 1);
  EXPECT_TRUE(automation::LiveDialogs().empty());
}

TEST_F(ConsoleHostTest, TheNameSpaceWalksAndDeletesSubtrees) {
  Load();
  ASSERT_NE(host_.Find({u"Policies", u"Daily"}), 0);  // expands Policies
  const HSCOPEITEM policies = host_.Find({u"Policies"});
  IConsoleNameSpace* name_space = nullptr;
  // A successful QueryInterface adds a reference, which the Release at the end of the test gives
  // back.
  ASSERT_EQ(host_.Console()->QueryInterface(IID_IConsoleNameSpace, reinterpret_cast<void**>(&name_space)), S_OK);
  IUnknown* a = nullptr;
  IUnknown* b = nullptr;
  host_.Console()->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a));
  name_space->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b));
  // COM requires that asking any interface of an object for IUnknown gives the same pointer, which
  // makes this the test of identity.
  EXPECT_EQ(a, b);  // one object
  a->Release();
  b->Release();

  HSCOPEITEM child = 0;
  MMC_COOKIE cookie = 0;
  ASSERT_EQ(name_space->GetChildItem(policies, &child, &cookie), S_OK);
  EXPECT_EQ(host_.Text(child), u"Daily");
  EXPECT_EQ(cookie, host_.Cookie(ConsoleItem::Scope(child)));
  // The same variable is passed as input and output, stepping from Daily to Weekly in the order of
  // insertion. After the last sibling the result is S_FALSE, so the next check looks Weekly up
  // afresh instead of relying on child.
  ASSERT_EQ(name_space->GetNextItem(child, &child, &cookie), S_OK);
  EXPECT_EQ(host_.Text(child), u"Weekly");
  EXPECT_EQ(name_space->GetNextItem(child, &child, &cookie), S_FALSE);
  HSCOPEITEM parent = 0;
  ASSERT_EQ(name_space->GetParentItem(host_.Find({u"Policies", u"Weekly"}), &parent, &cookie), S_OK);
  EXPECT_EQ(parent, policies);

  ASSERT_TRUE(host_.Select(host_.Find({u"Policies", u"Weekly"})));
  // FALSE keeps the item and removes what lies below it; TRUE further down removes the item as
  // well.
  EXPECT_EQ(name_space->DeleteItem(policies, FALSE), S_OK);  // the children only
  EXPECT_TRUE(host_.Children(policies).empty());
  EXPECT_EQ(host_.Selected(), 0);  // the shown item went with them
  EXPECT_EQ(name_space->DeleteItem(policies, TRUE), S_OK);
  EXPECT_EQ(Names(host_.Children(host_.Root())), std::vector<std::u16string>{u"Servers"});
  // The handle went out of use with the deletion above, so using it again is an invalid argument.
  EXPECT_EQ(name_space->DeleteItem(policies, TRUE), E_INVALIDARG);
  name_space->Release();
}

TEST_F(ConsoleHostTest, SelectedRowsAreFoundInOrder) {
  Load();
  ASSERT_TRUE(host_.Select(host_.Find({u"Servers"})));
  const HRESULTITEM alpha = host_.FindResult(u"Alpha");
  const HRESULTITEM beta = host_.FindResult(u"Beta");
  ASSERT_TRUE(host_.SelectResult(beta));
  // The true adds to the selection instead of replacing it. Beta was selected first, yet the walk
  // returns Alpha first because it follows row order.
  ASSERT_TRUE(host_.SelectResult(alpha, true));
  IResultData* results = nullptr;
  ASSERT_EQ(host_.Console()->QueryInterface(IID_IResultData, reinterpret_cast<void**>(&results)), S_OK);
  RESULTDATAITEM item{};
  item.mask = RDI_STATE;
  // An index of -1 starts the search before the first row, and each call continues from the row
  // last found.
  item.nIndex = -1;
  item.nState = LVIS_SELECTED;
  std::vector<HRESULTITEM> selected;
  while (results->GetNextItem(&item) == S_OK) selected.push_back(item.itemID);
  EXPECT_EQ(selected, (std::vector<HRESULTITEM>{alpha, beta}));
  ASSERT_TRUE(host_.SelectResult(beta));
  // The finished walk has moved the index on, so it goes back to -1 before the item is used again.
  item.nIndex = -1;
  selected.clear();
  while (results->GetNextItem(&item) == S_OK) selected.push_back(item.itemID);
  EXPECT_EQ(selected, std::vector<HRESULTITEM>{beta});
  results->Release();
}

TEST_F(ConsoleHostTest, RowsInsertedFromAnotherThreadAppearWhileThePaneIsRead) {
  Load();
  ASSERT_TRUE(host_.Select(host_.Find({u"Servers"})));
  IResultData* results = nullptr;
  ASSERT_EQ(host_.Console()->QueryInterface(IID_IResultData, reinterpret_cast<void**>(&results)), S_OK);
  constexpr int kRows = 200;
  std::thread refresh([results] {
    for (int i = 0; i < kRows; ++i) {
      RESULTDATAITEM item{};
      // Plain text and no lParam: these rows can be shown without asking the snap-in's
      // GetDisplayInfo.
      item.mask = RDI_STR;
      item.str = const_cast<LPOLESTR>(u"added");
      results->InsertItem(&item);
    }
  });
  std::size_t seen = 0;
  // The pane starts with Alpha and Beta, so reading goes on until 200 + 2 = 202 rows are seen.
  while (seen < kRows + 2) {
    const Rows rows = host_.ResultRows();
    ASSERT_GE(rows.size(), seen);  // rows only ever come
    seen = rows.size();
  }
  // The thread uses the raw results pointer without a reference of its own, so it must end before
  // the Release below.
  refresh.join();
  // The inserted item gave text for the first column only, so the State cell is empty.
  EXPECT_EQ(host_.ResultRows().back(), (std::vector<std::u16string>{u"added", u""}));
  results->Release();
}

TEST_F(ConsoleHostTest, UnloadDestroysTheSnapinAndGivesBackItsReferences) {
  // Taken before the load as the baseline: after Unload the count must be back here, with the
  // references taken in between returned.
  const ULONG before = snapin_->GetReferenceCount();
  Load();
  ASSERT_TRUE(host_.Select(host_.Find({u"Servers"})));
  host_.Unload();
  EXPECT_FALSE(host_.IsLoaded());
  // One object serves as both component data and component, so its two Destroy methods are counted
  // apart and each must run once.
  EXPECT_EQ(snapin_->destroyed, 1);
  EXPECT_EQ(snapin_->component_destroyed, 1);
  EXPECT_EQ(snapin_->NoticeCount(MMCN_SHOW, u"Servers"), 2);  // hidden before it went
  EXPECT_EQ(snapin_->GetReferenceCount(), before);
  EXPECT_EQ(host_.Root(), 0);
  EXPECT_FALSE(host_.Select(1));
  Load();  // a host loads again after an unload
  EXPECT_EQ(host_.Text(host_.Root()), u"Test Console");
  // A host holds one snap-in at a time; a second load without an unload between them is refused.
  EXPECT_EQ(host_.Load(static_cast<IComponentData*>(snapin_)), E_UNEXPECTED);
}

TEST_F(ConsoleHostTest, RefusesAnObjectThatIsNoSnapin) {
  IDataObject* object = nullptr;
  // Cookie 0 gives the root's data object, a valid COM object that offers none of the interfaces a
  // snap-in needs.
  ASSERT_EQ(snapin_->QueryDataObject(0, CCT_SCOPE, &object), S_OK);
  EXPECT_EQ(host_.Load(object), E_NOINTERFACE);
  EXPECT_FALSE(host_.IsLoaded());
  GUID type{};
  ASSERT_TRUE(platform::mmc::DataObjectNodeType(object, &type));
  // The root's type is the snap-in's own GUID; other nodes report one whose first field is one
  // higher.
  EXPECT_TRUE(type == mmc_test::kSnapinGuid);
  EXPECT_EQ(platform::mmc::DataObjectDisplayName(object), u"Test Console");
  object->Release();
  // MMC passes small negative values such as -1 in place of some data objects. They are markers,
  // not addresses, so they must be recognised before any call is made through the pointer.
  EXPECT_EQ(platform::mmc::DataObjectDisplayName(reinterpret_cast<IDataObject*>(static_cast<LONG_PTR>(-1))), u"");
}

}  // namespace
