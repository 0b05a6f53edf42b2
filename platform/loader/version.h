// Version resources: the version block of a program file (a PE image with
// an RT_VERSION resource, or a program of this system: an ELF image whose
// section ".vok_version" holds the block) and its fixed file information.
//
// GetFileVersionInfoSizeW and GetFileVersionInfoW read the file through the
// path map (a bare file name is looked for in the system folder); the block
// is the first RT_VERSION resource of the image (first name, first
// language). VerQueryValueW answers the root block "\" only: the fixed file
// information inside the block. Errors: a file that is not there,
// ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND; a file that is neither a
// PE image nor a readable ELF image, ERROR_RESOURCE_DATA_NOT_FOUND;
// an image without a version resource (an ELF image without the section)
// or with a damaged one, ERROR_RESOURCE_TYPE_NOT_FOUND; a buffer smaller than the block,
// ERROR_INSUFFICIENT_BUFFER.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/win32/errors.h"
#include "platform/win32/types.h"

constexpr DWORD VS_FFI_SIGNATURE = 0xFEEF04BDu;

struct VS_FIXEDFILEINFO {
  DWORD dwSignature;
  DWORD dwStrucVersion;
  DWORD dwFileVersionMS;
  DWORD dwFileVersionLS;
  DWORD dwProductVersionMS;
  DWORD dwProductVersionLS;
  DWORD dwFileFlagsMask;
  DWORD dwFileFlags;
  DWORD dwFileOS;
  DWORD dwFileType;
  DWORD dwFileSubtype;
  DWORD dwFileDateMS;
  DWORD dwFileDateLS;
};

// The size of the file's version block; 0 with the last error set. The
// handle, when given, is set to 0.
DWORD GetFileVersionInfoSizeW(LPCWSTR fileName, DWORD* handle);
// Copies the file's version block into the buffer of `size` bytes.
BOOL GetFileVersionInfoW(LPCWSTR fileName, DWORD handle, DWORD size, void* data);
// For the sub-block "\": points *buffer at the fixed file information inside
// the block and sets *size to its size. Any other sub-block, or a block
// without fixed information: FALSE.
BOOL VerQueryValueW(const void* block, LPCWSTR subBlock, void** buffer, UINT* size);

namespace platform {

// The section of an ELF program that holds its version block.
inline constexpr char kVersionSectionName[] = ".vok_version";

// A version block with its fixed file information and nothing more, as a
// program of this system carries it in its section kVersionSectionName.
struct VersionStamp {
  std::uint16_t length;
  std::uint16_t valueLength;
  std::uint16_t type;
  char16_t key[16];
  std::uint16_t padding;
  VS_FIXEDFILEINFO info;
};
static_assert(sizeof(VersionStamp) == 92 && offsetof(VersionStamp, info) == 40);

// The stamp of the version major.minor.build.revision (file and product).
constexpr VersionStamp MakeVersionStamp(std::uint16_t major, std::uint16_t minor, std::uint16_t build,
                                        std::uint16_t revision) {
  const DWORD high = static_cast<DWORD>(major) << 16 | minor;
  const DWORD low = static_cast<DWORD>(build) << 16 | revision;
  return VersionStamp{sizeof(VersionStamp),
                      sizeof(VS_FIXEDFILEINFO),
                      0,
                      u"VS_VERSION_INFO",
                      0,
                      {VS_FFI_SIGNATURE, 0x00010000u, high, low, high, low, 0x3Fu, 0, 0x40004u, 1, 0, 0, 0}};
}

// The version block of a PE image or ELF image held in memory; false when the bytes are
// no PE image (error ERROR_RESOURCE_DATA_NOT_FOUND) or hold no readable
// version resource (ERROR_RESOURCE_TYPE_NOT_FOUND), in `error`.
bool FindVersionBlock(const std::uint8_t* image, std::size_t size, std::vector<std::uint8_t>& block, DWORD& error);
// The fixed file information of a version block: the block's own length
// bounds it, its key is "VS_VERSION_INFO" and the information carries its
// signature; false otherwise.
bool ReadFixedFileInfo(const std::uint8_t* block, std::size_t size, VS_FIXEDFILEINFO& info);

}  // namespace platform
