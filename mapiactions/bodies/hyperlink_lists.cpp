#include "mapiactions/bodies/hyperlink_lists.h"

#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/strings/no_case.h"
#include "core/utility.h"
#include "infoblock/errors/error_list.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/rules/input.h"
#include "mapi/bodies/mapi_body.h"
#include "mapi/messages/mapi_message_block.h"
#include "mapiactions/attachments/attachment_save.h"
#include "platform/security/acl.h"
#include "platform/win32/errors.h"
#include "platform/win32/files.h"
#include "platform/win32/paths.h"
#include "platform/win32/read_whole.h"
#include "system/shares/storage_locations.h"
#include "platform/win32/hex.h"

bool VOKIsInternetLink(std::u16string_view link) {
  return VOKStartsWithNoCase(link, u"http://") || VOKStartsWithNoCase(link, u"https://") ||
         VOKStartsWithNoCase(link, u"ftp://");
}

// --- Where a link may be followed --------------------------------------------------------------

namespace {

// The largest linked file read into memory.
constexpr ULONGLONG kLinkedFileMaxBytes = 2ull << 30;

// The places of every storage location in the tree below the block, each
// block looked at once.
void CollectPlaces(CVOKInfoBlock& block, VOKStoragePlaces& places, std::unordered_set<const CVOKInfoBlock*>& seen) {
  if (!seen.insert(&block).second) return;
  if (auto* location = DYNAMIC_DOWNCAST(CZIBVOKFileOptionsLocation, &block)) {
    const CString network = location->GetNetworkFolder().GetFullPath().GetCString();
    if (!network.IsEmpty()) places.folders.emplace_back(network.view());
    // The web folder's folder on disk is asked for only where files go
    // there: finding it may ask the web server's machine.
    CString web;
    if (location->GetLocationType().GetValue() == CZIBVOKFileOptionsLocation::kWebFolder &&
        location->GetWebFolder().GetNetworkPath(web) && !web.IsEmpty()) {
      places.folders.emplace_back(web.view());
      const CString address = location->GetWebFolder().GetHTTPPath();
      if (!address.IsEmpty()) places.webFolders.emplace_back(address.view(), web.view());
    }
    location->GetWebFolder().ClearErrors();
  }
  if (auto* save = DYNAMIC_DOWNCAST(CZAVOKMapiAttachmentSave, &block)) save->StoragePlacesAdd(places);
  for (INT i = 0; i < block.GetSubBlockCountDirect(); ++i) {
    if (CVOKInfoBlock* sub = block.GetSubBlockAt(i)) CollectPlaces(*sub, places, seen);
  }
}

}  // namespace

bool VOKWebLinkRestToPath(std::u16string_view rest, std::u16string& path) {
  path.clear();
  const std::string utf8 = CString(rest).ToUtf8();
  if (utf8.find_first_of("?#\\") != std::string::npos) return false;
  // Each step decoded on its own: an encoded separator would join steps the
  // address keeps apart.
  std::string bytes;
  std::string step;
  for (size_t start = 0;;) {
    const size_t end = utf8.find('/', start);
    const std::string_view raw = std::string_view(utf8).substr(start, end == std::string::npos ? end : end - start);
    if (!platform::PercentDecode(raw, step) || step.find_first_of("/\\") != std::string::npos) return false;
    bytes += step;
    if (end == std::string::npos) break;
    bytes += '/';
    start = end + 1;
  }
  for (const char c : bytes) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == ':') return false;
  }
  const std::u16string decoded = CString::FromUtf8(bytes).GetString();
  size_t start = 0;
  while (start <= decoded.size()) {
    size_t end = decoded.find(u'/', start);
    if (end == std::u16string::npos) end = decoded.size();
    const std::u16string_view step(decoded.data() + start, end - start);
    if (step.empty() || step == std::u16string_view(u".") || step == std::u16string_view(u"..")) return false;
    if (!path.empty()) path.push_back(u'\\');
    path.append(step);
    start = end + 1;
  }
  return !path.empty();
}

namespace {

// The SID of the owner of the mailbox the message lies in; FALSE when it has none.
bool MessageOwnerSid(CZIBVOKMapiMessage& message, CVOKSID& sid) {
  auto* owner =
      DYNAMIC_DOWNCAST(CVOKInfoBlock, VOKFindByLookup(&message, CVOKLookup(CString(u"MailObjectSource")), FALSE));
  message.ClearErrors();
  if (owner == nullptr) return false;
  const BOOL read = owner->ReadNamedValue(CString(u"LDAP=objectSID"), &sid);
  owner->ClearErrors();
  // Whole: its size is the one its count of parts gives.
  const INT_PTR size = sid.GetSize();
  return read && size >= 8 && size == 8 + 4 * static_cast<INT_PTR>(sid.GetData()[1]) &&
         IsValidSid(const_cast<BYTE*>(sid.GetData()));
}

// Whether the file's access list has an entry that grants the SID; the
// list's read error otherwise.
DWORD FileListGrants(const std::u16string& path, const CVOKSID& sid, bool& grants) {
  grants = false;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD error = GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                            &dacl, nullptr, &descriptor);
  if (error != ERROR_SUCCESS) return error;
  const DWORD want = static_cast<DWORD>(sid.GetSize());
  for (DWORD i = 0; dacl != nullptr && i < dacl->AceCount && !grants; ++i) {
    LPVOID entry = nullptr;
    if (!GetAce(dacl, i, &entry)) break;
    auto* ace = static_cast<ACCESS_ALLOWED_ACE*>(entry);
    if (ace->Header.AceType != ACCESS_ALLOWED_ACE_TYPE || (ace->Header.AceFlags & INHERIT_ONLY_ACE) != 0) continue;
    PSID given = &ace->SidStart;
    grants = IsValidSid(given) && GetLengthSid(given) == want && std::memcmp(given, sid.GetData(), want) == 0;
  }
  LocalFree(descriptor);
  return ERROR_SUCCESS;
}

