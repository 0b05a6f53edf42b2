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

// Program files are built in memory, written under a temporary machine root and read back through
// the version functions by their Windows path. SetUp makes the folder behind C:\bin, and Write
// stores the bytes there and returns the path to ask for; its stream is a temporary, closed before
// the path is returned. The tests then follow the callers' order: ask for the size, fetch a block
// of that size, query its root. Damaged images check that the size is 0 and which error is left.
// Write widens names char by char, so they must be ASCII.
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

// Both optional header layouts must give the same answer, although FindBlock finds the directory
// count at offset 92 in one and at 108 in the other.
TEST_F(VersionTest, TheFixedInformationOfPe32AndPe32PlusImages) {
  for (const bool plus : {false, true}) {
    SCOPED_TRACE(plus ? "PE32+" : "PE32");
    platform::pe_image::Layout layout;
    layout.pe32plus = plus;
    const std::u16string path = Write("tool.exe", platform::pe_image::Image(0x00050001, 0x0A280003, layout));
    // Starts at 7 so that the later check for 0 proves that the call wrote it.
    DWORD handle = 7;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
    // 40 bytes of header and key, then 13 fields of 4 bytes: 40 + 52 = 92.
    ASSERT_EQ(size, 92u);
    EXPECT_EQ(handle, 0u);
    std::vector<std::uint8_t> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), handle, size, block.data()));
    void* fixed = nullptr;
    UINT fixedSize = 0;
    // The answer points into `block`, so the vector must stay alive and unresized while `info` is
    // read.
    ASSERT_TRUE(VerQueryValueW(block.data(), u"\\", &fixed, &fixedSize));
    ASSERT_EQ(fixedSize, sizeof(VS_FIXEDFILEINFO));
    const auto* info = static_cast<const VS_FIXEDFILEINFO*>(fixed);
    EXPECT_EQ(info->dwSignature, VS_FFI_SIGNATURE);
    // Each half holds two 16-bit numbers: 0x0005 and 0x0001 are 5.1, 0x0A28 and 0x0003 are 2600.3.
    EXPECT_EQ(info->dwFileVersionMS, 0x00050001u);
    EXPECT_EQ(info->dwFileVersionLS, 0x0A280003u);
    // Only the root block is answered; a short buffer is refused.
    EXPECT_FALSE(VerQueryValueW(block.data(), u"\\StringFileInfo\\040904B0\\FileVersion", &fixed, &fixedSize));
    // 91 bytes for a block of 92: the nearest size that must be refused.
    EXPECT_FALSE(GetFileVersionInfoW(path.c_str(), 0, size - 1, block.data()));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  }
}

// A 64-bit ELF image with a section of the name holding the bytes, and the
// section names' table; the section table at its end.
std::vector<std::uint8_t> ElfImage(const std::string& section, const std::vector<std::uint8_t>& contents) {
  std::vector<std::uint8_t> image(0x40, 0);
  // Writes the low `bytes` bytes of the value in little-endian order, growing the image with zeros
  // when the place lies past its end.
  const auto put = [&image](std::size_t at, std::uint64_t value, int bytes) {
    if (image.size() < at + bytes) image.resize(at + bytes, 0);
    for (int i = 0; i < bytes; ++i) image[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  };
  image[0] = 0x7F;
  image[1] = 'E';
  image[2] = 'L';
  image[3] = 'F';
  // Class 2 (64-bit) and, in the next byte, encoding 1 (little-endian) are the pair
  // FindElfVersionSection insists on.
  image[4] = 2;
  image[5] = 1;
  const std::size_t dataAt = image.size();
  image.insert(image.end(), contents.begin(), contents.end());
  // The leading zero gives the null section an empty name at offset 0. For ".vok_version" the
  // names then start at 1 and 14, and the table takes 1 + 12 + 1 + 9 + 1 = 24 bytes.
  const std::string names = std::string(1, '\0') + section + '\0' + ".shstrtab" + '\0';
  const std::size_t namesAt = image.size();
  image.insert(image.end(), names.begin(), names.end());
  while (image.size() % 8 != 0) image.push_back(0);
  // With a stamp of 92 bytes: data at 64, names at 156, their end at 180, padded to 184 for the
  // table. Three headers of 64 bytes bring the image to 376.
  const std::size_t table = image.size();
  image.resize(table + 3 * 64, 0);  // the null section, the data, the names
  put(table + 64 + 0, 1, 4);
  put(table + 64 + 4, 1, 4);  // PROGBITS
  put(table + 64 + 24, dataAt, 8);
  put(table + 64 + 32, contents.size(), 8);
  // The second name starts after the leading zero, the first name and its terminator.
  put(table + 128 + 0, 1 + section.size() + 1, 4);
  put(table + 128 + 4, 3, 4);  // STRTAB
  put(table + 128 + 24, namesAt, 8);
  put(table + 128 + 32, names.size(), 8);
  // The file header is completed last, when the table's place is known: its offset, then the entry
  // size, the count and the index of the names section.
  put(0x28, table, 8);
  put(0x3A, 64, 2);
  put(0x3C, 3, 2);
  put(0x3E, 2, 2);
  return image;
}

// Copies the stamp as it lies in memory. That equals the block's format on a little-endian
// machine, with the 92-byte layout asserted beside VersionStamp.
std::vector<std::uint8_t> StampBytes(const platform::VersionStamp& stamp) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&stamp);
  return std::vector<std::uint8_t>(bytes, bytes + sizeof stamp);
}

