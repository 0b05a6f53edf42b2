// The list box of a dialog, by its item's "Type": the strings of its source
// value (saved back into it), the objects a running process reports (1000), a
// formatted view of its source block (1002) or the tail of the text file that
// is its source block (1004). An owner-drawn box draws each line as up to three
// parts, the middle one an underlined link that opens the line's object.
#include "dialog/controls/lists/list_box.h"

#include <algorithm>

#include "dialog/controls/app_images.h"
#include "core/containers/object_values.h"
#include "dialog/window/window_block.h"
#include "dialog/window/window_items.h"
#include "dialog/window/window_records.h"
#include "infoblock/rules/action_process.h"
#include "infoblock/rules/block_rules.h"
#include "platform/ui/gdi.h"
#include "config/filesystem/file_existence.h"
#include "system/resources/resources.h"

// Fills a Windows list box from its source and keeps what belongs to each line in step: the box's
// own text, a measured width at the same index and, for lines made by AddObjectLine, an object's
// address in the item data. DoDataExchange attaches the window and then fills it through SetValue,
// which picks the way by type. A process is started by CreateInDialog, and its lines arrive later
// through ShowObject. DrawItem turns a line's object back into text and records the link's
// rectangle, which the mouse handlers then use through the hot track.
IMPLEMENT_DYNCREATE(CVOKDlgCtrlListBox, CVOKDlgCtrl)

namespace {

constexpr INT kListBoxExtentMargin = 20;
constexpr INT kListBoxIconWidth = 16;
// A COLORREF is laid out as 0x00BBGGRR, so red sits in the lowest byte and blue in the highest,
// the reverse of the usual RGB notation.
constexpr COLORREF kListBoxLinkRed = 0x0000FF;
constexpr COLORREF kListBoxLinkBlue = 0xFF0000;
constexpr COLORREF kListBoxBlack = 0x000000;
constexpr DWORD kListBoxTextKind = 17;
constexpr DWORD kListBoxTemplateKind = 18;

// The search resumes at the place of the last removal, so markers that follow each other directly
// go too: "a$$b$$c" gives "abc", "$$$$" gives an empty text and "$$$" leaves a single "$".
std::u16string ListBoxRemoveMarkers(std::u16string text) {
  for (size_t at = text.find(u"$$"); at != std::u16string::npos; at = text.find(u"$$", at)) text.erase(at, 2);
  return text;
}

// Measures with the font selected in the dc at the moment of the call, so a caller that needs the
// width of drawn text has to select that font first. A null dc or an empty text gives 0.
INT ListBoxTextWidth(HDC dc, const std::u16string& text) {
  SIZE size{};
  if (dc != nullptr && !text.empty()) {
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  }
  return size.cx;
}

// A line's text as a reader of the lines takes it: one line, without the
// link markers.
CString ListBoxPlainText(const CString& text) {
  std::u16string plain;
  for (char16_t c : text.str()) {
    if (c == u'\r') continue;
    plain += c == u'\n' ? u' ' : c;
  }
  return CString(ListBoxRemoveMarkers(std::move(plain)).c_str());
}

// A time that has been read: valid and not the cleared zero.
bool ListBoxTimeRead(const CVOKTime& time) { return time.IsValid() && time.GetDate() != 0.0; }

// Gives one piece more than there are line breaks: "a\nb\n" becomes "a", "b" and an empty piece,
// and an empty text becomes one empty piece. Callers that want no line for the closing break drop
// the last piece themselves.
CString ListBoxSplitText(const CString& text, std::vector<CString>& lines) {
  lines.clear();
  std::u16string rest(text.view());
  size_t start = 0;
  while (true) {
    const size_t end = rest.find(u'\n', start);
    lines.emplace_back(rest.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start).c_str());
    if (end == std::u16string::npos) break;
    start = end + 1;
  }
  return text;
}

}  // namespace

// --- The window ------------------------------------------------------------------------------------

CVOKDlgCtrlListBoxWnd::CVOKDlgCtrlListBoxWnd(CVOKDlgCtrlListBox* owner) : m_owner(owner) {
  m_hotTrack.SetHandCursor(LoadCursorW(nullptr, IDC_HAND));
}

