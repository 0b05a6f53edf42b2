// The configuration identity of an info block: its ConfigID, the name,
// extension and folder of its configuration file (its own folder or, for a
// block with an external configuration file, a folder below the external
// root), and the small steps the configuration road shares with it.
#include "infoblock/block/infoblock_config.h"

#include <string>

#include "core/numbers.h"
#include "core/seams.h"
#include "infoblock/block/infoblock.h"
#include "infoblock/block/infoblock_config_internal.h"
#include "infoblock/config_services.h"
#include "platform/win32/files.h"
#include "platform/win32/random.h"

namespace {

// Draws of a ConfigID before giving up.
constexpr int kConfigIdDraws = 100;
// The largest number of eight digits, matching the width of 8 that VOKConfigIDAssign gives
// FormatUnsignedDecimal when it builds a file name.
constexpr DWORD kHighestConfigId = 99999999;

}  // namespace

void VOKSetConfigFlag(CVOKInfoBlock& block, const char16_t* name, BOOL on) {
  const mBOOL value(on ? TRUE : FALSE);
  block.SetDataItemValue(name, &value);
}

// The text is emptied first, so a missing item or one that is not a CVOKString leaves it empty
// with FALSE. A stored empty string still gives TRUE, so callers must test the text separately.
BOOL VOKConfigStringItem(const CVOKInfoBlock& block, const char16_t* name, CString& out) {
  out = CString();
  const CVOKObject* value = block.GetDataItem(name);
  if (value == nullptr || !value->IsKindOf(RUNTIME_CLASS(CVOKString))) return FALSE;
  out = static_cast<const CVOKString*>(value)->GetCString();
  return TRUE;
}

BOOL VOKHaveConfigFileServices(CVOKInfoBlock& block) {
  const VOKConfigServices& services = ConfigServices();
  if (services.pathExists == nullptr || services.loadBlockFile == nullptr || services.saveBlockFile == nullptr) {
    return block.ErrorFail();
  }
  return TRUE;
}

// TRUE for a container whose sub-block class has mode 2, and for a child of such a container if
// the child is of that class. A child of another class gives FALSE, and VOKConfigIDAssign then
// draws a number for it without making a file.
BOOL VOKKeepsConfigFilePerBlock(const CVOKInfoBlock& block) {
  if (block.GetSubBlockClass() != nullptr && block.GetSubBlockClassMode() == 2) return TRUE;
  const CVOKInfoBlock* parent = block.GetParent();
  return parent != nullptr && parent->GetSubBlockClass() != nullptr && parent->GetSubBlockClassMode() == 2 &&
                 block.IsKindOf(parent->GetSubBlockClass())
             ? TRUE
             : FALSE;
}

// The class is found by name at run time. If no "Server" class is registered the answer is
// nullptr, just as when no ancestor matches, and VOKConfigExternalRoot turns to the application.
CVOKInfoBlock* VOKConfigServerAbove(const CVOKInfoBlock& block) {
  const CRuntimeClass* serverClass = ClassRegistryFindClass(u"Server");
  return serverClass != nullptr ? block.FindAncestorOfClass(serverClass) : nullptr;
}

BOOL VOKConfigExternalRoot(CVOKInfoBlock& block, CString& folder) {
  folder = CString();
  if (CVOKInfoBlock* server = VOKConfigServerAbove(block)) {
    CVOKString value;
    // A server that cannot give the value ends the call with its error; the application is asked
    // only when there is no server above.
    if (!server->ReadNamedValue(u"FolderPathExternal", &value)) return block.ErrorFailFrom(server);
    folder = value.GetCString();
  } else if (IVOKApplication* app = GetApplication()) {
    app->GetFolderPath(u"FolderPathExternal", folder);
  }
  if (folder.IsEmpty()) return block.ErrorFail();
  folder = VOKFolderWithBackslash(folder);
  return TRUE;
}

BOOL CVOKInfoBlock::GetConfigFileExtension(CVOKString& out) const {
  out = CString(u"dat");
  return TRUE;
}

CVOKString CVOKInfoBlock::GetConfigFileExtension() const {
  CVOKString extension;
  GetConfigFileExtension(extension);
  return extension;
}

// Presence alone decides. An item that is not a string still selects the external road, where
// GetExternalConfigPath fails instead of falling back to the block's own folder.
BOOL VOKHasExternalConfigFile(const CVOKInfoBlock& block) {
  return block.HasDataItem(u"ExternalConfigFileRelativePath");
}

BOOL CVOKInfoBlock::GetConfigFolderPath(CVOKString& out) {
  out.Clear();
  return GetKindText(16, out) ? TRUE : ErrorPropagate();
}

