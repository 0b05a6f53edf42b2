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
//   demo_config [--help | --version]
//   demo_config --program-folder DIR --server-dn DN --ldap-uri URI
//               [--server NAME] [--kilobytes N]
//               [--single-share-port PORT |
//                --single-share-server NAME --single-share-root ROOT]
//
// --server names the Exchange server the machine is (MAIL01 without it); DN
// is that server's distinguished name in the directory.
//
// DIR holds one folder per service of the demonstration (QKSchedulerMailbox
// and QKRealTimeMailbox), each with its program, its "Service.dat" and the
// resource texts; the server's file is written into each.
//
// With --single-share-port the policy moves the attachments into the single
// share instead of the attachments folder: the server MAIL01 is also the
// single-share server of its routing group, its single share a web folder
// of its web root (C:\inetpub\wwwroot\SingleShare) that a web server on
// 127.0.0.1:PORT serves, and its single-share service runs from DIR's folder
// QKSingleShare (with the single-share server's file beside the program).
// The machine's installation then names the demonstration's master (the
// administration master of MAIL01), with which the schedulers and the
// single-share service are registered, and holds the installation's key.
// The single-share service's folder is shared under the program's name, so
// that the movers of every server reach it as \\MAIL01\QKSingleShare\.
//
// With --single-share-server and --single-share-root the machine is another
// server of the same routing group whose policy moves into the single share
// of that server, a machine laid out before with --single-share-port whose
// machine root ROOT this machine reaches (on real machines a mounted network
// file system; here the other root's folder): each machine's database lists
// the other as a known computer, this machine's installation names the same
// master and holds the same key, and the single-share server's configuration
// is copied into this server's settings, as the console leaves it on every
// server of the routing group; the console of that server lists this one
// among its Exchange servers.
//
// A machine root that holds a configuration already is left as it is: the
// run fails before it changes anything.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "apps/demo/demo_policy.h"
#include "apps/demo/demo_settings.h"
#include "apps/machine_layout.h"
#include "apps/program.h"
#include "apps/program_arguments.h"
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
#include "product/services/console_block.h"
#include "product/services/server_blocks.h"
#include "infoblock/block/infoblock_config.h"
#include "product/services/service_kinds.h"
#include "product/singleshare/single_share_servers.h"
#include "service/app.h"
#include "service/communications/communications_key.h"
#include "service/install/master_name.h"
#include "config/filesystem/file_system.h"
#include "system/shares/web_folders.h"
#include "system/shares/share_blocks.h"

