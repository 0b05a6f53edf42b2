// Associated objects: lists that refer from one info block to other blocks by
// unique key (or configuration ID) without holding them, their entry records
// and the processing record an entry may carry. An entry stores the key and the
// values of its record, never the block, and loads a fresh copy of the block
// when asked. The old row form of a list (version 7) is read back as rows split
// at U+E646 and values at U+E291, each value assigned in the order of the
// record's value names; a row with more values than names fails the read. Every
// block and entry has an instance number, so an address reused by a later
// object is never taken for the one that was there.
#include "infoblock/associated/associated.h"

#include <memory>
#include <string>

#include "core/containers/array_ptr.h"
#include "core/strings/array_string.h"
#include "core/seams.h"
#include "core/strings/display.h"
#include "infoblock/associated/file_records.h"
#include "infoblock/block/names.h"
#include "platform/win32/ascii.h"
#include "infoblock/block/infoblock_config.h"

IMPLEMENT_DYNCREATE(CVOKInfoBlockAssociatedProcessing, CVOKObjectWithValues)
IMPLEMENT_DYNCREATE(CVOKInfoBlockAssociated, CVOKObjectWithValues)
IMPLEMENT_DYNCREATE(CVOKInfoBlockAssociatedConfigID, CVOKInfoBlockAssociated)
IMPLEMENT_DYNCREATE(CVOKArrayInfoBlockAssociated, CVOKArrayObjectWithValues)
IMPLEMENT_DYNCREATE(CVOKInfoBlocksAssociated, CVOKInfoBlock)

namespace {

constexpr DWORD kAssociatedRecordClassID = 13000344;
constexpr char16_t kRowSeparator = u'\uE646';
constexpr char16_t kValueSeparator = u'\uE291';

const CString& TextOf(const CVOKObject* object) {
  static const CString empty;
  if (object == nullptr || !object->IsKindOf(RUNTIME_CLASS(CVOKString))) return empty;
  return static_cast<const CVOKString*>(object)->GetCString();
}

BOOL HasText(const CVOKObject* object) { return object != nullptr && !object->IsEmpty(); }

// Empty parts are kept, so n separators give n + 1 parts and an empty text gives one empty part.
// LoadFromRows relies on this when it takes the number of parts less one as the number of rows.
std::vector<CString> SplitAt(const CString& text, char16_t separator) {
  std::vector<CString> parts;
  CString current;
  for (int i = 0; i < text.GetLength(); ++i) {
    const char16_t c = text.GetAt(i);
    if (c == separator) {
      parts.push_back(current);
      current = CString();
    } else {
      current += static_cast<WCHAR>(c);
    }
  }
  parts.push_back(current);
  return parts;
}

// Assigns each of the target's values from the source's value of the same
// name; names either side lacks are skipped.
BOOL AssignValuesFrom(CVOKObjectWithValues& target, const CVOKObjectWithValues* source) {
  if (source == nullptr) return FALSE;
  CVOKArrayString names;
  target.GetValueNames(names);
  // The target's names decide what is copied. The first value that refuses its source ends the
  // copy, and the values assigned before it stay assigned.
  for (INT i = 0; i < names.GetCount(); ++i) {
    const CString name = names.GetAt(i).GetCString();
    CVOKObject* to = target.GetValue(name);
    const CVOKObject* value = source->GetValue(name);
    if (to == nullptr || value == nullptr || to == value) continue;
    if (!to->SetFrom(value)) return FALSE;
  }
  return TRUE;
}

}  // namespace

// --- Objects with values -----------------------------------------------------------------

// --- Processing records ----------------------------------------------------------------------

void CVOKInfoBlockAssociatedProcessing::GetValueNames(CVOKArrayString& names) const {
  // Lists the stored values. GetValue also answers ProcessingSummaryStatus and
  // ProcessingReportFileHyperlink, but these are computed from the stored ones and are left out
  // here, so that AssignValuesFrom does not try to assign them.
  for (const char16_t* name :
       {u"ProcessingStart", u"ProcessingEnd", u"ProcessingStatus", u"ProcessingReportFile", u"ProcessingRemoved"}) {
    names.Add(name);
  }
}

CVOKObject* CVOKInfoBlockAssociatedProcessing::GetValue(const CString& name) const {
  // The getter is const but hands out the members themselves, because callers such as
  // AssignValuesFrom write through the returned pointer.
  auto* self = const_cast<CVOKInfoBlockAssociatedProcessing*>(this);
  if (VOKIsSameName(name, u"ProcessingStart")) return &self->m_start;
  if (VOKIsSameName(name, u"ProcessingEnd")) return &self->m_end;
  if (VOKIsSameName(name, u"ProcessingStatus")) return &self->m_status;
  if (VOKIsSameName(name, u"ProcessingReportFile")) return &self->m_reportFile;
  if (VOKIsSameName(name, u"ProcessingRemoved")) return &self->m_removed;
  if (VOKIsSameName(name, u"ProcessingSummaryStatus")) {
    const DWORD textId = GetSummaryStatusTextID();
    // A status above 4 has no text; the value is then null, not an empty text.
    if (textId == 0) return nullptr;
    m_summaryStatus = CVOKStringResource(textId);
    // The words, where the application's resources hold them: a report
    // inserts the value as it stands.
    m_summaryStatus.Expand(this, nullptr, FALSE);
    return &m_summaryStatus;
  }
  if (VOKIsSameName(name, u"ProcessingReportFileHyperlink")) return GetReportFileHyperlink();
  return nullptr;
}

// The removed flag outranks the status: a removed record with status 1 gives 15001506, not
// 15001217. 0 means that there is no text for the status.
DWORD CVOKInfoBlockAssociatedProcessing::GetSummaryStatusTextID() const {
  if (m_removed.GetValue()) return 15001506;
  switch (m_status.GetValue()) {
    case 0: return 15001216;
    case 1: return 15001217;
    case 2: return 15001218;
    case 3: return 15001219;
    case 4: return 15001227;
    default: return 0;
  }
}

