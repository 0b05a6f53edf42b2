// The configuration road of an info block: its configuration identity, file
// names and folders, the computed values that name them, reading a block and
// the sub-blocks that live in files of their own, and saving and deleting.
//
// The file steps go through the seam of infoblock/storage/config_services.h, which the
// file layer installs.
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/binary/binary.h"
#include "core/containers/array_ptr.h"
#include "core/numbers.h"
#include "core/seams.h"
#include "core/strings/array_string.h"
#include "core/strings/string.h"
#include "infoblock/storage/config_scan_internal.h"
#include "infoblock/storage/config_services.h"
#include "infoblock/block/infoblock.h"
#include "infoblock/block/members.h"
#include "infoblock/block/names.h"
#include "platform/win32/ascii.h"
#include "platform/win32/clock.h"
#include "platform/win32/files.h"
#include "platform/win32/handles.h"
#include "platform/win32/random.h"
#include "platform/win32/threads.h"

namespace {

constexpr DWORD kErrorConfigFileMissing = 16000163;
constexpr DWORD kCacheFolderTextId = 15000673;
constexpr DWORD kMainObjectsFolderTextId = 15001744;
constexpr DWORD kExternalConfigFilesClassId = 13000486;
// Draws of a ConfigID before giving up.
constexpr int kConfigIdDraws = 100;
constexpr DWORD kHighestConfigId = 99999999;

BOOL FlagOf(const CVOKInfoBlock& block, const char16_t* name) {
  const CVOKObject* value = block.GetDataItem(name);
  return value != nullptr && value->IsKindOf(RUNTIME_CLASS(mBOOL)) && static_cast<const mBOOL*>(value)->GetValue()
             ? TRUE
             : FALSE;
}

void SetFlagOf(CVOKInfoBlock& block, const char16_t* name, BOOL on) {
  const mBOOL value(on ? TRUE : FALSE);
  block.SetDataItemValue(name, &value);
}

CString WithBackslash(const CString& folder) { return folder.IsEmpty() ? folder : VOKWithTrailingBackslash(folder); }

// The text of a string item, never expanded (stored paths are literal).
BOOL StringItem(const CVOKInfoBlock& block, const char16_t* name, CString& out) {
  out = CString();
  const CVOKObject* value = block.GetDataItem(name);
  if (value == nullptr || !value->IsKindOf(RUNTIME_CLASS(CVOKString))) return FALSE;
  out = static_cast<const CVOKString*>(value)->GetCString();
  return TRUE;
}

// TRUE when the file services are installed; else 16000115 on the block.
BOOL HaveFileServices(CVOKInfoBlock& block) {
  const VOKConfigServices& services = ConfigServices();
  if (services.pathExists == nullptr || services.loadBlockFile == nullptr || services.saveBlockFile == nullptr) {
    return block.ErrorFail();
  }
  return TRUE;
}

// Whether the block is kept in a file of its own inside the folder of its
// class: its parent declares one file per sub-block for its class, or the
// block declares that for its own sub-blocks.
BOOL KeepsFilePerBlock(const CVOKInfoBlock& block) {
  if (block.GetSubBlockClass() != nullptr && block.GetSubBlockClassMode() == 2) return TRUE;
  const CVOKInfoBlock* parent = block.GetParent();
  return parent != nullptr && parent->GetSubBlockClass() != nullptr && parent->GetSubBlockClassMode() == 2 &&
                 block.IsKindOf(parent->GetSubBlockClass())
             ? TRUE
             : FALSE;
}

// The server block above the block: the registered class "Server", when the
// directory layer provides it.
CVOKInfoBlock* ServerAbove(const CVOKInfoBlock& block) {
  const CRuntimeClass* serverClass = ClassRegistryFindClass(u"Server");
  return serverClass != nullptr ? block.FindAncestorOfClass(serverClass) : nullptr;
}

// The external root: the "FolderPathExternal" of the server above the block,
// else the application's.
BOOL ExternalRoot(CVOKInfoBlock& block, CString& folder) {
  folder = CString();
  if (CVOKInfoBlock* server = ServerAbove(block)) {
    CVOKString value;
    if (!server->ReadNamedValue(u"FolderPathExternal", &value)) return block.ErrorFailFrom(server);
    folder = value.GetCString();
  } else if (IVOKApplication* app = GetApplication()) {
    app->GetFolderPath(u"FolderPathExternal", folder);
  }
  if (folder.IsEmpty()) return block.ErrorFail();
  folder = WithBackslash(folder);
  return TRUE;
}

// Returns a block to its declared defaults, keeping its ConfigID.
void ResetKeepingConfigID(CVOKInfoBlock& block) {
  const DWORD configId = block.GetConfigID();
  block.Clear();
  block.SetConfigID(configId);
}

}  // namespace