namespace {

// The Exchange server this machine is (--server).
CString g_server(kVOKDemoServerName);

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

// What the service's installation records in its block: its name as the
// service manager knows it, its display name and the server it runs on, by
// which the console finds it and asks for its state.
bool AsInstalled(CZIBVOKService* service, const VOKDemoService& names) {
  if (service == nullptr || service->GetServerService() == nullptr) return false;
  service->SetServiceNameShort(CString(names.name));
  service->SetServiceNameDisplay(CString(names.displayName));
  const CVOKString server(g_server);
  return SetItem(service->GetServerService(), u"DisplayName", server) &&
         SetItem(service->GetServerService(), u"displayName", server);
}

// Shares the folder (a Windows path) under the name, read and write; a
// share of that name that exists already is kept.
bool Share(std::u16string name, std::u16string path) {
  SHARE_INFO_2 info{};
  info.shi2_netname = name.data();
  info.shi2_path = path.data();
  info.shi2_max_uses = SHI_USES_UNLIMITED;
  info.shi2_permissions = ACCESS_READ | ACCESS_WRITE;
  const NET_API_STATUS status = NetShareAdd(nullptr, 2, reinterpret_cast<LPBYTE>(&info), nullptr);
  return status == NERR_Success || status == NERR_DuplicateShare;
}

// The machine as the demonstration's server: its name, its share with the
// resource texts beside the programs, the directory server, the records of
// the services that run the policy.
int LayOutMachine(const std::string& programsFolder, const std::string& ldapUri, bool singleShare) {
  std::error_code error;
  // The machine root's files are the user's own.
  std::filesystem::create_directories(platform::MachineRoot(), error);
  if (error || ::chmod(platform::MachineRoot().c_str(), 0700) != 0) return Fail("making the machine root");
  std::vector<VOKDemoService> records(std::begin(kVOKDemoServices), std::end(kVOKDemoServices));
  if (singleShare) records.push_back(kVOKDemoSingleShareService);
  for (const VOKDemoService& service : records) {
    VOKMachineLayout layout;
    layout.serviceName = CString(service.name);
    layout.displayName = CString(service.displayName);
    layout.programPath = ServiceFolder(programsFolder, service) + "/" + CString(service.name).ToUtf8() + ".exe";
    if (!VOKLayOutMachineRoot(layout)) return Fail("laying out the machine root");
  }
  const std::string programFolder = ServiceFolder(programsFolder, kVOKDemoServices[0]);
  if (!platform::SetLocalComputerName(g_server.view())) return Fail("naming the machine");
  const std::u16string uri = platform::DecodeUtf8(ldapUri);
  if (!platform::SetDirectoryServer(uri.c_str(), 0, 0)) return Fail("naming the directory server");
  const std::filesystem::path share = std::filesystem::path(platform::MachineRoot()) / "drive_c" / "Steward";
  std::filesystem::create_directories(share, error);
  // The folder the policy moves the attachments into, as an administrator
  // makes it before assigning the policy.
  std::filesystem::create_directories(std::filesystem::path(platform::MachineRoot()) / "drive_c" / "Attachments",
                                      error);
  if (error) return Fail("making the attachments folder: " + error.message());
  // The folder the rule's reports are written to.
  std::filesystem::create_directories(share / "Settings" / "Reports Mailbox", error);
  if (error) return Fail("making the reports folder: " + error.message());
  for (const char* name : {"Resources.dat", "Language.txt", "Resources"}) {
    std::filesystem::copy(std::filesystem::path(programFolder) / name, share / name,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing,
                          error);
    if (error) return Fail("copying the resource texts into the share: " + error.message());
  }
  const std::u16string netName = kVOKDemoShareName;
  if (!Share(netName, u"C:\\" + netName)) return Fail("sharing C:\\Steward");
  return 0;
}

// The name of the demonstration's master: the administration master of the
// server, running as the user who runs the demonstration.
CString DemoMasterName() {
  const struct passwd* user = ::getpwuid(::geteuid());
  const std::string account = user != nullptr && user->pw_name != nullptr ? user->pw_name : "steward";
  return CString::FromUtf8(std::to_string(CZIBQJServiceAdminMaster::kClassID)) + g_server + CString::FromUtf8(account);
}

// The single share on the server itself (see the head of this file).
int LayOutSingleShare(CZIBQJExchangeServer& exchange, const std::string& programsFolder, unsigned port) {
  // The installation: the master its services are registered with and the
  // key their requests are sealed with, made once here so that services
  // starting together share it.
  if (!VOKCommunicationsMasterSetOnMachine(platform::MachineRoot(), DemoMasterName())) {
    return Fail("naming the demonstration's master");
  }
  std::vector<BYTE> key;
  if (!VOKCommunicationsKeyGet(key)) return Fail("making the installation's key");

  // The web root the web server serves, with the single share's folder.
  const std::filesystem::path root = std::filesystem::path(platform::MachineRoot()) / "drive_c" / "inetpub" / "wwwroot";
  std::error_code error;
  std::filesystem::create_directories(root / CString(kVOKDemoSingleShareFolder).ToUtf8(), error);
  if (error) return Fail("making the web root: " + error.message());
  HKEY inet = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\InetStp", 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_ALL_ACCESS, nullptr, &inet, nullptr) != ERROR_SUCCESS) {
    return Fail("the web server's key");
  }
  const std::u16string webRoot = kVOKDemoWebRoot;
  const LSTATUS written =
      RegSetValueExW(inet, u"PathWWWRoot", 0, REG_SZ, reinterpret_cast<const BYTE*>(webRoot.c_str()),
                     static_cast<DWORD>((webRoot.size() + 1) * sizeof(char16_t)));
  RegCloseKey(inet);
  if (written != ERROR_SUCCESS) return Fail("the web server's root");

  // The single-share server of the Exchange server's routing group, as the
  // directory names it.
  CZIBVOKExchangeRoutingGroup spare;
  CZIBVOKExchangeRoutingGroup* group = VOKSingleShareRoutingGroupOf(exchange, &exchange, &spare);
  if (group == nullptr) return Fail("the Exchange server's routing group", &exchange);
  // The server's names and share; its routing group comes from above.
  const auto name = [group](CZIBQJSingleShareServer& server) {
    server.SetParentLink(group);
    server.GetDisplayNameItem() = CVOKString(g_server);
    if (server.GetShare() == nullptr || server.GetService() == nullptr || server.GetLocation() == nullptr) return false;
    server.GetShare()->GetShareName() = CVOKStringResource(CVOKString(CString(kVOKDemoShareName)));
    return true;
  };
  CZIBQJSingleShareServer server;
  if (!name(server)) return Fail("the single-share server's parts");

