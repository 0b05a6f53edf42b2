// The action: a thread object that works on one object, run inline or on a
// thread of its own, with a guarded execute step and a between-objects check of
// stop and pause requests. Execute runs only on an object of the declared input
// class (any other fails the run), and while it runs the object knows the
// action is applied to it. A simulated access fault in Execute is reported and
// fails the run; a real memory fault is reported with the action's class and
// ends the process.
#include "infoblock/rules/action.h"

#include "core/lock.h"
#include "core/seams.h"
#include "infoblock/block/names.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/lookup/lookup_value.h"
#include "infoblock/rules/action_condition.h"
#include "infoblock/rules/input.h"
#include "infoblock/storage/config_road.h"
#include "infoblock/rules/block_rules.h"
#include "platform/com/fault.h"
#include "platform/win32/fatal_fault.h"
#include "platform/ui/window.h"

IMPLEMENT_DYNCREATE(CVOKAction, CVOKThread)

CVOKAction::CVOKAction(DWORD classId) : CVOKThread(classId), m_inputInfo(new CVOKInputInfo) {
  AddDataItem(&m_sectionIndex, CVOKString(u"SectionIndex"), kItemNotSaved);
  SetEnabledDataItem(&m_enabled, kItemSaved);
  AddDataItem(&m_useNewThread, CVOKString(u"UseNewThread"), kItemNotSaved);
  AddDataItem(&m_stopProcessingItems, CVOKString(u"StopProcessingItems"), kItemNotSaved);
  AddDataItem(&m_lookupRedirect, CVOKString(u"LookupRedirect"), kItemNotSaved);
}

CVOKAction::~CVOKAction() { delete m_inputInfo; }

BOOL CVOKAction::Run(CVOKObject* object, BOOL newThread) {
  VOKAssertNoTableLocksHeld("an action");
  if (newThread) {
    // Binding a new object under a running thread would change its input.
    CZIBVOKThreadInfo* info = GetThreadInfo();
    if (info != nullptr && info->GetStatus() != VOK_THREAD_ENDED) return ErrorFail();
  }
  m_actionObject = object;
  m_inputObject = nullptr;
  if (m_lookupRedirect.GetStepCount() > 0 && m_lookupRedirect.IsNotEqualTo(CVOKLookup(CString(u"ActionObject")))) {
    CVOKLookup redirect(m_lookupRedirect);
    redirect.SetNoReadActions(m_redirectOption != 0 ? TRUE : FALSE);
    if (object != nullptr) {
      m_inputObject = object;
      m_actionObject = nullptr;
      m_actionObject = redirect.Resolve(this, FALSE);
      if (m_actionObject == nullptr) {
        CopyErrorsFrom(&redirect);
        return ErrorFail();
      }
    } else {
      m_actionObject = redirect.Resolve(nullptr, FALSE);
    }
  }
  m_useNewThread.SetValue(newThread ? TRUE : FALSE);
  m_stopProcessingItems.SetValue(FALSE);
  if (newThread) return StartThread() != nullptr ? TRUE : FALSE;
  return RunBody(FALSE);
}

BOOL CVOKAction::RunWithSourceAndDestination(CVOKInfoBlock* source, CVOKInfoBlock* destination) {
  CZIBVOKSourceAndDestination pair;
  pair.SetParentLink(this);
  pair.SetSource(source);
  pair.SetDestination(destination);
  const BOOL result = Run(&pair, FALSE);
  // The action lets go of the pair before it goes.
  SetActionObject(nullptr);
  return result;
}

BOOL CVOKAction::StopAndRerun(CVOKObject* object) {
  if (object == nullptr) object = GetParent();
  CZIBVOKThreadInfo* info = GetThreadInfo();
  if (info != nullptr && info->GetStatus() == VOK_THREAD_RUNNING) {
    info->SetStop(TRUE);
    if (!WaitUntilEnded(nullptr)) return ErrorPropagate();
  }
  return Run(object, m_useNewThread.GetValue());
}

BOOL CVOKAction::ExecuteGuarded(VOKActionRunState& state) {
  state.entered = 1;
  // A real memory fault is not survived: it is reported with this context
  // and ends the process.
  const platform::FatalFaultContext context("Running action", GetClassID());
  try {
    return ExecuteOnInput();
  } catch (const platform::SimulatedFault& fault) {
    if (fault.code != EXCEPTION_ACCESS_VIOLATION) throw;
    ReportAccessViolation(&fault, CString(u"Running action"), this);
    return FALSE;
  }
}

BOOL CVOKAction::ExecuteOnInput() {
  auto* block = DYNAMIC_DOWNCAST(CVOKInfoBlock, m_actionObject);
  if (m_actionObject == nullptr) return Execute(nullptr);
  const CRuntimeClass* ownClass = GetRuntimeClass();
  if (block != nullptr) block->AddAppliedClass(ownClass);
  BOOL result = FALSE;
  if (m_inputInfo == nullptr) {
    result = ErrorFail();
  } else if (m_inputInfo->GetInputClass() != nullptr && !m_actionObject->IsKindOf(m_inputInfo->GetInputClass())) {
    result = ErrorFail();
  } else {
    result = Execute(m_actionObject);
  }
  if (block != nullptr) block->RemoveAppliedClass(ownClass);
  return result;
}

BOOL CVOKAction::Execute(CVOKObject* /*object*/) { return ErrorFail(); }

BOOL CVOKAction::RunThreadWork() {
  VOKActionRunState state;
  return ExecuteGuarded(state);
}

