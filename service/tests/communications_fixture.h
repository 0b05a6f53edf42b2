// Two services on one host, each with its own machine root: service A asks,
// service B's communications processor answers from B's folders. The
// requester's machine root is the process's; B's root holds B's folders and
// the installation key A installed there. Time is virtual (a stepping clock:
// each sleep also lets a little real time pass, so that the threads' real
// work keeps pace with the polls).
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "config/classes.h"
#include "engine/classes.h"
#include "infoblock/classes.h"
#include "core/containers/object_values.h"
#include "infoblock/rules/input.h"
#include "platform/win32/clock.h"
#include "platform/win32/paths.h"
#include "platform/win32/random.h"
#include "registry/binding.h"
#include "service/classes.h"
#include "service/communications/communications_files.h"
#include "service/communications/communications_info.h"
#include "service/communications/communications_key.h"
#include "service/communications/communications_processor.h"
#include "service/communications/communications_request.h"
#include "service/service_block.h"
#include "service/service_host.h"
#include "system/classes.h"
#include "testsupport/wait_for.h"
#include "testsupport/fake_application.h"
#include "testsupport/stepping_clock.h"
#include "testsupport/file_object_kind.h"

namespace communications_tests {

namespace fs = std::filesystem;

// The directory's current server and user, as the directory layer gives
// them: the sender key's parts.
class CZIBVOKADServerCurrent : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKADServerCurrent)

 public:
  CZIBVOKADServerCurrent() { AddDataItem(&m_name, CVOKString(u"DisplayName"), kItemNotSaved); }
  CVOKString m_name{CString(u"HOSTA")};
};

class CZIBVOKADUserCurrent : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKADUserCurrent)

 public:
  CZIBVOKADUserCurrent() { AddDataItem(&m_account, CVOKString(u"sAMAccountName"), kItemNotSaved); }
  CVOKString m_account{CString(u"svc")};
};

// The sender key of service A.
inline const char16_t* const kSenderKey = u"13000059HOSTAsvc";

// A thread whose handling of a ping waits while the gate is closed (real
// time, ending on a stop request), counting how many handle at once.
struct Gate {
  std::atomic<bool> closed{false};
  std::atomic<int> inside{0};
  std::atomic<int> mostInside{0};
  std::atomic<int> handled{0};
};
inline Gate g_gate;

class CGatedThread : public CZPVOKCommunicationsProcessorThread {
  DECLARE_DYNCREATE(CGatedThread)

