// Where single-share storage lives: the single-share servers of an Exchange
// routing group, the single-share service installed on each, the location of
// the single share on the server, and the list of such servers an attachment
// move chooses from. A server copies its routing group from the one above it
// before it saves, and its file lies in a folder named by the routing group's
// class ID and objectGUID, so the servers of two routing groups never share a
// file. Finding the servers of an Exchange server fails with an error when the
// routing group cannot be found, never with an empty list.
#include "product/singleshare/single_share_servers.h"

#include <string>

#include "core/seams.h"
#include "directory/exchange/exchange_discovery.h"
#include "infoblock/rules/block_rules.h"
#include "infoblock/rules/input.h"
#include "mapiactions/messages/attachment_command_line.h"
#include "product/singleshare/single_share_thread.h"
#include "product/singleshare/single_share_usage.h"
#include "service/install/install_settings.h"
#include "system/shares/share_blocks.h"

// --- The location ----------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBQJSingleShareLocation, CZIBVOKFileOptionsLocation)

CZIBQJSingleShareLocation::CZIBQJSingleShareLocation(DWORD classId) : CZIBVOKFileOptionsLocation(classId) {
  SetConfigID(1);
  GetSubfolderType().SetValue(kSubfolderNone);
  GetNetworkFolder().SetUNCOnly(TRUE);
  CreateSubBlock(RUNTIME_CLASS(CZAVOKMapiAttachmentRunCommandLine), 1, CString(), -1);
}

// --- The server ------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBQJSingleShareServer, CZIBVOKADServer)

CZIBQJSingleShareServer::CZIBQJSingleShareServer(DWORD classId) : CZIBVOKADServer(classId) {
  m_service = static_cast<CZIBQJServiceSingleShare*>(
      CreateSubBlock(RUNTIME_CLASS(CZIBQJServiceSingleShare), kItemNotSaved, CString(), -1));
  m_location = static_cast<CZIBQJSingleShareLocation*>(
      CreateSubBlock(RUNTIME_CLASS(CZIBQJSingleShareLocation), kItemNotSaved, CString(), -1));
  m_usageData = static_cast<CZIBQJSingleShareUsageData*>(
      CreateSubBlock(RUNTIME_CLASS(CZIBQJSingleShareUsageData), kItemNotSaved, CString(), -1));
  m_routingGroup = static_cast<CZIBVOKExchangeRoutingGroup*>(
      CreateSubBlock(RUNTIME_CLASS(CZIBVOKExchangeRoutingGroup), kItemSaved, CString(), -1));
  m_share = static_cast<CZIBVOKShare*>(CreateSubBlock(RUNTIME_CLASS(CZIBVOKShare), kItemSaved, CString(), -1));
  SetConfigID(1);
  SetImageIndex(36, 36);
  SetUniqueKeyDataItem(&GetDisplayNameItem(), kItemNotSaved);
  CVOKArrayString names;
  names.Add(u"DisplayName");
  AddDataItemCopy(&names, CVOKString(u"ConfigFilenameAddDataItems"), kItemNotSaved);
}

DWORD CZIBQJSingleShareServer::GetTextResourceID(DWORD textKind) const {
  return textKind == 5 ? kTextDeleteConfirm : CZIBVOKADServer::GetTextResourceID(textKind);
}

BOOL CZIBQJSingleShareServer::CompleteRoutingGroup() {
  if (m_routingGroup == nullptr) return ErrorFail();
  if (!m_routingGroup->GetObjectGUID().IsEmpty()) return TRUE;
  auto* above =
      DYNAMIC_DOWNCAST(CZIBVOKExchangeRoutingGroup, FindAncestorOfClass(RUNTIME_CLASS(CZIBVOKExchangeRoutingGroup)));
  if (above == nullptr) return ErrorFail();
  if (!m_routingGroup->CopyFrom(above, FALSE, FALSE)) return ErrorFailFrom(m_routingGroup);
  if (m_routingGroup->GetObjectGUID().IsEmpty()) return ErrorFailFrom(m_routingGroup);
  return TRUE;
}

BOOL CZIBQJSingleShareServer::SaveConfig(BOOL cache) {
  if (!CompleteRoutingGroup()) return ErrorPropagate();
  return CZIBVOKADServer::SaveConfig(cache);
}

BOOL CZIBQJSingleShareServer::GetConfigFolderPath(CVOKString& out) {
  out.Clear();
  if (!CompleteRoutingGroup()) return ErrorPropagate();
  // The folder of the routing group: its class ID followed by its objectGUID
  // in braces, below the routing group's own configuration folder (else the
  // application's settings folder), so that the servers of two routing
  // groups never share a file.
  CString base;
  CVOKString own;
  if (m_routingGroup->GetConfigFolderPath(own) && !own.IsEmpty()) {
    base = own.GetCString();
  } else {
    m_routingGroup->ClearErrors();
    IVOKApplication* app = GetApplication();
    if (app == nullptr || !app->GetFolderPath(CString(u"FolderPathSettings"), base)) return ErrorFail();
  }
  if (base.IsEmpty()) return ErrorFail();
  CVOKString guid;
  if (!m_routingGroup->GetObjectGUID().GetText(guid) || guid.IsEmpty()) return ErrorFail();
  PathAddTrailingBackslash(base);
  out = CVOKString(base + CString::FromUtf8(std::to_string(CZIBVOKExchangeRoutingGroup::kClassID)) + guid.GetCString() +
                   CString(u"\\"));
  return TRUE;
}

