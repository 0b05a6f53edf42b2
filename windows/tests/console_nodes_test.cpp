// The console's snap-in driven through the console host as a person would:
// the tree expanded, nodes selected and their rows read, menus listed and
// run, data objects read in the console's clipboard formats.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "platform/com/create.h"
#include "platform/com/global.h"
#include "platform/mmc/console_host.h"
#include "platform/scm/winsvc.h"
#include "platform/winreg/machine_db.h"
#include "service/service_block.h"
#include "service/service_control.h"
#include "windows/console/service_nodes.h"
#include "platform/ui/pickers.h"
#include "windows/console/mmc_refresh.h"
#include "windows/console/mmc_snapin.h"
#include "testsupport/shipped_texts.h"
#include "windows_fixture.h"

namespace windows_tests {
namespace {

using platform::mmc::ConsoleHost;
using platform::mmc::ConsoleItem;
using platform::mmc::MenuEntry;
using Rows = std::vector<std::vector<std::u16string>>;

constexpr GUID kSnapin = {0x7c2e9a10, 0x4b1d, 0x4e6f, {0x9a, 0x21, 0x33, 0x45, 0x57, 0x69, 0x7b, 0x8d}};

// Test kinds of blocks and nodes, known to the registry for the test's life.
constexpr DWORD kRowClass = 27990101;
constexpr DWORD kFolderClass = 27990102;
constexpr DWORD kRootNode = 27990001;
constexpr DWORD kFolderNode = 27990002;
constexpr DWORD kRowNode = 27990003;
constexpr DWORD kTwoListsNode = 27990004;
constexpr DWORD kServicesRootNode = 27990005;
constexpr DWORD kDiskFolderNode = 27990006;
constexpr DWORD kDiskFolderClass = 27990103;
constexpr DWORD kRowWindow = 27990007;
// The template and check box the row's window borrows from the files windows.
constexpr DWORD kRowTemplate = 18650;
constexpr DWORD kRowEnabledCheck = 23816;
// The test's kinds speak with texts the product ships (the test sets none):
// the folder's caption is its block's name, the rows' menu the console's own
// entries.
constexpr DWORD kFolderCaption = 15000461;   // "<%DisplayName%>"
constexpr DWORD kNameHeading = 15001220;     // "Name"
constexpr DWORD kStateHeading = 15001223;    // "Status"
constexpr DWORD kHiddenHeading = 15000444;   // "Name"
constexpr DWORD kDisableText = 25000084;     // "Disable"
constexpr DWORD kEnableText = 25000083;      // "Enable"
constexpr DWORD kDeleteText = 25000082;      // "Delete"
constexpr DWORD kGreyText = 15000294;        // "Start"
constexpr DWORD kHiddenText = 15000295;      // "Stop"
constexpr DWORD kEditText = 25000080;        // "Edit..."
constexpr DWORD kRowWindowTitle = 25000522;  // "Properties..."

// A row: a name (also its key), a state and the enabled flag.
class CTestRowBlock : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CTestRowBlock)

 public:
  CTestRowBlock() : CVOKInfoBlock(kRowClass), m_enabled(TRUE) {
    AddDataItem(&m_name, u"DisplayName", kItemSaved);
    AddDataItem(&m_name, u"UniqueKey", kItemNotSaved);
    AddDataItem(&m_state, u"State", kItemSaved);
    AddDataItem(&m_enabled, u"Enabled", kItemSaved);
  }
  void Set(const CString& name, const CString& state) {
    m_name = name;
    m_state = state;
  }
  // The folder path (text kind 5) of a row kept on disk names it; an
  // in-memory row has none.
  BOOL GetKindText(DWORD textKind, CVOKString& out) override {
    if (textKind == 5 && GetParent() != nullptr && GetParent()->GetConfigID() != 0) {
      out = CString(u"Config\\") + m_name.GetCString();
      return TRUE;
    }
    return CVOKInfoBlock::GetKindText(textKind, out);
  }
  BOOL SetFrom(const CVOKObject* source) override {
    const auto* other = DYNAMIC_DOWNCAST(CTestRowBlock, source);
    if (other == nullptr) return FALSE;
    m_name = other->m_name;
    m_state = other->m_state;
    m_enabled.SetValue(other->m_enabled.GetValue());
    return TRUE;
  }

  CVOKString m_name;
  CVOKString m_state;
  mBOOL m_enabled;
};
IMPLEMENT_DYNCREATE(CTestRowBlock, CVOKInfoBlock)

// A folder of rows.
class CTestFolderBlock : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CTestFolderBlock)

 public:
  CTestFolderBlock() : CVOKInfoBlock(kFolderClass) {
    AddDataItem(&m_name, u"DisplayName", kItemSaved);
    AddDataItem(&m_name, u"UniqueKey", kItemNotSaved);
    SetSubBlockClass(RUNTIME_CLASS(CTestRowBlock), 0);
  }
  CTestRowBlock* AddRow(const CString& name, const CString& state) {
    auto* row = static_cast<CTestRowBlock*>(CreateSubBlock(RUNTIME_CLASS(CTestRowBlock), m_rowFlag, CString(), -1));
    row->Set(name, state);
    return row;
  }
  CVOKString m_name;
  // Rows of a folder kept in a file are written with it.
  int m_rowFlag = 0;
};
IMPLEMENT_DYNCREATE(CTestFolderBlock, CVOKInfoBlock)

// The root kind: one folder child per folder block below the root block.
class CTestRootNode : public CVOKWindowMMCNode {
  DECLARE_DYNCREATE(CTestRootNode)

 public:
  CTestRootNode() : CVOKWindowMMCNode(kRootNode, nullptr, nullptr, 0) {
    AddChildNodeClass(kFolderNode, FALSE, CVOKLookup());
  }
};
IMPLEMENT_DYNCREATE(CTestRootNode, CVOKWindowMMCNode)

// A folder of rows: three columns (the middle one hidden), the rows as
// result items, and a menu on the rows.
class CTestFolderNode : public CVOKWindowMMCNode {
  DECLARE_DYNCREATE(CTestFolderNode)

