// The list columns of assignments and of their interval logs (headings by text
// number, column types, value names), in the order they appear on screen. An
// interval log's object-count column takes its heading from the log, as the
// assignment kind gives it.
#include "engine/assignment.h"
#include "engine/assignment_interval_log.h"
#include "infoblock/lookup/summary_items.h"

void CZPVOKAssignment::UpdateSummaryItems(CVOKInfoBlock* columns) {
  VOKAddSummaryColumn(columns, 15000832, kColumnText, CString(u"DisplayName"));
  VOKAddSummaryColumn(columns, 15000833, kColumnText, CString(u"SummaryScheduleType"));
  VOKAddSummaryColumn(columns, 25000077, kColumnText, CString(u"LastModifiedBy"));
  VOKAddSummaryColumn(columns, 25000078, kColumnTime, CString(u"LastModifiedTime"));
  VOKAddSummaryColumn(columns, 15001786, kColumnText, CString(u"ConfigFileServerName"));
}

void CZIBVOKAssignmentIntervalLog::UpdateSummaryItems(CVOKInfoBlock* columns) {
  VOKAddSummaryColumn(columns, 15001199, kColumnText, CString(u"SummaryStatus"));
  VOKAddSummaryColumn(columns, 15001197, kColumnTime, CString(u"TimeStartActual"));
  VOKAddSummaryColumn(columns, 15001198, kColumnTime, CString(u"TimeEndActual"));
  VOKAddSummaryColumn(columns, m_objectCountHeader.GetValue(), kColumnNumber,
                      CString(u"AssociatedObjects.SubBlocksTotal"));
}
