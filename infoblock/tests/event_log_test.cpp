// Event-log items written by blocks and actions, and how processes show them
// in their window, keep them in their event-log file, write them to its log
// file and hand them on.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/containers/array_object_values.h"
#include "core/containers/object_values.h"
#include "core/seams.h"
#include "testsupport/fake_application.h"
#include "infoblock/rules/action.h"
#include "infoblock/rules/action_process.h"
#include "infoblock/classes.h"
#include "infoblock/file_services.h"
#include "infoblock/block/infoblock.h"
#include "platform/ui/listbox.h"
#include "platform/win32/clock.h"

namespace {

constexpr DWORD kDisplayNameTemplate = 15000497;

// Stand-ins for the file layer's event-log file and its report file.
class CTestReportFile : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CTestReportFile)

 public:
  CTestReportFile() : CVOKInfoBlock(13000252) { AddDataItem(&m_fullPath, u"FullPath", CVOKInfoBlock::kItemSaved); }
  CVOKString m_fullPath;
};
IMPLEMENT_DYNCREATE(CTestReportFile, CVOKInfoBlock)

class CTestEventLogFile : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CTestEventLogFile)

 public:
  CTestEventLogFile() : CVOKInfoBlock(13000234) {
    AddSubBlock(&m_report, 1);
    AddDataItem(&m_events, u"Events", CVOKInfoBlock::kItemSaved);
    AddDataItem(&m_keep, u"EventLogItemsKeepInternal", CVOKInfoBlock::kItemNotSaved);
  }
  CTestReportFile m_report;
  CVOKEventLogItems m_events;
  mBOOL m_keep{TRUE};
};
IMPLEMENT_DYNCREATE(CTestEventLogFile, CVOKInfoBlock)

class CTestFileSystem : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CTestFileSystem)

 public:
  CTestFileSystem() : CVOKInfoBlock(0) {}
};
IMPLEMENT_DYNCREATE(CTestFileSystem, CVOKInfoBlock)

// What the fake file layer was asked to write.
struct Written {
  std::u16string path;
  std::u16string text;
  BOOL append;
};
std::vector<Written> g_written;
bool g_failWrites = false;

BOOL FakeWriteText(CVOKInfoBlock* fileSystem, const CString& path, const CVOKString& text, BOOL append) {
  if (g_failWrites) return fileSystem->ErrorFailCode(5, 1);
  g_written.push_back({path.GetString(), text.GetCString().GetString(), append});
  return TRUE;
}

// The root of a test tree: keeps what reaches it.
class CLogRoot : public CVOKInfoBlock {
 public:
  CLogRoot() : CVOKInfoBlock(13000001) { AddDataItem(&m_name, u"Name", CVOKInfoBlock::kItemNotSaved); }
  // Items written by LogEventText live only for the call: what the tests
  // look at later is copied here.
  BOOL WriteEventLog(CVOKEventLogItem* item) override {
    received.push_back(item);
    texts.push_back(item->m_text.GetCString().GetString());
    types.push_back(item->m_type.GetValue());
    extras.push_back(item->m_extraData.GetCString().GetString());
    timed.push_back(item->m_time.IsValid());
    return TRUE;
  }
  std::vector<const void*> received;  // compared, never followed
  std::vector<std::u16string> texts;
  std::vector<DWORD> types;
  std::vector<std::u16string> extras;
  std::vector<BOOL> timed;
  CVOKString m_name{u"root block"};
};

std::u16string ListLine(HWND list, WPARAM index) {
  const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, index, 0);
  if (length == LB_ERR) return u"<none>";
  std::u16string text(static_cast<std::size_t>(length) + 1, u'\0');
  SendMessageW(list, LB_GETTEXT, index, reinterpret_cast<LPARAM>(text.data()));
  text.pop_back();
  return text;
}

LRESULT PlainWindowProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

