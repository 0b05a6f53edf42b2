// The hover tracker of list boxes and list controls: the link part of each
// drawn line, the hand cursor over a link, and opening a line's object when its
// link is clicked.
#include "dialog/controls/lists/hot_track.h"

#include "dialog/controls/dlg_ctrl.h"
#include "dialog/controls/lists/list.h"
#include "platform/ui/controls/listview.h"
#include "platform/ui/listbox.h"
#include "platform/ui/messages.h"

// Remembers where the link lies in each drawn line, at most one rectangle per line number, and
// turns mouse positions into lines through HitTest. Track looks the hit line up in those
// rectangles and sets the active flag, the hot line and the cursor from the result. OnClick reads
// the object stored with the hit line and passes it to the owner, so a list box must keep an
// object address as its item data.
void CVOKDlgCtrlHotTrack::SetLink(INT line, const RECT& rect) {
  for (Link& link : m_links) {
    if (link.line == line) {
      link.rect = rect;
      return;
    }
  }
  m_links.push_back(Link{line, rect});
}

const CVOKDlgCtrlHotTrack::Link* CVOKDlgCtrlHotTrack::FindLink(INT line) const {
  for (const Link& link : m_links) {
    if (link.line == line) return &link;
  }
  return nullptr;
}

INT CVOKDlgCtrlHotTrack::HitTest(HWND window, POINT point, BOOL listBox) {
  if (window == nullptr) return -1;
  if (listBox) {
    const LRESULT answer = SendMessageW(window, LB_ITEMFROMPOINT, 0, MAKELPARAM(point.x, point.y));
    if (HIWORD(answer) != 0) return -1;
    return static_cast<INT>(LOWORD(answer));
  }
  LVHITTESTINFO hit{};
  hit.pt = point;
  SendMessageW(window, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
  if ((hit.flags & (LVHT_NOWHERE | LVHT_BELOW | LVHT_TORIGHT | LVHT_TOLEFT)) != 0) return -1;
  return hit.iItem;
}

void CVOKDlgCtrlHotTrack::Track(HWND window, POINT point, BOOL listBox) {
  // Taken once, on the first move; taken on later moves it could be the hand itself, which would
  // then never go away.
  if (!m_restoreKept) {
    m_restore = GetCursor();
    m_restoreKept = true;
  }
  m_active = false;
  HCURSOR wanted = m_restore;
  const INT line = HitTest(window, point, listBox);
  const Link* link = line >= 0 ? FindLink(line) : nullptr;
  // Only the horizontal range is compared, both edges included, because the hit test has settled
  // the line already.
  if (link != nullptr && point.x >= link->rect.left && point.x <= link->rect.right) {
    wanted = m_hand;
    m_hotLine = line;
    m_active = true;
    if (listBox) {
      SendMessageW(window, LB_SETCURSEL, static_cast<WPARAM>(line), 0);
    } else if (auto* list = DYNAMIC_DOWNCAST(CVOKDlgCtrlList, m_owner)) {
      list->SelectRow(line, TRUE);
    }
  }
  if (GetCursor() != wanted) SetCursor(wanted);
}

BOOL CVOKDlgCtrlHotTrack::OnClick(HWND window, POINT point, BOOL listBox) {
  if (m_owner == nullptr) return FALSE;
  const INT line = HitTest(window, point, listBox);
  if (line < 0) return FALSE;
  CVOKObject* object = nullptr;
  if (listBox) {
    const LRESULT data = SendMessageW(window, LB_GETITEMDATA, static_cast<WPARAM>(line), 0);
    if (data != LB_ERR) object = reinterpret_cast<CVOKObject*>(data);
  } else if (auto* list = DYNAMIC_DOWNCAST(CVOKDlgCtrlList, m_owner)) {
    object = list->GetRowObject(line);
  }
  if (object == nullptr || !m_owner->DisplayObject(object)) return FALSE;
  RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
  return TRUE;
}
