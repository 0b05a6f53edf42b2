// A small PE image for tests: one ".rsrc" section whose resource tree holds
// one version resource (type 16, name 1, language 0x409) with the fixed file
// information of the given file version.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace testing_pe {

struct Layout {
  bool pe32plus = false;
  bool withResources = true;  // false: no resource directory at all
  std::uint16_t type = 16;    // the resource type of the one resource
};

inline void Put16(std::vector<std::uint8_t>& image, std::size_t at, std::uint32_t value) {
  image[at] = static_cast<std::uint8_t>(value);
  image[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

inline void Put32(std::vector<std::uint8_t>& image, std::size_t at, std::uint32_t value) {
  Put16(image, at, value & 0xFFFF);
  Put16(image, at + 2, value >> 16);
}

// The version block alone: VS_VERSIONINFO with its fixed file information.
inline std::vector<std::uint8_t> VersionBlock(std::uint32_t versionMS, std::uint32_t versionLS) {
  std::vector<std::uint8_t> block(92, 0);
  Put16(block, 0, 92);  // wLength
  Put16(block, 2, 52);  // wValueLength
  const char* key = "VS_VERSION_INFO";
  for (std::size_t i = 0; i < std::strlen(key); ++i) Put16(block, 6 + 2 * i, static_cast<std::uint8_t>(key[i]));
  Put32(block, 40, 0xFEEF04BDu);
  Put32(block, 44, 0x00010000u);
  Put32(block, 48, versionMS);
  Put32(block, 52, versionLS);
  Put32(block, 56, versionMS);  // product version
  Put32(block, 60, versionLS);
  return block;
}

inline std::vector<std::uint8_t> Image(std::uint32_t versionMS, std::uint32_t versionLS, Layout layout = {}) {
  constexpr std::size_t kPe = 0x40;
  constexpr std::size_t kRaw = 0x200;
  constexpr std::uint32_t kRva = 0x1000;
  const std::vector<std::uint8_t> version = VersionBlock(versionMS, versionLS);
  std::vector<std::uint8_t> image(kRaw + 0x58 + version.size(), 0);
  image[0] = 'M';
  image[1] = 'Z';
  Put32(image, 0x3C, kPe);
  std::memcpy(image.data() + kPe, "PE\0\0", 4);
  const std::size_t coff = kPe + 4;
  Put16(image, coff, layout.pe32plus ? 0x8664 : 0x14c);
  Put16(image, coff + 2, 1);  // one section
  const std::size_t directories = layout.pe32plus ? 112 : 96;
  const std::size_t optionalSize = directories + 3 * 8;
  Put16(image, coff + 16, static_cast<std::uint32_t>(optionalSize));
  const std::size_t optional = coff + 20;
  Put16(image, optional, layout.pe32plus ? 0x20b : 0x10b);
  Put32(image, optional + directories - 4, 3);  // NumberOfRvaAndSizes
  const std::size_t resourceSize = image.size() - kRaw;
  if (layout.withResources) {
    Put32(image, optional + directories + 16, kRva);
    Put32(image, optional + directories + 20, static_cast<std::uint32_t>(resourceSize));
  }
  const std::size_t section = optional + optionalSize;
  std::memcpy(image.data() + section, ".rsrc", 5);
  Put32(image, section + 8, static_cast<std::uint32_t>(resourceSize));
  Put32(image, section + 12, kRva);
  Put32(image, section + 16, static_cast<std::uint32_t>(resourceSize));
  Put32(image, section + 20, kRaw);
  // The resource tree: type, name, language, data entry, then the block.
  Put16(image, kRaw + 14, 1);
  Put32(image, kRaw + 16, layout.type);
  Put32(image, kRaw + 20, 0x80000000u | 0x18);
  Put16(image, kRaw + 0x18 + 14, 1);
  Put32(image, kRaw + 0x18 + 16, 1);
  Put32(image, kRaw + 0x18 + 20, 0x80000000u | 0x30);
  Put16(image, kRaw + 0x30 + 14, 1);
  Put32(image, kRaw + 0x30 + 16, 0x409);
  Put32(image, kRaw + 0x30 + 20, 0x48);
  Put32(image, kRaw + 0x48, kRva + 0x58);
  Put32(image, kRaw + 0x48 + 4, static_cast<std::uint32_t>(version.size()));
  std::memcpy(image.data() + kRaw + 0x58, version.data(), version.size());
  return image;
}

}  // namespace testing_pe
