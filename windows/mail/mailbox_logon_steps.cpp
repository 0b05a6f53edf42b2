// The guide steps that log on to a directory user's mailbox before later steps
// read it: the step edits the user, and when the guide moves on it makes sure
// a MAPI session of that user's mailbox is open below the user block,
// replacing a session of another mailbox. The public-folder step does the same
// and opens the public folder store of that session.
//
// This file defines what mailbox_logon_steps.h declares. The windows' controls
// are bound to data items of the block they edit (VOKEditedPath): OK writes
// what was typed into that block, whose configuration file keeps it once the
// block is saved; Cancel leaves the block as it was. The dialog templates of
// its windows are in the resource scripts of windows/mail/resources/.
#include "windows/mail/mailbox_logon_steps.h"

#include "core/binary/guid.h"
#include "core/containers/ptr.h"
#include "core/seams.h"
#include "dialog/wizard/guide.h"
#include "directory/objects/ad_object.h"
#include "infoblock/block/block_pointers.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/rules/block_rules.h"
#include "mapi/objects/mapi_session_block.h"
#include "mapi/stores/mapi_store_block.h"
#include "mapiactions/sessions/mailbox_logon.h"
#include "mapiactions/sessions/session_actions.h"
#include "windows/window_lookups.h"

IMPLEMENT_DYNCREATE(CZWGVOKMailboxLogon, CVOKWindowStep)
IMPLEMENT_DYNCREATE(CZWGVOKMailboxLogonPublicFolders, CZWGVOKMailboxLogon)

// The step edits the class registered as "ADUser", found when the window is
// built.
CZWGVOKMailboxLogon::CZWGVOKMailboxLogon(DWORD classId)
    : CZWGVOKMailboxLogon(classId, ClassRegistryFindClass(CString(u"ADUser"))) {}

CZWGVOKMailboxLogon::CZWGVOKMailboxLogon(DWORD classId, const CRuntimeClass* infoBlockClass)
    : CVOKWindowStep(classId, infoBlockClass, kTemplate, kTitleTextID) {
  AddItem(kDisplayNameEdit, VOKEditedPath(u"DisplayName"), kVOKNoSelectionIndex);
  AddItemButton(kUserButton, CVOKLookup(), 1000, 0, 0, FALSE);
  // Next only while a user is named.
  GetDependsOn().Add(CVOKWindowGuide::kNext, kDisplayNameEdit, 5);
}

CZIBVOKMapiSession* CZWGVOKMailboxLogon::FindSession(CZIBVOKADUser& user) {
  return DYNAMIC_DOWNCAST(CZIBVOKMapiSession, user.FindSubBlockOfClass(RUNTIME_CLASS(CZIBVOKMapiSession), FALSE, TRUE));
}

BOOL CZWGVOKMailboxLogon::ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  auto* user = DYNAMIC_DOWNCAST(CZIBVOKADUser, block);
  if (user == nullptr) return ErrorFail();
  if (user->GetDN().IsEmpty() && user->GetObjectGUID().IsEmpty()) {
    // No user chosen yet: the account the service runs as. What cannot be
    // read is left empty for the person to choose.
    CVOKPtrAutoDeleteObjectInfoBlock current{kCurrentUserClassID};
    if (CVOKInfoBlock* currentUser = current.GetPtr()) {
      currentUser->SetParentLink(user->GetParent());
      CVOKGUID guid;
      if (currentUser->ReadNamedValue(CString(u"LDAP=objectGUID"), &guid)) user->GetObjectGUID().Copy(guid);
      CVOKString name;
      if (currentUser->ReadNamedValue(CString(u"DisplayName"), &name)) user->GetDisplayNameItem() = name;
      currentUser->SetParentLink(nullptr);
    }
  }
  return CVOKWindowStep::ReadListedConfigs(block, parent);
}

BOOL CZWGVOKMailboxLogon::WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  auto* user = DYNAMIC_DOWNCAST(CZIBVOKADUser, block);
  if (user == nullptr) return ErrorFail();
  CZIBVOKMapiSession* session = FindSession(*user);
  if (session == nullptr) return ErrorFail();
  if (session->IsLoggedOn()) {
    // The session of this user's mailbox is open already.
    CVOKGUID guid;
    CVOKString text;
    if (user->ReadNamedValue(CString(u"LDAP=objectGUID"), &guid) && guid.GetText(text) && !text.IsEmpty() &&
        text.GetCString().CompareNoCase(session->GetProfile().GetProfileData().GetCString()) == 0) {
      return TRUE;
    }
    // Another user's: logged off and replaced by a new session in its place.
    CZAVOKMapiSessionLogoff logoff;
    logoff.SetParentLink(this);
    logoff.Run(session, FALSE);
    logoff.SetParentLink(nullptr);
    const CString name = session->GetName().GetCString();
    const BOOL flag = user->GetSubBlockFlag(session);
    const INT position = user->IndexOfSubBlock(session);
    user->RemoveSubBlock(session);
    session = DYNAMIC_DOWNCAST(CZIBVOKMapiSession,
                               user->CreateSubBlock(RUNTIME_CLASS(CZIBVOKMapiSession), flag ? 1 : 0, name, position));
    if (session == nullptr) return ErrorFail();
  }
  if (!VOKRunTempAction(*this, CVOKPtrRuntimeClass(RUNTIME_CLASS(CZAVOKMapiSessionLogonMailbox)), user, session,
                        nullptr)) {
    return FALSE;
  }
  return CVOKWindowStep::WriteListedConfigs(block, parent);
}

CZWGVOKMailboxLogonPublicFolders::CZWGVOKMailboxLogonPublicFolders(DWORD classId)
    : CZWGVOKMailboxLogon(classId, RUNTIME_CLASS(CVOKInfoBlock)) {
  AddDataItem(&m_flag, u"Flags", kItemNotSaved);
}

BOOL CZWGVOKMailboxLogonPublicFolders::ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  SetItemTextResource(kPageText, m_flag.GetValue() ? kFlagTextID : kNoFlagTextID);
  return CZWGVOKMailboxLogon::ReadListedConfigs(block, parent);
}

BOOL CZWGVOKMailboxLogonPublicFolders::WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  if (block == nullptr) return ErrorFail();
  if (!CZWGVOKMailboxLogon::WriteListedConfigs(block, parent)) return FALSE;
  auto* user = DYNAMIC_DOWNCAST(CZIBVOKADUser, block);
  CZIBVOKMapiSession* session = user != nullptr ? FindSession(*user) : nullptr;
  if (session == nullptr || !session->IsLoggedOn()) return ErrorFail();
  // Resolving the store opens it through the session.
  auto* folders = DYNAMIC_DOWNCAST(CZIBVOKMapiStorePublicFolders,
                                   VOKFindByLookup(session, CVOKLookup(CString(u"MailStorePublicFolders")), TRUE));
  if (folders == nullptr) return session->GetErrorCount() > 0 ? ErrorFailFrom(session) : ErrorFail();
  if (!folders->IsOpen()) return ErrorFail();
  return TRUE;
}
