// The guide that installs a service of the suite: its server and share, its
// account (a new directory user or an existing account), its mailbox, its
// registration with a master and the rights it is given; then a summary and
// the installation itself. The step sequence and its defaults are decided when
// the guide reads its blocks; each step checks its input when it is left.
//
// This file defines what install_guide.h declares. The dialog templates of its
// windows are in the resource scripts of windows/service/resources/.
#include "windows/service/install_guide.h"

#include <string>

#include "config/secret_items.h"
#include "core/seams.h"
#include "core/strings/literal.h"
#include "directory/accounts/ad_settings.h"
#include "directory/conditions/ad_conditions.h"
#include "directory/exchange/exchange_blocks.h"
#include "directory/exchange/exchange_discovery.h"
#include "directory/exchange/service_admin_master.h"
#include "directory/lists/ad_associated.h"
#include "directory/objects/ad_object.h"
#include "engine/file_conditions.h"
#include "engine/info_block_conditions.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/rules/block_rules.h"
#include "infoblock/storage/config_road.h"
#include "service/communications/service_master.h"
#include "service/install/install_settings.h"
#include "service/service_block.h"
#include "system/access/account_blocks.h"
#include "system/access/product_blocks.h"
#include "platform/ui/pickers.h"
#include "platform/win32/ascii.h"
#include "system/files/pst_files.h"
#include "infoblock/block/block_display.h"
#include "infoblock/block/subblock_lists.h"

// Builds and runs the pages of an installation guide around one CZIBVOKService block. On its first
// read the guide fills in defaults and adds its steps from what the service's install settings ask
// for; the steps that depend on an answer get a condition that is judged later. Pages bind their
// controls by lookup path to the service, its settings or its registration, so a value set on one
// page is what later pages and conditions see. Pages that override WriteListedConfigs do their own
// checks or flag changes first and then call the base. The AccountCreate and MailboxCreate flags
// in the settings carry the choices between pages.
IMPLEMENT_DYNCREATE(CZIGVOKServiceInstall, CVOKWindowGuide)
IMPLEMENT_DYNCREATE(CZWGVOKServiceInstallServer, CVOKWindowStep)
IMPLEMENT_DYNCREATE(CZWGVOKServiceInstallServerShare, CVOKWindowStep)
IMPLEMENT_DYNCREATE(CZWGVOKServiceInstallAccountChoice, CVOKWindowStep)
IMPLEMENT_DYNCREATE(CZWGVOKServiceInstallAccountCreateContainer, CVOKWindowStep)
IMPLEMENT_DYNCREATE(CZWGVOKServiceInstallAccountCreateDetails, CVOKWindowStep)
IMPLEMENT_DYNCREATE(CZWGVOKServiceInstallMailboxChoice, CVOKWindowStep)
IMPLEMENT_DYNCREATE(CZWGVOKServiceInstallMailboxCreateStore, CVOKWindowStep)
IMPLEMENT_DYNCREATE(CZWGVOKServiceInstallPermissions, CVOKWindowStep)
IMPLEMENT_DYNCREATE(CZWGVOKServiceInstallPermissionsMailboxes, CZWGVOKServiceInstallPermissions)
IMPLEMENT_DYNCREATE(CZWGVOKServiceInstallEnterpriseMasterRegister, CVOKWindowStep)
IMPLEMENT_DYNCREATE(CZWGVOKServiceInstallAdminMasterRegister, CVOKWindowStep)
IMPLEMENT_DYNCREATE(CZWGVOKServiceInstallAdminMasterRegisterRequired, CVOKWindowStep)
IMPLEMENT_DYNCREATE(CZWGVOKServiceInstallAdminMasterNotify, CVOKWindowStep)

namespace {

// Codes that the pages raise with ErrorFailContext when their input or the machine does not allow
// the step.
constexpr DWORD kPasswordMismatchCode = 16000157;
constexpr DWORD kPasswordEmptyCode = 16000158;
constexpr DWORD kNoManagementToolsCode = 16000284;
constexpr DWORD kNoMasterAddressCode = 16000298;
// Not raised as an error like the codes above: its number is set into a resource text tag shown on
// the page where registration is required.
constexpr DWORD kMasterRequiredTextCode = 16000299;
// Window class IDs handed to AddItemButton, naming the window a button opens on its block.
constexpr DWORD kEmailAddressBrowseWindow = 17000314;
constexpr DWORD kShareCreateWindow = 17000166;
constexpr DWORD kShareExistingWindow = 17000167;

// Path from a page to an item of the block it edits. "ServerService.DisplayName" becomes
// "InfoBlock.ServerService.DisplayName"; an empty path gives "InfoBlock", the block itself.
CVOKLookup InstallPath(const CString& path) {
  CVOKLookup lookup;
  lookup.AddPathText(path.IsEmpty() ? CString(u"InfoBlock") : CString(u"InfoBlock.") + path);
  return lookup;
}

CVOKLookup InstallPath(const char16_t* path) { return InstallPath(CString(path)); }

// Path to an item the page itself holds, so without the "InfoBlock" prefix. It serves values that
// do not belong in the service, such as the password confirmation.
CVOKLookup InstallOwnItem(const char16_t* name) {
  CVOKLookup lookup;
  lookup.AddPathText(CString(name));
  return lookup;
}

// From a step: up to a guide of the class ID, then the path.
CVOKLookup InstallGuidePath(DWORD guideClassId, const char16_t* path) {
  // With class ID 5 and path "InfoBlock" the text is "Parent!Class=5.InfoBlock". A null path stops
  // at the guide itself, and the caller then adds a class item to reach one of the guide's
  // sub-blocks.
  CString text = CString(u"Parent!Class=") + CString::FromAscii(std::to_string(guideClassId).c_str());
  if (path != nullptr) text += CString(u".") + CString(path);
  CVOKLookup lookup;
  lookup.AddPathText(text);
  return lookup;
}

// An item that is missing or is not a CVOKString reads as empty text, so callers cannot tell it
// from an item left blank.
CString TextOf(const CVOKInfoBlock& block, const char16_t* item) {
  const auto* text = DYNAMIC_DOWNCAST(CVOKString, block.GetDataItem(item));
  return text != nullptr ? text->GetCString() : CString();
}

// Password and confirmation are compared without regard to case.
bool SamePassword(const CString& password, const CString& confirm) {
  return platform::EqualsNoCaseAscii(password.view(), confirm.view());
}

// The account's password as it was typed (a stored one is revealed).
CString TypedPassword(CZIBVOKServiceInstallSettings& settings) {
  // A missing password block and a secret that cannot be revealed both give empty text. The page
  // for a new user then stops with kPasswordEmptyCode, while the page for an existing account
  // compares the empty text with the confirmation.
  CVOKInfoBlock* password = settings.GetAccountPasswordBlock();
  if (password == nullptr) return CString();
  CVOKString text;
  if (!VOKRevealSecretText(password, CVOKString(TextOf(*password, u"Password")), text)) return CString();
  return text.GetCString();
}

// The first registration found below the service is the one used; null means the service has none,
// and the guide then adds no registration page.
CZIBVOKServiceMasterRegistration* MasterRegistrationOf(CZIBVOKService& service) {
  CVOKArrayPtr found;
  VOKCollectSubBlocksOfClass(service, RUNTIME_CLASS(CZIBVOKServiceMasterRegistration), found, FALSE, TRUE);
  return found.GetCount() > 0 ? static_cast<CZIBVOKServiceMasterRegistration*>(found.GetAt(0)) : nullptr;
}

}  // namespace

