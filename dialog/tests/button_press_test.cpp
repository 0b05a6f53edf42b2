// The presses that make, open, copy and edit several objects of a list,
// driven end to end through real dialogs: a list of entries whose buttons
// open the entry editor, the rename window and the copy window as nested
// modal dialogs. Then the guide step that edits its block or makes a new
// sub-block through the same editor when it is left.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "core/containers/array_ptr.h"
#include "dialog/controls/button_ctrl.h"
#include "dialog/tests/press_test_resources.h"
#include "dialog/window/window_items.h"
#include "dialog/wizard/modify_or_new.h"
#include "dialog_fixture.h"
#include "infoblock/block/block_display.h"
#include "platform/ui/automation/automation.h"
#include "platform/ui/controls/listview.h"
#include "testsupport/fake_application.h"

HMODULE PressTestResources();

namespace dialog_tests {
namespace {

namespace automation = platform::automation;

// The IDs tie each window's constructor to its entry in the overlay registry; the Add and
// several-entries buttons name the editor by kEntryWindowID.
constexpr DWORD kEntryWindowID = 99100001;
constexpr DWORD kListWindowID = 99100002;
// The error code a modify-or-new step holds after its editor was cancelled.
constexpr DWORD kCancelledCode = 16000214;

// An entry of the list: a name, a text, a key and "Enabled".
class CPressEntry : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CPressEntry)

 public:
  CPressEntry() : CVOKInfoBlock(0) {
    // The names given here are what the windows look up: the path "InfoBlock.Text" ends at the
    // item named "Text".
    AddDataItem(&name, u"DisplayName", kItemSaved);
    AddDataItem(&text, u"Text", kItemSaved);
    SetUniqueKeyDataItem(&key, kItemSaved);
    SetEnabledDataItem(&enabled, kItemSaved);
  }

  CVOKString name;
  CVOKString text;
  CVOKString key;
  mBOOL enabled{TRUE};
};
IMPLEMENT_DYNCREATE(CPressEntry, CVOKInfoBlock)

// The block the list shows: its sub-blocks are entries.
class CPressFolder : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CPressFolder)

 public:
  // Makes CPressEntry the class of the sub-blocks, which the casts in Add and At rely on.
  CPressFolder() : CVOKInfoBlock(0) { SetSubBlockClass(RUNTIME_CLASS(CPressEntry), 0); }

  CPressEntry* Add(const char16_t* key, const char16_t* name, const char16_t* text) {
    auto* entry = static_cast<CPressEntry*>(CreateSubBlock(nullptr, 0, CString(), -1));
    entry->key = CString(key);
    entry->name = CString(name);
    entry->text = CString(text);
    return entry;
  }
  // The cast is unchecked, so the folder may hold nothing but entries. Tests that expect a new
  // third entry assert the count before they read index 2.
  CPressEntry* At(INT index) const { return static_cast<CPressEntry*>(GetSubBlockAt(index)); }
  // "name:text" of each entry, joined by ",".
  std::u16string Contents() const {
    // The folder of SetUp gives "First:one,Second:two". Key, enabled state and configuration ID do
    // not appear in the text, so tests that care about them check them separately.
    std::u16string out;
    for (INT i = 0; i < GetSubBlockCountDirect(); ++i) {
      if (i > 0) out += u",";
      out += std::u16string(At(i)->name.GetCString().view()) + u":" + std::u16string(At(i)->text.GetCString().view());
    }
    return out;
  }
};
IMPLEMENT_DYNCREATE(CPressFolder, CVOKInfoBlock)

CVOKLookup PressShown(const char16_t* name) {
  CVOKLookup lookup;
  // The prefix leads to the block the window shows instead of the window's own items: "Text"
  // becomes "InfoBlock.Text".
  lookup.AddPathText(CString(u"InfoBlock.") + CString(name));
  return lookup;
}

// The entry editor; registered as the rename window too.
class CPressEntryWindow : public CVOKWindow {
  DECLARE_DYNCREATE(CPressEntryWindow)

 public:
  // The window is declared for entries only. The modify-or-new test counts on this when it expects
  // the editor to refuse a folder.
  CPressEntryWindow() : CVOKWindow(kEntryWindowID, RUNTIME_CLASS(CPressEntry), IDD_PRESS_ENTRY, 0) {
    AddItemEdit(IDC_PRESS_NAME, PressShown(u"DisplayName"), 0);
    AddItemEdit(IDC_PRESS_TEXT, PressShown(u"Text"), 0);
  }
};
IMPLEMENT_DYNCREATE(CPressEntryWindow, CVOKWindow)