// Whether the path names an entry below the folder by its text alone: the
// folder (ignoring case, with or without its trailing "\\") then "\\", and
// no empty, "." or ".." step after it.
bool LiesBelowByName(std::u16string_view path, std::u16string_view folder) {
  while (!folder.empty() && folder.back() == u'\\') folder.remove_suffix(1);
  if (folder.empty() || path.size() <= folder.size() + 1 || !VOKStartsWithNoCase(path, folder) ||
      path[folder.size()] != u'\\') {
    return false;
  }
  std::u16string_view rest = path.substr(folder.size() + 1);
  for (;;) {
    const size_t end = rest.find_first_of(u"\\/");
    const std::u16string_view step = rest.substr(0, end);
    if (step.empty() || step == std::u16string_view(u".") || step == std::u16string_view(u"..")) return false;
    if (end == std::u16string_view::npos) return true;
    rest.remove_prefix(end + 1);
  }
}

// Whether the path names a file that is not there in a folder that is, the
// folder or one inside it (the path below the folder by name, its own folder
// a folder, not a file the path goes on past).
bool MissingBelow(const std::u16string& path, std::u16string_view folder) {
  if (!LiesBelowByName(path, folder)) return false;
  const std::u16string parent = path.substr(0, path.find_last_of(u"\\/"));
  const DWORD attributes = GetFileAttributesW(parent.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return false;
  if (LiesBelowByName(parent, folder)) return platform::PathLiesInsideFolder(parent, std::u16string(folder)) != FALSE;
  // The folder itself.
  std::u16string_view trimmed(folder);
  while (!trimmed.empty() && trimmed.back() == u'\\') trimmed.remove_suffix(1);
  return parent.size() == trimmed.size() && VOKStartsWithNoCase(parent, trimmed);
}

}  // namespace

BOOL VOKStoredLinkCheck(CVOKInfoBlock& asking, CZIBVOKRTFHyperlink& link, VOKStoredLink& stored) {
  stored = VOKStoredLink();
  // The places below the asking block and below each block above it (a
  // block may know its parent without being one of its parent's sub-blocks).
  VOKStoragePlaces places;
  std::unordered_set<const CVOKInfoBlock*> seen;
  for (CVOKInfoBlock* above = &asking; above != nullptr; above = above->GetParent()) {
    CollectPlaces(*above, places, seen);
  }
  stored.folders = places.folders;

  const std::u16string target(link.GetHyperlinkUnicode().GetCString().view());
  if (VOKIsInternetLink(target)) {
    for (const auto& [address, folder] : places.webFolders) {
      std::u16string_view base(address);
      while (!base.empty() && base.back() == u'/') base.remove_suffix(1);
      if (base.empty() || target.size() <= base.size() + 1 || !VOKStartsWithNoCase(target, base) ||
          target[base.size()] != u'/') {
        continue;
      }
      std::u16string below;
      if (!VOKWebLinkRestToPath(std::u16string_view(target).substr(base.size() + 1), below)) break;
      stored.path = folder;
      if (stored.path.back() != u'\\') stored.path.push_back(u'\\');
      stored.path += below;
      stored.folders.assign(1, folder);
      break;
    }
  } else {
    CVOKString path;
    if (!link.ReadNamedValue(CString(u"FullPath"), &path)) return asking.ErrorFailFrom(&link);
    stored.path = path.GetCString().view();
  }
  // The file must lie inside one of the folders, all steps resolved. A file
  // that is not there lies inside when its path does, step by step without
  // a "." or "..": it is then missing, which is no error here.
  bool inside = false;
  bool missing = false;
  for (const std::u16string& folder : stored.folders) {
    if (stored.path.empty()) break;
    if (platform::PathLiesInsideFolder(stored.path, folder)) {
      inside = true;
      break;
    }
    const DWORD why = GetLastError();
    if ((why == ERROR_FILE_NOT_FOUND || why == ERROR_PATH_NOT_FOUND) && MissingBelow(stored.path, folder)) {
      inside = missing = true;
      break;
    }
  }
  if (!inside) {
    stored = VOKStoredLink();
    return asking.ErrorAddSystem(ERROR_ACCESS_DENIED, 0);
  }
  // A link in a message is followed only to a file of the message's owner.
  if (missing) return TRUE;
  if (auto* message =
          DYNAMIC_DOWNCAST(CZIBVOKMapiMessage, link.FindAncestorOfClass(RUNTIME_CLASS(CZIBVOKMapiMessage)))) {
    CVOKSID owner;
    bool grants = false;
    if (!MessageOwnerSid(*message, owner)) {
      stored = VOKStoredLink();
      return asking.ErrorAddSystem(ERROR_ACCESS_DENIED, 0);
    }
    const DWORD error = FileListGrants(stored.path, owner, grants);
    if (error != ERROR_SUCCESS || !grants) {
      stored = VOKStoredLink();
      return asking.ErrorAddSystem(error != ERROR_SUCCESS ? error : ERROR_ACCESS_DENIED, 0);
    }
  }
  return TRUE;
}

