// CVOKPtrInfoBlock: a non-owning holder of an info block.
#pragma once

#include "core/containers/ptr.h"
#include "infoblock/infoblock.h"

class CVOKPtrInfoBlock : public CVOKPtrTyped<CVOKInfoBlock, VOKAttachRule::kReplace> {
  DECLARE_DYNCREATE(CVOKPtrInfoBlock)

 public:
  CVOKPtrInfoBlock() = default;
  explicit CVOKPtrInfoBlock(CVOKInfoBlock* block) { Attach(block); }

  // With the empty format, the held block's display text (empty without a
  // block), TRUE; any other format answers FALSE and leaves the text.
  BOOL GetDisplayText(CVOKString& out, const CString& format) const override;
  using CVOKObject::GetDisplayText;
  // Cleared first. Another CVOKPtrInfoBlock hands over its block (an empty
  // one leaves this holder empty, TRUE); other sources go to the root rule.
  BOOL SetFrom(const CVOKObject* source) override;
};
