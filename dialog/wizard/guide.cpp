// Guides (wizards made of steps) and tabbed windows (pages on tabs), with their
// step and page collections. A step is found by name, exactly first and then
// ignoring case; the welcome page is the step named "Welcome".
#include "dialog/wizard/guide.h"

#include "dialog/wizard/process_run.h"
#include "engine/exceptions.h"
#include "infoblock/block/names.h"
#include "infoblock/rules/action_process.h"

// Pages are held as named sub-blocks of a member collection, and the guide's step builders shown
// here go through AddStep, which attaches the window lookup. Once a guide is built, GetNextStep
// and GetPreviousStep pick an index by testing step conditions against the guide's shown block,
// and PrepareStepInfoBlock then gives the chosen step its own block. The current index is not
// stored here; the caller passes it in and takes the new one back. In a tabbed window
// ReadListedConfigs assigns each page its block and WriteListedConfigs uses those same blocks, so
// reading has to come before writing.
IMPLEMENT_DYNCREATE(CVOKWindowGuideSteps, CVOKInfoBlock)
IMPLEMENT_DYNCREATE(CVOKWindowTabs, CVOKInfoBlock)
IMPLEMENT_DYNCREATE(CVOKWindowGuide, CVOKWindow)
IMPLEMENT_DYNCREATE(CVOKWindowTabbed, CVOKWindow)

namespace {

constexpr char16_t kWelcomeName[] = u"Welcome";
constexpr DWORD kResourcePageControl = CZWGVOKText::kPageTextControl;
constexpr DWORD kSecondTextControl = CZWGVOKText::kSecondTextControl;

// The sub-block of the collection with the name: exact first, then
// ignoring case.
CVOKInfoBlock* FindNamed(const CVOKInfoBlock& collection, const CString& name) {
  // Two full passes let an exact match win over an earlier loose one: with steps "data" and
  // "Data", asking for "Data" returns the second, while "DATA" falls through to pass 1 and returns
  // the first.
  for (INT pass = 0; pass < 2; ++pass) {
    for (INT i = 0; i < collection.GetSubBlockCountDirect(); ++i) {
      CVOKInfoBlock* child = collection.GetSubBlockAt(i);
      if (child == nullptr) continue;
      const CString& childName = child->GetName().GetCString();
      if (pass == 0 ? childName == name : VOKIsSameName(childName, name)) return child;
    }
  }
  return nullptr;
}

// Removes and deletes the sub-blocks of the block, last first.
void RemoveAllLastFirst(CVOKInfoBlock& block) {
  // The test compares before it decrements, so three sub-blocks are visited as 2, 1, 0 and an
  // empty block is not entered. Going from the end keeps the remaining indices valid while entries
  // are removed.
  for (INT i = block.GetSubBlockCountDirect(); i-- > 0;) block.RemoveSubBlockAt(i);
}

}  // namespace

// --- Collections ----------------------------------------------------------------------------

CVOKWindowGuideSteps::CVOKWindowGuideSteps() : CVOKInfoBlock(kClassID) {
  SetSubBlockClass(RUNTIME_CLASS(CVOKWindowStep), 0);
}

CVOKWindowGuideSteps::~CVOKWindowGuideSteps() { RemoveAllLastFirst(*this); }

CVOKWindowTabs::CVOKWindowTabs() : CVOKInfoBlock(kClassID) { SetSubBlockClass(RUNTIME_CLASS(CVOKWindowStep), 1); }

// --- The guide ------------------------------------------------------------------------------

CVOKWindowGuide::CVOKWindowGuide(BOOL addWelcome, DWORD classId, const CRuntimeClass* infoBlockClass, DWORD titleTextId,
                                 BOOL welcomeForExisting)
    : CVOKWindow(classId, infoBlockClass, 0, titleTextId) {
  AddSubBlock(&m_steps, 0);
  AddExcludedSubBlock(&m_steps);
  AddSubBlock(&m_advertisement, 0);
  AddDataItem(&m_doNotShowWelcome, u"DoNotShowWelcome", kItemNotSaved);
  AddDataItem(&m_adds, u"ADDS", kItemNotSaved);
  // Must be set before AddWelcomeStep runs below, because that call reads it to decide whether the
  // welcome page gets its exception.
  m_welcomeForExisting.SetValue(welcomeForExisting ? TRUE : FALSE);
  if (welcomeForExisting) m_finishAtLastStepOnly.SetValue(TRUE);
  if (addWelcome) AddWelcomeStep();
  for (DWORD button : {kNext, kBack, kCancel, kFinish, kHelp, kClose}) {
    AddItemButton(button, CVOKLookup(), 0, 0, 0, FALSE);
  }
  // The close button is made with the others and then hidden, so it exists for later code to show;
  // the item has to be added before its visibility can be set.
  SetItemVisible(kClose, FALSE);
}

