// Request e-mails: services that cannot reach each other's folders hand records
// to each other through their mailboxes. A request e-mail's subject is the
// record's file name with the receiver in place of the sender; it carries the
// record sealed under the installation key for that subject as "<class ID>.dat"
// and a files record's bytes as "FileData.dat". A message is taken only when
// its seal holds and its sender is known; other services' messages stay in the
// Inbox untouched, and refused ones stay too, so nothing is lost.
#include "mapiactions/requests/request_emails.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/containers/infoblock_lock.h"
#include "core/lock.h"
#include "core/seams.h"
#include "directory/objects/ad_object.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/rules/input.h"
#include "infoblock/rules/block_rules.h"
#include "mapi/messages/mapi_mail_user.h"
#include "mapi/messages/mapi_message_block.h"
#include "mapi/objects/mapi_session_block.h"
#include "mapi/runtime/mapi_library.h"
#include "mapi/stores/mapi_store_block.h"
#include "mapiactions/messages/message_send.h"
#include "mapiactions/messages/outgoing_mail.h"
#include "mapiactions/sessions/mailbox_logon.h"
#include "mapiactions/sessions/session_actions.h"
#include "platform/mapi/mapi_interfaces.h"
#include "platform/mapi/mapi_types.h"
#include "platform/win32/clock.h"
#include "service/app.h"
#include "service/communications/communications_files.h"
#include "service/communications/communications_info.h"
#include "service/communications/communications_key.h"
#include "service/communications/communications_peers.h"
#include "service/communications/communications_processor.h"
#include "service/communications/communications_request.h"
#include "service/communications/service_master.h"
#include "service/install/install_settings.h"
#include "service/install/master_name.h"
#include "service/seams.h"
#include "service/service_block.h"
#include "service/service_process.h"
#include "system/access/app_wide_objects.h"
#include "config/files/file_associated.h"
#include "config/filesystem/file_system.h"
#include "infoblock/block/block_values.h"

// Guards g_inboxes, which maps an e-mail processor to its open Inbox. VOKRequestInboxOpen adds the
// entry, VOKRequestInboxRun polls it until a stop and then has VOKRequestInboxClose take it out.
// The lock covers the map and not the state behind it: a poll takes its own shared_ptr through
// InboxOf and does its MAPI work without the lock. A processor that has no entry has no mail
// logon, and its poll and run succeed without doing anything.
constinit CVOKLock g_requestInboxesLock{kVOKLockTable, "g_requestInboxesLock"};

namespace request_email_detail {

// The wait of the Inbox run between two looks, in 100 ms sleeps.
constexpr DWORD kPollSleepMs = 100;
// The longest wait between two looks at the Inbox when no notification comes: 300000 ms in sleeps
// of 100 ms is 3000 rounds, about five minutes. It also covers a store whose notification gets
// lost.
constexpr DWORD kPollPeriodMs = 300000;
// FILETIME counts in 100 ns units, so a minute is 60 x 10,000,000 of them. The constant is 64 bits
// wide so that multiplying it by the minutes is done in 64 bits too.
constexpr ULONGLONG kUnitsPerMinute = 600000000ull;

// No padding is added: 42 gives "42". The places that compare the result with the first eight
// characters of a subject or key therefore rely on class IDs that have eight digits.
CString Digits(DWORD value) {
  const std::string text = std::to_string(value);
  return CString(std::u16string(text.begin(), text.end()));
}

// The address without a leading "SMTP:" (any case).
CString PlainAddress(const CString& address) {
  // The length must exceed 5, so a bare "SMTP:" with nothing behind it comes back unchanged
  // instead of turning into an empty address.
  const std::u16string_view text = address.view();
  if (text.size() > 5 && CString(std::u16string(text.substr(0, 5))).CompareNoCase(u"SMTP:") == 0) {
    return CString(std::u16string(text.substr(5)));
  }
  return address;
}

// MAPI marks a property it could not deliver by putting PT_ERROR into the tag's type. The type
// test catches that, so a missing subject, sender or file name reads as an empty string and the
// union is not read as a pointer.
std::u16string PropText(const SPropValue& value) {
  if (PROP_TYPE(value.ulPropTag) == PT_UNICODE && value.Value.lpszW != nullptr) return value.Value.lpszW;
  return std::u16string();
}

using mapiactions::Buffer;
using mapiactions::Held;

// Owns one row set from QueryRows. FreeProws releases the rows' property arrays along with the
// set, so whatever is needed from a row must be copied out before this goes out of scope.
struct Rows {
  LPSRowSet p = nullptr;
  ~Rows() {
    if (p != nullptr) CallFreeProws(p);
  }
};

// The default store of the application's mail session; null with the
// errors on the block.
IMsgStore* SessionStore(CVOKInfoBlock& errors) {
  // The pointer handed back carries no reference for the caller. VOKRequestInboxOpen, which keeps
  // the store beyond the call, adds its own.
  auto* session = DYNAMIC_DOWNCAST(CZIBVOKMapiSession, AppWideObjectGet(RUNTIME_CLASS(CZIBVOKMapiSession)));
  if (session == nullptr) {
    errors.ErrorFail();
    return nullptr;
  }
  CZIBVOKMapiStore* store = nullptr;
  if (!session->GetDefaultStore(store, TRUE) || store == nullptr) {
    errors.ErrorFailFrom(session);
    return nullptr;
  }
  auto* mapiStore = static_cast<IMsgStore*>(store->GetStoreInterface().GetTyped());
  if (mapiStore == nullptr) errors.ErrorFail();
  return mapiStore;
}

HRESULT OpenInboxFolder(IMsgStore* store, IMAPIFolder** folder, std::string* entryId) {
  *folder = nullptr;
  // A null message class asks MAPI for the default receive folder, which is the Inbox. The entry
  // ID buffer is freed when the function ends, so a caller that wants the ID, as Advise does, gets
  // a copy of its bytes. MAPI_MODIFY is needed because handled messages are deleted through this
  // folder.
  ULONG size = 0;
  LPENTRYID id = nullptr;
  HRESULT result = store->GetReceiveFolder(nullptr, 0, &size, &id, nullptr);
  Buffer hold{id};
  if (FAILED(result)) return result;
  if (id == nullptr || size == 0) return MAPI_E_NOT_FOUND;
  if (entryId != nullptr) entryId->assign(reinterpret_cast<const char*>(id), size);
  ULONG type = 0;
  return store->OpenEntry(size, id, nullptr, MAPI_MODIFY, &type, reinterpret_cast<LPUNKNOWN*>(folder));
}

// --- The Inbox of an e-mail processor ------------------------------------------------------------

// Sets its flag when new mail comes.
class CNewMailSink final : public IMAPIAdviseSink {
 public:
  // The sink shares ownership of the flag with InboxState instead of pointing at the state. A
  // notification that arrives while the state is being torn down still writes to a live flag.
  explicit CNewMailSink(std::shared_ptr<std::atomic<bool>> flag) : m_flag(std::move(flag)) {}
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (iid == IID_IUnknown || iid == IID_IMAPIAdviseSink) {
      AddRef();
      *object = static_cast<IMAPIAdviseSink*>(this);
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return m_references.fetch_add(1) + 1; }
  ULONG Release() override {
    // fetch_sub returns the count before the subtraction, hence the minus 1. The result is kept in
    // a local because m_references no longer exists once the object has deleted itself.
    const ULONG left = m_references.fetch_sub(1) - 1;
    if (left == 0) delete this;
    return left;
  }
  ULONG OnNotify(ULONG, LPNOTIFICATION) override {
    // MAPI may call this on a thread of its own, so it does no mail work and only raises the
    // atomic flag. The waiting loop of VOKRequestInboxRun sees it after its current sleep and
    // polls again.
    m_flag->store(true);
    return 0;
  }