  CZIBQJSingleShareLocation* location = server.GetLocation();
  location->GetLocationType().SetValue(CZIBVOKFileOptionsLocation::kWebFolder);
  CZIBVOKFolderWeb& web = location->GetWebFolder();
  if (!SetItem(web.GetServer(), u"displayName", CVOKString(g_server))) {
    return Fail("the web folder's server");
  }
  web.GetWebSiteName() = CVOKString(CString::FromUtf8("127.0.0.1:" + std::to_string(port)));
  web.GetSubfolderPath() = CVOKString(CString(kVOKDemoSingleShareFolder));

  // The service's folder as the movers of every server reach it: shared
  // under the program's name.
  CZIBQJServiceSingleShare* service = server.GetService();
  const std::string folder = ServiceFolder(programsFolder, kVOKDemoSingleShareService);
  const std::u16string folderShare = kVOKDemoSingleShareService.name;
  if (!Share(folderShare, platform::WindowsPathFromLinux(folder))) {
    return Fail("sharing the single-share service's folder");
  }
  service->SetFolderInstalledFullPath(CString(u"\\\\") + g_server + CString(u"\\") + CString(folderShare) +
                                      CString(u"\\"));
  if (!WithoutMailbox(service) || service->GetShareService() == nullptr ||
      !AsInstalled(service, kVOKDemoSingleShareService)) {
    return Fail("the single-share service");
  }
  service->GetShareService()->GetShareName() = CVOKStringResource(CVOKString(CString(kVOKDemoShareName)));
  service->SetServiceFileFolder(CString(kVOKDemoSingleShareService.name));
  service->SetConfigID(1);

  if (!server.SaveConfig(FALSE)) return Fail("saving the single-share server", &server);
  if (!service->SaveConfig(FALSE)) return Fail("saving the single-share service", service);
  if (!location->SaveConfig(FALSE)) return Fail("saving the single share's location", location);

  // The server's file beside the service's program, named as the program
  // reads it (without the display name).
  CZIBQJSingleShareServer beside;
  if (!name(beside) || !beside.CompleteRoutingGroup()) return Fail("the single-share server's file", &beside);
  beside.RemoveDataItem(u"ConfigFilenameAddDataItems");
  CVOKString fileName;
  if (!beside.GetConfigFileNameWithDataItems(fileName)) return Fail("the single-share server's file name", &beside);
  const CString path(platform::WindowsPathFromLinux(folder + "/" + fileName.GetCString().ToUtf8() + ".dat").c_str());
  if (!ConfigServices().saveBlockFile(&beside, path)) return Fail("saving the single-share server's file", &beside);
  beside.SetParentLink(nullptr);
  server.SetParentLink(nullptr);
  return 0;
}

// Runs the work with the machine root given as this program's machine
// root; its answer.
template <typename Work>
bool OnMachine(const std::string& machineRoot, Work work) {
  const char* before = std::getenv("VOK_MACHINE_ROOT");
  const std::string saved = before != nullptr ? before : "";
  ::setenv("VOK_MACHINE_ROOT", machineRoot.c_str(), 1);
  const bool done = work();
  if (before != nullptr) {
    ::setenv("VOK_MACHINE_ROOT", saved.c_str(), 1);
  } else {
    ::unsetenv("VOK_MACHINE_ROOT");
  }
  return done;
}

