// The command line a save runs on the file it wrote: the file's path takes
// the place of the replacement token inside the program's arguments, and
// the program is started from its argument vector, never through a shell.
#pragma once

#include "system/files/file_tree_actions.h"

// A saved file as input; the work is that of the file command line.
class CZAVOKMapiAttachmentRunCommandLine : public CZAVOKFileRunCommandLine {
  DECLARE_DYNCREATE(CZAVOKMapiAttachmentRunCommandLine)

 public:
  static constexpr DWORD kClassID = 11000064;
  explicit CZAVOKMapiAttachmentRunCommandLine(DWORD classId = kClassID);
};
