// Reading text in every encoding, reads that wait for a held file, opening
// file blocks, temporary files, starting programs for files with odd paths,
// and the transfer and folder actions.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "core/containers/object_values.h"
#include "infoblock/classes.h"
#include "infoblock/block/block_display.h"
#include "infoblock/errors/error_record.h"
#include "infoblock/rules/input.h"
#include "platform/afx/file.h"
#include "platform/ui/shell_open.h"
#include "platform/win32/clock.h"
#include "platform/win32/errors.h"
#include "platform/win32/paths.h"
#include "platform/win32/process.h"
#include "testsupport/argv_record.h"
#include "registry/binding.h"
#include "system/classes.h"
#include "system/files/event_log_files.h"
#include "config/files/file_blocks.h"
#include "config/filesystem/file_system.h"
#include "system/tests/file_test_support.h"
#include "config/files/file_tree_actions.h"
#include "config/access/registry_access.h"
#include "platform/winreg/winreg.h"
#include "infoblock/block/block_values.h"
#include "testsupport/build_paths.h"

namespace {

namespace fs = std::filesystem;

class FileRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitInfoBlockLibrary();
    InitSystemLibrary();
    fs::create_directories(m_root.Path() + "/drive_c");
    m_record = m_root.Path() + "/record";
    setenv("ARGV_RECORD", m_record.c_str(), 1);
  }
  void TearDown() override { unsetenv("ARGV_RECORD"); }

  std::string Linux(const std::string& rest) const { return DriveCPath(m_root.Path(), rest); }
  void Put(const std::string& rest, const std::string& bytes) const { PutFile(Linux(rest), bytes); }
  std::string Get(const std::string& rest) const { return GetFile(Linux(rest)); }
  // The recorder copied to C:\<folder>\<name>; its Windows path.
  std::u16string InstallRecorder(const std::string& folder, const std::string& name) {
    fs::create_directories(Linux(folder));
    fs::copy_file(build_paths::Path("argv_recorder"), Linux(folder + "/" + name));
    return platform::WindowsPathFromLinux(Linux(folder + "/" + name));
  }
  // The arguments the recorder wrote, then its working folder.
  std::vector<std::string> Record() { return TakeArgvRecord(m_record); }

  platform::ScopedMachineRoot m_root;
  platform::ScopedVirtualClock m_clock;
  CVOKFileSystem m_files;
  std::string m_record;
};

TEST_F(FileRunTest, TextIsReadInEveryEncoding) {
  struct Case {
    const char* name;
    std::string bytes;
    std::u16string text;
  } cases[] = {
      {"empty", "", u""},
      {"two bytes", "ab", u""},
      {"UTF-16 with mark",
       std::string("\xFF\xFE"
                   "A\0B\0",
                   6),
       u"AB"},
      {"UTF-8 with mark",
       "\xEF\xBB\xBF"
       "AB\xC3\xA9",
       u"AB\u00E9"},
      {"ISO 8859-1", "caf\xE9", u"caf\u00E9"},
      {"unmarked UTF-16", std::string("x\0y\0z\0", 6), u"xyz"},
      // An odd last byte is the low byte of a last character.
      {"unmarked UTF-16, odd length", std::string("A\0B", 3), u"AB"},
      {"UTF-16 with mark, odd length",
       std::string("\xFF\xFE"
                   "A\0B",
                   5),
       u"AB"},
  };
  CZIBVOKFile file;
  file.SetFullPath(u"C:\\t.txt");
  for (const Case& c : cases) {
    Put("t.txt", c.bytes);
    CVOKString text;
    ASSERT_TRUE(m_files.FileReadText(&file, text)) << c.name;
    EXPECT_EQ(text.GetCString().str(), c.text) << c.name;
  }
  // Written text reads back, lines split at either line end.
  ASSERT_TRUE(m_files.FileWriteText(&file, CVOKString(u"one\r\ntwo"), FALSE));
  ASSERT_TRUE(m_files.FileWriteText(&file, CVOKString(u"three"), TRUE));
  CVOKArrayString lines;
  ASSERT_TRUE(m_files.FileReadLines(&file, lines));
  ASSERT_EQ(lines.GetCount(), 3);
  EXPECT_EQ(lines.GetAt(2).GetCString(), CString(u"three"));

  Put("t.txt", std::string("\0\0\xEE\xBB\xEEzz", 7));
  CVOKString text;
  EXPECT_FALSE(m_files.FileReadText(&file, text));
  EXPECT_TRUE(m_files.IsLastError(VOK_ERROR_NULL_OBJECT, VOK_CODETYPE_FRAMEWORK));
}