// This machine as another server of the routing group whose single share
// lies on the server named, whose machine root is given (see the head of
// this file); DN is this server's distinguished name.
int JoinSingleShareServer(const CString& other, const std::string& otherRoot, const std::string& dn) {
  namespace fs = std::filesystem;
  const fs::path otherSettings = fs::path(otherRoot) / "drive_c" / "Steward" / "Settings";
  std::error_code error;
  if (!fs::is_directory(otherSettings, error)) {
    return Fail("the machine root " + otherRoot + " of " + other.ToUtf8() +
                " holds no configuration: lay it out first");
  }
  const std::string root = platform::MachineRoot();
  if (!platform::AddKnownComputer(other.view(), otherRoot) ||
      !platform::AddKnownComputerOnMachine(otherRoot, g_server.view(), root)) {
    return Fail("listing the two machines in each other's database");
  }
  // The same master and the same key as the single-share server's
  // installation: the key is copied from that machine's secret store into
  // this one's.
  CString master;
  if (!VOKCommunicationsMasterGetOnMachine(otherRoot, master) || master.IsEmpty()) {
    return Fail("the machine root " + otherRoot + " names no master");
  }
  if (!VOKCommunicationsMasterSetOnMachine(root, master)) return Fail("naming the demonstration's master");
  if (!OnMachine(otherRoot, [&] { return VOKCommunicationsKeyInstall(root) != FALSE; })) {
    return Fail("copying the installation's key from " + otherRoot);
  }
  // The single-share server's console administers this server too, as its
  // add-server wizard leaves it: a file of its own in that console's
  // settings, reached through this machine's share as that machine's
  // database lists this one.
  if (!OnMachine(otherRoot, [&] {
        CZIBQJMMCConsole console;
        return VOKConsoleAddExchangeServer(console, Wide(dn), g_server, CString(kVOKDemoShareName)) != nullptr;
      })) {
    return Fail("adding " + g_server.ToUtf8() + " to the console of " + other.ToUtf8());
  }
  // The single-share server's configuration lies in the folders of the
  // routing groups of its settings, its service's and its location's in
  // files of their own beside them.
  const std::string prefixes[] = {std::to_string(CZIBVOKExchangeRoutingGroup::kClassID),
                                  std::to_string(CZIBQJServiceSingleShare::kClassID),
                                  std::to_string(CZIBQJSingleShareLocation::kClassID)};
  const fs::path settings = fs::path(root) / "drive_c" / "Steward" / "Settings";
  bool copied = false;
  for (const auto& entry : fs::directory_iterator(otherSettings, error)) {
    const std::string name = entry.path().filename().string();
    bool wanted = false;
    for (const std::string& prefix : prefixes) wanted |= name.rfind(prefix, 0) == 0;
    if (!wanted) continue;
    fs::copy(entry.path(), settings / entry.path().filename(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
    if (error) return Fail("copying the single-share server's configuration: " + error.message());
    copied |= entry.is_directory();
  }
  if (error || !copied) return Fail("the machine root " + otherRoot + " holds no single-share server");
  return 0;
}

// The Exchange server's names and share.
bool NameServer(CZIBQJExchangeServer& server, const std::string& dn) {
  return VOKNameExchangeServer(server, Wide(dn), g_server, CString(kVOKDemoShareName)) != FALSE;
}

// The console on the server: the machine registers the console program
// with the product's folder in the share (its resource texts and settings,
// as for the services), and the Exchange server is added to the console's
// servers as its add-server wizard leaves it.
int AddToConsole(const std::string& dn) {
  if (!VOKConsoleRegisterFolder(CString(u"C:\\") + CString(kVOKDemoShareName) + CString(u"\\"))) {
    return Fail("the console's registration");
  }
  CZIBQJMMCConsole console;
  if (VOKConsoleAddExchangeServer(console, Wide(dn), g_server, CString(kVOKDemoShareName)) == nullptr) {
    return Fail("saving the console's server", &console.GetExchangeServers());
  }
  return 0;
}

}  // namespace

constexpr VOKProgramDescription kDemoConfig = {
    "demo_config",
    "Lays out the demonstration of Mail Steward on the machine root: the machine,\n"
    "the Exchange server MAIL01 and its share, a mailbox policy \"Large\n"
    "attachments\" assigned on a schedule and in real time, and the configuration\n"
    "of the demonstration's services. A machine root that holds a configuration\n"
    "already is left as it is.\n",
    "--program-folder DIR --server-dn DN --ldap-uri URI [--server NAME] [--kilobytes N] [--single-share-port PORT | "
    "--single-share-server NAME --single-share-root ROOT]",
    "",
    "  --program-folder DIR      the folder with one folder per service of the\n"
    "                            demonstration (its program, Service.dat and texts)\n"
    "  --server-dn DN            the mail server's distinguished name in the directory\n"
    "  --server NAME             the Exchange server the machine is (default MAIL01)\n"
    "  --ldap-uri URI            the directory server's address (ldapi://...)\n"
    "  --kilobytes N             the size from which attachments move (default 50)\n"
    "  --single-share-port PORT  move them into the single share, a web folder\n"
    "                            served on 127.0.0.1:PORT\n"
    "  --single-share-server NAME, --single-share-root ROOT\n"
    "                            move them into the single share of the server\n"
    "                            NAME, whose machine root ROOT was laid out with\n"
    "                            --single-share-port\n",
    "  <machine root>/    the machine laid out\n"
    "  DIR/<service>/     the server's file, written beside each program\n",
};

int main(int argc, char** argv) {
  std::map<std::string, std::string> options = {{"--kilobytes", "50"}};
  if (const int answered =
          VOKProgramOptions(argc, argv, kDemoConfig,
                            {"--program-folder", "--server-dn", "--ldap-uri", "--server", "--kilobytes",
                             "--single-share-port", "--single-share-server", "--single-share-root"},
                            {}, options);
      answered >= 0) {
    return answered;
  }
  for (const char* required : {"--program-folder", "--server-dn", "--ldap-uri"}) {
    if (options[required].empty()) {
      std::fprintf(stderr, "demo_config: %s is missing\n", required);
      return VOKProgramUsage(kDemoConfig);
    }
  }
  const DWORD kilobytes = static_cast<DWORD>(std::strtoul(options["--kilobytes"].c_str(), nullptr, 10));
  if (kilobytes == 0) return Fail("--kilobytes must be a positive number");
  if (!options["--server"].empty()) g_server = Wide(options["--server"]);
  const std::string portText = options["--single-share-port"];
  const bool singleShare = !portText.empty();
  // The single share of another server of the routing group.
  const CString otherServer = Wide(options["--single-share-server"]);
  const std::string otherRoot = options["--single-share-root"];
  if (otherServer.IsEmpty() != otherRoot.empty()) {
    return Fail("--single-share-server and --single-share-root go together");
  }
  if (singleShare && !otherRoot.empty()) {
    return Fail("--single-share-port and --single-share-server exclude each other");
  }
  const unsigned long port = singleShare ? std::strtoul(portText.c_str(), nullptr, 10) : 0;
  if (singleShare && (portText.find_first_not_of("0123456789") != std::string::npos || port == 0 || port > 65535)) {
    return Fail("--single-share-port must be a number from 1 to 65535");
  }

  std::error_code error;
  if (std::filesystem::exists(std::filesystem::path(platform::MachineRoot()) / "drive_c" / "Steward" / "Settings",
                              error)) {
    return Fail("the machine root " + platform::MachineRoot() + " holds a configuration already");
  }

  VOKStartProgramLibraries();
  if (const int failed = LayOutMachine(options["--program-folder"], options["--ldap-uri"], singleShare)) return failed;
  CVOKApp app;
  app.Install();
  // The texts that name the configuration folders come with the programs'
  // resources, which the services read from the server's share.
  app.SetAppPath(CString(u"C:\\") + CString(kVOKDemoShareName) + CString(u"\\"));
  if (!app.LoadResources()) return Fail("the resource texts in the share", &app);

  CZIBQJExchangeServer server;
  server.SetConfigID(1);
  server.RemoveDataItem(u"ConfigFilenameAddDataItems");
  if (!NameServer(server, options["--server-dn"])) return Fail("the server has no share");

  CZIBQJMailboxes* mailboxes = server.GetMailboxes();
  auto* policies = SubBlockOf<CZPQJPoliciesMailbox>(mailboxes);
  auto* assignments = SubBlockOf<CZIBQJAssignmentsExchangeMailboxes>(mailboxes);
  if (policies == nullptr || assignments == nullptr) return Fail("the server has no mailbox side");

  auto* policy =
      DYNAMIC_DOWNCAST(CZPQJPolicyExchangeMailbox,
                       policies->CreateSubBlock(RUNTIME_CLASS(CZPQJPolicyExchangeMailbox), 0, CString(), -1));
  if (policy == nullptr) return Fail("no policy");
  if (!VOKMakeDemoPolicy(*policy, kilobytes, singleShare ? g_server : otherServer)) {
    return Fail("the policy's rule", policy);
  }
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
                                                              std::u16string(g_server.view()), true);
  MAPIUninitialize();
  if (!profiled) return Fail("writing the real-time service's mail profile");
  const std::pair<CZIBVOKService*, const VOKDemoService*> services[] = {
      {SubBlockOf<CZIBQJServiceSchedulerMailbox>(mailboxes), &kVOKDemoServices[0]},
      {SubBlockOf<CZIBQJServiceRealTimeMailbox>(mailboxes), &kVOKDemoServices[1]}};
  if (!WithoutMailbox(services[0].first) || !WithProfile(services[1].first, kVOKDemoServiceProfile)) {
    return Fail("the services' mail logon");
  }
  for (const auto& [service, names] : services) {
    if (!AsInstalled(service, *names)) return Fail("the service's names");
    const char16_t* folderName = names->name;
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
  if (const int failed = AddToConsole(options["--server-dn"])) return failed;
  if (!otherRoot.empty()) {
    if (const int failed = JoinSingleShareServer(otherServer, otherRoot, options["--server-dn"])) return failed;
  }
  if (singleShare) {
    // The directory's objects, as a service has them from its start.
    if (!app.GetAppWideObjects().Initialize()) return Fail("the application's objects", &app);
    if (const int failed = LayOutSingleShare(server, options["--program-folder"], static_cast<unsigned>(port))) {
      return failed;
    }
  }
  app.EndApplication();
  return 0;
}
