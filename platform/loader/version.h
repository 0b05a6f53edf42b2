// Version resources: the version block of a program file (a PE image with
// an RT_VERSION resource) and its fixed file information.
//
// GetFileVersionInfoSizeW and GetFileVersionInfoW read the file through the
// path map (a bare file name is looked for in the system folder); the block
// is the first RT_VERSION resource of the image (first name, first
// language). VerQueryValueW answers the root block "\" only: the fixed file
// information inside the block. Errors: a file that is not there,
// ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND; a file that is no PE
// image (a shared object of this system included), ERROR_RESOURCE_DATA_NOT_FOUND;
// an image without a version resource or with a damaged one,
// ERROR_RESOURCE_TYPE_NOT_FOUND; a buffer smaller than the block,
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

// The version block of a PE image held in memory; false when the bytes are
// no PE image (error ERROR_RESOURCE_DATA_NOT_FOUND) or hold no readable
// version resource (ERROR_RESOURCE_TYPE_NOT_FOUND), in `error`.
bool FindVersionBlock(const std::uint8_t* image, std::size_t size, std::vector<std::uint8_t>& block, DWORD& error);
// The fixed file information of a version block: the block's own length
// bounds it, its key is "VS_VERSION_INFO" and the information carries its
// signature; false otherwise.
bool ReadFixedFileInfo(const std::uint8_t* block, std::size_t size, VS_FIXEDFILEINFO& info);

}  // namespace platform