// --- Names, folders and identities ---------------------------------------------------------

BOOL CVOKInfoBlock::GetConfigFileExtension(CVOKString& out) const {
  out = CString(u"dat");
  return TRUE;
}

CVOKString CVOKInfoBlock::GetConfigFileExtension() const {
  CVOKString extension;
  GetConfigFileExtension(extension);
  return extension;
}

BOOL CVOKInfoBlock::HasExternalConfigFile() const { return HasDataItem(u"ExternalConfigFileRelativePath"); }

BOOL CVOKInfoBlock::GetConfigFolderPath(CVOKString& out) {
  out.Clear();
  return GetKindText(16, out) ? TRUE : ErrorPropagate();
}

BOOL CVOKInfoBlock::GetExternalConfigPath(CVOKString& out) {
  out.Clear();
  CString relative;
  if (!StringItem(*this, u"ExternalConfigFileRelativePath", relative)) return ErrorFail();
  CString folder;
  if (!ExternalRoot(*this, folder)) return FALSE;
  // The relative path is stored data: it must stay inside the folder.
  std::u16string_view rest = relative.view();
  if (!rest.empty() && rest.back() == u'\\') rest.remove_suffix(1);
  if (rest.empty()) {
    out = folder;
    return TRUE;
  }
  CString joined;
  if (!VOKAppendRelativePath(folder, CString(std::u16string(rest)), joined)) return ErrorFail();
  out = WithBackslash(joined);
  return TRUE;
}

BOOL CVOKInfoBlock::GetEffectiveConfigFolder(CVOKString& out) {
  return HasExternalConfigFile() ? GetExternalConfigPath(out) : GetConfigFolderPath(out);
}

BOOL CVOKInfoBlock::GetConfigFileFullPath(CVOKString& out) {
  out.Clear();
  CVOKString folder;
  if (!GetEffectiveConfigFolder(folder)) return ErrorPropagate();
  if (folder.GetCString().IsEmpty()) return ErrorFail();
  CVOKString name;
  if (!GetConfigFileNameWithDataItems(name)) return ErrorPropagate();
  const CVOKString extension = GetConfigFileExtension();
  if (name.GetCString().IsEmpty() || extension.GetCString().IsEmpty()) return ErrorFail();
  out = WithBackslash(folder.GetCString()) + name.GetCString() + CString(u".") + extension.GetCString();
  return TRUE;
}

