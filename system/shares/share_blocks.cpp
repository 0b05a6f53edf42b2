// Network shares as info blocks, the actions that create and check them, and
// the actions that read and change the access lists of files, folders and
// shares. A share's folder is named after the share without one trailing "$";
// on Linux the shares and access lists are those of platform/security.
#include "system/shares/share_blocks.h"

#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "core/seams.h"
#include "infoblock/rules/input.h"
#include "infoblock/block/names.h"
#include "platform/security/acl.h"
#include "platform/security/shares.h"
#include "platform/win32/errors.h"
#include "platform/win32/memory.h"
#include "system/access/account_blocks.h"
#include "config/filesystem/file_system.h"
#include "infoblock/block/infoblock_config.h"

namespace {

// Stays null until VOKSetServerBlockClass stores a class. It is atomic because one thread may set
// it while others test blocks.
std::atomic<const CRuntimeClass*> g_serverClass{nullptr};

// The share's folder is named after the share without one trailing "$".
CString WithoutTrailingDollar(const CString& text) {
  // One dollar goes and no more: "Data$$" becomes "Data$", and "$" alone becomes an empty text.
  // The empty test must come first, because back() on an empty view is undefined.
  const std::u16string_view view = text.view();
  return !view.empty() && view.back() == u'$' ? CString(view.substr(0, view.size() - 1)) : text;
}

BOOL HoldText(CVOKPtrAutoDeleteObject& holder, const CString& text) {
  const CVOKString value(text);
  return holder.Assign(&value);
}

// A named text of a block; FALSE with the block's errors taken over.
BOOL ReadText(CVOKInfoBlock& reader, CVOKInfoBlock& block, LPCWSTR name, CString& out, BOOL required) {
  // Callers pass computed names such as "FullPath" as well as saved ones. The block read and the
  // action that reports are two objects, so a failure is copied from the first to the second.
  CVOKString text;
  if (!block.ReadNamedValue(CString(name), &text)) return reader.ErrorFailFrom(&block);
  out = text.GetCString();
  // With required FALSE an empty text counts as success, and the caller must cope with it, as the
  // access actions do by refusing an empty path later.
  if (required && out.IsEmpty()) return reader.ErrorFail();
  return TRUE;
}

// The SID of the source block ("LDAP=objectSID" or "objectSID").
BOOL ReadSid(CVOKInfoBlock& reader, CVOKInfoBlock& source, LPCWSTR name, CVOKSID& sid) {
  // An empty SID is not refused here. Callers test IsEmpty themselves before they build an access
  // entry.
  if (!source.ReadNamedValue(CString(name), &sid)) return reader.ErrorFailFrom(&source);
  return TRUE;
}

}  // namespace

void VOKSetServerBlockClass(const CRuntimeClass* runtimeClass) { g_serverClass.store(runtimeClass); }

BOOL VOKIsServerBlock(const CObject* object) {
  // A class set beforehand wins; otherwise the class registered as "Server" is looked up on each
  // call and not stored. With neither, no object counts as a server. Classes derived from the
  // server class count too.
  const CRuntimeClass* serverClass = g_serverClass.load();
  if (serverClass == nullptr) serverClass = ClassRegistryFindClass(u"Server");
  return object != nullptr && serverClass != nullptr && object->IsKindOf(serverClass) ? TRUE : FALSE;
}

// --- The share block ---------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBVOKShare, CZIBVOKFileFolder)

CZIBVOKShare::CZIBVOKShare(DWORD classId)
    : CZIBVOKFileFolder(classId), m_shareName(kDefaultNameTextID), m_remarks(kDefaultRemarksTextID) {
  // One member is registered under two names, so "DisplayName" and "ShareName" stay the same
  // value. Only "ShareName" is saved, which keeps the value from being written twice.
  AddDataItem(&m_shareName, CVOKString(u"DisplayName"), kItemNotSaved);
  AddDataItem(&m_shareName, CVOKString(u"ShareName"), kItemSaved);
  AddDataItem(&m_remarks, CVOKString(u"Remarks"), kItemNotSaved);
  // The full path of a share follows from server, share name and subfolder, so ComputePath works
  // it out and no item of that name may hold a second value.
  RemoveDataItem(u"FullPath");
  AddDataItem(&m_driveLetter, CVOKString(u"DriveLetter"), kItemSaved);
  AddDataItem(&m_subfolder, CVOKString(u"Subfolder"), kItemSaved);
}