// The link is rebuilt on each call, so it follows a report file that has changed since the last
// one. The returned object belongs to the record and is overwritten by the next call.
CVOKObject* CVOKInfoBlockAssociatedProcessing::GetReportFileHyperlink() const {
  UpdateReportFileHyperlink();
  return &m_reportFileHyperlink;
}

void CVOKInfoBlockAssociatedProcessing::UpdateReportFileHyperlink() const {
  if (m_reportFile.GetCString().IsEmpty()) {
    m_reportFileHyperlink.SetResourceID(kTextNoReportFile);
    return;
  }
  // The link text is the numbered text itself, never expanded further; the
  // anchor escapes path and text, so neither can open a placeholder.
  CVOKString linkText;
  const IVOKApplication* app = GetApplication();
  // The link text is optional: without an application, or without the text in it, the link is
  // still built, with an empty link text.
  if (app == nullptr || !app->GetText(kTextReportFileLink, linkText)) linkText.Clear();
  m_reportFileHyperlink.SetString(MakeHyperlinkText(m_reportFile, CVOKString(u"file"), linkText));
}

// --- Entries --------------------------------------------------------------------------------------

CVOKInfoBlockAssociated::~CVOKInfoBlockAssociated() { SetProcessing(nullptr); }

// Takes ownership of the record, which must come from new and have no other owner; the one held
// before is deleted. Passing the record already held does nothing, since deleting it first would
// leave a dangling pointer. Null just frees the held record, as the destructor does.
void CVOKInfoBlockAssociated::SetProcessing(CVOKObjectWithValues* processing) {
  if (processing == m_processing) return;
  delete m_processing;
  m_processing = processing;
}

// Clears the key through GetUniqueKey, which may answer null. The processing record and the link
// to the owning list are left alone, so a cleared entry still belongs to its list.
BOOL CVOKInfoBlockAssociated::Clear() {
  m_displayName = CString();
  m_externalPath = CString();
  m_externalMainFile = CString();
  const CVOKObject* key = GetUniqueKey();
  if (key != nullptr) const_cast<CVOKObject*>(key)->Clear();
  return TRUE;
}

// The key alone decides: an entry with a display name but no key counts as empty.
BOOL CVOKInfoBlockAssociated::IsEmpty() const { return HasText(GetUniqueKey()) ? FALSE : TRUE; }

BOOL CVOKInfoBlockAssociated::SetFrom(const CVOKObject* source) {
  Clear();
  if (source == nullptr) return FALSE;
  if (source == this) return TRUE;
  if (source->IsKindOf(RUNTIME_CLASS(CVOKInfoBlock))) {
    auto* block = const_cast<CVOKInfoBlock*>(static_cast<const CVOKInfoBlock*>(source));
    const CVOKObject* blockKey = block->GetUniqueKey();
    CVOKObject* key = const_cast<CVOKObject*>(GetUniqueKey());
    // The key has to arrive with a value: the block needs a key that is not empty, the entry needs
    // a key object to put it in, and the conversion between the two must not leave it empty.
    if (!HasText(blockKey) || key == nullptr || !key->SetFrom(blockKey) || key->IsEmpty()) return FALSE;
    const CVOKObject* display = block->GetDataItem(u"DisplayName");
    if (display != nullptr) display->GetDisplayText(m_displayName, CString());
    for (auto [name, target] : {std::pair{u"ExternalConfigFileRelativePath", &m_externalPath},
                                std::pair{u"ExternalMainObjectFilename", &m_externalMainFile}}) {
      const CVOKObject* item = block->GetDataItem(name);
      if (item == nullptr) continue;
      *target = TextOf(item);
      // A block that lacks the item is fine and leaves the value empty. An item that is there but
      // is empty, or is not a text, makes the whole assignment fail.
      if (target->GetCString().IsEmpty()) return FALSE;
    }
    return TRUE;
  }
  if (!source->IsKindOf(RUNTIME_CLASS(CVOKObjectWithValues))) return FALSE;
  if (!AssignValuesFrom(*this, static_cast<const CVOKObjectWithValues*>(source))) return FALSE;
  // Processing values go into a processing record the entry already has; none is made here. With
  // such a record the source must be an entry too, and a source entry without processing leaves
  // the target's processing values as they were.
  if (m_processing == nullptr) return TRUE;
  if (!source->IsKindOf(RUNTIME_CLASS(CVOKInfoBlockAssociated))) return FALSE;
  const CVOKObjectWithValues* processing = static_cast<const CVOKInfoBlockAssociated*>(source)->m_processing;
  if (processing == nullptr) return TRUE;
  return AssignValuesFrom(*m_processing, processing);
}

// Despite its name this writes from the entry into the block, the reverse of SetFrom: first the
// key, then the display name, then the external path and main file. A failure part way leaves the
// earlier values in the block.
BOOL CVOKInfoBlockAssociated::SetFromInfoBlock(CVOKInfoBlock* block) {
  if (block == nullptr) return FALSE;
  const CVOKObject* key = GetUniqueKey();
  if (key == nullptr || !block->SetDataItemValueByName(u"UniqueKey", key)) return FALSE;
  if (!block->SetDataItemValueByName(u"DisplayName", &m_displayName)) return FALSE;
  // An empty path means that the block has no external file. Both items are removed, so that the
  // block cannot keep values from an earlier use.
  if (m_externalPath.GetCString().IsEmpty()) {
    block->RemoveDataItem(u"ExternalConfigFileRelativePath");
    block->RemoveDataItem(u"ExternalMainObjectFilename");
    return TRUE;
  }
  for (auto [name, value] : {std::pair{u"ExternalConfigFileRelativePath", &m_externalPath},
                             std::pair{u"ExternalMainObjectFilename", &m_externalMainFile}}) {
    if (block->HasDataItem(name)) {
      block->SetOrAddDataItem(value, name, CVOKInfoBlock::kItemNotSaved);
    } else {
      block->AddDataItemCopy(value, name, CVOKInfoBlock::kItemNotSaved);
    }
  }
  // The path is read back from the block, and success is reported when the block really holds it
  // as a text of the same name. The main file is not checked in this way.
  const CVOKObject* path = block->GetDataItem(u"ExternalConfigFileRelativePath");
  return (path != nullptr && path->IsKindOf(RUNTIME_CLASS(CVOKString)) &&
          VOKIsSameName(TextOf(path), m_externalPath.GetCString()))
             ? TRUE
             : FALSE;
}

