// The block the product's console shows at its root: the servers of the
// suite, its services, the single-share servers, the analyser and the
// organisation's routing groups, each an unnamed member.
#pragma once

#include <memory>

#include "infoblock/block/infoblock.h"

class CZIBQJPSTServers;
class CZIBQJExchangeServer;
class CZIBQJExchangeServers;
class CZIBQJServicesMaster;
class CZIBQJSingleShareServers;
class CZPQJAnalyzer;
class CZIBVOKExchangeRoutingGroups;

class CZIBQJMMCConsole : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBQJMMCConsole)

 public:
  static constexpr DWORD kClassID = 22000016;
  explicit CZIBQJMMCConsole(DWORD classId = kClassID);
  ~CZIBQJMMCConsole() override;

  CZIBQJPSTServers& GetPSTServers() { return *m_pstServers; }
  CZIBQJExchangeServers& GetExchangeServers() { return *m_exchangeServers; }
  CZIBQJServicesMaster& GetServicesMaster() { return *m_servicesMaster; }
  CZIBQJSingleShareServers& GetSingleShareServers() { return *m_singleShareServers; }
  CZPQJAnalyzer& GetAnalyzer() { return *m_analyzer; }
  CZIBVOKExchangeRoutingGroups& GetRoutingGroups() { return *m_routingGroups; }

 private:
  // Owned here, attached to the block as sub-blocks in this order.
  std::unique_ptr<CZIBQJPSTServers> m_pstServers;
  std::unique_ptr<CZIBQJExchangeServers> m_exchangeServers;
  std::unique_ptr<CZIBQJServicesMaster> m_servicesMaster;
  std::unique_ptr<CZIBQJSingleShareServers> m_singleShareServers;
  std::unique_ptr<CZPQJAnalyzer> m_analyzer;
  std::unique_ptr<CZIBVOKExchangeRoutingGroups> m_routingGroups;
};

// The machine's registration of the console program: its "Path" names the
// folder of the product's resource texts and settings the console uses.
constexpr const char16_t* kVOKConsoleAppPathsKey =
    u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\QKConsole.exe";

// Registers the console program on this machine with the product's folder
// (a Windows path with its trailing backslash).
BOOL VOKConsoleRegisterFolder(const CString& folder);

// Names the Exchange server: its directory DN, its display name and the
// name of its share.
BOOL VOKNameExchangeServer(CZIBQJExchangeServer& server, const CString& dn, const CString& name,
                           const CString& shareName);

// Adds the Exchange server to the console's servers as the console's
// add-server wizard leaves it: named, with its share, in a file of its own
// under a number of its own in the settings folder. The server, or null
// with the errors on the console's list of Exchange servers.
CZIBQJExchangeServer* VOKConsoleAddExchangeServer(CZIBQJMMCConsole& console, const CString& dn, const CString& name,
                                                  const CString& shareName);