BOOL CZIBVOKShare::ReadServerName(CString& out) {
  // The search starts at the parent and stops at the nearest server block above. A share that does
  // not sit below one has no server name, and the network paths built from it fail.
  for (CVOKInfoBlock* up = GetParent(); up != nullptr; up = up->GetParent()) {
    if (!VOKIsServerBlock(up)) continue;
    // The nearest server decides: if its name is empty or not valid, the read fails and no block
    // further up is tried.
    if (!ReadText(*this, *up, u"DisplayName", out, TRUE)) return FALSE;
    // A computer name: no separator, wildcard or control character.
    if (!platform::IsValidAccountName(out.view())) return ErrorFail();
    return TRUE;
  }
  return ErrorFail();
}

BOOL CZIBVOKShare::ReadShareName(CString& out) {
  CVOKString text;
  // The value comes from this block itself, so the error is passed on with ErrorPropagate instead
  // of being taken over from another block.
  if (!CVOKInfoBlock::ReadNamedValue(CString(u"ShareName"), &text)) return ErrorPropagate();
  out = text.GetCString();
  if (!platform::IsValidShareName(out.view())) return ErrorFail();
  return TRUE;
}

BOOL CZIBVOKShare::ReadSubfolder(CString& out) {
  CVOKString text;
  if (!CVOKInfoBlock::ReadNamedValue(CString(u"Subfolder"), &text)) return ErrorPropagate();
  // The trailing backslash goes, so "docs\" becomes "docs" and the path builders can add exactly
  // one. An empty result is valid and means the root of the share.
  out = VOKWithoutTrailingBackslash(text.GetCString());
  if (out.IsEmpty()) return TRUE;
  // The subfolder stays below the share: a relative path without "..".
  CString joined;
  // "X:\" only gives the join a root to work from. The joined path is dropped; what counts is
  // whether VOKAppendRelativePath accepts the subfolder.
  if (!VOKAppendRelativePath(CString(u"X:\\"), out, joined)) return ErrorFail();
  return TRUE;
}

BOOL CZIBVOKShare::DriveLetterCharacter(CString& out) {
  // The stored value counts from C: 0 gives "C", 1 gives "D". The range test comes before the
  // addition, so a value past the last letter fails instead of giving some other character.
  if (m_driveLetter.GetValue() > kLastDriveLetter) return ErrorFail();
  out = CString(std::u16string(1, static_cast<char16_t>(u'C' + m_driveLetter.GetValue())));
  return TRUE;
}

// Builds one path by name and reads only the parts needed so far. With server SRV, share "Data$",
// drive value 1 and subfolder "docs", PathLocalRelative is "D:\Data\", ShareWithoutSubfolders is
// "\\SRV\Data$\", FullPath is "\\SRV\Data$\docs\" and PathLocalShare is "\\SRV\D$\Data\docs\".
BOOL CZIBVOKShare::ComputePath(const CString& name, CString& out) {
  CString share;
  CString server;
  if (VOKIsSameName(name, u"DriveLetterCharacter")) return DriveLetterCharacter(out);
  if (!ReadShareName(share)) return FALSE;
  // Answered before the server name is read, so the local folder can be worked out for a share
  // that has no server block above it.
  if (VOKIsSameName(name, u"PathLocalRelative")) {
    CString letter;
    if (!DriveLetterCharacter(letter)) return FALSE;
    out = VOKWithTrailingBackslash(
        CString(std::u16string(letter.view()) + u":\\" + std::u16string(WithoutTrailingDollar(share).view())));
    return TRUE;
  }
  if (!ReadServerName(server)) return FALSE;
  const std::u16string root = u"\\\\" + std::u16string(server.view()) + u"\\";
  if (VOKIsSameName(name, u"ShareWithoutSubfolders")) {
    out = VOKWithTrailingBackslash(CString(root + std::u16string(share.view())));
    return TRUE;
  }
  CString subfolder;
  if (!ReadSubfolder(subfolder)) return FALSE;
  if (VOKIsSameName(name, u"FullPath") || VOKIsSameName(name, u"ServerName")) {
    std::u16string path = root + std::u16string(share.view()) + u"\\";
    if (!subfolder.IsEmpty()) path += std::u16string(subfolder.view()) + u"\\";
    out = VOKWithTrailingBackslash(CString(path));
    if (VOKIsSameName(name, u"ServerName")) out = server;
    return TRUE;
  }
  CString letter;
  if (!DriveLetterCharacter(letter)) return FALSE;
  // Reaches the folder through the drive's administrative share, as in "\\SRV\D$\Data\", which
  // works before the share itself exists. PathLocalShare and PathLocalShareWithoutSubfolders both
  // end here, and so would an unknown name; GetComputedValue therefore lets only its listed names
  // through.
  std::u16string path =
      root + std::u16string(letter.view()) + u"$\\" + std::u16string(WithoutTrailingDollar(share).view()) + u"\\";
  if (VOKIsSameName(name, u"PathLocalShare") && !subfolder.IsEmpty()) {
    path += std::u16string(subfolder.view()) + u"\\";
  }
  out = VOKWithTrailingBackslash(CString(path));
  return TRUE;
}

