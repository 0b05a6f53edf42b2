// The product attachment move's way into the single share, offered to policies
// on Exchange mailboxes only. The attachment's bytes are written as a new file
// (never over an existing one, flushed) into the single-share service's request
// folder "In", named after the request with ".att"; a taken name draws another
// request number, at most kAttachmentFileAttempts times. The request then goes
// to the service, which answers the stored file's path. The file is removed
// again unless the service took the request; once taken, the service owns it.
// The link left in the mail is the web link of the stored file, or a file link.
// These are the two steps of the mail layer's move (StoreAttachment and
// SetResultLink, mapiactions/attachments/attachment_save.h) that differ for
// the single share; the move's order, its completion and its undo stay the
// mail layer's.
#include <string>

#include "directory/exchange/exchange_discovery.h"
#include "directory/objects/ad_object.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/rules/block_rules.h"
#include "infoblock/storage/config_road.h"
#include "mapi/messages/mapi_message_block.h"
#include "mapiactions/attachments/attachment_save.h"
#include "mapiactions/messages/body_action_declarations.h"
#include "platform/win32/files.h"
#include "platform/win32/handles.h"
#include "product/assignments/assignments.h"
#include "product/rules/product_file_actions.h"
#include "product/services/server_blocks.h"
#include "product/singleshare/single_share_links.h"
#include "product/singleshare/single_share_servers.h"
#include "product/singleshare/single_share_thread.h"
#include "service/communications/communications_files.h"
#include "config/filesystem/file_system.h"
#include "system/shares/share_blocks.h"
#include "system/shares/storage_locations.h"

