#include "platform/ole/taskmem.h"

#include <cstdlib>

LPVOID CoTaskMemAlloc(SIZE_T bytes) noexcept { return std::malloc(bytes == 0 ? 1 : bytes); }

void CoTaskMemFree(LPVOID block) noexcept { std::free(block); }
