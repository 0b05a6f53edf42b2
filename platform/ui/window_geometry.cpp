// Where windows are: their rectangles, moves, points between client and
// screen, the window under a point, repainting, and the rectangle helpers.
#include <algorithm>
#include <memory>
#include <mutex>

#include "platform/ui/window.h"
#include "platform/ui/window_internal.h"
#include "platform/win32/errors.h"

using platform::FindWindowRecord;
using platform::WindowOrFail;

namespace {

// Keeps each window's rectangle and answers questions about position from it. A child's rectangle
// is stored relative to its parent's client origin and a top-level window's in screen pixels, so
// screen positions are worked out on demand by walking up the parents. SetWindowPos is where this
// code changes the stored rectangle, and MoveWindow goes through it. The rectangle and the repaint
// flag are read and written under the window's mutex, which is released before a message is sent.
RECT ScreenRectOf(HWND hwnd);

// The screen position of a window's client origin.
POINT ClientOrigin(HWND hwnd) {
  // ClientOrigin and ScreenRectOf call each other, one tree level per round, until a window
  // without WS_CHILD or without a parent ends the walk. Windows have no frame, so the client
  // origin is simply the top left corner.
  const RECT rect = ScreenRectOf(hwnd);
  return POINT{rect.left, rect.top};
}

RECT ScreenRectOf(HWND hwnd) {
  std::shared_ptr<platform::Window> window = FindWindowRecord(hwnd);
  // An unknown handle gives an all-zero rectangle and sets no error here, so functions that must
  // report a bad window call WindowOrFail first.
  if (!window) return RECT{};
  RECT rect;
  HWND parent;
  {
    std::lock_guard lock(window->mutex);
    rect = window->rect;
  }
  parent = GetParent(hwnd);
  // GetParent also answers the owner of a top-level window, whose position must not be added; the
  // WS_CHILD test keeps the two apart. Example: a child stored as {10, 20, 60, 40} in a top-level
  // parent at (100, 50) comes out as {110, 70, 160, 90}.
  if (parent != nullptr && (GetWindowLongW(hwnd, GWL_STYLE) & static_cast<LONG>(WS_CHILD)) != 0) {
    const POINT origin = ClientOrigin(parent);
    OffsetRect(&rect, origin.x, origin.y);
  }
  return rect;
}

}  // namespace

BOOL GetWindowRect(HWND hWnd, LPRECT lpRect) {
  // The desktop is no window of the tree, so it has to be handled before WindowOrFail looks for a
  // record. Its origin is (0, 0), which makes its window and client rectangles equal.
  if (lpRect != nullptr && hWnd == GetDesktopWindow()) return GetClientRect(hWnd, lpRect);
  if (lpRect == nullptr || !WindowOrFail(hWnd)) return FALSE;
  *lpRect = ScreenRectOf(hWnd);
  return TRUE;
}

BOOL GetClientRect(HWND hWnd, LPRECT lpRect) {
  if (lpRect != nullptr && hWnd == GetDesktopWindow()) {
    *lpRect = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return TRUE;
  }
  std::shared_ptr<platform::Window> window = WindowOrFail(hWnd);
  if (lpRect == nullptr || !window) return FALSE;
  std::lock_guard lock(window->mutex);
  *lpRect = RECT{0, 0, window->rect.right - window->rect.left, window->rect.bottom - window->rect.top};
  return TRUE;
}

