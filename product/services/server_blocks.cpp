// The product's server blocks: an Exchange server with its mailbox and
// public-folder sides, an archive-file server, the lists of servers and the
// lists of active objects. Each server holds the policies, assignments and
// services of its kind, so a processor under a service finds the assignments of
// its kind by class. A server added from the console gets its configuration
// number at once or is not added. The archive-server list re-reads its files
// before it saves and keeps only the first server of each name, dropping
// unnamed ones, so its file never holds two servers of one name.
#include "product/services/server_blocks.h"
#include "product/reports/usage_data.h"

#include <set>
#include <string>

#include "config/xml/external_config.h"
#include "infoblock/block/infoblock_config.h"
#include "directory/accounts/ad_settings.h"
#include "product/assignments/assignments.h"
#include "product/policies/exclusions.h"
#include "product/policies/policy.h"
#include "product/services/service_kinds.h"
#include "system/shares/share_blocks.h"

namespace {

constexpr int kNotSaved = CVOKInfoBlock::kItemNotSaved;
constexpr int kSaved = CVOKInfoBlock::kItemSaved;

CVOKInfoBlock* AddServerMember(CVOKInfoBlock& block, const CRuntimeClass* runtimeClass, int flag,
                               const char16_t* name = nullptr) {
  return block.CreateSubBlock(runtimeClass, flag, name != nullptr ? CString(name) : CString(), -1);
}

}  // namespace

BOOL VOKCreateServerWithNumber(CVOKInfoBlock& list, CZZVOKInfoBlockDisplaySettings* settings, CVOKPtrObject& result) {
  if (!list.CVOKInfoBlock::AddDynamicSubBlock(settings, result)) return FALSE;
  auto* made = DYNAMIC_DOWNCAST(CVOKInfoBlock, result.GetTyped());
  if (made == nullptr || made->GetConfigID() != 0) return TRUE;
  if (VOKConfigIDAssign(*made)) return TRUE;
  list.ErrorFailFrom(made);
  result.Clear();
  list.RemoveSubBlock(made);
  return FALSE;
}

// --- The Exchange organisation's product kinds -----------------------------------------------

IMPLEMENT_DYNCREATE(CZIBQJExchangeMailbox, CZIBVOKExchangeMailbox)

CZIBQJExchangeMailbox::CZIBQJExchangeMailbox(DWORD classId) : CZIBVOKExchangeMailbox(classId) {}

IMPLEMENT_DYNCREATE(CZIBQJExchangeMailboxStore, CZIBVOKExchangeMailboxStore)

CZIBQJExchangeMailboxStore::CZIBQJExchangeMailboxStore(DWORD classId) : CZIBVOKExchangeMailboxStore(classId) {
  if (m_mailboxes != nullptr) {
    m_mailboxes->SetClasses(RUNTIME_CLASS(CZIBQJExchangeMailbox), m_mailboxes->GetRecordClass());
  }
}

IMPLEMENT_DYNCREATE(CZIBQJExchangeStorageGroup, CZIBVOKExchangeStorageGroup)

CZIBQJExchangeStorageGroup::CZIBQJExchangeStorageGroup(DWORD classId) : CZIBVOKExchangeStorageGroup(classId) {
  if (m_mailboxStores != nullptr) m_mailboxStores->SetSubBlockClass(RUNTIME_CLASS(CZIBQJExchangeMailboxStore), 1);
}

// --- The two sides of an Exchange server --------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBQJMailboxes, CVOKInfoBlock)

CZIBQJMailboxes::CZIBQJMailboxes(DWORD classId) : CVOKInfoBlock(classId) {
  AddServerMember(*this, RUNTIME_CLASS(CZPQJPoliciesMailbox), kNotSaved);
  AddServerMember(*this, RUNTIME_CLASS(CZIBQJAssignmentsExchangeMailboxes), kNotSaved);
  AddServerMember(*this, RUNTIME_CLASS(CZIBQJServiceSchedulerMailbox), kNotSaved);
  // The usage data of the two mailbox services, each a file of its own.
  AddServerMember(*this, RUNTIME_CLASS(CZIBQJUsageDataSchedulerMailbox), kNotSaved);
  AddServerMember(*this, RUNTIME_CLASS(CZIBQJUsageDataRealTimeMailbox), kNotSaved);
  AddServerMember(*this, RUNTIME_CLASS(CZIBQJServiceRealTimeMailbox), kNotSaved);
}

IMPLEMENT_DYNCREATE(CZIBQJPublicFoldersOnThisServer, CVOKInfoBlock)