// --- The list --------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBQJSingleShareServers, CVOKInfoBlock)

CZIBQJSingleShareServers::CZIBQJSingleShareServers(DWORD classId) : CVOKInfoBlock(classId) {
  SetSubBlockClass(RUNTIME_CLASS(CZIBQJSingleShareServer), 1);
  SetImageIndex(35, 35);
}

// --- The service -----------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBQJServiceSingleShare, CZIBQJService)

CZIBQJServiceSingleShare::CZIBQJServiceSingleShare(DWORD classId)
    : CZIBQJService(classId, RUNTIME_CLASS(CZPQJSingleShareCommunicationsProcessor)) {
  // One service per server: its configuration file beside the server's.
  // It keeps the folder it is installed in, where the movers of every
  // server find it.
  SetConfigID(1);
  SetDataItemSaved(CString(u"ServiceFolderInstalledFullPath"), TRUE);
  // It stores the attachments of every scheduler registered with its master.
  SetObeysServicesOfMaster(TRUE);
  ApplySettings(
      {u"QKSingleShare.exe", CZIBQJSingleShareServer::kClassID, FALSE, FALSE, 25000494, 25000495, 25000496, 25000497});
}

BOOL CZIBQJServiceSingleShare::GetProcessedObjectText(CVOKString& out) {
  out = CVOKString(CString::FromUtf8(std::to_string(CZIBQJServiceAdminMaster::kClassID)));
  return TRUE;
}

BOOL CZIBQJServiceSingleShare::GetProcessedObjectGUIDText(CVOKString& out) {
  out.Clear();
  CVOKObject* processed = nullptr;
  if (!GetNamedObject(CString(u"InfoBlockProcessed"), processed)) return ErrorPropagate();
  auto* server = DYNAMIC_DOWNCAST(CZIBQJSingleShareServer, processed);
  if (server == nullptr || server->GetRoutingGroup() == nullptr) return ErrorFail();
  if (!server->GetRoutingGroup()->GetObjectGUID().GetText(out)) return ErrorFail();
  return out.IsEmpty() ? ErrorFail() : TRUE;
}

BOOL CZIBQJServiceSingleShare::GetProcessedObject(CVOKInfoBlock*& out) {
  out = nullptr;
  auto* server = DYNAMIC_DOWNCAST(CZIBQJSingleShareServer, FindAncestorOfClass(RUNTIME_CLASS(CZIBQJSingleShareServer)));
  if (server == nullptr || server->GetRoutingGroup() == nullptr) return ErrorFail();
  out = server->GetRoutingGroup();
  return TRUE;
}

// --- The servers of an Exchange server ---------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAQJExchangeServerSingleSharesGet, CVOKAction)

CZAQJExchangeServerSingleSharesGet::CZAQJExchangeServerSingleSharesGet(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKExchangeServer),
                                                  RUNTIME_CLASS(CZIBQJSingleShareServers));
}

BOOL CZAQJExchangeServerSingleSharesGet::Execute(CVOKObject* object) {
  CZIBVOKExchangeServer* server = nullptr;
  CZIBQJSingleShareServers* list = nullptr;
  if (!VOKGetSourceAndDestinationAs(*this, object, server, list)) return ErrorPropagate();
  if (list->FindSubBlockOfClass(list->GetSubBlockClass(), FALSE, TRUE) != nullptr) return TRUE;
  CZIBVOKExchangeRoutingGroup* group = VOKSingleShareRoutingGroupOf(*this, server, nullptr);
  if (group == nullptr) return ErrorPropagate();
  if (group->GetObjectGUID().IsEmpty() && group->GetDN().GetLength() == 0) return ErrorFail();
  // The servers are the files kept in the routing group's folder: read
  // below the group, which names that folder.
  CVOKInfoBlock* parent = list->GetParent();
  list->SetParentLink(group);
  const BOOL read = list->ConfigReadSubBlockFiles(FALSE, nullptr);
  list->SetParentLink(parent);
  return read ? TRUE : ErrorFailFrom(list);
}

CZIBVOKExchangeRoutingGroup* VOKSingleShareRoutingGroupOf(CVOKInfoBlock& errors, CVOKInfoBlock* exchange,
                                                          CZIBVOKExchangeRoutingGroup* spare) {
  if (exchange == nullptr) {
    errors.ErrorFail();
    return nullptr;
  }
  auto* group =
      DYNAMIC_DOWNCAST(CZIBVOKExchangeRoutingGroup,
                       exchange->FindSubBlockOfClass(RUNTIME_CLASS(CZIBVOKExchangeRoutingGroup), FALSE, TRUE));
  if (group == nullptr && spare != nullptr) {
    spare->SetParentLink(exchange);
    group = spare;
  } else if (group == nullptr) {
    group = DYNAMIC_DOWNCAST(CZIBVOKExchangeRoutingGroup,
                             exchange->CreateSubBlock(RUNTIME_CLASS(CZIBVOKExchangeRoutingGroup), 0, CString(), -1));
  }
  if (group == nullptr) {
    errors.ErrorFail();
    return nullptr;
  }
  if (!VOKRunTempAction(errors, CVOKPtrRuntimeClass(RUNTIME_CLASS(CZAVOKExchangeServerRoutingGroupGet)), exchange,
                        group, nullptr)) {
    return nullptr;
  }
  return group;
}