 private:
  std::shared_ptr<std::atomic<bool>> m_flag;
  // Starts at 1 for the creator, who has to call Release once the store has been given the sink.
  std::atomic<ULONG> m_references{1};
};

// What one processor needs between polls. The destructor ends the notification before it lets go
// of the store, since Unadvise is a call on that store; a connection of 0 means Advise never
// succeeded and there is nothing to end. Because polls hold it by shared_ptr, the teardown happens
// when the last holder is done.
struct InboxState {
  IMsgStore* store = nullptr;  // one reference held
  ULONG_PTR connection = 0;
  std::shared_ptr<std::atomic<bool>> newMail = std::make_shared<std::atomic<bool>>(false);
  std::set<std::string> looked;  // entry IDs looked at in this run
  ~InboxState() {
    if (store != nullptr) {
      if (connection != 0) store->Unadvise(connection);
      store->Release();
    }
  }
};

// Guarded by g_requestInboxesLock.
std::map<CZPVOKCommunicationsProcessorEmail*, std::shared_ptr<InboxState>> g_inboxes;

// Returns a shared copy taken under the lock, so a close on another thread cannot destroy the
// state while the caller works with it. Null means that no Inbox is open for the processor.
std::shared_ptr<InboxState> InboxOf(CZPVOKCommunicationsProcessorEmail* processor) {
  const CVOKLockGuard lock(g_requestInboxesLock);
  const auto found = g_inboxes.find(processor);
  return found != g_inboxes.end() ? found->second : nullptr;
}

// The mail logon type of the service block; 0 when it has no settings.
DWORD LogonTypeOf(CZIBVOKService* service) {
  // Each link may be missing: no service, no settings, no "LogonType" item, or an item that is not
  // an mDWORD. All of these give 0, which callers treat as "no mail".
  CVOKInfoBlock* settings = service != nullptr ? service->GetMailLogonSettings() : nullptr;
  const auto* type = settings != nullptr ? DYNAMIC_DOWNCAST(mDWORD, settings->GetDataItem(u"LogonType")) : nullptr;
  return type != nullptr ? type->GetValue() : 0;
}

// Records on the e-mail processor why a request e-mail was refused, with
// the code, and fails. The message stays in the Inbox: mail the service
// could not take is never thrown away.
BOOL Refuse(CZPVOKCommunicationsProcessorEmail* email, const CString& subject, const char16_t* reason, DWORD code) {
  // The subject comes from outside and goes through VOKCommunicationsDefused before it enters the
  // error text. Returning FALSE lets callers write "return Refuse(...)". The entry ID stays in
  // InboxState::looked, so the same message is not reported again at the next poll.
  email->ErrorAddText(CString(u"A request e-mail was refused and left in the Inbox: ") +
                          VOKCommunicationsDefused(subject) + CString(u" (") + CString(reason) + CString(u")."),
                      VOK_CODETYPE_TEXT, code);
  return FALSE;
}

struct Attachment {
  std::u16string name;
  std::string data;
};

// The sender's address and the attachments of a message.
HRESULT ReadMessage(IMessage* message, std::u16string& sender, std::vector<Attachment>& attachments) {
  // The sender is optional here: when GetProps fails, the result is overwritten below and the
  // sender stays empty. A failure to list the attachments, on the other hand, ends the read,
  // because without them there is no record.
  SizedSPropTagArray(1, senderTags) = {1, {PR_SENDER_EMAIL_ADDRESS_W}};
  ULONG count = 0;
  LPSPropValue values = nullptr;
  HRESULT result = message->GetProps(reinterpret_cast<LPSPropTagArray>(&senderTags), 0, &count, &values);
  {
    Buffer hold{values};
    if (SUCCEEDED(result) && values != nullptr && count == 1) sender = PropText(values[0]);
  }
  Held<IMAPITable> table;
  result = message->GetAttachmentTable(0, table.out());
  if (FAILED(result)) return result;
  SizedSPropTagArray(1, columns) = {1, {PR_ATTACH_NUM}};
  result = table.p->SetColumns(reinterpret_cast<LPSPropTagArray>(&columns), 0);
  if (FAILED(result)) return result;
  // The numbers are gathered in batches of up to 50 rows until an empty set comes, and the
  // attachments are opened afterwards. A row whose tag is not PR_ATTACH_NUM carries an error in
  // place of a number and is passed over.
  std::vector<LONG> numbers;
  for (;;) {
    Rows rows;
    result = table.p->QueryRows(50, 0, &rows.p);
    if (FAILED(result)) return result;
    if (rows.p == nullptr || rows.p->cRows == 0) break;
    for (ULONG i = 0; i < rows.p->cRows; ++i) {
      const SRow& row = rows.p->aRow[i];
      if (row.cValues >= 1 && row.lpProps[0].ulPropTag == PR_ATTACH_NUM) numbers.push_back(row.lpProps[0].Value.l);
    }
  }
  for (const LONG number : numbers) {
    Held<IAttach> attach;
    result = message->OpenAttach(static_cast<ULONG>(number), nullptr, 0, attach.out());
    if (FAILED(result)) return result;
    SizedSPropTagArray(2, tags) = {2, {PR_ATTACH_LONG_FILENAME_W, PR_ATTACH_DATA_BIN}};
    LPSPropValue props = nullptr;
    result = attach.p->GetProps(reinterpret_cast<LPSPropTagArray>(&tags), 0, &count, &props);
    Buffer hold{props};
    // An attachment whose properties cannot be read is left out and the others go on. If only its
    // data is missing, it is still listed with empty data. A failing OpenAttach is stricter and
    // fails the whole message.
    if (FAILED(result) || props == nullptr || count != 2) continue;
    Attachment attachment;
    attachment.name = PropText(props[0]);
    if (props[1].ulPropTag == PR_ATTACH_DATA_BIN && props[1].Value.bin.lpb != nullptr) {
      attachment.data.assign(reinterpret_cast<const char*>(props[1].Value.bin.lpb), props[1].Value.bin.cb);
    }
    attachments.push_back(std::move(attachment));
  }
  return S_OK;
}

// MAPI deletes by list, so the one entry ID is wrapped as a list of one. The casts only meet
// MAPI's non-const signatures; entryId must outlive the call because the list points into it.
HRESULT DeleteMessage(IMAPIFolder* inbox, const std::string& entryId) {
  SBinary id{static_cast<ULONG>(entryId.size()), reinterpret_cast<LPBYTE>(const_cast<char*>(entryId.data()))};
  ENTRYLIST list{1, &id};
  return inbox->DeleteMessages(&list, 0, nullptr, 0);
}

// The own key of the service block above the block (as its records carry
// it); empty when it cannot be formed.
CString OwnKey(CVOKInfoBlock* block) {
  // A throwaway record is hung below the block and prepared by the same PrepareRequestRecord that
  // SendRecord uses. Receiver and sender thus form the key in one way, which the subject
  // comparison in ProcessMessage depends on.
  CZIBVOKCommunicationsInfo probe;
  probe.SetParentLink(block);
  probe.SetConfigID(1);
  if (!PrepareRequestRecord(&probe, &probe)) return CString();
  return probe.GetInSenderUniqueKey().GetCString();
}

// Handles one message of the Inbox (see the top of the header).
BOOL ProcessMessage(CZPVOKCommunicationsProcessorEmail* email, InboxState& state, IMAPIFolder* inbox,
                    const std::string& entryId, const CString& subject) {
  // The entry ID is noted before anything else is checked, so each message is examined once per
  // opened Inbox, whatever the outcome. Otherwise each poll would report the same refused mail
  // again.
  if (entryId.empty()) return email->ErrorFailNullObject();
  if (!state.looked.insert(entryId).second) return TRUE;
  const std::u16string_view text = subject.view();
  // A subject of up to seven characters cannot hold an eight-digit class ID and is ordinary mail,
  // passed over without an error. The check also makes text[i] valid for the loop below and
  // substr(8) valid further down.
  if (text.size() <= 7) return TRUE;
  DWORD classId = 0;
  BOOL digits = TRUE;
  // Reads the class ID from the first eight characters: "12000053" builds up 1, 12, 120 and so on
  // to 12000053. The first character that is not a digit stops the count and makes the class null.
  // Eight digits reach 99,999,999 at most, which fits a DWORD.
  for (size_t i = 0; i < 8; ++i) {
    if (text[i] < u'0' || text[i] > u'9') digits = FALSE;
    if (digits) classId = classId * 10 + static_cast<DWORD>(text[i] - u'0');
  }
  const CRuntimeClass* recordClass = digits ? ClassRegistryGetClass(classId) : nullptr;
  // A subject that names no record class: no request can be read from it.
  if (recordClass == nullptr || !recordClass->IsDerivedFrom(RUNTIME_CLASS(CZIBVOKCommunicationsInfo))) {
    return Refuse(email, subject, u"its subject names no record class", VOK_ERROR_NULL_OBJECT);
  }
  CZIBVOKService* service = FindServiceBlock(email);
  if (service == nullptr || service->GetClassID() == 0) return email->ErrorFail();
  // The rest of the subject must equal this service's class ID in digits followed by its own key,
  // ignoring case. An empty key would let that comparison run on the class ID alone, so it fails
  // here.
  const CString own = OwnKey(email);
  if (own.IsEmpty()) return email->ErrorFail();
  // A request for another service stays for it.
  if (CString(std::u16string(text.substr(8))).CompareNoCase(Digits(service->GetClassID()) + own) != 0) return TRUE;

  auto* processor = static_cast<CZPVOKCommunicationsProcessor*>(
      email->FindAncestorOfClass(RUNTIME_CLASS(CZPVOKCommunicationsProcessor)));
  if (processor == nullptr) return email->ErrorFail();
  Held<IMessage> message;
  ULONG type = 0;
  HRESULT result = inbox->OpenEntry(static_cast<ULONG>(entryId.size()),
                                    reinterpret_cast<LPENTRYID>(const_cast<char*>(entryId.data())), nullptr, 0, &type,
                                    reinterpret_cast<LPUNKNOWN*>(message.out()));
  if (FAILED(result)) return email->ErrorFailMapi(result);
  std::u16string sender;
  std::vector<Attachment> attachments;
  // Sender and attachments are copied into local memory, after which the message is closed.
  // Setting p to null keeps Held from releasing it a second time. Nothing of the message is open
  // any more when the request runs and the mail is deleted.
  result = ReadMessage(message.p, sender, attachments);
  if (FAILED(result)) return email->ErrorFailMapi(result);
  message.p->Release();
  message.p = nullptr;

  const CString recordName = Digits(classId) + CString(u".dat");
  // Points into the attachments vector, so the vector must not change from here on. The first
  // attachment with the expected name is the record; a second one of the same name is treated as a
  // further attachment.
  const Attachment* recordData = nullptr;
  for (const Attachment& attachment : attachments) {
    if (recordData == nullptr && CString(attachment.name).CompareNoCase(recordName) == 0) recordData = &attachment;
  }
  const auto refuse = [&](const char16_t* reason, DWORD code) { return Refuse(email, subject, reason, code); };
  if (recordData == nullptr) return refuse(u"no record", VOK_ERROR_NULL_OBJECT);

  // Success with a null thread is a case of its own, not an error. The entry ID is then taken out
  // of the looked set again, since the message was not really handled.
  CZPVOKCommunicationsProcessorThread* thread = nullptr;
  if (!processor->CreateThread(thread)) return email->ErrorFailFrom(processor);
  if (thread == nullptr) {
    // A stop came while the processor was full: the message is looked at
    // again by the next run.
    state.looked.erase(entryId);
    return TRUE;
  }
  // Takes the thread block out of the processor's list under that list's busy lock. Each way out
  // from here on has to call it once, or the block would stay in the list. The thread and its
  // record must not be used afterwards.
  const auto discard = [&] {
    CVOKInfoBlockLock lock(processor->GetThreads().GetBusyFlag());
    processor->GetThreads().RemoveSubBlock(thread);
  };
  thread->GetMailEntryID().SetData(reinterpret_cast<const BYTE*>(entryId.data()), static_cast<INT_PTR>(entryId.size()));
  CZIBVOKCommunicationsInfo* record = nullptr;
  {
    // The record is created inside the thread block, which is already in the processor's shared
    // list, so the same busy lock is held as for the removal.
    CVOKInfoBlockLock lock(processor->GetThreads().GetBusyFlag());
    record = thread->CreateRecord(recordClass);
  }
  if (record == nullptr) {
    discard();
    return email->ErrorFail();
  }
  VOKCommunicationsSeal seal = VOKCommunicationsSeal::kUnreadable;
  // SendRecord seals the record under the subject plus ".dat", and the same name must be rebuilt
  // here for the seal to hold. A record attached to a mail with another subject therefore does not
  // load. The name also identifies the request when it is noted as handled.
  const std::u16string sealName = std::u16string(text) + u".dat";
  ULONGLONG expiry = 0;
  if (!VOKCommunicationsLoadSealedRecord(record, recordData->data, sealName, kVOKCommunicationsSealRequest,
                                         processor->GetKey(), seal, &expiry)) {
    discard();
    return refuse(seal == VOKCommunicationsSeal::kExpired   ? u"expired"
                  : seal == VOKCommunicationsSeal::kTooLong ? u"sealed to live longer than any request may"
                  : seal == VOKCommunicationsSeal::kMissing ? u"no seal"
                  : seal == VOKCommunicationsSeal::kForged  ? u"the seal does not match"
                                                            : u"unreadable",
                  VOK_ERROR_GENERAL);
  }
  // 0 stands for a record that was never numbered.
  if (record->GetConfigID() == 0) {
    discard();
    return refuse(u"no request number", VOK_ERROR_NULL_OBJECT);
  }
  if (!VOKCommunicationsSenderKnown(*processor, *record)) {
    discard();
    return refuse(u"the sender is not a known service", VOK_ERROR_GENERAL);
  }
  // A request is obeyed once: a copy of one handled before is refused.
  if (BOOL seen = FALSE; !processor->NoteRequestHandled(CString(sealName), expiry, seen)) {
    discard();
    return refuse(seen ? u"a copy of a request handled before" : u"it cannot be noted as handled", VOK_ERROR_GENERAL);
  }
  // The sender and the further attachments beside the record. Names from
  // the mail are block names only, never paths.
  CVOKInfoBlock* extra = record->GetExtraData();
  // The block must be called "Sender": AddressAnswer looks it up by that name to find out where an
  // answer goes. The "SMTP:" prefix added below makes AddressOf choose this address.
  auto* senderBlock = DYNAMIC_DOWNCAST(
      CZIBVOKMapiMailUser, extra->CreateSubBlock(RUNTIME_CLASS(CZIBVOKMapiMailUser), 0, CString(u"Sender"), -1));
  if (senderBlock == nullptr) {
    discard();
    return email->ErrorFail();
  }
  senderBlock->GetDisplayName() = CString(sender);
  if (!sender.empty()) senderBlock->GetEmailAddresses().Add(CVOKString(CString(u"SMTP:" + sender)));
  for (const Attachment& attachment : attachments) {
    // Compares addresses and not names, so just the one attachment that was loaded as the record
    // is left out.
    if (&attachment == recordData) continue;
    auto* block = DYNAMIC_DOWNCAST(CZIBVOKMapiAttachment, extra->CreateSubBlock(RUNTIME_CLASS(CZIBVOKMapiAttachment), 0,
                                                                                CString(attachment.name), -1));
    if (block == nullptr) {
      discard();
      return email->ErrorFail();
    }
    const CVOKString nameText{CString(attachment.name)};
    block->GetFilenameLong() = CVOKStringUnicodeOrASCII(&nameText);
    block->GetData().SetData(reinterpret_cast<const BYTE*>(attachment.data.data()),
                             static_cast<INT_PTR>(attachment.data.size()));
  }
  email->WriteLogText(CVOKString(CString(u"Processing Request: ") + VOKCommunicationsDefused(subject)), 0, nullptr);
  // A request that fails while running is written to the log and does not fail this method. The
  // message leaves the Inbox in either case, as its name is already noted as handled and a second
  // try would be refused as a copy.
  if (!thread->Run(record, FALSE)) processor->LogRunErrors(0, thread);
  email->WriteLogText(CVOKString(CString(u"Done")), 0, nullptr);
  discard();
  DeleteMessage(inbox, entryId);
  return TRUE;
}

}  // namespace request_email_detail