CZIBQJPublicFoldersOnThisServer::CZIBQJPublicFoldersOnThisServer(DWORD classId) : CVOKInfoBlock(classId) {
  SetImageIndex(4, 4);
}

IMPLEMENT_DYNCREATE(CZIBQJPublicFolders, CVOKInfoBlock)

CZIBQJPublicFolders::CZIBQJPublicFolders(DWORD classId) : CVOKInfoBlock(classId) {
  SetImageIndex(4, 4);
  AddServerMember(*this, RUNTIME_CLASS(CZPQJPoliciesPublicFolders), kNotSaved);
  AddServerMember(*this, RUNTIME_CLASS(CZIBQJServiceSchedulerPublicFolder), kNotSaved);
  AddServerMember(*this, RUNTIME_CLASS(CZIBQJPublicFoldersOnThisServer), kNotSaved);
  AddServerMember(*this, RUNTIME_CLASS(CZIBQJAssignmentsExchangePublicFolders), kNotSaved);
  if (CVOKInfoBlock* usage = AddServerMember(*this, RUNTIME_CLASS(CZIBQJUsageDataSchedulerPublicFolder), kNotSaved)) {
    usage->SetConfigID(1);
  }
}

IMPLEMENT_DYNCREATE(CZIBQJExchangeServer, CZIBVOKExchangeServer)

CZIBQJExchangeServer::CZIBQJExchangeServer(DWORD classId) : CZIBVOKExchangeServer(classId) {
  m_mailboxes = static_cast<CZIBQJMailboxes*>(AddServerMember(*this, RUNTIME_CLASS(CZIBQJMailboxes), kSaved));
  m_publicFolders =
      static_cast<CZIBQJPublicFolders*>(AddServerMember(*this, RUNTIME_CLASS(CZIBQJPublicFolders), kSaved));
  AddServerMember(*this, RUNTIME_CLASS(CZIBVOKShare), kSaved);
  AddServerMember(*this, RUNTIME_CLASS(CZIBVOKADServerPermissionsProcessing), kNotSaved);
  // The server-wide exclusions are one file of the server's settings; a
  // server whose exclusions were never saved excludes nothing.
  if (CVOKInfoBlock* exclusions =
          AddServerMember(*this, RUNTIME_CLASS(CZEQJPolicyExclusionsExchangeServer), kNotSaved)) {
    exclusions->SetConfigID(1);
  }
  AddServerMember(*this, RUNTIME_CLASS(CZIBVOKMapiOptionsGlobal), kNotSaved);
  AddServerMember(*this, RUNTIME_CLASS(CZIBVOKADOptionsGlobal), kNotSaved);
  AddServerMember(*this, RUNTIME_CLASS(CZIBVOKAssignmentsExternalSettings), kNotSaved);
}

void CZIBQJExchangeServer::AddServerClasses(std::vector<const CRuntimeClass*>& classes) const {
  classes.push_back(RUNTIME_CLASS(CZPQJAssignmentExchangeMailboxes));
  classes.push_back(RUNTIME_CLASS(CZPQJAssignmentExchangePublicFolders));
  classes.push_back(RUNTIME_CLASS(CZPQJPolicyExchangeMailbox));
  classes.push_back(RUNTIME_CLASS(CZPQJPolicyExchangePublicFolder));
}

DWORD CZIBQJExchangeServer::GetTextResourceID(DWORD textKind) const {
  return textKind == 5 ? kTextDeleteConfirm : CZIBVOKExchangeServer::GetTextResourceID(textKind);
}

// --- The archive-file server ----------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBQJPSTFilesActive, CZIBVOKPSTFilesActive)

CZIBQJPSTFilesActive::CZIBQJPSTFilesActive(DWORD classId) : CZIBVOKPSTFilesActive(classId) {
  SetSubBlockClass(RUNTIME_CLASS(CZIBQJPSTFileActive), 2);
  SetImageIndex(5, 5);
}

IMPLEMENT_DYNCREATE(CZIBQJPSTServer, CZIBVOKADServer)