class EventLogTest : public ::testing::Test {
 protected:
  EventLogTest() {
    InitInfoBlockLibrary();
    FileServices().fileSystemClass = RUNTIME_CLASS(CTestFileSystem);
    FileServices().fileWriteText = FakeWriteText;
    FileServices().eventLogFileClass = RUNTIME_CLASS(CTestEventLogFile);
    FileServices().eventLogReportFileClass = RUNTIME_CLASS(CTestReportFile);
    g_written.clear();
    g_failWrites = false;
    m_app.SetText(kDisplayNameTemplate, u"<%Text%>");
    m_app.SetText(15000100, u"Started <%Name%>");
    m_app.SetResolver([](const CString& path, const CVOKObject* context, CVOKString& out) -> BOOL {
      if (const auto* item = DYNAMIC_DOWNCAST(CVOKEventLogItem, const_cast<CVOKObject*>(context))) {
        const CVOKObject* value = item->GetValue(path);
        return value != nullptr && value->GetDisplayText(out);
      }
      const auto* block = DYNAMIC_DOWNCAST(CVOKInfoBlock, const_cast<CVOKObject*>(context));
      const CVOKObject* value = block != nullptr ? block->GetDataItem(path) : nullptr;
      return value != nullptr && value->GetDisplayText(out);
    });
  }

  // A process under the root, with its own "Name".
  CVOKProcess* AddProcess(CVOKInfoBlock* parent, const char16_t* name) {
    auto* process = static_cast<CVOKProcess*>(parent->CreateSubBlock(RUNTIME_CLASS(CVOKProcess), 0, CString(), -1));
    process->SetOrAddDataItem(NewName(name), u"Name", CVOKInfoBlock::kItemNotSaved);
    return process;
  }

  // A "Name" value that lives as long as the test (data items do not own
  // their values).
  CVOKString* NewName(const char16_t* name) {
    m_names.push_back(std::make_unique<CVOKString>(name));
    return m_names.back().get();
  }

  static void SetLogPath(CVOKProcess* process, const char16_t* path) {
    auto* log = static_cast<CTestEventLogFile*>(process->GetEventLogFile(TRUE));
    ASSERT_NE(log, nullptr);
    log->m_report.m_fullPath = CString(path);
  }

  platform::ScopedVirtualClock m_clock;
  CFakeApplication m_app;
  CVOKScopedApplication m_installed{&m_app};
  const CVOKScopedSeam<VOKFileServices> m_files{FileServices()};
  std::vector<std::unique_ptr<CVOKString>> m_names;
  CLogRoot m_root;
};

TEST_F(EventLogTest, ActionMessagesAreExpandedAgainstTheObjectAndReachTheRoot) {
  auto* action = static_cast<CVOKAction*>(m_root.CreateSubBlock(RUNTIME_CLASS(CVOKAction), 0, CString(), -1));
  action->SetOrAddDataItem(NewName(u"the action"), u"Name", CVOKInfoBlock::kItemNotSaved);

  // A message ID: the resource text, expanded against the action itself.
  EXPECT_TRUE(action->WriteLogMessage(15000100, nullptr));
  // The action object is the default object.
  action->SetActionObject(&m_root);
  EXPECT_TRUE(action->WriteLogMessage(15000100, nullptr));
  // A text with fields, against a given object.
  CLogRoot other;
  other.m_name = CString(u"other block");
  EXPECT_TRUE(action->WriteLogResourceText(CVOKString(u"About <%Name%>"), &other));
  ASSERT_EQ(m_root.texts.size(), 3u);
  EXPECT_EQ(m_root.texts[0], u"Started the action");
  EXPECT_EQ(m_root.texts[1], u"Started root block");
  EXPECT_EQ(m_root.texts[2], u"About other block");
  EXPECT_EQ(m_root.types, (std::vector<DWORD>{0, 0, 0}));
  EXPECT_EQ(m_root.extras, (std::vector<std::u16string>{u"", u"", u""}));

  // A log type, an extra value and the time of writing.
  const mDWORD extra(42);
  EXPECT_TRUE(action->WriteLogText(CVOKString(u"typed"), 3, nullptr, &extra));
  EXPECT_EQ(m_root.types.back(), 3u);
  EXPECT_EQ(m_root.extras.back(), u"42");
  EXPECT_TRUE(m_root.timed.back());
}