BOOL CZIBVOKShare::GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) {
  // A new name handled in ComputePath must be added here as well, or the request goes to the base
  // class and never reaches it.
  static const char16_t* const kNames[] = {
      u"ServerName",          u"FullPath",          u"ShareWithoutSubfolders",
      u"PathLocalShare",      u"PathLocalRelative", u"PathLocalShareWithoutSubfolders",
      u"DriveLetterCharacter"};
  for (const char16_t* known : kNames) {
    if (!VOKIsSameName(name, known)) continue;
    CString out;
    if (!ComputePath(name, out)) return FALSE;
    return HoldText(holder, out) ? TRUE : ErrorFail();
  }
  // A share is shown by its name, not by the last folder of its path.
  if (VOKIsSameName(name, u"DisplayName")) {
    CString out;
    if (!ReadShareName(out)) return FALSE;
    return HoldText(holder, out) ? TRUE : ErrorFail();
  }
  return CZIBVOKFileFolder::GetComputedValue(name, holder);
}

// --- Share exists and access check ----------------------------------------------------------

IMPLEMENT_DYNCREATE(CZCVOKShareExists, CZCVOKFileFolderExists)

CZCVOKShareExists::CZCVOKShareExists(DWORD classId) : CZCVOKFileFolderExists(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKShare));
}

// Tests the root of the share and not its subfolder, so a share whose subfolder is still missing
// counts as existing.
BOOL CZCVOKShareExists::Evaluate(CVOKObject* object, BOOL& result) {
  auto* share = DYNAMIC_DOWNCAST(CZIBVOKShare, object);
  if (share == nullptr) return ErrorFail();
  CString root;
  if (!ReadText(*this, *share, u"ShareWithoutSubfolders", root, TRUE)) return FALSE;
  CZIBVOKFileFolder folder;
  folder.SetFullPath(root);
  // A server that answers that it has no share of the name (67) tells that
  // the share is absent; any other unreachable path stays a failure.
  CZCVOKFileFolderExists exists;
  if (!exists.Evaluate(&folder, result)) {
    if (!exists.IsLastError(ERROR_BAD_NET_NAME, VOK_CODETYPE_WIN32)) return ErrorFailFrom(&exists);
    result = FALSE;
    return TRUE;
  }
  // A share that exists but refuses access still answers through result; the refusal is kept apart
  // here for callers that need to tell the two cases.
  m_resultAccessDenied.SetValue(exists.GetResultAccessDenied());
  return TRUE;
}

IMPLEMENT_DYNCREATE(CZAVOKShareAccessCheck, CVOKAction)

CZAVOKShareAccessCheck::CZAVOKShareAccessCheck(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKShare));
}

// Succeeds only when the root of the share is there and access to it is not denied. Unlike
// CZCVOKShareExists it treats a missing share as a failure.
BOOL CZAVOKShareAccessCheck::Execute(CVOKObject* object) {
  auto* share = DYNAMIC_DOWNCAST(CZIBVOKShare, object);
  if (share == nullptr) return ErrorFail();
  CString root;
  if (!ReadText(*this, *share, u"ShareWithoutSubfolders", root, TRUE)) return FALSE;
  CZIBVOKFileFolder folder;
  folder.SetFullPath(root);
  CZCVOKFileFolderExists exists;
  BOOL found = FALSE;
  // ERROR_BAD_NET_NAME gets no special treatment here: it fails the action with the errors of the
  // inner check.
  if (!exists.Evaluate(&folder, found)) return ErrorFailFrom(&exists);
  if (!found) return ErrorFailContext(kErrorShareMissing);
  if (exists.GetResultAccessDenied()) {
    // The error is recorded on the folder block first and then taken over, so it is raised on the
    // block that holds the path.
    folder.ErrorFailCode(kErrorShareAccessDenied, 0, &folder);
    return ErrorFailFrom(&folder);
  }
  return TRUE;
}

