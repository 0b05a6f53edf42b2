// Any bytes as a program file: the version block found in a PE image (or in
// the version section of an ELF program) and its fixed file information. A
// block that is found lies inside the image,
// reads back through VerQueryValueW with the same fields, and any bytes read
// as a block alone never read outside them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/loader/version.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::uint8_t> image(data, data + size);  // exact bounds for the sanitizer
  std::vector<std::uint8_t> block;
  DWORD error = 0;
  if (platform::FindVersionBlock(image.data(), image.size(), block, error)) {
    if (error != 0 || block.empty() || block.size() > image.size()) std::abort();
    VS_FIXEDFILEINFO direct{};
    if (!platform::ReadFixedFileInfo(block.data(), block.size(), direct)) std::abort();
    void* fixed = nullptr;
    UINT fixedSize = 0;
    if (!VerQueryValueW(block.data(), u"\\", &fixed, &fixedSize) || fixedSize != sizeof(VS_FIXEDFILEINFO)) std::abort();
    if (std::memcmp(fixed, &direct, sizeof direct) != 0) std::abort();
  } else if (!block.empty() || (error != ERROR_RESOURCE_DATA_NOT_FOUND && error != ERROR_RESOURCE_TYPE_NOT_FOUND)) {
    std::abort();
  }
  VS_FIXEDFILEINFO info{};
  if (platform::ReadFixedFileInfo(image.data(), image.size(), info) && info.dwSignature != VS_FFI_SIGNATURE)
    std::abort();
  return 0;
}
