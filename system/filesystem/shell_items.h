// Shell items of the file system: the target of a shell link, the path of
// an item (a link's target's), and the release of what the shell handed out.
#pragma once

#include "platform/afx/cstring.h"
#include "platform/ui/shell.h"
#include "platform/win32/find.h"

// The target of a shell link item: S_OK and the target's list (release it
// with VOKShellMemoryFree); S_FALSE and null when the item is no link; the
// shell's failure otherwise (E_INVALIDARG for no item).
HRESULT VOKShellLinkTarget(PCIDLIST_ABSOLUTE item, PIDLIST_ABSOLUTE* target);
// The path of an item: its target's for a shell link, else its own. S_OK
// with the path; E_FAIL with an empty path when the item has none; a link
// whose target cannot be found answers the shell's failure.
HRESULT VOKShellItemPath(PCIDLIST_ABSOLUTE item, CString& path);
// Frees memory the shell handed out (through its allocator); null is
// ignored.
void VOKShellMemoryFree(void* memory);