 public:
  CTestFolderNode() : CVOKWindowMMCNode(kFolderNode, RUNTIME_CLASS(CTestFolderBlock), nullptr, kFolderCaption) {
    AddResultNodeClass(kRowNode, FALSE, CVOKLookup());
    GetColumns().AddColumnDisplayName(kNameHeading);
    GetColumns().AddColumn(kHiddenHeading, 1, CVOKLookup(CString(u"DisplayName")))->SetVisible(FALSE);
    GetColumns().AddColumn(kStateHeading, 1, CVOKLookup(CString(u"State")));
  }
  // The test's blocks live in memory only: nothing to read again.
  BOOL ReloadNodeData(IVOKMMCServedNode*) override { return TRUE; }
};
IMPLEMENT_DYNCREATE(CTestFolderNode, CVOKWindowMMCNode)

// A condition that never holds, to grey or hide menu items.
class CTestNever : public CVOKCondition {
  DECLARE_DYNCREATE(CTestNever)

 public:
  BOOL Evaluate(CVOKObject*, BOOL& result) override {
    result = FALSE;
    return TRUE;
  }
};
IMPLEMENT_DYNCREATE(CTestNever, CVOKCondition)

// The row's window: one check box for "Enabled".
class CTestRowWindow : public CVOKWindow {
  DECLARE_DYNCREATE(CTestRowWindow)

 public:
  CTestRowWindow() : CVOKWindow(kRowWindow, RUNTIME_CLASS(CTestRowBlock), kRowTemplate, kRowWindowTitle) {
    AddItem(kRowEnabledCheck, CVOKLookup(CString(u"InfoBlock.Enabled")), kVOKNoSelectionIndex);
  }
};
IMPLEMENT_DYNCREATE(CTestRowWindow, CVOKWindow)

class CTestRowNode : public CVOKWindowMMCNode {
  DECLARE_DYNCREATE(CTestRowNode)

 public:
  CTestRowNode() : CVOKWindowMMCNode(kRowNode, RUNTIME_CLASS(CTestRowBlock), nullptr, 0) {
    GetMainMenu().AddItem(kEditText, CVOKMMCNode::kMenuEdit, CVOKLookup(), new mDWORD(kRowWindow));
    GetMainMenu().AddItem(kDisableText, CVOKMMCNode::kMenuDisable, CVOKLookup(), nullptr);
    GetMainMenu().AddItem(kEnableText, CVOKMMCNode::kMenuEnable, CVOKLookup(), nullptr);
    GetMainMenu().AddSeparator();
    GetMainMenu().AddItem(kDeleteText, CVOKMMCNode::kMenuDelete, CVOKLookup(), nullptr);
    GetMainMenu().AddItem(kGreyText, CVOKMMCNode::kMenuRefresh, CVOKLookup(), nullptr);
    GetMainMenu().AddItemEnabledCondition(kGreyText, RUNTIME_CLASS(CTestNever));
    GetMainMenu().AddItem(kHiddenText, CVOKMMCNode::kMenuRefresh, CVOKLookup(), nullptr);
    GetMainMenu().AddItemCondition(kHiddenText, RUNTIME_CLASS(CTestNever));
  }
};
IMPLEMENT_DYNCREATE(CTestRowNode, CVOKWindowMMCNode)

// A kind that declares two result lists: its refresh action cannot work.
class CTestTwoListsNode : public CTestFolderNode {
  DECLARE_DYNCREATE(CTestTwoListsNode)

 public:
  CTestTwoListsNode() {
    AddResultNodeClass(kRowNode, FALSE, CVOKLookup());
    CreateRefreshAction(RUNTIME_CLASS(CZAVOKMMCNodeAutomaticRefreshConfigFile));
  }
};
IMPLEMENT_DYNCREATE(CTestTwoListsNode, CTestFolderNode)

// A root whose children are the service nodes of the services below it.
class CTestServicesRoot : public CVOKWindowMMCNode {
  DECLARE_DYNCREATE(CTestServicesRoot)

 public:
  CTestServicesRoot() : CVOKWindowMMCNode(kServicesRootNode, nullptr, nullptr, 0) {
    AddChildNodeClass(CZWMMCVOKService::kClassID, FALSE, CVOKLookup());
  }
};
IMPLEMENT_DYNCREATE(CTestServicesRoot, CVOKWindowMMCNode)

// A folder kept in its own file in C:\Config.
class CTestDiskFolder : public CTestFolderBlock {
  DECLARE_DYNCREATE(CTestDiskFolder)

 public:
  CTestDiskFolder() {
    m_rowFlag = kItemSaved;
    SetSubBlockClass(RUNTIME_CLASS(CTestRowBlock), 1);
  }
  BOOL GetConfigFolderPath(CVOKString& out) override {
    out = CVOKString(u"C:\\Config\\");
    return TRUE;
  }
};
IMPLEMENT_DYNCREATE(CTestDiskFolder, CTestFolderBlock)

// A folder whose rows come from its refresh action, every second.
class CTestDiskFolderNode : public CTestFolderNode {
  DECLARE_DYNCREATE(CTestDiskFolderNode)

 public:
  CTestDiskFolderNode() {
    auto* action = static_cast<CZAVOKMMCNodeAutomaticRefreshConfigFile*>(
        CreateRefreshAction(RUNTIME_CLASS(CZAVOKMMCNodeAutomaticRefreshConfigFile)));
    action->SetIntervalSeconds(1);
  }
};
IMPLEMENT_DYNCREATE(CTestDiskFolderNode, CTestFolderNode)

// The process's registry with the test classes added.
class CTestRegistry : public IVOKClassRegistry {
 public:
  CTestRegistry() : m_inner(SetClassRegistry(this)) {}
  ~CTestRegistry() override { SetClassRegistry(m_inner); }
  CTestRegistry(const CTestRegistry&) = delete;
  CTestRegistry& operator=(const CTestRegistry&) = delete;

  const CRuntimeClass* GetClass(DWORD classId) const override {
    const auto it = m_classes.find(classId);
    if (it != m_classes.end()) return it->second;
    return m_inner != nullptr ? m_inner->GetClass(classId) : nullptr;
  }
  const CRuntimeClass* FindClass(const CString& text) const override {
    for (const auto& [id, record] : m_classes) {
      if (text == CString::FromUtf8(std::to_string(id))) return record;
    }
    return m_inner != nullptr ? m_inner->FindClass(text) : nullptr;
  }
  DWORD GetID(const CRuntimeClass* runtimeClass) const override {
    for (const auto& [id, record] : m_classes) {
      if (record == runtimeClass) return id;
    }
    return m_inner != nullptr ? m_inner->GetID(runtimeClass) : 0;
  }

