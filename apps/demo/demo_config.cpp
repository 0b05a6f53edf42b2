// demo_config: lays out the demonstration on the machine root that
// VOK_MACHINE_ROOT names, with the product's own classes, as an installation
// and the console would: the machine (named as the Exchange server MAIL01,
// its share "Steward" on C:\Steward holding the programs' resource texts, the
// directory server it reaches, the mailbox scheduler's service record), and
// the configuration: the Exchange server's file beside the programs, its
// mailbox policy "Large attachments" (apps/demo/demo_policy.cpp; the
// policy is one file in the share's settings), a
// scheduled and a real-time assignment of that policy to the server's
// mailboxes, and the configuration of the mailbox scheduler (no mailbox of
// its own: each mailbox is logged on to by the thread that processes it) and
// of the real-time mailbox service, which opens the mailboxes it watches
// through its own mail session: it logs on with the mail profile "Mail
// Steward" of the service's mailbox (the last user of the organisation).
//
//   demo_config --program-folder DIR --server-dn DN --ldap-uri URI
//               [--kilobytes N]
//
// DIR holds one folder per service of the demonstration (QKSchedulerMailbox
// and QKRealTimeMailbox), each with its program, its "Service.dat" and the
// resource texts; the server's file is written into each.
//
// A machine root that holds a configuration already is left as it is: the
// run fails before it changes anything.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <utility>

#include "apps/demo/demo_policy.h"
#include "apps/demo/demo_settings.h"
#include "apps/machine_layout.h"
#include "apps/program.h"
#include "infoblock/config_services.h"
#include "infoblock/errors/error_record.h"
#include "platform/adsi/adsi.h"
#include "platform/mapi/mapi.h"
#include "platform/mapi/mapi_interfaces.h"
#include "platform/security/shares.h"
#include "platform/win32/paths.h"
#include "platform/win32/utf8.h"
#include "platform/winreg/machine_db.h"
#include "platform/winreg/winreg.h"
#include "product/assignments/assignments.h"
#include "product/policies/objects_with_policies.h"
#include "product/policies/policy.h"
#include "product/services/server_blocks.h"
#include "product/services/service_kinds.h"
#include "service/app.h"
#include "system/shares/share_blocks.h"

