// The administration master's service block: a master service that
// processes one Exchange administrative group.
#pragma once

#include "service/communications/service_master.h"

class CZIBVOKExchangeAdminGroup;

class CZIBVOKServiceAdminMaster : public CZIBVOKServiceMaster {
  DECLARE_DYNCREATE(CZIBVOKServiceAdminMaster)

 public:
  static constexpr DWORD kClassID = 13000455;
  CZIBVOKServiceAdminMaster(DWORD classId, const CRuntimeClass* processorClass);
  ~CZIBVOKServiceAdminMaster() override;

  // The administrative group the master processes (a persisted sub-block;
  // never null once constructed).
  CZIBVOKExchangeAdminGroup* GetAdminGroup() const { return m_adminGroup; }

  // "InfoBlockProcessed" is the administrative group.
  CVOKInfoBlock* GetInfoBlockProcessed() override;
  // The group's GUID as text; 16000115 when the group has none.
  BOOL GetProcessedObjectGUIDText(CVOKString& out) override;
  // The master's configuration is one file: the name is made with ConfigID 1.
  BOOL GetConfigFileNameWithDataItems(CVOKString& out) override;
  // A read that leaves the group without its GUID and its name gives the
  // group back as it was before the read; a copy of the group that cannot
  // be made fails the read (16000115).
  BOOL ConfigRead(const CString& folder, BOOL useCache, BOOL* read) override;

 private:
  CZIBVOKExchangeAdminGroup* m_adminGroup = nullptr;  // an owned sub-block
};
