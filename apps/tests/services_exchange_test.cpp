// Three servers of the suite on one host, each with its own machine root and
// share table: a master (MASTER) and two services (SRV1, this process's
// machine, and SRV2). Each runs its communications processor on the folder
// of its share, and everything between them travels as sealed request files
// through "\\server\Steward\..." paths: status reports reach the master's
// list (at the start, at a pause, a continue and a stop), the master asks a
// new service for its file-folder reports, which the service makes of its
// server's folders through the server's share, and compares them with its
// own copies; a console's removal and synchronisation requests are answered.
//
// Request e-mails belong to the mail layer; here the seam that sends a record
// to the master, and the two e-mail answer actions, carry the records as file
// requests instead, stamped with the sending service as the mail layer
// stamps them.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "config/classes.h"
#include "core/containers/object_values.h"
#include "core/containers/infoblock_lock.h"
#include "directory/actions/file_folder_reports_server.h"
#include "directory/objects/ad_object.h"
#include "engine/classes.h"
#include "infoblock/classes.h"
#include "infoblock/errors/error_record.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/rules/action_thread.h"
#include "infoblock/rules/input.h"
#include "infoblock/rules/block_rules.h"
#include "platform/security/shares.h"
#include "platform/win32/clock.h"
#include "platform/win32/files.h"
#include "platform/win32/paths.h"
#include "platform/winreg/machine_db.h"
#include "registry/binding.h"
#include "apps/tests/registered_service.h"
#include "service/classes.h"
#include "service/communications/communications_info.h"
#include "service/communications/communications_key.h"
#include "service/communications/communications_processor.h"
#include "service/communications/communications_request.h"
#include "service/communications/service_master.h"
#include "service/communications/service_master_processor.h"
#include "service/seams.h"
#include "service/service_block.h"
#include "service/service_host.h"
#include "system/classes.h"
#include "config/files/file_associated.h"
#include "config/files/file_blocks.h"
#include "system/files/file_folder_report_actions.h"
#include "config/filesystem/file_system.h"
#include "system/shares/share_blocks.h"
#include "testsupport/share_add.h"
#include "testsupport/wait_for.h"
#include "system/resources/resources.h"
#include "testsupport/build_paths.h"
#include "infoblock/block/subblock_lists.h"

namespace services_exchange_tests {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The server whose identity the current thread sends with.
thread_local std::u16string t_server = u"SRV1";

// --- What the directory and mail layers give, stood in ------------------------------------

// The directory's current server and user: the sending identity's parts.
class CZIBVOKADServerCurrent : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKADServerCurrent)

 public:
  CZIBVOKADServerCurrent() : m_name(CString(t_server)) { AddDataItem(&m_name, CVOKString(u"DisplayName"), 0); }
  CVOKString m_name;
};
IMPLEMENT_DYNCREATE(CZIBVOKADServerCurrent, CVOKInfoBlock)

class CZIBVOKADUserCurrent : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKADUserCurrent)

 public:
  CZIBVOKADUserCurrent() { AddDataItem(&m_account, CVOKString(u"sAMAccountName"), 0); }
  CVOKString m_account{CString(u"svc")};
};
IMPLEMENT_DYNCREATE(CZIBVOKADUserCurrent, CVOKInfoBlock)

// The settings of a service configured on a server: kept in the folder
// "Service\Config" of the server's share.
class CServiceSettings : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CServiceSettings)

 public:
  static constexpr DWORD kClassID = 13900401;
  CServiceSettings() : CVOKInfoBlock(kClassID) {}
  BOOL GetConfigFolderPath(CVOKString& out) override {
    CVOKString share;
    if (!VOKGetValueByLookup(FindAncestorOfClass(RUNTIME_CLASS(CZIBVOKADServer)),
                             CVOKLookup(CString(u"Share.FullPath")), &share, FALSE)) {
      return ErrorFail();
    }
    out = CVOKString(VOKWithTrailingBackslash(share.GetCString()) + u"Service\\Config\\");
    return TRUE;
  }
};
IMPLEMENT_DYNCREATE(CServiceSettings, CVOKInfoBlock)