// --- The guide -----------------------------------------------------------------------------

CZIGVOKServiceInstall::CZIGVOKServiceInstall(DWORD classId)
    : CVOKWindowGuide(FALSE, classId, RUNTIME_CLASS(CZIBVOKService), kTitleTextID) {
  // Held as sub-blocks so that pages can reach them by class through the guide: the container page
  // looks for a CZIBVOKADRoot this way, and the run page for a CZPVOKServiceInstall.
  AddSubBlock(&m_install, 1);
  AddSubBlock(&m_adRoot, 0);
  AddSubBlock(&m_exchangeRoot, 0);
  // Applying the guide writes the service block.
  AddWriteConfigLookup(CVOKLookup(RUNTIME_CLASS(CZIBVOKService)), TRUE, FALSE);
}

CZIGVOKServiceInstall::~CZIGVOKServiceInstall() {
  // The sub-blocks are members, which are destroyed before the base class. They are taken out of
  // the base's list here so that it holds no pointer to a dead member.
  RemoveSubBlock(&m_exchangeRoot);
  RemoveSubBlock(&m_adRoot);
  RemoveSubBlock(&m_install);
}

// Needs a service with install settings and fails without them. The base read must succeed before
// any step is added, and the steps are added once, in the order in which the pages are to follow
// each other.
BOOL CZIGVOKServiceInstall::ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  auto* service = DYNAMIC_DOWNCAST(CZIBVOKService, block);
  if (service == nullptr) return ErrorFail();
  CZIBVOKServiceInstallSettings* settings = service->GetInstallSettings();
  if (settings == nullptr) return ErrorFail();
  if (!CVOKWindowGuide::ReadListedConfigs(block, parent)) return FALSE;
  if (GetStepCount() > 0) return TRUE;  // read again: the steps stand

  // The server above the service is its server, and its permission group
  // is the service's when the server processes permissions by group.
  if (auto* server = DYNAMIC_DOWNCAST(CZIBVOKADServer, VOKFindParentOfClass(service, RUNTIME_CLASS(CZIBVOKADServer)))) {
    // Only an empty server name is filled in, so a name already given is kept. The block is reset
    // before the name is set, since a reset afterwards would lose it.
    CVOKInfoBlock* serverService = service->GetServerService();
    if (serverService != nullptr && TextOf(*serverService, u"DisplayName").IsEmpty()) {
      serverService->Reset();
      const CVOKString name(TextOf(*server, u"DisplayName"));
      serverService->SetDataItemValue(u"DisplayName", &name);
    }
    auto* processing =
        DYNAMIC_DOWNCAST(CZIBVOKADServerPermissionsProcessing,
                         server->GetOrCreateSubBlockOfClass(RUNTIME_CLASS(CZIBVOKADServerPermissionsProcessing), TRUE));
    // The server's permission settings must be read before Type means anything. If they cannot be
    // read, the service's own settings stay as they are.
    if (processing != nullptr && VOKConfigReadIfNeeded(*processing, CString(), TRUE)) {
      const auto* type = DYNAMIC_DOWNCAST(mDWORD, processing->GetDataItem(u"Type"));
      CVOKInfoBlock* group = settings->GetADGroupPermissions();
      // Type 0 is the case in which the server processes permissions by group; with another type
      // the group option is not touched here.
      if (type != nullptr && type->GetValue() == 0 && group != nullptr) {
        settings->SetPermissionsGroup(TRUE);
        CVOKArrayPtr groups;
        VOKCollectSubBlocksOfClass(*processing, group->GetRuntimeClass(), groups, FALSE, TRUE);
        // Only a group of the same runtime class as the service's own block is collected, so
        // SetFrom copies between like blocks. If none is found, PermissionsGroup is TRUE without a
        // known group; the permissions page puts that right by clearing the flag when the group
        // has no GUID.
        if (groups.GetCount() > 0) group->SetFrom(static_cast<CVOKInfoBlock*>(groups.GetAt(0)));
      }
    }
    // Taking defaults from the server is optional. Errors left behind by the attempt are dropped
    // so that they do not count against the guide.
    ClearErrors();
  }
  SetWelcomeFile(settings->GetWelcomeTemplate().GetCString());

  // The calls are joined by "or", so the share step is tried only after the server step was added,
  // and one failure ends the read.
  if (settings->GetServerSteps()) {
    if (AddStep(CString(u"Server"), RUNTIME_CLASS(CZWGVOKServiceInstallServer), CVOKLookup(), -1) == nullptr ||
        AddStep(CString(u"Share"), RUNTIME_CLASS(CZWGVOKServiceInstallServerShare), CVOKLookup(), -1) == nullptr) {
      return ErrorFail();
    }
    // The share page is left out when the share's folder is there already.
    CVOKPtrAutoDeleteObject exists;
    exists.HoldObject(new CZEVOKFileFolderExists(), TRUE);
    // The exception is tested on the server's ShareService block, the same block that both buttons
    // of the share page edit.
    if (AddStepException(CString(u"Share"), exists,
                         InstallGuidePath(GetClassID(), u"InfoBlock.ServerService.ShareService")) == nullptr) {
      return ErrorFail();
    }
  }
  // All three account steps are added whatever the user will choose, because the choice is made
  // only later, on the first of them.
  if (AddStep(CString(u"AccountChoice"), RUNTIME_CLASS(CZWGVOKServiceInstallAccountChoice), CVOKLookup(), -1) ==
          nullptr ||
      AddStep(CString(u"AccountCreateContainer"), RUNTIME_CLASS(CZWGVOKServiceInstallAccountCreateContainer),
              CVOKLookup(), -1) == nullptr ||
      AddStep(CString(u"AccountCreateDetails"), RUNTIME_CLASS(CZWGVOKServiceInstallAccountCreateDetails), CVOKLookup(),
              -1) == nullptr) {
    return ErrorFail();
  }
  // The new user's pages only when a new user is made.
  for (const char16_t* name : {u"AccountCreateContainer", u"AccountCreateDetails"}) {
    // AccountCreate is compared through a condition and not tested here, since the user sets it on
    // the AccountChoice page after the steps exist. The page for the new user's details can also
    // turn it off, when an existing user is taken instead. Each of the two steps gets a condition
    // of its own.
    const mBOOL on(TRUE);
    CVOKLookup item;
    item.AddPathText(CString(u"Service.ServiceInstallSettings.AccountCreate"));
    CVOKPtrAutoDeleteObject condition;
    condition.HoldObject(new CZCVOKDataItemEquals(item, CVOKPtrAutoDeleteObject(&on)), TRUE);
    if (AddStepCondition(CString(name), condition, CVOKLookup()) == nullptr) return ErrorFail();
  }
  // Added only when the settings ask for it; otherwise the second half of the test is never
  // reached and nothing fails.
  if (settings->GetMailboxChoice() &&
      AddStep(CString(u"MailboxChoice"), RUNTIME_CLASS(CZWGVOKServiceInstallMailboxChoice), CVOKLookup(), -1) ==
          nullptr) {
    return ErrorFail();
  }
  // The store page is added in any case; the condition set on it just below decides whether it
  // applies.
  if (AddStep(CString(u"MailboxCreateStore"), RUNTIME_CLASS(CZWGVOKServiceInstallMailboxCreateStore), CVOKLookup(),
              -1) == nullptr) {
    return ErrorFail();
  }
  CVOKPtrAutoDeleteObject mailboxCreate;
  mailboxCreate.HoldObject(new CZCVOKServiceInstallMailboxCreate(), TRUE);
  if (AddStepCondition(CString(u"MailboxCreateStore"), mailboxCreate, CVOKLookup()) == nullptr) return ErrorFail();
  // Must be called here to put the registration page between the mailbox pages and the permissions
  // page. It returns nothing, because a service without a registration is installed all the same.
  AddMasterRegistrationStep(service);
  // Both classes go in under the step name "Permissions"; the second adds two mailbox options to
  // the two of the first.
  const CRuntimeClass* permissions = settings->GetMailboxPermissions()
                                         ? RUNTIME_CLASS(CZWGVOKServiceInstallPermissionsMailboxes)
                                         : RUNTIME_CLASS(CZWGVOKServiceInstallPermissions);
  if (AddStep(CString(u"Permissions"), permissions, CVOKLookup(), -1) == nullptr) return ErrorFail();
  // The summary fills its template from the block the guide shows, so it has to follow every page
  // that changes that block.
  if (AddStepResourceText(CString(u"Summary"), settings->GetSummaryTemplate().GetCString(), kSummaryTitleTextID,
                          kSummarySecondTextID, InstallGuidePath(CVOKWindowGuide::kClassID, u"InfoBlock"),
                          RUNTIME_CLASS(CZWGVOKTextScroll)) == nullptr) {
    return ErrorFail();
  }
  // The run page runs a copy of the block it shows: the guide's
  // installation, which works on the service the guide shows.
  CVOKLookup process = InstallGuidePath(CVOKWindowGuide::kClassID, nullptr);
  process.AddClassItem(RUNTIME_CLASS(CZPVOKServiceInstall));
  if (AddStepProcessRunNoProgress(CString(u"ProcessRun"), process, 0, process) == nullptr) return ErrorFail();
  return TRUE;
}

