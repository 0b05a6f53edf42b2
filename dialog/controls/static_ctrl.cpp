// Static controls: labels, texts on a coloured background, bitmap pictures,
// colour-filled panels with a vertical gradient, the text of a running task's
// progress or of a lookup value, a text panel, and a placeholder that hosts
// another window's dialog inside its rectangle.
#include "dialog/controls/static_ctrl.h"

#include <map>
#include <memory>
#include <mutex>

#include "core/lock.h"
#include "core/seams.h"
#include "dialog/window/window_block.h"
#include "dialog/window/window_items.h"
#include "dialog/wizard/process_run.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/rules/action_thread.h"
#include "platform/ui/controls/static.h"
#include "platform/ui/gdi.h"
#include "platform/ui/resources.h"
#include "platform/ui/dialog.h"
#include "platform/ui/window.h"

// Guards the map behind Subclasses(). With constinit the lock is set up at compile time, so it is
// ready before any dynamic initialisation.
constinit CVOKLock g_staticControlSubclassesLock{kVOKLockTable, "g_staticControlSubclassesLock"};

IMPLEMENT_DYNCREATE(CVOKDlgCtrlStatic, CVOKDlgCtrl)

namespace {

constexpr DWORD kProgressWaitText = 15000652;

// The control window's procedure while a static control paints it.
LRESULT StaticPaintProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// What a painted-through window needs: the control that draws it and the procedure that handles
// the remaining messages. The control is not owned; its destructor removes the entry through
// StopPaintingThrough.
struct Subclass {
  CVOKDlgCtrlStatic* control;
  WNDPROC previous;
};
// The map is built on first use. Callers hold g_staticControlSubclassesLock for as long as they
// use the reference or an iterator into it.
std::map<HWND, Subclass>& Subclasses() {
  static std::map<HWND, Subclass> subclasses;
  return subclasses;
}

// Copies the window's entry under the lock and works on the copy after releasing it. Painting and
// the previous procedure can send messages to this same window (GetWindowTextW in Paint sends
// WM_GETTEXT), and those come back in here and take the lock again.
LRESULT StaticPaintProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  Subclass found{};
  {
    const CVOKLockGuard guard(g_staticControlSubclassesLock);
    const auto it = Subclasses().find(window);
    if (it == Subclasses().end()) return DefWindowProcW(window, message, wparam, lparam);
    found = it->second;
  }
  if (message == WM_PAINT) {
    PAINTSTRUCT paint{};
    // BeginPaint and EndPaint validate the update region even when Paint draws nothing; without
    // them Windows would keep sending WM_PAINT. The previous procedure never sees this message, so
    // Paint has to draw the whole content.
    HDC dc = BeginPaint(window, &paint);
    found.control->Paint(window, dc);
    EndPaint(window, &paint);
    return 0;
  }
  if (message == WM_DESTROY) {
    {
      const CVOKLockGuard guard(g_staticControlSubclassesLock);
      // The entry goes with the window, because Windows may give the same handle to a later
      // window. The copy in found still serves to pass WM_DESTROY on below.
      Subclasses().erase(window);
    }
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(found.previous));
  }
  return CallWindowProcW(found.previous, window, message, wparam, lparam);
}

void PaintThrough(HWND window, CVOKDlgCtrlStatic* control) {
  const CVOKLockGuard guard(g_staticControlSubclassesLock);
  // DoDataExchange can run more than once for a window. A second pass would store StaticPaintProc
  // as its own previous procedure, and CallWindowProcW would then call it endlessly.
  if (Subclasses().count(window) != 0) return;
  const auto previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC));
  // The entry is stored before the procedure is switched, so the first message that reaches
  // StaticPaintProc finds it.
  Subclasses()[window] = {control, previous};
  SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&StaticPaintProc));
}