// Members are destroyed before the base class destructor runs, so both are taken out of the
// sub-block list here, while they still exist.
CVOKWindowGuide::~CVOKWindowGuide() {
  RemoveSubBlock(&m_advertisement);
  RemoveSubBlock(&m_steps);
}

CVOKWindowStep* CVOKWindowGuide::AddStep(const CString& name, const CRuntimeClass* stepClass, const CVOKLookup& lookup,
                                         INT index) {
  // A welcome page keeps the first place: a request for index 0 becomes 1 when one leads the
  // collection. Other indices, -1 included, pass unchanged.
  if (index == 0 && DYNAMIC_DOWNCAST(CZWGVOKWelcome, m_steps.GetSubBlockAt(0)) != nullptr) index = 1;
  CVOKInfoBlock* made = m_steps.CreateSubBlock(stepClass, 0, name, index);
  auto* step = DYNAMIC_DOWNCAST(CVOKWindowStep, made);
  // A class that makes some other kind of block is not accepted; the block just made is taken out
  // again so that the collection does not keep an entry that GetStepAt would report as null.
  if (step == nullptr) {
    if (made != nullptr) m_steps.RemoveSubBlock(made);
    return nullptr;
  }
  step->SetLookup(lookup);
  return step;
}

CVOKWindowStep* CVOKWindowGuide::FindStep(const CString& name) const {
  return DYNAMIC_DOWNCAST(CVOKWindowStep, FindNamed(m_steps, name));
}

BOOL CVOKWindowGuide::RemoveStep(const CString& name) {
  CVOKInfoBlock* step = FindNamed(m_steps, name);
  return step != nullptr ? m_steps.RemoveSubBlock(step) : FALSE;
}

CVOKInfoBlock* CVOKWindowGuide::AddStepCondition(const CString& name, const CVOKPtrAutoDeleteObject& condition,
                                                 const CVOKLookup& lookup) {
  CVOKWindowStep* step = FindStep(name);
  return step != nullptr ? step->AddCondition(condition, lookup) : nullptr;
}

CVOKInfoBlock* CVOKWindowGuide::AddStepException(const CString& name, const CVOKPtrAutoDeleteObject& exception,
                                                 const CVOKLookup& lookup) {
  CVOKWindowStep* step = FindStep(name);
  return step != nullptr ? step->AddException(exception, lookup) : nullptr;
}

void CVOKWindowGuide::SetStepTextID(const CString& name, DWORD textId) {
  if (textId == 0) return;
  if (CVOKWindowStep* step = FindStep(name)) step->SetResourceTextID(textId);
}

CVOKWindowStep* CVOKWindowGuide::AddWelcomeStep() {
  CVOKWindowStep* step = AddStep(CString(kWelcomeName), RUNTIME_CLASS(CZWGVOKWelcome), CVOKLookup(), 0);
  // The page is added in either case; the exception only makes it unavailable when the conditions
  // are evaluated. It therefore still takes an index and counts in GetStepCount.
  if (step != nullptr && !IsWelcomeForExisting()) {
    CVOKPtrAutoDeleteObject exception;
    if (exception.CreateObjectOfClass(CVOKPtrRuntimeClass(RUNTIME_CLASS(CZEVOKInfoBlockIsNotNew)))) {
      step->AddException(exception, CVOKLookup());
    }
  }
  return step;
}

void CVOKWindowGuide::HideWelcomeDoNotShow() {
  // The cast matters because the search goes by name alone: a step called "Welcome" of another
  // class is left as it is.
  if (auto* welcome = DYNAMIC_DOWNCAST(CZWGVOKWelcome, FindStep(CString(kWelcomeName)))) welcome->HideDoNotShow();
}

CVOKWindowStep* CVOKWindowGuide::AddStepResourceText(const CString& name, const CString& pageFile, DWORD titleTextId,
                                                     DWORD secondTextId, const CVOKLookup& lookup,
                                                     const CRuntimeClass* stepClass) {
  CVOKLookup stepLookup(lookup);
  // Without a lookup from the caller, the step and both its text items look for the guide's class,
  // which agrees with the info-block class set on the step below.
  if (stepLookup.IsEmpty()) stepLookup.SetClass(RUNTIME_CLASS(CVOKWindowGuide));
  CVOKWindowStep* step = AddStep(name, stepClass, stepLookup, -1);
  if (step == nullptr) return nullptr;
  step->SetTitleTextID(titleTextId);
  step->SetInfoBlockClass(RUNTIME_CLASS(CVOKWindowGuide));
  CZZVOKWindowItem* page = step->AddItem(kResourcePageControl, stepLookup, kVOKNoSelectionIndex);
  if (page == nullptr) return nullptr;
  page->SetTextOverride(VOKResourcePagePlaceholder(pageFile));
  CZZVOKWindowItem* second = step->AddItem(kSecondTextControl, stepLookup, kVOKNoSelectionIndex);
  // The second item is added even when the text ID is 0; it then just gets no text override.
  if (second != nullptr && secondTextId != 0) {
    second->SetTextOverride(MakeResourcePlaceholder(secondTextId).GetCString());
  }
  return step;
}

