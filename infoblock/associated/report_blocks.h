// The column list of a report and its columns, totals, and reports with the
// associated objects they list.
#pragma once

#include "core/strings/resource.h"
#include "core/values.h"
#include "infoblock/associated/associated.h"
#include "infoblock/block/infoblock.h"
#include "infoblock/lookup/lookup_value.h"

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
  void SetIndex(INT index) { m_index.SetValue(index); }
  BOOL IsEnabledColumn() const { return m_enabled.GetValue(); }
  void SetEnabledColumn(BOOL enabled) { m_enabled.SetValue(enabled); }
  // The number given when the column was added (not a data item; 0 by
  // default).
  INT GetNumber() const { return m_number; }
  void SetNumber(INT number) { m_number = number; }

 private:
  INT m_number = 0;
  CVOKStringResource m_header;
  CVOKStringResource m_cellValue;
  CVOKStringResource m_description;
  mINT m_index{-1};
  mBOOL m_enabled;
};

// A count of objects and their total size.
class CZIBVOKTotals : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKTotals)

 public:
  static constexpr DWORD kClassID = 13000185;
  CZIBVOKTotals();

  mDWORD& GetQuantity() { return m_quantity; }
  mSIZE& GetSize() { return m_size; }

 private:
  mDWORD m_quantity;
  mSIZE m_size;
};

// A report: the associated objects it lists, kept as an unnamed sub-block
// saved with the report.
class CZIBVOKReport : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKReport)

 public:
  static constexpr DWORD kClassID = 13000249;
  explicit CZIBVOKReport(DWORD classId = kClassID);

  CVOKInfoBlocksAssociated& GetAssociated() { return m_associated; }

 private:
  CVOKInfoBlocksAssociated m_associated;
};

// A list of reports whose entries are report lists again, so lists nest.
class CZIBVOKReports : public CZIBVOKReport {
  DECLARE_DYNCREATE(CZIBVOKReports)

 public:
  static constexpr DWORD kClassID = 13000350;
  explicit CZIBVOKReports(DWORD classId = kClassID);
};

// The reports that actions make, kept as a report list of its own kind.
class CZIBVOKReportsActions : public CZIBVOKReport {
  DECLARE_DYNCREATE(CZIBVOKReportsActions)

 public:
  static constexpr DWORD kClassID = 13000177;
  explicit CZIBVOKReportsActions(DWORD classId = kClassID);
};
