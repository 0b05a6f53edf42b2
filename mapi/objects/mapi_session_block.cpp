#include "mapi/objects/mapi_session_block.h"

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

BOOL CZIBVOKMapiSession::GetDefaultStore(CZIBVOKMapiStore*& store, BOOL open) {
  store = nullptr;
  if (m_stores.GetStoreCount() == 0) {
    const CRuntimeClass* getClass = ClassRegistryGetClass(kStoresGetActionId);
    if (getClass == nullptr) return ErrorFail();
    CVOKPtrRuntimeClass actionClass;
    actionClass.Attach(getClass);
    if (!VOKRunTempAction(*this, actionClass, this, nullptr, nullptr)) return FALSE;
  }
  store = m_stores.FindDefaultStore();
  if (store == nullptr) return ErrorFailNullObject();
  if (open && !store->IsOpen()) {
    const CRuntimeClass* openClass = ClassRegistryGetClass(kStoreOpenActionId);
    if (openClass == nullptr) return ErrorFail();
    CVOKPtrRuntimeClass actionClass;
    actionClass.Attach(openClass);
    if (!VOKRunTempAction(*this, actionClass, store, nullptr, nullptr)) return FALSE;
  }
  return TRUE;
}

BOOL CZIBVOKMapiSession::GetLogonOwner(CVOKInfoBlock*& owner) const {
  owner = SessionParentOfClass(this, RUNTIME_CLASS(CZIBVOKPSTFile));
  if (owner == nullptr) owner = SessionParentOfClass(this, ClassRegistryGetClass(kPublicFolderClassId));
  if (owner == nullptr) owner = SessionParentOfClass(this, RUNTIME_CLASS(CZIBVOKADUser));
  return TRUE;
}