CZIBQJPSTServer::CZIBQJPSTServer(DWORD classId) : CZIBVOKADServer(classId) {
  AddServerMember(*this, RUNTIME_CLASS(CZPQJPoliciesPST), kNotSaved);
  AddServerMember(*this, RUNTIME_CLASS(CZIBQJAssignmentsPSTFiles), kNotSaved);
  AddServerMember(*this, RUNTIME_CLASS(CZIBQJServiceSchedulerPST), kNotSaved);
  // The name the assignments over archive files look it up by.
  m_filesActive = static_cast<CZIBQJPSTFilesActive*>(
      AddServerMember(*this, RUNTIME_CLASS(CZIBQJPSTFilesActive), kNotSaved, u"PSTFilesActive"));
  AddServerMember(*this, RUNTIME_CLASS(CZIBVOKADServerPermissionsProcessing), kNotSaved);
  if (CVOKInfoBlock* usage = AddServerMember(*this, RUNTIME_CLASS(CZIBQJUsageDataSchedulerPST), kNotSaved)) {
    usage->SetConfigID(1);
  }
  AddServerMember(*this, RUNTIME_CLASS(CZIBVOKShare), kSaved);
  AddServerMember(*this, RUNTIME_CLASS(CZIBVOKMapiOptionsGlobal), kNotSaved);
}

DWORD CZIBQJPSTServer::GetTextResourceID(DWORD textKind) const {
  return textKind == 5 ? kTextDeleteConfirm : CZIBVOKADServer::GetTextResourceID(textKind);
}

// --- Lists ---------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBQJExchangeServers, CVOKInfoBlock)

CZIBQJExchangeServers::CZIBQJExchangeServers(DWORD classId) : CVOKInfoBlock(classId) {
  // Each server the console was given keeps a file of its own in the
  // settings folder, which the console reads back (ConfigReadSubBlockFiles).
  SetSubBlockClass(RUNTIME_CLASS(CZIBQJExchangeServer), 1);
  SetImageIndex(1, 1);
}

BOOL CZIBQJExchangeServers::AddDynamicSubBlock(CZZVOKInfoBlockDisplaySettings* settings, CVOKPtrObject& result) {
  return VOKCreateServerWithNumber(*this, settings, result);
}

IMPLEMENT_DYNCREATE(CZIBQJPSTServers, CVOKInfoBlock)

CZIBQJPSTServers::CZIBQJPSTServers(DWORD classId) : CVOKInfoBlock(classId) {
  SetSubBlockClass(RUNTIME_CLASS(CZIBQJPSTServer), 1);
  SetImageIndex(5, 5);
}

BOOL CZIBQJPSTServers::AddDynamicSubBlock(CZZVOKInfoBlockDisplaySettings* settings, CVOKPtrObject& result) {
  return VOKCreateServerWithNumber(*this, settings, result);
}

void CZIBQJPSTServers::RemoveUnnamedAndRepeated() {
  // A server is dropped when a server before it has its name, so the first
  // of each name stays.
  for (INT i = GetSubBlockCountDirect() - 1; i >= 0; --i) {
    auto* server = DYNAMIC_DOWNCAST(CZIBQJPSTServer, GetSubBlockAt(i));
    if (server == nullptr) continue;
    const CString name = server->GetDisplayNameItem().GetCString();
    bool repeated = false;
    for (INT j = 0; j < i && !repeated; ++j) {
      auto* before = DYNAMIC_DOWNCAST(CZIBQJPSTServer, GetSubBlockAt(j));
      repeated = before != nullptr && before->GetDisplayNameItem().GetCString() == name;
    }
    if (name.IsEmpty() || repeated) RemoveSubBlock(server);
  }
}

BOOL CZIBQJPSTServers::SaveConfig(BOOL cache) {
  if (!cache) {
    BOOL changed = FALSE;
    if (!ConfigReadSubBlockFiles(FALSE, &changed)) return ErrorPropagate();
  }
  RemoveUnnamedAndRepeated();
  return CVOKInfoBlock::SaveConfig(cache);
}

IMPLEMENT_DYNCREATE(CZIBQJADObjectActive, CZIBVOKADObject)

CZIBQJADObjectActive::CZIBQJADObjectActive(DWORD classId) : CZIBVOKADObject(classId) {}

IMPLEMENT_DYNCREATE(CZIBQJADObjectsActive, CVOKInfoBlock)

CZIBQJADObjectsActive::CZIBQJADObjectsActive(DWORD classId) : CVOKInfoBlock(classId) {
  SetSubBlockClass(RUNTIME_CLASS(CZIBQJADObjectActive), 0);
}

IMPLEMENT_DYNCREATE(CZIBQJPublicFolderActive, CZIBVOKMapiPublicFolder)

CZIBQJPublicFolderActive::CZIBQJPublicFolderActive(DWORD classId) : CZIBVOKMapiPublicFolder(classId) {}

IMPLEMENT_DYNCREATE(CZIBQJPublicFoldersActive, CVOKInfoBlock)

CZIBQJPublicFoldersActive::CZIBQJPublicFoldersActive(DWORD classId) : CVOKInfoBlock(classId) {
  SetSubBlockClass(RUNTIME_CLASS(CZIBQJPublicFolderActive), 0);
}
