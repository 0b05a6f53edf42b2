// The kinds of text a block answers through GetTextResourceID that actions
// and conditions choose by their settings.
#pragma once

#include "platform/win32/types.h"

// A class's display name (a condition's title).
constexpr DWORD kTextKindDisplayName = 1;
// A class's short description.
constexpr DWORD kTextKindDescriptionShort = 4;
// A block's description once configured (a condition's summary).
constexpr DWORD kTextKindDescription = 18;