TEST_F(FileRunTest, BytesAreReadWholeWhateverTheirSize) {
  for (const size_t size : {size_t{0}, size_t{1}, size_t{64000}, size_t{200001}}) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 % 251);
    Put("b.bin", bytes);
    CVOKBinary read;
    read.AddByte(9);  // replaced, not appended to
    ASSERT_TRUE(m_files.FileReadBytesPath(u"C:\\b.bin", read)) << size;
    ASSERT_EQ(read.GetSize(), static_cast<INT_PTR>(size));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(read.GetData()), size), bytes) << size;
  }
}

TEST_F(FileRunTest, LogsAreTrimmedToWholeLinesBehindANewMark) {
  CZIBVOKFile log;
  log.SetFullPath(u"C:\\service.log");
  std::u16string text;
  for (int i = 0; i < 2000; ++i) text += u"line " + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)) + u"\r\n";
  ASSERT_TRUE(m_files.FileWriteText(&log, CVOKString(CString(text)), FALSE));
  const DWORD64 keep = 1000;
  ASSERT_TRUE(m_files.TrimUnicodeFile(&log, keep));
  const std::string kept = Get("service.log");
  ASSERT_GE(kept.size(), 4u);
  EXPECT_LE(kept.size(), keep);
  EXPECT_EQ(kept.substr(0, 2), "\xFF\xFE");
  CVOKString read;
  ASSERT_TRUE(m_files.FileReadText(&log, read));
  EXPECT_EQ(read.GetCString().Left(5), CString(u"line "));  // a whole line first
  EXPECT_TRUE(m_files.TrimUnicodeFile(&log, 1u << 20));     // small enough: unchanged
  EXPECT_EQ(Get("service.log"), kept);

  // No line feed after the cut: deleted. No mark: refused and kept.
  Put("one.log", std::string("\xFF\xFE"
                             "a\0b\0c\0d\0e\0",
                             12));
  CZIBVOKFile one;
  one.SetFullPath(u"C:\\one.log");
  ASSERT_TRUE(m_files.TrimUnicodeFile(&one, 4));
  EXPECT_EQ(Get("one.log"), "<missing>");
  Put("plain.log", "plain text here");
  CZIBVOKFile plain;
  plain.SetFullPath(u"C:\\plain.log");
  EXPECT_FALSE(m_files.TrimUnicodeFile(&plain, 4));
  EXPECT_TRUE(m_files.IsLastError(VOK_ERROR_NULL_OBJECT, VOK_CODETYPE_FRAMEWORK));
  EXPECT_EQ(Get("plain.log"), "plain text here");
}

TEST_F(FileRunTest, ACutReadsOnlyTheMarkAndThePartItKeeps) {
  // A sparse log of 6 GB: reading it whole would take the memory of the
  // machine; the cut reads the mark and the last lines only.
  const std::string path = Linux("huge.log");
  {
    std::ofstream out(path, std::ios::binary);
    out.write("\xFF\xFE", 2);
  }
  const std::uintmax_t hole = 6ull * 1024 * 1024 * 1024;
  fs::resize_file(path, hole);
  std::u16string lines;
  for (int i = 0; i < 20; ++i) lines += u"\r\nline " + std::u16string(1, static_cast<char16_t>(u'a' + i));
  {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out.write(reinterpret_cast<const char*>(lines.data()), static_cast<std::streamsize>(lines.size() * 2));
  }
  CZIBVOKFile log;
  log.SetFullPath(u"C:\\huge.log");
  ASSERT_TRUE(m_files.TrimUnicodeFile(&log, 100));
  EXPECT_LE(fs::file_size(path), 100u);
  CVOKString read;
  ASSERT_TRUE(m_files.FileReadText(&log, read));
  EXPECT_EQ(read.GetCString().Right(6), CString(u"line t"));
  EXPECT_EQ(read.GetCString().Left(5), CString(u"line "));
}

