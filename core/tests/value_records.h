// Record classes for the tests of records with named values and their table
// form: a leaf record, a record holding a list of leaves and one leaf, and a
// record holding a list of those, so tables nest up to three levels deep.
#pragma once

#include "core/binary/binary.h"
#include "core/containers/array_object_values.h"

// "Label" (its key), "Count", "Data" (a byte block, whose text can be refused).
class CTestLeaf : public CVOKObjectWithValues {
  DECLARE_DYNCREATE(CTestLeaf)

 public:
  void GetValueNames(CVOKArrayString& names) const override;
  CVOKObject* GetValue(const CString& name) const override;
  const CVOKObject* GetUniqueKey() const override { return &m_label; }

  CVOKString m_label;
  mDWORD m_count;
  CVOKBinary m_data;
};

class CTestLeaves : public CVOKArrayObjectWithValuesOf<CTestLeaf> {
  DECLARE_DYNCREATE(CTestLeaves)
};

// "Title", "Leaves" (a list), "Child" (a record), and "Hidden", which the
// record lists but refuses as a table column.
class CTestMiddle : public CVOKObjectWithValues {
  DECLARE_DYNCREATE(CTestMiddle)

 public:
  BOOL IsValueValid(const CString& name) const override;
  void GetValueNames(CVOKArrayString& names) const override;
  CVOKObject* GetValue(const CString& name) const override;

  CVOKString m_title;
  CTestLeaves m_leaves;
  CTestLeaf m_child;
  CVOKString m_hidden;
};

class CTestMiddles : public CVOKArrayObjectWithValuesOf<CTestMiddle> {
  DECLARE_DYNCREATE(CTestMiddles)
};

// "Name", "Middles".
class CTestTop : public CVOKObjectWithValues {
  DECLARE_DYNCREATE(CTestTop)

 public:
  void GetValueNames(CVOKArrayString& names) const override;
  CVOKObject* GetValue(const CString& name) const override;

  CVOKString m_name;
  CTestMiddles m_middles;
};

class CTestTops : public CVOKArrayObjectWithValuesOf<CTestTop> {
  DECLARE_DYNCREATE(CTestTops)
};

// One value: "Note".
class CTestNote : public CVOKObjectWithValues {
  DECLARE_DYNCREATE(CTestNote)

 public:
  void GetValueNames(CVOKArrayString& names) const override;
  CVOKObject* GetValue(const CString& name) const override;

  CVOKString m_note;
};

class CTestNotes : public CVOKArrayObjectWithValuesOf<CTestNote> {
  DECLARE_DYNCREATE(CTestNotes)
};

// A day with more values than the usage day: "Date", "Files".
class CTestRichDay : public CVOKObjectWithValues {
  DECLARE_DYNCREATE(CTestRichDay)

 public:
  void GetValueNames(CVOKArrayString& names) const override;
  CVOKObject* GetValue(const CString& name) const override;
  const CVOKObject* GetUniqueKey() const override { return &m_date; }

  CVOKTime m_date;
  mDWORD m_files;
};

class CTestRichDays : public CVOKArrayObjectWithValuesOf<CTestRichDay> {
  DECLARE_DYNCREATE(CTestRichDays)
};

// An associated-object record: "Key", and "InfoBlockAssociatedProcessing"
// (a leaf), which it lists but refuses as a column of its own.
class CTestAssociated : public CVOKObjectWithValues {
  DECLARE_DYNCREATE(CTestAssociated)

 public:
  BOOL IsValueValid(const CString& name) const override;
  void GetValueNames(CVOKArrayString& names) const override;
  CVOKObject* GetValue(const CString& name) const override;
  BOOL HoldsProcessingRecord() const override { return m_holds; }

  CVOKString m_key;
  CTestLeaf m_processing;
  BOOL m_holds = FALSE;
};

class CTestAssociateds : public CVOKArrayObjectWithValuesOf<CTestAssociated> {
  DECLARE_DYNCREATE(CTestAssociateds)
};

// Appends a new leaf with the label and the count.
void AddLeaf(CVOKArrayObjectWithValues& array, const CString& label, DWORD count);
