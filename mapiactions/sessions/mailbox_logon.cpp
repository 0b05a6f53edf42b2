// Mailbox logons: a session logged on to a directory user's mailbox through a
// temporary profile, to the mailbox of the account the service runs as, and a
// further user's mailbox opened inside the service's own session (as the
// real-time service opens each mailbox it watches). Interfaces are released
// however the logon ends.
#include "mapiactions/sessions/mailbox_logon.h"

#include <memory>
#include <string>

#include "core/binary/guid.h"
#include "directory/exchange/exchange_blocks.h"
#include "directory/objects/ad_object.h"
#include "infoblock/errors/error_list.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/lookup/lookup_value.h"
#include "infoblock/rules/block_rules.h"
#include "mapi/objects/mapi_session_block.h"
#include "mapi/runtime/mapi_library.h"
#include "mapi/stores/mapi_store_block.h"
#include "mapiactions/actions/mapi_action_support.h"
#include "mapiactions/profiles/mailbox_service.h"
#include "mapiactions/profiles/profile_actions.h"
#include "mapiactions/services/service_file_actions.h"
#include "mapiactions/sessions/session_actions.h"
#include "mapiactions/stores/store_actions.h"
#include "platform/mapi/mapi_interfaces.h"
#include "service/app.h"

namespace {

// Reaches Exchange mailboxes through MAPI by chaining smaller actions, stopping at the first step
// that fails. The current-user logon puts the session block under the application-wide mailbox
// block, then runs the directory-user logon on that pair, which makes a random profile, logs on
// with it and deletes it. The additional logon makes no profile: it needs the application-wide
// session logged on with its default store open, turns directory names into a store entry ID
// there, and opens that ID in the same session.
constexpr UINT kLogonLatin1 = 28591;

// Releases the interface when it goes out of scope.
struct LogonInterfaceRelease {
  // The null test matters only for a direct call, as unique_ptr does not call its deleter on null.
  void operator()(IUnknown* unknown) const {
    if (unknown != nullptr) unknown->Release();
  }
};

}  // namespace

// --- A directory user's mailbox ----------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKMapiSessionLogonMailbox, CVOKAction)

CZAVOKMapiSessionLogonMailbox::CZAVOKMapiSessionLogonMailbox(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKADUser),
                                                  RUNTIME_CLASS(CZIBVOKMapiSession));
}

// The profile block inside the session carries the state from step to step: the name, create,
// service, logon and delete actions work on that same block. A return before the create step has
// succeeded leaves no profile behind, so those returns skip the delete.
BOOL CZAVOKMapiSessionLogonMailbox::Execute(CVOKObject* object) {
  auto* pair = DYNAMIC_DOWNCAST(CZIBVOKSourceAndDestination, object);
  if (pair == nullptr) return ErrorFail();
  auto* session = DYNAMIC_DOWNCAST(CZIBVOKMapiSession, pair->GetDestination());
  if (session == nullptr) return ErrorFail();
  if (session->IsLoggedOn()) return TRUE;
  auto* user = DYNAMIC_DOWNCAST(CZIBVOKADUser, pair->GetSource());
  if (user == nullptr) return ErrorFail();

  CZAVOKMapiInit init;
  if (!init.Execute(nullptr)) return ErrorFailFrom(&init);
  CZAVOKMapiFileSvcInfUpdate serviceFile;
  if (!serviceFile.Execute(this)) return ErrorFailFrom(&serviceFile);
  CZIBVOKMapiProfile& profile = session->GetProfile();
  CZAVOKMapiProfileNameRandomCreate name;
  if (!name.Execute(&profile)) return ErrorFailFrom(&name);
  // The later logon finds its profile by this name, so an empty one stops the run before a profile
  // is made.
  if (profile.GetDisplayName().IsEmpty()) return ErrorFail();
  CZAVOKMapiProfileCreate create;
  if (!create.Execute(&profile)) return ErrorFailFrom(&create);

  // From here on the temporary profile is deleted whatever happens.
  CZAVOKMapiProfileDelete remove;
  CZAVOKMapiProfileMsgServiceCreateMailbox service;
  if (!service.RunWithSourceAndDestination(user, &profile)) {
    // The result of the delete is ignored, so the caller hears why the service could not be made.
    remove.Execute(&profile);
    return ErrorFailFrom(&service);
  }
  profile.GetServiceAdmin().Clear();
  CZAVOKMapiSessionLogonProfile logon;
  // Kept in a variable rather than tested at once, so that the delete below runs on success and on
  // failure alike.
  const BOOL loggedOn = logon.Execute(session);
  remove.Execute(&profile);
  if (!loggedOn) return ErrorFailFrom(&logon);

  // The profile logon has just written type 2 and the random profile name. These values must
  // therefore be set after it: 2 becomes 1, and the name gives way to the user's GUID text.
  profile.GetProfileType().SetValue(1);
  CVOKGUID guid;
  if (!user->ReadNamedValue(CString(u"LDAP=objectGUID"), &guid) || guid.IsEmpty()) return ErrorFailNullObject();
  CVOKString text;
  if (!guid.GetText(text) || text.IsEmpty()) return ErrorFailNullObject();
  profile.GetProfileData() = text.GetCString();
  return TRUE;
}

