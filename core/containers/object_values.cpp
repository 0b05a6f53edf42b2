// Records with named values and the core's record kinds: one value object per
// name as a member, reached by name (the list of names, the value for a name,
// display by name, assignment from another record name by name). One record
// persists as a table of one row (core/textforms/table_text.cpp), so the names
// and their order are the stored form.
#include "core/containers/object_values.h"

#include <array>
#include <iterator>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/containers/array_object_values.h"
#include "core/containers/ptr.h"
#include "core/seams.h"
#include "core/strings/array_string.h"

// Builds clearing, copying, display and text storage of a record on two virtual calls:
// GetValueNames says which values count and in what order, and GetValue answers the member behind
// a name, which the caller then changes in place. Text goes through a temporary table that is
// handed the record itself as its row. Info blocks and HTML files are reached through the hooks of
// UpperLayerClasses; a hook that is not installed gives FALSE or 0.
IMPLEMENT_DYNCREATE(CVOKObjectWithValues, CVOKObject)
IMPLEMENT_DYNCREATE(CVOKEventLogItem, CVOKObjectWithValues)
IMPLEMENT_DYNCREATE(CZIBVOKUsageDataDay, CVOKObjectWithValues)

namespace {

constexpr char16_t kUniqueKeyName[] = u"UniqueKey";
constexpr char16_t kDisplayNameName[] = u"DisplayName";
constexpr char16_t kProcessingName[] = u"InfoBlockAssociatedProcessing";
constexpr int kObjectTopLevel = 100;

}  // namespace

namespace {

// Whether the zero-terminated name is the text exactly: one pass that stops
// at the first difference, without measuring the name first.
bool IsExactly(std::u16string_view text, LPCWSTR name) {
  for (const char16_t ch : text) {
    // The test for the terminator matters when the text itself holds a zero character: the two
    // zeros would match and the pointer would step past the end of the name.
    if (*name == 0 || *name != ch) return false;
    ++name;
  }
  // A name that goes on after the text fails here: text "Time" against name "TimeX" stops at the
  // X.
  return *name == 0;
}

}  // namespace

namespace {

// The name with the ASCII capitals made small: equal for two names that
// compare equal ignoring ASCII case.
std::u16string FoldAscii(std::u16string_view name) {
  std::u16string folded(name);
  for (char16_t& ch : folded) {
    if (ch >= u'A' && ch <= u'Z') ch = static_cast<char16_t>(ch - u'A' + u'a');
  }
  return folded;
}

}  // namespace

int VOKFindValueName(const CString& name, const LPCWSTR* names, int count) {
  const std::u16string_view text = name.view();
  for (int i = 0; i < count; ++i) {
    if (IsExactly(text, names[i])) return i;
  }
  // Runs only when no name matched exactly, so an exact match late in the table wins over an
  // earlier one that differs in case: among "text", "Text" the name "Text" gives 1, not 0.
  for (int i = 0; i < count; ++i) {
    if (name.CompareNoCase(names[i]) == 0) return i;
  }
  return -1;
}

// A negative count becomes 0, since the cast to size_t would turn it into a huge reservation.
CVOKValueNameIndex::CVOKValueNameIndex(const LPCWSTR* names, int count) : m_count(count < 0 ? 0 : count) {
  m_exact.reserve(static_cast<size_t>(m_count));
  m_folded.reserve(static_cast<size_t>(m_count));
  // emplace keeps the first of equal names, as the search in order finds it.
  for (int i = 0; i < m_count; ++i) {
    const std::u16string_view name(names[i]);
    // The key is a view of the caller's characters, not a copy; the folded map below owns its
    // strings.
    m_exact.emplace(name, i);
    m_folded.emplace(FoldAscii(name), i);
  }
}

int CVOKValueNameIndex::Find(const CString& name) const {
  const std::u16string_view text = name.view();
  const auto exact = m_exact.find(text);
  if (exact != m_exact.end()) return exact->second;
  // Folding builds a string, so it waits until the exact look-up has failed. "TYPE" is looked up
  // as "type" and finds the position of "Type".
  const auto folded = m_folded.find(FoldAscii(text));
  return folded != m_folded.end() ? folded->second : -1;
}

// --- CVOKObjectWithValues ---------------------------------------------------

BOOL CVOKObjectWithValues::IsValueValid(const CString&) const { return TRUE; }

void CVOKObjectWithValues::GetValueNames(CVOKArrayString&) const {}