// Adds the page that fits the registration's type: 2 for an enterprise master, 1 for an
// administration master. A missing registration or another type adds no page.
void CZIGVOKServiceInstall::AddMasterRegistrationStep(CZIBVOKService* service) {
  CZIBVOKServiceMasterRegistration* registration = service != nullptr ? MasterRegistrationOf(*service) : nullptr;
  if (registration == nullptr) return;
  // Any type but 0 switches registration on in advance, so the page opens with its "Enabled = 1"
  // radio chosen and the user has to opt out.
  if (registration->GetType() != 0) registration->SetEnabled(TRUE);
  const CRuntimeClass* stepClass = nullptr;
  if (registration->GetType() == 2) stepClass = RUNTIME_CLASS(CZWGVOKServiceInstallEnterpriseMasterRegister);
  if (registration->GetType() == 1) stepClass = RUNTIME_CLASS(CZWGVOKServiceInstallAdminMasterRegister);
  if (stepClass == nullptr) return;
  // The registration page edits the service's registration block.
  CVOKLookup lookup = InstallGuidePath(CVOKWindowGuide::kClassID, u"InfoBlock");
  // The class item leads from the service to its registration block, which makes the page's own
  // paths, such as "Enabled", relative to the registration.
  lookup.AddClassItem(RUNTIME_CLASS(CZIBVOKServiceMasterRegistration));
  AddStep(CString(u"MasterRegistration"), stepClass, lookup, -1);
  // The address to register with defaults to the mail address of the
  // master's service account. Whatever is missing on the way leaves it as
  // it is: the page is there all the same.
  CVOKPtrAutoDeleteObject master;
  if (!MakeMaster(*service, registration->GetType(), master)) return;
  // The cast holds because MakeMaster returns TRUE only after it has checked that the object is a
  // CZIBVOKServiceMaster.
  ProposeMasterAddress(*static_cast<CZIBVOKServiceMaster*>(master.GetPtr()), *registration);
}