// The copy window: the name of the copy in its own "DisplayNameCopy".
class CPressCopyWindow : public CVOKWindow {
  DECLARE_DYNCREATE(CPressCopyWindow)

 public:
  // Uses the same dialog resource as the entry editor, so the scripts EditFolder queues for
  // IDD_PRESS_ENTRY drive this window too, and IDC_PRESS_NAME is the name field in both.
  CPressCopyWindow() : CVOKWindow(kVOKCopyWindowClassID, nullptr, IDD_PRESS_ENTRY, 0) {
    // The item belongs to the window, not to a block, so the lookup in the next line has no
    // "InfoBlock." prefix.
    AddDataItem(&m_nameCopy, u"DisplayNameCopy", 0);
    AddItemEdit(IDC_PRESS_NAME, CVOKLookup(CString(u"DisplayNameCopy")), 0);
  }

 private:
  CVOKString m_nameCopy;
};
IMPLEMENT_DYNCREATE(CPressCopyWindow, CVOKWindow)

// The list of entries with its four buttons.
class CPressListWindow : public CVOKWindow {
  DECLARE_DYNCREATE(CPressListWindow)

 public:
  CPressListWindow() : CVOKWindow(kListWindowID, RUNTIME_CLASS(CPressFolder), IDD_PRESS_LIST, 0) {
    GetOrCreateItemOf<CZZVOKWindowList>(IDC_PRESS_LIST);
    // Each button names IDC_PRESS_LIST as the list it works on. Add and the several-entries button
    // also name the editor's class ID. Open and Copy pass 0, and the tests expect the windows
    // registered under the rename and copy IDs to appear for them.
    AddItemButton(IDC_PRESS_ADD, CVOKLookup(), kVOKButtonAdd, IDC_PRESS_LIST, kEntryWindowID, FALSE);
    AddItemButton(IDC_PRESS_OPEN, CVOKLookup(), kVOKButtonOpen, IDC_PRESS_LIST, 0, FALSE);
    AddItemButton(IDC_PRESS_COPY, CVOKLookup(), kVOKButtonCopy, IDC_PRESS_LIST, 0, FALSE);
    AddItemButton(IDC_PRESS_SEVERAL, CVOKLookup(), kVOKButtonModifyMultiple, IDC_PRESS_LIST, kEntryWindowID, FALSE);
  }
};
IMPLEMENT_DYNCREATE(CPressListWindow, CVOKWindow)

// The program's class registry with the test windows added by class ID.
class COverlayRegistry : public IVOKClassRegistry {
 public:
  // Installs itself at once and remembers the registry it replaced, which answers for the classes
  // it does not know. The destructor puts that one back, so nested overlays must end in the
  // reverse order of their making.
  COverlayRegistry(std::map<DWORD, const CRuntimeClass*> classes) : m_classes(std::move(classes)) {
    m_previous = SetClassRegistry(this);
  }
  ~COverlayRegistry() override { SetClassRegistry(m_previous); }
  COverlayRegistry(const COverlayRegistry&) = delete;
  COverlayRegistry& operator=(const COverlayRegistry&) = delete;

  const CRuntimeClass* GetClass(DWORD classId) const override {
    // The added classes come first, so an ID known to both registries leads to the test window.
    // This is how the rename and copy IDs reach the windows above.
    const auto found = m_classes.find(classId);
    if (found != m_classes.end()) return found->second;
    return m_previous != nullptr ? m_previous->GetClass(classId) : nullptr;
  }
  // The added windows are known by ID and by class only. A search by text goes straight to the
  // previous registry, as do linked IDs and persisted names, and finds nothing when there was
  // none.
  const CRuntimeClass* FindClass(const CString& text) const override {
    return m_previous != nullptr ? m_previous->FindClass(text) : nullptr;
  }
  DWORD GetID(const CRuntimeClass* runtimeClass) const override {
    // CPressEntryWindow is registered under two IDs, its own and the rename window's. The map is
    // walked in ascending order, so the lower of the two is the answer.
    for (const auto& [id, known] : m_classes) {
      if (known == runtimeClass) return id;
    }
    return m_previous != nullptr ? m_previous->GetID(runtimeClass) : 0;
  }
  DWORD FindLinkedID(const CRuntimeClass* runtimeClass) const override {
    return m_previous != nullptr ? m_previous->FindLinkedID(runtimeClass) : 0;
  }
  const char16_t* GetPersistedName(const CRuntimeClass* runtimeClass) const override {
    return m_previous != nullptr ? m_previous->GetPersistedName(runtimeClass) : nullptr;
  }