 private:
  IVOKClassRegistry* m_inner;
  std::map<DWORD, const CRuntimeClass*> m_classes = {
      {kRowClass, RUNTIME_CLASS(CTestRowBlock)},
      {kFolderClass, RUNTIME_CLASS(CTestFolderBlock)},
      {kRootNode, RUNTIME_CLASS(CTestRootNode)},
      {kFolderNode, RUNTIME_CLASS(CTestFolderNode)},
      {kRowNode, RUNTIME_CLASS(CTestRowNode)},
      {kTwoListsNode, RUNTIME_CLASS(CTestTwoListsNode)},
      {kServicesRootNode, RUNTIME_CLASS(CTestServicesRoot)},
      {kDiskFolderNode, RUNTIME_CLASS(CTestDiskFolderNode)},
      {kDiskFolderClass, RUNTIME_CLASS(CTestDiskFolder)},
      {kRowWindow, RUNTIME_CLASS(CTestRowWindow)},
  };
};

// The console without the application's start-up, which the test's fake
// application stands in for.
class CTestConsole : public CVOKMMCConsole {
 public:
  CTestConsole(DWORD rootClass)
      : CVOKMMCConsole(rootClass, kSnapin, GUID_NULL, kVOKConsoleFolderLarge, kVOKConsoleFolderSmall, kStripLarge,
                       kStripSmall) {}

 protected:
  BOOL StartApplication() override { return TRUE; }
};

class ConsoleNodesTest : public WindowsTest {
 protected:
  void SetUp() override {
    WindowsTest::SetUp();
    m_registry = std::make_unique<CTestRegistry>();
    // The console's own words as the product ships them.
    ASSERT_TRUE(shipped_texts::Load(m_app));
    m_west.m_name = CString(u"West");
    m_west.AddRow(u"Alpha", u"Stopped");
    m_west.AddRow(u"Beta", u"Running")->m_enabled.SetValue(FALSE);
    m_rootBlock.AddSubBlock(&m_west, 0);
  }
  void TearDown() override {
    m_host.Unload();
    if (m_console != nullptr) m_console->Release();
    m_console = nullptr;
    m_registry.reset();
    WindowsTest::TearDown();
  }
  void Load(DWORD rootClass = kRootNode) {
    m_console = new CTestConsole(rootClass);
    m_console->SetInfoBlock(&m_rootBlock);
    m_console->AddRef();
    ASSERT_EQ(m_host.Load(static_cast<IComponentData*>(m_console)), S_OK);
  }
  static const MenuEntry* Entry(const std::vector<MenuEntry>& menu, std::u16string_view name) {
    for (const MenuEntry& entry : menu) {
      if (entry.name == name) return &entry;
    }
    return nullptr;
  }
  // The command IDs the application's table gives texts start at 10.
  CVOKMMCNode* NodeOf(ConsoleItem item) { return m_console->NodeOfCookie(m_host.Cookie(item)); }

  platform::ScopedResourceModule m_images{VOKConsoleResources()};
  std::unique_ptr<CTestRegistry> m_registry;
  CVOKInfoBlock m_rootBlock;
  CTestFolderBlock m_west;
  CTestConsole* m_console = nullptr;
  ConsoleHost m_host;
};

TEST_F(ConsoleNodesTest, TheTreeShowsTheDeclaredChildrenOnceAndTheRowsInTheirColumns) {
  Load();
  EXPECT_EQ(m_host.Text(m_host.Root()), u"Mail Steward");  // the console's product name
  EXPECT_EQ(m_host.ScopeImageStrips(), 1);
  ASSERT_TRUE(m_host.Expand(m_host.Root()));
  ASSERT_EQ(m_host.Children(m_host.Root()).size(), 1u);
  const HSCOPEITEM west = m_host.Children(m_host.Root())[0];
  EXPECT_EQ(m_host.Text(west), u"West");  // the caption resolved on the block

  // The same block under the same parent with the same kind: one node.
  CVOKMMCNode* root = m_console;
  EXPECT_EQ(m_console->InsertScopeNode(root, kFolderNode, &m_west), nullptr);
  EXPECT_EQ(m_host.Children(m_host.Root()).size(), 1u);

  ASSERT_TRUE(m_host.Select(west));
  EXPECT_EQ(m_host.ViewType(), u"");  // the list view
  EXPECT_EQ(m_host.Columns(), (std::vector<std::u16string>{u"Name", u"Status"}));
  EXPECT_EQ(m_host.ResultRows(), (Rows{{u"Alpha", u"Stopped"}, {u"Beta", u"Running"}}));
  // The hidden column is not numbered; the rest are numbered as inserted.
  CVOKWindowColumns& columns = NodeOf(ConsoleItem::Scope(west))->GetWindow()->GetColumns();
  EXPECT_EQ(columns.GetColumnAt(0)->GetIndex(), 0);
  EXPECT_EQ(columns.GetColumnAt(1)->GetIndex(), -1);
  EXPECT_EQ(columns.GetColumnAt(2)->GetIndex(), 1);

  // Showing it again lists the rows once more, not twice.
  ASSERT_TRUE(m_host.Select(m_host.Root()));
  ASSERT_TRUE(m_host.Select(west));
  EXPECT_EQ(m_host.ResultItems().size(), 2u);
  EXPECT_EQ(NodeOf(ConsoleItem::Scope(west))->GetResultChildren().GetCount(), 2);
}

