// The installation of a service onto a server: its files, the help and resource
// folders, its account and the account's rights, the communications key and
// master name on the target machine, and the service itself at the server's
// service control manager; and the action that creates that service. The steps
// run in that order and write to the service's installation log; the first that
// fails ends the installation with its error, so no service is registered whose
// files, account or rights are missing.
#include "service/install/service_install.h"

#include <memory>
#include <string>
#include <vector>

#include "core/containers/ptr.h"
#include "infoblock/rules/input.h"
#include "infoblock/rules/block_rules.h"
#include "platform/scm/winsvc.h"
#include "platform/win32/errors.h"
#include "platform/win32/paths.h"
#include "platform/win32/process.h"
#include "platform/winreg/machine_db.h"
#include "service/app.h"
#include "service/communications/communications_key.h"
#include "service/communications/service_master.h"
#include "service/install/install_settings.h"
#include "service/install/master_name.h"
#include "service/service_control.h"
#include "system/access/account_blocks.h"
#include "config/files/file_blocks.h"
#include "config/files/file_tree_actions.h"
#include "config/filesystem/file_system.h"
#include "system/resources/resources.h"
#include "system/shares/share_blocks.h"
#include "infoblock/block/infoblock_config.h"

namespace {

// The registry's class of a name, when it is there and derives from the base.
const CRuntimeClass* RegisteredClass(const char16_t* name, const CRuntimeClass* base) {
  // The lookup goes by name at run time, so the callers need no header of the directory or mail
  // server classes they use. An unknown name and a class with another base both give null, and one
  // null test covers the two cases.
  const CRuntimeClass* runtimeClass = CVOKPtrRuntimeClass(CVOKString(name)).GetClass();
  return runtimeClass != nullptr && runtimeClass->IsDerivedFrom(base) ? runtimeClass : nullptr;
}

// A new object of a registered class (null when the class is not there).
template <class T>
std::unique_ptr<T> NewRegistered(const char16_t* name, const CRuntimeClass* base) {
  // The static_cast checks nothing itself: base must be the runtime class of T or a class derived
  // from it. The callers pass matching pairs, such as CVOKInfoBlock with
  // RUNTIME_CLASS(CVOKInfoBlock). The returned pointer owns the object.
  const CRuntimeClass* runtimeClass = RegisteredClass(name, base);
  if (runtimeClass == nullptr) return nullptr;
  return std::unique_ptr<T>(static_cast<T*>(runtimeClass->CreateObject()));
}

// Sets one pending attribute of the directory user.
BOOL SetPending(CVOKInfoBlock* properties, const char16_t* name, const CVOKObject* value) {
  // An attribute that is already there only gets a new value, so setting it again on the same
  // block adds no second item of that name. A new one is added as a copy, so the caller's value
  // may be a local variable.
  if (properties->HasDataItem(name)) return properties->SetDataItemValue(name, value);
  return properties->AddDataItemCopy(value, CVOKString(name), CVOKInfoBlock::kItemNotSaved) != nullptr ? TRUE : FALSE;
}

}  // namespace

// --- The base of the installation and removal ---------------------------------------------------

CVOKServiceSetupProcess::CVOKServiceSetupProcess(DWORD classId) : CVOKProcess(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKService));
}

BOOL CVOKServiceSetupProcess::WriteEventLog(CVOKEventLogItem* item) {
  // The base call below runs in every case. A null target, or one that is no CZIBVOKEventLogFile,
  // only means that the event is not added to a service's log.
  if (item != nullptr) {
    if (auto* log = DYNAMIC_DOWNCAST(CZIBVOKEventLogFile, m_logTarget)) log->GetEvents().Add(item);
  }
  return CVOKProcess::WriteEventLog(item);
}

BOOL CVOKServiceSetupProcess::ReadRequiredText(CZIBVOKService* service, const CString& name, CString& out) {
  // Cleared first, so that a failure leaves out empty and not with a value the caller had in it
  // before.
  out = CString();
  CVOKString text;
  if (!service->ReadNamedValue(name, &text)) return ErrorFailFrom(service);
  if (text.IsEmpty()) return ErrorFail();
  out = text.GetCString();
  return TRUE;
}