// --- Share creation -------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKShareCreate, CVOKAction)

CZAVOKShareCreate::CZAVOKShareCreate(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKShare),
                                                  RUNTIME_CLASS(CVOKInfoBlock));
}

// localPath is the folder as the server sees it, such as "D:\Data", not a network path. created is
// TRUE only when this call made the share; a share of the same folder that was already there gives
// success with created FALSE.
BOOL CZAVOKShareCreate::AddShare(const CString& server, const CString& shareName, const CString& remarks,
                                 const CString& localPath, BOOL& created) {
  created = FALSE;
  const std::u16string serverPath = u"\\\\" + std::u16string(server.view());
  // SHARE_INFO_2 takes pointers to writable text, so the texts are copied into local strings,
  // which must live until NetShareAdd has returned.
  std::u16string netName(shareName.view());
  std::u16string remark(remarks.view());
  std::u16string path(localPath.view());
  SHARE_INFO_2 info{};
  info.shi2_netname = netName.data();
  info.shi2_type = STYPE_DISKTREE;
  info.shi2_remark = remark.data();
  info.shi2_permissions = ACCESS_READ | ACCESS_WRITE;
  info.shi2_max_uses = SHI_USES_UNLIMITED;
  info.shi2_current_uses = 0;
  info.shi2_path = path.data();
  info.shi2_passwd = nullptr;
  const NET_API_STATUS status = NetShareAdd(serverPath.c_str(), 2, reinterpret_cast<LPBYTE>(&info), nullptr);
  if (status == NERR_Success) {
    created = TRUE;
    return TRUE;
  }
  if (status != NERR_DuplicateShare) return ErrorAddSystem(status, 0);
  // The name is in use: only a share of this very folder counts as done.
  LPBYTE buffer = nullptr;
  // Level 2 is asked for because it includes the local path, which the comparison below needs.
  const NET_API_STATUS read = NetShareGetInfo(serverPath.c_str(), netName.c_str(), 2, &buffer);
  if (read != NERR_Success) return ErrorAddSystem(read, 0);
  const auto* existing = reinterpret_cast<const SHARE_INFO_2*>(buffer);
  // The path points into the buffer, so it has to be copied before NetApiBufferFree.
  const CString existingPath(existing->shi2_path != nullptr ? existing->shi2_path : u"");
  NetApiBufferFree(buffer);
  // Case and a trailing backslash do not matter: "D:\Data\" matches "d:\data". A share of the same
  // name on another folder is reported as a duplicate.
  if (VOKWithoutTrailingBackslash(existingPath).CompareNoCase(VOKWithoutTrailingBackslash(localPath)) != 0) {
    return ErrorAddSystem(NERR_DuplicateShare, 0);
  }
  return TRUE;
}