 private:
  std::map<DWORD, const CRuntimeClass*> m_classes;
  IVOKClassRegistry* m_previous = nullptr;
};

HWND PressItem(HWND dialog, int id) { return GetDlgItem(dialog, id); }

// The texts of the list's rows (first column), joined by ",".
std::u16string PressRows(HWND list) {
  std::u16string texts;
  const LRESULT count = SendMessageW(list, LVM_GETITEMCOUNT, 0, 0);
  for (LRESULT row = 0; row < count; ++row) {
    char16_t buffer[128] = {};
    // The zeroed item has subitem 0, which is the first column. The row travels in wParam, and a
    // text longer than 127 characters would be cut to fit the buffer.
    LVITEMW item{};
    item.pszText = buffer;
    item.cchTextMax = 128;
    SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    if (row > 0) texts += u",";
    texts += buffer;
  }
  return texts;
}

// Each test starts with the entries First and Second in m_folder. EditFolder blocks in the list's
// modal dialog while the queued scripts do the clicking, so the checks inside a script see the
// working copy's rows, and the checks after EditFolder see what reached m_folder.
class ButtonPressTest : public DialogTest {
 protected:
  ButtonPressTest() {
    automation::Start();
    m_app.SetText(IDOK, u"OK");
    m_app.SetText(IDCANCEL, u"Cancel");
  }

  void SetUp() override {
    DialogTest::SetUp();
    // Made after the base SetUp, so that it lies over whatever registry is installed by then.
    // TearDown removes it before the fixture's members are destroyed.
    m_registry = std::make_unique<COverlayRegistry>(std::map<DWORD, const CRuntimeClass*>{
        {kEntryWindowID, RUNTIME_CLASS(CPressEntryWindow)},
        {kListWindowID, RUNTIME_CLASS(CPressListWindow)},
        {kVOKRenameWindowClassID, RUNTIME_CLASS(CPressEntryWindow)},
        {kVOKCopyWindowClassID, RUNTIME_CLASS(CPressCopyWindow)},
    });
    m_folder.Add(u"k1", u"First", u"one");
    m_folder.Add(u"k2", u"Second", u"two");
  }
  void TearDown() override { m_registry.reset(); }

  // Edits the folder in the list window (on a copy, as an editor does)
  // while the scripts drive the list dialog and the dialogs it opens, in
  // order of their appearance.
  BOOL EditFolder(std::function<void(HWND list)> listScript, std::vector<std::function<void(HWND)>> entryScripts) {
    automation::ReadyScript ready;
    const size_t expected = entryScripts.size();
    // Each registration serves one dialog, in the order registered, so the first script meets the
    // first entry, rename or copy window that opens.
    for (auto& script : entryScripts) ready.OnDialog(IDD_PRESS_ENTRY, std::move(script), PressTestResources());
    // A dialog nobody expected fails the test instead of waiting for ever.
    for (int i = 0; i < 4; ++i) {
      // These stand behind the expected scripts, so they are reached only when more entry dialogs
      // open than the test planned. Cancelling lets the modal loop end.
      ready.OnDialog(
          IDD_PRESS_ENTRY,
          [](HWND dialog) {
            ADD_FAILURE() << "an unexpected entry dialog opened";
            automation::Click(PressItem(dialog, IDCANCEL));
          },
          PressTestResources());
    }
    // Registered last although the list opens first: scripts are matched by dialog resource, so
    // the order matters only among those for the same resource.
    ready.OnDialog(
        IDD_PRESS_LIST,
        [&](HWND dialog) {
          listScript(dialog);
          // Read right after the script's closing click, while the list control still has its
          // rows. This lets a test see what the presses did even when the list was cancelled.
          m_rowsAtEnd = PressRows(PressItem(dialog, IDC_PRESS_LIST));
        },
        PressTestResources());
    CZZVOKInfoBlockDisplaySettings settings;
    // Only the class ID is given; the overlay registry turns it into CPressListWindow.
    settings.SetWindowClassID(kListWindowID);
    const BOOL result = VOKDisplayForEdit(m_folder, &settings);
    // One run for each entry script and one for the list: two entry scripts give 3. A planned
    // dialog that never opened makes the count too low, an unexpected one too high.
    EXPECT_EQ(ready.Runs(), static_cast<int>(expected) + 1);
    return result;
  }