// Goes through all widths again because the widest line may just have been removed. Widths of 120
// and 80 give an extent of 140; without lines the margin of 20 remains.
void CVOKDlgCtrlListBoxWnd::UpdateExtent() {
  INT widest = 0;
  for (INT width : m_widths) widest = std::max(widest, width);
  Send(LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(widest + kListBoxExtentMargin));
}

INT CVOKDlgCtrlListBoxWnd::CompareItem(LPARAM /*first*/, LPARAM /*second*/) { return 0; }

// A mouse move returns FALSE after the hot track has seen it. A button press returns TRUE with the
// result filled in, because OnLButtonDown calls the default processing itself when it wants it.
BOOL CVOKDlgCtrlListBoxWnd::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  if (message == WM_MOUSEMOVE) {
    OnMouseMove(static_cast<UINT>(wParam), point);
    return FALSE;
  }
  if (message == WM_LBUTTONDOWN) return OnLButtonDown(static_cast<UINT>(wParam), point, result);
  return FALSE;
}

void CVOKDlgCtrlListBoxWnd::OnMouseMove(UINT /*flags*/, POINT point) {
  if (m_owner == nullptr || m_owner->GetListBoxItem() == nullptr) return;
  if (m_owner->IsOwnerDrawn()) m_hotTrack.Track(GetHwnd(), point, TRUE);
}

BOOL CVOKDlgCtrlListBoxWnd::OnLButtonDown(UINT flags, POINT point, LRESULT& result) {
  result = 0;
  // While a link is active the click belongs to the hot track alone: the box's default processing
  // is skipped, and the dialog does not hear of a click on the list.
  if (m_hotTrack.IsActive()) {
    m_hotTrack.OnClick(GetHwnd(), point, TRUE);
    return TRUE;
  }
  // The default processing runs before the control is told, so the box has already dealt with the
  // click when the dialog is notified.
  result = Default(WM_LBUTTONDOWN, flags, MAKELPARAM(point.x, point.y));
  if (m_owner != nullptr) m_owner->OnLButtonDown(flags, point.x, point.y);
  return TRUE;
}