BOOL CVOKInfoBlockAssociated::SetFromInfoBlockGuarded(CVOKInfoBlock* block) {
  if (block == nullptr) return FALSE;
  // The scope has to be a named local: it then lasts for the whole SetFromInfoBlock call and ends
  // on return, whether that call succeeds or fails.
  CVOKReadSuppressScope suppress(block);
  return SetFromInfoBlock(block);
}

BOOL CVOKInfoBlockAssociated::HasSameKey(const CVOKInfoBlockAssociated* other) const {
  if (other == nullptr) return FALSE;
  const CVOKObject* key = GetUniqueKey();
  const CVOKObject* otherKey = other->GetUniqueKey();
  if (key == nullptr || otherKey == nullptr) return FALSE;
  return AreObjectsEqual(key, otherKey);
}

BOOL CVOKInfoBlockAssociated::GetMatchKey(std::u16string& out) const {
  out.clear();
  // Compare decides by the keys when both are not empty: texts are equal
  // once A-Z are folded, configuration IDs by their number; keys of other
  // classes (or of two classes) are not equal.
  const CVOKObject* key = GetUniqueKey();
  if (key == nullptr || key->IsEmpty()) return FALSE;
  // The exact class is compared, not the kind, so a key of a class derived from one of these falls
  // through to FALSE with out left empty.
  const CRuntimeClass* keyClass = key->GetRuntimeClass();
  if (keyClass == RUNTIME_CLASS(CVOKString)) {
    // The leading letter keeps the key classes apart: a text key "42" gives "s42", while a
    // configuration ID of 42 gives "n42". Texts such as "Ab" and "AB" give the same result, as
    // each character is folded.
    out.push_back(u's');
    for (const char16_t ch : static_cast<const CVOKString*>(key)->GetCString().view()) {
      out.push_back(platform::FoldAscii(ch));
    }
    return TRUE;
  }
  if (keyClass == RUNTIME_CLASS(mDWORDID)) {
    const std::string number = std::to_string(static_cast<const mDWORDID*>(key)->GetValue());
    out.push_back(u'n');
    out.append(number.begin(), number.end());
    return TRUE;
  }
  return FALSE;
}

// The cache is made on the first request, and just for an entry whose list keeps rows. If the list
// does not, the answer is null even when a row was cached earlier.
CVOKTableRowCache* CVOKInfoBlockAssociated::GetTableRowCache() const {
  if (m_owner == nullptr || !m_owner->KeepsRows()) return nullptr;
  if (m_keptRow == nullptr) m_keptRow = std::make_unique<CVOKTableRowCache>();
  return m_keptRow.get();
}

// The block is loaded into the holder that the owning list supplies and belongs to that holder,
// not to the caller. Loading an entry with another key into the same holder replaces it. An entry
// without a list has no block.
CVOKInfoBlock* CVOKInfoBlockAssociated::GetInfoBlock() {
  if (m_owner == nullptr) return nullptr;
  return m_owner->LoadItem(this, m_owner->GetLoadedBlockHolder());
}

int CVOKInfoBlockAssociated::GetImageIndex(BOOL) const {
  if (m_processing == nullptr) return 0;
  const CVOKObject* removed = m_processing->GetValue(u"ProcessingRemoved");
  if (removed != nullptr && removed->IsKindOf(RUNTIME_CLASS(mBOOL)) && static_cast<const mBOOL*>(removed)->GetValue()) {
    return 41;
  }
  // A missing status, or one that is not an mDWORD, counts as 0 and so gives image 28, the same as
  // status 2. Status 3 and unknown codes give 27.
  const CVOKObject* status = m_processing->GetValue(u"ProcessingStatus");
  const DWORD code = (status != nullptr && status->IsKindOf(RUNTIME_CLASS(mDWORD)))
                         ? static_cast<const mDWORD*>(status)->GetValue()
                         : 0;
  switch (code) {
    case 0:
    case 2: return 28;
    case 1: return 29;
    case 4: return 6;
    default: return 27;
  }
}

// The entry is added before stop is looked at, so the stop object itself is part of the chain. The
// climb then goes on at the owning list.
BOOL CVOKInfoBlockAssociated::AddToParentChain(CVOKArrayPtr* chain, const CVOKObject* stop) {
  if (chain == nullptr) return FALSE;
  chain->AddPtr(static_cast<CVOKObject*>(this));
  if (m_owner != nullptr && this != stop) m_owner->AddToParentChain(chain, stop);
  return TRUE;
}

// The order matters: LoadFromRows assigns the values of an old row by position in this list.
// Moving a name, or adding one in front, would put old values under the wrong names.
void CVOKInfoBlockAssociated::GetValueNames(CVOKArrayString& names) const {
  names.Add(u"DisplayName");
  names.Add(u"ExternalConfigFileRelativePath");
  names.Add(u"ExternalMainObjectFilename");
}

CVOKObject* CVOKInfoBlockAssociated::GetValue(const CString& name) const {
  auto* self = const_cast<CVOKInfoBlockAssociated*>(this);
  if (VOKIsSameName(name, u"DisplayName")) return &self->m_displayName;
  if (VOKIsSameName(name, u"ExternalConfigFileRelativePath")) return &self->m_externalPath;
  if (VOKIsSameName(name, u"ExternalMainObjectFilename")) return &self->m_externalMainFile;
  // UniqueKey and InfoBlockAssociatedProcessing are answered here but not listed by this class's
  // GetValueNames, so copies by name and old rows pass over them. A name unknown here is asked of
  // the processing record, so an entry can be asked for "ProcessingStatus" directly.
  if (VOKIsSameName(name, u"UniqueKey")) return const_cast<CVOKObject*>(GetUniqueKey());
  if (VOKIsSameName(name, u"InfoBlockAssociatedProcessing")) return m_processing;
  return m_processing != nullptr ? m_processing->GetValue(name) : nullptr;
}