// Creates a master block in the holder and, for an administration master, sets the group it
// belongs to. Type 2 means enterprise and any other value is handled as administration, so the
// caller passes only 1 or 2. On FALSE the holder may already contain a half-prepared master that
// must not be used.
BOOL CZIGVOKServiceInstall::MakeMaster(CZIBVOKService& service, DWORD type, CVOKPtrAutoDeleteObject& holder) {
  // The master is of the one registered kind of the master's class.
  const CRuntimeClass* base =
      type == 2 ? RUNTIME_CLASS(CZIBVOKServiceEnterprise) : RUNTIME_CLASS(CZIBVOKServiceAdminMaster);
  const CRuntimeClass* kind = ClassRegistryFindUniqueDerived(base);
  if (kind == nullptr || !holder.CreateObjectOfClass(CVOKPtrRuntimeClass(kind))) return FALSE;
  if (DYNAMIC_DOWNCAST(CZIBVOKServiceMaster, holder.GetPtr()) == nullptr) return FALSE;
  // An enterprise master needs no group, so it is ready as soon as it has been created.
  if (type == 2) return TRUE;
  // An administration master names its administrative group, that of the
  // Exchange server the service is installed for.
  auto* admin = DYNAMIC_DOWNCAST(CZIBVOKServiceAdminMaster, holder.GetPtr());
  // If the object is not an administration master, the group becomes null here and the test below
  // turns that into FALSE.
  CZIBVOKExchangeAdminGroup* group = admin != nullptr ? admin->GetAdminGroup() : nullptr;
  CVOKInfoBlock* exchange = service.FindAncestorOfClass(RUNTIME_CLASS(CZIBVOKExchangeServer));
  if (group == nullptr || exchange == nullptr) return FALSE;
  CVOKString groupDn;
  // The Exchange server above the service supplies the distinguished name of its administrative
  // group; without it the group cannot be found in the directory.
  if (!exchange->ReadNamedValue(CString(u"ExchangeAdminGroupDN"), &groupDn) || groupDn.IsEmpty()) return FALSE;
  // The DN has to be set before the next read, because it tells which directory object the
  // objectGUID is read from.
  group->SetDN(groupDn.GetCString());
  CVOKGUID guid;
  if (!group->ReadNamedValue(CString(u"LDAP=objectGUID"), &guid) || guid.IsEmpty()) return FALSE;
  group->GetObjectGUID().Copy(guid);
  return TRUE;
}

// Reads the master's configuration, takes its service account, finds that user in the directory
// and copies the user's mail address into the registration. Each gap on the way ends the method
// quietly with the registration unchanged. An address that is found replaces the one the
// registration held.
void CZIGVOKServiceInstall::ProposeMasterAddress(CZIBVOKServiceMaster& master,
                                                 CZIBVOKServiceMasterRegistration& registration) {
  if (!VOKConfigReadIfNeeded(master, CString(), TRUE)) return;
  CZIBVOKServiceInstallSettings* settings = master.GetInstallSettings();
  CZIBVOKAccount* account = settings != nullptr ? settings->GetAccount() : nullptr;
  CVOKInfoBlock* address = registration.GetMasterServiceEmailAddress();
  if (account == nullptr || address == nullptr) return;
  // The account is kept as "domain\name"; the directory knows the name.
  CString name = account->GetAccountName().GetCString();
  // For "CORP\svc" the backslash is at 4 and Mid(5) leaves "svc". Without a backslash the result
  // is -1 and the name is used whole; "CORP\" leaves nothing, and the method stops before it would
  // search for an empty name.
  const int slash = name.ReverseFind(u'\\');
  if (slash >= 0) name = name.Mid(slash + 1);
  if (name.IsEmpty()) return;
  CZIBVOKADObject user;
  // The account name is the only thing set on this object, so it alone identifies the user whose
  // mail address is read.
  user.GetSAMAccountName() = name;
  CVOKString mail;
  if (!user.ReadNamedValue(CString(u"LDAP=mail"), &mail) || mail.IsEmpty()) return;
  address->SetDataItemValue(CString(u"EmailAddress"), &mail);
}

// --- Server and share ------------------------------------------------------------------------

CZWGVOKServiceInstallServer::CZWGVOKServiceInstallServer()
    : CVOKWindowClassTitled(kClassID, RUNTIME_CLASS(CZIBVOKService), kTemplate, kTitleTextID) {
  AddItem(18162, InstallPath(u"ServerService.DisplayName"), kVOKNoSelectionIndex);
  // Makes the Next button depend on the server name, as the later steps work on the server named
  // here.
  GetDependsOn().Add(CVOKWindowGuide::kNext, 18162, 0);
}

