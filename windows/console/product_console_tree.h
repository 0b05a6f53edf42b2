// The product's console tree: the root with its commands, the servers of
// the suite and what lies below them, the services, and the tools and
// about window reached by class ID only.
#pragma once

#include "dialog/wizard/standard_steps.h"
#include "windows/console/exchange_nodes.h"
#include "windows/console/mmc_node_window.h"
#include "windows/console/service_nodes.h"
#include "windows/window_class.h"

class CZAVOKFileFoldersSyncConsoleWithServer;

// The root: the single-share servers, the services, the archive-file
// servers and the Exchange servers; its result pane is the console's page.
class CZWMMCQJConsole : public CVOKWindowMMCNode {
  DECLARE_DYNCREATE(CZWMMCQJConsole)

 public:
  static constexpr DWORD kClassID = 27000020;
  static constexpr DWORD kCaptionTextID = 15000405;
  static constexpr DWORD kAnalyserText = 25000058;
  static constexpr DWORD kIntroductionText = 25000285;
  static constexpr DWORD kSettingsText = 15001798;
  static constexpr DWORD kAboutText = 15000615;
  CZWMMCQJConsole();
};

// --- Servers ------------------------------------------------------------------------------------

// A server node: expanding it checks the server's share and brings the
// console's folders in step with the server's on a thread of its own.
class CZWMMCQJServerBase : public CVOKWindowMMCNode {
  DECLARE_DYNAMIC(CZWMMCQJServerBase)

 public:
  CZWMMCQJServerBase(DWORD classId, const CRuntimeClass* nodeClass);
  ~CZWMMCQJServerBase() override;

  CZAVOKFileFoldersSyncConsoleWithServer* GetSyncAction() const { return m_sync.get(); }

 protected:
  // Checks the share when it is named (a server that needs its share opens
  // the share window at once when it is not), then starts the sync.
  BOOL ExpandServer(CVOKMMCNode* node, const CRuntimeClass* serverClass, BOOL needsShare);
  // Opens the share in its window and saves the server.
  BOOL EditShareAndSave(CVOKInfoBlock* server, CVOKInfoBlock* share);

 private:
  std::unique_ptr<CZAVOKFileFoldersSyncConsoleWithServer> m_sync;
};

class CZWMMCQJExchangeServer : public CZWMMCQJServerBase {
  DECLARE_DYNCREATE(CZWMMCQJExchangeServer)

 public:
  static constexpr DWORD kClassID = 27000035;
  CZWMMCQJExchangeServer();
  BOOL UpdateConsole(CVOKMMCNode* node) override;
};

class CZWMMCQJPSTServer : public CZWMMCQJServerBase {
  DECLARE_DYNCREATE(CZWMMCQJPSTServer)

 public:
  static constexpr DWORD kClassID = 27000108;
  CZWMMCQJPSTServer();
  ~CZWMMCQJPSTServer() override;
  BOOL UpdateConsole(CVOKMMCNode* node) override;
};

class CZWMMCQJExchangeServers : public CVOKWindowMMCNode {
  DECLARE_DYNCREATE(CZWMMCQJExchangeServers)

 public:
  static constexpr DWORD kClassID = 27000041;
  static constexpr DWORD kAddText = 25000129;
  CZWMMCQJExchangeServers();
  // An empty list shown after the administrator has selected something in
  // the console opens the add-server wizard.
  void OnFirstShow(CVOKMMCNode* node) override;
  // The servers are the files of the settings folder: read while the list
  // holds none.
  BOOL UpdateConsole(CVOKMMCNode* node) override;
};

class CZWMMCQJPSTServers : public CVOKWindowMMCNode {
  DECLARE_DYNCREATE(CZWMMCQJPSTServers)

 public:
  static constexpr DWORD kClassID = 27000040;
  static constexpr DWORD kAddText = 25000291;
  static constexpr const char16_t* kFirstTimeValue = u"FirstTimePSTServers";
  CZWMMCQJPSTServers();
  // The first time an empty list is shown, the add-server wizard opens.
  void OnFirstShow(CVOKMMCNode* node) override;
  // The servers are the files of the settings folder: read while the list
  // holds none.
  BOOL UpdateConsole(CVOKMMCNode* node) override;
};

