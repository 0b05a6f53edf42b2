// What the sub-rules of a message rule ask of the rule they run in: whether
// the run only analyses, and the record of what the rule processed for the
// current object. The message rule (rule_message.h) answers it and hands
// itself to the sub-rules it makes (sub_rules.h).
#pragma once

#include "platform/afx/afx.h"
#include "product/processing/processing_records.h"

class IQJMessageRuleRun {
 public:
  // Whether the rule runs for an analysis: its actions other than the
  // attachment report do not run.
  virtual BOOL IsAnalysisRun() const = 0;
  // The counts and records of the object being processed.
  virtual CZIBQJRuleMessageAssociatedProcessing& GetProcessingData() = 0;

 protected:
  ~IQJMessageRuleRun() = default;
};
