// Version resources of program files: the block of a PE image, its fixed
// file information, and the errors of files without one.
#include "platform/loader/version.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/loader/pe_image.h"
#include "platform/win32/errors.h"
#include "platform/win32/paths.h"

namespace {

class VersionTest : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(m_root.Path() + "/drive_c/bin"); }
  std::u16string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(m_root.Path() + "/drive_c/bin/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return u"C:\\bin\\" + std::u16string(name.begin(), name.end());
  }

  platform::ScopedMachineRoot m_root;
};

TEST_F(VersionTest, TheFixedInformationOfPe32AndPe32PlusImages) {
  for (const bool plus : {false, true}) {
    SCOPED_TRACE(plus ? "PE32+" : "PE32");
    platform::pe_image::Layout layout;
    layout.pe32plus = plus;
    const std::u16string path = Write("tool.exe", platform::pe_image::Image(0x00050001, 0x0A280003, layout));
    DWORD handle = 7;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
    ASSERT_EQ(size, 92u);
    EXPECT_EQ(handle, 0u);
    std::vector<std::uint8_t> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), handle, size, block.data()));
    void* fixed = nullptr;
    UINT fixedSize = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), u"\\", &fixed, &fixedSize));
    ASSERT_EQ(fixedSize, sizeof(VS_FIXEDFILEINFO));
    const auto* info = static_cast<const VS_FIXEDFILEINFO*>(fixed);
    EXPECT_EQ(info->dwSignature, VS_FFI_SIGNATURE);
    EXPECT_EQ(info->dwFileVersionMS, 0x00050001u);
    EXPECT_EQ(info->dwFileVersionLS, 0x0A280003u);
    // Only the root block is answered; a short buffer is refused.
    EXPECT_FALSE(VerQueryValueW(block.data(), u"\\StringFileInfo\\040904B0\\FileVersion", &fixed, &fixedSize));
    EXPECT_FALSE(GetFileVersionInfoW(path.c_str(), 0, size - 1, block.data()));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  }
}

TEST_F(VersionTest, FilesWithoutAReadableVersion) {
  platform::pe_image::Layout noResources;
  noResources.withResources = false;
  platform::pe_image::Layout otherType;
  otherType.type = 3;  // an icon, no version
  std::vector<std::uint8_t> cut = platform::pe_image::Image(1, 2);
  cut.resize(cut.size() - 10);  // the block runs past the section
  std::vector<std::uint8_t> badSignature = platform::pe_image::Image(1, 2);
  badSignature[0x200 + 0x58 + 40] ^= 0xFF;
  std::vector<std::uint8_t> loopingTree = platform::pe_image::Image(1, 2);
  loopingTree[0x200 + 20] = 0;  // the type entry points back at the root
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    DWORD error;
  };
  const Case cases[] = {
      {"empty file", {}, ERROR_RESOURCE_DATA_NOT_FOUND},
      {"text file", {'h', 'e', 'l', 'l', 'o'}, ERROR_RESOURCE_DATA_NOT_FOUND},
      {"ELF shared object", {0x7F, 'E', 'L', 'F', 2, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, ERROR_RESOURCE_DATA_NOT_FOUND},
      {"no resources", platform::pe_image::Image(1, 2, noResources), ERROR_RESOURCE_TYPE_NOT_FOUND},
      {"no version resource", platform::pe_image::Image(1, 2, otherType), ERROR_RESOURCE_TYPE_NOT_FOUND},
      {"cut short", cut, ERROR_RESOURCE_TYPE_NOT_FOUND},
      {"bad signature", badSignature, ERROR_RESOURCE_TYPE_NOT_FOUND},
      {"looping tree", loopingTree, ERROR_RESOURCE_TYPE_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::u16string path = Write("file.bin", c.bytes);
    EXPECT_EQ(GetFileVersionInfoSizeW(path.c_str(), nullptr), 0u);
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_EQ(GetFileVersionInfoSizeW(u"C:\\bin\\missing.exe", nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

}  // namespace

namespace {

TEST(VersionSearchTest, ABareFileNameIsLookedForInTheSystemFolder) {
  platform::ScopedMachineRoot root;
  const std::string system = root.Path() + "/drive_c/Windows/system32";
  std::filesystem::create_directories(system);
  const std::vector<std::uint8_t> image = platform::pe_image::Image(0x000B0000, 0x19A819A8);
  std::ofstream(system + "/MSMAPI32.DLL", std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  DWORD handle = 0;
  EXPECT_GT(GetFileVersionInfoSizeW(u"msmapi32.dll", &handle), 0u) << "found ignoring case";
  EXPECT_EQ(GetFileVersionInfoSizeW(u"MISSING.DLL", &handle), 0u);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

}  // namespace
