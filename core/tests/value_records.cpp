// Record classes for the tests of records with named values and their table
// form: a leaf record, a record holding a list of leaves and one leaf, and a
// record holding a list of those, so tables nest up to three levels deep.
#include "core/tests/value_records.h"

#include <iterator>

#include "core/strings/array_string.h"

// Each record answers for its members by name. GetValueNames lists the names, and GetValue matches
// a requested name, takes its position in the name table and uses that to pick an address from an
// array of member pointers; the single-valued CTestNote compares the name directly. A table and
// its pointer array therefore have to keep the same order. The pointers lead into the record
// itself, so writing through one changes the record, and none may be used after the record is
// gone. IsValueValid can refuse a name that GetValueNames lists and GetValue still finds.
IMPLEMENT_DYNCREATE(CTestLeaf, CVOKObjectWithValues)
IMPLEMENT_DYNCREATE(CTestLeaves, CVOKArrayObjectWithValues)
IMPLEMENT_DYNCREATE(CTestMiddle, CVOKObjectWithValues)
IMPLEMENT_DYNCREATE(CTestMiddles, CVOKArrayObjectWithValues)
IMPLEMENT_DYNCREATE(CTestTop, CVOKObjectWithValues)
IMPLEMENT_DYNCREATE(CTestTops, CVOKArrayObjectWithValues)
IMPLEMENT_DYNCREATE(CTestNote, CVOKObjectWithValues)
IMPLEMENT_DYNCREATE(CTestNotes, CVOKArrayObjectWithValues)
IMPLEMENT_DYNCREATE(CTestRichDay, CVOKObjectWithValues)
IMPLEMENT_DYNCREATE(CTestRichDays, CVOKArrayObjectWithValues)
IMPLEMENT_DYNCREATE(CTestAssociated, CVOKObjectWithValues)
IMPLEMENT_DYNCREATE(CTestAssociateds, CVOKArrayObjectWithValues)

namespace {

// N is deduced from the array argument, so a name added to a table is listed without any count to
// update.
template <size_t N>
void AddNames(CVOKArrayString& names, const LPCWSTR (&list)[N]) {
  for (LPCWSTR name : list) names.Add(name);
}

// The result is a position in the list, which the GetValue methods use as an index when it is 0 or
// more; anything negative means the name is not there.
template <size_t N>
int Find(const CString& name, const LPCWSTR (&list)[N]) {
  return VOKFindValueName(name, list, static_cast<int>(N));
}

constexpr LPCWSTR kLeafNames[] = {u"Label", u"Count", u"Data"};
constexpr LPCWSTR kMiddleNames[] = {u"Title", u"Leaves", u"Child", u"Hidden"};
constexpr LPCWSTR kTopNames[] = {u"Name", u"Middles"};
constexpr LPCWSTR kRichDayNames[] = {u"Date", u"Files"};
// CTestAssociated::IsValueValid refuses the entry at index 1, so reordering these names would
// change which one is refused as well as which member GetValue returns.
constexpr LPCWSTR kAssociatedNames[] = {u"Key", u"InfoBlockAssociatedProcessing"};

}  // namespace

void CTestLeaf::GetValueNames(CVOKArrayString& names) const { AddNames(names, kLeafNames); }
CVOKObject* CTestLeaf::GetValue(const CString& name) const {
  // GetValue is const but returns a pointer through which the member can be changed, so constness
  // is cast away here.
  auto* self = const_cast<CTestLeaf*>(this);
  CVOKObject* const values[] = {&self->m_label, &self->m_count, &self->m_data};
  const int at = Find(name, kLeafNames);
  // An unknown name goes on to the base class, where the other records answer null themselves.
  return at >= 0 ? values[at] : CVOKObjectWithValues::GetValue(name);
}

// Compare is case-sensitive, so just this exact spelling is refused; "hidden" would count as
// valid.
BOOL CTestMiddle::IsValueValid(const CString& name) const { return name.Compare(u"Hidden") != 0 ? TRUE : FALSE; }
void CTestMiddle::GetValueNames(CVOKArrayString& names) const { AddNames(names, kMiddleNames); }
CVOKObject* CTestMiddle::GetValue(const CString& name) const {
  auto* self = const_cast<CTestMiddle*>(this);
  CVOKObject* const values[] = {&self->m_title, &self->m_leaves, &self->m_child, &self->m_hidden};
  const int at = Find(name, kMiddleNames);
  return at >= 0 ? values[at] : nullptr;
}

void CTestTop::GetValueNames(CVOKArrayString& names) const { AddNames(names, kTopNames); }
CVOKObject* CTestTop::GetValue(const CString& name) const {
  auto* self = const_cast<CTestTop*>(this);
  CVOKObject* const values[] = {&self->m_name, &self->m_middles};
  const int at = Find(name, kTopNames);
  return at >= 0 ? values[at] : nullptr;
}

void CTestNote::GetValueNames(CVOKArrayString& names) const { names.Add(u"Note"); }
CVOKObject* CTestNote::GetValue(const CString& name) const {
  auto* self = const_cast<CTestNote*>(this);
  // The name matches in any letter case, so "NOTE" also finds the member.
  return name.CompareNoCase(u"Note") == 0 ? &self->m_note : nullptr;
}

void CTestRichDay::GetValueNames(CVOKArrayString& names) const { AddNames(names, kRichDayNames); }
CVOKObject* CTestRichDay::GetValue(const CString& name) const {
  auto* self = const_cast<CTestRichDay*>(this);
  CVOKObject* const values[] = {&self->m_date, &self->m_files};
  const int at = Find(name, kRichDayNames);
  return at >= 0 ? values[at] : nullptr;
}

BOOL CTestAssociated::IsValueValid(const CString& name) const {
  return name.Compare(kAssociatedNames[1]) != 0 ? TRUE : FALSE;
}
void CTestAssociated::GetValueNames(CVOKArrayString& names) const { AddNames(names, kAssociatedNames); }
CVOKObject* CTestAssociated::GetValue(const CString& name) const {
  auto* self = const_cast<CTestAssociated*>(this);
  CVOKObject* const values[] = {&self->m_key, &self->m_processing};
  const int at = Find(name, kAssociatedNames);
  return at >= 0 ? values[at] : nullptr;
}

void AddLeaf(CVOKArrayObjectWithValues& array, const CString& label, DWORD count) {
  // The cast is unchecked: the array must be one whose AddNew makes a CTestLeaf, as CTestLeaves
  // does. With another record class the two assignments below would write into an object of the
  // wrong layout.
  auto* leaf = static_cast<CTestLeaf*>(array.AddNew());
  leaf->m_label = label;
  leaf->m_count.SetValue(count);
}
