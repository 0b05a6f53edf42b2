// Showing a block for editing: which window class shows it, the window that
// edits another block, the copy that a confirmed edit takes over and a
// cancelled one drops, and the message routine of the service.
#include <gtest/gtest.h>

#include <vector>

#include "core/containers/array_ptr.h"
#include "core/seams.h"
#include "testsupport/fake_application.h"
#include "infoblock/rules/action_condition.h"
#include "infoblock/classes.h"
#include "infoblock/block/block_display.h"
#include "infoblock/errors/error_list.h"
#include "infoblock/file_services.h"
#include "infoblock/block/infoblock.h"
#include "testsupport/fake_class_registry.h"
#include "platform/ui/pickers.h"

namespace {

constexpr DWORD kWindowID = 17000901;
constexpr DWORD kOtherWindowID = 17000902;
constexpr DWORD kLinkedWindowID = 17000903;
constexpr DWORD kNoWindowID = 17000904;  // makes a block that is no window

class CDisplayTestBlock : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CDisplayTestBlock)

 public:
  CDisplayTestBlock() : CVOKInfoBlock(13000951) { AddDataItem(&m_text, u"Text", kItemSaved); }
  CVOKString m_text;
};
IMPLEMENT_DYNCREATE(CDisplayTestBlock, CVOKInfoBlock)

class CDisplayTestCondition : public CVOKCondition {
  DECLARE_DYNCREATE(CDisplayTestCondition)

 public:
  CDisplayTestCondition() : CVOKCondition(14000951) { AddDataItem(&m_text, u"Text", kItemSaved); }
  CVOKString m_text;
};
IMPLEMENT_DYNCREATE(CDisplayTestCondition, CVOKCondition)

class CDisplayTestException : public CVOKException {
  DECLARE_DYNCREATE(CDisplayTestException)

 public:
  CDisplayTestException() : CVOKException(14000952) { SetCondition(&m_condition); }
  ~CDisplayTestException() override { ReleaseCondition(); }
  CDisplayTestCondition m_condition;
};
IMPLEMENT_DYNCREATE(CDisplayTestException, CVOKException)

class CDisplayTestWindow : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CDisplayTestWindow)

 public:
  CDisplayTestWindow() : CVOKInfoBlock(kWindowID) {}
};
IMPLEMENT_DYNCREATE(CDisplayTestWindow, CVOKInfoBlock)

// What the fake window layer saw, and what its window does when shown.
struct WindowScript {
  BOOL confirm = TRUE;                // the user's answer
  CString typed;                      // written into "Text" of the shown block
  BOOL editsSubBlock = FALSE;         // the window edits the block's sub-block "Inner"
  BOOL lookupSet = FALSE;             // the window's lookup was set explicitly
  std::vector<CVOKInfoBlock*> shown;  // may be gone (copies): compare only
  std::vector<const CRuntimeClass*> shownClasses;
  CVOKObject* parent = nullptr;
  CString helpFolder;
  DWORD titleText = 0;
  BOOL noWrite = FALSE;
};
WindowScript* g_script = nullptr;

BOOL FakeShow(CVOKObject* window, CVOKInfoBlock* block, CVOKObject* parent, const CString& helpFolder) {
  auto* windowBlock = static_cast<CVOKInfoBlock*>(window);
  g_script->shown.push_back(block);
  g_script->shownClasses.push_back(block->GetRuntimeClass());
  g_script->parent = parent;
  g_script->helpFolder = helpFolder;
  if (!g_script->typed.IsEmpty()) {
    const CVOKString typed(g_script->typed);
    block->SetDataItemValue(u"Text", &typed);
  }
  if (g_script->confirm) return TRUE;
  return windowBlock->ErrorFailCancelled();
}

