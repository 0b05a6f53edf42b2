// The info block's own steps on its configuration files: where its cache
// file and its configuration's server are, reading its configuration and the
// sub-blocks that live in files of their own, saving it, and its text form
// without sub-blocks. The steps that work on any block are the
// configuration road's (infoblock/storage/config_road.h); the file steps go
// through the seam of infoblock/config_services.h.
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/binary/binary.h"
#include "core/numbers.h"
#include "core/seams.h"
#include "core/strings/array_string.h"
#include "core/strings/string.h"
#include "infoblock/block/infoblock.h"
#include "infoblock/block/infoblock_config.h"
#include "infoblock/block/infoblock_config_internal.h"
#include "infoblock/block/members.h"
#include "infoblock/block/names.h"
#include "infoblock/config_services.h"
#include "infoblock/storage/config_road.h"
#include "infoblock/storage/config_road_internal.h"
#include "infoblock/storage/config_scan_internal.h"
#include "platform/win32/ascii.h"
#include "platform/win32/files.h"

namespace {

constexpr DWORD kCacheFolderTextId = 15000673;
constexpr DWORD kMainObjectsFolderTextId = 15001744;
constexpr DWORD kExternalConfigFilesClassId = 13000486;

}  // namespace

// The server name of the configuration file: "ConfigFileServerName", else
// the display name of the server block above (16000115 without one).
BOOL CVOKInfoBlock::GetConfigFileServerName(CVOKString& out) {
  out.Clear();
  CString stored;
  if (VOKConfigStringItem(*this, u"ConfigFileServerName", stored) && !stored.IsEmpty()) {
    out = stored;
    return TRUE;
  }
  if (VOKHasExternalConfigFile(*this)) {
    // The display name of the main object the configuration belongs to,
    // kept once known.
    CVOKPtrAutoDeleteObject holder;
    if (!ReadExternalMainObject(holder)) return ErrorPropagate();
    auto* main = holder.GetPtr() != nullptr ? DYNAMIC_DOWNCAST(CVOKInfoBlock, holder.GetPtr()) : nullptr;
    if (main == nullptr) return ErrorFailNullObject();
    if (!main->ReadNamedValue(u"DisplayName", &out)) return ErrorFailFrom(main);
    if (!out.GetCString().IsEmpty()) {
      if (HasDataItem(u"ConfigFileServerName")) {
        SetDataItemValue(u"ConfigFileServerName", &out);
      } else {
        AddDataItemCopy(&out, u"ConfigFileServerName", kItemNotSaved);
      }
    }
  } else {
    CVOKInfoBlock* server = VOKConfigServerAbove(*this);
    if (server == nullptr) return ErrorFail();
    if (!server->ReadNamedValue(u"DisplayName", &out)) return ErrorFailFrom(server);
  }
  if (out.GetCString().IsEmpty()) return ErrorFailNullObject();
  return TRUE;
}

// Makes the main object that an external block's configuration belongs
// to (class from the first eight digits of its "ExternalMainObjectFilename")
// and reads it from that file in the main-objects folder (text 15001744)
// below the external root. The holder must be empty.
BOOL CVOKInfoBlock::ReadExternalMainObject(CVOKPtrAutoDeleteObject& holder) {
  if (holder.GetPtr() != nullptr) return ErrorFail();
  CString fileName;
  if (!VOKConfigStringItem(*this, u"ExternalMainObjectFilename", fileName) || fileName.GetLength() <= 7)
    return ErrorFail();
  DWORD classId = 0;
  for (const char16_t ch : fileName.view().substr(0, 8)) {
    if (ch < u'0' || ch > u'9') return ErrorFail();
    classId = classId * 10 + static_cast<DWORD>(ch - u'0');
  }
  if (classId == 0) return ErrorFail();
  const CRuntimeClass* runtimeClass = ClassRegistryGetClass(classId);
  CVOKObject* made =
      runtimeClass != nullptr ? VOKCreateObjectOfClass(runtimeClass, RUNTIME_CLASS(CVOKInfoBlock)) : nullptr;
  if (made == nullptr) return ErrorFail();
  holder.HoldObject(made, TRUE);
  auto* main = static_cast<CVOKInfoBlock*>(made);
  CVOKString folder;
  IVOKApplication* app = GetAppResources();
  if (app == nullptr || !app->GetExpandedText(kMainObjectsFolderTextId, this, folder)) return ErrorFailEmpty();
  if (folder.GetCString().IsEmpty()) return ErrorFail();
  CString root;
  if (!VOKConfigExternalRoot(*this, root)) return FALSE;
  // The stored file name is one name inside the main-objects folder.
  CString path;
  if (VOKFileNameHasInvalidChars(fileName.view()) ||
      !VOKAppendRelativePath(root, VOKWithTrailingBackslash(folder.GetCString()) + fileName, path)) {
    return ErrorFail();
  }
  if (!VOKHaveConfigFileServices(*this)) return FALSE;
  if (!ConfigServices().loadBlockFile(main, path)) return ErrorFailFrom(main);
  return TRUE;
}

