// The configuration road of an info block: its configuration identity, file
// names and folders, the computed values that name them, reading a block and
// the sub-blocks that live in files of their own, and saving and deleting.
//
// The file steps go through the seam of infoblock/config_services.h, which the
// configuration library installs.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/binary/binary.h"
#include "core/containers/array_ptr.h"
#include "core/lock.h"
#include "core/numbers.h"
#include "core/seams.h"
#include "core/strings/array_string.h"
#include "core/strings/string.h"
#include "infoblock/storage/config_scan_internal.h"
#include "infoblock/config_services.h"
#include "infoblock/block/infoblock.h"
#include "infoblock/block/infoblock_config_internal.h"
#include "infoblock/block/members.h"
#include "infoblock/block/names.h"
#include "infoblock/storage/config_road.h"
#include "platform/win32/ascii.h"
#include "platform/win32/clock.h"
#include "platform/win32/files.h"
#include "platform/win32/handles.h"
#include "platform/win32/random.h"
#include "platform/win32/threads.h"
#include "infoblock/block/infoblock_config.h"
#include "infoblock/block/text_kinds.h"

namespace {

constexpr DWORD kErrorConfigFileMissing = 16000163;
constexpr DWORD kCacheFolderTextId = 15000673;
constexpr DWORD kMainObjectsFolderTextId = 15001744;
constexpr DWORD kExternalConfigFilesClassId = 13000486;

BOOL FlagOf(const CVOKInfoBlock& block, const char16_t* name) {
  const CVOKObject* value = block.GetDataItem(name);
  return value != nullptr && value->IsKindOf(RUNTIME_CLASS(mBOOL)) && static_cast<const mBOOL*>(value)->GetValue()
             ? TRUE
             : FALSE;
}

// Returns a block to its declared defaults, keeping its ConfigID.
void ResetKeepingConfigID(CVOKInfoBlock& block) {
  const DWORD configId = block.GetConfigID();
  block.Clear();
  block.SetConfigID(configId);
}

// The configuration files that are there but do not read: those the last
// walk of each folder found, by the folder's path as the blocks name it
// (with its last backslash), and the version of each file whose errors were
// reported.
struct DamagedFiles {
  // Guards the folders and the versions reported. A leaf.
  CVOKLock mutex{kVOKLockLeaf, "DamagedFiles::mutex"};
  std::map<std::u16string, std::vector<VOKDamagedConfigFile>> folders;
  std::map<std::u16string, DWORD64> reported;
};

DamagedFiles& Damaged() {
  static DamagedFiles damaged;
  return damaged;
}

// A configuration file of a sub-block that is there but does not read (cut
// short, damaged) costs only its sub-block; its errors go to the block that
// keeps the sub-blocks, which a service logs, once for each version of the
// file: a refresh every cycle does not log it again until it changes.
void NoteUnreadableFile(CVOKInfoBlock& block, CVOKInfoBlock& sub, const CString& path) {
  DamagedFiles& damaged = Damaged();
  const DWORD64 stamp = platform::FileContentStamp(path.GetString());
  {
    const CVOKLockGuard lock(damaged.mutex);
    auto [entry, added] = damaged.reported.try_emplace(std::u16string(path.view()), stamp);
    if (!added && entry->second == stamp) return;
    entry->second = stamp;
  }
  block.CopyErrorsFrom(&sub);
}

// What the walk of the folder found: replaces what an earlier walk found.
void SetDamagedFiles(const CString& folder, std::vector<VOKDamagedConfigFile> files) {
  DamagedFiles& damaged = Damaged();
  const CVOKLockGuard lock(damaged.mutex);
  if (files.empty()) {
    damaged.folders.erase(std::u16string(folder.view()));
  } else {
    damaged.folders[std::u16string(folder.view())] = std::move(files);
  }
}

// The prototype of the block's declared class and the folder its files are
// kept in (with its last backslash).
BOOL SubBlockPrototype(CVOKInfoBlock& block, std::unique_ptr<CVOKInfoBlock>& prototype, CString& folder) {
  if (block.GetSubBlockClass() == nullptr) return block.ErrorFail();
  CVOKObject* created = VOKCreateObjectOfClass(block.GetSubBlockClass(), RUNTIME_CLASS(CVOKInfoBlock));
  if (created == nullptr) return block.ErrorFail();
  prototype.reset(static_cast<CVOKInfoBlock*>(created));
  prototype->SetParentLink(block.GetParent());
  CString relative;
  if (VOKHasExternalConfigFile(block)) {
    if (!VOKConfigStringItem(block, u"ExternalConfigFileRelativePath", relative)) return block.ErrorFail();
    const CVOKString copy(relative);
    prototype->AddDataItemCopy(&copy, u"ExternalConfigFileRelativePath", CVOKInfoBlock::kItemSaved);
  }
  CVOKString found;
  if (!VOKGetEffectiveConfigFolder(*prototype, found)) return block.ErrorFailFrom(prototype.get());
  if (found.GetCString().IsEmpty()) return block.ErrorFail();
  folder = VOKFolderWithBackslash(found.GetCString());
  return TRUE;
}

}  // namespace

