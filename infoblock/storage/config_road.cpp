// The configuration road of an info block, the steps that work on any block:
// reading it once it is needed, whether its file exists, refreshing the
// sub-blocks that live in files of their own, deleting its file, and its text
// form as bytes. The block's own members on the road live with the block
// (infoblock/block/infoblock_config_files.cpp).
//
// The file steps go through the seam of infoblock/config_services.h.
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
#include "infoblock/storage/config_road_internal.h"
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

BOOL FlagOf(const CVOKInfoBlock& block, const char16_t* name) {
  const CVOKObject* value = block.GetDataItem(name);
  return value != nullptr && value->IsKindOf(RUNTIME_CLASS(mBOOL)) && static_cast<const mBOOL*>(value)->GetValue()
             ? TRUE
             : FALSE;
}

}  // namespace

void VOKResetKeepingConfigID(CVOKInfoBlock& block) {
  const DWORD configId = block.GetConfigID();
  block.Clear();
  block.SetConfigID(configId);
}

void VOKNoteUnreadableConfigFile(CVOKInfoBlock& block, CVOKInfoBlock& sub, const CString& path) {
  // Guards the versions reported. A leaf.
  static CVOKLock mutex{kVOKLockLeaf, "NoteUnreadableFile::mutex"};
  static std::map<std::u16string, DWORD64> reported;
  const DWORD64 stamp = platform::FileContentStamp(path.GetString());
  {
    const CVOKLockGuard lock(mutex);
    auto [entry, added] = reported.try_emplace(std::u16string(path.view()), stamp);
    if (!added && entry->second == stamp) return;
    entry->second = stamp;
  }
  block.CopyErrorsFrom(&sub);
}

BOOL VOKConfigFileExists(CVOKInfoBlock& block, BOOL& exists) {
  exists = FALSE;
  CVOKString path;
  if (!VOKGetConfigFileFullPath(block, path)) return block.ErrorPropagate();
  if (path.GetCString().IsEmpty()) return block.ErrorFail();
  if (!VOKHaveConfigFileServices(block)) return FALSE;
  return ConfigServices().pathExists(&block, path.GetCString(), FALSE, exists);
}

BOOL VOKConfigPathIn(CVOKInfoBlock& block, const CString& folder, CString& path) {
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
  if (!VOKConfigPathIn(block, folder, path)) return FALSE;
  if (!VOKHaveConfigFileServices(block)) return FALSE;
  BOOL exists = FALSE;
  if (!ConfigServices().pathExists(&block, path, FALSE, exists)) return FALSE;
  if (!exists) return block.ErrorFailCode(kErrorConfigFileMissing, VOK_CODETYPE_FRAMEWORK);
  return VOKConfigReadIfNeeded(block, folder, force);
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
      VOKResetKeepingConfigID(*sub);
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
      if (exists) VOKNoteUnreadableConfigFile(block, *sub, path);
      block.RemoveSubBlockAt(n);
    }
  }
  return TRUE;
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

BOOL VOKDeleteConfigFile(CVOKInfoBlock& block, const CString& folder) {
  if (ConfigServices().deleteBlockFile == nullptr) return block.ErrorFail();
  CString path;
  if (!VOKConfigPathIn(block, folder, path)) return FALSE;
  return ConfigServices().deleteBlockFile(&block, path);
}
