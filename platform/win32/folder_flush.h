// Folder flushes that wait for a later point. A rename or a new name in a
// folder lasts past a power cut only once the folder itself is flushed; where
// that only has to happen before something later depends on it (a folder of
// messages replaced one after the other, before the run that replaced them
// records them done), the writer asks for the flush through
// FlushFolderOrDefer and one flush of the folder serves all its changes.
//
// Deferring happens only while a FolderFlushBatch is open on the calling
// thread; otherwise FlushFolderOrDefer flushes at once. A batch flushes what
// was deferred when it closes, and FlushDeferredFolders flushes it at any
// point that must not be reached first (a record that work is done, a write
// that others will find through a name in a deferred folder).
#pragma once

#include <string>

namespace platform {

// Flushes the folder (a Linux path) now; FALSE when it cannot be opened or
// flushed.
bool FlushFolder(const std::string& folder);

// Flushes the folder (a Linux path) now, or, inside a batch, notes it for
// the batch's end. FALSE when the flush now fails.
bool FlushFolderOrDefer(const std::string& folder);

// Flushes every folder deferred so far, by any thread, each once. FALSE when
// one of the flushes fails (the others are still made).
bool FlushDeferredFolders();

// Opens a batch of deferred folder flushes on this thread for its lifetime;
// batches nest, and the outermost one flushes on closing.
class FolderFlushBatch {
 public:
  FolderFlushBatch();
  ~FolderFlushBatch();
  FolderFlushBatch(const FolderFlushBatch&) = delete;
  FolderFlushBatch& operator=(const FolderFlushBatch&) = delete;
};

}  // namespace platform