// --- The installation ---------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZPVOKServiceInstall, CVOKProcess)

CZPVOKServiceInstall::CZPVOKServiceInstall(DWORD classId) : CVOKServiceSetupProcess(classId) {
  SetTextResourceID(6, 15000418);
  SetTextResourceID(kTextRunFinished, 15000419);
  SetTextResourceID(kTextRunErrors, 15000899);
  SetTextResourceID(kTextRunStopped, 15000900);
}

BOOL CZPVOKServiceInstall::RunProcess(CVOKObject* object) {
  auto* service = DYNAMIC_DOWNCAST(CZIBVOKService, object);
  if (service == nullptr) return ErrorFail();
  // Set before the first step, so that the messages of all the steps reach the service's own log
  // too.
  SetLogTarget(service->GetInstallLog());
  // The chain stops at the first step that returns FALSE, so the order of the operands is the
  // order of the run. A step with nothing to do, such as ServiceAccountCreate with neither option
  // chosen, returns TRUE; FALSE therefore means an error.
  if (!ServiceFilesDeploy(service) || !ServiceFoldersCopy(service) || !ServiceAccountCreate(service) ||
      !ServicePermissionsSet(service) || !ServiceCreateOrUpdate(service)) {
    return ErrorPropagate();
  }
  // Reading the service's state may have read its configuration again.
  service->SetFolderInstalledFullPath(m_folderInstalled);
  return TRUE;
}

// The files argument becomes a single entry of the transfer's list. It is one file name for the
// executable and the pattern *.* for the help and resource folders.
BOOL CZPVOKServiceInstall::TransferFiles(const CString& source, const CString& destination, const CString& files) {
  CZIBVOKFilesTransfer transfer;
  transfer.GetPathSource() = source;
  transfer.GetPathDestination() = destination;
  transfer.GetTransferFiles().Add(CVOKString(files));
  if (!VOKRunTempAction(*this, CVOKPtrRuntimeClass(RUNTIME_CLASS(CZAVOKFilesTransfer)), &transfer, nullptr, nullptr)) {
    return ErrorPropagate();
  }
  return TRUE;
}

// TransferFiles works from folder to folder and has no place for a new name. This copy takes two
// full paths, so a file can arrive under another name, as the configuration file does.
BOOL CZPVOKServiceInstall::CopyFileAlways(const CString& source, const CString& target) {
  CVOKFileSystem fileSystem;
  CZIBVOKFile from;
  CZIBVOKFile to;
  from.SetFullPath(source);
  to.SetFullPath(target);
  if (!fileSystem.FileCopy(&from, &to, TRUE)) return ErrorFailFrom(&fileSystem);
  return TRUE;
}

