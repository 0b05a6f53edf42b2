// The notification block and its advise sink, the list of PST files and the
// global options of the mail actions.
#include "mapi/notifications/mapi_notification.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/binary/binary.h"
#include "core/strings/array_string.h"
#include "core/strings/unicode_or_ascii.h"
#include "infoblock/rules/action_process.h"
#include "mapi/classes.h"
#include "mapi/objects/mapi_object_block.h"
#include "mapi/options/mapi_options.h"
#include "platform/win32/clock.h"
#include "system/files/pst_files.h"
#include "testsupport/fake_application.h"
#include "testsupport/fake_class_registry.h"

namespace {

// A message in small: the two values a notification fills.
class CTestNotifiedMessage : public CZIBVOKMapiObject {
  DECLARE_DYNCREATE(CTestNotifiedMessage)

 public:
  CTestNotifiedMessage() : CZIBVOKMapiObject(CZIBVOKMapiNotificationMessage::kMessageClassID) {
    AddDataItem(&m_entryId, CVOKString(u"EntryID"), kItemSaved);
    AddDataItem(&m_messageClass, CVOKString(u"MessageClass"), kItemSaved);
  }
  CVOKBinary m_entryId;
  CVOKStringUnicodeOrASCII m_messageClass;
};

// What a process saw of each notification handed to it.
struct Seen {
  std::string entryId;
  std::u16string messageClass;
  bool wide = false;
};

class CTestNotifiedProcess : public CVOKProcess {
  DECLARE_DYNCREATE(CTestNotifiedProcess)

