// The resources compiled from dialog_templates.rc for the window-system tests.
#pragma once

#include "platform/ui/resources.h"

HMODULE UiTestResources();

namespace ui_test {

constexpr WORD kExtendedDialog = 100;
constexpr WORD kStandardDialog = 101;
constexpr WORD kEmptyDialog = 102;
constexpr WORD kPageDialog = 103;
constexpr WORD kBitmap = 200;
constexpr WORD kIcon = 300;

}  // namespace ui_test
