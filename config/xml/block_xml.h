// Info blocks to and from configuration documents: the writer that turns a
// block tree into lines and the mapping of parsed elements back onto data
// items and sub-blocks. Failures are recorded on `errors` (the file-system
// object that runs the operation).
#pragma once

#include <unordered_set>
#include <vector>

#include "config/xml/xml_document.h"
#include "core/containers/map_index.h"

class CVOKInfoBlock;
struct CRuntimeClass;

// The blocks already written into one document.
class VOKWrittenBlocks {
 public:
  // Notes the block; false when it was noted before.
  bool Add(const CVOKInfoBlock* block);
  bool Has(const CVOKInfoBlock* block) const;

 private:
  std::vector<const CVOKInfoBlock*> m_blocks;
  VOKMapPositionIndex m_index;  // over m_blocks
};

// The class ID the document carries for the block: its own, or, when that is
// 0, the ID its class is registered under.
DWORD VOKStoredClassID(const CVOKInfoBlock* block);

// The lines of the block's persisted data items at level + 1. FALSE when a
// persisted item's record or value is missing.
BOOL VOKWriteDataItemsXML(CVOKErrors& errors, CVOKInfoBlock* block, CVOKXMLDocument& document, int level);
// One block as an element (with the write-tag flag) with its sub-blocks; a
// block already in `written` is skipped (TRUE). `written` may be null.
BOOL VOKWriteBlockXML(CVOKErrors& errors, CVOKInfoBlock* block, BOOL writeTag, BOOL dynamic, CVOKXMLDocument& document,
                      int level, VOKWrittenBlocks* written);
BOOL VOKWriteSubBlocksXML(CVOKErrors& errors, CVOKInfoBlock* block, CVOKXMLDocument& document, int level, BOOL writeTag,
                          VOKWrittenBlocks& written);

// Blocks of the class, and every block inside one, refuse a configuration
// element that names a sub-block they cannot hold (a class this program does
// not know, or no member of theirs): reading them fails (16000115) instead of
// leaving that part out, so such a block never runs with part of its
// configuration missing. The library that owns the class adds it at its
// start-up; adding a class again does no harm.
void VOKRefuseUnknownSubBlocksIn(const CRuntimeClass* blockClass);

// Maps the elements onto the block: data items first, then sub-blocks
// (found, or created for dynamic elements), recursively. An element that
// names no sub-block is left out, unless the block refuses it (above).
BOOL VOKReadBlockFromXML(CVOKErrors& errors, CVOKInfoBlock* block, const CVOKXMLItems& elements);
// The sub-block an element with attributes stands for; null when none.
CVOKInfoBlock* VOKCreateSubBlockFromXML(CVOKErrors& errors, CVOKInfoBlock* block, const CZZVOKXMLItem& element);

// Parses the lines and reads the block from the one top-level element, with
// the block's reading-now flag set. A text that does not parse leaves the
// parser's errors and 16000114 on `errors`; another number of top-level
// elements than one fails with 16000115. With emptyFirst the block is emptied
// (Clear) once the text has parsed into one element, so a text that cannot be
// read leaves the block as it was.
BOOL VOKReadBlockFromLines(CVOKErrors& errors, CVOKInfoBlock* block, const std::vector<std::u16string_view>& lines,
                           BOOL emptyFirst = FALSE);

// The block's persisted text: its document (without stamping) joined with
// CR LF. FALSE with the errors on `errors`.
BOOL VOKWriteBlockText(CVOKErrors& errors, CVOKInfoBlock* block, CString& text);
