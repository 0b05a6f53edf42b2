// Where single-share storage lives: the single-share servers of an Exchange
// routing group, the single-share service installed on each, the location
// of the single share on the server, and the list of such servers that an
// attachment move chooses from.
#pragma once

#include "directory/exchange/exchange_blocks.h"
#include "directory/objects/ad_object.h"
#include "infoblock/rules/action.h"
#include "product/services/service_kinds.h"
#include "system/shares/storage_locations.h"

class CZIBQJServiceSingleShare;
class CZIBQJSingleShareLocation;
class CZIBQJSingleShareUsageData;
class CZIBVOKShare;

// Where the single share lies on its server: a UNC network folder, or a web
// folder whose files the web server serves. No per-user sub-folder.
class CZIBQJSingleShareLocation : public CZIBVOKFileOptionsLocation {
  DECLARE_DYNCREATE(CZIBQJSingleShareLocation)

 public:
  static constexpr DWORD kClassID = 23000159;
  explicit CZIBQJSingleShareLocation(DWORD classId = kClassID);
};

// A server of the routing group that runs the single-share service.
class CZIBQJSingleShareServer : public CZIBVOKADServer {
  DECLARE_DYNCREATE(CZIBQJSingleShareServer)

 public:
  static constexpr DWORD kClassID = 23000113;
  static constexpr DWORD kTextDeleteConfirm = 25000525;
  explicit CZIBQJSingleShareServer(DWORD classId = kClassID);

  DWORD GetTextResourceID(DWORD textKind) const override;
  // Both complete the routing group sub-block first; the configuration
  // then lives in the routing group's folder.
  BOOL SaveConfig(BOOL cache) override;
  BOOL GetConfigFolderPath(CVOKString& out) override;

  // When the routing group sub-block has no objectGUID: copies the routing
  // group above the server into it (16000115 without one).
  BOOL CompleteRoutingGroup();

  CZIBQJServiceSingleShare* GetService() const { return m_service; }
  CZIBQJSingleShareLocation* GetLocation() const { return m_location; }
  CZIBQJSingleShareUsageData* GetUsageData() const { return m_usageData; }
  CZIBVOKExchangeRoutingGroup* GetRoutingGroup() const { return m_routingGroup; }
  CZIBVOKShare* GetShare() const { return m_share; }

 private:
  // Owned sub-blocks.
  CZIBQJServiceSingleShare* m_service = nullptr;
  CZIBQJSingleShareLocation* m_location = nullptr;
  CZIBQJSingleShareUsageData* m_usageData = nullptr;
  CZIBVOKExchangeRoutingGroup* m_routingGroup = nullptr;
  CZIBVOKShare* m_share = nullptr;
};

// The single-share servers of a routing group.
class CZIBQJSingleShareServers : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBQJSingleShareServers)

 public:
  static constexpr DWORD kClassID = 23000111;
  explicit CZIBQJSingleShareServers(DWORD classId = kClassID);
};

// The single-share service ("QKSingleShare.exe"): its child process is the
// single-share communications processor.
class CZIBQJServiceSingleShare : public CZIBQJService {
  DECLARE_DYNCREATE(CZIBQJServiceSingleShare)

 public:
  static constexpr DWORD kClassID = 23000155;
  static constexpr DWORD kTextServiceNameDisplay = 25000492;
  static constexpr DWORD kTextServiceNameShort = 25000493;
  static constexpr DWORD kTextServiceFileFolder = 25000498;
  explicit CZIBQJServiceSingleShare(DWORD classId = kClassID);

  // "23000110", the administration master's class ID.
  BOOL GetProcessedObjectText(CVOKString& out) override;
  // The objectGUID of the routing group of the single-share server the
  // service processes.
  BOOL GetProcessedObjectGUIDText(CVOKString& out) override;
  // The routing group sub-block of the single-share server above.
  BOOL GetProcessedObject(CVOKInfoBlock*& out) override;

  // The texts the service's names come from.
  DWORD GetTextServiceNameDisplay() const { return kTextServiceNameDisplay; }
  DWORD GetTextServiceNameShort() const { return kTextServiceNameShort; }
  DWORD GetTextServiceFileFolder() const { return kTextServiceFileFolder; }
};

// Input a source Exchange server and a destination list of single-share
// servers: saves the list's configuration under the server's routing group
// unless the list holds a server already.
class CZAQJExchangeServerSingleSharesGet : public CVOKAction {
  DECLARE_DYNCREATE(CZAQJExchangeServerSingleSharesGet)

 public:
  static constexpr DWORD kClassID = 21000021;
  explicit CZAQJExchangeServerSingleSharesGet(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// The routing group of an Exchange server, as the directory gives it: the
// routing-group block the server holds, else spare linked below the server
// (with no spare, a routing-group block made on the server). Null on
// failure, with the errors on errors.
CZIBVOKExchangeRoutingGroup* VOKSingleShareRoutingGroupOf(CVOKInfoBlock& errors, CVOKInfoBlock* exchange,
                                                          CZIBVOKExchangeRoutingGroup* spare);
