// Arrays of records with named values.
//
// CVOKArrayObjectWithValues is the array of the CVOKArray family whose
// elements are records (core/containers/object_values.h). The bare class
// holds no records. Its kinds (CVOKArrayObjectWithValuesOf<T>) own an array
// of records of class T: removing, clearing and destroying delete them. Every
// record the array creates or adds is given the array's attach list. The
// array persists as a table whose columns are the value names
// (core/textforms/table_text.h).
#pragma once

#include "core/containers/array_owned.h"
#include "core/containers/object_values.h"

// The owning record storage of the kinds; its element class is the kind's
// record class.
class CVOKArrayOwnedRecords : public CVOKArrayOwned<CVOKObjectWithValues> {
 public:
  explicit CVOKArrayOwnedRecords(const CRuntimeClass* recordClass) { m_elementClass = recordClass; }
  const CRuntimeClass* GetElementClass() const override { return m_elementClass; }
  void SetRecordClass(const CRuntimeClass* recordClass) { m_elementClass = recordClass; }
};

class CVOKArrayObjectWithValues : public CVOKArray {
  DECLARE_DYNCREATE(CVOKArrayObjectWithValues)

 public:
  CVOKArrayObjectWithValues() = default;
  ~CVOKArrayObjectWithValues() override = default;
  CVOKArrayObjectWithValues(const CVOKArrayObjectWithValues&) = delete;
  CVOKArrayObjectWithValues& operator=(const CVOKArrayObjectWithValues&) = delete;

  // Element operations.
  const CRuntimeClass* GetElementClass() const override;
  INT GetCount() const override;
  // Not supported: SetSize resizes.
  BOOL SetCount(INT count) override;
  BOOL RemoveAt(INT index) override;
  BOOL Remove(const CVOKObject* value) override;
  // Appends a copy of the record (of the record's own class).
  BOOL Add(const CVOKObject* value) override;
  // Not supported: records are reached with GetObjectAt.
  BOOL GetAt(INT index, CVOKObject* target) const override;
  void* GetObjectAt(INT index) override;
  BOOL Find(const CVOKObject* value) const override;
  const CVOKObject* GetElementValue(INT index) const override;

  // Deletes every record, the last first; TRUE.
  BOOL Clear() override;
  // These lists keep the root's answer, TRUE whatever they hold: their
  // emptiness is tested with GetCount.
  BOOL IsEmpty() const override;
  // Resizes to the source's count and assigns record by record.
  BOOL SetFrom(const CVOKObject* source) override;
  // The table at the top level.
  BOOL SaveToText(CVOKString& out) const override;
  BOOL LoadFromText(const CVOKString& text) override;
  using CVOKArray::Add;
  using CVOKObject::GetObject;

  // Sorts the records by the value of the name (the order of SortOrder);
  // FALSE for an empty name, a record without the value or values that
  // cannot be sorted. TRUE for an array without records.
  virtual BOOL SortByValue(const CString& name, BOOL descending);
  // The table writer and reader (core/textforms/table_text.h). With a single
  // object the table is that one record's row; with a target the one row
  // read fills the target. The records and arrays of records in a row are
  // written and read in place by the table's own writer and reader, not
  // through these.
  virtual BOOL SaveToTextAtLevel(CVOKString& out, int level, CVOKObjectWithValues* single) const;
  virtual BOOL LoadFromTextAtLevel(const CVOKString& text, int level, CVOKObjectWithValues* target);
  virtual BOOL LoadVersion7FromText(const CVOKString& text);
  // The older version-7 table form; only the associated-object list reads it.
  virtual BOOL ReadVersion7Text(const CVOKString& text);
  // TRUE when a record of the element class lists the name.
  virtual BOOL IsValueName(const CString& name) const;
  // The class of the value a record of the element class gives for the
  // name; null when the name is not listed.
  virtual const CRuntimeClass* GetValueClass(const CString& name) const;
  // Appends each record's value of the name, in record order; FALSE at the
  // first record without it (what was appended stays). The values belong to
  // the records.
  virtual BOOL CollectValues(const CString& name, CArray<CVOKObject*>& values);
  // found: whether a record's value of the name equals the value (generic
  // equality). FALSE for a null value, an empty name, or a record without
  // the value.
  virtual BOOL ContainsValue(const CString& name, const CVOKObject* value, BOOL& found);

  // Resizes the record storage; new records are given the attach list.
  BOOL SetSize(INT count);
  // A new record of the element class at the end; null when it cannot be
  // created.
  CVOKObjectWithValues* AddNew();
  CVOKObjectWithValues* GetRecord(INT index) const;
  // The list every record is given through AttachList; not owned.
  void SetAttachList(CVOKObject* list) { m_attachList = list; }
  CVOKObject* GetAttachList() const { return m_attachList; }

 protected:
  // The kinds' record storage; null for the bare class.
  virtual CVOKArrayOwnedRecords* GetRecords() const;
  void Attach(CVOKObjectWithValues* record) const {
    if (m_attachList != nullptr && record != nullptr) record->AttachList(m_attachList);
  }

  CVOKObject* m_attachList = nullptr;
};

// An array of records of class T (T or derived).
template <class T>
class CVOKArrayObjectWithValuesOf : public CVOKArrayObjectWithValues {
 public:
  CVOKArrayObjectWithValuesOf() : m_records(nullptr) {}

  const CRuntimeClass* GetElementClass() const override {
    const T probe;
    return probe.GetRuntimeClass();
  }
  T* GetAt(INT index) const { return static_cast<T*>(GetRecord(index)); }
  using CVOKArrayObjectWithValues::GetAt;

 protected:
  CVOKArrayOwnedRecords* GetRecords() const override {
    if (m_records.GetElementClass() == nullptr) m_records.SetRecordClass(GetKnownElementClass());
    return &m_records;
  }

  mutable CVOKArrayOwnedRecords m_records;
};

// An array of plain records.
using CVOKArrayObjectWithValuesPlain = CVOKArrayObjectWithValuesOf<CVOKObjectWithValues>;

// The lines of an event log.
class CVOKEventLogItems : public CVOKArrayObjectWithValuesOf<CVOKEventLogItem> {
  DECLARE_DYNCREATE(CVOKEventLogItems)

 public:
  CVOKEventLogItems() = default;
};

// Usage totals per day.
class CZIBVOKUsageDataDays : public CVOKArrayObjectWithValuesOf<CZIBVOKUsageDataDay> {
  DECLARE_DYNCREATE(CZIBVOKUsageDataDays)

 public:
  CZIBVOKUsageDataDays() = default;
};