// Draws nothing while a line is being added, because AddObjectLine stores the object only after
// the string is in the box and a paint in between would find no object. Otherwise the class of the
// line's object decides where the text comes from and which colour the link gets.
void CVOKDlgCtrlListBoxWnd::DrawItem(const DRAWITEMSTRUCT* item) {
  if (item == nullptr || m_owner == nullptr || m_owner->GetListBoxItem() == nullptr || m_owner->IsAddingLine() ||
      !m_owner->IsOwnerDrawn() || !IsWindowVisible(GetHwnd()) || Send(LB_GETCOUNT) <= 0) {
    return;
  }
  auto* object = reinterpret_cast<CVOKObject*>(item->itemData);
  if (object == nullptr || item->itemData == static_cast<ULONG_PTR>(-1)) return;
  const auto line = static_cast<INT>(item->itemID);
  CVOKString text;
  COLORREF link = kListBoxLinkRed;
  if (auto* block = DYNAMIC_DOWNCAST(CVOKInfoBlock, object)) {
    block->GetKindText(kListBoxTextKind, text);
    // The link of an info block is red unless its "Configured" item is a true mBOOL; a missing
    // item or one of another class counts as not configured.
    const CVOKObject* configured = block->GetDataItem(CString(u"Configured"));
    if (auto* flag = DYNAMIC_DOWNCAST(mBOOL, const_cast<CVOKObject*>(configured));
        flag != nullptr && flag->GetValue()) {
      link = kListBoxLinkBlue;
    }
  } else if (auto* values = DYNAMIC_DOWNCAST(CVOKObjectWithValues, object)) {
    auto* name = DYNAMIC_DOWNCAST(CVOKString, values->GetValue(CString(u"DisplayName")));
    if (name == nullptr) return;
    text = name->GetCString();
    link = kListBoxLinkBlue;
  } else if (auto* string = DYNAMIC_DOWNCAST(CVOKString, object)) {
    // The lines of the formatted view are strings that may still hold template parts. They are
    // expanded against the current source block at each paint, and without a source the line is
    // not drawn.
    CVOKInfoBlock* source = m_owner->GetSourceBlock();
    if (source == nullptr || !string->ExpandTemplate(source, text, nullptr)) return;
    link = kListBoxLinkBlue;
  } else {
    // An object of none of the classes above has no text to draw, so its line is taken out of the
    // box. The line is looked up by the object's address.
    const INT found = m_owner->FindObjectLine(object);
    if (found >= 0) m_owner->DeleteLine(found);
    return;
  }
  // A leading blank; line breaks become blanks.
  std::u16string whole = u" ";
  for (char16_t c : text.GetCString().str()) {
    if (c == u'\r') continue;
    whole += c == u'\n' ? u' ' : c;
  }
  std::u16string first = whole;
  std::u16string middle;
  std::u16string last;
  // " Open $$file$$ now" gives " Open ", the link "file" and " now". With one marker only, the
  // link runs to the end of the text. Markers after the second pair half stay in the last part
  // until they are removed below: "c$$d" becomes "cd".
  if (const size_t open = whole.find(u"$$"); open != std::u16string::npos) {
    first = whole.substr(0, open);
    const std::u16string rest = whole.substr(open + 2);
    const size_t close = rest.find(u"$$");
    middle = rest.substr(0, close);
    if (close != std::u16string::npos) last = rest.substr(close + 2);
  }
  first = ListBoxRemoveMarkers(first);
  middle = ListBoxRemoveMarkers(middle);
  last = ListBoxRemoveMarkers(last);

  HDC dc = item->hDC;
  INT x = item->rcItem.left;
  if (m_hotTrack.HasIcons()) {
    const int image = object->GetImageIndex(FALSE);
    HIMAGELIST images = GetAppImageListSmall();
    if (image >= 0 && images != nullptr) {
      ImageList_Draw(images, image, dc, item->rcItem.left, item->rcItem.top, ILD_TRANSPARENT);
    }
    // The text moves right by the icon's width even when the object has no image, so the texts of
    // all lines start in the same column.
    x += kListBoxIconWidth;
  }
  if (line >= 0) {
    if (static_cast<size_t>(line) >= m_widths.size()) m_widths.resize(static_cast<size_t>(line) + 1, 0);
    // The width covers the text without the icon. The icon's 16 pixels stay within the margin of
    // 20 that UpdateExtent adds.
    m_widths[static_cast<size_t>(line)] = ListBoxTextWidth(dc, first + middle + last);
    UpdateExtent();
  }
  // Both fonts are made at the first paint and kept until the destructor deletes them, so that
  // painting does not create fonts for each line. The negative height asks for a character height
  // of 11 rather than a cell height.
  if (m_plainFont == nullptr) {
    LOGFONTW font{};
    font.lfHeight = -11;
    font.lfWeight = FW_NORMAL;
    m_plainFont = CreateFontIndirectW(&font);
    font.lfUnderline = 1;
    m_linkFont = CreateFontIndirectW(&font);
  }
  HFONT plain = m_plainFont;
  HFONT underlined = m_linkFont;
  // The dc belongs to the sender of the draw request, so its former font is put back at the end. A
  // font of this window left selected there could not be deleted properly later.
  HGDIOBJ before = SelectObject(dc, plain);
  // Takes x by reference and draws at its current value, but leaves moving it to the caller. The
  // link needs the old x for the left edge of its rectangle and the returned width for the right
  // one.
  auto draw = [&](const std::u16string& part, HFONT font, COLORREF colour) -> INT {
    if (part.empty()) return 0;
    SelectObject(dc, font);
    SetTextColor(dc, colour);
    TextOutW(dc, x, item->rcItem.top, part.c_str(), static_cast<int>(part.size()));
    return ListBoxTextWidth(dc, part);
  };
  x += draw(first, plain, kListBoxBlack);
  if (!middle.empty()) {
    const INT width = draw(middle, underlined, link);
    // The rectangle is recorded anew at each paint, so it follows the line when the box scrolls.
    m_hotTrack.SetLink(line, RECT{x, item->rcItem.top, x + width, item->rcItem.bottom});
    x += width;
  }
  x += draw(last, plain, kListBoxBlack);
  SelectObject(dc, before);
}

CVOKDlgCtrlListBoxWnd::~CVOKDlgCtrlListBoxWnd() {
  if (m_plainFont != nullptr) DeleteObject(m_plainFont);
  if (m_linkFont != nullptr) DeleteObject(m_linkFont);
}

// --- The control ------------------------------------------------------------------------------------------

CVOKDlgCtrlListBox::CVOKDlgCtrlListBox() : m_listBoxWnd(this) { m_listBoxWnd.GetHotTrack().SetOwner(this); }

