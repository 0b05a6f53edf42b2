// Storage locations: where the files the system writes for a user go (a network
// folder, a web folder or the user's home directory, optionally with a
// sub-folder named after the user), turned into a folder path and a link text;
// and the parts of a path text. A user's name or account becomes a sub-folder
// only after every character a file name may not hold is replaced and the name
// is trimmed; an empty name fails instead of writing into the parent.
#include "system/shares/storage_locations.h"

#include <string>

#include "core/binary/guid.h"
#include "core/seams.h"
#include "infoblock/errors/error_list.h"
#include "infoblock/rules/input.h"
#include "platform/win32/errors.h"
#include "config/filesystem/file_existence.h"
#include "config/filesystem/file_system.h"
#include "config/files/file_tree_actions.h"
#include "system/shares/share_blocks.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/storage/config_road.h"
#include "infoblock/rules/block_rules.h"

namespace {

// The named value of the block as text; FALSE with the block's errors
// taken over by `into`.
BOOL ReadText(CVOKInfoBlock& into, CVOKInfoBlock* block, const char16_t* name, CString& out) {
  // Reads into a local string first, so `out` keeps its old value when the read fails. An empty
  // value still counts as success; the callers check for it where it matters.
  CVOKString value;
  if (!block->ReadNamedValue(CString(name), &value)) return into.ErrorFailFrom(block);
  out = value.GetCString();
  return TRUE;
}

// Like ReadText, but for values the block computes on request. A computed value that holds no
// object gives an empty text and TRUE, so the caller has to tell "nothing there" from an error by
// testing the text.
BOOL ComputedText(CVOKInfoBlock& into, CVOKInfoBlock& block, const char16_t* name, CString& out) {
  CVOKPtrAutoDeleteObject holder;
  if (!block.GetComputedValue(CString(name), holder)) return into.ErrorFailFrom(&block);
  CVOKString text;
  if (holder.GetPtr() != nullptr) holder.GetPtr()->GetDisplayText(text);
  out = text.GetCString();
  return TRUE;
}

}  // namespace

// --- Directory objects ---------------------------------------------------------------------

BOOL IsDirectoryObject(const CVOKObject* object) {
  // The class is looked up by name at run time, so there is no compile-time tie to it. While no
  // class of that name is registered, every object is answered with FALSE, as is a null object.
  const CRuntimeClass* directoryClass = object != nullptr ? ClassRegistryFindClass(u"ADObject") : nullptr;
  return object != nullptr && directoryClass != nullptr && object->IsKindOf(directoryClass) ? TRUE : FALSE;
}

// --- The external folder -------------------------------------------------------------------

BOOL ExternalFolderPathGet(CVOKInfoBlock& asking, CVOKObject* object, CString& path) {
  // Builds root + folder name + backslash. With an object the folder is named after its class ID
  // and GUID; without one it is the shared folder whose name comes from the text resource. The
  // path is complete only when the result is TRUE: a failure after the root was read leaves just
  // the root in it.
  constexpr DWORD kTextMainObjectsFolder = 15001744;
  path = CString();
  IVOKApplication* app = GetApplication();
  if (app == nullptr || !app->GetFolderPath(CString(u"FolderPathExternal"), path)) {
    path = CString();
    return asking.ErrorFail();
  }
  if (path.IsEmpty()) return asking.ErrorFail();
  CString folder;
  if (object != nullptr) {
    auto* block = DYNAMIC_DOWNCAST(CVOKInfoBlock, object);
    // Only directory objects have the GUID read below, and a class ID of 0 is refused because the
    // ID becomes part of the folder name.
    if (block == nullptr || block->GetClassID() == 0 || !IsDirectoryObject(block)) return asking.ErrorFail();
    CVOKGUID guid;
    if (!block->ReadNamedValue(CString(u"LDAP=objectGUID"), &guid)) return asking.ErrorFailFrom(block);
    CVOKString text;
    if (!guid.GetText(text)) return asking.ErrorFailNullObject();
    if (text.IsEmpty()) return asking.ErrorFail();
    // Class ID in decimal and GUID text are joined without a separator: class ID 42 gives a name
    // that starts with 42 and goes straight on with the GUID. The name thus stays the same when
    // the object is renamed.
    folder = CString::FromUtf8(std::to_string(block->GetClassID())) + text.GetCString();
  } else {
    CVOKString text;
    if (!text.LoadResourceText(kTextMainObjectsFolder, &asking, FALSE)) return asking.ErrorFailEmpty();
    if (text.IsEmpty()) return asking.ErrorFail();
    folder = text.GetCString();
  }
  PathAddTrailingBackslash(path);
  path += folder;
  PathAddTrailingBackslash(path);
  return TRUE;
}