// The cache file: in the folder of text 15000673, named by the class ID and
// ConfigID (8 digits each), or without a ConfigID by the unique key's text
// with the characters a file name may not hold made blanks; ".cch".
BOOL CVOKInfoBlock::GetCacheFilePath(CVOKString& out) {
  out.Clear();
  CVOKString folder;
  IVOKApplication* app = GetAppResources();
  if (app == nullptr || !app->GetExpandedText(kCacheFolderTextId, this, folder)) {
    if (app != nullptr) app->CopyErrorsTo(this);
    return ErrorPropagate();
  }
  if (folder.GetCString().IsEmpty()) return ErrorFail();
  std::u16string name;
  if (GetConfigID() != 0) {
    name = FormatUnsignedDecimal(GetClassID(), 8).GetCString().view();
    name += FormatUnsignedDecimal(GetConfigID(), 8).GetCString().view();
  } else {
    const CVOKObject* key = GetUniqueKey();
    CVOKString text;
    if (key == nullptr || !key->SaveToText(text)) return ErrorFail();
    for (char16_t ch : text.GetCString().view()) {
      name.push_back(VOKFileNameHasInvalidChars(std::u16string_view(&ch, 1)) ? u' ' : ch);
    }
    const size_t first = name.find_first_not_of(u' ');
    const size_t last = name.find_last_not_of(u' ');
    name = first == std::u16string::npos ? std::u16string() : name.substr(first, last - first + 1);
    // A key of dots only would name the folder or the one above it.
    if (name.find_first_not_of(u'.') == std::u16string::npos) name.clear();
  }
  if (name.empty()) return ErrorFail();
  out = VOKFolderWithBackslash(folder.GetCString()) + CString(std::move(name)) + CString(u".cch");
  return TRUE;
}

