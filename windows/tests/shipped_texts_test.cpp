// Every window, wizard, guide and console node of the programs with the
// texts the product ships: each window opened as the console opens it shows
// a title and a caption on every button, check box, radio button and frame,
// and no placeholder left unexpanded; each console node's name, column
// headings and menu items are shipped texts that expand.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "dialog/window/window_columns.h"
#include "engine/assignment.h"
#include "platform/ui/pickers.h"
#include "platform/win32/ascii.h"
#include "windows/console/mmc_console.h"
#include "windows/console/mmc_node_window.h"
#include "windows/console/product_console_tree.h"
#include "windows/console/product_policy_nodes.h"
#include "product/policies/policy.h"
#include "product/rules/product_file_actions.h"
#include "product/rules/rule_message.h"
#include "windows/product/rule_windows.h"
#include "engine/condition_types.h"
#include "platform/ui/listbox.h"
#include "windows/tests/shipped_texts_fixture.h"

namespace windows_tests {
namespace {

namespace automation = platform::automation;

// A caption the product gives a control or a window: not empty, and with
// every placeholder expanded.
std::string CaptionFault(const std::u16string& text) {
  if (text.find(u"<%") != std::u16string::npos) return "an unexpanded placeholder: " + CString(text.c_str()).ToUtf8();
  std::u16string shown;
  for (char16_t ch : text) {
    if (ch != u'&' && ch != u' ') shown.push_back(ch);
  }
  return shown.empty() ? "no text" : "";
}

// The shipped text's fault: missing, empty, or with a placeholder that does
// not expand for the context.
std::string TextFault(DWORD id, CVOKObject* context) {
  CVOKString stored;
  if (!GetApplication()->GetText(id, stored)) return "text " + std::to_string(id) + " is not shipped";
  CVOKString expanded;
  if (!GetApplication()->ExpandPlaceholders(stored, context, expanded, FALSE)) {
    return "text " + std::to_string(id) + " does not expand";
  }
  const std::string fault = CaptionFault(std::u16string(expanded.GetCString().view()));
  return fault.empty() ? "" : "text " + std::to_string(id) + ": " + fault;
}

bool IsCaptioned(HWND control) {
  char16_t name[64] = {};
  GetClassNameW(control, name, 64);
  if (!platform::EqualsNoCaseAscii(std::u16string_view(name), u"Button")) return false;
  // Every kind of button carries a caption; an owner-drawn one draws its own.
  const DWORD kind = static_cast<DWORD>(GetWindowLongW(control, GWL_STYLE)) & BS_TYPEMASK;
  return kind != BS_OWNERDRAW;
}

// What the dialog shows wrong: its title, and each visible control that
// carries a caption (and every control's text) by control ID.
void CollectFaults(HWND dialog, std::vector<std::string>& faults) {
  if (std::string fault = CaptionFault(automation::TextOf(dialog)); !fault.empty()) faults.push_back("title: " + fault);
  std::vector<HWND> children;
  EnumChildWindows(
      dialog,
      [](HWND child, LPARAM found) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(found)->push_back(child);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&children));
  for (HWND child : children) {
    // A control the window hides is not shown; a page not shown yet is.
    if ((GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE) == 0) continue;
    const std::u16string text = automation::TextOf(child);
    const std::string where = "control " + std::to_string(GetDlgCtrlID(child)) + ": ";
    if (text.find(u"<%") != std::u16string::npos) {
      faults.push_back(where + CaptionFault(text));
    } else if (IsCaptioned(child)) {
      if (std::string fault = CaptionFault(text); !fault.empty()) faults.push_back(where + fault);
    }
  }
}

class ShippedTextsWindowsTest : public ShippedTextsTest {
 protected:
  // A new rule in a new mailbox policy of the list; nullptr when either
  // cannot be made.
  static CZPQJRuleMessage* NewRuleOfANewPolicy(CZPQJPoliciesMailbox& policies) {
    auto* policy =
        DYNAMIC_DOWNCAST(CZPQJPolicyExchangeMailbox,
                         policies.CreateSubBlock(RUNTIME_CLASS(CZPQJPolicyExchangeMailbox), 0, CString(), -1));
    if (policy == nullptr) return nullptr;
    return DYNAMIC_DOWNCAST(CZPQJRuleMessage,
                            policy->GetRules().CreateSubBlock(RUNTIME_CLASS(CZPQJRuleMessage), 0, CString(), -1));
  }
  // Opens the window on a new block of the class it edits, as a console
  // opens it for a new object, and answers what the dialog showed wrong.
  // `shown` tells whether a dialog came up: a window that needs more than a
  // new block (the block's parent, a chosen server) shows none here.
  std::vector<std::string> Open(CVOKWindow& window, bool& shown) {
    std::vector<std::string> faults;
    std::unique_ptr<CObject> edited;
    if (window.GetInfoBlockClass() != nullptr) edited.reset(window.GetInfoBlockClass()->CreateObject());
    auto* block = DYNAMIC_DOWNCAST(CVOKInfoBlock, edited.get());
    // The title the window names (a guide step's heading, a window's caption).
    if (window.GetTitleTextID() != 0) {
      if (std::string fault = TextFault(window.GetTitleTextID(), block); !fault.empty()) {
        faults.push_back("title " + fault);
      }
    }
    shown = false;
    automation::ReadyScript ready;
    // The top-level dialog the window shows; its pages are checked with it
    // (each page takes up a script of its own as it becomes ready). A
    // further dialog it opens on the way is checked and closed too.
    for (int i = 0; i < 64; ++i) {
      ready.OnAny([&](HWND dialog) {
        if ((GetWindowLongW(dialog, GWL_STYLE) & WS_CHILD) != 0) return;
        shown = true;
        automation::RunUntilIdle();
        CollectFaults(dialog, faults);
        if (IsWindow(dialog)) automation::Close(dialog);
      });
    }
    window.ShowWindowDialog(block, nullptr);
    for (const std::string& message : m_messages) faults.push_back("message: " + message);
    m_messages.clear();
    return faults;
  }

