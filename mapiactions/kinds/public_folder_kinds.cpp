// Public folders as objects of assignments: the public folders an Exchange
// server holds (through the top of a mail session's public-folder tree), the
// expansion of the public-folder conditions into the folders they select, and
// the record of a public folder in an interval log. The library's start-up
// installs the expansion and the selection record class in the engine's seam.
#include "mapiactions/kinds/public_folder_kinds.h"

#include <vector>

#include "directory/exchange/exchange_blocks.h"
#include "infoblock/block/block_pointers.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/lookup/lookup_value.h"
#include "infoblock/rules/input.h"
#include "mapi/objects/mapi_session_block.h"
#include "mapiactions/actions/mapi_action_support.h"
#include "mapiactions/folders/folder_actions.h"

namespace public_folder_kinds {
namespace {

constexpr char16_t kAllPublicFoldersLookup[] = u"MailStorePublicFolders.MailFolderAllPublicFolders";
constexpr char16_t kApplicationSessionLookup[] = u"Application.AppWideObjects.MailSession";

// Fails the reader with the block's errors, or 16000115 when the block
// recorded none.
BOOL FailFrom(CVOKErrors& reader, const CVOKErrors& block) {
  return block.GetErrorCount() > 0 ? reader.ErrorFailFrom(&block) : reader.ErrorFail();
}

// Reads a named text value, trimmed; a failed read takes over the block's
// errors.
BOOL ReadTrimmedText(CVOKErrors& reader, CVOKInfoBlock& block, const char16_t* name, CString& text) {
  CVOKString value;
  if (!block.ReadNamedValue(CString(name), &value)) return FailFrom(reader, block);
  text = value.GetCString();
  text.Trim();
  return TRUE;
}

// The top of the public-folder tree of the session, opened; null with the
// reason on the reader.
CZIBVOKMapiPublicFolder* AllPublicFolders(CVOKErrors& reader, CZIBVOKMapiSession& session) {
  CVOKObject* found = VOKFindByLookup(&session, CVOKLookup(CString(kAllPublicFoldersLookup)), FALSE);
  auto* top = DYNAMIC_DOWNCAST(CZIBVOKMapiPublicFolder, found);
  if (top == nullptr) FailFrom(reader, session);
  return top;
}

// Appends a record of every folder below the folder (read through the
// nested subfolder walk) to the list; FALSE with the walk's errors.
BOOL AppendFoldersBelow(CVOKErrors& reader, CZIBVOKMapiFolder& folder, CZIBVOKMapiPublicFoldersAssociated& list) {
  CZIBVOKMapiPublicFoldersAssociated below;
  CZAVOKMapiFolderSubfoldersGetNested nested;
  if (!nested.RunWithSourceAndDestination(&folder, &below)) return FailFrom(reader, nested);
  for (INT i = 0; i < below.GetCount(); ++i) {
    const CVOKInfoBlockAssociated* record = below.GetAt(i);
    if (record == nullptr || list.AddAssociated(record) == nullptr) return FailFrom(reader, list);
  }
  return TRUE;
}

BOOL ExpandSpecific(CZCVOKMapiPublicFolderSpecific& condition, CZIBVOKMapiPublicFoldersAssociated& list) {
  CVOKInfoBlocksAssociated& selected = condition.GetSelected();
  for (INT i = 0; i < selected.GetCount(); ++i) {
    const CVOKInfoBlockAssociated* record = selected.GetAt(i);
    if (record == nullptr || list.AddAssociated(record) == nullptr) return FailFrom(condition, list);
  }
  if (!condition.GetIncludeSubfolders()) return TRUE;
  for (INT i = 0; i < selected.GetCount(); ++i) {
    CVOKPtrAutoDeleteObject holder;
    auto* folder = DYNAMIC_DOWNCAST(CZIBVOKMapiFolder, selected.LoadItem(selected.GetAt(i), holder));
    if (folder == nullptr) return condition.ErrorFail();
    const BOOL appended = AppendFoldersBelow(condition, *folder, list);
    folder->ClearInterface();
    if (!appended) return FALSE;
  }
  return TRUE;
}

BOOL ExpandServers(CZCVOKMapiPublicFolderBelongsToExchangeServer& condition, CZIBVOKMapiPublicFoldersAssociated& list) {
  auto* session = DYNAMIC_DOWNCAST(CZIBVOKMapiSession,
                                   VOKFindByLookup(&condition, CVOKLookup(CString(kApplicationSessionLookup)), FALSE));
  if (session == nullptr) return condition.ErrorFail();
  CVOKInfoBlock holder;
  std::vector<CVOKInfoBlock*> servers;
  if (!condition.GetSelectedServers(holder, servers)) return FALSE;
  for (CVOKInfoBlock* server : servers) {
    if (!server->IsKindOf(RUNTIME_CLASS(CZIBVOKExchangeServer))) return condition.ErrorFail();
    // Every server starts from the whole list of top-level folders.
    CZIBVOKMapiPublicFolder* top = AllPublicFolders(condition, *session);
    if (top == nullptr) return FALSE;
    top->GetSubfolders().ResetMembers();
    CZAVOKExchangeServerPublicFoldersGet held;
    if (!held.RunWithSourceAndDestination(server, session)) return FailFrom(condition, held);
    CZIBVOKMapiFolders& folders = top->GetSubfolders();
    for (INT i = 0; i < folders.GetSubBlockCount(); ++i) {
      auto* folder = DYNAMIC_DOWNCAST(CZIBVOKMapiPublicFolder, folders.GetSubBlockAt(i));
      if (folder == nullptr) continue;
      if (list.AddAssociated(folder) == nullptr) return FailFrom(condition, list);
      if (!AppendFoldersBelow(condition, *folder, list)) return FALSE;
    }
  }
  return TRUE;
}

}  // namespace
}  // namespace public_folder_kinds