// Reads the block's configuration from its file (or, with useCache, its
// cache file), then the files of the sub-blocks that live in files of their
// own. *read (may be null) tells whether anything was read. A missing file
// resets the block to its defaults (keeping its ConfigID) and is no error;
// a file that cannot be reached (an unreachable share) or read is an error
// and leaves the block and its sub-blocks as they were.
BOOL CVOKInfoBlock::ConfigRead(const CString& folder, BOOL useCache, BOOL* read) {
  BOOL readLocal = FALSE;
  if (read == nullptr) read = &readLocal;
  *read = FALSE;
  if (m_configHasBeenRead.GetValue() && !(useCache == FALSE && m_configReadCache.GetValue())) return TRUE;
  const BOOL perFile = m_subBlockClass != nullptr && m_subBlockClassMode == 2 ? TRUE : FALSE;
  if (GetConfigID() == 0) {
    if (perFile) {
      if (!ConfigReadSubBlockFiles(useCache, read)) return ErrorPropagate();
      m_configHasBeenRead.SetValue(TRUE);
      return TRUE;
    }
    return IsSavedWithParent();
  }
  if (useCache && m_cacheFlag) {
    const VOKConfigServices& services = ConfigServices();
    // A cache that cannot serve is no error: the file is read below.
    CVOKErrors dropped;
    if (services.cacheRead != nullptr && services.cacheRead(this, dropped)) {
      // A cache that could not serve made the read go to the file: the block
      // then holds its file and may be saved.
      if (!m_configHasBeenRead.GetValue()) m_configReadCache.SetValue(TRUE);
      *read = TRUE;
      if (perFile) {
        BOOL changed = FALSE;
        if (!ConfigReadSubBlockFiles(useCache, &changed)) return ErrorPropagate();
      }
      return TRUE;
    }
  }
  CString path;
  if (!VOKConfigPathIn(*this, folder, path)) return FALSE;
  if (!VOKHaveConfigFileServices(*this)) return FALSE;
  const VOKConfigServices& services = ConfigServices();
  // One stat answers for an unchanged file; an absent stamp is told apart
  // from an unreachable path by the existence test.
  const DWORD64 stamp = platform::FileContentStamp(path.GetString());
  BOOL exists = stamp != 0 ? TRUE : FALSE;
  if (!exists && !services.pathExists(this, path, FALSE, exists)) return FALSE;
  // The empty place a new block keeps until it saves is read as a file not
  // written yet (by the process that made it, the block is read already).
  if (exists && !(m_configHasBeenRead.GetValue() && stamp == GetConfigFileStamp()) &&
      VOKIsEmptyConfigPlaceholder(path)) {
    exists = FALSE;
  }
  if (exists) {
    if (m_configHasBeenRead.GetValue() && !m_configReadCache.GetValue() && stamp == GetConfigFileStamp()) {
      return TRUE;
    }
    *read = TRUE;
    const DWORD configId = GetConfigID();
    m_configHasBeenRead.SetValue(FALSE);
    if (!services.loadBlockFile(this, path)) return FALSE;
    // The file is the block's by its name; the identity stays.
    SetConfigID(configId);
    m_configHasBeenRead.SetValue(TRUE);
    m_configReadCache.SetValue(FALSE);
  } else {
    VOKResetKeepingConfigID(*this);
    *read = TRUE;
    m_configHasBeenRead.SetValue(FALSE);
    m_configReadCache.SetValue(FALSE);
    SetConfigFileStamp(0);
    SetConfigFileMissingAtRead(TRUE);
  }
  if (perFile) {
    BOOL changed = FALSE;
    if (!ConfigReadSubBlockFiles(useCache, *read ? &changed : read)) return ErrorPropagate();
  }
  return TRUE;
}

// For a block whose declared sub-block class keeps one file per sub-block:
// refreshes the sub-blocks it has, reads the files no sub-block stands for
// yet, then lets its external configuration files do the same.
BOOL CVOKInfoBlock::ConfigReadSubBlockFiles(BOOL useCache, BOOL* changed) {
  BOOL changedLocal = FALSE;
  if (changed == nullptr) changed = &changedLocal;
  if (m_subBlockClass == nullptr || m_subBlockClassFlag == 0) return ErrorFail();
  *changed = FALSE;
  if (!VOKConfigRefreshSubBlockFiles(*this, useCache, changed)) return FALSE;
  if (!ConfigReadNewSubBlockFiles(useCache, changed)) return FALSE;
  // The block's external configuration files gather what other main
  // objects keep; how that goes does not change the answer.
  for (INT i = 0; i < GetSubBlockCountDirect(); ++i) {
    CVOKInfoBlock* sub = GetSubBlockAt(i);
    if (sub != nullptr && sub->GetClassID() == kExternalConfigFilesClassId) {
      BOOL gathered = FALSE;
      sub->ConfigReadSubBlockFiles(useCache, &gathered);
      if (gathered) *changed = TRUE;
      break;
    }
  }
  return TRUE;
}

