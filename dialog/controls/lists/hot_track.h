// The hover tracker of list boxes and list controls: the link part of each
// drawn line, the hand cursor over a link, and opening a line's object when
// its link is clicked.
#pragma once

#include <vector>

#include "platform/ui/ui_types.h"

class CVOKDlgCtrl;

class CVOKDlgCtrlHotTrack {
 public:
  // The link part of one drawn line.
  struct Link {
    INT line = -1;
    RECT rect{};
  };

  explicit CVOKDlgCtrlHotTrack(CVOKDlgCtrl* owner = nullptr) : m_owner(owner) {}

  CVOKDlgCtrl* GetOwner() const { return m_owner; }
  void SetOwner(CVOKDlgCtrl* owner) { m_owner = owner; }
  // Records the link rectangle of a line (replacing the line's last one).
  void SetLink(INT line, const RECT& rect);
  void ClearLinks() { m_links.clear(); }
  const Link* FindLink(INT line) const;
  INT GetHotLine() const { return m_hotLine; }
  BOOL IsActive() const { return m_active ? TRUE : FALSE; }
  BOOL HasIcons() const { return m_icons ? TRUE : FALSE; }
  void SetIcons(BOOL icons) { m_icons = icons != FALSE; }
  HCURSOR GetHandCursor() const { return m_hand; }
  void SetHandCursor(HCURSOR cursor) { m_hand = cursor; }

  // The line under the point of a list box (LB_ITEMFROMPOINT) or a list
  // control's row (LVM_HITTEST, outside when nowhere, below, right or
  // left); -1 when none.
  static INT HitTest(HWND window, POINT point, BOOL listBox);
  // A mouse move: over a line's link the cursor becomes the hand, the line
  // the hot line and it is selected; elsewhere the remembered cursor comes
  // back.
  void Track(HWND window, POINT point, BOOL listBox);
  // A left click while active: the object of the line under the point is
  // shown through the owner (DisplayObject); when that succeeds the window
  // is redrawn at once. TRUE when an object was shown.
  BOOL OnClick(HWND window, POINT point, BOOL listBox);

 private:
  CVOKDlgCtrl* m_owner = nullptr;
  std::vector<Link> m_links;
  INT m_hotLine = -1;
  HCURSOR m_hand = nullptr;
  HCURSOR m_restore = nullptr;
  bool m_restoreKept = false;
  bool m_active = false;
  bool m_icons = false;
};
