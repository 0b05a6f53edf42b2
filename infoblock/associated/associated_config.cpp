// An associated-object list whose entries stand for blocks kept in
// configuration files of their own: the entries follow the folder of those
// files as a block's file-based sub-blocks do.
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/containers/ptr.h"
#include "core/strings/array_string.h"
#include "infoblock/associated/associated.h"
#include "infoblock/block/names.h"
#include "infoblock/storage/config_scan_internal.h"
#include "infoblock/config_services.h"
#include "infoblock/storage/config_road.h"
#include "infoblock/block/infoblock_config.h"

namespace {

// The ConfigID an entry carries; FALSE when it has none (or 0).
BOOL EntryConfigID(const CVOKInfoBlockAssociated& entry, DWORD& configId) {
  configId = 0;
  const CVOKObject* value = entry.GetValue(u"ConfigID");
  if (value == nullptr || !value->IsKindOf(RUNTIME_CLASS(mDWORD))) return FALSE;
  configId = static_cast<const mDWORD*>(value)->GetValue();
  return configId != 0 ? TRUE : FALSE;
}

// A block of the associated block class with the list's parent as its
// parent, in the holder; null when the entries carry no "ConfigID" or the
// class makes no info block.
CVOKInfoBlock* MakeAssociatedPrototype(CVOKInfoBlocksAssociated& list, std::unique_ptr<CVOKInfoBlock>& holder) {
  holder.reset();
  if (!list.HasValueName(u"ConfigID")) return nullptr;
  const CRuntimeClass* blockClass = list.GetSourceObject();
  if (blockClass == nullptr) return nullptr;
  CVOKObject* made = VOKCreateObjectOfClass(blockClass, RUNTIME_CLASS(CVOKInfoBlock));
  if (made == nullptr) return nullptr;
  holder.reset(static_cast<CVOKInfoBlock*>(made));
  holder->SetParentLink(list.GetParent());
  return holder.get();
}

}  // namespace

BOOL CVOKInfoBlocksAssociated::ConfigReadSubBlockFiles(BOOL useCache, BOOL* changed) {
  BOOL changedLocal = FALSE;
  if (changed == nullptr) changed = &changedLocal;
  *changed = FALSE;
  if (!DropRecordsWithoutConfigFile(changed)) return FALSE;
  return ConfigReadNewSubBlockFiles(useCache, changed);
}

BOOL CVOKInfoBlocksAssociated::DropRecordsWithoutConfigFile(BOOL* changed) {
  std::unique_ptr<CVOKInfoBlock> holder;
  CVOKInfoBlock* block = MakeAssociatedPrototype(*this, holder);
  if (block == nullptr) return ErrorFail();
  const VOKConfigServices& services = ConfigServices();
  if (services.pathExists == nullptr) return ErrorFail();
  for (INT i = m_records.GetCount() - 1; i >= 0; --i) {
    CVOKInfoBlockAssociated* record = m_records.GetAt(i);
    DWORD configId = 0;
    if (record == nullptr || !EntryConfigID(*record, configId)) break;
    block->SetConfigID(configId);
    CVOKString path;
    if (!VOKGetConfigFileFullPath(*block, path) || path.GetCString().IsEmpty()) return ErrorFailFrom(block);
    BOOL exists = FALSE;
    if (!services.pathExists(block, path.GetCString(), FALSE, exists)) return ErrorFailFrom(block);
    if (exists) continue;
    m_records.RemoveRecord(record);
    if (changed != nullptr) *changed = TRUE;
  }
  return TRUE;
}

BOOL CVOKInfoBlocksAssociated::ConfigReadNewSubBlockFiles(BOOL useCache, BOOL* changed) {
  BOOL changedLocal = FALSE;
  if (changed == nullptr) changed = &changedLocal;
  std::unique_ptr<CVOKInfoBlock> holder;
  CVOKInfoBlock* prototype = MakeAssociatedPrototype(*this, holder);
  if (prototype == nullptr) return ErrorFail();
  const VOKConfigServices& services = ConfigServices();
  if (services.pathExists == nullptr || services.listFolderFiles == nullptr) return ErrorFail();

  CVOKString folderValue;
  if (!VOKGetEffectiveConfigFolder(*prototype, folderValue)) return ErrorFailFrom(prototype);
  if (folderValue.GetCString().IsEmpty()) return ErrorFail();
  const CString folder = VOKWithTrailingBackslash(folderValue.GetCString());
  CVOKConfigFileNames reader;
  CVOKArrayString names;
  const CVOKConfigFileNames::Listing listing = reader.ListFolder(*this, *prototype, folder, names);
  if (listing != CVOKConfigFileNames::kListed) return listing == CVOKConfigFileNames::kNoFolder;
  const CVOKArrayString& addItems = reader.AddItems();
  // The entries' ConfigIDs, kept up to date as entries are added.
  std::unordered_set<DWORD> known;
  for (INT i = 0; i < m_records.GetCount(); ++i) {
    DWORD configId = 0;
    if (m_records.GetAt(i) != nullptr && EntryConfigID(*m_records.GetAt(i), configId)) known.insert(configId);
  }
  const auto knownKey = [this](const CVOKObject& key) { return m_records.FindByKey(&key) != nullptr; };
  const auto knownConfigId = [&known](DWORD configId) { return known.count(configId) != 0; };
  const auto take = [&](std::u16string_view, DWORD configId, const std::vector<CString>& texts) -> BOOL {
    // The prototype becomes the file's block.
    prototype->Clear();
    prototype->ClearErrors();
    prototype->SetConfigID(configId);
    for (INT i = 0; i < addItems.GetCount(); ++i) {
      CVOKObject* target = prototype->GetDataItem(addItems.GetAtPtr(i)->GetCString());
      const size_t at = static_cast<size_t>(i);
      if (target == nullptr) return FALSE;
      // A name without the text of an item names no block of the class.
      if (at >= texts.size() || texts[at].IsEmpty()) return TRUE;
      if (!target->LoadFromText(CVOKString(texts[at])) && !target->IsEmpty()) return FALSE;
    }
    if (!VOKConfigReadIfNeeded(*prototype, CString(), useCache)) {
      prototype->ClearErrors();
      return TRUE;
    }
    // The file is the block's by its name; the identity stays.
    prototype->SetConfigID(configId);
    if (AddAssociated(prototype) == nullptr) return FALSE;
    known.insert(configId);
    *changed = TRUE;
    return TRUE;
  };
  if (!reader.WalkNewFiles(names, folder, knownKey, knownConfigId, take)) return ErrorFail();
  return TRUE;
}
