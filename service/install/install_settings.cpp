// The settings of a service's installation and removal and the logs the two
// processes write, all sub-blocks of every service block. Blocks of the
// directory layer's classes are made only when the class registry holds them,
// so this library stands without that layer. The service account's password is
// held through its password block, never in the settings' plain values.
#include "service/install/install_settings.h"

#include "config/secret_items.h"
#include "core/containers/ptr.h"
#include "system/access/account_blocks.h"
#include "system/access/account_current_actions.h"

namespace {

// A sub-block of a class that the class registry may not hold yet (the
// directory layer's); null when it does not.
CVOKInfoBlock* CreateRegisteredSubBlock(CVOKInfoBlock& block, DWORD classId, const CString& name) {
  // A class ID the registry does not hold gives a null runtime class here, so the missing layer
  // shows as a null result and raises no error.
  const CRuntimeClass* runtimeClass = CVOKPtrRuntimeClass(classId).GetClass();
  // The second test refuses a registered class that is not an info block, since the block is
  // created and returned as a CVOKInfoBlock.
  if (runtimeClass == nullptr || !runtimeClass->IsDerivedFrom(RUNTIME_CLASS(CVOKInfoBlock))) return nullptr;
  return block.CreateSubBlock(runtimeClass, CVOKInfoBlock::kItemSaved, name, -1);
}

}  // namespace

// The base named here must be the direct base class, because IsDerivedFrom walks this chain.
// Dynamic creation calls the constructor without arguments, which works through the default of
// classId.
IMPLEMENT_DYNCREATE(CZIBVOKServiceInstallSettings, CVOKInfoBlock)

CZIBVOKServiceInstallSettings::CZIBVOKServiceInstallSettings(DWORD classId)
    : CVOKInfoBlock(classId),
      m_userDescription(kUserDescriptionTextID),
      m_summaryTemplate(u"VOK Wizard Service Install Summary.dat") {
  // The text holds placeholders, not an address. The first one names the "UserAccount" item
  // registered below, so the two names must change together.
  m_userEmailAddress = CVOKString(u"<%Service.ServiceInstallSettings.UserAccount%>@<%Application.ADRoot.DisplayName%>");
  // Each item is registered by the address of a member, under the name it is saved by. The wizard
  // flags and the two templates are left out on purpose of saving: a value set there does not
  // persist.
  AddDataItem(&m_accountCreate, CVOKString(u"AccountCreate"), kItemSaved);
  AddDataItem(&m_shareCreate, CVOKString(u"ShareCreate"), kItemSaved);
  AddDataItem(&m_mailboxCreate, CVOKString(u"MailboxCreate"), kItemSaved);
  AddDataItem(&m_permissionsServer, CVOKString(u"PermissionsServer"), kItemSaved);
  AddDataItem(&m_permissionsMailboxes, CVOKString(u"PermissionsMailboxes"), kItemSaved);
  AddDataItem(&m_permissionsExchange, CVOKString(u"PermissionsExchange"), kItemSaved);
  AddDataItem(&m_permissionsGroup, CVOKString(u"PermissionsGroup"), kItemSaved);
  m_adGroup = CreateRegisteredSubBlock(*this, kADGroupClassID, CString(u"ADGroupPermissions"));
  AddDataItem(&m_userNameDisplay, CVOKString(u"UserNameDisplay"), kItemSaved);
  AddDataItem(&m_userNameFirst, CVOKString(u"UserNameFirst"), kItemSaved);
  AddDataItem(&m_userNameLast, CVOKString(u"UserNameLast"), kItemSaved);
  AddDataItem(&m_userDescription, CVOKString(u"UserDescription"), kItemSaved);
  AddDataItem(&m_userEmailAddress, CVOKString(u"UserEmailAddress"), kItemSaved);
  AddDataItem(&m_userAccount, CVOKString(u"UserAccount"), kItemSaved);
  // Both results are dropped: the getters search for these blocks by class ID, and a null here
  // only makes that search come back empty.
  CreateRegisteredSubBlock(*this, kMailboxStoreClassID, CString());
  CreateRegisteredSubBlock(*this, kADContainerClassID, CString());
  m_account =
      static_cast<CZIBVOKAccount*>(CreateSubBlock(RUNTIME_CLASS(CZIBVOKAccount), kItemSaved, CString(u"Account"), -1));
  if (m_account != nullptr) {
    // SetAccountPassword needs this block to hold the reference and fails when the account has
    // none.
    m_account->CreateSubBlock(RUNTIME_CLASS(CZIBVOKPassword), kItemSaved, CString(), -1);
  }
}

