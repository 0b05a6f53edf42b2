// The registry key object and the maker's and product's settings, on a fresh
// machine root per test.
#include "config/access/registry_access.h"

#include <gtest/gtest.h>

#include "core/binary/binary.h"
#include "core/seams.h"
#include "core/strings/array_string.h"
#include "core/values.h"
#include "infoblock/classes.h"
#include "infoblock/block/infoblock.h"
#include "platform/win32/errors.h"
#include "platform/win32/paths.h"
#include "system/classes.h"

namespace {

// Writes, reads, lists and searches registry values under a machine root that is fresh for each
// test, and checks results, stored types and recorded errors. Errors collect on the object that
// did the work: on the CVOKRegistryKey for its own methods, on the passed block for the free
// functions. Product settings also need a current application, which this stub supplies; its
// product name is a plain member so that a test can change it midway.
class ProductApplication : public IVOKApplication {
 public:
  CString GetProductGeneric() const override { return product; }
  CString product = u"Mail Steward";
};

class RegistryAccessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitInfoBlockLibrary();
    InitSystemLibrary();
    // Opens the key that most tests work on. A fatal failure in SetUp makes googletest skip the
    // test body, so no test runs with an unopened key.
    ASSERT_TRUE(key_.CreateKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Test"));
  }

  // Declared before key_, so it is built first and destroyed last; the key is gone before its root
  // is.
  platform::ScopedMachineRoot root_;
  CVOKRegistryKey key_;
};

