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
#include "platform/mapi/profiles/profile_tool.h"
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
  const bool profiled = platform::WriteExchangeMailboxProfile(kVOKDemoServiceProfile, kVOKDemoServiceAccount,
                                                              std::u16string(kVOKDemoServerName), true);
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