std::vector<VOKDamagedConfigFile> VOKDamagedConfigFilesIn(const CString& folder) {
  DamagedFiles& damaged = Damaged();
  const CVOKLockGuard lock(damaged.mutex);
  const auto found = damaged.folders.find(std::u16string(VOKFolderWithBackslash(folder).view()));
  return found != damaged.folders.end() ? found->second : std::vector<VOKDamagedConfigFile>();
}

BOOL VOKGetDamagedSubBlockFiles(CVOKInfoBlock& block, std::vector<VOKDamagedConfigFile>& out) {
  out.clear();
  std::unique_ptr<CVOKInfoBlock> prototype;
  CString folder;
  if (!SubBlockPrototype(block, prototype, folder)) return FALSE;
  out = VOKDamagedConfigFilesIn(folder);
  return TRUE;
}

BOOL VOKConfigFileExists(CVOKInfoBlock& block, BOOL& exists) {
  exists = FALSE;
  CVOKString path;
  if (!VOKGetConfigFileFullPath(block, path)) return block.ErrorPropagate();
  if (path.GetCString().IsEmpty()) return block.ErrorFail();
  if (!VOKHaveConfigFileServices(block)) return FALSE;
  return ConfigServices().pathExists(&block, path.GetCString(), FALSE, exists);
}

// The path of the block's file: its full path, or in the folder given.
static BOOL ConfigPathIn(CVOKInfoBlock& block, const CString& folder, CString& path) {
  path = CString();
  CVOKString value;
  if (folder.IsEmpty()) {
    if (!VOKGetConfigFileFullPath(block, value)) return block.ErrorPropagate();
    path = value.GetCString();
  } else {
    if (!block.GetConfigFileNameWithDataItems(value)) return block.ErrorPropagate();
    path = VOKFolderWithBackslash(folder) + value.GetCString() + CString(u".") +
           block.GetConfigFileExtension().GetCString();
  }
  if (path.IsEmpty()) return block.ErrorFail();
  return TRUE;
}

BOOL VOKConfigReadIfFileExists(CVOKInfoBlock& block, const CString& folder, BOOL force) {
  CString path;
  if (!ConfigPathIn(block, folder, path)) return FALSE;
  if (!VOKHaveConfigFileServices(block)) return FALSE;
  BOOL exists = FALSE;
  if (!ConfigServices().pathExists(&block, path, FALSE, exists)) return FALSE;
  if (!exists) return block.ErrorFailCode(kErrorConfigFileMissing, VOK_CODETYPE_FRAMEWORK);
  return VOKConfigReadIfNeeded(block, folder, force);
}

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

BOOL VOKIsCacheFileCurrent(CVOKInfoBlock& block, const CString& cachePath) {
  const DWORD64 cacheTime = platform::FileLastWriteNanoseconds(cachePath.GetString());
  if (cacheTime == 0) return FALSE;
  if (block.GetConfigID() == 0) return TRUE;
  CVOKString path;
  if (!VOKGetConfigFileFullPath(block, path)) return FALSE;
  const DWORD64 configTime = platform::FileLastWriteNanoseconds(path.GetCString().GetString());
  return configTime != 0 && configTime <= cacheTime ? TRUE : FALSE;
}

// --- Computed values -------------------------------------------------------------------

