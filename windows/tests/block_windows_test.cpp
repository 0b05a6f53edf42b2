// The windows that serve any block, driven as a person drives them: the
// kinds a block offers for a new condition, the name of a copy, a new name,
// and an e-mail address.
#include <string>
#include <vector>

#include "core/containers/array_ptr.h"
#include "directory/objects/ad_object.h"
#include "engine/file_conditions.h"
#include "platform/ui/controls/listview.h"
#include "windows/engine/block_windows.h"
#include "mapi/messages/email_addresses.h"
#include "windows/mail/mail_user_windows.h"
#include "testsupport/shipped_texts.h"
#include "windows/tests/windows_fixture.h"
#include "infoblock/block/block_display.h"

namespace windows_tests {
namespace {

namespace automation = platform::automation;

// A block whose sub-blocks are conditions of the kinds it offers.
class CConditionHolder : public CVOKInfoBlock {
 public:
  // Both kinds derive their place from m_kinds, not from the sub-block class: that names the
  // general CVOKCondition, while the list holds the two classes the add window shows as its two
  // rows. A third Add here would break the row count the test asserts.
  CConditionHolder() : CVOKInfoBlock(13000000) {
    SetSubBlockClass(RUNTIME_CLASS(CVOKCondition), 1);
    m_kinds.Add(CVOKPtrRuntimeClass(RUNTIME_CLASS(CZCVOKFileSize)));
    m_kinds.Add(CVOKPtrRuntimeClass(RUNTIME_CLASS(CZCVOKFileDateCreated)));
    // The list is registered by address under this name, and nothing else in the class hands it
    // out, so a changed name would cut the offered kinds off from the block.
    AddDataItem(&m_kinds, u"SubBlocksDynamicAvailableClasses", 0);
  }

