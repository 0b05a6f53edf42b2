// The demonstration's policy: "Large attachments", one mail-message rule
// whose attachment sub-rule moves every attachment of more kilobytes than
// the limit into the single share of the single-share server named (or,
// with no server named, into the demonstration's attachments folder) and
// leaves a hyperlink to the moved file in the message. This is the one place that
// says what the demonstration does with the mail.
#pragma once

#include "platform/afx/afx.h"

class CZPQJPolicy;

// Fills the new policy (its ConfigID, name and rule); FALSE with the errors
// on the policy.
BOOL VOKMakeDemoPolicy(CZPQJPolicy& policy, DWORD kilobytes, const CString& singleShareServer);