 public:
  BOOL HandleRequest(CZIBVOKCommunicationsInfo* record) override {
    const int now = ++g_gate.inside;
    for (int most = g_gate.mostInside.load(); now > most && !g_gate.mostInside.compare_exchange_weak(most, now);) {
    }
    while (g_gate.closed.load() && !IsStopRequested()) {
      const CZIBVOKThreadInfo* info = GetThreadInfo();
      if (info != nullptr && info->IsStopRequested()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    --g_gate.inside;
    ++g_gate.handled;
    return CZPVOKCommunicationsProcessorThread::HandleRequest(record);
  }
};

class CGatedProcessor : public CZPVOKCommunicationsProcessor {
  DECLARE_DYNCREATE(CGatedProcessor)

 public:
  CGatedProcessor() : CZPVOKCommunicationsProcessor(kClassID, RUNTIME_CLASS(CGatedThread)) {}
  // Runs on the processor's thread at the end of each look at the request
  // folder, before the processor lets go of the names it is done with. Set
  // before the processor starts.
  std::function<void()> m_afterLook;
  // Runs on the processor's thread before each look at the whole request
  // folder. Set before the processor starts.
  std::function<void()> m_beforeScan;
  BOOL ScanRequestFolder() override {
    if (m_beforeScan) m_beforeScan();
    return CZPVOKCommunicationsProcessor::ScanRequestFolder();
  }
  BOOL ExpireRequestFiles() override {
    if (m_afterLook) m_afterLook();
    return CZPVOKCommunicationsProcessor::ExpireRequestFiles();
  }
};

inline const CRuntimeClass* const* TestClassRecords(size_t* count) {
  static const CRuntimeClass* const records[] = {RUNTIME_CLASS(CZIBVOKADServerCurrent),
                                                 RUNTIME_CLASS(CZIBVOKADUserCurrent)};
  if (count != nullptr) *count = 2;
  return records;
}

// Waits in real time until the test holds; FALSE after 180 s.
template <class Test>
bool WaitFor(Test test) {
  return platform_test::WaitFor(test, std::chrono::seconds(180), std::chrono::microseconds(500));
}

// Service B's block: keeps the lines its processor logs.
class CLoggingService : public CZIBVOKService {
 public:
  CLoggingService() : CZIBVOKService(kClassID, nullptr) {}
  BOOL WriteEventLog(CVOKEventLogItem* item) override {
    std::lock_guard lock(m_mutex);
    m_lines.push_back(item->m_text.GetCString());
    return TRUE;
  }
  bool Has(const char16_t* text) {
    std::lock_guard lock(m_mutex);
    for (const CString& line : m_lines) {
      if (line.Find(text) >= 0) return true;
    }
    return false;
  }

 private:
  std::mutex m_mutex;
  std::vector<CString> m_lines;
};

class CTestService : public CVOKService {
 public:
  CTestService() {
    SetServiceInfoBlockClass(RUNTIME_CLASS(CZIBVOKService));
    SetGlobalService(this);
  }
  ~CTestService() override { SetGlobalService(nullptr); }
};

// One request of service A, run on a thread of its own.
class CRequest {
 public:
  CRequest(CZIBVOKService& service, const CString& folder, const CRuntimeClass* recordClass) {
    service.AddSubBlock(&m_holder, 0, CString());
    m_action = static_cast<CZAVOKCommunicationsRequestFile*>(
        m_holder.CreateSubBlock(RUNTIME_CLASS(CZAVOKCommunicationsRequestFile), 0, CString(u"Request"), -1));
    m_record = static_cast<CZIBVOKCommunicationsInfo*>(m_holder.CreateSubBlock(recordClass, 0, CString(), -1));
    m_folder = static_cast<CZIBVOKFileFolder*>(
        m_holder.CreateSubBlock(RUNTIME_CLASS(CZIBVOKFileFolder), 0, CString(u"Folder"), -1));
    m_folder->SetFullPath(folder);
    m_pair = static_cast<CZIBVOKSourceAndDestination*>(
        m_holder.CreateSubBlock(RUNTIME_CLASS(CZIBVOKSourceAndDestination), 0, CString(u"Pair"), -1));
    m_pair->SetSource(m_folder);
    m_pair->SetDestination(m_record);
    // Without limit: virtual time runs as fast as all threads sleep.
    m_action->SetTimeoutSecondsAcknowledge(0);
    m_action->SetTimeoutSecondsResponse(0);
  }
  ~CRequest() {
    if (m_action->GetThreadInfo() != nullptr) m_action->SetStopRequest();
    WaitFor([&] { return m_action->IsDone() || m_action->GetThreadInfo() == nullptr; });
    if (m_holder.GetParent() != nullptr) m_holder.GetParent()->RemoveSubBlock(&m_holder);
  }
  bool Start() { return m_action->Run(m_pair, TRUE) != FALSE; }
  // Waits for the end; TRUE when the request succeeded.
  bool Finish() {
    if (!WaitFor([&] { return m_action->IsDone() && m_action->IsEnded(); })) return false;
    return m_action->GetLastRunResult() == 1;
  }

  CZAVOKCommunicationsRequestFile* m_action = nullptr;
  CZIBVOKCommunicationsInfo* m_record = nullptr;
  CZIBVOKFileFolder* m_folder = nullptr;
  CZIBVOKSourceAndDestination* m_pair = nullptr;
  CVOKInfoBlock m_holder;
};

class CommunicationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static constexpr VOKClassRecordList kLibraries[] = {&InfoBlockClassRecords, &ConfigClassRecords,
                                                        &SystemClassRecords,    &EngineClassRecords,
                                                        &ServiceClassRecords,   &TestClassRecords};
    RegisterAllClasses(kLibraries);
    InitServiceLibrary();
    g_gate.closed = false;
    g_gate.inside = 0;
    g_gate.mostInside = 0;
    g_gate.handled = 0;
    m_app.SetText(CZIBVOKCommunicationsInfo::kTextHandled, u"The request was handled.");
    m_app.SetText(CZIBVOKCommunicationsInfo::kTextAcknowledged, u"The request was received.");
    m_app.SetText(16000115, u"General failure.");
    m_app.SetText(16000128, u"A required object is missing.");
    m_app.SetText(VOK_TEXT_ERROR_LINE, u"<%ErrorTranslation%> (<%Code%>)");
    // Service B's machine root: its own folder, with the key of A's
    // installation.
    unsigned char draw[8];
    platform::FillRandomBytes(draw, sizeof draw);
    std::string suffix;
    for (unsigned char b : draw) suffix += "0123456789abcdef"[b & 15];
    m_rootB = fs::temp_directory_path() / ("vok-comm-b-" + suffix);
    fs::create_directories(m_rootB / "drive_c");
    ASSERT_TRUE(VOKCommunicationsKeyInstall(m_rootB.string()));
    m_serviceB.AddSubBlock(&Processor(), 0, CString(u"Processor"));
    Processor().GetFolderMain().SetFullPath(FolderB());
    Processor().AddKnownSender(kSenderKey);
  }
  void TearDown() override {
    StopProcessor();
    m_serviceB.RemoveSubBlock(&Processor());
    std::error_code ignored;
    fs::remove_all(m_rootB, ignored);
  }

