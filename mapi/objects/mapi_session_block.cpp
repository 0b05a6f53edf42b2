// A mail logon: the session block with its profile and address book, the
// profile a session logs on with, and one message service of a profile. The
// session's stores are listed and opened only when a lookup steps into them,
// and the interfaces are released when their blocks go.
#include "mapi/objects/mapi_session_block.h"

#include <memory>

#include "core/containers/object_lock.h"
#include "core/seams.h"
#include "directory/objects/ad_object.h"
#include "infoblock/errors/error_list.h"
#include "infoblock/rules/action.h"
#include "infoblock/rules/block_rules.h"
#include "system/files/pst_files.h"

namespace {

constexpr DWORD kStoresGetActionId = 12000051;
constexpr DWORD kStoreOpenActionId = 11000110;
constexpr DWORD kPublicFolderClassId = 13000028;

// The nearest parent of the block of the class; null when none.
CVOKInfoBlock* SessionParentOfClass(const CVOKInfoBlock* block, const CRuntimeClass* runtimeClass) {
  if (runtimeClass == nullptr) return nullptr;
  for (CVOKInfoBlock* up = block->GetParent(); up != nullptr; up = up->GetParent()) {
    if (up->IsKindOf(runtimeClass)) return up;
  }
  return nullptr;
}

}  // namespace

// --- Profiles ---------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBVOKMapiProfile, CVOKInfoBlock)

CZIBVOKMapiProfile::CZIBVOKMapiProfile(DWORD classId) : CVOKInfoBlock(classId) {
  AddDataItem(&m_displayName, CVOKString(u"DisplayName"), kItemSaved);
  AddDataItem(&m_interface, CVOKString(u"Interface"), kItemNotSaved);
  AddDataItem(&m_password, CVOKString(u"Password"), kItemNotSaved);
  AddDataItem(&m_profileType, CVOKString(u"ProfileType"), kItemNotSaved);
  AddDataItem(&m_profileData, CVOKString(u"ProfileData"), kItemNotSaved);
}

CZIBVOKMapiProfile::~CZIBVOKMapiProfile() { m_interface.Clear(); }

IMPLEMENT_DYNCREATE(CZIBVOKMapiProfileMsgService, CVOKInfoBlock)

CZIBVOKMapiProfileMsgService::CZIBVOKMapiProfileMsgService(DWORD classId) : CVOKInfoBlock(classId) {
  AddDataItem(&m_displayName, CVOKString(u"DisplayName"), kItemNotSaved);
  AddDataItem(&m_name, CVOKString(u"Name"), kItemNotSaved);
  AddDataItem(&m_uid, CVOKString(u"UID"), kItemNotSaved);
}

// --- The address book --------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBVOKMapiAddressBook, CZIBVOKMapiObject)

CZIBVOKMapiAddressBook::CZIBVOKMapiAddressBook(DWORD classId) : CZIBVOKMapiObject(classId) {
  ReplaceInterface(&m_addressBookInterface);
}

// --- Sessions -------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBVOKMapiSession, CZIBVOKMapiObject)

CZIBVOKMapiSession::CZIBVOKMapiSession(DWORD classId) : CZIBVOKMapiObject(classId) {
  ReplaceInterface(&m_sessionInterface);
  AddSubBlock(&m_profile, 1);
  AddSubBlock(&m_addressBook, 0);
  AddSubBlock(&m_stores, 0);
  if (const CRuntimeClass* fill = ClassRegistryGetClass(kStoresGetActionId)) SetMemberSubBlockClass(&m_stores, fill);
  AddSubBlock(&m_publicFolders, 0);
  if (const CRuntimeClass* fill = ClassRegistryFindClass(CString(u"ActionMailStoreOpenPublicFolders"))) {
    SetMemberSubBlockClass(&m_publicFolders, fill);
  }
  // A copy of a session shares the other's logon.
  RemoveCopyExcludedName(CString(u"Interface"));
}

CZIBVOKMapiSession::~CZIBVOKMapiSession() {
  // The objects below go before the session they were opened in.
  ClearInterface();
}

namespace {

// Runs an action of the registered class made for this call alone, below
// the session: not one kept among the session's temporary sub-blocks, which
// the application-wide session's other threads would see added to its tree
// and would run at the same time.
BOOL RunSessionAction(CZIBVOKMapiSession& session, DWORD classId, CVOKObject* input) {
  const CRuntimeClass* actionClass = ClassRegistryGetClass(classId);
  if (actionClass == nullptr) return session.ErrorFail();
  std::unique_ptr<CObject> made(actionClass->CreateObject());
  auto* action = DYNAMIC_DOWNCAST(CVOKAction, made.get());
  if (action == nullptr) return session.ErrorFail();
  action->SetParentLink(&session);
  const BOOL ran = VOKRunAction(session, action, input, nullptr);
  action->SetParentLink(nullptr);
  return ran;
}

}  // namespace

BOOL CZIBVOKMapiSession::GetDefaultStore(CZIBVOKMapiStore*& store, BOOL open) {
  store = nullptr;
  {
    // One thread fills the list of a shared session; the others wait and
    // see it whole (the session's lock, as a lookup's fill of the list
    // takes it).
    const CVOKObjectLock fill(this);
    if (!fill.IsLocked()) return ErrorFail();
    if (m_stores.GetStoreCount() == 0 && !RunSessionAction(*this, kStoresGetActionId, this)) return FALSE;
    store = m_stores.FindDefaultStore();
  }
  if (store == nullptr) return ErrorFailNullObject();
  // The open takes the store's own lock.
  if (open && !RunSessionAction(*this, kStoreOpenActionId, store)) {
    store = nullptr;
    return FALSE;
  }
  return TRUE;
}

BOOL CZIBVOKMapiSession::GetLogonOwner(CVOKInfoBlock*& owner) const {
  owner = SessionParentOfClass(this, RUNTIME_CLASS(CZIBVOKPSTFile));
  if (owner == nullptr) owner = SessionParentOfClass(this, ClassRegistryGetClass(kPublicFolderClassId));
  if (owner == nullptr) owner = SessionParentOfClass(this, RUNTIME_CLASS(CZIBVOKADUser));
  return TRUE;
}