 public:
  BOOL OnNotification(CVOKObject* object, DWORD kind) override {
    auto* block = DYNAMIC_DOWNCAST(CZIBVOKMapiNotificationMessage, object);
    if (block == nullptr || kind != fnevNewMail) return ErrorFail();
    auto* message = DYNAMIC_DOWNCAST(CTestNotifiedMessage, block->GetMessage());
    if (message == nullptr) return ErrorFail();
    Seen seen;
    seen.entryId.assign(reinterpret_cast<const char*>(message->m_entryId.GetData()),
                        static_cast<size_t>(message->m_entryId.GetSize()));
    seen.wide = message->m_messageClass.IsWide() != FALSE;
    if (seen.wide) {
      seen.messageClass = message->m_messageClass.GetWide().GetString();
    } else {
      for (char c : message->m_messageClass.GetASCII().GetText()) seen.messageClass += static_cast<char16_t>(c);
    }
    m_seen.push_back(seen);
    return TRUE;
  }
  std::vector<Seen> m_seen;
};

IMPLEMENT_DYNCREATE(CTestNotifiedMessage, CZIBVOKMapiObject)
IMPLEMENT_DYNCREATE(CTestNotifiedProcess, CVOKProcess)

// The notification block below a process, handing its events to processes
// of the process's class.
CZIBVOKMapiNotificationMessage* NotificationBlockOf(CVOKProcess& process) {
  auto* block = static_cast<CZIBVOKMapiNotificationMessage*>(
      process.CreateSubBlock(RUNTIME_CLASS(CZIBVOKMapiNotificationMessage), 0, CString(), -1));
  if (block != nullptr) block->SetProcessClass(process.GetRuntimeClass());
  return block;
}

NOTIFICATION NewMail(std::string& entryId, void* messageClass) {
  NOTIFICATION notification{};
  notification.ulEventType = fnevNewMail;
  notification.info.newmail.cbEntryID = static_cast<ULONG>(entryId.size());
  notification.info.newmail.lpEntryID = reinterpret_cast<LPENTRYID>(entryId.data());
  notification.info.newmail.lpszMessageClass = static_cast<LPTSTR>(messageClass);
  return notification;
}

// A store that keeps every sink it is given and ignores Unadvise, as a
// library that misbehaves might: it may still call a sink later.
struct KeepingStore : IMsgStore {
  HRESULT QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++references; }
  ULONG Release() override { return --references; }
  HRESULT GetLastError(HRESULT, ULONG, LPMAPIERROR*) override { return MAPI_E_NO_SUPPORT; }
  HRESULT SaveChanges(ULONG) override { return MAPI_E_NO_SUPPORT; }
  HRESULT GetProps(LPSPropTagArray, ULONG, ULONG*, LPSPropValue*) override { return MAPI_E_NO_SUPPORT; }
  HRESULT GetPropList(ULONG, LPSPropTagArray*) override { return MAPI_E_NO_SUPPORT; }
  HRESULT OpenProperty(ULONG, LPCIID, ULONG, ULONG, LPUNKNOWN*) override { return MAPI_E_NO_SUPPORT; }
  HRESULT SetProps(ULONG, LPSPropValue, LPSPropProblemArray*) override { return MAPI_E_NO_SUPPORT; }
  HRESULT DeleteProps(LPSPropTagArray, LPSPropProblemArray*) override { return MAPI_E_NO_SUPPORT; }
  HRESULT CopyTo(ULONG, LPCIID, LPSPropTagArray, ULONG_PTR, LPMAPIPROGRESS, LPCIID, LPVOID, ULONG,
                 LPSPropProblemArray*) override {
    return MAPI_E_NO_SUPPORT;
  }
  HRESULT CopyProps(LPSPropTagArray, ULONG_PTR, LPMAPIPROGRESS, LPCIID, LPVOID, ULONG, LPSPropProblemArray*) override {
    return MAPI_E_NO_SUPPORT;
  }
  HRESULT GetNamesFromIDs(LPSPropTagArray*, LPGUID, ULONG, ULONG*, LPMAPINAMEID**) override {
    return MAPI_E_NO_SUPPORT;
  }
  HRESULT GetIDsFromNames(ULONG, LPMAPINAMEID*, ULONG, LPSPropTagArray*) override { return MAPI_E_NO_SUPPORT; }
  HRESULT Advise(ULONG, LPENTRYID, ULONG, LPMAPIADVISESINK sink, ULONG_PTR* connection) override {
    sink->AddRef();
    sinks.push_back(sink);
    *connection = sinks.size();
    return S_OK;
  }
  HRESULT Unadvise(ULONG_PTR connection) override {
    unadvised.push_back(connection);
    return S_OK;
  }
  HRESULT CompareEntryIDs(ULONG, LPENTRYID, ULONG, LPENTRYID, ULONG, ULONG*) override { return MAPI_E_NO_SUPPORT; }
  HRESULT OpenEntry(ULONG, LPENTRYID, LPCIID, ULONG, ULONG*, LPUNKNOWN*) override { return MAPI_E_NO_SUPPORT; }
  HRESULT SetReceiveFolder(LPTSTR, ULONG, ULONG, LPENTRYID) override { return MAPI_E_NO_SUPPORT; }
  HRESULT GetReceiveFolder(LPTSTR, ULONG, ULONG*, LPENTRYID*, LPTSTR*) override { return MAPI_E_NO_SUPPORT; }
  HRESULT GetReceiveFolderTable(ULONG, LPMAPITABLE*) override { return MAPI_E_NO_SUPPORT; }
  HRESULT StoreLogoff(ULONG*) override { return MAPI_E_NO_SUPPORT; }
  HRESULT AbortSubmit(ULONG, LPENTRYID, ULONG) override { return MAPI_E_NO_SUPPORT; }
  HRESULT GetOutgoingQueue(ULONG, LPMAPITABLE*) override { return MAPI_E_NO_SUPPORT; }
  HRESULT SetLockState(LPMESSAGE, ULONG) override { return MAPI_E_NO_SUPPORT; }
  HRESULT FinishedMsg(ULONG, ULONG, LPENTRYID) override { return MAPI_E_NO_SUPPORT; }
  HRESULT NotifyNewMail(LPNOTIFICATION) override { return MAPI_E_NO_SUPPORT; }

  ULONG references = 1;
  std::vector<IMAPIAdviseSink*> sinks;
  std::vector<ULONG_PTR> unadvised;
};

class MapiNotificationTest : public ::testing::Test {
 protected:
  void SetUp() override { InitMapiLibrary(); }

  CFakeApplication m_app;
  CVOKScopedApplication m_installed{&m_app};
  CFakeClassRegistry m_registry{{CZIBVOKMapiNotificationMessage::kMessageClassID, RUNTIME_CLASS(CTestNotifiedMessage)}};
};

