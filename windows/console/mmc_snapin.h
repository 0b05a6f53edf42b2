// Making the console's snap-in: the object a console host loads.
#pragma once

#include "windows/console/mmc_console.h"

// The resource module of the console's images (the node image strips and
// the static folder bitmaps); the snap-in loads them from the current
// resource module, so a console program makes this one current (or one
// holding the same bitmap numbers).
HMODULE VOKConsoleResources();

// The numbers of the static folder bitmaps in that module.
constexpr DWORD kVOKConsoleFolderLarge = 18088;
constexpr DWORD kVOKConsoleFolderSmall = 18089;

// A new snap-in whose root node is a node of the window class (0: a plain
// node kind) showing the block (borrowed; it must outlive the snap-in), with
// the snap-in GUID as its node type. The caller holds the one reference
// answered and lets it go with Release; the snap-in deletes itself when the
// last reference goes. Load it with
//   host.Load(static_cast<IComponentData*>(snapin));
CVOKMMCConsole* VOKCreateConsoleSnapin(DWORD rootWindowClassId, CVOKInfoBlock* rootBlock, const GUID& snapinGuid);
