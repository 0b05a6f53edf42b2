// The command line a save runs on the file it wrote: the file's path takes the
// place of the replacement token inside the program's arguments, and the
// program is started from its argument vector, never through a shell, so a file
// name from mail cannot become a command.
#include "mapiactions/messages/attachment_command_line.h"

#include "core/strings/resource.h"
#include "infoblock/rules/input.h"
#include "config/files/file_blocks.h"

IMPLEMENT_DYNCREATE(CZAVOKMapiAttachmentRunCommandLine, CZAVOKFileRunCommandLine)

CZAVOKMapiAttachmentRunCommandLine::CZAVOKMapiAttachmentRunCommandLine(DWORD classId)
    : CZAVOKFileRunCommandLine(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKFile));
  const mBOOL disabled(FALSE);
  SetDataItemValue(CString(u"Enabled"), &disabled);
  GetFileReplacement() = MakeResourcePlaceholder(kTextFileToken);
}
