// The master a machine's services report to: a master's installation records
// its name, an installation before any master names none.
#include "service/communications/service_master.h"
#include "service/install/master_name.h"
#include "service/tests/service_install_fixture.h"
#include "infoblock/storage/config_road.h"

namespace service_tests {
namespace {

// A master block whose configuration lives in "C:\Config\" of this machine.
using CTestInstallMaster = CTestInstallBlock<CZIBVOKServiceMaster>;

TEST_F(ServiceInstallTest, AMastersInstallationRecordsTheNameItSendsWith) {
  CZPVOKServiceInstall before;
  ASSERT_TRUE(before.Run(m_service.get(), FALSE)) << Errors(before);
  CString master;
  EXPECT_FALSE(VOKCommunicationsMasterGet(master));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  CTestInstallMaster block;
  SetUpService(block, u"FS1", u"QKMasterService");
  block.SetServiceFileFolder(u"Master");
  block.SetConfigID(8);
  ASSERT_TRUE(block.SaveConfig(FALSE)) << Errors(block);
  // Read back as the console's blocks are: a block never read would be
  // reset to its defaults by the installation's first read. The server and
  // its share are not saved with the block and are named again.
  ASSERT_TRUE(VOKConfigReadIfNeeded(block, CString(), FALSE)) << Errors(block);
  SetUpService(block, u"FS1", u"QKMasterService");
  block.SetServiceFileFolder(u"Master");
  // The whole installation runs; its step that deploys the files hands the
  // installation key and the master's name on.
  CZPVOKServiceInstall install;
  ASSERT_TRUE(install.Run(&block, FALSE)) << Errors(install);
  // Its class ID, its server and its account without the domain: the
  // sender key its records carry when it runs there.
  ASSERT_TRUE(VOKCommunicationsMasterGet(master));
  EXPECT_EQ(master, CString(u"13000456FS1svc"));
  // And its last step made the service record.
  CZAVOKServiceStatusRead read;
  ASSERT_TRUE(read.Run(&block, FALSE)) << Errors(read);
  EXPECT_EQ(block.GetServiceStatus(), CZIBVOKService::kStatusStopped);
}

}  // namespace
}  // namespace service_tests
