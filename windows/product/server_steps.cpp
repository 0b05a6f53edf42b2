// The yes/no pages of the product's server wizards: each asks whether
// something is to be done for the new server (its active archive files edited,
// a first policy made, the analyser or a policy run at once, a service
// installed) and, on yes, opens the editor of its block when the page is left.
//
// This file defines what server_steps.h declares. The dialog templates of its
// windows are in the resource scripts of windows/product/resources/.
#include "windows/product/server_steps.h"

#include "dialog/window/window_items.h"
#include "product/analyser/analyser.h"
#include "product/policies/policy.h"
#include "product/services/server_blocks.h"
#include "product/services/service_kinds.h"
#include "windows/product/analyser_wizard.h"
#include "windows/product/process_guides.h"
#include "windows/service/install_guide.h"
#include "windows/window_lookups.h"

IMPLEMENT_DYNCREATE(CZWGQJPSTServerActivePSTFiles, CZWGVOKModifyOrNewInfoBlock)
IMPLEMENT_DYNCREATE(CZWGQJPSTServerPolicy, CZWGVOKModifyOrNewInfoBlock)
IMPLEMENT_DYNCREATE(CZWGQJPSTServerServiceScheduler, CZWGVOKModifyOrNewInfoBlock)
IMPLEMENT_DYNCREATE(CZWGQJPSTServerPolicyRunNow, CZWGVOKModifyOrNewInfoBlock)
IMPLEMENT_DYNCREATE(CZWGQJPSTServerAnalyzer, CZWGVOKModifyOrNewInfoBlock)
IMPLEMENT_DYNCREATE(CZWGQJExchangeServerPolicy, CZWGVOKModifyOrNewInfoBlock)
IMPLEMENT_DYNCREATE(CZWGQJExchangeServerAnalyzer, CZWGVOKModifyOrNewInfoBlock)
IMPLEMENT_DYNCREATE(CZWGQJExchangeServerPolicyRunNow, CZWGVOKModifyOrNewInfoBlock)
IMPLEMENT_DYNCREATE(CZWGQJExchangeServerServiceScheduler, CZWGVOKModifyOrNewInfoBlock)
IMPLEMENT_DYNCREATE(CZWGQJExchangeServerServiceRealTime, CZWGVOKModifyOrNewInfoBlock)

namespace {

// What sets one page apart from the others.
struct ServerYesNo {
  DWORD mode;
  const char16_t* pageFile;
  DWORD yesTextId;
  DWORD noTextId;
};

// The page text, and the two radios on the page's own "Enabled".
void BuildServerYesNo(CZWGVOKModifyOrNewInfoBlock& step, const ServerYesNo& page) {
  step.SetMode(page.mode);
  step.SetItemTextResourceFile(VOKServerYesNoPage::kPageText, CString(page.pageFile));
  step.AddItem(VOKServerYesNoPage::kYesRadio, VOKOwnItem(u"Enabled"), 1);
  step.AddItem(VOKServerYesNoPage::kNoRadio, VOKOwnItem(u"Enabled"), 0);
  step.SetItemTextResource(VOKServerYesNoPage::kYesRadio, page.yesTextId);
  step.SetItemTextResource(VOKServerYesNoPage::kNoRadio, page.noTextId);
}

// The editor the page opens on yes: a window of the class (owned by the
// page).
template <class Window>
Window* GiveServerStepEditor(CZWGVOKModifyOrNewInfoBlock& step) {
  auto* window = new Window();
  step.GetEditorWindow().HoldObject(window, TRUE);
  return window;
}

// Shows the analyser's wizard without its kind page; the page fails with
// the wizard's errors when it does not finish.
BOOL ShowServerAnalyser(CZWGVOKModifyOrNewInfoBlock& step, CZPQJAnalyzer& analyser, BOOL withoutServer,
                        CVOKObject* parent) {
  CZIGQJAnalyzer wizard;
  wizard.RemoveStep(CString(u"Object"));
  if (withoutServer) wizard.RemoveStep(CString(u"Server"));
  if (wizard.ShowWindowDialog(&analyser, parent)) return TRUE;
  if (wizard.GetErrorCount() > 0) return step.ErrorFailFrom(&wizard);
  if (analyser.GetErrorCount() > 0) return step.ErrorFailFrom(&analyser);
  return step.ErrorFail();
}

}  // namespace

// --- Archive-file servers ------------------------------------------------------------------------

CZWGQJPSTServerActivePSTFiles::CZWGQJPSTServerActivePSTFiles()
    : CZWGVOKModifyOrNewInfoBlock(kClassID, RUNTIME_CLASS(CZIBQJPSTFilesActive), VOKServerYesNoPage::kTemplate,
                                  25000328) {
  BuildServerYesNo(*this, {0, u"QK Wizard Server PST Active PSTFiles.dat", 25000333, 25000334});
}

CZWGQJPSTServerPolicy::CZWGQJPSTServerPolicy()
    : CZWGVOKModifyOrNewInfoBlock(kClassID, RUNTIME_CLASS(CZPQJPoliciesPST), VOKServerYesNoPage::kTemplate, 25000329) {
  BuildServerYesNo(*this, {kModeNew, u"QK Server PST Policy.dat", 25000330, 25000331});
}

