// Info blocks to and from configuration documents. The writer gives each block
// an element named by its name (else its class ID) with ID="<class ID>", then
// its saved data items in declaration order, one line each, then its owned
// sub-blocks; a secret item is written only as its reference, and a
// user-configured block is written even when disabled so its "Enabled" item is
// kept. Files are written in configuration version 7; older files, whose arrays
// are repeated elements, are read and marked current. The reader maps elements
// back by name, refuses elements a strict class cannot hold, and never waits
// for a block busy elsewhere.
#include "config/xml/block_xml.h"

#include <algorithm>
#include <functional>
#include <mutex>
#include <vector>

#include "config/secret_items.h"
#include "core/containers/array_ptr.h"
#include "core/containers/ptr.h"
#include "core/lock.h"
#include "core/numbers.h"
#include "core/seams.h"
#include "infoblock/block/infoblock.h"
#include "infoblock/block/names.h"
#include "platform/win32/ascii.h"

namespace {

using View = std::u16string_view;

// The configuration version this code writes; older files store arrays as
// repeated elements.
constexpr DWORD kCurrentConfigVersion = 7;

// Marks the block busy while it is written or read, unless something holds
// the flag already; never waits.
class BusyMark {
 public:
  explicit BusyMark(CVOKInfoBlock* block) : m_flag(block->GetBusyFlag()) {
    LONG expected = 0;
    m_set = m_flag->compare_exchange_strong(expected, 1);
  }
  ~BusyMark() { Release(); }
  BusyMark(const BusyMark&) = delete;
  BusyMark& operator=(const BusyMark&) = delete;
  void Release() {
    if (m_set) m_flag->store(0);
    m_set = false;
  }

 private:
  std::atomic<LONG>* m_flag;
  bool m_set = false;
};

// The object a pointer value refers to; the value itself when it is none.
CVOKObject* PointedObject(CVOKObject* value, bool& isPointer) {
  isPointer = false;
  if (value->IsKindOf(RUNTIME_CLASS(CVOKPtrObject))) {
    isPointer = true;
    return static_cast<CVOKPtrObject*>(value)->GetTyped();
  }
  CVOKObject* object = value->GetObject();
  if (object != value) isPointer = true;
  return object;
}

BOOL IsTrueText(const CString& text) {
  const View value = text.view();
  return (value == View(u"1") || platform::EqualsNoCaseAscii(value, u"Yes") ||
          platform::EqualsNoCaseAscii(value, u"True"))
             ? TRUE
             : FALSE;
}

DWORD ConfigVersionOf(const CVOKInfoBlock* block) {
  const CVOKObject* value = block->GetDataItem(u"ConfigVersion");
  mDWORD version(7);
  if (value != nullptr) value->GetValueDWORD(&version);
  return version.GetValue();
}

// The direct sub-block named `name` through the holder's named-object
// lookup, then by name among its sub-blocks.
CVOKInfoBlock* FindNamedSubBlock(CVOKInfoBlock* holder, const CString& name) {
  CVOKObject* named = nullptr;
  if (!holder->GetNamedObject(name, named)) return nullptr;
  if (named != nullptr) return IsInfoBlock(named) ? static_cast<CVOKInfoBlock*>(named) : nullptr;
  const INT count = holder->GetSubBlockCountDirect();
  for (INT i = 0; i < count; ++i) {
    CVOKInfoBlock* child = holder->GetSubBlockAt(i);
    if (child != nullptr && VOKIsSameName(child->GetName().GetCString(), name)) return child;
  }
  return nullptr;
}

CVOKInfoBlock* FindDeclaredSubBlock(CVOKInfoBlock* block, DWORD classId, const CString& name) {
  CVOKArrayPtr found;
  const INT count = block->GetSubBlockCountDirect();
  for (INT i = 0; i < count; ++i) {
    CVOKInfoBlock* child = block->GetSubBlockAt(i);
    if (child != nullptr && VOKStoredClassID(child) == classId) found.AddPtr(static_cast<CVOKObject*>(child));
  }
  if (found.GetCount() == 1) return static_cast<CVOKInfoBlock*>(static_cast<CVOKObject*>(found.GetAt(0)));
  if (name.IsEmpty()) {
    block->CollectSubBlocksByClassID(classId, found, nullptr, TRUE);
    if (found.GetCount() == 1) return static_cast<CVOKInfoBlock*>(static_cast<CVOKObject*>(found.GetAt(0)));
    return nullptr;
  }
  return FindNamedSubBlock(block, name);
}

// The data item of the name: exact names first, searched from the item after
// the one found last (elements come in declaration order), then the block's
// own search, which also ignores case.
CZZVOKInfoBlockDataItemInfo* FindItemFrom(const CVOKInfoBlock* block, const CString& name, INT& hint) {
  const INT count = block->GetDataItemCount();
  const View wanted = name.view();
  for (INT step = 0; step < count; ++step) {
    const INT index = (hint + step) % count;
    CZZVOKInfoBlockDataItemInfo* record = block->GetDataItemInfoAt(index);
    if (record != nullptr && record->GetName().GetCString().view() == wanted) {
      hint = index + 1;
      return record;
    }
  }
  return block->FindDataItem(name, 0);
}

uint32_t BlockHash(const CVOKInfoBlock* block) {
  return VOKMapPositionIndex::Mix(std::hash<const void*>()(static_cast<const void*>(block)));
}

// The classes whose blocks refuse elements they cannot hold.
// Guards the classes. A leaf.
CVOKLock g_refusingLock{kVOKLockLeaf, "g_refusingLock"};
std::vector<const CRuntimeClass*> g_refusingClasses VOK_GUARDED_BY(g_refusingLock);

bool RefusesUnknownSubBlocks(const CVOKInfoBlock* block) {
  const CVOKLockGuard lock(g_refusingLock);
  for (const CRuntimeClass* refusing : g_refusingClasses) {
    if (block->IsKindOf(refusing) || block->FindAncestorOfClass(refusing) != nullptr) return true;
  }
  return false;
}

}  // namespace

