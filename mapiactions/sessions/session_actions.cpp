// Mail sessions: logging on with a named profile, with the logon dialog, by the
// logon settings, to an archive file through a temporary profile, and logging
// off. The temporary profile of an archive file is deleted right after the
// logon, whether it succeeded or not, and its password is held only while the
// service is made.
#include "mapiactions/sessions/session_actions.h"

#include <string>

#include "core/seams.h"
#include "infoblock/errors/error_list.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/lookup/lookup_value.h"
#include "infoblock/rules/block_rules.h"
#include "mapi/objects/mapi_session_block.h"
#include "mapi/runtime/mapi_library.h"
#include "mapiactions/actions/mapi_action_support.h"
#include "mapiactions/profiles/profile_actions.h"
#include "platform/mapi/mapi_interfaces.h"
#include "system/files/pst_files.h"

namespace {

// Opens and closes MAPI sessions and opens their address book, keeping the resulting interface in
// the block it was opened for. The named-profile logon is the core: the settings logon gives it a
// profile name, and the archive logon wraps it in a temporary profile. They share the session's
// profile block, whose display name and password feed the logon and whose type and data then
// record how the session was opened. The settings logon leaves the mailbox case to an action found
// by the class ID below.
constexpr DWORD kLogonMailboxCurrentUserId = 11000048;

}  // namespace

// --- Named profiles ------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKMapiSessionLogonProfile, CVOKAction)

CZAVOKMapiSessionLogonProfile::CZAVOKMapiSessionLogonProfile(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiSession));
}

// The name and password come from the session's own profile block, so a caller fills that block
// first. Unlike the other logons here, this one does not stop at a session already logged on but
// replaces it.
BOOL CZAVOKMapiSessionLogonProfile::Execute(CVOKObject* object) {
  auto* session = DYNAMIC_DOWNCAST(CZIBVOKMapiSession, object);
  if (session == nullptr) return ErrorFail();
  CZIBVOKMapiProfile& profile = session->GetProfile();
  CVOKString nameText;
  // Tested before the old session is closed, so a missing name costs the caller nothing.
  if (!profile.ReadNamedValue(CString(u"DisplayName"), &nameText) || nameText.IsEmpty()) return ErrorFail();
  const CString name = nameText.GetCString();
  session->ClearInterface();

  const VOKMapiLogonExFn logon = MapiEntryPoints().logonEx;
  // This action does not run CZAVOKMapiInit itself, as the archive logon does; an unbound entry
  // point is reported instead of called.
  if (logon == nullptr) return ErrorFailMapi(static_cast<LONG>(VOK_ERROR_MAPI_ENTRY_NOT_BOUND));
  // The logon function takes pointers to writable text, so it gets copies rather than the strings'
  // own buffers.
  std::u16string wideName(name.GetString());
  std::u16string password(profile.GetPassword().GetString());
  LPMAPISESSION opened = nullptr;
  // An empty password goes in as null. MAPI_NEW_SESSION keeps the library from handing back an
  // existing shared session, and MAPI_NT_SERVICE tells it that the caller runs as a Windows
  // service.
  HRESULT result = logon(0, wideName.data(), password.empty() ? nullptr : password.data(),
                         MAPI_UNICODE | MAPI_NT_SERVICE | MAPI_EXTENDED | MAPI_NEW_SESSION, &opened);
  // A library that refuses wide text is tried again without MAPI_UNICODE. The parameter type stays
  // LPWSTR though it then carries narrow bytes, hence the cast.
  if (IsMapiWideTextRefused(result)) {
    std::string narrow;
    if (!MapiNarrowText(name, 0, narrow) || narrow.empty()) return ErrorFail();
    result = logon(0, reinterpret_cast<LPWSTR>(narrow.data()), nullptr,
                   MAPI_NT_SERVICE | MAPI_EXTENDED | MAPI_NEW_SESSION, &opened);
  }
  if (IsFailedMapiResult(result)) return ErrorFailMapi(result);
  // The profile's type and data are written only once the interface is stored, so a failed logon
  // does not change them.
  if (!MapiStoreInterface(*this, session->GetSessionInterface(), opened)) return FALSE;
  profile.GetProfileType().SetValue(2);
  profile.GetProfileData() = name;
  return TRUE;
}

