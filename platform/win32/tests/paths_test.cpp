// The path map: forms of drive paths, invalid names and forms, share paths
// answering the network errors, missing components matched ignoring case, the
// folded name index following changes from here and outside, and kept look-ups
// following renames and removals.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/win32/errors.h"
#include "platform/win32/files.h"
#include "platform/win32/handles.h"
#include "platform/win32/paths.h"
#include "platform/win32/utf8.h"

namespace {

using platform::MachineRoot;
using platform::MapPath;
using platform::ScopedMachineRoot;

void MakeFolder(const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0777), 0) << path; }

void MakeFile(const std::string& path) { std::ofstream(path) << "x"; }

// The name with A-Z and a-z swapped.
std::string FoldedForTest(const std::string& name) {
  std::string swapped = name;
  for (char& ch : swapped) {
    if (ch >= 'a' && ch <= 'z') {
      ch = static_cast<char>(ch - 'a' + 'A');
    } else if (ch >= 'A' && ch <= 'Z') {
      ch = static_cast<char>(ch - 'A' + 'a');
    }
  }
  return swapped;
}

std::string ExpandRoot(const std::string& expected, const std::string& root) {
  const std::string marker = "<root>";
  if (expected.compare(0, marker.size(), marker) == 0) return root + expected.substr(marker.size());
  return expected;
}

class PathMapTest : public ::testing::Test {
 protected:
  void SetUp() override { MakeFolder(root_.Path() + "/drive_c"); }

  // The mapped path, or the error as "error <code>".
  std::string Map(const std::u16string& path) {
    std::string out = "unchanged";
    SetLastError(ERROR_SUCCESS);
    if (MapPath(path, out)) return out;
    EXPECT_EQ(out, "unchanged") << "a failed mapping changed its output";
    return "error " + std::to_string(GetLastError());
  }

  ScopedMachineRoot root_;
};

struct MapCase {
  const char16_t* path;
  const char* expected;  // "<root>" stands for the machine root, "error N" for a failure
};

TEST_F(PathMapTest, FormsOfDrivePaths) {
  const MapCase cases[] = {
      {u"C:\\a\\b", "<root>/drive_c/a/b"},
      {u"C:/a/b", "<root>/drive_c/a/b"},
      {u"c:\\a/b\\", "<root>/drive_c/a/b"},
      {u"C:", "<root>/drive_c"},
      {u"C:\\", "<root>/drive_c"},
      {u"C:\\a\\.\\b\\\\c", "<root>/drive_c/a/b/c"},
      {u"C:\\a\\..\\b", "<root>/drive_c/b"},
      // ".." never climbs above the drive's root.
      {u"C:\\..\\x", "<root>/drive_c/x"},
      {u"C:\\a\\..\\..\\..\\..\\etc\\passwd", "<root>/drive_c/etc/passwd"},
      {u"C:/../../drive_d", "<root>/drive_c/drive_d"},
      {u"Z:\\srv\\x", "/srv/x"},
      {u"z:/", "/"},
      {u"Z:", "/"},
      {u"Z:\\..\\..\\tmp", "/tmp"},
      // Trailing dots and spaces stay as they stand.
      {u"C:\\name. ", "<root>/drive_c/name. "},
      // Characters a Linux file name holds, which have no meaning to a path.
      {u"C:\\a<%IDNumber%>.txt", "<root>/drive_c/a<%IDNumber%>.txt"},
      {u"C:\\x\\a\"b|c>", "<root>/drive_c/x/a\"b|c>"},
      // Long-path forms read as the plain forms.
      {u"\\\\?\\C:\\a\\b", "<root>/drive_c/a/b"},
      {u"\\\\?\\C:\\..\\b", "<root>/drive_c/b"},
      // A drive without its folder is a missing folder.
      {u"D:\\x", "error 3"},
      {u"d:", "error 3"},
  };
  for (const MapCase& c : cases) {
    EXPECT_EQ(Map(c.path), ExpandRoot(c.expected, root_.Path())) << "case " << (&c - cases);
  }
  // Components leave in UTF-8, surrogate pairs included.
  EXPECT_EQ(Map(u"C:\\caf\u00e9\\\U0001F600"), root_.Path() + "/drive_c/caf\xC3\xA9/\xF0\x9F\x98\x80");
}

