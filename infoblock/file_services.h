// What the info-block layer asks of the file layer above it.
//
// The file layer installs its services once at start-up; tests may install
// fakes. Until something is installed every service answers "nothing there":
// no file-system class, and writes fail.
#pragma once

#include "platform/afx/afx.h"

class CVOKInfoBlock;
class CVOKString;

struct VOKFileServices {
  // The run-time class of the file-system object: an info block of class ID
  // 0 on which file operations record their failures.
  const CRuntimeClass* fileSystemClass = nullptr;
  // Writes the text to the file at the path as UTF-16: a new or replaced file
  // starts with FF FE; appending to an existing file first writes CR LF.
  // FALSE with the errors recorded on the file-system object.
  BOOL (*fileWriteText)(CVOKInfoBlock* fileSystem, const CString& path, const CVOKString& text,
                        BOOL append) = nullptr;
};

VOKFileServices& FileServices();