// A server a service runs for, with its share "Steward". Its folders are
// those the suite's application names below the share; the settings of its
// service are configured on it.
class CSuiteServer : public CZIBVOKADServer {
 public:
  explicit CSuiteServer(const char16_t* name) {
    SetReadsDisabled(TRUE);
    GetDisplayNameItem() = CString(name);
    auto* share = DYNAMIC_DOWNCAST(CZIBVOKShare, CreateSubBlock(RUNTIME_CLASS(CZIBVOKShare), 0, u"Share", -1));
    share->GetShareName() = CString(u"Steward");
  }
  BOOL GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) override {
    for (const auto& [key, folder] :
         {std::pair{u"FolderPathHelp", u"Help"}, std::pair{u"FolderPathResources", u"Res"},
          std::pair{u"FolderPathExternal", u"External"}, std::pair{u"FolderPathProductFiles", u"Program"}}) {
      if (name.CompareNoCase(key) != 0) continue;
      holder.Clear();
      holder.HoldObject(new CVOKString(u"\\\\" + Name() + u"\\Steward\\" + folder + u"\\"), TRUE);
      return TRUE;
    }
    return CZIBVOKADServer::GetComputedValue(name, holder);
  }
  void AddServerClasses(std::vector<const CRuntimeClass*>& classes) const override {
    classes.push_back(RUNTIME_CLASS(CServiceSettings));
  }
  CString Name() const { return const_cast<CSuiteServer*>(this)->GetDisplayNameItem().GetCString(); }
};

// The main communications folder of each sender key, and of the master.
std::mutex g_foldersMutex;
std::map<std::u16string, CString> g_folders;
CString g_masterFolder;

CString FolderOf(const CString& key) {
  std::lock_guard lock(g_foldersMutex);
  for (const auto& [known, folder] : g_folders) {
    if (CString(known).CompareNoCase(key) == 0) return folder;
  }
  return CString();
}

// Runs a file request from the block (under which the request's action
// lives) to the folder with the current thread's identity, waiting for the
// answer (without limit, or up to the seconds given); the record keeps the
// answer. The thread must have its thread information.
BOOL RequestFile(CVOKInfoBlock* from, const CString& folder, CZIBVOKCommunicationsInfo* record,
                 DWORD acknowledgeSeconds = 0, DWORD responseSeconds = 0) {
  CVOKInfoBlock holder;
  from->AddSubBlock(&holder, 0, CString());
  auto* action = static_cast<CZAVOKCommunicationsRequestFile*>(
      holder.CreateSubBlock(RUNTIME_CLASS(CZAVOKCommunicationsRequestFile), 0, CString(u"Request"), -1));
  auto* target = static_cast<CZIBVOKFileFolder*>(
      holder.CreateSubBlock(RUNTIME_CLASS(CZIBVOKFileFolder), 0, CString(u"Folder"), -1));
  target->SetFullPath(folder);
  auto* pair = static_cast<CZIBVOKSourceAndDestination*>(
      holder.CreateSubBlock(RUNTIME_CLASS(CZIBVOKSourceAndDestination), 0, CString(u"Pair"), -1));
  pair->SetSource(target);
  pair->SetDestination(record);
  action->SetTimeoutSecondsAcknowledge(acknowledgeSeconds);
  action->SetTimeoutSecondsResponse(responseSeconds);
  const BOOL done = action->Execute(pair);
  if (!done) from->ErrorFailFrom(action);
  from->RemoveSubBlock(&holder);
  return done;
}

// A copy of a record, with the items its sender added.
std::shared_ptr<CZIBVOKCommunicationsInfo> CopyRecord(CZIBVOKCommunicationsInfo* record) {
  std::shared_ptr<CZIBVOKCommunicationsInfo> copy(
      DYNAMIC_DOWNCAST(CZIBVOKCommunicationsInfo, record->GetRuntimeClass()->CreateObject()));
  for (const char16_t* added : {u"FileManifest", u"ResultTotal"}) {
    if (record->HasDataItem(added) && !copy->HasDataItem(added)) {
      const CVOKString empty;
      copy->AddDataItemCopy(&empty, CVOKString(added), CVOKInfoBlock::kItemSaved);
    }
  }
  copy->CopyFrom(record, TRUE, TRUE);
  return copy;
}