TEST_F(FileRunTest, AReadWaitsForAHeldFileUpToFiveSeconds) {
  Put("held.txt", "\xEF\xBB\xBFheld");
  for (const ULONGLONG heldMs : {2000ull, 6000ull}) {
    CFile holder;
    ASSERT_TRUE(holder.Open(CString(u"C:\\held.txt"), CFile::modeReadWrite | CFile::shareExclusive));
    ReleasingClock clock(holder, heldMs / CZIBVOKFile::kRetryStepMs);
    platform::Clock* previous = platform::InstallClock(&clock);
    CZIBVOKFile file;
    file.SetFullPath(u"C:\\held.txt");
    CVOKString text;
    const BOOL read = m_files.FileReadText(&file, text);
    platform::InstallClock(previous);
    if (heldMs == 2000) {
      EXPECT_TRUE(read);
      EXPECT_EQ(text.GetCString(), CString(u"held"));
    } else {
      EXPECT_FALSE(read);
      EXPECT_TRUE(m_files.HasErrorCode(ERROR_SHARING_VIOLATION));
    }
  }
}

TEST_F(FileRunTest, OpeningFileBlocksInTheirModes) {
  Put("log.txt", "abc");
  CZIBVOKFile file;
  file.SetFullPath(u"C:\\log.txt");
  ASSERT_TRUE(file.FileOpen(CVOKFile::kOpenModeWrite));
  ASSERT_TRUE(file.FileOpen(CVOKFile::kOpenModeCreate));  // already open: kept
  EXPECT_EQ(file.GetInterface().GetOpenMode(), CVOKFile::kOpenModeWrite);
  ASSERT_TRUE(file.GetInterface().GetFile().Write("d", 1));
  file.GetInterface().Clear();
  EXPECT_EQ(Get("log.txt"), "abcd");
  ASSERT_TRUE(file.FileOpen(CVOKFile::kOpenModeCreate));
  file.GetInterface().Clear();
  EXPECT_EQ(Get("log.txt"), "");

  CZIBVOKFileText text;
  text.SetFullPath(u"C:\\new.txt");
  EXPECT_FALSE(text.FileOpen(CVOKFile::kOpenModeCreate));
  EXPECT_TRUE(text.IsLastError(VOK_ERROR_GENERAL, VOK_CODETYPE_FRAMEWORK));
  text.GetInterface().Clear();
  fs::remove(Linux("new.txt"));
  text.SetEncoding(CZIBVOKFileText::kEncodingUTF8);
  ASSERT_TRUE(text.FileOpen(CVOKFile::kOpenModeCreate));
  text.GetInterface().Clear();
  EXPECT_EQ(Get("new.txt"), "\xEF\xBB\xBF");
}

TEST_F(FileRunTest, TemporaryFilesArePrivateExclusiveAndGoWithTheirBlock) {
  CString path;
  {
    CZIBVOKFile temp;
    CZAVOKFileCreateTemp create;
    ASSERT_TRUE(create.Execute(&temp));
    path = temp.GetFullPath().GetCString();
    EXPECT_TRUE(temp.GetInterface().GetFile().IsOpen());
    std::string linux;
    ASSERT_TRUE(platform::MapPath(path.str(), linux));
    EXPECT_EQ(fs::path(linux).parent_path().string(), m_root.Path() + "/temp");
    const std::string name = fs::path(linux).filename().string();
    EXPECT_EQ(name.size(), 16u);
    EXPECT_EQ(name.substr(0, 4), "VOKS");
    EXPECT_EQ(name.substr(12), ".tmp");
    EXPECT_TRUE(fs::exists(linux));
    CZAVOKFileCreateTemp again;
    EXPECT_FALSE(again.Execute(&temp));  // open already
  }
  std::string linux;
  ASSERT_TRUE(platform::MapPath(path.str(), linux));
  EXPECT_FALSE(fs::exists(linux));
}