bool VOKWrittenBlocks::Add(const CVOKInfoBlock* block) {
  // The block is in the list before the index names its place.
  m_blocks.push_back(block);
  bool added = false;
  try {
    added = m_index
                .FindOrAdd(BlockHash(block), static_cast<INT>(m_blocks.size() - 1),
                           [this, block](INT at) { return m_blocks[static_cast<size_t>(at)] == block; })
                .second;
  } catch (...) {
    m_blocks.pop_back();
    throw;
  }
  if (!added) m_blocks.pop_back();
  return added;
}

bool VOKWrittenBlocks::Has(const CVOKInfoBlock* block) const {
  return m_index.Find(BlockHash(block), [this, block](INT at) { return m_blocks[static_cast<size_t>(at)] == block; }) >=
         0;
}

DWORD VOKStoredClassID(const CVOKInfoBlock* block) {
  if (block == nullptr) return 0;
  const DWORD classId = block->GetClassID();
  if (classId != 0) return classId;
  return ClassRegistryGetID(block->GetRuntimeClass());
}

// --- Writing ------------------------------------------------------------------------

BOOL VOKWriteDataItemsXML(CVOKErrors& errors, CVOKInfoBlock* block, CVOKXMLDocument& document, int level) {
  if (block == nullptr) return errors.ErrorFail();
  const INT count = block->GetDataItemCount();
  for (INT i = 0; i < count; ++i) {
    const CZZVOKInfoBlockDataItemInfo* record = block->GetDataItemInfoAt(i);
    if (record == nullptr) return errors.ErrorFail();
    if (!record->IsSaved()) continue;
    CVOKObject* value = record->GetValueObject();
    if (value == nullptr) return errors.ErrorFail();
    if (IsInfoBlock(value)) continue;
    bool isPointer = false;
    const CVOKObject* object = PointedObject(value, isPointer);
    if (object == nullptr || IsInfoBlock(object)) continue;
    if (VOKIsSecretItemName(record->GetName().GetCString()) && object->IsKindOf(RUNTIME_CLASS(CVOKString))) {
      // A secret is written only as its reference into the protected store.
      CVOKString reference;
      if (!VOKProtectSecretText(block, *static_cast<const CVOKString*>(object), reference)) {
        return errors.ErrorFailFrom(block);
      }
      document.AddValueLine(record->GetName().GetCString(), &reference, level + 1);
      continue;
    }
    document.AddValueLine(record->GetName().GetCString(), object, level + 1);
  }
  return TRUE;
}

BOOL VOKWriteBlockXML(CVOKErrors& errors, CVOKInfoBlock* block, BOOL writeTag, BOOL dynamic, CVOKXMLDocument& document,
                      int level, VOKWrittenBlocks* written) {
  if (block == nullptr) return errors.ErrorFail();
  VOKWrittenBlocks local;
  VOKWrittenBlocks& set = written != nullptr ? *written : local;
  if (!set.Add(block)) return TRUE;
  // A user-configured block is written whether or not it is enabled: its
  // "Enabled" item is stored with it, and leaving it out would lose the
  // administrator's block at the next read.
  BusyMark busy(block);
  const DWORD classId = VOKStoredClassID(block);
  const CString classText = FormatUnsignedDecimal(classId, 0).GetCString();
  const CString& elementName = block->GetName().GetCString().IsEmpty() ? classText : block->GetName().GetCString();
  if (writeTag) {
    std::u16string tag(elementName.view());
    tag.append(u" ID=\"");
    tag.append(classText.view());
    tag.push_back(u'"');
    if (dynamic) tag.append(u" Dynamic=\"1\"");
    if (block->GetConfigID() != 0) block->SetDataItemSaved(u"ConfigID", TRUE);
    document.AddOpenTagLine(CString(std::move(tag)), level);
    if (!VOKWriteDataItemsXML(errors, block, document, level)) return FALSE;
  }
  if (!VOKWriteSubBlocksXML(errors, block, document, level, writeTag, set)) return FALSE;
  if (writeTag) document.AddCloseTagLine(elementName, level);
  return TRUE;
}

