// CVOKProcess: an action that runs over many objects, one current item at a
// time.
#pragma once

#include <memory>

#include "core/containers/array.h"
#include "core/time/time.h"
#include "infoblock/action.h"
#include "infoblock/action_condition.h"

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

  // Makes the item the current item (not owned), then runs BeginItem on it.
  BOOL BeginItemWithObject(CVOKInfoBlock* item);
  // The per-item start; the base accepts every item.
  virtual BOOL BeginItem(CVOKInfoBlock* item);
  // The per-item step; the base starts the item (BeginItemWithObject).
  virtual BOOL ProcessItem(CVOKInfoBlock* item);
  // Runs the per-item step on every sub-block, at all levels, that is of
  // the block's declared sub-block class, checking for pause and stop
  // before each one. FALSE for a null block; a stop fails the run with
  // 16000214.
  virtual BOOL RunItemsOfSubBlocks(CVOKInfoBlock* block);
  // A notification the process handles; processes that handle them
  // override it, the base fails (16000115).
  virtual BOOL OnNotification(CVOKObject* object, DWORD kind);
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

  // The control of the process window that shows the log lines.
  static constexpr int kLogListControlID = 18505;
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
