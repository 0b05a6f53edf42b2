// The block the product's console shows at its root: the servers of the
// suite, its services, the single-share servers, the analyser and the
// organisation's routing groups, each an unnamed member.
#pragma once

#include <memory>

#include "infoblock/block/infoblock.h"

class CZIBQJPSTServers;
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
