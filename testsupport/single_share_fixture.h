// The single share of this machine for tests that move attachments into it:
// a web folder of the machine's web root served by a private lighttpd on
// loopback, the installation's communications key, the single-share server
// as an administrator configures it below a routing group (its web folder,
// its share and its service's installation folder), and the service's
// processor started on this machine, obeying one mover and knowing one
// mailbox store; besides, the running service of the mover's side. The
// product's and the console's tests share it.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "directory/exchange/exchange_blocks.h"
#include "infoblock/errors/error_record.h"
#include "platform/winreg/winreg.h"
#include "product/services/server_blocks.h"
#include "product/singleshare/single_share_servers.h"
#include "product/singleshare/single_share_thread.h"
#include "product/singleshare/single_share_usage.h"
#include "service/communications/communications_key.h"
#include "service/seams.h"
#include "service/service_host.h"
#include "testsupport/wait_for.h"
#include "testsupport/fake_application.h"
#include "testsupport/private_web_server.h"

namespace single_share_fixture {

// Whether the test comes true within a minute.
using platform_test::WaitFor;

inline std::string ComputerName() {
  char16_t buffer[64] = {};
  DWORD size = 64;
  if (!GetComputerNameW(buffer, &size)) return std::string();
  return CString(std::u16string(buffer, size)).ToUtf8();
}

// The links of the single share's web address in the text.
inline std::vector<std::string> LinksIn(const std::string& text, const std::string& address) {
  std::vector<std::string> links;
  const std::regex link(address + "/[A-Za-z0-9%._~/-]+");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), link); it != std::sregex_iterator(); ++it) {
    links.push_back(it->str());
  }
  return links;
}

// The system's path form of a Linux path (drive Z: is the root).
inline std::u16string ZPath(const std::string& path) {
  std::u16string out = u"Z:";
  for (const char ch : path) out.push_back(ch == '/' ? u'\\' : static_cast<char16_t>(ch));
  return out;
}

// Each error as code/code type, then the list's texts.
inline std::string ErrorCodes(const CVOKErrors& errors) {
  std::string out;
  for (INT i = 0; i < errors.GetErrorCount(); ++i) {
    out +=
        std::to_string(errors.GetError(i)->GetCode()) + "/" + std::to_string(errors.GetError(i)->GetCodeType()) + " ";
  }
  CVOKString text;
  errors.GetErrorsText(text, FALSE, FALSE);
  return out + text.GetCString().ToUtf8();
}

// The single-share server of the service's side, whose application folder
// names (resource texts of the installed program) the tests do not have:
// its usage data lies in a folder of the machine root.
class CTestSingleShareServer : public CZIBQJSingleShareServer {
 public:
  explicit CTestSingleShareServer(CString usageFolder) : m_usageFolder(std::move(usageFolder)) {}
  BOOL GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) override {
    if (name == CString(u"FolderPathUsageData")) {
      holder.HoldObject(new CVOKString(m_usageFolder), TRUE);
      return TRUE;
    }
    return CZIBQJSingleShareServer::GetComputedValue(name, holder);
  }
  CString m_usageFolder;
};

// The running service of the mover's side: its block is the mailbox
// scheduler of the Exchange server.
class CMoverService : public CVOKService {
 public:
  CMoverService() {
    SetServiceInfoBlockClass(RUNTIME_CLASS(CZIBQJServiceSchedulerMailbox));
    SetGlobalService(this);
  }
  ~CMoverService() override { SetGlobalService(nullptr); }
};