BOOL CVOKInfoBlock::ConfigReadNewSubBlockFiles(BOOL useCache, BOOL* changed) {
  if (m_subBlockClass == nullptr) return ErrorFail();
  CVOKObject* created = VOKCreateObjectOfClass(m_subBlockClass, RUNTIME_CLASS(CVOKInfoBlock));
  if (created == nullptr) return ErrorFail();
  std::unique_ptr<CVOKInfoBlock> prototype(static_cast<CVOKInfoBlock*>(created));
  prototype->SetParentLink(GetParent());
  CString relative;
  if (VOKHasExternalConfigFile(*this)) {
    if (!VOKConfigStringItem(*this, u"ExternalConfigFileRelativePath", relative)) return ErrorFail();
    const CVOKString copy(relative);
    prototype->AddDataItemCopy(&copy, u"ExternalConfigFileRelativePath", kItemSaved);
  }
  CVOKString folder;
  if (!VOKGetEffectiveConfigFolder(*prototype, folder)) return ErrorFailFrom(prototype.get());
  if (folder.GetCString().IsEmpty()) return ErrorFail();
  return ReadConfigFolder(useCache, changed, prototype.get(), VOKFolderWithBackslash(folder.GetCString()));
}

// Adds a sub-block for every configuration file of the prototype's class in
// the folder that no sub-block stands for yet.
BOOL CVOKInfoBlock::ReadConfigFolder(BOOL useCache, BOOL* changed, CVOKInfoBlock* prototype, const CString& folder) {
  BOOL changedLocal = FALSE;
  if (changed == nullptr) changed = &changedLocal;
  if (prototype == nullptr || folder.IsEmpty()) return ErrorFail();
  if (!VOKHaveConfigFileServices(*this)) return FALSE;
  CString relative;
  BOOL external = FALSE;
  if (VOKHasExternalConfigFile(*this)) {
    CVOKString root;
    if (!GetExternalConfigPath(root) || root.GetCString().IsEmpty()) return ErrorPropagate();
    const std::u16string_view rootView = root.GetCString().view();
    if (folder.GetLength() < root.GetLength() ||
        !platform::EqualsNoCaseAscii(folder.view().substr(0, rootView.size()), rootView)) {
      return ErrorFail();
    }
    relative = CString(std::u16string(folder.view().substr(rootView.size())));
    external = TRUE;
  }
  CVOKConfigFileNames reader;
  CVOKArrayString names;
  const CVOKConfigFileNames::Listing listing = reader.ListFolder(*this, *prototype, folder, names);
  if (listing != CVOKConfigFileNames::kListed) return listing == CVOKConfigFileNames::kNoFolder;
  // The items whose texts extend the names.
  const CVOKArrayString& addItems = reader.AddItems();
  // The ConfigIDs of the direct sub-blocks answer the duplicate test of an
  // unchanged folder without a walk of the tree per file.
  std::unordered_set<DWORD> known;
  for (INT i = 0; i < GetSubBlockCountDirect(); ++i) {
    if (const CVOKInfoBlock* sub = GetSubBlockAt(i); sub != nullptr && sub->GetConfigID() != 0) {
      known.insert(sub->GetConfigID());
    }
  }
  const auto knownKey = [this](CVOKObject* key) {
    return FindSubBlockByUniqueKey(key, TRUE, nullptr, FALSE, CString()) != nullptr ? TRUE : FALSE;
  };
  const auto knownConfigId = [this, &known](DWORD configId) {
    return known.count(configId) != 0 || FindBlockByConfigID(configId, TRUE) != nullptr ? TRUE : FALSE;
  };
  const auto take = [&](std::u16string_view name, DWORD configId, const std::vector<CString>& texts) -> BOOL {
    CVOKInfoBlock* sub = CreateSubBlock(m_subBlockClass, 1, CString(), -1);
    if (sub == nullptr) return TRUE;
    if (external) {
      const CVOKString copy(relative);
      sub->RemoveDataItem(u"ExternalConfigFileRelativePath");
      sub->AddDataItemCopy(&copy, u"ExternalConfigFileRelativePath", kItemSaved);
    }
    sub->SetConfigID(configId);
    bool keep = true;
    if (addItems.GetCount() > 0) {
      if (sub->GetDataItem(u"ConfigFilenameAddDataItems") == nullptr) {
        sub->AddDataItemCopy(&addItems, u"ConfigFilenameAddDataItems", kItemNotSaved);
      }
      for (INT i = 0; i < addItems.GetCount() && keep; ++i) {
        CVOKObject* target = sub->GetDataItem(addItems.GetAtPtr(i)->GetCString());
        if (static_cast<size_t>(i) >= texts.size() || texts[static_cast<size_t>(i)].IsEmpty() || target == nullptr) {
          keep = false;
          break;
        }
        if (!target->LoadFromText(CVOKString(texts[static_cast<size_t>(i)])) && !target->IsEmpty()) {
          RemoveSubBlock(sub);
          return FALSE;
        }
      }
    }
    if (!keep) {
      RemoveSubBlock(sub);
      return TRUE;
    }
    *changed = TRUE;
    if (!VOKConfigReadIfNeeded(*sub, CString(), useCache)) {
      VOKNoteUnreadableConfigFile(*this, *sub, VOKWithTrailingBackslash(folder) + CString(std::u16string(name)));
      RemoveSubBlock(sub);
      return TRUE;
    }
    sub->SetConfigID(configId);
    return TRUE;
  };
  return reader.ForEachNewFile(folder, names, knownKey, knownConfigId, take) ? TRUE : ErrorFail();
}