// The window object holds a pointer back to this control, so it lets go of the window before the
// control's members are destroyed.
CVOKDlgCtrlListBox::~CVOKDlgCtrlListBox() { m_listBoxWnd.Detach(); }

// Reports TRUE for an item of another class too; the downcast then yields null. That is why the
// methods below test GetListBoxItem() before they read the type or a setting.
BOOL CVOKDlgCtrlListBox::AttachItem(CVOKWindow* /*window*/, CZZVOKWindowItem* item) {
  m_listBoxItem.Attach(DYNAMIC_DOWNCAST(CZZVOKWindowListBox, item));
  return TRUE;
}

// The order matters: the owner-drawn state is known before the window is attached, and the fill
// comes last because SetValue returns without doing anything when there is no window.
BOOL CVOKDlgCtrlListBox::DoDataExchange(VOKDataExchange* exchange, HWND control) {
  CVOKDlgCtrl::DoDataExchange(exchange, control);
  if ((GetStyle() & LBS_OWNERDRAWFIXED) != 0) SetOwnerDrawn(TRUE);
  HWND window = control != nullptr ? control : GetCtrlWnd();
  if (window != nullptr) m_listBoxWnd.Attach(window);
  SetValue(nullptr);
  return TRUE;
}

// Ignores its argument and reads the source again. A process box is left alone, since its lines
// come from ShowObject. For a list of strings the result is the number of strings, so an empty or
// absent list gives 0 although the box has been cleared.
BOOL CVOKDlgCtrlListBox::SetValue(CVOKObject* /*value*/) {
  CZZVOKWindowListBox* item = GetListBoxItem();
  if (m_listBoxWnd.GetHwnd() == nullptr || item == nullptr) return FALSE;
  switch (item->GetType()) {
    case kTypeProcess: return TRUE;
    case kTypeFormatted: RefreshFormattedView(); return TRUE;
    case kTypeFileTail: return RefreshFileTail();
    default: break;
  }
  ClearLines();
  auto* strings = DYNAMIC_DOWNCAST(CVOKArrayString, GetSourceValue());
  if (strings == nullptr) return 0;
  for (INT i = 0; i < strings->GetCount(); ++i) AddLine(strings->GetAt(i).GetCString());
  return strings->GetCount();
}

BOOL CVOKDlgCtrlListBox::SaveValue(VOKDataExchange* /*exchange*/, HWND /*control*/) {
  auto* strings = DYNAMIC_DOWNCAST(CVOKArrayString, GetSourceValue());
  CZZVOKWindowListBox* item = GetListBoxItem();
  if (m_listBoxWnd.GetHwnd() == nullptr || strings == nullptr) return TRUE;
  // Only a box that shows its strings gives them back.
  if (item != nullptr &&
      (item->GetType() == kTypeProcess || item->GetType() == kTypeFormatted || item->GetType() == kTypeFileTail)) {
    return TRUE;
  }
  // The array is rebuilt from the lines in their order in the box. Empty lines are left out, so
  // "a", "" and "b" come back as two strings.
  strings->Clear();
  for (INT i = 0; i < GetLineCount(); ++i) {
    const CString text = GetLineText(i);
    if (!text.IsEmpty()) strings->Add(text);
  }
  return TRUE;
}

BOOL CVOKDlgCtrlListBox::CreateInDialog(HWND control, CVOKDlgCtrlHost* dialog) {
  CVOKDlgCtrl::CreateInDialog(control, dialog);
  if (m_listBoxWnd.GetHwnd() == nullptr && control != nullptr) m_listBoxWnd.Attach(control);
  CZZVOKWindowListBox* item = GetListBoxItem();
  if (item == nullptr || item->GetType() != kTypeProcess) return TRUE;
  ClearLines();
  m_listBoxWnd.GetHotTrack().SetIcons(TRUE);
  auto* process = DYNAMIC_DOWNCAST(CVOKProcess, GetSourceBlock());
  if (process == nullptr || dialog == nullptr) return TRUE;
  // The process gets the dialog's window, and the box is cleared and switched to icons, before
  // Run, because objects may be reported as soon as it starts. Without a destination block the
  // process itself is passed to Run.
  process->SetWindow(dialog->GetDialogHwnd());
  CVOKInfoBlock* destination = GetDestinationBlock();
  return process->Run(destination != nullptr ? static_cast<CVOKObject*>(destination) : process, TRUE);
}

