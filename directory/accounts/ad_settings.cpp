// The settings blocks a server keeps for directory work: the global directory
// options (how mailboxes are enumerated, by search or by the stores' tables)
// and the server permissions processing settings, and the finder of a block's
// global options: the options block of the server above it, none when there is
// no such server or it holds none.
#include "directory/accounts/ad_settings.h"
#include "infoblock/storage/config_road.h"

namespace {

CZIBVOKADServer* AdSetServerAbove(CVOKInfoBlock* block) {
  for (CVOKInfoBlock* up = block != nullptr ? block->GetParent() : nullptr; up != nullptr; up = up->GetParent()) {
    if (auto* server = DYNAMIC_DOWNCAST(CZIBVOKADServer, up)) return server;
  }
  return nullptr;
}

CVOKInfoBlock* AdSetOptionsOf(CZIBVOKADServer& server) {
  for (INT i = 0; i < server.GetSubBlockCount(); ++i) {
    CVOKInfoBlock* child = server.GetSubBlockAt(i);
    if (child != nullptr && child->IsKindOf(RUNTIME_CLASS(CZIBVOKADOptionsGlobal))) return child;
  }
  return nullptr;
}

}  // namespace

IMPLEMENT_DYNCREATE(CZIBVOKADOptionsGlobal, CVOKInfoBlock)

CZIBVOKADOptionsGlobal::CZIBVOKADOptionsGlobal(DWORD classId) : CVOKInfoBlock(classId) {
  AddDataItem(&m_mailboxEnumType, CVOKString(u"MailboxEnumType"), kItemSaved);
  SetConfigID(1);
}

IMPLEMENT_DYNCREATE(CZIBVOKADServerPermissionsProcessing, CVOKInfoBlock)

CZIBVOKADServerPermissionsProcessing::CZIBVOKADServerPermissionsProcessing(DWORD classId) : CVOKInfoBlock(classId) {
  AddDataItem(&m_type, CVOKString(u"Type"), kItemSaved);
  // The group chosen is kept with the settings: settings read back without
  // it would name no group to give access to.
  m_group = DYNAMIC_DOWNCAST(CZIBVOKADGroup,
                             CreateSubBlock(RUNTIME_CLASS(CZIBVOKADGroup), kItemSaved, CString(u"ADGroup"), -1));
  SetConfigID(1);
}

CZIBVOKADServerPermissionsProcessing::~CZIBVOKADServerPermissionsProcessing() = default;

BOOL CZIBVOKADServerPermissionsProcessing::GetConfigFolderPath(CVOKString& out) {
  out.Clear();
  CZIBVOKADServer* server = AdSetServerAbove(this);
  if (server == nullptr) return ErrorFail();
  if (!server->ReadNamedValue(u"FolderPathSettings", &out)) return ErrorFailFrom(server);
  if (out.GetLength() == 0) return ErrorFail();
  return TRUE;
}

CZIBVOKADOptionsGlobal* GetADOptionsGlobal(CVOKInfoBlock* block) {
  if (block == nullptr) return nullptr;
  CZIBVOKADServer* server = AdSetServerAbove(block);
  if (server == nullptr) {
    block->ErrorFail();
    return nullptr;
  }
  // A server further up that holds the options is preferred to a nearer
  // one without them.
  for (CZIBVOKADServer* up = server; up != nullptr; up = AdSetServerAbove(up)) {
    if (AdSetOptionsOf(*up) != nullptr) {
      server = up;
      break;
    }
  }
  CVOKInfoBlock* found = AdSetOptionsOf(*server);
  if (found == nullptr) found = server->CreateSubBlock(RUNTIME_CLASS(CZIBVOKADOptionsGlobal), 0, CString(), -1);
  auto* options = DYNAMIC_DOWNCAST(CZIBVOKADOptionsGlobal, found);
  if (options == nullptr) {
    block->ErrorFail();
    return nullptr;
  }
  if (!VOKConfigReadIfNeeded(*options, CString(), FALSE)) {
    block->ErrorFailFrom(options);
    return nullptr;
  }
  return options;
}