CZWGQJPSTServerServiceScheduler::CZWGQJPSTServerServiceScheduler()
    : CZWGVOKModifyOrNewInfoBlock(kClassID, RUNTIME_CLASS(CZIBQJServiceSchedulerPST), VOKServerYesNoPage::kTemplate,
                                  25000335) {
  BuildServerYesNo(*this, {0, u"QK Server PST Service Scheduler Welcome.dat", 25000336, 25000361});
  GiveServerStepEditor<CZIGVOKServiceInstall>(*this);
}

CZWGQJPSTServerPolicyRunNow::CZWGQJPSTServerPolicyRunNow()
    : CZWGVOKModifyOrNewInfoBlock(kClassID, RUNTIME_CLASS(CZWGQJPSTServerPolicy), VOKServerYesNoPage::kTemplate,
                                  25000337) {
  BuildServerYesNo(*this, {0, u"QK Server PST Policy RunNow.dat", 25000338, 25000339});
  // The process wizard runs on the policy the policy page made.
  CVOKLookup made;
  made.AddPathText(CString(u"ResultNewInfoBlock"));
  made.AddClassItem(RUNTIME_CLASS(CZWGQJPSTServerPolicy));
  GiveServerStepEditor<CZIGQJProcessPSTFiles>(*this)->SetLookup(made);
}

CZWGQJPSTServerAnalyzer::CZWGQJPSTServerAnalyzer()
    : CZWGVOKModifyOrNewInfoBlock(kClassID, RUNTIME_CLASS(CZIBQJPSTFilesActive), VOKServerYesNoPage::kTemplate,
                                  25000340) {
  BuildServerYesNo(*this, {0, u"QK Wizard Server PST Analyser.dat", 25000341, 25000342});
}

BOOL CZWGQJPSTServerAnalyzer::WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  if (IsStepEnabled()) {
    CZPQJAnalyzer analyser;
    // Without the kind page the analyser keeps its own kind (mailboxes):
    // an archive-file server's page analyses archive files.
    analyser.SetObjectType(CZPQJAnalyzer::kObjectPSTFiles);
    if (!ShowServerAnalyser(*this, analyser, FALSE, parent)) return FALSE;
  }
  return CVOKWindowStep::WriteListedConfigs(block, parent);
}

// --- Exchange servers ----------------------------------------------------------------------------

CZWGQJExchangeServerPolicy::CZWGQJExchangeServerPolicy()
    : CZWGVOKModifyOrNewInfoBlock(kClassID, RUNTIME_CLASS(CZPQJPoliciesMailbox), VOKServerYesNoPage::kTemplate,
                                  25000345) {
  BuildServerYesNo(*this, {kModeNew, u"QK Wizard Server Mailbox Policy.dat", 25000346, 25000347});
}

CZWGQJExchangeServerAnalyzer::CZWGQJExchangeServerAnalyzer()
    : CZWGVOKModifyOrNewInfoBlock(kClassID, RUNTIME_CLASS(CZIBQJExchangeServer), VOKServerYesNoPage::kTemplate,
                                  25000348) {
  BuildServerYesNo(*this, {0, u"QK Wizard Server Mailbox Analyser.dat", 25000349, 25000350});
}

BOOL CZWGQJExchangeServerAnalyzer::WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  if (IsStepEnabled()) {
    CZPQJAnalyzer analyser;
    auto* server = DYNAMIC_DOWNCAST(CZIBQJExchangeServer, block);
    if (server != nullptr && !analyser.GetExchangeServer().CopyFrom(server, TRUE, FALSE)) {
      return ErrorFailFrom(&analyser.GetExchangeServer());
    }
    if (!ShowServerAnalyser(*this, analyser, server != nullptr, parent)) return FALSE;
  }
  return CVOKWindowStep::WriteListedConfigs(block, parent);
}

CZWGQJExchangeServerPolicyRunNow::CZWGQJExchangeServerPolicyRunNow()
    : CZWGVOKModifyOrNewInfoBlock(kClassID, RUNTIME_CLASS(CZWGQJExchangeServerPolicy), VOKServerYesNoPage::kTemplate,
                                  25000351) {
  BuildServerYesNo(*this, {0, u"QK Wizard Server Mailbox Policy RunNow.dat", 25000352, 25000353});
}

CZWGQJExchangeServerServiceScheduler::CZWGQJExchangeServerServiceScheduler()
    : CZWGVOKModifyOrNewInfoBlock(kClassID, RUNTIME_CLASS(CZIBQJServiceSchedulerMailbox), VOKServerYesNoPage::kTemplate,
                                  25000354) {
  BuildServerYesNo(*this, {0, u"QK Wizard Server Mailbox Service Scheduler.dat", 25000355, 25000356});
  GiveServerStepEditor<CZIGVOKServiceInstall>(*this);
}

CZWGQJExchangeServerServiceRealTime::CZWGQJExchangeServerServiceRealTime()
    : CZWGVOKModifyOrNewInfoBlock(kClassID, RUNTIME_CLASS(CZIBQJServiceRealTimeMailbox), VOKServerYesNoPage::kTemplate,
                                  25000357) {
  BuildServerYesNo(*this, {0, u"QK Wizard Server Mailbox Service RealTime.dat", 25000358, 25000359});
  GiveServerStepEditor<CZIGVOKServiceInstall>(*this);
}