namespace {

// Draws of a new request number when the attachment file's name is taken.
constexpr int kAttachmentFileAttempts = 20;

// The computer a UNC folder (\\SERVER\share\...) lies on; empty for any
// other path.
CString ComputerOfFolder(const CString& folder) {
  const std::u16string text(folder.view());
  if (text.size() < 3 || text[0] != u'\\' || text[1] != u'\\') return CString();
  const size_t end = text.find(u'\\', 2);
  return CString(text.substr(2, end == std::u16string::npos ? std::u16string::npos : end - 2));
}

// Writes the bytes as a new file (never over one that is there), flushed.
// FALSE with the system error in error; ERROR_FILE_EXISTS when the name is
// taken.
BOOL WriteNewFile(const CString& path, const CVOKBinary& bytes, DWORD& error) {
  error = ERROR_SUCCESS;
  HANDLE file = CreateFileW(path.GetString(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = GetLastError();
    return FALSE;
  }
  const BYTE* data = static_cast<const BYTE*>(bytes.GetData());
  size_t left = bytes.GetSize();
  BOOL ok = TRUE;
  while (ok && left > 0) {
    const DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
    DWORD written = 0;
    ok = WriteFile(file, data, chunk, &written, nullptr) && written == chunk;
    data += chunk;
    left -= chunk;
  }
  if (ok) ok = FlushFileBuffers(file);
  if (!ok) error = GetLastError();
  CloseHandle(file);
  if (!ok) {
    DeleteFileW(path.GetString());
    if (error == ERROR_SUCCESS) error = ERROR_GEN_FAILURE;
  }
  return ok;
}

}  // namespace

CZAQJMapiAttachmentMove::CZAQJMapiAttachmentMove(DWORD classId) : CZAVOKMapiAttachmentMove(classId) {
  AddSubBlock(&m_serviceFolder, kItemNotSaved);
  AddSubBlock(&m_request, kItemNotSaved);
}

CZAQJMapiAttachmentMove::~CZAQJMapiAttachmentMove() {
  RemoveSubBlock(&m_request);
  RemoveSubBlock(&m_serviceFolder);
}

BOOL CZAQJMapiAttachmentMove::IsSingleShare() {
  return GetOptionsLocation().GetLocationType().GetValue() == CZIBVOKFileOptionsLocation::kSingleShareServer;
}

BOOL CZAQJMapiAttachmentMove::StoreAttachment(CZIBVOKMapiAttachment* attachment) {
  if (!IsSingleShare()) return CZAVOKMapiAttachmentMove::StoreAttachment(attachment);
  return StoreInSingleShare(attachment);
}

BOOL CZAQJMapiAttachmentMove::SetResultLink() {
  if (!IsSingleShare()) return CZAVOKMapiAttachmentMove::SetResultLink();
  const CString stored = GetResultFile().GetFullPath().GetCString();
  CString link = VOKSingleShareWebLink(m_linkFolder, m_linkAddress, stored);
  if (link.IsEmpty()) link = CString(u"file://") + stored;
  const CVOKString hyperlink(link);
  GetResultFile().SetDataItemValue(CString(u"Hyperlink"), &hyperlink);
  return TRUE;
}

BOOL CZAQJMapiAttachmentMove::PrepareLocation(CVOKObject* object) {
  if (IsSingleShare()) return PrepareSingleShare(object);
  CZAVOKFileFolderOptionsLocationInitialize initialize;
  initialize.SetParentLink(this);
  initialize.SetLocation(&GetOptionsLocation());
  CZIBVOKFileFolder folder;
  const BOOL done = VOKRunAction(*this, &initialize, object, &folder);
  initialize.SetLocation(nullptr);
  initialize.SetParentLink(nullptr);
  return done ? TRUE : ErrorPropagate();
}

void CZAQJMapiAttachmentMove::StoragePlacesAdd(VOKStoragePlaces& places) {
  if (!IsSingleShare()) return;
  const CString main = m_serviceFolder.GetFullPath().GetCString();
  if (!main.IsEmpty()) places.folders.emplace_back(main.view());
  if (!m_linkFolder.IsEmpty() && !m_linkAddress.IsEmpty()) {
    places.folders.emplace_back(m_linkFolder.view());
    places.webFolders.emplace_back(m_linkAddress.view(), m_linkFolder.view());
  }
}

BOOL CZAQJMapiAttachmentMove::PrepareSingleShare(CVOKObject* /*object*/) {
  m_serviceFolder.SetFullPath(CString());
  SetLinkBase(CString(), CString());
  auto* exchange = FindAncestorOfClass(RUNTIME_CLASS(CZIBQJExchangeServer));
  if (exchange == nullptr) return ErrorFail();

  // The chosen server, read from its configuration under the Exchange
  // server's routing group (the one the server block knows, else the one
  // the directory names).
  CZIBVOKExchangeRoutingGroup found;
  CZIBVOKExchangeRoutingGroup* group = VOKSingleShareRoutingGroupOf(*this, exchange, &found);
  if (group == nullptr) return ErrorPropagate();
  CZIBQJSingleShareServer server;
  server.SetParentLink(group);
  CVOKInfoBlockAssociatedKey& chosen = GetOptionsLocation().GetSingleShareAssociated();
  if (chosen.m_key.IsEmpty() || !chosen.SetFromInfoBlockGuarded(&server)) return ErrorFail();
  if (!VOKConfigReadIfNeeded(server, CString(), FALSE)) return ErrorFailFrom(&server);
  CZIBQJServiceSingleShare* service = server.GetService();
  if (service == nullptr) return ErrorFail();
  if (!VOKConfigReadIfNeeded(*service, CString(), FALSE)) return ErrorFailFrom(service);

  // The service's installation folder, as its configuration gives it.
  CVOKString installed;
  if (!service->ReadNamedValue(CString(u"ServiceFolderInstalledFullPath"), &installed)) {
    return ErrorFailFrom(service);
  }
  if (installed.IsEmpty()) return ErrorFail();
  CString main = installed.GetCString();
  PathAddTrailingBackslash(main);
  m_serviceFolder.SetFullPath(main);

  // Links to stored files go through the web server when the single share
  // is a web folder.
  CZIBQJSingleShareLocation* location = server.GetLocation();
  if (location == nullptr) return ErrorFail();
  if (!VOKConfigReadIfNeeded(*location, CString(), FALSE)) return ErrorFailFrom(location);
  if (location->GetLocationType().GetValue() == CZIBVOKFileOptionsLocation::kWebFolder) {
    CString folder;
    if (!location->GetWebFolder().GetNetworkPath(folder)) return ErrorFailFrom(&location->GetWebFolder());
    // The web root is a folder on the web server's disk: another
    // computer's is reached through its share of the drive.
    CVOKString webServer;
    CVOKInfoBlock* server = location->GetWebFolder().GetServer();
    if (server != nullptr) server->ReadNamedValue(CString(u"displayName"), &webServer);
    SetLinkBase(VOKPathSeenFromHere(webServer.GetCString(), folder), location->GetWebFolder().GetHTTPPath());
  }

  // The service must answer before the rule starts on the object.
  CZIBVOKCommunicationsInfoPing ping;
  ping.SetParentLink(this);
  const BOOL answered = m_request.RunWithSourceAndDestination(&m_serviceFolder, &ping);
  ping.SetParentLink(nullptr);
  if (answered) return TRUE;
  return ErrorFailFromRequest();
}

BOOL CZAQJMapiAttachmentMove::ErrorFailFromRequest() {
  if (m_request.GetResultTimeoutAcknowledge()) return ErrorFailCode(kErrorNotAcknowledged, VOK_CODETYPE_FRAMEWORK);
  if (m_request.GetResultTimeoutResponse()) return ErrorFailCode(kErrorNotAnswered, VOK_CODETYPE_FRAMEWORK);
  return ErrorFailFrom(&m_request);
}

BOOL CZAQJMapiAttachmentMove::StoreInSingleShare(CZIBVOKMapiAttachment* attachment) {
  // The service stores the file and owns it: this move wrote none it may
  // remove again.
  ClearFileWritten();
  GetResultFile().Clear();
  GetResultFile().SetFullPath(CString());
  if (FindAncestorOfClass(RUNTIME_CLASS(CZIBQJExchangeServer)) == nullptr) return ErrorFail();
  // The single share is offered to moves of policies on Exchange mailboxes
  // only.
  if (FindAncestorOfClass(RUNTIME_CLASS(CZPQJAssignmentExchangeMailboxes)) == nullptr) return ErrorFail();
  const CString main = m_serviceFolder.GetFullPath().GetCString();
  if (main.IsEmpty()) return ErrorFail();
  if (attachment == nullptr) return ErrorFail();

  CZIBQJSingleShareThreadInfo record;
  record.SetParentLink(this);
  struct Unlink {
    CZIBQJSingleShareThreadInfo& record;
    ~Unlink() { record.SetParentLink(nullptr); }
  } unlink{record};
  record.SetConfigID(VOKCommunicationsNewConfigID());
  if (record.GetConfigID() == 0) return ErrorFail();

  CVOKString name;
  if (!attachment->ReadNamedValue(CString(u"DisplayName"), &name)) return ErrorFailFrom(attachment);
  // A name that names no file (".", "..", blanks only, none at all) is
  // stored under a name of its own, as the service would store it: the
  // attachment moves with the others.
  CString fileName = VOKAttachmentFileNameMakeSafe(name.GetCString());
  if (fileName.IsEmpty()) fileName = CString(VOK_ATTACHMENT_FILE_NAME_UNNAMED);
  record.SetInFilename(fileName);

  // The owner: its SID reads the stored file, its mailbox store counts it.
  auto* owner =
      DYNAMIC_DOWNCAST(CZIBVOKADObject, VOKFindByLookup(attachment, CVOKLookup(CString(u"MailObjectSource")), FALSE));
  if (owner == nullptr) return ErrorFail();
  CVOKSID sid;
  if (!owner->ReadNamedValue(CString(u"LDAP=objectSID"), &sid)) return ErrorFailFrom(owner);
  if (sid.IsEmpty()) return ErrorFail();
  record.GetInSIDs().Add(&sid);
  CVOKString storeDn;
  if (!owner->ReadNamedValue(CString(u"LDAP=homeMDB"), &storeDn)) return ErrorFailFrom(owner);
  record.SetInExchangeMailboxStoreDN(storeDn.GetCString());

  if (!PrepareRequestRecord(&record, &m_request)) return ErrorFailFrom(&m_request);

  // The attachment's bytes, as the store delivers them.
  CZAVOKMapiAttachmentRead read;
  read.SetParentLink(this);
  const BOOL readDone = read.Execute(attachment);
  read.SetParentLink(nullptr);
  if (!readDone) return ErrorFailFrom(&read);
  record.SetInFileBytes(static_cast<const BYTE*>(attachment->GetData().GetData()),
                        static_cast<size_t>(attachment->GetData().GetSize()));

  // The bytes go beside the request, named after it; a name that is taken
  // draws another request number.
  CString attachmentPath;
  for (int attempt = 0;; ++attempt) {
    CString recordName;
    if (!record.GetRecordFileName(recordName)) return ErrorFailFrom(&record);
    if (recordName.IsEmpty()) return ErrorFail();
    attachmentPath = main + CString(u"In\\") + recordName + CString(u".att");
    DWORD error = ERROR_SUCCESS;
    if (WriteNewFile(attachmentPath, attachment->GetData(), error)) break;
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return ErrorAddSystem(error, 0);
    if (attempt + 1 >= kAttachmentFileAttempts) return ErrorAddSystem(error, 0);
    record.SetConfigID(VOKCommunicationsNewConfigID());
  }
  const DWORD configId = record.GetConfigID();
  // The file goes again when the request cannot be handed over, or was
  // answered under another number; the service removes it once handled.
  struct Leftover {
    CString path;
    bool keep = false;
    ~Leftover() {
      if (!keep) DeleteFileW(path.GetString());
    }
  } leftover{attachmentPath};

  if (!m_request.RunWithSourceAndDestination(&m_serviceFolder, &record)) {
    // A request the service took still owns its file.
    leftover.keep = !m_request.GetResultTimeoutAcknowledge() && record.GetConfigID() == configId;
    return ErrorFailFromRequest();
  }
  leftover.keep = record.GetConfigID() == configId;
  // The stored file's path on the single-share server's disk, reached from
  // here as the service's folder is (its computer's share of the drive).
  const CString stored = VOKPathSeenFromHere(ComputerOfFolder(main), record.GetOutFullPath().GetCString());
  if (stored.IsEmpty()) return ErrorFail();

  GetResultFile().SetFullPath(stored);
  return TRUE;
}