BOOL CZAVOKShareCreate::Execute(CVOKObject* object) {
  auto* pair = DYNAMIC_DOWNCAST(CZIBVOKSourceAndDestination, object);
  if (pair == nullptr) return ErrorFail();
  auto* share = DYNAMIC_DOWNCAST(CZIBVOKShare, pair->GetSource());
  CVOKInfoBlock* server = pair->GetDestination();
  if (share == nullptr || !VOKIsServerBlock(server)) return ErrorFail();
  // Starts an empty record for this run, so that it lists only what this run makes. Each part is
  // entered right after it was made and before its access list is set, so a failure in between
  // still leaves the part on record.
  m_made = Made();
  CZIBVOKAccountCurrent account;
  CVOKFileSystem fileSystem;
  CZIBVOKFileFolder folder;
  BOOL fullAccessSet = FALSE;

  CString serverName;
  CString shareName;
  CString localRelative;
  CString localShare;
  CString shareRoot;
  // Everything needed for the share is read before the first change, so a bad server or share name
  // fails with nothing created.
  if (!ReadText(*this, *server, u"DisplayName", serverName, TRUE) ||
      !ReadText(*this, *share, u"ShareName", shareName, TRUE) ||
      !ReadText(*this, *share, u"PathLocalRelative", localRelative, TRUE) ||
      !ReadText(*this, *share, u"PathLocalShareWithoutSubfolders", localShare, TRUE) ||
      !ReadText(*this, *share, u"ShareWithoutSubfolders", shareRoot, TRUE)) {
    return FALSE;
  }

  CZCVOKShareExists shareExists;
  BOOL exists = FALSE;
  if (!shareExists.Evaluate(share, exists)) return ErrorFailFrom(&shareExists);
  if (exists) {
    // A share that is already there is only checked; neither its access list nor its root folder's
    // is changed.
    CZAVOKShareAccessCheck check;
    if (!check.Execute(share)) return ErrorFailFrom(&check);
  } else {
    // The share does not exist yet, so its folder is checked and made through the administrative
    // path, as in "\\SRV\D$\Data\".
    folder.SetFullPath(localShare);
    CZCVOKFileFolderExists folderExists;
    BOOL found = FALSE;
    if (!folderExists.Evaluate(&folder, found)) return ErrorFailFrom(&folderExists);
    // Only a folder made here gets a new access list. One that was already there keeps its own.
    if (!found) {
      if (!fileSystem.FolderCreate(&folder)) return ErrorFailFrom(&fileSystem);
      m_made.folder = localShare;
      CZAVOKFileObjectAccessSet access;
      CZIBVOKSourceAndDestination accessPair;
      accessPair.SetSource(&account);
      accessPair.SetDestination(&folder);
      if (!access.Execute(&accessPair)) return ErrorFailFrom(&access);
    }
    CString remarks;
    if (!ReadText(*this, *share, u"Remarks", remarks, FALSE)) return FALSE;
    BOOL created = FALSE;
    // NetShareAdd gets the path without its trailing backslash, so "D:\Data\" is passed as
    // "D:\Data".
    if (!AddShare(serverName, shareName, remarks, VOKWithoutTrailingBackslash(localRelative), created)) return FALSE;
    // created is FALSE when the name was taken by a share of the same folder. That share is not
    // this run's work, so it is neither recorded nor given a new access list.
    if (created) {
      m_made.server = serverName;
      m_made.shareName = shareName;
      m_made.share = TRUE;
      CZAVOKShareAccessFullSet access;
      CZIBVOKSourceAndDestination accessPair;
      accessPair.SetSource(&account);
      accessPair.SetDestination(share);
      if (!access.Execute(&accessPair)) return ErrorFailFrom(&access);
      fullAccessSet = TRUE;
    }
  }

  if (share->GetSubfolder().IsEmpty()) return TRUE;
  CString fullPath;
  // This path leads through the share, so it can be used only now that the share is known to
  // exist.
  if (!ReadText(*this, *share, u"FullPath", fullPath, TRUE)) return FALSE;
  folder.SetFullPath(fullPath);
  CZCVOKFileFolderExists subfolderExists;
  BOOL found = FALSE;
  if (!subfolderExists.Evaluate(&folder, found)) return ErrorFailFrom(&subfolderExists);
  if (found) return TRUE;
  if (!fileSystem.FolderCreate(&folder)) return ErrorFailFrom(&fileSystem);
  m_made.subfolder = fullPath;
  // A subfolder gets its own access list only when the share was not created in this run. After a
  // fresh share was made and granted, this step is skipped.
  if (!fullAccessSet) {
    CZAVOKFileObjectAccessSet access;
    CZIBVOKSourceAndDestination accessPair;
    accessPair.SetSource(&account);
    accessPair.SetDestination(&folder);
    if (!access.Execute(&accessPair)) return ErrorFailFrom(&access);
  }
  return TRUE;
}

BOOL CZAVOKShareCreate::RemoveMade(const Made& made) {
  if (made.share) {
    const std::u16string serverPath = u"\\\\" + std::u16string(made.server.view());
    const std::u16string netName(made.shareName.view());
    const NET_API_STATUS status = NetShareDel(serverPath.c_str(), netName.c_str(), 0);
    // A share that is already gone counts as removed.
    if (status != NERR_Success && status != NERR_NetNameNotFound) return ErrorAddSystem(status, 0);
  }
  // The share's folder holds the subfolder: it goes last.
  for (const CString& path : {made.subfolder, made.folder}) {
    // An empty path means the run did not make that folder, so it must be left alone.
    if (path.IsEmpty()) continue;
    CZIBVOKFileFolder folder;
    folder.SetFullPath(path);
    CZCVOKFileFolderExists exists;
    BOOL found = FALSE;
    if (!exists.Evaluate(&folder, found)) return ErrorFailFrom(&exists);
    if (!found) continue;
    CVOKFileSystem fileSystem;
    // RemoveDirectoryW removes only an empty folder, so FolderEmpty has to succeed first.
    if (!fileSystem.FolderEmpty(&folder)) return ErrorFailFrom(&fileSystem);
    if (!RemoveDirectoryW(VOKWithoutTrailingBackslash(path).GetString())) return ErrorAddSystem(GetLastError(), 0);
  }
  return TRUE;
}

