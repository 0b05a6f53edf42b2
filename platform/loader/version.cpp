// Version resources: the version block of a program file (a PE image with an
// RT_VERSION resource, read through the path map; a bare name is looked for in
// the system folder) and its fixed file information. A file that is no PE image
// or has no version resource answers the Windows errors, never a made-up
// version.
#include "platform/loader/version.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/win32/errors.h"
#include "platform/win32/folders.h"
#include "platform/win32/paths.h"

namespace {

// A file's version block is found by reading the whole file into memory, telling ELF from PE by
// the first bytes and walking that format's tables to the block. Both walks accept a block only
// after ReadFixedFileInfo has checked its length, key and signature. The file functions go through
// VersionBlockOfFile, which turns a failure into the last error; FindVersionBlock does the same
// work on bytes in memory and hands its error back instead. Offsets taken from the image are
// untrusted, so they are widened to 64 bits and checked against the size before use. Nothing is
// cached: asking for the size and then for the block reads the file twice.
constexpr DWORD kResourceTypeVersion = 16;
constexpr std::size_t kFixedInfoOffset = 40;  // header (6) + "VS_VERSION_INFO\0" (32), aligned to 4
// Marks a resource entry's name as a string rather than an ID, and its data offset as a
// sub-directory rather than a data entry.
constexpr std::uint64_t kHighBit = 0x80000000u;
// Program files larger than this are not read for their version.
constexpr std::uint64_t kLargestImage = 512ull << 20;

// Little-endian reads inside [0, size); false when out of bounds.
bool Read16(const std::uint8_t* data, std::size_t size, std::uint64_t at, std::uint32_t& out) {
  // The first test keeps `size - at` from wrapping below zero. With size 10, at 8 is read and at 9
  // is refused; `out` is left alone on failure.
  if (at > size || size - at < 2) return false;
  out = static_cast<std::uint32_t>(data[at]) | static_cast<std::uint32_t>(data[at + 1]) << 8;
  return true;
}

bool Read32(const std::uint8_t* data, std::size_t size, std::uint64_t at, std::uint32_t& out) {
  if (at > size || size - at < 4) return false;
  out = static_cast<std::uint32_t>(data[at]) | static_cast<std::uint32_t>(data[at + 1]) << 8 |
        static_cast<std::uint32_t>(data[at + 2]) << 16 | static_cast<std::uint32_t>(data[at + 3]) << 24;
  return true;
}

bool Read64(const std::uint8_t* data, std::size_t size, std::uint64_t at, std::uint64_t& out) {
  std::uint32_t low = 0;
  std::uint32_t high = 0;
  // The first read proves that size is at least 4, so `size - 4` cannot wrap; the order of the
  // three tests matters.
  if (!Read32(data, size, at, low) || at > size - 4 || !Read32(data, size, at + 4, high)) return false;
  out = static_cast<std::uint64_t>(high) << 32 | low;
  return true;
}

// A 64-bit little-endian ELF image: its section kVersionSectionName, whose
// bytes (inside the image) are the block. `readable` tells whether the
// image's header and section table could be read at all.
bool FindElfVersionSection(const std::uint8_t* image, std::size_t size, std::vector<std::uint8_t>& block,
                           bool& readable) {
  readable = false;
  constexpr std::uint32_t kSectionHeaderSize = 64;
  constexpr std::uint32_t kNoBits = 8;
  std::uint64_t table = 0;
  std::uint32_t entrySize = 0;
  std::uint32_t count = 0;
  std::uint32_t namesIndex = 0;
  // The size test must come first, since the bytes after it are indexed directly. An image with no
  // sections is refused too, because the names index cannot be below a count of 0. The table's
  // room is tested by division so that a huge offset or count cannot overflow a product.
  if (size < 0x40 || image[4] != 2 || image[5] != 1 || !Read64(image, size, 0x28, table) ||
      !Read16(image, size, 0x3A, entrySize) || !Read16(image, size, 0x3C, count) ||
      !Read16(image, size, 0x3E, namesIndex) || entrySize != kSectionHeaderSize || namesIndex >= count ||
      table > size || (size - table) / kSectionHeaderSize < count) {
    return false;
  }
  // From here on a failure means that the image has no usable version, no longer that it is
  // unreadable; FindVersionBlock picks its error by this flag.
  readable = true;
  // Gives a section's place in the file: type at 4, offset at 24, length at 32 of its header. A
  // section without file bytes (NOBITS) is refused, as its offset and length describe nothing in
  // the image. The length is compared with what is left after the offset, which avoids a sum that
  // could wrap.
  const auto sectionBytes = [&](std::uint32_t index, std::uint64_t& offset, std::uint64_t& length) {
    const std::uint64_t header = table + static_cast<std::uint64_t>(index) * kSectionHeaderSize;
    std::uint32_t type = 0;
    return Read32(image, size, header + 4, type) && type != kNoBits && Read64(image, size, header + 24, offset) &&
           Read64(image, size, header + 32, length) && offset <= size && length <= size - offset;
  };
  std::uint64_t namesOffset = 0;
  std::uint64_t namesLength = 0;
  if (!sectionBytes(namesIndex, namesOffset, namesLength)) return false;
  // The view takes in the terminating zero, 13 bytes in all, so that a longer name such as
  // ".vok_versions" does not match.
  const std::string_view wanted(platform::kVersionSectionName, sizeof platform::kVersionSectionName);
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t name = 0;
    if (!Read32(image, size, table + static_cast<std::uint64_t>(i) * kSectionHeaderSize, name)) return false;
    // The name with its terminating zero, inside the names section.
    if (name >= namesLength || namesLength - name < wanted.size()) continue;
    if (std::memcmp(image + namesOffset + name, wanted.data(), wanted.size()) != 0) continue;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    // The first section of the name decides: when it is damaged the search ends, even if another
    // of the same name follows.
    if (!sectionBytes(i, offset, length)) return false;
    VS_FIXEDFILEINFO info{};
    if (!platform::ReadFixedFileInfo(image + offset, static_cast<std::size_t>(length), info)) return false;
    std::uint32_t blockLength = 0;
    // The block's own length is used, not the section's, so padding after the block is dropped.
    // The check just before has shown it to lie between 92 and `length`, so the read cannot fail
    // and the copy stays inside.
    Read16(image + offset, static_cast<std::size_t>(length), 0, blockLength);
    block.assign(image + offset, image + offset + blockLength);
    return true;
  }
  return false;
}

