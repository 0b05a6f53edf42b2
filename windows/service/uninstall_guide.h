// The guide that takes a service off its server: whether its directory user
// goes too (only for a service whose installation created it), a summary,
// and the removal itself.
#pragma once

#include "dialog/wizard/guide.h"
#include "service/install/service_uninstall.h"

class CZIGVOKServiceUninstall : public CVOKWindowGuide {
  DECLARE_DYNCREATE(CZIGVOKServiceUninstall)

 public:
  static constexpr DWORD kClassID = 17000228;
  static constexpr DWORD kTitleTextID = 15000887;
  static constexpr DWORD kSummaryTitleTextID = 15000888;
  static constexpr DWORD kSummarySecondTextID = 15000889;

  explicit CZIGVOKServiceUninstall(DWORD classId = kClassID);
  ~CZIGVOKServiceUninstall() override;

  CZPVOKServiceUninstall& GetUninstall() { return m_uninstall; }

  // Builds the steps for the service, then reads as a guide does.
  BOOL ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;

 private:
  CZPVOKServiceUninstall m_uninstall;
};

// Asks whether the service's directory user is deleted with it.
class CZWGVOKServiceUninstallUser : public CVOKWindowStep {
  DECLARE_DYNCREATE(CZWGVOKServiceUninstallUser)

 public:
  static constexpr DWORD kClassID = 17000229;
  static constexpr DWORD kTemplate = 18440;
  static constexpr DWORD kTitleTextID = 15000890;
  static constexpr DWORD kDeleteCheck = 23529;

  CZWGVOKServiceUninstallUser();
};
