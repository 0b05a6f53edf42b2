// A profile's message-service table opened by its action: the
// administration opened on the way, one row per service, an open table left
// as it is, and wrong inputs refused.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/values.h"
#include "infoblock/errors/error_list.h"
#include "infoblock/errors/error_record.h"
#include "infoblock/rules/input.h"
#include "mapi/objects/mapi_session_block.h"
#include "mapi/runtime/mapi_library.h"
#include "mapi/tables/mapi_table_block.h"
#include "mapiactions/classes.h"
#include "mapiactions/profiles/profile_actions.h"
#include "mapiactions/profiles/service_table_open.h"
#include "mapiactions/tests/mail_test_support.h"
#include "platform/mapi/mapi.h"
#include "platform/mapi/mapi_interfaces.h"
#include "platform/mapi/objects/mapi_object.h"
#include "platform/win32/paths.h"
#include "service/app.h"
#include "system/files/pst_files.h"
#include "testsupport/fake_application.h"

namespace {

// Fixture with a registered MAPI module, a named mail client library and an initialised MAPI. Its
// teardown doubles as a leak check on the objects and buffers a test has used.
class ProfileServiceTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitMapiActionsLibrary();
    std::filesystem::create_directories(m_root.Path() + "/drive_c/Archives");
    // The module is registered and the client library named before the init action runs, since
    // that action needs a library to load.
    platform::RegisterMapiModule();
    ASSERT_TRUE(mail_test_support::NameMailClientLibrary());
    ASSERT_EQ(GetApp(), &m_application);
    CZAVOKMapiInit init;
    ASSERT_TRUE(init.Execute(nullptr));
  }
  void TearDown() override {
    // The order matters: the application ends first and lets go of MAPI, then the live counts must
    // be zero, and only then is the module unregistered. An interface still held by a test shows
    // up here as a failure.
    m_application.EndApplication();
    EXPECT_EQ(platform::MapiLiveObjects(), 0u);
    EXPECT_EQ(platform::MapiLiveBuffers(), 0u);
    platform::UnregisterMapiModule();
  }

  // The rows of the open table.
  static ULONG Rows(CZIBVOKMapiTable& table) {
    ULONG count = 0;
    auto* rows = static_cast<IMAPITable*>(table.GetTableInterface().GetTyped());
    EXPECT_EQ(rows->GetRowCount(0, &count), S_OK);
    return count;
  }

  platform::ScopedMachineRoot m_root;
  CFakeApplication m_app;
  // Declared after m_app, so it is built once the fake application exists and is destroyed before
  // it.
  CVOKScopedApplication m_installed{&m_app};
  CVOKApp m_application;
};

TEST_F(ProfileServiceTableTest, TheTableListsTheProfilesServicesAndAnOpenTableIsKept) {
  CZIBVOKMapiProfile profile;
  // The profile gets a random name first, because creating it needs one.
  CZAVOKMapiProfileNameRandomCreate name;
  ASSERT_TRUE(name.Execute(&profile));
  CZAVOKMapiProfileCreate create;
  ASSERT_TRUE(create.Execute(&profile));

  CZIBVOKMapiTable empty;
  CZAVOKMapiProfileMsgServiceTableOpen open;
  ASSERT_TRUE(open.RunWithSourceAndDestination(&profile, &empty)) << mail_test_support::Codes(open);
  EXPECT_NE(profile.GetServiceAdmin().GetTyped(), nullptr) << "the administration was opened on the way";
  ASSERT_TRUE(empty.IsOpen());
  EXPECT_EQ(Rows(empty), 0u);
  // The table block also has to say that its rows hold Unicode text, read here through its named
  // data item.
  const auto* unicode = DYNAMIC_DOWNCAST(mBOOL, empty.GetDataItem(u"Unicode"));
  ASSERT_NE(unicode, nullptr);
  EXPECT_TRUE(unicode->GetValue());

  CZIBVOKPSTFile file;
  file.SetFullPath(CString(u"C:\\Archives\\Old Mail.pst"));
  CZAVOKMapiProfileMsgServiceCreatePST service;
  ASSERT_TRUE(service.RunWithSourceAndDestination(&file, &profile)) << mail_test_support::Codes(service);
  // A second table block is needed to see the new service, as the first one is open already and
  // would be kept unchanged.
  CZIBVOKMapiTable listed;
  ASSERT_TRUE(open.RunWithSourceAndDestination(&profile, &listed)) << mail_test_support::Codes(open);
  EXPECT_EQ(Rows(listed), 1u);
  // A table already open is left as it is.
  const IUnknown* held = listed.GetTableInterface().GetTyped();
  ASSERT_TRUE(open.RunWithSourceAndDestination(&profile, &listed));
  // Comparing the interface pointers shows that the second run did not replace the table; a
  // reopened one could have the same row count.
  EXPECT_EQ(listed.GetTableInterface().GetTyped(), held);

  // Wrong kinds on either side.
  EXPECT_FALSE(open.RunWithSourceAndDestination(&listed, &profile));
  EXPECT_TRUE(open.HasErrorCode(16000115));
  // Execute hands over a single block, so the profile comes without a table to open into.
  EXPECT_FALSE(open.Execute(&profile));

  // Both tables and the administration are released before the profile they belong to is deleted.
  // Left to their destructors, they would go only at the end of the test, after the delete.
  empty.GetTableInterface().Clear();
  listed.GetTableInterface().Clear();
  profile.GetServiceAdmin().Clear();
  CZAVOKMapiProfileDelete remove;
  EXPECT_TRUE(remove.Execute(&profile));
}

}  // namespace
