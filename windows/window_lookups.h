// Lookups the windows of this library bind their items with.
#pragma once

#include "infoblock/lookup/lookup_value.h"

// The edited block ("InfoBlock") followed by the path; the block itself for
// an empty path.
inline CVOKLookup VOKEditedPath(const CString& path) {
  CVOKLookup lookup;
  lookup.AddPathText(path.IsEmpty() ? CString(u"InfoBlock") : CString(u"InfoBlock.") + path);
  return lookup;
}

inline CVOKLookup VOKEditedPath(const char16_t* path) { return VOKEditedPath(CString(path)); }

// The sub-block of the class below the edited block.
inline CVOKLookup VOKEditedOfClass(const CRuntimeClass* blockClass) {
  CVOKLookup lookup = VOKEditedPath(u"");
  lookup.AddClassItem(blockClass);
  return lookup;
}

// A data item of the window itself, by its name.
inline CVOKLookup VOKOwnItem(const char16_t* name) {
  CVOKLookup lookup;
  lookup.AddPathText(CString(name));
  return lookup;
}

// The sub-blocks of the first sub-block of the list class (a node's
// children in a tree).
inline CVOKLookup VOKSubBlocksOf(const CRuntimeClass* list) {
  CVOKLookup lookup;
  lookup.AddClassItem(list);
  lookup.AddPathText(CString(u"SubBlocks"));
  return lookup;
}
