// The seams of the service library: what the service host asks of the layers
// above it, in one list. VOKListServiceSeams tells which are filled.
//
//   ServiceHooks()   below: request e-mails between services (the mail
//                    layers). Until they are filled a service has no
//                    request inbox and sends no request e-mail: opening the
//                    inbox succeeds with none, and sending fails with
//                    "Request e-mails are not available." Prepared mails
//                    of the dialogs fail with the general failure code.
//
// Tests replace a seam for a scope with CVOKScopedSeam (core/seams.h).
#pragma once

#include "core/seams.h"

class CVOKInfoBlock;
class CZIBVOKCommunicationsInfo;
class CZPVOKCommunicationsProcessorEmail;

struct VOKServiceHooks {
  // Opens the inbox of the service's mail session for the e-mail processor
  // and, while it runs, takes the request e-mails from it and hands each to
  // a communications thread of the processor above it. FALSE with the
  // errors on the e-mail processor.
  BOOL (*openRequestInbox)(CZPVOKCommunicationsProcessorEmail* processor) = nullptr;
  BOOL (*runRequestInbox)(CZPVOKCommunicationsProcessorEmail* processor) = nullptr;
  // Sends the record as a request e-mail to the master of the running
  // service. FALSE with the errors on the caller.
  BOOL (*sendRequestEmailToMaster)(CVOKInfoBlock* caller, CZIBVOKCommunicationsInfo* record) = nullptr;
  // Sends a prepared message from the user's mail session: the subject, the
  // body and one recipient with the name and the SMTP address. FALSE with
  // the errors on the caller. (The dialogs' send-mail button asks it; the
  // mail layer answers, and this library is the lowest both reach.)
  BOOL(*sendPreparedMail)
  (CVOKInfoBlock* caller, const CString& subject, const CString& body, const CString& toName,
   const CString& toAddress) = nullptr;
};
VOKServiceHooks& ServiceHooks();

// The service library's seams and whether each is filled.
void VOKListServiceSeams(VOKSeamList& out);