// --- Path texts -----------------------------------------------------------------------------

CString PathSeparatorGet(const CString& text) {
  // The separator that stands last in the text decides, since that is where the file name begins.
  // A missing one counts as -1 and loses the comparison: in "C:\a/b" the backslash is at 2 and the
  // slash at 4, so "/" is returned. Without either the result is empty.
  const int backslash = text.ReverseFind(u'\\');
  const int slash = text.ReverseFind(u'/');
  if (backslash < 0 && slash < 0) return CString();
  return slash > backslash ? CString(u"/") : CString(u"\\");
}

// A text without separator is a bare file name and comes back whole. "C:\a\b.txt" gives "b.txt"; a
// text that ends in its separator gives an empty name.
CString PathFileNameGet(const CString& text) {
  const CString separator = PathSeparatorGet(text);
  if (separator.IsEmpty()) return text;
  return text.Mid(text.ReverseFind(separator[0]) + 1);
}

CString PathFolderGet(const CString& text) {
  const CString separator = PathSeparatorGet(text);
  if (text.IsEmpty() || separator.IsEmpty()) return CString();
  // Left drops the separator itself, so it has to be put back: for "C:\a\b.txt" the last backslash
  // is at 4, Left gives "C:\a" and the result is "C:\a\".
  CString folder = text.Left(text.ReverseFind(separator[0]));
  PathAddTrailingBackslash(folder);
  return folder;
}

// --- The storage-location block ------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBVOKFileOptionsLocation, CVOKInfoBlock)

CZIBVOKFileOptionsLocation::CZIBVOKFileOptionsLocation(DWORD classId) : CVOKInfoBlock(classId) {
  AddDataItem(&m_locationType, CVOKString(u"LocationType"), kItemSaved);
  AddDataItem(&m_subfolderType, CVOKString(u"SubfolderType"), kItemSaved);
  AddDataItem(&m_subfolder, CVOKString(u"Subfolder"), kItemSaved);
  AddDataItem(&m_singleShareAssociated, CVOKString(u"SingleShareAssociated"), kItemSaved);
  AddSubBlock(&m_networkFolder, 1, CString(u"NetworkFolder"));
  AddSubBlock(&m_webFolder, 1, CString(u"WebFolder"));
}

CZIBVOKFileOptionsLocation::~CZIBVOKFileOptionsLocation() {
  // The sub-blocks are members of this object, registered by address. They are taken out here
  // because members are destroyed before the base class destructor runs, which would otherwise
  // still have them in its list.
  RemoveSubBlock(&m_webFolder);
  RemoveSubBlock(&m_networkFolder);
}

BOOL CZIBVOKFileOptionsLocation::GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) {
  static const CString kSummary(u"SummarySingleShareDisplayName");
  // The name matches in any letter case. The caller gets a new string made from the display name,
  // so changing it doesn't touch the block; every other name goes to the base class.
  if (name.Compare(kSummary) == 0 || name.CompareNoCase(kSummary) == 0) {
    holder.Clear();
    holder.HoldObject(new CVOKString(m_singleShareAssociated.m_displayName), TRUE);
    return TRUE;
  }
  return CVOKInfoBlock::GetComputedValue(name, holder);
}