CZWGVOKServiceInstallServerShare::CZWGVOKServiceInstallServerShare()
    : CVOKWindowClassTitled(kClassID, RUNTIME_CLASS(CZIBVOKService), kTemplate, kTitleTextID) {
  // Two radio buttons share one item: choosing the first stores 1 in ShareCreate, the second 0.
  // The last argument is the value a radio stands for; controls that are not radios pass
  // kVOKNoSelectionIndex.
  AddItem(23460, InstallPath(u"ServiceInstallSettings.ShareCreate"), 1);
  AddItem(23461, InstallPath(u"ServiceInstallSettings.ShareCreate"), 0);
  // Both buttons edit the same ShareService block, one through the window that creates a share and
  // one through the window that picks an existing one. Each depends on its own radio, so only the
  // way that was chosen is open.
  AddItemButton(23462, InstallPath(u"ServerService.ShareService"), 1000, 0, kShareCreateWindow, FALSE);
  AddItemButton(23463, InstallPath(u"ServerService.ShareService"), 1000, 0, kShareExistingWindow, FALSE);
  GetDependsOn().Add(23462, 23460, 0);
  GetDependsOn().Add(23463, 23461, 0);
}

// --- The account -----------------------------------------------------------------------------

CZWGVOKServiceInstallAccountChoice::CZWGVOKServiceInstallAccountChoice()
    : CVOKWindowStep(kClassID, RUNTIME_CLASS(CZIBVOKService), kTemplate, kTitleTextID) {
  // The confirmation is a data item so that the edit control can be bound to it by name. It is
  // marked as not saved because it matters only while the page is open.
  AddDataItem(&m_passwordConfirm, u"PasswordConfirm", kItemNotSaved);
  AddItem(kCreateRadio, InstallPath(u"ServiceInstallSettings.AccountCreate"), 1);
  AddItem(kExistingRadio, InstallPath(u"ServiceInstallSettings.AccountCreate"), 0);
  AddItem(kAccountEdit, InstallPath(u"ServiceInstallSettings.Account.AccountName"), kVOKNoSelectionIndex);
  AddItem(kPasswordEdit, InstallPath(u"ServiceInstallSettings.Account.13000195.Password"), kVOKNoSelectionIndex);
  AddItem(kConfirmEdit, InstallOwnItem(u"PasswordConfirm"), kVOKNoSelectionIndex);
  // The account and password controls, and three more of the template, matter only for an existing
  // account and so depend on that radio.
  for (DWORD id : {kAccountEdit, kPasswordEdit, kConfirmEdit, 23417u, 23418u, 23421u}) {
    GetDependsOn().Add(id, kExistingRadio, 0);
  }
}

// Leaving the page with a new user chosen needs no check here, because the details page does its
// own. An existing account must have a matching confirmation and must not fail a trial logon. The
// checks read what was typed from the settings, so the controls must have been stored there before
// this runs.
BOOL CZWGVOKServiceInstallAccountChoice::WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  auto* service = DYNAMIC_DOWNCAST(CZIBVOKService, block);
  CZIBVOKServiceInstallSettings* settings = service != nullptr ? service->GetInstallSettings() : nullptr;
  if (settings == nullptr) return ErrorFail();
  // The store page sets this flag to TRUE when it is left. Clearing it here keeps a yes from an
  // earlier pass from surviving when the user comes back and chooses differently.
  settings->SetMailboxCreate(FALSE);
  if (!settings->GetAccountCreate()) {
    CZIBVOKAccount* account = settings->GetAccount();
    if (account == nullptr) return ErrorFail();
    // The account's SID is looked up afresh from its name.
    if (CVOKObject* sid = account->GetDataItem(u"objectSID")) sid->Clear();
    // Compared before the logon is tried, so a slip in typing is reported as a mismatch and not as
    // a failed logon.
    if (!SamePassword(TypedPassword(*settings), m_passwordConfirm.GetCString())) {
      return ErrorFailContext(kPasswordMismatchCode);
    }
    CZCVOKAccountLogonValid logon;
    BOOL valid = FALSE;
    // A logon that could not be tried lets the step pass.
    if (logon.EvaluateObject(account, &valid) && !valid) return ErrorFailFrom(&logon);
  }
  return CVOKWindowStep::WriteListedConfigs(block, parent);
}

CZWGVOKServiceInstallAccountCreateContainer::CZWGVOKServiceInstallAccountCreateContainer()
    : CVOKWindowClassTitled(kClassID, RUNTIME_CLASS(CZIBVOKService), kTemplate, kTitleTextID) {
  // The item is added first and then fetched back by its ID; the lookups go on the fetched item,
  // not on this local object.
  CZZVOKWindowTree tree;
  AddItemTree(18178, tree);
  if (auto* item = DYNAMIC_DOWNCAST(CZZVOKWindowTree, GetItem(18178))) {
    CVOKLookup root = InstallGuidePath(CVOKWindowGuide::kClassID, nullptr);
    root.AddClassItem(RUNTIME_CLASS(CZIBVOKADRoot));
    // The tree shows the directory root held by the guide, while the container picked in it is
    // stored in the service's install settings.
    item->SetLookupSource(root);
    item->SetLookupDestination(InstallPath(u"ServiceInstallSettings.ADContainer"));
    const CVOKLookup containers(CString(u"SubBlocks!Class=ADContainers"));
    // Root and container use the same lookup for their children, so containers inside containers
    // open in the same way at each level.
    item->AddNodeClass(RUNTIME_CLASS(CZIBVOKADRoot), containers);
    item->AddNodeClass(RUNTIME_CLASS(CZIBVOKADContainer), containers);
  }
  GetDependsOn().Add(CVOKWindowGuide::kNext, 18178, 0);
}

