// The block of a class that an editor window edits: the block it shows, or
// the condition an exception wraps, which the window's own lookup reaches.
#pragma once

#include "dialog/window/window_block.h"
#include "infoblock/lookup/lookup_resolution.h"

template <class Block>
Block* VOKEditedBlockOf(CVOKWindow& window) {
  if (auto* block = DYNAMIC_DOWNCAST(Block, window.GetShownBlock())) return block;
  if (!window.IsLookupSet()) return nullptr;
  return DYNAMIC_DOWNCAST(Block, VOKFindByLookup(&window, window.GetWindowLookup(), FALSE));
}