using namespace request_email_detail;

// --- Sending ----------------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKCommunicationsRequestEmailSend, CVOKAction)

CZAVOKCommunicationsRequestEmailSend::CZAVOKCommunicationsRequestEmailSend(DWORD classId) : CVOKAction(classId) {
  // The destination supplies just the address. The receiver's key and class ID, which the subject
  // is built from, must already be on the source record.
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKCommunicationsInfo),
                                                  RUNTIME_CLASS(CZIBVOKMapiMailUserRecipient));
}

CZAVOKCommunicationsRequestEmailSend::~CZAVOKCommunicationsRequestEmailSend() = default;

CString CZAVOKCommunicationsRequestEmailSend::AddressOf(CVOKInfoBlock* block) {
  auto* user = DYNAMIC_DOWNCAST(CZIBVOKMapiMailUser, block);
  if (user == nullptr) return CString();
  // The first entry with an "SMTP:" prefix wins wherever it stands in the list. Without one, the
  // first entry that contains "@" is used. With a directory-style entry, a plain mail address and
  // an "SMTP:" entry in that order, the third is returned. No match, or a block that is no mail
  // user, gives an empty string.
  CVOKArrayString& addresses = user->GetEmailAddresses();
  CString fallback;
  for (INT i = 0; i < addresses.GetCount(); ++i) {
    const CString address = addresses.GetAtPtr(i)->GetCString();
    const std::u16string_view text = address.view();
    if (text.size() > 5 && CString(std::u16string(text.substr(0, 5))).CompareNoCase(u"SMTP:") == 0) return address;
    if (fallback.IsEmpty() && address.Find(u'@') >= 0) fallback = address;
  }
  return fallback;
}

