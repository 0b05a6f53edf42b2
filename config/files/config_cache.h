// The cache files of info blocks: a few data items of a block (its unique
// key, its display name and the items its class marks for the cache) kept as
// name and value lines in a small scrambled file, so that a read that accepts
// cached values need not parse the whole configuration file. A secret item
// (a password) is kept there only as its reference into the protected store,
// the reference the configuration file holds for it.
//
// The read and delete actions are declared with the file actions
// (config/files/file_actions.h); the write action is here.
#pragma once

#include <string>
#include <vector>

#include "infoblock/block/infoblock.h"
#include "config/files/file_tree_actions.h"

// Writes the cache file of the input block; TRUE without writing for a block
// that keeps no cache.
class CZAVOKInfoBlockCacheWrite : public CZAVOKFileWrite {
  DECLARE_DYNCREATE(CZAVOKInfoBlockCacheWrite)

 public:
  static constexpr DWORD kClassID = 11000250;
  explicit CZAVOKInfoBlockCacheWrite(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// The cache file's text of the block: lines in pairs, a data item's name and
// then its value's text form, joined with CR LF. FALSE with the errors on
// the block.
BOOL VOKBuildCacheText(CVOKInfoBlock* block, CString& text, CVOKErrors& errors);

// Fills the block's data items from a cache text; FALSE (the items loaded
// before staying loaded) when the text is damaged: no lines, an odd number of
// lines, a name the block does not keep in its cache, or a value that does
// not load.
BOOL VOKLoadCacheText(CVOKInfoBlock* block, const CString& text);

// The secret references the block's cache file holds (none when there is no
// cache file or it does not read).
std::vector<std::u16string> VOKCacheSecretReferences(CVOKInfoBlock* block);
// The secret references the file at the path holds (none when it is not
// there or does not read).
std::vector<std::u16string> VOKFileSecretReferences(const CString& path);

// Installs the cache steps of the configuration road (config_services.h).
void VOKInstallConfigCacheServices();