// The fields of a PE section header that MapRva needs to turn an address in the loaded image into
// a place in the file.
struct Section {
  std::uint32_t virtualAddress;
  std::uint32_t rawSize;
  std::uint32_t rawOffset;
};

// The file offset of a relative virtual address and the bytes of its
// section's raw data from there on (bounded by the file).
bool MapRva(const std::vector<Section>& sections, std::size_t fileSize, std::uint32_t rva, std::uint64_t& offset,
            std::uint64_t& available) {
  for (const Section& section : sections) {
    // Measured by the raw size, since addresses past the raw data have no bytes in the file. For a
    // section at 0x1000 with 0x200 raw bytes at file offset 0x200, address 0x1058 gives offset
    // 0x258 and 0x1A8 bytes available, fewer if the file ends sooner.
    if (rva < section.virtualAddress || rva - section.virtualAddress >= section.rawSize) continue;
    offset = static_cast<std::uint64_t>(section.rawOffset) + (rva - section.virtualAddress);
    if (offset >= fileSize) return false;
    available = std::min<std::uint64_t>(section.rawSize - (rva - section.virtualAddress), fileSize - offset);
    return true;
  }
  return false;
}

// One entry of a resource directory at `directory` (relative to the
// resource base): the first entry with the ID, or with any name or ID when
// `id` is 0. Answers the entry's data offset (high bit: a sub-directory).
bool FindEntry(const std::uint8_t* base, std::size_t size, std::uint64_t directory, DWORD id, std::uint32_t& data) {
  // The directory header is 16 bytes and ends with two counts, named entries and ID entries. Both
  // kinds follow in one run of 8 bytes each, so the loop covers their sum.
  std::uint32_t named = 0;
  std::uint32_t ids = 0;
  if (!Read16(base, size, directory + 12, named) || !Read16(base, size, directory + 14, ids)) return false;
  const std::uint64_t first = directory + 16;
  for (std::uint64_t i = 0; i < static_cast<std::uint64_t>(named) + ids; ++i) {
    std::uint32_t name = 0;
    // `data` is overwritten by each entry looked at, so after false it may hold the value of one
    // that did not match. A count larger than the table ends here, at the first read out of
    // bounds.
    if (!Read32(base, size, first + 8 * i, name) || !Read32(base, size, first + 8 * i + 4, data)) return false;
    if (id == 0 || ((name & kHighBit) == 0 && name == id)) return true;
  }
  return false;
}