VOKWindowServices FakeWindows() {
  VOKWindowServices hooks;
  hooks.isWindow = [](const CVOKObject* object) -> BOOL { return object->IsKindOf(RUNTIME_CLASS(CDisplayTestWindow)); };
  hooks.setNoWrite = [](CVOKObject*, BOOL noWrite) { g_script->noWrite = noWrite; };
  hooks.getInfoBlock = [](CVOKObject*, CVOKInfoBlock* block) -> CVOKInfoBlock* {
    CVOKInfoBlock* inner =
        g_script->editsSubBlock ? DYNAMIC_DOWNCAST(CVOKInfoBlock, block->FindSubBlock(u"Inner")) : nullptr;
    return inner != nullptr ? inner : block;
  };
  hooks.isLookupSet = [](const CVOKObject*) -> BOOL { return g_script->lookupSet; };
  hooks.setTitleTextID = [](CVOKObject*, DWORD textId) { g_script->titleText = textId; };
  hooks.showWindowDialog = &FakeShow;
  return hooks;
}

// The test registry: the window classes by ID, and the window linked to the
// test block's class.
class CDisplayTestRegistry : public CFakeClassRegistry {
 public:
  CDisplayTestRegistry()
      : CFakeClassRegistry({{kWindowID, RUNTIME_CLASS(CDisplayTestWindow)},
                            {kOtherWindowID, RUNTIME_CLASS(CDisplayTestWindow)},
                            {kLinkedWindowID, RUNTIME_CLASS(CDisplayTestWindow)},
                            {kNoWindowID, RUNTIME_CLASS(CDisplayTestBlock)}}) {}
  DWORD FindLinkedID(const CRuntimeClass* runtimeClass) const override {
    if (runtimeClass == RUNTIME_CLASS(CDisplayTestCondition)) return kOtherWindowID;
    return runtimeClass == RUNTIME_CLASS(CDisplayTestBlock) ? m_linked : 0;
  }
  DWORD m_linked = kLinkedWindowID;
};

class DisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitInfoBlockLibrary();
    g_script = &m_script;
  }
  void TearDown() override { g_script = nullptr; }

  WindowScript m_script;
  CDisplayTestRegistry m_registry;
  CVOKScopedSeam<VOKWindowServices> m_windows{WindowServices(), FakeWindows()};
};

TEST_F(DisplayTest, SettingsStartEmptyAndDeclareTheirItemsInOrder) {
  CZZVOKInfoBlockDisplaySettings settings;
  EXPECT_EQ(settings.GetClassID(), 0u);
  const char16_t* names[] = {u"IDW",       u"TurnOffValidateWriteConfig", u"TreatAsAdd",
                             u"DlgParent", u"HelpFileFolderRelativePath", u"ModifyDirect"};
  INT at = -1;
  for (const char16_t* name : names) {
    SCOPED_TRACE(CString(name).ToUtf8());
    CZZVOKInfoBlockDataItemInfo* record = settings.FindDataItem(name);
    ASSERT_NE(record, nullptr);
    INT index = 0;
    while (settings.GetDataItemInfoAt(index) != record) ++index;
    EXPECT_GT(index, at);
    at = index;
  }
  EXPECT_EQ(settings.GetWindowClassID(), 0u);
  EXPECT_FALSE(settings.GetModifyDirect());
  EXPECT_EQ(settings.GetDlgParent(), nullptr);
  EXPECT_EQ(settings.GetWindowHolder().GetPtr(), nullptr);
}

// The window class: "IDW", else the block's editor window, else the window
// linked to its class; the choice is written back.
TEST_F(DisplayTest, TheWindowClassComesFromTheSettingsTheBlockOrTheRegistry) {
  struct Case {
    DWORD idw;
    DWORD editor;
    DWORD expected;
  } cases[] = {
      {kWindowID, kOtherWindowID, kWindowID},
      {0, kOtherWindowID, kOtherWindowID},
      {0, 0, kLinkedWindowID},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    CDisplayTestBlock block;
    block.SetEditorWindowClassID(c.editor);
    CZZVOKInfoBlockDisplaySettings settings;
    settings.SetWindowClassID(c.idw);
    ASSERT_TRUE(block.Display(&settings));
    EXPECT_EQ(settings.GetWindowClassID(), c.expected);
    ASSERT_FALSE(m_script.shown.empty());
    EXPECT_EQ(m_script.shown.back(), &block);
    ASSERT_NE(settings.GetWindowHolder().GetPtr(), nullptr);
    EXPECT_TRUE(settings.GetWindowHolder().GetPtr()->IsKindOf(RUNTIME_CLASS(CDisplayTestWindow)));
  }
}

