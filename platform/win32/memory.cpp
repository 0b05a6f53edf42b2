// Local memory: blocks that system calls hand to their callers (string SIDs and
// other texts), freed with LocalFree, which answers null on success.
#include "platform/win32/memory.h"

#include <cstdlib>

#include "platform/win32/errors.h"

HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) noexcept {
  if ((flags & ~LMEM_ZEROINIT) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const SIZE_T size = bytes == 0 ? 1 : bytes;
  void* block = (flags & LMEM_ZEROINIT) != 0 ? std::calloc(1, size) : std::malloc(size);
  if (block == nullptr) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return block;
}

HLOCAL LocalFree(HLOCAL block) noexcept {
  std::free(block);
  return nullptr;
}
