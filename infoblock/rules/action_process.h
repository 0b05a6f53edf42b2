// CVOKProcess: an action that runs over many objects, one current item at a
// time; CVOKNotification: a record that hands notifications to the process
// above it.
#pragma once

#include <memory>

#include "core/containers/array.h"
#include "core/containers/map.h"
#include "core/containers/ptr.h"
#include "core/time/time.h"
#include "infoblock/rules/action.h"
#include "infoblock/rules/action_condition.h"

class CVOKPtrAutoDeleteObject;

class CVOKProcess : public CVOKAction {
  DECLARE_DYNCREATE(CVOKProcess)

 public:
  static constexpr DWORD kClassID = 12000029;
  // A display-name text ID other than 0 loads "DisplayName" from the
  // resources (an empty or missing text leaves it empty).
  // kClassID is the registered class ID; the factory gives class ID 0.
  explicit CVOKProcess(DWORD classId = 0, DWORD displayNameTextId = 0);
  ~CVOKProcess() override;

  // Text kinds of a process's log texts, and the event types they are
  // written with.
  static constexpr DWORD kTextRunFinished = 7;
  static constexpr DWORD kTextRunFinishedWithWarnings = 8;
  static constexpr DWORD kTextRunStopped = 10;
  static constexpr DWORD kTextRunErrors = 11;
  static constexpr DWORD kTextItemStarted = 19;
  static constexpr DWORD kTextItemFinished = 20;
  static constexpr DWORD kTextItemFailed = 22;
  static constexpr DWORD kLogTypeRunStopped = 2;
  static constexpr DWORD kLogTypeRunErrors = 4;
  static constexpr DWORD kLogTypeRunFinished = 5;
  static constexpr DWORD kLogTypeRunFinishedWithWarnings = 6;
  static constexpr DWORD kLogTypeItemStarted = 7;
  static constexpr DWORD kLogTypeItemFinished = 8;

  // --- Running for an object ------------------------------------------------
  // The process's work on one object: RunForObject (unless the main step
  // only is to run) and, when it succeeded, RunProcess; the text of a
  // pending stop or pause (kind 10); RunForSubBlocks; then the run's errors
  // (kind 11) and the closing text. A null object fails (16000115).
  BOOL Execute(CVOKObject* object) override;
  // Begins an object, the main run, and the step after the run; the base
  // forms do nothing and succeed.
  virtual BOOL RunForObject(CVOKObject* object);
  virtual BOOL RunProcess(CVOKObject* object);
  virtual BOOL RunForSubBlocks(CVOKObject* object);
  // Called once after the last object of a run over many; the base does
  // nothing and succeeds.
  virtual BOOL RunForObjectDefault(CVOKObject* object);
  // RunForSubBlocks, then, when the second number list is not empty, the
  // progress block (a sub-block) is reset and reported. The answer is
  // RunForSubBlocks' in every case.
  BOOL RunForSubBlocksWithProgress(CVOKObject* object);
  // Logs the errors of a failed step of the block (null: the process):
  // the block's text of the kind (when it names a framework text above
  // 10,000,000) goes first onto its error list, once; then the text of the
  // list is written to the log as an event of type 4. An empty list fails
  // (16000115).
  BOOL LogRunErrors(DWORD textKind, CVOKInfoBlock* block);

  // --- Items ---------------------------------------------------------------------
  // Makes the item the current item (not owned), then runs BeginItem on it.
  BOOL BeginItemWithObject(CVOKInfoBlock* item);
  // The per-item operations; the base forms do nothing and succeed (the
  // skip test sets *skip to FALSE).
  virtual BOOL BeginItem(CVOKInfoBlock* item);
  virtual BOOL RunItem(CVOKInfoBlock* item);
  virtual BOOL EndItem(CVOKInfoBlock* item);
  virtual BOOL IsItemSkipped(CVOKInfoBlock* item, BOOL* skip);
  // The per-item step: waits out a pause, leaves the item alone when the run
  // must stop or the skip test skips it, else logs the start (kind 19),
  // runs BeginItem and, when it succeeds, RunItem, then EndItem in every
  // case, and logs the end (kind 20) or the item's errors (kind 22). FALSE
  // only when the skip test fails; the current item is empty afterwards.
  virtual BOOL ProcessItem(CVOKInfoBlock* item);
  // The per-item step over the block's direct sub-blocks of its declared
  // sub-block class, as they were when the pass began; an entry that has
  // left the block since is passed over. A stop fails with 16000214; a null
  // block answers FALSE.
  BOOL CollectObjects(CVOKInfoBlock* block);
  // Runs the per-item step on every sub-block, at all levels, that is of
  // the block's declared sub-block class, checking for pause and stop
  // before each one. FALSE for a null block; a stop fails the run with
  // 16000214.
  virtual BOOL RunItemsOfSubBlocks(CVOKInfoBlock* block);
  // A notification the process handles; processes that handle them
  // override it, the base fails (16000115).
  virtual BOOL OnNotification(CVOKObject* object, DWORD kind);
  // Adds the amount to the progress block's "Position" and reports it.
  void ReportProgressAdd(CVOKInfoBlock* progress, INT amount);
  // When the progress block's "Total" is not 0: "Total" 0, "Position" -1,
  // reported, then a pause of 100 ms; otherwise nothing.
  void ReportProgressEnd(CVOKInfoBlock* progress);
  // Sets the progress block's "Total" and "Position" to 0 and reports the
  // block to the parent; nothing for a null block.
  void ReportProgressReset(CVOKInfoBlock* progress);