CVOKWindowStep* CVOKWindowGuide::AddStepProcessRun(const CString& name, CVOKInfoBlock* process, DWORD titleTextId,
                                                   const CVOKLookup& processLookup) {
  // A block that is not a CVOKProcess is still accepted: it has no progress IDs to offer, so count
  // stays 0 and the step without progress is chosen. Only a null process is refused.
  auto* typed = DYNAMIC_DOWNCAST(CVOKProcess, process);
  if (process == nullptr) return nullptr;
  const CVOKArrayDWORD* ids = typed != nullptr ? &typed->GetSecondNumberList() : nullptr;
  const INT count = ids != nullptr ? ids->GetCount() : 0;
  const CRuntimeClass* stepClass =
      count > 0 ? RUNTIME_CLASS(CZWGVOKProcessRun) : RUNTIME_CLASS(CZWGVOKProcessRunNoProgress);
  auto* step = DYNAMIC_DOWNCAST(CZWGVOKProcessRun, AddStep(name, stepClass, CVOKLookup(), -1));
  if (step == nullptr) return nullptr;
  step->SetInfoBlockClass(process->GetRuntimeClass());
  step->SetProcessLookup(processLookup);
  if (titleTextId != 0) step->SetTitleTextID(titleTextId);
  // Only a count of exactly two gives two pairs. IDs 7 and 8 fill the first and second pair; a
  // single 7 fills the first pair alone; three IDs use just the first of them; none gives one pair
  // with ID 0.
  if (count == 2) {
    step->AddItemProgress(CZWGVOKProcessRun::kFirstProgressText, CZWGVOKProcessRun::kFirstProgressBar, ids->GetAt(0));
    step->AddItemProgress(CZWGVOKProcessRun::kSecondProgressText, CZWGVOKProcessRun::kSecondProgressBar, ids->GetAt(1));
    step->AddItemStaticData(CZWGVOKProcessRun::kFirstStaticData, 0);
    step->AddItemStaticData(CZWGVOKProcessRun::kSecondStaticData, 1);
    step->SetTemplateID(kTwoProgressTemplate);
  } else {
    step->AddItemProgress(CZWGVOKProcessRun::kFirstProgressText, CZWGVOKProcessRun::kFirstProgressBar,
                          count > 0 ? ids->GetAt(0) : 0);
  }
  return step;
}

CVOKWindowStep* CVOKWindowGuide::AddStepProcessRunNoProgress(const CString& name, const CVOKLookup& windowLookup,
                                                             DWORD titleTextId, const CVOKLookup& processLookup) {
  auto* step = DYNAMIC_DOWNCAST(CZWGVOKProcessRunNoProgress,
                                AddStep(name, RUNTIME_CLASS(CZWGVOKProcessRunNoProgress), CVOKLookup(), -1));
  if (step == nullptr) return nullptr;
  // AddStep was given an empty lookup, so the window lookup is set here. No process object is
  // passed in, so unlike AddStepProcessRun this sets no info-block class and adds no progress
  // items.
  step->SetLookup(windowLookup);
  step->SetProcessLookup(processLookup);
  if (titleTextId != 0) step->SetTitleTextID(titleTextId);
  return step;
}

INT CVOKWindowGuide::GetStepCount() const { return m_steps.GetSubBlockCountDirect(); }

CVOKWindowStep* CVOKWindowGuide::GetStepAt(INT index) const {
  return DYNAMIC_DOWNCAST(CVOKWindowStep, m_steps.GetSubBlockAt(index));
}

BOOL CVOKWindowGuide::IsStepAvailable(CVOKWindowStep* step) const {
  if (step == nullptr) return FALSE;
  BOOL answer = TRUE;
  // The return value tells whether the evaluation worked, and answer holds its outcome; both must
  // be true. The test uses the guide's block because the step may not have one yet, and nothing is
  // cached, so availability can change as that block is edited.
  if (!step->GetWindowConditions().EvaluateSet(GetShownBlock(), &answer, TRUE)) return FALSE;
  return answer ? TRUE : FALSE;
}

INT CVOKWindowGuide::GetNextStep(INT index) const {
  const INT count = GetStepCount();
  // With four steps and step 2 unavailable, index 1 leads to 3, and index 3 leads to 4, the count,
  // which means there is no further step. Passing -1 finds the first available step.
  for (INT i = index + 1; i < count; ++i) {
    CVOKWindowStep* step = GetStepAt(i);
    if (step == nullptr) return index;
    if (IsStepAvailable(step)) return i;
  }
  return count;
}