TEST_F(FileRunTest, ProgramsGetOddPathsAsSingleArguments) {
  const std::u16string program = InstallRecorder("odd & dir; $HOME 'q'", "run me.exe");
  CZIBVOKFile file;
  file.SetFullPath(CString(program));
  DWORD pid = 0;
  ASSERT_TRUE(m_files.FileRun(&file, u"\"a b\" &|;$x", 0, FALSE, &pid));
  EXPECT_GT(pid, 0u);
  std::vector<std::string> fields = Record();
  ASSERT_EQ(fields.size(), 4u);
  EXPECT_EQ(fields[0], "a b");
  EXPECT_EQ(fields[1], "&|;$x");
  EXPECT_EQ(fields[3], Linux("odd & dir; $HOME 'q'"));  // its folder

  // The command-line action puts the attachment's path into the argument
  // that names it, whatever quotes and shell characters the name holds.
  Put("att/evil\" name & $(rm -rf x);.txt", "x");
  CZIBVOKFile attachment;
  attachment.SetFullPath(CString(platform::WindowsPathFromLinux(Linux("att/evil\" name & $(rm -rf x);.txt"))));
  CZAVOKFileRunCommandLine action;
  action.GetCommandLine() = CVOKString(CString(u"\"" + program + u"\" --file=%FILE% copy:%file%"));
  action.GetFileReplacement() = CVOKString(u"%FILE%");
  ASSERT_TRUE(action.Execute(&attachment)) << action.GetErrorCount();
  fields = Record();
  ASSERT_EQ(fields.size(), 4u);
  const std::string attachmentPath = CString(attachment.GetFullPath().GetCString()).ToUtf8();
  EXPECT_EQ(fields[0], "--file=" + attachmentPath);
  EXPECT_EQ(fields[1], "copy:" + attachmentPath);

  // Missing token, command line or program.
  CZAVOKFileRunCommandLine empty;
  empty.GetCommandLine() = CVOKString(u"x");
  EXPECT_FALSE(empty.Execute(&attachment));
  EXPECT_TRUE(empty.IsLastError(VOK_ERROR_EMPTY, VOK_CODETYPE_FRAMEWORK));
  CZAVOKFileRunCommandLine nothing;
  nothing.GetFileReplacement() = CVOKString(u"%FILE%");
  nothing.GetCommandLine() = CVOKString(u"C:\\no\\such.exe %FILE%");
  EXPECT_FALSE(nothing.Execute(&attachment));
  EXPECT_EQ(nothing.GetErrorCount(), 0);  // a program that cannot start records nothing
}

