// Built-in modules by name, a real shared object by path, and the errors of
// missing modules and entry points.
#include "platform/loader/loader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/win32/errors.h"
#include "platform/win32/handles.h"
#include "platform/win32/messages.h"
#include "platform/win32/paths.h"
#include "testsupport/build_paths.h"

namespace {

// Exercises the loader through LoadLibraryW, GetProcAddress, FreeLibrary and FormatMessageW, with
// a built-in module made of constant tables and a real shared object that goes through dlopen. The
// fixture registers the built-in before each test and takes it out afterwards, so bare names
// resolve only in between. Each successful load is paired with a FreeLibrary, because a leftover
// reference would keep the module loaded for later tests. The last test builds its own folder tree
// to show which locations a library file may be loaded from.
int Twice(int value) { return value * 2; }

const platform::BuiltinEntryPoint kEntries[] = {
    {"Twice", reinterpret_cast<FARPROC>(&Twice)},
};
const platform::BuiltinMessage kMessages[] = {
    {0x80040111, u"The test library has no such object."},
};
// The loader walks both tables by these counts, so they must change with the arrays. It also keeps
// this pointer and uses the address as the module's identity, which is why the object is static.
const platform::BuiltinModule kModule = {u"VokTest.dll", kEntries, 1, kMessages, 1};

// The Windows form of a Linux path: drive Z: is the Linux root.
std::u16string WindowsPath(const std::string& linux) {
  std::u16string path = u"Z:";
  // "/tmp/a.so" becomes "Z:\tmp\a.so". Each byte is widened on its own, so the path must be ASCII.
  for (char ch : linux) path += ch == '/' ? u'\\' : static_cast<char16_t>(ch);
  return path;
}

class LoaderTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::RegisterBuiltinModule(&kModule); }
  // Unregistering erases by pointer and does nothing when the module is already gone, so a test
  // may unregister it itself.
  void TearDown() override { platform::UnregisterBuiltinModule(&kModule); }
};

TEST_F(LoaderTest, ABuiltInModuleLoadsByNameAndBindsItsEntries) {
  // The last name has no dot, so the loader appends ".dll" and compares "VOKTEST.dll" ignoring
  // case.
  for (const char16_t* name : {u"VokTest.dll", u"voktest.DLL", u"VOKTEST"}) {
    SCOPED_TRACE(std::string(name, name + std::char_traits<char16_t>::length(name)));
    HMODULE module = LoadLibraryW(name);
    ASSERT_NE(module, nullptr);
    auto twice = reinterpret_cast<int (*)(int)>(GetProcAddress(module, "Twice"));
    ASSERT_NE(twice, nullptr);
    EXPECT_EQ(twice(21), 42);
    EXPECT_EQ(GetProcAddress(module, "twice"), nullptr);  // entry names compare exactly
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    EXPECT_TRUE(FreeLibrary(module));
  }
}