// The target folder is settled first because every later part of this step writes into it. The
// executable, Service.dat, the configuration and Resources.dat follow, and the key comes last,
// when the files are in place.
BOOL CZPVOKServiceInstall::ServiceFilesDeploy(CZIBVOKService* service) {
  CString folder;
  if (!ReadRequiredText(service, u"ExecutableFolder", folder)) return FALSE;
  // The file names are appended below by plain concatenation. Without the backslash, D:\Suite and
  // Service.dat would become D:\SuiteService.dat, a file beside the folder instead of in it.
  folder = VOKWithTrailingBackslash(folder);
  // Kept in the member as well, because RunProcess puts it into the block once more after the last
  // step.
  m_folderInstalled = folder;
  service->SetFolderInstalledFullPath(folder);

  CZIBVOKServiceInstallSettings* settings = service->GetInstallSettings();
  if (settings == nullptr) return ErrorFail();
  // Only the creation of the share is optional. ServicePermissionsSet gives the account access to
  // the service's share whether it was created here or existed before.
  if (settings->GetShareCreate()) {
    WriteLogMessage(kTextShareCreate, nullptr);
    CVOKInfoBlock* share = service->GetShareService();
    if (!VOKRunTempAction(*this, CVOKPtrRuntimeClass(RUNTIME_CLASS(CZAVOKShareCreate)), share,
                          service->GetServerService(), nullptr)) {
      return ErrorPropagate();
    }
  }

  WriteLogMessage(kTextFilesDeploy, nullptr);
  CString services;
  if (!GetAppFolderPath(u"FolderPathServices", services)) return ErrorFail();
  // An empty folder or file name is refused here, before a transfer could start with a source or a
  // file list that names nothing.
  if (services.IsEmpty() || service->GetExecutableFilename().IsEmpty()) return ErrorFail();
  if (!TransferFiles(services, folder, service->GetExecutableFilename().GetCString())) return FALSE;

  // The name the service host reads, whole, as UTF-16 with its mark.
  CString display;
  if (!ReadRequiredText(service, u"ServiceNameDisplay", display)) return FALSE;
  {
    CVOKFileSystem fileSystem;
    CZIBVOKFile file;
    file.SetFullPath(folder + u"Service.dat");
    if (!fileSystem.FileWriteText(&file, CVOKString(display), FALSE)) return ErrorFailFrom(&fileSystem);
  }

  // The configuration: the processed block's, or the service's own.
  CString source;
  DWORD classId = service->GetServerProcessedID();
  // The class ID picks the source of the configuration and also names the copy. When no block is
  // processed, it is replaced by the service's own ID, so that file name and content belong to the
  // same block.
  if (classId != 0) {
    auto* processed = DYNAMIC_DOWNCAST(CVOKInfoBlock, service->FindSubBlock(u"InfoBlockProcessed"));
    if (processed == nullptr) return ErrorFail();
    CVOKString path;
    if (!processed->ReadNamedValue(u"ConfigFileFullPath", &path)) return ErrorFailFrom(processed);
    source = path.GetCString();
  } else {
    CVOKString path;
    if (!VOKGetConfigFileFullPath(*service, path)) return ErrorFailFrom(service);
    source = path.GetCString();
    classId = service->GetClassID();
  }
  if (source.IsEmpty()) return ErrorFail();
  // The ID is written in decimal and followed by a fixed ending: 12000025 gives
  // 1200002500000001.dat. The digits are plain ASCII, so widening them one by one to UTF-16 keeps
  // them unchanged.
  const std::string number = std::to_string(classId);
  const CString configName = CString(std::u16string(number.begin(), number.end()).c_str()) + u"00000001.dat";
  if (!CopyFileAlways(source, folder + configName)) return FALSE;

  CVOKApp* app = GetApp();
  if (app == nullptr) return ErrorFail();
  CString resources;
  if (!app->GetResources().GetResourcesDatPath(resources)) return ErrorFailFrom(&app->GetResources());
  if (resources.IsEmpty()) return ErrorFailEmpty();
  if (!CopyFileAlways(resources, folder + u"Resources.dat")) return FALSE;
  return InstallCommunicationsKey(service);
}

BOOL CZPVOKServiceInstall::InstallCommunicationsKey(CZIBVOKService* service) {
  // The machine the service's server names (this one for an empty name).
  CVOKString computer;
  CVOKInfoBlock* server = service->GetServerService();
  if (server == nullptr || !server->ReadNamedValue(u"DisplayName", &computer)) return ErrorFail();
  std::string root;
  // The name is resolved to the root folder of the machine, and the tests that follow compare
  // roots instead of names. That way an empty name, which stands for this machine, is recognised
  // as this machine too.
  if (!platform::FindComputerRoot(std::u16string(computer.GetCString().view()), root)) return ErrorAddLastError(0);
  // The same machine has the key already.
  if (root != platform::MachineRoot() && !VOKCommunicationsKeyInstall(root)) return ErrorAddLastError(0);
  // Called even when the key was not handed over, since a master installed on this very machine
  // still has to record its name here.
  return InstallCommunicationsMaster(service, root);
}

