// CVOKAction: a thread object that works on one object, started through Run
// inline or on a thread of its own, with a guarded execute step and the
// between-objects check of stop and pause requests.
#pragma once

#include <atomic>

#include "infoblock/lookup/lookup_value.h"
#include "infoblock/rules/action_thread.h"

class CVOKInputInfo;

// Sent to an action's window with a notification object.
constexpr UINT VOK_WM_ACTION_NOTIFY = 0x8003;  // WM_APP + 3; wParam: the notification object

// The run-state record of one execute step; the guarded execute marks it as
// entered.
struct VOKActionRunState {
  LONG entered = 0;
};

class CVOKAction : public CVOKThread {
  DECLARE_DYNCREATE(CVOKAction)

 public:
  static constexpr DWORD kClassID = 11000069;
  // The progress block that reports how far a run has come.
  static constexpr DWORD kProgressClassID = 13000102;
  // kClassID is the registered class ID; the factory (a default
  // construction) gives class ID 0.
  explicit CVOKAction(DWORD classId = 0);
  ~CVOKAction() override;

  // Binds the object (may be null) and runs the action: without newThread on
  // the calling thread, answering the work's result; with it on a thread of
  // its own, answering TRUE once that thread has published its information
  // block (FALSE with errors when no thread could be started, or one still
  // runs).
  BOOL Run(CVOKObject* object, BOOL newThread);
  // Runs the action inline on a temporary source-and-destination pair (its
  // parent the action) holding the two blocks; the run's result, the errors
  // staying on the action. The pair is gone afterwards.
  BOOL RunWithSourceAndDestination(CVOKInfoBlock* source, CVOKInfoBlock* destination);
  // Stops a running thread of this action, waits for its end, and runs again
  // on the object (null: the parent block) with the stored "UseNewThread".
  virtual BOOL StopAndRerun(CVOKObject* object = nullptr);

  // Marks the run state as entered and calls ExecuteOnInput. A simulated
  // access violation inside is reported ("Running action") and gives FALSE;
  // any other fault passes on.
  virtual BOOL ExecuteGuarded(VOKActionRunState& state);
  // Executes the action on its action object: an info block records the
  // action's class among its applied classes while Execute runs, and must be
  // of the input class when the input description names one (16000115).
  virtual BOOL ExecuteOnInput();
  // The action's work on the object (may be null); the base fails (16000115).
  virtual BOOL Execute(CVOKObject* object);

  // Between objects: waits out a pause request of the calling thread, then
  // asks the thread's continue condition, when one is set, about this action
  // (a failed or FALSE evaluation sets the stop request). TRUE when the run
  // must end (no thread information or a stop request).
  BOOL CheckPauseAndStop();

  CVOKObject* GetActionObject() const { return m_actionObject; }
  void SetActionObject(CVOKObject* object) { m_actionObject = object; }
  CVOKObject* GetInputObject() const { return m_inputObject; }
  BOOL GetUseNewThread() const { return m_useNewThread.GetValue(); }
  BOOL GetStopProcessingItems() const { return m_stopProcessingItems.GetValue(); }
  CVOKInputInfo* GetInputInfo() const { return m_inputInfo; }
  BOOL IsEnabledValue() const { return m_enabled.GetValue(); }
  // The stop-request flag of the action itself (FALSE in a new action).
  void RequestStop() { m_stopRequested.store(TRUE, std::memory_order_release); }
  BOOL IsStopRequested() const { return m_stopRequested.load(std::memory_order_acquire); }
  // The redirect option word (0 unless an action sets it): the option word
  // that the action's redirect lookup is resolved with.
  DWORD GetRedirectOption() const { return m_redirectOption; }
  void SetRedirectOption(DWORD option) { m_redirectOption = option; }
  // "LookupRedirect": when it has steps and is not the plain lookup
  // "ActionObject", Run resolves it (from the action, the given object
  // becoming the input; or from nothing without an object) to the object the
  // action works on. SetLookup assigns it.
  const CVOKLookup& GetLookupRedirect() const { return m_lookupRedirect; }
  BOOL SetLookup(CVOKLookup lookup) override {
    m_lookupRedirect.Assign(lookup);
    return TRUE;
  }
  // A step that matches the action object gives it; else the names
  // "ActionObject" and "ProcessItem" give their named objects, else a
  // sub-block of the step's name (exact, then ignoring case); else null.
  CVOKObject* GetLookupObject(const CVOKLookupItem* step, const CVOKLookup* lookup) override;

  // --- Log messages (infoblock/errors/event_log_items.cpp) -------------------------------
  // Writes one event-log item (LogEventText); its result.
  BOOL WriteLogText(CVOKString text, DWORD logType, CVOKObject* object, const CVOKObject* extraValue = nullptr);
  // Writes the class text of the kind (a resource reference to the kind's
  // text ID); a kind without a text ID writes nothing and answers TRUE.
  BOOL WriteLogTextOfKind(DWORD textKind, DWORD logType, CVOKObject* object);
  // Writes the resource text of the ID with log type 0.
  BOOL WriteLogMessage(DWORD textId, CVOKObject* object);
  // Writes the text as a resource text (its fields expanded) with log type 0.
  BOOL WriteLogResourceText(const CVOKString& text, CVOKObject* object);
  // Without an object the item is about the action object, when there is one.
  BOOL LogEventText(const CVOKString& text, DWORD logType, CVOKObject* object, const CVOKObject* extraValue) override;

  // TRUE when the action has exactly one sub-block of the progress block's
  // class (derived classes too); FALSE while that class is not registered.
  virtual BOOL IsProgressAvailable() const;

  // "ActionObject" answers the action object; other names go to the base.
  BOOL GetNamedObject(const CString& name, CVOKObject*& out) override;
  void NotifyStatusChanged(INT status) override;
  // Ignores a null object. With a window of its own the action first sends
  // it VOK_WM_ACTION_NOTIFY (the object as wParam, 0 as lParam) and waits
  // for it; then the object goes to the parent.
  void NotifyParent(CVOKObject* notification) override;

 protected:
  BOOL RunThreadWork() override;

 private:
  mINT m_sectionIndex{-1};
  mBOOL m_useNewThread;
  mBOOL m_stopProcessingItems;
  CVOKObject* m_actionObject = nullptr;  // not owned
  CVOKInputInfo* m_inputInfo;
  mBOOL m_enabled{TRUE};
  CVOKObject* m_inputObject = nullptr;  // not owned
  DWORD m_redirectOption = 0;
  std::atomic<BOOL> m_stopRequested{FALSE};
  CVOKLookup m_lookupRedirect;
};
