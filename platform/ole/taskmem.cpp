// COM task memory, blocks handed across component boundaries, over malloc and
// free; a request for 0 bytes gets a valid block, and a copied text is
// terminated.
#include "platform/ole/taskmem.h"

#include <algorithm>
#include <cstdlib>

LPVOID CoTaskMemAlloc(SIZE_T bytes) noexcept { return std::malloc(bytes == 0 ? 1 : bytes); }

void CoTaskMemFree(LPVOID block) noexcept { std::free(block); }

LPOLESTR CoTaskMemCopyText(std::u16string_view text) noexcept {
  auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(char16_t)));
  if (copy == nullptr) return nullptr;
  std::copy(text.begin(), text.end(), copy);
  copy[text.size()] = u'\0';
  return copy;
}