// --- The logon dialog ------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKMapiSessionLogonPrompt, CVOKAction)

CZAVOKMapiSessionLogonPrompt::CZAVOKMapiSessionLogonPrompt(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiSession));
}

// Needs no profile name and leaves the profile's type and data alone, so they do not describe a
// session opened this way.
BOOL CZAVOKMapiSessionLogonPrompt::Execute(CVOKObject* object) {
  auto* session = DYNAMIC_DOWNCAST(CZIBVOKMapiSession, object);
  if (session == nullptr) return ErrorFail();
  if (session->IsLoggedOn()) return TRUE;
  const VOKMapiLogonExFn logon = MapiEntryPoints().logonEx;
  if (logon == nullptr) return ErrorFailMapi(static_cast<LONG>(VOK_ERROR_MAPI_ENTRY_NOT_BOUND));
  char16_t empty[1] = {0};
  char16_t noPassword[1] = {0};
  LPMAPISESSION opened = nullptr;
  const HRESULT result = logon(0, empty, noPassword, MAPI_LOGON_UI | MAPI_NEW_SESSION | MAPI_EXTENDED, &opened);
  if (IsFailedMapiResult(result)) return ErrorFailMapi(result);
  return MapiStoreInterface(*this, session->GetSessionInterface(), opened);
}

// --- Logon settings ------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKMapiSessionLogon, CVOKAction)

CZAVOKMapiSessionLogon::CZAVOKMapiSessionLogon(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiSessionLogonSettings),
                                                  RUNTIME_CLASS(CZIBVOKMapiSession));
}

BOOL CZAVOKMapiSessionLogon::Execute(CVOKObject* object) {
  CZIBVOKMapiSessionLogonSettings* settings = nullptr;
  CZIBVOKMapiSession* session = nullptr;
  if (!MapiTakePair(*this, object, settings, session)) return FALSE;
  // The settings are not even looked at for a session already logged on; changed settings take
  // effect only after a logoff.
  if (session->IsLoggedOn()) return TRUE;
  switch (settings->GetLogonType()) {
    // Success here does not mean a session is open, so a caller that needs one must still check
    // IsLoggedOn.
    case 0: return TRUE;
    case 1: {
      session->GetProfile().GetDisplayName() = settings->GetLogonProfile().GetCString();
      CZAVOKMapiSessionLogonProfile logon;
      if (!logon.Execute(session)) return ErrorFailFrom(&logon);
      return TRUE;
    }
    case 2: {
      // The current-user mailbox is a directory object, so without a directory root the logon is
      // not tried.
      if (VOKFindByLookup(this, CVOKLookup(CString(u"Application.AppWideObjects.ADRoot")), FALSE) == nullptr) {
        return ErrorFail();
      }
      // Looked up by ID, so this file needs no include of the mailbox logon's header, whose source
      // file already includes this one's.
      const CRuntimeClass* logonClass = ClassRegistryGetClass(kLogonMailboxCurrentUserId);
      if (logonClass == nullptr) return ErrorFail();
      CVOKPtrRuntimeClass actionClass;
      actionClass.Attach(logonClass);
      return VOKRunTempAction(*this, actionClass, session, nullptr, nullptr);
    }
    default: return ErrorFail();
  }
}

// --- Archive files ----------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKMapiSessionLogonPST, CVOKProcess)

CZAVOKMapiSessionLogonPST::CZAVOKMapiSessionLogonPST(DWORD classId) : CVOKProcess(classId) {
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKPSTFile),
                                                  RUNTIME_CLASS(CZIBVOKMapiSession));
}