// Files open with the program registered for their kind, the path as one
// argument in the place of "%1" (or after the others), never through a shell.
TEST_F(FileRunTest, FilesOpenWithTheirRegisteredProgram) {
  const std::u16string program = InstallRecorder("apps dir", "viewer.exe");
  const auto setDefault = [](const CString& path, const CString& text) {
    CVOKRegistryKey key;
    ASSERT_TRUE(key.CreateKey(HKEY_CLASSES_ROOT, path));
    const CVOKString value{text};
    ASSERT_TRUE(key.SetValue(CString(), &value));
  };
  setDefault(u".log", u"logfile");
  setDefault(u"logfile\\shell\\open\\command", CString(u"\"" + program + u"\" /view --file=\"%1\""));
  Put("logs/odd name & $(rm x);'q'.log", "x");
  CZIBVOKFile log;
  log.SetFullPath(CString(platform::WindowsPathFromLinux(Linux("logs/odd name & $(rm x);'q'.log"))));
  const std::string logPath = CString(log.GetFullPath().GetCString()).ToUtf8();
  DWORD pid = 0;
  ASSERT_TRUE(m_files.FileOpenShell(&log, &pid)) << m_files.GetErrorCount();
  EXPECT_GT(pid, 0u);
  std::vector<std::string> fields = Record();
  ASSERT_EQ(fields.size(), 4u);
  EXPECT_EQ(fields[0], "/view");
  EXPECT_EQ(fields[1], "--file=" + logPath);

  // A command without "%1" gets the path as its last argument.
  setDefault(u"htmlfile\\shell\\open\\command", CString(u"\"" + program + u"\" -nohome"));
  CZIBVOKFile page;
  page.SetFullPath(u"C:\\pages\\a b;c.htm");
  ASSERT_TRUE(m_files.FileOpenHTML(&page, nullptr));
  fields = Record();
  ASSERT_EQ(fields.size(), 4u);
  EXPECT_EQ(fields[0], "-nohome");
  EXPECT_EQ(fields[1], "C:\\pages\\a b;c.htm");

  // A kind without a registered program, and a file without extension.
  CZIBVOKFile other;
  other.SetFullPath(u"C:\\logs\\x.unknown");
  CVOKFileSystem files;
  EXPECT_FALSE(files.FileOpenShell(&other, nullptr));
  EXPECT_TRUE(files.IsLastError(ERROR_NO_ASSOCIATION, VOK_CODETYPE_WIN32));
  other.SetFullPath(u"C:\\logs\\noextension");
  CVOKFileSystem more;
  EXPECT_FALSE(more.FileOpenShell(&other, nullptr));
  EXPECT_TRUE(more.IsLastError(ERROR_NO_ASSOCIATION, VOK_CODETYPE_WIN32));
  CZIBVOKFile empty;
  CVOKFileSystem none;
  EXPECT_FALSE(none.FileOpenShell(&empty, nullptr));
  EXPECT_TRUE(none.IsLastError(VOK_ERROR_GENERAL, VOK_CODETYPE_FRAMEWORK));

  // A NUL inside the path: the extension after it would pick the program
  // while the program got the path cut at it. Refused, nothing started.
  const std::u16string withNul(u"C:\\logs\\x.txt\0.log", 18);
  for (const auto& open : {&CVOKFileSystem::FileOpenShell, &CVOKFileSystem::FileOpenHTML}) {
    CZIBVOKFile cut;
    cut.SetFullPath(CString(withNul));
    CVOKFileSystem refusing;
    EXPECT_FALSE((refusing.*open)(&cut, nullptr));
    EXPECT_TRUE(refusing.HasErrorCode(ERROR_INVALID_NAME));
  }
  CVOKFileSystem chooser;
  CString command;
  EXPECT_FALSE(chooser.FindOpenCommand(CString(withNul), command));
  EXPECT_TRUE(command.IsEmpty());
  CZIBVOKFile run;
  run.SetFullPath(CString(std::u16string(u"C:\\apps\\a.exe\0b", 16)));
  CVOKFileSystem runner;
  EXPECT_FALSE(runner.FileRun(&run, CString(), NORMAL_PRIORITY_CLASS, FALSE, nullptr));
  EXPECT_TRUE(runner.HasErrorCode(ERROR_INVALID_NAME));
}

// An event log is shown by opening its report file with the program
// registered for the file's kind.
TEST_F(FileRunTest, AnEventLogOpensItsReportFile) {
  const std::u16string program = InstallRecorder("apps", "viewer.exe");
  for (const auto& [path, text] : {std::pair<CString, CString>{u".log", u"logfile"},
                                   {u"logfile\\shell\\open\\command", CString(u"\"" + program + u"\" \"%1\"")}}) {
    CVOKRegistryKey key;
    ASSERT_TRUE(key.CreateKey(HKEY_CLASSES_ROOT, path));
    const CVOKString value{text};
    ASSERT_TRUE(key.SetValue(CString(), &value));
  }
  Put("logs/run one.log", "x");
  CZIBVOKEventLogFile log;
  CZZVOKInfoBlockDisplaySettings settings;
  EXPECT_FALSE(log.Display(&settings));  // no report file path yet
  EXPECT_TRUE(log.IsLastError(VOK_ERROR_GENERAL, VOK_CODETYPE_FRAMEWORK));

  const CString path(platform::WindowsPathFromLinux(Linux("logs/run one.log")));
  log.GetReportFile().SetFullPath(path);
  ASSERT_TRUE(log.Display(&settings)) << log.GetErrorCount();
  const std::vector<std::string> fields = Record();
  ASSERT_EQ(fields.size(), 3u);
  EXPECT_EQ(fields[0], path.ToUtf8());
}

// A report line of an event log opens its report with the HTML viewer; the
// other lines open nothing.
TEST_F(FileRunTest, AReportLineOfAnEventLogOpensItsPage) {
  const std::u16string program = InstallRecorder("apps", "browser.exe");
  CVOKRegistryKey key;
  ASSERT_TRUE(key.CreateKey(HKEY_CLASSES_ROOT, u"htmlfile\\shell\\open\\command"));
  const CVOKString command{CString(u"\"" + program + u"\" \"%1\"")};
  ASSERT_TRUE(key.SetValue(CString(), &command));
  CVOKEventLogItem line;
  line.m_type.SetValue(CVOKEventLogItem::kTypeReport);
  line.m_extraData = u"C:\\reports\\run 1.htm";
  EXPECT_EQ(line.OpenItem(nullptr), 1);
  const std::vector<std::string> fields = Record();
  ASSERT_EQ(fields.size(), 3u);
  EXPECT_EQ(fields[0], "C:\\reports\\run 1.htm");
  line.m_type.SetValue(1);
  EXPECT_EQ(line.OpenItem(nullptr), 0);
}