void CVOKDlgCtrlListBox::AutoSizeFromLayout(HWND control, CVOKDlgCtrlHost* dialog) {
  AutoSizeGrowDown(dialog);
  CVOKDlgCtrl::AutoSizeFromLayout(control, dialog);
}

BOOL CVOKDlgCtrlListBox::IsValueSet(CZZVOKWindowDependsOn* record) {
  if (record == nullptr || m_listBoxWnd.GetHwnd() == nullptr) return FALSE;
  const auto selected = static_cast<INT>(m_listBoxWnd.Send(LB_GETSELCOUNT));
  const INT lines = GetLineCount();
  switch (record->GetKind()) {
    case 0:
    case 1: return selected > 0 ? TRUE : FALSE;
    case 2: return selected == 1 ? TRUE : FALSE;
    case 5: return lines > 0 ? TRUE : FALSE;
    // Holds while some line is not selected: in a multiple-selection box 3 lines with 2 selected
    // give TRUE, 3 with 3 selected give FALSE, and so does an empty box.
    case 7: return lines != selected ? TRUE : FALSE;
    default: return FALSE;
  }
}

void CVOKDlgCtrlListBox::OnLButtonDown(UINT /*flags*/, INT /*x*/, INT /*y*/) {
  if (CVOKDlgCtrlHost* dialog = GetDialog()) dialog->OnListBoxClicked(GetControlID());
}

// Only a process box takes reported objects, and one without display text gets no line. Scrolling
// to the new line keeps the latest report in view.
void CVOKDlgCtrlListBox::ShowObject(CVOKObject* object, CVOKObject* /*second*/) {
  CZZVOKWindowListBox* item = GetListBoxItem();
  if (item == nullptr || item->GetType() != kTypeProcess || object == nullptr) return;
  CVOKString text;
  object->GetDisplayText(text);
  if (text.GetCString().IsEmpty()) return;
  const INT line = AddObjectLine(object, ListBoxPlainText(text.GetCString()));
  if (line >= 0) m_listBoxWnd.Send(LB_SETTOPINDEX, static_cast<WPARAM>(line));
}

// The control that sent the notification is not looked at: each one rebuilds the formatted view,
// because the refresh resolves the source again and may find another block. The two notifications
// below work the same way.
void CVOKDlgCtrlListBox::OnSelectionChanged(CVOKDlgCtrlHost* /*dialog*/, DWORD /*controlId*/, BOOL /*selected*/) {
  if (GetListBoxItem() != nullptr && GetListBoxItem()->GetType() == kTypeFormatted) RefreshFormattedView();
}

void CVOKDlgCtrlListBox::OnObjectChosen(CVOKDlgCtrlHost* /*dialog*/, DWORD /*controlId*/) {
  if (GetListBoxItem() != nullptr && GetListBoxItem()->GetType() == kTypeFormatted) RefreshFormattedView();
}

void CVOKDlgCtrlListBox::OnObjectDisplayed(DWORD /*controlId*/) {
  if (GetListBoxItem() != nullptr && GetListBoxItem()->GetType() == kTypeFormatted) RefreshFormattedView();
}

// --- The formatted view and the file tail ----------------------------------------------------------------

