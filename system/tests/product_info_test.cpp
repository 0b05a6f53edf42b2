// The operating-system summary from version records, and the configured
// record of a machine.
#include "system/access/product_info.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "infoblock/classes.h"
#include "infoblock/block/infoblock.h"
#include "platform/win32/paths.h"
#include "system/classes.h"
#include "config/access/registry_access.h"

namespace {

// Builds an extended version record. The memset also clears szCSDVersion, so the service pack can
// be copied without its terminator. It is copied as two bytes per character and must stay below
// the 128 characters of that array.
OSVERSIONINFOEXW Record(DWORD platform, DWORD major, DWORD minor, DWORD build, const char16_t* servicePack,
                        BYTE productType, WORD suite) {
  OSVERSIONINFOEXW r;
  std::memset(&r, 0, sizeof(r));
  r.dwOSVersionInfoSize = sizeof(r);
  r.dwPlatformId = platform;
  r.dwMajorVersion = major;
  r.dwMinorVersion = minor;
  r.dwBuildNumber = build;
  std::memcpy(r.szCSDVersion, servicePack, std::u16string(servicePack).size() * 2);
  r.wProductType = productType;
  r.wSuiteMask = suite;
  return r;
}

class ProductInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitInfoBlockLibrary();
    InitSystemLibrary();
  }
  platform::ScopedMachineRoot root_;
};

TEST_F(ProductInfoTest, SummariesOfVersionRecords) {
  const DWORD NT = VER_PLATFORM_WIN32_NT, W9X = VER_PLATFORM_WIN32_WINDOWS;
  struct Case {
    OSVERSIONINFOEXW record;
    const char16_t* text;
  };
  // The texts are compared exactly, spaces included: an empty service pack leaves two spaces
  // before "(Build". When both suite bits are set, Enterprise wins over Blade. Only the low word
  // of the build number is shown, so 0x12345678 gives 0x5678 = 22136. NT version 6.0 has no
  // product name and starts with its edition. The Windows 9x texts carry no build, and their " C"
  // and " A" turn into OSR2 and SE. An unknown 9x version or platform gives an empty text.
  const Case cases[] = {
      {Record(NT, 5, 2, 3790, u"Service Pack 1", VER_NT_SERVER, VER_SUITE_ENTERPRISE),
       u"Microsoft Windows Server 2003 family, Enterprise Edition Service Pack 1 (Build 3790)"},
      {Record(NT, 5, 2, 3790, u"", VER_NT_SERVER, VER_SUITE_BLADE),
       u"Microsoft Windows Server 2003 family, Web Edition  (Build 3790)"},
      {Record(NT, 5, 2, 3790, u"", VER_NT_SERVER, VER_SUITE_BLADE | VER_SUITE_ENTERPRISE),
       u"Microsoft Windows Server 2003 family, Enterprise Edition  (Build 3790)"},
      {Record(NT, 5, 1, 2600, u"", VER_NT_WORKSTATION, 0), u"Microsoft Windows XP Professional  (Build 2600)"},
      {Record(NT, 5, 1, 2600, u"Service Pack 2", VER_NT_WORKSTATION, VER_SUITE_PERSONAL),
       u"Microsoft Windows XP Home Edition Service Pack 2 (Build 2600)"},
      {Record(NT, 5, 0, 2195, u"Service Pack 4", VER_NT_SERVER, 0),
       u"Microsoft Windows 2000 Service Pack 4 (Build 2195)"},
      {Record(NT, 5, 0, 2195, u"", VER_NT_DOMAIN_CONTROLLER, VER_SUITE_DATACENTER),
       u"Microsoft Windows 2000 Datacenter Server  (Build 2195)"},
      {Record(NT, 4, 0, 1381, u"Service Pack 5", VER_NT_DOMAIN_CONTROLLER, VER_SUITE_ENTERPRISE),
       u"Microsoft Windows NT Server 4.0, Enterprise Edition Service Pack 5 (Build 1381)"},
      {Record(NT, 6, 0, 0x12345678, u"Service Pack 1", VER_NT_WORKSTATION, 0),
       u"Professional Service Pack 1 (Build 22136)"},
      {Record(W9X, 4, 0, 950, u" C", 0, 0), u"Microsoft Windows 95 OSR2 "},
      {Record(W9X, 4, 10, 2222, u" A", 0, 0), u"Microsoft Windows 98 SE "},
      {Record(W9X, 4, 90, 3000, u"", 0, 0), u"Microsoft Windows Millennium Edition"},
      {Record(W9X, 5, 0, 1, u"", 0, 0), u""},
      {Record(VER_PLATFORM_WIN32s, 3, 1, 1, u"", 0, 0), u"Microsoft Win32s"},
      {Record(7, 5, 0, 1, u"", 0, 0), u""},
  };
  for (const Case& c : cases) {
    CVOKString text;
    // TRUE marks the record as extended, so the edition is taken from its product type and suite
    // fields.
    BuildOperatingSystemText(c.record, TRUE, text);
    EXPECT_EQ(std::u16string(text.GetString()), std::u16string(c.text));
  }
}

