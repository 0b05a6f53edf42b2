// The command line a save runs on the file it wrote: the file's path takes
// the place of the replacement token inside the program's arguments, and
// the program is started from its argument vector, never through a shell.
#pragma once

#include "config/files/file_tree_actions.h"

// A saved file as input; the work is that of the file command line. It is
// made disabled, and the file's path replaces the token of text 15000464.
class CZAVOKMapiAttachmentRunCommandLine : public CZAVOKFileRunCommandLine {
  DECLARE_DYNCREATE(CZAVOKMapiAttachmentRunCommandLine)

 public:
  static constexpr DWORD kClassID = 11000064;
  // The text of the token that stands for the saved file's path.
  static constexpr DWORD kTextFileToken = 15000464;
  explicit CZAVOKMapiAttachmentRunCommandLine(DWORD classId = kClassID);
};