// Keeps a plain pointer to the list without owning it. Null, or an object that is not such a list,
// detaches the entry and returns FALSE; GetInfoBlock then answers null.
BOOL CVOKInfoBlockAssociated::AttachList(CVOKObject* object) {
  m_owner = (object != nullptr && object->IsKindOf(RUNTIME_CLASS(CVOKInfoBlocksAssociated)))
                ? static_cast<CVOKInfoBlocksAssociated*>(object)
                : nullptr;
  return m_owner != nullptr ? TRUE : FALSE;
}

void CVOKInfoBlockAssociatedConfigID::GetValueNames(CVOKArrayString& names) const {
  // The key goes in front of the base names, so the first value of an old row is the ID, the
  // second the display name.
  names.Add(u"ConfigID");
  CVOKInfoBlockAssociated::GetValueNames(names);
}

CVOKObject* CVOKInfoBlockAssociatedConfigID::GetValue(const CString& name) const {
  if (VOKIsSameName(name, u"ConfigID")) return const_cast<mDWORDID*>(&m_configId);
  return CVOKInfoBlockAssociated::GetValue(name);
}

void CVOKInfoBlockAssociatedKey::GetValueNames(CVOKArrayString& names) const {
  names.Add(u"UniqueKey");
  CVOKInfoBlockAssociated::GetValueNames(names);
}

CVOKObject* CVOKInfoBlockAssociatedKey::GetValue(const CString& name) const {
  if (VOKIsSameName(name, u"UniqueKey")) return const_cast<CVOKString*>(&m_key);
  return CVOKInfoBlockAssociated::GetValue(name);
}

// The key is loaded as text into the block's own UniqueKey item, so that item may be of another
// class than text. A block without the item fails. Unlike the base form, this one does not pass on
// the external path and main file.
BOOL CVOKInfoBlockAssociatedKey::SetFromInfoBlock(CVOKInfoBlock* block) {
  if (block == nullptr || m_key.GetCString().IsEmpty()) return FALSE;
  CVOKObject* key = block->GetDataItem(u"UniqueKey");
  if (key == nullptr || !key->LoadFromText(m_key)) return FALSE;
  return block->SetDataItemValueByName(u"DisplayName", &m_displayName);
}

// --- Record arrays ----------------------------------------------------------------------------------

void CVOKArrayInfoBlockAssociated::SetRecordClass(const CRuntimeClass* recordClass) {
  m_recordClass = recordClass;
  m_elementClass = nullptr;
  // Passes on the effective class: a null recordClass reaches the array as
  // CVOKInfoBlockAssociated, the default that GetRecordClass supplies.
  m_records.SetRecordClass(GetRecordClass());
}

const CRuntimeClass* CVOKArrayInfoBlockAssociated::GetRecordClass() const {
  return m_recordClass != nullptr ? m_recordClass : RUNTIME_CLASS(CVOKInfoBlockAssociated);
}

void CVOKArrayInfoBlockAssociated::SetOwnerList(CVOKInfoBlocksAssociated* owner) {
  m_owner = owner;
  SetAttachList(owner);
}

// Makes a record that is not in the array; the caller owns it and must delete it. HasValueName and
// GetValueClass use one as a sample to learn the names and classes of the values.
CVOKObject* CVOKArrayInfoBlockAssociated::MakeRecord() const {
  CObject* made = GetRecordClass()->CreateObject();
  if (made == nullptr) return nullptr;
  // The record class can come from a saved class ID and so may be unrelated to entries. It is
  // checked before the cast.
  if (!made->IsKindOf(RUNTIME_CLASS(CVOKInfoBlockAssociated))) {
    delete made;
    return nullptr;
  }
  auto* record = static_cast<CVOKInfoBlockAssociated*>(made);
  record->AttachList(m_owner);
  return record;
}

BOOL CVOKArrayInfoBlockAssociated::SetSize(INT count) {
  return CVOKArrayObjectWithValues::SetSize(count < 0 ? 0 : count);
}

CVOKInfoBlockAssociated* CVOKArrayInfoBlockAssociated::AddNewRecord() {
  CVOKObjectWithValues* record = AddNew();
  if (record == nullptr) return nullptr;
  // A record of another class is taken out again at once, so that this call does not leave an
  // element in the array that cannot be used as an entry.
  if (!record->IsKindOf(RUNTIME_CLASS(CVOKInfoBlockAssociated))) {
    m_records.RemoveObject(record);
    return nullptr;
  }
  auto* entry = static_cast<CVOKInfoBlockAssociated*>(record);
  entry->AttachList(m_owner);
  return entry;
}

INT CVOKArrayInfoBlockAssociated::IndexOf(const CVOKInfoBlockAssociated* record) const {
  for (INT i = 0; i < GetCount(); ++i) {
    if (GetAt(i) == record) return i;
  }
  return -1;
}

// Identity decides here, not the key: an entry of another list is refused even when its key is
// equal to one in this array.
BOOL CVOKArrayInfoBlockAssociated::RemoveRecord(const CVOKInfoBlockAssociated* record) {
  if (record == nullptr || IndexOf(record) < 0) return FALSE;
  return m_records.RemoveObject(record);
}

// The first match in list order wins, so of entries with equal keys the earliest is found. An
// entry matches by its unique key or by its GetKeyValue; empty keys are passed over, so an entry
// without a key cannot be found.
CVOKInfoBlockAssociated* CVOKArrayInfoBlockAssociated::FindByKey(const CVOKObject* value) const {
  if (value == nullptr || value->IsEmpty()) return nullptr;
  for (INT i = 0; i < GetCount(); ++i) {
    CVOKInfoBlockAssociated* record = GetAt(i);
    const CVOKObject* key = record->GetUniqueKey();
    if (HasText(key) && AreObjectsEqual(key, value)) return record;
    const CVOKObject* alternative = record->GetKeyValue();
    if (HasText(alternative) && AreObjectsEqual(alternative, value)) return record;
  }
  return nullptr;
}

