// The cache files of info blocks: writing, reading (with the fall-back to the
// configuration file) and deleting, and the cache steps of the configuration
// road.
#include "config/files/config_cache.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "config/secret_items.h"
#include "config/xml/xml_document.h"
#include "core/strings/string.h"
#include "core/strings/text_bytes.h"
#include "infoblock/config_services.h"
#include "infoblock/rules/input.h"
#include "infoblock/block/names.h"
#include "infoblock/storage/config_road.h"
#include "platform/win32/files.h"
#include "config/files/file_actions.h"
#include "config/files/file_blocks.h"
#include "config/filesystem/file_system.h"
#include "config/files/text_scramble.h"
#include "infoblock/block/block_values.h"
#include "infoblock/block/infoblock_config.h"

namespace {

constexpr char16_t kLineBreakMarker[] = u"*#&@";

BOOL IsKeyOrDisplayName(const CString& name) {
  return VOKIsSameName(name, u"UniqueKey") || VOKIsSameName(name, u"DisplayName") ? TRUE : FALSE;
}

// The record the cache keeps for the record at the index: the record itself,
// or for a "UniqueKey" or "DisplayName" that names another item, that item's
// record; null when nothing is kept for it. FALSE (16000115 on the errors)
// for a null record or a key or display name without a value holder.
BOOL CacheRecordAt(CVOKInfoBlock* block, INT index, CZZVOKInfoBlockDataItemInfo*& out, CVOKErrors& errors) {
  out = nullptr;
  CZZVOKInfoBlockDataItemInfo* record = block->GetDataItemInfoAt(index);
  if (record == nullptr) return errors.ErrorFail();
  if (IsKeyOrDisplayName(record->GetName().GetCString())) {
    const CVOKObject* value = record->GetValueObject();
    if (value == nullptr) return errors.ErrorFail();
    if (value->IsKindOf(RUNTIME_CLASS(CVOKStringDataItemName))) {
      const CString& named = static_cast<const CVOKStringDataItemName*>(value)->GetCString();
      out = named.IsEmpty() ? nullptr : block->FindDataItem(named);
      return TRUE;
    }
    out = record;
    return TRUE;
  }
  if (record->IsCached()) out = record;
  return TRUE;
}

// Whether the cache of the block keeps the item of the name: a cache file
// may set only what a cache write puts into it.
BOOL IsCacheItem(CVOKInfoBlock* block, const CString& name) {
  CVOKErrors ignored;
  for (INT i = 0; i < block->GetDataItemCount(); ++i) {
    CZZVOKInfoBlockDataItemInfo* record = nullptr;
    if (!CacheRecordAt(block, i, record, ignored) || record == nullptr) continue;
    if (record->GetName().GetCString() == name) return TRUE;
  }
  return FALSE;
}

// A value text on one line: each line break becomes the marker that the
// configuration files use for it (a CR before the LF goes with it).
std::u16string OneLine(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;
    if (text[i] == u'\n') {
      out.append(kLineBreakMarker);
      continue;
    }
    out.push_back(text[i]);
  }
  return out;
}

void PrepareCacheFile(CZIBVOKFileText& file, const CString& path) {
  file.SetFullPath(path);
  file.GetScrambleKey() = ScrambleKeyWide();
}

}  // namespace

// --- The cache text ------------------------------------------------------------------

BOOL VOKBuildCacheText(CVOKInfoBlock* block, CString& text, CVOKErrors& errors) {
  text = CString();
  if (block == nullptr) return errors.ErrorFail();
  std::u16string out;
  for (INT i = 0; i < block->GetDataItemCount(); ++i) {
    CZZVOKInfoBlockDataItemInfo* record = nullptr;
    if (!CacheRecordAt(block, i, record, errors)) return FALSE;
    if (record == nullptr) continue;
    if (record->IsCached() && record->GetCacheMode() != 0) {
      // The item is fed from the member its mark points at.
      record->SetRestoredFromCache(FALSE);
      CVOKObject* member = record->GetCacheHolder().GetPtr();
      CVOKObject* value = record->GetValueObject();
      if (member == nullptr || value == nullptr) return errors.ErrorFail();
      if (member != value && !value->SetFrom(member)) return errors.ErrorFail();
    }
    const CString& name = record->GetName().GetCString();
    CVOKPtrAutoDeleteObject holder;
    if (!VOKGetDataItemValueExpanded(*block, name, holder)) return errors.ErrorFailFrom(block);
    const CVOKObject* value = holder.GetPtr();
    if (value == nullptr) return errors.ErrorFail();
    CVOKString valueText;
    if (!value->SaveToText(valueText)) return errors.ErrorFail();
    if (VOKIsSecretItemName(name) && value->IsKindOf(RUNTIME_CLASS(CVOKString))) {
      // Scrambling is no protection: the cache holds the reference only.
      CVOKString reference;
      if (!VOKProtectSecretText(block, valueText, reference)) return errors.ErrorFailFrom(block);
      valueText = reference;
    }
    if (!out.empty()) out.append(u"\r\n");
    out.append(name.view());
    out.append(u"\r\n");
    out.append(OneLine(valueText.GetCString().view()));
  }
  text = CString(std::move(out));
  return TRUE;
}