  // Makes a script that fills the name and, unless it is null, the text, then closes the dialog
  // with the given button. The lambda copies the pointers and not the characters, so the strings
  // must outlive the dialog; the tests pass literals.
  static std::function<void(HWND)> Fill(const char16_t* name, const char16_t* text, int closeWith = IDOK) {
    return [=](HWND dialog) {
      EXPECT_TRUE(automation::SetText(PressItem(dialog, IDC_PRESS_NAME), name));
      if (text != nullptr) {
        EXPECT_TRUE(automation::SetText(PressItem(dialog, IDC_PRESS_TEXT), text));
      }
      EXPECT_TRUE(automation::Click(PressItem(dialog, closeWith)));
    };
  }

  // Members are destroyed in reverse order, so the scope that installs the application ends before
  // the application itself does.
  CFakeApplication m_app;
  CVOKScopedApplication m_appScope{&m_app};
  platform::ScopedResourceModule m_resources{PressTestResources()};
  std::unique_ptr<COverlayRegistry> m_registry;
  CPressFolder m_folder;
  std::u16string m_rowsAtEnd;
};

TEST_F(ButtonPressTest, AddMakesANewEntryThroughItsEditorAndShowsItsRow) {
  const BOOL result = EditFolder(
      [](HWND dialog) {
        EXPECT_TRUE(automation::Click(PressItem(dialog, IDC_PRESS_ADD)));
        // The click returns only after the nested editor has closed, so the new row can be checked
        // in the very next statement.
        EXPECT_EQ(PressRows(PressItem(dialog, IDC_PRESS_LIST)), u"First,Second,Third");
        // A cancelled editor adds nothing.
        automation::Click(PressItem(dialog, IDC_PRESS_ADD));
        EXPECT_EQ(PressRows(PressItem(dialog, IDC_PRESS_LIST)), u"First,Second,Third");
        EXPECT_TRUE(automation::Click(PressItem(dialog, IDOK)));
      },
      {Fill(u"Third", u"three"), Fill(u"Never", u"none", IDCANCEL)});
  EXPECT_TRUE(result);
  EXPECT_EQ(m_folder.Contents(), u"First:one,Second:two,Third:three");
  ASSERT_EQ(m_folder.GetSubBlockCountDirect(), 3);
  // The list worked on a copy of the folder. After OK the new entry must be a lasting child of the
  // real folder, with no link left to that copy.
  EXPECT_FALSE(m_folder.At(2)->IsTransient());
  EXPECT_EQ(m_folder.At(2)->GetParent(), &m_folder);
}

TEST_F(ButtonPressTest, OpenShowsTheOneHighlightedEntryInTheRenameWindowAndUpdatesItsRow) {
  const BOOL result = EditFolder(
      [](HWND dialog) {
        HWND list = PressItem(dialog, IDC_PRESS_LIST);
        // Rows count from 0, so this is Second. Its script passes no text, which is why the entry
        // ends as "Renamed:two".
        EXPECT_TRUE(automation::SelectRow(list, 1));
        EXPECT_TRUE(automation::Click(PressItem(dialog, IDC_PRESS_OPEN)));
        EXPECT_EQ(PressRows(list), u"First,Renamed");
        // The rename window edits the entry itself: a cancel keeps it.
        EXPECT_TRUE(automation::SelectRow(list, 0));
        EXPECT_TRUE(automation::Click(PressItem(dialog, IDC_PRESS_OPEN)));
        EXPECT_EQ(PressRows(list), u"First,Renamed");
        EXPECT_TRUE(automation::Click(PressItem(dialog, IDOK)));
      },
      {Fill(u"Renamed", nullptr), Fill(u"Dropped", u"dropped", IDCANCEL)});
  EXPECT_TRUE(result);
  EXPECT_EQ(m_folder.Contents(), u"First:one,Renamed:two");
}

