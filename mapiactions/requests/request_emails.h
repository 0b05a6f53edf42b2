// Request e-mails: how services that cannot reach each other's folders hand
// records to each other through their mailboxes, and the service's mail
// session logon they ride on.
//
// A request e-mail goes out from the application's mail session (its default
// store) to the receiving service's mailbox. Its subject is the record's file
// name with the receiver in place of the sender: the record's class ID, the
// receiver's class ID (8 digits) and the receiver's key. It carries the
// record, sealed under the installation key for that subject, as the
// attachment "<class ID>.dat", and the bytes of the files a files record
// lists as "FileData.dat".
//
// The e-mail processor of a communications processor looks at its service's
// Inbox every five minutes and at once when new mail comes. A message whose
// subject names a record class and this service is taken: its record is
// read only when the seal holds and the sender is a service the processor
// knows; it is handled inline on a communications thread of the processor
// and the message is deleted. Messages with a subject of 7 characters or
// fewer, and messages for other services, stay in the Inbox untouched. A
// message whose subject names no record class, and a request for this
// service without a record (16000128), without a request number (16000128),
// with a broken or expired seal or from an unknown sender (16000115), is
// refused: the look at the Inbox fails with that code and the refusal's text,
// nothing is answered, and the message stays in the Inbox. Every message is
// looked at once per run of the service.
#pragma once

#include <mutex>
#include <string>

#include "core/binary/binary.h"
#include "core/lock.h"
#include "infoblock/rules/action.h"
#include "mapiactions/sessions/session_actions.h"

class CZIBVOKCommunicationsInfo;
class CZIBVOKService;
class CZPVOKCommunicationsProcessorEmail;

// Guards the inbox state of each e-mail processor (its store, new-mail
// connection and the messages looked at) as the processors' table holds it:
// taken only to find, add or take out a processor's state (which is then used
// and released outside it). A leaf: nothing else is locked or called under it.
extern constinit CVOKLock g_requestInboxesLock;

// Pair input: the record; a recipient (CZIBVOKMapiMailUserRecipient) whose
// "SMTP:" address receives it. The record gets its "ConfigID" (when it has
// none), its sender (the service block above the action: key, class ID and
// display name) and, in its "ExtraData", a copy of the server the service
// runs for ("UniqueObjectProcessed").
class CZAVOKCommunicationsRequestEmailSend : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKCommunicationsRequestEmailSend)

 public:
  static constexpr DWORD kClassID = 11000331;
  // The text of the message body.
  static constexpr DWORD kTextBody = 15001771;
  // The life of a request e-mail when the record gives none.
  static constexpr DWORD kDefaultExpireMinutes = 15;
  explicit CZAVOKCommunicationsRequestEmailSend(DWORD classId = kClassID);
  ~CZAVOKCommunicationsRequestEmailSend() override;
  BOOL Execute(CVOKObject* object) override;

 protected:
  // Sends the record to the address ("SMTP:" in front or not), with the
  // file data as "FileData.dat" when given. FALSE with the errors here.
  BOOL SendRecord(CZIBVOKCommunicationsInfo* record, const CString& address, const CVOKBinary* fileData);
  // The address of a mail user: its "SMTP:" address, else its default
  // address; empty when it has none.
  static CString AddressOf(CVOKInfoBlock* mailUser);
  // The answer addressed to the request's sender; FALSE (16000115) when
  // the request has no mail-user sender.
  BOOL AddressAnswer(CZIBVOKCommunicationsInfo* request, CZIBVOKCommunicationsInfo* answer, CString& address);
};

// One object input: the record, sent to the master of the service above the
// action at the address of its master registration.
class CZAVOKCommunicationsRequestEmailSendToMaster : public CZAVOKCommunicationsRequestEmailSend {
  DECLARE_DYNCREATE(CZAVOKCommunicationsRequestEmailSendToMaster)

 public:
  static constexpr DWORD kClassID = 11000335;
  explicit CZAVOKCommunicationsRequestEmailSendToMaster(DWORD classId = kClassID);
  ~CZAVOKCommunicationsRequestEmailSendToMaster() override;
  BOOL Execute(CVOKObject* object) override;
};

// Pair input: a request that came by e-mail; the answer, sent back to the
// request's sender (its "ExtraData" sub-block "Sender").
class CZAVOKCommunicationsRequestEmailResponse : public CZAVOKCommunicationsRequestEmailSend {
  DECLARE_DYNCREATE(CZAVOKCommunicationsRequestEmailResponse)

