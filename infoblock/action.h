// CVOKAction: a thread object that works on one object, started through Run
// inline or on a thread of its own, with a guarded execute step and the
// between-objects check of stop and pause requests.
#pragma once

#include "infoblock/thread.h"

// The run-state record of one execute step; the guarded execute marks it as
// entered.
struct VOKActionRunState {
  LONG entered = 0;
};

class CVOKAction : public CVOKThread {
  DECLARE_DYNCREATE(CVOKAction)

 public:
  explicit CVOKAction(DWORD classId = 0);
  ~CVOKAction() override;

  // Binds the object (may be null) and runs the action: without newThread on
  // the calling thread, answering the work's result; with it on a thread of
  // its own, answering TRUE once that thread has published its information
  // block (FALSE with errors when no thread could be started, or one still
  // runs).
  BOOL Run(CVOKObject* object, BOOL newThread);
  // Stops a running thread of this action, waits for its end, and runs again
  // on the object (null: the parent block) with the stored "UseNewThread".
  virtual BOOL StopAndRerun(CVOKObject* object = nullptr);

  // Marks the run state as entered and calls ExecuteOnInput. A simulated
  // access violation inside is reported ("Running action") and gives FALSE;
  // any other fault passes on.
  virtual BOOL ExecuteGuarded(VOKActionRunState& state);
  // The action's own work on its action object; the base does nothing.
  virtual BOOL ExecuteOnInput();

  // Between objects: waits out a pause request of the calling thread; TRUE
  // when the run must end (no thread information or a stop request).
  BOOL CheckPauseAndStop();

  CVOKObject* GetActionObject() const { return m_actionObject; }
  void SetActionObject(CVOKObject* object) { m_actionObject = object; }
  CVOKObject* GetInputObject() const { return m_inputObject; }
  BOOL GetUseNewThread() const { return m_useNewThread.GetValue(); }
  BOOL GetStopProcessingItems() const { return m_stopProcessingItems.GetValue(); }

  // "ActionObject" answers the action object; other names go to the base.
  BOOL GetNamedObject(const CString& name, CVOKObject*& out) override;
  void NotifyStatusChanged(INT status) override;

 protected:
  BOOL RunThreadWork() override;

 private:
  mBOOL m_useNewThread;
  mBOOL m_stopProcessingItems;
  CVOKObject* m_actionObject = nullptr;
  CVOKObject* m_inputObject = nullptr;
};
