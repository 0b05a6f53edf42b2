// Arrays of records with named values. The bare class holds no records; its
// kinds own an array of records of one class, so removing, clearing and
// destroying delete them, and every record the array creates or adds is given
// the array's attach list. The persisted form is a table
// (core/textforms/table_text.cpp).
#include "core/containers/array_object_values.h"

#include <memory>

#include "core/binary/sort.h"
#include "core/containers/ptr.h"
#include "core/strings/array_string.h"

// Records live in the storage that GetRecords returns; where that is null, the array counts 0 and
// takes no record. Records enter through Add, AddNew or SetSize, and each of these passes them to
// Attach. Questions about value names and classes are put to a temporary record of the element
// class, while questions about contents go to the stored records. Sorting collects one value per
// record, derives an order from the values and then rearranges the records by it.
IMPLEMENT_DYNCREATE(CVOKArrayObjectWithValues, CVOKArray)
IMPLEMENT_DYNCREATE(CVOKEventLogItems, CVOKArrayObjectWithValues)
IMPLEMENT_DYNCREATE(CZIBVOKUsageDataDays, CVOKArrayObjectWithValues)

namespace {

// Saving and loading pass the same level, so a text is read back at the level it was written at.
constexpr int kTopLevel = 100;

// A new record of the class, deleted with the holder.
std::unique_ptr<CVOKObjectWithValues> MakeTemporaryRecord(const CRuntimeClass* recordClass) {
  // The static_cast below checks nothing; it relies on the created object being of the base class
  // passed here. A null result stays null, and callers must test for it.
  CVOKObject* created = VOKCreateObjectOfClass(recordClass, CVOKObjectWithValues::GetThisClass());
  return std::unique_ptr<CVOKObjectWithValues>(static_cast<CVOKObjectWithValues*>(created));
}

}  // namespace

CVOKArrayOwnedRecords* CVOKArrayObjectWithValues::GetRecords() const { return nullptr; }

const CRuntimeClass* CVOKArrayObjectWithValues::GetElementClass() const { return nullptr; }

INT CVOKArrayObjectWithValues::GetCount() const {
  const CVOKArrayOwnedRecords* records = GetRecords();
  return records == nullptr ? 0 : records->GetCount();
}

BOOL CVOKArrayObjectWithValues::SetCount(INT) { return FALSE; }
BOOL CVOKArrayObjectWithValues::RemoveAt(INT) { return FALSE; }
BOOL CVOKArrayObjectWithValues::Remove(const CVOKObject*) { return FALSE; }
BOOL CVOKArrayObjectWithValues::GetAt(INT, CVOKObject*) const { return FALSE; }
BOOL CVOKArrayObjectWithValues::Find(const CVOKObject*) const { return FALSE; }

BOOL CVOKArrayObjectWithValues::Add(const CVOKObject* value) {
  CVOKArrayOwnedRecords* records = GetRecords();
  if (records == nullptr || value == nullptr || !value->IsKindOf(CVOKObjectWithValues::GetThisClass())) return FALSE;
  // The storage owns the copy, and only the copy is given the attach list; the caller's object
  // stays the caller's.
  CVOKObjectWithValues* copy = records->AddCopy(value, -1);
  if (copy == nullptr) return FALSE;
  Attach(copy);
  return TRUE;
}

CVOKObjectWithValues* CVOKArrayObjectWithValues::GetRecord(INT index) const {
  const CVOKArrayOwnedRecords* records = GetRecords();
  return records == nullptr ? nullptr : records->GetObject(index);
}

// The cast to CVOKObject* comes before the conversion to void*, so a caller must cast back to
// exactly that type to get a valid pointer.
void* CVOKArrayObjectWithValues::GetObjectAt(INT index) { return static_cast<CVOKObject*>(GetRecord(index)); }

const CVOKObject* CVOKArrayObjectWithValues::GetElementValue(INT index) const { return GetRecord(index); }

// CVOKArray::Clear works through RemoveAt, which always refuses here, so the storage is cleared
// directly.
BOOL CVOKArrayObjectWithValues::Clear() {
  CVOKArrayOwnedRecords* records = GetRecords();
  if (records != nullptr) records->Clear();
  return TRUE;
}

BOOL CVOKArrayObjectWithValues::IsEmpty() const { return TRUE; }

BOOL CVOKArrayObjectWithValues::SetSize(INT count) {
  CVOKArrayOwnedRecords* records = GetRecords();
  if (records == nullptr) return FALSE;
  const CRuntimeClass* recordClass = GetKnownElementClass();
  // The class is set before the resize so that the storage already knows it when records have to
  // be created.
  if (recordClass != nullptr) records->SetRecordClass(recordClass);
  const BOOL sized = records->SetSize(count);
  // The loop covers all records, old ones included, and runs even after a failed resize, so
  // AttachList can reach the same record repeatedly.
  if (m_attachList != nullptr) {
    for (INT i = 0; i < records->GetCount(); ++i) Attach(records->GetObject(i));
  }
  return sized;
}

CVOKObjectWithValues* CVOKArrayObjectWithValues::AddNew() {
  CVOKArrayOwnedRecords* records = GetRecords();
  if (records == nullptr) return nullptr;
  const CRuntimeClass* recordClass = GetKnownElementClass();
  if (recordClass == nullptr) return nullptr;
  // A failed creation gives null, which Attach ignores and the caller receives. A created record
  // stays owned by the array and must not be deleted by the caller.
  CVOKObjectWithValues* record = records->CreateNewAt(CVOKPtrRuntimeClass(recordClass), -1);
  Attach(record);
  return record;
}