// A program that shows the shell's windows itself (the console's page) is
// handed the HTML documents and the file browser's folders: nothing starts,
// and the opener's refusal is the call's failure. Other programs start as
// before.
TEST_F(FileRunTest, AProgramThatShowsTheShellsWindowsIsHandedDocumentsAndFolders) {
  const std::u16string program = InstallRecorder("apps", "browser.exe");
  CVOKRegistryKey key;
  ASSERT_TRUE(key.CreateKey(HKEY_CLASSES_ROOT, u"htmlfile\\shell\\open\\command"));
  const CVOKString command{CString(u"\"" + program + u"\" \"%1\"")};
  ASSERT_TRUE(key.SetValue(CString(), &command));
  std::vector<std::pair<platform::ShellOpenKind, std::u16string>> opened;
  BOOL answer = TRUE;
  platform::ShellOpener previous =
      platform::SetShellOpener([&](platform::ShellOpenKind kind, const std::u16string& path) {
        opened.emplace_back(kind, path);
        return answer;
      });

  CZIBVOKFile page;
  page.SetFullPath(u"C:\\reports\\run 1.htm");
  ASSERT_TRUE(m_files.FileOpenHTML(&page, nullptr));
  struct Case {
    const char16_t* line;
    const char16_t* folder;  // null: not the file browser
  };
  const Case cases[] = {
      {u"explorer.exe C:\\Logs\\Assignments Mailbox", u"C:\\Logs\\Assignments Mailbox"},  // blanks unquoted
      {u"EXPLORER.EXE \"C:\\Logs\\a b\"", u"C:\\Logs\\a b"},
      {u"\"C:\\Windows\\explorer.exe\"   C:\\x  ", u"C:\\x"},
      {u"explorer C:\\y", u"C:\\y"},
  };
  for (const Case& c : cases) {
    CVOKFileSystem files;
    EXPECT_TRUE(files.RunCommandLine(CString(c.line), nullptr)) << CString(c.line).ToUtf8();
  }
  ASSERT_EQ(opened.size(), 1u + std::size(cases));
  EXPECT_EQ(opened[0], std::make_pair(platform::ShellOpenKind::Document, std::u16string(u"C:\\reports\\run 1.htm")));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(opened[i + 1], std::make_pair(platform::ShellOpenKind::Folder, std::u16string(cases[i].folder)));
  }

  // Refused by the opener: the call fails with the reason.
  answer = FALSE;
  CVOKFileSystem refusing;
  EXPECT_FALSE(refusing.FileOpenHTML(&page, nullptr));
  EXPECT_TRUE(refusing.HasErrorCode(ERROR_FILE_NOT_FOUND));
  CVOKFileSystem folder;
  EXPECT_FALSE(folder.RunCommandLine(CString(u"explorer.exe C:\\gone"), nullptr));
  EXPECT_TRUE(folder.HasErrorCode(ERROR_PATH_NOT_FOUND));

  // Another program, or a program named like the browser's folder, starts.
  answer = TRUE;
  opened.clear();
  CVOKFileSystem other;
  EXPECT_TRUE(other.RunCommandLine(CString(u"\"" + program + u"\" explorer.exe"), nullptr));
  EXPECT_TRUE(opened.empty());
  const std::vector<std::string> fields = Record();
  ASSERT_FALSE(fields.empty());
  EXPECT_EQ(fields[0], "explorer.exe");
  platform::SetShellOpener(std::move(previous));
}