BOOL CZAVOKCommunicationsRequestEmailSend::Execute(CVOKObject* object) {
  CZIBVOKCommunicationsInfo* record = nullptr;
  CZIBVOKMapiMailUserRecipient* recipient = nullptr;
  // Source and destination must both be of the declared classes, or nothing is sent.
  if (!VOKGetSourceAndDestinationAs(*this, object, record, recipient)) return FALSE;
  return SendRecord(record, AddressOf(recipient), nullptr);
}

// The common end of all the send actions. The caller has to set the recipient's unique key and
// info block ID on the record first. The method fills in the sender, forms the subject, seals the
// record and mails it. The order matters: whatever is changed on the record after the seal would
// not reach the receiver. fileData may be null, in which case the mail carries the record alone.
BOOL CZAVOKCommunicationsRequestEmailSend::SendRecord(CZIBVOKCommunicationsInfo* record, const CString& address,
                                                      const CVOKBinary* fileData) {
  if (record == nullptr) return ErrorFail();
  const CString to = PlainAddress(address);
  if (to.IsEmpty()) return ErrorFailNullObject();
  std::vector<BYTE> key;
  if (!VOKCommunicationsKeyGet(key)) return ErrorAddLastError(16000115);
  // The sender.
  if (!PrepareRequestRecord(record, this)) return FALSE;
  CZIBVOKService* service = FindServiceBlock(this);
  if (service == nullptr || service->GetClassID() == 0) return ErrorFail();
  record->SetInSenderInfoBlockID(service->GetClassID());
  record->SetInSenderDisplayName(service->GetServiceNameDisplay().GetCString());
  CVOKInfoBlock* extra = record->GetExtraData();
  if (extra == nullptr) return ErrorFail();
  // The server the service belongs to travels along as a copy: the enclosing CZIBVOKADServer if
  // there is one, otherwise the service's own server block. With neither, the request goes out
  // without it. A record that already carries "UniqueObjectProcessed" keeps it, so sending it
  // again adds no second copy.
  auto* server = static_cast<CVOKInfoBlock*>(service->FindAncestorOfClass(RUNTIME_CLASS(CZIBVOKADServer)));
  if (server == nullptr) server = service->GetServerService();
  if (server != nullptr && extra->FindSubBlock(CString(u"UniqueObjectProcessed")) == nullptr) {
    CVOKInfoBlock* copy =
        extra->CreateSubBlock(server->GetRuntimeClass(), kItemSaved, CString(u"UniqueObjectProcessed"), -1);
    if (copy == nullptr) return ErrorFail();
    if (auto* adServer = DYNAMIC_DOWNCAST(CZIBVOKADServer, copy)) adServer->SetReadsDisabled(TRUE);
    copy->CopyFrom(server, FALSE, FALSE);
    // Set again after the copy, because the lookup above finds the block by this name when the
    // record is sent another time.
    copy->SetName(CString(u"UniqueObjectProcessed"));
  }
  // 0 means that no lifetime was chosen. It is replaced before the seal and the mail's expiry are
  // computed, as both use this value.
  if (record->GetInExpireMinutes() == 0) record->SetInExpireMinutes(kDefaultExpireMinutes);

  // The subject: the record's file name with the receiver in place of the
  // sender.
  const DWORD configId = record->GetConfigID();
  const DWORD senderId = record->GetInSenderInfoBlockID();
  const CString senderKey = record->GetInSenderUniqueKey().GetCString();
  record->SetConfigID(record->GetInRecipientInfoBlockID());
  record->SetInSenderInfoBlockID(record->GetInRecipientInfoBlockID());
  record->SetInSenderUniqueKey(record->GetInRecipientUniqueKey().GetCString());
  CString subject;
  const BOOL named = record->GetRecordFileName(subject);
  record->SetConfigID(configId);
  record->SetInSenderInfoBlockID(senderId);
  record->SetInSenderUniqueKey(senderKey);
  if (!named || subject.IsEmpty()) {
    // Errors of the naming step are dropped from the record, which belongs to the caller, and the
    // failure is reported on this action.
    record->ClearErrors();
    return ErrorFail();
  }
  // The name given to the seal must be the subject plus ".dat", exactly as ProcessMessage rebuilds
  // it. The lifetime is passed in seconds: 30 minutes become 1800.
  std::string sealed;
  if (!VOKCommunicationsSealRecord(record, (subject + CString(u".dat")).view(), kVOKCommunicationsSealRequest, key,
                                   record->GetInExpireMinutes() * 60, sealed)) {
    return ErrorFailFrom(record);
  }
  CVOKString body;
  if (!LoadTextResource(kTextBody, body, TRUE)) return FALSE;

  // Sent by the send action: prepared in the Outbox, a copy kept in Sent
  // Items; the sealed record (and the file) go as attachments held in memory.
  auto* session = DYNAMIC_DOWNCAST(CZIBVOKMapiSession, AppWideObjectGet(RUNTIME_CLASS(CZIBVOKMapiSession)));
  if (session == nullptr) return ErrorFail();
  VOKOutgoingMail mail;
  mail.subject = subject;
  mail.body = body.GetCString();
  mail.to.emplace_back(to, to);
  // The mail expires at about the same time as the seal. Ten minutes add 6,000,000,000 units, more
  // than 32 bits can hold, so the sum is made in 64 bits and then split into the two halves of a
  // FILETIME.
  const ULONGLONG expiry =
      platform::CurrentClock().UtcFileTime() + record->GetInExpireMinutes() * request_email_detail::kUnitsPerMinute;
  FILETIME expiryTime{};
  expiryTime.dwLowDateTime = static_cast<DWORD>(expiry & 0xFFFFFFFFu);
  expiryTime.dwHighDateTime = static_cast<DWORD>(expiry >> 32);
  if (!mail.expiry.SetFromFileTimeLocal(expiryTime, 1)) return ErrorFail();
  CVOKBinary sealedBytes;
  sealedBytes.SetData(reinterpret_cast<const BYTE*>(sealed.data()), static_cast<INT_PTR>(sealed.size()));
  // The receiver finds the record by this name: the class ID in digits, the same eight that begin
  // the subject.
  mail.files.emplace_back(Digits(record->GetClassID()) + CString(u".dat"), sealedBytes);
  if (fileData != nullptr) mail.files.emplace_back(CString(kVOKCommunicationsFileData), *fileData);
  return VOKSendMail(*this, *session, mail);
}

