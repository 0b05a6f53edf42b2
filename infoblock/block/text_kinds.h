// The kinds of text a block answers through GetTextResourceID that actions
// and conditions choose by their settings, the text kind of a computed-value
// name, and the lines of a resource text file read for a block.
#pragma once

#include "platform/win32/types.h"

// A class's display name (a condition's title).
constexpr DWORD kTextKindDisplayName = 1;
// A class's short description.
constexpr DWORD kTextKindDescriptionShort = 4;
// A block's description once configured (a condition's summary).
constexpr DWORD kTextKindDescription = 18;

class CString;
class CVOKArrayString;
class CVOKInfoBlock;

// The text kind of a computed-value name ("TextDisplayName" 1 and the
// others); 0 for any other name.
DWORD VOKTextKindOfName(const CString& name);
// The text of a resource file cut at line feeds; FALSE with the resources'
// errors on the block.
BOOL VOKGetResourceTextLines(CVOKInfoBlock& block, const CString& resourceFileName, CVOKArrayString& lines);