// With the flag: writes the cache file alone (TRUE without writing for a
// block that keeps none). Without: writes the configuration file at
// "ConfigFileFullPath" (and then its cache file).
BOOL CVOKInfoBlock::SaveConfig(BOOL cache) {
  if (cache) {
    const VOKConfigServices& services = ConfigServices();
    if (services.cacheWrite == nullptr) return ErrorFail();
    return services.cacheWrite(this, *this);
  }
  if (!VOKHaveConfigFileServices(*this)) return FALSE;
  CVOKString path;
  if (!VOKGetConfigFileFullPath(*this, path)) return ErrorPropagate();
  if (path.GetCString().IsEmpty()) return ErrorFail();
  return ConfigServices().saveBlockFile(this, path.GetCString());
}

BOOL CVOKInfoBlock::ConfigReadFromFile(CString folder) {
  CVOKString name;
  if (!GetConfigFileNameWithDataItems(name)) return ErrorPropagate();
  const CString path = folder + name.GetCString() + CString(u".") + GetConfigFileExtension().GetCString();
  if (!VOKHaveConfigFileServices(*this)) return FALSE;
  return ConfigServices().loadBlockFile(this, path);
}

// The block's own data items as configuration text without its element
// tag and sub-blocks (the declaration line and the item lines, CR LF),
// given as hexadecimal text of its UTF-8 bytes, two digits a byte: the
// computed value "ConfigXMLNoSubBlocks". A non-zero flag fails (16000115).
BOOL CVOKInfoBlock::WriteConfigText(BOOL flag, CVOKString& out) {
  out.Clear();
  if (flag) return ErrorFail();
  const VOKConfigServices& services = ConfigServices();
  if (services.writeBlockItemsText == nullptr) return ErrorFail();
  CString text;
  if (!services.writeBlockItemsText(this, text)) return ErrorPropagate();
  const std::string bytes = text.ToUtf8();
  CVOKBinary binary;
  binary.SetData(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<INT_PTR>(bytes.size()));
  out = binary.GetHexText();
  return TRUE;
}

// A block stored with its parent has the parent's configuration read when
// it was not read yet; a block without parent succeeds. A block whose
// record in its parent is not stored with the parent fails (16000115).
BOOL CVOKInfoBlock::IsSavedWithParent() {
  CVOKInfoBlock* parent = GetParent();
  if (parent == nullptr) return TRUE;
  const CZZVOKInfoBlockSubBlockInfo* record = parent->FindSubBlockInfo(this);
  if (record == nullptr || !record->IsSavedWithParent()) return ErrorFail();
  if (!VOKConfigReadIfNeeded(*parent, CString(), FALSE)) return ErrorFailFrom(parent);
  return TRUE;
}
