// Creating and deleting a directory user's mailbox through the user's mailbox
// interface (offered while the Exchange management objects are installed), and
// granting an account the rights to view the organisation or to log on to a
// server's mailboxes by one new access-control entry. The directory side is
// written here; the mail store side goes through the MailboxStoreHooks seam.
#include "directory/mailboxes/mailbox_actions.h"

#include "directory/actions/action_helpers_internal.h"
#include "directory/actions/object_actions.h"
#include "directory/adsi/adsi_library.h"
#include "directory/exchange/exchange_blocks.h"
#include "directory/seams.h"
#include "infoblock/rules/input.h"
#include "infoblock/rules/block_rules.h"
#include "platform/adsi/adsi.h"
#include "system/access/account_blocks.h"
#include "system/access/product_blocks.h"

namespace {

// Commits the user by a temporary commit action of the reporter.
BOOL CommitUser(CVOKInfoBlock& reporter, CZIBVOKADObject& user) {
  return VOKRunTempAction(reporter, CVOKPtrRuntimeClass(RUNTIME_CLASS(CZAVOKADObjectSetInfo)), &user, nullptr, nullptr);
}

// The grant shared by the two permission actions.
BOOL GrantExchangeRights(CVOKAction& action, CZAVOKADObjectSecurityAdd* add, CVOKObject* input,
                         const CRuntimeClass* destinationClass, LONG rights) {
  CVOKInfoBlock* source = nullptr;
  CVOKInfoBlock* destination = nullptr;
  // The errors of the failed input split are passed up, whereas the checks that follow raise this
  // action's own failure.
  if (!VOKGetSourceAndDestination(action, input, source, destination)) return action.ErrorPropagate();
  if (source == nullptr || add == nullptr) return action.ErrorFail();
  CVOKSID sid;
  // The account can be any block that answers this named value with a SID. A failed read carries
  // the source's errors; a read that succeeds but yields an empty SID fails separately, because
  // the entry would have no trustee.
  if (!source->ReadNamedValue(CString(u"LDAP=objectSID"), &sid)) return action.ErrorFailFrom(source);
  if (sid.IsEmpty()) return action.ErrorFail();
  // The caller supplies the class, so the organisation action refuses a server and the server
  // action refuses an organisation before any entry is built.
  if (destination == nullptr || !destination->IsKindOf(destinationClass)) return action.ErrorFail();

  CZIBVOKSecurityAccessControlEntry entry;
  entry.GetPermissions().SetValue(rights);
  entry.GetGranted().SetValue(TRUE);
  entry.GetInherited().SetValue(TRUE);
  // The entry exposes its trustee by a more general type, and only an account block can take the
  // SID, hence the checked cast.
  auto* trustee = DYNAMIC_DOWNCAST(CZIBVOKAccount, &entry.GetTrustee());
  if (trustee == nullptr) return action.ErrorFail();
  // The SID alone identifies the trustee; no account name is set here.
  trustee->GetSID().SetData(sid.GetData(), sid.GetSize());
  // The roles shift at this point: the action's source was the account, but the inner action's
  // source is the new entry, with the organisation or server still the destination. That is why a
  // separate add action runs instead of the caller itself.
  if (!add->RunWithSourceAndDestination(&entry, destination)) return action.ErrorFailFrom(add);
  return TRUE;
}

}  // namespace

BOOL ExchangeMailboxInterfaceGet(CVOKInfoBlock& reporter, CZIBVOKADObject& user, CVOKExchangePtrMailboxStore& mailbox) {
  // Clearing first means that a failure at any later step cannot leave the caller with the
  // interface of an earlier user.
  mailbox.Clear();
  // A user that is already open is used as it stands; opening is done only when needed.
  if (!user.IsInterfaceOpen() &&
      !VOKRunTempAction(reporter, CVOKPtrRuntimeClass(RUNTIME_CLASS(CZAVOKADObjectOpen)), &user, nullptr, nullptr)) {
    return FALSE;
  }
  // The holder must outlive the raw pointer taken from it, so both stay in scope until the query
  // below is done.
  CVOKADPtrIADs holder;
  IADs* ads = user.GetInterface(&holder) ? ADHeldInterface<IADs>(holder) : nullptr;
  if (ads == nullptr) {
    user.ErrorFail();
    return reporter.ErrorFailFrom(&user);
  }
  // The query goes to the user's own directory object, so mailbox calls act on the object that the
  // caller commits afterwards. A refused query is reported as a null-object error, apart from the
  // general failure used for the other cases.
  if (!mailbox.QueryInterfaceFrom(ads, FALSE)) {
    user.ErrorFailNullObject();
    return reporter.ErrorFailFrom(&user);
  }
  if (mailbox.GetTyped() == nullptr) {
    user.ErrorFail();
    return reporter.ErrorFailFrom(&user);
  }
  return TRUE;
}

// --- Creation and deletion ---------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKExchangeMailboxCreate, CVOKAction)

CZAVOKExchangeMailboxCreate::CZAVOKExchangeMailboxCreate(DWORD classId) : CVOKAction(classId) {
  // Input is a pair: the mailbox, handled in Execute as a directory user, and the store that is to
  // hold it.
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKExchangeMailbox),
                                                  RUNTIME_CLASS(CZIBVOKExchangeMailboxStore));
}

