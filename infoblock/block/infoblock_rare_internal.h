// The parts of an info block that few blocks use, kept together and made on
// first use: for the block's own files and the configuration road's item
// reads.
#pragma once

#include <map>
#include <memory>

#include "core/containers/map.h"
#include "infoblock/block/infoblock.h"

struct CVOKInfoBlock::RareParts {
  // Every block excludes "Interface" from copies (a flag of the block);
  // the other names sit here.
  std::unique_ptr<CVOKMapStringToString> copyExcludedNames;
  std::unique_ptr<CVOKMapPtrToPtr> copyExcludedSubBlocks;
  std::unique_ptr<CVOKMapDWORDToDWORD> subBlockIdMap;
  std::unique_ptr<CVOKMapDWORDToDWORD> textResourceIds;
  std::unique_ptr<std::map<DWORD, CString>> textResourceFiles;
  std::unique_ptr<CVOKMapDWORDToString> numberedTexts;
  std::unique_ptr<CVOKMapPtrToPtr> walkExcluded;
  // Value objects whose read action runs now.
  std::unique_ptr<CVOKMapPtrToPtr> beingRead;
  // The block that adds sub-blocks on behalf of this one (borrowed).
  CVOKInfoBlock* addingDelegate = nullptr;
};