BOOL VOKWriteSubBlocksXML(CVOKErrors& errors, CVOKInfoBlock* block, CVOKXMLDocument& document, int level, BOOL writeTag,
                          VOKWrittenBlocks& written) {
  if (block == nullptr) return errors.ErrorFail();
  const int subLevel = writeTag ? level + 1 : level;
  const INT count = block->GetSubBlockCountDirect();
  const BOOL declared = block->GetSubBlockClass() != nullptr && block->GetSubBlockClassFlag() != 0;
  if (declared) {
    for (INT i = 0; i < count; ++i) {
      const CZZVOKInfoBlockSubBlockInfo* record = block->GetSubBlockInfo(i);
      if (record == nullptr) return errors.ErrorFail();
      CVOKInfoBlock* child = record->GetBlock();
      if (!record->OwnsBlock() || child == nullptr || !block->IsOfSubBlockClass(child) || written.Has(child)) {
        continue;
      }
      if (!VOKWriteBlockXML(errors, child, TRUE, TRUE, document, subLevel, &written)) return FALSE;
    }
  }
  for (INT i = 0; i < count; ++i) {
    const CZZVOKInfoBlockSubBlockInfo* record = block->GetSubBlockInfo(i);
    if (record == nullptr) return errors.ErrorFail();
    CVOKInfoBlock* child = record->GetBlock();
    if (!record->IsSavedWithParent() || record->GetMemberLookup().GetPtr() != nullptr || child == nullptr ||
        written.Has(child)) {
      continue;
    }
    const BOOL dynamic = declared && block->IsOfSubBlockClass(child);
    if (!VOKWriteBlockXML(errors, child, TRUE, dynamic, document, subLevel, &written)) return FALSE;
  }
  return TRUE;
}

// --- Reading -----------------------------------------------------------------------------

CVOKInfoBlock* VOKCreateSubBlockFromXML(CVOKErrors& errors, CVOKInfoBlock* block, const CZZVOKXMLItem& element) {
  (void)errors;
  if (block == nullptr) return nullptr;
  CString idText = element.GetAttribute(u"ID");
  if (idText.IsEmpty()) idText = element.GetAttribute(u"InfoBlockID");
  if (idText.IsEmpty()) return nullptr;
  DWORD classId = StringToNumber(idText.GetString(), 10);
  const BOOL dynamic = IsTrueText(element.GetAttribute(u"Dynamic"));
  CString name = element.m_name.GetCString();
  if (platform::EqualsNoCaseAscii(name.view(), u"Object") || platform::EqualsNoCaseAscii(name.view(), idText.view())) {
    name = CString();
  }
  if (dynamic) {
    const CRuntimeClass* runtimeClass = ClassRegistryGetClass(classId);
    if (runtimeClass == nullptr || !runtimeClass->IsDerivedFrom(RUNTIME_CLASS(CVOKInfoBlock))) return nullptr;
    CVOKInfoBlock* holder = block->FindBlockForSubBlockClassOrBase(runtimeClass, TRUE);
    if (holder == nullptr) return nullptr;
    if (!name.IsEmpty()) {
      CVOKInfoBlock* existing = FindNamedSubBlock(holder, name);
      if (existing != nullptr) return existing;
    }
    return holder->CreateSubBlock(runtimeClass, 1, name, -1);
  }
  CVOKInfoBlock* found = FindDeclaredSubBlock(block, classId, name);
  if (found == nullptr) {
    const DWORD mapped = block->GetSubBlockIDMapping(classId);
    if (mapped != 0) found = FindDeclaredSubBlock(block, mapped, name);
  }
  return found;
}

void VOKRefuseUnknownSubBlocksIn(const CRuntimeClass* blockClass) {
  if (blockClass == nullptr) return;
  const CVOKLockGuard lock(g_refusingLock);
  if (std::find(g_refusingClasses.begin(), g_refusingClasses.end(), blockClass) == g_refusingClasses.end()) {
    g_refusingClasses.push_back(blockClass);
  }
}