// --- Location initialisation ------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKFileFolderOptionsLocationInitialize, CVOKAction)

CZAVOKFileFolderOptionsLocationInitialize::CZAVOKFileFolderOptionsLocationInitialize(DWORD classId)
    : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CVOKInfoBlock),
                                                  RUNTIME_CLASS(CZIBVOKFileObject));
}

BOOL CZAVOKFileFolderOptionsLocationInitialize::Execute(CVOKObject* object) {
  auto* pair = DYNAMIC_DOWNCAST(CZIBVOKSourceAndDestination, object);
  CVOKObject* source = pair != nullptr ? pair->GetSource() : nullptr;
  auto* destination = pair != nullptr ? DYNAMIC_DOWNCAST(CZIBVOKFileObject, pair->GetDestination()) : nullptr;
  // The location must have been set on the action before it runs; the input pair carries only the
  // source and the destination.
  if (source == nullptr || destination == nullptr || m_location == nullptr) return ErrorFail();
  // The order matters: resolving clears the destination and sets the base path and link, the
  // sub-folder is then appended to both, and only the finished path is created on disk. The
  // helpers record their own errors, so they are just passed on here.
  if (!LocationPathResolve(source, m_location, destination)) return ErrorPropagate();
  if (!LocationSubfolderAppend(source, m_location, destination)) return ErrorPropagate();
  CVOKString link;
  // Path and link are both required before anything is created on disk.
  if (destination->GetFullPath().IsEmpty() || !destination->ReadNamedValue(CString(u"Hyperlink"), &link) ||
      link.IsEmpty()) {
    return ErrorFail();
  }
  if (!LocationFolderCreate(source, destination)) return ErrorPropagate();
  return TRUE;
}

BOOL CZAVOKFileFolderOptionsLocationInitialize::LocationPathResolve(CVOKObject* source,
                                                                    CZIBVOKFileOptionsLocation* location,
                                                                    CZIBVOKFileObject* destination) {
  if (location == nullptr || destination == nullptr) return ErrorFail();
  // Values of an earlier run are dropped first, so after a failure the destination holds no stale
  // path.
  destination->Clear();
  CString path;
  CString link;
  switch (location->GetLocationType().GetValue()) {
    case CZIBVOKFileOptionsLocation::kNetworkFolder:
      // Only the path is set here; the link stays empty and is derived from the path after the
      // switch.
      if (!ReadText(*this, &location->GetNetworkFolder(), u"FullPath", path)) return FALSE;
      break;
    case CZIBVOKFileOptionsLocation::kWebFolder:
      // A web folder has two addresses: the network path files are written to and the HTTP path
      // users open. If the HTTP path is empty, the link falls back to the file form below.
      if (!ComputedText(*this, location->GetWebFolder(), u"NetworkPath", path)) return FALSE;
      if (!ComputedText(*this, location->GetWebFolder(), u"HTTPPath", link)) return FALSE;
      break;
    case CZIBVOKFileOptionsLocation::kHomeDirectory: {
      auto* user = DYNAMIC_DOWNCAST(CVOKInfoBlock, source);
      if (user == nullptr || !IsDirectoryObject(user)) return ErrorFail();
      if (!ReadText(*this, user, u"LDAP=homeDirectory", path)) return FALSE;
      if (path.IsEmpty()) return ErrorFailContext(kErrorHomeDirectoryEmpty);
      // Only a path of the form \\server\share is accepted: "\\srv\home\ann" passes, "H:\ann"
      // fails. A drive letter depends on the mappings of the session that uses it, so it needn't
      // mean the same folder here.
      if (path.Left(2) != CString(u"\\\\")) return ErrorFailContext(kErrorHomeDirectoryNotUNC);
      break;
    }
    default: return ErrorFail();
  }
  if (path.IsEmpty()) return ErrorFail();
  PathAddTrailingBackslash(path);
  if (link.IsEmpty()) link = CString(u"file://") + path;
  PathAddTrailingBackslash(link);
  destination->SetFullPath(path);
  const CVOKString hyperlink(link);
  destination->SetDataItemValue(CString(u"Hyperlink"), &hyperlink);
  return TRUE;
}