// If a master is installed from machine A onto B, both A and B record its name. If another service
// is then installed from A onto C, the name is read on A and written to C. Where A names no
// master, C is left as it is and the step succeeds.
BOOL CZPVOKServiceInstall::InstallCommunicationsMaster(CZIBVOKService* service, const std::string& root) {
  CString master;
  if (service->IsKindOf(RUNTIME_CLASS(CZIBVOKServiceMaster))) {
    // A master: its name is recorded here, for the services installed from
    // this machine later, and on its own server.
    if (!VOKCommunicationsMasterNameOf(service, master)) return ErrorFail();
    if (!VOKCommunicationsMasterSetOnMachine(platform::MachineRoot(), master)) return ErrorAddLastError(0);
  } else if (!VOKCommunicationsMasterGet(master)) {
    // No master was installed from this machine: the service reports to
    // none.
    return GetLastError() == ERROR_FILE_NOT_FOUND ? TRUE : ErrorAddLastError(0);
  }
  // By now this machine holds the name in either case: a master has just written it, and any other
  // service has just read it from here. A second write to the same root would change nothing.
  if (root == platform::MachineRoot()) return TRUE;
  return VOKCommunicationsMasterSetOnMachine(root, master) ? TRUE : ErrorAddLastError(0);
}

BOOL CZPVOKServiceInstall::ServiceFoldersCopy(CZIBVOKService* service) {
  // The folders are copied only for a service that sits below a directory server block. If that
  // class is not registered, or no such ancestor exists, there is nothing to copy and the step
  // succeeds.
  const CRuntimeClass* serverClass = RegisteredClass(u"CZIBVOKADServer", RUNTIME_CLASS(CVOKInfoBlock));
  CVOKInfoBlock* server = serverClass != nullptr ? service->FindAncestorOfClass(serverClass) : nullptr;
  if (server == nullptr) return TRUE;
  // Each key is read twice: from the application it gives the source folder, from the server block
  // the destination. An empty value on either side is an error and ends the step before that
  // folder is transferred.
  for (const char16_t* key : {u"FolderPathHelp", u"FolderPathResources"}) {
    CString source;
    if (!GetAppFolderPath(key, source)) return ErrorFail();
    if (source.IsEmpty()) return ErrorFail();
    CVOKString destination;
    if (!server->ReadNamedValue(key, &destination)) return ErrorFailFrom(server);
    if (destination.IsEmpty()) return ErrorFail();
    if (!TransferFiles(source, destination.GetCString(), u"*.*")) return FALSE;
  }
  return TRUE;
}