 private:
  CVOKArrayPtrRuntimeClass m_kinds;
};

// A block whose sub-blocks are servers.
class CServerHolder : public CVOKInfoBlock {
 public:
  CServerHolder() : CVOKInfoBlock(13000000) { SetSubBlockClass(RUNTIME_CLASS(CZIBVOKADServer), 1); }
};

// Tests that rely on the shipped texts belong on this fixture; the one that needs them absent uses
// a fixture derived straight from WindowsTest.
class BlockWindowsTest : public WindowsTest {
 protected:
  // The base set-up comes first because the texts are loaded into the fixture's m_app. A fatal
  // failure here makes googletest skip the test body.
  void SetUp() override {
    WindowsTest::SetUp();
    // The proposal for a copy's name, as the product ships it.
    ASSERT_TRUE(shipped_texts::Load(m_app));
  }
};

// Runs the add window twice, ending in OK and in Cancel, with a fresh holder and result each time.
// The selection is made in both passes, so the Cancel pass shows that a selected row is dropped
// and not merely that none was made.
TEST_F(BlockWindowsTest, TheKindChosenForANewConditionIsTheOneSelected) {
  for (const bool ok : {true, false}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    CConditionHolder holder;
    CZZVOKInfoBlockDisplaySettings settings;
    CVOKPtrRuntimeClass chosen;
    platform::automation::ReadyScript ready;
    // The answer is set up before DisplayAdd, since that call returns only after the window has
    // closed and the callback has to act in between.
    ready.OnDialog(static_cast<WORD>(CZWIBVOKConditionsAdd::kTemplate), Closing([&](HWND dialog) {
                     HWND list = Control(dialog, CZWIBVOKConditionsAdd::kKindList);
                     // A failed ASSERT leaves the callback alone, not the test: the checks after
                     // DisplayAdd still run.
                     ASSERT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 2);
                     // Nothing chosen: OK is refused and the window stays.
                     automation::Click(Control(dialog, IDOK));
                     EXPECT_TRUE(IsWindow(dialog));
                     // Rows count from 0, so this is the second one. Which of the two kinds stands
                     // there is left open, and the check on the chosen class accepts either.
                     EXPECT_TRUE(automation::SelectRow(list, 1));
                     automation::Click(Control(dialog, ok ? IDOK : IDCANCEL));
                   }));
    const BOOL result = holder.DisplayAdd(&settings, chosen);
    // Proves that the window opened. Without it, a DisplayAdd that returned FALSE at once would
    // pass every check of the Cancel pass.
    EXPECT_EQ(ready.Runs(), 1);
    EXPECT_EQ(result, ok ? TRUE : FALSE) << ErrorsOf(holder);
    if (ok) {
      ASSERT_NE(chosen.GetClass(), nullptr);
      EXPECT_TRUE(chosen.GetClass() == RUNTIME_CLASS(CZCVOKFileSize) ||
                  chosen.GetClass() == RUNTIME_CLASS(CZCVOKFileDateCreated));
    } else {
      EXPECT_EQ(chosen.GetClass(), nullptr);
    }
    // DisplayAdd reports the class through chosen and creates nothing, so the holder stays empty
    // after OK as well.
    EXPECT_EQ(holder.GetSubBlockCount(), 0);
  }
}

TEST_F(BlockWindowsTest, ACopyTakesTheNameTyped) {
  for (const bool ok : {true, false}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    CServerHolder holder;
    // The original is created inside the holder and so counts as its first sub-block. The downcast
    // yields null for a failed creation as well as for a wrong class, and the assertion below
    // covers both.
    auto* original = DYNAMIC_DOWNCAST(CZIBVOKADServer, holder.CreateSubBlock(nullptr, 1, CString(), -1));
    ASSERT_NE(original, nullptr);
    original->GetDisplayNameItem() = CString(u"MAIL01");
    CZZVOKInfoBlockDisplaySettings settings;
    CVOKPtrObject copy;
    platform::automation::ReadyScript ready;
    ready.OnDialog(static_cast<WORD>(CZWIBVOKCopy::kTemplate), Closing([&](HWND dialog) {
                     EXPECT_EQ(automation::TextOf(Control(dialog, CZWIBVOKCopy::kOriginalName)), u"MAIL01");
                     // The proposal joins the shipped text with the original's name; with no text
                     // loaded it is the bare name, as the test without texts shows.
                     EXPECT_EQ(automation::TextOf(Control(dialog, CZWIBVOKCopy::kCopyName)), u"Copy of MAIL01");
                     // A copy without a name is not offered.
                     EXPECT_TRUE(automation::SetText(Control(dialog, CZWIBVOKCopy::kCopyName), u""));
                     EXPECT_FALSE(IsWindowEnabled(Control(dialog, IDOK)));
                     // A name has to be typed again before the click, because the emptied box has
                     // just disabled OK.
                     EXPECT_TRUE(automation::SetText(Control(dialog, CZWIBVOKCopy::kCopyName), u"MAIL02"));
                     automation::Click(Control(dialog, ok ? IDOK : IDCANCEL));
                   }));
    const BOOL result = holder.DisplayCopy(&settings, original, copy);
    EXPECT_EQ(ready.Runs(), 1);
    EXPECT_EQ(result, ok ? TRUE : FALSE) << ErrorsOf(holder);
    // On OK the copy joins the original in the holder, making 2; on Cancel the original remains
    // alone, making 1.
    ASSERT_EQ(holder.GetSubBlockCount(), ok ? 2 : 1);
    // Checked in both passes: the name typed for the copy must not reach the original.
    EXPECT_EQ(original->GetDisplayNameItem().GetCString(), CString(u"MAIL01"));
    if (ok) {
      auto* made = DYNAMIC_DOWNCAST(CZIBVOKADServer, copy.GetTyped());
      ASSERT_NE(made, nullptr);
      EXPECT_EQ(made->GetDisplayNameItem().GetCString(), CString(u"MAIL02"));
    }
  }
}

// Resources that lack the proposal's text: the windows' fixture alone, which
// loads no texts.
class BlockWindowsWithoutTextsTest : public WindowsTest {};

// Opens no dialog: ReadListedConfigs is called directly on the window, after the block is set, and
// the proposal is read from the window's own item.
TEST_F(BlockWindowsWithoutTextsTest, ACopyWithoutAProposalTextIsProposedTheOriginalName) {
  CZIBVOKADServer server;
  server.GetDisplayNameItem() = CString(u"MAIL01");
  CZWIBVOKCopy window;
  window.SetShownBlock(&server);
  ASSERT_TRUE(window.ReadListedConfigs(&server, nullptr)) << ErrorsOf(window);
  EXPECT_EQ(window.GetDisplayNameCopy().GetCString(), CString(u"MAIL01"));
  window.SetShownBlock(nullptr);
}

TEST_F(BlockWindowsTest, RenamingShowsTheCurrentNameAndSavesTheNewOne) {
  for (const bool ok : {true, false}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    CZIBVOKADServer block;
    CZIBVOKADServer stored;
    stored.GetDisplayNameItem() = CString(u"Old name");
    // The old name reaches block through stored, not by setting it on block itself; the window
    // must then show it as the current name.
    ReadBackInto(stored, block);
    CZWIBVOKRename window;
    const BOOL result = EditDriven(window, block, CZWIBVOKRename::kTemplate, [&](HWND dialog) {
      EXPECT_EQ(automation::TextOf(Control(dialog, CZWIBVOKRename::kCurrentName)), u"Old name");
      EXPECT_TRUE(automation::SetText(Control(dialog, CZWIBVOKRename::kNewName), u""));
      EXPECT_FALSE(IsWindowEnabled(Control(dialog, IDOK)));
      EXPECT_TRUE(automation::SetText(Control(dialog, CZWIBVOKRename::kNewName), u"New name"));
      // The shown current name never goes back into the block.
      EXPECT_TRUE(automation::SetText(Control(dialog, CZWIBVOKRename::kCurrentName), u"typed over"));
      // By now the two boxes hold "New name" and "typed over". Were the current name saved too,
      // the final check on the block would find the wrong text after OK.
      automation::Click(Control(dialog, ok ? IDOK : IDCANCEL));
    });
    EXPECT_EQ(result, ok ? TRUE : FALSE) << ErrorsOf(window);
    EXPECT_EQ(block.GetDisplayNameItem().GetCString(), CString(ok ? u"New name" : u"Old name"));
  }
}

TEST_F(BlockWindowsTest, AnEmailAddressNeedsExactlyOneAt) {
  CZWIBVOKMailUserAdd window;
  const BOOL result = ShowDriven(window, nullptr, CZWIBVOKMailUserAdd::kTemplate, [&](HWND dialog) {
    EXPECT_FALSE(IsWindowEnabled(Control(dialog, IDOK)));
    for (const char16_t* refused : {u"someone", u"a@b@example.com"}) {
      SCOPED_TRACE(CString(refused).ToUtf8());
      EXPECT_TRUE(automation::SetText(Control(dialog, CZWIBVOKMailUserAdd::kAddressEdit), refused));
      // Unlike the empty box, a malformed address is judged when OK is pressed: the dialog stays
      // open and the window carries the address error.
      automation::Click(Control(dialog, IDOK));
      EXPECT_TRUE(IsWindow(dialog));
      EXPECT_TRUE(window.HasErrorCode(CZWIBVOKMailUserAdd::kAddressError));
    }
    EXPECT_TRUE(automation::SetText(Control(dialog, CZWIBVOKMailUserAdd::kAddressEdit), u"someone@example.com"));
    automation::Click(Control(dialog, IDOK));
  });
  EXPECT_TRUE(result) << ErrorsOf(window);
  EXPECT_EQ(window.GetEmailAddressAdd().GetCString(), CString(u"someone@example.com"));
}

}  // namespace
}  // namespace windows_tests