BOOL SetWindowPos(HWND hWnd, HWND /*hWndInsertAfter*/, int X, int Y, int cx, int cy, UINT uFlags) {
  std::shared_ptr<platform::Window> window = WindowOrFail(hWnd);
  if (!window) return FALSE;
  RECT old;
  {
    std::lock_guard lock(window->mutex);
    old = window->rect;
  }
  // Starts from the current rectangle, so with SWP_NOMOVE or SWP_NOSIZE the handlers still see
  // real values for the part that stays.
  WINDOWPOS pos{hWnd,
                nullptr,
                static_cast<int>(old.left),
                static_cast<int>(old.top),
                static_cast<int>(old.right - old.left),
                static_cast<int>(old.bottom - old.top),
                uFlags};
  if ((uFlags & SWP_NOMOVE) == 0) {
    pos.x = X;
    pos.y = Y;
  }
  if ((uFlags & SWP_NOSIZE) == 0) {
    pos.cx = std::max(cx, 0);
    pos.cy = std::max(cy, 0);
  }
  // The procedure may edit pos through the pointer, so the new rectangle is computed only after
  // this returns. The mutex is free meanwhile because a handler may call GetClientRect, which
  // takes it.
  SendMessageW(hWnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
  // Clamps again, since the handler may have set a negative size: x = 10 with cx = -5 gives left =
  // right = 10.
  const RECT now{pos.x, pos.y, pos.x + std::max(pos.cx, 0), pos.y + std::max(pos.cy, 0)};
  {
    std::lock_guard lock(window->mutex);
    window->rect = now;
  }
  // Runs after the new rectangle is stored, so a WM_SHOWWINDOW handler already sees it. With both
  // flags given, the hide comes last and wins.
  if ((uFlags & SWP_SHOWWINDOW) != 0) ShowWindow(hWnd, SW_SHOW);
  if ((uFlags & SWP_HIDEWINDOW) != 0) ShowWindow(hWnd, SW_HIDE);
  SendMessageW(hWnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
  if (now.left != old.left || now.top != old.top) {
    // Coordinates are cut to 16 bits each: a left of -5 travels as 0xFFFB, so a receiver must read
    // the words as signed.
    SendMessageW(hWnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(now.left), static_cast<WORD>(now.top)));
  }
  if (now.right - now.left != old.right - old.left || now.bottom - now.top != old.bottom - old.top) {
    SendMessageW(hWnd, WM_SIZE, SIZE_RESTORED,
                 MAKELPARAM(static_cast<WORD>(now.right - now.left), static_cast<WORD>(now.bottom - now.top)));
  }
  return TRUE;
}

BOOL MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL /*bRepaint*/) {
  return SetWindowPos(hWnd, nullptr, X, Y, nWidth, nHeight, SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL ScreenToClient(HWND hWnd, LPPOINT lpPoint) {
  if (lpPoint == nullptr || !WindowOrFail(hWnd)) return FALSE;
  const POINT origin = ClientOrigin(hWnd);
  lpPoint->x -= origin.x;
  lpPoint->y -= origin.y;
  return TRUE;
}

BOOL ClientToScreen(HWND hWnd, LPPOINT lpPoint) {
  if (lpPoint == nullptr || !WindowOrFail(hWnd)) return FALSE;
  const POINT origin = ClientOrigin(hWnd);
  lpPoint->x += origin.x;
  lpPoint->y += origin.y;
  return TRUE;
}

int MapWindowPoints(HWND hWndFrom, HWND hWndTo, LPPOINT lpPoints, UINT cPoints) {
  // A null window stands for the screen, whose origin is (0, 0). Example: from a window at (110,
  // 70) to one at (100, 50) the move is (10, 20), so point (5, 5) becomes (15, 25).
  const POINT from = hWndFrom == nullptr ? POINT{0, 0} : ClientOrigin(hWndFrom);
  const POINT to = hWndTo == nullptr ? POINT{0, 0} : ClientOrigin(hWndTo);
  const LONG dx = from.x - to.x;
  const LONG dy = from.y - to.y;
  for (UINT i = 0; lpPoints != nullptr && i < cPoints; ++i) {
    lpPoints[i].x += dx;
    lpPoints[i].y += dy;
  }
  // The move is answered even when lpPoints is null or cPoints is 0.
  return static_cast<int>(MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy)));
}