// The two options are independent, which makes four cases: neither, account only, mailbox only, or
// both. With both, the account part runs first, because the mailbox is created for the user that
// part creates.
BOOL CZPVOKServiceInstall::ServiceAccountCreate(CZIBVOKService* service) {
  CZIBVOKServiceInstallSettings* settings = service->GetInstallSettings();
  if (settings == nullptr || settings->GetAccount() == nullptr) return ErrorFail();
  CZIBVOKAccount* account = settings->GetAccount();
  const BOOL accountCreate = settings->GetAccountCreate();
  const BOOL mailboxCreate = settings->GetMailboxCreate();
  // Tested before the directory user is looked up, so a service that uses an existing account and
  // wants no mailbox does not need the directory layer.
  if (!accountCreate && !mailboxCreate) return TRUE;
  // The directory user and its pending attributes come with the directory
  // layer.
  CVOKInfoBlock* user = service->GetDirectoryUser();
  // A null here is not an error yet. The account part needs the properties, but the mailbox part
  // needs them only for an account that was not created in this run.
  auto* properties = user != nullptr ? DYNAMIC_DOWNCAST(CVOKInfoBlock, user->FindSubBlock(u"ADProperties")) : nullptr;

  if (accountCreate) {
    WriteLogMessage(kTextAccountCreate, nullptr);
    if (properties == nullptr) return ErrorFail();
    struct Attribute {
      const char16_t* item;
      const char16_t* attribute;
      bool always;
    };
    // The flag marks the attributes that are set even when their value is empty. With an empty
    // UserNameFirst, no givenName is set and no line is logged, while an empty UserAccount is
    // still handed on as sAMAccountName.
    static constexpr Attribute kAttributes[] = {
        {u"UserAccount", u"sAMAccountName", true},
        {u"UserEmailAddress", u"userPrincipalName", true},
        {u"UserNameDisplay", u"displayName", false},
        {u"UserNameFirst", u"givenName", false},
        {u"UserNameLast", u"sn", false},
    };
    for (const Attribute& entry : kAttributes) {
      CVOKString value;
      if (!settings->ReadNamedValue(entry.item, &value)) return ErrorFailFrom(settings);
      if (!entry.always && value.IsEmpty()) continue;
      if (!SetPending(properties, entry.attribute, &value)) return ErrorFail();
      WriteLogText(CVOKString((std::u16string(entry.attribute) + u": ").c_str()) + value, 0, nullptr);
    }
    // The attributes have to be pending before this call, because the action is given only the
    // user block and the container it is to create the user in.
    if (!VOKRunTempAction(*this, CVOKPtrRuntimeClass(CVOKString(u"CZAVOKADUserCreate")), user,
                          settings->GetADContainer(), nullptr)) {
      return ErrorPropagate();
    }
    CVOKString description;
    if (!settings->ReadNamedValue(u"UserDescription", &description)) return ErrorFailFrom(settings);
    // The description is not among the pending attributes. It is written as a separate property
    // after the user has been created, since the write is addressed to that user; an empty
    // description is left out.
    if (!description.IsEmpty()) {
      std::unique_ptr<CVOKInfoBlock> property =
          NewRegistered<CVOKInfoBlock>(u"CZIBVOKADProp", RUNTIME_CLASS(CVOKInfoBlock));
      if (property == nullptr) return ErrorFail();
      // The property block describes one attribute: DisplayName holds the attribute's name and
      // Value its new content.
      const CVOKString name(u"description");
      if (!SetPending(property.get(), u"DisplayName", &name) || !SetPending(property.get(), u"Value", &description)) {
        return ErrorFail();
      }
      if (!VOKRunTempAction(*this, CVOKPtrRuntimeClass(CVOKString(u"CZAVOKADObjectPropWrite")), property.get(), user,
                            nullptr)) {
        return ErrorPropagate();
      }
    }
    // The password is set before the account is enabled, because under the usual password policy
    // Active Directory refuses to enable an account that has none. If the first action fails, the
    // second does not run.
    if (!VOKRunTempAction(*this, CVOKPtrRuntimeClass(CVOKString(u"CZAVOKADUserPasswordSet")),
                          settings->GetAccountPasswordBlock(), user, nullptr) ||
        !VOKRunTempAction(*this, CVOKPtrRuntimeClass(CVOKString(u"CZAVOKADUserEnable")), user, nullptr, nullptr)) {
      return ErrorPropagate();
    }
  }

  if (mailboxCreate) {
    WriteLogMessage(kTextMailboxCreate, nullptr);
    if (user == nullptr) return ErrorFail();
    if (!accountCreate) {
      // The chosen account stands for the user.
      CVOKSID sid;
      if (!account->ReadNamedValue(u"objectSID", &sid)) return ErrorFailFrom(account);
      // No user was created in this run, so the block does not yet say whom it stands for. The SID
      // of the existing account is put among the pending attributes before the mailbox action
      // receives the block.
      if (properties == nullptr || !SetPending(properties, u"objectSID", &sid)) return ErrorFail();
    }
    if (!VOKRunTempAction(*this, CVOKPtrRuntimeClass(CVOKString(u"CZAVOKExchangeMailboxCreate")), user,
                          settings->GetMailboxStore(), nullptr)) {
      return ErrorPropagate();
    }
  }
  return TRUE;
}