TEST_F(MapiNotificationTest, TheSinkAnswersItsOwnInterfacesOnlyAndCountsReferences) {
  CZIBVOKMapiNotificationMessage block;
  IMAPIAdviseSink* sink = block.GetAdviseSink();
  auto* counted = static_cast<CVOKMapiAdviseSink*>(sink);
  const ULONG before = counted->GetReferenceCount();
  const struct {
    IID iid;
    HRESULT result;
  } cases[] = {{IID_IUnknown, S_OK}, {IID_IMAPIAdviseSink, S_OK}, {IID_IMAPIProp, E_NOINTERFACE}};
  for (const auto& c : cases) {
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(sink->QueryInterface(c.iid, &out), c.result);
    if (c.result == S_OK) {
      EXPECT_EQ(out, sink);
      EXPECT_EQ(counted->GetReferenceCount(), before + 1);
      sink->Release();
    } else {
      EXPECT_EQ(out, nullptr);
    }
    EXPECT_EQ(counted->GetReferenceCount(), before);
  }
  EXPECT_EQ(sink->AddRef(), before + 1);
  EXPECT_EQ(sink->Release(), before);
}

TEST_F(MapiNotificationTest, NewMailFillsTheMessageAndReachesTheProcess) {
  CTestNotifiedProcess process;
  CZIBVOKMapiNotificationMessage* block = NotificationBlockOf(process);
  ASSERT_NE(block, nullptr);
  ASSERT_NE(block->GetMessage(), nullptr);
  CVOKPtrAutoDeleteObject total;
  ASSERT_TRUE(block->GetComputedValue(CString(u"NotificationsTotalNewMail"), total));
  EXPECT_EQ(DYNAMIC_DOWNCAST(mDWORD, total.GetPtr())->GetValue(), 0u);

  std::string first = "entry-one";
  std::string second = "entry-two";
  std::u16string wide = u"IPM.Note";
  char narrow[] = "IPM.Note.Narrow";
  std::string third = "entry-three";
  std::u16string unflagged = u"IPM.Note.Unflagged";
  NOTIFICATION batch[4] = {NewMail(first, wide.data()), {}, NewMail(second, narrow), NewMail(third, unflagged.data())};
  batch[0].info.newmail.ulFlags = MAPI_UNICODE;
  batch[1].ulEventType = fnevObjectCreated;  // passed over
  EXPECT_EQ(block->GetAdviseSink()->OnNotify(4, batch), 0u);

  ASSERT_EQ(process.m_seen.size(), 3u);
  EXPECT_EQ(process.m_seen[0].entryId, first);
  EXPECT_EQ(process.m_seen[0].messageClass, u"IPM.Note");
  EXPECT_TRUE(process.m_seen[0].wide);
  EXPECT_EQ(process.m_seen[1].entryId, second);
  EXPECT_EQ(process.m_seen[1].messageClass, u"IPM.Note.Narrow");
  EXPECT_FALSE(process.m_seen[1].wide);
  // Without the flag, wide text is told by its second byte.
  EXPECT_EQ(process.m_seen[2].messageClass, u"IPM.Note.Unflagged");
  EXPECT_TRUE(process.m_seen[2].wide);
  // The message is empty again, the block free, and the count kept.
  EXPECT_EQ(static_cast<CTestNotifiedMessage*>(block->GetMessage())->m_entryId.GetSize(), 0);
  EXPECT_EQ(block->GetBusyFlag()->load(), 0);
  ASSERT_TRUE(block->GetComputedValue(CString(u"notificationstotalnewmail"), total));
  EXPECT_EQ(DYNAMIC_DOWNCAST(mDWORD, total.GetPtr())->GetValue(), 3u);
  // A null array is no notification.
  EXPECT_EQ(block->OnNotify(1, nullptr), 0u);
  EXPECT_EQ(block->GetNewMailCount(), 3u);
}

