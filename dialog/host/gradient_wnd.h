// The banner of wizard pages: a static window painted top to bottom in a
// table of colours, leaving out the area of the page's bitmap (18141).
#pragma once

#include "core/containers/array.h"
#include "dialog/host/static_wnd.h"

class CVOKDlgGradientWnd : public CVOKDlgStaticWnd {
  DECLARE_DYNAMIC(CVOKDlgGradientWnd)

 public:
  // The dialog item whose area the banner leaves unpainted.
  static constexpr int kBitmapControl = 18141;

  CVOKDlgGradientWnd() = default;

  CVOKArrayCOLOURREF& GetColours() { return m_colours; }
  const CVOKArrayCOLOURREF& GetColours() const { return m_colours; }
  BOOL GetFlag() const { return m_flag; }
  void SetFlag(BOOL flag) { m_flag = flag ? TRUE : FALSE; }

  // Row i of the client area (one pixel high) takes colour
  // floor(i * count / height); rows with no colour stay unpainted. Rows
  // strictly between the bitmap item's top and bottom are painted only left
  // and right of it. Draws on the window's own device context.
  void DrawItem(HDC dc) override;

 private:
  CVOKArrayCOLOURREF m_colours;
  BOOL m_flag = FALSE;
};
