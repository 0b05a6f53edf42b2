// The demonstration's policy: "Large attachments", one mail-message rule
// whose attachment sub-rule moves every attachment of more kilobytes than
// the limit into the single share of the single-share server named (or,
// with no server named, into the demonstration's attachments folder) and
// leaves a hyperlink to the moved file in the message; its report action
// writes, per mailbox, the attachments moved as a CSV and an HTML report
// and the rule's summary into the demonstration's reports folder. This is
// the one place that says what the demonstration does with the mail.
#pragma once

#include "platform/afx/afx.h"

class CZPQJPolicy;

// Fills the new policy (its ConfigID, name and rule); FALSE with the errors
// on the policy.
BOOL VOKMakeDemoPolicy(CZPQJPolicy& policy, DWORD kilobytes, const CString& singleShareServer);
