// A block's named values read and compared from outside the block, the text
// conversions between the value kinds it stores (with the block's code
// page), and the block's "Interface" item: closing it, keeping it open and
// opening the block's file again.
#pragma once

#include "platform/afx/afx.h"

class CString;
class CVOKInfoBlock;
class CVOKObject;
class CVOKPtrAutoDeleteObject;
class CVOKPtrIUnknown;

// The named value, computed or a data item, as a copy in the holder; a
// string holding placeholders (not literal text) is expanded against the
// block, and so is each element of a resource-text array. FALSE without an
// error record when the name gives no value; FALSE with the errors when
// computing or expanding fails.
BOOL VOKGetDataItemValueExpanded(CVOKInfoBlock& block, const CString& name, CVOKPtrAutoDeleteObject& holder);
// TRUE when the named value equals the value (a text is first loaded into a
// value of the named value's kind).
BOOL VOKIsDataItemValueEqual(CVOKInfoBlock& block, const CString& name, const CVOKObject* value);

// Stores the value into the target by the target's kind: 8-bit text, wide
// text, a string array, else the target's SetFrom. Texts with characters
// above 127 convert with the block's "CodePage", others as Latin-1.
// Failures are recorded on the block (16000115).
BOOL VOKAssignFromTextLines(CVOKInfoBlock& block, const CVOKObject* source, CVOKObject* target);
BOOL VOKConvertToWideText(CVOKInfoBlock& block, const CVOKObject* source, CVOKObject* target);
BOOL VOKConvertTo8BitText(CVOKInfoBlock& block, const CVOKObject* source, CVOKObject* target);
BOOL VOKAssignStringArrayFromText(CVOKInfoBlock& block, const CVOKObject* source, CVOKObject* target);

// The "Interface" item when it holds a COM interface holder; null and
// 16000115 otherwise.
BOOL VOKGetInterfacePtr(CVOKInfoBlock& block, CVOKPtrIUnknown*& out);
// With force, drops "InterfaceLockOpen" and closes; without, closes unless
// "InterfaceLockOpen" is true.
BOOL VOKInterfaceClose(CVOKInfoBlock& block, BOOL force);
// Closes the interface (unless it is locked open) when the mode differs
// from the block's file state, then opens the file in that mode.
BOOL VOKReopenFile(CVOKInfoBlock& block, DWORD mode);
// Sets "InterfaceLockOpen" to true, declaring it when missing; or removes it.
void VOKSetInterfaceLockOpen(CVOKInfoBlock& block);
void VOKRemoveInterfaceLockOpen(CVOKInfoBlock& block);