// Gives the window its own procedure back when the control goes first.
void StopPaintingThrough(const CVOKDlgCtrlStatic* control) {
  const CVOKLockGuard guard(g_staticControlSubclassesLock);
  for (auto it = Subclasses().begin(); it != Subclasses().end();) {
    if (it->second.control == control) {
      // The window may already be gone; then only the entry is dropped.
      if (IsWindow(it->first))
        SetWindowLongPtrW(it->first, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(it->second.previous));
      it = Subclasses().erase(it);
    } else {
      ++it;
    }
  }
}

// The caller owns the bitmap and frees it with DeleteObject; for this control the destructor does
// so.
HBITMAP LoadBitmapResource(DWORD number) {
  return static_cast<HBITMAP>(LoadImageW(nullptr, MAKEINTRESOURCEW(number), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
}

}  // namespace

// Fills the client area with horizontal bands, 192 of them to the height of the parent. With a
// parent 384 pixels high a band is 2 pixels, and band 10 covers rows 20 to 22 in RGB(200, 10, 5).
void VOKPaintColourFill(HDC dc, const RECT& client, LONG controlTop, LONG parentTop, LONG parentHeight) {
  if (dc == nullptr || parentHeight <= 0) return;
  // The factor is 1/192. The division stays in floating point because a parent lower than 192
  // pixels gives bands thinner than one pixel.
  const float band = static_cast<float>(parentHeight) * 0.0052083335F;
  const auto first = static_cast<int>(static_cast<float>(controlTop - parentTop) / band);
  if (first >= 192) return;
  for (int i = first < 0 ? 0 : first; i < 192; ++i) {
    // The bottom of a band is computed exactly like the top of the next one, so cutting off the
    // fractions leaves no gaps between bands; very thin bands may just come out empty.
    const RECT rect{0, static_cast<LONG>(static_cast<float>(i) * band), client.right + 1,
                    static_cast<LONG>(static_cast<float>(i + 1) * band)};
    if (client.bottom < rect.top) break;
    HBRUSH brush = CreateSolidBrush(RGB(200, i, i / 2));
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
  }
}

CVOKDlgCtrlStatic::CVOKDlgCtrlStatic() { SetTransparent(TRUE); }

CVOKDlgCtrlStatic::~CVOKDlgCtrlStatic() {
  // The window gets its procedure back first, so that no paint message reaches a control that is
  // being taken apart. The page and the bitmaps follow.
  StopPaintingThrough(this);
  DestroyChildWindows();
  if (m_bitmap != nullptr) DeleteObject(m_bitmap);
  if (m_fillBitmap != nullptr) DeleteObject(m_fillBitmap);
}

// Takes from the item what drawing needs later. It answers TRUE in every case: a null item changes
// nothing, and an item of another class leaves m_staticItem null, which the other methods check
// for.
BOOL CVOKDlgCtrlStatic::AttachItem(CVOKWindow* /*window*/, CZZVOKWindowItem* item) {
  if (item == nullptr) return TRUE;
  m_staticItem = DYNAMIC_DOWNCAST(CZZVOKWindowStatic, item);
  if (m_staticItem == nullptr) return TRUE;
  switch (m_staticItem->GetType()) {
    case kVOKStaticColouredText:
      // Despite its name this colour becomes the background: Paint makes the brush behind the text
      // from it and leaves the colour of the letters alone.
      m_textColour = m_staticItem->GetColourRef();
      m_textColourSet = TRUE;
      m_textBold = m_staticItem->IsBold();
      break;
    // Only the number is noted here; DoDataExchange loads the bitmap once there is a window to
    // show it.
    case kVOKStaticPicture: m_bitmapNumber = m_staticItem->GetBitmapID(); break;
    case kVOKStaticColourFill:
      m_fillColour = m_staticItem->GetColourRef();
      m_fillColourSet = TRUE;
      // The check for an existing bitmap keeps a second attach from loading another one over it
      // and losing the first handle.
      if (m_staticItem->GetBitmapID() != 0 && m_fillBitmap == nullptr) {
        m_fillBitmap = LoadBitmapResource(m_staticItem->GetBitmapID());
        m_fillBitmapLeft = m_staticItem->GetBitmapLeft();
        m_fillBitmapTop = m_staticItem->GetBitmapTop();
      }
      break;
    default: break;
  }
  return TRUE;
}

BOOL CVOKDlgCtrlStatic::CreateInDialog(HWND control, CVOKDlgCtrlHost* dialog) {
  // Only left-aligned text statics become transparent.
  if ((GetStyle() & 0xF) != 0) SetTransparent(FALSE);
  if (!CVOKDlgCtrl::CreateInDialog(control, dialog)) return FALSE;
  // A control 12 dialog units high in the template is cut to ten twelfths of its pixel height: 25
  // pixels become 20. Width and position stay as they are.
  if (GetInitialRect().GetBottom() - GetInitialRect().GetTop() == 12) {
    RECT rect{};
    GetWindowRect(control, &rect);
    const auto height = static_cast<int>(static_cast<float>(rect.bottom - rect.top) * 0.083333336F * 10.0F);
    SetWindowPos(control, nullptr, 0, 0, rect.right - rect.left, height, SWP_NOZORDER | SWP_NOMOVE);
  }
  // Comes last because the page takes over the control's rectangle, including the height set
  // above. The result is not checked, so a page that can't be made does not stop the dialog from
  // opening.
  if (m_staticItem != nullptr && m_staticItem->GetType() == kVOKStaticPlaceholder &&
      m_staticItem->GetPlaceholder() != 0) {
    CreatePlaceholderWindow();
  }
  return TRUE;
}

void CVOKDlgCtrlStatic::AutoSizeFromLayout(HWND control, CVOKDlgCtrlHost* dialog) {
  CVOKDlgCtrl::AutoSizeFromLayout(control, dialog);
  if (IsNoAutoLayout() || GetAutoSize() == nullptr || dialog == nullptr) return;
  const RECT frame = dialog->GetTemplateRect();
  // Applies to statics that are not left-aligned and end less than 10 units before the right edge
  // of the template: with a frame ending at 300, one ending at 292 is marked and one ending at 290
  // is not.
  if (frame.right - GetInitialRect().GetRight() < 10 && (GetStyle() & 0xF) != 0) {
    GetAutoSize()->MoveRight.SetValue(TRUE);
  }
}

// Decides how the window gets its content. Panels, colour fills and coloured texts are hooked to
// Paint through PaintThrough, whereas a picture is handed to the window, which draws it itself.
// The answer is TRUE whatever the base class returns.
BOOL CVOKDlgCtrlStatic::DoDataExchange(VOKDataExchange* exchange, HWND control) {
  CVOKDlgCtrl::DoDataExchange(exchange, control);
  if (control == nullptr) return TRUE;
  if (m_staticItem != nullptr && m_staticItem->GetType() == kVOKStaticPanel) {
    PaintThrough(control, this);
    return TRUE;
  }
  if (m_bitmapNumber == 0) {
    if (m_fillColourSet) {
      PaintThrough(control, this);
    } else if (m_textColourSet) {
      PaintThrough(control, this);
      CVOKObject* context = GetSourceBlock();
      if (context == nullptr) context = GetShownInfoBlock();
      m_colouredText.LoadResourceText(GetControlID(), context, FALSE);
    }
    return TRUE;
  }
  // Loaded once and kept for later exchanges; after a failed load the next exchange tries again.
  // The window only borrows the bitmap, which stays with this object until the destructor.
  if (m_bitmap == nullptr) {
    m_bitmap = LoadBitmapResource(m_bitmapNumber);
    if (m_bitmap != nullptr) SendMessageW(control, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(m_bitmap));
  }
  return TRUE;
}

// Called by StaticPaintProc between BeginPaint and EndPaint. Types without a case here draw
// nothing.
void CVOKDlgCtrlStatic::Paint(HWND control, HDC dc) {
  if (m_staticItem == nullptr) return;
  RECT client{};
  GetClientRect(control, &client);
  switch (m_staticItem->GetType()) {
    case kVOKStaticColourFill: {
      HWND parent = ::GetParent(control);
      RECT parentRect{};
      RECT mine{};
      if (parent == nullptr || !GetWindowRect(parent, &parentRect) || !GetWindowRect(control, &mine)) return;
      // A DC from GetDC is not clipped to the update region as the one passed in is, so the whole
      // gradient is drawn at each paint.
      HDC own = GetDC(control);
      VOKPaintColourFill(own, client, mine.top, parentRect.top, parentRect.bottom - parentRect.top);
      ReleaseDC(control, own);
      return;
    }
    case kVOKStaticColouredText: {
      if (!m_textColourSet) return;
      const int length = GetWindowTextLengthW(control);
      // One character more than the text, for the terminating null that GetWindowTextW writes; the
      // resize below takes it off again.
      std::u16string text(static_cast<size_t>(length) + 1, u'\0');
      GetWindowTextW(control, text.data(), length + 1);
      text.resize(static_cast<size_t>(length));
      HBRUSH brush = CreateSolidBrush(m_textColour);
      FillRect(dc, &client, brush);
      DeleteObject(brush);
      HGDIOBJ previous = nullptr;
      // Bold text is drawn in the font the DC already has; other text gets the stock GUI font,
      // which is never deleted.
      if (!m_textBold) previous = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
      DrawTextW(dc, text.c_str(), length, &client, 0);
      if (previous != nullptr) SelectObject(dc, previous);
      return;
    }
    case kVOKStaticPanel: PaintPanel(control); return;
    default: return;
  }
}

namespace {

CString WindowTextOf(HWND window) {
  const int length = GetWindowTextLengthW(window);
  std::u16string text(static_cast<size_t>(length > 0 ? length : 0) + 1, u'\0');
  GetWindowTextW(window, text.data(), length + 1);
  return CString(text.c_str());
}

// A copy of the dialog font, bold or underlined as asked.
HFONT PanelFont(bool bold, bool underlined) {
  // Each call creates a new font, which the caller has to delete.
  LOGFONTW font{};
  GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(font), &font);
  if (bold) font.lfWeight = FW_BOLD;
  if (underlined) font.lfUnderline = 1;
  return CreateFontIndirectW(&font);
}

}  // namespace

