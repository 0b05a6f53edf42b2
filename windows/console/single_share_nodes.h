// The console's single-share nodes: one per routing group, one per
// single-share server of the group, and under each server its service.
#pragma once

#include <memory>

#include "windows/console/console_sync.h"
#include "windows/console/mmc_node_window.h"
#include "windows/console/service_nodes.h"

class CZWMMCQJSingleShareRoutingGroup : public CVOKWindowMMCNode {
  DECLARE_DYNCREATE(CZWMMCQJSingleShareRoutingGroup)

 public:
  static constexpr DWORD kClassID = 27000151;
  static constexpr DWORD kAddServerText = 25000517;

  CZWMMCQJSingleShareRoutingGroup();

  // Every routing group shown keeps a stored list of its single-share
  // servers: the list is made when missing and saved.
  BOOL UpdateConsole(CVOKMMCNode* node) override;
};

class CZWMMCQJSingleShareServer : public CVOKWindowMMCNode {
  DECLARE_DYNCREATE(CZWMMCQJSingleShareServer)

 public:
  static constexpr DWORD kClassID = 27000149;
  static constexpr DWORD kPropertiesText = 25000522;
  static constexpr DWORD kUsageReportText = 25000523;
  static constexpr DWORD kDeleteText = 25000524;
  static constexpr DWORD kServerWindow = 27000187;
  static constexpr DWORD kUsageReportAction = 21000022;

  CZWMMCQJSingleShareServer();
  ~CZWMMCQJSingleShareServer() override;

  CZAVOKFileFoldersSyncConsoleWithServer* GetSyncAction() const { return m_sync.get(); }

  // Brings the console's copy of the server's files in step, on a thread of
  // its own; the console does not wait.
  BOOL UpdateConsole(CVOKMMCNode* node) override;

 private:
  std::unique_ptr<CZAVOKFileFoldersSyncConsoleWithServer> m_sync;
};

class CZWMMCQJServiceSingleShare : public CZWMMCVOKService {
  DECLARE_DYNCREATE(CZWMMCQJServiceSingleShare)

 public:
  static constexpr DWORD kClassID = 23000158;
  static constexpr DWORD kCaptionTextID = 25000518;

  CZWMMCQJServiceSingleShare();
};
