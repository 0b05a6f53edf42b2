// The shell's item identifier lists of file-system paths.
//
// An item identifier list names a shell item as a sequence of items, each a
// byte count (2 plus its data) and its data, ended by an item of count 0.
// Here every item of a path holds one component of its Windows form as
// UTF-16: the first the root ("C:" or "\\server\share"), then one item per
// folder or file name. Lists are COM task memory: free them with ILFree (or
// CoTaskMemFree).
#pragma once

#include "platform/win32/types.h"

#pragma pack(push, 1)
struct SHITEMID {
  USHORT cb;     // bytes of the item, this count included
  BYTE abID[1];  // the item's data (cb - 2 bytes)
};
#pragma pack(pop)

struct ITEMIDLIST {
  SHITEMID mkid;
};
using LPITEMIDLIST = ITEMIDLIST*;
using LPCITEMIDLIST = const ITEMIDLIST*;
using PIDLIST_ABSOLUTE = ITEMIDLIST*;
using PCIDLIST_ABSOLUTE = const ITEMIDLIST*;
using SFGAOF = ULONG;

// The item identifier list of an absolute path: a drive path ("C:\a\b") or
// a network path ("\\server\share\a"); one trailing "\" is ignored. The path
// must exist as the file calls see it. E_INVALIDARG for a null argument, a
// relative, long-form ("\\?\") or malformed path, or a "." or ".."
// component; the Win32 error as a result (HRESULT_FROM_WIN32) when the path
// cannot be mapped or does not exist; E_OUTOFMEMORY. The bind context must
// be null; no attributes are answered (*attributesOut becomes 0).
HRESULT SHParseDisplayName(LPCWSTR name, void* bindContext, PIDLIST_ABSOLUTE* list, SFGAOF attributesIn,
                           SFGAOF* attributesOut);

// The path of a list made by SHParseDisplayName, written with its
// terminating zero into the buffer of `size` characters: "C:\" for a drive
// root, "\\server\share" for a share root, components joined by "\". FALSE
// (the buffer holding an empty text when it has room) for a null or empty
// list, an item that holds no path component, or a buffer too small.
BOOL SHGetPathFromIDListEx(PCIDLIST_ABSOLUTE list, LPWSTR path, DWORD size, int flags);
// SHGetPathFromIDListEx with a buffer of MAX_PATH (260) characters.
BOOL SHGetPathFromIDListW(PCIDLIST_ABSOLUTE list, LPWSTR path);

// The bytes of the list, its ending item included; 0 for null.
UINT ILGetSize(PCIDLIST_ABSOLUTE list);
// Frees a list; null is ignored.
void ILFree(LPITEMIDLIST list);

// --- Links ----------------------------------------------------------------------
// The shell's links here are the file system's symbolic links: an item whose
// path is a symbolic link is a link, and its target is the path the link
// names (a relative one is taken from the link's folder), in Windows form
// (platform::WindowsPathFromLinux). There is no shell namespace and no link
// file format.
//
// S_OK and the target's list (ILFree); S_FALSE and null when the item is
// not a link; E_INVALIDARG for a null argument or a list without a path;
// the Win32 error as a result (HRESULT_FROM_WIN32) when the item cannot be
// mapped or does not exist, and SHParseDisplayName's results for the target
// (a link whose target is gone answers its error).
HRESULT SHGetLinkTargetIDList(PCIDLIST_ABSOLUTE item, PIDLIST_ABSOLUTE* target);

// --- The shell's allocator ------------------------------------------------------------
// The memory the shell hands out (item lists) is COM task memory; the
// allocator frees it. One allocator serves the process: Release does not
// free it.
class IMalloc {
 public:
  virtual void* Alloc(SIZE_T bytes) = 0;
  // Null is ignored.
  virtual void Free(void* memory) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IMalloc() = default;
};
// S_OK and the allocator; E_INVALIDARG for a null argument.
HRESULT SHGetMalloc(IMalloc** malloc);