TEST_F(ConsoleNodesTest, EdgesOfTheTree) {
  Load();
  CVOKMMCNode* root = m_console;
  // A result item the console refuses (no scope item is shown yet) leaves
  // no node behind.
  EXPECT_EQ(m_console->InsertResultNode(root, kRowNode, m_west.GetSubBlockAt(0)), nullptr);
  EXPECT_EQ(root->GetResultChildren().GetCount(), 0);
  // Neither does an object that is no block.
  mDWORD notABlock(1);
  EXPECT_EQ(m_console->InsertResultNode(root, kRowNode, &notABlock), nullptr);

  // A node whose caption is empty (its block has no name) answers two zero
  // bytes as its name.
  ASSERT_TRUE(m_host.Expand(m_host.Root()));
  m_west.m_name = CString();
  IDataObject* object = nullptr;
  const HSCOPEITEM west = m_host.Children(m_host.Root())[0];
  ASSERT_EQ(m_console->QueryDataObject(m_host.Cookie(ConsoleItem::Scope(west)), CCT_SCOPE, &object), S_OK);
  HGLOBAL block = GlobalAlloc(GHND, 8);
  std::memset(GlobalLock(block), 0xAB, 8);
  STGMEDIUM medium{};
  medium.tymed = TYMED_HGLOBAL;
  medium.hGlobal = block;
  FORMATETC format{VOKMMCGetClipboardFormats().displayName, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  ASSERT_EQ(object->GetDataHere(&format, &medium), S_OK);
  const auto* bytes = static_cast<const unsigned char*>(GlobalLock(block));
  EXPECT_EQ(bytes[0], 0);
  EXPECT_EQ(bytes[1], 0);
  EXPECT_EQ(bytes[2], 0xAB);  // nothing more was written
  object->Release();
  GlobalFree(block);

  // A declaration whose lookup finds nothing adds no child and no error.
  CTestRootNode& rootKind = static_cast<CTestRootNode&>(*root->GetWindow());
  rootKind.AddChildNodeClass(kFolderNode, FALSE, CVOKLookup(CString(u"NoSuchThing")));
  EXPECT_TRUE(root->InsertScopeChildren());
  EXPECT_EQ(root->GetScopeChildren().GetCount(), 1);
  EXPECT_EQ(m_rootBlock.GetErrorCount(), 0);

  // Stopping a refresh that never ran answers at once.
  CTestDiskFolderNode kind;
  EXPECT_TRUE(kind.StopAutomaticRefresh(root));
}

TEST_F(ConsoleNodesTest, DataObjectsAnswerTheConsoleFormats) {
  Load();
  IDataObject* object = nullptr;
  ASSERT_EQ(m_console->QueryDataObject(0, CCT_SCOPE, &object), S_OK);
  GUID type{};
  ASSERT_TRUE(platform::mmc::DataObjectNodeType(object, &type));
  EXPECT_TRUE(type == kSnapin);
  EXPECT_EQ(platform::mmc::DataObjectDisplayName(object), u"Mail Steward");

  const VOKMMCClipboardFormats formats = VOKMMCGetClipboardFormats();
  EXPECT_EQ(formats.displayName, RegisterClipboardFormatW(CCF_DISPLAY_NAME));
  CVOKString text;
  CVOKGUID(kSnapin).GetText(text);
  EXPECT_EQ(formats.snapinGuid, RegisterClipboardFormatW(text.GetCString().GetString()));
  HGLOBAL block = GlobalAlloc(GHND, 16);
  STGMEDIUM medium{};
  medium.tymed = TYMED_HGLOBAL;
  medium.hGlobal = block;
  FORMATETC format{formats.snapinPreloads, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  ASSERT_EQ(object->GetDataHere(&format, &medium), S_OK);
  EXPECT_EQ(*static_cast<DWORD*>(GlobalLock(block)), 1u);
  format.cfFormat = formats.szNodeType;
  EXPECT_EQ(object->GetDataHere(&format, &medium), E_NOTIMPL);
  format.cfFormat = formats.displayName;
  EXPECT_EQ(object->GetDataHere(&format, nullptr), E_FAIL);
  void* other = nullptr;
  const ULONG before =
      m_console->GetDataObjectCount() > 0 ? static_cast<CVOKMMCDataObject*>(object)->GetReferenceCount() : 0;
  EXPECT_EQ(object->QueryInterface(IID_IClassFactory, &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
  EXPECT_EQ(static_cast<CVOKMMCDataObject*>(object)->GetReferenceCount(), before);
  object->Release();

  // Any other node: the snap-in GUID with its first field plus one, and no
  // preload flag.
  ASSERT_TRUE(m_host.Expand(m_host.Root()));
  const HSCOPEITEM west = m_host.Children(m_host.Root())[0];
  ASSERT_EQ(m_console->QueryDataObject(m_host.Cookie(ConsoleItem::Scope(west)), CCT_SCOPE, &object), S_OK);
  ASSERT_TRUE(platform::mmc::DataObjectNodeType(object, &type));
  EXPECT_EQ(type.Data1, kSnapin.Data1 + 1);
  EXPECT_EQ(platform::mmc::DataObjectDisplayName(object), u"West");
  format.cfFormat = formats.snapinPreloads;
  EXPECT_EQ(object->GetDataHere(&format, &medium), E_NOTIMPL);
  object->Release();
  GlobalFree(block);
}

TEST_F(ConsoleNodesTest, ResultNodesAreFoundByKeyIgnoringCaseAndEachOnce) {
  CTestFolderBlock folder;
  CVOKArrayMMCNode nodes;
  for (const char16_t* name : {u"Alpha", u"beta", u"Alpha", u"Gamma"}) {
    nodes.AddNew()->SetInfoBlock(folder.AddRow(name, u"Stopped"));
  }
  nodes.AddNew();  // a node without a block has no key
  CVOKMMCResultNodesByKey byKey(nodes);
  const CVOKString alpha(u"ALPHA");
  const CVOKString beta(u"Beta");
  const CVOKString delta(u"Delta");
  EXPECT_EQ(byKey.Take(&alpha), nodes.GetAt(0));
  EXPECT_EQ(byKey.Take(&alpha), nodes.GetAt(2)) << "the second row of the same key";
  EXPECT_EQ(byKey.Take(&alpha), nullptr);
  EXPECT_EQ(byKey.Take(&beta), nodes.GetAt(1));
  EXPECT_EQ(byKey.Take(&delta), nullptr);
  EXPECT_EQ(byKey.Take(nullptr), nullptr);
  EXPECT_EQ(byKey.Remaining(), (std::vector<CVOKMMCNode*>{nodes.GetAt(3), nodes.GetAt(4)}));
  for (INT i = 0; i < nodes.GetCount(); ++i) nodes.GetAt(i)->SetInfoBlock(nullptr);
}

// The product ships no help pages: no node kind has a help folder text and
// no topic text is shipped, so a node has neither a help folder nor a topic,
// and says so; the console itself has the empty folder.
TEST_F(ConsoleNodesTest, WithTheShippedTextsNoNodeHasAHelpFolderOrTopic) {
  Load();
  const HSCOPEITEM west = m_host.Find({u"West"});
  ASSERT_TRUE(m_host.Select(west));
  CVOKMMCNode* folder = NodeOf(ConsoleItem::Scope(west));
  CVOKMMCNode* row = NodeOf(ConsoleItem::Result(m_host.FindResult(u"Alpha")));
  ASSERT_NE(folder, nullptr);
  ASSERT_NE(row, nullptr);
  CVOKString out;
  EXPECT_FALSE(folder->GetHelpFolderPath(out));
  EXPECT_TRUE(out.IsEmpty());
  EXPECT_GT(folder->GetErrorCount(), 0) << "the missing help folder is the node's error";
  folder->ClearErrors();
  EXPECT_FALSE(folder->GetHelpTopic(out));
  EXPECT_TRUE(out.IsEmpty());
  folder->ClearErrors();
  EXPECT_FALSE(row->GetHelpTopic(out));
  EXPECT_TRUE(out.IsEmpty());
  EXPECT_GT(row->GetErrorCount(), 0);
  row->ClearErrors();
  ASSERT_TRUE(m_console->GetHelpFolderPath(out));
  EXPECT_TRUE(out.IsEmpty());
}

TEST_F(ConsoleNodesTest, ANodeThatGoesLetsGoOfItsDataObject) {
  Load();
  ASSERT_TRUE(m_host.Select(m_host.Find({u"West"})));
  const HRESULTITEM alpha = m_host.FindResult(u"Alpha");
  CVOKMMCNode* node = NodeOf(ConsoleItem::Result(alpha));
  ASSERT_NE(node, nullptr);
  IDataObject* object = nullptr;
  ASSERT_EQ(m_console->QueryDataObject(m_host.Cookie(ConsoleItem::Result(alpha)), CCT_RESULT, &object), S_OK);
  EXPECT_EQ(m_console->NodeOfDataObject(object), node);
  const INT held = m_console->GetDataObjectCount();

  // Removed, the node's data object leaves the console's list; the copy the
  // caller still holds answers for no node.
  ASSERT_TRUE(m_console->RemoveNode(node));
  EXPECT_EQ(m_console->GetDataObjectCount(), held - 1);
  EXPECT_EQ(m_console->NodeOfDataObject(object), nullptr);
  EXPECT_EQ(static_cast<CVOKMMCDataObject*>(object)->GetReferenceCount(), 1u);
  FORMATETC format{VOKMMCGetClipboardFormats().displayName, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium{};
  EXPECT_EQ(object->GetDataHere(&format, &medium), E_FAIL);
  object->Release();
}

TEST_F(ConsoleNodesTest, TheSnapinObjectAnswersItsInterfacesAndRefusesTheRest) {
  Load();
  const ULONG before = m_console->GetReferenceCount();
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(m_console->QueryInterface(IID_IDataObject, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(m_console->GetReferenceCount(), before);
  EXPECT_EQ(m_console->CreateInstance(static_cast<IClassFactory*>(m_console), IID_IComponent, &out),
            CLASS_E_NOAGGREGATION);
  EXPECT_EQ(m_console->CreateInstance(nullptr, IID_IComponent, nullptr), E_FAIL);
  for (LONG_PTR special = -10; special <= -1; ++special) {
    EXPECT_EQ(
        static_cast<IComponent*>(m_console)->Notify(reinterpret_cast<IDataObject*>(special), MMCN_EXPAND, TRUE, 0),
        S_FALSE);
  }
  SCOPEDATAITEM untouched{};
  untouched.mask = SDI_STR;
  EXPECT_EQ(m_console->GetDisplayInfo(&untouched), S_OK);
  EXPECT_EQ(untouched.displayname, nullptr);
  platform::mmc::SnapinAboutTexts about;
  ASSERT_EQ(m_host.About(&about), S_OK);
  EXPECT_EQ(about.description.rfind(u"Mail Steward\r\n\r\n", 0), 0u);
  EXPECT_EQ(about.provider, u"About Brindlecove");
}

TEST_F(ConsoleNodesTest, MenusFollowThePositionsTheGatesAndTheEnabledState) {
  Load();
  const HSCOPEITEM west = m_host.Find({u"West"});
  ASSERT_TRUE(m_host.Select(west));
  const HRESULTITEM alpha = m_host.FindResult(u"Alpha");
  const HRESULTITEM beta = m_host.FindResult(u"Beta");
  ASSERT_NE(alpha, 0);

  EXPECT_TRUE(m_host.ContextMenu(ConsoleItem::Result(alpha), CCM_INSERTIONALLOWED_TOP).empty());
  EXPECT_TRUE(m_host.ContextMenu(ConsoleItem::Result(alpha), 3).empty());
  const std::vector<MenuEntry> menu =
      m_host.ContextMenu(ConsoleItem::Result(alpha), CCM_INSERTIONALLOWED_TOP | CCM_INSERTIONALLOWED_TASK);
  ASSERT_NE(Entry(menu, u"Disable"), nullptr);  // Alpha is enabled
  EXPECT_EQ(Entry(menu, u"Enable"), nullptr);
  EXPECT_EQ(Entry(menu, u"Stop"), nullptr);
  ASSERT_NE(Entry(menu, u"Start"), nullptr);
  EXPECT_NE(Entry(menu, u"Start")->flags & MF_GRAYED, 0);
  EXPECT_EQ(Entry(menu, u"Disable")->insertion_point, CCM_INSERTIONPOINTID_PRIMARY_TOP);
  constexpr LONG kTopAndTask = CCM_INSERTIONALLOWED_TOP | CCM_INSERTIONALLOWED_TASK;
  const std::vector<MenuEntry> betaMenu = m_host.ContextMenu(ConsoleItem::Result(beta), kTopAndTask);
  EXPECT_NE(Entry(betaMenu, u"Enable"), nullptr);
  EXPECT_EQ(Entry(betaMenu, u"Disable"), nullptr);

  // The folder's view menu carries the refresh item once it has been shown.
  const std::vector<MenuEntry> view = m_host.ContextMenu(ConsoleItem::Scope(west), CCM_INSERTIONALLOWED_VIEW);
  ASSERT_EQ(view.size(), 1u);
  EXPECT_EQ(view[0].name, u"Refresh");
  EXPECT_EQ(view[0].insertion_point, CCM_INSERTIONPOINTID_PRIMARY_VIEW);

  ASSERT_TRUE(m_host.RunCommand(ConsoleItem::Result(alpha), u"Disable", kTopAndTask));
  EXPECT_FALSE(m_west.GetSubBlockOfClassAt<CTestRowBlock>(0)->m_enabled.GetValue());
  EXPECT_GE(m_host.UpdateCount(alpha), 1);
  EXPECT_NE(Entry(m_host.ContextMenu(ConsoleItem::Result(alpha), kTopAndTask), u"Enable"), nullptr);

  // A command ID that matches no item does nothing and succeeds.
  EXPECT_TRUE(NodeOf(ConsoleItem::Result(alpha))->RunMenuCommand(99999));
}

TEST_F(ConsoleNodesTest, TheEditCommandOpensTheRowsWindowAndKeepsOnlyWhatWasConfirmed) {
  Load();
  ASSERT_TRUE(m_host.Select(m_host.Find({u"West"})));
  const HRESULTITEM alpha = m_host.FindResult(u"Alpha");
  CTestRowBlock* row = m_west.GetSubBlockOfClassAt<CTestRowBlock>(0);
  constexpr LONG kTopAndTask = CCM_INSERTIONALLOWED_TOP | CCM_INSERTIONALLOWED_TASK;
  // The console's module stays current: the window's template is found in
  // the windows' own module, as in the console program.
  platform::automation::ReadyScript ready;

  // Cancelled: the row stays as it was.
  ready.OnDialog(kRowTemplate, [](HWND dialog) {
    platform::automation::Click(platform::automation::FindControl(dialog, kRowEnabledCheck));
    platform::automation::Click(platform::automation::FindControl(dialog, IDCANCEL));
  });
  ASSERT_TRUE(m_host.RunCommand(ConsoleItem::Result(alpha), u"Edit...", kTopAndTask));
  EXPECT_EQ(ready.Runs(), 1);
  EXPECT_TRUE(row->m_enabled.GetValue());
  EXPECT_EQ(m_host.UpdateCount(alpha), 0);

  ready.OnDialog(kRowTemplate, [](HWND dialog) {
    HWND check = platform::automation::FindControl(dialog, kRowEnabledCheck);
    EXPECT_EQ(SendMessageW(check, BM_GETCHECK, 0, 0), BST_CHECKED);  // the row's state is shown
    platform::automation::Click(check);
    platform::automation::Click(platform::automation::FindControl(dialog, IDOK));
  });
  ASSERT_TRUE(m_host.RunCommand(ConsoleItem::Result(alpha), u"Edit...", kTopAndTask));
  EXPECT_EQ(ready.Runs(), 2);
  EXPECT_FALSE(row->m_enabled.GetValue());
  EXPECT_GE(m_host.UpdateCount(alpha), 1);
  EXPECT_TRUE(platform::automation::LiveDialogs().empty());
}

TEST_F(ConsoleNodesTest, CommandsOnRowsKeptOnDiskChangeTheFile) {
  std::filesystem::create_directories(m_root.Path() + "/drive_c/Config");
  CTestDiskFolder disk;
  disk.m_name = CString(u"Disk");
  disk.SetConfigID(12);
  disk.AddRow(u"Alpha", u"Stopped");
  disk.AddRow(u"Beta", u"Running");
  ASSERT_TRUE(disk.SaveConfig(FALSE)) << ErrorsOf(disk);
  m_rootBlock.AddSubBlock(&disk, 0);
  const std::string path = m_root.Path() + "/drive_c/Config/2799010200000012.dat";
  auto fileText = [&path] {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string ascii;
    for (char c : bytes) {
      if (c != 0) ascii += c;
    }
    return ascii;
  };
  Load();
  ASSERT_TRUE(m_host.Select(m_host.Find({u"Disk"})));
  constexpr LONG kTopAndTask = CCM_INSERTIONALLOWED_TOP | CCM_INSERTIONALLOWED_TASK;

  ASSERT_TRUE(m_host.RunCommand(ConsoleItem::Result(m_host.FindResult(u"Beta")), u"Disable", kTopAndTask));
  const std::string afterDisable = fileText();
  const size_t beta = afterDisable.find("<DisplayName>Beta</DisplayName>");
  ASSERT_NE(beta, std::string::npos) << afterDisable;
  EXPECT_NE(afterDisable.find("<Enabled>0</Enabled>", beta), std::string::npos) << afterDisable;

  // Delete asks with the row's folder path; yes removes the row everywhere.
  std::u16string asked;
  platform::ScopedPickerAnswerer yes([&asked](const platform::PickerRequest& request, std::u16string&) {
    asked = request.text;
    return request.kind == platform::PickerKind::Message ? IDYES : IDCANCEL;
  });
  ASSERT_TRUE(m_host.RunCommand(ConsoleItem::Result(m_host.FindResult(u"Alpha")), u"Delete", kTopAndTask));
  EXPECT_EQ(asked, u"Config\\Alpha");
  EXPECT_EQ(m_host.ResultRows(), (Rows{{u"Beta", u"Running"}}));
  EXPECT_EQ(disk.GetSubBlockCountDirect(), 1);
  EXPECT_EQ(fileText().find("Alpha"), std::string::npos) << fileText();
  m_rootBlock.RemoveSubBlock(&disk);
}

TEST_F(ConsoleNodesTest, DeleteAsksFirstAndRemovesTheRowAndTheBlock) {
  Load();
  ASSERT_TRUE(m_host.Select(m_host.Find({u"West"})));
  HRESULTITEM alpha = m_host.FindResult(u"Alpha");
  // Without an answer the question is cancelled: nothing changes.
  ASSERT_TRUE(
      m_host.RunCommand(ConsoleItem::Result(alpha), u"Delete", CCM_INSERTIONALLOWED_TOP | CCM_INSERTIONALLOWED_TASK));
  EXPECT_EQ(m_host.ResultItems().size(), 2u);

  // A block without folder text cannot be asked about: nothing is deleted.
  CVOKMMCNode* node = NodeOf(ConsoleItem::Result(alpha));
  EXPECT_FALSE(node->DeleteBlock(node->GetInfoBlock()));
  EXPECT_TRUE(node->HasErrorCode(VOK_ERROR_EMPTY) || node->HasErrorCode(VOK_ERROR_GENERAL));
  EXPECT_EQ(m_west.GetSubBlockCountDirect(), 2);
}

TEST_F(ConsoleNodesTest, RefreshReadsTheRowsAgainAndARefreshActionOfTheWrongShapeFailsAtOnce) {
  Load();
  const HSCOPEITEM west = m_host.Find({u"West"});
  ASSERT_TRUE(m_host.Select(west));
  m_west.AddRow(u"Gamma", u"Paused");
  ASSERT_TRUE(m_host.RunCommand(ConsoleItem::Scope(west), u"Refresh", CCM_INSERTIONALLOWED_VIEW));
  EXPECT_EQ(m_host.ResultRows(), (Rows{{u"Alpha", u"Stopped"}, {u"Beta", u"Running"}, {u"Gamma", u"Paused"}}));

  // Two result lists: the action ends at once and the list stays empty,
  // since a node with a refresh action is never filled by itself.
  CVOKMMCNode* root = m_console;
  CTestFolderBlock east;
  east.m_name = CString(u"East");
  east.AddRow(u"Delta", u"Stopped");
  m_rootBlock.AddSubBlock(&east, 0);
  CVOKMMCNode* node = m_console->InsertScopeNode(root, kTwoListsNode, &east);
  ASSERT_NE(node, nullptr);
  ASSERT_TRUE(m_host.Select(node->GetItemHandle()));
  auto* action = DYNAMIC_DOWNCAST(CVOKAction, node->GetWindow()->GetRefreshAction());
  ASSERT_NE(action, nullptr);
  for (int i = 0; i < 100 && !action->IsEnded(); ++i) Sleep(100);
  EXPECT_TRUE(action->IsEnded());
  EXPECT_TRUE(m_host.ResultItems().empty());
  ASSERT_TRUE(m_host.Select(west));  // stopping an ended action answers at once
  m_rootBlock.RemoveSubBlock(&east);
}

TEST_F(ConsoleNodesTest, ARefreshActionMergesTheRowsOfTheFileWhenItChanges) {
  std::filesystem::create_directories(m_root.Path() + "/drive_c/Config");
  CTestDiskFolder disk;
  disk.m_name = CString(u"Disk");
  disk.SetConfigID(11);
  disk.AddRow(u"Alpha", u"Stopped");
  disk.AddRow(u"Beta", u"Running");
  ASSERT_TRUE(disk.SaveConfig(FALSE)) << ErrorsOf(disk);
  m_rootBlock.AddSubBlock(&disk, 0);
  Load();
  ASSERT_TRUE(m_host.Expand(m_host.Root()));
  CVOKMMCNode* root = m_console;
  CVOKMMCNode* node = m_console->InsertScopeNode(root, kDiskFolderNode, &disk);
  ASSERT_NE(node, nullptr);
  // The refresh thread hands what it read to this thread, the console's,
  // which merges it when it takes its messages.
  auto waitForRows = [this](const Rows& expected) {
    for (int i = 0; i < 200 && (platform::RunUntilIdle(), m_host.ResultRows() != expected); ++i) Sleep(100);
    return m_host.ResultRows();
  };
  ASSERT_TRUE(m_host.Select(node->GetItemHandle()));
  const Rows first = {{u"Alpha", u"Stopped"}, {u"Beta", u"Running"}};
  auto* action = DYNAMIC_DOWNCAST(CVOKAction, node->GetWindow()->GetRefreshAction());
  ASSERT_EQ(waitForRows(first), first) << ErrorsOf(*action) << action->GetErrorCount() << " ended "
                                       << action->IsEnded();
  const HRESULTITEM alpha = m_host.FindResult(u"Alpha");

  // Another writer changes the file: Alpha changes, Beta goes, Gamma comes.
  CTestDiskFolder changed;
  changed.m_name = CString(u"Disk");
  changed.SetConfigID(11);
  changed.AddRow(u"Alpha", u"Running");
  changed.AddRow(u"Gamma", u"Paused");
  CVOKErrors errors;
  CString text;
  ASSERT_TRUE(VOKWriteBlockText(errors, &changed, text)) << ErrorsOf(errors);
  const std::string path = m_root.Path() + "/drive_c/Config/2799010200000011.dat";
  {
    std::ofstream out(path + ".new", std::ios::binary);
    out.write("\xFF\xFE", 2);
    out.write(reinterpret_cast<const char*>(text.GetString()), static_cast<std::streamsize>(text.GetLength() * 2));
  }
  std::filesystem::rename(path + ".new", path);
  // The refresh thread reads the file but leaves the rows alone until this
  // thread takes its messages.
  for (int i = 0; i < 30; ++i) Sleep(100);
  EXPECT_EQ(m_host.ResultRows(), first);
  EXPECT_EQ(disk.GetSubBlockCountDirect(), 2);
  const Rows second = {{u"Alpha", u"Running"}, {u"Gamma", u"Paused"}};
  EXPECT_EQ(waitForRows(second), second);
  EXPECT_EQ(m_host.FindResult(u"Alpha"), alpha);  // updated in place, not added again
  EXPECT_EQ(disk.GetSubBlockCountDirect(), 2);

  // Showing another node stops the action.
  ASSERT_TRUE(m_host.Select(m_host.Root()));
  EXPECT_TRUE(action->IsEnded());

  // Shown again, the node refreshes again.
  ASSERT_TRUE(m_host.Select(node->GetItemHandle()));
  EXPECT_FALSE(action->IsEnded());
  changed.RemoveSubBlock(changed.GetSubBlockAt(1));
  changed.AddRow(u"Delta", u"Stopped");
  text = CString();
  ASSERT_TRUE(VOKWriteBlockText(errors, &changed, text)) << ErrorsOf(errors);
  {
    std::ofstream out(path + ".new", std::ios::binary);
    out.write("\xFF\xFE", 2);
    out.write(reinterpret_cast<const char*>(text.GetString()), static_cast<std::streamsize>(text.GetLength() * 2));
  }
  std::filesystem::rename(path + ".new", path);
  const Rows third = {{u"Alpha", u"Running"}, {u"Delta", u"Stopped"}};
  EXPECT_EQ(waitForRows(third), third);

  // The node goes while its refresh runs: the thread has ended before the
  // action and the node are freed, and a merge still queued finds no node.
  ASSERT_TRUE(m_console->RemoveNode(node));
  platform::RunUntilIdle();
  m_rootBlock.RemoveSubBlock(&disk);
}

// A service whose configuration is kept in C:\Config.
class CTestServiceBlock : public CZIBVOKService {
 public:
  CTestServiceBlock() : CZIBVOKService(kClassID, nullptr) {}
  BOOL GetConfigFolderPath(CVOKString& out) override {
    out = CVOKString(u"C:\\Config\\");
    return TRUE;
  }
};

// The service node follows whether its service is installed; its status row
// offers the commands its state allows.
class ConsoleServiceNodesTest : public ConsoleNodesTest {
 protected:
  void SetUp() override {
    ConsoleNodesTest::SetUp();
    ASSERT_TRUE(platform::SetLocalComputerName(u"FS1"));
    m_service.SetServiceNameShort(u"QKTestService");
    m_service.SetServiceNameDisplay(u"Test service");
    const CVOKString computer(u"FS1");
    m_service.GetServerService()->SetDataItemValue(u"DisplayName", &computer);
    m_service.GetServerService()->SetDataItemValue(u"displayName", &computer);
    m_services.AddSubBlock(&m_service, 0);
    std::filesystem::create_directories(m_root.Path() + "/drive_c/Config");
    m_service.SetConfigID(7);
    ASSERT_TRUE(m_service.SaveConfig(FALSE)) << ErrorsOf(m_service);
  }
  void TearDown() override {
    m_host.Unload();
    if (m_console != nullptr) m_console->Release();
    m_console = nullptr;
    m_services.RemoveSubBlock(&m_service);
    ConsoleNodesTest::TearDown();
  }
  void LoadServices() {
    m_console = new CTestConsole(kServicesRootNode);
    m_console->SetInfoBlock(&m_services);
    m_console->AddRef();
    ASSERT_EQ(m_host.Load(static_cast<IComponentData*>(m_console)), S_OK);
  }
  // The menu item's shipped words.
  static std::u16string Command(DWORD text) {
    CVOKString words;
    EXPECT_TRUE(GetApplication()->GetText(text, words)) << text;
    return std::u16string(words.GetCString().view());
  }
  static void CreateRecord() {
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    ASSERT_NE(manager, nullptr);
    SC_HANDLE record = CreateServiceW(manager, u"QKTestService", u"Test service", SERVICE_ALL_ACCESS,
                                      SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                                      u"C:\\QKAdminMaster.exe", nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(record, nullptr);
    CloseServiceHandle(record);
    CloseServiceHandle(manager);
  }

  CVOKInfoBlock m_services;
  CTestServiceBlock m_service;
};

TEST_F(ConsoleServiceNodesTest, AServiceThatIsNotInstalledShowsNoRowsAndNoChildren) {
  LoadServices();
  const HSCOPEITEM node = m_host.Find({u"Test service"});
  ASSERT_NE(node, 0);
  ASSERT_TRUE(m_host.Select(node));
  // The product ships no page for the node's kind: the pane is the list,
  // empty.
  EXPECT_EQ(m_host.ViewType(), u"");
  EXPECT_TRUE(m_host.ResultItems().empty());
  EXPECT_TRUE(m_host.Children(node).empty());
  EXPECT_FALSE(static_cast<CZWMMCVOKService*>(NodeOf(ConsoleItem::Scope(node))->GetWindow())->IsInstalled());
  // The pane says why it lists nothing.
  EXPECT_EQ(m_console->GetShownNote(), Command(CZWMMCVOKService::kNotInstalledNote));

  const std::vector<MenuEntry> menu =
      m_host.ContextMenu(ConsoleItem::Scope(node), CCM_INSERTIONALLOWED_TOP | CCM_INSERTIONALLOWED_TASK);
  ASSERT_NE(Entry(menu, Command(CZWMMCVOKService::kInstallText)), nullptr);
  EXPECT_EQ(Entry(menu, Command(CZWMMCVOKService::kInstallText))->flags & MF_GRAYED, 0);
  for (DWORD greyed : {CZWMMCVOKService::kUninstallText, CZWMMCVOKService::kStartText, CZWMMCVOKService::kEditText}) {
    ASSERT_NE(Entry(menu, Command(greyed)), nullptr) << greyed;
    EXPECT_NE(Entry(menu, Command(greyed))->flags & MF_GRAYED, 0) << greyed;
  }
}

TEST_F(ConsoleServiceNodesTest, AnInstalledServiceListsItsStatusAndGatesItsCommandsByIt) {
  CreateRecord();
  LoadServices();
  const HSCOPEITEM node = m_host.Find({u"Test service"});
  ASSERT_NE(node, 0);
  ASSERT_TRUE(m_host.Select(node));
  EXPECT_EQ(m_host.ViewType(), u"");
  EXPECT_EQ(m_host.Columns(), (std::vector<std::u16string>{u"Status", u"Version", u"Server"}));
  const Rows rows = m_host.ResultRows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0], u"Stopped");
  EXPECT_EQ(rows[0][2], u"FS1");

  const HRESULTITEM status = m_host.ResultItems()[0];
  const std::vector<MenuEntry> menu =
      m_host.ContextMenu(ConsoleItem::Result(status), CCM_INSERTIONALLOWED_TOP | CCM_INSERTIONALLOWED_TASK);
  const std::map<DWORD, bool> greyed = {
      {CZWMMCVOKService::kStartText, false},  {CZWMMCVOKService::kStopText, true},
      {CZWMMCVOKService::kPauseText, true},   {CZWMMCVOKService::kContinueText, true},
      {CZWMMCVOKService::kInstallText, true}, {CZWMMCVOKService::kUninstallText, false},
      {CZWMMCVOKService::kEditText, false},   {CZWMMCVOKService::kLogText, false},
  };
  for (const auto& [text, grey] : greyed) {
    const MenuEntry* entry = Entry(menu, Command(text));
    ASSERT_NE(entry, nullptr) << text;
    EXPECT_EQ((entry->flags & MF_GRAYED) != 0, grey) << text;
  }
}

}  // namespace
}  // namespace windows_tests