TEST_F(PathMapTest, InvalidNamesAndForms) {
  const char16_t* const invalid[] = {
      u"",
      u"a\\b",
      u"\\a\\b",
      u"/a",
      u"C:a",
      u"1:\\x",
      u"CC:\\x",
      u"C:\\a*b",
      u"C:\\a?b",
      u"C:\\x\\a:b",
      u"C:\\a\tb",
      u"\\\\?\\x",
      u"\\\\?\\",
      u"\\\\server",
      u"\\\\server\\",
      u"\\\\\\share",
      u"\\\\server\\a*b\\x",
      // Invalid components are refused even where ".." would remove them.
      u"C:\\a*\\..\\b",
  };
  for (size_t i = 0; i < std::size(invalid); ++i) EXPECT_EQ(Map(invalid[i]), "error 123") << "case " << i;
  // An unpaired surrogate has no Linux form.
  EXPECT_EQ(Map(std::u16string(u"C:\\a") + char16_t(0xD800)), "error 123");
  EXPECT_EQ(Map(std::u16string(u"C:\\") + char16_t(0xDC00) + u"x"), "error 123");
  // A NUL inside the text is a control character, not the end of the path.
  EXPECT_EQ(Map(std::u16string(u"C:\\a\0b", 6)), "error 123");
}

TEST_F(PathMapTest, SharePathsAnswerTheNetworkErrors) {
  char host[256] = {};
  ASSERT_EQ(gethostname(host, sizeof(host) - 1), 0);
  std::u16string local;
  for (const char* p = host; *p != '\0' && *p != '.'; ++p) local += static_cast<char16_t>(*p);
  for (char16_t& ch : local) ch = (ch >= u'a' && ch <= u'z') ? static_cast<char16_t>(ch - 32) : ch;

  const MapCase cases[] = {
      {u"\\\\localhost\\share\\x", "error 67"},
      {u"\\\\LocalHost\\share", "error 67"},
      {u"//localhost/share/x", "error 67"},
      {u"\\\\.\\share\\x", "error 67"},
      {u"\\\\?\\UNC\\localhost\\share\\x", "error 67"},
      {u"\\\\elsewhere\\share\\x", "error 53"},
      {u"\\\\?\\UNC\\elsewhere\\share", "error 53"},
  };
  for (const MapCase& c : cases) EXPECT_EQ(Map(c.path), c.expected) << "case " << (&c - cases);
  EXPECT_EQ(Map(u"\\\\" + local + u"\\share\\x"), "error 67") << "the local computer's name in upper case";
}

TEST_F(PathMapTest, MissingComponentsMatchIgnoringCase) {
  const std::string c = root_.Path() + "/drive_c";
  MakeFolder(c + "/Data");
  MakeFile(c + "/Data/File.TXT");
  MakeFolder(c + "/Dir");
  MakeFolder(c + "/dir");
  MakeFolder(c + "/dIR");

  EXPECT_EQ(Map(u"C:\\data\\file.txt"), c + "/Data/File.TXT");
  EXPECT_EQ(Map(u"C:\\DATA\\FILE.TXT"), c + "/Data/File.TXT");
  // An exact match wins over the others.
  EXPECT_EQ(Map(u"C:\\dir"), c + "/dir");
  EXPECT_EQ(Map(u"C:\\dIR"), c + "/dIR");
  EXPECT_EQ(Map(u"C:\\Dir"), c + "/Dir");
  // Without one, the first in sorted order.
  EXPECT_EQ(Map(u"C:\\DIR"), c + "/Dir");
  // Missing components stay as given, and so does everything after them.
  EXPECT_EQ(Map(u"C:\\data\\New\\file.txt"), c + "/Data/New/file.txt");
  EXPECT_EQ(Map(u"C:\\Nope\\data"), c + "/Nope/data");
  // A file in the middle of a path has no entries to match.
  EXPECT_EQ(Map(u"C:\\data\\file.txt\\x"), c + "/Data/File.TXT/x");
}