// --- Access lists ----------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKFileObjectACLGet, CVOKAction)

CZAVOKFileObjectACLGet::CZAVOKFileObjectACLGet(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKFileObject));
}

CZAVOKFileObjectACLGet::~CZAVOKFileObjectACLGet() { FreeDescriptor(); }

void CZAVOKFileObjectACLGet::FreeDescriptor() {
  // m_dacl points into the descriptor's memory, so both must go together or the pointer would be
  // left dangling.
  m_dacl = nullptr;
  m_descriptor.Clear();
}

// Holds one list at a time: the earlier one is freed first, so a pointer from GetDACL is valid
// only until the next read or the end of this object.
BOOL CZAVOKFileObjectACLGet::ReadACL(CString path, DWORD objectType) {
  FreeDescriptor();
  path = VOKWithoutTrailingBackslash(path);
  if (path.IsEmpty() || objectType == 0) return ErrorFail();
  PACL dacl = nullptr;
  CVOKPtrLocalMemory<void> descriptor;
  const DWORD result =
      GetNamedSecurityInfoW(path.GetString(), static_cast<SE_OBJECT_TYPE>(objectType), DACL_SECURITY_INFORMATION,
                            nullptr, nullptr, &dacl, nullptr, descriptor.Receive());
  if (result != ERROR_SUCCESS) return ErrorAddSystem(result, 0);
  // An object without a list is a success with m_dacl null. The descriptor is then released by its
  // local holder.
  if (dacl == nullptr) return TRUE;
  // The system returns the list as a pointer into the descriptor, so ownership of the descriptor
  // must move to the member for m_dacl to outlive this call.
  m_descriptor.Attach(descriptor.Detach());
  m_dacl = dacl;
  return TRUE;
}

BOOL CZAVOKFileObjectACLGet::Execute(CVOKObject* object) {
  FreeDescriptor();
  auto* file = DYNAMIC_DOWNCAST(CZIBVOKFileObject, object);
  // A share block is a file object too by class, but its list is of another object type, so it is
  // refused here and read by CZAVOKShareACLGet.
  if (file == nullptr || file->IsKindOf(RUNTIME_CLASS(CZIBVOKShare))) return ErrorFail();
  CString path;
  if (!ReadText(*this, *file, u"FullPath", path, FALSE)) return FALSE;
  return ReadACL(path, SE_FILE_OBJECT);
}

IMPLEMENT_DYNCREATE(CZAVOKShareACLGet, CZAVOKFileObjectACLGet)

CZAVOKShareACLGet::CZAVOKShareACLGet(DWORD classId) : CZAVOKFileObjectACLGet(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKShare));
}

BOOL CZAVOKShareACLGet::Execute(CVOKObject* object) {
  auto* share = DYNAMIC_DOWNCAST(CZIBVOKShare, object);
  if (share == nullptr) return ErrorFail();
  CString root;
  if (!ReadText(*this, *share, u"ShareWithoutSubfolders", root, TRUE)) return FALSE;
  // SE_LMSHARE reads the access list of the share itself, which Windows keeps apart from the list
  // of the folder behind it.
  return ReadACL(root, SE_LMSHARE);
}

IMPLEMENT_DYNCREATE(CZAVOKFileObjectAccessAdd, CVOKAction)

CZAVOKFileObjectAccessAdd::CZAVOKFileObjectAccessAdd(DWORD classId) : CVOKAction(classId), m_accessMask(GENERIC_ALL) {
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CVOKInfoBlock),
                                                  RUNTIME_CLASS(CZIBVOKFileObject));
}

BOOL CZAVOKFileObjectAccessAdd::ApplyEntry(const CVOKSID& sid, CString path, DWORD objectType, void* existingDacl) {
  return ApplyEntries({sid}, std::move(path), objectType, existingDacl);
}