void CVOKDlgCtrlListBox::RefreshFormattedView() {
  if (m_listBoxWnd.GetHwnd() == nullptr) return;
  // The scroll position is read before the lines go, as clearing the box loses it. The lines also
  // have to go before m_lineObjects is emptied, because their item data points to the objects kept
  // there.
  auto top = static_cast<INT>(m_listBoxWnd.Send(LB_GETTOPINDEX));
  ClearLines();
  CVOKInfoBlock* before = GetSourceBlock();
  ResolveSource();
  CVOKInfoBlock* source = GetSourceBlock();
  if (source == nullptr) return;
  // With another source block the old scroll position means nothing, so -1 skips the scrolling at
  // the end.
  if (source != before) {
    m_lineObjects.Clear();
    top = -1;
  }
  CZIBVOKResources* resources = VOKGetAppResourcesBlock();
  // This is a reference, so the text stored through it below stays in m_templateFile and later
  // refreshes do not load the resource again. If no template can be found, the box stays empty.
  CVOKString& templateText = m_templateFile.GetText();
  if (templateText.GetCString().IsEmpty()) {
    CString name;
    if (!source->GetNumberedText(kListBoxTemplateKind, name) || name.IsEmpty() || resources == nullptr) return;
    m_templateFile.SetName(name);
    CVOKString text;
    if (!resources->GetResourceFileText(name, text)) return;
    templateText = text;
  }
  m_format.ClearErrors();
  m_format.SetTemplateText(templateText.GetCString());
  // The strings are pairs of option name and value. Of five strings, 0 and 1 form a pair, 2 and 3
  // another, and the last one is ignored.
  for (INT i = 0; i + 1 < m_formatStrings.GetCount(); i += 2) {
    m_format.GetOptions().SetAt(m_formatStrings.GetAt(i).GetCString(), m_formatStrings.GetAt(i + 1).GetCString());
  }
  if (!m_format.FormatText(source)) return;
  std::vector<CString> lines;
  // FormatText leaves its result in the template text it was given, which is why the template is
  // set again at each refresh.
  ListBoxSplitText(m_format.GetTemplateText().GetCString(), lines);
  // The "\n" that ends the text starts no line.
  if (lines.size() > 1 && lines.back().IsEmpty()) lines.pop_back();
  m_lineObjects.Clear();
  for (const CString& line : lines) {
    CVOKString object(line);
    CVOKPtrAutoDeleteObject holder(&object);
    m_lineObjects.Add(&holder);
  }
  // Each line also carries its text as drawn, without the link markers, for
  // whoever reads the box's lines rather than its drawing.
  for (INT i = 0; i < m_lineObjects.GetCount(); ++i) {
    AddObjectLine(m_lineObjects.GetObject(i)->GetPtr(), ListBoxPlainText(lines[static_cast<size_t>(i)]));
  }
  if (top >= 0) m_listBoxWnd.Send(LB_SETTOPINDEX, static_cast<WPARAM>(top));
}

// Ends in one of three ways: nothing changes when the file's time is the one remembered, an error
// text replaces the lines, or new lines are added to those shown. timeRead decides between the
// last two: each failure leaves it unread or clears it.
BOOL CVOKDlgCtrlListBox::RefreshFileTail() {
  if (m_listBoxWnd.GetHwnd() == nullptr) return FALSE;
  auto* file = DYNAMIC_DOWNCAST(CZIBVOKFile, GetSourceBlock());
  if (file == nullptr) return TRUE;
  CString message;
  CVOKTime timeRead;
  BOOL exists = FALSE;
  if (!VOKEvaluateTempCondition(*this, RUNTIME_CLASS(CZCVOKFileExists), file, &exists)) {
    CVOKString text;
    GetErrorsText(text, FALSE, FALSE);
    message = text.GetCString();
    ClearErrors();
    // Forgetting the remembered time on a failure makes the next successful check read the file
    // again, even if the file itself has not changed, so that the message gives way to the lines.
    m_fileTime.Clear();
    exists = FALSE;
  } else if (exists) {
    m_fileSystem.ClearErrors();
    if (!m_fileSystem.FileGetLastModified(file, timeRead)) {
      CVOKString text;
      m_fileSystem.GetErrorsText(text, FALSE, FALSE);
      message = text.GetCString();
      m_fileTime.Clear();
      timeRead.Clear();
    } else if (ListBoxTimeRead(m_fileTime) && AreObjectsEqual(&timeRead, &m_fileTime)) {
      return TRUE;
    }
  } else {
    m_fileTime.Clear();
  }
  CVOKArrayString lines;
  if (ListBoxTimeRead(timeRead) && !m_fileSystem.FileReadLines(file, lines)) {
    CVOKString text;
    m_fileSystem.GetErrorsText(text, FALSE, FALSE);
    message = text.GetCString();
    timeRead.Clear();
    m_fileTime.Clear();
  }
  // The "\n" that ends the last line starts no line: an empty last piece
  // would stand for the file's end and never match a line appended later.
  if (lines.GetCount() > 0 && lines.GetAt(lines.GetCount() - 1).GetCString().IsEmpty()) {
    lines.RemoveAt(lines.GetCount() - 1);
  }
  if (!ListBoxTimeRead(timeRead)) {
    // The message is written only when it differs from what is shown, so a lasting error does not
    // rebuild the box at each refresh. A file that does not exist leaves the message empty, which
    // replaces the old lines with a single empty one.
    if (GetAllText(CString(u"\n")).Compare(message) != 0) {
      ClearLines();
      std::vector<CString> parts;
      ListBoxSplitText(message, parts);
      CVOKArrayString split;
      for (const CString& part : parts) split.Add(part);
      AddLines(split);
    }
    return TRUE;
  }
  m_fileTime.SetFrom(&timeRead);
  const INT shown = GetLineCount();
  if (shown == 0) {
    AddLines(lines);
    return TRUE;
  }
  // The last line shown is the link between box and file. If the box shows A B C D E and the file
  // now holds C D E F, E is found at index 2, so 5 - 1 - 2 = 2 lines go from the top and F is
  // appended. If the file has only grown, nothing is dropped here.
  const CString lastShown = GetLineText(shown - 1);
  INT found = -1;
  for (INT i = 0; i < lines.GetCount(); ++i) {
    if (lines.GetAt(i).GetCString().Compare(lastShown) == 0) {
      found = i;
      break;
    }
  }
  // The last line shown is no longer in the file, so the box cannot be continued and is filled
  // afresh.
  if (found < 0) {
    ClearLines();
    AddLines(lines);
    return TRUE;
  }
  for (INT drop = shown - 1 - found; drop > 0; --drop) DeleteLine(0);
  for (INT i = found + 1; i < lines.GetCount(); ++i) AppendLimitedLine(lines.GetAt(i).GetCString());
  return TRUE;
}