// Looks only at direct sub-blocks and returns the first whose class ID is equal. For example,
// GetMailboxStore passes 13000023 and gets null if the constructor could not create that block.
CVOKInfoBlock* CZIBVOKServiceInstallSettings::FindOfClassID(DWORD classId) const {
  for (INT i = 0; i < GetSubBlockCountDirect(); ++i) {
    CVOKInfoBlock* block = GetSubBlockAt(i);
    if (block != nullptr && block->GetClassID() == classId) return block;
  }
  return nullptr;
}

// Searches one level deeper than FindOfClassID, among the account's own sub-blocks, and afresh on
// each call, so no pointer to the password block is kept.
CVOKInfoBlock* CZIBVOKServiceInstallSettings::GetAccountPasswordBlock() const {
  if (m_account == nullptr) return nullptr;
  for (INT i = 0; i < m_account->GetSubBlockCountDirect(); ++i) {
    CVOKInfoBlock* block = m_account->GetSubBlockAt(i);
    if (block != nullptr && block->GetClassID() == CZIBVOKAccount::kPasswordClassID) return block;
  }
  return nullptr;
}

// The password block is looked up first, so nothing goes to the protected store when there is no
// place for its reference.
BOOL CZIBVOKServiceInstallSettings::SetAccountPassword(const CVOKString& password) {
  CVOKInfoBlock* block = GetAccountPasswordBlock();
  if (block == nullptr) return ErrorFail();
  CVOKString reference;
  if (!VOKProtectSecretText(this, password, reference)) return ErrorPropagate();
  // Only the reference is written to the item, never the password. A failure arises on the
  // sub-block and is taken over from there, so the caller finds it on this block.
  if (!block->SetDataItemValue(u"Password", &reference)) return ErrorFailFrom(block);
  return TRUE;
}

IMPLEMENT_DYNCREATE(CZIBVOKServiceUninstallSettings, CVOKInfoBlock)

CZIBVOKServiceUninstallSettings::CZIBVOKServiceUninstallSettings(DWORD classId)
    : CVOKInfoBlock(classId),
      m_welcomeTemplate(u"VOK Wizard Service Uninstall Welcome.dat"),
      m_summaryTemplate(u"VOK Wizard Service Uninstall Summary.dat") {
  // The five flags are saved items. The two template names are not, so each new object takes them
  // from the constructor.
  AddDataItem(&m_accountDelete, CVOKString(u"AccountDelete"), kItemSaved);
  AddDataItem(&m_serviceFilesRemove, CVOKString(u"ServiceFilesRemove"), kItemSaved);
  AddDataItem(&m_permissionsServerRemove, CVOKString(u"PermissionsServerRemove"), kItemSaved);
  AddDataItem(&m_permissionsMailboxesRemove, CVOKString(u"PermissionsMailboxesRemove"), kItemSaved);
  AddDataItem(&m_permissionsExchangeRemove, CVOKString(u"PermissionsExchangeRemove"), kItemSaved);
}

// The log classes add nothing to their base but a class ID, 13000351 here and 13000364 for the
// removal, which keeps the two logs apart among the sub-blocks.
IMPLEMENT_DYNCREATE(CZIBVOKServiceInstallLog, CZIBVOKEventLogFile)

CZIBVOKServiceInstallLog::CZIBVOKServiceInstallLog(DWORD classId) : CZIBVOKEventLogFile(classId) {}

IMPLEMENT_DYNCREATE(CZIBVOKServiceUninstallLog, CZIBVOKEventLogFile)

CZIBVOKServiceUninstallLog::CZIBVOKServiceUninstallLog(DWORD classId) : CZIBVOKEventLogFile(classId) {}
