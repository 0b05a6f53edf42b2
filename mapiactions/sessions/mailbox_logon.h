// Mailbox logons: a session logged on to a directory user's mailbox through
// a temporary profile, to the mailbox of the account the service runs as,
// and a further user's mailbox opened inside the service's own session.
#pragma once

#include "infoblock/rules/action.h"

// Source a directory user, destination the session: a temporary profile
// with a random name and the mail-server service for the user, the logon,
// and the profile deleted again whatever the logon gave. Then "ProfileType"
// 1 and "ProfileData" the user's objectGUID in braces.
class CZAVOKMapiSessionLogonMailbox : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiSessionLogonMailbox)

 public:
  static constexpr DWORD kClassID = 12000046;
  explicit CZAVOKMapiSessionLogonMailbox(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// Logs the session on to the mailbox of the account the service runs as
// (the application-wide current-user mailbox, which becomes the session's
// parent); a session already logged on below it is left as it is.
class CZAVOKMapiSessionLogonMailboxCurrentUser : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiSessionLogonMailboxCurrentUser)

 public:
  static constexpr DWORD kClassID = 11000048;
  explicit CZAVOKMapiSessionLogonMailboxCurrentUser(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// Source a directory user, destination a store block: the user's mailbox
// store opened in the application-wide session (its entry ID made by the
// default store's mail-server administration); no profile and no session
// are made. The public-folder store is refused (16000128).
class CZAVOKMapiSessionLogonMailboxAdditional : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiSessionLogonMailboxAdditional)

 public:
  static constexpr DWORD kClassID = 11000291;
  explicit CZAVOKMapiSessionLogonMailboxAdditional(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};
