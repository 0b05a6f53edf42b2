// What the body removals ask of the system's own notice block in a body:
// the block parsed once, and whether a hyperlink is one of the block's own.
#pragma once

#include "core/values.h"
#include "infoblock/rules/action.h"

class CZIBVOKRTF;
class CZIBVOKRTFHyperlink;

// The class of the own-section parse.
inline constexpr DWORD kOwnSectionParseClassId = 11000212;

// Parses the RTF text's own notice block when its text is not known yet.
// FALSE with the parse's errors on the action.
BOOL VOKBodyEnsureOwnSection(CVOKAction& action, CZIBVOKRTF& rtf);

// TRUE for a hyperlink of the notice block, with the ConfigID of the entry
// that holds it (0 when not set).
BOOL VOKIsOwnHyperlink(CZIBVOKRTFHyperlink& link, DWORD& entryId);