// Runs init, random name, profile, archive service, logon and delete in that order, all on the
// session's profile block. The path is read first, so a failure there leaves no profile to remove.
BOOL CZAVOKMapiSessionLogonPST::RunProcess(CVOKObject* object) {
  CZIBVOKPSTFile* file = nullptr;
  CZIBVOKMapiSession* session = nullptr;
  if (!MapiTakePair(*this, object, file, session)) return FALSE;
  if (session->IsLoggedOn()) return TRUE;
  CVOKString path;
  if (!file->ReadNamedValue(CString(u"FullPath"), &path)) return ErrorFailFrom(file);

  CZAVOKMapiInit init;
  if (!init.Execute(nullptr)) return ErrorFailFrom(&init);
  CZIBVOKMapiProfile& profile = session->GetProfile();
  CZAVOKMapiProfileNameRandomCreate name;
  if (!name.Execute(&profile)) return ErrorFailFrom(&name);
  CZAVOKMapiProfileCreate create;
  if (!create.Execute(&profile)) return ErrorFailFrom(&create);

  // From here on the temporary profile is deleted whatever happens.
  CZAVOKMapiProfileDelete remove;
  // The service step finds the archive's password on the profile block.
  profile.GetPassword() = file->GetPassword().GetCString();
  CZAVOKMapiProfileMsgServiceCreatePST service;
  const BOOL serviceMade = service.RunWithSourceAndDestination(file, &profile);
  // Must come before the logon, which passes any password on this block as the profile's own; it
  // also runs when the service failed.
  profile.GetPassword() = CString();
  if (!serviceMade) {
    remove.Execute(&profile);
    return ErrorFailFrom(&service);
  }
  profile.GetServiceAdmin().Clear();
  CZAVOKMapiSessionLogonProfile logon;
  const BOOL loggedOn = logon.Execute(session);
  // Deleted before the logon result is tested, so both outcomes are covered.
  remove.Execute(&profile);
  if (!loggedOn) return ErrorFailFrom(&logon);
  // Replaces what the named logon wrote: type 2 becomes 3, and the random profile name becomes the
  // archive's path.
  profile.GetProfileType().SetValue(3);
  profile.GetProfileData() = path.GetCString();
  return TRUE;
}

// --- Logging off -----------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKMapiSessionLogoff, CVOKAction)

CZAVOKMapiSessionLogoff::CZAVOKMapiSessionLogoff(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiSession));
}

BOOL CZAVOKMapiSessionLogoff::Execute(CVOKObject* object) {
  auto* session = DYNAMIC_DOWNCAST(CZIBVOKMapiSession, object);
  if (session == nullptr) return ErrorFail();
  // A session that is not logged on succeeds too. The profile's type and data are not reset here.
  session->ClearInterface();
  return TRUE;
}

// --- The address book ------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKMapiAddressBookOpen, CVOKAction)

CZAVOKMapiAddressBookOpen::CZAVOKMapiAddressBookOpen(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiAddressBook));
}

BOOL CZAVOKMapiAddressBookOpen::Execute(CVOKObject* object) {
  auto* book = DYNAMIC_DOWNCAST(CZIBVOKMapiAddressBook, object);
  if (book == nullptr) return ErrorFail();
  if (book->GetMapiInterface()->GetTyped() != nullptr) return TRUE;
  CZIBVOKMapiSession* session = nullptr;
  // Climbs from the book's parent and stops at the first session found, so with nested sessions
  // the nearest one wins.
  for (CVOKInfoBlock* parent = book->GetParent(); parent != nullptr && session == nullptr;
       parent = parent->GetParent()) {
    session = DYNAMIC_DOWNCAST(CZIBVOKMapiSession, parent);
  }
  if (session == nullptr || session->GetSessionInterface().GetTyped() == nullptr) return ErrorFail();
  auto* mapiSession = static_cast<IMAPISession*>(session->GetSessionInterface().GetTyped());
  LPADRBOOK opened = nullptr;
  // AB_NO_DIALOG keeps the library from showing a window, so a problem comes back as a result
  // code.
  const HRESULT result = mapiSession->OpenAddressBook(0, nullptr, AB_NO_DIALOG, &opened);
  // The session made the call, so the extended error text is asked of its interface.
  if (IsFailedMapiResult(result)) return ErrorFailMapiLastError(result, &session->GetSessionInterface());
  return MapiStoreInterface(*this, *book->GetMapiInterface(), opened);
}