BOOL VOKLoadCacheText(CVOKInfoBlock* block, const CString& text) {
  if (block == nullptr) return FALSE;
  std::u16string_view view = text.view();
  while (!view.empty() && view.back() == u'\0') view.remove_suffix(1);
  if (view.empty()) return FALSE;
  std::vector<std::u16string_view> lines;
  SplitLinesView(view, lines);
  // A CR before a line feed goes with it; the last line has none, so a CR
  // at its end is its value's own.
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    if (!lines[i].empty() && lines[i].back() == u'\r') lines[i].remove_suffix(1);
  }
  if (lines.empty() || lines.size() % 2 != 0) return FALSE;
  for (size_t i = 0; i < lines.size(); i += 2) {
    const CString name{std::u16string(lines[i])};
    if (name.IsEmpty() || !IsCacheItem(block, name)) return FALSE;
    CZZVOKInfoBlockDataItemInfo* record = block->FindDataItem(name);
    CVOKObject* value = record != nullptr ? record->GetValueObject() : nullptr;
    if (value == nullptr) return FALSE;
    if (VOKIsSecretItemName(name) && value->IsKindOf(RUNTIME_CLASS(CVOKString))) {
      CVOKString clear;
      if (!VOKRevealSecretText(block, CVOKString(MarkupMarkersRestore(lines[i + 1])), clear)) return FALSE;
      if (!value->SetFrom(&clear)) return FALSE;
    } else if (!value->LoadFromText(CVOKString(MarkupMarkersRestore(lines[i + 1])))) {
      return FALSE;
    }
    record->SetRestoredFromCache(TRUE);
  }
  return TRUE;
}

// --- The actions ---------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKInfoBlockCacheWrite, CZAVOKFileWrite)

CZAVOKInfoBlockCacheWrite::CZAVOKInfoBlockCacheWrite(DWORD classId) : CZAVOKFileWrite(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CVOKInfoBlock));
}

BOOL CZAVOKInfoBlockCacheWrite::Execute(CVOKObject* object) {
  auto* block = object != nullptr ? DYNAMIC_DOWNCAST(CVOKInfoBlock, object) : nullptr;
  if (block == nullptr) return ErrorFail();
  if (!block->GetCacheFlag()) return TRUE;
  // A cache written outside a save of the configuration file reuses the
  // references of that file and of the cache it replaces.
  std::unique_ptr<VOKSecretRewrite> secrets;
  if (VOKSecretRewrite::Current() == nullptr) {
    CVOKString configPath;
    std::vector<std::u16string> shared;
    if (block->GetConfigID() != 0 && VOKGetConfigFileFullPath(*block, configPath))
      shared = VOKFileSecretReferences(configPath.GetCString());
    secrets = std::make_unique<VOKSecretRewrite>(VOKCacheSecretReferences(block), std::move(shared));
  }
  CString text;
  if (!VOKBuildCacheText(block, text, *this)) return FALSE;
  CVOKString path;
  if (!block->GetCacheFilePath(path)) return ErrorFailFrom(block);
  if (path.GetCString().IsEmpty()) return ErrorFail();
  CZIBVOKFileText file;
  PrepareCacheFile(file, path.GetCString());
  file.GetText() = text;
  if (!CZAVOKFileWrite::Execute(&file)) return FALSE;
  if (secrets != nullptr) secrets->Commit();
  return TRUE;
}

std::vector<std::u16string> VOKCacheSecretReferences(CVOKInfoBlock* block) {
  if (block == nullptr || !block->GetCacheFlag()) return {};
  CVOKString path;
  if (!block->GetCacheFilePath(path) || path.GetCString().IsEmpty()) return {};
  if (platform::FileContentStamp(path.GetCString().GetString()) == 0) return {};
  CZIBVOKFileText file;
  PrepareCacheFile(file, path.GetCString());
  CZAVOKFileRead read;
  CVOKString text;
  if (!read.Execute(&file) || file.GetData().IsEmpty() || !file.ReadNamedValue(u"Text", &text)) return {};
  return VOKFindSecretReferences(text.GetCString().view());
}