TEST_F(ButtonPressTest, CopyAddsADisabledCopyUnderTheNameEnteredAndACancelledCopyLeavesNothing) {
  // The copy must never share the original's configuration file.
  m_folder.At(0)->SetConfigID(11);
  const BOOL result = EditFolder(
      [](HWND dialog) {
        HWND list = PressItem(dialog, IDC_PRESS_LIST);
        EXPECT_TRUE(automation::SelectRow(list, 0));
        EXPECT_TRUE(automation::Click(PressItem(dialog, IDC_PRESS_COPY)));
        EXPECT_EQ(PressRows(list), u"First,Second,Copy of first");
        automation::SelectRow(list, 1);
        automation::Click(PressItem(dialog, IDC_PRESS_COPY));
        EXPECT_EQ(PressRows(list), u"First,Second,Copy of first");
        EXPECT_TRUE(automation::Click(PressItem(dialog, IDOK)));
      },
      {Fill(u"Copy of first", nullptr), Fill(u"Dropped", nullptr, IDCANCEL)});
  EXPECT_TRUE(result);
  // The copy takes its text "one" from First and its name from the copy window. The cancelled copy
  // of Second leaves no fourth entry.
  EXPECT_EQ(m_folder.Contents(), u"First:one,Second:two,Copy of first:one");
  ASSERT_EQ(m_folder.GetSubBlockCountDirect(), 3);
  // The copy starts disabled while its original stays enabled, and the configuration ID 11 stays
  // with the original alone.
  EXPECT_FALSE(m_folder.At(2)->enabled.GetValue());
  EXPECT_TRUE(m_folder.At(0)->enabled.GetValue());
  EXPECT_EQ(m_folder.At(0)->GetConfigID(), 11u);
  EXPECT_NE(m_folder.At(2)->GetConfigID(), 11u);
}

TEST_F(ButtonPressTest, EditingSeveralGivesEachTheEditedValuesButKeepsItsIdentity) {
  m_folder.Add(u"k3", u"Third", u"three");
  const BOOL result = EditFolder(
      [](HWND dialog) {
        HWND list = PressItem(dialog, IDC_PRESS_LIST);
        EXPECT_TRUE(automation::SelectRow(list, 0));
        // With the control key the click adds row 2 to the selection and keeps row 0, so First and
        // Third are chosen and Second between them is not.
        EXPECT_TRUE(automation::SelectRow(list, 2, MK_CONTROL));
        EXPECT_TRUE(automation::Click(PressItem(dialog, IDC_PRESS_SEVERAL)));
        EXPECT_TRUE(automation::Click(PressItem(dialog, IDOK)));
      },
      {[](HWND dialog) {
        // The editor starts from a new entry, not from one of the chosen.
        EXPECT_EQ(automation::TextOf(PressItem(dialog, IDC_PRESS_TEXT)), u"");
        EXPECT_TRUE(automation::SetText(PressItem(dialog, IDC_PRESS_TEXT), u"shared"));
        EXPECT_TRUE(automation::Click(PressItem(dialog, IDOK)));
      }});
  EXPECT_TRUE(result);
  // Only the text was changed in the editor, so First and Third keep their own names. Second was
  // not chosen and keeps "two".
  EXPECT_EQ(m_folder.Contents(), u"First:shared,Second:two,Third:shared");
  EXPECT_EQ(m_folder.At(0)->key.GetCString(), CString(u"k1"));
  EXPECT_EQ(m_folder.At(2)->key.GetCString(), CString(u"k3"));
}

TEST_F(ButtonPressTest, CancellingTheListLeavesTheFolderAsItWasWhateverThePressesDid) {
  m_folder.At(0)->SetConfigID(11);
  const BOOL result = EditFolder(
      [](HWND dialog) {
        HWND list = PressItem(dialog, IDC_PRESS_LIST);
        EXPECT_TRUE(automation::Click(PressItem(dialog, IDC_PRESS_ADD)));
        EXPECT_TRUE(automation::SelectRow(list, 0));
        EXPECT_TRUE(automation::Click(PressItem(dialog, IDC_PRESS_OPEN)));
        EXPECT_TRUE(automation::SelectRow(list, 0));
        EXPECT_TRUE(automation::Click(PressItem(dialog, IDC_PRESS_COPY)));
        EXPECT_TRUE(automation::Click(PressItem(dialog, IDCANCEL)));
      },
      {Fill(u"Added", u"new"), Fill(u"Opened", u"changed"), Fill(u"Copied", nullptr)});
  EXPECT_FALSE(result);
  // The three nested dialogs were accepted and did change the rows, but only in the working copy.
  // Cancelling the list drops that copy, so m_folder still holds its two entries.
  EXPECT_EQ(m_rowsAtEnd, u"Opened,Second,Added,Copied");
  EXPECT_EQ(m_folder.Contents(), u"First:one,Second:two");
  EXPECT_EQ(m_folder.At(0)->GetConfigID(), 11u);
}