// A block no window shows answers FALSE and records nothing.
TEST_F(DisplayTest, NoWindowIsAFailureWithoutAnErrorRecord) {
  struct Case {
    const char* what;
    DWORD idw;
    DWORD linked;
    BOOL hooks;
  } cases[] = {
      {"no class at all", 0, 0, TRUE},
      {"a class that is no window", kNoWindowID, 0, TRUE},
      {"an unregistered class", 17000999, 0, TRUE},
      {"no window layer", kWindowID, 0, FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_registry.m_linked = c.linked;
    CVOKScopedSeam<VOKWindowServices> windows(WindowServices());
    if (!c.hooks) WindowServices() = VOKWindowServices();
    CDisplayTestBlock block;
    block.m_text = CString(u"kept");
    CZZVOKInfoBlockDisplaySettings settings;
    settings.SetWindowClassID(c.idw);
    EXPECT_FALSE(block.Display(&settings));
    EXPECT_EQ(block.GetErrorCount(), 0);
    EXPECT_FALSE(VOKDisplayForEdit(block, &settings));
    EXPECT_EQ(block.GetErrorCount(), 0);
    EXPECT_FALSE(block.IsConfigured());
    EXPECT_EQ(block.m_text.GetCString(), CString(u"kept"));
  }
  EXPECT_TRUE(m_script.shown.empty());
}

TEST_F(DisplayTest, TheWindowGetsTheSettingsAndTheBlocksTitle) {
  CDisplayTestBlock block;
  block.SetEditorTitleTextID(15000777);
  CDisplayTestBlock parent;
  CZZVOKInfoBlockDisplaySettings settings;
  settings.SetDlgParent(&parent);
  settings.SetHelpFileFolderRelativePath(u"Help\\Rules");
  settings.SetTurnOffValidateWriteConfig(TRUE);
  ASSERT_TRUE(block.Display(&settings));
  EXPECT_EQ(m_script.parent, &parent);
  EXPECT_EQ(m_script.helpFolder, CString(u"Help\\Rules"));
  EXPECT_EQ(m_script.titleText, 15000777u);
  EXPECT_TRUE(m_script.noWrite);

  // A window the caller made is used as it is; one that is no info block is
  // a general failure.
  m_script.shown.clear();
  ASSERT_TRUE(block.Display(&settings));
  EXPECT_EQ(m_script.shown.size(), 1u);
  settings.GetWindowHolder().HoldObject(new mDWORD(5), TRUE);
  EXPECT_FALSE(block.Display(&settings));
  EXPECT_TRUE(block.IsLastError(VOK_ERROR_GENERAL, VOK_CODETYPE_FRAMEWORK));
}

// A confirmed edit of a copy is taken over and marks the block configured;
// a cancelled one leaves the block as it was and brings the window's errors.
TEST_F(DisplayTest, EditingWorksOnACopyThatOnlyAConfirmedEditTakesOver) {
  CDisplayTestBlock block;
  block.m_text = CString(u"before");
  m_script.typed = u"after";

  m_script.confirm = FALSE;
  CZZVOKInfoBlockDisplaySettings cancelled;
  EXPECT_FALSE(VOKDisplayForEdit(block, &cancelled));
  ASSERT_EQ(m_script.shown.size(), 1u);
  EXPECT_NE(m_script.shown[0], &block);
  EXPECT_EQ(block.m_text.GetCString(), CString(u"before"));
  EXPECT_FALSE(block.IsConfigured());
  EXPECT_TRUE(block.IsLastError(VOK_ERROR_CANCELLED, VOK_CODETYPE_FRAMEWORK));

  m_script.confirm = TRUE;
  block.ClearErrors();
  CDisplayTestBlock dialog;
  ASSERT_TRUE(VOKDisplayForEditWithParent(block, &dialog));
  ASSERT_EQ(m_script.shown.size(), 2u);
  EXPECT_NE(m_script.shown[1], &block);
  EXPECT_EQ(m_script.parent, &dialog);
  EXPECT_EQ(block.m_text.GetCString(), CString(u"after"));
  EXPECT_TRUE(block.IsConfigured());
  EXPECT_EQ(block.GetErrorCount(), 0);
}

// "ModifyDirect", or an external configuration file, edits the block itself.
TEST_F(DisplayTest, DirectEditsShowTheBlockItself) {
  for (BOOL external : {FALSE, TRUE}) {
    SCOPED_TRACE(external);
    m_script.shown.clear();
    CDisplayTestBlock block;
    CVOKString path(u"Rules\\r1.xml");
    if (external) block.AddDataItem(&path, u"ExternalConfigFileRelativePath", CVOKInfoBlock::kItemSaved);
    CZZVOKInfoBlockDisplaySettings settings;
    settings.SetModifyDirect(!external);
    m_script.typed = u"typed";
    ASSERT_TRUE(VOKDisplayForEdit(block, &settings));
    ASSERT_EQ(m_script.shown.size(), 1u);
    EXPECT_EQ(m_script.shown[0], &block);
    EXPECT_TRUE(settings.GetModifyDirect());
    EXPECT_EQ(block.m_text.GetCString(), CString(u"typed"));
    EXPECT_TRUE(block.IsConfigured());
  }
}

// A window that edits another block for this one shows that block for
// editing instead, unless its lookup was set explicitly.
TEST_F(DisplayTest, AWindowThatEditsAnotherBlockShowsThatBlock) {
  CDisplayTestBlock outer;
  auto* inner =
      static_cast<CDisplayTestBlock*>(outer.CreateSubBlock(RUNTIME_CLASS(CDisplayTestBlock), 0, u"Inner", -1));
  ASSERT_NE(inner, nullptr);
  inner->m_text = CString(u"inner before");
  m_script.editsSubBlock = TRUE;
  m_script.typed = u"inner after";

  CZZVOKInfoBlockDisplaySettings settings;
  settings.SetWindowClassID(kWindowID);
  ASSERT_TRUE(outer.Display(&settings));
  ASSERT_EQ(m_script.shown.size(), 1u);
  EXPECT_NE(m_script.shown[0], inner);  // a copy of the inner block
  EXPECT_NE(m_script.shown[0], &outer);
  EXPECT_EQ(inner->m_text.GetCString(), CString(u"inner after"));
  EXPECT_TRUE(inner->IsConfigured());
  EXPECT_TRUE(outer.m_text.IsEmpty());

  m_script.lookupSet = TRUE;
  CZZVOKInfoBlockDisplaySettings explicitLookup;
  explicitLookup.SetWindowClassID(kWindowID);
  ASSERT_TRUE(outer.Display(&explicitLookup));
  ASSERT_EQ(m_script.shown.size(), 2u);
  EXPECT_EQ(m_script.shown[1], &outer);
}

// An exception is shown as its condition, in the condition's window, unless
// it has an editor window of its own.
TEST_F(DisplayTest, AnExceptionIsShownAsItsCondition) {
  CDisplayTestException exception;
  exception.m_condition.m_text = CString(u"before");
  m_script.typed = u"after";
  CZZVOKInfoBlockDisplaySettings settings;
  ASSERT_TRUE(VOKDisplayForEdit(exception, &settings)) << exception.GetErrorCount();
  ASSERT_EQ(m_script.shown.size(), 1u);
  EXPECT_EQ(m_script.shownClasses[0], RUNTIME_CLASS(CDisplayTestCondition));
  EXPECT_NE(m_script.shown[0], &exception.m_condition);  // the condition of the copy
  EXPECT_EQ(settings.GetWindowClassID(), kOtherWindowID);
  EXPECT_EQ(exception.m_condition.m_text.GetCString(), CString(u"after"));

  m_script.confirm = FALSE;
  CZZVOKInfoBlockDisplaySettings cancelled;
  EXPECT_FALSE(exception.Display(&cancelled));
  EXPECT_TRUE(exception.IsLastError(VOK_ERROR_CANCELLED, VOK_CODETYPE_FRAMEWORK));
  EXPECT_EQ(m_script.shown.back(), &exception.m_condition);

  m_script.confirm = TRUE;
  exception.SetEditorWindowClassID(kWindowID);
  CZZVOKInfoBlockDisplaySettings own;
  ASSERT_TRUE(exception.Display(&own));
  EXPECT_EQ(m_script.shown.back(), &exception);
  EXPECT_EQ(own.GetWindowClassID(), kWindowID);
}

// A block with an adding delegate lets the delegate make the new sub-block:
// it lands under the delegate, and a cancel is reported on the block asked.
TEST_F(DisplayTest, AnAddingDelegateMakesTheNewSubBlockInTheBlocksPlace) {
  CDisplayTestBlock asked;
  CDisplayTestBlock delegate;
  for (CDisplayTestBlock* block : {&asked, &delegate}) block->SetSubBlockClass(RUNTIME_CLASS(CDisplayTestBlock), 0);
  EXPECT_EQ(asked.GetAddingDelegate(), nullptr);

  // Without a delegate the block adds to itself.
  m_script.typed = u"own";
  CZZVOKInfoBlockDisplaySettings own;
  CVOKPtrObject made;
  ASSERT_TRUE(asked.AddDynamicSubBlock(&own, made)) << asked.GetErrorCount();
  ASSERT_EQ(asked.GetSubBlockCount(), 1);
  EXPECT_EQ(made.GetPtr(), asked.GetSubBlock(0)->GetBlock());

  ASSERT_TRUE(asked.SetAddingDelegate(&delegate));
  EXPECT_EQ(asked.GetAddingDelegate(), &delegate);
  m_script.typed = u"delegated";
  CZZVOKInfoBlockDisplaySettings delegated;
  ASSERT_TRUE(asked.AddDynamicSubBlock(&delegated, made)) << asked.GetErrorCount();
  EXPECT_EQ(asked.GetSubBlockCount(), 1);
  ASSERT_EQ(delegate.GetSubBlockCount(), 1);
  auto* added = static_cast<CDisplayTestBlock*>(delegate.GetSubBlock(0)->GetBlock());
  EXPECT_EQ(made.GetPtr(), added);
  EXPECT_EQ(added->m_text.GetCString(), CString(u"delegated"));
  EXPECT_EQ(added->GetParent(), &delegate);

  m_script.confirm = FALSE;
  CZZVOKInfoBlockDisplaySettings cancelled;
  EXPECT_FALSE(asked.AddDynamicSubBlock(&cancelled, made));
  EXPECT_EQ(made.GetPtr(), nullptr);
  EXPECT_EQ(delegate.GetSubBlockCount(), 1);
  EXPECT_TRUE(asked.IsLastError(VOK_ERROR_CANCELLED, VOK_CODETYPE_FRAMEWORK));

  // Taken away again, the block adds to itself.
  m_script.confirm = TRUE;
  ASSERT_TRUE(asked.SetAddingDelegate(nullptr));
  CZZVOKInfoBlockDisplaySettings again;
  ASSERT_TRUE(asked.AddDynamicSubBlock(&again, made));
  EXPECT_EQ(asked.GetSubBlockCount(), 2);
  EXPECT_EQ(delegate.GetSubBlockCount(), 1);
}

// A delegate chain that leads back to the block would pass the call round
// for ever: such a delegate is refused and the old one kept.
TEST_F(DisplayTest, AnAddingDelegateThatLeadsBackToTheBlockIsRefused) {
  CDisplayTestBlock first;
  CDisplayTestBlock second;
  CDisplayTestBlock third;
  EXPECT_FALSE(first.SetAddingDelegate(&first));
  EXPECT_EQ(first.GetAddingDelegate(), nullptr);
  ASSERT_TRUE(first.SetAddingDelegate(&second));
  ASSERT_TRUE(second.SetAddingDelegate(&third));
  EXPECT_FALSE(third.SetAddingDelegate(&first));
  EXPECT_EQ(third.GetAddingDelegate(), nullptr);
  EXPECT_FALSE(second.SetAddingDelegate(&first));
  EXPECT_EQ(second.GetAddingDelegate(), &third);
}

TEST_F(DisplayTest, TheFileWindowClassNeedsAFileBlock) {
  CDisplayTestBlock block;
  CZZVOKInfoBlockDisplaySettings settings;
  settings.SetWindowClassID(kVOKFileWindowClassID);
  EXPECT_FALSE(block.Display(&settings));
  EXPECT_TRUE(block.IsLastError(VOK_ERROR_GENERAL, VOK_CODETYPE_FRAMEWORK));
  EXPECT_TRUE(m_script.shown.empty());
}

// The service shows no message and answers IDCANCEL; an answerer sees the
// resource text with the yes/no buttons and the exclamation icon.
TEST_F(DisplayTest, YesNoMessagesAnswerCancelInTheService) {
  CFakeApplication app;
  app.SetHasResources(TRUE);
  app.SetText(15001474, u"Update the service now?");
  CVOKScopedApplication scope(&app);
  CDisplayTestBlock block;
  EXPECT_EQ(VOKShowMessageBoxYesNo(block, 15001474), IDCANCEL);

  std::vector<platform::PickerRequest> asked;
  platform::ScopedPickerAnswerer answerer([&](const platform::PickerRequest& request, std::u16string&) {
    asked.push_back(request);
    return TRUE;
  });
  EXPECT_EQ(VOKShowMessageBoxYesNo(block, 15001474), IDYES);
  EXPECT_EQ(VOKShowMessageBox(u"Done.", MB_OK | MB_ICONINFORMATION, nullptr), IDOK);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].kind, platform::PickerKind::Message);
  EXPECT_EQ(asked[0].text, u"Update the service now?");
  EXPECT_EQ(asked[0].style, 0x34u);
  EXPECT_EQ(asked[1].text, u"Done.");
}

}  // namespace