TEST_F(EventLogTest, TextKindsEmptyTextsAndFailedExpansions) {
  auto* action = static_cast<CVOKAction*>(m_root.CreateSubBlock(RUNTIME_CLASS(CVOKAction), 0, CString(), -1));
  action->SetOrAddDataItem(NewName(u"the action"), u"Name", CVOKInfoBlock::kItemNotSaved);
  // A kind without a text writes nothing and succeeds (kind 15 has the
  // default working text; kind 4 has no default).
  EXPECT_TRUE(action->WriteLogTextOfKind(4, 2, nullptr));
  EXPECT_TRUE(m_root.received.empty());
  action->SetTextResourceID(15, 15000100);
  EXPECT_TRUE(action->WriteLogTextOfKind(15, 2, nullptr));
  ASSERT_EQ(m_root.received.size(), 1u);
  EXPECT_EQ(m_root.texts[0], u"Started the action");
  EXPECT_EQ(m_root.types[0], 2u);

  // An empty text fails; so does a text the resources cannot expand.
  EXPECT_FALSE(action->WriteLogText(CVOKString(), 0, nullptr));
  EXPECT_TRUE(action->IsLastError(16000115, 0));
  m_app.SetFailExpansion(TRUE);
  EXPECT_FALSE(action->WriteLogMessage(15000100, nullptr));
  EXPECT_EQ(m_root.received.size(), 1u);
}

TEST_F(EventLogTest, AProcessWithoutWindowOrLogFilePassesItemsOnUnchanged) {
  CVOKProcess* process = AddProcess(&m_root, u"plain");
  CVOKEventLogItem item;
  item.m_text = CString(u"as it is");
  EXPECT_TRUE(process->WriteEventLog(&item));
  ASSERT_EQ(m_root.received.size(), 1u);
  EXPECT_EQ(m_root.received[0], static_cast<const void*>(&item));
  EXPECT_EQ(process->GetEventLogFile(FALSE), nullptr);  // none was made
  EXPECT_TRUE(g_written.empty());
  // A root process answers TRUE.
  CVOKProcess alone;
  EXPECT_TRUE(alone.WriteEventLog(&item));
  EXPECT_TRUE(alone.WriteEventLog(nullptr));
}

TEST_F(EventLogTest, AProcessWindowShowsLinesWithoutMarkersAndKeepsCopies) {
  CVOKProcess* process = AddProcess(&m_root, u"shown");
  HWND window = platform::CreateHeadlessWindow(PlainWindowProc);
  HWND list = platform::CreateListBox(window, CVOKProcess::kLogListControlID);
  process->SetWindow(window);

  EXPECT_TRUE(process->WriteLogResourceText(CVOKString(u"Moved $$12$$ items of <%Name%>"), nullptr));
  EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 1);
  EXPECT_EQ(ListLine(list, 0), u"Moved 12 items of shown");

  // The event-log file was made and keeps a copy, which is what goes on.
  auto* log = static_cast<CTestEventLogFile*>(process->GetEventLogFile(FALSE));
  ASSERT_NE(log, nullptr);
  ASSERT_EQ(log->m_events.GetCount(), 1);
  ASSERT_EQ(m_root.received.size(), 1u);
  EXPECT_EQ(m_root.received[0], static_cast<const void*>(log->m_events.GetElementValue(0)));
  EXPECT_EQ(m_root.texts[0], u"Moved $$12$$ items of shown");  // the item keeps its markers
  EXPECT_TRUE(g_written.empty());                              // no log file path

  // Without keeping copies the item itself goes on.
  log->m_keep.SetValue(FALSE);
  EXPECT_TRUE(process->WriteLogResourceText(CVOKString(u"second"), nullptr));
  EXPECT_EQ(log->m_events.GetCount(), 1);
  EXPECT_EQ(ListLine(list, 1), u"second");

  // An item whose display text is empty is neither shown nor handed on.
  m_app.SetText(kDisplayNameTemplate, u"");
  EXPECT_TRUE(process->WriteLogResourceText(CVOKString(u"third"), nullptr));
  EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(m_root.received.size(), 2u);

  // A null item fails once the process has somewhere to write.
  EXPECT_FALSE(process->WriteEventLog(nullptr));
  EXPECT_TRUE(process->IsLastError(16000115, 0));
  DestroyWindow(window);
}