// The object serves twice: as the key value to look for and, when nothing matches and add is set,
// as the source of the new entry. An empty object matches nothing and goes straight to the add
// step.
CVOKInfoBlockAssociated* CVOKArrayInfoBlockAssociated::FindOrAddProcessing(const CVOKObject* object, BOOL add) {
  if (object == nullptr) return nullptr;
  CVOKInfoBlockAssociated* found = FindByKey(object);
  if (found != nullptr || !add) return found;
  CVOKInfoBlockAssociated* record = AddNewRecord();
  if (record == nullptr) return nullptr;
  // An entry that cannot take the object is removed, so a failed add does not leave an empty entry
  // in the list.
  if (!record->SetFrom(object)) {
    RemoveRecord(record);
    return nullptr;
  }
  record->AttachList(m_owner);
  return record;
}

BOOL CVOKArrayInfoBlockAssociated::AddCopy(const CVOKInfoBlockAssociated* record) {
  if (record == nullptr) return FALSE;
  // The copy gets the runtime class of the given record, not the record class of the array, so an
  // entry of a derived class keeps its own values.
  CVOKObjectWithValues* copy = m_records.CreateNewAt(CVOKPtrRuntimeClass(record->GetRuntimeClass()), -1);
  if (copy == nullptr) return FALSE;
  if (!copy->IsKindOf(RUNTIME_CLASS(CVOKInfoBlockAssociated))) {
    m_records.RemoveObject(copy);
    return FALSE;
  }
  auto* entry = static_cast<CVOKInfoBlockAssociated*>(copy);
  entry->AttachList(m_owner);
  entry->SetFrom(record);
  entry->AttachList(m_owner);
  return TRUE;
}

BOOL CVOKArrayInfoBlockAssociated::ReadVersion7Text(const CVOKString& text) { return LoadFromRows(text.GetCString()); }

BOOL CVOKArrayInfoBlockAssociated::LoadFromRows(const CString& text) {
  Clear();
  const std::vector<CString> pieces = SplitAt(text, kRowSeparator);
  if (pieces.empty()) return FALSE;
  // What stands before the first row separator is not a row. For entries keyed by text, writing /
  // for U+E646 and ; for U+E291, "/K1;Name;" splits into "" and "K1;Name;", which is one row. Its
  // values are "K1" for UniqueKey and "Name" for DisplayName. An empty text has no rows and
  // succeeds with an empty array.
  const INT rows = static_cast<INT>(pieces.size()) - 1;
  if (!SetSize(rows) || GetCount() != rows) return FALSE;
  for (INT row = 0; row < rows; ++row) {
    const CString& piece = pieces[static_cast<size_t>(row) + 1];
    // A failure returns at once without clearing the array: the rows read so far keep their
    // values, and the others are there but unfilled. The caller must not use the array after
    // FALSE.
    if (piece.IsEmpty()) return FALSE;
    std::vector<CString> values = SplitAt(piece, kValueSeparator);
    values.pop_back();  // what follows the last separator is not a value
    CVOKInfoBlockAssociated* record = GetAt(row);
    CVOKArrayString names;
    record->GetValueNames(names);
    for (size_t k = 0; k < values.size(); ++k) {
      // A row may have fewer values than names; the remaining values stay as they were in the new
      // record.
      if (static_cast<INT>(k) >= names.GetCount()) return FALSE;
      CVOKObject* value = record->GetValue(names.GetAt(static_cast<INT>(k)).GetCString());
      if (value == nullptr || !value->LoadFromText(CVOKString(values[k]))) return FALSE;
    }
  }
  return TRUE;
}

// --- Lists ------------------------------------------------------------------------------------------------

CVOKInfoBlocksAssociated::CVOKInfoBlocksAssociated(DWORD classId) : CVOKInfoBlock(classId) {
  // The array learns its list before records can be read into it, so the entries it makes can
  // reach the list when they are asked for their block.
  m_records.SetOwnerList(this);
  AddDataItem(&m_records, u"InfoBlocksAssociated", kItemSaved);
  AddDataItem(&m_blockClassId, u"InfoBlockAssociatedID", kItemSaved);
  AddDataItem(&m_recordClassId, u"AssociatedID", kItemSaved);
}

CVOKInfoBlocksAssociated::~CVOKInfoBlocksAssociated() {
  // The loaded block and the entries go while the list is still whole, since the entries hold a
  // plain pointer to it.
  m_loadedBlock.Clear();
  m_records.Clear();
}

// Class and class ID are set together: the class is what this run works with, while the ID is the
// saved data item from which GetSourceObject finds the class again. Setting one without the other
// would save a list that loads as another class.
void CVOKInfoBlocksAssociated::SetClasses(const CRuntimeClass* blockClass, const CRuntimeClass* recordClass) {
  m_blockClass.Clear();
  m_blockClass.Attach(blockClass);
  m_blockClassId.SetValue(ClassRegistryGetID(blockClass));
  m_recordClass.Clear();
  m_recordClass.Attach(recordClass);
  m_recordClassId.SetValue(ClassRegistryGetID(recordClass));
  m_records.SetRecordClass(recordClass);
  if (recordClass != nullptr) SetSubBlockClass(recordClass, 0);
}

