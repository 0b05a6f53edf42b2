// The operating system's one-line summary, from its version record.
#pragma once

#include "core/strings/string.h"
#include "platform/winreg/version.h"

class CVOKInfoBlock;

// Fills the record: the extended form when the system accepts it (extended
// TRUE), else the basic form. A second refusal records the last error on the
// block and fails.
BOOL GetOSVersionInfo(CVOKInfoBlock* block, OSVERSIONINFOEXW& record, BOOL& extended);
// The summary ("Microsoft Windows Server 2003 family, Enterprise Edition
// Service Pack 1 (Build 3790)"): empty for platforms and versions it does not
// name. Fails only when the version record cannot be read.
BOOL GetOperatingSystemText(CVOKInfoBlock* block, CVOKString& text);
// The summary of a given record (the registry answers the product options of
// a basic record).
void BuildOperatingSystemText(const OSVERSIONINFOEXW& record, BOOL extended, CVOKString& text);

class CVOKPtrAutoDeleteObject;
// The application's computed values that this layer gives, for the
// application block's GetComputedValue: "EditionText" answers TRUE and no
// value; "SummaryOperatingSystem" the summary (a failure's errors go to the
// application). Names compare exactly, then ignoring case. Any other name:
// handled is FALSE and the answer FALSE.
BOOL VOKAppSystemComputedValue(CVOKInfoBlock* app, const CString& name, CVOKPtrAutoDeleteObject& holder, BOOL& handled);
