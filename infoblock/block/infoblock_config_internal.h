// The small steps that the configuration identity of a block
// (infoblock/block/infoblock_config.cpp) and the configuration road
// (infoblock/storage/config_road.cpp) share.
#pragma once

#include "platform/afx/afx.h"

class CVOKInfoBlock;

// Sets a flag item of the block ("ConfigHasBeenRead" and the others).
void VOKSetConfigFlag(CVOKInfoBlock& block, const char16_t* name, BOOL on);
// The text of a string item, never expanded (stored paths are literal).
BOOL VOKConfigStringItem(const CVOKInfoBlock& block, const char16_t* name, CString& out);
// TRUE when the file services are installed; else 16000115 on the block.
BOOL VOKHaveConfigFileServices(CVOKInfoBlock& block);
// Whether the block is kept in a file of its own inside the folder of its
// class: its parent declares one file per sub-block for its class, or the
// block declares that for its own sub-blocks.
BOOL VOKKeepsConfigFilePerBlock(const CVOKInfoBlock& block);
// The server block above the block: the registered class "Server", when the
// directory layer provides it.
CVOKInfoBlock* VOKConfigServerAbove(const CVOKInfoBlock& block);
// The external root: the "FolderPathExternal" of the server above the block,
// else the application's.
BOOL VOKConfigExternalRoot(CVOKInfoBlock& block, CString& folder);