  // Questions, messages and pickers are declined; what the messages and
  // questions said is kept.
  std::vector<std::string> m_messages;
  platform::ScopedPickerAnswerer m_answerer{[this](const platform::PickerRequest& request, std::u16string&) {
    // A message or question the window asks on the way counts against it;
    // a folder or file picker (a window that starts by choosing) does not.
    if (request.kind == platform::PickerKind::Message || request.kind == platform::PickerKind::Question) {
      m_messages.push_back(CString(request.text.c_str()).ToUtf8());
    }
    return FALSE;
  }};
};

// Every window class of the programs' libraries.
std::vector<const CRuntimeClass*> WindowClasses() {
  std::vector<const CRuntimeClass*> classes;
  size_t libraryCount = 0;
  const VOKClassRecordList* libraries = WindowsProgramLibraries(&libraryCount);
  for (size_t l = 0; l < libraryCount; ++l) {
    size_t count = 0;
    const CRuntimeClass* const* records = libraries[l](&count);
    for (size_t i = 0; i < count; ++i) {
      if (records[i]->IsDerivedFrom(RUNTIME_CLASS(CVOKWindow))) classes.push_back(records[i]);
    }
  }
  return classes;
}

TEST_F(ShippedTextsWindowsTest, EveryWindowShowsItsCaptionsWithTheShippedTexts) {
  // The windows the console's root and server nodes open on their own: each
  // must come up here.
  const std::set<std::string> mustShow = {
      "CZWQJAbout",   "CZWIBVOKAppGlobalSettings", "CZIGQJAnalyzer",  "CZIGQJIntroduction",
      "CZIGQJPolicy", "CZIGQJExchangeServer",      "CZIGQJPSTServer", "CZIGQJSingleShareServer"};
  std::set<std::string> seen;
  for (const CRuntimeClass* kind : WindowClasses()) {
    std::unique_ptr<CObject> made(kind->CreateObject());
    auto* window = DYNAMIC_DOWNCAST(CVOKWindow, made.get());
    if (window == nullptr) continue;
    // Only windows with a dialog of their own: a guide shows its frame, a
    // tabbed window its pages, a plain window or step its template.
    const bool guide = window->IsKindOf(RUNTIME_CLASS(CVOKWindowGuide));
    // A step shows inside its guide, which is checked with its pages.
    if (window->IsKindOf(RUNTIME_CLASS(CVOKWindowStep))) continue;
    if (!guide && window->GetTemplateID() == 0 && !window->IsKindOf(RUNTIME_CLASS(CVOKWindowTabbed))) continue;
    bool shown = false;
    const std::vector<std::string> faults = Open(*window, shown);
    if (shown) seen.insert(kind->m_lpszClassName);
    std::string joined;
    for (const std::string& fault : faults) joined += "\n  " + fault;
    EXPECT_TRUE(faults.empty()) << kind->m_lpszClassName << joined;
  }
  for (const std::string& name : mustShow) EXPECT_EQ(seen.count(name), 1u) << name << " did not come up";
}

// The policies pane's "Actions" cell: the short descriptions of the actions
// switched on in the policy's rules, as the console's column reads it.
TEST_F(ShippedTextsWindowsTest, ThePoliciesActionsCellListsTheActionsOfItsRules) {
  CZPQJPoliciesMailbox policies;
  CZPQJRuleMessage* rule = NewRuleOfANewPolicy(policies);
  ASSERT_NE(rule, nullptr);
  CVOKInfoBlock* move = nullptr;
  std::vector<CVOKInfoBlock*> walk = {rule};
  while (!walk.empty() && move == nullptr) {
    CVOKInfoBlock* block = walk.back();
    walk.pop_back();
    for (INT i = 0; i < block->GetSubBlockCount() && move == nullptr; ++i) {
      CVOKInfoBlock* sub = block->GetSubBlockAt(i);
      if (sub == nullptr) continue;
      if (sub->IsKindOf(RUNTIME_CLASS(CZAQJMapiAttachmentMove))) move = sub;
      walk.push_back(sub);
    }
  }
  ASSERT_NE(move, nullptr);
  const mBOOL on(TRUE);
  ASSERT_TRUE(move->SetDataItemValue(u"Enabled", &on));
  CVOKWindowColumns columns;
  CVOKWindowColumn* actions = columns.AddColumn(25000182, 1, CVOKLookup(CString(u"SummaryActions")));
  ASSERT_NE(actions, nullptr);
  CVOKString cell;
  ASSERT_TRUE(actions->GetText(policies.GetSubBlockAt(0), cell)) << ErrorsOf(*actions);
  EXPECT_NE(cell.GetCString().Find(u"Moves an attachment to a file"), -1) << cell.GetCString().ToUtf8();
  EXPECT_EQ(cell.GetCString().Find(u"Actions of"), -1) << cell.GetCString().ToUtf8();
}

// The console's about box names the product and its version, as the
// application gives them.
TEST_F(ShippedTextsWindowsTest, TheAboutBoxNamesTheProductAndItsVersion) {
  CZWQJAbout about;
  std::u16string product;
  std::u16string version;
  automation::ReadyScript ready;
  ready.OnDialog(static_cast<WORD>(about.GetTemplateID()), [&](HWND dialog) {
    automation::RunUntilIdle();
    product = automation::TextOf(GetDlgItem(dialog, static_cast<int>(CZWVOKAbout::kProductText)));
    version = automation::TextOf(GetDlgItem(dialog, static_cast<int>(CZWVOKAbout::kVersionText)));
    automation::Close(dialog);
  });
  about.ShowWindowDialog(nullptr, nullptr);
  EXPECT_EQ(ready.Runs(), 1);
  CVOKString expectedVersion;
  ASSERT_TRUE(CVOKString(CString(u"<%Application.AppVersion%>")).ExpandTemplate(&about, expectedVersion, nullptr));
  EXPECT_EQ(product, u"Mail Steward");
  EXPECT_FALSE(expectedVersion.GetCString().IsEmpty());
  EXPECT_EQ(version, std::u16string(expectedVersion.GetCString().view()));
  EXPECT_TRUE(m_messages.empty()) << m_messages.front();
}

// The box under the rule wizard's members describes the rule as it is set
// up: its name, then each condition, action and exception switched on, in
// the words of the member's own description. Its lines are there for a
// reader of the box's lines (the browser's page), not only drawn.
TEST_F(ShippedTextsWindowsTest, TheRuleWizardDescribesEachMemberSwitchedOn) {
  CZPQJPoliciesMailbox policies;
  CZPQJRuleMessage* rule = NewRuleOfANewPolicy(policies);
  ASSERT_NE(rule, nullptr);
  const CVOKString name(u"Large files");
  ASSERT_TRUE(rule->SetDataItemValue(u"DisplayName", &name));
  const auto lines = [&] {
    std::vector<std::string> read;
    automation::ReadyScript ready;
    // The guide's frame, whichever of its dialogs is ready first (its page
    // comes up inside it).
    for (int i = 0; i < 8; ++i) {
      ready.OnAny([&](HWND dialog) {
        if ((GetWindowLongW(dialog, GWL_STYLE) & WS_CHILD) != 0 || !read.empty()) return;
        automation::RunUntilIdle();
        HWND box = automation::FindControl(dialog, CZWGQJRules::kSummaryList);
        const auto count = box != nullptr ? static_cast<int>(SendMessageW(box, LB_GETCOUNT, 0, 0)) : 0;
        for (int line = 0; line < count; ++line) {
          char16_t text[1024] = {};
          if (SendMessageW(box, LB_GETTEXTLEN, static_cast<WPARAM>(line), 0) < 1024) {
            SendMessageW(box, LB_GETTEXT, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(text));
          }
          read.push_back(CString(text).ToUtf8());
        }
        if (read.empty()) read.push_back("(no box)");
        automation::Close(dialog);
      });
    }
    CZIGQJRuleMessage wizard;
    wizard.ShowWindowDialog(rule, nullptr);
    std::string joined;
    for (const std::string& line : read) joined += line + "\n";
    return joined;
  };
  EXPECT_EQ(lines(), "Mail-message rule Large files\n");

  // The size condition and the move switched on.
  CVOKInfoBlock* size = nullptr;
  CVOKInfoBlock* move = nullptr;
  std::vector<CVOKInfoBlock*> walk = {rule};
  while (!walk.empty()) {
    CVOKInfoBlock* block = walk.back();
    walk.pop_back();
    for (INT i = 0; i < block->GetSubBlockCount(); ++i) {
      CVOKInfoBlock* sub = block->GetSubBlockAt(i);
      if (sub == nullptr) continue;
      if (sub->IsKindOf(RUNTIME_CLASS(CZAQJMapiAttachmentMove))) move = sub;
      if (sub->IsKindOf(RUNTIME_CLASS(CZCVOKTypeSize)) && sub->IsUserConfigured()) size = sub;
      walk.push_back(sub);
    }
  }
  ASSERT_NE(size, nullptr);
  ASSERT_NE(move, nullptr);
  const mBOOL on(TRUE);
  ASSERT_TRUE(size->SetDataItemValue(u"Enabled", &on));
  ASSERT_TRUE(move->SetDataItemValue(u"Enabled", &on));
  // Not set up yet: each is named by its title.
  EXPECT_EQ(lines(), "Mail-message rule Large files\nAttachment size\nMove attachment\n");
  // The size set up: its own description, with its value.
  auto* typed = DYNAMIC_DOWNCAST(CZCVOKTypeSize, size);
  ASSERT_NE(typed, nullptr);
  typed->SetMoreThan(50);
  ASSERT_TRUE(size->SetDataItemValue(u"Configured", &on));
  EXPECT_EQ(lines(), "Mail-message rule Large files\nThe attachment is larger than 50 MB\nMove attachment\n");
  EXPECT_TRUE(m_messages.empty()) << m_messages.front();
}

// --- Console nodes -------------------------------------------------------------------------

class ShippedTextsNodesTest : public ShippedTextsTest {
 protected:
  void CheckMenu(CVOKMenuItem& item, CVOKObject* context, std::vector<std::string>& faults) {
    if (item.GetKind() != CVOKMenuItem::kSeparator && item.GetTextID() != 0) {
      if (std::string fault = TextFault(item.GetTextID(), context); !fault.empty()) faults.push_back("menu " + fault);
    }
    for (INT i = 0; i < item.GetSubItemCount(); ++i) CheckMenu(*item.GetSubItemAt(i), context, faults);
  }
};

TEST_F(ShippedTextsNodesTest, EveryNodeNamesItsCaptionColumnsAndMenusWithShippedTexts) {
  // A caption of 0 or of the display-name text shows the object's own name.
  constexpr DWORD kDisplayNameCaption = 15000290;
  size_t count = 0;
  const CRuntimeClass* const* records = WindowsClassRecords(&count);
  for (size_t i = 0; i < count; ++i) {
    if (!records[i]->IsDerivedFrom(RUNTIME_CLASS(CVOKWindowMMCNode))) continue;
    std::unique_ptr<CObject> made(records[i]->CreateObject());
    auto* node = DYNAMIC_DOWNCAST(CVOKWindowMMCNode, made.get());
    if (node == nullptr) continue;
    std::vector<std::string> faults;
    if (node->GetCaptionTextID() != 0 && node->GetCaptionTextID() != kDisplayNameCaption) {
      if (std::string fault = TextFault(node->GetCaptionTextID(), node); !fault.empty()) {
        faults.push_back("caption " + fault);
      }
    }
    CVOKWindowColumns& columns = node->GetColumns();
    for (INT c = 0; c < columns.GetColumnCount(); ++c) {
      const DWORD heading = columns.GetColumnAt(c)->GetHeadingID();
      if (heading == 0) {
        faults.push_back("column " + std::to_string(c) + " has no heading");
      } else if (std::string fault = TextFault(heading, node); !fault.empty()) {
        faults.push_back("column " + fault);
      }
    }
    CheckMenu(node->GetMainMenu(), node, faults);
    CheckMenu(node->GetViewMenu(), node, faults);
    std::string joined;
    for (const std::string& fault : faults) joined += "\n  " + fault;
    EXPECT_TRUE(faults.empty()) << records[i]->m_lpszClassName << joined;
  }
}

// The result columns each kind of node lists its rows with, by heading: the
// server objects' names and assigned policies, the services' state,
// version and server, the assignments' summaries.
TEST_F(ShippedTextsNodesTest, EachNodeKindListsItsRowsWithItsColumns) {
  constexpr DWORD kName = 25000229;
  const std::vector<DWORD> kServiceColumns = {15000306, 15000307, 15000308};
  const struct {
    DWORD node;
    std::vector<DWORD> headings;  // empty: at least one column
  } kNodes[] = {
      {27000074, {kName}},            // active PST files
      {27000104, {kName, 25000265}},  // storage groups, with their assigned policies
      {27000090, {kName}},            // one storage group
      {27000091, {15000444, kName}},  // one mailbox store
      {27000056, kServiceColumns},    // the scheduler service
      {27000072, kServiceColumns},    // the real-time service
      {27000144, kServiceColumns},    // the enterprise service
      {27000145, kServiceColumns},    // an admin master
      {27000155, {}},                 // mailbox assignments
      {27000160, {}},                 // public-folder assignments
      {27000154, {}},                 // PST-file assignments
  };
  for (const auto& kind : kNodes) {
    SCOPED_TRACE(kind.node);
    const CRuntimeClass* registered = ClassRegistryGetClass(kind.node);
    ASSERT_NE(registered, nullptr);
    std::unique_ptr<CObject> made(registered->CreateObject());
    auto* node = DYNAMIC_DOWNCAST(CVOKWindowMMCNode, made.get());
    ASSERT_NE(node, nullptr);
    std::vector<DWORD> headings;
    CVOKWindowColumns& columns = node->GetColumns();
    for (INT c = 0; c < columns.GetColumnCount(); ++c) headings.push_back(columns.GetColumnAt(c)->GetHeadingID());
    if (kind.headings.empty()) {
      EXPECT_FALSE(headings.empty());
    } else {
      EXPECT_EQ(headings, kind.headings);
    }
    for (const DWORD heading : headings) EXPECT_EQ(TextFault(heading, node), "");
  }
}

// --- A run's log -----------------------------------------------------------------------------

// The words a run writes to its log and the run-now guide shows: each
// assignment kind's texts for the run and for each object it processes, its
// error when there is nothing to process, and the interval log's messages
// at the start of a run, shipped and expanded for an assignment of the kind.
TEST_F(ShippedTextsTest, EveryAssignmentKindWritesItsRunWithShippedTexts) {
  // The run started and finished, an object started, finished and failed,
  // the delete confirmation and kind 23.
  constexpr DWORD kTextKinds[] = {5, 6, 7, 19, 20, 22, 23};
  // The interval log's first message, and its second for each object class.
  constexpr DWORD kIntervalLogTexts[] = {15001565, 15001566, 15001567, 15001568};
  const CRuntimeClass* kinds[] = {RUNTIME_CLASS(CZPVOKAssignmentExchangeMailboxes),
                                  RUNTIME_CLASS(CZPVOKAssignmentExchangePublicFolders),
                                  RUNTIME_CLASS(CZPVOKAssignmentPSTFiles)};
  for (const CRuntimeClass* kind : kinds) {
    SCOPED_TRACE(kind->m_lpszClassName);
    std::unique_ptr<CObject> made(kind->CreateObject());
    auto* assignment = DYNAMIC_DOWNCAST(CZPVOKAssignment, made.get());
    ASSERT_NE(assignment, nullptr);
    const CVOKString name(CString(u"Nightly"));
    ASSERT_TRUE(assignment->SetDataItemValue(u"DisplayName", &name));
    // The object texts name the run's current object, as they are written
    // while it is processed (its begin fails here, without a run: the
    // object stays current).
    CVOKInfoBlock object;
    const CVOKString objectName(CString(u"O'Brien, Anna"));
    object.AddDataItemCopy(&objectName, u"DisplayName", 0);
    assignment->BeginItemWithObject(&object);
    assignment->ClearErrors();
    ASSERT_EQ(assignment->GetCurrentItem(), &object);
    std::vector<std::string> faults;
    for (const DWORD textKind : kTextKinds) {
      const DWORD id = assignment->GetTextResourceID(textKind);
      if (id == 0) {
        faults.push_back("no text of kind " + std::to_string(textKind));
      } else if (std::string fault = TextFault(id, assignment); !fault.empty()) {
        faults.push_back(fault);
      }
    }
    if (std::string fault = TextFault(assignment->GetNoObjectsCode(), assignment); !fault.empty()) {
      faults.push_back("no objects: " + fault);
    }
    for (const DWORD id : kIntervalLogTexts) {
      if (std::string fault = TextFault(id, assignment); !fault.empty()) faults.push_back(fault);
    }
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
  }
}

// The console page's own words under a result pane: that it has no rows,
// and that it has more than are shown; and the status of a damaged policy
// file's row.
TEST_F(ShippedTextsTest, TheConsolePageSaysWhenAPaneHasNoRowsOrMore) {
  for (const DWORD id : {CVOKMMCConsoleInterface::kNoItemsTextID, CVOKMMCConsoleInterface::kMoreRowsTextID,
                         CZWMMCQJPolicies::kDamagedTextID}) {
    EXPECT_EQ(TextFault(id, nullptr), "");
  }
}

}  // namespace
}  // namespace windows_tests