HWND ChildWindowFromPoint(HWND hWndParent, POINT Point) {
  RECT client;
  if (!GetClientRect(hWndParent, &client) || !PtInRect(&client, Point)) return nullptr;
  for (HWND child : platform::ChildrenOf(hWndParent)) {
    std::shared_ptr<platform::Window> window = FindWindowRecord(child);
    if (!window) continue;
    RECT rect;
    {
      std::lock_guard lock(window->mutex);
      rect = window->rect;
    }
    // Point and the stored child rectangles are both relative to the parent's client area, so they
    // compare without conversion. The first match in the order of ChildrenOf wins, and only direct
    // children are tried.
    if (PtInRect(&rect, Point)) return child;
  }
  return hWndParent;
}

HWND WindowFromPoint(POINT Point) {
  std::vector<HWND> tops = platform::ChildrenOf(nullptr);
  // Goes through the top-level windows from last to first, so where they overlap the later one in
  // the list wins.
  for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
    if (!IsWindowVisible(*it)) continue;
    RECT rect = ScreenRectOf(*it);
    if (!PtInRect(&rect, Point)) continue;
    HWND found = *it;
    for (;;) {
      POINT local = Point;
      ScreenToClient(found, &local);
      HWND deeper = nullptr;
      for (HWND child : platform::ChildrenOf(found)) {
        if (!IsWindowVisible(child)) continue;
        RECT child_rect = ScreenRectOf(child);
        // There is no break: a later sibling replaces an earlier match, the same preference as
        // among top-level windows. The loop then goes one level down, so a child is reached only
        // where its ancestors contain the point too.
        if (PtInRect(&child_rect, Point)) deeper = child;
      }
      if (deeper == nullptr) return found;
      found = deeper;
    }
  }
  return nullptr;
}

BOOL InvalidateRect(HWND hWnd, const RECT* /*lpRect*/, BOOL /*bErase*/) {
  std::shared_ptr<platform::Window> window = WindowOrFail(hWnd);
  if (!window) return FALSE;
  std::lock_guard lock(window->mutex);
  // One flag covers the whole window, so several requests before a repaint merge into one.
  window->invalid = true;
  return TRUE;
}

BOOL UpdateWindow(HWND hWnd) {
  std::shared_ptr<platform::Window> window = WindowOrFail(hWnd);
  if (!window) return FALSE;
  bool paint;
  {
    std::lock_guard lock(window->mutex);
    paint = window->invalid;
  }
  // Sent with the mutex released, as the paint handler may call InvalidateRect or GetClientRect on
  // this window.
  if (paint) SendMessageW(hWnd, WM_PAINT, 0, 0);
  return TRUE;
}

BOOL RedrawWindow(HWND hWnd, const RECT* lprcUpdate, void* /*hrgnUpdate*/, UINT flags) {
  if (!InvalidateRect(hWnd, lprcUpdate, (flags & RDW_ERASE) != 0)) return FALSE;
  if ((flags & RDW_ALLCHILDREN) != 0) {
    // The flags are passed on unchanged, so the whole subtree is covered, and with RDW_UPDATENOW
    // children get WM_PAINT before their parent.
    for (HWND child : platform::ChildrenOf(hWnd)) RedrawWindow(child, nullptr, nullptr, flags);
  }
  if ((flags & RDW_UPDATENOW) != 0) UpdateWindow(hWnd);
  return TRUE;
}

BOOL SetRect(LPRECT lprc, int xLeft, int yTop, int xRight, int yBottom) {
  if (lprc == nullptr) return FALSE;
  *lprc = RECT{xLeft, yTop, xRight, yBottom};
  return TRUE;
}

BOOL SetRectEmpty(LPRECT lprc) { return SetRect(lprc, 0, 0, 0, 0); }

BOOL CopyRect(LPRECT lprcDst, const RECT* lprcSrc) {
  if (lprcDst == nullptr || lprcSrc == nullptr) return FALSE;
  *lprcDst = *lprcSrc;
  return TRUE;
}

BOOL IsRectEmpty(const RECT* lprc) {
  // Zero or negative width or height counts as empty, and so does null.
  return lprc == nullptr || lprc->right <= lprc->left || lprc->bottom <= lprc->top ? TRUE : FALSE;
}

