// Records with named values: CVOKObjectWithValues and the record kinds of
// the core library.
//
// A record holds one value object per value name as a member. Code reaches
// the values by name: the list of names, the value for a name, display by
// name, assignment from another record name by name, and the persisted form
// of one record as a table of one row (core/textforms/table_text.h). Value
// names compare exactly first and then ignoring ASCII case.
//
// GetValue is const and answers a value the caller may change: the values
// are the record's own members. Kinds that normalise or compute the value
// they answer (the event-log text, its display name) do so on the call.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "core/object.h"
#include "core/strings/resource.h"
#include "core/strings/string.h"
#include "core/time/time.h"
#include "core/values.h"

class CVOKArrayObjectWithValues;
class CVOKPtrAutoDeleteObject;
class CVOKTableRowCache;

// Index of the name among `count` names, compared exactly first and then
// ignoring ASCII case; -1 when absent. One comparison per name: a record
// class with more than a handful of names finds them through its
// CVOKValueNameIndex instead.
int VOKFindValueName(const CString& name, const LPCWSTR* names, int count);

// The value names of a record class with their positions, made once and
// held by the class (a function-local static beside its table of names, so
// made by the first thread that asks): a name is found by one hash look-up
// instead of a comparison with each name in turn. The table of names must
// outlive the index; the index answers as VOKFindValueName over the same
// table.
class CVOKValueNameIndex {
 public:
  CVOKValueNameIndex(const LPCWSTR* names, int count);
  CVOKValueNameIndex(const CVOKValueNameIndex&) = delete;
  CVOKValueNameIndex& operator=(const CVOKValueNameIndex&) = delete;

  // The position of the name: the first name equal to it exactly, else the
  // first equal to it ignoring ASCII case; -1 when absent.
  int Find(const CString& name) const;
  int GetCount() const { return m_count; }

 private:
  int m_count;
  std::unordered_map<std::u16string_view, int> m_exact;
  std::unordered_map<std::u16string, int> m_folded;
};

class CVOKObjectWithValues : public CVOKObject {
  DECLARE_DYNCREATE(CVOKObjectWithValues)

 public:
  CVOKObjectWithValues() = default;
  ~CVOKObjectWithValues() override = default;

  // FALSE for names the table writer leaves out; the base accepts all.
  virtual BOOL IsValueValid(const CString& name) const;
  // Appends the record's value names in their order; the base has none.
  virtual void GetValueNames(CVOKArrayString& names) const;
  // The value object of the name, or null. The base answers the unique key
  // for "UniqueKey".
  virtual CVOKObject* GetValue(const CString& name) const;
  // The index of the class's value names, or null (the base's answer) for
  // a class that finds its values by name only. A class that gives one
  // answers GetValue(name) as GetValueAt(index->Find(name)) for every name
  // the index finds, so that a reader of many records of the class (a
  // table) looks each name up once and then reads every record by
  // position. A class derived from one with an index that answers more
  // or other names gives an index of its own, or null.
  virtual const CVOKValueNameIndex* GetValueNameIndex() const;
  // The value at a position of GetValueNameIndex, or null; the base has
  // none.
  virtual CVOKObject* GetValueAt(int position) const;
  // A second key besides the unique key; null in the base.
  virtual const CVOKObject* GetKeyValue() const;
  // The class of info block the record's values go into: the info block
  // class installed by the info-block layer (null until it is).
  virtual const CRuntimeClass* GetInfoBlockClass() const;
  // Lets the empty holder create a block of GetInfoBlockClass and stores the
  // values into it.
  virtual BOOL CreateInfoBlock(CVOKPtrAutoDeleteObject* holder) const;
  // Stores every value into the info block under its name: nested records
  // into sub-blocks, other values into data items. The info-block layer
  // carries this out (its hook in the core's seam); without it the answer is
  // FALSE.
  virtual BOOL StoreInInfoBlock(CVOKObject* block) const;
  // Opens what the record points to; the base opens nothing: 0.
  virtual INT_PTR OpenItem(CVOKObject* context);
  // Records that keep the list they belong to store it (TRUE when they
  // did); the base ignores it: FALSE.
  virtual BOOL AttachList(CVOKObject* list);
  // TRUE for an associated-object record that holds a processing record:
  // only then is its value "InfoBlockAssociatedProcessing" copied by SetFrom
  // and written as the last column of a table whose first record it is.
  virtual BOOL HoldsProcessingRecord() const;
  // The record's own run-time class when Clear() leaves a record of that
  // class as a new one: all its state is in the values GetValueNames lists,
  // those names are the same for every record of the class, and each value
  // cleared is as a new value. A table read into an array whose records all
  // answer their own class fills those records again instead of deleting
  // them and creating new ones, which keeps the memory of their texts;
  // callers see the records as if new. Null, the base's answer, otherwise.
  // A class answers its own name (RUNTIME_CLASS of itself), so that a
  // derived class that adds state and does not answer for itself is not
  // filled again.
  virtual const CRuntimeClass* GetClassClearedAsNew() const;
  // The row this record keeps between writes of its table
  // (core/textforms/table_text.h); null, the base's answer, for records
  // that write their row every time.
  virtual CVOKTableRowCache* GetTableRowCache() const;

