// The product's server blocks: what each holds, how a processor under a
// server's scheduler finds the assignments of its kind, and the list of
// archive-file servers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/seams.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "product/assignments/assignments.h"
#include "product/assignments/assignments_processors.h"
#include "product/policies/policy.h"
#include "product/services/server_blocks.h"
#include "product/services/service_kinds.h"
#include "product/tests/product_fixture.h"

namespace server_blocks_tests {

using product_test::ProductFixture;

// Adds nothing to the shared fixture; the class gives these tests a suite name of their own.
class ServerBlocksTest : public ProductFixture {};

// Returns the first direct child that is a T or derived from it, without looking deeper. A null
// block gives null, so a getter that returns nothing can be passed straight in and shows up in the
// caller's check.
template <class T>
T* FindOf(CVOKInfoBlock* block) {
  for (INT i = 0; block != nullptr && i < block->GetSubBlockCountDirect(); ++i) {
    if (auto* found = DYNAMIC_DOWNCAST(T, block->GetSubBlockAt(i))) return found;
  }
  return nullptr;
}

// The processor that the service's lookup resolves from its place.
CVOKObject* AssignmentsOf(CZIBVOKService* service) {
  // The assignments processor is the second child, after the communications processor, so fewer
  // than two children means there is none to ask. The cast below is unchecked and relies on that
  // order.
  if (service == nullptr || service->GetChildProcesses().GetCount() < 2) return nullptr;
  auto* processor = static_cast<CZPVOKAssignmentsProcessor*>(service->GetChildProcesses().GetAt(1));
  // The search starts at the processor and climbs through its parents, so the answer depends on
  // the server the service sits under.
  return VOKFindByLookup(processor, processor->GetLookupRedirect(), FALSE);
}

TEST_F(ServerBlocksTest, EachSchedulerFindsTheAssignmentsOfItsKindUnderItsServer) {
  CZIBQJExchangeServer exchange;
  auto* mailboxScheduler = FindOf<CZIBQJServiceSchedulerMailbox>(exchange.GetMailboxes());
  auto* folderScheduler = FindOf<CZIBQJServiceSchedulerPublicFolder>(exchange.GetPublicFolders());
  ASSERT_NE(mailboxScheduler, nullptr);
  ASSERT_NE(folderScheduler, nullptr);
  // The pointers themselves are compared: the scheduler has to reach the very list held beside it
  // under the same parent, not just one of the same class.
  EXPECT_EQ(AssignmentsOf(mailboxScheduler), FindOf<CZIBQJAssignmentsExchangeMailboxes>(exchange.GetMailboxes()));
  EXPECT_EQ(AssignmentsOf(folderScheduler),
            FindOf<CZIBQJAssignmentsExchangePublicFolders>(exchange.GetPublicFolders()));
  EXPECT_NE(FindOf<CZPQJPoliciesMailbox>(exchange.GetMailboxes()), nullptr);
  EXPECT_NE(FindOf<CZPQJPoliciesPublicFolders>(exchange.GetPublicFolders()), nullptr);

  CZIBQJPSTServer pst;
  auto* pstScheduler = FindOf<CZIBQJServiceSchedulerPST>(&pst);
  ASSERT_NE(pstScheduler, nullptr);
  EXPECT_EQ(AssignmentsOf(pstScheduler), FindOf<CZIBQJAssignmentsPSTFiles>(&pst));
  // The assignments over archive files find the server's active files.
  auto* assignments = FindOf<CZIBQJAssignmentsPSTFiles>(&pst);
  // With no class given, the list creates its own kind of assignment.
  CVOKInfoBlock* assignment = assignments->CreateSubBlock(nullptr, 0, CString(), -1);
  ASSERT_NE(assignment, nullptr);
  // The lookup climbs from the assignment to the server and then goes down to the member named
  // PSTFilesActive.
  EXPECT_EQ(VOKFindByLookup(assignment, CVOKLookup(CString(u"Parent!Class=Server.PSTFilesActive")), FALSE),
            static_cast<CVOKObject*>(pst.GetFilesActive()));
}

TEST_F(ServerBlocksTest, TheActiveListsHoldTheirKindOfActiveObject) {
  // The server's active archive files are the mail layer's list of that
  // kind, which lookups name by its persisted name.
  CZIBQJPSTServer pst;
  EXPECT_TRUE(pst.GetFilesActive()->IsKindOf(RUNTIME_CLASS(CZIBVOKPSTFilesActive)));
  // This is the name that the lookup from an assignment uses, so the registry has to lead from it
  // to the list's class.
  EXPECT_EQ(ClassRegistryFindClass(CString(u"PSTFilesActive")), RUNTIME_CLASS(CZIBVOKPSTFilesActive));
  // The active public folders: each a public folder of the mail layer.
  CZIBQJPublicFoldersActive folders;
  auto* folder = DYNAMIC_DOWNCAST(CZIBQJPublicFolderActive, folders.CreateSubBlock(nullptr, 0, CString(), -1));
  ASSERT_NE(folder, nullptr);
  EXPECT_TRUE(folder->IsKindOf(RUNTIME_CLASS(CZIBVOKMapiPublicFolder)));
  EXPECT_EQ(folder->GetClassID(), CZIBQJPublicFolderActive::kClassID);
  EXPECT_EQ(folders.GetClassID(), CZIBQJPublicFoldersActive::kClassID);
}

TEST_F(ServerBlocksTest, TheExchangeServerOffersItsFourCreatableClasses) {
  CZIBQJExchangeServer server;
  std::vector<const CRuntimeClass*> classes;
  server.AddServerClasses(classes);
  // Vectors compare element by element, so the order counts too: the two assignments first, then
  // the two policies, with mailboxes before public folders in each pair.
  const std::vector<const CRuntimeClass*> expected = {
      RUNTIME_CLASS(CZPQJAssignmentExchangeMailboxes), RUNTIME_CLASS(CZPQJAssignmentExchangePublicFolders),
      RUNTIME_CLASS(CZPQJPolicyExchangeMailbox), RUNTIME_CLASS(CZPQJPolicyExchangePublicFolder)};
  EXPECT_EQ(classes, expected);
  EXPECT_EQ(server.GetTextResourceID(5), 25000289u);
  CZIBQJPSTServer pst;
  EXPECT_EQ(pst.GetTextResourceID(5), 25000292u);
}

TEST_F(ServerBlocksTest, OnlyTheFirstArchiveServerOfEachNameStays) {
  CZIBQJPSTServers servers;
  // Of the six servers, those at positions 0, 2 and 5 stay: position 1 has no name, and 3 and 4
  // repeat 0 and 2. The repeats are not neighbours, so comparing each server only with the one
  // before it would miss them.
  for (const char16_t* name : {u"PST1", u"", u"PST2", u"PST1", u"PST2", u"PST3"}) {
    auto* server = DYNAMIC_DOWNCAST(CZIBQJPSTServer, servers.CreateSubBlock(nullptr, 0, CString(), -1));
    ASSERT_NE(server, nullptr);
    server->GetDisplayNameItem() = CString(name);
  }
  servers.RemoveUnnamedAndRepeated();
  std::vector<std::string> names;
  // The remaining servers are read in list order, so the check also shows that the removal keeps
  // their order.
  for (INT i = 0; i < servers.GetSubBlockCountDirect(); ++i) {
    names.push_back(
        static_cast<CZIBQJPSTServer*>(servers.GetSubBlockAt(i))->GetDisplayNameItem().GetCString().ToUtf8());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"PST1", "PST2", "PST3"}));
}

}  // namespace server_blocks_tests