// A value the block computes under the name, made into the holder
// (infoblock/storage/config_road.cpp): the text kinds ("TextDisplayName" ...),
// "SubBlocksTotal", "DisplayName", "Enabled", the configuration names
// ("ConfigFilename", "ConfigFolder", "ConfigFileFullName",
// "ConfigFileExtension", "ConfigFileFullPath", "ConfigFileCacheFullPath"),
// "IDNumber", "Random" + count, "CodePage", "ConfigFileServerName",
// "ConfigFileIsExternal", "ConfigXMLNoSubBlocks"; any other name gives the
// data item of that name (not owned), and none is 16000115. Names compare
// ignoring case.
// Subclasses add their own names and fall back to their base.
BOOL CVOKInfoBlock::GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) {
  holder.Clear();
  auto give = [&holder](CVOKObject* value) {
    holder.HoldObject(value, TRUE);
    return TRUE;
  };
  if (const DWORD kind = VOKTextKindOfName(name); kind != 0) {
    auto* text = new CVOKString;
    give(text);
    return GetKindText(kind, *text) ? TRUE : ErrorPropagate();
  }
  if (VOKIsSameName(name, u"SubBlocksTotal")) {
    return give(new mDWORD(static_cast<DWORD>(GetSubBlocksTotal(TRUE))));
  }
  if (VOKIsSameName(name, u"DisplayName")) {
    auto* text = new CVOKString;
    give(text);
    return GetDisplayName(*text) ? TRUE : ErrorPropagate();
  }
  if (VOKIsSameName(name, u"Enabled")) return give(new mBOOL(ConditionsCheckBeforeRun() ? TRUE : FALSE));
  if (VOKIsSameName(name, u"ConfigFilename")) {
    auto* text = new CVOKString;
    give(text);
    if (!GetConfigFileNameWithDataItems(*text)) return ErrorPropagate();
    return text->GetCString().IsEmpty() ? ErrorFail() : TRUE;
  }
  if (VOKIsSameName(name, u"ConfigFolder")) {
    auto* text = new CVOKString;
    give(text);
    if (!VOKGetEffectiveConfigFolder(*this, *text)) return ErrorPropagate();
    *text = VOKFolderWithBackslash(text->GetCString());
    return TRUE;
  }
  if (VOKIsSameName(name, u"ConfigFileFullName")) {
    auto* text = new CVOKString;
    give(text);
    if (!GetConfigFileNameWithDataItems(*text)) return ErrorPropagate();
    *text = text->GetCString() + CString(u".") + GetConfigFileExtension().GetCString();
    return TRUE;
  }
  if (VOKIsSameName(name, u"ConfigFileExtension")) return give(new CVOKString(GetConfigFileExtension()));
  if (VOKIsSameName(name, u"ConfigFileFullPath")) {
    auto* text = new CVOKString;
    give(text);
    return VOKGetConfigFileFullPath(*this, *text) ? TRUE : ErrorPropagate();
  }
  if (VOKIsSameName(name, u"ConfigFileCacheFullPath")) {
    auto* text = new CVOKString;
    give(text);
    return GetCacheFilePath(*text) ? TRUE : ErrorPropagate();
  }
  if (VOKIsSameName(name, u"IDNumber")) return give(new mDWORD(GetClassID()));
  if (name.GetLength() >= 6 && platform::EqualsNoCaseAscii(name.view().substr(0, 6), u"Random")) {
    const std::u16string_view digits = name.view().substr(6);
    DWORD count = 0;
    for (const char16_t ch : digits) {
      if (ch < u'0' || ch > u'9' || count > 100000) return ErrorFailEmpty();
      count = count * 10 + static_cast<DWORD>(ch - u'0');
    }
    if (count == 0) return ErrorFailEmpty();
    return give(new CVOKString(GenerateRandomDigits(static_cast<int>(count))));
  }
  // A block with a code page of its own answers it (below, as a data item).
  if (VOKIsSameName(name, u"CodePage") && GetDataItem(name) == nullptr) return give(new mUINT(GetAppCodePage()));
  if (VOKIsSameName(name, u"ConfigFileServerName")) {
    auto* text = new CVOKString;
    give(text);
    return GetConfigFileServerName(*text) ? TRUE : ErrorPropagate();
  }
  if (VOKIsSameName(name, u"ConfigFileIsExternal")) return give(new mBOOL(VOKHasExternalConfigFile(*this)));
  if (VOKIsSameName(name, u"ConfigXMLNoSubBlocks")) {
    auto* text = new CVOKString;
    give(text);
    return WriteConfigText(FALSE, *text) ? TRUE : ErrorPropagate();
  }
  CVOKObject* item = GetDataItem(name);
  if (item == nullptr) return ErrorFail();
  holder.HoldObject(item, FALSE);
  return TRUE;
}

// --- Reading ---------------------------------------------------------------------------------

