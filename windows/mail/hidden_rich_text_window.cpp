#include "windows/mail/hidden_rich_text_window.h"

IMPLEMENT_DYNCREATE(CZWVOKHiddenRichText, CVOKWindow)

CZWVOKHiddenRichText::CZWVOKHiddenRichText() : CVOKWindow(kClassID, nullptr, kTemplate, 0) {}