CZWGVOKServiceInstallAccountCreateDetails::CZWGVOKServiceInstallAccountCreateDetails()
    : CVOKWindowStep(kClassID, RUNTIME_CLASS(CZIBVOKService), kTemplate, kTitleTextID) {
  AddDataItem(&m_passwordConfirm, u"PasswordConfirm", kItemNotSaved);
  // Control IDs paired with the settings item each one edits. The password goes into the same
  // account block that the page for an existing account uses, so TypedPassword works for both
  // pages.
  const struct {
    DWORD id;
    const char16_t* path;
  } items[] = {{kDisplayNameEdit, u"ServiceInstallSettings.UserNameDisplay"},
               {18356, u"ServiceInstallSettings.UserNameFirst"},
               {18357, u"ServiceInstallSettings.UserNameLast"},
               {18359, u"ServiceInstallSettings.UserDescription"},
               {18363, u"ServiceInstallSettings.UserEmailAddress"},
               {kAccountEdit, u"ServiceInstallSettings.UserAccount"},
               {kPasswordEdit, u"ServiceInstallSettings.Account.13000195.Password"}};
  for (const auto& item : items) AddItem(item.id, InstallPath(item.path), kVOKNoSelectionIndex);
  AddItem(kConfirmEdit, InstallOwnItem(u"PasswordConfirm"), kVOKNoSelectionIndex);
  // Next depends on these five controls. First name, last name and description are not among them
  // and may be left blank.
  for (DWORD id : {kDisplayNameEdit, 18363u, kAccountEdit, kPasswordEdit, kConfirmEdit}) {
    GetDependsOn().Add(CVOKWindowGuide::kNext, id, 0);
  }
}

// Looks for a user who already has one of the names typed. If there is one, the user is asked
// whether to take that account; otherwise the password is checked and the new account's full name
// is put together. The typed values are read from the settings before the base is called, so the
// controls must have been stored there already.
BOOL CZWGVOKServiceInstallAccountCreateDetails::WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  auto* service = DYNAMIC_DOWNCAST(CZIBVOKService, block);
  CZIBVOKServiceInstallSettings* settings = service != nullptr ? service->GetInstallSettings() : nullptr;
  if (settings == nullptr || settings->GetAccount() == nullptr) return ErrorFail();
  // A user of that name may be in the directory already.
  const CString account = TextOf(*settings, u"UserAccount");
  const CString display = TextOf(*settings, u"UserNameDisplay");
  CZIBVOKADUser user;
  BOOL exists = FALSE;
  // Up to three searches: attempt 0 looks for the account name as cn, attempt 1 for the same name
  // as sAMAccountName, attempt 2 for the display name. The loop ends at the first match, which
  // leaves "user" as the object that was found for the code below.
  for (int attempt = 0; attempt < 3 && !exists; ++attempt) {
    // A name not given is not looked for.
    if ((attempt == 2 ? display : account).IsEmpty()) continue;
    // Both the block and its property cache are emptied before each search. Otherwise the cn of
    // attempt 0 would still be set in attempt 1, and the search would no longer be for one name
    // alone.
    user.Reset();
    user.GetPropCache().Clear();
    if (attempt == 2) {
      user.GetDisplayNameItem() = display;
    } else {
      const CVOKStringLiteral value(account);
      user.GetPropCache().SetProp(CString(attempt == 0 ? u"cn" : u"sAMAccountName"), &value);
    }
    CZCVOKADObjectExists condition;
    // A search that could not be made ends the step. Taking it for "no such user" could lead to
    // creating an account that exists.
    if (!condition.EvaluateObject(&user, &exists)) return ErrorFailFrom(&condition);
  }
  if (exists) {
    // Any answer but Yes cancels leaving the page, so the user can type another name.
    if (VOKShowMessageBoxYesNo(*this, kQuestionUseExisting) != IDYES) return ErrorFailCancelled();
    CVOKString principal;
    // An account that is taken over is stored by its userPrincipalName, unlike a new one, which is
    // stored as domain, backslash and name. Without a principal name there is nothing to store, so
    // the step fails.
    if (!user.ReadNamedValue(CString(u"LDAP=userPrincipalName"), &principal)) return ErrorFailFrom(&user);
    if (principal.IsEmpty()) return ErrorFailNullObject();
    settings->GetAccount()->SetDataItemValue(u"AccountName", &principal);
    // Turning AccountCreate off makes the condition on both pages for a new user fail. The lookup
    // set next names the AccountChoice page, where the existing account's password is confirmed
    // and tried. This path returns without calling the base or checking the password typed here.
    settings->SetAccountCreate(FALSE);
    SetLookup(CVOKLookup(RUNTIME_CLASS(CZWGVOKServiceInstallAccountChoice)));
    return TRUE;
  }
  const CString password = TypedPassword(*settings);
  // Tested before the comparison, because an empty password and an empty confirmation would count
  // as equal.
  if (password.IsEmpty()) return ErrorFailContext(kPasswordEmptyCode);
  if (!SamePassword(password, m_passwordConfirm.GetCString())) return ErrorFailContext(kPasswordMismatchCode);
  // The account reads domain, backslash, user name. The domain is taken
  // now, so the typed name is kept as typed and never read as a lookup.
  CVOKString domain;
  // The domain comes from the directory root shared by the whole application, not from the guide's
  // own root block.
  auto* root = DYNAMIC_DOWNCAST(
      CVOKInfoBlock, VOKFindByLookup(this, CVOKLookup(CString(u"Application.AppWideObjects.ADRoot")), FALSE));
  // If the lookup left errors they are passed on as the cause; if it merely found nothing, a plain
  // failure is raised so that the step never fails without an error.
  if (root == nullptr) return GetErrorCount() > 0 ? ErrorPropagate() : ErrorFail();
  if (!root->ReadNamedValue(CString(u"DisplayName"), &domain)) return ErrorFailFrom(root);
  if (domain.IsEmpty()) return ErrorFailNullObject();
  // Domain "CORP" and account "svc" give "CORP\svc", the form that ProposeMasterAddress takes
  // apart again.
  const CVOKString name(domain.GetCString() + CString(u"\\") + account);
  settings->GetAccount()->SetDataItemValue(u"AccountName", &name);
  return CVOKWindowStep::WriteListedConfigs(block, parent);
}

// --- The mailbox -----------------------------------------------------------------------------