// A step kind built on the modify-or-new step, with the entry editor.
class CModifyOrNewStep : public CZWGVOKModifyOrNewInfoBlock {
 public:
  explicit CModifyOrNewStep(DWORD mode) : CZWGVOKModifyOrNewInfoBlock(99100003, nullptr, IDD_PRESS_ENTRY, 0) {
    SetMode(mode);
    // The step gets an editor window of its own, so these tests do not reach the editor through a
    // button or the list.
    GetEditorWindow().HoldObject(new CPressEntryWindow, TRUE);
  }
};

using ModifyOrNewStepTest = ButtonPressTest;

TEST_F(ModifyOrNewStepTest, EditModeEditsTheBlockAndACancelFailsTheStepLeavingItAsItWas) {
  // With mode 0 the step edits the very block it is given and makes no sub-block.
  CModifyOrNewStep step(0);
  CPressEntry* entry = m_folder.At(0);
  {
    automation::ReadyScript ready;
    ready.OnDialog(IDD_PRESS_ENTRY, Fill(u"Edited", u"changed"), PressTestResources());
    EXPECT_TRUE(step.WriteListedConfigs(entry, nullptr));
    EXPECT_EQ(ready.Runs(), 1);
  }
  EXPECT_EQ(m_folder.Contents(), u"Edited:changed,Second:two");
  {
    // A new script object starts its count at 0, so the check below covers the second run alone.
    automation::ReadyScript ready;
    ready.OnDialog(IDD_PRESS_ENTRY, Fill(u"Dropped", u"dropped", IDCANCEL), PressTestResources());
    EXPECT_FALSE(step.WriteListedConfigs(entry, nullptr));
    EXPECT_EQ(ready.Runs(), 1);
  }
  EXPECT_TRUE(step.HasErrorCode(kCancelledCode));
  // The values accepted in the first run survive; the cancelled run must not bring back
  // "First:one" either.
  EXPECT_EQ(m_folder.Contents(), u"Edited:changed,Second:two");
}

TEST_F(ModifyOrNewStepTest, NewModeMakesOneNewSubBlockAndThenEditsTheBlock) {
  CModifyOrNewStep step(CZWGVOKModifyOrNewInfoBlock::kModeNew);
  {
    automation::ReadyScript ready;
    ready.OnDialog(IDD_PRESS_ENTRY, Fill(u"Made", u"new"), PressTestResources());
    EXPECT_TRUE(step.WriteListedConfigs(&m_folder, nullptr));
    EXPECT_EQ(ready.Runs(), 1);
  }
  ASSERT_EQ(m_folder.GetSubBlockCountDirect(), 3);
  // The step hands out the new sub-block itself, the same object that now stands at index 2 of the
  // folder.
  EXPECT_EQ(step.GetResultNewInfoBlock(), m_folder.At(2));
  EXPECT_EQ(m_folder.Contents(), u"First:one,Second:two,Made:new");
  // Made once: the next time the block itself is edited, which the entry
  // editor cannot show, so the step fails and makes nothing more.
  {
    automation::ReadyScript ready;
    // Queued although no dialog is expected: an editor that did open would be filled, closed and
    // counted instead of blocking the test.
    ready.OnDialog(IDD_PRESS_ENTRY, Fill(u"Again", nullptr), PressTestResources());
    EXPECT_FALSE(step.WriteListedConfigs(&m_folder, nullptr));
    EXPECT_EQ(ready.Runs(), 0);
  }
  EXPECT_EQ(m_folder.GetSubBlockCountDirect(), 3);
  // The failed second run does not clear the result; it still names the entry made in the first.
  EXPECT_EQ(step.GetResultNewInfoBlock(), m_folder.At(2));
}

TEST_F(ModifyOrNewStepTest, ADisabledStepOpensNothingAndAStepWithoutBlockFails) {
  CModifyOrNewStep step(0);
  step.SetStepEnabled(FALSE);
  automation::ReadyScript ready;
  ready.OnDialog(IDD_PRESS_ENTRY, Fill(u"Never", nullptr), PressTestResources());
  // A disabled step reports success without touching the entry, so it does not hold up the steps
  // around it.
  EXPECT_TRUE(step.WriteListedConfigs(m_folder.At(0), nullptr));
  EXPECT_EQ(ready.Runs(), 0);
  step.SetStepEnabled(TRUE);
  // Enabled again, the step needs a block: null fails with its own code, before an editor is
  // opened.
  EXPECT_FALSE(step.WriteListedConfigs(nullptr, nullptr));
  EXPECT_TRUE(step.HasErrorCode(16000115));
  EXPECT_EQ(ready.Runs(), 0);
}

}  // namespace
}  // namespace dialog_tests
