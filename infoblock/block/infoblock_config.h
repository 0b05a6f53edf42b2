// A block's configuration identity and the safe forms of its file paths:
// giving a block its ConfigID, appending a stored relative path to a folder,
// and keeping a block from reading its configuration while a scope is open.
// The configuration road (infoblock/storage/config_road.h) includes this
// header.
#pragma once

#include <string_view>

#include "platform/afx/afx.h"

class CVOKInfoBlock;
class CVOKString;

// Gives the block a ConfigID when it has none. A block whose sub-blocks of
// its class live in files of their own takes a number whose file does not
// exist in its folder and creates that file (empty) exclusively, so two
// writers never take one number; any other block a number no block of its
// parent's tree carries. Numbers come from the strong random source.
BOOL VOKConfigIDAssign(CVOKInfoBlock& block);

// The configuration file's full path: folder, name and extension.
BOOL VOKGetConfigFileFullPath(CVOKInfoBlock& block, CVOKString& out);
// The external path for an external block, else the configuration folder.
BOOL VOKGetEffectiveConfigFolder(CVOKInfoBlock& block, CVOKString& out);
// TRUE when the block declares "ExternalConfigFileRelativePath".
BOOL VOKHasExternalConfigFile(const CVOKInfoBlock& block);

// Appends a relative path from stored data (an external configuration path
// or file name) to a folder that ends with "\": refuses (FALSE, out empty)
// an empty or absolute path, a drive or UNC form, a ".." or "." component,
// an empty component, and characters a file name may not hold, so the
// result always stays inside the folder.
BOOL VOKAppendRelativePath(const CString& folder, const CString& relative, CString& out);
// TRUE when the text holds a character that a file name may not hold.
BOOL VOKFileNameHasInvalidChars(std::u16string_view name);

// Suppresses the configuration reading of a block while the scope is open
// and restores the previous setting when it ends.
class CVOKReadSuppressScope {
 public:
  explicit CVOKReadSuppressScope(CVOKInfoBlock* block);
  ~CVOKReadSuppressScope();
  CVOKReadSuppressScope(const CVOKReadSuppressScope&) = delete;
  CVOKReadSuppressScope& operator=(const CVOKReadSuppressScope&) = delete;

 private:
  CVOKInfoBlock* m_block;
  int m_before;
};
