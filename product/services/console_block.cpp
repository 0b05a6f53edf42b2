// The block the product's console shows at its root (the suite's servers, its
// services, the single-share servers, the analyser and the routing groups, each
// an unnamed member) and the console's start-up helpers: recording the
// console's program folder under kVOKConsoleAppPathsKey in the machine's
// registry ("Path"), and adding an Exchange server by DN and name. A helper
// that cannot write says so by its result.
#include "product/services/console_block.h"

#include "directory/exchange/exchange_blocks.h"
#include "infoblock/block/infoblock_config.h"
#include "platform/winreg/winreg.h"
#include "product/analyser/analyser.h"
#include "product/services/server_blocks.h"
#include "product/services/service_kinds.h"
#include "product/singleshare/single_share_servers.h"
#include "system/shares/share_blocks.h"

IMPLEMENT_DYNCREATE(CZIBQJMMCConsole, CVOKInfoBlock)

CZIBQJMMCConsole::CZIBQJMMCConsole(DWORD classId)
    : CVOKInfoBlock(classId),
      m_pstServers(std::make_unique<CZIBQJPSTServers>()),
      m_exchangeServers(std::make_unique<CZIBQJExchangeServers>()),
      m_servicesMaster(std::make_unique<CZIBQJServicesMaster>()),
      m_singleShareServers(std::make_unique<CZIBQJSingleShareServers>()),
      m_analyzer(std::make_unique<CZPQJAnalyzer>()),
      m_routingGroups(std::make_unique<CZIBVOKExchangeRoutingGroups>()) {
  AddSubBlock(m_pstServers.get(), 0);
  AddSubBlock(m_exchangeServers.get(), 0);
  AddSubBlock(m_servicesMaster.get(), 0);
  AddSubBlock(m_singleShareServers.get(), 0);
  AddSubBlock(m_analyzer.get(), 0);
  AddSubBlock(m_routingGroups.get(), 0);
  // The analyser is no part of what the walks over related blocks visit.
  AddExcludedSubBlock(m_analyzer.get());
}

CZIBQJMMCConsole::~CZIBQJMMCConsole() {
  // The members are let go of before they are destroyed.
  RemoveSubBlock(m_routingGroups.get());
  RemoveSubBlock(m_analyzer.get());
  RemoveSubBlock(m_singleShareServers.get());
  RemoveSubBlock(m_servicesMaster.get());
  RemoveSubBlock(m_exchangeServers.get());
  RemoveSubBlock(m_pstServers.get());
}

BOOL VOKConsoleRegisterFolder(const CString& folder) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kVOKConsoleAppPathsKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                      nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return FALSE;
  }
  const std::u16string path(folder.view());
  const LSTATUS written = RegSetValueExW(key, u"Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                                         static_cast<DWORD>((path.size() + 1) * sizeof(char16_t)));
  RegCloseKey(key);
  return written == ERROR_SUCCESS ? TRUE : FALSE;
}

BOOL VOKNameExchangeServer(CZIBQJExchangeServer& server, const CString& dn, const CString& name,
                           const CString& shareName) {
  server.SetDN(dn);
  server.GetDisplayNameItem() = CVOKString(name);
  for (INT i = 0; i < server.GetSubBlockCount(); ++i) {
    if (auto* share = DYNAMIC_DOWNCAST(CZIBVOKShare, server.GetSubBlockAt(i))) {
      share->GetShareName() = CVOKStringResource(CVOKString(shareName));
      return TRUE;
    }
  }
  return FALSE;
}

CZIBQJExchangeServer* VOKConsoleAddExchangeServer(CZIBQJMMCConsole& console, const CString& dn, const CString& name,
                                                  const CString& shareName) {
  CZIBQJExchangeServers& servers = console.GetExchangeServers();
  auto* server = DYNAMIC_DOWNCAST(CZIBQJExchangeServer,
                                  servers.CreateSubBlock(RUNTIME_CLASS(CZIBQJExchangeServer), 0, CString(), -1));
  if (server == nullptr) {
    servers.ErrorFail();
    return nullptr;
  }
  if (!VOKNameExchangeServer(*server, dn, name, shareName)) {
    servers.ErrorFail();
  } else if (!VOKConfigIDAssign(*server) || !server->SaveConfig(FALSE)) {
    servers.ErrorFailFrom(server);
  } else {
    return server;
  }
  servers.RemoveSubBlock(server);
  return nullptr;
}
