// What the info block asks of the configuration library above it: its text
// form as a configuration document, and the file steps of reading and saving
// configuration files and their caches. Every member is installed by the
// configuration library (config/); no layer above it installs one.
//
// The configuration library installs its services at start-up; tests may
// install others for a scope with CVOKScopedSeam (core/seams.h). Until
// something is installed the text form is refused (FALSE).
#pragma once

#include "platform/afx/afx.h"

class CVOKArrayString;
class CVOKErrors;
class CVOKInfoBlock;

struct VOKConfigServices {
  // The block's configuration document (the block and its sub-blocks, no
  // stamping) joined with CR LF. FALSE with the errors on the block.
  BOOL (*writeBlockText)(CVOKInfoBlock* block, CString& text) = nullptr;
  // Reads the block from a configuration text of exactly one element. FALSE
  // with the errors on the block.
  BOOL (*readBlockText)(CVOKInfoBlock* block, const CString& text) = nullptr;
  // The declaration line and the lines of the block's own persisted data
  // items (no element tag, no sub-blocks) joined with CR LF. FALSE with the
  // errors on the block.
  BOOL (*writeBlockItemsText)(CVOKInfoBlock* block, CString& text) = nullptr;

  // --- Configuration files -----------------------------------------------------
  // Every call records its failures on the block it is given. Until they are
  // installed they fail with 16000115.
  // Whether the file (or, with the flag, the folder) exists: TRUE with the
  // answer; FALSE when it cannot tell (an unreachable share is an error, not
  // an absent file).
  BOOL (*pathExists)(CVOKInfoBlock* block, const CString& path, BOOL folder, BOOL& exists) = nullptr;
  // Reads the block from its configuration file (the file-system object's
  // LoadBlockFile, with its retries).
  BOOL (*loadBlockFile)(CVOKInfoBlock* block, const CString& path) = nullptr;
  // Writes the block's configuration file atomically (SaveBlockFile), and
  // refuses a file changed since the block read or wrote it.
  BOOL (*saveBlockFile)(CVOKInfoBlock* block, const CString& path) = nullptr;
  // Deletes the file; a missing file counts as deleted.
  BOOL (*deleteBlockFile)(CVOKInfoBlock* block, const CString& path) = nullptr;
  // The names of the files in the folder (no sub-folders).
  BOOL (*listFolderFiles)(CVOKInfoBlock* block, const CString& folder, CVOKArrayString& names) = nullptr;
  // Creates the folder and the folders above it when missing.
  BOOL (*createFolder)(CVOKInfoBlock* block, const CString& folder) = nullptr;
  // Creates an empty file exclusively (O_EXCL): TRUE when this call made it;
  // FALSE with taken set when the name exists; FALSE with the error otherwise.
  BOOL (*createFileExclusive)(CVOKInfoBlock* block, const CString& path, BOOL& taken) = nullptr;

  // --- Cache files ---------------------------------------------------------------
  // Each runs the cache action of its kind on the block; on failure the
  // action's errors go to the list given (the block itself, or a list the
  // caller drops). Writing and deleting succeed without touching a file
  // for a block that keeps no cache; reading fills the block from its cache
  // file or, when that is missing, damaged or older than the configuration
  // file, from the configuration file (and writes the cache anew).
  BOOL (*cacheWrite)(CVOKInfoBlock* block, CVOKErrors& errors) = nullptr;
  BOOL (*cacheRead)(CVOKInfoBlock* block, CVOKErrors& errors) = nullptr;
  BOOL (*cacheDelete)(CVOKInfoBlock* block, CVOKErrors& errors) = nullptr;
};

VOKConfigServices& ConfigServices();