// Answers the class of the blocks the entries refer to, found from the saved ID on first use. The
// record class is settled in the same step, which is why HasValueName calls this before making a
// record and ignores the result.
const CRuntimeClass* CVOKInfoBlocksAssociated::GetSourceObject() {
  if (m_blockClass.GetClass() == nullptr) {
    m_blockClass.Attach(ClassRegistryGetClass(m_blockClassId.GetValue()));
    // An ID of 0 is replaced by the default record ID, and that ID falls back to the base entry
    // class when the registry does not know it. For any other unknown ID null is passed on, and
    // the array then uses its own default, the same base class.
    if (m_recordClassId.GetValue() == 0) m_recordClassId.SetValue(kAssociatedRecordClassID);
    const CRuntimeClass* recordClass = ClassRegistryGetClass(m_recordClassId.GetValue());
    if (recordClass == nullptr && m_recordClassId.GetValue() == kAssociatedRecordClassID) {
      recordClass = RUNTIME_CLASS(CVOKInfoBlockAssociated);
    }
    m_recordClass.Attach(recordClass);
    m_records.SetRecordClass(recordClass);
  }
  return m_blockClass.GetClass();
}

const CRuntimeClass* CVOKInfoBlocksAssociated::GetRecordClass() { return m_records.GetRecordClass(); }

CVOKInfoBlockAssociated* CVOKInfoBlocksAssociated::AddNewAssociated() { return m_records.AddNewRecord(); }

CVOKInfoBlockAssociated* CVOKInfoBlocksAssociated::AddAssociated(const CVOKObject* object) {
  CVOKInfoBlockAssociated* record = AddNewAssociated();
  if (record == nullptr) return nullptr;
  if (!record->SetFrom(object)) {
    // An empty record would be saved with the list later: none stays.
    m_records.RemoveRecord(record);
    return nullptr;
  }
  return record;
}

// Unlike AddAssociated, this keeps the new entry when it cannot be filled from the object. A
// caller that needs a key has to check the entry with IsEmpty.
CVOKInfoBlockAssociated* CVOKInfoBlocksAssociated::AddAssociatedFrom(const CVOKObject* object) {
  if (object == nullptr) return nullptr;
  CVOKInfoBlockAssociated* record = AddNewAssociated();
  if (record != nullptr) record->SetFrom(object);
  return record;
}

// SetFrom clears the entry before it reads the object. After a null answer for a valid index the
// entry is still in the list, but its former values are gone.
CVOKInfoBlockAssociated* CVOKInfoBlocksAssociated::SetAssociatedAt(INT index, const CVOKObject* object) {
  CVOKInfoBlockAssociated* record = m_records.GetAt(index);
  if (record == nullptr) return nullptr;
  record->AttachList(this);
  return record->SetFrom(object) ? record : nullptr;
}

BOOL CVOKInfoBlocksAssociated::RemoveAssociated(const CVOKInfoBlockAssociated* record) {
  return m_records.RemoveRecord(record);
}

void CVOKInfoBlocksAssociated::RemoveAssociatedArray(const CVOKArrayPtr& records) {
  // Runs from the end, so that removing an entry does not shift the indexes still to be visited.
  for (INT i = m_records.GetCount() - 1; i >= 0; --i) {
    CVOKInfoBlockAssociated* record = m_records.GetAt(i);
    if (records.Contains(static_cast<CVOKObject*>(record))) m_records.RemoveRecord(record);
  }
}

BOOL CVOKInfoBlocksAssociated::FindAssociated(const CVOKObject* value, BOOL withPath, const CString& path,
                                              CVOKInfoBlockAssociated*& out) const {
  out = nullptr;
  if (value == nullptr || value->IsEmpty()) return FALSE;
  for (INT i = 0; i < m_records.GetCount(); ++i) {
    CVOKInfoBlockAssociated* record = m_records.GetAt(i);
    const CVOKObject* key = record->GetUniqueKey();
    const CVOKObject* alternative = record->GetKeyValue();
    const bool matches =
        (HasText(key) && AreObjectsEqual(key, value)) || (HasText(alternative) && AreObjectsEqual(alternative, value));
    if (!matches) continue;
    const CString& recordPath = record->m_externalPath.GetCString();
    // An equal key is not enough: with withPath the external path must match too, and without it
    // just an entry with no path counts. With two entries of key K1, one without a path and one
    // with "a.cfg", withPath FALSE finds the first, and TRUE with "a.cfg" the second.
    if (withPath ? VOKIsSameName(recordPath, path) : recordPath.IsEmpty()) {
      out = record;
      return TRUE;
    }
  }
  return FALSE;
}

const CVOKObject* CVOKInfoBlocksAssociated::GetKeyAt(INT index) const {
  const CVOKInfoBlockAssociated* record = m_records.GetAt(index);
  return record != nullptr ? record->GetUniqueKey() : nullptr;
}

CZIBVOKFileAssociated* CVOKInfoBlocksAssociated::GetFileAssociatedAt(INT index) const {
  return DYNAMIC_DOWNCAST(CZIBVOKFileAssociated, m_records.GetAt(index));
}

// Copies pointers, not entries: the list still owns them, so the target must not be used after
// entries are removed from the list.
void CVOKInfoBlocksAssociated::CopyObjectsTo(CVOKArrayPtr& target) const {
  for (INT i = 0; i < m_records.GetCount(); ++i) target.AddPtr(static_cast<CVOKObject*>(m_records.GetAt(i)));
}

// Status 1 is the one value that passes, and an entry without a processing record fails the test.
// An empty list counts as processed. The removed flag is not looked at.
BOOL CVOKInfoBlocksAssociated::AreAllProcessed() const {
  for (INT i = 0; i < m_records.GetCount(); ++i) {
    const CVOKObjectWithValues* processing = m_records.GetAt(i)->GetProcessing();
    if (processing == nullptr) return FALSE;
    const CVOKObject* status = processing->GetValue(u"ProcessingStatus");
    if (status == nullptr || !status->IsKindOf(RUNTIME_CLASS(mDWORD)) ||
        static_cast<const mDWORD*>(status)->GetValue() != 1) {
      return FALSE;
    }
  }
  return TRUE;
}

