// Giving a block its configuration identity. The configuration road
// (infoblock/storage/config_road.h) includes this header.
#pragma once

#include "platform/afx/afx.h"

class CVOKInfoBlock;

// Gives the block a ConfigID when it has none. A block whose sub-blocks of
// its class live in files of their own takes a number whose file does not
// exist in its folder and creates that file (empty) exclusively, so two
// writers never take one number; any other block a number no block of its
// parent's tree carries. Numbers come from the strong random source.
BOOL VOKConfigIDAssign(CVOKInfoBlock& block);