class CZWMMCQJMailboxes : public CVOKWindowMMCNode {
  DECLARE_DYNCREATE(CZWMMCQJMailboxes)

 public:
  static constexpr DWORD kClassID = 27000044;
  CZWMMCQJMailboxes();
};

class CZWMMCQJPublicFolders : public CVOKWindowMMCNode {
  DECLARE_DYNCREATE(CZWMMCQJPublicFolders)

 public:
  static constexpr DWORD kClassID = 27000045;
  CZWMMCQJPublicFolders();
};

class CZWMMCQJPublicFoldersOnThisServer : public CVOKWindowMMCNode {
  DECLARE_DYNCREATE(CZWMMCQJPublicFoldersOnThisServer)

 public:
  static constexpr DWORD kClassID = 27000070;
  CZWMMCQJPublicFoldersOnThisServer();
};

class CZWMMCQJPSTFilesActive : public CVOKWindowMMCNode {
  DECLARE_DYNCREATE(CZWMMCQJPSTFilesActive)

 public:
  static constexpr DWORD kClassID = 27000074;
  CZWMMCQJPSTFilesActive();
};

class CZWMMCQJPSTFileActive : public CVOKWindowMMCNode {
  DECLARE_DYNCREATE(CZWMMCQJPSTFileActive)

 public:
  static constexpr DWORD kClassID = 27000075;
  CZWMMCQJPSTFileActive();
};

// --- The Exchange organisation ------------------------------------------------------------------

class CZWMMCQJExchangeStorageGroups : public CZWMMCVOKExchangeStorageGroups {
  DECLARE_DYNCREATE(CZWMMCQJExchangeStorageGroups)

 public:
  static constexpr DWORD kClassID = 27000104;
  CZWMMCQJExchangeStorageGroups();
};

class CZWMMCQJExchangeStorageGroup : public CZWMMCVOKExchangeStorageGroup {
  DECLARE_DYNCREATE(CZWMMCQJExchangeStorageGroup)

 public:
  static constexpr DWORD kClassID = 27000090;
  CZWMMCQJExchangeStorageGroup();
};

class CZWMMCQJExchangeMailboxStore : public CZWMMCVOKExchangeMailboxStore {
  DECLARE_DYNCREATE(CZWMMCQJExchangeMailboxStore)

 public:
  static constexpr DWORD kClassID = 27000091;
  CZWMMCQJExchangeMailboxStore();
};

class CZWMMCQJExchangeMailbox : public CZWMMCVOKExchangeMailbox {
  DECLARE_DYNCREATE(CZWMMCQJExchangeMailbox)

 public:
  static constexpr DWORD kClassID = 27000092;
  CZWMMCQJExchangeMailbox();
};

// --- Services -----------------------------------------------------------------------------------

class CZWMMCQJServiceScheduler : public CZWMMCVOKService {
  DECLARE_DYNCREATE(CZWMMCQJServiceScheduler)

 public:
  static constexpr DWORD kClassID = 27000056;
  CZWMMCQJServiceScheduler();
};

class CZWMMCQJServiceRealTime : public CZWMMCVOKService {
  DECLARE_DYNCREATE(CZWMMCQJServiceRealTime)

 public:
  static constexpr DWORD kClassID = 27000072;
  // The real-time service's block, found by its class ID.
  static constexpr DWORD kServiceClassID = 23000031;
  CZWMMCQJServiceRealTime();
};

class CZWMMCQJServiceAdminMaster : public CZWMMCVOKService {
  DECLARE_DYNCREATE(CZWMMCQJServiceAdminMaster)

 public:
  static constexpr DWORD kClassID = 27000145;
  CZWMMCQJServiceAdminMaster();
};

class CZWMMCQJServiceEnterprise : public CZWMMCVOKService {
  DECLARE_DYNCREATE(CZWMMCQJServiceEnterprise)

 public:
  static constexpr DWORD kClassID = 27000144;
  CZWMMCQJServiceEnterprise();
};

class CZWMMCQJServicesMaster : public CVOKWindowMMCNode {
  DECLARE_DYNCREATE(CZWMMCQJServicesMaster)