// The external folder ("FolderPathExternal" of the server above, else of
// the application) followed by "ExternalConfigFileRelativePath", which
// must stay inside it.
BOOL CVOKInfoBlock::GetExternalConfigPath(CVOKString& out) {
  out.Clear();
  CString relative;
  if (!VOKConfigStringItem(*this, u"ExternalConfigFileRelativePath", relative)) return ErrorFail();
  CString folder;
  if (!VOKConfigExternalRoot(*this, folder)) return FALSE;
  // The relative path is stored data: it must stay inside the folder.
  std::u16string_view rest = relative.view();
  // One trailing backslash is dropped, so "a\" and "a" lead to the same folder, and a lone "\"
  // becomes empty and gives the external root itself.
  if (!rest.empty() && rest.back() == u'\\') rest.remove_suffix(1);
  if (rest.empty()) {
    out = folder;
    return TRUE;
  }
  CString joined;
  if (!VOKAppendRelativePath(folder, CString(std::u16string(rest)), joined)) return ErrorFail();
  out = VOKFolderWithBackslash(joined);
  return TRUE;
}

BOOL VOKGetEffectiveConfigFolder(CVOKInfoBlock& block, CVOKString& out) {
  return VOKHasExternalConfigFile(block) ? block.GetExternalConfigPath(out) : block.GetConfigFolderPath(out);
}

// Folder "C:\cfg", name "main" and extension "dat" give "C:\cfg\main.dat". An empty part fails
// while the output is still cleared, so no partial path is handed out.
BOOL VOKGetConfigFileFullPath(CVOKInfoBlock& block, CVOKString& out) {
  out.Clear();
  CVOKString folder;
  if (!VOKGetEffectiveConfigFolder(block, folder)) return block.ErrorPropagate();
  if (folder.GetCString().IsEmpty()) return block.ErrorFail();
  CVOKString name;
  if (!block.GetConfigFileNameWithDataItems(name)) return block.ErrorPropagate();
  const CVOKString extension = block.GetConfigFileExtension();
  if (name.GetCString().IsEmpty() || extension.GetCString().IsEmpty()) return block.ErrorFail();
  out = VOKFolderWithBackslash(folder.GetCString()) + name.GetCString() + CString(u".") + extension.GetCString();
  return TRUE;
}

BOOL VOKConfigIDAssign(CVOKInfoBlock& block) {
  // A ConfigID that is already set is never redrawn; the call then succeeds only if the block has
  // "ConfigFilenameAddDataItems".
  if (block.GetConfigID() != 0) return block.HasDataItem(u"ConfigFilenameAddDataItems") ? TRUE : block.ErrorFail();
  if (!VOKKeepsConfigFilePerBlock(block)) {
    CVOKInfoBlock* parent = block.GetParent();
    if (parent == nullptr) return block.ErrorFail();
    for (int draw = 0; draw < kConfigIdDraws; ++draw) {
      const DWORD number = platform::StrongRandom(kHighestConfigId);
      if (number == 0) return block.ErrorFail();
      // Without a file of its own, the block relies on this search from its parent to keep the
      // number unique.
      if (parent->FindBlockByConfigID(number, TRUE) == nullptr) {
        block.SetConfigID(number);
        return TRUE;
      }
    }
    return block.ErrorFail();
  }
  if (!VOKHaveConfigFileServices(block)) return FALSE;
  const VOKConfigServices& services = ConfigServices();
  CVOKString folder;
  if (!VOKGetEffectiveConfigFolder(block, folder)) return block.ErrorPropagate();
  if (folder.GetCString().IsEmpty()) return block.ErrorFail();
  BOOL exists = FALSE;
  if (!services.pathExists(&block, folder.GetCString(), TRUE, exists)) return FALSE;
  if (!exists && !services.createFolder(&block, folder.GetCString())) return FALSE;
  // The class ID precedes the number in every file name, so a block whose class ID is 0 is refused
  // before any draw.
  if (block.GetClassID() == 0) return block.ErrorFail();
  const CString prefix =
      VOKFolderWithBackslash(folder.GetCString()) + FormatUnsignedDecimal(block.GetClassID(), 8).GetCString();
  const CString extension = CString(u".") + block.GetConfigFileExtension().GetCString();
  for (int draw = 0; draw < kConfigIdDraws; ++draw) {
    const DWORD number = platform::StrongRandom(kHighestConfigId);
    // Zero means "no ConfigID" in the test at the top, so it cannot be assigned; the draw still
    // counts toward the 100.
    if (number == 0) continue;
    const CString path = prefix + FormatUnsignedDecimal(number, 8).GetCString() + extension;
    BOOL taken = FALSE;
    // The file is made exclusively: of two writers drawing one number, one
    // gets it. The empty file is this block's until it saves over it.
    if (services.createFileExclusive(&block, path, taken)) {
      // The ID is set only once the file exists, so a failed creation leaves it 0 and the call can
      // be repeated.
      block.SetConfigID(number);
      block.SetConfigFileStamp(platform::FileContentStamp(path.GetString()));
      block.SetConfigFileMissingAtRead(FALSE);
      VOKSetConfigFlag(block, u"ConfigHasBeenRead", TRUE);
      return TRUE;
    }
    // Only a name already in use leads to another draw; any other failure to create the file ends
    // the call at once.
    if (!taken) return FALSE;
  }
  return block.ErrorFail();
}