BOOL CVOKInfoBlock::ConfigIDAssign() {
  if (GetConfigID() != 0) return HasDataItem(u"ConfigFilenameAddDataItems") ? TRUE : ErrorFail();
  if (!KeepsFilePerBlock(*this)) {
    CVOKInfoBlock* parent = GetParent();
    if (parent == nullptr) return ErrorFail();
    for (int draw = 0; draw < kConfigIdDraws; ++draw) {
      const DWORD number = platform::StrongRandom(kHighestConfigId);
      if (number == 0) return ErrorFail();
      if (parent->FindBlockByConfigID(number, TRUE) == nullptr) {
        SetConfigID(number);
        return TRUE;
      }
    }
    return ErrorFail();
  }
  if (!HaveFileServices(*this)) return FALSE;
  const VOKConfigServices& services = ConfigServices();
  CVOKString folder;
  if (!GetEffectiveConfigFolder(folder)) return ErrorPropagate();
  if (folder.GetCString().IsEmpty()) return ErrorFail();
  BOOL exists = FALSE;
  if (!services.pathExists(this, folder.GetCString(), TRUE, exists)) return FALSE;
  if (!exists && !services.createFolder(this, folder.GetCString())) return FALSE;
  if (GetClassID() == 0) return ErrorFail();
  const CString prefix = WithBackslash(folder.GetCString()) + FormatUnsignedDecimal(GetClassID(), 8).GetCString();
  const CString extension = CString(u".") + GetConfigFileExtension().GetCString();
  for (int draw = 0; draw < kConfigIdDraws; ++draw) {
    const DWORD number = platform::StrongRandom(kHighestConfigId);
    if (number == 0) continue;
    const CString path = prefix + FormatUnsignedDecimal(number, 8).GetCString() + extension;
    BOOL taken = FALSE;
    // The file is made exclusively: of two writers drawing one number, one
    // gets it. The empty file is this block's until it saves over it.
    if (services.createFileExclusive(this, path, taken)) {
      SetConfigID(number);
      SetConfigFileStamp(platform::FileContentStamp(path.GetString()));
      SetConfigFileMissingAtRead(FALSE);
      SetFlagOf(*this, u"ConfigHasBeenRead", TRUE);
      return TRUE;
    }
    if (!taken) return FALSE;
  }
  return ErrorFail();
}

BOOL CVOKInfoBlock::ConfigFileExists(BOOL& exists) {
  exists = FALSE;
  CVOKString path;
  if (!GetConfigFileFullPath(path)) return ErrorPropagate();
  if (path.GetCString().IsEmpty()) return ErrorFail();
  if (!HaveFileServices(*this)) return FALSE;
  return ConfigServices().pathExists(this, path.GetCString(), FALSE, exists);
}

// The path of the block's file: its full path, or in the folder given.
static BOOL ConfigPathIn(CVOKInfoBlock& block, const CString& folder, CString& path) {
  path = CString();
  CVOKString value;
  if (folder.IsEmpty()) {
    if (!block.GetConfigFileFullPath(value)) return block.ErrorPropagate();
    path = value.GetCString();
  } else {
    if (!block.GetConfigFileNameWithDataItems(value)) return block.ErrorPropagate();
    path = WithBackslash(folder) + value.GetCString() + CString(u".") + block.GetConfigFileExtension().GetCString();
  }
  if (path.IsEmpty()) return block.ErrorFail();
  return TRUE;
}

BOOL CVOKInfoBlock::ConfigReadIfFileExists(const CString& folder, BOOL force) {
  CString path;
  if (!ConfigPathIn(*this, folder, path)) return FALSE;
  if (!HaveFileServices(*this)) return FALSE;
  BOOL exists = FALSE;
  if (!ConfigServices().pathExists(this, path, FALSE, exists)) return FALSE;
  if (!exists) return ErrorFailCode(kErrorConfigFileMissing, VOK_CODETYPE_FRAMEWORK);
  return ConfigReadIfNeeded(folder, force);
}

BOOL CVOKInfoBlock::GetConfigFileServerName(CVOKString& out) {
  out.Clear();
  CString stored;
  if (StringItem(*this, u"ConfigFileServerName", stored) && !stored.IsEmpty()) {
    out = stored;
    return TRUE;
  }
  if (HasExternalConfigFile()) {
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
    CVOKInfoBlock* server = ServerAbove(*this);
    if (server == nullptr) return ErrorFail();
    if (!server->ReadNamedValue(u"DisplayName", &out)) return ErrorFailFrom(server);
  }
  if (out.GetCString().IsEmpty()) return ErrorFailNullObject();
  return TRUE;
}

BOOL CVOKInfoBlock::ReadExternalMainObject(CVOKPtrAutoDeleteObject& holder) {
  if (holder.GetPtr() != nullptr) return ErrorFail();
  CString fileName;
  if (!StringItem(*this, u"ExternalMainObjectFilename", fileName) || fileName.GetLength() <= 7) return ErrorFail();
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
  if (!ExternalRoot(*this, root)) return FALSE;
  // The stored file name is one name inside the main-objects folder.
  CString path;
  if (VOKFileNameHasInvalidChars(fileName.view()) ||
      !VOKAppendRelativePath(root, VOKWithTrailingBackslash(folder.GetCString()) + fileName, path)) {
    return ErrorFail();
  }
  if (!HaveFileServices(*this)) return FALSE;
  if (!ConfigServices().loadBlockFile(main, path)) return ErrorFailFrom(main);
  return TRUE;
}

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
  out = WithBackslash(folder.GetCString()) + CString(std::move(name)) + CString(u".cch");
  return TRUE;
}