BOOL VOKConfigReadIfNeeded(CVOKInfoBlock& block, const CString& folder, BOOL acceptCache, BOOL* read) {
  if (read != nullptr) *read = FALSE;
  if (block.m_readSuppressed != 0) return TRUE;
  auto readAlready = [&block, acceptCache] {
    return block.m_configHasBeenRead.GetValue() && (acceptCache || !block.m_configReadCache.GetValue());
  };
  // A read of this block asks for items of this block: the thread that reads
  // it goes on with what it has.
  if (block.m_configReader.IsOwnedByCaller()) return TRUE;
  // The read state is looked at only while holding the reader slot, so a
  // read that another thread finishes is seen whole.
  if (!block.m_configReader.Take(CVOKInfoBlock::kConfigReadWaitMs)) {
    block.ErrorAddText(CString(u"The configuration of the block is still being read by another thread."),
                       VOK_CODETYPE_TEXT, VOK_ERROR_GENERAL);
    return block.ErrorFail();
  }
  BOOL ok = TRUE;
  // Read before, or by another thread that ended meanwhile: that read serves.
  if (!readAlready()) {
    const int before = block.m_readingNow;
    block.m_readingNow = 1;
    ok = block.ConfigRead(folder, acceptCache, read);
    block.m_readingNow = before;
  }
  block.m_configReader.Give();
  return ok;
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
  if (!ConfigPathIn(*this, folder, path)) return FALSE;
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
    ResetKeepingConfigID(*this);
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

BOOL VOKConfigRefreshSubBlockFiles(CVOKInfoBlock& block, BOOL useCache, BOOL* changed) {
  BOOL changedLocal = FALSE;
  if (changed == nullptr) changed = &changedLocal;
  if (!VOKHaveConfigFileServices(block)) return FALSE;
  const VOKConfigServices& services = ConfigServices();
  for (INT n = block.GetSubBlockCountDirect() - 1; n >= 0; --n) {
    CZZVOKInfoBlockSubBlockInfo* record = block.GetSubBlockInfo(n);
    if (record == nullptr || record->GetObjectHeld() == nullptr) return block.ErrorFail();
    CVOKInfoBlock* sub = record->GetBlock();
    if (sub == nullptr || block.GetSubBlockClass() == nullptr || !sub->IsKindOf(block.GetSubBlockClass())) continue;
    if (useCache && sub->GetCacheFlag() && !FlagOf(*sub, u"ConfigHasBeenRead")) {
      // A block filled from its cache stays while its cache file is the one
      // it was filled from; else it is read again, from the cache when that
      // serves.
      CVOKString cachePath;
      if (sub->GetCacheFilePath(cachePath) && !cachePath.GetCString().IsEmpty()) {
        const DWORD64 cacheStamp = platform::FileContentStamp(cachePath.GetCString().GetString());
        if (FlagOf(*sub, u"ConfigReadCache") && cacheStamp != 0 && cacheStamp == sub->GetCacheFileStamp() &&
            VOKIsCacheFileCurrent(*sub, cachePath.GetCString())) {
          continue;
        }
      }
      VOKSetConfigFlag(*sub, u"ConfigReadCache", FALSE);
      ResetKeepingConfigID(*sub);
      if (VOKConfigReadIfNeeded(*sub, CString(), TRUE)) {
        *changed = TRUE;
        continue;
      }
    }
    CVOKString value;
    if (!VOKGetConfigFileFullPath(*sub, value)) {
      block.RemoveSubBlockAt(n);
      *changed = TRUE;
      continue;
    }
    const CString path = value.GetCString();
    if (path.IsEmpty()) return block.ErrorFail();
    const DWORD64 stamp = platform::FileContentStamp(path.GetString());
    if (stamp == 0) {
      BOOL exists = FALSE;
      // An unreachable share is an error: the sub-blocks stay.
      if (!services.pathExists(&block, path, FALSE, exists)) return FALSE;
      if (!exists) {
        block.RemoveSubBlockAt(n);
        *changed = TRUE;
        continue;
      }
    }
    const BOOL read = FlagOf(*sub, u"ConfigHasBeenRead") && !FlagOf(*sub, u"ConfigReadCache");
    if (read && stamp != 0 && stamp == sub->GetConfigFileStamp()) continue;
    *changed = TRUE;
    // A changed file is read again: the block no longer holds what its file
    // says.
    VOKSetConfigFlag(*sub, u"ConfigHasBeenRead", FALSE);
    if (!VOKConfigReadIfNeeded(*sub, CString(), useCache)) {
      BOOL exists = FALSE;
      if (!services.pathExists(&block, path, FALSE, exists)) {
        // Unreachable now: the block keeps what it had.
        VOKSetConfigFlag(*sub, u"ConfigHasBeenRead", read);
        return FALSE;
      }
      if (exists) NoteUnreadableFile(block, *sub, path);
      block.RemoveSubBlockAt(n);
    }
  }
  return TRUE;
}

BOOL CVOKInfoBlock::ConfigReadNewSubBlockFiles(BOOL useCache, BOOL* changed) {
  std::unique_ptr<CVOKInfoBlock> prototype;
  CString folder;
  if (!SubBlockPrototype(*this, prototype, folder)) return FALSE;
  return ReadConfigFolder(useCache, changed, prototype.get(), folder);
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
  if (listing == CVOKConfigFileNames::kNoFolder) SetDamagedFiles(VOKWithTrailingBackslash(folder), {});
  if (listing != CVOKConfigFileNames::kListed) return listing == CVOKConfigFileNames::kNoFolder;
  // The files there that do not read: none stands for a sub-block, and this
  // walk says them anew for the folder.
  std::vector<VOKDamagedConfigFile> damaged;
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
  const auto knownKey = [this](const CVOKObject& key) {
    return FindSubBlockByUniqueKey(&key, TRUE, nullptr, FALSE, CString()) != nullptr;
  };
  const auto knownConfigId = [this, &known](DWORD configId) {
    return known.count(configId) != 0 || FindBlockByConfigID(configId, TRUE) != nullptr;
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
      const CString path = VOKWithTrailingBackslash(folder) + CString(std::u16string(name));
      CVOKString reason;
      // With their codes where the texts hold the line's form.
      if (!sub->GetErrorsText(reason, TRUE, FALSE) || reason.IsEmpty()) sub->GetErrorsText(reason, FALSE, FALSE);
      damaged.push_back({path, reason.GetCString()});
      NoteUnreadableFile(*this, *sub, path);
      RemoveSubBlock(sub);
      return TRUE;
    }
    sub->SetConfigID(configId);
    return TRUE;
  };
  if (!reader.WalkNewFiles(names, folder, knownKey, knownConfigId, take)) return ErrorFail();
  SetDamagedFiles(VOKWithTrailingBackslash(folder), std::move(damaged));
  return TRUE;
}