CZWGVOKServiceInstallMailboxChoice::CZWGVOKServiceInstallMailboxChoice()
    : CVOKWindowClassTitled(kClassID, RUNTIME_CLASS(CZIBVOKMapiSessionLogonSettings), kTemplate, kTitleTextID) {
  // Three radio buttons store 2, 1 or 0 in the one LogonType item. The profile name and control
  // 23451 depend on the button for 1, as a profile is used only with that type.
  AddItem(23238, InstallPath(u"LogonType"), 2);
  AddItem(23240, InstallPath(u"LogonType"), 1);
  AddItem(23241, InstallPath(u"LogonType"), 0);
  AddItem(18374, InstallPath(u"LogonProfile"), kVOKNoSelectionIndex);
  GetDependsOn().Add(18374, 23240, 0);
  GetDependsOn().Add(23451, 23240, 0);
}

CZWGVOKServiceInstallMailboxCreateStore::CZWGVOKServiceInstallMailboxCreateStore()
    : CVOKWindowStep(kClassID, RUNTIME_CLASS(CZIBVOKService), kTemplate, kTitleTextID) {
  // The page holds its own list of stores, under a name that the combo box's lookup below refers
  // to.
  AddSubBlock(&m_stores, 0, CString(u"ExchangeMailboxStores"));
  AddItemCombo(
      kStoreCombo,
      InstallOwnItem(u"ExchangeMailboxStores.SubBlocks!Class=ExchangeMailboxStore.StorageGroupAndMailboxStore"), TRUE);
  // The combo box lists the page's stores but writes the chosen one into the install settings, so
  // source and destination are set apart.
  if (auto* combo = GetItem(kStoreCombo)) {
    combo->SetLookupDestination(InstallPath(u"ServiceInstallSettings.ExchangeMailboxStore"));
  }
  GetDependsOn().Add(CVOKWindowGuide::kNext, kStoreCombo, 0);
}

// Taken out before the member is destroyed, as the base class outlives it.
CZWGVOKServiceInstallMailboxCreateStore::~CZWGVOKServiceInstallMailboxCreateStore() { RemoveSubBlock(&m_stores); }

// Checks that the Exchange management tools are installed, fills the list of stores on the first
// visit and only then lets the base read, so that the combo box has its entries by that time.
BOOL CZWGVOKServiceInstallMailboxCreateStore::ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  BOOL installed = FALSE;
  // A check that fails to run passes its own error on; a check that runs and finds no tools gives
  // kNoManagementToolsCode just below.
  if (!VOKEvaluateTempCondition(*this, RUNTIME_CLASS(CZCVOKExchangeSystemManagerInstalled), block, &installed)) {
    return ErrorPropagate();
  }
  if (!installed) return ErrorFailContext(kNoManagementToolsCode);
  // A list that already has stores is kept, so coming back to the page does not query Exchange
  // again. An empty one is asked for anew.
  if (m_stores.GetSubBlockCount() == 0) {
    auto* service = DYNAMIC_DOWNCAST(CZIBVOKService, block);
    if (service == nullptr) return ErrorFail();
    CVOKPtrRuntimeClass action;
    // When the service is processed under an Exchange server, only that server's stores are
    // fetched; otherwise the other action fetches all of them.
    auto* server = DYNAMIC_DOWNCAST(CZIBVOKExchangeServer, service->GetInfoBlockProcessed());
    // Not finding a server is an ordinary case here, so errors from asking for it are dropped
    // before the actions run.
    service->ClearErrors();
    if (server != nullptr) {
      action.Attach(RUNTIME_CLASS(CZAVOKExchangeMailboxStoresGet));
      if (!VOKRunTempAction(*this, action, server, &m_stores, nullptr)) return ErrorPropagate();
    } else {
      action.Attach(RUNTIME_CLASS(CZAVOKExchangeMailboxStoresGetAll));
      if (!VOKRunTempAction(*this, action, &m_stores, nullptr, nullptr)) return ErrorPropagate();
    }
  }
  return CVOKWindowStep::ReadListedConfigs(block, parent);
}

BOOL CZWGVOKServiceInstallMailboxCreateStore::WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  auto* service = DYNAMIC_DOWNCAST(CZIBVOKService, block);
  if (service == nullptr || service->GetInstallSettings() == nullptr) return ErrorFail();
  // Leaving this page forward means that a mailbox is to be made in the chosen store. The
  // AccountChoice page takes the flag back when it is left again.
  service->GetInstallSettings()->SetMailboxCreate(TRUE);
  return CVOKWindowStep::WriteListedConfigs(block, parent);
}

// --- Rights ----------------------------------------------------------------------------------

CZWGVOKServiceInstallPermissions::CZWGVOKServiceInstallPermissions()
    : CZWGVOKServiceInstallPermissions(kClassID, kTemplate) {}

// Shared by this page and the one derived from it, which differ in class ID and template. Both
// templates therefore need the server and group check boxes that are bound here.
CZWGVOKServiceInstallPermissions::CZWGVOKServiceInstallPermissions(DWORD classId, DWORD templateId)
    : CVOKWindowStep(classId, RUNTIME_CLASS(CZIBVOKService), templateId, kTitleTextID) {
  AddItem(kServerCheck, InstallPath(u"ServiceInstallSettings.PermissionsServer"), kVOKNoSelectionIndex);
  AddItem(kGroupCheck, InstallPath(u"ServiceInstallSettings.PermissionsGroup"), kVOKNoSelectionIndex);
}

BOOL CZWGVOKServiceInstallPermissions::ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  auto* service = DYNAMIC_DOWNCAST(CZIBVOKService, block);
  CZIBVOKServiceInstallSettings* settings = service != nullptr ? service->GetInstallSettings() : nullptr;
  if (settings == nullptr) return ErrorFail();
  auto* group = DYNAMIC_DOWNCAST(CZIBVOKADObject, settings->GetADGroupPermissions());
  // A group without an object GUID was never found in the directory and cannot be given rights.
  if (group == nullptr || group->GetObjectGUID().IsEmpty()) {
    // No group is known: the group option is taken away.
    if (group != nullptr) group->GetDisplayNameItem() = CString(u" ");
    // Hiding the check box alone would not be enough: the guide may have set this flag to TRUE
    // when it took over the server's settings, and the user could no longer clear it.
    settings->SetPermissionsGroup(FALSE);
    SetItemVisible(kGroupCheck, FALSE);
    SetItemVisible(kGroupName, FALSE);
  }
  return CVOKWindowStep::ReadListedConfigs(block, parent);
}