// --- The mailbox of the account the service runs as ---------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKMapiSessionLogonMailboxCurrentUser, CVOKAction)

CZAVOKMapiSessionLogonMailboxCurrentUser::CZAVOKMapiSessionLogonMailboxCurrentUser(DWORD classId)
    : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CVOKInfoBlock));
}

// The mailbox block itself is the source of the nested logon, which accepts it only as a
// CZIBVOKADUser.
BOOL CZAVOKMapiSessionLogonMailboxCurrentUser::Execute(CVOKObject* object) {
  auto* session = DYNAMIC_DOWNCAST(CZIBVOKMapiSession, object);
  if (session == nullptr) return ErrorFail();
  CVOKInfoBlock* mailbox = AppWideObjectGet(RUNTIME_CLASS(CZIBVOKExchangeMailboxUserCurrent));
  if (mailbox == nullptr) return ErrorFail();
  // Both tests are needed: a session logged on under another parent is not this mailbox's, so it
  // is closed and logged on afresh.
  if (session->IsLoggedOn() && session->GetParent() == mailbox) return TRUE;

  // Without this the nested logon would find the session logged on and return success at once,
  // leaving the old logon in place.
  session->ClearInterface();
  session->SetParentLink(nullptr);
  // Only a session the mailbox does not list yet is added; one it already holds just gets back the
  // parent link cut above.
  if (mailbox->FindSubBlockInfo(session) == nullptr) {
    mailbox->AddSubBlock(session, 0);
  } else {
    session->SetParentLink(mailbox);
  }
  CZAVOKMapiSessionLogonMailbox logon;
  logon.SetParentLink(this);
  const BOOL loggedOn = logon.RunWithSourceAndDestination(mailbox, session);
  logon.SetParentLink(nullptr);
  if (!loggedOn) return ErrorFailFrom(&logon);
  return TRUE;
}

// --- A further mailbox in the service's session ----------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKMapiSessionLogonMailboxAdditional, CVOKAction)

CZAVOKMapiSessionLogonMailboxAdditional::CZAVOKMapiSessionLogonMailboxAdditional(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKADUser),
                                                  RUNTIME_CLASS(CZIBVOKMapiStore));
}