// A program of this system carries its version in its section: the block
// reads back with the version it was made with.
TEST_F(VersionTest, AnElfProgramCarriesItsVersionInItsSection) {
  const std::u16string path = Write(
      "QKTool.exe", ElfImage(platform::kVersionSectionName, StampBytes(platform::MakeVersionStamp(7, 0, 2006, 1013))));
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), nullptr);
  ASSERT_EQ(size, 92u);
  std::vector<std::uint8_t> block(size);
  ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));
  void* fixed = nullptr;
  UINT fixedSize = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\", &fixed, &fixedSize));
  const auto* info = static_cast<const VS_FIXEDFILEINFO*>(fixed);
  EXPECT_EQ(info->dwFileVersionMS, 0x00070000u);
  // The build fills the high half and the revision the low half: 2006 and 1013 give 0x07D603F5.
  EXPECT_EQ(info->dwFileVersionLS, (2006u << 16) | 1013u);

  // Without the section, with another section of the name's start, with a
  // damaged block or a section table past the file's end: no version.
  std::vector<std::uint8_t> damaged = StampBytes(platform::MakeVersionStamp(1, 2, 3, 4));
  damaged[40] ^= 0xFF;  // the signature
  std::vector<std::uint8_t> cut =
      ElfImage(platform::kVersionSectionName, StampBytes(platform::MakeVersionStamp(1, 2, 3, 4)));
  // 376 - 70 = 306 bytes leave 122 after the table's start at 184, room for one header of the
  // three declared. The table is then unreadable, hence the other error in the list.
  cut.resize(cut.size() - 70);
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
    DWORD error;
  } cases[] = {
      {"other section", ElfImage(".data", StampBytes(platform::MakeVersionStamp(1, 2, 3, 4))),
       ERROR_RESOURCE_TYPE_NOT_FOUND},
      {"longer name", ElfImage(".vok_versions", StampBytes(platform::MakeVersionStamp(1, 2, 3, 4))),
       ERROR_RESOURCE_TYPE_NOT_FOUND},
      {"damaged block", ElfImage(platform::kVersionSectionName, damaged), ERROR_RESOURCE_TYPE_NOT_FOUND},
      {"short block", ElfImage(platform::kVersionSectionName, std::vector<std::uint8_t>(40, 0)),
       ERROR_RESOURCE_TYPE_NOT_FOUND},
      {"table cut off", cut, ERROR_RESOURCE_DATA_NOT_FOUND},
  };
  // The same file name is reused and overwritten, so each round also relies on the file being read
  // anew.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::u16string other = Write("other.exe", c.bytes);
    EXPECT_EQ(GetFileVersionInfoSizeW(other.c_str(), nullptr), 0u);
    EXPECT_EQ(GetLastError(), c.error);
  }
}

TEST_F(VersionTest, FilesWithoutAReadableVersion) {
  platform::pe_image::Layout noResources;
  noResources.withResources = false;
  platform::pe_image::Layout otherType;
  otherType.type = 3;  // an icon, no version
  std::vector<std::uint8_t> cut = platform::pe_image::Image(1, 2);
  // MapRva limits the available bytes by the file's end, so the declared data size no longer fits.
  cut.resize(cut.size() - 10);  // the block runs past the section
  std::vector<std::uint8_t> badSignature = platform::pe_image::Image(1, 2);
  // Three directories with one entry each (16 + 8 bytes) and a data entry of 16 put the block at 3
  // * 24 + 16 = 0x58 after the resource base; its signature is 40 bytes further on.
  badSignature[0x200 + 0x58 + 40] ^= 0xFF;
  std::vector<std::uint8_t> loopingTree = platform::pe_image::Image(1, 2);
  // Byte 20 is the low byte of the first entry's data offset: 16 of directory header and 4 of ID.
  // The walk has a fixed depth of three, so it ends at a sub-directory where data is due instead
  // of circling.
  loopingTree[0x200 + 20] = 0;  // the type entry points back at the root
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    DWORD error;
  };
  // Bytes that are no readable image give the DATA error; images that can be read but yield no
  // valid block give the TYPE error.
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
  // The path has separators, so the system folder is not searched and the missing file is reported
  // for the path itself.
  EXPECT_EQ(GetFileVersionInfoSizeW(u"C:\\bin\\missing.exe", nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

}  // namespace

namespace {

// A name without separator or colon gets the system folder put before it. The file is stored in
// capitals and asked for in small letters, so the lookup must also ignore case.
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
