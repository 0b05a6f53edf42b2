// The mail-server message service of a temporary profile: created for a
// directory user, with the user's mailbox and home server written straight
// into the profile's sections.
#pragma once

#include "core/strings/string.h"
#include "infoblock/rules/action.h"

class CZIBVOKMapiProfile;

// Source a directory user, destination a profile: adds the "MSEMS" service
// and writes the user's legacy name, display name and home server (its name
// and legacy name, found from the user's home store) into the profile.
class CZAVOKMapiProfileMsgServiceCreateMailbox : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiProfileMsgServiceCreateMailbox)

 public:
  static constexpr DWORD kClassID = 11000107;
  // The context code of every error of the settings writer.
  static constexpr DWORD kContextWriteProfileSettings = 16000282;
  explicit CZAVOKMapiProfileMsgServiceCreateMailbox(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;

  // Writes the mail-server settings into the profile's registry sections:
  // the global section, the section the global one names first, and the
  // private and public store sections. Values written before a failure stay
  // written.
  BOOL WriteProfileSettings(CZIBVOKMapiProfile* profile, const CString& userDn, const CString& displayName,
                            const CString& serverDn, const CString& serverName);
};

// The distinguished name of the server a home store's distinguished name
// lies under: from the last "CN=" at or before ",CN=Servers" (both ignoring
// case) to the end. FALSE when either is missing.
BOOL MapiHomeServerDN(const CString& homeStoreDn, CString& serverDn);