BOOL CVOKArrayObjectWithValues::SetFrom(const CVOKObject* source) {
  if (source == this) return TRUE;
  // As the class check follows, a refused source leaves the array empty. Element classes are not
  // compared: each record decides in its own SetFrom whether it accepts its counterpart, and a
  // refusal midway leaves the array at full count.
  Clear();
  const CVOKArrayObjectWithValues* other = DYNAMIC_DOWNCAST(CVOKArrayObjectWithValues, source);
  if (other == nullptr) return FALSE;
  if (!SetSize(other->GetCount())) return FALSE;
  for (INT i = 0; i < other->GetCount(); ++i) {
    CVOKObjectWithValues* mine = GetRecord(i);
    const CVOKObjectWithValues* theirs = other->GetRecord(i);
    if (mine == nullptr || theirs == nullptr || !mine->SetFrom(theirs)) return FALSE;
  }
  return TRUE;
}

BOOL CVOKArrayObjectWithValues::SaveToText(CVOKString& out) const { return SaveToTextAtLevel(out, kTopLevel, nullptr); }

BOOL CVOKArrayObjectWithValues::LoadFromText(const CVOKString& text) {
  return LoadFromTextAtLevel(text, kTopLevel, nullptr);
}

BOOL CVOKArrayObjectWithValues::LoadVersion7FromText(const CVOKString& text) { return ReadVersion7Text(text); }

// A kind that reads this form overrides this function; LoadVersion7FromText then reaches it
// through the virtual call.
BOOL CVOKArrayObjectWithValues::ReadVersion7Text(const CVOKString&) { return FALSE; }

BOOL CVOKArrayObjectWithValues::IsValueName(const CString& name) const {
  if (GetRecords() == nullptr) return FALSE;
  // Asking a fresh record instead of a stored one lets an array without records answer too.
  std::unique_ptr<CVOKObjectWithValues> probe = MakeTemporaryRecord(GetKnownElementClass());
  if (probe == nullptr) return FALSE;
  CVOKArrayString names;
  probe->GetValueNames(names);
  for (INT i = 0; i < names.GetCount(); ++i) {
    if (IsSameName(names.GetAtPtr(i)->GetCString(), name.GetString())) return TRUE;
  }
  return FALSE;
}

const CRuntimeClass* CVOKArrayObjectWithValues::GetValueClass(const CString& name) const {
  if (!IsValueName(name)) return nullptr;
  std::unique_ptr<CVOKObjectWithValues> probe = MakeTemporaryRecord(GetKnownElementClass());
  if (probe == nullptr) return nullptr;
  // The value is reached through the temporary record and must not be used after it is gone; only
  // its class record is returned.
  const CVOKObject* value = probe->GetValue(name);
  return value == nullptr ? nullptr : value->GetRuntimeClass();
}

BOOL CVOKArrayObjectWithValues::CollectValues(const CString& name, CArray<CVOKObject*>& values) {
  if (GetRecords() == nullptr) return FALSE;
  for (INT i = 0; i < GetCount(); ++i) {
    CVOKObject* value = GetRecord(i)->GetValue(name);
    if (value == nullptr) return FALSE;
    // The list is not emptied first, so earlier entries stay in front. The pointers are good only
    // while the records exist.
    values.Add(value);
  }
  return TRUE;
}

BOOL CVOKArrayObjectWithValues::ContainsValue(const CString& name, const CVOKObject* value, BOOL& found) {
  // The return value tells whether the search could be made, found tells its outcome. With values
  // 5, 7 and a third record lacking the name, looking for 7 stops early and succeeds, while
  // looking for 9 reaches the third record and returns FALSE.
  found = FALSE;
  if (GetRecords() == nullptr || value == nullptr || name.IsEmpty()) return FALSE;
  for (INT i = 0; i < GetCount(); ++i) {
    const CVOKObject* mine = GetRecord(i)->GetValue(name);
    if (mine == nullptr) return FALSE;
    if (AreObjectsEqual(mine, value)) {
      found = TRUE;
      break;
    }
  }
  return TRUE;
}

BOOL CVOKArrayObjectWithValues::SortByValue(const CString& name, BOOL descending) {
  CVOKArrayOwnedRecords* records = GetRecords();
  if (records == nullptr || name.IsEmpty()) return FALSE;
  if (records->GetCount() == 0) return TRUE;
  CArray<CVOKObject*> values;
  // The size stays 0; the second argument is the growth step, chosen so that the appends need not
  // reallocate for each record.
  values.SetSize(0, records->GetCount());
  if (!CollectValues(name, values)) return FALSE;
  CArray<INT> order;
  if (!SortOrder(values, order)) return FALSE;
  // An order of another length would not place every record, so it is refused. Up to here no
  // record has moved, and a failure leaves the old sequence.
  if (order.GetSize() != records->GetCount()) return FALSE;
  CVOKArrayINT indexes;
  indexes.ExpectElements(records->GetCount());
  for (INT_PTR i = 0; i < order.GetSize(); ++i) indexes.AppendElement(order[i]);
  // SortOrder is not told the direction; only this flag carries it, and it is TRUE for ascending,
  // the reverse of the parameter.
  return records->Reorder(indexes, descending ? FALSE : TRUE);
}
