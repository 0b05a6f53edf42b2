// The registry: seeded keys on a fresh machine, case-blind names keeping their
// case, the classes root as a view, sizes and error codes, deleting and
// enumerating keys, the remote registry of a listed machine root, and two
// processes changing one key keeping both changes.
#include "platform/winreg/winreg.h"

#include <sys/stat.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win32/errors.h"
#include "platform/win32/paths.h"
#include "platform/winreg/machine_db.h"
#include "testsupport/child_process.h"

namespace {

// Exercises the registry calls against the database of a temporary machine root, so a test starts
// from the seeded keys and not from another test's changes. Create and the tests put opened
// handles into open_, and TearDown closes them while root_ still exists. SetText, SetNumber and
// ReadText wrap the byte-based value calls, so most checks can compare plain texts and numbers.
// The last test adds child processes that write to the same database at once.
class RegistryTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (HKEY key : open_) RegCloseKey(key);
  }
  // The fixture owns the returned handle, so a test must not close it unless it also takes it out
  // of open_.
  HKEY Create(HKEY root, const char16_t* path) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExW(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    open_.push_back(key);
    return key;
  }
  static LSTATUS SetText(HKEY key, const char16_t* name, std::u16string text, DWORD type = REG_SZ) {
    // The size is in bytes and counts the final zero: "abcdef" is stored as (6 + 1) * 2 = 14
    // bytes.
    return RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>((text.size() + 1) * 2));
  }
  static LSTATUS SetNumber(HKEY key, const char16_t* name, DWORD number) {
    return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4);
  }
  // Asks for the size first, then reads into a text of that size. A null name reads the key's
  // default value. Failures come back as marker texts, so a comparison in the test shows which of
  // the two calls failed.
  static std::u16string ReadText(HKEY key, const char16_t* name) {
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return u"<missing>";
    // The size is in bytes and a character takes two, so 14 bytes make 7 characters. The stored
    // final zero is among them and is stripped below.
    std::u16string text(size / 2, u'\0');
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(text.data()), &size) != ERROR_SUCCESS) {
      return u"<failed>";
    }
    while (!text.empty() && text.back() == u'\0') text.pop_back();
    return text;
  }

  platform::ScopedMachineRoot root_;
  std::vector<HKEY> open_;
};

TEST_F(RegistryTest, SeededKeysAreThereOnAFreshMachine) {
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  open_.push_back(key);
  EXPECT_EQ(ReadText(key, u"CommonFilesDir"), u"C:\\Program Files\\Common Files");
  HKEY sub = nullptr;
  // Opens the sub-key relative to an open key instead of from a root.
  EXPECT_EQ(RegOpenKeyExW(key, u"SharedDLLs", 0, KEY_READ, &sub), ERROR_SUCCESS);
  open_.push_back(sub);
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\Brindlecove", 0, KEY_READ, &sub), ERROR_SUCCESS);
  open_.push_back(sub);
  // The database is readable by its owner only.
  struct stat st;
  ASSERT_EQ(stat((root_.Path() + "/machine.db").c_str(), &st), 0);
  // The mask picks the permission bits of group and others: mode 0600 leaves 0, while 0640 would
  // leave 040.
  EXPECT_EQ(st.st_mode & 0077, 0u);
}

TEST_F(RegistryTest, NamesAreCaseBlindAndKeepTheirCase) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Test\\Inner");
  ASSERT_EQ(SetText(key, u"MixedCase", u"one"), ERROR_SUCCESS);
  ASSERT_EQ(SetText(key, u"MIXEDCASE", u"two"), ERROR_SUCCESS);  // the same value
  HKEY again = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"software\\TEST\\inner", 0, KEY_READ, &again), ERROR_SUCCESS);
  open_.push_back(again);
  EXPECT_EQ(ReadText(again, u"mixedcase"), u"two");
  DWORD values = 0;
  ASSERT_EQ(RegQueryInfoKeyW(again, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                             nullptr, nullptr),
            ERROR_SUCCESS);
  // Both writes went to one value, so the count is 1 and the second text replaced the first.
  EXPECT_EQ(values, 1u);
  char16_t name[32];
  DWORD length = 32;
  ASSERT_EQ(RegEnumValueW(again, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  // The name keeps the spelling of the write that created the value, although a later write
  // spelled it differently.
  EXPECT_EQ(std::u16string(name, length), u"MixedCase");

  DWORD disposition = 0;
  HKEY created = nullptr;
  // "Test" came into being as the parent of "Inner", so creating it again in another case must
  // open it and say so in the disposition.
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\test", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &created,
                            &disposition),
            ERROR_SUCCESS);
  open_.push_back(created);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
}