IMPLEMENT_DYNCREATE(CZAVOKCommunicationsRequestEmailSendToMaster, CZAVOKCommunicationsRequestEmailSend)

CZAVOKCommunicationsRequestEmailSendToMaster::CZAVOKCommunicationsRequestEmailSendToMaster(DWORD classId)
    : CZAVOKCommunicationsRequestEmailSend(classId) {
  // Replaces the source and destination pair set by the base constructor: the input is a single
  // record, and the address comes from the service's master registration.
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKCommunicationsInfo));
}

CZAVOKCommunicationsRequestEmailSendToMaster::~CZAVOKCommunicationsRequestEmailSendToMaster() = default;

BOOL CZAVOKCommunicationsRequestEmailSendToMaster::Execute(CVOKObject* object) {
  auto* record = DYNAMIC_DOWNCAST(CZIBVOKCommunicationsInfo, object);
  CZIBVOKService* service = FindServiceBlock(this);
  if (record == nullptr || service == nullptr) return ErrorFail();
  auto* registration =
      DYNAMIC_DOWNCAST(CZIBVOKServiceMasterRegistration,
                       service->FindSubBlockOfClass(RUNTIME_CLASS(CZIBVOKServiceMasterRegistration), FALSE, TRUE));
  // The master: an administration master, named by the machine's
  // installation, or known by its key among the senders the service's
  // processor obeys.
  if (registration == nullptr ||
      registration->GetType() != CZIBVOKServiceMasterRegistration::kTypeAdministrationMaster) {
    return ErrorFail();
  }
  // Usually found above the action. When the action runs outside a processor, the service's first
  // child process is tried, and stays null if it is of another class. No processor is not an error
  // by itself; it only means that there are no known senders to search.
  auto* processor =
      static_cast<CZPVOKCommunicationsProcessor*>(FindAncestorOfClass(RUNTIME_CLASS(CZPVOKCommunicationsProcessor)));
  if (processor == nullptr && service->GetChildProcesses().GetCount() > 0) {
    processor =
        DYNAMIC_DOWNCAST(CZPVOKCommunicationsProcessor,
                         static_cast<CObject*>(static_cast<CVOKInfoBlock*>(service->GetChildProcesses().GetAt(0))));
  }
  const CString masterDigits = Digits(CZIBVOKServiceMaster::kClassID);
  // The master the machine's installation names comes first.
  CString masterKey;
  // The installed name has priority, and the known senders are searched only when it is absent or
  // empty. Of these, the first key that starts with the master's class ID is taken.
  if (CString named; VOKCommunicationsMasterGet(named)) masterKey = named;
  if (masterKey.IsEmpty() && processor != nullptr) {
    const CVOKArrayString& known = processor->GetKnownSenders();
    for (INT i = 0; i < known.GetCount() && masterKey.IsEmpty(); ++i) {
      const CString key = known.GetAtPtr(i)->GetCString();
      if (key.view().substr(0, 8) == masterDigits.view()) masterKey = key;
    }
  }
  if (masterKey.IsEmpty()) return ErrorFail();
  // The key begins with the master block's class ID (8 digits).
  DWORD masterClass = 0;
  const std::u16string_view keyText = masterKey.view();
  // Unlike the loop in ProcessMessage, this one fails at the first character that is not a digit,
  // and also at a key shorter than eight. A key of exactly eight digits is refused below, since it
  // names a class but no particular master.
  for (size_t i = 0; i < 8; ++i) {
    if (i >= keyText.size() || keyText[i] < u'0' || keyText[i] > u'9') return ErrorFail();
    masterClass = masterClass * 10 + static_cast<DWORD>(keyText[i] - u'0');
  }
  if (keyText.size() == 8) return ErrorFail();
  // Sets the two recipient fields that SendRecord needs for the subject. The ID must be the one
  // the key begins with, which is why it is read from the key and not taken from a constant.
  record->SetInRecipientUniqueKey(masterKey);
  record->SetInRecipientInfoBlockID(masterClass);
  CVOKString address;
  CVOKInfoBlock* addressBlock = registration->GetMasterServiceEmailAddress();
  if (addressBlock == nullptr || !addressBlock->ReadNamedValue(CString(u"EmailAddress"), &address) ||
      address.GetCString().IsEmpty()) {
    return ErrorFailNullObject();
  }
  return SendRecord(record, address.GetCString(), nullptr);
}

IMPLEMENT_DYNCREATE(CZAVOKCommunicationsRequestEmailResponse, CZAVOKCommunicationsRequestEmailSend)

CZAVOKCommunicationsRequestEmailResponse::CZAVOKCommunicationsRequestEmailResponse(DWORD classId)
    : CZAVOKCommunicationsRequestEmailSend(classId) {
  // Both inputs are records: the source is the request received, the destination the answer to
  // send.
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKCommunicationsInfo),
                                                  RUNTIME_CLASS(CZIBVOKCommunicationsInfo));
}

CZAVOKCommunicationsRequestEmailResponse::~CZAVOKCommunicationsRequestEmailResponse() = default;

BOOL CZAVOKCommunicationsRequestEmailSend::AddressAnswer(CZIBVOKCommunicationsInfo* request,
                                                         CZIBVOKCommunicationsInfo* answer, CString& address) {
  // Cleared first, so a failure leaves no address from an earlier call. The answer's recipient is
  // the request's sender as given in the sealed record, while the address comes from the "Sender"
  // block that ProcessMessage made from the mail itself. A request that did not arrive by mail has
  // no such block and fails here.
  address = CString();
  if (request == nullptr || answer == nullptr) return ErrorFail();
  CVOKInfoBlock* extra = request->GetExtraData();
  CVOKInfoBlock* sender =
      extra != nullptr ? DYNAMIC_DOWNCAST(CVOKInfoBlock, extra->FindSubBlock(CString(u"Sender"))) : nullptr;
  if (DYNAMIC_DOWNCAST(CZIBVOKMapiMailUser, sender) == nullptr) return ErrorFail();
  answer->SetInRecipientUniqueKey(request->GetInSenderUniqueKey().GetCString());
  answer->SetInRecipientInfoBlockID(request->GetInSenderInfoBlockID());
  address = AddressOf(sender);
  if (address.IsEmpty()) return ErrorFailNullObject();
  return TRUE;
}

BOOL CZAVOKCommunicationsRequestEmailResponse::Execute(CVOKObject* object) {
  CZIBVOKCommunicationsInfo* request = nullptr;
  CZIBVOKCommunicationsInfo* answer = nullptr;
  if (!VOKGetSourceAndDestinationAs(*this, object, request, answer)) return FALSE;
  CString address;
  // Must run before SendRecord, which builds the subject from the recipient fields set here.
  if (!AddressAnswer(request, answer, address)) return FALSE;
  return SendRecord(answer, address, nullptr);
}

IMPLEMENT_DYNCREATE(CZAVOKCommunicationsRequestEmailFiles, CZAVOKCommunicationsRequestEmailSend)

CZAVOKCommunicationsRequestEmailFiles::CZAVOKCommunicationsRequestEmailFiles(DWORD classId)
    : CZAVOKCommunicationsRequestEmailSend(classId) {
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(),
                                                  RUNTIME_CLASS(CZIBVOKCommunicationsInfoFileFolderReportFiles),
                                                  RUNTIME_CLASS(CZIBVOKMapiMailUserRecipient));
}