BOOL VOKReadBlockFromXML(CVOKErrors& errors, CVOKInfoBlock* block, const CVOKXMLItems& elements) {
  if (block == nullptr) return errors.ErrorFail();
  BusyMark busy(block);
  if (!block->OnConfigReadBegin()) return errors.ErrorFailFrom(block);

  DWORD version = ConfigVersionOf(block);
  const CVOKObject* versionValue = block->GetDataItem(u"ConfigVersion");
  const DWORD configIdBefore = block->GetConfigID();
  std::unordered_set<const CVOKObject*> emptiedArrays;
  INT hint = 0;
  for (const auto& element : elements) {
    if (element->HasAttributes()) continue;
    CZZVOKInfoBlockDataItemInfo* record = FindItemFrom(block, element->m_name.GetCString(), hint);
    if (record == nullptr) continue;
    CVOKObject* value = record->GetValueObject();
    if (value == nullptr) continue;
    bool isPointer = false;
    CVOKObject* target = PointedObject(value, isPointer);
    if (target == nullptr) return errors.ErrorFail();
    if (version < kCurrentConfigVersion &&
        (target->IsKindOf(RUNTIME_CLASS(CVOKArrayString)) || target->IsKindOf(RUNTIME_CLASS(CVOKArrayDWORD)))) {
      if (emptiedArrays.insert(target).second) target->Clear();
    }
    LoadStoredValueText(version, target, element->m_text.GetCString());
    if (VOKIsSecretItemName(record->GetName().GetCString()) && target->IsKindOf(RUNTIME_CLASS(CVOKString))) {
      auto* secret = static_cast<CVOKString*>(target);
      CVOKString clear;
      if (!VOKRevealSecretText(block, *secret, clear)) return errors.ErrorFailFrom(block);
      *secret = clear;
    }
    if (value == versionValue) version = ConfigVersionOf(block);
  }
  // A configuration ID of 0 names none (the writer leaves it out): a block
  // that has one keeps it, as when the file leaves the element out.
  if (block->GetConfigID() == 0 && configIdBefore != 0) block->SetConfigID(configIdBefore);

  if (version < kCurrentConfigVersion && versionValue != nullptr) {
    // The values now hold the current forms (arrays converted from their
    // repeated elements): the next write must say so, or a string array
    // written in its current form would read back as one element.
    const mDWORD current(kCurrentConfigVersion);
    block->SetDataItemValue(u"ConfigVersion", &current);
  }

  if (!block->OnConfigReadSubBlocks()) return errors.ErrorFailFrom(block);
  for (const auto& element : elements) {
    if (!element->HasAttributes()) continue;
    CVOKInfoBlock* sub = VOKCreateSubBlockFromXML(errors, block, *element);
    if (sub == nullptr) {
      if (RefusesUnknownSubBlocks(block)) return errors.ErrorFail();
      continue;
    }
    if (!VOKReadBlockFromXML(errors, sub, element->m_children) && RefusesUnknownSubBlocks(sub)) return FALSE;
  }
  if (block->HasEnabledDataItem() && block->IsEnabled()) {
    const mBOOL configured(TRUE);
    block->SetDataItemValue(u"Configured", &configured);
  }
  if (block->GetSubBlockClass() != nullptr && block->GetSubBlockClassMode() == 2) {
    if (!block->OnConfigReadSubBlockFiles()) return errors.ErrorFailFrom(block);
  }
  busy.Release();
  if (!block->OnConfigReadEnd()) return errors.ErrorFailFrom(block);
  return TRUE;
}

BOOL VOKReadBlockFromLines(CVOKErrors& errors, CVOKInfoBlock* block, const std::vector<View>& lines, BOOL emptyFirst) {
  if (block == nullptr) return errors.ErrorFail();
  CVOKXMLDocument document;
  CVOKXMLItems elements;
  if (!ConfigFileParse(document, lines, elements)) {
    errors.CopyErrorsFrom(&document);
    if (!errors.HasErrorCode(VOK_ERROR_XML_BLOCK_TEXT))
      errors.ErrorAdd(VOK_ERROR_XML_BLOCK_TEXT, VOK_CODETYPE_FRAMEWORK);
    return FALSE;
  }
  if (elements.size() != 1) return errors.ErrorFail();
  if (emptyFirst) block->Clear();
  const int before = block->GetReadingNow();
  block->SetReadingNow(1);
  const BOOL read = VOKReadBlockFromXML(errors, block, elements[0]->m_children);
  block->SetReadingNow(before);
  return read ? TRUE : errors.ErrorPropagate();
}

BOOL VOKWriteBlockText(CVOKErrors& errors, CVOKInfoBlock* block, CString& text) {
  text = CString();
  CVOKXMLDocument document;
  if (!VOKWriteBlockXML(errors, block, TRUE, FALSE, document, 0, nullptr)) return FALSE;
  text = document.GetText();
  return TRUE;
}