TEST_F(RegistryAccessTest, ValuesRoundTripByTheirClass) {
  mDWORD seven;
  seven.SetValue(7);
  mBOOL yes;
  yes.SetValue(TRUE);
  CVOKString text(u"hello");
  CVOKBinary bytes;
  // Holds a zero byte and 0xFF, so bytes cut at a terminator or treated as text would not compare
  // equal.
  const BYTE raw[] = {0, 1, 0xFF};
  bytes.SetData(raw, 3);
  ASSERT_TRUE(key_.SetValue(u"Number", &seven));
  ASSERT_TRUE(key_.SetValue(u"Flag", &yes));
  ASSERT_TRUE(key_.SetValue(u"Text", &text));
  ASSERT_TRUE(key_.SetValue(u"Bytes", &bytes));

  DWORD type = 0;
  DWORD size = 0;
  // Asks the Win32 function directly, with no data buffer, for the stored type and size. "hello"
  // is 5 characters plus the terminator, 6 * 2 = 12 bytes.
  ASSERT_EQ(RegQueryValueExW(key_.GetKey(), u"Text", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(size, 12u);  // the terminator included
  ASSERT_EQ(RegQueryValueExW(key_.GetKey(), u"Number", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);

  mDWORD number;
  mBOOL flag;
  CVOKString readText;
  CVOKBinary readBytes;
  BOOL exists = FALSE;
  // Written as "Number" and read as "number": value names are matched without regard to case.
  EXPECT_TRUE(key_.ReadValue(u"number", &number, TRUE, nullptr, &exists));
  EXPECT_TRUE(exists);
  EXPECT_EQ(number.GetValue(), 7u);
  EXPECT_TRUE(key_.ReadValue(u"Flag", &flag, TRUE, nullptr, nullptr));
  EXPECT_TRUE(flag.GetValue());
  EXPECT_TRUE(key_.ReadValue(u"Text", &readText, TRUE, nullptr, nullptr));
  EXPECT_EQ(readText.GetCString(), CString(u"hello"));
  EXPECT_TRUE(key_.ReadValue(u"Bytes", &readBytes, TRUE, nullptr, nullptr));
  EXPECT_TRUE(readBytes.IsEqualData(bytes));

  // A class outside the four writes nothing and records nothing.
  mINT other;
  // An unsupported class just returns FALSE, whereas a null value also records VOK_ERROR_GENERAL.
  // The raw query in between confirms that no value was created.
  EXPECT_FALSE(key_.SetValue(u"Other", &other));
  EXPECT_EQ(key_.GetErrorCount(), 0);
  EXPECT_EQ(RegQueryValueExW(key_.GetKey(), u"Other", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(key_.SetValue(u"Null", nullptr));
  EXPECT_TRUE(key_.HasErrorCode(VOK_ERROR_GENERAL));
}

TEST_F(RegistryAccessTest, MissingValuesAndDefaults) {
  CVOKString fallback(u"default");
  CVOKString value(u"old");
  // Set to TRUE beforehand, so the FALSE below must come from the call.
  BOOL exists = TRUE;
  // A missing value that is not required counts as success, and the default replaces the old
  // content.
  EXPECT_TRUE(key_.ReadValue(u"Missing", &value, FALSE, &fallback, &exists));
  EXPECT_FALSE(exists);
  EXPECT_EQ(value.GetCString(), CString(u"default"));

  exists = TRUE;
  // Required and without a default, the read returns FALSE but records no error, so a caller has
  // to look at the result. The value is emptied: "default" from the first read is gone.
  EXPECT_FALSE(key_.ReadValue(u"Missing", &value, TRUE, nullptr, &exists));
  EXPECT_FALSE(exists);
  EXPECT_EQ(key_.GetErrorCount(), 0);
  EXPECT_TRUE(value.IsEmpty());

  EXPECT_TRUE(key_.DeleteValue(u"Missing"));
}

TEST_F(RegistryAccessTest, StoredTypesTheClassRefuses) {
  const std::u16string expand = u"%TEMP%";
  ASSERT_EQ(
      RegSetValueExW(key_.GetKey(), u"Expand", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(expand.c_str()), 14),
      ERROR_SUCCESS);
  const BYTE shortNumber[] = {1, 2};
  ASSERT_EQ(RegSetValueExW(key_.GetKey(), u"Short", 0, REG_DWORD, shortNumber, 2), ERROR_SUCCESS);
  CVOKString text(u"x");
  ASSERT_TRUE(key_.SetValue(u"Text", &text));
  struct Case {
    const char16_t* name;
    CVOKObject* value;
    DWORD code;
  };
  mDWORD number;
  CVOKString intoText;
  mINT other;
  mDWORD fallback;
  fallback.SetValue(5);
  const Case cases[] = {
      {u"Text", &number, VOK_ERROR_NULL_OBJECT},      // REG_SZ into a number
      {u"Expand", &intoText, VOK_ERROR_NULL_OBJECT},  // only REG_SZ is text
      {u"Short", &number, VOK_ERROR_NULL_OBJECT},     // a DWORD shorter than 4 bytes
      {u"Text", &other, VOK_ERROR_GENERAL},           // a class outside the table
  };
  for (const Case& c : cases) {
    // Errors pile up on the shared key. Without clearing, the code left by the first case would
    // satisfy the next two even if they recorded nothing.
    key_.ClearErrors();
    // The message takes the first four characters of the name, so a name added to the table needs
    // at least four.
    EXPECT_FALSE(key_.ReadValue(c.name, c.value, FALSE, nullptr, nullptr)) << std::string(c.name, c.name + 4);
    EXPECT_TRUE(key_.HasErrorCode(c.code));
  }
  // The default stays when the stored type is refused.
  key_.ClearErrors();
  EXPECT_FALSE(key_.ReadValue(u"Text", &number, FALSE, &fallback, nullptr));
  // The call fails and the number is 5 all the same: the default was put in although the stored
  // text could not be used.
  EXPECT_EQ(number.GetValue(), 5u);
}

TEST_F(RegistryAccessTest, KeysExistEnumerateAndNamesOfOneType) {
  BOOL exists = TRUE;
  CVOKRegistryKey probe;
  // The result says whether the question could be answered; the answer itself comes back in
  // exists. Asking leaves the probe without an open key.
  EXPECT_TRUE(probe.KeyExists(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Nowhere", exists));
  EXPECT_FALSE(exists);
  EXPECT_TRUE(probe.KeyExists(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Test", exists));
  EXPECT_TRUE(exists);
  EXPECT_EQ(probe.GetKey(), nullptr);

  CVOKRegistryKey child;
  ASSERT_TRUE(child.CreateKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Test\\B"));
  ASSERT_TRUE(child.CreateKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Test\\A"));
  CVOKArrayString names;
  // Listing sub-keys replaces the array's content, so "stale" must vanish. B precedes A because
  // the names come in the order of creation, unsorted.
  names.Add(u"stale");
  ASSERT_TRUE(key_.EnumerateSubKeys(names));
  ASSERT_EQ(names.GetCount(), 2);
  EXPECT_EQ(names.GetAt(0).GetCString(), CString(u"B"));

  mDWORD one;
  CVOKString text(u"t");
  key_.SetValue(u"d1", &one);
  key_.SetValue(u"s1", &text);
  key_.SetValue(u"d2", &one);
  CVOKArrayString dwords;
  // Listing value names appends instead: "kept" stays and d1 and d2 follow, which makes 3. The
  // text value s1 is filtered out by its type.
  dwords.Add(u"kept");
  ASSERT_TRUE(key_.EnumerateValueNames(dwords, REG_DWORD));
  ASSERT_EQ(dwords.GetCount(), 3);
  EXPECT_EQ(dwords.GetAt(0).GetCString(), CString(u"kept"));
  EXPECT_EQ(dwords.GetAt(2).GetCString(), CString(u"d2"));
}

TEST_F(RegistryAccessTest, MakerAndProductValues) {
  CVOKInfoBlock block;
  mDWORD fallback;
  fallback.SetValue(42);
  mDWORD value;
  // Reading does not create the maker's sub-key.
  EXPECT_TRUE(ReadMakerValue(&block, u"Nothing Here", TRUE, u"Level", &value, FALSE, &fallback));
  EXPECT_EQ(value.GetValue(), 42u);
  BOOL exists = TRUE;
  CVOKRegistryKey probe;
  ASSERT_TRUE(probe.KeyExists(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Brindlecove\\Nothing Here", exists));
  EXPECT_FALSE(exists);
  EXPECT_FALSE(ReadMakerValue(&block, u"Nothing Here", TRUE, u"Level", &value, TRUE, nullptr));

  // Without an application the product's settings are refused.
  mDWORD three;
  three.SetValue(3);
  // No application is set yet, so there is no product name to build the key from, and the refusal
  // is recorded on the block.
  EXPECT_FALSE(WriteProductValue(&block, FALSE, u"Level", &three));
  EXPECT_TRUE(block.HasErrorCode(VOK_ERROR_GENERAL));
  ProductApplication app;
  // Makes app the current application until the end of the test. It is declared after app, so it
  // ends first.
  CVOKScopedApplication scope(&app);
  block.ClearErrors();
  ASSERT_TRUE(WriteProductValue(&block, FALSE, u"Level", &three));
  EXPECT_TRUE(ReadProductValue(&block, FALSE, u"level", &value, TRUE, nullptr));
  EXPECT_EQ(value.GetValue(), 3u);
  EXPECT_FALSE(ReadProductValue(&block, TRUE, u"level", &value, TRUE, nullptr));  // not below HKLM
  // An empty product name is refused as well, even though the application is still set and the
  // value was readable just before.
  app.product = u"";
  EXPECT_FALSE(ReadProductValue(&block, FALSE, u"level", &value, TRUE, nullptr));
}

TEST_F(RegistryAccessTest, CommonFilesAppPathsAndSubKeySearch) {
  CVOKInfoBlock block;
  CVOKString folder;
  ASSERT_TRUE(ReadCommonFilesFolder(&block, folder));
  EXPECT_EQ(folder.GetCString(), CString(u"C:\\Program Files\\Common Files\\"));

  // A program without an entry gives FALSE and no error, since not being installed is an ordinary
  // answer.
  EXPECT_FALSE(ReadAppPath(&block, u"Outlook.exe", folder));
  EXPECT_EQ(block.GetErrorCount(), 0);
  CVOKRegistryKey app;
  ASSERT_TRUE(
      app.CreateKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Outlook.exe"));
  CVOKString path(u"C:\\Office");
  ASSERT_TRUE(app.SetValue(u"Path", &path));
  ASSERT_TRUE(ReadAppPath(&block, u"OUTLOOK.EXE", folder));
  // The stored path has no final backslash; the reader adds it, so file names can be appended
  // directly.
  EXPECT_EQ(folder.GetCString(), CString(u"C:\\Office\\"));

  for (const char16_t* name : {u"P1", u"P2", u"P3"}) {
    CVOKRegistryKey profile;
    ASSERT_TRUE(profile.CreateKey(HKEY_LOCAL_MACHINE, CString(u"SOFTWARE\\Test\\") + name));
    CVOKString display(CString(u"Profile ") + name);
    profile.SetValue(u"Name", &display);
  }
  CVOKString found;
  const CVOKString wanted(u"profile p2");
  const CVOKString none(u"none");
  // The sub-key whose "Name" value equals the wanted text, ignoring case, is returned by its key
  // name: "profile p2" finds P2.
  ASSERT_TRUE(FindRegistrySubKeyByValue(&block, key_.GetKey(), u"Name", &wanted, found));
  EXPECT_EQ(found.GetCString(), CString(u"P2"));
  // Finding nothing is still a success. The result is emptied, so P2 from the search before does
  // not linger.
  ASSERT_TRUE(FindRegistrySubKeyByValue(&block, key_.GetKey(), u"Name", &none, found));
  EXPECT_TRUE(found.IsEmpty());
}

TEST_F(RegistryAccessTest, RemoteConnectionErrors) {
  CVOKRegistryKey remote;
  EXPECT_FALSE(remote.ConnectRemote(CString(), HKEY_LOCAL_MACHINE));
  EXPECT_TRUE(remote.HasErrorCode(VOK_ERROR_GENERAL));
  // An empty computer name is refused with the general code, while an unreachable one passes on
  // the Win32 error.
  EXPECT_FALSE(remote.ConnectRemote(u"NOSUCH", HKEY_LOCAL_MACHINE));
  EXPECT_TRUE(remote.IsLastError(ERROR_BAD_NETPATH, VOK_CODETYPE_WIN32));
  ASSERT_TRUE(remote.ConnectRemote(u".", HKEY_LOCAL_MACHINE));
  CVOKRegistryKey sub;
  // "." connects to this machine, so the key created in SetUp can be opened through the
  // connection.
  EXPECT_TRUE(sub.OpenKey(remote.GetKey(), CVOKString(u"SOFTWARE\\Test"), TRUE));
}

}  // namespace