CVOKObject* CVOKObjectWithValues::GetValue(const CString& name) const {
  if (!IsSameName(name, kUniqueKeyName)) return nullptr;
  return const_cast<CVOKObject*>(GetUniqueKey());
}

const CVOKValueNameIndex* CVOKObjectWithValues::GetValueNameIndex() const { return nullptr; }

CVOKObject* CVOKObjectWithValues::GetValueAt(int) const { return nullptr; }

const CVOKObject* CVOKObjectWithValues::GetKeyValue() const { return nullptr; }

const CRuntimeClass* CVOKObjectWithValues::GetInfoBlockClass() const { return UpperLayerClasses().infoBlock; }

BOOL CVOKObjectWithValues::CreateInfoBlock(CVOKPtrAutoDeleteObject* holder) const {
  // The holder must exist and be empty, so a block already held is never replaced. If storing
  // fails at the end, the answer is FALSE but the new block is not taken out of the holder here.
  if (holder == nullptr || holder->GetPtr() != nullptr) return FALSE;
  const CRuntimeClass* blockClass = GetInfoBlockClass();
  if (blockClass == nullptr) return FALSE;
  if (!holder->CreateObjectOfClass(CVOKPtrRuntimeClass(blockClass)) || holder->GetPtr() == nullptr) return FALSE;
  return StoreInInfoBlock(holder->GetPtr());
}

BOOL CVOKObjectWithValues::StoreInInfoBlock(CVOKObject* block) const {
  const auto store = UpperLayerClasses().storeRecordInInfoBlock;
  if (block == nullptr || store == nullptr) return FALSE;
  return store(*this, block);
}

INT_PTR CVOKObjectWithValues::OpenItem(CVOKObject*) { return 0; }

BOOL CVOKObjectWithValues::AttachList(CVOKObject*) { return FALSE; }

BOOL CVOKObjectWithValues::HoldsProcessingRecord() const { return FALSE; }

const CRuntimeClass* CVOKObjectWithValues::GetClassClearedAsNew() const { return nullptr; }

CVOKTableRowCache* CVOKObjectWithValues::GetTableRowCache() const { return nullptr; }

BOOL CVOKObjectWithValues::Clear() {
  CVOKArrayString names;
  GetValueNames(names);
  for (INT i = 0; i < names.GetCount(); ++i) {
    CVOKObject* value = GetValue(names.GetAtPtr(i)->GetCString());
    // A listed name without a value is passed over; SetFrom fails on such a name instead.
    if (value != nullptr) value->Clear();
  }
  return TRUE;
}

BOOL CVOKObjectWithValues::IsEmpty() const {
  const CVOKObject* key = GetUniqueKey();
  return (key == nullptr || key->IsEmpty()) ? TRUE : FALSE;
}

BOOL CVOKObjectWithValues::GetDisplayText(CVOKString& out, const CString& format) const {
  const CVOKObject* value = GetValue(format.IsEmpty() ? CString(kDisplayNameName) : format);
  if (value == nullptr) return FALSE;
  return value->GetDisplayText(out, CString());
}

BOOL CVOKObjectWithValues::SetFrom(const CVOKObject* source) {
  if (source == this) return TRUE;  // clearing first would lose the values
  Clear();
  const CVOKObjectWithValues* record = DYNAMIC_DOWNCAST(CVOKObjectWithValues, source);
  // The record is already cleared here, so a source of another kind leaves it cleared as well as
  // answering FALSE.
  if (record == nullptr) return FALSE;
  CVOKArrayString names;
  GetValueNames(names);
  for (INT i = 0; i < names.GetCount(); ++i) {
    const CString& name = names.GetAtPtr(i)->GetCString();
    // Skipped before the look-up, so a source without a processing record does not make the whole
    // assignment fail; this record's own value just stays cleared.
    if (IsSameName(name, kProcessingName) && !record->HoldsProcessingRecord()) continue;
    const CVOKObject* from = record->GetValue(name);
    // Stopping here leaves a partial copy. With the names "Text", "Type", "Time" and a source that
    // lacks "Type", the text is assigned while type and time stay cleared.
    if (from == nullptr) return FALSE;
    CVOKObject* to = GetValue(name);
    if (to == nullptr) return FALSE;
    if (!to->SetFrom(from)) return FALSE;
  }
  return TRUE;
}

BOOL CVOKObjectWithValues::SaveToText(CVOKString& out) const { return SaveToTextAtLevel(out, kObjectTopLevel); }