// --- Lines ----------------------------------------------------------------------------------------------

INT CVOKDlgCtrlListBox::GetLineCount() const {
  return m_listBoxWnd.GetHwnd() != nullptr ? static_cast<INT>(m_listBoxWnd.Send(LB_GETCOUNT)) : 0;
}

// Returns the index the box gave the line, negative on failure. The width is stored under that
// index, and any gap before it is filled with 0.
INT CVOKDlgCtrlListBox::AddLine(const CString& text) {
  HWND window = m_listBoxWnd.GetHwnd();
  if (window == nullptr) return -1;
  const auto line = static_cast<INT>(m_listBoxWnd.Send(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.GetString())));
  if (line >= 0) {
    HDC dc = GetDC(window);
    std::vector<INT>& widths = m_listBoxWnd.GetLineWidths();
    if (static_cast<size_t>(line) >= widths.size()) widths.resize(static_cast<size_t>(line) + 1, 0);
    widths[static_cast<size_t>(line)] = ListBoxTextWidth(dc, std::u16string(text.view()));
    ReleaseDC(window, dc);
  }
  m_listBoxWnd.UpdateExtent();
  return line;
}

// The item data holds the bare address, so the object must live as long as its line: DrawItem and
// GetAllLineObjects use it later. m_adding covers the time between the two messages, when the line
// exists without its object. An empty text is stored as a blank.
INT CVOKDlgCtrlListBox::AddObjectLine(CVOKObject* object, const CString& text) {
  if (m_listBoxWnd.GetHwnd() == nullptr) return -1;
  m_adding.SetValue(TRUE);
  const INT line = AddLine(text.IsEmpty() ? CString(u" ") : text);
  if (line >= 0) m_listBoxWnd.Send(LB_SETITEMDATA, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(object));
  m_adding.SetValue(FALSE);
  return line;
}

void CVOKDlgCtrlListBox::AddLines(const CVOKArrayString& lines) {
  CZZVOKWindowListBox* item = GetListBoxItem();
  const BOOL upsideDown = item != nullptr && item->IsDisplayUpsideDown();
  for (INT i = 0; i < lines.GetCount(); ++i) {
    const CString text = lines.GetAt(i).GetCString();
    if (upsideDown) {
      // Inserting each line at the top reverses the order: "a", "b", "c" are shown as c, b, a. The
      // widths get an entry at the front as well, so that the later ones still match their lines;
      // it stays 0 until the line is measured when drawn.
      m_listBoxWnd.Send(LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(text.GetString()));
      std::vector<INT>& widths = m_listBoxWnd.GetLineWidths();
      widths.insert(widths.begin(), 0);
    } else {
      AddLine(text);
    }
  }
}

