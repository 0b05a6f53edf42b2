// What the info-block layer asks of the file layer above it.
//
// The file layer installs its services once at start-up; tests may install
// fakes. Until something is installed every service answers "nothing there":
// no file-system or event-log class, and writes fail.
#pragma once

#include "platform/afx/afx.h"

class CVOKInfoBlock;
class CVOKObject;
class CVOKString;

struct VOKFileServices {
  // The run-time class of the file-system object: an info block of class ID
  // 0 on which file operations record their failures.
  const CRuntimeClass* fileSystemClass = nullptr;
  // The file-object block (a file or folder with its "FullPath") and the
  // file block (with "Size" and "CreationTime") that file records apply to.
  const CRuntimeClass* fileObjectClass = nullptr;
  const CRuntimeClass* fileClass = nullptr;
  // Writes the text to the file at the path as UTF-16: a new or replaced file
  // starts with FF FE; appending to an existing file first writes CR LF.
  // FALSE with the errors recorded on the file-system object.
  // The event-log file a process keeps its logged events in (a sub-block of
  // the process), and the report file inside it whose "FullPath" is the log
  // file on disk. Without them a process has no event-log file.
  const CRuntimeClass* eventLogFileClass = nullptr;
  const CRuntimeClass* eventLogReportFileClass = nullptr;
  BOOL (*fileWriteText)(CVOKInfoBlock* fileSystem, const CString& path, const CVOKString& text, BOOL append) = nullptr;
  // Shows a file block through the file-system object (the file dialog
  // opening it, owned by the parent window). FALSE with the errors recorded
  // on the file-system object.
  BOOL (*displayFile)(CVOKInfoBlock* fileSystem, CVOKInfoBlock* file, CVOKObject* parent) = nullptr;
};

VOKFileServices& FileServices();