TEST_F(ProductInfoTest, BasicRecordsAskTheRegistry) {
  // NT 4.0 SP6 with the Q246009 hotfix key: "Service Pack 6a".
  CVOKRegistryKey hotfix;
  // The key has to exist before the text is built, since its presence alone turns "Service Pack 6"
  // into "Service Pack 6a".
  ASSERT_TRUE(
      hotfix.CreateKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Hotfix\\Q246009"));
  CVOKString text;
  // FALSE marks a basic record, whose product type and suite say nothing; both are zero here.
  BuildOperatingSystemText(Record(VER_PLATFORM_WIN32_NT, 4, 0, 1381, u"Service Pack 6", 0, 0), FALSE, text);
  EXPECT_EQ(std::u16string(text.GetString()), u"Microsoft Windows NT Server 4.0Service Pack 6a (Build 1381)");

  // The machine's configured record: refuse the extended form, then read it.
  CVOKRegistryKey record;
  ASSERT_TRUE(
      record.OpenKey(HKEY_LOCAL_MACHINE, CVOKString(u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion"), FALSE));
  mDWORD no;
  // A new mDWORD is written as it stands and acts as the refusal; further down the value 1 allows
  // the extended form again.
  ASSERT_TRUE(record.SetValue(u"VersionRecordExtended", &no));
  CVOKInfoBlock block;
  OSVERSIONINFOEXW version;
  // Starts as TRUE so that the FALSE checked below must have been written by the call.
  BOOL extended = TRUE;
  ASSERT_TRUE(GetOSVersionInfo(&block, version, extended));
  EXPECT_FALSE(extended);
  // The text variable still holds the NT 4.0 summary, so this also shows that the call replaces
  // the text and does not add to it.
  ASSERT_TRUE(GetOperatingSystemText(&block, text));
  EXPECT_EQ(std::u16string(text.GetString()),
            u"Microsoft Windows Server 2003 family, Server 5.2Service Pack 2 (Build 3790)");
  mDWORD yes;
  yes.SetValue(1);
  // The next call gives the other form with no reset in between, so the setting is looked up each
  // time and not remembered. The same machine is now named by its edition, "Standard Edition",
  // where the basic form had "Server 5.2".
  ASSERT_TRUE(record.SetValue(u"VersionRecordExtended", &yes));
  ASSERT_TRUE(GetOperatingSystemText(&block, text));
  EXPECT_EQ(std::u16string(text.GetString()),
            u"Microsoft Windows Server 2003 family, Standard Edition Service Pack 2 (Build 3790)");
}

}  // namespace

namespace {

TEST_F(ProductInfoTest, ApplicationValuesOfTheSystemLayer) {
  CVOKInfoBlock app;
  CVOKString summary;
  // The summary is asked for directly first and serves as the expected value, so the test does not
  // depend on which system the machine record names.
  ASSERT_TRUE(GetOperatingSystemText(&app, summary));
  CVOKPtrAutoDeleteObject holder;
  BOOL handled = FALSE;
  // The value comes back as an object in the holder, and handled tells apart a name that is known
  // here from one that is not.
  ASSERT_TRUE(VOKAppSystemComputedValue(&app, u"summaryoperatingsystem", holder, handled));
  EXPECT_TRUE(handled);
  const auto* text = DYNAMIC_DOWNCAST(CVOKString, holder.GetPtr());
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::u16string(text->GetString()), std::u16string(summary.GetString()));
  // Empties the holder so that the null checked below belongs to the next name. The text pointer
  // taken from it must not be used after this.
  holder.Clear();
  // A known name may have no value: the call succeeds and reports it as handled, but the holder
  // stays empty.
  EXPECT_TRUE(VOKAppSystemComputedValue(&app, u"EditionText", holder, handled));
  EXPECT_TRUE(handled);
  EXPECT_EQ(holder.GetPtr(), nullptr);
  // An unknown name answers FALSE, sets handled back from TRUE to FALSE and records no error, so a
  // caller can go on and ask elsewhere.
  EXPECT_FALSE(VOKAppSystemComputedValue(&app, u"Other", holder, handled));
  EXPECT_FALSE(handled);
  EXPECT_EQ(app.GetErrorCount(), 0);
}

}  // namespace
