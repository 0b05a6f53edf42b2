// Mail sessions: logging on with a named profile, with the logon dialog, by
// the logon settings, to an archive file through a temporary profile, and
// logging off.
#pragma once

#include "infoblock/rules/action.h"
#include "infoblock/rules/action_process.h"

// Logs the session on with the profile its profile block names (and its
// password, when it has one); a logged-on session is logged off first.
// Then "ProfileType" 2 and "ProfileData" the profile name.
class CZAVOKMapiSessionLogonProfile : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiSessionLogonProfile)

 public:
  static constexpr DWORD kClassID = 11000099;
  explicit CZAVOKMapiSessionLogonProfile(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// Logs the session on through the logon dialog (which the service never
// shows, so the library refuses it there).
class CZAVOKMapiSessionLogonPrompt : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiSessionLogonPrompt)

 public:
  static constexpr DWORD kClassID = 11000032;
  explicit CZAVOKMapiSessionLogonPrompt(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// Source the logon settings, destination the session: "LogonType" 0 does
// nothing, 1 logs on with "LogonProfile", 2 to the mailbox of the account
// the service runs as; any other type fails (16000115).
class CZAVOKMapiSessionLogon : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiSessionLogon)

 public:
  static constexpr DWORD kClassID = 11000254;
  explicit CZAVOKMapiSessionLogon(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// Source an archive file, destination the session: a temporary profile with
// a random name and the archive's service, the logon, and the profile
// deleted again whatever the logon gave. Then "ProfileType" 3 and
// "ProfileData" the file's full path. A process: the logon is its main run.
class CZAVOKMapiSessionLogonPST : public CVOKProcess {
  DECLARE_DYNCREATE(CZAVOKMapiSessionLogonPST)

 public:
  static constexpr DWORD kClassID = 12000047;
  explicit CZAVOKMapiSessionLogonPST(DWORD classId = kClassID);
  BOOL RunProcess(CVOKObject* object) override;
};

// Closes the session's interface (and those of the objects below it).
class CZAVOKMapiSessionLogoff : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiSessionLogoff)

 public:
  static constexpr DWORD kClassID = 11000108;
  explicit CZAVOKMapiSessionLogoff(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// Opens the address book of the session the address book block belongs to
// (its nearest session ancestor), without a dialog.
class CZAVOKMapiAddressBookOpen : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiAddressBookOpen)

 public:
  static constexpr DWORD kClassID = 11000062;
  explicit CZAVOKMapiAddressBookOpen(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};
