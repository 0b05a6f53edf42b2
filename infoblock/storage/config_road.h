// The configuration road of an info block, for the callers that read a
// block: reading its configuration once it is needed (one thread at a time),
// the item reads that trigger it, and the identity, existence and removal of
// its configuration file. The members a class may override (ConfigRead,
// SaveConfig and the others) stay on the block; these work on any block.
#pragma once

#include <vector>

#include "core/strings/string.h"
#include "infoblock/block/infoblock_config.h"
#include "platform/afx/afx.h"

struct CRuntimeClass;
class CVOKArrayPtr;
class CVOKBinary;
class CVOKInfoBlock;
class CVOKObject;
class CZZVOKInfoBlockDataItemInfo;

// Reads the configuration unless the block has been read from its file
// (and, without acceptCache, not from its cache), or reading is
// suppressed. Only one thread reads a block at a time: the thread that
// reads it now answers TRUE at once (a read asks for items of the block it
// reads), another thread waits for that read to end (polling through the
// clock, at most CVOKInfoBlock::kConfigReadWaitMs; then 16000115 with a text)
// and answers by the block's state after it. The block's busy lock plays no
// part. *read (may be null) tells whether anything was read.
BOOL VOKConfigReadIfNeeded(CVOKInfoBlock& block, const CString& folder, BOOL acceptCache, BOOL* read = nullptr);
// From the last sub-block of the declared class to the first: drops those
// whose file is gone (or whose path fails), reads again those whose file
// changed since it was read. Unchanged files cost one stat each.
BOOL VOKConfigRefreshSubBlockFiles(CVOKInfoBlock& block, BOOL useCache, BOOL* changed);
// A configuration file in the folder of a block's sub-blocks that is there
// but does not read (cut short, damaged by hand): no sub-block stands for it
// and no service runs what it holds, but the administrator is shown it. Its
// path as the blocks name it, and why it does not read (the errors' text,
// the line where a document stops being well formed among them).
struct VOKDamagedConfigFile {
  CString path;
  CString reason;
};
// The damaged files the last walk of the folder (with or without its last
// backslash) found there, in the order of the walk; none when no walk found
// one, or when the folder is gone. Any thread.
std::vector<VOKDamagedConfigFile> VOKDamagedConfigFilesIn(const CString& folder);
// The same for the folder the block keeps its sub-blocks' files in; FALSE
// when the block names no such folder.
BOOL VOKGetDamagedSubBlockFiles(CVOKInfoBlock& block, std::vector<VOKDamagedConfigFile>& out);

// Reads the configuration only when its file exists (16000163 otherwise).
BOOL VOKConfigReadIfFileExists(CVOKInfoBlock& block, const CString& folder, BOOL force);

// The item's value for the lookup language and the configuration layer:
// reads the block's configuration first when the item needs it, then runs
// the item's read action. FALSE for a name the block does not declare.
// The item's record, when asked for, is handed out as soon as it is found.
BOOL VOKGetDataItemObject(CVOKInfoBlock& block, const CString& name, CVOKObject*& out,
                          const CZZVOKInfoBlockDataItemInfo** record = nullptr);
// Runs the item's read action inline on the block (through
// InfoBlockHooks().runReadAction when it is set); a read action of a value
// whose read runs now is not run again.
BOOL VOKRunDataItemReadAction(CVOKInfoBlock& block, CZZVOKInfoBlockDataItemInfo* record);

// The direct sub-block whose "Index" item (read as above) is the highest;
// null when no sub-block has one.
CVOKInfoBlock* VOKGetSubBlockWithHighestIndex(CVOKInfoBlock& block);

// Whether the file at the block's full path exists; an unreachable share
// fails.
BOOL VOKConfigFileExists(CVOKInfoBlock& block, BOOL& exists);
// Deletes the configuration file: at "ConfigFileFullPath" for an empty
// folder, else in the folder. A missing file counts as deleted.
BOOL VOKDeleteConfigFile(CVOKInfoBlock& block, const CString& folder);
// FALSE when the block has a ConfigID and its configuration file is gone
// or was written after the cache file: such a cache is stale.
BOOL VOKIsCacheFileCurrent(CVOKInfoBlock& block, const CString& cachePath);

// The block's text form as bytes for requests: UTF-16 with a terminating
// zero, or UTF-8 with the flag. The reader takes both, and UTF-8 after a
// zero byte.
BOOL VOKSaveToBytes(CVOKInfoBlock& block, CVOKBinary& bytes, BOOL utf8);
BOOL VOKLoadFromBytes(CVOKInfoBlock& block, const CVOKBinary& bytes);

// The active sub-blocks of the block's declared class, in order.
BOOL VOKCollectActiveSubBlocks(CVOKArrayPtr& out, CVOKInfoBlock* block);
// The named value of the block's nearest ancestor of the class into the
// target.
BOOL VOKGetAncestorValue(CVOKInfoBlock& block, const CRuntimeClass* runtimeClass, const CString& name,
                         CVOKObject* target);
