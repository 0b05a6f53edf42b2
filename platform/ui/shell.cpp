// The shell's item identifier lists of file-system paths: a sequence of items,
// each a byte count (2 plus its data) and its data, ended by a count of 0,
// every item one component of the path's Windows form as UTF-16. A relative,
// long-form or malformed path, or one with "." or ".." parts, gets no list.
#include "platform/ui/shell.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/ole/taskmem.h"
#include "platform/win32/errors.h"
#include "platform/win32/files.h"
#include "platform/win32/find.h"
#include "platform/win32/paths.h"
#include "platform/win32/utf8.h"

namespace {

// The largest component an item can carry (its byte count is 16 bits).
constexpr size_t kMaxComponentChars = (0xFFFF - sizeof(USHORT)) / sizeof(char16_t);

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// Splits an absolute Windows path into its root ("C:" or "\\server\share")
// and its components; false for any other form.
bool SplitPath(std::u16string_view path, std::vector<std::u16string>& items) {
  // On false the items may be partly filled, so a caller may use them only after true.
  items.clear();
  // One trailing separator is dropped, so "C:\a\" splits like "C:\a". "C:\" keeps its own, since
  // the bare "C:" is not accepted as absolute below.
  if (path.size() >= 2 && IsSeparator(path.back()) && !(path.size() == 3 && path[1] == u':')) {
    path.remove_suffix(1);
  }
  size_t at = 0;
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    // "\\server\share": the first two components make the root.
    size_t server = 2;
    // In "\\server\share\dir" the server ends at 8 and the share at 14, where the loop below goes
    // on. Server and share become one item, written with backslashes even if the path used
    // slashes.
    size_t serverEnd = path.find_first_of(u"\\/", server);
    if (serverEnd == std::u16string_view::npos || serverEnd == server) return false;
    size_t shareEnd = path.find_first_of(u"\\/", serverEnd + 1);
    if (shareEnd == std::u16string_view::npos) shareEnd = path.size();
    if (shareEnd == serverEnd + 1) return false;
    const std::u16string_view serverName = path.substr(server, serverEnd - server);
    if (serverName == u"?" || serverName == u".") return false;  // long or device forms
    items.emplace_back(u"\\\\");
    items.back().append(serverName).append(u"\\").append(path.substr(serverEnd + 1, shareEnd - serverEnd - 1));
    at = shareEnd;
  } else if (path.size() >= 3 && path[1] == u':' && IsSeparator(path[2]) &&
             ((path[0] >= u'A' && path[0] <= u'Z') || (path[0] >= u'a' && path[0] <= u'z'))) {
    items.emplace_back(path.substr(0, 2));
    at = path.size() == 3 ? 3 : 2;  // a drive root keeps its "\"
  } else {
    return false;
  }
  // At the top of each pass, at stands on a separator. Two in a row give an empty component, so
  // "C:\a\\b" is refused.
  while (at < path.size()) {
    ++at;  // the separator
    const size_t end = std::min(path.find_first_of(u"\\/", at), path.size());
    const std::u16string_view component = path.substr(at, end - at);
    if (component.empty() || component == u"." || component == u"..") return false;
    if (component.size() > kMaxComponentChars) return false;
    items.emplace_back(component);
    at = end;
  }
  // The loop checks every item but the root, and a server and share joined together can be too
  // long as well.
  return items.front().size() <= kMaxComponentChars;
}

// The count is copied out because a list may hold items of odd length, which leave the next one
// unaligned.
USHORT ItemBytes(const SHITEMID* item) {
  USHORT cb = 0;
  std::memcpy(&cb, &item->cb, sizeof(cb));
  return cb;
}

// The count includes its own two bytes, so it is the whole step. On the end mark the step is 0 and
// the same item comes back, so callers must test for 0 first.
const SHITEMID* NextItem(const SHITEMID* item) {
  return reinterpret_cast<const SHITEMID*>(reinterpret_cast<const BYTE*>(item) + ItemBytes(item));
}

}  // namespace

// Succeeds only for a path that exists. The caller owns the list and frees it with ILFree; on
// failure it is null. No attributes are reported: attributesOut is just set to 0.
HRESULT SHParseDisplayName(LPCWSTR name, void* bindContext, PIDLIST_ABSOLUTE* list, SFGAOF /*attributesIn*/,
                           SFGAOF* attributesOut) {
  if (list == nullptr) return E_INVALIDARG;
  *list = nullptr;
  if (attributesOut != nullptr) *attributesOut = 0;
  if (name == nullptr || bindContext != nullptr) return E_INVALIDARG;
  std::vector<std::u16string> items;
  if (!SplitPath(name, items)) return E_INVALIDARG;
  if (GetFileAttributesW(name) == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    // HRESULT_FROM_WIN32(0) is S_OK, so an unset last error is replaced to keep a failure from
    // looking like success.
    return HRESULT_FROM_WIN32(error != 0 ? error : ERROR_FILE_NOT_FOUND);
  }
  // For "C:\ab" the items "C:" and "ab" take 2 + 4 bytes each and the end mark 2, 14 in all.
  // SplitPath has bounded each item, so the cast to USHORT below loses nothing.
  size_t bytes = sizeof(USHORT);
  for (const std::u16string& item : items) bytes += sizeof(USHORT) + item.size() * sizeof(char16_t);
  auto* block = static_cast<BYTE*>(CoTaskMemAlloc(bytes));
  if (block == nullptr) return E_OUTOFMEMORY;
  BYTE* at = block;
  for (const std::u16string& item : items) {
    const auto cb = static_cast<USHORT>(sizeof(USHORT) + item.size() * sizeof(char16_t));
    std::memcpy(at, &cb, sizeof(cb));
    std::memcpy(at + sizeof(cb), item.data(), item.size() * sizeof(char16_t));
    at += cb;
  }
  const USHORT end = 0;
  std::memcpy(at, &end, sizeof(end));
  *list = reinterpret_cast<PIDLIST_ABSOLUTE>(block);
  return S_OK;
}