BOOL CZAVOKFileFolderOptionsLocationInitialize::LocationSubfolderAppend(CVOKObject* source,
                                                                        CZIBVOKFileOptionsLocation* location,
                                                                        CZIBVOKFileObject* destination) {
  if (location == nullptr || destination == nullptr) return ErrorFail();
  // With the sub-folder switched off, or of type none, the destination stays as resolved and files
  // go straight into the base folder.
  if (!location->GetSubfolder().GetValue()) return TRUE;
  auto* block = DYNAMIC_DOWNCAST(CVOKInfoBlock, source);
  CString name;
  switch (location->GetSubfolderType().GetValue()) {
    case CZIBVOKFileOptionsLocation::kSubfolderNone: return TRUE;
    case CZIBVOKFileOptionsLocation::kSubfolderDisplayName:
      if (block == nullptr) return ErrorFail();
      if (!ReadText(*this, block, u"DisplayName", name)) return FALSE;
      break;
    case CZIBVOKFileOptionsLocation::kSubfolderAccountName:
      if (block == nullptr || !IsDirectoryObject(block)) return ErrorFail();
      if (!ReadText(*this, block, u"LDAP=sAMAccountName", name)) return FALSE;
      break;
    default: return ErrorFail();
  }
  FilenameInvalidCharsReplace(name, CString(u" "));
  name.Trim();
  if (name.IsEmpty()) return ErrorFailNullObject();
  PathAddTrailingBackslash(name);

  // Relies on the trailing backslash LocationPathResolve left: "\\srv\home\" and "ann\" give
  // "\\srv\home\ann\".
  destination->SetFullPath(destination->GetFullPath().GetCString() + name);
  CVOKString link;
  destination->ReadNamedValue(CString(u"Hyperlink"), &link);
  const CVOKString hyperlink(link.GetCString() + name);
  destination->SetDataItemValue(CString(u"Hyperlink"), &hyperlink);
  return TRUE;
}