// The files-delete action deletes what each entry names (a name or a
// pattern) in the request's folder only.
TEST_F(FileRunTest, FilesDeleteActionDeletesNamesAndPatternsInItsFolder) {
  Put("del/a.log", "a");
  Put("del/B.LOG", "b");
  Put("del/keep.txt", "k");
  Put("del/x.tmp", "x");
  Put("del/sub/c.log", "c");
  CZIBVOKFilesDelete request;
  EXPECT_EQ(request.GetSubBlockCount(), 2);  // the folder and the empty list
  request.GetFolder().SetFullPath(u"C:\\del");
  CZAVOKFilesDelete action;
  EXPECT_TRUE(action.Execute(&request));  // an empty list
  for (const char16_t* name : {u"C:\\anywhere\\*.log", u"x.tmp", u"gone.txt"}) {
    CZIBVOKFile file;
    file.SetFullPath(name);
    ASSERT_NE(request.GetFiles().AddSubBlock(&file), nullptr);
  }
  ASSERT_TRUE(action.Execute(&request)) << action.GetErrorCount();
  EXPECT_FALSE(fs::exists(Linux("del/a.log")));
  EXPECT_FALSE(fs::exists(Linux("del/B.LOG")));
  EXPECT_FALSE(fs::exists(Linux("del/x.tmp")));
  EXPECT_TRUE(fs::exists(Linux("del/keep.txt")));
  EXPECT_TRUE(fs::exists(Linux("del/sub/c.log")));

  CZAVOKFilesDelete wrong;
  CZIBVOKFile notARequest;
  EXPECT_FALSE(wrong.Execute(&notARequest));
  EXPECT_TRUE(wrong.IsLastError(VOK_ERROR_GENERAL, VOK_CODETYPE_FRAMEWORK));
}

// The entries of a file list and of a transfer list are written with their
// list and made again, by their class IDs, when it is read.
TEST_F(FileRunTest, ListsOfFilesAndTransfersKeepTheirEntriesInTheirFile) {
  static constexpr VOKClassRecordList kLibraries[] = {&InfoBlockClassRecords, &SystemClassRecords};
  RegisterAllClasses(kLibraries);
  CZIBVOKFiles list;
  for (const char16_t* name : {u"a.log", u"*.tmp"}) {
    CZIBVOKFile file;
    file.SetFullPath(name);
    ASSERT_NE(list.AddSubBlock(&file), nullptr);
  }
  CZIBVOKFilesTransferArray transfers;
  CZIBVOKFilesTransfer transfer;
  transfer.GetPathSource() = CString(u"C:\\from\\");
  ASSERT_NE(transfers.AddSubBlock(&transfer), nullptr);
  CVOKFileSystem files;
  ASSERT_TRUE(files.SaveBlockFile(u"C:\\files.dat", &list)) << files.GetErrorCount();
  ASSERT_TRUE(files.SaveBlockFile(u"C:\\transfers.dat", &transfers)) << files.GetErrorCount();

  CZIBVOKFiles readList;
  ASSERT_TRUE(files.LoadBlockFile(u"C:\\files.dat", &readList)) << files.GetErrorCount();
  ASSERT_EQ(readList.GetSubBlockCountDirect(), 2);
  auto* second = readList.GetSubBlockOfClassAt<CZIBVOKFile>(1);
  ASSERT_NE(second, nullptr);
  CVOKString path;
  ASSERT_TRUE(second->ReadNamedValue(u"FullPath", &path));
  EXPECT_EQ(path.GetCString(), CString(u"*.tmp"));

  CZIBVOKFilesTransferArray readTransfers;
  ASSERT_TRUE(files.LoadBlockFile(u"C:\\transfers.dat", &readTransfers)) << files.GetErrorCount();
  auto* first = readTransfers.GetSubBlockOfClassAt<CZIBVOKFilesTransfer>(0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetPathSource().GetCString(), CString(u"C:\\from\\"));
}