// Sent e-mails: each goes on a thread of its own and is not waited for,
// as mail is; a send that nobody takes gives up after a while.
std::mutex g_sendsMutex;
std::vector<std::thread> g_sends;

void SendLater(const std::u16string& server, DWORD senderClass, std::shared_ptr<CZIBVOKCommunicationsInfo> record,
               const CString& folder) {
  std::lock_guard lock(g_sendsMutex);
  g_sends.emplace_back([server, senderClass, record, folder] {
    t_server = server;
    CZIBVOKThreadInfo info;
    VOKRegisterThreadInfo(GetCurrentThreadId(), &info);
    std::unique_ptr<CZIBVOKService> sender;
    if (senderClass == CZIBVOKServiceMaster::kClassID) {
      sender = std::make_unique<CZIBVOKServiceMaster>(senderClass, nullptr);
    } else {
      sender = std::make_unique<CZIBVOKService>(senderClass, nullptr);
    }
    RequestFile(sender.get(), folder, record.get(), 120, 600);
    VOKUnregisterThreadInfo(GetCurrentThreadId());
  });
}

void JoinSends() {
  for (;;) {
    std::vector<std::thread> sends;
    {
      std::lock_guard lock(g_sendsMutex);
      sends.swap(g_sends);
    }
    if (sends.empty()) return;
    for (std::thread& send : sends) send.join();
  }
}

// Stamps the record with the sending service, as a request e-mail is
// stamped: its class ID and display name, and its processed object; answers
// the server the service runs on.
std::u16string Stamp(CVOKInfoBlock* from, CZIBVOKCommunicationsInfo* record) {
  auto* service = DYNAMIC_DOWNCAST(CZIBVOKService, from->FindAncestorOfClass(RUNTIME_CLASS(CZIBVOKService)));
  if (service == nullptr) return std::u16string();
  record->SetInSenderInfoBlockID(service->GetClassID());
  record->SetInSenderDisplayName(service->GetServiceNameDisplay().GetCString());
  if (service->IsKindOf(RUNTIME_CLASS(CZIBVOKServiceMaster))) return u"MASTER";
  auto* server = dynamic_cast<CSuiteServer*>(service->GetParent());
  if (server == nullptr) return std::u16string();
  if (record->GetExtraData()->FindSubBlock(CString(u"UniqueObjectProcessed")) == nullptr) {
    auto* copy = DYNAMIC_DOWNCAST(CZIBVOKADServer,
                                  record->GetExtraData()->CreateSubBlock(RUNTIME_CLASS(CZIBVOKADServer), 1,
                                                                         CString(u"UniqueObjectProcessed"), -1));
    copy->SetReadsDisabled(TRUE);
    copy->GetDisplayNameItem() = server->Name();
  }
  return std::u16string(server->Name().view());
}

// The seam that sends a record to the master.
BOOL SendToMaster(CVOKInfoBlock* caller, CZIBVOKCommunicationsInfo* record) {
  const std::u16string server = Stamp(caller, record);
  if (server.empty()) return caller->ErrorFail();
  SendLater(server, record->GetInSenderInfoBlockID(), CopyRecord(record), g_masterFolder);
  return TRUE;
}

// The answer to the sender of a request (the sender's key names its folder).
class CZAVOKCommunicationsRequestEmailResponse : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKCommunicationsRequestEmailResponse)

 public:
  CZAVOKCommunicationsRequestEmailResponse() : CVOKAction(11000341) {}
  BOOL Execute(CVOKObject* object) override {
    CZIBVOKCommunicationsInfo* request = nullptr;
    CZIBVOKCommunicationsInfo* answer = nullptr;
    if (!VOKGetSourceAndDestinationAs(*this, object, request, answer)) return FALSE;
    const CString folder = FolderOf(request->GetInSenderUniqueKey().GetCString());
    const std::u16string server = Stamp(this, answer);
    if (folder.IsEmpty() || server.empty()) return ErrorFail();
    std::shared_ptr<CZIBVOKCommunicationsInfo> copy = CopyRecord(answer);
    AddData(copy.get());
    Sent(answer);
    SendLater(server, answer->GetInSenderInfoBlockID(), copy, folder);
    return TRUE;
  }

 protected:
  virtual void AddData(CZIBVOKCommunicationsInfo*) {}
  virtual void Sent(CZIBVOKCommunicationsInfo*) {}
};
IMPLEMENT_DYNCREATE(CZAVOKCommunicationsRequestEmailResponse, CVOKAction)

