// The service blocks' child processes and the enterprise master's block: a
// service runs the one process it is built with, and the enterprise master is
// one file named by its class ID.
#include <gtest/gtest.h>

#include "service/communications/communications_processor.h"
#include "service/communications/service_master.h"
#include "service/communications/service_master_processor.h"
#include "service/tests/app_fixture.h"

namespace {

using service_tests::AppTest;

using ServiceEnterpriseTest = AppTest;

const CVOKInfoBlock* ChildAt(const CZIBVOKService& service, INT index) {
  return static_cast<const CVOKInfoBlock*>(service.GetChildProcesses().GetAt(index));
}

TEST_F(ServiceEnterpriseTest, AServiceRunsTheOneProcessItIsBuiltWith) {
  const CZIBVOKService none(CZIBVOKService::kClassID, nullptr);
  EXPECT_EQ(none.GetChildProcesses().GetCount(), 0);
  const CZIBVOKService communications(CZIBVOKService::kClassID, RUNTIME_CLASS(CZPVOKCommunicationsProcessor));
  ASSERT_EQ(communications.GetChildProcesses().GetCount(), 1);
  EXPECT_EQ(ChildAt(communications, 0)->GetRuntimeClass(), RUNTIME_CLASS(CZPVOKCommunicationsProcessor));
  // A class that is no process gives no child.
  const CZIBVOKService notAProcess(CZIBVOKService::kClassID, RUNTIME_CLASS(CZIBVOKServices));
  EXPECT_EQ(notAProcess.GetChildProcesses().GetCount(), 0);
}

TEST_F(ServiceEnterpriseTest, TheEnterpriseMasterIsOneFileNamedByItsClassID) {
  std::unique_ptr<CObject> made(RUNTIME_CLASS(CZIBVOKServiceEnterprise)->CreateObject());
  auto* master = DYNAMIC_DOWNCAST(CZIBVOKServiceEnterprise, made.get());
  ASSERT_NE(master, nullptr);
  EXPECT_TRUE(master->IsKindOf(RUNTIME_CLASS(CZIBVOKServiceMaster)));
  EXPECT_EQ(master->GetConfigID(), 1u);
  EXPECT_EQ(master->GetMasterClassID(), 0u);
  ASSERT_EQ(master->GetChildProcesses().GetCount(), 1);
  EXPECT_EQ(ChildAt(*master, 0)->GetRuntimeClass(), RUNTIME_CLASS(CZPVOKCommunicationsProcessorMaster));
  CVOKString text;
  ASSERT_TRUE(master->GetProcessedObjectGUIDText(text));
  EXPECT_EQ(text.GetCString(), CString(u"13000454"));
}

}  // namespace