CZAVOKCommunicationsRequestEmailFiles::~CZAVOKCommunicationsRequestEmailFiles() = default;

BOOL CZAVOKCommunicationsRequestEmailFiles::Execute(CVOKObject* object) {
  CZIBVOKCommunicationsInfo* record = nullptr;
  CZIBVOKMapiMailUserRecipient* recipient = nullptr;
  if (!VOKGetSourceAndDestinationAs(*this, object, record, recipient)) return FALSE;
  return SendFiles(record, AddressOf(recipient));
}

namespace request_email_detail {

// The full path of a file entry of a report's folder tree.
CString EntryPath(CZIBVOKFileFolderAssociated* folder, CZIBVOKFileAssociated* entry) {
  // A path stored on the entry wins; otherwise it is put together from the folder and the entry's
  // name. Folder C:\Data and name a.txt give C:\Data\a.txt, and the helper takes care of the
  // backslash between them.
  CString path = entry->m_fullPath.GetCString();
  if (path.IsEmpty()) {
    path = VOKWithTrailingBackslash(folder->m_fullPath.GetCString()) + CZIBVOKFileFolderAssociated::RecordName(entry);
  }
  return path;
}

// Walks a folder of the record (kept) and the same folder of the message's
// copy (sent) together: a file smaller than the budget goes into the data
// (its place and length noted on the sent entry) and leaves the kept tree;
// any other file leaves the sent tree.
BOOL TakeFiles(CVOKFileSystem& files, CZIBVOKFileFolderAssociated* kept, CZIBVOKFileFolderAssociated* sent,
               ULONGLONG budget, CVOKBinary& data, CVOKInfoBlock& errors) {
  if (kept == nullptr || sent == nullptr) return errors.ErrorFail();
  // Both trees must have the same shape, because entries are matched by index alone. A differing
  // count fails before a file is read.
  const INT count = kept->GetFiles().GetCount();
  if (count != sent->GetFiles().GetCount()) return errors.ErrorFail();
  // Runs from the last entry to the first because each round may remove one, from the kept list or
  // from the sent list. Removal at i leaves the lower indexes of both lists matched; going
  // upwards, the lists would slip against each other after the first removal.
  for (INT i = count - 1; i >= 0; --i) {
    auto* keptEntry = DYNAMIC_DOWNCAST(CZIBVOKFileAssociated, kept->GetFiles().GetAt(i));
    auto* sentEntry = DYNAMIC_DOWNCAST(CZIBVOKFileAssociated, sent->GetFiles().GetAt(i));
    if (keptEntry == nullptr || sentEntry == nullptr) continue;
    const CString path = EntryPath(kept, keptEntry);
    CZIBVOKFile file;
    file.SetFullPath(path);
    mSIZE size;
    // The size is taken from the disk and not from the entry, as the file may have changed since
    // the report was made.
    if (!files.FileGetSize(&file, size)) return errors.ErrorFailFrom(&files);
    if (size.GetValue() >= budget) {
      sent->GetFiles().RemoveAssociated(sentEntry);
      continue;
    }
    CVOKBinary bytes;
    if (!files.FileReadBytesPath(path, bytes)) return errors.ErrorFailFrom(&files);
    // A file that grew or shrank between the size query and the read fails the walk.
    if (static_cast<ULONGLONG>(bytes.GetSize()) != size.GetValue()) return errors.ErrorFailNullObject();
    // The offset is noted before the bytes are appended, so it marks where they start. If the
    // first file taken has 300 bytes, it gets offset 0 and the next one gets 300. An empty file
    // gets an offset and length 0.
    sentEntry->m_extraData.SetValue(static_cast<DWORD>(data.GetSize()));
    sentEntry->m_size.SetValue(static_cast<ULONGLONG>(bytes.GetSize()));
    data.Append(bytes);
    kept->GetFiles().RemoveAssociated(keptEntry);
  }
  const INT subfolders = kept->GetSubfolders().GetCount();
  if (subfolders != sent->GetSubfolders().GetCount()) return errors.ErrorFail();
  // Subfolders share the same data buffer, so offsets run on through the whole tree. A subfolder
  // that is not of the expected class arrives as null and fails at the top of the call.
  for (INT s = 0; s < subfolders; ++s) {
    if (!TakeFiles(files, DYNAMIC_DOWNCAST(CZIBVOKFileFolderAssociated, kept->GetSubfolders().GetRecord(s)),
                   DYNAMIC_DOWNCAST(CZIBVOKFileFolderAssociated, sent->GetSubfolders().GetRecord(s)), budget, data,
                   errors)) {
      return FALSE;
    }
  }
  return TRUE;
}

}  // namespace request_email_detail

BOOL CZAVOKCommunicationsRequestEmailFiles::SendFiles(CZIBVOKCommunicationsInfo* object, const CString& address) {
  auto* record = DYNAMIC_DOWNCAST(CZIBVOKCommunicationsInfoFileFolderReportFiles, object);
  if (record == nullptr || record->GetReports() == nullptr || record->GetEmailAttachmentSizeMaximum() == 0) {
    return ErrorFail();
  }
  // Sends one mail per round until a round takes no file. With 5 files listed of which 3 are too
  // large, the first round leaves 3, the second still finds 3 and the loop ends. That counts as
  // success, and the files not sent stay listed in the record. Since the count must change for
  // another round, the loop cannot run forever on files that do not fit.
  INT count = CZIBVOKFileFolderReports::CountReportFiles(record->GetReports());
  while (count > 0) {
    if (!SendFilesOnce(record, address)) return FALSE;
    CZIBVOKFileFolderReports::RemoveEmptyReports(record->GetReports());
    const INT left = CZIBVOKFileFolderReports::CountReportFiles(record->GetReports());
    if (left == count) break;
    count = left;
  }
  return TRUE;
}

BOOL CZAVOKCommunicationsRequestEmailFiles::SendFilesOnce(CZIBVOKCommunicationsInfo* object, const CString& address) {
  auto* record = DYNAMIC_DOWNCAST(CZIBVOKCommunicationsInfoFileFolderReportFiles, object);
  if (record == nullptr || record->GetReports() == nullptr) return ErrorFail();
  std::vector<BYTE> key;
  if (!VOKCommunicationsKeyGet(key)) return ErrorAddLastError(16000115);
  // A trial seal, made to learn how many bytes the record takes with its full file list. Its name
  // and its lifetime of 0 do not matter, as the result is not sent.
  std::string measured;
  if (!VOKCommunicationsSealRecord(record, u"size.dat", kVOKCommunicationsSealRequest, key, 0, measured)) {
    return ErrorFailFrom(record);
  }
  const ULONGLONG maximum = record->GetEmailAttachmentSizeMaximum();
  // A record that fills the limit by itself leaves no room for any file. The check also keeps the
  // unsigned subtraction below from wrapping. With a maximum of 1,000,000 and a sealed record of
  // 40,000, the budget is 960,000, and a file of exactly that size is not taken.
  if (measured.size() >= maximum) return ErrorFailNullObject();
  const ULONGLONG budget = maximum - measured.size();

  // The message's copy of the record takes the files that fit.
  std::unique_ptr<CObject> made(record->GetRuntimeClass()->CreateObject());
  auto* message = DYNAMIC_DOWNCAST(CZIBVOKCommunicationsInfoFileFolderReportFiles, made.get());
  if (message == nullptr) return ErrorFail();
  message->SetParentLink(this);
  // Items that the record has but a newly made block lacks are added empty before CopyFrom runs.
  for (const char16_t* added : {u"FileManifest", u"ResultTotal"}) {
    if (record->HasDataItem(added) && !message->HasDataItem(added)) {
      const CVOKString empty;
      message->AddDataItemCopy(&empty, CVOKString(added), kItemSaved);
    }
  }
  if (!message->CopyFrom(record, TRUE, TRUE) || message->GetReports() == nullptr) return ErrorFailFrom(message);
  CVOKBinary data;
  CVOKFileSystem files;
  CZIBVOKFileFolderReports* kept = record->GetReports();
  CZIBVOKFileFolderReports* sent = message->GetReports();
  // Reports are matched by index, as the files within them are, so the copy must have the same
  // number of them.
  if (kept->GetSubBlockCount() != sent->GetSubBlockCount()) return ErrorFail();
  for (INT i = 0; i < kept->GetSubBlockCount(); ++i) {
    auto* keptReport = DYNAMIC_DOWNCAST(CZIBVOKFileFolderReport, kept->GetSubBlockAt(i));
    auto* sentReport = DYNAMIC_DOWNCAST(CZIBVOKFileFolderReport, sent->GetSubBlockAt(i));
    if (keptReport == nullptr || sentReport == nullptr) continue;
    if (!TakeFiles(files, &keptReport->GetFileFolderData(), &sentReport->GetFileFolderData(), budget, data, *this)) {
      return FALSE;
    }
  }
  // Only the copy is tidied here; SendFiles does the same for the record after each round. The
  // count that follows then tells whether there is anything to mail.
  CZIBVOKFileFolderReports::RemoveEmptyReports(sent);
  // No file fits: nothing is sent, and the record keeps what it lists.
  if (CZIBVOKFileFolderReports::CountReportFiles(sent) == 0) return TRUE;
  if (!SendRecord(message, address, &data)) return FALSE;
  // The sender's identity and number go back to the record.
  record->SetConfigID(message->GetConfigID());
  record->SetInSenderUniqueKey(message->GetInSenderUniqueKey().GetCString());
  return TRUE;
}