BOOL CVOKInfoBlock::IsCacheFileCurrent(const CString& cachePath) {
  const DWORD64 cacheTime = platform::FileLastWriteNanoseconds(cachePath.GetString());
  if (cacheTime == 0) return FALSE;
  if (GetConfigID() == 0) return TRUE;
  CVOKString path;
  if (!GetConfigFileFullPath(path)) return FALSE;
  const DWORD64 configTime = platform::FileLastWriteNanoseconds(path.GetCString().GetString());
  return configTime != 0 && configTime <= cacheTime ? TRUE : FALSE;
}

// --- Computed values -------------------------------------------------------------------

BOOL CVOKInfoBlock::GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) {
  holder.Clear();
  auto give = [&holder](CVOKObject* value) {
    holder.HoldObject(value, TRUE);
    return TRUE;
  };
  if (const DWORD kind = TextKindOfName(name); kind != 0) {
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
    if (!GetEffectiveConfigFolder(*text)) return ErrorPropagate();
    *text = WithBackslash(text->GetCString());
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
    return GetConfigFileFullPath(*text) ? TRUE : ErrorPropagate();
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
  if (VOKIsSameName(name, u"ConfigFileIsExternal")) return give(new mBOOL(HasExternalConfigFile()));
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

BOOL CVOKInfoBlock::ConfigReadIfNeeded(const CString& folder, BOOL acceptCache, BOOL* read) {
  if (read != nullptr) *read = FALSE;
  if (m_readSuppressed != 0) return TRUE;
  auto readAlready = [this, acceptCache] {
    return m_configHasBeenRead.GetValue() && (acceptCache || !m_configReadCache.GetValue());
  };
  // A read of this block asks for items of this block: the thread that reads
  // it goes on with what it has.
  if (m_configReader.IsOwnedByCaller()) return TRUE;
  // The read state is looked at only while holding the reader slot, so a
  // read that another thread finishes is seen whole.
  if (!m_configReader.Take(kConfigReadWaitMs)) {
    ErrorAddText(CString(u"The configuration of the block is still being read by another thread."), VOK_CODETYPE_TEXT,
                 VOK_ERROR_GENERAL);
    return ErrorFail();
  }
  BOOL ok = TRUE;
  // Read before, or by another thread that ended meanwhile: that read serves.
  if (!readAlready()) {
    const int before = m_readingNow;
    m_readingNow = 1;
    ok = ConfigRead(folder, acceptCache, read);
    m_readingNow = before;
  }
  m_configReader.Give();
  return ok;
}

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
  if (!HaveFileServices(*this)) return FALSE;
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

BOOL CVOKInfoBlock::ConfigReadSubBlockFiles(BOOL useCache, BOOL* changed) {
  BOOL changedLocal = FALSE;
  if (changed == nullptr) changed = &changedLocal;
  if (m_subBlockClass == nullptr || m_subBlockClassFlag == 0) return ErrorFail();
  *changed = FALSE;
  if (!ConfigRefreshSubBlockFiles(useCache, changed)) return FALSE;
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

BOOL CVOKInfoBlock::ConfigRefreshSubBlockFiles(BOOL useCache, BOOL* changed) {
  BOOL changedLocal = FALSE;
  if (changed == nullptr) changed = &changedLocal;
  if (!HaveFileServices(*this)) return FALSE;
  const VOKConfigServices& services = ConfigServices();
  for (INT n = GetSubBlockCountDirect() - 1; n >= 0; --n) {
    CZZVOKInfoBlockSubBlockInfo* record = GetSubBlockInfo(n);
    if (record == nullptr || record->GetObjectHeld() == nullptr) return ErrorFail();
    CVOKInfoBlock* sub = record->GetBlock();
    if (sub == nullptr || m_subBlockClass == nullptr || !sub->IsKindOf(m_subBlockClass)) continue;
    if (useCache && sub->GetCacheFlag() && !FlagOf(*sub, u"ConfigHasBeenRead")) {
      // A block filled from its cache stays while its cache file is the one
      // it was filled from; else it is read again, from the cache when that
      // serves.
      CVOKString cachePath;
      if (sub->GetCacheFilePath(cachePath) && !cachePath.GetCString().IsEmpty()) {
        const DWORD64 cacheStamp = platform::FileContentStamp(cachePath.GetCString().GetString());
        if (FlagOf(*sub, u"ConfigReadCache") && cacheStamp != 0 && cacheStamp == sub->GetCacheFileStamp() &&
            sub->IsCacheFileCurrent(cachePath.GetCString())) {
          continue;
        }
      }
      SetFlagOf(*sub, u"ConfigReadCache", FALSE);
      ResetKeepingConfigID(*sub);
      if (sub->ConfigReadIfNeeded(CString(), TRUE)) {
        *changed = TRUE;
        continue;
      }
    }
    CVOKString value;
    if (!sub->GetConfigFileFullPath(value)) {
      RemoveSubBlockAt(n);
      *changed = TRUE;
      continue;
    }
    const CString path = value.GetCString();
    if (path.IsEmpty()) return ErrorFail();
    const DWORD64 stamp = platform::FileContentStamp(path.GetString());
    if (stamp == 0) {
      BOOL exists = FALSE;
      // An unreachable share is an error: the sub-blocks stay.
      if (!services.pathExists(this, path, FALSE, exists)) return FALSE;
      if (!exists) {
        RemoveSubBlockAt(n);
        *changed = TRUE;
        continue;
      }
    }
    const BOOL read = FlagOf(*sub, u"ConfigHasBeenRead") && !FlagOf(*sub, u"ConfigReadCache");
    if (read && stamp != 0 && stamp == sub->GetConfigFileStamp()) continue;
    *changed = TRUE;
    // A changed file is read again: the block no longer holds what its file
    // says.
    SetFlagOf(*sub, u"ConfigHasBeenRead", FALSE);
    if (!sub->ConfigReadIfNeeded(CString(), useCache)) {
      BOOL exists = FALSE;
      if (!services.pathExists(this, path, FALSE, exists)) {
        // Unreachable now: the block keeps what it had.
        SetFlagOf(*sub, u"ConfigHasBeenRead", read);
        return FALSE;
      }
      RemoveSubBlockAt(n);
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
  if (HasExternalConfigFile()) {
    if (!StringItem(*this, u"ExternalConfigFileRelativePath", relative)) return ErrorFail();
    const CVOKString copy(relative);
    prototype->AddDataItemCopy(&copy, u"ExternalConfigFileRelativePath", kItemSaved);
  }
  CVOKString folder;
  if (!prototype->GetEffectiveConfigFolder(folder)) return ErrorFailFrom(prototype.get());
  if (folder.GetCString().IsEmpty()) return ErrorFail();
  return ReadConfigFolder(useCache, changed, prototype.get(), WithBackslash(folder.GetCString()));
}

BOOL CVOKInfoBlock::ReadConfigFolder(BOOL useCache, BOOL* changed, CVOKInfoBlock* prototype, const CString& folder) {
  BOOL changedLocal = FALSE;
  if (changed == nullptr) changed = &changedLocal;
  if (prototype == nullptr || folder.IsEmpty()) return ErrorFail();
  if (!HaveFileServices(*this)) return FALSE;
  CString relative;
  BOOL external = FALSE;
  if (HasExternalConfigFile()) {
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
  for (INT f = 0; f < names.GetCount(); ++f) {
    const std::u16string_view name = names.GetAtPtr(f)->GetCString().view();
    DWORD configId = 0;
    std::vector<CString> texts;
    const CVOKConfigFileNames::Outcome outcome = reader.Read(name, configId, texts);
    if (outcome == CVOKConfigFileNames::kFailed) return ErrorFail();
    if (outcome == CVOKConfigFileNames::kSkipped) continue;

    // Files that a sub-block stands for already.
    if (reader.IsKeyed()) {
      const CString keyText = reader.KeyText(texts);
      if (keyText.IsEmpty()) continue;
      CVOKObject* key = prototype->GetDataItem(u"UniqueKey");
      if (!key->LoadFromText(CVOKString(keyText)) || key->IsEmpty()) return ErrorFail();
      if (FindSubBlockByUniqueKey(key, TRUE, nullptr, FALSE, CString()) != nullptr) continue;
    } else if (known.count(configId) != 0 || FindBlockByConfigID(configId, TRUE) != nullptr) {
      continue;
    }
    // Another process's new block, not saved yet: passed over, and left as
    // it is.
    if (VOKIsEmptyConfigPlaceholder(VOKWithTrailingBackslash(folder) + CString(std::u16string(name)))) continue;

    CVOKInfoBlock* sub = CreateSubBlock(m_subBlockClass, 1, CString(), -1);
    if (sub == nullptr) continue;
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
          return ErrorFail();
        }
      }
    }
    if (!keep) {
      RemoveSubBlock(sub);
      continue;
    }
    *changed = TRUE;
    if (!sub->ConfigReadIfNeeded(CString(), useCache)) {
      RemoveSubBlock(sub);
      continue;
    }
    sub->SetConfigID(configId);
  }
  return TRUE;
}

void CVOKInfoBlock::RemoveInactive(CVOKArrayPtr& blocks) {
  for (INT i = blocks.GetCount() - 1; i >= 0; --i) {
    auto* object = static_cast<CObject*>(blocks.GetAt(i));
    auto* block = object != nullptr ? DYNAMIC_DOWNCAST(CVOKInfoBlock, object) : nullptr;
    if (block == nullptr || !block->ConditionsCheckBeforeRun()) blocks.RemoveAt(i);
  }
}

BOOL CVOKInfoBlock::CollectActiveSubBlocks(CVOKArrayPtr& out, CVOKInfoBlock* block) {
  out.Clear();
  if (block == nullptr) return FALSE;
  for (INT i = 0; i < block->GetSubBlockCountDirect(); ++i) {
    CVOKInfoBlock* sub = block->GetSubBlockAt(i);
    if (sub == nullptr || !block->IsOfSubBlockClass(sub)) continue;
    if (sub->ConditionsCheckBeforeRun()) out.AddPtr(static_cast<CObject*>(sub));
  }
  return TRUE;
}

BOOL CVOKInfoBlock::GetAncestorValue(const CRuntimeClass* runtimeClass, const CString& name, CVOKObject* target) {
  CVOKInfoBlock* ancestor = runtimeClass != nullptr ? FindAncestorOfClass(runtimeClass) : nullptr;
  if (ancestor == nullptr) return ErrorFail();
  if (!ancestor->ReadNamedValue(name, target)) return ErrorFailFrom(ancestor);
  return TRUE;
}

// --- Saving and deleting -----------------------------------------------------------------

BOOL CVOKInfoBlock::SaveConfig(BOOL cache) {
  if (cache) {
    const VOKConfigServices& services = ConfigServices();
    if (services.cacheWrite == nullptr) return ErrorFail();
    return services.cacheWrite(this, *this);
  }
  if (!HaveFileServices(*this)) return FALSE;
  CVOKString path;
  if (!GetConfigFileFullPath(path)) return ErrorPropagate();
  if (path.GetCString().IsEmpty()) return ErrorFail();
  return ConfigServices().saveBlockFile(this, path.GetCString());
}

BOOL CVOKInfoBlock::DeleteConfigFile(CString folder) {
  if (ConfigServices().deleteBlockFile == nullptr) return ErrorFail();
  CString path;
  if (!ConfigPathIn(*this, folder, path)) return FALSE;
  return ConfigServices().deleteBlockFile(this, path);
}

BOOL CVOKInfoBlock::ConfigReadFromFile(CString folder) {
  CVOKString name;
  if (!GetConfigFileNameWithDataItems(name)) return ErrorPropagate();
  const CString path = folder + name.GetCString() + CString(u".") + GetConfigFileExtension().GetCString();
  if (!HaveFileServices(*this)) return FALSE;
  return ConfigServices().loadBlockFile(this, path);
}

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
