// The control objects of a dialog: one is paired with every control a dialog
// host makes from its template. It knows its dialog, control ID, window item
// and the data the item's lookups lead to; it fills its window from that data,
// writes the user's input back, sets its text, enables itself by the item's
// conditions, runs the item's change rules and follows a resized dialog.
#include "dialog/controls/dlg_ctrl.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "dialog/controls/button_ctrl.h"
#include "dialog/controls/static_ctrl.h"
#include "dialog/window/window_block.h"
#include "dialog/window/window_items.h"
#include "infoblock/rules/action.h"
#include "infoblock/rules/action_condition.h"
#include "platform/ui/window.h"

// Binds controls to their data and lays them out. BindToWindow picks the layout record and the
// window item, resolves the item's source and destination lookups and then lets the kind attach
// itself. CreateInDialog takes over the control's window and derives layout flags from the
// template rectangles, and CalcLayout later applies each size change of the dialog through those
// flags. The base class answers its overridable operations with neutral results, so a kind
// supplies just what it supports. Controls reach each other through the host, which finds them by
// ID, class or template position, and change rules use the same route.
IMPLEMENT_DYNCREATE(CVOKDlgCtrl, CVOKInfoBlock)

namespace {

// The text a lookup is when it stands for "no source": one step "NULL".
bool IsNullLookup(const CVOKLookup& lookup) {
  // The comparison ignores case, so "null" counts too, but a path such as "NULL" followed by a
  // second step does not and is resolved like an ordinary lookup.
  if (lookup.GetStepCount() != 1) return false;
  const CVOKLookupItem* step = lookup.GetStep(0);
  const CVOKString* name = step != nullptr ? step->GetName() : nullptr;
  return name != nullptr && name->GetCString().CompareNoCase(u"NULL") == 0;
}

// The window class of a control window, compared ignoring case.
bool HasWindowClass(HWND window, const char16_t* className) {
  // A window whose class name can't be read counts as no match, so callers treat it as an ordinary
  // control.
  WCHAR buffer[64] = {};
  if (GetClassNameW(window, buffer, 64) == 0) return false;
  return CString(buffer).CompareNoCase(className) == 0;
}

LONG Width(const CVOKRect& rect) { return rect.GetRight() - rect.GetLeft(); }

// The rectangle of a child window in its dialog's client coordinates.
bool ChildRectInDialog(HWND child, HWND dialog, RECT& out) {
  // A null child, as GetDlgItem gives for an unknown ID, is a plain FALSE here, so callers need no
  // check of their own.
  if (child == nullptr || !GetWindowRect(child, &out)) return false;
  // GetWindowRect answers in screen coordinates while MoveWindow takes a child's position in its
  // parent's client area, so both corners are converted. With the client origin at screen (100,
  // 50), a corner at (110, 80) becomes (10, 30). Without a dialog the result stays in screen
  // coordinates.
  POINT corners[2] = {{out.left, out.top}, {out.right, out.bottom}};
  if (dialog != nullptr) {
    ScreenToClient(dialog, &corners[0]);
    ScreenToClient(dialog, &corners[1]);
  }
  out = {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  return true;
}

}  // namespace

// --- CVOKDlgCtrlHost -----------------------------------------------------------------

CVOKDlgCtrl* CVOKDlgCtrlHost::FindCtrl(DWORD controlId) {
  for (INT i = 0; i < GetCtrlCount(); ++i) {
    CVOKDlgCtrl* control = GetCtrlAt(i);
    if (control != nullptr && control->GetControlID() == controlId) return control;
  }
  return nullptr;
}

// The class check is what makes the static_cast in the typed finders valid; a control of another
// class under the same ID gives null. Derived classes pass as well.
CVOKDlgCtrl* CVOKDlgCtrlHost::FindCtrlOfClass(DWORD controlId, const CRuntimeClass* runtimeClass) {
  CVOKDlgCtrl* control = FindCtrl(controlId);
  return control != nullptr && control->IsKindOf(runtimeClass) ? control : nullptr;
}

CVOKDlgCtrlStatic* CVOKDlgCtrlHost::GetStaticCtrl(DWORD controlId) {
  return static_cast<CVOKDlgCtrlStatic*>(FindCtrlOfClass(controlId, RUNTIME_CLASS(CVOKDlgCtrlStatic)));
}

BOOL CVOKDlgCtrlHost::SetRadioOn(DWORD controlId) {
  auto* radio = static_cast<CVOKDlgCtrlRadio*>(FindCtrlOfClass(controlId, RUNTIME_CLASS(CVOKDlgCtrlRadio)));
  if (radio == nullptr) return FALSE;
  // The state is set before the two host calls, so both already see the new choice. If no radio
  // control has this ID, the method has returned before changing anything.
  radio->SetOn(TRUE);
  UpdateData(FALSE);
  RefreshControls();
  return TRUE;
}

// Goes by the template rectangles, not by where the windows stand now, so the answer does not
// change when the dialog is resized. A top edge equal to this control's bottom edge counts as
// below, and horizontal position plays no part. Results are appended; out is not cleared.
void CVOKDlgCtrlHost::GetCtrlsBelow(const CVOKDlgCtrl* control, std::vector<CVOKDlgCtrl*>& out) const {
  if (control == nullptr) return;
  for (INT i = 0; i < GetCtrlCount(); ++i) {
    CVOKDlgCtrl* other = GetCtrlAt(i);
    if (other == nullptr || other == control) continue;
    if (other->GetInitialRect().GetTop() >= control->GetInitialRect().GetBottom()) out.push_back(other);
  }
}

void CVOKDlgCtrlHost::GetCtrlsRightOf(const CVOKDlgCtrl* control, std::vector<CVOKDlgCtrl*>& out) const {
  if (control == nullptr) return;
  const CVOKRect& mine = control->GetInitialRect();
  for (INT i = 0; i < GetCtrlCount(); ++i) {
    CVOKDlgCtrl* other = GetCtrlAt(i);
    if (other == nullptr || other == control) continue;
    const CVOKRect& theirs = other->GetInitialRect();
    if (theirs.GetLeft() < mine.GetRight()) continue;
    // Same row means that tops and bottoms each differ by less than 6: tops of 20 and 25 pass, 20
    // and 26 do not. This tolerates controls of slightly different height on one line.
    if (std::abs(theirs.GetTop() - mine.GetTop()) < 6 && std::abs(theirs.GetBottom() - mine.GetBottom()) < 6) {
      out.push_back(other);
    }
  }
}

void CVOKDlgCtrlHost::GetButtonsLeftOf(const CVOKDlgCtrl* control, std::vector<CVOKDlgCtrl*>& out) const {
  // Each button found continues the search, so a row of adjacent buttons is
  // collected; every button is added once.
  const CVOKDlgCtrl* current = control;
  while (current != nullptr) {
    const CVOKRect& mine = current->GetInitialRect();
    const CVOKDlgCtrl* next = nullptr;
    for (INT i = 0; i < GetCtrlCount(); ++i) {
      CVOKDlgCtrl* other = GetCtrlAt(i);
      if (other == nullptr || other == control || !other->IsKindOf(RUNTIME_CLASS(CVOKDlgCtrlButton))) continue;
      // This check also ends the outer loop: each round either adds a button that is not yet in
      // the list or finds none and leaves next null. Buttons the caller had already put in out are
      // passed over and the search does not continue from them.
      if (std::find(out.begin(), out.end(), other) != out.end()) continue;
      const CVOKRect& theirs = other->GetInitialRect();
      if (theirs.GetRight() > mine.GetLeft()) continue;
      // Unlike the search to the right, edges must match exactly here, so a button one unit higher
      // or lower breaks the row.
      if (theirs.GetTop() != mine.GetTop() || theirs.GetBottom() != mine.GetBottom()) continue;
      if (!mine.IsBeside(theirs, 5, 10)) continue;
      out.push_back(other);
      next = other;
      break;
    }
    current = next;
  }
}

// --- CVOKDlgCtrl: construction and named objects -------------------------------------------

CVOKDlgCtrl::CVOKDlgCtrl() : CVOKInfoBlock(kClassID) {}

CVOKDlgCtrl::~CVOKDlgCtrl() = default;

// Handles two names in any letter case and leaves the rest to the base class. The names stand for
// a single object: with none, or with two or more, out is null and the result is FALSE, so a
// caller never gets an arbitrary one of several.
BOOL CVOKDlgCtrl::GetNamedObject(const CString& name, CVOKObject*& out) {
  const bool highlighted = name == CString(u"HighlightedSingle") || name.CompareNoCase(u"HighlightedSingle") == 0;
  const bool selected =
      !highlighted && (name == CString(u"SelectedSingle") || name.CompareNoCase(u"SelectedSingle") == 0);
  if (!highlighted && !selected) return CVOKInfoBlock::GetNamedObject(name, out);
  CVOKArrayPtr objects;
  out = nullptr;
  if (highlighted ? GetHighlightedObjects(objects) : GetSelectedObjects(objects)) {
    if (objects.GetCount() == 1) out = static_cast<CVOKObject*>(objects.GetAt(0));
  }
  return out != nullptr ? TRUE : FALSE;
}

void CVOKDlgCtrl::NotifyParent(CVOKObject* /*notification*/) {}

// --- Operations the kinds override: base behaviour --------------------------------------

BOOL CVOKDlgCtrl::DoDataExchange(VOKDataExchange* /*exchange*/, HWND control) {
  // The window object an item carries stands for the control window: it
  // is bound to the same handle.
  if (m_item == nullptr) return TRUE;
  // A handle that CreateInDialog has already stored is kept; this fills it in only for a control
  // that has none yet.
  if (control != nullptr && m_hwnd == nullptr) m_hwnd = control;
  return TRUE;
}

BOOL CVOKDlgCtrl::SaveValue(VOKDataExchange* /*exchange*/, HWND /*control*/) { return TRUE; }
// FALSE from these queries means that the kind has no such objects; GetNamedObject then reports
// nothing found, whatever the array holds.
BOOL CVOKDlgCtrl::GetSelectedObjects(CVOKArrayPtr& /*out*/) { return FALSE; }
BOOL CVOKDlgCtrl::GetHighlightedObjects(CVOKArrayPtr& /*out*/) { return FALSE; }
BOOL CVOKDlgCtrl::GetAllObjects(CVOKArrayPtr& /*out*/) { return FALSE; }
BOOL CVOKDlgCtrl::RemoveObjects(CVOKArrayPtr& /*objects*/) { return FALSE; }
BOOL CVOKDlgCtrl::AttachItem(CVOKWindow* /*window*/, CZZVOKWindowItem* /*item*/) { return TRUE; }

BOOL CVOKDlgCtrl::CreateInDialog(HWND control, CVOKDlgCtrlHost* dialog) {
  if (control == nullptr || dialog == nullptr) return FALSE;
  m_hwnd = control;
  if (IsTransparent()) {
    // The existing style bits are read and written back with the new one, as a plain write would
    // drop the others.
    const LONG exStyle = GetWindowLongW(control, GWL_EXSTYLE);
    if ((exStyle & WS_EX_TRANSPARENT) == 0) SetWindowLongW(control, GWL_EXSTYLE, exStyle | WS_EX_TRANSPARENT);
  }
  // Works from the template rectangles and needs the record chosen in BindToWindow; a control
  // without one keeps its place when the dialog is resized.
  AutoSizeFromLayout(control, dialog);
  if (m_item != nullptr) {
    // Three cases: an invisible item hides the window, one explicitly set visible shows it, and
    // one that says nothing leaves the visibility the template gave.
    if (!m_item->IsVisible()) {
      ShowWindow(control, SW_HIDE);
    } else if (m_item->IsVisibleSet()) {
      ShowWindow(control, SW_SHOW);
    }
  }
  return TRUE;
}

// Turns the template's geometry into flags that AdjustHorizontal and AdjustVertical read on each
// resize. Initial rectangles and the template rectangle are compared directly, so they must be in
// the same unit.
void CVOKDlgCtrl::AutoSizeFromLayout(HWND /*control*/, CVOKDlgCtrlHost* dialog) {
  CZZVOKDlgCtrlAutoSize* record = m_autoSize;
  if (record == nullptr || dialog == nullptr) return;
  const CVOKRect& mine = m_initialRect;
  const RECT templ = dialog->GetTemplateRect();
  const CVOKRect frame(templ.left, templ.top, templ.right, templ.bottom);
  // An aligned control takes its width and place from another one, so the guesses below are
  // skipped even when that other control isn't found. Widths of 50 and 100 give a factor of 0.5.
  // The test for at least 1 keeps a zero width from being divided by.
  if (record->AlignToID.GetValue() != 0) {
    if (CVOKDlgCtrl* other = dialog->FindCtrl(record->AlignToID.GetValue())) {
      const LONG otherWidth = Width(other->GetInitialRect());
      if (otherWidth >= 1)
        record->WidthFactor.SetValue(static_cast<float>(Width(mine)) / static_cast<float>(otherWidth));
      if (other->GetInitialRect().GetRight() == mine.GetRight()) record->AlignRight.SetValue(TRUE);
    }
    return;
  }
  // BindToWindow sets this when the window supplies its own record, whose flags must not be
  // overwritten by guesses.
  if (IsNoAutoLayout()) return;
  // A control wider than half the dialog takes the extra width. In a frame 300 wide, 151 qualifies
  // and 150 does not. Its neighbours on the right are told to move along, or the growing control
  // would cover them.
  if (Width(mine) > Width(frame) / 2) {
    record->StretchWidth.SetValue(TRUE);
    record->MoveRight.SetValue(FALSE);
    std::vector<CVOKDlgCtrl*> right;
    dialog->GetCtrlsRightOf(this, right);
    for (CVOKDlgCtrl* other : right) {
      if (other->IsNoAutoLayout() || other->GetAutoSize() == nullptr) continue;
      other->GetAutoSize()->MoveRight.SetValue(TRUE);
    }
  }
  // Only a control that comes within 10 of both the top and the bottom stretches in height. In a
  // frame from 0 to 200, one from 5 to 195 does, while one from 10 to 195 does not.
  if (mine.GetTop() - frame.GetTop() < 10 && frame.GetBottom() - mine.GetBottom() < 10) {
    record->StretchHeight.SetValue(TRUE);
    record->MoveDown.SetValue(FALSE);
  }
}

void CVOKDlgCtrl::UpdateText(HWND control, BOOL /*flag*/) {
  if (control == nullptr) return;
  // The window text of these two is the value they show, so writing a caption would disturb the
  // user's choice.
  if (HasWindowClass(control, kComboBoxClassName) || HasWindowClass(control, u"SysDateTimePick32")) return;
  const bool overridden = m_item != nullptr && !m_item->GetTextOverride().GetCString().IsEmpty();
  if (!overridden) {
    // Without an override an edit is left alone, since its text is the content and not a label.
    if (HasWindowClass(control, kEditClassName)) return;
    // Stored before the resource lookup, so the template's caption remains the remembered text
    // when no numbered text exists. A control without a caption stays without one.
    m_lastText = VOKControlWindowText(control);
    if (m_lastText.GetCString().IsEmpty()) return;
    // The text numbered by the control, where the resources have one; a
    // control whose text the resources lack (a label of the template's -1
    // among them) keeps its template's caption rather than showing none.
    const DWORD textId = GetControlID() == 9 ? 15000260 : GetControlID();
    CVOKString numbered;
    if (GetApplication() == nullptr || !GetApplication()->GetText(textId, numbered)) return;
    SetTextFromResource(control, textId);
    return;
  }
  // A window that shows no block (an about window) is the context itself.
  CVOKObject* context = GetSourceBlock();
  if (context == nullptr) context = GetShownInfoBlock();
  if (context == nullptr) context = GetWindow();
  CVOKString expanded;
  m_item->GetTextOverride().ExpandTemplate(context, expanded, this);
  CString text = expanded.GetCString();
  // Line breaks are brought to the CR LF pair that Windows edit controls expect. Removing every CR
  // first matters: otherwise a text that already holds CR LF would end up with CR CR LF.
  text.Remove(u'\r');
  text.Replace(u"\n", u"\r\n");
  SetWindowTextKept(control, text);
}

void CVOKDlgCtrl::ShowPreselected(CVOKArrayPtr& /*objects*/) {}

BOOL CVOKDlgCtrl::ResolveSource() {
  // Old results are dropped first, so a failed or empty lookup can't leave the previous source in
  // place. "NULL" then means no source at all, while an empty lookup means the block the window
  // shows; both succeed.
  m_sourceValue.Attach(nullptr);
  m_sourceBlock.Attach(nullptr);
  if (m_item == nullptr) return ErrorFail();
  const CVOKLookup& lookup = m_item->GetLookupSource();
  if (IsNullLookup(lookup)) return TRUE;
  if (lookup.IsEmpty()) {
    CVOKWindow* window = GetWindow();
    m_sourceBlock.Attach(window != nullptr ? window->GetShownBlock() : nullptr);
    return TRUE;
  }
  return ResolveLookup(lookup, IsResolveBlockFirst(), m_sourceResolver, m_lookupBase, m_sourceBlock, m_sourceValue);
}

BOOL CVOKDlgCtrl::ResolveDestination() {
  m_destinationValue.Attach(nullptr);
  m_destinationBlock.Attach(nullptr);
  if (m_item == nullptr) return ErrorFail();
  const CVOKLookup& lookup = m_item->GetLookupDestination();
  // Unlike the source, an empty destination does not fall back to the shown block: the control
  // simply has nowhere to save to.
  if (IsNullLookup(lookup) || lookup.IsEmpty()) return TRUE;
  return ResolveLookup(lookup, TRUE, m_destinationResolver, m_destinationLookupBase, m_destinationBlock,
                       m_destinationValue);
}

// Tries up to four readings of one path: a block if blockFirst is set, the data item, the computed
// value, and finally a block. The first hit fills either block or value, not both. Needs m_item
// set, which both callers check. Without any hit it still succeeds if the item allows an empty
// source.
BOOL CVOKDlgCtrl::ResolveLookup(const CVOKLookup& lookup, BOOL blockFirst, CVOKLookup& resolver,
                                CZIBVOKLookupSubBlocks& base, CVOKPtrInfoBlock& block, CVOKPtrObject& value) {
  CVOKWindow* window = GetWindow();
  if (window == nullptr) return ErrorFail();
  auto resolveBlock = [&]() -> bool {
    // Each attempt copies the lookup afresh and sets the collection again, so it does not depend
    // on what an earlier attempt left in the resolver.
    resolver.Assign(lookup);
    resolver.SetCollection(&base);
    auto* found = DYNAMIC_DOWNCAST(CVOKInfoBlock, resolver.Resolve(window, FALSE));
    if (found == nullptr) return false;
    block.Attach(found);
    return true;
  };
  if (blockFirst && resolveBlock()) return TRUE;
  // The data item's own value first, so that what the control saves
  // reaches the block; else the value the lookup computes.
  resolver.Assign(lookup);
  resolver.SetCollection(&base);
  CVOKObject* found = resolver.ResolveDataItem(window, FALSE);
  if (found == nullptr) {
    resolver.Assign(lookup);
    resolver.SetCollection(&base);
    found = resolver.ResolveValue(window, FALSE);
  }
  if (found != nullptr) {
    // A path that ends on a block gives that block, not a value.
    if (auto* foundBlock = DYNAMIC_DOWNCAST(CVOKInfoBlock, found)) {
      block.Attach(foundBlock);
    } else {
      value.Attach(found);
    }
    return TRUE;
  }
  // Copied now because resolveBlock assigns the resolver again; the error reported below thus
  // comes from the value attempt and not from the last block attempt.
  CVOKLookup failed;
  failed.Assign(resolver);
  if (resolveBlock()) return TRUE;
  if (m_item->IsSourceEmptyAllowed()) return TRUE;
  return ErrorFailFrom(&failed);
}

BOOL CVOKDlgCtrl::IsValueSet(CZZVOKWindowDependsOn* /*record*/) { return TRUE; }

// An item without conditions or exceptions is enabled even when nothing is shown. Once there are
// any, a missing shown block or a failed evaluation disables the control.
BOOL CVOKDlgCtrl::IsEnabledByConditions(CVOKDlgCtrlHost* /*dialog*/) {
  if (m_item == nullptr) return TRUE;
  CVOKConditionsAndExceptions& conditions = m_item->GetItemConditions();
  if (conditions.GetConditions().GetSubBlockCount() == 0 && conditions.GetExceptions().GetSubBlockCount() == 0) {
    return TRUE;
  }
  CVOKInfoBlock* shown = m_dialog != nullptr ? GetShownInfoBlock() : nullptr;
  if (shown == nullptr) return FALSE;
  BOOL answer = FALSE;
  if (!conditions.EvaluateSet(shown, &answer, TRUE)) return FALSE;
  return answer ? TRUE : FALSE;
}

void CVOKDlgCtrl::CalcLayout(HWND control, HWND dialog, INT widthChange, INT heightChange, INT sharingCount) {
  if (m_autoSize == nullptr || control == nullptr) return;
  RECT rect{};
  // Starts from where the window stands now, not from the template, so the changes add up.
  // widthChange and heightChange must therefore be the differences since the last call: passing 20
  // twice moves a control by 40.
  if (!ChildRectInDialog(control, dialog, rect)) return;
  AdjustHorizontal(rect, control, dialog, widthChange);
  AdjustVertical(rect, control, dialog, heightChange, sharingCount);
  MoveWindow(control, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
  RedrawWindow(control, nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
}

void CVOKDlgCtrl::AdjustHorizontal(RECT& rect, HWND /*control*/, HWND dialog, INT widthChange) {
  const CZZVOKDlgCtrlAutoSize* record = m_autoSize;
  if (record == nullptr) return;
  // The rules are tried in order of strength: a fixed width or an alignment settles the matter and
  // returns, and centring excludes moving. Stretching is added on top of either.
  if (record->FixedWidth.GetValue() != 0) {
    rect.right = rect.left + static_cast<LONG>(record->FixedWidth.GetValue());
    return;
  }
  if (record->WidthFactor.GetValue() != 0.0F && record->AlignToID.GetValue() != 0) {
    RECT other{};
    // Reads where the other control stands at this moment, so the result depends on whether that
    // one has been laid out already. With a factor of 0.5 and the other from 10 to 210, the width
    // is 100, placed at 10 to 110, or at 110 to 210 with AlignRight. If the other control is
    // missing, the rules below apply.
    if (dialog != nullptr &&
        ChildRectInDialog(GetDlgItem(dialog, static_cast<int>(record->AlignToID.GetValue())), dialog, other)) {
      rect.right =
          rect.left + static_cast<LONG>(static_cast<float>(other.right - other.left) * record->WidthFactor.GetValue());
      const LONG width = rect.right - rect.left;
      if (record->AlignRight.GetValue()) {
        rect.left = other.right - width;
        rect.right = other.right;
      } else {
        rect.left = other.left;
        rect.right = other.left + width;
      }
      return;
    }
  }
  if (record->CentreHorizontally.GetValue()) {
    rect.left += widthChange / 2;
    rect.right += widthChange / 2;
  } else if (record->MoveRight.GetValue()) {
    INT shift = widthChange;
    if (record->ColumnIndex.GetValue() >= 1) {
      INT columns = m_dialog != nullptr ? m_dialog->GetColumnCount() : 1;
      if (columns < 1) columns = 1;
      // Divided before multiplying: a change of 100 over 3 columns gives 33 each, so index 2 moves
      // by 66. The lower limit of 1 for columns prevents a division by zero.
      shift = (widthChange / columns) * record->ColumnIndex.GetValue();
    }
    rect.left += shift;
    rect.right += shift;
  }
  if (record->StretchWidth.GetValue()) rect.right += widthChange;
}

void CVOKDlgCtrl::AdjustVertical(RECT& rect, HWND /*control*/, HWND dialog, INT heightChange, INT sharingCount) {
  const CZZVOKDlgCtrlAutoSize* record = m_autoSize;
  if (record == nullptr) return;
  const INT sharing = sharingCount < 1 ? 1 : sharingCount;
  // Moving comes before the height rules because two of them return early; a control of fixed
  // height must still move. A negative index takes the whole change, index 0 none, and index 1 of
  // two sharing controls moves by 50 when the height grows by 100.
  if (record->MoveDown.GetValue()) {
    const INT shift = record->VerticalIndex.GetValue() >= 0 ? record->VerticalIndex.GetValue() * heightChange / sharing
                                                            : heightChange;
    rect.top += shift;
    rect.bottom += shift;
  }
  if (record->FixedHeight.GetValue() != 0) {
    rect.bottom = rect.top + static_cast<LONG>(record->FixedHeight.GetValue());
    return;
  }
  // Sets the height to that of the dialog's client area whatever the change was, so repeated calls
  // give the same height. The top edge stays.
  if (record->FillParentHeight.GetValue()) {
    RECT client{};
    if (dialog != nullptr && GetClientRect(dialog, &client)) rect.bottom = rect.top + (client.bottom - client.top);
    return;
  }
  if (record->StretchHeight.GetValue())
    rect.bottom += record->ShareHeight.GetValue() ? heightChange / sharing : heightChange;
}

BOOL CVOKDlgCtrl::ApplyChanges(CVOKObject* /*object*/, CVOKDlgCtrlHost* /*dialog*/) { return TRUE; }
void CVOKDlgCtrl::OnLButtonDown(UINT /*flags*/, INT /*x*/, INT /*y*/) {}
BOOL CVOKDlgCtrl::ResetContent() { return FALSE; }
// A kind that overrides only ResetContent is thereby refreshed by the change rules as well.
BOOL CVOKDlgCtrl::Refresh() { return ResetContent(); }
void CVOKDlgCtrl::ShowObject(CVOKObject* /*object*/, CVOKObject* /*second*/) {}
void CVOKDlgCtrl::OnDialogEvent(CVOKDlgCtrlHost* /*dialog*/, WPARAM /*first*/, LPARAM /*second*/) {}
void CVOKDlgCtrl::Close() { DestroyChildWindows(); }
void CVOKDlgCtrl::DestroyChildWindows() {}
void CVOKDlgCtrl::CreateChildWindows(CVOKObject* /*argument*/) {}
HBRUSH CVOKDlgCtrl::OnCtlColor(HDC /*dc*/, HWND /*window*/, UINT /*type*/) { return nullptr; }

BOOL CVOKDlgCtrl::DisplayObject(CVOKObject* object) {
  CVOKWindow* window = GetWindow();
  if (m_dialog == nullptr || window == nullptr) return FALSE;
  HCURSOR remembered = nullptr;
  const HCURSOR busy = m_dialog->GetBusyCursor();
  // The previous cursor is put back whether or not the object could be shown; without a busy
  // cursor the current one is not touched. The host hears of the object only on success.
  if (busy != nullptr) remembered = SetCursor(busy);
  const BOOL shown = window->DisplayInfoBlock(m_dialog->GetHostObject(), object, nullptr, 0);
  if (shown) m_dialog->OnObjectDisplayed(GetControlID());
  if (busy != nullptr) SetCursor(remembered);
  return shown;
}

BOOL CVOKDlgCtrl::OnListButtonDown(UINT /*flags*/, INT /*x*/, INT /*y*/) { return TRUE; }
void CVOKDlgCtrl::OnListButtonUp(UINT /*flags*/, INT /*x*/, INT /*y*/) {}
BOOL CVOKDlgCtrl::SetValue(CVOKObject* /*value*/) { return FALSE; }
void CVOKDlgCtrl::OnSelectionChanged(CVOKDlgCtrlHost* /*dialog*/, DWORD /*controlId*/, BOOL /*selected*/) {}
void CVOKDlgCtrl::OnObjectChosen(CVOKDlgCtrlHost* /*dialog*/, DWORD /*controlId*/) {}
void CVOKDlgCtrl::OnObjectDisplayed(DWORD /*controlId*/) {}
void CVOKDlgCtrl::OnEditChanged(CVOKDlgCtrlHost* /*dialog*/) {}

// FALSE from the row operations tells the caller that this kind has no rows to change.
BOOL CVOKDlgCtrl::AddRows(CVOKArrayPtr& /*objects*/) { return FALSE; }
BOOL CVOKDlgCtrl::InsertRow(CVOKObject* /*object*/, const CString& /*text*/, INT /*position*/) { return FALSE; }
BOOL CVOKDlgCtrl::UpdateObjectRow(CVOKObject* /*object*/) { return FALSE; }
BOOL CVOKDlgCtrl::UpdateRows() { return FALSE; }
BOOL CVOKDlgCtrl::MoveSelectedUp() { return FALSE; }
BOOL CVOKDlgCtrl::MoveSelectedDown() { return FALSE; }
BOOL CVOKDlgCtrl::SelectAll() { return FALSE; }
BOOL CVOKDlgCtrl::SelectNone() { return FALSE; }

// --- Operations ------------------------------------------------------------------------------

CVOKWindow* CVOKDlgCtrl::GetWindow() const { return m_dialog != nullptr ? m_dialog->GetShownWindow() : nullptr; }

CVOKInfoBlock* CVOKDlgCtrl::GetShownInfoBlock() const {
  CVOKWindow* window = GetWindow();
  return window != nullptr ? window->GetShownBlock() : nullptr;
}

// Asks the dialog for the window by ID rather than using m_hwnd, so it answers null as long as the
// dialog has no window.
HWND CVOKDlgCtrl::GetCtrlWnd() const {
  if (m_dialog == nullptr || m_dialog->GetDialogHwnd() == nullptr) return nullptr;
  return GetDlgItem(m_dialog->GetDialogHwnd(), static_cast<int>(GetControlID()));
}

// Text and m_lastText are set together; writing to the window directly would leave the remembered
// text out of step.
void CVOKDlgCtrl::SetWindowTextKept(HWND window, const CString& text) {
  SetWindowTextW(window, text.GetString());
  m_lastText = text;
}

void CVOKDlgCtrl::SetTextFromResource(HWND window, DWORD textId) {
  if (window == nullptr) return;
  CVOKObject* context = GetSourceBlock();
  if (context == nullptr) context = GetShownInfoBlock();
  CVOKString text;
  text.LoadResourceText(textId, context, FALSE);
  SetWindowTextKept(window, text.GetCString());
}

// Runs all rules that apply to the value, in list order, so a later rule sees the effects of an
// earlier one. A kind not handled here, or a target that isn't in the dialog, is passed over
// silently, and the result is TRUE in every case.
BOOL CVOKDlgCtrl::ApplyChangeRules(INT value) {
  if (m_dialog == nullptr || m_item == nullptr) return TRUE;
  CVOKArrayWindowChange& rules = m_item->GetChangeRules();
  for (INT i = 0; i < rules.GetCount(); ++i) {
    CZZVOKWindowChange* rule = rules.GetObject(i);
    if (rule == nullptr || !rule->AppliesTo(value)) continue;
    CVOKDlgCtrl* target = m_dialog->FindCtrl(rule->GetTarget());
    switch (rule->GetKind()) {
      case 0:
        if (rule->GetTextID() != 0 && target != nullptr && target->GetCtrlWnd() != nullptr) {
          // Resolved with this control's context, written to the target.
          CVOKObject* context = GetSourceBlock();
          if (context == nullptr) context = GetShownInfoBlock();
          CVOKString text;
          text.LoadResourceText(rule->GetTextID(), context, FALSE);
          // Called on the target, not on this control, so that the target's own remembered text is
          // updated.
          target->SetWindowTextKept(target->GetCtrlWnd(), text.GetCString());
        }
        break;
      case 2:
        if (!rule->GetLookup().IsEmpty() && target != nullptr && target->GetItem() != nullptr) {
          // The lookup is stored in the target's item, so it stays in force for later resolving
          // and not just for this refresh.
          target->GetItem()->SetLookupSource(rule->GetLookup());
          target->Refresh();
        }
        break;
      case 3:
        // This kind and kind 7 act on the window and the shown block, so they work without a
        // target.
        if (CVOKWindow* window = GetWindow())
          window->AfterItemCommand(m_dialog->GetHostObject(), GetControlID(), value);
        break;
      case 4:
        if (target != nullptr && target->IsKindOf(RUNTIME_CLASS(CVOKDlgCtrlStatic))) {
          static_cast<CVOKDlgCtrlStatic*>(target)->SetPlaceholder(rule->GetValue());
        }
        break;
      case 6:
        if (target != nullptr) target->Refresh();
        break;
      case 7:
        if (CVOKInfoBlock* shown = GetShownInfoBlock()) shown->Reset();
        break;
      default: break;
    }
  }
  return TRUE;
}

// Answers TRUE when in doubt: without an item or an object, or when matching the exclusions fails,
// the object is not shown.
BOOL CVOKDlgCtrl::IsObjectExcluded(CVOKObject* object, BOOL checkRuleObjects) {
  if (m_item == nullptr || object == nullptr) return TRUE;
  if (checkRuleObjects) {
    const bool ruleObject =
        object->IsKindOf(RUNTIME_CLASS(CVOKCondition)) || object->IsKindOf(RUNTIME_CLASS(CVOKException)) ||
        object->IsKindOf(RUNTIME_CLASS(CVOKAction)) || object->IsKindOf(RUNTIME_CLASS(CVOKConditionsAndExceptions));
    if (ruleObject && !static_cast<CVOKInfoBlock*>(object)->IsUserConfigured()) return TRUE;
  }
  CVOKArrayObject& restrict = m_item->GetRestrictToDisplay();
  for (INT i = 0; i < restrict.GetCount(); ++i) {
    auto* entry = static_cast<CVOKObject*>(restrict.GetObjectAt(i));
    auto* classHolder = DYNAMIC_DOWNCAST(CVOKPtrRuntimeClass, entry);
    if (classHolder == nullptr || classHolder->GetClass() == nullptr) continue;
    // One listed class that the object does not belong to is enough to exclude it. Entries that
    // hold no class are ignored.
    if (!object->IsKindOf(classHolder->GetClass())) return TRUE;
  }
  CVOKExcludeObjects& exclude = m_item->GetExcludeFromDisplay();
  if (exclude.GetCount() == 0) return FALSE;
  BOOL matched = FALSE;
  if (!exclude.MatchesObject(object, GetWindow(), &matched)) return TRUE;
  return matched ? TRUE : FALSE;
}

void CVOKDlgCtrl::AutoSizeGrowDown(CVOKDlgCtrlHost* dialog) {
  CZZVOKDlgCtrlAutoSize* record = m_autoSize;
  // A record that is enabled but doesn't stretch in height is a deliberate layout and is kept.
  if (record == nullptr || (record->Enabled.GetValue() && !record->StretchHeight.GetValue())) return;
  record->StretchHeight.SetValue(TRUE);
  // Growth is shared with the controls below, which get index 1. With two sharing and a change of
  // 100, this control grows by 50 and those below move down by 50, so they don't overlap.
  record->ShareHeight.SetValue(TRUE);
  if (dialog == nullptr) return;
  std::vector<CVOKDlgCtrl*> below;
  dialog->GetCtrlsBelow(this, below);
  for (CVOKDlgCtrl* other : below) {
    if (CZZVOKDlgCtrlAutoSize* theirs = other->GetAutoSize()) {
      theirs->MoveDown.SetValue(TRUE);
      theirs->VerticalIndex.SetValue(1);
    }
  }
}

BOOL CVOKDlgCtrl::BindToWindow(CVOKWindow* window) {
  if (window == nullptr) return ErrorFail();
  // The window's own record takes precedence and stays the window's property; this control merely
  // points to it. Otherwise the control makes one and owns it, and AutoSizeFromLayout may fill it
  // in.
  if (CZZVOKDlgCtrlAutoSize* record = window->GetCtrlAutoSize(GetControlID())) {
    m_ownAutoSize.reset();
    m_autoSize = record;
    m_noAutoLayout.SetValue(TRUE);
  } else {
    if (m_ownAutoSize == nullptr) m_ownAutoSize = std::make_unique<CZZVOKDlgCtrlAutoSize>();
    m_autoSize = m_ownAutoSize.get();
  }
  CZZVOKWindowItem* item = window->GetItem(GetControlID());
  if (item == nullptr) return TRUE;
  m_item = item;
  // Both lookups run before AttachItem, so a kind finds its source and destination in place. Their
  // results don't stop the binding: AttachItem alone decides what is returned.
  ResolveSource();
  ResolveDestination();
  return AttachItem(window, item);
}

// The item's type decides where the choice comes from: the destination itself, its sub-blocks, or
// for type 4 the sub-blocks of the source. The list is passed on even when it is empty.
void CVOKDlgCtrl::PreselectFromDestination() {
  if (m_item == nullptr) return;
  CVOKArrayPtr objects;
  CVOKInfoBlock* destination = GetDestinationBlock();
  switch (m_item->GetType()) {
    case 1:
      if (destination != nullptr) {
        // A destination with no key or an empty one does not count as a choice.
        const CVOKObject* key = destination->GetUniqueKey();
        if (key != nullptr && !key->IsEmpty()) objects.AddPtr(destination);
      }
      break;
    case 2:
      if (destination != nullptr) {
        for (INT i = 0; i < destination->GetSubBlockCountDirect(); ++i) {
          if (CVOKInfoBlock* sub = destination->GetSubBlockAt(i)) objects.AddPtr(sub);
        }
      }
      break;
    case 4:
      if (CVOKInfoBlock* source = GetSourceBlock()) {
        for (INT i = 0; i < source->GetSubBlockCountDirect(); ++i) {
          CVOKInfoBlock* sub = source->GetSubBlockAt(i);
          // Without a sub-block class in the source, nothing is preselected for this type.
          if (sub == nullptr || source->GetSubBlockClass() == nullptr || !sub->IsKindOf(source->GetSubBlockClass())) {
            continue;
          }
          if (sub->IsEnabled() && sub->ConditionsCheckBeforeRun()) objects.AddPtr(sub);
        }
      }
      break;
    default:
      // No object is chosen, yet the kind shows its value (a combo box).
      break;
  }
  PreselectObjects(objects);
}

void CVOKDlgCtrl::PreselectObjects(CVOKArrayPtr& objects) { ShowPreselected(objects); }

BOOL CVOKDlgCtrl::IsSourceUnset() const {
  if (m_item == nullptr) return FALSE;
  if (m_item->IsSourceEmptyAllowed()) return TRUE;
  return IsNullLookup(m_item->GetLookupSource()) ? TRUE : FALSE;
}

// Tests an item's lookups with a temporary control and a host that knows just the window, so the
// same resolving code runs as in a real dialog. The destination is tried only once the source has
// resolved.
BOOL VOKCheckWindowItem(CVOKWindow* window, CZZVOKWindowItem* item) {
  if (window == nullptr || item == nullptr) return FALSE;
  CVOKDlgCtrl control;
  control.SetControlID(item->GetID());
  control.SetItem(item);
  // Without a dialog the control resolves from the window itself.
  struct WindowOnly : CVOKDlgCtrlHost {
    explicit WindowOnly(CVOKWindow* shown) : window(shown) {}
    CVOKObject* GetHostObject() override { return nullptr; }
    HWND GetDialogHwnd() const override { return nullptr; }
    CVOKWindow* GetShownWindow() const override { return window; }
    INT GetCtrlCount() const override { return 0; }
    CVOKDlgCtrl* GetCtrlAt(INT /*index*/) const override { return nullptr; }
    RECT GetTemplateRect() const override { return RECT{}; }
    BOOL UpdateData(BOOL /*save*/) override { return TRUE; }
    void RefreshControls() override {}
    BOOL OpenFileBeside(const CString& /*path*/) override { return FALSE; }
    CVOKWindow* window;
  } host(window);
  control.SetDialog(&host);
  if (!control.ResolveSource() || !control.ResolveDestination()) {
    // The error is recorded in the local control, which ends with this call, so it is handed to
    // the window for the caller to read.
    window->ErrorFailFrom(&control);
    return FALSE;
  }
  return TRUE;
}

CString VOKControlWindowText(HWND window) {
  const int length = GetWindowTextLengthW(window);
  if (length <= 0) return CString();
  std::u16string buffer(static_cast<size_t>(length) + 1, u'\0');
  const int read = GetWindowTextW(window, buffer.data(), length + 1);
  // The reported length can be larger than the text actually copied, so the buffer is cut to what
  // was read: 12 announced and 10 read leaves 10 characters. A failed read gives an empty string.
  buffer.resize(static_cast<size_t>(read > 0 ? read : 0));
  return CString(buffer.c_str());
}