// Sets a folder's modification time to a fixed past second, as a change from
// outside leaves it once the file-system clock has moved on.
void SetFolderTime(const std::string& path, time_t seconds) {
  const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

void CreateNew(const char16_t* path) {
  const HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
}

// The folded-name index of a folder follows the changes the file calls make
// at once (within one tick of the file-system clock), and changes from
// outside through the folder's modification time.
TEST_F(PathMapTest, FoldedNameIndexFollowsOwnAndOutsideChanges) {
  const std::string data = root_.Path() + "/drive_c/Data";
  MakeFolder(data);
  MakeFile(data + "/Alpha.txt");
  EXPECT_EQ(Map(u"C:\\data\\ALPHA.TXT"), data + "/Alpha.txt");

  CreateNew(u"C:\\Data\\Beta.txt");
  EXPECT_EQ(Map(u"C:\\Data\\BETA.TXT"), data + "/Beta.txt");
  ASSERT_TRUE(MoveFileExW(u"C:\\Data\\beta.txt", u"C:\\Data\\Gamma.txt", 0));
  EXPECT_EQ(Map(u"C:\\Data\\BETA.TXT"), data + "/BETA.TXT");
  EXPECT_EQ(Map(u"C:\\Data\\gamma.TXT"), data + "/Gamma.txt");
  // A name raised and lowered again and again within the folder, and a file
  // opened with OPEN_ALWAYS, made new and then found.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(MoveFileExW(u"C:\\Data\\Gamma.txt", u"C:\\Data\\Raised.txt", 0));
    EXPECT_EQ(Map(u"C:\\Data\\RAISED.txt"), data + "/Raised.txt");
    ASSERT_TRUE(MoveFileExW(u"C:\\Data\\Raised.txt", u"C:\\Data\\Gamma.txt", MOVEFILE_REPLACE_EXISTING));
  }
  EXPECT_EQ(Map(u"C:\\Data\\RAISED.TXT"), data + "/RAISED.TXT");
  EXPECT_EQ(Map(u"C:\\Data\\GAMMA.txt"), data + "/Gamma.txt");
  for (int i = 0; i < 2; ++i) {
    const HANDLE opened = CreateFileW(u"C:\\Data\\Opened.txt", GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
    ASSERT_NE(opened, INVALID_HANDLE_VALUE);
    CloseHandle(opened);
    EXPECT_EQ(Map(u"C:\\Data\\OPENED.TXT"), data + "/Opened.txt");
  }
  ASSERT_TRUE(CopyFileW(u"C:\\Data\\gamma.txt", u"C:\\Data\\Copy.txt", TRUE));
  EXPECT_EQ(Map(u"C:\\Data\\COPY.TXT"), data + "/Copy.txt");
  ASSERT_TRUE(DeleteFileW(u"C:\\Data\\GAMMA.TXT"));
  EXPECT_EQ(Map(u"C:\\Data\\gamma.txt"), data + "/gamma.txt");
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Data\\Sub", nullptr));
  EXPECT_EQ(Map(u"C:\\Data\\SUB\\x"), data + "/Sub/x");
  ASSERT_TRUE(RemoveDirectoryW(u"C:\\Data\\sub"));
  EXPECT_EQ(Map(u"C:\\Data\\SUB\\x"), data + "/SUB/x");

  // From outside: a new name, a removed one, a case variant that sorts first.
  MakeFile(data + "/Delta.txt");
  ASSERT_EQ(rename((data + "/Alpha.txt").c_str(), (data + "/Omega.txt").c_str()), 0);
  SetFolderTime(data, 1000000000);
  EXPECT_EQ(Map(u"C:\\Data\\DELTA.TXT"), data + "/Delta.txt");
  EXPECT_EQ(Map(u"C:\\Data\\alpha.txt"), data + "/alpha.txt");
  EXPECT_EQ(Map(u"C:\\Data\\OMEGA.txt"), data + "/Omega.txt");
  MakeFile(data + "/COPY.txt");
  SetFolderTime(data, 1000000001);
  EXPECT_EQ(Map(u"C:\\Data\\copy.txt"), data + "/COPY.txt");

  // A name removed from outside while the folder's time stays as it was is
  // still not found under its old name.
  ASSERT_EQ(unlink((data + "/Delta.txt").c_str()), 0);
  SetFolderTime(data, 1000000001);
  EXPECT_EQ(Map(u"C:\\Data\\delta.txt"), data + "/delta.txt");
}

// A change from outside within the same tick of the file-system clock as the
// index's last read is seen once that tick is safely past (the racy window,
// a few hundredths of a second of the file system's own clock, which no
// virtual clock moves).
TEST_F(PathMapTest, FoldedNameIndexSeesSameTickChangesAfterTheWindow) {
  const std::string data = root_.Path() + "/drive_c/Data";
  MakeFolder(data);
  EXPECT_EQ(Map(u"C:\\Data\\X.txt"), data + "/X.txt");
  MakeFile(data + "/Late.txt");
  usleep(120 * 1000);
  EXPECT_EQ(Map(u"C:\\Data\\LATE.TXT"), data + "/Late.txt");
}

// What the path map keeps between calls (drive folders found, folder
// indexes) never answers for something that is gone: a folder renamed to
// another case, a drive folder removed and made again from outside.
TEST_F(PathMapTest, KeptLookupsFollowRenamesAndRemovalsFromOutside) {
  const std::string drive = root_.Path() + "/drive_c";
  MakeFolder(drive + "/Data");
  MakeFile(drive + "/Data/Alpha.txt");
  EXPECT_EQ(Map(u"C:\\data\\alpha.txt"), drive + "/Data/Alpha.txt");
  ASSERT_EQ(rename((drive + "/Data").c_str(), (drive + "/DATA").c_str()), 0);
  ASSERT_EQ(rename((drive + "/DATA/Alpha.txt").c_str(), (drive + "/DATA/ALPHA.txt").c_str()), 0);
  SetFolderTime(drive, 1000000000);
  SetFolderTime(drive + "/DATA", 1000000000);
  EXPECT_EQ(Map(u"C:\\data\\alpha.txt"), drive + "/DATA/ALPHA.txt");
  EXPECT_NE(GetFileAttributesW(u"C:\\Data\\Alpha.txt"), INVALID_FILE_ATTRIBUTES);

  // The drive folder removed behind the map: its root and every path below
  // it are missing paths, as before it was known.
  ASSERT_EQ(system(("rm -rf '" + drive + "'").c_str()), 0);
  EXPECT_EQ(Map(u"C:\\"), "error " + std::to_string(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(Map(u"C:\\x\\.."), "error " + std::to_string(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(GetFileAttributesW(u"C:\\Data\\Alpha.txt"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_FALSE(CreateDirectoryW(u"C:\\New", nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  HANDLE file = CreateFileW(u"C:\\new.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  EXPECT_EQ(file, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  MakeFolder(drive);
  EXPECT_EQ(Map(u"C:\\"), drive);
  EXPECT_TRUE(CreateDirectoryW(u"C:\\New", nullptr));
}

// A mapping tells a name missing only when neither it nor a case variant is
// there, and the folder's status only for the folder of the mapped path.
TEST_F(PathMapTest, MappingTellsAMissingNameOnlyWhenNoVariantIsThere) {
  const std::string data = root_.Path() + "/drive_c/Data";
  MakeFolder(data);
  MakeFile(data + "/Alpha.txt");
  struct Case {
    const char16_t* path;
    const char* expected;
    bool missing;
  };
  const Case cases[] = {
      {u"C:\\Data\\Alpha.txt", "/Data/Alpha.txt", false},
      {u"C:\\Data\\ALPHA.TXT", "/Data/Alpha.txt", false},
      {u"C:\\Data\\Beta.txt", "/Data/Beta.txt", true},
      {u"C:\\DATA\\Beta.txt", "/Data/Beta.txt", false},  // the folder was matched, not read exactly
      {u"C:\\Data\\New\\Beta.txt", "/Data/New/Beta.txt", false},
  };
  for (const Case& test : cases) {
    platform::MappedFacts facts;
    std::string mapped;
    ASSERT_TRUE(platform::MapPathNoting(test.path, mapped, facts));
    EXPECT_EQ(mapped, root_.Path() + "/drive_c" + test.expected);
    EXPECT_EQ(facts.entryMissing, test.missing) << test.expected;
    if (facts.folderKnown) {
      EXPECT_EQ(facts.folder, data);
    }
  }
  // A name that turns up after the mapping is still found by the call that
  // made it missing: a copy onto it refuses to replace it.
  platform::MappedFacts facts;
  std::string mapped;
  ASSERT_TRUE(platform::MapPathNoting(u"C:\\Data\\Gamma.txt", mapped, facts));
  EXPECT_TRUE(facts.entryMissing);
  MakeFile(data + "/Gamma.txt");
  EXPECT_FALSE(CopyFileW(u"C:\\Data\\Alpha.txt", u"C:\\Data\\Gamma.txt", TRUE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
  EXPECT_TRUE(CopyFileW(u"C:\\Data\\Alpha.txt", u"C:\\Data\\Gamma.txt", FALSE));
}

// Share tables that map paths of their own while a share path is mapped do
// not make the file call that follows take their findings for its own.
BOOL ResolveShareThroughAMissingPath(const std::u16string&, const std::u16string&, std::string& linuxPath) {
  std::string ignored;
  MapPath(u"C:\\Shares\\Missing.txt", ignored);  // a name missing in a folder that is there
  return MapPath(u"C:\\Data", linuxPath);
}

TEST_F(PathMapTest, ShareTablesMappingPathsDoNotSpeakForTheSharePath) {
  const std::string drive = root_.Path() + "/drive_c";
  MakeFolder(drive + "/Shares");
  MakeFolder(drive + "/Data");
  MakeFile(drive + "/Data/Alpha.txt");
  const platform::ShareResolver previous = platform::SetShareResolver(&ResolveShareThroughAMissingPath);
  EXPECT_EQ(GetFileAttributesW(u"\\\\host\\share\\Alpha.txt"), FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(GetFileAttributesW(u"\\\\host\\share\\alpha.TXT"), FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(GetFileAttributesW(u"\\\\host\\share\\Beta.txt"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_TRUE(CopyFileW(u"\\\\host\\share\\Alpha.txt", u"\\\\host\\share\\Beta.txt", TRUE));
  EXPECT_FALSE(CopyFileW(u"\\\\host\\share\\Alpha.txt", u"\\\\host\\share\\Beta.txt", TRUE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
  platform::SetShareResolver(previous);
}

TEST(MachineRootTest, OverrideWinsOverTheEnvironmentAndCleansUp) {
  const char* saved = std::getenv("VOK_MACHINE_ROOT");
  const std::optional<std::string> previous = saved ? std::optional<std::string>(saved) : std::nullopt;

  ASSERT_EQ(setenv("VOK_MACHINE_ROOT", "/srv/vok-test-root/", 1), 0);
  EXPECT_EQ(MachineRoot(), "/srv/vok-test-root");

  std::string outer_path;
  {
    ScopedMachineRoot outer;
    outer_path = outer.Path();
    EXPECT_EQ(MachineRoot(), outer_path);
    struct stat st;
    ASSERT_EQ(stat(outer_path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    MakeFolder(outer_path + "/drive_c");
    MakeFile(outer_path + "/drive_c/f");
    {
      ScopedMachineRoot inner;
      EXPECT_NE(inner.Path(), outer_path);
      EXPECT_EQ(MachineRoot(), inner.Path());
    }
    EXPECT_EQ(MachineRoot(), outer_path);
  }
  EXPECT_EQ(MachineRoot(), "/srv/vok-test-root");
  EXPECT_NE(access(outer_path.c_str(), F_OK), 0) << "the temporary root was not removed";

  ASSERT_EQ(unsetenv("VOK_MACHINE_ROOT"), 0);
  char exe[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", exe, sizeof(exe) - 1), 0);
  std::string folder(exe);
  folder.resize(folder.rfind('/'));
  EXPECT_EQ(MachineRoot(), folder + "/machine");
  ASSERT_EQ(setenv("VOK_MACHINE_ROOT", "", 1), 0);
  EXPECT_EQ(MachineRoot(), folder + "/machine") << "an empty variable counts as unset";

  if (previous) {
    setenv("VOK_MACHINE_ROOT", previous->c_str(), 1);
  } else {
    unsetenv("VOK_MACHINE_ROOT");
  }
}

// A program that systemd starts with its configuration, state and logs
// directories finds the files it keeps beside its executable there, and its
// own files (the program, the resource texts) in its folder; without all
// three directories the folder is the executable's own.
TEST(ProgramFolderTest, TheProgramFolderLeadsToSystemdsDirectories) {
  const auto Map = [](const std::u16string& path) {
    std::string out;
    return MapPath(path, out) ? out : "error " + std::to_string(GetLastError());
  };
  char made[] = "/tmp/vok-program-folder-XXXXXX";
  ASSERT_NE(mkdtemp(made), nullptr);
  const std::string places = made;
  char exe[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", exe, sizeof(exe) - 1), 0);
  const std::string program(exe);
  const std::string folder = program.substr(0, program.rfind('/'));
  const std::string name = program.substr(program.rfind('/') + 1);
  const std::u16string windowsFolder = platform::WindowsPathFromLinux(folder) + u"\\";
  for (const char* place : {"/etc", "/state", "/log"}) MakeFolder(places + place);
  MakeFile(places + "/etc/Service.dat");
  struct Variables {
    const char* configuration;
    const char* state;
    const char* logs;
  };
  const auto set = [&](const Variables& variables) {
    const std::pair<const char*, const char*> all[] = {{"CONFIGURATION_DIRECTORY", variables.configuration},
                                                       {"STATE_DIRECTORY", variables.state},
                                                       {"LOGS_DIRECTORY", variables.logs}};
    for (const auto& [variable, value] : all) {
      if (value == nullptr) {
        unsetenv(variable);
      } else {
        setenv(variable, (value[0] == '/' ? places + value : std::string(value)).c_str(), 1);
      }
    }
  };
  const char* saved = std::getenv("VOK_MACHINE_ROOT");
  const std::optional<std::string> previous = saved ? std::optional<std::string>(saved) : std::nullopt;
  unsetenv("VOK_MACHINE_ROOT");

  // A second directory of a variable (systemd separates them by ":") is not
  // the program's.
  set({"/etc:/other", "/state", "/log/"});
  const struct {
    std::u16string below;
    std::string expected;
  } cases[] = {
      {u"Service Log.log", places + "/log/Service Log.log"},
      {u"Logs\\2026.txt", places + "/log/Logs/2026.txt"},
      {u"Service.dat", places + "/etc/Service.dat"},
      // Matched ignoring case in the directory it leads to.
      {u"SERVICE.DAT", places + "/etc/Service.dat"},
      {u"2300011000000001.dat", places + "/etc/2300011000000001.dat"},
      {u"In\\request.xml", places + "/state/In/request.xml"},
      {u"Settings\\..\\Out", places + "/state/Out"},
      // The program's own files stay in its folder, matched ignoring case.
      {platform::DecodeUtf8(name), program},
      {platform::DecodeUtf8(FoldedForTest(name)), program},
      {u"", folder},
  };
  for (const auto& entry : cases) {
    EXPECT_EQ(Map(windowsFolder + entry.below), entry.expected) << std::string(entry.below.begin(), entry.below.end());
  }
  EXPECT_EQ(MachineRoot(), places + "/state/machine");
  // A path beside the folder is no path in it.
  EXPECT_EQ(Map(windowsFolder.substr(0, windowsFolder.size() - 1) + u"x\\Service.dat"), folder + "x/Service.dat");
  // What the file calls write there lands in the directories.
  const HANDLE log = CreateFileW((windowsFolder + u"Service Log.log").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(log, INVALID_HANDLE_VALUE);
  CloseHandle(log);
  EXPECT_EQ(access((places + "/log/Service Log.log").c_str(), F_OK), 0);
  EXPECT_NE(access((folder + "/Service Log.log").c_str(), F_OK), 0);

  // Without one of the three, or with one that names no absolute path,
  // everything stays beside the program.
  for (const Variables& partial : {Variables{nullptr, "/state", "/log"}, Variables{"/etc", nullptr, "/log"},
                                   Variables{"/etc", "/state", nullptr}, Variables{"/etc", "state", "/log"}}) {
    set(partial);
    EXPECT_EQ(Map(windowsFolder + u"Service Log.log"), folder + "/Service Log.log");
    EXPECT_EQ(Map(windowsFolder + u"In"), folder + "/In");
    EXPECT_EQ(MachineRoot(), folder + "/machine");
  }

  set({nullptr, nullptr, nullptr});
  if (previous) setenv("VOK_MACHINE_ROOT", previous->c_str(), 1);
  std::filesystem::remove_all(places);
}

// Whether a path lies inside a folder, decided on the resolved paths: a file
// below it is inside, the folder itself, a sibling whose name starts like
// it, a way out through ".." and a link to a file outside are not.
TEST_F(PathMapTest, APathLiesInsideAFolderOnlyOnceResolved) {
  const std::string root = root_.Path() + "/drive_c";
  MakeFolder(root + "/store");
  MakeFolder(root + "/store/sub");
  MakeFolder(root + "/storeroom");
  MakeFile(root + "/store/sub/a.doc");
  MakeFile(root + "/storeroom/b.doc");
  MakeFile(root + "/secret.doc");
  ASSERT_EQ(symlink((root + "/secret.doc").c_str(), (root + "/store/out.doc").c_str()), 0);
  ASSERT_EQ(symlink((root + "/store/sub/a.doc").c_str(), (root + "/store/in.doc").c_str()), 0);
  const struct {
    const char16_t* path;
    bool inside;
    DWORD error;
  } cases[] = {
      {u"C:\\store\\sub\\a.doc", true, 0},
      {u"C:\\STORE\\Sub\\A.doc", true, 0},  // names that do not exist exactly match ignoring case
      {u"C:\\store\\in.doc", true, 0},
      {u"C:\\store\\sub\\..\\sub\\a.doc", true, 0},
      {u"C:\\store", false, ERROR_ACCESS_DENIED},
      {u"C:\\storeroom\\b.doc", false, ERROR_ACCESS_DENIED},
      {u"C:\\store\\..\\secret.doc", false, ERROR_ACCESS_DENIED},
      {u"C:\\store\\out.doc", false, ERROR_ACCESS_DENIED},
      {u"C:\\store\\missing.doc", false, ERROR_FILE_NOT_FOUND},
  };
  for (const auto& c : cases) {
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(platform::PathLiesInsideFolder(c.path, u"C:\\store\\") != FALSE, c.inside)
        << std::string(c.path, c.path + std::char_traits<char16_t>::length(c.path));
    if (!c.inside) {
      EXPECT_EQ(GetLastError(), c.error);
    }
  }
}

}  // namespace