  virtual CZPVOKCommunicationsProcessor& Processor() { return m_processor; }
  // B's main communications folder in the system's form, with its backslash.
  CString FolderB() const { return CString(platform_test::WindowsPathOf(m_rootB / "service") + u"\\"); }
  fs::path In() const { return m_rootB / "service" / "In"; }
  fs::path Out() const { return m_rootB / "service" / "Out"; }

  void StartProcessor() {
    std::vector<BYTE> key;
    ASSERT_TRUE(VOKCommunicationsKeyGetOnMachine(m_rootB.string(), key));
    Processor().SetKey(key);
    ASSERT_TRUE(Processor().Run(&Processor(), TRUE));
    m_started = true;
    // The folders are ready once they exist closed to other accounts.
    const auto ready = [](const fs::path& folder) {
      std::error_code error;
      const fs::perms perms = fs::status(folder, error).permissions();
      return !error && fs::exists(folder) && (perms & fs::perms::all) == fs::perms::owner_all;
    };
    ASSERT_TRUE(WaitFor([&] { return (ready(In()) && ready(Out())) || Processor().IsDone(); }));
    if (Processor().IsDone()) {
      CVOKString errors;
      Processor().GetErrorsText(errors, TRUE, TRUE);
      FAIL() << "the processor ended: "
             << std::string(errors.GetCString().view().begin(), errors.GetCString().view().end());
    }
  }
  void StopProcessor() {
    if (!m_started) return;
    g_gate.closed = false;
    Processor().SetStopRequest();
    EXPECT_TRUE(WaitFor([&] { return Processor().IsDone(); }));
    m_started = false;
  }
  static size_t FilesIn(const fs::path& folder) {
    size_t count = 0;
    for (const auto& entry : fs::directory_iterator(folder)) count += entry.is_regular_file() ? 1 : 0;
    return count;
  }

  platform::ScopedMachineRoot m_rootA;
  CSteppingClock m_clock;
  CFakeApplication m_app;
  CVOKScopedApplication m_installed{&m_app};
  CTestService m_service;
  fs::path m_rootB;
  CZIBVOKService m_serviceA{CZIBVOKService::kClassID, nullptr};
  CLoggingService m_serviceB;
  CZPVOKCommunicationsProcessor m_processor;
  bool m_started = false;
};

}  // namespace communications_tests