// Walks a PE image from its headers to the version resource and copies the block. The caller must
// have checked the "PE\0\0" signature; here the offset at 0x3C is just followed.
bool FindBlock(const std::uint8_t* image, std::size_t size, std::vector<std::uint8_t>& block) {
  std::uint32_t peOffset = 0;
  std::uint32_t sectionCount = 0;
  std::uint32_t optionalSize = 0;
  std::uint32_t magic = 0;
  if (!Read32(image, size, 0x3C, peOffset)) return false;
  // The COFF header follows the 4-byte signature: section count at 2, optional header size at 16,
  // and 20 bytes in all.
  const std::uint64_t coff = static_cast<std::uint64_t>(peOffset) + 4;
  if (!Read16(image, size, coff + 2, sectionCount) || !Read16(image, size, coff + 16, optionalSize)) return false;
  const std::uint64_t optional = coff + 20;
  if (!Read16(image, size, optional, magic)) return false;
  // The directory count sits 16 bytes later in PE32+ because its four stack and heap sizes are 8
  // bytes wide instead of 4.
  std::uint64_t countAt = 0;
  if (magic == 0x10b) {
    countAt = optional + 92;
  } else if (magic == 0x20b) {
    countAt = optional + 108;
  } else {
    return false;
  }
  std::uint32_t directoryCount = 0;
  // The resource directory has index 2, so at least three entries must be declared.
  if (!Read32(image, size, countAt, directoryCount) || directoryCount <= 2) return false;
  const std::uint64_t resourceEntry = countAt + 4 + 2 * 8;
  // The entry must lie inside the optional header; otherwise bytes of the section table would be
  // taken for it. In PE32 it ends at 92 + 4 + 16 + 8 = 120.
  if (resourceEntry + 8 > optional + optionalSize) return false;
  std::uint32_t resourceRva = 0;
  if (!Read32(image, size, resourceEntry, resourceRva) || resourceRva == 0) return false;

  std::vector<Section> sections;
  // The section headers, 40 bytes each, start where the declared optional header size ends,
  // whatever that size is.
  const std::uint64_t table = optional + optionalSize;
  for (std::uint64_t i = 0; i < sectionCount; ++i) {
    Section section{};
    const std::uint64_t at = table + 40 * i;
    if (!Read32(image, size, at + 12, section.virtualAddress) || !Read32(image, size, at + 16, section.rawSize) ||
        !Read32(image, size, at + 20, section.rawOffset)) {
      return false;
    }
    sections.push_back(section);
  }
  std::uint64_t resourceOffset = 0;
  std::uint64_t resourceSize = 0;
  if (!MapRva(sections, size, resourceRva, resourceOffset, resourceSize)) return false;
  // Offsets within the resource tree count from this base, so the tree is read against the
  // section's remaining bytes and not against the whole image.
  const std::uint8_t* base = image + resourceOffset;
  const std::size_t baseSize = static_cast<std::size_t>(resourceSize);

  // Type RT_VERSION, then its first name, then its first language.
  std::uint32_t entry = 0;
  // Two levels must lead to a sub-directory and the third to a data entry. The fixed depth also
  // ends the walk in a tree that points back at itself. `entry` can be argument and result at once
  // because the directory is passed by value.
  if (!FindEntry(base, baseSize, 0, kResourceTypeVersion, entry) || (entry & kHighBit) == 0) return false;
  if (!FindEntry(base, baseSize, entry & ~kHighBit, 0, entry) || (entry & kHighBit) == 0) return false;
  if (!FindEntry(base, baseSize, entry & ~kHighBit, 0, entry) || (entry & kHighBit) != 0) return false;
  std::uint32_t dataRva = 0;
  std::uint32_t dataSize = 0;
  // Unlike the offsets in the tree, the data entry holds an address relative to the image, so it
  // goes through MapRva again and may lie in another section.
  if (!Read32(base, baseSize, entry, dataRva) ||
      !Read32(base, baseSize, static_cast<std::uint64_t>(entry) + 4, dataSize)) {
    return false;
  }
  std::uint64_t dataOffset = 0;
  std::uint64_t available = 0;
  if (dataSize == 0 || !MapRva(sections, size, dataRva, dataOffset, available) || dataSize > available) return false;
  VS_FIXEDFILEINFO info{};
  if (!platform::ReadFixedFileInfo(image + dataOffset, dataSize, info)) return false;
  // The whole resource is copied, including what follows the fixed information, so such a block
  // can be larger than 92 bytes.
  block.assign(image + dataOffset, image + dataOffset + dataSize);
  return true;
}