BOOL CZAVOKFileFolderOptionsLocationInitialize::LocationFolderCreate(CVOKObject* source,
                                                                     CZIBVOKFileObject* destination) {
  auto* sourceBlock = DYNAMIC_DOWNCAST(CVOKInfoBlock, source);
  if (sourceBlock == nullptr || destination == nullptr) return ErrorFail();
  CZIBVOKFileFolder folder;
  folder.SetFullPath(destination->GetFullPath().GetCString());
  CZCVOKFileFolderExists exists;
  BOOL found = FALSE;
  if (!exists.Evaluate(&folder, found)) return ErrorFailFrom(&exists);
  // An existing folder that can be reached is left alone, permissions included. One that denies
  // access goes on: it isn't created again, but the trustee is added to it at the end.
  if (found && !exists.GetResultAccessDenied()) return TRUE;

  // The permission settings of the server that holds the source.
  CVOKInfoBlock* server = sourceBlock->FindAncestorOfClass(ClassRegistryGetClass(kServerClassID));
  const CRuntimeClass* settingsClass = ClassRegistryGetClass(kPermissionsProcessingClassID);
  CVOKInfoBlock* settings = nullptr;
  // Doesn't stop at a match, so with several settings blocks under the server the last one counts.
  // Without a server the loop is skipped and the check below fails.
  for (INT i = 0; server != nullptr && settingsClass != nullptr && i < server->GetSubBlockCount(); ++i) {
    CVOKInfoBlock* child = server->GetSubBlockAt(i);
    if (child != nullptr && child->IsKindOf(settingsClass)) settings = child;
  }
  if (settings == nullptr) return ErrorFail();
  // Has to come before the type and the sub-blocks are used, since both are taken from these
  // settings.
  if (!VOKConfigReadIfNeeded(*settings, CString(), FALSE)) return ErrorFailFrom(settings);

  // The trustee: the user the service runs as (1), or the settings' group (0).
  CVOKInfoBlock* trustee = nullptr;
  const auto* type = DYNAMIC_DOWNCAST(mDWORD, settings->GetDataItem(u"Type"));
  // Settings without a "Type" item are treated as type 1. A value other than 0 or 1 leaves the
  // trustee null.
  const DWORD trusteeType = type != nullptr ? type->GetValue() : 1;
  if (trusteeType == 1) {
    trustee = DYNAMIC_DOWNCAST(
        CVOKInfoBlock, VOKFindByLookup(this, CVOKLookup(CString(u"Application.AppWideObjects.ADUserCurrent")), FALSE));
    if (trustee == nullptr) return ErrorFail();
  } else if (trusteeType == 0) {
    const CRuntimeClass* groupClass = ClassRegistryGetClass(kGroupClassID);
    // Stops at the first group found, unlike the search for the settings above.
    for (INT i = 0; groupClass != nullptr && i < settings->GetSubBlockCount() && trustee == nullptr; ++i) {
      CVOKInfoBlock* child = settings->GetSubBlockAt(i);
      if (child != nullptr && child->IsKindOf(groupClass)) trustee = child;
    }
  }

  if (!found) {
    if (!VOKRunTempAction(*this, CVOKPtrRuntimeClass(RUNTIME_CLASS(CZAVOKFileFolderCreate)), &folder, nullptr,
                          nullptr)) {
      return ErrorPropagate();
    }
    const CRuntimeClass* userClass = ClassRegistryGetClass(kUserClassID);
    const bool user = userClass != nullptr && sourceBlock->IsKindOf(userClass);
    // The user alone on a new folder of its own, then the trustee added;
    // any other source's folder belongs to the trustee alone.
    CVOKInfoBlock* owner = user ? sourceBlock : trustee;
    if (owner == nullptr) return ErrorFail();
    if (!VOKRunTempAction(*this, CVOKPtrRuntimeClass(RUNTIME_CLASS(CZAVOKFileObjectAccessSet)), owner, &folder,
                          nullptr)) {
      return ErrorPropagate();
    }
    // For a source that isn't a user, the trustee was itself the owner set above, so there is
    // nobody left to add.
    if (!user) return TRUE;
  }
  // Reached in two cases: a new folder that so far admits only its user, and an existing folder
  // that denied access. Both need the trustee added to the entries already there.
  if (trustee == nullptr) return ErrorFail();
  if (!VOKRunTempAction(*this, CVOKPtrRuntimeClass(RUNTIME_CLASS(CZAVOKFileObjectAccessAdd)), trustee, &folder,
                        nullptr)) {
    return ErrorPropagate();
  }
  return TRUE;
}

IMPLEMENT_DYNCREATE(CZAVOKFileReadVersion, CVOKAction)

CZAVOKFileReadVersion::CZAVOKFileReadVersion(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKFile));
}

// Fills the file block's "FileVersion" item from the file on disk and uses the item as a cache.
// The block must have that item, or the action fails.
BOOL CZAVOKFileReadVersion::Execute(CVOKObject* object) {
  auto* file = DYNAMIC_DOWNCAST(CZIBVOKFile, object);
  auto* stored = file != nullptr ? DYNAMIC_DOWNCAST(mVERSION, file->GetDataItem(CString(u"FileVersion"))) : nullptr;
  if (stored == nullptr) return ErrorFail();
  // A version already present is kept without looking at the disk, so to read a changed file again
  // the item must be emptied first.
  if (!stored->IsEmpty()) return TRUE;
  CVOKString path;
  if (!file->ReadNamedValue(CString(u"FullPath"), &path)) return ErrorFailFrom(file);
  CVOKFileSystem files;
  // Read into a local first: on failure the stored item stays empty, and the next run tries the
  // file again.
  mVERSION version;
  if (!files.FileGetVersionPath(path.GetCString(), version)) return ErrorFailFrom(&files);
  stored->CopyParts(version);
  return TRUE;
}