BOOL CVOKAction::CheckPauseAndStop() {
  CZIBVOKThreadInfo* info = GetCurrentThreadInfo();
  if (info == nullptr) return TRUE;
  if (!info->IsStopRequested() && info->IsPauseRequested()) {
    NotifyThreadWindow();
    info->SetStatus(VOK_THREAD_PAUSED);
    NotifyStatusChanged(VOK_THREAD_PAUSED);
    NotifyThreadWindow();
    Pause();
    NotifyThreadWindow();
    info->SetStatus(VOK_THREAD_RUNNING);
    NotifyStatusChanged(VOK_THREAD_RUNNING);
    NotifyThreadWindow();
  }
  if (!info->IsStopRequested() && info->GetContinueCondition() != nullptr) {
    auto* condition = DYNAMIC_DOWNCAST(CVOKCondition, info->GetContinueCondition());
    BOOL goOn = FALSE;
    if (condition == nullptr || !condition->EvaluateObject(this, &goOn) || !goOn) info->SetStop(TRUE);
  }
  if (!info->IsStopRequested()) return FALSE;
  NotifyThreadWindow();
  return TRUE;
}

BOOL CVOKAction::GetNamedObject(const CString& name, CVOKObject*& out) {
  if (VOKIsSameName(name, u"ActionObject")) {
    out = m_actionObject;
    return TRUE;
  }
  return CVOKThread::GetNamedObject(name, out);
}

CVOKObject* CVOKAction::GetLookupObject(const CVOKLookupItem* step, const CVOKLookup* lookup) {
  if (step == nullptr) return nullptr;
  const BOOL exactClass = lookup != nullptr ? lookup->GetExactClass() : FALSE;
  if (auto* object = DYNAMIC_DOWNCAST(CVOKInfoBlock, m_actionObject);
      object != nullptr && step->Matches(object, exactClass)) {
    return object;
  }
  const CVOKString* name = step->GetName();
  if (name == nullptr) return nullptr;
  if (VOKIsSameName(name->GetCString(), u"ActionObject") || VOKIsSameName(name->GetCString(), u"ProcessItem")) {
    CVOKObject* named = nullptr;
    return GetNamedObject(name->GetCString(), named) ? named : nullptr;
  }
  for (BOOL anyCase : {FALSE, TRUE}) {
    for (INT i = 0; i < GetSubBlockCountDirect(); ++i) {
      CVOKInfoBlock* child = GetSubBlockAt(i);
      if (child == nullptr) continue;
      const BOOL same = anyCase ? (child->GetName().GetCString().CompareNoCase(name->GetCString()) == 0)
                                : (child->GetName().GetCString() == name->GetCString());
      if (same) return child;
    }
  }
  return nullptr;
}

void CVOKAction::NotifyParent(CVOKObject* notification) {
  if (notification == nullptr) return;
  if (GetWindow() != nullptr) {
    SendMessageW(GetWindow(), VOK_WM_ACTION_NOTIFY, reinterpret_cast<WPARAM>(notification), 0);
  }
  CVOKThread::NotifyParent(notification);
}

void CVOKAction::NotifyStatusChanged(INT status) {
  if (GetWindow() != nullptr) PostMessageW(GetWindow(), VOK_WM_THREAD_REFRESH, 0, 0);
  CVOKThread::NotifyStatusChanged(status);
}

BOOL CVOKAction::IsProgressAvailable() const {
  const CRuntimeClass* progressClass = ClassRegistryGetClass(kProgressClassID);
  if (progressClass == nullptr) return FALSE;
  return FindSubBlockOfClass(progressClass, TRUE, TRUE) != nullptr ? TRUE : FALSE;
}

// --- Running actions for a block ------------------------------------------------

BOOL VOKRunAction(CVOKInfoBlock& block, CVOKObject* actionObject, CVOKObject* input, CVOKInfoBlock* destination) {
  auto* action = DYNAMIC_DOWNCAST(CVOKAction, actionObject);
  if (action == nullptr || block.GetReadSuppressed() != 0) return block.ErrorFail();
  if (!action->ConditionsCheckBeforeRun()) return TRUE;
  BOOL ran = FALSE;
  if (destination != nullptr) {
    ran = action->RunWithSourceAndDestination(DYNAMIC_DOWNCAST(CVOKInfoBlock, input), destination);
  } else {
    ran = action->Run(input, FALSE);
  }
  if (!ran) return block.ErrorFailFrom(action);
  return TRUE;
}

BOOL VOKRunTempAction(CVOKInfoBlock& block, const CVOKPtrRuntimeClass& actionClass, CVOKObject* input,
                      CVOKInfoBlock* destination, CVOKObject** outAction) {
  if (outAction != nullptr) *outAction = nullptr;
  CVOKInfoBlock* actions = block.GetTempSubBlock(CVOKString(u"TempActions"));
  if (actions == nullptr || actionClass.GetClass() == nullptr) return block.ErrorFail();
  auto* action = DYNAMIC_DOWNCAST(CVOKAction, actions->GetOrCreateSubBlockOfClass(actionClass.GetClass(), FALSE));
  if (action == nullptr) return block.ErrorFail();
  if (outAction != nullptr) *outAction = action;
  action->SetParentLink(&block);
  return VOKRunAction(block, action, input, destination);
}

// A block stored with its parent has the parent's configuration read when
// it was not read yet; a block without parent succeeds. A block whose
// record in its parent is not stored with the parent fails (16000115).
BOOL CVOKInfoBlock::IsSavedWithParent() {
  CVOKInfoBlock* parent = GetParent();
  if (parent == nullptr) return TRUE;
  const CZZVOKInfoBlockSubBlockInfo* record = parent->FindSubBlockInfo(this);
  if (record == nullptr || !record->IsSavedWithParent()) return ErrorFail();
  if (!VOKConfigReadIfNeeded(*parent, CString(), FALSE)) return ErrorFailFrom(parent);
  return TRUE;
}
