// The drawing objects behind the handles of gdi.h, shared with the resource
// calls that make bitmaps, icons and cursors.
#pragma once

#include <string>

#include "platform/ui/gdi.h"

namespace platform {

// A bitmap's size; an icon's or cursor's size and, for a system cursor, its
// number.
HBITMAP MakeBitmap(int width, int height, int bits_per_pixel);
HICON MakeIcon(int width, int height, bool cursor, bool shared, UINT_PTR system_id);
// TRUE when the handle is an icon or cursor that exists.
bool IsIcon(HICON icon);
bool DestroyIconObject(HICON icon);

}  // namespace platform