// Joins the items with backslashes. size counts characters including the terminator; a path that
// does not fit is not cut but fails, leaving path empty.
BOOL SHGetPathFromIDListEx(PCIDLIST_ABSOLUTE list, LPWSTR path, DWORD size, int /*flags*/) {
  if (path != nullptr && size > 0) path[0] = 0;
  if (list == nullptr || path == nullptr) return FALSE;
  std::u16string text;
  bool first = true;
  for (const SHITEMID* item = &list->mkid;; item = NextItem(item)) {
    const USHORT cb = ItemBytes(item);
    if (cb == 0) break;
    // An item without data or with half a character is malformed. The list carries no total
    // length, so the walk relies on the end mark being there.
    if (cb <= sizeof(USHORT) || (cb - sizeof(USHORT)) % sizeof(char16_t) != 0) return FALSE;
    std::u16string component((cb - sizeof(USHORT)) / sizeof(char16_t), u'\0');
    std::memcpy(component.data(), item->abID, cb - sizeof(USHORT));
    if (!first) text += u'\\';
    text += component;
    first = false;
  }
  if (first) return FALSE;
  if (text.size() == 2 && text[1] == u':') text += u'\\';  // a drive root
  if (text.size() + 1 > size) return FALSE;
  std::memcpy(path, text.c_str(), (text.size() + 1) * sizeof(char16_t));
  return TRUE;
}

BOOL SHGetPathFromIDListW(PCIDLIST_ABSOLUTE list, LPWSTR path) {
  return SHGetPathFromIDListEx(list, path, MAX_PATH, 0);
}

// Counts the end mark, so an empty list is 2 bytes and null is 0.
UINT ILGetSize(PCIDLIST_ABSOLUTE list) {
  if (list == nullptr) return 0;
  UINT bytes = sizeof(USHORT);
  for (const SHITEMID* item = &list->mkid; ItemBytes(item) != 0; item = NextItem(item)) bytes += ItemBytes(item);
  return bytes;
}

void ILFree(LPITEMIDLIST list) { CoTaskMemFree(list); }

// Follows one link. A path that is no link gives S_FALSE with a null target, which SUCCEEDED
// accepts, so callers must test for S_OK or check the target.
HRESULT SHGetLinkTargetIDList(PCIDLIST_ABSOLUTE item, PIDLIST_ABSOLUTE* target) {
  if (target == nullptr) return E_INVALIDARG;
  *target = nullptr;
  std::u16string path(0x8000, u'\0');
  if (item == nullptr || !SHGetPathFromIDListEx(item, path.data(), static_cast<DWORD>(path.size()), 0)) {
    return E_INVALIDARG;
  }
  // The buffer was sized for the longest path, so it is cut at the terminator before it is mapped.
  path.resize(std::char_traits<char16_t>::length(path.c_str()));
  std::string linuxPath;
  if (!platform::MapPath(path, linuxPath)) {
    const DWORD error = GetLastError();
    return HRESULT_FROM_WIN32(error != 0 ? error : ERROR_PATH_NOT_FOUND);
  }
  struct stat info {};
  // lstat looks at the link itself; stat would follow it and never report a link.
  if (lstat(linuxPath.c_str(), &info) != 0) return HRESULT_FROM_WIN32(Win32ErrorFromErrno(errno));
  if (!S_ISLNK(info.st_mode)) return S_FALSE;
  // Some file systems report size 0 for a link, so 256 spare bytes are added. readlink writes no
  // terminator; its result sets the length.
  std::string named(static_cast<size_t>(info.st_size > 0 ? info.st_size : 0) + 256, '\0');
  const ssize_t length = readlink(linuxPath.c_str(), named.data(), named.size());
  if (length < 0) return HRESULT_FROM_WIN32(Win32ErrorFromErrno(errno));
  named.resize(static_cast<size_t>(length));
  if (named.empty()) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  // A relative target counts from the link's folder: "/data/a/link" naming "b/c" gives
  // "/data/a/b/c".
  if (named[0] != '/') named = linuxPath.substr(0, linuxPath.rfind('/') + 1) + named;
  const std::u16string windowsTarget = platform::WindowsPathFromLinux(named);
  return SHParseDisplayName(windowsTarget.c_str(), nullptr, target, 0, nullptr);
}

namespace {

// Uses the same allocator as the item lists, so its Free can release them. The counts are fixed at
// 1 because the single object is static and no Release may destroy it.
class CTaskMemoryAllocator final : public IMalloc {
 public:
  void* Alloc(SIZE_T bytes) override { return CoTaskMemAlloc(bytes); }
  void Free(void* memory) override { CoTaskMemFree(memory); }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
};

}  // namespace

HRESULT SHGetMalloc(IMalloc** malloc) {
  if (malloc == nullptr) return E_INVALIDARG;
  static CTaskMemoryAllocator allocator;
  *malloc = &allocator;
  return S_OK;
}