// Writes through the classes root and reads through the machine key's path, in another case. The
// default value is written with an empty name and read with a null one, so the two must mean the
// same.
TEST_F(RegistryTest, ClassesRootIsAViewOfTheMachineClassesKey) {
  HKEY key = Create(HKEY_CLASSES_ROOT, u".txt");
  ASSERT_EQ(SetText(key, u"", u"txtfile"), ERROR_SUCCESS);
  HKEY view = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Classes\\.TXT", 0, KEY_READ, &view), ERROR_SUCCESS);
  open_.push_back(view);
  EXPECT_EQ(ReadText(view, nullptr), u"txtfile");
}

TEST_F(RegistryTest, SizeQueriesAndErrorCodes) {
  HKEY key = Create(HKEY_CURRENT_USER, u"SOFTWARE\\Sizes");
  ASSERT_EQ(SetText(key, u"Text", u"abcdef"), ERROR_SUCCESS);
  DWORD type = 0;
  DWORD size = 0;
  ASSERT_EQ(RegQueryValueExW(key, u"Text", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  // Six characters and the final zero, two bytes each. A null buffer asks for the size alone and
  // succeeds.
  EXPECT_EQ(size, 14u);
  BYTE small[4];
  // The size goes in as the buffer's room and comes out as the data's size, so it has to be set
  // again before this call.
  size = sizeof(small);
  EXPECT_EQ(RegQueryValueExW(key, u"Text", nullptr, &type, small, &size), ERROR_MORE_DATA);
  // A buffer that is too small still learns the full size, which lets a caller allocate and try
  // again.
  EXPECT_EQ(size, 14u);
  EXPECT_EQ(RegQueryValueExW(key, u"Missing", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteValueW(key, u"Missing"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteValueW(key, u"TEXT"), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExW(key, u"Text", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);

  HKEY missing = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Nowhere", 0, KEY_READ, &missing), ERROR_FILE_NOT_FOUND);
  // A failed open leaves the handle as it was, here null.
  EXPECT_EQ(missing, nullptr);
  EXPECT_EQ(RegCloseKey(reinterpret_cast<HKEY>(0x1234)), ERROR_INVALID_HANDLE);
  EXPECT_EQ(SetNumber(reinterpret_cast<HKEY>(0x1234), u"x", 1), ERROR_INVALID_HANDLE);

  // A name buffer one character short of the terminator.
  Create(key, u"abcd");
  char16_t name[4];
  // The length counts characters, and the buffer needs room for the final zero: "abcd" does not
  // fit in 4 but fits in 5.
  DWORD length = 4;
  EXPECT_EQ(RegEnumKeyExW(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  length = 5;
  char16_t fits[5];
  EXPECT_EQ(RegEnumKeyExW(key, 0, fits, &length, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  // On success the length leaves out the final zero, so it is 4 and must be raised to 5 again for
  // the next call.
  EXPECT_EQ(length, 4u);
  length = 5;
  // The key has one sub-key, at index 0, so index 1 is past the end.
  EXPECT_EQ(RegEnumKeyExW(key, 1, fits, &length, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
}

TEST_F(RegistryTest, DeletingKeys) {
  HKEY parent = Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Gone");
  HKEY child = Create(parent, u"Child");
  ASSERT_EQ(SetNumber(child, u"n", 1), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Gone"), ERROR_ACCESS_DENIED);  // it has a sub-key
  // The sub-key is named relative to its parent's handle, and deleting works although the child's
  // own handle is still open.
  EXPECT_EQ(RegDeleteKeyW(parent, u"CHILD"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyW(parent, u"Child"), ERROR_FILE_NOT_FOUND);
  // A handle to a deleted key takes no values.
  EXPECT_EQ(SetNumber(child, u"n", 2), 1018);
  // The same call that was denied above succeeds now that the sub-key is gone.
  EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Gone"), ERROR_SUCCESS);
  HKEY missing = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Gone", 0, KEY_READ, &missing), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, EnumerationKeepsCreationOrderAndTypes) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Order");
  // These names are in neither alphabetical nor reverse order, so a sorted listing would fail the
  // comparison below.
  for (const char16_t* name : {u"zeta", u"alpha", u"Mid"}) Create(key, name);
  ASSERT_EQ(SetNumber(key, u"n", 7), ERROR_SUCCESS);
  ASSERT_EQ(SetText(key, u"e", u"%TEMP%", REG_EXPAND_SZ), ERROR_SUCCESS);
  const BYTE bytes[] = {1, 2, 3};
  ASSERT_EQ(RegSetValueExW(key, u"b", 0, REG_BINARY, bytes, 3), ERROR_SUCCESS);
  std::vector<std::u16string> names;
  // The index grows until the call reports the end. The length is set anew on each pass because
  // the call overwrites it with the name's length.
  for (DWORD i = 0;; ++i) {
    char16_t name[64];
    DWORD length = 64;
    const LSTATUS status = RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(status, ERROR_SUCCESS);
    names.emplace_back(name, length);
  }
  EXPECT_EQ(names, (std::vector<std::u16string>{u"zeta", u"alpha", u"Mid"}));
  std::vector<DWORD> types;
  for (DWORD i = 0;; ++i) {
    char16_t name[64];
    DWORD length = 64;
    DWORD type = 0;
    const LSTATUS status = RegEnumValueW(key, i, name, &length, nullptr, &type, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(status, ERROR_SUCCESS);
    types.push_back(type);
  }
  // The types follow the order in which "n", "e" and "b" were set, which is not the order of their
  // names.
  EXPECT_EQ(types, (std::vector<DWORD>{REG_DWORD, REG_EXPAND_SZ, REG_BINARY}));
  DWORD subKeys = 0, longestKey = 0, longestName = 0, longestData = 0;
  ASSERT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subKeys, &longestKey, nullptr, nullptr, &longestName,
                             &longestData, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(subKeys, 3u);
  // "alpha" is the longest key name, counted in characters without the final zero.
  EXPECT_EQ(longestKey, 5u);
  EXPECT_EQ(longestName, 1u);
  // Data is measured in bytes: "%TEMP%" with its zero takes (6 + 1) * 2 = 14, more than the 4 of
  // the number and the 3 of the binary value.
  EXPECT_EQ(longestData, 14u);
}

TEST_F(RegistryTest, RemoteRegistryReachesTheListedMachineRoot) {
  // The second root is the current machine (FS2) while it lives; the first
  // root stands for the remote machine FS1.
  platform::ScopedMachineRoot other;
  const std::string otherRoot = other.Path();
  {
    // Written to the second root, so finding it later tells which machine a handle leads to.
    HKEY key = Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Remote");
    ASSERT_EQ(SetText(key, u"Where", u"FS2"), ERROR_SUCCESS);
  }
  const std::string firstRoot = root_.Path();
  ASSERT_NE(firstRoot, otherRoot);

  HKEY remote = nullptr;
  // A computer that FS2 does not list is unknown.
  EXPECT_EQ(RegConnectRegistryW(u"\\\\NOSUCH", HKEY_LOCAL_MACHINE, &remote), ERROR_BAD_NETPATH);
  ASSERT_TRUE(platform::AddKnownComputer(u"FS1", firstRoot));
  // The computer was listed as "FS1" and is asked for in lower case, so the name must match
  // ignoring case.
  ASSERT_EQ(RegConnectRegistryW(u"\\\\fs1", HKEY_LOCAL_MACHINE, &remote), ERROR_SUCCESS);
  open_.push_back(remote);
  HKEY key = nullptr;
  // The key exists on the current machine but not on the remote one, which proves that the handle
  // reaches the other root's database.
  EXPECT_EQ(RegOpenKeyExW(remote, u"SOFTWARE\\Remote", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  HKEY written = Create(remote, u"SOFTWARE\\FromFS2");
  ASSERT_EQ(SetText(written, u"By", u"FS2"), ERROR_SUCCESS);
  // The own name and "." give this machine.
  HKEY local = nullptr;
  ASSERT_EQ(RegConnectRegistryW(u".", HKEY_LOCAL_MACHINE, &local), ERROR_SUCCESS);
  open_.push_back(local);
  ASSERT_EQ(RegOpenKeyExW(local, u"SOFTWARE\\Remote", 0, KEY_READ, &key), ERROR_SUCCESS);
  open_.push_back(key);
  EXPECT_EQ(ReadText(key, u"Where"), u"FS2");
  // The name also works without the leading backslashes, but the current user's root cannot be
  // reached this way.
  EXPECT_EQ(RegConnectRegistryW(u"FS1", HKEY_CURRENT_USER, &local), ERROR_INVALID_HANDLE);
  // The second root ends with this function, before TearDown runs, so the handles are closed here
  // while both roots exist. Clearing the list keeps TearDown from closing them twice.
  for (HKEY open : open_) RegCloseKey(open);
  open_.clear();
}

TEST_F(RegistryTest, TwoProcessesChangingOneKeyKeepBothChanges) {
  Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Shared");
  constexpr int kWrites = 60;
  // Makes the body of one child process. The prefix is captured by value because this outer call
  // has returned by the time the body runs, and a failure is answered as false for the parent to
  // check.
  auto writer = [](const char16_t* prefix) {
    return [prefix]() {
      for (int i = 0; i < kWrites; ++i) {
        HKEY key = nullptr;
        const std::u16string sub = std::u16string(u"SOFTWARE\\Shared\\") + prefix;
        // The first pass creates the process's own sub-key and the later ones open it again, so
        // key creation and value writes of the two processes keep mixing.
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, sub.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
            ERROR_SUCCESS) {
          return false;
        }
        HKEY shared = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Shared", 0, KEY_ALL_ACCESS, &shared) != ERROR_SUCCESS) {
          return false;
        }
        // The names run from "a0" to "a59" and from "b0" to "b59", so the processes never
        // overwrite each other's values and a missing one means a lost change.
        std::u16string name = prefix;
        for (char ch : std::to_string(i)) name.push_back(static_cast<char16_t>(ch));
        const DWORD value = static_cast<DWORD>(i);
        const bool ok = RegSetValueExW(shared, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4) ==
                        ERROR_SUCCESS;
        // Both handles are closed before the result is looked at, so a failed write does not leave
        // them open.
        RegCloseKey(shared);
        RegCloseKey(key);
        if (!ok) return false;
      }
      return true;
    };
  };
  const pid_t first = platform_test::StartChild(writer(u"a"));
  const pid_t second = platform_test::StartChild(writer(u"b"));
  // Both children must have ended before the counts below are final.
  ASSERT_TRUE(platform_test::WaitChild(first));
  ASSERT_TRUE(platform_test::WaitChild(second));
  HKEY shared = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Shared", 0, KEY_READ, &shared), ERROR_SUCCESS);
  open_.push_back(shared);
  DWORD subKeys = 0, values = 0;
  ASSERT_EQ(RegQueryInfoKeyW(shared, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr, nullptr,
                             nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(subKeys, 2u);
  // Two processes with 60 values each make 120.
  EXPECT_EQ(values, 2u * kWrites);
}

}  // namespace