// A maximum of 0, or no item, means no limit. Lines are dropped from the top, where the oldest
// ones stand, before the new one is added.
INT CVOKDlgCtrlListBox::AppendLimitedLine(const CString& text) {
  CZZVOKWindowListBox* item = GetListBoxItem();
  const auto limit = item != nullptr ? static_cast<INT>(item->GetMaximumNumberOfLines()) : 0;
  if (limit > 0) {
    while (GetLineCount() > limit) DeleteLine(0);
  }
  return AddLine(text);
}

// The width goes together with its line; otherwise the widths of all later lines would be off by
// one.
void CVOKDlgCtrlListBox::DeleteLine(INT index) {
  std::vector<INT>& widths = m_listBoxWnd.GetLineWidths();
  if (index >= 0 && static_cast<size_t>(index) < widths.size()) widths.erase(widths.begin() + index);
  m_listBoxWnd.UpdateExtent();
  m_listBoxWnd.Send(LB_DELETESTRING, static_cast<WPARAM>(index));
}

void CVOKDlgCtrlListBox::ClearLines() {
  m_listBoxWnd.Send(LB_RESETCONTENT);
  m_listBoxWnd.GetLineWidths().clear();
  // The links' rectangles belong to the removed lines and would otherwise still react to the
  // mouse.
  m_listBoxWnd.GetHotTrack().ClearLinks();
  m_listBoxWnd.UpdateExtent();
}

INT CVOKDlgCtrlListBox::FindObjectLine(const CVOKObject* object) const {
  const INT count = GetLineCount();
  for (INT line = 0; line < count; ++line) {
    if (m_listBoxWnd.Send(LB_GETITEMDATA, static_cast<WPARAM>(line)) == reinterpret_cast<LRESULT>(object)) {
      return line;
    }
  }
  return -1;
}

CString CVOKDlgCtrlListBox::GetLineText(INT index) const {
  const LRESULT length = m_listBoxWnd.Send(LB_GETTEXTLEN, static_cast<WPARAM>(index));
  if (length == LB_ERR || length < 0) return CString();
  // The length the box reports leaves out the closing null, which LB_GETTEXT writes all the same.
  // A text of 5 characters therefore needs room for 6 and is cut back to 5 afterwards.
  std::u16string text(static_cast<size_t>(length) + 1, u'\0');
  m_listBoxWnd.Send(LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(length));
  return CString(text.c_str());
}

// Empty lines add neither text nor separator: "a", "" and "b" joined with "\n" give "a\nb".
// RefreshFileTail relies on this to see a lone empty line as equal to an empty message.
CString CVOKDlgCtrlListBox::GetAllText(const CString& separator) const {
  std::u16string all;
  bool first = true;
  for (INT i = 0; i < GetLineCount(); ++i) {
    const CString text = GetLineText(i);
    if (text.IsEmpty()) continue;
    if (!first) all += separator.str();
    all += text.str();
    first = false;
  }
  return CString(all.c_str());
}

void CVOKDlgCtrlListBox::GetSelectedLines(std::vector<INT>& out) const {
  out.clear();
  if (m_listBoxWnd.GetHwnd() == nullptr) return;
  const auto selected = static_cast<INT>(m_listBoxWnd.Send(LB_GETSELCOUNT));
  // A single-selection box answers LB_GETSELCOUNT with LB_ERR, which is below 2, so it is asked
  // for its current line instead. LB_GETSELITEMS works only for multiple selection.
  if (selected < 2) {
    const auto current = static_cast<INT>(m_listBoxWnd.Send(LB_GETCURSEL));
    if (current >= 0) out.push_back(current);
    return;
  }
  std::vector<int> indices(static_cast<size_t>(selected));
  const auto got = static_cast<INT>(
      m_listBoxWnd.Send(LB_GETSELITEMS, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(indices.data())));
  for (INT i = 0; i < got; ++i) out.push_back(indices[static_cast<size_t>(i)]);
}

// Adds to the array without clearing it first, unlike GetSelectedLines. The stored values are
// passed on as they are, one for each line, so a line without an object adds a null.
void CVOKDlgCtrlListBox::GetAllLineObjects(CVOKArrayPtr& out) const {
  for (INT i = 0; i < GetLineCount(); ++i) {
    out.AddPtr(reinterpret_cast<void*>(m_listBoxWnd.Send(LB_GETITEMDATA, static_cast<WPARAM>(i))));
  }
}
