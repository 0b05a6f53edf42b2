// The hidden window whose dialog holds one rich edit control, in which rich
// text is rendered; it has no items of its own.
#pragma once

#include "dialog/window/window_block.h"

class CZWVOKHiddenRichText : public CVOKWindow {
  DECLARE_DYNCREATE(CZWVOKHiddenRichText)

 public:
  static constexpr DWORD kClassID = 17000137;
  static constexpr DWORD kTemplate = 18294;
  static constexpr DWORD kRichEdit = 23332;
  CZWVOKHiddenRichText();
};