// Grants the same access mask to all the SIDs in one write. With existingDacl null the new list
// holds only these entries; otherwise they are merged into a copy of it and the caller's list
// stays as it was.
BOOL CZAVOKFileObjectAccessAdd::ApplyEntries(const std::vector<CVOKSID>& sids, CString path, DWORD objectType,
                                             void* existingDacl) {
  path = VOKWithoutTrailingBackslash(path);
  if (path.IsEmpty() || sids.empty()) return ErrorFail();
  // The entries hold raw pointers into these copies, so the vector must neither change nor go away
  // before SetEntriesInAclW returns.
  std::vector<CVOKSID> trustees(sids);
  std::vector<EXPLICIT_ACCESS_W> entries(trustees.size());
  for (size_t i = 0; i < trustees.size(); ++i) {
    // One empty SID fails the whole call, and nothing has been written by then.
    if (trustees[i].IsEmpty()) return ErrorFail();
    EXPLICIT_ACCESS_W& entry = entries[i];
    entry.grfAccessPermissions = m_accessMask.GetValue();
    // GRANT_ACCESS adds to rights the trustee already has in the list, where SET_ACCESS would
    // replace them.
    entry.grfAccessMode = GRANT_ACCESS;
    // Subfolders and files below the object inherit the entry.
    entry.grfInheritance = SUB_CONTAINERS_AND_OBJECTS_INHERIT;
    entry.Trustee.pMultipleTrustee = nullptr;
    entry.Trustee.MultipleTrusteeOperation = NO_MULTIPLE_TRUSTEE;
    entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    entry.Trustee.TrusteeType = TRUSTEE_IS_USER;
    entry.Trustee.ptstrName = reinterpret_cast<LPWSTR>(trustees[i].GetData());
  }
  CVOKPtrLocalMemory<ACL> newDacl;
  const DWORD merged = SetEntriesInAclW(static_cast<ULONG>(entries.size()), entries.data(),
                                        static_cast<PACL>(existingDacl), newDacl.Receive());
  if (merged != ERROR_SUCCESS) return ErrorAddSystem(merged, 0);
  if (newDacl == nullptr) return ErrorFailNullObject();
  // With m_protectList set, the object stops taking inherited entries from its parent; without it,
  // the flag is not passed.
  const SECURITY_INFORMATION what =
      DACL_SECURITY_INFORMATION | (m_protectList ? PROTECTED_DACL_SECURITY_INFORMATION : SECURITY_INFORMATION{0});
  // Only the access list is written. Owner, group and audit list are passed as null and not named
  // in the flags, so they stay unchanged.
  const DWORD written = SetNamedSecurityInfoW(path.GetString(), static_cast<SE_OBJECT_TYPE>(objectType), what, nullptr,
                                              nullptr, newDacl, nullptr);
  if (written != ERROR_SUCCESS) return ErrorAddSystem(written, 0);
  return TRUE;
}

BOOL CZAVOKFileObjectAccessAdd::AddEntry(const CVOKSID& sid, const CString& path, DWORD objectType) {
  if (sid.IsEmpty() || path.IsEmpty() || objectType == 0) return ErrorFail();
  // The reader must live until ApplyEntry returns, because the list it hands over points into its
  // own descriptor.
  CZAVOKFileObjectACLGet get;
  CZIBVOKFileObject file;
  file.SetFullPath(path);
  if (!get.Execute(&file)) return ErrorFailFrom(&get);
  return ApplyEntry(sid, path, objectType, get.GetDACL());
}

// share tells which kind of destination the caller can handle; a share given to a file action
// fails, and so does a file given to a share action. destination stays null unless the whole read
// succeeds.
BOOL CZAVOKFileObjectAccessAdd::ReadInput(CVOKObject* object, BOOL share, CVOKSID& sid, CVOKInfoBlock*& destination) {
  destination = nullptr;
  auto* pair = DYNAMIC_DOWNCAST(CZIBVOKSourceAndDestination, object);
  if (pair == nullptr || pair->GetSource() == nullptr) return ErrorFail();
  CVOKInfoBlock* target = pair->GetDestination();
  // Brought to exactly TRUE or FALSE, because it is compared with share by value below.
  const BOOL isShare = target != nullptr && target->IsKindOf(RUNTIME_CLASS(CZIBVOKShare)) ? TRUE : FALSE;
  if (target == nullptr || !target->IsKindOf(RUNTIME_CLASS(CZIBVOKFileObject)) || isShare != share) {
    return ErrorFail();
  }
  if (!ReadSid(*this, *pair->GetSource(), u"LDAP=objectSID", sid)) return FALSE;
  destination = target;
  return TRUE;
}