IMPLEMENT_DYNCREATE(CZAVOKCommunicationsRequestEmailResponseFiles, CZAVOKCommunicationsRequestEmailFiles)

CZAVOKCommunicationsRequestEmailResponseFiles::CZAVOKCommunicationsRequestEmailResponseFiles(DWORD classId)
    : CZAVOKCommunicationsRequestEmailFiles(classId) {
  // The source is the request being answered, the destination the files report whose files are
  // sent.
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKCommunicationsInfo),
                                                  RUNTIME_CLASS(CZIBVOKCommunicationsInfoFileFolderReportFiles));
}

CZAVOKCommunicationsRequestEmailResponseFiles::~CZAVOKCommunicationsRequestEmailResponseFiles() = default;

BOOL CZAVOKCommunicationsRequestEmailResponseFiles::Execute(CVOKObject* object) {
  CZIBVOKCommunicationsInfo* request = nullptr;
  CZIBVOKCommunicationsInfo* answer = nullptr;
  if (!VOKGetSourceAndDestinationAs(*this, object, request, answer)) return FALSE;
  CString address;
  if (!AddressAnswer(request, answer, address)) return FALSE;
  // The report is sent in as many mails as it takes, all to the address the request came from.
  return SendFiles(answer, address);
}

// --- The seams -------------------------------------------------------------------------------------------

BOOL VOKRequestEmailSendToMaster(CVOKInfoBlock* caller, CZIBVOKCommunicationsInfo* record) {
  if (caller == nullptr) return FALSE;
  return VOKRunTempAction(*caller, CVOKPtrRuntimeClass(RUNTIME_CLASS(CZAVOKCommunicationsRequestEmailSendToMaster)),
                          record, nullptr, nullptr);
}

BOOL VOKRequestInboxOpen(CZPVOKCommunicationsProcessorEmail* processor) {
  if (processor == nullptr) return FALSE;
  CZIBVOKService* service = FindServiceBlock(processor);
  if (service == nullptr) return processor->ErrorFail();
  // No mail logon: no Inbox, and every e-mail step does nothing.
  if (LogonTypeOf(service) == 0) return TRUE;
  // A session that is not logged on has no Inbox either: the service takes
  // its requests as files alone.
  auto* session = DYNAMIC_DOWNCAST(CZIBVOKMapiSession, AppWideObjectGet(RUNTIME_CLASS(CZIBVOKMapiSession)));
  if (session == nullptr || !session->IsLoggedOn()) {
    // Running without mail is an accepted state, so errors left by looking for the session must
    // not make the processor appear to have failed.
    processor->ClearErrors();
    return TRUE;
  }
  IMsgStore* store = SessionStore(*processor);
  if (store == nullptr) return FALSE;
  Held<IMAPIFolder> inbox;
  std::string inboxId;
  // The folder is opened here mainly to learn the Inbox's entry ID, which Advise needs. Each poll
  // opens the folder anew.
  HRESULT result = OpenInboxFolder(store, inbox.out(), &inboxId);
  if (FAILED(result)) return processor->ErrorFailMapi(result);
  auto state = std::make_shared<InboxState>();
  // The state's destructor releases the store, so the reference must be added before the pointer
  // is put in. From here on, each early return cleans up through the state.
  store->AddRef();
  state->store = store;
  auto* sink = new CNewMailSink(state->newMail);
  result = store->Advise(static_cast<ULONG>(inboxId.size()), reinterpret_cast<LPENTRYID>(inboxId.data()), fnevNewMail,
                         sink, &state->connection);
  // Gives up the creator's reference. After a successful Advise the store holds its own and keeps
  // the sink alive; after a failed one this call deletes it.
  sink->Release();
  if (FAILED(result)) return processor->ErrorFailMapi(result);
  const CVOKLockGuard lock(g_requestInboxesLock);
  g_inboxes[processor] = std::move(state);
  return TRUE;
}

BOOL VOKRequestInboxPoll(CZPVOKCommunicationsProcessorEmail* processor) {
  if (processor == nullptr) return FALSE;
  std::shared_ptr<InboxState> state = InboxOf(processor);
  if (state == nullptr) return TRUE;
  // Cleared before the table is read, not after. Mail that arrives during the look raises the flag
  // again and causes another look at once; clearing it afterwards could lose that mail until the
  // long wait runs out.
  state->newMail->store(false);
  Held<IMAPIFolder> inbox;
  HRESULT result = OpenInboxFolder(state->store, inbox.out(), nullptr);
  if (FAILED(result)) return processor->ErrorFailMapi(result);
  // The list is read to its end and the table closed before the first message is handled, because
  // handling deletes messages from this folder. Entry IDs are copied as bytes, since each row set
  // is freed after its round.
  std::vector<std::pair<std::string, CString>> messages;
  {
    Held<IMAPITable> table;
    result = inbox.p->GetContentsTable(MAPI_UNICODE, table.out());
    if (FAILED(result)) return processor->ErrorFailMapi(result);
    SizedSPropTagArray(2, columns) = {2, {PR_ENTRYID, PR_SUBJECT_W}};
    result = table.p->SetColumns(reinterpret_cast<LPSPropTagArray>(&columns), 0);
    if (FAILED(result)) return processor->ErrorFailMapi(result);
    for (;;) {
      Rows rows;
      result = table.p->QueryRows(100, 0, &rows.p);
      if (FAILED(result)) return processor->ErrorFailMapi(result);
      if (rows.p == nullptr || rows.p->cRows == 0) break;
      for (ULONG i = 0; i < rows.p->cRows; ++i) {
        const SRow& row = rows.p->aRow[i];
        // The columns come in the order they were set, so the entry ID is first and the subject
        // second. A row without a readable entry ID cannot be opened and is skipped; a missing
        // subject becomes an empty string.
        if (row.cValues < 2 || row.lpProps[0].ulPropTag != PR_ENTRYID) continue;
        messages.emplace_back(
            std::string(reinterpret_cast<const char*>(row.lpProps[0].Value.bin.lpb), row.lpProps[0].Value.bin.cb),
            CString(PropText(row.lpProps[1])));
      }
    }
  }
  BOOL ok = TRUE;
  for (const auto& [entryId, subject] : messages) {
    // Asked before each message, so a stop does not have to wait for the rest of the Inbox.
    // Messages not reached have not been noted as looked at.
    if (processor->CheckPauseAndStop()) break;
    // One failing message does not hold up the ones behind it; the poll merely reports FALSE at
    // the end.
    if (!ProcessMessage(processor, *state, inbox.p, entryId, subject)) ok = FALSE;
  }
  return ok;
}