// Every right goes to the one account of the install settings. Access to the service's share and
// the right to log on as a service are given in every run; the server, mailbox, organization and
// group rights depend on their settings.
BOOL CZPVOKServiceInstall::ServicePermissionsSet(CZIBVOKService* service) {
  CZIBVOKServiceInstallSettings* settings = service->GetInstallSettings();
  if (settings == nullptr || settings->GetAccount() == nullptr) return ErrorFail();
  CZIBVOKAccount* account = settings->GetAccount();
  CVOKInfoBlock* server = service->GetServerService();
  WriteLogMessage(kTextPermissions, nullptr);
  const CVOKPtrRuntimeClass shareAccess(RUNTIME_CLASS(CZAVOKShareAccessFullAdd));
  if (!VOKRunTempAction(*this, shareAccess, account, service->GetShareService(), nullptr)) return ErrorPropagate();

  // A service that processes another block also needs the share of that block, which is looked for
  // on the nearest matching ancestor the search returns. An unknown class, no such ancestor and a
  // missing Share all end in the same error; an ID of 0 skips the part.
  if (const DWORD processed = service->GetServerProcessedID(); processed != 0) {
    const CRuntimeClass* processedClass = CVOKPtrRuntimeClass(processed).GetClass();
    CVOKInfoBlock* ancestor = processedClass != nullptr ? service->FindAncestorOfClass(processedClass) : nullptr;
    auto* share = ancestor != nullptr ? DYNAMIC_DOWNCAST(CVOKInfoBlock, ancestor->FindSubBlock(u"Share")) : nullptr;
    if (share == nullptr) return ErrorFail();
    if (!VOKRunTempAction(*this, shareAccess, account, share, nullptr)) return ErrorPropagate();
  }

  {
    CZAVOKADServerPermissionsLocalRightAdd right;
    // This action is run directly because the name of the right must be set on it beforehand. Its
    // errors are therefore taken over from the object itself. Windows does not start a service
    // under an account that lacks this right.
    right.GetPrivilegeName() = CVOKString(kServiceLogonRight);
    if (!right.RunWithSourceAndDestination(account, server)) return ErrorFailFrom(&right);
  }
  if (settings->GetPermissionsServer()) {
    WriteLogMessage(kTextPermissionsServer, nullptr);
    CZAVOKADServerPermissionsGroupLocalMemberAdd member;
    member.GetLocalGroupName() = CVOKStringResource(kTextLocalGroup);
    if (!member.RunWithSourceAndDestination(account, server)) return ErrorFailFrom(&member);
  }
  if (settings->GetPermissionsMailboxes() || settings->GetPermissionsExchange()) {
    const CRuntimeClass* exchangeClass = RegisteredClass(u"CZIBVOKExchangeServer", RUNTIME_CLASS(CVOKInfoBlock));
    // Looked up once for both settings. A null is reported by the branch that needs the server,
    // after that branch has written its message, so the log shows which permission was being set.
    CVOKInfoBlock* exchange = exchangeClass != nullptr ? service->FindAncestorOfClass(exchangeClass) : nullptr;
    if (settings->GetPermissionsMailboxes()) {
      WriteLogMessage(kTextPermissionsMailboxes, nullptr);
      std::unique_ptr<CVOKAction> logon =
          NewRegistered<CVOKAction>(u"CZAVOKExchangePermissionsServerLogonMailboxesSet", RUNTIME_CLASS(CVOKAction));
      if (exchange == nullptr || logon == nullptr) return ErrorFail();
      if (!logon->RunWithSourceAndDestination(account, exchange)) return ErrorFailFrom(logon.get());
    }
    if (settings->GetPermissionsExchange()) {
      WriteLogMessage(kTextPermissionsExchange, nullptr);
      std::unique_ptr<CVOKAction> view =
          NewRegistered<CVOKAction>(u"CZAVOKExchangePermissionsOrganizationViewSet", RUNTIME_CLASS(CVOKAction));
      // The organization is not looked up as a block of its own. An empty one is created and given
      // only the distinguished name that the server block carries, which is why an empty name is
      // refused.
      std::unique_ptr<CVOKInfoBlock> organization =
          NewRegistered<CVOKInfoBlock>(u"CZIBVOKExchangeOrganization", RUNTIME_CLASS(CVOKInfoBlock));
      if (exchange == nullptr || view == nullptr || organization == nullptr) return ErrorFail();
      CVOKString name;
      if (!exchange->ReadNamedValue(u"ExchangeOrganizationDN", &name)) return ErrorFailFrom(exchange);
      if (name.IsEmpty() || !organization->SetDataItemValue(u"distinguishedName", &name)) return ErrorFail();
      if (!view->RunWithSourceAndDestination(account, organization.get())) return ErrorFailFrom(view.get());
    }
  }
  if (settings->GetPermissionsGroup()) {
    WriteLogMessage(kTextPermissionsGroup, nullptr);
    std::unique_ptr<CVOKInfoBlock> located =
        NewRegistered<CVOKInfoBlock>(u"CZIBVOKADObject", RUNTIME_CLASS(CVOKInfoBlock));
    if (located == nullptr) return ErrorFail();
    // The two actions form a chain: the first fills the located object from the account, the
    // second adds that object to the group. The order matters, because the second would otherwise
    // receive an empty block.
    if (!VOKRunTempAction(*this, CVOKPtrRuntimeClass(CVOKString(u"CZAVOKADObjectLocateFromAccount")), account,
                          located.get(), nullptr) ||
        !VOKRunTempAction(*this, CVOKPtrRuntimeClass(CVOKString(u"CZAVOKADGroupMemberAdd")), located.get(),
                          settings->GetADGroupPermissions(), nullptr)) {
      return ErrorPropagate();
    }
  }
  return TRUE;
}

