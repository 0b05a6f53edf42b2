// The column list of a report and its columns, the totals, and the reports with
// the associated objects they list. A report owns its "AssociatedObjects" list
// as a sub-block made at construction, so every report has one to fill.
#include "infoblock/associated/report_blocks.h"

IMPLEMENT_DYNCREATE(CZIBVOKReportColumn, CVOKInfoBlock)

CZIBVOKReportColumn::CZIBVOKReportColumn() : CVOKInfoBlock(kClassID) {
  SetEnabledDataItem(&m_enabled, kItemSaved);
  AddDataItem(&m_header, CVOKString(u"Header"), kItemNotSaved);
  AddDataItem(&m_cellValue, CVOKString(u"CellValue"), kItemNotSaved);
  AddDataItem(&m_description, CVOKString(u"Description"), kItemNotSaved);
  AddDataItem(&m_index, CVOKString(u"Index"), kItemSaved);
  // The column's name among its parent's sub-blocks is its key.
  SetUniqueKeyDataItem(const_cast<CVOKString*>(&GetName()), kItemNotSaved);
}

IMPLEMENT_DYNCREATE(CZIBVOKTotals, CVOKInfoBlock)

CZIBVOKTotals::CZIBVOKTotals() : CVOKInfoBlock(kClassID) {
  AddDataItem(&m_quantity, CVOKString(u"Quantity"), kItemSaved);
  AddDataItem(&m_size, CVOKString(u"Size"), kItemSaved);
}

IMPLEMENT_DYNCREATE(CZIBVOKReport, CVOKInfoBlock)

CZIBVOKReport::CZIBVOKReport(DWORD classId) : CVOKInfoBlock(classId) { AddSubBlock(&m_associated, 1); }

IMPLEMENT_DYNCREATE(CZIBVOKReports, CZIBVOKReport)

CZIBVOKReports::CZIBVOKReports(DWORD classId) : CZIBVOKReport(classId) {
  SetSubBlockClass(RUNTIME_CLASS(CZIBVOKReports), 1);
}

IMPLEMENT_DYNCREATE(CZIBVOKReportsActions, CZIBVOKReport)

CZIBVOKReportsActions::CZIBVOKReportsActions(DWORD classId) : CZIBVOKReport(classId) {}
