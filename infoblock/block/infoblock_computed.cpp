// The values an info block computes under a name: its texts, counts, the
// names of its configuration file and the few others the lookup language
// asks of any block.
#include <string>

#include "core/numbers.h"
#include "core/seams.h"
#include "core/strings/string.h"
#include "infoblock/block/infoblock.h"
#include "infoblock/block/infoblock_config.h"
#include "infoblock/block/infoblock_config_internal.h"
#include "infoblock/block/members.h"
#include "infoblock/block/names.h"
#include "infoblock/block/text_kinds.h"
#include "platform/win32/ascii.h"
#include "platform/win32/random.h"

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
