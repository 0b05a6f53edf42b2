// The window services the info-block library asks for when it shows a
// block: which objects are windows, and how a window shows its dialog.
#pragma once

// Fills WindowServices() (infoblock/block/block_display.h) with the window
// base's answers.
void VOKInstallWindowServices();
