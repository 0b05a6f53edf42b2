#include "mapiactions/messages/attachment_command_line.h"

#include "infoblock/rules/input.h"
#include "system/files/file_blocks.h"

IMPLEMENT_DYNCREATE(CZAVOKMapiAttachmentRunCommandLine, CZAVOKFileRunCommandLine)

CZAVOKMapiAttachmentRunCommandLine::CZAVOKMapiAttachmentRunCommandLine(DWORD classId)
    : CZAVOKFileRunCommandLine(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKFile));
}