BOOL CZAVOKFileObjectAccessAdd::ReadShareInput(CVOKObject* object, CVOKSID& sid, CVOKInfoBlock*& destination,
                                               CString& root) {
  if (!ReadInput(object, TRUE, sid, destination)) return FALSE;
  if (!ReadText(*this, *destination, u"ShareWithoutSubfolders", root, TRUE)) return FALSE;
  if (sid.IsEmpty()) return ErrorFailNullObject();
  return TRUE;
}

// Adds the entry to the list the object has, where CZAVOKFileObjectAccessSet replaces that list.
BOOL CZAVOKFileObjectAccessAdd::Execute(CVOKObject* object) {
  CVOKSID sid;
  CVOKInfoBlock* destination = nullptr;
  if (!ReadInput(object, FALSE, sid, destination)) return FALSE;
  CString path;
  if (!ReadText(*this, *destination, u"FullPath", path, FALSE)) return FALSE;
  if (sid.IsEmpty()) return ErrorFailNullObject();
  return AddEntry(sid, VOKWithoutTrailingBackslash(path), SE_FILE_OBJECT);
}

IMPLEMENT_DYNCREATE(CZAVOKFileObjectAccessSet, CZAVOKFileObjectAccessAdd)

CZAVOKFileObjectAccessSet::CZAVOKFileObjectAccessSet(DWORD classId) : CZAVOKFileObjectAccessAdd(classId) {}

BOOL CZAVOKFileObjectAccessSet::Execute(CVOKObject* object) {
  CVOKSID sid;
  CVOKInfoBlock* destination = nullptr;
  if (!ReadInput(object, FALSE, sid, destination)) return FALSE;
  CString path;
  if (!ReadText(*this, *destination, u"FullPath", path, TRUE)) return FALSE;
  if (sid.IsEmpty()) return ErrorFail();
  // The null list makes ApplyEntries start from nothing, so the explicit entries the object had
  // are dropped and only the one for this SID is written.
  return ApplyEntry(sid, path, SE_FILE_OBJECT, nullptr);
}

IMPLEMENT_DYNCREATE(CZAVOKShareAccessFullAdd, CZAVOKFileObjectAccessAdd)

void CZAVOKFileObjectAccessAdd::DeclareShareInput() {
  // Runs in the constructors of the share actions after the base constructor, and narrows the
  // destination class declared there from any file object to a share.
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CVOKInfoBlock),
                                                  RUNTIME_CLASS(CZIBVOKShare));
}

// Shared by the two share actions. keepList TRUE merges the entry into the share's current list;
// FALSE writes a list with this entry alone. Both work on the share root, so the subfolder plays
// no part.
BOOL CZAVOKFileObjectAccessAdd::GrantOnShare(CVOKObject* object, BOOL keepList) {
  CVOKSID sid;
  CVOKInfoBlock* destination = nullptr;
  CString root;
  if (!ReadShareInput(object, sid, destination, root)) return FALSE;
  if (!keepList) return ApplyEntry(sid, root, SE_LMSHARE, nullptr);
  // Kept in scope up to the return, since GetDACL points into memory this object owns.
  CZAVOKShareACLGet get;
  if (!get.Execute(destination)) return ErrorFailFrom(&get);
  return ApplyEntry(sid, root, SE_LMSHARE, get.GetDACL());
}

CZAVOKShareAccessFullAdd::CZAVOKShareAccessFullAdd(DWORD classId) : CZAVOKFileObjectAccessAdd(classId) {
  DeclareShareInput();
}

BOOL CZAVOKShareAccessFullAdd::Execute(CVOKObject* object) { return GrantOnShare(object, TRUE); }

IMPLEMENT_DYNCREATE(CZAVOKShareAccessFullSet, CZAVOKFileObjectAccessAdd)

CZAVOKShareAccessFullSet::CZAVOKShareAccessFullSet(DWORD classId) : CZAVOKFileObjectAccessAdd(classId) {
  DeclareShareInput();
}

// Other accounts lose their entries on the share. CZAVOKShareCreate therefore runs this only on a
// share it has just made.
BOOL CZAVOKShareAccessFullSet::Execute(CVOKObject* object) { return GrantOnShare(object, FALSE); }