BOOL VOKRequestInboxRun(CZPVOKCommunicationsProcessorEmail* processor) {
  if (processor == nullptr) return FALSE;
  std::shared_ptr<InboxState> state = InboxOf(processor);
  if (state != nullptr) {
    while (!processor->CheckPauseAndStop()) {
      if (!VOKRequestInboxPoll(processor)) {
        // A failed poll does not end the run. Its errors are logged and then cleared, so that the
        // next round does not log them again.
        processor->LogRunErrors(0, processor);
        processor->ClearErrors();
      }
      // Sleeps in short steps so that new mail or a stop is noticed after about 100 ms. On a stop
      // this leaves only the wait, and the outer loop's own check then ends the run.
      for (DWORD waited = 0; waited < kPollPeriodMs && !state->newMail->load(); waited += kPollSleepMs) {
        if (processor->CheckPauseAndStop()) break;
        Sleep(kPollSleepMs);
      }
    }
  }
  // Takes the entry out of the map. The local state above still holds a share, so the notification
  // and the store are let go when this function returns, at the earliest.
  VOKRequestInboxClose(processor);
  return TRUE;
}

void VOKRequestInboxClose(CZPVOKCommunicationsProcessorEmail* processor) {
  // Declared outside the locked block on purpose: the state is moved out under the lock and
  // dropped after it, so Unadvise and Release do not run while other processors wait for the map.
  // Closing twice, or closing an Inbox that was never opened, does nothing.
  std::shared_ptr<InboxState> state;
  {
    const CVOKLockGuard lock(g_requestInboxesLock);
    const auto found = g_inboxes.find(processor);
    if (found == g_inboxes.end()) return;
    state = std::move(found->second);
    g_inboxes.erase(found);
  }
}

// --- The service's mail logon -------------------------------------------------------------------------

BOOL VOKServiceMailLogonSession(CZIBVOKService* service, CVOKInfoBlock* errorBlock) {
  if (errorBlock == nullptr) return FALSE;
  if (service == nullptr) return errorBlock->ErrorFail();
  CVOKInfoBlock* settings = service->GetMailLogonSettings();
  const DWORD type = LogonTypeOf(service);
  // The error block may be any block. Only an action can write the progress messages; for others
  // the steps run without them.
  auto* action = DYNAMIC_DOWNCAST(CVOKAction, errorBlock);
  const auto log = [action](DWORD text) {
    if (action != nullptr) action->WriteLogMessage(text, nullptr);
  };
  if (type == 0) {
    log(15000853);
    return TRUE;
  }
  // 1 logs on with a named profile, 2 with the mailbox of the service's directory user. Other
  // values fail and do not fall back to either.
  if (type != 1 && type != 2) return errorBlock->ErrorFail();
  auto* session = DYNAMIC_DOWNCAST(CZIBVOKMapiSession, AppWideObjectGet(RUNTIME_CLASS(CZIBVOKMapiSession)));
  if (session == nullptr) return errorBlock->ErrorFail();
  if (type == 1) {
    log(15000851);
    CVOKString profile;
    if (settings == nullptr || !settings->ReadNamedValue(CString(u"LogonProfile"), &profile)) {
      return errorBlock->ErrorFailFrom(settings);
    }
    session->GetProfile().GetDisplayName() = profile.GetCString();
    if (!VOKRunTempAction(*errorBlock, CVOKPtrRuntimeClass(RUNTIME_CLASS(CZAVOKMapiSessionLogonProfile)), session,
                          nullptr, nullptr)) {
      return FALSE;
    }
  } else {
    CVOKInfoBlock* mailbox = service->GetDirectoryUser();
    if (mailbox == nullptr) return errorBlock->ErrorFail();
    CZIBVOKServiceInstallSettings* install = service->GetInstallSettings();
    // Only an "AccountCreate" that is present and false means an existing account. If the settings
    // or the item are missing, the directory user is used as it stands.
    const auto* create = install != nullptr ? DYNAMIC_DOWNCAST(mBOOL, install->GetDataItem(u"AccountCreate")) : nullptr;
    if (create != nullptr && !create->GetValue()) {
      // The service runs under an existing account: its own mailbox.
      const CRuntimeClass* currentClass = ClassRegistryGetClass(13000201);
      std::unique_ptr<CObject> made(currentClass != nullptr ? currentClass->CreateObject() : nullptr);
      auto* current = DYNAMIC_DOWNCAST(CVOKInfoBlock, made.get());
      if (current == nullptr) return errorBlock->ErrorFail();
      CVOKBinary guid;
      // The GUID is required, as it decides which mailbox is meant. The display name below is
      // optional, and without it the user's present one stays.
      if (!current->ReadNamedValue(CString(u"LDAP=objectGUID"), &guid)) return errorBlock->ErrorFailFrom(current);
      mailbox->SetDataItemValue(CString(u"objectGUID"), &guid);
      CVOKString name;
      if (current->ReadNamedValue(CString(u"DisplayName"), &name)) {
        mailbox->SetDataItemValue(CString(u"displayName"), &name);
      }
    }
    log(15000852);
    // The session is placed below the mailbox for the logon only. Its former parent is put back
    // before the result is checked, so a failed logon does not leave the shared session hanging
    // under the directory user.
    CVOKInfoBlock* parent = session->GetParent();
    session->SetParentLink(mailbox);
    const BOOL logged = VOKRunTempAction(*errorBlock, CVOKPtrRuntimeClass(RUNTIME_CLASS(CZAVOKMapiSessionLogonMailbox)),
                                         mailbox, session, nullptr);
    session->SetParentLink(parent);
    if (!logged) return FALSE;
  }
  log(15000849);
  log(15000850);
  // The logon counts as done only when the Inbox of the default store can be reached, since that
  // is where requests arrive. A failure here leaves the session open;
  // CZAVOKMapiSessionLogonService closes it.
  if (VOKFindByLookup(session, CVOKLookup(CString(u"MailStores.DefaultStore.MailFolderInbox")), TRUE) == nullptr) {
    return errorBlock->ErrorFailFrom(session);
  }
  return TRUE;
}

IMPLEMENT_DYNCREATE(CZAVOKMapiSessionLogonService, CZAVOKMapiSessionLogon)

CZAVOKMapiSessionLogonService::CZAVOKMapiSessionLogonService(DWORD classId) : CZAVOKMapiSessionLogon(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKService));
}

BOOL CZAVOKMapiSessionLogonService::Execute(CVOKObject* object) {
  auto* service = DYNAMIC_DOWNCAST(CZIBVOKService, object);
  if (service == nullptr) return ErrorFail();
  auto* session = DYNAMIC_DOWNCAST(CZIBVOKMapiSession, AppWideObjectGet(RUNTIME_CLASS(CZIBVOKMapiSession)));
  if (session == nullptr) return ErrorFailNullObject();
  // A session that is already open is kept, so running the action again does no second logon.
  if (session->IsInterfaceOpen()) return TRUE;
  if (VOKServiceMailLogonSession(service, this)) return TRUE;
  // A logon that found no Inbox does not stay half made.
  if (session->IsInterfaceOpen()) VOKInterfaceClose(*session, FALSE);
  return FALSE;
}

// Connects the service code to this mail code through function pointers. It has to run before the
// service opens its request Inbox or starts its mail logon. Polling and closing have no hook of
// their own here, as VOKRequestInboxRun does both.
void InstallRequestEmailHooks() {
  VOKServiceHooks& hooks = ServiceHooks();
  hooks.sendRequestEmailToMaster = &VOKRequestEmailSendToMaster;
  hooks.openRequestInbox = &VOKRequestInboxOpen;
  hooks.runRequestInbox = &VOKRequestInboxRun;
  // The service's initialisation logs the application's mail session on.
  SetServiceMailLogon(&VOKServiceMailLogonSession);
}
