// The status file's text and a service's file names in the run folder: what is
// written reads back, the state named beside its number, damaged texts refused,
// names staying inside the run folder, and only whole messages of their kind
// read.
#include <gtest/gtest.h>

#include <string>

#include "platform/scm/scm_internal.h"
#include "platform/scm/winsvc.h"

namespace {

// Round trip: a filled record goes through ServiceStatusText and ParseServiceStatusText into a
// second, default-built record, so a value that reads back right must have travelled in the text.
TEST(ServiceStatusTextTest, ReadsBackWhatItWrites) {
  platform::ServiceStatusRecord record;
  // The fields run in SERVICE_STATUS order: type, state, accepted controls, Win32 exit code,
  // service exit code, checkpoint, wait hint. The values all differ, so two fields swapped in
  // writing or reading would show up below.
  record.status = SERVICE_STATUS{SERVICE_WIN32_OWN_PROCESS, SERVICE_STOP_PENDING, 3, 1066, 16000115, 7, 30000};
  record.processId = 4242;
  // Larger than 32 bits can hold (4294967295), so a start value cut to a DWORD on the way would
  // fail the last check.
  record.processStart = 123456789012ull;
  platform::ServiceStatusRecord read;
  ASSERT_TRUE(platform::ParseServiceStatusText(platform::ServiceStatusText(record), read));
  EXPECT_EQ(read.status.dwCurrentState, SERVICE_STOP_PENDING);
  EXPECT_EQ(read.status.dwControlsAccepted, 3u);
  EXPECT_EQ(read.status.dwWin32ExitCode, 1066u);
  EXPECT_EQ(read.status.dwServiceSpecificExitCode, 16000115u);
  EXPECT_EQ(read.status.dwCheckPoint, 7u);
  EXPECT_EQ(read.status.dwWaitHint, 30000u);
  EXPECT_EQ(read.processId, 4242u);
  EXPECT_EQ(read.processStart, 123456789012ull);
}

// Beside the state's number, which readers parse, the text names the state
// for a person; a reader passes the name over.
TEST(ServiceStatusTextTest, NamesTheStateBesideItsNumber) {
  const std::pair<DWORD, const char*> states[] = {
      {SERVICE_STOPPED, "stopped"},
      {SERVICE_START_PENDING, "start_pending"},
      {SERVICE_STOP_PENDING, "stop_pending"},
      {SERVICE_RUNNING, "running"},
      {SERVICE_CONTINUE_PENDING, "continue_pending"},
      {SERVICE_PAUSE_PENDING, "pause_pending"},
      {SERVICE_PAUSED, "paused"},
  };
  for (const auto& [state, name] : states) {
    platform::ServiceStatusRecord record;
    record.status = SERVICE_STATUS{SERVICE_WIN32_OWN_PROCESS, state, 3, 0, 0, 0, 0};
    const std::string text = platform::ServiceStatusText(record);
    // The newline after the number and after the name pins both as whole values on adjacent lines:
    // for SERVICE_STOPPED the text must hold "state=1", then "state_name=stopped".
    EXPECT_NE(text.find("state=" + std::to_string(state) + "\nstate_name=" + name + "\n"), std::string::npos) << text;
    platform::ServiceStatusRecord read;
    ASSERT_TRUE(platform::ParseServiceStatusText(text, read)) << text;
    EXPECT_EQ(read.status.dwCurrentState, state);
  }
  // The valid states run from 1 to 7, so 0 takes the fallback name instead of a null pointer.
  EXPECT_STREQ(platform::ServiceStateName(0), "unknown");
}

TEST(ServiceStatusTextTest, RefusesDamagedTexts) {
  platform::ServiceStatusRecord record;
  record.status = SERVICE_STATUS{SERVICE_WIN32_OWN_PROCESS, SERVICE_RUNNING, 3, 0, 0, 0, 0};
  record.processId = 10;
  const std::string good = platform::ServiceStatusText(record);
  // Damages one spot in a copy of the good text. The pattern must occur in it: otherwise find
  // returns npos and replace throws std::out_of_range, so a change to the text's format needs
  // these patterns changed too.
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  const std::string cases[] = {
      "",
      good.substr(0, good.find("pid=")),       // a field missing
      replaced("state=4", "state=0"),          // no such state
      replaced("state=4", "state=8"),          // no such state
      replaced("state=4", "state=-4"),         // not a number
      replaced("accepted=3", "accepted=3x"),   // trailing bytes
      replaced("accepted=3", "accepted="),     // empty
      replaced("pid=10", "pid=4294967296"),    // out of range
      replaced("wait_hint=0", "wait_hint 0"),  // no "="
      good + "state=4\n",                      // a field twice
  };
  for (const std::string& text : cases) {
    platform::ServiceStatusRecord read;
    // A marker that is neither the good text's pid of 10 nor a likely default, so any write to the
    // record shows. In the last case the damage follows a complete set of good fields, so the
    // parser may hand over values only once the whole text has passed.
    read.processId = 77;
    EXPECT_FALSE(platform::ParseServiceStatusText(text, read)) << text;
    EXPECT_EQ(read.processId, 77u) << "a refused text leaves the record as it was";
  }
  platform::ServiceStatusRecord read;
  EXPECT_TRUE(platform::ParseServiceStatusText(good + "later_field=1\n\n", read)) << "unknown fields are skipped";
}

TEST(ServiceRunFilesTest, NamesStayInsideTheRunFolderAndFoldCase) {
  const std::string root = "/srv/machine";
  EXPECT_EQ(platform::ServiceStatusFilePath(root, u"QKAdminMaster"), "/srv/machine/run/qkadminmaster.status");
  EXPECT_EQ(platform::ServiceControlSocketPath(root, u"qkADMINmaster"), "/srv/machine/run/qkadminmaster.sock");
  for (const char16_t* name : {u"..", u".", u"a/../../b", u"x\\y", u"Mail Steward \u00e9"}) {
    const std::string path = platform::ServiceStatusFilePath(root, name);
    const std::string file = path.substr(std::string("/srv/machine/run/").size());
    // With position 0, rfind tests only the start of the path, so this is a prefix check.
    EXPECT_EQ(path.rfind("/srv/machine/run/", 0), 0u) << path;
    EXPECT_EQ(file.find('/'), std::string::npos) << path;
    // What the name "." would give if it were joined to ".status" unchanged.
    EXPECT_NE(file, "..status");
    // The 7 is the length of ".status". The part before it needs at least one character other than
    // a dot, which rules out an empty stem as well as "." and "..".
    EXPECT_NE(file.substr(0, file.size() - 7).find_first_not_of('.'), std::string::npos) << path;
  }
  // A long name is shortened, and two long names that differ only at the end
  // keep apart.
  const std::u16string longA(300, u'a');
  std::u16string longB = longA;
  longB.back() = u'b';
  const std::string a = platform::ServiceStatusFilePath(root, longA);
  const std::string b = platform::ServiceStatusFilePath(root, longB);
  // The root has 12 characters, so the path must stay under 152. Less "/run/" and ".status", that
  // leaves at most 127 for the shortened name.
  EXPECT_LT(a.size(), root.size() + 140);
  EXPECT_NE(a, b);
}

TEST(ControlMessageTest, OnlyWholeMessagesOfTheirKindAreRead) {
  platform::scm::ControlRequest request{platform::scm::kRequestMagic, SERVICE_CONTROL_PAUSE};
  platform::scm::ControlRequest read{};
  EXPECT_TRUE(platform::scm::ParseControlRequest(&request, sizeof request, read));
  EXPECT_EQ(read.control, SERVICE_CONTROL_PAUSE);
  EXPECT_FALSE(platform::scm::ParseControlRequest(&request, sizeof request - 1, read));
  // The size is right again, so only the magic can cause the refusal: a reply's marker must not
  // pass as a request.
  request.magic = platform::scm::kReplyMagic;
  EXPECT_FALSE(platform::scm::ParseControlRequest(&request, sizeof request, read));

  platform::scm::ControlReply reply{platform::scm::kReplyMagic, NO_ERROR, {0x10, SERVICE_PAUSED, 3, 0, 0, 0, 0}};
  platform::scm::ControlReply readReply{};
  EXPECT_TRUE(platform::scm::ParseControlReply(&reply, sizeof reply, readReply));
  // Size and magic stay valid, so the refusal must come from the state, which lies above
  // SERVICE_PAUSED (7), the highest one.
  reply.status.dwCurrentState = 9;
  EXPECT_FALSE(platform::scm::ParseControlReply(&reply, sizeof reply, readReply));
}

}  // namespace
