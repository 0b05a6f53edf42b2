// The read-only windows of an assignment's interval logs: the list of its
// logs, and one log with its objects and how far each was processed.
//
// This file defines what interval_log_windows.h declares. The dialog templates
// of its windows are in the resource scripts of windows/engine/resources/.
#include "windows/engine/interval_log_windows.h"

#include <memory>

#include "engine/assignment_interval_log.h"
#include "engine/assignment_interval_logs.h"
#include "windows/window_lookups.h"

// Shows interval logs in two kinds of window, one listing the logs of an assignment and one
// showing a single log with its objects. Both build their list and buttons while the block is
// being read, then hand over to CVOKWindow::ReadListedConfigs, so the items exist before the base
// reads through them. The list window takes its columns from a sample log of the class the block
// declares, while the single-log window has four fixed columns. The three derived log windows
// reuse all of that and differ just in class id, edited class and two label texts.
IMPLEMENT_DYNCREATE(CZWIBVOKAssignmentIntervalLogs, CVOKWindow)
IMPLEMENT_DYNCREATE(CZWIBVOKAssignmentIntervalLog, CVOKWindow)
IMPLEMENT_DYNCREATE(CZWIBVOKAssignmentIntervalLogPSTFiles, CZWIBVOKAssignmentIntervalLog)
IMPLEMENT_DYNCREATE(CZWIBVOKAssignmentIntervalLogExchangeMailboxes, CZWIBVOKAssignmentIntervalLog)
IMPLEMENT_DYNCREATE(CZWIBVOKAssignmentIntervalLogExchangePublicFolders, CZWIBVOKAssignmentIntervalLog)

// --- The logs of an assignment -------------------------------------------------------------------

CZWIBVOKAssignmentIntervalLogs::CZWIBVOKAssignmentIntervalLogs()
    : CVOKWindow(kClassID, RUNTIME_CLASS(CZIBVOKAssignmentIntervalLogs), kTemplate, kTitleTextID) {
  AddReadConfigLookup(VOKEditedPath(u""), TRUE, FALSE);
}

// The list is built here and not in the constructor because its columns depend on the class of
// sub-blocks that the block declares. A null block, or one that declares no such class, fails the
// read before any item is added.
BOOL CZWIBVOKAssignmentIntervalLogs::ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  if (block == nullptr || block->GetSubBlockClass() == nullptr) return ErrorFail();
  // Taken before AddItemList, since the list's own presence marks an earlier read. A later read
  // replaces the list but must not add the two buttons again.
  const bool first = GetItem(kLogList) == nullptr;
  CZZVOKWindowList list;
  // A log of the declared kind names the columns of the list.
  std::unique_ptr<CObject> made(block->GetSubBlockClass()->CreateObject());
  // The sample log is used just to fill in the columns and is freed when the method returns. It
  // does not become a row or a part of the block.
  auto* log = DYNAMIC_DOWNCAST(CVOKInfoBlock, made.get());
  if (log == nullptr) return ErrorFail();
  log->UpdateSummaryItems(&list.GetColumns());
  list.SetLookupSource(VOKEditedPath(u"SubBlocks!Class=AssignmentIntervalLog"));
  AddItemList(kLogList, list);
  if (first) {
    AddItemButton(kOpenButton, CVOKLookup(), 1000, kLogList, 0, FALSE);
    AddItemButton(kDeleteButton, CVOKLookup(), 1024, kLogList, 0, FALSE);
    SetItemTextResource(kDeleteButton, kDeleteText);
  }
  return CVOKWindow::ReadListedConfigs(block, parent);
}

// --- One log -------------------------------------------------------------------------------------

CZWIBVOKAssignmentIntervalLog::CZWIBVOKAssignmentIntervalLog()
    : CZWIBVOKAssignmentIntervalLog(kClassID, RUNTIME_CLASS(CZIBVOKAssignmentIntervalLog), 0, 0) {}

// A text id of 0 means that the label is not set here, which is what the public constructor passes
// for a plain log.
CZWIBVOKAssignmentIntervalLog::CZWIBVOKAssignmentIntervalLog(DWORD classId, const CRuntimeClass* edited,
                                                             DWORD headingText, DWORD listText)
    : CVOKWindow(classId, edited, kTemplate, kTitleTextID) {
  AddReadConfigLookup(VOKEditedPath(u""), TRUE, FALSE);
  // A view: the log is never written back.
  SetKeepOwnBlock(TRUE);
  if (headingText != 0) SetItemTextResource(kHeadingLabel, headingText);
  if (listText != 0) SetItemTextResource(kListLabel, listText);
}

BOOL CZWIBVOKAssignmentIntervalLog::ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  if (block == nullptr) return ErrorFail();
  // Unlike the list of logs, these columns do not depend on the block, so one setup serves later
  // reads too.
  if (GetItem(kObjectList) == nullptr) {
    CZZVOKWindowList list;
    list.SetLookupSource(VOKEditedPath(u"AssociatedObjects"));
    CVOKWindowColumns& columns = list.GetColumns();
    columns.AddColumn(kNameHeading, kColumnText, VOKOwnItem(u"DisplayName"));
    columns.AddColumn(kStatusHeading, kColumnText, VOKOwnItem(u"ProcessingSummaryStatus"));
    columns.AddColumn(kStartHeading, kColumnTime, VOKOwnItem(u"ProcessingStart"));
    columns.AddColumn(kEndHeading, kColumnTime, VOKOwnItem(u"ProcessingEnd"));
    AddItemList(kObjectList, list);
    AddItemButton(kOpenButton, CVOKLookup(), 1000, kObjectList, 0, FALSE);
  }
  return CVOKWindow::ReadListedConfigs(block, parent);
}

CZWIBVOKAssignmentIntervalLogPSTFiles::CZWIBVOKAssignmentIntervalLogPSTFiles()
    : CZWIBVOKAssignmentIntervalLog(kClassID, RUNTIME_CLASS(CZIBVOKAssignmentIntervalLogPSTFiles), 15001210, 15001211) {
}

CZWIBVOKAssignmentIntervalLogExchangeMailboxes::CZWIBVOKAssignmentIntervalLogExchangeMailboxes()
    : CZWIBVOKAssignmentIntervalLog(kClassID, RUNTIME_CLASS(CZIBVOKAssignmentIntervalLogExchangeMailboxes), 15001212,
                                    15001213) {}

// The edited class goes by a MAPI name although the window is named for Exchange; the two belong
// together.
CZWIBVOKAssignmentIntervalLogExchangePublicFolders::CZWIBVOKAssignmentIntervalLogExchangePublicFolders()
    : CZWIBVOKAssignmentIntervalLog(kClassID, RUNTIME_CLASS(CZIBVOKAssignmentIntervalLogMapiPublicFolders), 15001214,
                                    15001215) {}