BOOL CZPVOKServiceInstall::ServiceCreateOrUpdate(CZIBVOKService* service) {
  CZCVOKServiceExists exists;
  BOOL found = FALSE;
  // The return value only says whether the question could be answered; the answer itself is in
  // found. Taking a failed query for a missing service would lead to an attempt to create one that
  // may exist.
  if (!exists.Evaluate(service, found)) return ErrorFailFrom(&exists);
  if (found) {
    CZIBVOKServiceInstallSettings* settings = service->GetInstallSettings();
    if (settings == nullptr) return ErrorFail();
    if (!VOKRunTempAction(*this, CVOKPtrRuntimeClass(RUNTIME_CLASS(CZAVOKServiceChangeAccount)), service,
                          settings->GetAccount(), nullptr)) {
      return ErrorPropagate();
    }
    return TRUE;
  }
  if (!VOKRunTempAction(*this, CVOKPtrRuntimeClass(RUNTIME_CLASS(CZAVOKServiceCreate)), service, nullptr, nullptr)) {
    return ErrorPropagate();
  }
  return TRUE;
}

// --- Creating the service at the manager ---------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKServiceCreate, CVOKAction)

CZAVOKServiceCreate::CZAVOKServiceCreate(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKService));
}

// The action does not ask whether the service exists; ServiceCreateOrUpdate does that before
// running it. Run by itself for a name the manager already has, it fails with the manager's error.
BOOL CZAVOKServiceCreate::Execute(CVOKObject* object) {
  auto* service = DYNAMIC_DOWNCAST(CZIBVOKService, object);
  if (service == nullptr) return ErrorFail();
  CVOKInfoBlock* server = service->GetServerService();
  CZIBVOKServiceInstallSettings* settings = service->GetInstallSettings();
  if (server == nullptr || settings == nullptr || settings->GetAccount() == nullptr) return ErrorFail();
  CZIBVOKAccount* account = settings->GetAccount();

  CVOKString machine;
  if (!server->ReadNamedValue(u"DisplayName", &machine)) return ErrorFailFrom(server);
  CVOKString password;
  if (!account->ReadPassword(password)) return ErrorFailFrom(account);
  CVOKString accountName;
  CVOKString display;
  CVOKString name;
  CVOKString path;
  if (!account->ReadNamedValue(u"AccountName", &accountName)) return ErrorFailFrom(account);
  if (!service->ReadNamedValue(u"DisplayName", &display) || !service->ReadNamedValue(u"ServiceNameShort", &name) ||
      !service->ReadNamedValue(u"ExecutableFullPath", &path)) {
    password.Clear();
    return ErrorFailFrom(service);
  }
  // Only the machine name may be empty. An empty password is refused as well, so an account that
  // runs without a password cannot be used through this action.
  if (path.IsEmpty() || password.IsEmpty() || accountName.IsEmpty() || display.IsEmpty() || name.IsEmpty()) {
    password.Clear();
    return ErrorFail();
  }

  CVOKServiceAutoCloseHandle manager;
  // A null machine name makes Windows open the manager of the local machine. The holder closes the
  // handle on every way out.
  manager.SetHandle(
      OpenSCManagerW(machine.IsEmpty() ? nullptr : machine.GetCString().GetString(), nullptr, SC_MANAGER_ALL_ACCESS));
  if (manager.IsEmpty()) {
    password.Clear();
    return ErrorAddLastError(0);
  }

  CVOKInfoBlock* logon = service->GetMailLogonSettings();
  // A missing settings block, a missing item and an item of another type all count as no mail
  // logon, just as the value 0 does.
  const CVOKObject* logonType = logon != nullptr ? logon->GetDataItem(u"LogonType") : nullptr;
  const BOOL mailLogon = logonType != nullptr && logonType->IsKindOf(RUNTIME_CLASS(mDWORD)) &&
                         static_cast<const mDWORD*>(logonType)->GetValue() != 0;
  CZIBVOKServices* services = service->GetServices();
  if (mailLogon && services != nullptr) {
    CVOKString mailDisplay;
    CVOKString mailName;
    LoadTextResource(kTextMailServiceDisplay, mailDisplay, FALSE);
    LoadTextResource(kTextMailServiceName, mailName, FALSE);
    // The mail service joins the list like any other entry, so the loop below checks it too. If
    // the server does not have it, it does not become a dependency.
    services->AddService(mailDisplay, mailName);
  }

  // Windows expects the names one after another, each ended by a null, with one more null after
  // the last. RpcSs and Netlogon become RpcSs\0Netlogon\0\0.
  std::u16string dependencies;
  for (INT i = 0; services != nullptr && i < services->GetSubBlockCount(); ++i) {
    CZIBVOKService* entry = services->GetServiceAt(i);
    if (entry == nullptr) continue;
    // Each entry is pointed at the target server first, so that the existence test below asks that
    // server and not one the entry named before.
    if (entry->GetServerService() == nullptr || !entry->GetServerService()->SetFrom(server)) {
      password.Clear();
      return ErrorFail();
    }
    CZCVOKServiceExists exists;
    BOOL found = FALSE;
    if (!exists.Evaluate(entry, found)) {
      password.Clear();
      return ErrorFailFrom(&exists);
    }
    const CVOKString& entryName = entry->GetServiceNameShort();
    // Services the server does not have are left out, because a dependency on a missing service
    // would keep the new one from starting. An empty name would put a null too early and end the
    // list there.
    if (found && !entryName.IsEmpty()) {
      dependencies += std::u16string(entryName.GetCString().view());
      dependencies += u'\0';
    }
  }
  // The closing null is added only when there is a name. An empty string stays empty, and
  // CreateServiceW then receives a null pointer, which means no dependencies.
  if (!dependencies.empty()) dependencies += u'\0';

  // The program's path is one quoted argument, so that a folder with a space
  // cannot make another program start.
  const std::u16string command = platform::QuoteCommandLineProgram(std::u16string(path.GetCString().view()));
  CVOKServiceAutoCloseHandle created;
  // The command is interpreted on the machine of the manager, so its path must be valid there. The
  // null arguments mean no load order group and no tag.
  created.SetHandle(CreateServiceW(manager.GetHandle(), name.GetCString().GetString(), display.GetCString().GetString(),
                                   SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START,
                                   SERVICE_ERROR_NORMAL, command.c_str(), nullptr, nullptr,
                                   dependencies.empty() ? nullptr : dependencies.c_str(),
                                   accountName.GetCString().GetString(), password.GetCString().GetString()));
  password.Clear();
  if (created.IsEmpty()) return ErrorAddLastError(0);
  return TRUE;
}
