// The reply and forward prefixes of subjects, as the names of saved mail
// items drop them: the list of the resource text, and their removal.
#pragma once

#include "core/strings/array_string.h"
#include "core/strings/string.h"

class CVOKInfoBlock;

// The resource text that lists the prefixes, separated by "%".
constexpr DWORD VOK_TEXT_SUBJECT_PREFIXES = 15000299;

// The prefixes of the resource text, split at "%"; FALSE with the load's
// errors on the asking block when the text cannot be loaded.
BOOL VOKSubjectPrefixesLoad(CVOKInfoBlock& asking, CVOKArrayString& prefixes);
// Each prefix is tried once, in list order: when the subject begins with it
// (ignoring case) it is cut off, with the blanks after it, so that the next
// prefix is found after them. Empty prefixes are passed over.
void VOKSubjectPrefixesRemove(CString& subject, const CVOKArrayString& prefixes);