// The single share of this machine. SetUp() skips the test when lighttpd is
// not installed; TearDown() stops the service and the web server.
class SingleShareSite {
 public:
  // The server is configured below the routing group of the GUID and DN,
  // named after this machine, its web folder "SingleShare" of the web root,
  // its service installed in C:\ss01\Single Share reached through the
  // administrative share C$.
  void SetUp(CFakeApplication& app, const std::string& root, const GUID& groupGuid, const CString& groupDn) {
    if (!private_web_server::Installed()) GTEST_SKIP() << "lighttpd is not installed";
    m_root = root;
    app.SetText(CZIBVOKCommunicationsInfo::kTextHandled, u"The request was handled.");
    app.SetText(CZIBVOKCommunicationsInfo::kTextAcknowledged, u"The request was received.");
    app.SetText(CZIBQJServiceSingleShare::kTextServiceFileFolder, u"Single Share");
    // The shipped texts' folder of names without extension.
    app.SetText(CZAVOKFileCopySingleShare::kTextNoExtension, u"noextension");
    app.SetFolderPath(u"FolderPathServices", u"C:\\Services");

    // The web folder: the machine's web root, served by lighttpd.
    const std::string www = root + "/wwwroot";
    std::filesystem::create_directories(www + "/SingleShare");
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\InetStp", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              0);
    const std::u16string webRoot = ZPath(www);
    RegSetValueExW(key, u"PathWWWRoot", 0, REG_SZ, reinterpret_cast<const BYTE*>(webRoot.c_str()),
                   static_cast<DWORD>((webRoot.size() + 1) * sizeof(char16_t)));
    RegCloseKey(key);
    web = std::make_unique<private_web_server::PrivateWebServer>(root + "/lighttpd", www);
    ASSERT_EQ(web->Error(), "");
    ASSERT_TRUE(VOKCommunicationsKeyInstall(root));

    // The single-share server as the administrator configured it.
    group.GetObjectGUID().SetValue(groupGuid);
    group.SetDN(groupDn);
    server = std::make_unique<CTestSingleShareServer>(CString(u"C:\\Usage Data\\"));
    server->SetParentLink(&group);
    server->GetDisplayNameItem() = CVOKString(CString::FromUtf8(ComputerName()));
    CZIBQJSingleShareLocation* location = server->GetLocation();
    location->GetLocationType().SetValue(CZIBVOKFileOptionsLocation::kWebFolder);
    CZIBVOKFolderWeb& folder = location->GetWebFolder();
    ASSERT_NE(folder.GetServer(), nullptr);
    const CVOKString computer{CString::FromUtf8(ComputerName())};
    ASSERT_TRUE(folder.GetServer()->SetDataItemValue(u"displayName", &computer));
    folder.GetWebSiteName() = CVOKString(CString::FromUtf8("127.0.0.1:" + std::to_string(web->Port())));
    folder.GetSubfolderPath() = CVOKString(CString(u"SingleShare"));
    // Reached through the administrative share of its drive C:.
    server->GetShare()->GetShareName() = CVOKStringResource(CVOKString(CString(u"C$")));
    server->GetShare()->GetSubfolder() = CVOKStringResource(CVOKString(CString(u"ss01")));
    installed = CString(u"\\\\") + CString::FromUtf8(ComputerName()) + CString(u"\\C$\\ss01\\Single Share\\");
    server->GetService()->SetFolderInstalledFullPath(installed);
    ASSERT_TRUE(server->SaveConfig(FALSE)) << ErrorCodes(*server);
    ASSERT_TRUE(server->GetService()->SaveConfig(FALSE)) << ErrorCodes(*server->GetService());
    ASSERT_TRUE(location->SaveConfig(FALSE)) << ErrorCodes(*location);
  }

  // SetUp below the routing group the directory gives the Exchange server.
  void SetUpForServer(CFakeApplication& app, const std::string& root, CVOKInfoBlock& exchange) {
    CZIBVOKExchangeRoutingGroup spare;
    CZIBVOKExchangeRoutingGroup* found = VOKSingleShareRoutingGroupOf(exchange, &exchange, &spare);
    ASSERT_NE(found, nullptr) << ErrorCodes(exchange);
    ASSERT_FALSE(found->GetObjectGUID().IsEmpty());
    const GUID groupGuid = found->GetObjectGUID().GetGUID();
    const CString groupDn = found->GetDN().GetCString();
    spare.SetParentLink(nullptr);
    SetUp(app, root, groupGuid, groupDn);
  }

  void TearDown() {
    StopService();
    web.reset();
  }