// The base constructor has already bound the server and group options; these two come on top and
// are offered when the settings ask for mailbox permissions.
CZWGVOKServiceInstallPermissionsMailboxes::CZWGVOKServiceInstallPermissionsMailboxes()
    : CZWGVOKServiceInstallPermissions(kClassID, kTemplate) {
  AddItem(kMailboxesCheck, InstallPath(u"ServiceInstallSettings.PermissionsMailboxes"), kVOKNoSelectionIndex);
  AddItem(kExchangeCheck, InstallPath(u"ServiceInstallSettings.PermissionsExchange"), kVOKNoSelectionIndex);
}

// --- Master registration ---------------------------------------------------------------------

CZWGVOKServiceInstallEnterpriseMasterRegister::CZWGVOKServiceInstallEnterpriseMasterRegister()
    : CVOKWindowClassTitled(kClassID, RUNTIME_CLASS(CZIBVOKServiceMasterRegistration), kTemplate, kTitleTextID) {
  // The two radios store 1 and 0 in the registration's Enabled item. The address edit, the browse
  // button and control 23745 depend on the first, since an address is needed only when
  // registering.
  AddItem(23743, InstallPath(u"Enabled"), 1);
  AddItem(23744, InstallPath(u"Enabled"), 0);
  AddItem(18608, InstallPath(u"MasterServiceEmailAddress.EmailAddress"), kVOKNoSelectionIndex);
  // The browse window works on the whole address block, while the edit above is bound to the
  // EmailAddress item inside it.
  AddItemButton(23753, InstallPath(u"MasterServiceEmailAddress"), 1000, 0, kEmailAddressBrowseWindow, FALSE);
  for (DWORD id : {23745u, 18608u, 23753u}) GetDependsOn().Add(id, 23743, 0);
}

CZWGVOKServiceInstallAdminMasterRegister::CZWGVOKServiceInstallAdminMasterRegister()
    : CVOKWindowClassTitled(kClassID, RUNTIME_CLASS(CZIBVOKServiceMasterRegistration), kTemplate, kTitleTextID) {
  // Laid out like the enterprise page but with the control IDs of its own template; the guide uses
  // it for registration type 1.
  AddItem(23732, InstallPath(u"Enabled"), 1);
  AddItem(23733, InstallPath(u"Enabled"), 0);
  AddItem(18604, InstallPath(u"MasterServiceEmailAddress.EmailAddress"), kVOKNoSelectionIndex);
  AddItemButton(23752, InstallPath(u"MasterServiceEmailAddress"), 1000, 0, kEmailAddressBrowseWindow, FALSE);
  for (DWORD id : {23734u, 18604u, 23752u}) GetDependsOn().Add(id, 23732, 0);
}

CZWGVOKServiceInstallAdminMasterRegisterRequired::CZWGVOKServiceInstallAdminMasterRegisterRequired()
    : CVOKWindowStep(kClassID, RUNTIME_CLASS(CZIBVOKServiceMasterRegistration), kTemplate, kTitleTextID) {
  // The text is taken from a resource through a tag, here "<%Resource=16000299%>". It is set only
  // if the item could be added.
  if (CZZVOKWindowItem* text = AddItem(23731, CVOKLookup(), kVOKNoSelectionIndex)) {
    text->SetTextOverride(CString(u"<%Resource=") +
                          CString::FromAscii(std::to_string(kMasterRequiredTextCode).c_str()) + CString(u"%>"));
  }
  // There are no Enabled radios on this page, so registering cannot be declined and the address
  // controls depend on nothing.
  AddItem(kAddressEdit, InstallPath(u"MasterServiceEmailAddress.EmailAddress"), kVOKNoSelectionIndex);
  AddItemButton(23752, InstallPath(u"MasterServiceEmailAddress"), 1000, 0, kEmailAddressBrowseWindow, FALSE);
}

BOOL CZWGVOKServiceInstallAdminMasterRegisterRequired::WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  auto* registration = DYNAMIC_DOWNCAST(CZIBVOKServiceMasterRegistration, block);
  if (registration == nullptr) return ErrorFail();
  CVOKInfoBlock* address = registration->GetMasterServiceEmailAddress();
  // A missing address block and an empty address both keep the user on the page with the same
  // message, before the base writes anything.
  if (address == nullptr || TextOf(*address, u"EmailAddress").IsEmpty()) return ErrorFailContext(kNoMasterAddressCode);
  return CVOKWindowStep::WriteListedConfigs(block, parent);
}

CZWGVOKServiceInstallAdminMasterNotify::CZWGVOKServiceInstallAdminMasterNotify()
    : CVOKWindowClassTitled(kClassID, RUNTIME_CLASS(CZIBVOKServiceNotifications), kTemplate, kTitleTextID) {
  // The radios store 1 or 0 in the Enabled item of the notifications, and the list and its button
  // further down depend on the first.
  AddItem(23747, InstallPath(u"ServiceNotifications.Enabled"), 1);
  AddItem(23748, InstallPath(u"ServiceNotifications.Enabled"), 0);
  CZZVOKWindowList list;
  list.SetLookupSource(InstallPath(u"ServiceNotifications"));
  AddItemList(18610, list);
  // The button edits the list of those to be notified and is tied to list 18610, which shows the
  // same notifications block.
  AddItemButton(23749, InstallPath(u"ServiceNotifications.ADObjectsOrEmailAddresses"), 1000, 18610, 0, FALSE);
  GetDependsOn().Add(23749, 23747, 0);
  GetDependsOn().Add(18610, 23747, 0);
}
