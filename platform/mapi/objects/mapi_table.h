// Tables of the mail library: an IMAPITable over a source of rows.
//
// The table is a snapshot of the source's rows when it is made. SetColumns
// chooses the values each row shows; Restrict keeps the rows that meet a
// restriction and SortTable orders them (both evaluated at once, over every
// row); QueryRows reads forward from the cursor; SeekRow, FindRow and
// bookmarks move it. A value a row lacks comes back as PT_ERROR with
// MAPI_E_NOT_FOUND.
#pragma once

#include <memory>
#include <vector>

#include "platform/mapi/mapi_interfaces.h"
#include "platform/mapi/mapi_types.h"

namespace platform {

class MapiRowSource {
 public:
  virtual ~MapiRowSource() = default;
  virtual ULONG RowCount() = 0;
  // The row's values for the tags, in their order, into `values` (count
  // entries); contents are allocated with MAPIAllocateMore on `chain`. A value
  // the row lacks is NotFoundValue(tag); a PT_UNSPECIFIED tag asks for the
  // property by its ID, in the type it has. A failure fails the table call.
  virtual HRESULT GetRow(ULONG row, ULONG count, const ULONG* tags, LPVOID chain, SPropValue* values) = 0;
};

// Rows kept in memory: each added row's values are copied.
class MapiRowList : public MapiRowSource {
 public:
  MapiRowList() = default;
  ~MapiRowList() override;
  MapiRowList(const MapiRowList&) = delete;
  MapiRowList& operator=(const MapiRowList&) = delete;

  HRESULT AddRow(ULONG count, const SPropValue* values);
  ULONG RowCount() override;
  // A tag is found by its exact tag; a PT_UNSPECIFIED tag by its ID alone.
  HRESULT GetRow(ULONG row, ULONG count, const ULONG* tags, LPVOID chain, SPropValue* values) override;

 private:
  struct Row {
    ULONG count;
    LPSPropValue values;
  };
  std::vector<Row> m_rows;
};

// A table over the source showing `columns` (copied) until SetColumns. Its
// methods are named "IMAPITable::QueryRows" and so on in the fault-injection
// table.
HRESULT CreateMapiTable(std::shared_ptr<MapiRowSource> source, const SPropTagArray* columns, IMAPITable** table);

}  // namespace platform