namespace {

// Several blocks edited at once: one new block is shown, and each block of
// the array takes what was typed there; blocks of two classes are refused
// before anything is shown, and a cancelled edit changes none.
TEST_F(DisplayTest, EditingSeveralBlocksGivesEachTheEditedValues) {
  CDisplayTestBlock owner;
  CDisplayTestBlock first;
  CDisplayTestBlock second;
  first.m_text = CString(u"one");
  second.m_text = CString(u"two");
  CVOKArrayPtrInfoBlock blocks(&first, &second);
  m_script.typed = u"both";

  m_script.confirm = FALSE;
  CZZVOKInfoBlockDisplaySettings cancelled;
  EXPECT_FALSE(owner.DisplayForEditSeveral(&cancelled, blocks));
  EXPECT_EQ(first.m_text.GetCString(), CString(u"one"));
  EXPECT_EQ(second.m_text.GetCString(), CString(u"two"));

  m_script.confirm = TRUE;
  m_script.shown.clear();
  CZZVOKInfoBlockDisplaySettings settings;
  ASSERT_TRUE(owner.DisplayForEditSeveral(&settings, blocks)) << owner.GetErrorCount();
  ASSERT_EQ(m_script.shown.size(), 1u);
  EXPECT_NE(m_script.shown[0], &first);
  EXPECT_NE(m_script.shown[0], &second);
  EXPECT_EQ(first.m_text.GetCString(), CString(u"both"));
  EXPECT_EQ(second.m_text.GetCString(), CString(u"both"));

  CDisplayTestCondition other;
  CVOKArrayPtrInfoBlock mixed(&first, &other);
  m_script.shown.clear();
  m_script.typed = u"never";
  EXPECT_FALSE(owner.DisplayForEditSeveral(&settings, mixed));
  EXPECT_TRUE(m_script.shown.empty());
  EXPECT_EQ(first.m_text.GetCString(), CString(u"both"));
  EXPECT_GT(owner.GetErrorCount(), 0);

  owner.ClearErrors();
  CVOKArrayPtrInfoBlock none;
  EXPECT_FALSE(owner.DisplayForEditSeveral(&settings, none));
  EXPECT_GT(owner.GetErrorCount(), 0);
}

// Copying a sub-block needs a block and settings; without them nothing is
// made and the owner records the failure.
TEST_F(DisplayTest, CopyingASubBlockNeedsTheBlock) {
  CDisplayTestBlock owner;
  CZZVOKInfoBlockDisplaySettings settings;
  CVOKPtrObject copy;
  EXPECT_FALSE(owner.DisplayCopyOfSubBlock(&settings, nullptr, copy));
  EXPECT_TRUE(copy.IsNull());
  EXPECT_GT(owner.GetErrorCount(), 0);
}

}  // namespace