BOOL CVOKObjectWithValues::LoadFromText(const CVOKString& text) { return LoadFromTextAtLevel(text, kObjectTopLevel); }

BOOL CVOKObjectWithValues::SaveToTextAtLevel(CVOKString& out, int level) const {
  CVOKArrayObjectWithValues table;
  return table.SaveToTextAtLevel(out, level, const_cast<CVOKObjectWithValues*>(this));
}

BOOL CVOKObjectWithValues::LoadFromTextAtLevel(const CVOKString& text, int level) {
  const CVOKString copy(text);  // the text may be one of this record's values
  Clear();
  CVOKArrayObjectWithValues table;
  // The old values went with Clear above, so a failed read does not bring them back.
  return table.LoadFromTextAtLevel(copy, level, this);
}

// --- CVOKEventLogItem -------------------------------------------------------

namespace {

// The positions are the case numbers in CVOKEventLogItem::GetValue, and the listed names must come
// first because GetValueNames takes the first kEventLogListed entries. A new name means changing
// all three together.
constexpr LPCWSTR kEventLogNames[] = {u"Text", u"Type", u"Time", u"ExtraData", kDisplayNameName};
constexpr int kEventLogListed = 4;  // "DisplayName" is answered, not listed

}  // namespace

void CVOKEventLogItem::GetValueNames(CVOKArrayString& names) const {
  for (int i = 0; i < kEventLogListed; ++i) names.Add(kEventLogNames[i]);
}

CVOKObject* CVOKEventLogItem::GetValue(const CString& name) const {
  auto* self = const_cast<CVOKEventLogItem*>(this);
  switch (VOKFindValueName(name, kEventLogNames, static_cast<int>(std::size(kEventLogNames)))) {
    case 0:
      // The stored text itself is changed, although the method is const; after that the search
      // finds no line feed and the replacement is skipped.
      if (m_text.GetCString().Find(u'\n') >= 0) {
        self->m_text.Replace(CVOKString(u"\n"), FALSE, CVOKString(u" "), FALSE);
      }
      return &self->m_text;
    case 1: return &self->m_type;
    case 2: return &self->m_time;
    case 3: return &self->m_extraData;
    case 4:
      if (m_displayName.IsEmpty() && !m_fillingDisplayName) {
        self->m_fillingDisplayName = true;
        // Filled in a local, so that a template asking for "DisplayName" meanwhile sees the member
        // still empty, not half made. Once the member holds text, later calls answer it without
        // loading the template again.
        CVOKStringResource filled;
        filled.LoadResourceText(kDisplayNameTemplate, self, FALSE);
        self->m_displayName = filled;
        self->m_fillingDisplayName = false;
      }
      return &self->m_displayName;
    default: return CVOKObjectWithValues::GetValue(name);
  }
}

INT_PTR CVOKEventLogItem::OpenItem(CVOKObject*) {
  if (m_type.GetValue() != kTypeReport || m_extraData.GetCString().IsEmpty()) return 0;
  const auto open = UpperLayerClasses().openHtmlFile;
  // The && binds before the ?:, so a missing hook and a viewer that did not start both give 0.
  return open != nullptr && open(m_extraData.GetCString()) ? 1 : 0;
}

int CVOKEventLogItem::GetImageIndex(BOOL) const {
  switch (m_type.GetValue()) {
    case 1:
    case 2:
    case 6: return 28;
    case 4:
    case 11: return 27;
    case 5: return 29;
    case 9: return 30;
    case 10: return 31;
    // Types without a case, such as 3, 7 and 8, share this image. The selected state plays no part
    // in the choice.
    default: return 26;
  }
}

// --- CZIBVOKUsageDataDay ----------------------------------------------------

void CZIBVOKUsageDataDay::GetValueNames(CVOKArrayString& names) const { names.Add(u"Date"); }

// Does not fall back to the base, so "UniqueKey" gives null here although GetUniqueKey answers
// this same date.
CVOKObject* CZIBVOKUsageDataDay::GetValue(const CString& name) const {
  return IsSameName(name, u"Date") ? const_cast<CVOKTime*>(&m_date) : nullptr;
}

// Holds as long as m_date is the only state and is listed by GetValueNames: a member added without
// being listed would keep its old content when the record is filled again.
const CRuntimeClass* CZIBVOKUsageDataDay::GetClassClearedAsNew() const { return RUNTIME_CLASS(CZIBVOKUsageDataDay); }