// The user's legacyExchangeDN names the mailbox. The user's homeMDB gives the DN of the store
// object, whose own legacyExchangeDN names the store. CreateStoreEntryID turns the two names into
// the entry ID by which the store is opened.
BOOL CZAVOKMapiSessionLogonMailboxAdditional::Execute(CVOKObject* object) {
  auto* pair = DYNAMIC_DOWNCAST(CZIBVOKSourceAndDestination, object);
  if (pair == nullptr) return ErrorFail();
  auto* store = DYNAMIC_DOWNCAST(CZIBVOKMapiStore, pair->GetDestination());
  if (store == nullptr) return ErrorFail();
  if (store->IsOpen()) return TRUE;
  auto* user = DYNAMIC_DOWNCAST(CZIBVOKADUser, pair->GetSource());
  if (user == nullptr) return ErrorFail();

  CVOKString mailboxDn;
  if (!user->ReadNamedValue(CString(u"LDAP=legacyExchangeDN"), &mailboxDn)) return ErrorFailFrom(user);
  if (mailboxDn.IsEmpty()) return ErrorFailNullObject();
  CZIBVOKExchangeMailboxStore homeStore;
  homeStore.SetParentLink(this);
  CVOKString homeStoreDn;
  const BOOL homeRead = user->ReadNamedValue(CString(u"LDAP=homeMDB"), &homeStoreDn);
  // The link to this action is cut on each way out, so the local block does not go out of scope
  // still linked.
  if (!homeRead) {
    homeStore.SetParentLink(nullptr);
    return ErrorFailFrom(user);
  }
  if (homeStoreDn.IsEmpty()) {
    homeStore.SetParentLink(nullptr);
    return ErrorFailNullObject();
  }
  homeStore.SetDN(homeStoreDn.GetCString());
  CVOKString storeDn;
  const BOOL storeRead = homeStore.ReadNamedValue(CString(u"LDAP=legacyExchangeDN"), &storeDn);
  homeStore.SetParentLink(nullptr);
  if (!storeRead) return ErrorFailFrom(&homeStore);
  if (storeDn.IsEmpty()) return ErrorFailNullObject();

  CVOKLookup sessionLookup(CString(u"Application.AppWideObjects.MailSession"));
  auto* session = DYNAMIC_DOWNCAST(CZIBVOKMapiSession, VOKFindByLookup(this, sessionLookup, FALSE));
  // Errors the lookup left on this action are passed up; if it left none, a plain failure is
  // raised instead.
  if (session == nullptr) return GetErrorCount() > 0 ? ErrorPropagate() : ErrorFail();
  if (!session->IsLoggedOn()) return ErrorFail();
  auto* defaultStore = DYNAMIC_DOWNCAST(
      CZIBVOKMapiStore, VOKFindByLookup(session, CVOKLookup(CString(u"MailStores.DefaultStore")), TRUE));
  if (defaultStore == nullptr) return ErrorFailFrom(session);
  if (!defaultStore->IsOpen()) return ErrorFail();

  std::string storeName;
  std::string mailboxName;
  // CreateStoreEntryID is called without a wide-text flag, so both names go to it as narrow
  // strings.
  if (!MapiNarrowText(storeDn.GetCString(), kLogonLatin1, storeName) ||
      !MapiNarrowText(mailboxDn.GetCString(), kLogonLatin1, mailboxName)) {
    return ErrorFail();
  }
  IExchangeManageStore* queried = nullptr;
  auto* mapiStore = static_cast<IMsgStore*>(defaultStore->GetStoreInterface().GetTyped());
  // The management interface is asked of an open message store, which is why the default store is
  // needed; a store that does not offer it ends the run.
  if (FAILED(mapiStore->QueryInterface(IID_IExchangeManageStore, reinterpret_cast<void**>(&queried))) ||
      queried == nullptr) {
    return ErrorFailNullObject();
  }
  // QueryInterface added a reference; this pointer now owns it and releases it on every later
  // return.
  std::unique_ptr<IExchangeManageStore, LogonInterfaceRelease> manage(queried);
  ULONG size = 0;
  LPENTRYID entryId = nullptr;
  const HRESULT result = manage->CreateStoreEntryID(
      storeName.data(), mailboxName.data(), OPENSTORE_USE_ADMIN_PRIVILEGE | OPENSTORE_TAKE_OWNERSHIP, &size, &entryId);
  if (IsFailedMapiResult(result)) return ErrorFailMapi(result);
  if (entryId == nullptr) return ErrorFailNullObject();
  store->GetEntryID().Clear();
  // The buffer belongs to MAPI and is freed only after its bytes have been handed to the store
  // block.
  store->GetEntryID().SetData(reinterpret_cast<const BYTE*>(entryId), size);
  CallMAPIFreeBuffer(entryId);

  CZAVOKMapiStoreOpenInSession open;
  if (!open.RunWithSourceAndDestination(session, store)) return ErrorFailFrom(&open);
  BOOL isPublic = FALSE;
  // Runs after the open because it judges the opened store. A failed evaluation is kept apart from
  // the answer "public": the first passes its errors up, the second is refused below.
  if (!VOKEvaluateTempConditionSourceAndDestination(*this, RUNTIME_CLASS(CZCVOKMapiStoreIsPublicFolders), session,
                                                    store, &isPublic)) {
    return ErrorPropagate();
  }
  if (isPublic) return ErrorFailNullObject();
  return TRUE;
}