  // Clears the value of every name; TRUE.
  BOOL Clear() override;
  // TRUE unless the record has a unique key that is not empty.
  BOOL IsEmpty() const override;
  // The format is a value name ("" stands for "DisplayName"); the value's
  // default display text.
  BOOL GetDisplayText(CVOKString& out, const CString& format) const override;
  // Clears, then assigns each of this record's values from the source's
  // value of the same name; FALSE at the first name the source lacks.
  BOOL SetFrom(const CVOKObject* source) override;
  // One record as a table of one row at the top level.
  BOOL SaveToText(CVOKString& out) const override;
  BOOL LoadFromText(const CVOKString& text) override;
  using CVOKObject::GetDisplayText;

  // The record as a table of one row at a nesting level; reading clears the
  // record first.
  BOOL SaveToTextAtLevel(CVOKString& out, int level) const;
  BOOL LoadFromTextAtLevel(const CVOKString& text, int level);
};

// One line of an event log.
class CVOKEventLogItem : public CVOKObjectWithValues {
  DECLARE_DYNCREATE(CVOKEventLogItem)

 public:
  // The resource text that makes the display name of an item.
  static constexpr DWORD kDisplayNameTemplate = 15000497;
  // The type whose extra data is the path of an HTML report.
  static constexpr DWORD kTypeReport = 9;

  CVOKEventLogItem() = default;

  // "Text", "Type", "Time", "ExtraData"; "DisplayName" is answered too.
  void GetValueNames(CVOKArrayString& names) const override;
  // "Text" first turns each line feed of the text into a blank;
  // "DisplayName" is filled from the display-name template when empty.
  CVOKObject* GetValue(const CString& name) const override;
  // A type-9 line with extra data opens that file, its HTML report, with the
  // system's HTML viewer (the file layer's seam): 1 when it was started, 0
  // otherwise and for every other line.
  INT_PTR OpenItem(CVOKObject* context) override;
  // The console image of the item's type.
  int GetImageIndex(BOOL selected) const override;

  CVOKStringResource m_text;
  mDWORD m_type;
  CVOKTime m_time;
  CVOKString m_extraData;
  CVOKStringResource m_displayName;

 private:
  // Set while the display name is being filled: a template that shows the
  // display name itself gets the empty text instead of filling it again.
  bool m_fillingDisplayName = false;
};

// The usage totals of one day; the day is its key.
class CZIBVOKUsageDataDay : public CVOKObjectWithValues {
  DECLARE_DYNCREATE(CZIBVOKUsageDataDay)

 public:
  CZIBVOKUsageDataDay() = default;

  void GetValueNames(CVOKArrayString& names) const override;
  // "Date" answers the day; every other name null.
  CVOKObject* GetValue(const CString& name) const override;
  const CVOKObject* GetUniqueKey() const override { return &m_date; }
  // The day is its date.
  const CRuntimeClass* GetClassClearedAsNew() const override;

  CVOKTime m_date;
};
