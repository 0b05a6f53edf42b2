// What the sub-rules of a message rule take from the rule they run in:
// whether the run only analyses, and the record of what the rule processed
// for the current object. The message rule (rule_message.h) keeps it, hands
// it to the sub-rules it makes (sub_rules.h) and sets the analysis flag
// before it runs them on a message, so the sub-rules ask nothing of the
// rule's class.
#pragma once

#include "platform/afx/afx.h"
#include "product/processing/processing_records.h"

struct VOKMessageRuleRun {
  // Whether the rule runs for an analysis: the sub-rules' actions other
  // than the attachment report do not run.
  BOOL analysis = FALSE;
  // The counts and records of the object being processed.
  CZIBQJRuleMessageAssociatedProcessing* processing = nullptr;
};
