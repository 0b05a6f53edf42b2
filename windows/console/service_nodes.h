// The console nodes of one service of the suite: the service node, which
// follows whether the service is installed, and the row that shows the
// service's status. Both offer the service's commands (edit, log, start,
// stop, pause, continue, install, uninstall) gated by its state.
#pragma once

#include "config/files/file_blocks.h"
#include "windows/console/mmc_node_window.h"

class CZWMMCVOKService : public CVOKWindowMMCNode {
  DECLARE_DYNCREATE(CZWMMCVOKService)

 public:
  static constexpr DWORD kClassID = 17000072;
  // The windows and texts of the commands.
  static constexpr DWORD kServiceWindow = 17000283;
  static constexpr DWORD kInstallWindow = 17000172;
  static constexpr DWORD kUninstallWindow = 17000228;
  static constexpr DWORD kEditText = 15001547;
  static constexpr DWORD kLogText = 15001473;
  static constexpr DWORD kStartText = 15000294;
  static constexpr DWORD kStopText = 15000295;
  static constexpr DWORD kPauseText = 15000296;
  static constexpr DWORD kContinueText = 15000297;
  static constexpr DWORD kInstallText = 15000291;
  static constexpr DWORD kUninstallText = 15000293;
  static constexpr DWORD kUpdateQuestion = 15001474;
  // What the pane of a service that is not installed says.
  static constexpr DWORD kNotInstalledNote = 15001834;
  // The columns of the status row.
  static constexpr DWORD kStatusHeading = 15000306;
  static constexpr DWORD kVersionHeading = 15000307;
  static constexpr DWORD kServerHeading = 15000308;

  CZWMMCVOKService();
  // The install window class ID is not used: the install item always names
  // the installation guide.
  CZWMMCVOKService(DWORD classId, const CRuntimeClass* nodeClass, DWORD installWindowClassId, DWORD captionId);

  BOOL IsInstalled() const { return m_installed.GetValue(); }
  // Asks whether the node's service is installed and keeps the answer. Not
  // installed: the node shows its page instead of children, which go.
  // Installed: children and rows come back; a service that needs an update
  // offers it.
  // With ask, a service whose program in the console's folder is newer is
  // offered its update (a question); opening or showing the node never
  // asks, so it checks without it.
  BOOL CheckService(CVOKMMCNode* node, BOOL ask = TRUE);

  BOOL UpdateConsole(CVOKMMCNode* node) override;
  BOOL OnShowResultView(CVOKMMCNode* node) override;
  // After a successful install or uninstall the node follows the service's
  // new state and is selected; every successful command updates its views.
  void OnMenuCommand(CVOKMMCNode* node, BOOL result, CVOKMenuItem* item) override;

  // Declares the service's commands on the main menu; the edit item is
  // gated by the service's existence when gateEdit is set.
  static void AddServiceMenu(CVOKMenuItem& menu, BOOL gateEdit);

 private:
  mBOOL m_installed;
};

class CZWMMCVOKServiceStatus : public CVOKWindowMMCNode {
  DECLARE_DYNCREATE(CZWMMCVOKServiceStatus)

 public:
  static constexpr DWORD kClassID = 17000077;
  static constexpr DWORD kCaptionTextID = 15000868;

  explicit CZWMMCVOKServiceStatus(DWORD classId = kClassID, const mDWORD& installWindowClassId = mDWORD());

  CZIBVOKFile& GetServiceFile() { return m_serviceFile; }
  // Reads the service's status and its program's version, so that the
  // status and version columns have values.
  BOOL RefreshStatus(IVOKMMCServedNode* node);

  BOOL ReloadNodeData(IVOKMMCServedNode* node) override;
  BOOL OnShowResultView(CVOKMMCNode* node) override;
  void OnResultNodeAdded(CVOKMMCNode* node) override;
  // Lets go of the service's open handle, then stops the refresh.
  BOOL OnHideNode(CVOKMMCNode* node) override;
  // Updates the row; the service node above follows the command too.
  void OnMenuCommand(CVOKMMCNode* node, BOOL result, CVOKMenuItem* item) override;

 private:
  CZIBVOKFile m_serviceFile;
};
