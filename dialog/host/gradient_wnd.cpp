// The banner of wizard pages: a static window painted top to bottom in a table
// of colours, leaving out the area of the page's bitmap (18141).
#include "dialog/host/gradient_wnd.h"

IMPLEMENT_DYNAMIC(CVOKDlgGradientWnd, CVOKDlgStaticWnd)

namespace {

void FillRow(HDC dc, LONG left, LONG right, LONG row, HBRUSH brush) {
  if (right <= left) return;
  const RECT rect{left, row, right, row + 1};
  FillRect(dc, &rect, brush);
}

}  // namespace

void CVOKDlgGradientWnd::DrawItem(HDC /*dc*/) {
  HWND window = GetSafeHwnd();
  if (window == nullptr) return;
  RECT client{};
  GetClientRect(window, &client);
  const LONG height = client.bottom - client.top;
  const INT count = m_colours.GetCount();
  if (height <= 0 || count <= 0) return;
  // The bitmap's area in this window's client coordinates.
  BOOL hasBitmap = FALSE;
  RECT bitmap{};
  if (HWND item = GetDlgItem(::GetParent(window), kBitmapControl)) {
    GetWindowRect(item, &bitmap);
    POINT corners[2] = {{bitmap.left, bitmap.top}, {bitmap.right, bitmap.bottom}};
    ScreenToClient(window, &corners[0]);
    ScreenToClient(window, &corners[1]);
    bitmap = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    hasBitmap = TRUE;
  }
  HDC own = GetDC(window);
  if (own == nullptr) return;
  const double perRow = static_cast<double>(count) / static_cast<double>(height);
  for (LONG row = 0; row < height; ++row) {
    const auto index = static_cast<INT>(static_cast<double>(row) * perRow);
    if (index >= count) continue;
    HBRUSH brush = CreateSolidBrush(m_colours.GetAt(index));
    if (hasBitmap && row > bitmap.top && row < bitmap.bottom) {
      FillRow(own, client.left, bitmap.left, row, brush);
      FillRow(own, bitmap.right, client.right, row, brush);
    } else {
      FillRow(own, client.left, client.right, row, brush);
    }
    DeleteObject(brush);
  }
  ReleaseDC(window, own);
}