// --- The public folders of a server ---------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKExchangeServerPublicFoldersGet, CVOKAction)

CZAVOKExchangeServerPublicFoldersGet::CZAVOKExchangeServerPublicFoldersGet(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKExchangeServer),
                                                  RUNTIME_CLASS(CZIBVOKMapiSession));
}

BOOL CZAVOKExchangeServerPublicFoldersGet::Execute(CVOKObject* object) {
  CZIBVOKExchangeServer* server = nullptr;
  CZIBVOKMapiSession* session = nullptr;
  if (!MapiTakePair(*this, object, server, session)) return FALSE;
  CString name;
  if (!public_folder_kinds::ReadTrimmedText(*this, *server, u"cn", name)) return FALSE;
  if (name.IsEmpty()) return ErrorFailNullObject();
  CZIBVOKMapiPublicFolder* top = public_folder_kinds::AllPublicFolders(*this, *session);
  if (top == nullptr) return FALSE;
  // Stepping into the list reads the top-level folders once.
  if (VOKFindByLookup(top, CVOKLookup(CString(u"Subfolders")), FALSE) == nullptr) {
    return public_folder_kinds::FailFrom(*this, *top);
  }
  CZIBVOKMapiFolders& folders = top->GetSubfolders();
  for (INT i = folders.GetSubBlockCount(); i-- > 0;) {
    auto* folder = DYNAMIC_DOWNCAST(CZIBVOKMapiPublicFolder, folders.GetSubBlockAt(i));
    if (folder == nullptr) continue;
    CVOKString replica;
    const BOOL read = folder->ReadNamedValue(CString(u"MAPI=PR_REPLICA_SERVER"), &replica);
    CString text = replica.GetCString();
    text.Trim();
    if (!read || text.CompareNoCase(name) != 0) folders.RemoveSubBlock(folder);
  }
  return TRUE;
}

// --- Records ----------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBVOKMapiPublicFolderAssociatedProcessing, CZIBVOKMapiPublicFolderAssociated)

CZIBVOKMapiPublicFolderAssociatedProcessing::CZIBVOKMapiPublicFolderAssociatedProcessing() {
  SetProcessing(new CVOKInfoBlockAssociatedProcessing);
}

// --- The conditions' expansion ----------------------------------------------------------------

BOOL ExpandPublicFolderCondition(CVOKMailObjectListCondition& condition, CVOKObject* target) {
  auto* list = DYNAMIC_DOWNCAST(CZIBVOKMapiPublicFoldersAssociated, target);
  if (list == nullptr || list->GetCount() != 0) return condition.ErrorFail();
  if (auto* specific = DYNAMIC_DOWNCAST(CZCVOKMapiPublicFolderSpecific, &condition)) {
    return public_folder_kinds::ExpandSpecific(*specific, *list);
  }
  if (auto* servers = DYNAMIC_DOWNCAST(CZCVOKMapiPublicFolderBelongsToExchangeServer, &condition)) {
    return public_folder_kinds::ExpandServers(*servers, *list);
  }
  return condition.ErrorFail();
}

void InstallPublicFolderServices() {
  VOKMailObjectServices& services = MailObjectServices();
  services.SelectionRecordClass(VOKMailObjectKind::kPublicFolder) = RUNTIME_CLASS(CZIBVOKMapiPublicFolderAssociated);
  services.expandPublicFolders = &ExpandPublicFolderCondition;
}