BOOL CVOKInfoBlocksAssociated::HasValueName(const CString& name) {
  GetSourceObject();
  // A sample record is asked instead of the first entry, so the answer is the same for an empty
  // list. Names that GetValue answers without listing them, such as InfoBlockAssociatedProcessing,
  // are not found.
  std::unique_ptr<CVOKObject> record(m_records.MakeRecord());
  if (!record) return FALSE;
  CVOKArrayString names;
  static_cast<CVOKInfoBlockAssociated*>(record.get())->GetValueNames(names);
  for (INT i = 0; i < names.GetCount(); ++i) {
    if (VOKIsSameName(names.GetAt(i).GetCString(), name)) return TRUE;
  }
  return FALSE;
}

const CRuntimeClass* CVOKInfoBlocksAssociated::GetValueClass(const CString& name) {
  if (m_blockClass.GetClass() == nullptr || !HasValueName(name)) return nullptr;
  std::unique_ptr<CVOKObject> record(m_records.MakeRecord());
  if (!record) return nullptr;
  const CVOKObject* value = static_cast<CVOKInfoBlockAssociated*>(record.get())->GetValue(name);
  // The sample is deleted on return, so its class is handed out and not the value; a runtime class
  // is static data and outlives the sample.
  return value != nullptr ? value->GetRuntimeClass() : nullptr;
}

// A value name of the entries is answered with that value collected from the records, as an array
// of texts: "DisplayName" gives their display names. Other names go to the base class. Values that
// are not texts fail instead of being converted.
BOOL CVOKInfoBlocksAssociated::GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) {
  const CRuntimeClass* valueClass = GetValueClass(name);
  if (valueClass == nullptr) return CVOKInfoBlock::GetComputedValue(name, holder);
  holder.Clear();
  CArray<CVOKObject*> values;
  if (!m_records.CollectValues(name, values)) return ErrorFail();
  if (!valueClass->IsDerivedFrom(RUNTIME_CLASS(CVOKString))) return ErrorFail();
  auto texts = std::make_unique<CVOKArrayString>();
  for (INT_PTR i = 0; i < values.GetSize(); ++i) {
    const auto* text = DYNAMIC_DOWNCAST(CVOKString, values[i]);
    if (text == nullptr) return ErrorFail();
    texts->Add(*text);
  }
  // From here the holder has the array; until this point the unique_ptr frees it on the failing
  // returns.
  holder.HoldObject(texts.release(), TRUE);
  return TRUE;
}

// Answers the entry's block inside the given holder, which keeps it; the pointer is good until the
// holder is cleared or loaded with another key.
CVOKInfoBlock* CVOKInfoBlocksAssociated::LoadItem(CVOKInfoBlockAssociated* entry, CVOKPtrAutoDeleteObject& holder) {
  if (entry == nullptr || entry->GetUniqueKey() == nullptr) return nullptr;
  CVOKObject* held = holder.GetPtr();
  if (held != nullptr) {
    // A held block with the entry's key is handed out again as it is, including changes made to it
    // since it was loaded. The comparison is by key alone, so changes to the entry's other values
    // do not reach it.
    if (held->IsKindOf(RUNTIME_CLASS(CVOKInfoBlock)) && HasText(entry->GetUniqueKey()) &&
        static_cast<CVOKInfoBlock*>(held)->IsUniqueKeyEqual(entry->GetUniqueKey())) {
      return static_cast<CVOKInfoBlock*>(held);
    }
    holder.Clear();
  }
  const CRuntimeClass* blockClass = GetSourceObject();
  if (blockClass == nullptr || !holder.CreateObjectOfClass(CVOKPtrRuntimeClass(blockClass))) return nullptr;
  held = holder.GetPtr();
  if (!held->IsKindOf(RUNTIME_CLASS(CVOKInfoBlock))) {
    holder.Clear();
    return nullptr;
  }
  auto* block = static_cast<CVOKInfoBlock*>(held);
  // A block that could not take the entry's values is dropped, so that a later call cannot find a
  // half-filled block in the holder.
  if (!entry->SetFromInfoBlockGuarded(block)) {
    holder.Clear();
    return nullptr;
  }
  // The block is linked to the parent of the list, not to the list itself, as the list does not
  // hold it as a sub-block.
  block->SetParentLink(GetParent());
  return block;
}

// All indexes share m_loadedBlock: the block of index 0 is replaced once index 1, with another
// key, is asked for. Code that needs two blocks at a time has to call LoadItem with a holder of
// its own.
CVOKInfoBlock* CVOKInfoBlocksAssociated::GetInfoBlockAt(INT index) {
  CVOKInfoBlockAssociated* entry = m_records.GetAt(index);
  return entry != nullptr ? LoadItem(entry, m_loadedBlock) : nullptr;
}

BOOL CVOKInfoBlocksAssociated::CopyToSubBlocks(CVOKInfoBlock* target) {
  if (target == nullptr || target->HasSubBlocksOfDeclaredClass(TRUE)) return ErrorFail();
  const CRuntimeClass* declared = target->GetSubBlockClass();
  // A target that declares no sub-block class, or just the general CVOKInfoBlock, takes over the
  // block class of this list. A more specific declaration is left as it is.
  if (declared == nullptr || declared == RUNTIME_CLASS(CVOKInfoBlock)) {
    target->SetSubBlockClass(GetSourceObject(), 1);
  }
  for (INT i = 0; i < m_records.GetCount(); ++i) {
    CVOKInfoBlockAssociated* entry = m_records.GetAt(i);
    if (entry == nullptr) return ErrorFail();
    CVOKInfoBlock* block = target->CreateSubBlock(nullptr, 0, CString(), -1);
    // The first failure ends the copy, and the sub-blocks made before it stay in the target.
    if (block == nullptr || !entry->SetFromInfoBlockGuarded(block)) return ErrorFail();
  }
  return TRUE;
}

BOOL CVOKInfoBlocksAssociated::Clear() {
  m_records.Clear();
  // The loaded block has to go with the entries: LoadItem compares keys alone and would hand out
  // the old block for a new entry with the same key. CopyFrom clears it for the same reason.
  m_loadedBlock.Clear();
  return Reset();
}