  CZPQJSingleShareCommunicationsProcessor* Processor() {
    if (server == nullptr) return nullptr;
    const CVOKArrayPtrInfoBlock& children = server->GetService()->GetChildProcesses();
    return children.GetCount() > 0 ? DYNAMIC_DOWNCAST(CZPQJSingleShareCommunicationsProcessor,
                                                      static_cast<CVOKInfoBlock*>(children.GetAt(0)))
                                   : nullptr;
  }

  // Starts the service's processor in its installation folder, obeying the
  // mover (none: those its master registers) and knowing the mailbox store.
  void StartService(const CString& folder, const CString& sender, const CString& storeDn, const GUID& storeGuid) {
    CZPQJSingleShareCommunicationsProcessor* processor = Processor();
    ASSERT_NE(processor, nullptr);
    server->GetService()->SetFolderInstalledFullPath(folder);
    processor->AddKnownSender(sender);
    CVOKInfoBlock& known = server->GetUsageData()->GetStoresKnown();
    auto* store = DYNAMIC_DOWNCAST(CZIBVOKExchangeMailboxStore,
                                   known.CreateSubBlock(RUNTIME_CLASS(CZIBVOKExchangeMailboxStore), 0, CString(), -1));
    ASSERT_NE(store, nullptr);
    store->SetDN(storeDn);
    store->GetObjectGUID().SetValue(storeGuid);
    // The service takes its requests as files: it has no mailbox here.
    m_openInbox = ServiceHooks().openRequestInbox;
    m_runInbox = ServiceHooks().runRequestInbox;
    ServiceHooks().openRequestInbox = nullptr;
    ServiceHooks().runRequestInbox = nullptr;
    m_hooksTaken = true;
    ASSERT_TRUE(processor->Run(processor, TRUE)) << ErrorCodes(*processor);
    m_started = true;
    // Ready once it has made its folders (the folder of taken requests,
    // In\Taken below the installation folder, is made last): a request
    // written before would find no folder. The path is the test's own: the
    // processor's folder blocks are its thread's while it runs.
    CString taken = folder;
    if (taken.IsEmpty() || taken[taken.GetLength() - 1] != u'\\') taken += u"\\";
    taken += u"In\\Taken\\";
    ASSERT_TRUE(WaitFor(
        [&] { return processor->IsDone() || GetFileAttributesW(taken.GetString()) != INVALID_FILE_ATTRIBUTES; }));
    ASSERT_FALSE(processor->IsDone()) << ErrorCodes(*processor);
  }
  void StopService() {
    if (m_started) {
      CZPQJSingleShareCommunicationsProcessor* processor = Processor();
      processor->SetStopRequest();
      EXPECT_TRUE(WaitFor([&] { return processor->IsDone(); }));
      m_started = false;
    }
    if (m_hooksTaken) {
      ServiceHooks().openRequestInbox = m_openInbox;
      ServiceHooks().runRequestInbox = m_runInbox;
      m_hooksTaken = false;
    }
  }

  // The files left in the service's request folder.
  size_t FilesInRequestFolder() const {
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_root + "/drive_c/ss01/Single Share/In")) {
      count += entry.is_regular_file() ? 1 : 0;
    }
    return count;
  }
  // The files stored in the single share: those in the folders of the
  // keys (the records of the keys beside them and the locks aside).
  std::vector<std::filesystem::path> StoredFiles() const {
    std::vector<std::filesystem::path> files;
    const std::filesystem::path folder = m_root + "/wwwroot/SingleShare";
    if (!std::filesystem::is_directory(folder)) return files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
      if (entry.is_regular_file() && entry.path().parent_path() != folder && entry.path().filename() != "lock") {
        files.push_back(entry.path());
      }
    }
    return files;
  }

  std::unique_ptr<private_web_server::PrivateWebServer> web;
  CZIBVOKExchangeRoutingGroup group;
  std::unique_ptr<CZIBQJSingleShareServer> server;
  // The service's installation folder, as the movers reach it.
  CString installed;

 private:
  std::string m_root;
  bool m_started = false;
  bool m_hooksTaken = false;
  decltype(ServiceHooks().openRequestInbox) m_openInbox = nullptr;
  decltype(ServiceHooks().runRequestInbox) m_runInbox = nullptr;
};

}  // namespace single_share_fixture
