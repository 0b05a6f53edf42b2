// The usage report of a single-share server: the days of all its mailbox stores
// merged by date, filtered to the chosen range of days, written as an HTML
// report and shown. The records read are copies, so making a report changes no
// stored usage data.
#include "product/singleshare/single_share_report.h"

#include "infoblock/rules/block_rules.h"
#include "infoblock/rules/input.h"
#include "infoblock/storage/config_road.h"
#include "product/singleshare/single_share_servers.h"
#include "product/singleshare/single_share_usage.h"
#include "system/files/report_actions.h"

// Create builds the report into a sub-block of the action, and View derives from it to show that
// same result. Both start in CreateReport, which reads and merges the usage data, narrows it to
// the dates set and hands it to the report action; View goes on only if that succeeded.
IMPLEMENT_DYNCREATE(CZAQJSingleShareUsageDataReportCreate, CVOKAction)
IMPLEMENT_DYNCREATE(CZAQJSingleShareUsageDataReportView, CZAQJSingleShareUsageDataReportCreate)

CZAQJSingleShareUsageDataReportCreate::CZAQJSingleShareUsageDataReportCreate(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBQJSingleShareServer));
  // An invalid date means that side of the range is open; with both invalid no filtering takes
  // place.
  m_startDate.SetStatus(VOK_TIME_INVALID);
  m_endDate.SetStatus(VOK_TIME_INVALID);
  AddDataItem(&m_startDate, CVOKString(u"StartDate"), kItemSaved);
  AddDataItem(&m_endDate, CVOKString(u"EndDate"), kItemSaved);
  AddSubBlock(&m_resultReport, kItemNotSaved, CString(u"ResultReport"));
}

// The report is a member added by address, so it is detached before the members are destroyed.
CZAQJSingleShareUsageDataReportCreate::~CZAQJSingleShareUsageDataReportCreate() { RemoveSubBlock(&m_resultReport); }

void CZAQJSingleShareUsageDataReportCreate::FilterDays(CZIBQJSingleShareUsageDataMailboxStore& record) const {
  CZIBQJSingleShareUsageDataDays& days = record.GetDays();
  const BOOL start = m_startDate.IsValid();
  const BOOL end = m_endDate.IsValid();
  // Runs from the last day down, so a deletion moves only days already examined.
  for (INT i = days.GetCount() - 1; i >= 0; --i) {
    const CZIBQJSingleShareUsageDataDay* day = days.GetAt(i);
    // Days without a valid date go too, but only when a range is set, as the caller otherwise
    // skips this method.
    BOOL remove = day == nullptr || !day->m_date.IsValid() ? TRUE : FALSE;
    // The same-day test makes the bound inclusive whatever the time of day: with a start of 5
    // March 14:00, a record of 5 March 00:00 is earlier but stays, while one of 4 March goes.
    if (!remove && start && day->m_date.GetDate() < m_startDate.GetDate() && !day->m_date.IsSameDay(m_startDate)) {
      remove = TRUE;
    }
    if (!remove && end && day->m_date.GetDate() > m_endDate.GetDate() && !day->m_date.IsSameDay(m_endDate)) {
      remove = TRUE;
    }
    if (remove) days.DeleteDay(i);
  }
}

BOOL CZAQJSingleShareUsageDataReportCreate::CreateReport(CVOKObject* object) {
  // Cleared first, so a run that fails early leaves no previous report behind.
  m_resultReport.Clear();
  auto* server = DYNAMIC_DOWNCAST(CZIBQJSingleShareServer, object);
  if (server == nullptr) return ErrorFail();

  // The server's saved usage data, read afresh.
  CZIBQJSingleShareUsageData usage;
  usage.SetParentLink(server);
  if (!VOKConfigReadIfNeeded(usage, CString(), FALSE)) return ErrorFailFrom(&usage);
  CVOKPtrAutoDeleteObject merged;
  if (!usage.GetComputedValue(CString(u"UsageDataDaysAll"), merged)) return ErrorFailFrom(&usage);
  // Points into the object merged holds, so it may be used only while merged lives. FilterDays
  // deletes from this record.
  auto* record = DYNAMIC_DOWNCAST(CZIBQJSingleShareUsageDataMailboxStore, merged.GetPtr());
  if (record == nullptr) return ErrorFail();
  if (m_startDate.IsValid() || m_endDate.IsValid()) FilterDays(*record);
  // Nothing to report is no report, and the administrator hears why.
  if (record->GetDays().GetCount() == 0) {
    // A start later than the end also lands here with the range message: from 10 to 5 March, no
    // day passes both tests.
    ErrorAddText(m_startDate.IsValid() || m_endDate.IsValid()
                     ? CString(u"The single share's usage data holds no day in the range chosen.")
                     : CString(u"The single share has no usage data yet: the single-share service records "
                               u"each day's usage once it stores attachments."),
                 0, kGeneralFailureTextID);
    return FALSE;
  }

  m_resultReport.GetResourceFilename() = CVOKString(CString(kDefinition));
  CZAVOKReportCreate create;
  create.SetParentLink(this);
  create.SetTemporaryFile(TRUE);
  // The result is kept so that the parent link is undone on success and failure alike, before the
  // error is taken from the local action.
  const BOOL created = create.RunWithSourceAndDestination(record, &m_resultReport);
  create.SetParentLink(nullptr);
  return created ? TRUE : ErrorFailFrom(&create);
}

BOOL CZAQJSingleShareUsageDataReportCreate::Execute(CVOKObject* object) { return CreateReport(object); }

CZAQJSingleShareUsageDataReportView::CZAQJSingleShareUsageDataReportView(DWORD classId)
    : CZAQJSingleShareUsageDataReportCreate(classId) {}

BOOL CZAQJSingleShareUsageDataReportView::Execute(CVOKObject* object) {
  // CreateReport has already recorded its error on this action, so it is passed on, not replaced.
  if (!CreateReport(object)) return ErrorPropagate();
  auto* server = DYNAMIC_DOWNCAST(CVOKInfoBlock, object);
  if (server == nullptr) return ErrorFail();
  // The server is the source and the report just made the destination, so viewing creates nothing
  // anew.
  if (!VOKRunTempAction(*this, CVOKPtrRuntimeClass(RUNTIME_CLASS(CZAVOKReportView)), server, &GetResultReport(),
                        nullptr)) {
    return ErrorPropagate();
  }
  return TRUE;
}