TEST_F(MapiNotificationTest, TheBlockUnadvisesEverythingAndANotificationAfterItReachesNothing) {
  KeepingStore store;
  IMAPIAdviseSink* sink = nullptr;
  {
    CZIBVOKMapiNotificationMessage block;
    for (int i = 0; i < 2; ++i) {
      ULONG_PTR connection = 0;
      ASSERT_EQ(store.Advise(0, nullptr, fnevNewMail, block.GetAdviseSink(), &connection), S_OK);
      block.AddConnection(&store, static_cast<ULONG>(connection));
    }
    EXPECT_EQ(block.GetConnections().GetCount(), 2);
    EXPECT_EQ(store.references, 3u);  // the block holds the store while registered
    sink = block.GetAdviseSink();
  }
  // Both connections ended, the later one first; the store let go.
  EXPECT_EQ(store.unadvised, (std::vector<ULONG_PTR>{2, 1}));
  EXPECT_EQ(store.references, 1u);
  // This store still holds the sink and calls it: the block is gone, the
  // sink answers and reaches nothing (AddressSanitizer watches).
  std::string id = "late";
  std::u16string messageClass = u"IPM.Note";
  NOTIFICATION late = NewMail(id, messageClass.data());
  EXPECT_EQ(sink->OnNotify(1, &late), 0u);
  for (IMAPIAdviseSink* kept : store.sinks) kept->Release();
}

TEST_F(MapiNotificationTest, ABlockHeldBusyElsewhereDropsTheNotificationAfterTheBoundWithALogLine) {
  platform::ScopedVirtualClock clock;
  CTestNotifiedProcess process;
  CZIBVOKMapiNotificationMessage* block = NotificationBlockOf(process);
  ASSERT_NE(block, nullptr);
  std::string id = "held";
  std::u16string messageClass = u"IPM.Note";
  NOTIFICATION mail = NewMail(id, messageClass.data());
  mail.info.newmail.ulFlags = MAPI_UNICODE;

  // Another holder keeps the block busy: the store's thread comes back
  // after the bound, without touching the block or its holder's lock.
  block->GetBusyFlag()->store(1);
  const ULONGLONG before = clock.clock().TotalSleptMs();
  EXPECT_EQ(block->GetAdviseSink()->OnNotify(1, &mail), 0u);
  const ULONGLONG waited = clock.clock().TotalSleptMs() - before;
  EXPECT_GE(waited, CZIBVOKMapiNotificationMessage::kBusyWaitSeconds * 1000ull - 100);
  EXPECT_LE(waited, CZIBVOKMapiNotificationMessage::kBusyWaitSeconds * 1000ull + 100);
  EXPECT_EQ(block->GetBusyFlag()->load(), 1);
  EXPECT_TRUE(process.m_seen.empty());
  EXPECT_EQ(block->GetNewMailCount(), 0u);
  ASSERT_FALSE(m_app.LogLines().empty());
  EXPECT_EQ(m_app.LogLines().back(),
            CString(u"New mail notification dropped: the notification block stayed busy for 10 seconds"));

  // Freed, the next notification is handled at once.
  block->GetBusyFlag()->store(0);
  const size_t lines = m_app.LogLines().size();
  const ULONGLONG sleeps = clock.clock().SleepCount();
  EXPECT_EQ(block->GetAdviseSink()->OnNotify(1, &mail), 0u);
  EXPECT_EQ(clock.clock().SleepCount(), sleeps);
  ASSERT_EQ(process.m_seen.size(), 1u);
  EXPECT_EQ(process.m_seen[0].entryId, id);
  EXPECT_EQ(block->GetNewMailCount(), 1u);
  EXPECT_EQ(m_app.LogLines().size(), lines);
  EXPECT_EQ(block->GetBusyFlag()->load(), 0);
}

// A process whose hand-over waits until the test lets it go, so that a
// notification can be caught under way.
class CTestHeldProcess : public CVOKProcess {
  DECLARE_DYNCREATE(CTestHeldProcess)

 public:
  BOOL OnNotification(CVOKObject*, DWORD) override {
    std::unique_lock lock(m_mutex);
    m_entered = true;
    m_changed.notify_all();
    m_changed.wait(lock, [this] { return m_letGo; });
    return TRUE;
  }
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_entered = false;
  bool m_letGo = false;
};
IMPLEMENT_DYNCREATE(CTestHeldProcess, CVOKProcess)