BOOL CZAVOKExchangeMailboxCreate::Execute(CVOKObject* object) {
  // The check asks its own product information, whatever it is given.
  CZCVOKExchangeSystemManagerInstalled check;
  // The check is a local object, linked to this action as its parent before it is evaluated.
  check.SetParentLink(this);
  BOOL installed = FALSE;
  // Two answers come back: the return value tells whether the check could run, and the flag tells
  // what it found. Each has its own error, and both are settled before the input is looked at.
  if (!check.EvaluateObject(&check.GetProduct(), &installed)) return ErrorFailFrom(&check);
  if (!installed) return ErrorFailContext(kErrorManagementNotInstalled);

  CVOKInfoBlock* source = nullptr;
  CVOKInfoBlock* destination = nullptr;
  if (!VOKGetSourceAndDestination(*this, object, source, destination)) return ErrorFail();
  CZIBVOKADObject* user = ADObjectFrom(source);
  auto* store = DYNAMIC_DOWNCAST(CZIBVOKExchangeMailboxStore, destination);
  if (user == nullptr || store == nullptr) return ErrorFail();
  CString storeDN;
  // The helper is given this action to report on, so a failed read just returns FALSE. A store
  // with an empty DN is refused before the user is opened.
  if (!ADReadBlockText(*this, *store, CString(u"distinguishedName"), storeDN)) return FALSE;
  if (storeDN.IsEmpty()) return ErrorFail();

  CVOKExchangePtrMailboxStore holder;
  if (!ExchangeMailboxInterfaceGet(*this, *user, holder)) return FALSE;
  auto* mailbox = ADHeldInterface<IMailboxStore>(holder);
  // The store's distinguished name tells the interface where the new mailbox is to live.
  const HRESULT result = mailbox->CreateMailbox(storeDN.GetString());
  if (ADCallFailed(result)) return ErrorFailADs(*this, result);
  // The mailbox settings reach the directory only with this commit, so it has to follow a
  // successful CreateMailbox.
  if (!CommitUser(*this, *user)) return FALSE;
  const VOKMailboxStoreHooks& hooks = MailboxStoreHooks();
  // The hook is optional, and without one the action succeeds here. It runs after the commit, so
  // when it fails the action returns FALSE with the user's directory change already written.
  if (hooks.createMailboxStore != nullptr && !hooks.createMailboxStore(this, user, store)) return FALSE;
  return TRUE;
}

IMPLEMENT_DYNCREATE(CZAVOKExchangeMailboxDelete, CVOKAction)

CZAVOKExchangeMailboxDelete::CZAVOKExchangeMailboxDelete(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKExchangeMailbox));
}

BOOL CZAVOKExchangeMailboxDelete::Execute(CVOKObject* object) {
  CZIBVOKADObject* user = ADObjectFrom(object);
  if (user == nullptr) return ErrorFail();
  CVOKExchangePtrMailboxStore holder;
  // Getting the interface first means that a user who cannot provide it fails before the store
  // side is touched.
  if (!ExchangeMailboxInterfaceGet(*this, *user, holder)) return FALSE;
  const VOKMailboxStoreHooks& hooks = MailboxStoreHooks();
  // The store side is released before the directory side is deleted, the reverse of creation; a
  // failing hook stops the action with the mailbox settings still in place.
  if (hooks.releaseMailboxStore != nullptr && !hooks.releaseMailboxStore(this, user)) return FALSE;
  // No null test is needed, since ExchangeMailboxInterfaceGet succeeds only with a non-null
  // interface.
  const HRESULT result = ADHeldInterface<IMailboxStore>(holder)->DeleteMailbox();
  if (ADCallFailed(result)) return ErrorFailADs(*this, result);
  return CommitUser(*this, *user);
}

// --- Permissions -------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKExchangePermissionsOrganizationViewSet, CZAVOKADObjectSecurityAdd)

CZAVOKExchangePermissionsOrganizationViewSet::CZAVOKExchangePermissionsOrganizationViewSet(DWORD classId)
    : CZAVOKADObjectSecurityAdd(classId) {
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CVOKInfoBlock),
                                                  RUNTIME_CLASS(CZIBVOKExchangeOrganization));
  // The inner add action is made once, with this one, and serves each run. The cast gives null if
  // the sub-block is not of that class, which GrantExchangeRights turns into a failure at Execute.
  m_add = DYNAMIC_DOWNCAST(CZAVOKADObjectSecurityAdd,
                           CreateSubBlock(RUNTIME_CLASS(CZAVOKADObjectSecurityAdd), 0, CString(), -1));
}

BOOL CZAVOKExchangePermissionsOrganizationViewSet::Execute(CVOKObject* object) {
  return GrantExchangeRights(*this, m_add, object, RUNTIME_CLASS(CZIBVOKExchangeOrganization), kRights);
}

IMPLEMENT_DYNCREATE(CZAVOKExchangePermissionsServerLogonMailboxesSet, CZAVOKADObjectSecurityAdd)

CZAVOKExchangePermissionsServerLogonMailboxesSet::CZAVOKExchangePermissionsServerLogonMailboxesSet(DWORD classId)
    : CZAVOKADObjectSecurityAdd(classId) {
  // Any block may be the source here, because the grant asks it only for its SID; the destination
  // must be a server.
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CVOKInfoBlock),
                                                  RUNTIME_CLASS(CZIBVOKExchangeServer));
  m_add = DYNAMIC_DOWNCAST(CZAVOKADObjectSecurityAdd,
                           CreateSubBlock(RUNTIME_CLASS(CZAVOKADObjectSecurityAdd), 0, CString(), -1));
}

BOOL CZAVOKExchangePermissionsServerLogonMailboxesSet::Execute(CVOKObject* object) {
  return GrantExchangeRights(*this, m_add, object, RUNTIME_CLASS(CZIBVOKExchangeServer), kRights);
}
