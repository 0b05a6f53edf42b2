// Local memory: blocks that system calls hand to their callers (string SIDs
// and other texts), freed with LocalFree.
#pragma once

#include "platform/win32/types.h"

using HLOCAL = void*;

constexpr UINT LMEM_FIXED = 0x0000;
constexpr UINT LMEM_ZEROINIT = 0x0040;
constexpr UINT LPTR = LMEM_FIXED | LMEM_ZEROINIT;

// A fixed block of at least `bytes` bytes (zeroed with LMEM_ZEROINIT); null
// and ERROR_NOT_ENOUGH_MEMORY when memory runs out. Flags other than
// LMEM_FIXED and LMEM_ZEROINIT give null and ERROR_INVALID_PARAMETER (movable
// blocks do not exist here).
HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) noexcept;
// Frees a block from LocalAlloc; null is ignored. Answers null (success).
HLOCAL LocalFree(HLOCAL block) noexcept;
