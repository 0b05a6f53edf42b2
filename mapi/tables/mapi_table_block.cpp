// Mail tables: the block holding an open table, the process that walks a table
// 100 rows at a time with one reused row object, and the two walks built on it
// (the first row whose property has a value, and every value of one property).
// A row's own failure is left to its item step and the walk goes on; a stop
// between rows ends the walk as cancelled. Each row set is given back to the
// library however the step ends.
#include "mapi/tables/mapi_table_block.h"

#include "infoblock/errors/error_list.h"
#include "infoblock/rules/input.h"
#include "mapi/objects/mapi_object_block.h"
#include "mapi/runtime/mapi_library.h"
#include "platform/mapi/mapi_interfaces.h"

// --- Table blocks ---------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBVOKMapiTable, CVOKInfoBlock)

CZIBVOKMapiTable::CZIBVOKMapiTable(DWORD classId) : CVOKInfoBlock(classId) {
  // Neither item is saved: an open table means something only while the program runs.
  AddDataItem(&m_unicode, CVOKString(u"Unicode"), kItemNotSaved);
  AddDataItem(&m_interface, CVOKString(u"Interface"), kItemNotSaved);
}

CZIBVOKMapiTable::~CZIBVOKMapiTable() { m_interface.Clear(); }

// --- The row walk -------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZPVOKMapiTableRows, CVOKProcess)

CZPVOKMapiTableRows::CZPVOKMapiTableRows(DWORD classId) : CVOKProcess(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiTable));
}

CZPVOKMapiTableRows::~CZPVOKMapiTableRows() { m_columns.Clear(); }

namespace {

// Gives a row set back to the library when it goes out of scope.
class CRowSetHolder {
 public:
  CRowSetHolder() = default;
  ~CRowSetHolder() { Free(); }
  // Two holders of one row set would free it twice, so copying is ruled out.
  CRowSetHolder(const CRowSetHolder&) = delete;
  CRowSetHolder& operator=(const CRowSetHolder&) = delete;

  // The query overwrites the pointer, so a row set still held is freed first or it would leak.
  // Pointers obtained from Get() earlier are invalid after this call.
  LPSRowSet* Address() {
    Free();
    return &m_rows;
  }
  LPSRowSet Get() const { return m_rows; }
  // Resetting the pointer makes a second call harmless, such as the destructor's after the walk
  // has already freed the batch.
  void Free() {
    if (m_rows != nullptr) CallFreeProws(m_rows);
    m_rows = nullptr;
  }

 private:
  LPSRowSet m_rows = nullptr;
};

void SetProgressTotal(CVOKInfoBlock* progress, ULONG total) {
  if (progress == nullptr) return;
  const mINT count(static_cast<INT>(total));
  const mINT none(0);
  progress->SetDataItemValue(CString(u"Total"), &count);
  progress->SetDataItemValue(CString(u"Position"), &none);
}

}  // namespace

BOOL CZPVOKMapiTableRows::WalkRows(CZIBVOKMapiTable* table, CZIBVOKMapiObject* row, CVOKInfoBlock* progress) {
  // A find that matched leaves the flag set; without this reset, the next run of the same object
  // would read no rows.
  m_stop.SetValue(FALSE);
  m_queries = 0;
  if (table == nullptr || row == nullptr) return ErrorFail();
  CVOKMapiPtrIMAPITable& holder = table->GetTableInterface();
  auto* mapiTable = static_cast<IMAPITable*>(holder.GetTyped());
  if (mapiTable == nullptr) return ErrorFail();

  ULONG count = 0;
  // The count serves only the progress display. The loop below does not rely on it and ends at an
  // empty batch.
  HRESULT result = mapiTable->GetRowCount(0, &count);
  if (IsFailedMapiResult(result)) return ErrorFailMapiLastError(result, &holder);
  SetProgressTotal(progress, count);
  if (m_columns.GetCount() > 0) mapiTable->SetColumns(reinterpret_cast<LPSPropTagArray>(m_columns.Get()), 0);

  // Declared outside the loop, so that its destructor frees the current batch on every early
  // return below.
  CRowSetHolder batch;
  while (!m_stop.GetValue()) {
    row->Clear();
    // Reads on from the table's current position, and each query moves that position forward. A
    // batch may hold fewer rows than asked for, so only an empty one marks the end: 250 rows read
    // as 100, 100 and 50 take a fourth query that returns none.
    result = mapiTable->QueryRows(kRowsPerQuery, 0, batch.Address());
    ++m_queries;
    if (IsFailedMapiResult(result)) return ErrorFailMapiLastError(result, &holder);
    const LPSRowSet rows = batch.Get();
    // Success without a row set is an error, unlike a row set with no rows, which ends the walk
    // normally.
    if (rows == nullptr) return ErrorFailNullObject();
    if (rows->cRows == 0) break;
    BOOL stopRequested = FALSE;
    for (ULONG i = 0; i < rows->cRows; ++i) {
      // The one row object serves all rows; without clearing it, a property missing from this row
      // could still show the previous row's value.
      row->Clear();
      // Sees the flag that the previous row's step may have set, before this row is counted or
      // filled.
      if (m_stop.GetValue()) break;
      // The request is only noted here, so that the batch is freed and the row cleared before the
      // walk returns as cancelled.
      if (CheckPauseAndStop()) {
        stopRequested = TRUE;
        break;
      }
      // Counted before the row is processed, so rows whose step fails still move the progress on.
      ReportProgressAdd(progress, 1);
      if (!row->FillFromRow(rows->aRow[i].lpProps, rows->aRow[i].cValues)) return ErrorFailNullObject();
      // A row's own failure is logged by the item step; the walk goes on.
      ProcessItem(row);
    }
    batch.Free();
    row->Clear();
    // A walk ended by its own stop flag counts as complete and is not checked for cancellation
    // again, so a row already found is not lost to a late stop request.
    if (stopRequested || (!m_stop.GetValue() && CheckPauseAndStop())) return ErrorFailCancelled();
  }
  if (progress != nullptr) ReportProgressEnd(progress);
  return TRUE;
}

