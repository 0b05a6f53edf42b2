// The guide page on which a configured process runs, following the process's
// progress record, and its kind without a progress bar; the page's list box
// shows the objects the running process reports.
#include "dialog/wizard/process_run.h"

#include "dialog/wizard/guide.h"
#include "infoblock/block/block_display.h"
#include "infoblock/block/names.h"
#include "infoblock/rules/action_process.h"
#include "platform/ui/pickers.h"

// Runs a working copy of a configured process on a guide page, so the configured one is not the
// object that runs. Each reading of the page replaces the copy and makes it the shown block; the
// buttons and the animation reach it by the name "ProcessTemp". Leaving the page is refused while
// the copy runs, and the errors of an ended run are shown from the copy.
IMPLEMENT_RUNTIMECLASS(CZWGVOKProcessRun, CVOKWindowStep, 0xFFFF, CZWGVOKProcessRun::CreateDefault)
IMPLEMENT_DYNCREATE(CZWGVOKProcessRunNoProgress, CZWGVOKProcessRun)

CObject* CZWGVOKProcessRun::CreateObject() { return CreateDefault(); }

namespace {

constexpr char16_t kProcessTempName[] = u"ProcessTemp";

}  // namespace

// --- The process-run page -----------------------------------------------------------------

CZWGVOKProcessRun::CZWGVOKProcessRun(DWORD classId, const CRuntimeClass* infoBlockClass, DWORD templateId,
                                     DWORD titleTextId)
    : CVOKWindowStep(classId, infoBlockClass, templateId, titleTextId) {
  // The header's default arguments pass no block class, so a page made with them has no items;
  // CreateDefault and the page without progress pass CVOKProcess and get them.
  if (infoBlockClass != nullptr) DeclareItems();
}

// An exception from the constructor becomes a null result here, so callers have to check for null.
CObject* CZWGVOKProcessRun::CreateDefault() {
  try {
    return new CZWGVOKProcessRun(kClassID, RUNTIME_CLASS(CVOKProcess), kTemplate, kTitleTextID);
  } catch (...) {
    return nullptr;
  }
}

void CZWGVOKProcessRun::DeclareItems() {
  const CVOKLookup temp{CString(kProcessTempName)};
  AddItemListBoxCopy(kListControl, temp, 1000, FALSE);
  AddItemButton(kStopControl, temp, 1012, kListControl, 0, FALSE);
  AddItemButton(kPauseControl, temp, 1013, kListControl, 0, FALSE);
  AddItemButton(kContinueControl, temp, 1014, kListControl, 0, FALSE);
  AddItemButton(kSaveControl, CVOKLookup(), 1025, kListControl, 0, FALSE);
  AddItemAnimation(kAnimationControl, kAnimation, temp);
}

BOOL CZWGVOKProcessRun::GetNamedObject(const CString& name, CVOKObject*& out) {
  if (name == kProcessTempName || VOKIsSameName(name, CString(kProcessTempName))) {
    out = m_processTemp.GetPtr();
    // Without a copy the name fails here and is not passed on to the base lookup.
    return out != nullptr ? TRUE : ErrorFail();
  }
  return CVOKWindowStep::GetNamedObject(name, out);
}

BOOL CZWGVOKProcessRun::ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  auto* guide = DYNAMIC_DOWNCAST(CVOKWindowGuide, FindAncestorOfClass(RUNTIME_CLASS(CVOKWindowGuide)));
  if (guide == nullptr) return ErrorFail();
  CVOKInfoBlock* toRun = block;
  // When the page is shown again, the block handed in can be the old copy, which SetShownBlock
  // made the shown block. The process to copy is then taken from the guide, and the page lets go
  // of the old copy, both before Clear drops it.
  if (m_processTemp.GetPtr() != nullptr && block == m_processTemp.GetPtr()) {
    SetShownBlock(nullptr);
    toRun = GetInfoBlock(guide->GetShownBlock());
    if (toRun == nullptr) return ErrorFail();
  }
  m_processTemp.Clear();
  // A new copy means a new run, whose errors may be shown again.
  m_runErrorsShown = false;
  // Replaces the "ProcessTemp" lookup that DeclareItems gave the list.
  SetItemLookup(kListControl, m_processLookup);
  auto* process = DYNAMIC_DOWNCAST(CVOKProcess, toRun);
  if (process == nullptr) return ErrorFail();
  if (!m_processTemp.CreateAndLoad(process, TRUE) || m_processTemp.GetPtr() == nullptr) return ErrorFail();
  // Gives the copy the same parent as the process it was made from.
  m_processTemp.GetPtr()->SetParentLink(process->GetParent());
  SetShownBlock(m_processTemp.GetPtr());
  return CVOKWindowStep::ReadListedConfigs(m_processTemp.GetPtr(), parent);
}

BOOL CZWGVOKProcessRun::WriteListedConfigs(CVOKInfoBlock* /*block*/, CVOKObject* parent) {
  auto* copy = DYNAMIC_DOWNCAST(CVOKProcess, m_processTemp.GetPtr());
  if (copy == nullptr) return ErrorFail();
  // The page cannot be left while its copy runs; that is no error.
  if (copy->IsRunning()) return FALSE;
  // The block handed in is ignored; the base writes from the copy.
  return CVOKWindowStep::WriteListedConfigs(copy, parent);
}

BOOL CZWGVOKProcessRun::ShowEndedRunErrors() {
  auto* copy = DYNAMIC_DOWNCAST(CVOKProcess, m_processTemp.GetPtr());
  // A copy without thread info or not yet ended returns FALSE with the flag unset, so a later call
  // can still show its errors.
  if (copy == nullptr || m_runErrorsShown || copy->GetThreadInfo() == nullptr || !copy->IsEnded()) return FALSE;
  if (copy->GetErrorCount() == 0 || copy->HasErrorCode(16000214)) return FALSE;
  // Set before the box opens, so a call arriving while it is open does not open a second one.
  m_runErrorsShown = true;
  // The errors as the message the user reads, beside the page.
  CVOKString text;
  copy->GetErrorsText(text, TRUE, FALSE);
  VOKShowMessageBox(text.GetCString(), MB_OK | MB_ICONEXCLAMATION, copy);
  return TRUE;
}

// Differs from the base page in class ID and template only; the items are the same.
CZWGVOKProcessRunNoProgress::CZWGVOKProcessRunNoProgress()
    : CZWGVOKProcessRun(kClassID, RUNTIME_CLASS(CVOKProcess), kTemplate, CZWGVOKProcessRun::kTitleTextID) {}
