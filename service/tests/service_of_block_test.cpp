// The service a block belongs to: its own service ancestor first, else a
// service beside its branch; a block of an assignments processor's worker
// is looked for above the processor, never among the processor's lists,
// which the processor changes while its workers run.
#include <gtest/gtest.h>

#include "service/assignments_processor.h"
#include "service/service_block.h"

namespace {

TEST(ServiceOfBlockTest, TheBlocksOwnServiceComesBeforeAServiceBesideItsBranch) {
  CVOKInfoBlock server;
  CZIBVOKService own(CZIBVOKService::kClassID, nullptr);
  CVOKInfoBlock holder;
  CVOKInfoBlock probe;
  CZIBVOKService beside(CZIBVOKService::kClassID, nullptr);
  server.AddSubBlock(&own, 0, CString(u"Own"));
  own.AddSubBlock(&holder, 0, CString(u"Holder"));
  holder.AddSubBlock(&probe, 0, CString(u"Probe"));
  holder.AddSubBlock(&beside, 0, CString(u"Beside"));

  EXPECT_EQ(VOKServiceOfBlock(&probe), &own);
  EXPECT_EQ(VOKServiceOfBlock(&own), &own);

  holder.RemoveSubBlock(&beside);
  holder.RemoveSubBlock(&probe);
  own.RemoveSubBlock(&holder);
  server.RemoveSubBlock(&own);
}

TEST(ServiceOfBlockTest, AWorkersBlockIsLookedForAboveItsProcessor) {
  CVOKInfoBlock server;
  CZIBVOKService service(CZIBVOKService::kClassID, nullptr);
  CZPVOKAssignmentsProcessor processor;
  CVOKInfoBlock worker;
  CVOKInfoBlock probe;
  // A service among the worker threads: not where a service is looked for.
  CZIBVOKService inside(CZIBVOKService::kClassID, nullptr);
  server.AddSubBlock(&service, 0, CString(u"Service"));
  server.AddSubBlock(&processor, 0, CString(u"Processor"));
  processor.GetThreads().AddSubBlock(&worker, 0, CString(u"Worker"));
  processor.GetThreads().AddSubBlock(&inside, 0, CString(u"Inside"));
  worker.AddSubBlock(&probe, 0, CString(u"Probe"));

  EXPECT_EQ(VOKServiceOfBlock(&probe), &service);
  EXPECT_EQ(VOKServiceOfBlock(&processor), &service);

  worker.RemoveSubBlock(&probe);
  processor.GetThreads().RemoveSubBlock(&inside);
  processor.GetThreads().RemoveSubBlock(&worker);
  server.RemoveSubBlock(&processor);
  server.RemoveSubBlock(&service);
}

}  // namespace
