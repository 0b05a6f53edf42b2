// The reading of configuration file names in a folder scan: which names belong
// to a class, the ConfigID each names and the texts of the items that extend
// it. A file name is the class's prefix (its class ID, eight characters), the
// ConfigID as eight decimal digits, the texts of the extending items (fixed
// width, the last one taking the rest) and the extension, with prefix and
// extension compared ignoring ASCII case; a name of any other shape, or with
// ConfigID 0, is not the class's and is skipped, never read as another block.
// An empty file is the place a new block's ConfigID keeps (created exclusively)
// until the block saves over it, and reads as a file not written yet.
#include <string>

#include "infoblock/block/infoblock.h"
#include "infoblock/block/names.h"
#include "infoblock/storage/config_scan_internal.h"
#include "infoblock/config_services.h"
#include "platform/win32/ascii.h"
#include "platform/win32/files.h"
#include "platform/win32/handles.h"

namespace {

// The ConfigID of a name: its characters 9 to 16; the eight characters that
// follow the class ID.
constexpr size_t kConfigIdStart = 8;
constexpr size_t kConfigIdDigits = 8;
constexpr size_t kNameHead = kConfigIdStart + kConfigIdDigits;

}  // namespace

CVOKConfigFileNames::Listing CVOKConfigFileNames::ListFolder(CVOKInfoBlock& scanner, CVOKInfoBlock& prototype,
                                                             const CString& folder, CVOKArrayString& names) {
  const VOKConfigServices& services = ConfigServices();
  if (services.pathExists == nullptr || services.listFolderFiles == nullptr) {
    scanner.ErrorFail();
    return kListFailed;
  }
  BOOL exists = FALSE;
  if (!services.pathExists(&scanner, folder, TRUE, exists)) return kListFailed;
  if (!exists) return kNoFolder;
  CVOKString prefix;
  if (!scanner.ConfigReadItem(prefix, &prototype) || prefix.GetCString().IsEmpty() ||
      !Prepare(prototype, prefix.GetCString())) {
    scanner.ErrorFail();
    return kListFailed;
  }
  if (!services.listFolderFiles(&scanner, folder, names)) return kListFailed;
  return kListed;
}

BOOL CVOKConfigFileNames::Prepare(CVOKInfoBlock& prototype, const CString& prefix) {
  m_prototype = &prototype;
  m_prefix = prefix;
  m_extension = CString(u".") + prototype.GetConfigFileExtension().GetCString();
  m_addItems.Clear();
  m_keyed = FALSE;
  if (prefix.IsEmpty()) return FALSE;
  if (const CVOKObject* list = prototype.GetDataItem(u"ConfigFilenameAddDataItems")) {
    if (!list->IsKindOf(RUNTIME_CLASS(CVOKArrayString))) return FALSE;
    m_addItems.SetFrom(list);
    if (m_addItems.GetCount() == 0) return FALSE;
    for (INT i = 0; i < m_addItems.GetCount(); ++i) {
      if (VOKIsSameName(m_addItems.GetAtPtr(i)->GetCString(), u"UniqueKey")) m_keyed = TRUE;
    }
    if (m_keyed && prototype.GetDataItem(u"UniqueKey") == nullptr) return FALSE;
  }
  return TRUE;
}

CVOKConfigFileNames::Outcome CVOKConfigFileNames::Read(std::u16string_view name, DWORD& configId,
                                                       std::vector<CString>& texts) const {
  configId = 0;
  texts.clear();
  const std::u16string_view prefix = m_prefix.view();
  const std::u16string_view extension = m_extension.view();
  const size_t head = prefix.size() > kNameHead ? prefix.size() : kNameHead;
  if (name.size() < head + extension.size()) return kSkipped;
  if (!platform::EqualsNoCaseAscii(name.substr(0, prefix.size()), prefix)) return kSkipped;
  if (!platform::EqualsNoCaseAscii(name.substr(name.size() - extension.size()), extension)) return kSkipped;
  for (const char16_t ch : name.substr(kConfigIdStart, kConfigIdDigits)) {
    if (ch < u'0' || ch > u'9') return kSkipped;
    configId = configId * 10 + static_cast<DWORD>(ch - u'0');
  }
  if (configId == 0) return kSkipped;

  std::u16string_view rest = name.substr(kNameHead, name.size() - kNameHead - extension.size());
  for (INT i = 0; i < m_addItems.GetCount(); ++i) {
    if (i + 1 == m_addItems.GetCount()) {
      texts.emplace_back(std::u16string(rest));
      break;
    }
    const CVOKObject* item = m_prototype->GetDataItem(m_addItems.GetAtPtr(i)->GetCString());
    if (item == nullptr || item->GetFixedTextLength() <= 0) return kFailed;
    const size_t width = static_cast<size_t>(item->GetFixedTextLength());
    // A name too short for a fixed-width item is no name of this class.
    if (rest.size() < width) return kSkipped;
    texts.emplace_back(std::u16string(rest.substr(0, width)));
    rest.remove_prefix(width);
  }
  return kTaken;
}

CString CVOKConfigFileNames::KeyText(const std::vector<CString>& texts) const {
  for (INT i = 0; i < m_addItems.GetCount() && static_cast<size_t>(i) < texts.size(); ++i) {
    if (VOKIsSameName(m_addItems.GetAtPtr(i)->GetCString(), u"UniqueKey")) return texts[static_cast<size_t>(i)];
  }
  return CString();
}

BOOL CVOKConfigFileNames::WalkNewFiles(const CVOKArrayString& names, const CString& folder, const KnownKey& knownKey,
                                       const KnownConfigID& knownConfigId, const TakeFile& take) const {
  const CString folderPath = VOKWithTrailingBackslash(folder);
  for (INT f = 0; f < names.GetCount(); ++f) {
    const std::u16string_view name = names.GetAtPtr(f)->GetCString().view();
    DWORD configId = 0;
    std::vector<CString> texts;
    const Outcome outcome = Read(name, configId, texts);
    if (outcome == kFailed) return FALSE;
    if (outcome == kSkipped) continue;
    if (m_keyed) {
      const CString keyText = KeyText(texts);
      if (keyText.IsEmpty()) continue;
      CVOKObject* key = m_prototype->GetDataItem(u"UniqueKey");
      if (key == nullptr || !key->LoadFromText(CVOKString(keyText)) || key->IsEmpty()) return FALSE;
      if (knownKey(*key)) continue;
    } else if (knownConfigId(configId)) {
      continue;
    }
    if (VOKIsEmptyConfigPlaceholder(folderPath + CString(std::u16string(name)))) continue;
    if (!take(name, configId, texts)) return FALSE;
  }
  return TRUE;
}

BOOL VOKIsEmptyConfigPlaceholder(const CString& path) {
  HANDLE file = CreateFileW(path.GetString(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FALSE;
  LARGE_INTEGER size{};
  const BOOL known = GetFileSizeEx(file, &size);
  CloseHandle(file);
  return known && size.QuadPart == 0 ? TRUE : FALSE;
}