namespace {

// Says what failed on standard error, with the error codes and texts.
int Fail(const std::string& what, CVOKErrors* errors = nullptr) {
  std::fprintf(stderr, "demo_config: %s", what.c_str());
  if (errors != nullptr) {
    std::fputc(':', stderr);
    for (INT i = 0; i < errors->GetErrorCount(); ++i)
      std::fprintf(stderr, " %u", static_cast<unsigned>(errors->GetError(i)->GetCode()));
    CVOKString errorText;
    errors->GetErrorsText(errorText, FALSE, FALSE);
    std::fprintf(stderr, " %s", errorText.GetCString().ToUtf8().c_str());
  }
  std::fputc('\n', stderr);
  return 1;
}

CString Wide(const std::string& text) { return CString(platform::DecodeUtf8(text)); }

bool SetItem(CVOKInfoBlock* block, const char16_t* name, const CVOKObject& value) {
  return block != nullptr && block->SetDataItemValue(name, &value);
}

template <class T>
T* SubBlockOf(CVOKInfoBlock* parent) {
  for (INT i = 0; parent != nullptr && i < parent->GetSubBlockCount(); ++i) {
    if (auto* found = DYNAMIC_DOWNCAST(T, parent->GetSubBlockAt(i))) return found;
  }
  return nullptr;
}

// An assignment of the policy to the server's mailboxes: recurring daily
// over the whole day, so a service that starts runs it at once, or real
// time.
CZPQJAssignmentExchangeMailboxes* AddAssignment(CZIBQJAssignmentsExchangeMailboxes& assignments, DWORD configId,
                                                const char16_t* name, DWORD scheduleType,
                                                CZPQJPolicyExchangeMailbox& policy) {
  auto* assignment =
      DYNAMIC_DOWNCAST(CZPQJAssignmentExchangeMailboxes,
                       assignments.CreateSubBlock(RUNTIME_CLASS(CZPQJAssignmentExchangeMailboxes), 0, CString(), -1));
  if (assignment == nullptr) return nullptr;
  assignment->SetConfigID(configId);
  if (!SetItem(assignment, u"DisplayName", CVOKString(CString(name)))) return nullptr;
  CZCVOKSchedule& schedule = assignment->GetSchedule();
  if (!SetItem(&schedule, u"ScheduleType", mDWORD(scheduleType))) return nullptr;
  if (scheduleType == CZCVOKSchedule::kRecurring) {
    CVOKTime start = CVOKTime::GetCurrentTime();
    start.AddDays(-1);
    start.SetTimeOfDay(0, 0, 0);
    if (!SetItem(&schedule, u"RecurrenceType", mDWORD(CZCVOKSchedule::kDaily)) ||
        !SetItem(&schedule, u"StartDate", start) || !SetItem(&schedule, u"TimeStart", start) ||
        !SetItem(&schedule, u"TimeDuration", CVOKTimeSpan(0, 23, 59, 0))) {
      return nullptr;
    }
  }
  auto* runner =
      DYNAMIC_DOWNCAST(CZPQJExchangeMailboxWithPolicies, assignment->FindSubBlock(CString(u"PoliciesMessages")));
  if (runner == nullptr || runner->GetPoliciesSelected().AddAssociated(&policy) == nullptr) return nullptr;
  return assignment;
}

// The folder of the service's program.
std::string ServiceFolder(const std::string& programsFolder, const VOKDemoService& service) {
  return programsFolder + "/" + CString(service.name).ToUtf8();
}

// The mail logon settings of a service.
CVOKInfoBlock* LogonSettingsOf(CZIBVOKService* service) {
  return service != nullptr
             ? DYNAMIC_DOWNCAST(CVOKInfoBlock, service->FindSubBlock(CString(u"MailSessionLogonSettings")))
             : nullptr;
}

// A service that logs on to no mailbox of its own.
bool WithoutMailbox(CZIBVOKService* service) { return SetItem(LogonSettingsOf(service), u"LogonType", mDWORD(0)); }

// A service that logs on with the mail profile.
bool WithProfile(CZIBVOKService* service, const char16_t* profile) {
  CVOKInfoBlock* logon = LogonSettingsOf(service);
  return SetItem(logon, u"LogonType", mDWORD(1)) && SetItem(logon, u"LogonProfile", CVOKString(CString(profile)));
}

// The mail profile of the account's mailbox on the server, in the current
// user's registry of the machine root, as the mail client's profile tool
// writes it: a profile with the Exchange service, whose private store's
// section names the mailbox's user and its server. The profile is kept: it
// does not carry the mark of the process that made it, by which the mail
// library removes the temporary profiles of ended processes.
bool WriteMailboxProfile(const char16_t* profile, const std::u16string& account, const std::u16string& server) {
  IProfAdmin* admin = nullptr;
  if (MAPIAdminProfiles(0, &admin) != S_OK) return false;
  IMsgServiceAdmin* services = nullptr;
  const bool made =
      admin->CreateProfile(const_cast<LPTSTR>(profile), nullptr, 0, MAPI_UNICODE) == S_OK &&
      admin->AdminServices(const_cast<LPTSTR>(profile), nullptr, 0, MAPI_UNICODE, &services) == S_OK &&
      services->CreateMsgService(const_cast<LPTSTR>(u"MSEMS"), const_cast<LPTSTR>(u""), 0, MAPI_UNICODE) == S_OK;
  if (services != nullptr) services->Release();
  admin->Release();
  if (!made) return false;
  const std::u16string path =
      u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Windows Messaging Subsystem\\Profiles\\" +
      std::u16string(profile);
  HKEY profileKey = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_ALL_ACCESS, &profileKey) != ERROR_SUCCESS) return false;
  bool failed = RegDeleteValueW(profileKey, u"CreatorProcess") != ERROR_SUCCESS;
  // The private store's provider.
  const BYTE privateStore[16] = {0x54, 0x94, 0xA1, 0xC0, 0x29, 0x7F, 0x10, 0x1B,
                                 0xA5, 0x87, 0x08, 0x00, 0x2B, 0x2A, 0x25, 0x17};
  const std::u16string user = u"/o=First Organization/ou=First Administrative Group/cn=Recipients/cn=" + account;
  bool written = false;
  for (DWORD index = 0;; ++index) {
    char16_t name[64];
    DWORD length = 64;
    if (RegEnumKeyExW(profileKey, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    HKEY section = nullptr;
    if (RegOpenKeyExW(profileKey, name, 0, KEY_ALL_ACCESS, &section) != ERROR_SUCCESS) {
      failed = true;
      continue;
    }
    BYTE provider[16] = {};
    DWORD size = sizeof provider;
    if (RegQueryValueExW(section, u"01023414", nullptr, nullptr, provider, &size) == ERROR_SUCCESS &&
        std::memcmp(provider, privateStore, 16) == 0) {
      failed = failed ||
               RegSetValueExW(section, u"001e660b", 0, REG_SZ, reinterpret_cast<const BYTE*>(user.c_str()),
                              static_cast<DWORD>((user.size() + 1) * sizeof(char16_t))) != ERROR_SUCCESS ||
               RegSetValueExW(section, u"001e660c", 0, REG_SZ, reinterpret_cast<const BYTE*>(server.c_str()),
                              static_cast<DWORD>((server.size() + 1) * sizeof(char16_t))) != ERROR_SUCCESS;
      written = true;
    }
    RegCloseKey(section);
  }
  RegCloseKey(profileKey);
  return written && !failed;
}

// The machine as the demonstration's server: its name, its share with the
// resource texts beside the programs, the directory server, the records of
// the services that run the policy.
int LayOutMachine(const std::string& programsFolder, const std::string& ldapUri) {
  std::error_code error;
  // The machine root's files are the user's own.
  std::filesystem::create_directories(platform::MachineRoot(), error);
  if (error || ::chmod(platform::MachineRoot().c_str(), 0700) != 0) return Fail("making the machine root");
  for (const VOKDemoService& service : kVOKDemoServices) {
    VOKMachineLayout layout;
    layout.serviceName = CString(service.name);
    layout.displayName = CString(service.displayName);
    layout.programPath = ServiceFolder(programsFolder, service) + "/" + CString(service.name).ToUtf8() + ".exe";
    if (!VOKLayOutMachineRoot(layout)) return Fail("laying out the machine root");
  }
  const std::string programFolder = ServiceFolder(programsFolder, kVOKDemoServices[0]);
  if (!platform::SetLocalComputerName(kVOKDemoServerName)) return Fail("naming the machine");
  const std::u16string uri = platform::DecodeUtf8(ldapUri);
  if (!platform::SetDirectoryServer(uri.c_str(), 0, 0)) return Fail("naming the directory server");
  const std::filesystem::path share = std::filesystem::path(platform::MachineRoot()) / "drive_c" / "Steward";
  std::filesystem::create_directories(share, error);
  // The folder the policy moves the attachments into, as an administrator
  // makes it before assigning the policy.
  std::filesystem::create_directories(std::filesystem::path(platform::MachineRoot()) / "drive_c" / "Attachments",
                                      error);
  if (error) return Fail("making the attachments folder: " + error.message());
  for (const char* name : {"Resources.dat", "Language.txt", "Resources"}) {
    std::filesystem::copy(std::filesystem::path(programFolder) / name, share / name,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing,
                          error);
    if (error) return Fail("copying the resource texts into the share: " + error.message());
  }
  std::u16string netName = kVOKDemoShareName;
  std::u16string path = u"C:\\" + netName;
  SHARE_INFO_2 info{};
  info.shi2_netname = netName.data();
  info.shi2_path = path.data();
  info.shi2_max_uses = SHI_USES_UNLIMITED;
  info.shi2_permissions = ACCESS_READ | ACCESS_WRITE;
  const NET_API_STATUS status = NetShareAdd(nullptr, 2, reinterpret_cast<LPBYTE>(&info), nullptr);
  if (status != NERR_Success && status != NERR_DuplicateShare) return Fail("sharing C:\\Steward");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::map<std::string, std::string> options = {{"--kilobytes", "50"}};
  for (int i = 1; i + 1 < argc; i += 2) options[argv[i]] = argv[i + 1];
  for (const char* required : {"--program-folder", "--server-dn", "--ldap-uri"}) {
    if (options[required].empty()) return Fail("missing " + std::string(required));
  }
  const DWORD kilobytes = static_cast<DWORD>(std::strtoul(options["--kilobytes"].c_str(), nullptr, 10));
  if (kilobytes == 0) return Fail("--kilobytes must be a positive number");

  std::error_code error;
  if (std::filesystem::exists(std::filesystem::path(platform::MachineRoot()) / "drive_c" / "Steward" / "Settings",
                              error)) {
    return Fail("the machine root " + platform::MachineRoot() + " holds a configuration already");
  }

  VOKStartProgramLibraries();
  if (const int failed = LayOutMachine(options["--program-folder"], options["--ldap-uri"])) return failed;
  CVOKApp app;
  app.Install();
  // The texts that name the configuration folders come with the programs'
  // resources, which the services read from the server's share.
  app.SetAppPath(CString(u"C:\\") + CString(kVOKDemoShareName) + CString(u"\\"));
  if (!app.LoadResources()) return Fail("the resource texts in the share", &app);

  CZIBQJExchangeServer server;
  server.SetConfigID(1);
  server.RemoveDataItem(u"ConfigFilenameAddDataItems");
  server.SetDN(Wide(options["--server-dn"]));
  server.GetDisplayNameItem() = CVOKString(CString(kVOKDemoServerName));
  auto* share = SubBlockOf<CZIBVOKShare>(&server);
  if (share == nullptr) return Fail("the server has no share");
  share->GetShareName() = CVOKStringResource(CVOKString(CString(kVOKDemoShareName)));

  CZIBQJMailboxes* mailboxes = server.GetMailboxes();
  auto* policies = SubBlockOf<CZPQJPoliciesMailbox>(mailboxes);
  auto* assignments = SubBlockOf<CZIBQJAssignmentsExchangeMailboxes>(mailboxes);
  if (policies == nullptr || assignments == nullptr) return Fail("the server has no mailbox side");

  auto* policy =
      DYNAMIC_DOWNCAST(CZPQJPolicyExchangeMailbox,
                       policies->CreateSubBlock(RUNTIME_CLASS(CZPQJPolicyExchangeMailbox), 0, CString(), -1));
  if (policy == nullptr) return Fail("no policy");
  if (!VOKMakeDemoPolicy(*policy, kilobytes)) return Fail("the policy's rule", policy);
  if (!policy->SaveConfig(FALSE)) return Fail("saving the policy", policy);

  if (AddAssignment(*assignments, kVOKDemoScheduledConfigID, u"Large attachments every day", CZCVOKSchedule::kRecurring,
                    *policy) == nullptr ||
      AddAssignment(*assignments, kVOKDemoRealTimeConfigID, u"Large attachments as they arrive",
                    CZCVOKSchedule::kRealTime, *policy) == nullptr) {
    return Fail("the assignments", assignments);
  }
  // Each assignment keeps a file of its own.
  for (INT i = 0; i < assignments->GetSubBlockCount(); ++i) {
    CVOKInfoBlock* assignment = assignments->GetSubBlockAt(i);
    if (!assignment->SaveConfig(FALSE)) return Fail("saving an assignment", assignment);
  }

  // The real-time service's mailbox and its profile.
  if (MAPIInitialize(nullptr) != S_OK) return Fail("starting the mail library");
  const bool profiled =
      WriteMailboxProfile(kVOKDemoServiceProfile, kVOKDemoServiceAccount, std::u16string(kVOKDemoServerName));
  MAPIUninitialize();
  if (!profiled) return Fail("writing the real-time service's mail profile");
  const std::pair<CZIBVOKService*, const char16_t*> services[] = {
      {SubBlockOf<CZIBQJServiceSchedulerMailbox>(mailboxes), kVOKDemoServices[0].name},
      {SubBlockOf<CZIBQJServiceRealTimeMailbox>(mailboxes), kVOKDemoServices[1].name}};
  if (!WithoutMailbox(services[0].first) || !WithProfile(services[1].first, kVOKDemoServiceProfile)) {
    return Fail("the services' mail logon");
  }
  for (const auto& [service, folderName] : services) {
    // The service's folder (its interval logs and processing files) lies in
    // the server's share, in the services folder under the program's name.
    if (service->GetShareService() == nullptr) return Fail("the service has no share");
    service->GetShareService()->GetShareName() = CVOKStringResource(CVOKString(CString(kVOKDemoShareName)));
    service->SetServiceFileFolder(CString(folderName));
    // The running service's own configuration is configuration 1.
    service->SetConfigID(1);
    if (!service->SaveConfig(FALSE)) return Fail("saving a service", service);
  }

  // The server's own file lies beside the programs: written beside the
  // first, copied beside the others.
  CVOKString name;
  if (!server.GetConfigFileNameWithDataItems(name)) return Fail("the server's file name", &server);
  const std::string fileName = name.GetCString().ToUtf8() + ".dat";
  const std::string first = ServiceFolder(options["--program-folder"], kVOKDemoServices[0]);
  const CString path(platform::WindowsPathFromLinux(first + "/" + fileName).c_str());
  if (!ConfigServices().saveBlockFile(&server, path)) return Fail("saving the server", &server);
  for (const VOKDemoService& service : kVOKDemoServices) {
    const std::string folder = ServiceFolder(options["--program-folder"], service);
    if (folder == first) continue;
    std::error_code error;
    std::filesystem::copy_file(first + "/" + fileName, folder + "/" + fileName,
                               std::filesystem::copy_options::overwrite_existing, error);
    if (error) return Fail("copying the server's file beside " + folder + ": " + error.message());
  }
  app.EndApplication();
  return 0;
}