BOOL CVOKInfoBlocksAssociated::CopyFrom(const CVOKInfoBlock* source, BOOL createMissing, BOOL withSubBlocks) {
  m_loadedBlock.Clear();
  return CVOKInfoBlock::CopyFrom(source, createMissing, withSubBlocks);
}

BOOL CVOKInfoBlocksAssociated::SetFrom(const CVOKObject* source) {
  // This test has to come before Clear, which would otherwise empty the source as well.
  if (source == this) return TRUE;
  Clear();
  if (source == nullptr) return FALSE;
  const CVOKArrayInfoBlockAssociated* records = nullptr;
  if (source->IsKindOf(RUNTIME_CLASS(CVOKArrayInfoBlockAssociated))) {
    records = static_cast<const CVOKArrayInfoBlockAssociated*>(source);
  } else if (source->IsKindOf(RUNTIME_CLASS(CVOKInfoBlocksAssociated))) {
    records = &static_cast<const CVOKInfoBlocksAssociated*>(source)->m_records;
  } else {
    return CVOKInfoBlock::SetFrom(source);
  }
  // The entries are made anew in this list's own record class and then filled value by value, so a
  // source with another record class passes on just the values whose names both classes know.
  if (!m_records.SetSize(records->GetCount())) return FALSE;
  for (INT i = 0; i < records->GetCount(); ++i) {
    m_records.GetAt(i)->AttachList(this);
    m_records.GetAt(i)->SetFrom(records->GetAt(i));
  }
  return TRUE;
}

int CVOKInfoBlocksAssociated::GetImageIndex(BOOL) const {
  // -2 marks an index that has not been worked out yet. The first call replaces it with -1, and
  // later calls return the stored value.
  if (m_imageIndex.GetValue() != -2) return m_imageIndex.GetValue();
  // Without the shared prototypes of the classes the index is not known.
  m_imageIndex.SetValue(-1);
  return -1;
}

// The list does not hold the block: it adds an entry with the block's key and values. As there is
// no sub-block to return, the answer is null on success too, and a caller has to look at the entry
// count to see whether the block was taken.
CVOKInfoBlock* CVOKInfoBlocksAssociated::AddSubBlock(const CVOKInfoBlock* block) {
  AddAssociated(block);
  return nullptr;
}

CVOKInfoBlock* CVOKInfoBlocksAssociated::CreateDeclaredSubBlock(const CVOKInfoBlock* prototype, int, const CString&,
                                                                INT) {
  // With a null prototype there is no key to take: AddAssociated removes the entry again and the
  // list stays as it was.
  AddAssociated(prototype);
  return nullptr;
}

INT CVOKInfoBlocksAssociated::GetSubBlockCount() const { return m_records.GetCount(); }

BOOL CVOKInfoBlocksAssociated::GetNamedObject(const CString& name, CVOKObject*& out) {
  out = nullptr;
  if (VOKIsSameName(name, u"SubBlocks")) {
    out = this;
    return TRUE;
  }
  // "SubBlock" has a meaning for a single entry: an empty list answers TRUE with null, one entry
  // answers its loaded block, and more than one fails because the name does not say which is
  // meant.
  if (VOKIsSameName(name, u"SubBlock")) {
    if (m_records.GetCount() == 0) return TRUE;
    if (m_records.GetCount() > 1) return ErrorFail();
    out = GetInfoBlockAt(0);
    return out != nullptr ? TRUE : ErrorFail();
  }
  return CVOKInfoBlock::GetNamedObject(name, out);
}

// The flag makes no difference here: each entry stands for a sub-block of the declared class,
// whether or not its block can be loaded.
BOOL CVOKInfoBlocksAssociated::HasSubBlocksOfDeclaredClass(BOOL) const { return m_records.GetCount() > 0; }

BOOL CVOKInfoBlocksAssociated::RemoveAllSubBlocks() {
  m_records.Clear();
  // The base call is still needed, because CreateSubBlock lets the list have a real sub-block
  // named "TempArea" beside its entries.
  return CVOKInfoBlock::RemoveAllSubBlocks();
}

CVOKInfoBlock* CVOKInfoBlocksAssociated::CreateSubBlock(const CRuntimeClass* runtimeClass, int flag,
                                                        const CString& name, INT position) {
  // Real sub-blocks are refused except for "TempArea"; associated blocks come in as entries
  // through AddSubBlock or CreateDeclaredSubBlock.
  if (!VOKIsSameName(name, u"TempArea")) return nullptr;
  return CVOKInfoBlock::CreateSubBlock(runtimeClass, flag, name, position);
}

// --- Instance numbers ------------------------------------------------------------------------------------

std::uint64_t VOKInstanceNumberOf(const CVOKObject* object) {
  if (const auto* block = DYNAMIC_DOWNCAST(CVOKInfoBlock, object)) return block->GetInstanceNumber();
  if (const auto* record = DYNAMIC_DOWNCAST(CVOKInfoBlockAssociated, object)) return record->GetInstanceNumber();
  // 0 stands for null and for objects of other classes, so two objects that both give 0 must not
  // be taken for the same one.
  return 0;
}

CVOKInfoBlocksAssociated* VOKGetAssociatedObjects(CVOKInfoBlock& block) {
  CVOKObject* named = nullptr;
  if (!block.GetNamedObject(u"AssociatedObjects", named) || named == nullptr) {
    // Whatever a failed call left in named is dropped, so that just the search through the direct
    // sub-blocks counts.
    named = nullptr;
    for (INT i = 0; i < block.GetSubBlockCountDirect(); ++i) {
      CVOKInfoBlock* child = block.GetSubBlockAt(i);
      if (child != nullptr && VOKIsSameName(child->GetName().GetCString(), u"AssociatedObjects")) {
        named = child;
        break;
      }
    }
  }
  // The class is checked once, after both ways of finding the object. If the first sub-block of
  // that name is of another class the answer is null, and no further one is tried.
  if (named == nullptr || !named->IsKindOf(RUNTIME_CLASS(CVOKInfoBlocksAssociated))) return nullptr;
  return static_cast<CVOKInfoBlocksAssociated*>(named);
}
