// Small operations of the application unit: the notice the program writes
// into plain-text bodies when it removes attachments.
#pragma once

#include "core/strings/string.h"

// The attachment notice of a plain-text body with both of its lines of
// hyphens, whole: from the first hyphen of the last run of at least eleven
// hyphens that starts at or before "This message contained one or more
// attachments." (letter case ignored) to the end of the first such run at or
// after it. Empty when the body has no notice or either line is missing.
CVOKString ExtractAttachmentsNotice(const CVOKString& body);
