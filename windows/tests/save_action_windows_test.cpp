// The tabbed windows of the save actions: the tabs each form offers, and
// the public-folder forms' showing of "keep the folder structure" as the
// location's subfolder kind 2.
#include <string>
#include <vector>

#include "mapi/messages/save_options.h"
#include "mapiactions/attachments/attachment_save.h"
#include "mapiactions/messages/message_save.h"
#include "system/shares/storage_locations.h"
#include "windows/mail/save_action_windows.h"
#include "windows/tests/windows_fixture.h"

namespace windows_tests {
namespace {

// These tests work on the window objects without opening a dialog. One looks at the pages in the
// tab lists; the other passes an attachment save action through ReadListedConfigs and
// WriteListedConfigs. Reading moves the subfolder block's create-structure flag into the location
// block, as a subfolder of type 2, and writing moves it back. In between, the action itself holds
// the moved values, so the write is what restores the flag.
class SaveActionWindowsTest : public WindowsTest {};

// Walks the tab list by index and returns the runtime class names of the pages, so that a
// comparison with a fixed vector checks both which pages there are and their order. A window
// without tabs gives an empty vector.
std::vector<std::string> TabNames(CVOKWindowTabbed& window) {
  std::vector<std::string> names;
  for (INT i = 0; i < window.GetTabs().GetSubBlockCountDirect(); ++i) {
    names.push_back(window.GetTabs().GetSubBlockAt(i)->GetRuntimeClass()->m_lpszClassName);
  }
  return names;
}

TEST_F(SaveActionWindowsTest, EachFormOffersItsPages) {
  // The window is only constructed: its pages have to be there before a block is read or a dialog
  // is shown.
  CZWAVOKMapiAttachmentMovePST attachments;
  EXPECT_EQ(TabNames(attachments),
            (std::vector<std::string>{"CZWTVOKAttOptionsLocationMovePST", "CZWTVOKAttOptionsSubfolder",
                                      "CZWTVOKAttOptionsFilenamePST", "CZWTVOKFileOptionsDuplicate",
                                      "CZWTVOKAttOptionsCommandLine"}));
  CZWAVOKMapiAttachmentAdvanced advanced;
  EXPECT_EQ(advanced.GetTabs().GetSubBlockCountDirect(), 4);
  CZWAVOKMapiMessageSaveMailbox messages;
  EXPECT_EQ(TabNames(messages),
            (std::vector<std::string>{"CZWTVOKMsgOptionsLocationSaveMailbox", "CZWTVOKMsgOptionsSubfolder",
                                      "CZWTVOKMsgOptionsFilename", "CZWTVOKFileOptionsDuplicate"}));
  CZWAVOKMapiMessageAdvancedPublicFolder messageAdvanced;
  EXPECT_EQ(messageAdvanced.GetTabs().GetSubBlockCountDirect(), 3);

  // The public-folder forms do not offer "keep the folder structure"; the
  // message advanced one does.
  auto structureVisible = [](CVOKWindowTabbed& window, DWORD control) {
    auto* page = DYNAMIC_DOWNCAST(CVOKWindow, window.GetTabs().FindSubBlock(CString(u"Subfolder")));
    CZZVOKWindowItem* item = page != nullptr ? page->GetItem(control) : nullptr;
    // A missing page or control counts as visible, and so does an item whose visibility was never
    // set. EXPECT_FALSE therefore needs an item that exists and has been explicitly hidden.
    return item == nullptr || !item->IsVisibleSet() || item->IsVisible();
  };
  CZWAVOKMapiAttachmentSavePublicFolder publicAttachments;
  EXPECT_FALSE(structureVisible(publicAttachments, 23133));
  CZWAVOKMapiMessageMovePublicFolder publicMessages;
  EXPECT_FALSE(structureVisible(publicMessages, 23210));
  EXPECT_TRUE(structureVisible(messageAdvanced, 23133));
}

TEST_F(SaveActionWindowsTest, APublicFolderFormShowsTheFolderStructureAsTheLocationsSubfolder) {
  struct Case {
    const char* name;
    bool structure;
    bool subfolder;
    DWORD type;
    bool savedStructure;
    bool savedSubfolder;
    DWORD savedType;
  };
  // Read, then written back unchanged by the user.
  const std::vector<Case> cases = {
      {"structure kept", true, false, 1, true, false, 2},
      {"type 1 kept", false, true, 1, false, true, 1},
      {"no subfolder", false, false, 1, false, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CZAVOKMapiAttachmentSave action;
    // Both blocks are looked up inside the action by class. The checks below use these same
    // pointers, so they see what the window does to the action itself.
    auto* subfolder =
        DYNAMIC_DOWNCAST(CZIBVOKMapiObjectOptionsFileSubfolder,
                         action.FindSubBlockOfClass(RUNTIME_CLASS(CZIBVOKMapiObjectOptionsFileSubfolder), FALSE, TRUE));
    auto* location = DYNAMIC_DOWNCAST(
        CZIBVOKFileOptionsLocation, action.FindSubBlockOfClass(RUNTIME_CLASS(CZIBVOKFileOptionsLocation), FALSE, TRUE));
    ASSERT_NE(subfolder, nullptr);
    ASSERT_NE(location, nullptr);
    subfolder->GetCreateStructure().SetValue(c.structure ? TRUE : FALSE);
    location->GetSubfolder().SetValue(c.subfolder ? TRUE : FALSE);
    location->GetSubfolderType().SetValue(c.type);

    CZWAVOKMapiAttachmentSavePublicFolder window;
    window.SetNoRead(TRUE);
    window.SetShownBlock(&action);
    ASSERT_TRUE(window.ReadListedConfigs(&action, nullptr)) << ErrorsOf(window);
    // Each page shows the action's block of its class.
    auto* locationPage = DYNAMIC_DOWNCAST(CVOKWindow, window.GetTabs().FindSubBlock(CString(u"Location")));
    ASSERT_NE(locationPage, nullptr);
    // This compares pointers: the page has to show the action's own location block, not an equal
    // copy of it.
    EXPECT_EQ(locationPage->GetShownBlock(), location);
    if (c.structure) {
      EXPECT_TRUE(location->GetSubfolder().GetValue());
      EXPECT_EQ(location->GetSubfolderType().GetValue(), 2u);
      // The flag is moved, not copied: while the window holds the action, only the location states
      // the choice.
      EXPECT_FALSE(subfolder->GetCreateStructure().GetValue());
    }
    ASSERT_TRUE(window.WriteListedConfigs(&action, nullptr)) << ErrorsOf(window);
    EXPECT_EQ(subfolder->GetCreateStructure().GetValue() != FALSE, c.savedStructure);
    EXPECT_EQ(location->GetSubfolder().GetValue() != FALSE, c.savedSubfolder);
    EXPECT_EQ(location->GetSubfolderType().GetValue(), c.savedType);
    // Takes the pointer to this pass's local action out of the window before both go out of scope.
    window.SetShownBlock(nullptr);
  }

  // Another action is refused.
  CZAVOKMapiMessageSave other;
  CZWAVOKMapiAttachmentSavePublicFolder refusing;
  // A message save handed to an attachment window has to fail the read and leave an error code.
  EXPECT_FALSE(refusing.ReadListedConfigs(&other, nullptr));
  EXPECT_TRUE(refusing.HasErrorCode(16000115));
}

}  // namespace
}  // namespace windows_tests