// Draws the texts of other dialog items onto the panel, each at the place where its own window
// lies; a panel without such a list draws its own text. Paint has already made sure that
// m_staticItem is set.
void CVOKDlgCtrlStatic::PaintPanel(HWND control) {
  HDC dc = GetDC(control);
  if (dc == nullptr) return;
  RECT client{};
  GetClientRect(control, &client);
  RECT white = client;
  // The white area is shifted, not shrunk. On a client area of 100 by 50 it covers -5 to 95 across
  // and 5 to 55 down, so a strip of 5 pixels at the top and one at the right keep their
  // background.
  OffsetRect(&white, -5, 5);
  HBRUSH brush = CreateSolidBrush(RGB(255, 255, 255));
  FillRect(dc, &white, brush);
  DeleteObject(brush);
  HFONT normal = PanelFont(false, false);
  HFONT bold = PanelFont(true, false);
  HFONT underlined = PanelFont(false, true);
  HGDIOBJ previous = SelectObject(dc, normal);
  CVOKArrayDWORD& ids = m_staticItem->GetDataArray();
  HWND dialog = GetDialog() != nullptr ? GetDialog()->GetDialogHwnd() : nullptr;
  if (ids.GetCount() > 0 && dialog != nullptr) {
    CVOKWindow* window = GetWindow();
    for (INT i = 0; i < ids.GetCount(); ++i) {
      const DWORD id = ids.GetAt(i);
      HWND item = GetDlgItem(dialog, static_cast<int>(id));
      // Ids without a window in this dialog are skipped.
      if (item == nullptr) continue;
      RECT rect{};
      GetWindowRect(item, &rect);
      POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
      // Moves the item's rectangle from screen coordinates to those of the panel, since the
      // drawing goes to the panel's DC.
      ScreenToClient(control, &corners[0]);
      ScreenToClient(control, &corners[1]);
      rect = {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
      auto* itemStatic = window != nullptr ? DYNAMIC_DOWNCAST(CZZVOKWindowStatic, window->GetItem(id)) : nullptr;
      COLORREF colour = RGB(0, 0, 0);
      // The hyperlink look comes before bold: an item with both flags is drawn underlined and blue
      // in normal weight.
      if (itemStatic != nullptr && itemStatic->IsDisplayAsHyperlink()) {
        SelectObject(dc, underlined);
        colour = RGB(0, 0, 255);
      } else if (itemStatic != nullptr && itemStatic->IsBold()) {
        SelectObject(dc, bold);
      } else {
        SelectObject(dc, normal);
      }
      const COLORREF previousColour = SetTextColor(dc, colour);
      const CString text = WindowTextOf(item);
      DrawTextW(dc, text.GetString(), text.GetLength(), &rect, DT_WORDBREAK);
      SetTextColor(dc, previousColour);
    }
  } else {
    // The panel's own text is inset by 10 pixels at the sides and the bottom and by 20 at the top.
    RECT inner{client.left + 10, client.top + 20, client.right - 10, client.bottom - 10};
    const CString text = WindowTextOf(control);
    DrawTextW(dc, text.GetString(), text.GetLength(), &inner, 0);
  }
  // The fonts can be deleted only once none of them is selected in the DC, so the previous one
  // goes back first.
  SelectObject(dc, previous);
  DeleteObject(normal);
  DeleteObject(bold);
  DeleteObject(underlined);
  ReleaseDC(control, dc);
  // For a panel the bitmap ID is used as the id of a dialog item. That item is redrawn at once,
  // after the panel, because the white fill may have covered it.
  if (dialog != nullptr && m_staticItem->GetBitmapID() != 0) {
    if (HWND picture = GetDlgItem(dialog, static_cast<int>(m_staticItem->GetBitmapID()))) {
      RedrawWindow(picture, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    }
  }
}

void CVOKDlgCtrlStatic::UpdateText(HWND control, BOOL flag) {
  // A progress text starts with the waiting text, until NotifyParent puts in the name from a
  // matching record. If the resource text is empty, the base class sets the text as for other
  // controls.
  if (m_staticItem != nullptr && m_staticItem->GetType() == kVOKStaticProgressText && control != nullptr) {
    CVOKString text;
    text.LoadResourceText(kProgressWaitText, GetSourceBlock(), FALSE);
    if (!text.GetCString().IsEmpty()) {
      SetWindowTextKept(control, text.GetCString());
      return;
    }
  }
  CVOKDlgCtrl::UpdateText(control, flag);
}

// Refreshes the text on a notification. A lookup text is read anew whatever the notification is,
// while a progress text reacts only to a progress record carrying its own id.
void CVOKDlgCtrlStatic::NotifyParent(CVOKObject* notification) {
  if (m_staticItem == nullptr) return;
  if (m_staticItem->GetType() == kVOKStaticLookupText) {
    ShowLookupText(m_staticItem->GetLookupSource());
    return;
  }
  auto* record = DYNAMIC_DOWNCAST(CZIBVOKProgress, notification);
  if (m_staticItem->GetType() != kVOKStaticProgressText || record == nullptr) return;
  // An item whose data is 0 is tied to no progress and ignores every record, even one with id 0.
  if (m_staticItem->GetData() == 0 || m_staticItem->GetData() != record->GetProgressID()) return;
  HWND control = GetCtrlWnd();
  if (control == nullptr || record->GetTotal() <= 0) return;
  // The name may be a resource text whose placeholders read the record
  // (its position and total).
  CVOKStringResource name(record->GetDisplayNameText());
  name.Expand(record, nullptr, FALSE);
  CVOKString text;
  text = name.GetCString();
  auto* thread = DYNAMIC_DOWNCAST(CVOKThread, record->GetParent());
  // An empty name shows the waiting text only if the record's parent is a thread in run state 1;
  // otherwise the control is emptied.
  if (text.GetCString().IsEmpty() && thread != nullptr && thread->GetRunState() == 1) {
    text.LoadResourceText(kProgressWaitText, GetSourceBlock(), FALSE);
  }
  SetWindowTextW(control, text.GetCString().GetString());
}

void CVOKDlgCtrlStatic::ShowObject(CVOKObject* /*object*/, CVOKObject* /*second*/) {
  if (m_staticItem != nullptr && m_staticItem->GetType() == kVOKStaticLookupText) {
    ShowLookupText(m_staticItem->GetLookupSource());
  }
}

void CVOKDlgCtrlStatic::ShowLookupText(const CVOKLookup& lookup) {
  HWND control = GetCtrlWnd();
  CVOKWindow* window = GetWindow();
  if (GetDialog() == nullptr || control == nullptr || window == nullptr) return;
  CVOKString text;
  // A lookup that fails clears the text, so the value of an earlier object does not stay on
  // screen.
  if (!VOKGetValueByLookup(window, lookup, &text, FALSE)) text = CString();
  SetWindowTextW(control, text.GetCString().GetString());
}

// Makes the page in steps: window object from the class id, its block, its configs, then the
// dialog. The old page is destroyed only after the configs are read, so a failure up to there
// leaves it in place; a failure to make the new dialog leaves no page.
BOOL CVOKDlgCtrlStatic::CreatePlaceholderWindow() {
  CVOKDlgCtrlHost* dialog = GetDialog();
  CVOKInfoBlock* source = GetSourceBlock();
  if (m_staticItem == nullptr || source == nullptr || m_staticItem->GetPlaceholder() == 0 || dialog == nullptr) {
    return FALSE;
  }
  const CRuntimeClass* windowClass = ClassRegistryGetClass(m_staticItem->GetPlaceholder());
  if (windowClass == nullptr || !windowClass->IsDerivedFrom(RUNTIME_CLASS(CVOKWindow))) return FALSE;
  // Holds the window object until the dialog has been made, so each early return deletes it.
  std::unique_ptr<CObject> made(windowClass->CreateObject());
  auto* window = DYNAMIC_DOWNCAST(CVOKWindow, made.get());
  if (window == nullptr || window->GetTemplateID() == 0) return FALSE;
  CVOKInfoBlock* shown = window->GetInfoBlock(source);
  if (shown == nullptr) return FALSE;
  window->SetShownBlock(shown);
  if (!window->ReadListedConfigsWorking(shown, dialog->GetHostObject())) return FALSE;
  DestroyChildWindows();
  // The page has its own buttons hidden: the dialog around it has them.
  m_placeholderTemplate = FindResourceW(nullptr, MAKEINTRESOURCEW(window->GetTemplateID()), RT_DIALOG) != nullptr;
  if (m_placeholderTemplate) {
    window->SetItemVisible(IDOK, FALSE);
    window->SetItemVisible(IDCANCEL, FALSE);
  }
  CVOKDlgCtrlHost* placeholder = dialog->CreatePlaceholderDialog(window);
  if (placeholder == nullptr) return FALSE;
  // From here on the window no longer belongs to this function. The release must follow the null
  // check, or a failed creation would leak the window.
  made.release();
  m_placeholder = placeholder;
  HWND control = GetCtrlWnd();
  HWND page = placeholder->GetDialogHwnd();
  if (control != nullptr && page != nullptr) {
    // The control is hidden but keeps its use: CalcLayout reads its rectangle to place the page.
    ShowWindow(control, SW_HIDE);
    RECT rect{};
    GetWindowRect(control, &rect);
    POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
    ScreenToClient(dialog->GetDialogHwnd(), &corners[0]);
    ScreenToClient(dialog->GetDialogHwnd(), &corners[1]);
    rect = {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    if (m_placeholderTemplate) OffsetRect(&rect, -10, -10);
    // The hidden control moves together with the page, so that the next CalcLayout, which copies
    // its rectangle, keeps the shift made above.
    MoveWindow(control, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
    MoveWindow(page, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
    if (m_staticItem->IsPlaceholderAutoResize()) FitDialogToPlaceholder();
    ShowWindow(page, SW_SHOW);
  }
  return TRUE;
}

void CVOKDlgCtrlStatic::SetPlaceholder(DWORD classId) {
  if (m_staticItem == nullptr || m_staticItem->GetPlaceholder() == classId) return;
  // Stored first, because CreatePlaceholderWindow reads the class id from the item.
  m_staticItem->SetPlaceholder(classId);
  CreatePlaceholderWindow();
}

// Widens the dialog by what the page needs beyond the control's template size, and never shrinks
// it. With a template size of 200 by 100 pixels and a page of 260 by 90, the dialog gets 60 pixels
// wider and keeps its height.
void CVOKDlgCtrlStatic::FitDialogToPlaceholder() {
  CVOKDlgCtrlHost* dialog = GetDialog();
  if (m_placeholder == nullptr || dialog == nullptr || dialog->GetDialogHwnd() == nullptr) return;
  RECT page{};
  GetWindowRect(m_placeholder->GetDialogHwnd(), &page);
  RECT initial{GetInitialRect().GetLeft(), GetInitialRect().GetTop(), GetInitialRect().GetRight(),
               GetInitialRect().GetBottom()};
  // The template rectangle is in dialog units and has to become pixels before it can be compared
  // with the page.
  MapDialogRect(dialog->GetDialogHwnd(), &initial);
  const LONG growWidth = (page.right - page.left) - (initial.right - initial.left);
  const LONG growHeight = (page.bottom - page.top) - (initial.bottom - initial.top);
  if (growWidth <= 0 && growHeight <= 0) return;
  RECT current{};
  GetWindowRect(dialog->GetDialogHwnd(), &current);
  SetWindowPos(dialog->GetDialogHwnd(), nullptr, 0, 0, (current.right - current.left) + (growWidth > 0 ? growWidth : 0),
               (current.bottom - current.top) + (growHeight > 0 ? growHeight : 0), SWP_NOZORDER | SWP_NOMOVE);
}

// Lets the page write its configs to the object. Without a page there is nothing to write, which
// counts as success.
BOOL CVOKDlgCtrlStatic::ApplyChanges(CVOKObject* object, CVOKDlgCtrlHost* /*dialog*/) {
  if (m_placeholder == nullptr) return TRUE;
  CVOKWindow* window = m_placeholder->GetShownWindow();
  if (window == nullptr) return ErrorFail();
  if (!window->WriteListedConfigsWorking(DYNAMIC_DOWNCAST(CVOKInfoBlock, object), m_placeholder->GetHostObject())) {
    return ErrorFailFrom(window);
  }
  return TRUE;
}

void CVOKDlgCtrlStatic::CalcLayout(HWND control, HWND dialog, INT widthChange, INT heightChange, INT sharingCount) {
  // The base class places the control first; the page then takes the rectangle that results.
  CVOKDlgCtrl::CalcLayout(control, dialog, widthChange, heightChange, sharingCount);
  if (m_placeholder == nullptr || control == nullptr || m_placeholder->GetDialogHwnd() == nullptr) return;
  RECT rect{};
  GetWindowRect(control, &rect);
  POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
  ScreenToClient(dialog, &corners[0]);
  ScreenToClient(dialog, &corners[1]);
  HWND page = m_placeholder->GetDialogHwnd();
  MoveWindow(page, corners[0].x, corners[0].y, corners[1].x - corners[0].x, corners[1].y - corners[0].y, TRUE);
  RedrawWindow(page, nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
}

void CVOKDlgCtrlStatic::DestroyChildWindows() {
  if (m_placeholder == nullptr) return;
  CVOKDlgCtrlHost* placeholder = m_placeholder;
  // Cleared before the page is destroyed, so a call that arrives during the destruction finds no
  // page, and a second call returns at once.
  m_placeholder = nullptr;
  if (GetDialog() != nullptr) GetDialog()->DestroyPlaceholderDialog(placeholder);
}

void CVOKDlgCtrlStatic::CreateChildWindows(CVOKObject* /*argument*/) {
  if (m_staticItem != nullptr && m_staticItem->GetType() == kVOKStaticPlaceholder) CreatePlaceholderWindow();
}
