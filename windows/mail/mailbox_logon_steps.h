// The guide steps that log on to a directory user's mailbox before later
// steps read it: the step edits the user, and when the guide moves on it
// makes sure a MAPI session of that user's mailbox is open below the user
// block, replacing a session of another mailbox. The public-folder step
// does the same and opens the public folder store of that session.
#pragma once

#include "core/values.h"
#include "dialog/wizard/window_step.h"

class CZIBVOKADUser;
class CZIBVOKMapiSession;

class CZWGVOKMailboxLogon : public CVOKWindowStep {
  DECLARE_DYNCREATE(CZWGVOKMailboxLogon)

 public:
  static constexpr DWORD kClassID = 17000259;
  static constexpr DWORD kTemplate = 18495;
  static constexpr DWORD kTitleTextID = 15001396;
  // The user's display name, the button that opens the user's window, and
  // the page's explaining text.
  static constexpr DWORD kDisplayNameEdit = 18496;
  static constexpr DWORD kUserButton = 23588;
  static constexpr DWORD kPageText = 23589;
  // The directory user of the account the service runs as.
  static constexpr DWORD kCurrentUserClassID = 13000201;

  explicit CZWGVOKMailboxLogon(DWORD classId = kClassID);

  // A user block that names no user yet takes the identity of the account
  // the service runs as; then the window base's reading.
  BOOL ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
  // Makes sure the user's session is logged on to the user's mailbox: an
  // open session of the same user stays (nothing else is done); an open
  // session of another user is logged off and replaced by a new one.
  BOOL WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;

 protected:
  CZWGVOKMailboxLogon(DWORD classId, const CRuntimeClass* infoBlockClass);
  // The session block below the user; null when there is none.
  static CZIBVOKMapiSession* FindSession(CZIBVOKADUser& user);
};

class CZWGVOKMailboxLogonPublicFolders : public CZWGVOKMailboxLogon {
  DECLARE_DYNCREATE(CZWGVOKMailboxLogonPublicFolders)

 public:
  static constexpr DWORD kClassID = 17000260;
  // The page's text while the flag is set, and once it is cleared.
  static constexpr DWORD kFlagTextID = 15001397;
  static constexpr DWORD kNoFlagTextID = 15001505;

  explicit CZWGVOKMailboxLogonPublicFolders(DWORD classId = kClassID);

  // The flag (the data item "Flags") chooses the page's text; TRUE after
  // construction.
  BOOL GetFlag() const { return m_flag.GetValue(); }
  void SetFlag(BOOL flag) { m_flag.SetValue(flag ? TRUE : FALSE); }

  // Sets the page's text by the flag, then the logon step's reading.
  BOOL ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
  // The logon step's writing, then the session's public folder store
  // opened; FALSE with the errors on the step when it cannot be.
  BOOL WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;

 private:
  mBOOL m_flag{TRUE};
};