void CVOKInfoBlock::RemoveInactive(CVOKArrayPtr& blocks) {
  for (INT i = blocks.GetCount() - 1; i >= 0; --i) {
    auto* object = static_cast<CObject*>(blocks.GetAt(i));
    auto* block = object != nullptr ? DYNAMIC_DOWNCAST(CVOKInfoBlock, object) : nullptr;
    if (block == nullptr || !block->ConditionsCheckBeforeRun()) blocks.RemoveAt(i);
  }
}

BOOL VOKCollectActiveSubBlocks(CVOKArrayPtr& out, CVOKInfoBlock* block) {
  out.Clear();
  if (block == nullptr) return FALSE;
  for (INT i = 0; i < block->GetSubBlockCountDirect(); ++i) {
    CVOKInfoBlock* sub = block->GetSubBlockAt(i);
    if (sub == nullptr || !block->IsOfSubBlockClass(sub)) continue;
    if (sub->ConditionsCheckBeforeRun()) out.AddPtr(static_cast<CObject*>(sub));
  }
  return TRUE;
}

BOOL VOKGetAncestorValue(CVOKInfoBlock& block, const CRuntimeClass* runtimeClass, const CString& name,
                         CVOKObject* target) {
  CVOKInfoBlock* ancestor = runtimeClass != nullptr ? block.FindAncestorOfClass(runtimeClass) : nullptr;
  if (ancestor == nullptr) return block.ErrorFail();
  if (!ancestor->ReadNamedValue(name, target)) return block.ErrorFailFrom(ancestor);
  return TRUE;
}

// --- Saving and deleting -----------------------------------------------------------------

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

BOOL VOKDeleteConfigFile(CVOKInfoBlock& block, const CString& folder) {
  if (ConfigServices().deleteBlockFile == nullptr) return block.ErrorFail();
  CString path;
  if (!ConfigPathIn(block, folder, path)) return FALSE;
  return ConfigServices().deleteBlockFile(&block, path);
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