 public:
  static constexpr DWORD kClassID = 27000143;
  CZWMMCQJServicesMaster();
};

// The administration masters: one per administrative group of the
// organisation, fetched from the directory while the list is empty.
class CZWMMCQJServicesAdminMasters : public CVOKWindowMMCNode {
  DECLARE_DYNCREATE(CZWMMCQJServicesAdminMasters)

 public:
  static constexpr DWORD kClassID = 27000146;
  CZWMMCQJServicesAdminMasters();
  BOOL UpdateConsole(CVOKMMCNode* node) override;
};

// The single-share servers, one list per routing group of the
// organisation, fetched from the directory while there is none.
class CZWMMCQJSingleShareServers : public CVOKWindowMMCNode {
  DECLARE_DYNCREATE(CZWMMCQJSingleShareServers)

 public:
  static constexpr DWORD kClassID = 27000148;
  CZWMMCQJSingleShareServers();
  BOOL UpdateConsole(CVOKMMCNode* node) override;
};

class CZWMMCQJServiceStatusScheduler : public CZWMMCVOKServiceStatus {
  DECLARE_DYNCREATE(CZWMMCQJServiceStatusScheduler)

 public:
  CZWMMCQJServiceStatusScheduler() : CZWMMCVOKServiceStatus(27000055) {}
};

class CZWMMCQJServiceStatusMaster : public CZWMMCVOKServiceStatus {
  DECLARE_DYNCREATE(CZWMMCQJServiceStatusMaster)

 public:
  CZWMMCQJServiceStatusMaster() : CZWMMCVOKServiceStatus(27000068) {}
};

class CZWMMCQJServiceStatusRealTime : public CZWMMCVOKServiceStatus {
  DECLARE_DYNCREATE(CZWMMCQJServiceStatusRealTime)

 public:
  CZWMMCQJServiceStatusRealTime() : CZWMMCVOKServiceStatus(27000073) {}
};

// --- Tools and about ----------------------------------------------------------------------------

// A tool: an empty leaf with its caption.
template <DWORD ClassID, DWORD CaptionTextID>
class CVOKProductTool : public CVOKWindowClass<CVOKWindowMMCNode, ClassID> {
 public:
  CVOKProductTool() : CVOKWindowClass<CVOKWindowMMCNode, ClassID>(ClassID, nullptr, nullptr, CaptionTextID) {}
};

class CZWMMCQJToolReportQueries : public CVOKProductTool<27000097, 25000278> {
  DECLARE_DYNCREATE(CZWMMCQJToolReportQueries)
};
class CZWMMCQJToolReattachAttachments : public CVOKProductTool<27000098, 25000279> {
  DECLARE_DYNCREATE(CZWMMCQJToolReattachAttachments)
};
class CZWMMCQJToolOrphanedAttachmentManagement : public CVOKProductTool<27000099, 25000280> {
  DECLARE_DYNCREATE(CZWMMCQJToolOrphanedAttachmentManagement)
};
class CZWMMCQJToolMailboxFolderOptions : public CVOKProductTool<27000100, 25000281> {
  DECLARE_DYNCREATE(CZWMMCQJToolMailboxFolderOptions)
};
class CZWMMCQJToolMailboxMaintenance : public CVOKProductTool<27000101, 25000282> {
  DECLARE_DYNCREATE(CZWMMCQJToolMailboxMaintenance)
};
class CZWMMCQJToolMailboxMonitor : public CVOKProductTool<27000102, 25000283> {
  DECLARE_DYNCREATE(CZWMMCQJToolMailboxMonitor)
};
class CZWMMCQJToolLinkRedirector : public CVOKProductTool<27000103, 25000284> {
  DECLARE_DYNCREATE(CZWMMCQJToolLinkRedirector)
};

class CZWMMCQJTools : public CVOKWindowMMCNode {
  DECLARE_DYNCREATE(CZWMMCQJTools)

 public:
  static constexpr DWORD kClassID = 27000096;
  CZWMMCQJTools();
};

// The about window with the product's two links.
class CZWQJAbout : public CZWVOKAbout {
  DECLARE_DYNCREATE(CZWQJAbout)

 public:
  static constexpr DWORD kClassID = 27000141;
  CZWQJAbout();
};