INT CVOKWindowGuide::GetPreviousStep(INT index) const {
  CVOKWindowStep* current = GetStepAt(index);
  // IsKindOf also covers classes derived from the process-run step, so there is no way back from
  // those either.
  if (current == nullptr || current->IsKindOf(RUNTIME_CLASS(CZWGVOKProcessRun))) return -1;
  // With step 1 unavailable, index 2 leads back to 0. If step 0 is unavailable too, the loop runs
  // out and the result is -1.
  for (INT i = index - 1; i >= 0; --i) {
    CVOKWindowStep* step = GetStepAt(i);
    if (step == nullptr) return index;
    if (IsStepAvailable(step)) return i;
  }
  return -1;
}

// The base guide never holds the user back; a derived guide overrides this to refuse the move.
BOOL CVOKWindowGuide::CheckStepAvailable(CVOKWindowStep* /*step*/, CVOKObject* /*dialog*/) { return TRUE; }

BOOL CVOKWindowGuide::PrepareStepInfoBlock(CVOKWindowStep* step) {
  if (step == nullptr) return ErrorFail();
  // A step that already has a block is not looked up again, so a later change of the guide's shown
  // block does not reach it by this call.
  if (step->GetShownBlock() != nullptr) return TRUE;
  if (CVOKInfoBlock* block = step->GetInfoBlock(GetShownBlock())) step->SetShownBlock(block);
  if (step->GetShownBlock() == nullptr && step->GetInfoBlockClass() != nullptr) return ErrorFail();
  return TRUE;
}

// --- The tabbed window --------------------------------------------------------------------

CVOKWindowTabbed::CVOKWindowTabbed(DWORD classId, const CRuntimeClass* infoBlockClass, DWORD titleTextId)
    : CVOKWindow(classId, infoBlockClass, 0, titleTextId) {
  AddSubBlock(&m_tabs, 0);
  AddExcludedSubBlock(&m_tabs);
}

CVOKWindowTabbed::~CVOKWindowTabbed() {
  // CVOKWindowTabs declares no destructor that empties it, as the guide's collection does, so the
  // pages are removed here before the collection itself is detached.
  RemoveAllLastFirst(m_tabs);
  RemoveSubBlock(&m_tabs);
}

CVOKWindowStep* CVOKWindowTabbed::AddTab(const CString& name, const CRuntimeClass* pageClass, const CVOKLookup& lookup,
                                         INT /*position*/, DWORD titleTextId) {
  // The position argument is ignored: the page is created at -1, the end, so tab order is the
  // order of the AddTab calls.
  CVOKInfoBlock* made = m_tabs.CreateSubBlock(pageClass, 0, name, -1);
  auto* page = DYNAMIC_DOWNCAST(CVOKWindowStep, made);
  if (page == nullptr) {
    if (made != nullptr) m_tabs.RemoveSubBlock(made);
    return nullptr;
  }
  page->SetNoRead(TRUE);
  page->SetNoWrite(TRUE);
  page->SetLookup(lookup);
  if (titleTextId != 0) page->SetTitleTextID(titleTextId);
  return page;
}

BOOL CVOKWindowTabbed::ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  for (INT i = 0; i < m_tabs.GetSubBlockCountDirect(); ++i) {
    auto* page = DYNAMIC_DOWNCAST(CVOKWindowStep, m_tabs.GetSubBlockAt(i));
    if (page == nullptr) return ErrorFail();
    // Cleared first so that a page whose block cannot be found below is not left showing the block
    // of an earlier pass.
    page->SetShownBlock(nullptr);
    CVOKInfoBlock* pageBlock = page->GetInfoBlock(block);
    // Stricter than PrepareStepInfoBlock: a page without a block is an error here even if it names
    // no info-block class.
    if (pageBlock == nullptr) return ErrorFail();
    page->SetShownBlock(pageBlock);
    if (!page->ReadListedConfigsWorking(pageBlock, parent)) return ErrorFailFrom(page);
  }
  return CVOKWindow::ReadListedConfigs(block, parent);
}

BOOL CVOKWindowTabbed::WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  for (INT i = 0; i < m_tabs.GetSubBlockCountDirect(); ++i) {
    auto* page = DYNAMIC_DOWNCAST(CVOKWindowStep, m_tabs.GetSubBlockAt(i));
    if (page == nullptr) return ErrorFail();
    // The page writes the block it was given in ReadListedConfigs; the block argument serves only
    // the window's own list at the end. When a page fails, the pages before it have already been
    // written and the window's own list is not reached.
    if (!page->WriteListedConfigsWorking(page->GetShownBlock(), parent)) return ErrorFailFrom(page);
  }
  return CVOKWindow::WriteListedConfigs(block, parent);
}