// The sink holds no lock of its own while it hands a notification to the
// block: a second notification reaches the block meanwhile (and waits for
// the block's busy flag there), and the detach of the block waits for the
// hand-overs under way before it returns, so the block may then go.
TEST_F(MapiNotificationTest, DetachWaitsForAHandOverUnderWayWhichRunsWithoutTheSinksLock) {
  platform::ScopedVirtualClock clock;
  CTestHeldProcess process;
  CZIBVOKMapiNotificationMessage* block = NotificationBlockOf(process);
  ASSERT_NE(block, nullptr);
  IMAPIAdviseSink* sink = block->GetAdviseSink();
  sink->AddRef();
  std::string id = "under-way";
  std::u16string messageClass = u"IPM.Note";
  NOTIFICATION mail = NewMail(id, messageClass.data());
  mail.info.newmail.ulFlags = MAPI_UNICODE;

  std::thread watcher([&] { sink->OnNotify(1, &mail); });
  {
    std::unique_lock lock(process.m_mutex);
    ASSERT_TRUE(process.m_changed.wait_for(lock, std::chrono::seconds(60), [&] { return process.m_entered; }));
  }
  // A second notification passes the sink and meets the busy block: it is
  // dropped after the bound, counted on the clock, while the first is still
  // under way.
  std::atomic<bool> secondBack{false};
  std::thread second([&] {
    sink->OnNotify(1, &mail);
    secondBack.store(true);
  });
  for (int i = 0; i < 60000 && !secondBack.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(secondBack.load()) << "the second notification waited for the first one's hand-over";
  EXPECT_EQ(block->GetNewMailCount(), 1u);
  EXPECT_FALSE(m_app.LogLines().empty());

  std::atomic<bool> detached{false};
  std::thread detacher([&] {
    static_cast<CVOKMapiAdviseSink*>(sink)->Detach();
    detached.store(true);
  });
  // The detach cannot end while the hand-over runs (a real pause: nothing
  // else could end it).
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(detached.load());
  {
    const std::lock_guard lock(process.m_mutex);
    process.m_letGo = true;
  }
  process.m_changed.notify_all();
  watcher.join();
  second.join();
  detacher.join();
  EXPECT_TRUE(detached.load());
  EXPECT_EQ(block->GetBusyFlag()->load(), 0);
  // Detached, the sink reaches nothing.
  EXPECT_EQ(sink->OnNotify(1, &mail), 0u);
  EXPECT_EQ(block->GetNewMailCount(), 1u);
  sink->Release();
}

TEST_F(MapiNotificationTest, ThePSTListMakesAndFindsOnlyPSTFiles) {
  CZIBVOKPSTFiles list;
  CZIBVOKPSTFile* made = list.AddPSTFile();
  ASSERT_NE(made, nullptr);
  made->SetName(CString(u"Archive 2024"));
  CZIBVOKPSTFile* active = list.AddPSTFile(RUNTIME_CLASS(CZIBVOKPSTFileActive));
  ASSERT_NE(active, nullptr);
  EXPECT_TRUE(active->IsKindOf(RUNTIME_CLASS(CZIBVOKPSTFileActive)));
  // A block of another class is no PST file and is not left behind.
  EXPECT_EQ(list.AddPSTFile(RUNTIME_CLASS(CZIBVOKFile)), nullptr);
  EXPECT_EQ(list.GetSubBlockCountDirect(), 2);

  EXPECT_EQ(list.FindPSTFile(CString(u"Archive 2024")), made);
  EXPECT_EQ(list.FindPSTFile(CString(u"ARCHIVE 2024")), made);
  EXPECT_EQ(list.FindPSTFile(CString(u"Archive 2023")), nullptr);
  CVOKInfoBlock* other = list.CreateSubBlock(RUNTIME_CLASS(CZIBVOKFile), 1, CString(u"Plain"), -1);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(list.FindPSTFile(CString(u"Plain")), nullptr);
}

TEST_F(MapiNotificationTest, GlobalOptionsHaveTheirDefaultsAndLiveInTheSettingsFolder) {
  CZIBVOKMapiOptionsGlobal options;
  const struct {
    const char16_t* name;
    BOOL value;
  } items[] = {{u"KeepPaperclipIcon", FALSE}, {u"MessageTextAtTop", FALSE}, {u"MessageTextAddCompanyName", TRUE}};
  for (const auto& item : items) {
    mBOOL value;
    ASSERT_TRUE(options.ReadNamedValue(CString(item.name), &value));
    EXPECT_EQ(value.GetValue(), item.value);
  }
  CVOKString folder;
  EXPECT_FALSE(options.GetConfigFolderPath(folder));
  m_app.SetFolderPath(u"FolderPathSettings", u"C:\\Settings");
  ASSERT_TRUE(options.GetConfigFolderPath(folder));
  EXPECT_EQ(std::u16string(folder.GetString()), u"C:\\Settings\\");
}

}  // namespace