namespace windows_tests {
namespace {

// The first half resolves paths from the window: "InfoBlock" leads to the shown block itself,
// while an unknown item below it and a null path both give null.
TEST_F(BlockWindowsTest, AWindowFindsWhatAValueNamesAndABlockIsEditedInTheWindowNamed) {
  CZIBVOKADServer server;
  server.GetDisplayNameItem() = CString(u"MAIL01");
  CZWIBVOKRename window;
  window.SetShownBlock(&server);
  const CVOKString path(u"InfoBlock");
  EXPECT_EQ(window.FindByLookupFromObject(&path, FALSE), &server);
  const CVOKString none(u"InfoBlock.NoSuchItem");
  EXPECT_EQ(window.FindByLookupFromObject(&none, FALSE), nullptr);
  EXPECT_EQ(window.FindByLookupFromObject(nullptr, FALSE), nullptr);
  window.SetShownBlock(nullptr);

  // The rename window, chosen by its class ID.
  platform::automation::ReadyScript ready;
  ready.OnDialog(static_cast<WORD>(CZWIBVOKRename::kTemplate), Closing([](HWND dialog) {
                   EXPECT_TRUE(automation::SetText(Control(dialog, CZWIBVOKRename::kNewName), u"MAIL02"));
                   automation::Click(Control(dialog, IDOK));
                 }));
  // The function gets just the block and a class ID, so the window it opens is not the local one
  // above, which has already let go of the block.
  EXPECT_TRUE(VOKDisplayForEditWithClass(server, CZWIBVOKRename::kClassID)) << ErrorsOf(server);
  EXPECT_EQ(ready.Runs(), 1);
  EXPECT_EQ(server.GetDisplayNameItem().GetCString(), CString(u"MAIL02"));
}

}  // namespace
}  // namespace windows_tests

