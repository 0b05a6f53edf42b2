// The application's image lists: the small icons (16 x 16) that list rows,
// list-box lines and tree items show by their object's image index, and the
// state images of trees, four in this order: unchecked, checked, partly
// checked, not selectable. Each is made, on first use, from a bitmap strip
// of 16 x 16 images in the application's resource module (the current one,
// or the product's own resources when no module is current), and kept for
// the life of the process (one pair per resource module).
#pragma once

#include "platform/ui/gdi.h"

// The bitmap strips of the resource module.
constexpr WORD kAppSmallImagesBitmapID = 18900;
constexpr WORD kAppStateImagesBitmapID = 18901;
// The size of one image.
constexpr int kAppImageSize = 16;

// The product's own resources (dialog/resources/product.rc, embedded in the
// library): the image strips.
HMODULE VOKDialogProductResources();
// The module the application's images come from: the current resource
// module, or the product's own resources when no module is current.
HMODULE VOKGetAppResourceModule();

// The small-icon list; null without an application or when the
// application's resource module has no such bitmap.
HIMAGELIST GetAppImageListSmall();
// The state-image list; null without an application or when the
// application's resource module has no such bitmap.
HIMAGELIST GetAppImageListState();
