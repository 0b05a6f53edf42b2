// The column list of a report and its columns.
#pragma once

#include "core/strings/resource.h"
#include "core/values.h"
#include "infoblock/infoblock.h"

// One column of a report: its header, the lookup text of its cell value and
// a description. A column is keyed by its name among its parent's
// sub-blocks and stays disabled until configured.
class CZIBVOKReportColumn : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKReportColumn)

 public:
  static constexpr DWORD kClassID = 13000044;
  CZIBVOKReportColumn();

  CVOKStringResource& GetHeader() { return m_header; }
  CVOKStringResource& GetCellValue() { return m_cellValue; }
  CVOKStringResource& GetDescription() { return m_description; }
  INT GetIndex() const { return m_index.GetValue(); }
  BOOL IsEnabledColumn() const { return m_enabled.GetValue(); }

 private:
  CVOKStringResource m_header;
  CVOKStringResource m_cellValue;
  CVOKStringResource m_description;
  mINT m_index{-1};
  mBOOL m_enabled;
};

// The columns of a report, one sub-block per column.
class CZIBVOKReportColumns : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKReportColumns)

 public:
  static constexpr DWORD kClassID = 13000243;
  explicit CZIBVOKReportColumns(DWORD classId = kClassID);
};