 public:
  static constexpr DWORD kClassID = 11000341;
  explicit CZAVOKCommunicationsRequestEmailResponse(DWORD classId = kClassID);
  ~CZAVOKCommunicationsRequestEmailResponse() override;
  BOOL Execute(CVOKObject* object) override;
};

// Pair input: a files record (its reports list the files, its
// "EmailAttachmentSizeMaximum" the size of one message); a recipient. The
// files go in as many messages as they need: each message takes every file
// smaller than the maximum less the record's own size, and the record keeps
// only the files no message took (a file at least that large is never
// sent).
class CZAVOKCommunicationsRequestEmailFiles : public CZAVOKCommunicationsRequestEmailSend {
  DECLARE_DYNCREATE(CZAVOKCommunicationsRequestEmailFiles)

 public:
  static constexpr DWORD kClassID = 11000360;
  explicit CZAVOKCommunicationsRequestEmailFiles(DWORD classId = kClassID);
  ~CZAVOKCommunicationsRequestEmailFiles() override;
  BOOL Execute(CVOKObject* object) override;

 protected:
  BOOL SendFiles(CZIBVOKCommunicationsInfo* record, const CString& address);
  // One message: FALSE with 16000128 when the record alone is not smaller
  // than the maximum.
  BOOL SendFilesOnce(CZIBVOKCommunicationsInfo* record, const CString& address);
};

// Pair input: a request that came by e-mail; the files answer, sent back to
// the request's sender as CZAVOKCommunicationsRequestEmailFiles sends.
class CZAVOKCommunicationsRequestEmailResponseFiles : public CZAVOKCommunicationsRequestEmailFiles {
  DECLARE_DYNCREATE(CZAVOKCommunicationsRequestEmailResponseFiles)

 public:
  static constexpr DWORD kClassID = 11000340;
  explicit CZAVOKCommunicationsRequestEmailResponseFiles(DWORD classId = kClassID);
  ~CZAVOKCommunicationsRequestEmailResponseFiles() override;
  BOOL Execute(CVOKObject* object) override;
};

// --- What the service library asks of the mail layer (service/seams.h)

// Sends the record to the master of the caller's service
// (CZAVOKCommunicationsRequestEmailSendToMaster); FALSE with the errors on
// the caller.
BOOL VOKRequestEmailSendToMaster(CVOKInfoBlock* caller, CZIBVOKCommunicationsInfo* record);
// Opens the Inbox of the application's mail session for the e-mail
// processor and asks for its new-mail notifications. A service without a
// mail logon ("LogonType" 0) has no Inbox: TRUE and nothing opened.
BOOL VOKRequestInboxOpen(CZPVOKCommunicationsProcessorEmail* processor);
// The e-mail processor's run: looks at the Inbox, then waits up to five
// minutes (100 ms sleeps on the clock) or until new mail comes, until a
// stop; then ends the notifications.
BOOL VOKRequestInboxRun(CZPVOKCommunicationsProcessorEmail* processor);
// One look at the Inbox opened for the processor: every message not looked
// at before in this run (see the top of this file).
BOOL VOKRequestInboxPoll(CZPVOKCommunicationsProcessorEmail* processor);
// Ends the notifications of the Inbox opened for the processor and forgets
// it (the end of a run does it too).
void VOKRequestInboxClose(CZPVOKCommunicationsProcessorEmail* processor);

// The service's mail logon by its "MailSessionLogonSettings": "LogonType" 0
// no logon, 1 the profile "LogonProfile", 2 the service's own mailbox; then
// the default store's Inbox must be there. FALSE with the errors on the
// error block.
BOOL VOKServiceMailLogonSession(CZIBVOKService* service, CVOKInfoBlock* errorBlock);

// The mail logon of a service as an action (configured by its class ID): the
// input is the service block and the session the application's own. A
// session already logged on succeeds at once; otherwise the service's mail
// logon runs, and when the Inbox cannot be found the session's interface is
// closed again and the action fails with the session's errors.
class CZAVOKMapiSessionLogonService : public CZAVOKMapiSessionLogon {
  DECLARE_DYNCREATE(CZAVOKMapiSessionLogonService)

 public:
  static constexpr DWORD kClassID = 11000249;
  explicit CZAVOKMapiSessionLogonService(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// Fills the service library's request e-mail seams, and makes
// VOKServiceMailLogonSession the mail logon that the service's
// initialisation runs (a failed logon ends the service's start, so a
// service that runs without mail is configured with "LogonType" 0).
void InstallRequestEmailHooks();
