// The small steps the configuration road (config_road.cpp) shares with the
// info block's own configuration members (infoblock/block/).
#pragma once

#include "platform/afx/afx.h"

class CVOKInfoBlock;

// The path of the block's configuration file: its full path, or in the
// folder given. FALSE with the errors on the block.
BOOL VOKConfigPathIn(CVOKInfoBlock& block, const CString& folder, CString& path);
// Returns a block to its declared defaults, keeping its ConfigID.
void VOKResetKeepingConfigID(CVOKInfoBlock& block);
// A configuration file of a sub-block that is there but does not read (cut
// short, damaged) costs only its sub-block; its errors go to the block that
// keeps the sub-blocks, which a service logs, once for each version of the
// file: a refresh every cycle does not log it again until it changes.
void VOKNoteUnreadableConfigFile(CVOKInfoBlock& block, CVOKInfoBlock& sub, const CString& path);