// The whole file of the Windows path; false with the last error set.
bool ReadWholeFile(LPCWSTR fileName, std::vector<std::uint8_t>& bytes) {
  std::string path;
  // A null name becomes an empty string here, since a string cannot be built from null; the test
  // before MapPath then refuses it.
  std::u16string name(fileName != nullptr ? fileName : u"");
  // A bare file name is looked for in the system folder, as libraries are.
  if (!name.empty() && name.find_first_of(u"\\/:") == std::u16string::npos) {
    char16_t system[260];
    const UINT length = GetSystemDirectoryW(system, 260);
    if (length > 0) name = std::u16string(system, length) + u"\\" + name;
  }
  if (fileName == nullptr || !platform::MapPath(name, path)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // ENOENT is answered directly as a missing file; the other codes go through the general
    // translation.
    SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : Win32ErrorFromErrno(errno));
    return false;
  }
  struct stat info {};
  // Checked on the open descriptor, so the type and size belong to the file that is read. A
  // directory can be opened for reading too and is turned away here, as is a file above the size
  // limit.
  bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && static_cast<std::uint64_t>(info.st_size) <= kLargestImage;
  if (ok) {
    bytes.resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    // A read may deliver less than asked, so it goes on until the buffer is full. An interrupted
    // read is repeated; a result of 0 means that the file has shrunk since its size was taken, and
    // counts as failure. An empty file skips the loop and succeeds with no bytes.
    while (ok && done < bytes.size()) {
      const ssize_t got = read(fd, bytes.data() + done, bytes.size() - done);
      if (got < 0 && errno == EINTR) continue;
      ok = got > 0;
      if (ok) done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);
  }
  close(fd);
  if (!ok) SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
  return ok;
}

// ReadWholeFile has already set the last error when it fails; an error about the contents comes
// back in `error` and is set here.
bool VersionBlockOfFile(LPCWSTR fileName, std::vector<std::uint8_t>& block) {
  std::vector<std::uint8_t> image;
  if (!ReadWholeFile(fileName, image)) return false;
  DWORD error = 0;
  if (!platform::FindVersionBlock(image.data(), image.size(), block, error)) {
    SetLastError(error);
    return false;
  }
  return true;
}

}  // namespace