// Reopening a file block keeps a file open in the asked mode and closes one
// open in another mode first.
TEST_F(FileRunTest, ReopenKeepsOrChangesTheOpenMode) {
  Put("re/a.txt", "abc");
  CZIBVOKFile file;
  file.SetFullPath(u"C:\\re\\a.txt");
  ASSERT_TRUE(VOKReopenFile(file, 0)) << file.GetErrorCount();
  EXPECT_TRUE(file.GetInterface().GetFile().IsOpen());
  EXPECT_EQ(file.GetFileHandle(), 0u);
  ASSERT_TRUE(VOKReopenFile(file, 0));
  EXPECT_EQ(file.GetFileHandle(), 0u);
  ASSERT_TRUE(VOKReopenFile(file, 2)) << file.GetErrorCount();
  EXPECT_EQ(file.GetFileHandle(), 2u);
  EXPECT_TRUE(file.GetInterface().GetFile().IsOpen());
  VOKInterfaceClose(file, TRUE);
  // A file that does not exist cannot be opened for reading.
  CZIBVOKFile missing;
  missing.SetFullPath(u"C:\\re\\none.txt");
  EXPECT_FALSE(VOKReopenFile(missing, 0));
  EXPECT_GT(missing.GetErrorCount(), 0);
}

TEST_F(FileRunTest, TransferAndFolderActions) {
  Put("src/a.txt", "a");
  Put("src/sub/b.txt", "b");
  CZIBVOKFilesTransfer request;
  request.GetPathSource() = CVOKString(u"C:\\src");
  request.GetPathDestination() = CVOKString(u"C:\\dst");
  request.GetTransferFiles().Add(u"*.*");
  request.SetTransferType(TRUE);
  CZAVOKFilesTransfer transfer;
  ASSERT_TRUE(transfer.Execute(&request)) << transfer.GetErrorCount();
  EXPECT_EQ(Get("dst/sub/b.txt"), "b");
  EXPECT_FALSE(fs::exists(Linux("src/sub/b.txt")));

  CZIBVOKFileFolder folder;
  folder.SetFullPath(u"C:\\dst");
  CZAVOKFileFolderDelete remove;
  EXPECT_FALSE(remove.Execute(&folder));
  EXPECT_TRUE(remove.IsLastError(ERROR_DIR_NOT_EMPTY, VOK_CODETYPE_WIN32));
  EXPECT_EQ(Get("dst/a.txt"), "a");
  remove.SetDeleteFilesAndSubfolders(TRUE);
  ASSERT_TRUE(remove.Execute(&folder));
  EXPECT_FALSE(fs::exists(Linux("dst")));
  EXPECT_TRUE(remove.Execute(&folder));  // gone already

  // The create action makes the folder with the missing ones above it; a
  // second run finds it there; input of another kind is refused.
  CZIBVOKFileFolder deep;
  deep.SetFullPath(u"C:\\made\\one\\two");
  CZAVOKFileFolderCreate create;
  ASSERT_TRUE(create.Execute(&deep)) << create.GetErrorCount();
  EXPECT_TRUE(fs::is_directory(Linux("made/one/two")));
  EXPECT_TRUE(create.Execute(&deep));
  CZIBVOKFile notAFolder;
  EXPECT_FALSE(create.Execute(&notAFolder));
  EXPECT_TRUE(create.IsLastError(VOK_ERROR_GENERAL, VOK_CODETYPE_FRAMEWORK));
  // A folder that cannot be made (a file stands in its place) reports the
  // file system's error.
  Put("blocked", "x");
  CZIBVOKFileFolder blocked;
  blocked.SetFullPath(u"C:\\blocked\\inner");
  CZAVOKFileFolderCreate failing;
  EXPECT_FALSE(failing.Execute(&blocked));
  EXPECT_GT(failing.GetErrorCount(), 0);

  // A copy of content held in memory gets the source's times.
  CZIBVOKFile source;
  source.SetContentOnDisk(FALSE);
  source.GetData().SetData(reinterpret_cast<const BYTE*>("mem"), 3);
  const CVOKTime when(2015, 1, 2, 3, 4, 5);
  source.SetDataItemValue(CString(u"LastModified"), &when);
  source.SetDataItemValue(CString(u"CreationTime"), &when);
  CZIBVOKFile destination;
  destination.SetFullPath(u"C:\\out\\mem.bin");
  CZIBVOKSourceAndDestination pair;
  pair.SetSource(&source);
  pair.SetDestination(&destination);
  CZAVOKFileCopy copy;
  ASSERT_TRUE(copy.Execute(&pair)) << copy.GetErrorCount();
  EXPECT_EQ(Get("out/mem.bin"), "mem");
  CVOKTime read;
  ASSERT_TRUE(m_files.FileGetLastModified(&destination, read));
  EXPECT_EQ(read.GetDate(), when.GetDate());
}

}  // namespace