// The same with the bytes of the files the answer's reports list, in
// "FileData.dat"; every file goes.
class CZAVOKCommunicationsRequestEmailResponseFiles : public CZAVOKCommunicationsRequestEmailResponse {
  DECLARE_DYNCREATE(CZAVOKCommunicationsRequestEmailResponseFiles)

 protected:
  void AddData(CZIBVOKCommunicationsInfo* answer) override {
    auto* files = DYNAMIC_DOWNCAST(CZIBVOKCommunicationsFileFolderReports, answer);
    if (files == nullptr || files->GetReports() == nullptr) return;
    CVOKBinary data;
    CVOKFileSystem system;
    CZIBVOKFileFolderReports* reports = files->GetReports();
    for (INT i = 0; i < reports->GetSubBlockCount(); ++i) {
      auto* report = DYNAMIC_DOWNCAST(CZIBVOKFileFolderReport, reports->GetSubBlockAt(i));
      if (report == nullptr) continue;
      std::vector<CZIBVOKFileFolderAssociated*> work{&report->GetFileFolderData()};
      while (!work.empty()) {
        CZIBVOKFileFolderAssociated* folder = work.back();
        work.pop_back();
        for (INT f = 0; f < folder->GetFiles().GetCount(); ++f) {
          auto* entry = DYNAMIC_DOWNCAST(CZIBVOKFileAssociated, folder->GetFiles().GetAt(f));
          CString path = entry->m_fullPath.GetCString();
          if (path.IsEmpty()) {
            path = VOKWithTrailingBackslash(folder->m_fullPath.GetCString()) +
                   CZIBVOKFileFolderAssociated::RecordName(entry);
          }
          CVOKBinary bytes;
          if (!system.FileReadBytesPath(path, bytes)) continue;
          entry->m_extraData.SetValue(static_cast<DWORD>(data.GetSize()));
          entry->m_size.SetValue(static_cast<ULONGLONG>(bytes.GetSize()));
          data.Append(bytes);
        }
        for (INT s = 0; s < folder->GetSubfolders().GetCount(); ++s) {
          work.push_back(DYNAMIC_DOWNCAST(CZIBVOKFileFolderAssociated, folder->GetSubfolders().GetRecord(s)));
        }
      }
    }
    answer->GetExtraData()
        ->CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 1, CString(u"FileData.dat"), -1)
        ->AddDataItemCopy(&data, CVOKString(u"Data"), 1);
  }
  // Every file went.
  void Sent(CZIBVOKCommunicationsInfo* answer) override {
    if (auto* files = DYNAMIC_DOWNCAST(CZIBVOKCommunicationsFileFolderReports, answer)) {
      VOKRemoveSubBlocksOfClass(*files->GetReports(), RUNTIME_CLASS(CZIBVOKFileFolderReport));
    }
  }
};
IMPLEMENT_DYNCREATE(CZAVOKCommunicationsRequestEmailResponseFiles, CZAVOKCommunicationsRequestEmailResponse)

const CRuntimeClass* const* TestClassRecords(size_t* count) {
  static const CRuntimeClass* const records[] = {
      RUNTIME_CLASS(CZIBVOKADServerCurrent),
      RUNTIME_CLASS(CZIBVOKADUserCurrent),
      RUNTIME_CLASS(CZAVOKCommunicationsRequestEmailResponse),
      RUNTIME_CLASS(CZAVOKCommunicationsRequestEmailResponseFiles),
      RUNTIME_CLASS(CServiceSettings),
      // The directory's own server and its reports.
      RUNTIME_CLASS(CZIBVOKADServer),
      RUNTIME_CLASS(CZAVOKFileFolderReportsGetServer),
  };
  if (count != nullptr) *count = std::size(records);
  return records;
}

// --- Time ----------------------------------------------------------------------------------