// --- Processes over hyperlinks -----------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZPVOKRTFHyperlinks, CVOKProcess)

CZPVOKRTFHyperlinks::CZPVOKRTFHyperlinks(DWORD classId) : CVOKProcess(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKRTF));
}

BOOL CZPVOKRTFHyperlinks::RunProcess(CVOKObject* object) {
  auto* input = DYNAMIC_DOWNCAST(CVOKInfoBlock, object);
  if (input == nullptr) return ErrorFail();
  auto* links =
      DYNAMIC_DOWNCAST(CVOKInfoBlock, VOKFindByLookup(input, CVOKLookup(CString(GetHyperlinksLookup())), FALSE));
  if (links == nullptr) return input->GetErrorCount() > 0 ? ErrorFailFrom(input) : ErrorFail();
  return RunItemsOfSubBlocks(links);
}

IMPLEMENT_DYNCREATE(CZPVOKMapiMessageBodyHyperlinks, CZPVOKRTFHyperlinks)

CZPVOKMapiMessageBodyHyperlinks::CZPVOKMapiMessageBodyHyperlinks(DWORD classId) : CZPVOKRTFHyperlinks(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiMessage));
}

// --- The linked file -------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKRTFHyperlinkFileRead, CVOKAction)

CZAVOKRTFHyperlinkFileRead::CZAVOKRTFHyperlinkFileRead(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKRTFHyperlink));
  AddSubBlock(&m_internetRead, 0);
  AddSubBlock(&m_fileRead, 0);
}

BOOL CZAVOKRTFHyperlinkFileRead::Execute(CVOKObject* object) {
  auto* link = DYNAMIC_DOWNCAST(CZIBVOKRTFHyperlink, object);
  if (link == nullptr) return ErrorFail();
  VOKStoredLink stored;
  if (!VOKStoredLinkCheck(*this, *link, stored)) return FALSE;
  if (VOKIsInternetLink(link->GetHyperlinkUnicode().GetCString().view())) {
    if (!m_internetRead.Run(link, FALSE)) return ErrorFailFrom(&m_internetRead);
    return TRUE;
  }
  // The file is opened once; the check that it lies inside the folders is
  // made on what was opened and the bytes come from it, so nothing put in
  // its place meanwhile is read.
  std::vector<BYTE> read;
  if (!platform::ReadWholeFileInsideFolders(stored.path, stored.folders, kLinkedFileMaxBytes, read)) {
    return ErrorAddSystem(GetLastError(), 0);
  }
  CVOKBinary bytes;
  bytes.SetData(read.data(), static_cast<INT_PTR>(read.size()));
  if (!CZAVOKFileRead::TakeFileBytes(*link, bytes)) return ErrorFail();
  // What was read is what a message gets: its file is not opened again.
  link->SetContentOnDisk(FALSE);
  return TRUE;
}

IMPLEMENT_DYNCREATE(CZCVOKRTFHyperlinkFileExists, CVOKCondition)

CZCVOKRTFHyperlinkFileExists::CZCVOKRTFHyperlinkFileExists(DWORD classId) : CVOKCondition(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKRTFHyperlink));
  AddSubBlock(&m_internetExists, 0);
  AddSubBlock(&m_fileExists, 0);
}

BOOL CZCVOKRTFHyperlinkFileExists::Evaluate(CVOKObject* object, BOOL& result) {
  result = FALSE;
  auto* link = DYNAMIC_DOWNCAST(CZIBVOKRTFHyperlink, object);
  if (link == nullptr) return ErrorFail();
  const std::u16string_view target = link->GetHyperlinkUnicode().GetCString().view();
  CVOKCondition* test = nullptr;
  if (VOKStartsWithNoCase(target, u"file://")) {
    test = &m_fileExists;
  } else if (VOKIsInternetLink(target)) {
    test = &m_internetExists;
  } else {
    return ErrorFail();
  }
  VOKStoredLink stored;
  if (!VOKStoredLinkCheck(*this, *link, stored)) return FALSE;
  if (!test->EvaluateObject(link, &result)) return ErrorFailFrom(test);
  return TRUE;
}