  // Lets the holder create an object of this process's own class.
  virtual BOOL CreateInstance(CVOKPtrAutoDeleteObject& holder);

  CVOKInfoBlock* GetCurrentItem() const { return m_currentItem; }
  const CVOKString& GetDisplayNameValue() const { return m_displayName; }
  CVOKArrayDWORD& GetFirstNumberList() { return m_firstNumbers; }
  CVOKArrayDWORD& GetSecondNumberList() { return m_secondNumbers; }
  BOOL GetMainStepOnly() const { return m_flag.GetValue(); }
  void SetMainStepOnly(BOOL only) { m_flag.SetValue(only); }

  // "ProcessItem" answers the current item; other names go to the action.
  BOOL GetNamedObject(const CString& name, CVOKObject*& out) override;
  // Kind 1 answers 0: a process's display name is always its "DisplayName"
  // item (which the constructor may fill from a text ID). Others as an
  // action.
  DWORD GetTextResourceID(DWORD textKind) const override;

  // The control of the process window that shows the log lines.
  static constexpr int kLogListControlID = 18505;
  // The list of the guide's process-run page, which shows the run's log
  // lines as they are written.
  static constexpr int kRunPageListControlID = 18073;
  // Shows the item in the process window's log list and appends it to the
  // event-log file (keeping a copy in its "Events" when it asks so), then
  // hands it to the parent. Without a window and without a log file path the
  // item goes straight to the parent. An item whose display text is empty
  // is neither shown, written nor handed on.
  BOOL WriteEventLog(CVOKEventLogItem* item) override;
  // The process's event-log file: its sub-block of the event-log file class
  // (derived classes too); with create, one is made when there is none.
  // Null when there is none or none can be made.
  CVOKInfoBlock* GetEventLogFile(BOOL create);
  // What the process takes as the items it processes.
  const CVOKInputInfo& GetItemInputInfo() const { return m_itemInputInfo; }
  CVOKInputInfo& GetItemInputInfo() { return m_itemInputInfo; }

 private:
  CVOKInputInfo m_itemInputInfo;
  CVOKString m_displayName;
  CVOKString m_description;
  CVOKInfoBlock* m_currentItem = nullptr;  // not owned
  CVOKArrayDWORD m_firstNumbers;
  CVOKTime m_time;
  mBOOL m_flag;
  CVOKArrayDWORD m_secondNumbers;
  mDWORD m_number;
  CVOKObject* m_objectHeld = nullptr;           // run state of the rule engine; not owned
  std::unique_ptr<CVOKInfoBlock> m_fileSystem;  // made on the first write to a log file
};

// A notification record: counts the notifications it delivers, by kind, and
// hands each to the nearest enclosing process of the class it is set up
// for.
class CVOKNotification : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CVOKNotification)

 public:
  static constexpr DWORD kClassID = 12000111;
  explicit CVOKNotification(DWORD classId = kClassID);

  // Counts the delivery (before any check), then calls OnNotification of
  // the nearest ancestor of the process class. FALSE with 16000115 when no
  // class is set or no such process encloses the record, or with the
  // process's errors when it refuses the notification.
  virtual BOOL Notify(DWORD kind);

  // The number of deliveries of the kind so far.
  DWORD GetDeliveryCount(DWORD kind) const;
  void SetProcessClass(const CRuntimeClass* processClass) { m_processClass = CVOKPtrRuntimeClass(processClass); }
  const CRuntimeClass* GetProcessClass() const { return m_processClass.GetClass(); }

 private:
  CVOKMapDWORDToDWORD m_deliveries;
  CVOKPtrRuntimeClass m_processClass;
};
