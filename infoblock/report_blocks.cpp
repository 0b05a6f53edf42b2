/*
 * Binds the members of a report column to named data items of the block base, so the values stay
 * in the members and the base works on them by pointer. Of these items, only the index and the
 * enabled flag are registered as saved.
 */
#include "infoblock/report_blocks.h"

namespace {

constexpr int kNotSaved = 0;
constexpr int kSaved = 1;

}  // namespace

IMPLEMENT_DYNCREATE(CZIBVOKReportColumn, CVOKInfoBlock)

CZIBVOKReportColumn::CZIBVOKReportColumn() : CVOKInfoBlock(kClassID) {
  SetEnabledDataItem(&m_enabled, kSaved);
  AddDataItem(&m_header, CVOKString(u"Header"), kNotSaved);
  AddDataItem(&m_cellValue, CVOKString(u"CellValue"), kNotSaved);
  AddDataItem(&m_description, CVOKString(u"Description"), kNotSaved);
  AddDataItem(&m_index, CVOKString(u"Index"), kSaved);
  // The column's name among its parent's sub-blocks is its key.
  SetUniqueKeyDataItem(const_cast<CVOKString*>(&GetName()), kNotSaved);
}

IMPLEMENT_DYNCREATE(CZIBVOKReportColumns, CVOKInfoBlock)

CZIBVOKReportColumns::CZIBVOKReportColumns(DWORD classId) : CVOKInfoBlock(classId) {}