std::vector<std::u16string> VOKFileSecretReferences(const CString& path) {
  if (path.IsEmpty() || platform::FileContentStamp(path.GetString()) == 0) return {};
  CVOKFileSystem files;
  CVOKBinary bytes;
  if (!files.FileReadBytesPath(path, bytes)) return {};
  CString text;
  if (!VOKDecodeTextBytes(bytes.GetData(), static_cast<size_t>(bytes.GetSize()), text)) return {};
  return VOKFindSecretReferences(text.view());
}

BOOL CZAVOKInfoBlockCacheRead::Execute(CVOKObject* object) {
  auto* block = object != nullptr ? DYNAMIC_DOWNCAST(CVOKInfoBlock, object) : nullptr;
  if (block == nullptr) return ErrorFail();
  CVOKString path;
  if (!block->GetCacheFilePath(path)) return ErrorFailFrom(block);
  if (path.GetCString().IsEmpty()) return ErrorFail();
  const CString& cachePath = path.GetCString();

  bool usable = false;
  // A cache older than the configuration file (or whose configuration file
  // is gone) never wins over it.
  const DWORD64 stamp = platform::FileContentStamp(cachePath.GetString());
  if (stamp != 0 && VOKIsCacheFileCurrent(*block, cachePath)) {
    CZIBVOKFileText file;
    PrepareCacheFile(file, cachePath);
    if (!CZAVOKFileRead::Execute(&file) && !GetFileMissing()) return FALSE;
    CVOKString text;
    if (!file.GetData().IsEmpty() && file.ReadNamedValue(u"Text", &text)) {
      usable = VOKLoadCacheText(block, text.GetCString()) != FALSE;
    }
  }
  if (usable) {
    block->SetCacheFileStamp(stamp);
    const mBOOL on(TRUE);
    block->SetDataItemValue(u"ConfigReadCache", &on);
    return TRUE;
  }

  // The cache cannot serve: the configuration file is read instead and the
  // cache written anew from it. A configuration file that is not there
  // gives no cache.
  if (block->GetConfigID() == 0 || !block->GetCacheFlag()) return ErrorFail();
  const mBOOL off(FALSE);
  block->SetDataItemValue(u"ConfigHasBeenRead", &off);
  block->SetDataItemValue(u"ConfigReadCache", &off);
  BOOL read = FALSE;
  if (!block->ConfigRead(CString(), FALSE, &read)) return ErrorFailFrom(block);
  const CVOKObject* hasBeenRead = block->GetDataItem(u"ConfigHasBeenRead");
  if (hasBeenRead == nullptr || !hasBeenRead->IsKindOf(RUNTIME_CLASS(mBOOL)) ||
      !static_cast<const mBOOL*>(hasBeenRead)->GetValue()) {
    return ErrorFailCode(16000163, VOK_CODETYPE_FRAMEWORK);
  }
  CZAVOKInfoBlockCacheWrite write;
  write.Execute(block);
  block->SetCacheFileStamp(platform::FileContentStamp(cachePath.GetString()));
  return TRUE;
}

BOOL CZAVOKInfoBlockCacheDelete::Execute(CVOKObject* object) {
  auto* block = object != nullptr ? DYNAMIC_DOWNCAST(CVOKInfoBlock, object) : nullptr;
  if (block == nullptr) return ErrorFail();
  if (!block->GetCacheFlag()) return TRUE;
  CVOKString path;
  if (!block->GetCacheFilePath(path)) return ErrorFailFrom(block);
  if (path.GetCString().IsEmpty()) return ErrorFail();
  CZIBVOKFile file;
  file.SetFullPath(path.GetCString());
  return CZAVOKFileDelete::Execute(&file);
}

// --- The configuration road's cache steps ----------------------------------------------

namespace {

template <typename Action>
BOOL RunCacheAction(CVOKInfoBlock* block, CVOKErrors& errors) {
  if (block == nullptr) return errors.ErrorFail();
  Action action;
  if (action.Execute(block)) return TRUE;
  return errors.ErrorFailFrom(&action);
}

}  // namespace

void VOKInstallConfigCacheServices() {
  VOKConfigServices& services = ConfigServices();
  services.cacheWrite = &RunCacheAction<CZAVOKInfoBlockCacheWrite>;
  services.cacheRead = &RunCacheAction<CZAVOKInfoBlockCacheRead>;
  services.cacheDelete = &RunCacheAction<CZAVOKInfoBlockCacheDelete>;
}
