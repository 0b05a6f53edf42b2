// The console's single-share nodes: one per routing group, one per single-
// share server of the group, and under each server its service.
//
// This file defines what single_share_nodes.h declares.
#include "windows/console/single_share_nodes.h"

#include "directory/exchange/exchange_blocks.h"
#include "product/singleshare/single_share_servers.h"
#include "windows/console/mmc_node.h"

IMPLEMENT_DYNCREATE(CZWMMCQJSingleShareRoutingGroup, CVOKWindowMMCNode)
IMPLEMENT_DYNCREATE(CZWMMCQJSingleShareServer, CVOKWindowMMCNode)
IMPLEMENT_DYNCREATE(CZWMMCQJServiceSingleShare, CZWMMCVOKService)

// --- A routing group -----------------------------------------------------------------------------

CZWMMCQJSingleShareRoutingGroup::CZWMMCQJSingleShareRoutingGroup()
    : CVOKWindowMMCNode(kClassID, RUNTIME_CLASS(CZIBVOKExchangeRoutingGroup), nullptr, kCaptionDisplayName) {
  AddChildNodeClass(CZWMMCQJSingleShareServer::kClassID, TRUE, CVOKLookup());
  GetMainMenu().AddItem(kAddServerText, CVOKMMCNode::kMenuNew, CVOKLookup(RUNTIME_CLASS(CZIBQJSingleShareServers)),
                        nullptr);
}

BOOL CZWMMCQJSingleShareRoutingGroup::UpdateConsole(CVOKMMCNode* node) {
  auto* group = node != nullptr ? DYNAMIC_DOWNCAST(CZIBVOKExchangeRoutingGroup, node->GetInfoBlock()) : nullptr;
  if (group == nullptr) return ErrorFail();
  CVOKInfoBlock* servers = group->GetOrCreateSubBlockOfClass(RUNTIME_CLASS(CZIBQJSingleShareServers), TRUE);
  if (servers == nullptr || !servers->IsKindOf(RUNTIME_CLASS(CZIBQJSingleShareServers))) return ErrorFail();
  // The servers are the files of the routing group's folder: read before
  // the list is saved, so that it holds them. A list that keeps no file of
  // its own (each server keeps its own) has nothing more to save: saving it
  // could only fail.
  if (!servers->HasSubBlocksOfDeclaredClass(TRUE) && !servers->ConfigReadSubBlockFiles(FALSE, nullptr)) {
    return ErrorFailFrom(servers);
  }
  if (servers->GetConfigID() != 0 && !servers->SaveConfig(FALSE)) return ErrorFailFrom(servers);
  return TRUE;
}

// --- A single-share server -----------------------------------------------------------------------

CZWMMCQJSingleShareServer::CZWMMCQJSingleShareServer()
    : CVOKWindowMMCNode(kClassID, RUNTIME_CLASS(CZIBQJSingleShareServer), nullptr, kCaptionDisplayName),
      m_sync(std::make_unique<CZAVOKFileFoldersSyncConsoleWithServer>()) {
  AddChildNodeClass(CZWMMCQJServiceSingleShare::kClassID, FALSE, CVOKLookup());
  GetMainMenu().AddItem(kPropertiesText, CVOKMMCNode::kMenuEdit, CVOKLookup(), new mDWORD(kServerWindow));
  GetMainMenu().AddItem(kUsageReportText, CVOKMMCNode::kMenuRunAction, CVOKLookup(), new mDWORD(kUsageReportAction));
  GetMainMenu().AddItem(kDeleteText, CVOKMMCNode::kMenuDelete, CVOKLookup(), nullptr);
}

CZWMMCQJSingleShareServer::~CZWMMCQJSingleShareServer() {
  // A sync still running is stopped and waited for before it goes.
  m_sync->StopAndWait(TRUE, nullptr);
}

BOOL CZWMMCQJSingleShareServer::UpdateConsole(CVOKMMCNode* node) {
  auto* server = node != nullptr ? DYNAMIC_DOWNCAST(CZIBQJSingleShareServer, node->GetInfoBlock()) : nullptr;
  if (server == nullptr) return ErrorFail();
  m_sync->Run(server, TRUE);
  return TRUE;
}

// --- The single-share service --------------------------------------------------------------------

CZWMMCQJServiceSingleShare::CZWMMCQJServiceSingleShare()
    : CZWMMCVOKService(kClassID, RUNTIME_CLASS(CZIBQJServiceSingleShare), CZWMMCVOKService::kInstallWindow,
                       kCaptionTextID) {}
