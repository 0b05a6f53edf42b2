#include "product/services/console_block.h"

#include "directory/exchange/exchange_blocks.h"
#include "product/analyser/analyser.h"
#include "product/services/server_blocks.h"
#include "product/services/service_kinds.h"
#include "product/singleshare/single_share_servers.h"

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