// --- Finding a row ----------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKMapiTableRowFind, CZPVOKMapiTableRows)

CZAVOKMapiTableRowFind::CZAVOKMapiTableRowFind() : CZAVOKMapiTableRowFind(CZIBVOKMapiProp()) {}

CZAVOKMapiTableRowFind::CZAVOKMapiTableRowFind(const CZIBVOKMapiProp& find, DWORD classId)
    : CZPVOKMapiTableRows(classId) {
  AddSubBlock(&m_propFind, 0, CString(u"PropFind"));
  AddSubBlock(&m_resultRowFound, 0, CString(u"ResultRowFound"));
  // The default constructor passes a temporary, so the property is copied into the member and not
  // referred to.
  m_propFind.CopyFrom(&find, TRUE, TRUE);
}

BOOL CZAVOKMapiTableRowFind::RunProcess(CVOKObject* object) {
  CZIBVOKMapiObject row;
  // Emptied before anything can fail, so a failed run does not show the row of an earlier one.
  m_resultRowFound.ResetMembers();
  auto* table = DYNAMIC_DOWNCAST(CZIBVOKMapiTable, object);
  if (table == nullptr) return ErrorFail();
  // The row is a local object, linked to this process only for the walk; the link is taken off on
  // success and failure alike.
  row.SetParentLink(this);
  const BOOL walked = WalkRows(table, &row, nullptr);
  row.SetParentLink(nullptr);
  if (!walked) return FALSE;
  // A completed walk does not mean a match: the copied properties are the only sign of one.
  return m_resultRowFound.GetSubBlockCount() > 0 ? TRUE : FALSE;
}

BOOL CZAVOKMapiTableRowFind::RunItem(CVOKInfoBlock* item) {
  auto* row = DYNAMIC_DOWNCAST(CZIBVOKMapiObject, item);
  const DWORD tag = m_propFind.GetPropTag();
  if (row == nullptr || tag == 0) return ErrorFail();
  CZIBVOKMapiPropsAssociated& cache = row->GetPropCache();
  CZIBVOKMapiPropAssociated* entry = cache.FindByTag(tag, FALSE);
  // A row without the property is simply no match. Returning TRUE keeps it from being logged as a
  // failure.
  if (entry == nullptr || entry->m_value.GetPtr() == nullptr) return TRUE;
  const CVOKObject* wanted = m_propFind.GetValueHolder().GetPtr();
  int equal = 0;
  // The comparison must succeed and also set equal to 1. With no wanted value, no row matches.
  if (wanted == nullptr || !entry->m_value.GetPtr()->Compare(wanted, equal) || equal != 1) return TRUE;
  m_resultRowFound.ResetMembers();
  // Copies every cached property, not just the one searched for, because WalkRows clears the row
  // object after this step.
  for (INT i = 0; i < cache.GetCount(); ++i) {
    CZIBVOKMapiPropAssociated* column = cache.GetEntry(i);
    CZIBVOKMapiProp* prop = m_resultRowFound.CreateProp(nullptr);
    if (column == nullptr || prop == nullptr || !column->SetFromInfoBlock(prop)) return ErrorFail();
  }
  // Set only once the copy is complete; it makes the first match the last row processed.
  SetStopFlag(TRUE);
  return TRUE;
}

// --- Collecting values --------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKMapiTableGetAllValuesOfProp, CZPVOKMapiTableRows)

CZAVOKMapiTableGetAllValuesOfProp::CZAVOKMapiTableGetAllValuesOfProp()
    : CZAVOKMapiTableGetAllValuesOfProp(CZIBVOKMapiProp()) {}

CZAVOKMapiTableGetAllValuesOfProp::CZAVOKMapiTableGetAllValuesOfProp(const CZIBVOKMapiProp& prop, DWORD classId)
    : CZPVOKMapiTableRows(classId) {
  m_prop.CopyFrom(&prop, TRUE, TRUE);
}

BOOL CZAVOKMapiTableGetAllValuesOfProp::RunProcess(CVOKObject* object) {
  CZIBVOKMapiObject row;
  // Values are gathered per run, so those of an earlier run go first. Unlike the row search, a
  // completed walk that finds nothing still succeeds, with an empty array.
  m_values.DeleteAll();
  auto* table = DYNAMIC_DOWNCAST(CZIBVOKMapiTable, object);
  if (table == nullptr) return ErrorFail();
  row.SetParentLink(this);
  const BOOL walked = WalkRows(table, &row, nullptr);
  row.SetParentLink(nullptr);
  return walked;
}

BOOL CZAVOKMapiTableGetAllValuesOfProp::RunItem(CVOKInfoBlock* item) {
  auto* row = DYNAMIC_DOWNCAST(CZIBVOKMapiObject, item);
  if (row == nullptr) return ErrorFail();
  CZIBVOKMapiPropAssociated* entry = row->GetPropCache().FindByTag(m_prop.GetPropTag(), FALSE);
  // Rows without the property add nothing, so positions in the array are not row numbers: if the
  // second of five rows lacks it, four values result and the third row's value comes second.
  if (entry == nullptr || entry->m_value.GetPtr() == nullptr) return TRUE;
  if (!m_values.Add(entry->m_value.GetPtr())) return ErrorFail();
  return TRUE;
}
