// Processes that write their event-log items to the log files of their
// event-log files, on disk, through the file layer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/seams.h"
#include "testsupport/fake_application.h"
#include "infoblock/rules/action_process.h"
#include "infoblock/classes.h"
#include "platform/win32/clock.h"
#include "platform/win32/paths.h"
#include "registry/binding.h"
#include "system/classes.h"
#include "system/files/event_log_files.h"
#include "config/files/file_blocks.h"

namespace {

// The UTF-16 text of a log file after its FF FE mark; "<no mark>" when the
// file does not start with it.
std::u16string ReadLog(const char16_t* path) {
  std::string linux;
  EXPECT_TRUE(platform::MapPath(path, linux));
  // Binary mode keeps the bytes as they are on disk, so the mark and the line ends can be checked
  // exactly.
  std::ifstream in(linux, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The size is tested first, so a missing or empty file gives "<no mark>" and no read past the
  // end.
  if (bytes.size() < 2 || static_cast<unsigned char>(bytes[0]) != 0xFF ||
      static_cast<unsigned char>(bytes[1]) != 0xFE) {
    return u"<no mark>";
  }
  std::u16string text;
  // Starts behind the mark and takes two bytes at a time, low byte first: 4D 00 becomes U+004D,
  // "M". An odd last byte is dropped. The casts to unsigned char keep bytes above 7F from turning
  // negative and spoiling the upper half.
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
    text +=
        static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
  }
  return text;
}

class ProcessEventLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitInfoBlockLibrary();
    InitSystemLibrary();
    const VOKClassRecordList libraries[] = {&InfoBlockClassRecords, &SystemClassRecords};
    RegisterAllClasses(libraries);
    // This is the folder behind drive C:. The log folders below it are not made here, so the write
    // itself has to create them.
    std::filesystem::create_directories(m_root.Path() + "/drive_c");
    // The text resource is the pattern of a log line. With the item's text alone in it, the
    // expected files hold no time or other changing part.
    m_app.SetText(15000497, u"<%Text%>");
    // Fills the <%...%> parts of the pattern: for an event-log item the name is looked up among
    // the item's values, and for any other context it stays unresolved.
    m_app.SetResolver([](const CString& path, const CVOKObject* context, CVOKString& out) -> BOOL {
      if (const auto* item = DYNAMIC_DOWNCAST(CVOKEventLogItem, const_cast<CVOKObject*>(context))) {
        const CVOKObject* value = item->GetValue(path);
        return value != nullptr && value->GetDisplayText(out);
      }
      return FALSE;
    });
  }
  // The registration is made by a free function, so no member's destructor undoes it; it is made
  // again here without the list given in SetUp.
  void TearDown() override { RegisterAllClasses(); }

  // Gives the process's log file its path, so it has to run before the first write. It answers
  // null when the log is of another class, which is why the tests assert on it.
  static CZIBVOKEventLogFile* LogOf(CVOKProcess* process, const char16_t* path) {
    auto* log = DYNAMIC_DOWNCAST(CZIBVOKEventLogFile, process->GetEventLogFile(TRUE));
    if (log != nullptr) log->GetReportFile().SetFullPath(path);
    return log;
  }

  platform::ScopedMachineRoot m_root;
  platform::ScopedVirtualClock m_clock;
  CFakeApplication m_app;
  // Declared after m_app because it holds its address: members end in reverse order, so the
  // application is uninstalled before it is destroyed.
  CVOKScopedApplication m_installed{&m_app};
};

TEST_F(ProcessEventLogTest, EachProcessAppendsToItsOwnLogThenTheOuterOne) {
  CVOKProcess outer;
  // Being a sub-block of the outer process is what makes the inner one's items reach the outer log
  // as well.
  auto* inner = static_cast<CVOKProcess*>(outer.CreateSubBlock(RUNTIME_CLASS(CVOKProcess), 0, CString(), -1));
  ASSERT_NE(LogOf(&outer, u"C:\\logs\\outer.log"), nullptr);
  CZIBVOKEventLogFile* innerLog = LogOf(inner, u"C:\\logs\\inner\\run.log");
  ASSERT_NE(innerLog, nullptr);

  ASSERT_TRUE(inner->WriteLogResourceText(CVOKString(u"Moved $$3$$ messages"), nullptr));
  ASSERT_TRUE(inner->WriteLogResourceText(CVOKString(u"Done"), nullptr));
  ASSERT_TRUE(outer.WriteLogResourceText(CVOKString(u"Outer only"), nullptr));

  // The line break stands between items and not after the last one, and the $$ markers are removed
  // in the file only.
  EXPECT_EQ(ReadLog(u"C:\\logs\\inner\\run.log"), u"Moved 3 messages\r\nDone");
  EXPECT_EQ(ReadLog(u"C:\\logs\\outer.log"), u"Moved 3 messages\r\nDone\r\nOuter only");
  // The items are kept with their markers.
  ASSERT_EQ(innerLog->GetEvents().GetCount(), 2);
  const auto* first = static_cast<const CVOKEventLogItem*>(innerLog->GetEvents().GetElementValue(0));
  EXPECT_EQ(first->m_text.GetCString(), CString(u"Moved $$3$$ messages"));
}

TEST_F(ProcessEventLogTest, ALogFileThatCannotBeWrittenFailsTheWrite) {
  CVOKProcess process;
  // A drive with no folder behind it cannot take the log.
  ASSERT_NE(LogOf(&process, u"Q:\\logs\\run.log"), nullptr);
  // Setting the path on Q: succeeded above; the failure comes with the write and is recorded in
  // the process.
  EXPECT_FALSE(process.WriteLogResourceText(CVOKString(u"lost"), nullptr));
  EXPECT_GT(process.GetErrorCount(), 0);
}

}  // namespace