// Time that runs twenty times as fast as real time: every thread sees the
// same time, a 100 ms poll takes 5 ms, and Advance jumps ahead.
class CFastClock final : public platform::Clock {
 public:
  static constexpr ULONGLONG kScale = 20;
  CFastClock() : m_previous(platform::InstallClock(this)) {}
  ~CFastClock() override { platform::InstallClock(m_previous); }
  ULONGLONG MonotonicMs() override { return platform::VirtualClock::kDefaultStartMonotonicMs + Elapsed(); }
  ULONGLONG UtcFileTime() override { return platform::VirtualClock::kDefaultStartUtc + Elapsed() * 10000; }
  void SleepMs(DWORD ms) override {
    std::this_thread::sleep_for(std::chrono::microseconds(ms == 0 ? 50 : ms * 1000 / kScale));
  }
  void Advance(ULONGLONG ms) { m_offset += ms; }

 private:
  ULONGLONG Elapsed() const {
    const auto real = std::chrono::steady_clock::now() - m_start;
    return static_cast<ULONGLONG>(std::chrono::duration_cast<std::chrono::milliseconds>(real).count()) * kScale +
           m_offset.load();
  }
  const std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
  std::atomic<ULONGLONG> m_offset{0};
  platform::Clock* m_previous;
};

using platform_test::WaitFor;

// --- The three servers ---------------------------------------------------------------------

class CMaster : public CZIBVOKServiceMaster {
 public:
  CMaster() : CZIBVOKServiceMaster(kClassID, RUNTIME_CLASS(CZPVOKCommunicationsProcessorMaster)) {
    AddDataItem(&m_folder, u"ExecutableFolder", kItemNotSaved);
    m_folder = CString(u"\\\\MASTER\\Steward\\Master\\");
    SetServiceNameDisplay(u"Administration master");
  }
  CZPVOKCommunicationsProcessorMaster& Processor() const {
    return *static_cast<CZPVOKCommunicationsProcessorMaster*>(
        static_cast<CVOKInfoBlock*>(GetChildProcesses().GetAt(0)));
  }

 private:
  CVOKString m_folder;
};

// A server with its service, registered with the master.
struct Server {
  explicit Server(const char16_t* name) : block(name) {
    block.AddSubBlock(&serviceBlock, 0, CString(u"Service"));
    service = &serviceBlock;
    service->SetServiceNameDisplay(CString(u"Service on ") + name);
    auto* registration = static_cast<CZIBVOKServiceMasterRegistration*>(
        service->CreateSubBlock(RUNTIME_CLASS(CZIBVOKServiceMasterRegistration), 1, CString(), -1));
    registration->SetEnabled(TRUE);
    processor =
        static_cast<CZPVOKCommunicationsProcessor*>(static_cast<CVOKInfoBlock*>(service->GetChildProcesses().GetAt(0)));
    processor->GetFolderMain().SetFullPath(CString(u"\\\\") + name + u"\\Steward\\Service\\");
    processor->AddKnownSender(u"13000456MASTERsvc");
    key = CString(u"13000059") + name + u"svc";
  }
  ~Server() { block.RemoveSubBlock(&serviceBlock); }
  CSuiteServer block;
  CZIBVOKService serviceBlock{CZIBVOKService::kClassID, RUNTIME_CLASS(CZPVOKCommunicationsProcessor)};
  CZIBVOKService* service = nullptr;
  CZPVOKCommunicationsProcessor* processor = nullptr;
  CString key;
};

// The application as the programs have it: the shipped resource texts and
// their expansion, with the master's folders.
class CShippedApplication : public CVOKResourcesApplication {
 public:
  using CVOKResourcesApplication::CVOKResourcesApplication;
  void SetFolderPath(const CString& name, const CString& path) { m_folders[std::u16string(name.view())] = path; }
  BOOL GetFolderPath(const CString& name, CString& out) override {
    const auto found = m_folders.find(std::u16string(name.view()));
    out = found != m_folders.end() ? found->second : CString();
    return found != m_folders.end() ? TRUE : FALSE;
  }

 private:
  std::map<std::u16string, CString> m_folders;
};

class ServicesExchangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static constexpr VOKClassRecordList kLibraries[] = {&InfoBlockClassRecords, &ConfigClassRecords,
                                                        &SystemClassRecords,    &EngineClassRecords,
                                                        &ServiceClassRecords,   &TestClassRecords};
    RegisterAllClasses(kLibraries);
    InitServiceLibrary();
    // The texts the programs ship, expanded as the programs expand them.
    const fs::path program = fs::path(m_root.Path()) / "drive_c" / "Program";
    fs::create_directories(program);
    fs::copy(build_paths::Path("program_folder") + "/Language.txt", program);
    fs::copy(build_paths::Path("program_folder") + "/Resources.dat", program);
    fs::copy(build_paths::Path("program_folder") + "/Resources", program / "Resources", fs::copy_options::recursive);
    m_resources.SetAppFolder(CString(u"C:\\Program\\"));
    ASSERT_TRUE(m_resources.ReadLanguage());
    ASSERT_TRUE(m_resources.LoadTextFiles(CString(u"QK")));
    for (const auto& [key, folder] :
         {std::pair{u"FolderPathHelp", u"Help"}, std::pair{u"FolderPathResources", u"Res"},
          std::pair{u"FolderPathExternal", u"External"}, std::pair{u"FolderPathProductFiles", u"Program"}}) {
      m_app.SetFolderPath(CString(key), CString(u"\\\\MASTER\\Steward\\Master\\" + std::u16string(folder) + u"\\"));
    }
    ASSERT_TRUE(platform::SetLocalComputerName(u"SRV1"));
    AddMachine(u"SRV1", m_root.Path());
    for (const char16_t* name : {u"MASTER", u"SRV2"}) {
      const fs::path root = fs::path(m_root.Path()) / ("other-" + CString(name).ToUtf8());
      fs::create_directories(root / "drive_c");
      ASSERT_TRUE(platform::AddKnownComputer(name, root.string()));
      AddMachine(name, root.string());
      ASSERT_TRUE(VOKCommunicationsKeyInstall(root.string()));
    }
    g_masterFolder = u"\\\\MASTER\\Steward\\Master\\";
    {
      std::lock_guard lock(g_foldersMutex);
      g_folders = {{u"13000059SRV1svc", u"\\\\SRV1\\Steward\\Service\\"},
                   {u"13000059SRV2svc", u"\\\\SRV2\\Steward\\Service\\"},
                   {u"13000456MASTERsvc", g_masterFolder}};
    }
    ServiceHooks().sendRequestEmailToMaster = &SendToMaster;
    m_master.Processor().GetFolderMain().SetFullPath(g_masterFolder);
    m_master.Processor().AddKnownSender(u"13000059ADMINPCsvc");
    // Each service's configuration, which the master keeps a copy of.
    for (const auto& [name, text] : {std::pair{"SRV1", "settings of one"}, std::pair{"SRV2", "settings of two"}}) {
      const fs::path config = Drive(name) / "Steward" / "Service" / "Config";
      fs::create_directories(config);
      std::ofstream(config / "Settings.dat") << text;
    }
  }
  void TearDown() override {
    JoinSends();
    for (CZPVOKCommunicationsProcessor* processor :
         {static_cast<CZPVOKCommunicationsProcessor*>(&m_master.Processor()), m_srv1.processor, m_srv2.processor}) {
      Stop(*processor);
    }
    JoinSends();
    ServiceHooks().sendRequestEmailToMaster = nullptr;
  }

  // A machine with its share "Steward" on C:\Steward.
  void AddMachine(const char16_t* name, const std::string& root) {
    m_drives[CString(name).ToUtf8()] = fs::path(root) / "drive_c";
    fs::create_directories(fs::path(root) / "drive_c" / "Steward");
    ASSERT_EQ(platform_test::AddShare(name, u"Steward", u"C:\\Steward"), NERR_Success);
  }
  fs::path Drive(const std::string& name) { return m_drives[name]; }

  static void Start(CZPVOKCommunicationsProcessor& processor) {
    std::vector<BYTE> key;
    ASSERT_TRUE(VOKCommunicationsKeyGet(key));
    processor.SetKey(key);
    ASSERT_TRUE(processor.Run(&processor, TRUE));
  }
  static void Stop(CZPVOKCommunicationsProcessor& processor) {
    if (processor.GetThreadInfo() == nullptr || processor.IsDone()) return;
    processor.SetStopRequest();
    EXPECT_TRUE(WaitFor([&] { return processor.IsDone(); }));
  }

  // The master's entry of the service; null when it has none.
  CZIBVOKCommunicationsInfoStatus* Entry(const CString& key) {
    return m_master.Processor().GetServices().FindService(key, CZIBVOKService::kClassID);
  }
  // The entry's status, -1 without entry.
  int StatusOf(const CString& key) {
    CVOKInfoBlockLock lock(m_master.Processor().GetServices().GetBusyFlag());
    CZIBVOKCommunicationsInfoStatus* entry = Entry(key);
    return entry == nullptr ? -1 : static_cast<int>(entry->GetInStatus());
  }
  // When the master last received the service's reports (not valid before).
  CVOKTime SynchronisedAt(const CString& key) {
    CVOKInfoBlockLock lock(m_master.Processor().GetServices().GetBusyFlag());
    CZIBVOKCommunicationsInfoStatus* entry = Entry(key);
    return entry == nullptr ? CVOKTime() : entry->GetLastSynchronizationTime();
  }
  bool Synchronised(const CString& key) { return SynchronisedAt(key).IsValid() != FALSE; }
  // A console's request to the master, answered.
  BOOL Console(CZIBVOKCommunicationsInfo* request, DWORD acknowledgeSeconds = 0,
               const std::u16string& server = u"ADMINPC") {
    BOOL done = FALSE;
    std::thread console([&] {
      t_server = server;
      CZIBVOKThreadInfo info;
      VOKRegisterThreadInfo(GetCurrentThreadId(), &info);
      done = RequestFile(&m_console, g_masterFolder, request, acknowledgeSeconds);
      VOKUnregisterThreadInfo(GetCurrentThreadId());
    });
    console.join();
    return done;
  }

  platform::ScopedMachineRoot m_root;
  CFastClock m_clock;
  CZIBVOKResources m_resources;
  CShippedApplication m_app{&m_resources};
  CVOKScopedApplication m_installed{&m_app};
  CTestServiceHost m_host;
  std::map<std::string, fs::path> m_drives;
  CMaster m_master;
  Server m_srv1{u"SRV1"};
  Server m_srv2{u"SRV2"};
  CZIBVOKService m_console{CZIBVOKService::kClassID, nullptr};
};

