// COM task memory: blocks handed across component boundaries.
#pragma once

#include <string_view>

#include "platform/win32/types.h"

// A block of at least `bytes` bytes (contents undefined); null when memory
// runs out. A request of 0 bytes gives a valid, distinct block.
LPVOID CoTaskMemAlloc(SIZE_T bytes) noexcept;
// Frees a block from CoTaskMemAlloc; null is ignored.
void CoTaskMemFree(LPVOID block) noexcept;
// A copy of the text, terminated, in a block from CoTaskMemAlloc (for the
// receiver to free); null when memory runs out.
LPOLESTR CoTaskMemCopyText(std::u16string_view text) noexcept;
