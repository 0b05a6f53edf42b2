// The yes/no pages of the product's server wizards: each asks whether
// something is to be done for the new server (its active archive files
// edited, a first policy made, the analyser or a policy run at once, a
// service installed) and, on yes, opens the editor of its block when the
// page is left.
#pragma once

#include "dialog/wizard/modify_or_new.h"

// What every yes/no page shares: its template and controls.
struct VOKServerYesNoPage {
  static constexpr DWORD kTemplate = 18273;
  static constexpr DWORD kYesRadio = 18274;
  static constexpr DWORD kNoRadio = 18275;
  static constexpr DWORD kPageText = 18276;
};

class CZWGQJPSTServerActivePSTFiles : public CZWGVOKModifyOrNewInfoBlock {
  DECLARE_DYNCREATE(CZWGQJPSTServerActivePSTFiles)

 public:
  static constexpr DWORD kClassID = 27000122;
  CZWGQJPSTServerActivePSTFiles();
};

class CZWGQJPSTServerPolicy : public CZWGVOKModifyOrNewInfoBlock {
  DECLARE_DYNCREATE(CZWGQJPSTServerPolicy)

 public:
  static constexpr DWORD kClassID = 27000123;
  CZWGQJPSTServerPolicy();
};

class CZWGQJPSTServerServiceScheduler : public CZWGVOKModifyOrNewInfoBlock {
  DECLARE_DYNCREATE(CZWGQJPSTServerServiceScheduler)

 public:
  static constexpr DWORD kClassID = 27000124;
  CZWGQJPSTServerServiceScheduler();
};

// Yes runs the policy the policy page made on the server's archive files.
class CZWGQJPSTServerPolicyRunNow : public CZWGVOKModifyOrNewInfoBlock {
  DECLARE_DYNCREATE(CZWGQJPSTServerPolicyRunNow)

 public:
  static constexpr DWORD kClassID = 27000125;
  CZWGQJPSTServerPolicyRunNow();
};

// Yes shows the analyser's wizard for archive files.
class CZWGQJPSTServerAnalyzer : public CZWGVOKModifyOrNewInfoBlock {
  DECLARE_DYNCREATE(CZWGQJPSTServerAnalyzer)

 public:
  static constexpr DWORD kClassID = 27000126;
  CZWGQJPSTServerAnalyzer();

  // On yes: the analyser's wizard without its kind page, analysing archive
  // files; its failure is the page's. Then the window's own writing.
  BOOL WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
};

class CZWGQJExchangeServerPolicy : public CZWGVOKModifyOrNewInfoBlock {
  DECLARE_DYNCREATE(CZWGQJExchangeServerPolicy)

 public:
  static constexpr DWORD kClassID = 27000129;
  CZWGQJExchangeServerPolicy();
};

// Yes shows the analyser's wizard for the server's mailboxes.
class CZWGQJExchangeServerAnalyzer : public CZWGVOKModifyOrNewInfoBlock {
  DECLARE_DYNCREATE(CZWGQJExchangeServerAnalyzer)

 public:
  static constexpr DWORD kClassID = 27000130;
  CZWGQJExchangeServerAnalyzer();

  // On yes: the analyser's wizard without its kind page; for a product
  // Exchange server the analyser takes that server and the wizard asks for
  // none. Its failure is the page's. Then the window's own writing.
  BOOL WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
};

class CZWGQJExchangeServerPolicyRunNow : public CZWGVOKModifyOrNewInfoBlock {
  DECLARE_DYNCREATE(CZWGQJExchangeServerPolicyRunNow)

 public:
  static constexpr DWORD kClassID = 27000131;
  CZWGQJExchangeServerPolicyRunNow();
};

class CZWGQJExchangeServerServiceScheduler : public CZWGVOKModifyOrNewInfoBlock {
  DECLARE_DYNCREATE(CZWGQJExchangeServerServiceScheduler)

 public:
  static constexpr DWORD kClassID = 27000132;
  CZWGQJExchangeServerServiceScheduler();
};

class CZWGQJExchangeServerServiceRealTime : public CZWGVOKModifyOrNewInfoBlock {
  DECLARE_DYNCREATE(CZWGQJExchangeServerServiceRealTime)

 public:
  static constexpr DWORD kClassID = 27000133;
  CZWGQJExchangeServerServiceRealTime();
};
