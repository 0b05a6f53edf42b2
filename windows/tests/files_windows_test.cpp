// The editor windows of files/ driven as a person drives them: each opens on
// a block read from its persisted text, every control is changed, OK saves
// what was typed, Cancel changes nothing, and input the window refuses keeps
// it open.
#include <vector>

#include "directory/objects/ad_object.h"
#include "service/app.h"
#include "config/files/file_tree_actions.h"
#include "system/shares/share_blocks.h"
#include "system/shares/web_folders.h"
#include "windows/files/settings_windows.h"
#include "windows/files/share_windows.h"
#include "windows/tests/windows_fixture.h"

namespace windows_tests {
namespace {

namespace automation = platform::automation;

// Drives the editor windows for shares, servers, global settings and web folders through the
// Windows controls of their dialogs. Most starting blocks are filled by way of ReadBackInto, and
// most saves are checked on a copy read back the same way, so a value counts only if it survives
// storage. The first test hands a table of cases to EditEachTwice, whose drivers change controls
// but leave closing the window to that helper. The other tests use ShowDriven or EditDriven, and
// their drivers click OK and Cancel themselves, so each must end by closing the window.
class FilesWindowsTest : public WindowsTest {};

// The share as a configuration file holds it.
void ReadShare(CZIBVOKShare& share, const char16_t* name, DWORD drive, const char16_t* subfolder) {
  // The values are set on a separate block and reach the caller's share only through ReadBackInto,
  // so a window opens on what storage keeps and not on what the setters left behind.
  CZIBVOKShare stored;
  stored.GetShareName().SetCString(CString(name));
  stored.GetDriveLetter().SetValue(drive);
  stored.GetSubfolder().SetCString(CString(subfolder));
  ReadBackInto(stored, share);
}

TEST_F(FilesWindowsTest, EachEditorSavesWhatWasTypedAndCancelKeepsTheBlock) {
  // Each row gives, in this order, a name, a maker for the window, a maker for the block, the
  // dialog template, the driver, the check after a save and the check after a cancel. Window and
  // block come from makers so that every run can start with fresh ones.
  EditEachTwice({
      {"new share", [] { return std::make_unique<CZWIBVOKShareCreate>(); },
       [] {
         auto share = std::make_unique<CZIBVOKShare>();
         // The empty subfolder decides the opening state checked below: the subfolder box is
         // cleared and its edit is disabled.
         ReadShare(*share, u"Archive", 0, u"");
         return share;
       },
       CZWIBVOKShareCreate::kTemplate,
       [](HWND dialog) {
         EXPECT_EQ(automation::TextOf(Control(dialog, CZWIBVOKShareCreate::kNameEdit)), u"Archive");
         EXPECT_FALSE(IsChecked(dialog, CZWIBVOKShareCreate::kSubfolderCheck));
         EXPECT_FALSE(IsWindowEnabled(Control(dialog, CZWIBVOKShareCreate::kSubfolderEdit)));
         // The drive is saved as a number. "E:" comes back as 2 here, and the next row opens a
         // stored 3 as "F:", so both fit a count that starts with 0 at C:.
         EXPECT_TRUE(automation::SelectComboText(Control(dialog, CZWIBVOKShareCreate::kDriveCombo), u"E:"));
         EXPECT_TRUE(automation::SetText(Control(dialog, CZWIBVOKShareCreate::kNameEdit), u"Attachments"));
         EXPECT_TRUE(automation::SetText(Control(dialog, CZWIBVOKShareCreate::kRemarksEdit), u"Saved mail"));
         // The box has to be ticked before the subfolder is typed, because the edit is enabled
         // only by the tick.
         EXPECT_TRUE(automation::Check(Control(dialog, CZWIBVOKShareCreate::kSubfolderCheck), true));
         EXPECT_TRUE(IsWindowEnabled(Control(dialog, CZWIBVOKShareCreate::kSubfolderEdit)));
         EXPECT_TRUE(automation::SetText(Control(dialog, CZWIBVOKShareCreate::kSubfolderEdit), u"Store\\2026"));
       },
       [](CVOKInfoBlock& block) {
         // Name, drive and subfolder are compared on a copy read back from the block, while the
         // remarks are compared on the edited block itself.
         CZIBVOKShare saved;
         ReadBackInto(block, saved);
         EXPECT_EQ(saved.GetShareName().GetCString(), CString(u"Attachments"));
         EXPECT_EQ(saved.GetDriveLetter().GetValue(), 2u);
         EXPECT_EQ(saved.GetSubfolder().GetCString(), CString(u"Store\\2026"));
         EXPECT_EQ(static_cast<CZIBVOKShare&>(block).GetRemarks().GetCString(), CString(u"Saved mail"));
       },
       [](CVOKInfoBlock& block) {
         // After a cancel the block must still hold what ReadShare gave it, although the driver
         // had already changed every one of these controls.
         auto& share = static_cast<CZIBVOKShare&>(block);
         EXPECT_EQ(share.GetShareName().GetCString(), CString(u"Archive"));
         EXPECT_EQ(share.GetDriveLetter().GetValue(), 0u);
         EXPECT_TRUE(share.GetSubfolder().GetCString().IsEmpty());
       }},
      {"new share whose subfolder is given up", [] { return std::make_unique<CZWIBVOKShareCreate>(); },
       [] {
         auto share = std::make_unique<CZIBVOKShare>();
         // A stored subfolder opens the window with the box ticked and the edit filled, the
         // reverse of the row above.
         ReadShare(*share, u"Archive", 3, u"Old");
         return share;
       },
       CZWIBVOKShareCreate::kTemplate,
       [](HWND dialog) {
         EXPECT_TRUE(IsChecked(dialog, CZWIBVOKShareCreate::kSubfolderCheck));
         EXPECT_EQ(automation::TextOf(Control(dialog, CZWIBVOKShareCreate::kSubfolderEdit)), u"Old");
         EXPECT_EQ(automation::TextOf(Control(dialog, CZWIBVOKShareCreate::kDriveCombo)), u"F:");
         // Only the box is cleared and "Old" is not deleted from the edit, so the save has to go
         // by the box and not by the text.
         EXPECT_TRUE(automation::Check(Control(dialog, CZWIBVOKShareCreate::kSubfolderCheck), false));
       },
       [](CVOKInfoBlock& block) {
         CZIBVOKShare saved;
         ReadBackInto(block, saved);
         EXPECT_TRUE(saved.GetSubfolder().GetCString().IsEmpty());
         // The driver never touched the drive, so 3 must come through the save unchanged.
         EXPECT_EQ(saved.GetDriveLetter().GetValue(), 3u);
       },
       [](CVOKInfoBlock& block) {
         EXPECT_EQ(static_cast<CZIBVOKShare&>(block).GetSubfolder().GetCString(), CString(u"Old"));
       }},
      {"server", [] { return std::make_unique<CZWIBVOKServer>(); },
       [] {
         auto server = std::make_unique<CZIBVOKADServer>();
         CZIBVOKADServer stored;
         stored.GetDisplayNameItem() = CString(u"MAIL01");
         ReadBackInto(stored, *server);
         return server;
       },
       CZWIBVOKServer::kTemplate,
       [](HWND dialog) {
         EXPECT_EQ(automation::TextOf(Control(dialog, CZWIBVOKServer::kNameEdit)), u"MAIL01");
         EXPECT_TRUE(automation::SetText(Control(dialog, CZWIBVOKServer::kNameEdit), u"MAIL02"));
       },
       [](CVOKInfoBlock& block) {
         CZIBVOKADServer saved;
         ReadBackInto(block, saved);
         EXPECT_EQ(saved.GetDisplayNameItem().GetCString(), CString(u"MAIL02"));
       },
       [](CVOKInfoBlock& block) {
         EXPECT_EQ(static_cast<CZIBVOKADServer&>(block).GetDisplayNameItem().GetCString(), CString(u"MAIL01"));
       }},
      {"global settings, box ticked", [] { return std::make_unique<CZWIBVOKAppGlobalSettings>(); },
       [] {
         auto settings = std::make_unique<CZIBVOKAppSettings>();
         CZIBVOKAppSettings stored;
         // The box stands for the single value 2. A stored 1 therefore opens with the box cleared,
         // and ticking it replaces the 1 by 2.
         stored.SetConsoleUpdateType(1);
         ReadBackInto(stored, *settings);
         return settings;
       },
       CZWIBVOKAppGlobalSettings::kTemplate,
       [](HWND dialog) {
         EXPECT_FALSE(IsChecked(dialog, CZWIBVOKAppGlobalSettings::kNeverCheck));
         EXPECT_TRUE(automation::Check(Control(dialog, CZWIBVOKAppGlobalSettings::kNeverCheck), true));
       },
       [](CVOKInfoBlock& block) {
         CZIBVOKAppSettings saved;
         ReadBackInto(block, saved);
         EXPECT_EQ(saved.GetConsoleUpdateType(), 2u);
       },
       [](CVOKInfoBlock& block) { EXPECT_EQ(static_cast<CZIBVOKAppSettings&>(block).GetConsoleUpdateType(), 1u); }},
      {"global settings, box cleared", [] { return std::make_unique<CZWIBVOKAppGlobalSettings>(); },
       [] {
         auto settings = std::make_unique<CZIBVOKAppSettings>();
         CZIBVOKAppSettings stored;
         // The way back: 2 opens with the box ticked, and clearing it saves 0. An earlier kind
         // such as 1 is not brought back.
         stored.SetConsoleUpdateType(2);
         ReadBackInto(stored, *settings);
         return settings;
       },
       CZWIBVOKAppGlobalSettings::kTemplate,
       [](HWND dialog) {
         EXPECT_TRUE(IsChecked(dialog, CZWIBVOKAppGlobalSettings::kNeverCheck));
         EXPECT_TRUE(automation::Check(Control(dialog, CZWIBVOKAppGlobalSettings::kNeverCheck), false));
       },
       [](CVOKInfoBlock& block) {
         CZIBVOKAppSettings saved;
         ReadBackInto(block, saved);
         EXPECT_EQ(saved.GetConsoleUpdateType(), 0u);
       },
       [](CVOKInfoBlock& block) { EXPECT_EQ(static_cast<CZIBVOKAppSettings&>(block).GetConsoleUpdateType(), 2u); }},
      {"global settings, another update kind left alone", [] { return std::make_unique<CZWIBVOKAppGlobalSettings>(); },
       [] {
         auto settings = std::make_unique<CZIBVOKAppSettings>();
         // The driver changes nothing, yet the window is saved. An unticked box must not simply be
         // written as 0, since that would turn the stored 1 into 0; 0 is expected only where a 2
         // was cleared, as in the row above.
         settings->SetConsoleUpdateType(1);
         return settings;
       },
       CZWIBVOKAppGlobalSettings::kTemplate,
       [](HWND dialog) { EXPECT_FALSE(IsChecked(dialog, CZWIBVOKAppGlobalSettings::kNeverCheck)); },
       [](CVOKInfoBlock& block) { EXPECT_EQ(static_cast<CZIBVOKAppSettings&>(block).GetConsoleUpdateType(), 1u); },
       [](CVOKInfoBlock& block) { EXPECT_EQ(static_cast<CZIBVOKAppSettings&>(block).GetConsoleUpdateType(), 1u); }},
  });
}

TEST_F(FilesWindowsTest, TheShareWindowOffersTheDetailsOfTheChosenKind) {
  CZIBVOKShare share;
  CZWIBVOKShare window;
  // The kind is a property of the window and not of the share: a window that was told nothing
  // starts with the existing share.
  EXPECT_EQ(window.GetShareType(), CZWIBVOKShare::kTypeExisting);
  const BOOL result = ShowDriven(window, &share, CZWIBVOKShare::kTemplate, [&](HWND dialog) {
    EXPECT_TRUE(IsChecked(dialog, CZWIBVOKShare::kExistingRadio));
    EXPECT_FALSE(IsChecked(dialog, CZWIBVOKShare::kNewRadio));
    // Only the button of the chosen kind is enabled, so the details of the other kind cannot be
    // opened.
    EXPECT_TRUE(IsWindowEnabled(Control(dialog, CZWIBVOKShare::kExistingButton)));
    EXPECT_FALSE(IsWindowEnabled(Control(dialog, CZWIBVOKShare::kNewButton)));
    // The choice is taken when the window is applied.
    EXPECT_TRUE(automation::Click(Control(dialog, CZWIBVOKShare::kNewRadio)));
    // A share without a server above it is neither created nor reached:
    // the save is refused and the window stays open.
    automation::Click(Control(dialog, IDOK));
    // The refused save leaves the dialog up, so the driver still has to cancel it to end the
    // showing. That cancel is also why the result below is FALSE.
    EXPECT_TRUE(IsWindow(dialog));
    EXPECT_TRUE(automation::Click(Control(dialog, IDCANCEL)));
  });
  EXPECT_FALSE(result);
}

TEST_F(FilesWindowsTest, AnExistingShareNeedsANameAndMustBeReachable) {
  CZIBVOKShare share;
  ReadShare(share, u"", 0, u"");
  CZWIBVOKShareExisting window;
  const BOOL result = EditDriven(window, share, CZWIBVOKShareExisting::kTemplate, [&](HWND dialog) {
    // The name is emptied explicitly, so the check of the OK button does not depend on what the
    // edit held on opening.
    EXPECT_TRUE(automation::SetText(Control(dialog, CZWIBVOKShareExisting::kNameEdit), u""));
    EXPECT_FALSE(IsWindowEnabled(Control(dialog, IDOK)));
    EXPECT_TRUE(automation::SetText(Control(dialog, CZWIBVOKShareExisting::kNameEdit), u"NoSuchShare"));
    // Any name is enough to enable OK. Whether the share can be reached is tried only when OK is
    // clicked, which is why the window is still there afterwards.
    EXPECT_TRUE(IsWindowEnabled(Control(dialog, IDOK)));
    automation::Click(Control(dialog, IDOK));
    EXPECT_TRUE(IsWindow(dialog));
    EXPECT_TRUE(automation::Click(Control(dialog, IDCANCEL)));
  });
  EXPECT_FALSE(result);
  // This asks only that the refused name was not kept; it does not pin what the share holds
  // instead.
  EXPECT_NE(share.GetShareName().GetCString(), CString(u"NoSuchShare"));
}

TEST_F(FilesWindowsTest, AWebFolderNeedsItsServerAndSite) {
  CZIBVOKFolderWeb folder;
  CZWIBVOKFolderWeb window;
  ShowDriven(window, &folder, CZWIBVOKFolderWeb::kTemplate, [&](HWND dialog) {
    EXPECT_FALSE(IsWindowEnabled(Control(dialog, IDOK)));
    EXPECT_TRUE(automation::SetText(Control(dialog, CZWIBVOKFolderWeb::kServerEdit), u"WEB01"));
    // The server alone is not enough. OK stays disabled until the site has been typed as well.
    EXPECT_FALSE(IsWindowEnabled(Control(dialog, IDOK)));
    EXPECT_TRUE(automation::SetText(Control(dialog, CZWIBVOKFolderWeb::kSiteEdit), u"Default Web Site"));
    EXPECT_TRUE(automation::SetText(Control(dialog, CZWIBVOKFolderWeb::kSubfolderEdit), u"mail"));
    EXPECT_TRUE(IsWindowEnabled(Control(dialog, IDOK)));
    EXPECT_TRUE(automation::Click(Control(dialog, IDCANCEL)));
  });
}

}  // namespace
}  // namespace windows_tests
