// Steps the mail conditions share: their description texts, a numeric
// property read through the property-read action, a list of texts against
// a list of wanted texts, and the object a folder was opened for.
#pragma once

#include "core/strings/array_string.h"
#include "infoblock/block/infoblock.h"
#include "infoblock/rules/action_condition.h"

// Text kind 1: the title; kind 18: the summary once the block is
// configured, the title before; any other kind: `otherwise`.
DWORD VOKMailConditionText(const CVOKInfoBlock& block, DWORD textKind, DWORD title, DWORD summary, DWORD otherwise);

// The property of the tag as a 32-bit number, read with the property-read
// action; `missing` when the object lacks it. FALSE with the errors on the
// condition when the read fails, or (16000115) when the value is no number.
BOOL VOKMailReadLongProperty(CVOKCondition& condition, CVOKInfoBlock& object, DWORD tag, LONG missing, LONG& value);

// "MatchType" 0: any wanted text is among the values; otherwise every one
// is. Texts compare ignoring case; either list empty is FALSE.
BOOL VOKMailMatchStrings(const CVOKArrayString& values, const CVOKArrayString& wanted, DWORD matchType);

// The object the folder's mail was opened for: the folder's own
// "MailObjectSource", else the logon owner of the session above it; null
// when there is none.
CVOKInfoBlock* VOKMailObjectSourceOf(CVOKInfoBlock& folder);
