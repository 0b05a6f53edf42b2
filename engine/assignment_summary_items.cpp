// The list columns of assignments and of their interval logs.
#include "engine/assignment.h"
#include "engine/assignment_interval_log.h"
#include "infoblock/lookup/summary_items.h"

void CZPVOKAssignment::UpdateSummaryItems(CVOKInfoBlock* columns) {
  VOKAddSummaryColumn(columns, 15000832, 1, CString(u"DisplayName"));
  VOKAddSummaryColumn(columns, 15000833, 1, CString(u"SummaryScheduleType"));
  VOKAddSummaryColumn(columns, 25000077, 1, CString(u"LastModifiedBy"));
  VOKAddSummaryColumn(columns, 25000078, 3, CString(u"LastModifiedTime"));
  VOKAddSummaryColumn(columns, 15001786, 1, CString(u"ConfigFileServerName"));
}

void CZIBVOKAssignmentIntervalLog::UpdateSummaryItems(CVOKInfoBlock* columns) {
  VOKAddSummaryColumn(columns, 15001199, 1, CString(u"SummaryStatus"));
  VOKAddSummaryColumn(columns, 15001197, 3, CString(u"TimeStartActual"));
  VOKAddSummaryColumn(columns, 15001198, 3, CString(u"TimeEndActual"));
  VOKAddSummaryColumn(columns, m_objectCountHeader.GetValue(), 2, CString(u"AssociatedObjects.SubBlocksTotal"));
}