namespace platform {

// The block is empty after any failure, and `error` is 0 after success.
bool FindVersionBlock(const std::uint8_t* image, std::size_t size, std::vector<std::uint8_t>& block, DWORD& error) {
  block.clear();
  if (image != nullptr && size >= 4 && image[0] == 0x7F && image[1] == 'E' && image[2] == 'L' && image[3] == 'F') {
    bool readable = false;
    if (FindElfVersionSection(image, size, block, readable)) {
      error = 0;
      return true;
    }
    block.clear();
    error = readable ? ERROR_RESOURCE_TYPE_NOT_FOUND : ERROR_RESOURCE_DATA_NOT_FOUND;
    return false;
  }
  if (image == nullptr || size < 0x40 || image[0] != 'M' || image[1] != 'Z') {
    error = ERROR_RESOURCE_DATA_NOT_FOUND;
    return false;
  }
  std::uint32_t peOffset = 0;
  // The header offset comes from the file, so it is bounded before the four signature bytes are
  // compared. The size test above guarantees that the field at 0x3C itself is there.
  if (!Read32(image, size, 0x3C, peOffset) || peOffset > size || size - peOffset < 4 ||
      std::memcmp(image + peOffset, "PE\0\0", 4) != 0) {
    error = ERROR_RESOURCE_DATA_NOT_FOUND;
    return false;
  }
  if (!FindBlock(image, size, block)) {
    block.clear();
    error = ERROR_RESOURCE_TYPE_NOT_FOUND;
    return false;
  }
  error = 0;
  return true;
}

bool ReadFixedFileInfo(const std::uint8_t* block, std::size_t size, VS_FIXEDFILEINFO& info) {
  static const char16_t kKey[] = u"VS_VERSION_INFO";
  std::uint32_t length = 0;
  std::uint32_t valueLength = 0;
  if (block == nullptr || !Read16(block, size, 0, length) || !Read16(block, size, 2, valueLength)) return false;
  // The declared length must fit in the bytes given and cover 40 + 52 = 92 bytes, which also puts
  // every read below inside the block.
  if (length > size || valueLength < sizeof(VS_FIXEDFILEINFO) || kFixedInfoOffset + sizeof(VS_FIXEDFILEINFO) > length) {
    return false;
  }
  // The loop includes the terminating zero: 16 units from offset 6 up to 38, so a longer key with
  // the same start fails.
  for (std::size_t i = 0; i < sizeof kKey / sizeof kKey[0]; ++i) {
    std::uint32_t ch = 0;
    if (!Read16(block, size, 6 + 2 * i, ch) || ch != static_cast<std::uint32_t>(kKey[i])) return false;
  }
  // The order is that of the block: entry i is read from 40 + 4 * i, so dwFileVersionMS comes from
  // 48 and dwFileVersionLS from 52. Swapping two entries would swap their values without any
  // error.
  DWORD* fields[] = {&info.dwSignature,        &info.dwStrucVersion,     &info.dwFileVersionMS, &info.dwFileVersionLS,
                     &info.dwProductVersionMS, &info.dwProductVersionLS, &info.dwFileFlagsMask, &info.dwFileFlags,
                     &info.dwFileOS,           &info.dwFileType,         &info.dwFileSubtype,   &info.dwFileDateMS,
                     &info.dwFileDateLS};
  for (std::size_t i = 0; i < sizeof fields / sizeof fields[0]; ++i) {
    std::uint32_t value = 0;
    if (!Read32(block, size, kFixedInfoOffset + 4 * i, value)) return false;
    *fields[i] = value;
  }
  // The signature is tested after the fields are filled, so a false from here leaves `info`
  // changed, while the earlier ones leave it untouched.
  return info.dwSignature == VS_FFI_SIGNATURE;
}

}  // namespace platform

DWORD GetFileVersionInfoSizeW(LPCWSTR fileName, DWORD* handle) {
  // Set before the file is read, so the handle is 0 after a failure too.
  if (handle != nullptr) *handle = 0;
  std::vector<std::uint8_t> block;
  if (!VersionBlockOfFile(fileName, block)) return 0;
  return static_cast<DWORD>(block.size());
}

BOOL GetFileVersionInfoW(LPCWSTR fileName, DWORD handle, DWORD size, void* data) {
  (void)handle;
  if (data == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::vector<std::uint8_t> block;
  if (!VersionBlockOfFile(fileName, block)) return FALSE;
  // The file is read again here and may have changed since its size was asked, so the buffer is
  // measured against the block just found. A larger buffer is accepted, and its bytes past the
  // block stay as they were.
  if (size < block.size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(data, block.data(), block.size());
  return TRUE;
}

BOOL VerQueryValueW(const void* block, LPCWSTR subBlock, void** buffer, UINT* size) {
  // Null arguments get the same error as an unknown sub-block, and *buffer and *size stay
  // unchanged on each failure.
  if (block == nullptr || subBlock == nullptr || buffer == nullptr || size == nullptr ||
      std::u16string_view(subBlock) != u"\\") {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return FALSE;
  }
  const auto* bytes = static_cast<const std::uint8_t*>(block);
  // No size is passed in, so the block's first two bytes give its length; the caller must hand
  // over a complete block as GetFileVersionInfoW filled it.
  const std::size_t length = static_cast<std::size_t>(bytes[0]) | static_cast<std::size_t>(bytes[1]) << 8;
  // Used for the check alone. The caller gets a pointer to offset 40 of its own block, valid as
  // long as that block is.
  VS_FIXEDFILEINFO info{};
  if (!platform::ReadFixedFileInfo(bytes, length, info)) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return FALSE;
  }
  *buffer = const_cast<std::uint8_t*>(bytes + kFixedInfoOffset);
  *size = sizeof(VS_FIXEDFILEINFO);
  return TRUE;
}