BOOL EqualRect(const RECT* lprc1, const RECT* lprc2) {
  if (lprc1 == nullptr || lprc2 == nullptr) return FALSE;
  return lprc1->left == lprc2->left && lprc1->top == lprc2->top && lprc1->right == lprc2->right &&
                 lprc1->bottom == lprc2->bottom
             ? TRUE
             : FALSE;
}

BOOL OffsetRect(LPRECT lprc, int dx, int dy) {
  if (lprc == nullptr) return FALSE;
  lprc->left += dx;
  lprc->right += dx;
  lprc->top += dy;
  lprc->bottom += dy;
  return TRUE;
}

BOOL InflateRect(LPRECT lprc, int dx, int dy) {
  if (lprc == nullptr) return FALSE;
  // Both sides move, so the width changes by 2 * dx. Negative values shrink and may turn the
  // rectangle inside out: {0, 0, 10, 10} by -6 gives {6, 6, 4, 4}, which IsRectEmpty reports as
  // empty.
  lprc->left -= dx;
  lprc->right += dx;
  lprc->top -= dy;
  lprc->bottom += dy;
  return TRUE;
}

BOOL PtInRect(const RECT* lprc, POINT pt) {
  // Right and bottom are exclusive: {0, 0, 10, 10} holds (9, 9) but not (10, 10), so adjoining
  // rectangles share no point.
  return lprc != nullptr && pt.x >= lprc->left && pt.x < lprc->right && pt.y >= lprc->top && pt.y < lprc->bottom
             ? TRUE
             : FALSE;
}

BOOL IntersectRect(LPRECT lprcDst, const RECT* lprcSrc1, const RECT* lprcSrc2) {
  if (lprcDst == nullptr || lprcSrc1 == nullptr || lprcSrc2 == nullptr) return FALSE;
  // Built in a local first, so lprcDst may be one of the sources. {0, 0, 10, 10} and {10, 0, 20,
  // 10} only touch: the result {10, 0, 10, 10} is empty, so the target is zeroed and the answer is
  // FALSE.
  const RECT both{std::max(lprcSrc1->left, lprcSrc2->left), std::max(lprcSrc1->top, lprcSrc2->top),
                  std::min(lprcSrc1->right, lprcSrc2->right), std::min(lprcSrc1->bottom, lprcSrc2->bottom)};
  if (IsRectEmpty(&both)) {
    SetRectEmpty(lprcDst);
    return FALSE;
  }
  *lprcDst = both;
  return TRUE;
}

BOOL UnionRect(LPRECT lprcDst, const RECT* lprcSrc1, const RECT* lprcSrc2) {
  if (lprcDst == nullptr || lprcSrc1 == nullptr || lprcSrc2 == nullptr) return FALSE;
  // Empty rectangles are left out, or their corners would stretch the result: {0, 0, 0, 0} with
  // {5, 5, 8, 8} gives {5, 5, 8, 8}, not {0, 0, 8, 8}. When both are empty the second is copied
  // and the answer is FALSE.
  if (IsRectEmpty(lprcSrc1)) return CopyRect(lprcDst, lprcSrc2) && !IsRectEmpty(lprcSrc2);
  if (IsRectEmpty(lprcSrc2)) return CopyRect(lprcDst, lprcSrc1);
  *lprcDst = RECT{std::min(lprcSrc1->left, lprcSrc2->left), std::min(lprcSrc1->top, lprcSrc2->top),
                  std::max(lprcSrc1->right, lprcSrc2->right), std::max(lprcSrc1->bottom, lprcSrc2->bottom)};
  return TRUE;
}

int GetSystemMetrics(int nIndex) {
  switch (nIndex) {
    // GetClientRect takes the desktop's size from these two values, so changing them resizes the
    // desktop rectangles as well.
    case SM_CXSCREEN: return 1024;
    case SM_CYSCREEN: return 768;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL: return 17;
    case SM_CYCAPTION: return 23;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXICON:
    case SM_CYICON: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    // An index not listed answers 0 without setting an error.
    default: return 0;
  }
}
