// Shell items of the file system: the target of a shell link, the path of an
// item (a link's target's), and the release of what the shell handed out.
#include "system/filesystem/shell_items.h"

#include <string>

HRESULT VOKShellLinkTarget(PCIDLIST_ABSOLUTE item, PIDLIST_ABSOLUTE* target) {
  if (target == nullptr) return E_INVALIDARG;
  *target = nullptr;
  if (item == nullptr) return E_INVALIDARG;
  return SHGetLinkTargetIDList(item, target);
}

HRESULT VOKShellItemPath(PCIDLIST_ABSOLUTE item, CString& path) {
  path.Empty();
  if (item == nullptr) return E_FAIL;
  PIDLIST_ABSOLUTE target = nullptr;
  const HRESULT linked = VOKShellLinkTarget(item, &target);
  if (FAILED(linked)) return linked;
  std::u16string buffer(MAX_PATH + 1, u'\0');
  const BOOL read = SHGetPathFromIDListW(target != nullptr ? target : item, buffer.data());
  VOKShellMemoryFree(target);
  if (!read) return E_FAIL;
  buffer.resize(std::char_traits<char16_t>::length(buffer.c_str()));
  path = CString(buffer);
  return path.IsEmpty() ? E_FAIL : S_OK;
}

void VOKShellMemoryFree(void* memory) {
  if (memory == nullptr) return;
  IMalloc* allocator = nullptr;
  if (FAILED(SHGetMalloc(&allocator)) || allocator == nullptr) return;
  allocator->Free(memory);
  allocator->Release();
}
