// The services' processed object (the server above them, the
// administration master's group) and the administration master's block.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "directory/exchange/exchange_blocks.h"
#include "directory/exchange/service_admin_master.h"
#include "directory/tests/directory_actions_fixture.h"
#include "infoblock/errors/error_record.h"
#include "service/communications/service_master_processor.h"
#include "system/shares/share_blocks.h"

namespace {

using directory_action_tests::DirectoryActionsTest;
using directory_action_tests::Text;
using directory_action_tests::Utf8;

using ServiceAdminMasterTest = DirectoryActionsTest;

constexpr char16_t kGuid[] = u"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}";

// Returns 0 when no error was recorded, so the tests can compare codes without checking for a null
// record first.
DWORD LastCode(CVOKInfoBlock& block) {
  const CZIBVOKError* error = block.GetLastErrorRecord();
  return error == nullptr ? 0 : error->GetCode();
}

TEST_F(ServiceAdminMasterTest, AServiceProcessesTheServerAboveItOrTheServerItRunsOn) {
  CZIBVOKADServer server;
  // The GUID is set on the server, not on the service, which must fetch it from the block above.
  ASSERT_TRUE(server.GetObjectGUID().LoadFromText(CVOKString(CString(kGuid))));
  server.GetDisplayNameItem() = CString(u"SRV1");
  // Created inside the server, so that the server is an ancestor the service can find. The cast is
  // unchecked, as the class is the one just asked for; a null result stays null for the check
  // below.
  auto* service = static_cast<CZIBVOKService*>(
      server.CreateSubBlock(RUNTIME_CLASS(CZIBVOKService), CVOKInfoBlock::kItemNotSaved, CString(), -1));
  ASSERT_NE(service, nullptr);
  EXPECT_EQ(service->GetMasterClassID(), 0u);

  // "ServerProcessedID" 0: the block of the server it runs on, which here is
  // no directory server block.
  CVOKObject* named = nullptr;
  // The named object is handed out whatever its class, while GetProcessedObject below also demands
  // a directory server and fails on the same block.
  ASSERT_TRUE(service->GetNamedObject(CString(u"InfoBlockProcessed"), named));
  EXPECT_EQ(named, service->GetServerService());
  CVOKInfoBlock* processed = nullptr;
  EXPECT_FALSE(service->GetProcessedObject(processed));
  EXPECT_EQ(LastCode(*service), 16000115u);
  ASSERT_TRUE(service->GetNamedObject(CString(u"ShareService"), named));
  EXPECT_EQ(named, static_cast<CVOKObject*>(service->GetShareService()));

  // The ID is the class to look for among the blocks above the service. The result is the server
  // block itself, not a copy, as the address shows.
  service->SetServerProcessedID(CZIBVOKADServer::kClassID);
  ASSERT_TRUE(service->GetProcessedObject(processed));
  EXPECT_EQ(processed, &server);
  CVOKString text;
  ASSERT_TRUE(service->GetProcessedObjectGUIDText(text));
  EXPECT_FALSE(text.IsEmpty());
  CVOKString key;
  ASSERT_TRUE(service->GetProcessedObjectKey(key));
  // The key of a processed object is its GUID text, which is why both calls fail together once the
  // GUID is gone.
  EXPECT_EQ(Utf8(key.GetCString()), Utf8(text.GetCString()));

  // A server that has no GUID has no key either.
  server.GetObjectGUID().Clear();
  EXPECT_FALSE(service->GetProcessedObjectGUIDText(text));
  EXPECT_FALSE(service->GetProcessedObjectKey(key));
  EXPECT_EQ(LastCode(*service), 16000115u);

  // A class no ancestor has.
  service->SetServerProcessedID(CZIBVOKExchangeServer::kClassID);
  EXPECT_FALSE(service->GetProcessedObject(processed));
}

TEST_F(ServiceAdminMasterTest, TheAdministrationMasterProcessesItsGroupAndRunsTheMastersProcessor) {
  // The second argument is the class of the processor; the constructor creates it as the master's
  // single child process.
  CZIBVOKServiceAdminMaster master(CZIBVOKServiceAdminMaster::kClassID,
                                   RUNTIME_CLASS(CZPVOKCommunicationsProcessorMaster));
  ASSERT_EQ(master.GetChildProcesses().GetCount(), 1);
  EXPECT_TRUE(static_cast<CVOKInfoBlock*>(master.GetChildProcesses().GetAt(0))
                  ->IsKindOf(RUNTIME_CLASS(CZPVOKCommunicationsProcessorMaster)));
  ASSERT_NE(master.GetAdminGroup(), nullptr);
  CVOKObject* named = nullptr;
  ASSERT_TRUE(master.GetNamedObject(CString(u"InfoBlockProcessed"), named));
  EXPECT_EQ(named, master.GetAdminGroup());

  CVOKString text;
  // The group block exists from the start, but its GUID is still empty, so there is no text to
  // return and the call fails.
  EXPECT_FALSE(master.GetProcessedObjectGUIDText(text));
  EXPECT_EQ(LastCode(master), 16000115u);
  ASSERT_TRUE(master.GetAdminGroup()->GetObjectGUID().LoadFromText(CVOKString(CString(kGuid))));
  ASSERT_TRUE(master.GetProcessedObjectGUIDText(text));
  CVOKString expected;
  // The expected text comes from the GUID's own SaveToText, so the test does not depend on how the
  // text is laid out.
  ASSERT_TRUE(master.GetAdminGroup()->GetObjectGUID().SaveToText(expected));
  EXPECT_EQ(Utf8(text.GetCString()), Utf8(expected.GetCString()));

  // One configuration file, whatever ConfigID the block was given.
  master.SetConfigID(7);
  CVOKString name;
  ASSERT_TRUE(master.GetConfigFileNameWithDataItems(name));
  EXPECT_EQ(Utf8(name.GetCString()), "1300045500000001");
}

TEST_F(ServiceAdminMasterTest, AReadThatLeavesTheGroupWithoutGuidAndNameKeepsTheGroupItHad) {
  CZIBVOKServiceAdminMaster master(CZIBVOKServiceAdminMaster::kClassID,
                                   RUNTIME_CLASS(CZPVOKCommunicationsProcessorMaster));
  master.SetConfigID(1);
  // GUID and display name are both set, so the test can show that the two survive the read
  // together.
  ASSERT_TRUE(master.GetAdminGroup()->GetObjectGUID().LoadFromText(CVOKString(CString(kGuid))));
  master.GetAdminGroup()->GetDisplayNameItem() = CString(u"First Administrative Group");
  // No file: the block returns to its defaults, which would forget the group.
  const std::filesystem::path empty = std::filesystem::path(m_root.Path()) / "empty";
  // The directory exists but holds no file, so the read finds nothing to load.
  std::filesystem::create_directories(empty);
  BOOL read = FALSE;
  // Under Wine, drive Z: is the root of the host's file system. With the slashes turned,
  // "/tmp/t/empty" becomes "Z:\tmp\t\empty\", including the closing backslash.
  std::string windows = "Z:" + empty.string() + "/";
  for (char& c : windows) {
    if (c == '/') c = '\\';
  }
  // Neither the return value nor the read flag is checked; the test is about the group that the
  // block holds afterwards.
  master.ConfigRead(Text(windows), FALSE, &read);
  EXPECT_FALSE(master.GetAdminGroup()->GetObjectGUID().IsEmpty());
  EXPECT_EQ(Utf8(master.GetAdminGroup()->GetDisplayNameItem().GetCString()), "First Administrative Group");
}

}  // namespace
