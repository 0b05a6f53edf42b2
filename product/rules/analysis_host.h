// The mark of a block that runs message rules for an analysis of its own
// (the analyser): a message rule below it writes the analyser's forms of its
// attachment reports. The analyser carries the mark and the rule looks for
// it among its ancestors, so neither file needs the other's classes.
#pragma once

#include "infoblock/block/infoblock.h"
#include "platform/afx/afx.h"

class IQJAnalysisHost {
 protected:
  ~IQJAnalysisHost() = default;
};

// Whether a block above the given one carries the mark.
inline BOOL VOKIsUnderAnalysisHost(const CVOKInfoBlock& block) {
  for (const CVOKInfoBlock* up = block.GetParent(); up != nullptr; up = up->GetParent()) {
    if (dynamic_cast<const IQJAnalysisHost*>(up) != nullptr) return TRUE;
  }
  return FALSE;
}