namespace windows_tests {
namespace {

TEST_F(BlockWindowsTest, AnAddressWindowSavesTheAddressTyped) {
  for (const bool directory : {false, true}) {
    SCOPED_TRACE(directory ? "with the directory button" : "plain");
    CZIBVOKEmailAddress address;
    address.GetEmailAddress() = CString(u"old@example.com");
    // Held as the base class so that both kinds run through the same steps, with the template and
    // control numbers of CZWIBVOKEmailAddress.
    std::unique_ptr<CZWIBVOKEmailAddress> window;
    if (directory) {
      window = std::make_unique<CZWIBVOKEmailAddressADUsersOnly>();
    } else {
      window = std::make_unique<CZWIBVOKEmailAddress>();
    }
    // The directory button's user tree: nobody is picked.
    automation::ReadyScript pickNobody;
    // Has to be in place before EditDriven, because the user tree opens from inside the button
    // click made in the callback below.
    pickNobody.OnDialog(18406, [](HWND tree) { automation::Click(GetDlgItem(tree, IDCANCEL)); });
    const BOOL result = EditDriven(*window, address, CZWIBVOKEmailAddress::kTemplate, [&](HWND dialog) {
      EXPECT_EQ(automation::TextOf(Control(dialog, CZWIBVOKEmailAddress::kAddressEdit)), u"old@example.com");
      // No user is picked here: the address stays as it is.
      automation::Click(Control(dialog, CZWIBVOKEmailAddress::kDirectoryButton));
      EXPECT_EQ(automation::TextOf(Control(dialog, CZWIBVOKEmailAddress::kAddressEdit)), u"old@example.com");
      EXPECT_TRUE(automation::SetText(Control(dialog, CZWIBVOKEmailAddress::kAddressEdit), u"new@example.com"));
      automation::Click(Control(dialog, IDOK));
    });
    EXPECT_TRUE(result) << ErrorsOf(*window);
    EXPECT_EQ(address.GetEmailAddress().GetCString(), CString(u"new@example.com"));
  }
}

}  // namespace
}  // namespace windows_tests

namespace windows_tests {
namespace {

TEST_F(BlockWindowsTest, AWindowKeepsOneModelessDialog) {
  CZIBVOKADServer server;
  CZWIBVOKRename window;
  window.SetShownBlock(&server);
  // This call returns while the dialog is still open, so the test inspects it directly, with no
  // scripted callback.
  ASSERT_TRUE(window.CreateModelessDialog(nullptr)) << ErrorsOf(window);
  CVOKObject* first = window.GetDialogHostHolder().GetPtr();
  ASSERT_NE(first, nullptr);
  HWND shown = automation::FindDialog(static_cast<WORD>(CZWIBVOKRename::kTemplate));
  EXPECT_NE(shown, nullptr);
  // A second call keeps the dialog there is.
  EXPECT_TRUE(window.CreateModelessDialog(nullptr));
  // Comparing the host's address shows that the second call kept the same object and did not put a
  // new one in its place.
  EXPECT_EQ(window.GetDialogHostHolder().GetPtr(), first);
  // Clearing the holder is what takes the dialog down, as no button is pressed. The handle was
  // fetched earlier so that its end can be checked.
  window.GetDialogHostHolder().Clear();
  EXPECT_FALSE(IsWindow(shown));
  window.SetShownBlock(nullptr);

  // A window without a template makes none.
  CVOKWindow none;
  // Failure shows in three ways: a FALSE result, an error code on the window and a holder that
  // stays empty.
  EXPECT_FALSE(none.CreateModelessDialog(nullptr));
  EXPECT_TRUE(none.HasErrorCode(16000115));
  EXPECT_EQ(none.GetDialogHostHolder().GetPtr(), nullptr);
}

}  // namespace
}  // namespace windows_tests