TEST_F(LoaderTest, LoadingTwiceSharesTheModuleUntilTheLastFree) {
  HMODULE first = LoadLibraryW(u"VokTest.dll");
  HMODULE second = LoadLibraryW(u"VokTest.dll");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  // Two loads made two references; this takes the count to one, so the entry must still resolve.
  EXPECT_TRUE(FreeLibrary(first));
  EXPECT_NE(GetProcAddress(second, "Twice"), nullptr);
  EXPECT_TRUE(FreeLibrary(second));
  // At zero the handle itself is gone, so the error concerns the handle and not the entry name.
  EXPECT_EQ(GetProcAddress(second, "Twice"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(LoaderTest, ARealSharedObjectLoadsByPath) {
  // The module must be built in the test program's folder or below it, or the load is refused with
  // ERROR_ACCESS_DENIED.
  const std::u16string path = WindowsPath(build_paths::Path("loader_test_module"));
  HMODULE module = LoadLibraryW(path.c_str());
  ASSERT_NE(module, nullptr) << GetLastError();
  auto add = reinterpret_cast<int (*)(int, int)>(GetProcAddress(module, "VokTestAdd"));
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add(2, 3), 5);
  // The second load finds the same dlopen handle, drops the extra dlopen reference and adds a
  // module reference, hence the two FreeLibrary calls below.
  EXPECT_EQ(LoadLibraryW(path.c_str()), module);
  EXPECT_EQ(GetProcAddress(module, "VokTestMissing"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_TRUE(FreeLibrary(module));
}

TEST_F(LoaderTest, MissingModulesAndFilesThatAreNoModules) {
  struct Case {
    std::u16string name;
    DWORD error;
  };
  // Existence is checked before location: the ".missing" path reports ERROR_MOD_NOT_FOUND, while
  // the existing source file gets as far as the folder check.
  const Case cases[] = {
      {u"NoSuchLibrary.dll", ERROR_MOD_NOT_FOUND},
      {u"Z:\\no\\such\\folder\\library.so", ERROR_MOD_NOT_FOUND},
      {WindowsPath(build_paths::Path("loader_test_module")) + u".missing", ERROR_MOD_NOT_FOUND},
      {WindowsPath(build_paths::Path("loader_test_source")), ERROR_ACCESS_DENIED},  // outside the library folders
  };
  for (const Case& c : cases) {
    // Cleared so that an equal code left by the previous case cannot satisfy the check.
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(c.name.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
  // A module taken out of the name map is no longer found.
  platform::UnregisterBuiltinModule(&kModule);
  EXPECT_EQ(LoadLibraryW(u"VokTest.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

TEST_F(LoaderTest, MessagesComeFromTheModulesTable) {
  HMODULE module = LoadLibraryW(u"VokTest.dll");
  ASSERT_NE(module, nullptr);
  char16_t text[128] = {};
  const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS, module, 0x80040111,
                                      0, text, 128, nullptr);
  EXPECT_EQ(std::u16string(text, length), u"The test library has no such object.\r\n");
  // 12345 is not in the module's table, so no text is found and the length is 0.
  EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_HMODULE, module, 12345, 0, text, 128, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_MR_MID_NOT_FOUND);
  EXPECT_TRUE(FreeLibrary(module));
}

}  // namespace

namespace {

namespace fs = std::filesystem;

// A library file loads from the machine's system folder and the common
// files' system folder (with their subfolders) and from the program's own
// folder; one anywhere else is refused without being opened, also when a
// link or ".." leads there from an allowed folder.
TEST_F(LoaderTest, LibraryFilesLoadOnlyFromTheFoldersLibrariesBelongIn) {
  // Must come before the loads: the "C:" paths below resolve under this root's drive_c.
  platform::ScopedMachineRoot root;
  const std::string drive = root.Path() + "/drive_c";
  const std::string module = build_paths::Path("loader_test_module");
  // All three copies have the same content, so a refusal can only come from where the file lies.
  for (const char* folder : {"/Windows/system32/sub", "/Program Files/Common Files/SYSTEM", "/elsewhere"}) {
    fs::create_directories(drive + folder);
    fs::copy_file(module, drive + folder + "/copied.so");
  }
  // Lies in an allowed folder, so it passes the location check and fails only in dlopen.
  std::ofstream(drive + "/Windows/system32/text.dll") << "no library";
  fs::create_symlink(drive + "/elsewhere/copied.so", drive + "/Windows/system32/linked.so");

  for (const char16_t* allowed :
       {u"C:\\Windows\\system32\\sub\\copied.so", u"C:\\Program Files\\Common Files\\SYSTEM\\copied.so"}) {
    HMODULE loaded = LoadLibraryW(allowed);
    ASSERT_NE(loaded, nullptr) << GetLastError();
    EXPECT_NE(GetProcAddress(loaded, "VokTestAdd"), nullptr);
    EXPECT_TRUE(FreeLibrary(loaded));
  }
  struct Case {
    const char16_t* path;
    DWORD error;
  };
  // The ".." case climbs from system32 through Windows to the drive root, then enters elsewhere;
  // like the link, it is judged by the resolved path.
  const Case cases[] = {
      {u"C:\\elsewhere\\copied.so", ERROR_ACCESS_DENIED},
      {u"C:\\Windows\\system32\\linked.so", ERROR_ACCESS_DENIED},
      {u"C:\\Windows\\system32\\..\\..\\elsewhere\\copied.so", ERROR_ACCESS_DENIED},
      {u"C:\\Windows\\system32\\text.dll", ERROR_BAD_EXE_FORMAT},
      {u"C:\\Windows\\system32\\missing.so", ERROR_MOD_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(c.path), nullptr)
        << std::string(c.path, c.path + std::char_traits<char16_t>::length(c.path));
    EXPECT_EQ(GetLastError(), c.error) << std::string(c.path, c.path + std::char_traits<char16_t>::length(c.path));
  }
}

}  // namespace
