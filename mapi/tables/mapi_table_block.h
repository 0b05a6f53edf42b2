// Mail tables: the block that holds an open table, the process that walks a
// table 100 rows at a time with one reused row object, and the two walks
// built on it: finding the first row whose property has a value, and
// collecting every value of one property.
#pragma once

#include "core/containers/array.h"
#include "core/values.h"
#include "infoblock/block/infoblock.h"
#include "infoblock/rules/action_process.h"
#include "mapi/holders/mapi_holders.h"
#include "mapi/objects/mapi_props_block.h"
#include "mapi/values/mapi_prop_value.h"
#include "system/access/mail_properties.h"

class CZIBVOKMapiObject;

// An open table: "Interface" (the table) and "Unicode" (TRUE: tables are
// asked for wide text). It counts as open while the holder holds a table.
class CZIBVOKMapiTable : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKMapiTable)

 public:
  static constexpr DWORD kClassID = 13000039;
  explicit CZIBVOKMapiTable(DWORD classId = kClassID);
  ~CZIBVOKMapiTable() override;

  CVOKMapiPtrIMAPITable& GetTableInterface() { return m_interface; }
  BOOL IsOpen() const { return m_interface.GetTyped() != nullptr ? TRUE : FALSE; }

 private:
  mBOOL m_unicode{TRUE};
  CVOKMapiPtrIMAPITable m_interface;
};

// The base of every process that walks a table. Its input is a table
// block; its column set (empty: the table's own columns) and its stop flag,
// which a per-row step sets to end the walk after the current row.
class CZPVOKMapiTableRows : public CVOKProcess {
  DECLARE_DYNCREATE(CZPVOKMapiTableRows)

 public:
  static constexpr DWORD kClassID = 12000045;
  // Rows read by one query.
  static constexpr LONG kRowsPerQuery = 100;

  explicit CZPVOKMapiTableRows(DWORD classId = kClassID);
  ~CZPVOKMapiTableRows() override;

  // The walk: the row count (the progress block's total, when one is
  // given), the column set when there is one, then batches of 100 rows
  // until a batch comes back empty or the stop flag is set. Each row fills
  // the reused row object (its property cache, then its mirrored data
  // items) and runs the per-item step on it; a row's failure is logged as
  // the run's and the walk goes on. Each batch is freed before the next is
  // read. A failed table call or a row that cannot be read ends the walk
  // with its error; a stop request of the thread ends it as cancelled
  // (16000214) after the row in hand.
  BOOL WalkRows(CZIBVOKMapiTable* table, CZIBVOKMapiObject* row, CVOKInfoBlock* progress);

  // Ends the walk after the current row.
  void SetStopFlag(BOOL stop) { m_stop.SetValue(stop); }
  BOOL GetStopFlag() const { return m_stop.GetValue(); }
  CVOKMapiPtrSPropTagArray& GetColumns() { return m_columns; }
  // The number of row queries the last walk made.
  ULONG GetQueryCount() const { return m_queries; }

 private:
  CVOKMapiPtrSPropTagArray m_columns;
  mBOOL m_stop;
  ULONG m_queries = 0;
};

// Finds the first row whose property (the tag of "PropFind") has the value
// of "PropFind"; its properties are copied into "ResultRowFound" and the
// walk ends there. The run fails without an error when no row matches.
class CZAVOKMapiTableRowFind : public CZPVOKMapiTableRows {
  DECLARE_DYNCREATE(CZAVOKMapiTableRowFind)

 public:
  static constexpr DWORD kClassID = 11000005;
  CZAVOKMapiTableRowFind();
  explicit CZAVOKMapiTableRowFind(const CZIBVOKMapiProp& find, DWORD classId = kClassID);

  BOOL RunProcess(CVOKObject* object) override;
  BOOL RunItem(CVOKInfoBlock* item) override;

  CZIBVOKMapiProp& GetPropFind() { return m_propFind; }
  CZIBVOKMapiProps& GetResultRowFound() { return m_resultRowFound; }

 private:
  CZIBVOKMapiProp m_propFind;
  CZIBVOKMapiProps m_resultRowFound;
};

// Collects, in row order and with duplicates, a copy of the value of one
// property (the tag of the member property) from every row that has it.
class CZAVOKMapiTableGetAllValuesOfProp : public CZPVOKMapiTableRows {
  DECLARE_DYNCREATE(CZAVOKMapiTableGetAllValuesOfProp)

 public:
  static constexpr DWORD kClassID = 12000054;
  CZAVOKMapiTableGetAllValuesOfProp();
  explicit CZAVOKMapiTableGetAllValuesOfProp(const CZIBVOKMapiProp& prop, DWORD classId = kClassID);

  BOOL RunProcess(CVOKObject* object) override;
  BOOL RunItem(CVOKInfoBlock* item) override;

  CZIBVOKMapiProp& GetProp() { return m_prop; }
  CVOKArrayObject& GetValues() { return m_values; }

 private:
  CZIBVOKMapiProp m_prop;
  CVOKArrayObject m_values;
};