TEST_F(EventLogTest, AWindowWithoutTheLogListStillPassesItemsOn) {
  CVOKProcess* process = AddProcess(&m_root, u"no list");
  HWND window = platform::CreateHeadlessWindow(PlainWindowProc);
  // A control with the ID that is no list box is left alone.
  platform::CreateHeadlessChildWindow(window, CVOKProcess::kLogListControlID, PlainWindowProc, u"Button");
  process->SetWindow(window);
  EXPECT_TRUE(process->WriteLogResourceText(CVOKString(u"line"), nullptr));
  EXPECT_EQ(m_root.received.size(), 1u);
  DestroyWindow(window);
}

TEST_F(EventLogTest, NestedProcessesWriteTheirOwnLogFileThenTheOuterOne) {
  CVOKProcess* outer = AddProcess(&m_root, u"outer");
  CVOKProcess* inner = AddProcess(outer, u"inner");
  SetLogPath(outer, u"C:\\logs\\outer.log");
  SetLogPath(inner, u"C:\\logs\\inner.log");

  EXPECT_TRUE(inner->WriteLogResourceText(CVOKString(u"Step $$1$$ of <%Name%>"), nullptr));
  ASSERT_EQ(g_written.size(), 2u);
  EXPECT_EQ(g_written[0].path, u"C:\\logs\\inner.log");
  EXPECT_EQ(g_written[1].path, u"C:\\logs\\outer.log");
  for (const Written& written : g_written) {
    EXPECT_EQ(written.text, u"Step 1 of inner");
    EXPECT_TRUE(written.append);
  }
  // Each file keeps its own copy; the root gets the outer file's copy.
  auto* innerLog = static_cast<CTestEventLogFile*>(inner->GetEventLogFile(FALSE));
  auto* outerLog = static_cast<CTestEventLogFile*>(outer->GetEventLogFile(FALSE));
  EXPECT_EQ(innerLog->m_events.GetCount(), 1);
  EXPECT_EQ(outerLog->m_events.GetCount(), 1);
  ASSERT_EQ(m_root.received.size(), 1u);
  EXPECT_EQ(m_root.received[0], static_cast<const void*>(outerLog->m_events.GetElementValue(0)));
}

TEST_F(EventLogTest, AFailedLogFileWriteFailsWithTheFileSystemErrors) {
  CVOKProcess* process = AddProcess(&m_root, u"failing");
  SetLogPath(process, u"C:\\logs\\run.log");
  g_failWrites = true;
  EXPECT_FALSE(process->WriteLogResourceText(CVOKString(u"lost?"), nullptr));
  EXPECT_TRUE(process->IsLastError(5, 1));
  EXPECT_TRUE(m_root.received.empty());

  // Without a file layer there is nothing to write with.
  g_failWrites = false;
  FileServices().fileWriteText = nullptr;
  EXPECT_FALSE(process->WriteLogResourceText(CVOKString(u"again"), nullptr));
  EXPECT_TRUE(process->IsLastError(16000115, 0));
}

TEST_F(EventLogTest, WithoutTheEventLogFileClassAWindowedProcessFails) {
  FileServices().eventLogFileClass = nullptr;
  CVOKProcess* process = AddProcess(&m_root, u"unregistered");
  HWND window = platform::CreateHeadlessWindow(PlainWindowProc);
  process->SetWindow(window);
  EXPECT_FALSE(process->WriteLogResourceText(CVOKString(u"line"), nullptr));
  EXPECT_TRUE(process->IsLastError(16000115, 0));
  DestroyWindow(window);
}

}  // namespace
