// The master's block: its configuration folder as the running master and as
// another master.
#include <gtest/gtest.h>

#include <memory>

#include "core/seams.h"
#include "infoblock/errors/error_record.h"
#include "service/app.h"
#include "service/communications/service_master.h"
#include "service/service_host.h"
#include "service/tests/app_fixture.h"

namespace {

using service_tests::AppTest;
using service_tests::CTestApp;

class CMasterHost : public CVOKService {
 public:
  CMasterHost() {
    SetServiceInfoBlockClass(RUNTIME_CLASS(CZIBVOKServiceMaster));
    SetGlobalService(this);
  }
  ~CMasterHost() override { SetGlobalService(nullptr); }
};

// Another master's block, with the key it is known by.
class COtherMaster : public CZIBVOKServiceMaster {
 public:
  explicit COtherMaster(const char16_t* key) : CZIBVOKServiceMaster(kClassID, nullptr), m_key(CString(key)) {
    SetUniqueKeyDataItem(&m_key, 0);
  }

 private:
  CVOKString m_key;
};

DWORD MasterBlockLastCode(const CVOKErrors& errors) {
  const CZIBVOKError* error = errors.GetLastErrorRecord();
  return error == nullptr ? 0 : error->GetCode();
}

class ServiceMasterBlockTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    InstallResources();
    InstallOutlook(0x000A0000, 0);
    m_app = std::make_unique<CTestApp>(ProgramFolder());
    ASSERT_TRUE(m_app->Startup());
  }
  void TearDown() override {
    m_app.reset();
    AppTest::TearDown();
  }
  std::unique_ptr<CTestApp> m_app;
};

TEST_F(ServiceMasterBlockTest, TheRunningMastersFolderIsTheApplicationPathAndAnothersLiesBelowExternal) {
  CMasterHost host;
  auto* running = DYNAMIC_DOWNCAST(CZIBVOKServiceMaster, AppWideObjectGet(RUNTIME_CLASS(CZIBVOKServiceMaster)));
  ASSERT_NE(running, nullptr);
  EXPECT_TRUE(running->IsRunningServiceBlock());
  CVOKString folder;
  ASSERT_TRUE(running->GetConfigFolderPath(folder));
  EXPECT_EQ(folder.GetCString(), AppPathGet());

  COtherMaster other(u"SRV2");
  EXPECT_FALSE(other.IsRunningServiceBlock());
  ASSERT_TRUE(other.GetConfigFolderPath(folder));
  CString external;
  ASSERT_TRUE(GetAppFolderPath(u"FolderPathExternal", external));
  EXPECT_EQ(folder.GetCString(), external + u"Master SRV2\\");

  // A key that would lead the folder out of the external folder.
  for (const char16_t* key : {u"x\\..\\..\\..", u"a|b"}) {
    COtherMaster hostile(key);
    EXPECT_FALSE(hostile.GetConfigFolderPath(folder));
    EXPECT_EQ(MasterBlockLastCode(hostile), 16000115u);
  }
}

// The settings folder, where the master keeps its list of services: below
// the service's executable folder, or the application path for the running
// master whose block has none.
TEST_F(ServiceMasterBlockTest, TheSettingsFolderLiesBelowTheExecutableFolder) {
  CMasterHost host;
  auto* running = DYNAMIC_DOWNCAST(CZIBVOKServiceMaster, AppWideObjectGet(RUNTIME_CLASS(CZIBVOKServiceMaster)));
  ASSERT_NE(running, nullptr);
  CVOKString folder;
  ASSERT_TRUE(running->ReadNamedValue(u"ExecutableFolderSettings", &folder));
  EXPECT_EQ(folder.GetCString(), AppPathGet() + u"Settings\\");

  COtherMaster other(u"SRV2");
  CVOKString executable(CString(u"\\\\SRV2\\Share\\Services\\Master"));
  other.AddDataItemCopy(&executable, CVOKString(u"ExecutableFolder"), 0);
  ASSERT_TRUE(other.ReadNamedValue(u"ExecutableFolderSettings", &folder));
  EXPECT_EQ(folder.GetCString(), CString(u"\\\\SRV2\\Share\\Services\\Master\\Settings\\"));

  COtherMaster without(u"SRV3");
  EXPECT_FALSE(without.ReadNamedValue(u"ExecutableFolderSettings", &folder));
}

// The registration the communications processor looks up by its persisted
// name: off by default, for an administration master.
TEST_F(ServiceMasterBlockTest, TheRegistrationIsFoundByItsNameAndIsOffByDefault) {
  const CRuntimeClass* found = ClassRegistryFindClass(u"ServiceMasterRegistration");
  ASSERT_EQ(found, RUNTIME_CLASS(CZIBVOKServiceMasterRegistration));
  std::unique_ptr<CVOKInfoBlock> made(DYNAMIC_DOWNCAST(CVOKInfoBlock, found->CreateObject()));
  auto* registration = DYNAMIC_DOWNCAST(CZIBVOKServiceMasterRegistration, made.get());
  ASSERT_NE(registration, nullptr);
  const auto* enabled = DYNAMIC_DOWNCAST(mBOOL, registration->GetDataItem(u"Enabled"));
  ASSERT_NE(enabled, nullptr);
  EXPECT_FALSE(enabled->GetValue());
  EXPECT_EQ(registration->GetType(), CZIBVOKServiceMasterRegistration::kTypeAdministrationMaster);
  EXPECT_NE(registration->GetMasterServiceEmailAddress(), nullptr);
}

}  // namespace