TEST_F(ServicesExchangeTest, StatusReportsReachTheMasterWhichAsksEachNewServiceForItsReports) {
  Start(m_master.Processor());
  Start(*m_srv1.processor);
  ASSERT_TRUE(WaitFor([&] { return StatusOf(m_srv1.key) == 0; }));
  Start(*m_srv2.processor);
  // Each service reports at its start; the master lists it, asks it for its
  // reports, and keeps a copy of its configuration under its key.
  ASSERT_TRUE(WaitFor([&] { return StatusOf(m_srv1.key) == 0 && StatusOf(m_srv2.key) == 0; }));
  // The master asked each new service for its reports, and noted when they came.
  ASSERT_TRUE(WaitFor([&] { return Synchronised(m_srv1.key) && Synchronised(m_srv2.key); }));
  EXPECT_TRUE(fs::exists(Drive("MASTER") / "Steward" / "Master" / "Settings"));
  // Each service reported its server's folders through the server's share,
  // its service settings among them: the master keeps its own copy of each
  // settings folder under the service's key.
  for (const auto& [key, text] :
       {std::pair{"13000059SRV1svc", "settings of one"}, std::pair{"13000059SRV2svc", "settings of two"}}) {
    const fs::path copy = Drive("MASTER") / "Steward" / "Master" / "External" / key / "Service" / "Config";
    EXPECT_TRUE(fs::is_directory(copy)) << key;
    // The file itself came, byte for byte.
    const auto content = [&copy] {
      std::ifstream in(copy / "Settings.dat", std::ios::binary);
      return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string expected = text;  // a structured binding is not captured by every compiler
    EXPECT_TRUE(WaitFor([&] { return content() == expected; })) << key << ": " << content();
  }
  EXPECT_TRUE(fs::is_directory(Drive("SRV2") / "Steward" / "Program"));

  // A pause, a continue and a stop are reported as they come.
  m_srv1.processor->GetThreadInfo()->SetPause(TRUE);
  EXPECT_TRUE(WaitFor([&] { return StatusOf(m_srv1.key) == 2; }));
  m_srv1.processor->GetThreadInfo()->SetPause(FALSE);
  EXPECT_TRUE(WaitFor([&] { return StatusOf(m_srv1.key) == 0; }));
  Stop(*m_srv2.processor);
  EXPECT_TRUE(WaitFor([&] { return StatusOf(m_srv2.key) == 1; }));

  // Every period the service reports again: its entry is replaced, with the
  // time of its last reports kept.
  const CVOKTime before = SynchronisedAt(m_srv1.key);
  {
    CVOKInfoBlockLock lock(m_master.Processor().GetServices().GetBusyFlag());
    Entry(m_srv1.key)->SetInStatus(7);
  }
  EXPECT_TRUE(before.IsValid());
  m_clock.Advance(15 * 60 * 1000);
  EXPECT_TRUE(WaitFor([&] { return StatusOf(m_srv1.key) == 0; }));
}

TEST_F(ServicesExchangeTest, TheConsoleRemovesAServiceAndHasAnotherSynchronise) {
  Start(m_master.Processor());
  Start(*m_srv1.processor);
  Start(*m_srv2.processor);
  ASSERT_TRUE(WaitFor([&] { return Synchronised(m_srv1.key) && Synchronised(m_srv2.key); }));

  // A synchronisation has SRV1 send its reports again.
  const CVOKTime before = SynchronisedAt(m_srv1.key);
  CZIBVOKServiceMasterRequestServicesSync sync;
  auto* named = static_cast<CZIBVOKCommunicationsInfo*>(
      sync.GetServices()->CreateSubBlock(RUNTIME_CLASS(CZIBVOKCommunicationsInfo), 1, CString(), -1));
  named->SetInSenderUniqueKey(m_srv1.key);
  named->SetInSenderInfoBlockID(CZIBVOKService::kClassID);
  // The console's request declares no "ResultTotal": the answer brings it.
  ASSERT_TRUE(Console(&sync));
  EXPECT_EQ(sync.GetOutResult(), 1u);
  mDWORD total;
  ASSERT_TRUE(sync.ReadNamedValue(u"ResultTotal", &total));
  EXPECT_EQ(total.GetValue(), 1u);
  EXPECT_TRUE(WaitFor([&] { return SynchronisedAt(m_srv1.key).GetSecondsUntil(before) < 0; }));

  // SRV2 stops (its last report arrives) and is removed from the list, and
  // only it.
  Stop(*m_srv2.processor);
  ASSERT_TRUE(WaitFor([&] { return StatusOf(m_srv2.key) == 1; }));
  CZIBVOKServiceMasterRequestServicesRemove remove;
  named = static_cast<CZIBVOKCommunicationsInfo*>(
      remove.GetServices()->CreateSubBlock(RUNTIME_CLASS(CZIBVOKCommunicationsInfo), 1, CString(), -1));
  named->SetInSenderUniqueKey(m_srv2.key);
  named->SetInSenderInfoBlockID(CZIBVOKService::kClassID);
  ASSERT_TRUE(Console(&remove));
  EXPECT_EQ(remove.GetOutResult(), 1u);
  EXPECT_EQ(remove.GetOutResultText().GetCString(), CString(u"1 services removed from the list"));
  ASSERT_TRUE(remove.ReadNamedValue(u"ResultTotal", &total));
  EXPECT_EQ(total.GetValue(), 1u);
  EXPECT_EQ(StatusOf(m_srv2.key), -1);
  EXPECT_EQ(StatusOf(m_srv1.key), 0);

  // A console the master does not know is not obeyed: its request is
  // refused and removed unanswered, and the list stays as it was.
  CZIBVOKServiceMasterRequestServicesRemove stranger;
  named = static_cast<CZIBVOKCommunicationsInfo*>(
      stranger.GetServices()->CreateSubBlock(RUNTIME_CLASS(CZIBVOKCommunicationsInfo), 1, CString(), -1));
  named->SetInSenderUniqueKey(m_srv1.key);
  named->SetInSenderInfoBlockID(CZIBVOKService::kClassID);
  EXPECT_FALSE(Console(&stranger, 60, u"INTRUDER"));
  EXPECT_EQ(StatusOf(m_srv1.key), 0);
}

}  // namespace services_exchange_tests
