// The recording device context: drawing calls change no screen but are appended
// in order to the drawing record of the window the context belongs to (a memory
// DC records into its own list), so a test can assert what a control drew.
// Brushes, pens, fonts, bitmaps and image lists are objects with their recorded
// properties, and text is measured with a fixed cell.
#include "platform/ui/gdi.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <variant>
#include <utility>
#include <vector>

#include "platform/ui/gdi_internal.h"
#include "platform/ui/window_internal.h"
#include "platform/win32/errors.h"

namespace platform {
namespace {

// Height in pixels used when a DC has no font or its font gives height 0. CharWidth turns it into
// a 6 pixel cell, so default text is measured at 6 by 13, the same base unit dialog.h states for
// dialogs.
constexpr int kDefaultFontHeight = 13;

struct Brush {
  COLORREF colour = 0;
  bool hollow = false;
};
struct Pen {
  int style = PS_SOLID;
  int width = 1;
  COLORREF colour = 0;
};
struct Font {
  LOGFONTW log{};
};
struct Bitmap {
  int width = 0;
  int height = 0;
  int bits = 32;
};
// Icons and cursors share this one kind, told apart by the flag, so a lookup for an icon also
// accepts a cursor handle.
struct Icon {
  int width = 0;
  int height = 0;
  bool cursor = false;
  UINT_PTR system_id = 0;
};
// An image's index is its position in the vector. The entries are handles, not copies of pixels,
// and a bitmap strip puts the same handle in once for each image it holds.
struct ImageList {
  int cx = 0;
  int cy = 0;
  UINT flags = 0;
  COLORREF background = CLR_NONE;
  std::vector<HGDIOBJ> images;  // the bitmap or icon each image came from
};
// The selected objects are kept as plain handles and looked up again when a drawing call needs
// their properties. A null window means calls go to the DC's own list; otherwise they go to the
// window's record and outlive the DC.
struct DeviceContext {
  HWND window = nullptr;
  bool memory = false;
  HBRUSH brush = nullptr;
  HPEN pen = nullptr;
  HFONT font = nullptr;
  HBITMAP bitmap = nullptr;
  COLORREF text = RGB(0, 0, 0);
  COLORREF background = RGB(255, 255, 255);
  int mode = OPAQUE;
  POINT position{0, 0};
  std::vector<DrawCall> drawing;  // memory and screen DCs
};

// The variant's active alternative is the kind of the handle, which is how a pen passed where a
// brush is wanted gets turned down. The stock flag makes DeleteObject and DestroyIconObject refuse
// the object.
struct Object {
  std::variant<Brush, Pen, Font, Bitmap, Icon, ImageList, DeviceContext> value;
  bool stock = false;  // stock objects, system-colour brushes and shared icons
};

// One registry for every kind of object, with a single mutex over all three maps. A handle is the
// address of its Object, which stays put because the map owns it through a unique_ptr. The mutex
// is not recursive, so nothing that locks it may be called while it is held.
struct Objects {
  std::mutex mutex;
  std::map<void*, std::unique_ptr<Object>> live;
  std::map<int, HGDIOBJ> stock;
  std::map<int, HBRUSH> system_brushes;
};

// The registry is allocated once and never destroyed, so drawing calls made from static
// destructors at exit still find a live mutex and maps.
Objects& AllObjects() {
  static Objects* objects = new Objects;
  return *objects;
}

// Moves the object to the heap, files it under its own address and returns that address as the
// handle. It takes the registry lock itself, so the caller must not hold it.
template <class Handle>
Handle Add(Object object) {
  auto owned = std::make_unique<Object>(std::move(object));
  void* handle = owned.get();
  Objects& objects = AllObjects();
  std::lock_guard lock(objects.mutex);
  objects.live.emplace(handle, std::move(owned));
  return static_cast<Handle>(handle);
}

// The object of a handle of the kind (null when it is none); call with the
// lock held.
template <class Kind>
Kind* Lookup(Objects& objects, const void* handle) {
  // The handle is compared as a key and not dereferenced until it is found, so a stale or foreign
  // pointer just yields null.
  auto found = objects.live.find(const_cast<void*>(handle));
  if (found == objects.live.end()) return nullptr;
  // get_if answers null when the object is alive but of another kind.
  return std::get_if<Kind>(&found->second->value);
}

// An index without a case gives black, and GetSysColorBrush then makes a black brush for it.
COLORREF SystemColour(int index) {
  switch (index) {
    case COLOR_WINDOW: return RGB(255, 255, 255);
    case COLOR_WINDOWTEXT:
    case COLOR_BTNTEXT: return RGB(0, 0, 0);
    case COLOR_HIGHLIGHT: return RGB(0, 120, 215);
    case COLOR_HIGHLIGHTTEXT: return RGB(255, 255, 255);
    case COLOR_BTNFACE: return RGB(240, 240, 240);
    case COLOR_BTNSHADOW: return RGB(160, 160, 160);
    case COLOR_GRAYTEXT: return RGB(109, 109, 109);
    case COLOR_BTNHIGHLIGHT: return RGB(255, 255, 255);
    case COLOR_HOTLIGHT: return RGB(0, 102, 204);
    case COLOR_BACKGROUND: return RGB(0, 0, 0);
    case COLOR_SCROLLBAR: return RGB(200, 200, 200);
    default: return RGB(0, 0, 0);
  }
}

// The sign of lfHeight is dropped: -16 and 16 both measure 16 pixels. No font, or a height of 0,
// gives the default 13.
int FontHeight(const Font* font) {
  if (font == nullptr || font->log.lfHeight == 0) return kDefaultFontHeight;
  return std::max<int>(1, std::abs(static_cast<int>(font->log.lfHeight)));
}

// Half the height, rounded down but at least 1, so a cell is never empty and BreakLines can divide
// by it: 13 gives 6, 16 gives 8, 1 gives 1.
int CharWidth(int height) { return std::max(1, height / 2); }

// Records a call on the DC's window (or on the DC); false for an unknown DC.
bool Record(HDC hdc, DrawCall call) {
  // The window handle is copied out under the registry lock, which is released before the window's
  // own lock is taken, so the two are not held together here.
  HWND window;
  {
    Objects& objects = AllObjects();
    std::lock_guard lock(objects.mutex);
    DeviceContext* dc = Lookup<DeviceContext>(objects, hdc);
    if (dc == nullptr) return false;
    // Background, mode and font are stamped from the DC at the moment of the call, so callers
    // leave them unset and a later SelectObject or SetBkColor does not alter what is already
    // recorded.
    call.background = dc->background;
    call.backgroundMode = dc->mode;
    call.font = dc->font;
    window = dc->window;
    if (window == nullptr) {
      dc->drawing.push_back(std::move(call));
      return true;
    }
  }
  // The window may have gone since the DC was made; the call then fails. The shared_ptr keeps the
  // record alive while the call is appended.
  std::shared_ptr<Window> record = FindWindowRecord(window);
  if (!record) return false;
  std::lock_guard lock(record->mutex);
  record->drawing.push_back(std::move(call));
  return true;
}

// A copy of the DC attributes that the shape and text functions need, so they can compute without
// holding the registry lock and then call Record, which takes it again.
struct DcState {
  bool found = false;
  COLORREF brush = 0;
  bool hollow = false;
  COLORREF text = 0;
  int font_height = kDefaultFontHeight;
};

// An unknown DC comes back with found false, which callers check first. Brush and font are
// resolved from handles to values here, under the same lock.
DcState StateOf(HDC hdc) {
  Objects& objects = AllObjects();
  std::lock_guard lock(objects.mutex);
  DcState state;
  DeviceContext* dc = Lookup<DeviceContext>(objects, hdc);
  if (dc == nullptr) return state;
  state.found = true;
  state.text = dc->text;
  if (Brush* brush = Lookup<Brush>(objects, dc->brush)) {
    state.brush = brush->colour;
    state.hollow = brush->hollow;
  }
  state.font_height = FontHeight(Lookup<Font>(objects, dc->font));
  return state;
}

// A negative count means the text runs to its terminator; otherwise exactly count characters are
// taken, embedded nulls included, so the buffer must hold that many. Null text gives an empty
// string whatever the count.
std::u16string TextOf(LPCWSTR text, int count) {
  if (text == nullptr) return {};
  if (count < 0) return std::u16string(text);
  return std::u16string(text, static_cast<std::size_t>(count));
}

// Breaks text into the lines DrawTextW draws: at line ends, and with
// DT_WORDBREAK at spaces so each line fits the width.
std::vector<std::u16string> BreakLines(const std::u16string& text, UINT format, int width, int char_width) {
  std::vector<std::u16string> lines;
  // Line ends are dropped without a space in their place, so "a\r\nb" becomes "ab". The result is
  // one line, and DT_WORDBREAK has no effect here.
  if ((format & DT_SINGLELINE) != 0) {
    std::u16string line;
    for (char16_t c : text) {
      if (c != u'\r' && c != u'\n') line += c;
    }
    lines.push_back(line);
    return lines;
  }
  std::u16string paragraph;
  auto flush = [&](const std::u16string& para) {
    if ((format & DT_WORDBREAK) == 0 || width <= 0) {
      lines.push_back(para);
      return;
    }
    // Characters that fit on a line: a width of 60 with 6 pixel cells gives 10. The minimum of 1
    // guarantees that each pass of the loop removes something.
    const std::size_t fits = static_cast<std::size_t>(std::max(1, width / char_width));
    std::u16string rest = para;
    while (rest.size() > fits) {
      // The search includes position fits itself, so a space just past the last fitting character
      // still counts. With fits 5, "hello world" is cut at 5 and gives "hello" and "world".
      std::size_t cut = rest.rfind(u' ', fits);
      // A word longer than the line is split at the limit: with fits 3, "abcdefg" gives "abc",
      // "def" and "g". A space at position 0 is treated the same way, since cutting there would
      // produce an empty line.
      if (cut == std::u16string::npos || cut == 0) cut = fits;
      lines.push_back(rest.substr(0, cut));
      rest.erase(0, cut);
      // The space at the break is swallowed, but just one; further spaces start the next line.
      if (!rest.empty() && rest.front() == u' ') rest.erase(0, 1);
    }
    lines.push_back(rest);
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The CR of a CR LF pair is skipped and the LF ends the paragraph, so the pair counts as one
    // break. A lone CR or a lone LF breaks as well.
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;
    if (text[i] == u'\n' || text[i] == u'\r') {
      flush(paragraph);
      paragraph.clear();
    } else {
      paragraph += text[i];
    }
  }
  // The last paragraph is added even when empty, so the result has at least one line: empty text
  // measures one line high, and "a\n" gives two lines.
  flush(paragraph);
  return lines;
}

// Gives a new DC its starting font, brush and pen; the bitmap slot stays null until one is
// selected. GetStockObject and Add both lock the registry, so this must be called without the
// lock.
HDC MakeDC(HWND window, bool memory) {
  Object object{DeviceContext{}, false};
  auto& dc = std::get<DeviceContext>(object.value);
  dc.window = window;
  dc.memory = memory;
  dc.font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  dc.brush = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  dc.pen = static_cast<HPEN>(GetStockObject(BLACK_PEN));
  return Add<HDC>(std::move(object));
}

}  // namespace

// Negative sizes become 0, and no pixels are kept: a bitmap here is its dimensions and depth.
HBITMAP MakeBitmap(int width, int height, int bits_per_pixel) {
  return Add<HBITMAP>(Object{Bitmap{std::max(width, 0), std::max(height, 0), bits_per_pixel}, false});
}

// The shared argument becomes the stock flag, so a shared icon survives DestroyIconObject and is
// left out of LiveDrawingObjects.
HICON MakeIcon(int width, int height, bool cursor, bool shared, UINT_PTR system_id) {
  return Add<HICON>(Object{Icon{width, height, cursor, system_id}, shared});
}

bool IsIcon(HICON icon) {
  Objects& objects = AllObjects();
  std::lock_guard lock(objects.mutex);
  return Lookup<Icon>(objects, icon) != nullptr;
}

// The way to free an icon or cursor, since DeleteObject refuses that kind. Shared icons, handles
// of other kinds and unknown handles answer false and are left alone.
bool DestroyIconObject(HICON icon) {
  Objects& objects = AllObjects();
  std::lock_guard lock(objects.mutex);
  auto found = objects.live.find(icon);
  if (found == objects.live.end() || !std::holds_alternative<Icon>(found->second->value) || found->second->stock) {
    return false;
  }
  objects.live.erase(found);
  return true;
}

// Returns a copy taken under the window's lock, so later drawing does not change it. An unknown
// window gives an empty list, as does one that has drawn nothing.
std::vector<DrawCall> RecordedDrawing(HWND hwnd) {
  std::shared_ptr<Window> window = FindWindowRecord(hwnd);
  if (!window) return {};
  std::lock_guard lock(window->mutex);
  return window->drawing;
}

// For a window's DC this is the whole record of the window, including calls made through its other
// DCs. The registry lock is dropped before the window overload takes the window's lock.
std::vector<DrawCall> RecordedDrawing(HDC hdc) {
  HWND window;
  {
    Objects& objects = AllObjects();
    std::lock_guard lock(objects.mutex);
    DeviceContext* dc = Lookup<DeviceContext>(objects, hdc);
    if (dc == nullptr) return {};
    if (dc->window == nullptr) return dc->drawing;
    window = dc->window;
  }
  return RecordedDrawing(window);
}

void ClearRecordedDrawing(HWND hwnd) {
  std::shared_ptr<Window> window = FindWindowRecord(hwnd);
  if (!window) return;
  std::lock_guard lock(window->mutex);
  window->drawing.clear();
}

// Null stands both for an unknown DC and for one that has no window.
HWND WindowOfDC(HDC hdc) {
  Objects& objects = AllObjects();
  std::lock_guard lock(objects.mutex);
  DeviceContext* dc = Lookup<DeviceContext>(objects, hdc);
  return dc == nullptr ? nullptr : dc->window;
}

// Counts what is not stock, device contexts and image lists included. Comparing the count before
// and after some work shows whether it left objects behind.
std::size_t LiveDrawingObjects() {
  Objects& objects = AllObjects();
  std::lock_guard lock(objects.mutex);
  return static_cast<std::size_t>(
      std::count_if(objects.live.begin(), objects.live.end(), [](const auto& entry) { return !entry.second->stock; }));
}

}  // namespace platform

using platform::AllObjects;
using platform::DrawCall;
using platform::Lookup;

COLORREF GetSysColor(int nIndex) { return platform::SystemColour(nIndex); }

// Makes each system brush on first use and hands out the same handle afterwards. The brush is
// marked stock, so DeleteObject cannot leave a dead handle in the cache.
HBRUSH GetSysColorBrush(int nIndex) {
  platform::Objects& objects = AllObjects();
  {
    std::lock_guard lock(objects.mutex);
    auto found = objects.system_brushes.find(nIndex);
    if (found != objects.system_brushes.end()) return found->second;
  }
  // Created with the lock released because Add takes it. Another thread can therefore cache a
  // brush for the same index in between.
  HBRUSH brush = platform::Add<HBRUSH>(platform::Object{platform::Brush{platform::SystemColour(nIndex), false}, true});
  std::lock_guard lock(objects.mutex);
  auto [at, added] = objects.system_brushes.emplace(nIndex, brush);
  // When another thread was first, emplace keeps its entry; the spare brush is dropped and both
  // callers get the same handle.
  if (!added) objects.live.erase(brush);
  return at->second;
}

HBRUSH CreateSolidBrush(COLORREF color) {
  return platform::Add<HBRUSH>(platform::Object{platform::Brush{color, false}, false});
}

HPEN CreatePen(int iStyle, int cWidth, COLORREF color) {
  return platform::Add<HPEN>(platform::Object{platform::Pen{iStyle, cWidth, color}, false});
}

HFONT CreateFontIndirectW(const LOGFONTW* lplf) {
  if (lplf == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  platform::Font font;
  font.log = *lplf;
  // The caller's face name may fill the whole array, so the last character is forced to null to
  // keep the stored copy terminated.
  font.log.lfFaceName[LF_FACESIZE - 1] = u'\0';
  return platform::Add<HFONT>(platform::Object{font, false});
}

HFONT CreateFontW(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight, DWORD bItalic,
                  DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet, DWORD iOutPrecision, DWORD iClipPrecision,
                  DWORD iQuality, DWORD iPitchAndFamily, LPCWSTR pszFaceName) {
  LOGFONTW log{};
  log.lfHeight = cHeight;
  log.lfWidth = cWidth;
  log.lfEscapement = cEscapement;
  log.lfOrientation = cOrientation;
  log.lfWeight = cWeight;
  log.lfItalic = static_cast<BYTE>(bItalic);
  log.lfUnderline = static_cast<BYTE>(bUnderline);
  log.lfStrikeOut = static_cast<BYTE>(bStrikeOut);
  log.lfCharSet = static_cast<BYTE>(iCharSet);
  log.lfOutPrecision = static_cast<BYTE>(iOutPrecision);
  log.lfClipPrecision = static_cast<BYTE>(iClipPrecision);
  log.lfQuality = static_cast<BYTE>(iQuality);
  log.lfPitchAndFamily = static_cast<BYTE>(iPitchAndFamily);
  // Copies at most LF_FACESIZE - 1 characters; the structure was zeroed, so the name stays
  // terminated however long the source is. A null name leaves the face empty.
  for (int i = 0; pszFaceName != nullptr && pszFaceName[i] != u'\0' && i < LF_FACESIZE - 1; ++i) {
    log.lfFaceName[i] = pszFaceName[i];
  }
  return CreateFontIndirectW(&log);
}

// The DC is not consulted: the bitmap is 32 bits deep whatever is passed.
HBITMAP CreateCompatibleBitmap(HDC /*hdc*/, int cx, int cy) { return platform::MakeBitmap(cx, cy, 32); }

HBITMAP CreateBitmap(int nWidth, int nHeight, UINT /*nPlanes*/, UINT nBitCount, const void* /*lpBits*/) {
  return platform::MakeBitmap(nWidth, nHeight, static_cast<int>(nBitCount));
}

// Follows the same steps as GetSysColorBrush: look in the cache, create without the lock, then
// insert and discard the duplicate if another thread won. Repeated calls give the same handle.
HGDIOBJ GetStockObject(int i) {
  platform::Objects& objects = AllObjects();
  {
    std::lock_guard lock(objects.mutex);
    auto found = objects.stock.find(i);
    if (found != objects.stock.end()) return found->second;
  }
  platform::Object object;
  object.stock = true;
  switch (i) {
    case WHITE_BRUSH: object.value = platform::Brush{RGB(255, 255, 255), false}; break;
    case LTGRAY_BRUSH: object.value = platform::Brush{RGB(192, 192, 192), false}; break;
    case GRAY_BRUSH: object.value = platform::Brush{RGB(128, 128, 128), false}; break;
    case BLACK_BRUSH: object.value = platform::Brush{RGB(0, 0, 0), false}; break;
    case NULL_BRUSH: object.value = platform::Brush{0, true}; break;
    case BLACK_PEN: object.value = platform::Pen{PS_SOLID, 1, RGB(0, 0, 0)}; break;
    case DEFAULT_GUI_FONT: {
      platform::Font font;
      // Stored negative, as a character height in LOGFONT terms; FontHeight drops the sign and
      // measures 13.
      font.log.lfHeight = -platform::kDefaultFontHeight;
      font.log.lfWeight = FW_NORMAL;
      const char16_t face[] = u"MS Shell Dlg";
      // The range of the array includes its terminating null, so the terminator is copied too.
      std::copy(std::begin(face), std::end(face), font.log.lfFaceName);
      object.value = font;
      break;
    }
    // An unsupported index leaves before anything is registered or cached.
    default: return nullptr;
  }
  HGDIOBJ made = platform::Add<HGDIOBJ>(std::move(object));
  std::lock_guard lock(objects.mutex);
  auto [at, added] = objects.stock.emplace(i, made);
  if (!added) objects.live.erase(made);
  return at->second;
}

// Tries the kinds in turn. A null buffer asks for the size needed, a buffer that is too small gets
// 0 and is not written, and kinds without a branch, such as pens and icons, give 0.
int GetObjectW(HGDIOBJ h, int c, LPVOID pv) {
  platform::Objects& objects = AllObjects();
  std::lock_guard lock(objects.mutex);
  if (const platform::Bitmap* bitmap = Lookup<platform::Bitmap>(objects, h)) {
    if (pv == nullptr) return sizeof(BITMAP);
    if (c < static_cast<int>(sizeof(BITMAP))) return 0;
    // The row size is rounded up to whole 16-bit words: 3 pixels of 24 bits are 72 bits, (72 + 15)
    // / 16 is 5 words, so 10 bytes. The bits pointer is null because no pixels exist.
    BITMAP out{0,
               bitmap->width,
               bitmap->height,
               ((bitmap->width * bitmap->bits + 15) / 16) * 2,
               1,
               static_cast<WORD>(bitmap->bits),
               nullptr};
    *static_cast<BITMAP*>(pv) = out;
    return sizeof(BITMAP);
  }
  if (const platform::Font* font = Lookup<platform::Font>(objects, h)) {
    if (pv == nullptr) return sizeof(LOGFONTW);
    if (c < static_cast<int>(sizeof(LOGFONTW))) return 0;
    *static_cast<LOGFONTW*>(pv) = font->log;
    return sizeof(LOGFONTW);
  }
  // A brush is described by its bare COLORREF here, not by a LOGBRUSH, so callers must size the
  // buffer for that.
  if (const platform::Brush* brush = Lookup<platform::Brush>(objects, h)) {
    if (pv == nullptr) return sizeof(COLORREF);
    if (c < static_cast<int>(sizeof(COLORREF))) return 0;
    *static_cast<COLORREF*>(pv) = brush->colour;
    return sizeof(COLORREF);
  }
  return 0;
}

BOOL DeleteObject(HGDIOBJ ho) {
  platform::Objects& objects = AllObjects();
  std::lock_guard lock(objects.mutex);
  auto found = objects.live.find(ho);
  if (found == objects.live.end() || found->second->stock) return FALSE;
  const auto& value = found->second->value;
  // These kinds have their own release functions: DeleteDC or ReleaseDC, ImageList_Destroy and
  // DestroyIconObject.
  if (std::holds_alternative<platform::DeviceContext>(value) || std::holds_alternative<platform::ImageList>(value) ||
      std::holds_alternative<platform::Icon>(value)) {
    return FALSE;
  }
  // An object selected into a DC stays until the DC lets it go.
  for (const auto& [handle, object] : objects.live) {
    // No use count is kept, so all live objects are scanned for a DC that still has this one
    // selected. The caller must select something else, or delete the DC, before the object can go.
    if (const auto* dc = std::get_if<platform::DeviceContext>(&object->value)) {
      if (dc->brush == ho || dc->pen == ho || dc->font == ho || dc->bitmap == ho) return FALSE;
    }
  }
  objects.live.erase(found);
  return TRUE;
}

// Each call makes a fresh DC with default attributes, to be given back with ReleaseDC. A null
// window is allowed and gives a DC that records into its own list.
HDC GetDC(HWND hWnd) {
  if (hWnd != nullptr && !IsWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  return platform::MakeDC(hWnd, false);
}

// Releasing destroys the DC, so colours and selections do not carry over to the next GetDC. The
// window argument is ignored.
int ReleaseDC(HWND /*hWnd*/, HDC hDC) { return DeleteDC(hDC); }

HDC CreateCompatibleDC(HDC /*hdc*/) { return platform::MakeDC(nullptr, true); }

// A DC's own recording goes with it, so read it with RecordedDrawing first; calls on a window DC
// stay in the window's record. Objects that were selected are not deleted but may be from now on.
BOOL DeleteDC(HDC hdc) {
  platform::Objects& objects = AllObjects();
  std::lock_guard lock(objects.mutex);
  auto found = objects.live.find(hdc);
  if (found == objects.live.end() || !std::holds_alternative<platform::DeviceContext>(found->second->value)) {
    return FALSE;
  }
  objects.live.erase(found);
  return TRUE;
}

HDC BeginPaint(HWND hWnd, PAINTSTRUCT* lpPaint) {
  if (lpPaint == nullptr) return nullptr;
  HDC hdc = GetDC(hWnd);
  if (hdc == nullptr) return nullptr;
  *lpPaint = PAINTSTRUCT{};
  lpPaint->hdc = hdc;
  lpPaint->fErase = FALSE;
  // The paint rectangle is the full client area, not the part that was invalidated.
  GetClientRect(hWnd, &lpPaint->rcPaint);
  if (std::shared_ptr<platform::Window> window = platform::FindWindowRecord(hWnd)) {
    std::lock_guard lock(window->mutex);
    // Marks the window as painted already here, not in EndPaint.
    window->invalid = false;
  }
  return hdc;
}

BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint) {
  return lpPaint != nullptr && ReleaseDC(hWnd, lpPaint->hdc) != 0 ? TRUE : FALSE;
}

// The kind of the object picks the slot, and the previous handle is returned so the caller can
// restore it. The bitmap slot starts null, so the first bitmap selected also returns null. DCs,
// icons and image lists cannot be selected.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h) {
  platform::Objects& objects = AllObjects();
  std::lock_guard lock(objects.mutex);
  platform::DeviceContext* dc = Lookup<platform::DeviceContext>(objects, hdc);
  auto found = objects.live.find(h);
  if (dc == nullptr || found == objects.live.end()) return nullptr;
  const auto& value = found->second->value;
  if (std::holds_alternative<platform::Brush>(value)) return std::exchange(dc->brush, static_cast<HBRUSH>(h));
  if (std::holds_alternative<platform::Pen>(value)) return std::exchange(dc->pen, static_cast<HPEN>(h));
  if (std::holds_alternative<platform::Font>(value)) return std::exchange(dc->font, static_cast<HFONT>(h));
  if (std::holds_alternative<platform::Bitmap>(value)) return std::exchange(dc->bitmap, static_cast<HBITMAP>(h));
  return nullptr;
}

namespace {

// Shared body of the colour and mode accessors: a member pointer names the field, and under the
// lock it is either swapped, returning the old value, or just read. Getters pass a dummy value
// that is never stored. An unknown DC returns the failure value.
template <class Field>
Field ChangeDc(HDC hdc, Field platform::DeviceContext::*field, Field value, bool set, Field failure) {
  platform::Objects& objects = AllObjects();
  std::lock_guard lock(objects.mutex);
  platform::DeviceContext* dc = Lookup<platform::DeviceContext>(objects, hdc);
  if (dc == nullptr) return failure;
  return set ? std::exchange(dc->*field, value) : dc->*field;
}

}  // namespace

COLORREF SetTextColor(HDC hdc, COLORREF color) {
  return ChangeDc(hdc, &platform::DeviceContext::text, color, true, CLR_NONE);
}
COLORREF GetTextColor(HDC hdc) { return ChangeDc(hdc, &platform::DeviceContext::text, COLORREF{0}, false, CLR_NONE); }
COLORREF SetBkColor(HDC hdc, COLORREF color) {
  return ChangeDc(hdc, &platform::DeviceContext::background, color, true, CLR_NONE);
}
COLORREF GetBkColor(HDC hdc) {
  return ChangeDc(hdc, &platform::DeviceContext::background, COLORREF{0}, false, CLR_NONE);
}
int SetBkMode(HDC hdc, int mode) {
  // Any other mode is refused before the DC is touched. The failure value 0 cannot be confused
  // with a previous mode, as neither constant is 0.
  if (mode != TRANSPARENT && mode != OPAQUE) return 0;
  return ChangeDc(hdc, &platform::DeviceContext::mode, mode, true, 0);
}
int GetBkMode(HDC hdc) { return ChangeDc(hdc, &platform::DeviceContext::mode, 0, false, 0); }

namespace {

// Shared by FillRect and FrameRect. The brush colour is copied out and the lock released before
// Record, which locks again. A null rectangle, a handle that is no brush or an unknown DC gives 0
// and records nothing.
int BrushFill(HDC hdc, const RECT* lprc, HBRUSH hbr, DrawCall::Kind kind) {
  if (lprc == nullptr) return 0;
  COLORREF colour;
  {
    platform::Objects& objects = AllObjects();
    std::lock_guard lock(objects.mutex);
    const platform::Brush* brush = Lookup<platform::Brush>(objects, hbr);
    if (brush == nullptr) return 0;
    colour = brush->colour;
  }
  DrawCall call;
  call.kind = kind;
  call.rect = *lprc;
  call.colour = colour;
  call.source = hbr;
  return platform::Record(hdc, std::move(call)) ? 1 : 0;
}

BOOL RecordShape(HDC hdc, DrawCall::Kind kind, RECT rect, COLORREF colour, UINT format = 0) {
  DrawCall call;
  call.kind = kind;
  call.rect = rect;
  call.colour = colour;
  call.format = format;
  return platform::Record(hdc, std::move(call)) ? TRUE : FALSE;
}

}  // namespace

int FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr) { return BrushFill(hDC, lprc, hbr, DrawCall::Kind::kFillRect); }

int FrameRect(HDC hDC, const RECT* lprc, HBRUSH hbr) { return BrushFill(hDC, lprc, hbr, DrawCall::Kind::kFrameRect); }

// The recorded colour is that of the selected brush; the pen is not part of the record.
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  const platform::DcState state = platform::StateOf(hdc);
  return state.found ? RecordShape(hdc, DrawCall::Kind::kRectangle, RECT{left, top, right, bottom}, state.brush)
                     : FALSE;
}

BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT lppt) {
  platform::Objects& objects = AllObjects();
  std::lock_guard lock(objects.mutex);
  platform::DeviceContext* dc = Lookup<platform::DeviceContext>(objects, hdc);
  if (dc == nullptr) return FALSE;
  if (lppt != nullptr) *lppt = dc->position;
  dc->position = POINT{x, y};
  return TRUE;
}

// Records the line and moves the current position to its end, so successive calls draw a connected
// path.
BOOL LineTo(HDC hdc, int x, int y) {
  POINT from;
  COLORREF colour = 0;
  {
    platform::Objects& objects = AllObjects();
    std::lock_guard lock(objects.mutex);
    platform::DeviceContext* dc = Lookup<platform::DeviceContext>(objects, hdc);
    if (dc == nullptr) return FALSE;
    from = std::exchange(dc->position, POINT{x, y});
    if (const platform::Pen* pen = Lookup<platform::Pen>(objects, dc->pen)) colour = pen->colour;
  }
  // The rectangle holds the two end points, not a normalised box: a line from (10, 20) to (30, 5)
  // is recorded with top 20 and bottom 5.
  return RecordShape(hdc, DrawCall::Kind::kLine, RECT{from.x, from.y, x, y}, colour);
}

BOOL DrawFocusRect(HDC hDC, const RECT* lprc) {
  return lprc != nullptr ? RecordShape(hDC, DrawCall::Kind::kFocusRect, *lprc, 0) : FALSE;
}

// The edge type is kept in the call's format field; the flags that choose sides are not recorded.
BOOL DrawEdge(HDC hdc, LPRECT qrc, UINT edge, UINT /*grfFlags*/) {
  return qrc != nullptr ? RecordShape(hdc, DrawCall::Kind::kEdge, *qrc, 0, edge) : FALSE;
}

BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c) {
  // A negative count must stop here: cast to UINT and back to int in ExtTextOutW it would be
  // negative again, and TextOf would read up to the terminator.
  if (c < 0) return FALSE;
  return ExtTextOutW(hdc, x, y, 0, nullptr, lpString, static_cast<UINT>(c), nullptr);
}

BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCWSTR lpString, UINT c,
                 const INT* /*lpDx*/) {
  const platform::DcState state = platform::StateOf(hdc);
  if (!state.found) return FALSE;
  DrawCall call;
  call.kind = DrawCall::Kind::kText;
  call.text = platform::TextOf(lpString, static_cast<int>(c));
  const int width = platform::CharWidth(state.font_height) * static_cast<int>(call.text.size());
  // Without a rectangle the text's own box is recorded: "Hello" at (10, 20) in the default font is
  // 5 * 6 = 30 wide, giving {10, 20, 40, 33}. A given rectangle replaces it, and x and y then do
  // not appear in the record.
  call.rect = lprect != nullptr ? *lprect : RECT{x, y, x + width, y + state.font_height};
  call.colour = state.text;
  call.format = options;
  return platform::Record(hdc, std::move(call)) ? TRUE : FALSE;
}

int DrawTextW(HDC hdc, LPCWSTR lpchText, int cchText, LPRECT lprc, UINT format) {
  if (lprc == nullptr) return 0;
  const platform::DcState state = platform::StateOf(hdc);
  if (!state.found) return 0;
  const std::u16string text = platform::TextOf(lpchText, cchText);
  const int char_width = platform::CharWidth(state.font_height);
  const std::vector<std::u16string> lines =
      platform::BreakLines(text, format, static_cast<int>(lprc->right - lprc->left), char_width);
  std::size_t longest = 0;
  for (const auto& line : lines) longest = std::max(longest, line.size());
  const int height = state.font_height * static_cast<int>(lines.size());
  // Measuring records nothing: right and bottom are set from the longest line and the line count.
  // Two lines, the longer of 10 characters, in the default font give 60 by 26.
  if ((format & DT_CALCRECT) != 0) {
    lprc->right = lprc->left + char_width * static_cast<int>(longest);
    lprc->bottom = lprc->top + height;
    return height;
  }
  DrawCall call;
  call.kind = DrawCall::Kind::kText;
  call.rect = *lprc;
  // The text is recorded as passed, before any breaking; the broken lines serve only to compute
  // the height that is returned.
  call.text = text;
  call.colour = state.text;
  call.format = format;
  return platform::Record(hdc, std::move(call)) ? height : 0;
}

BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, SIZE* psizl) {
  if (psizl == nullptr || c < 0 || (lpString == nullptr && c > 0)) return FALSE;
  const platform::DcState state = platform::StateOf(hdc);
  if (!state.found) return FALSE;
  // The width follows from the count alone, and the string is not read: 8 characters at height 16
  // give 64 by 16.
  psizl->cx = platform::CharWidth(state.font_height) * c;
  psizl->cy = state.font_height;
  return TRUE;
}

BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* lptm) {
  if (lptm == nullptr) return FALSE;
  const platform::DcState state = platform::StateOf(hdc);
  if (!state.found) return FALSE;
  const int width = platform::CharWidth(state.font_height);
  *lptm = TEXTMETRICW{state.font_height,
                      state.font_height * 4 / 5,
                      state.font_height - state.font_height * 4 / 5,
                      0,
                      0,
                      width,
                      width * 2,
                      FW_NORMAL};
  return TRUE;
}

// No pixels move: the record names the bitmap selected into the source DC, with the destination
// rectangle and the raster operation. An unknown source DC leaves the source null and the call is
// still recorded.
BOOL BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int /*x1*/, int /*y1*/, DWORD rop) {
  HGDIOBJ source = nullptr;
  {
    platform::Objects& objects = AllObjects();
    std::lock_guard lock(objects.mutex);
    if (const platform::DeviceContext* dc = Lookup<platform::DeviceContext>(objects, hdcSrc)) source = dc->bitmap;
  }
  DrawCall call;
  call.kind = DrawCall::Kind::kBitBlt;
  call.rect = RECT{x, y, x + cx, y + cy};
  call.source = source;
  call.format = rop;
  return platform::Record(hdc, std::move(call)) ? TRUE : FALSE;
}

// Recorded as a BitBlt of the destination size, so the record does not show that scaling was asked
// for.
BOOL StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc, int /*wSrc*/,
                int /*hSrc*/, DWORD rop) {
  return BitBlt(hdcDest, xDest, yDest, wDest, hDest, hdcSrc, xSrc, ySrc, rop);
}

BOOL DrawIconEx(HDC hdc, int xLeft, int yTop, HICON hIcon, int cxWidth, int cyWidth, UINT /*istepIfAniCur*/,
                HBRUSH /*hbrFlickerFreeDraw*/, UINT diFlags) {
  int width = cxWidth;
  int height = cyWidth;
  {
    platform::Objects& objects = AllObjects();
    std::lock_guard lock(objects.mutex);
    const platform::Icon* icon = Lookup<platform::Icon>(objects, hIcon);
    if (icon == nullptr) return FALSE;
    // A size of 0 means the icon's own size, taken for each dimension separately; DrawIcon relies
    // on this by passing 0 for both.
    if (width == 0) width = icon->width;
    if (height == 0) height = icon->height;
  }
  DrawCall call;
  call.kind = DrawCall::Kind::kIcon;
  call.rect = RECT{xLeft, yTop, xLeft + width, yTop + height};
  call.source = hIcon;
  call.format = diFlags;
  return platform::Record(hdc, std::move(call)) ? TRUE : FALSE;
}

BOOL DrawIcon(HDC hDC, int X, int Y, HICON hIcon) { return DrawIconEx(hDC, X, Y, hIcon, 0, 0, 0, nullptr, 0); }

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int /*cInitial*/, int /*cGrow*/) {
  // Sizes must be positive because ImageList_Add divides by cx.
  if (cx <= 0 || cy <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return platform::Add<HIMAGELIST>(platform::Object{platform::ImageList{cx, cy, flags, CLR_NONE, {}}, false});
}

// Frees the list alone; the bitmaps and icons its entries refer to remain the caller's to delete.
BOOL ImageList_Destroy(HIMAGELIST himl) {
  platform::Objects& objects = AllObjects();
  std::lock_guard lock(objects.mutex);
  auto found = objects.live.find(himl);
  if (found == objects.live.end() || !std::holds_alternative<platform::ImageList>(found->second->value)) return FALSE;
  objects.live.erase(found);
  return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST himl) {
  platform::Objects& objects = AllObjects();
  std::lock_guard lock(objects.mutex);
  const platform::ImageList* list = Lookup<platform::ImageList>(objects, himl);
  return list == nullptr ? 0 : static_cast<int>(list->images.size());
}

BOOL ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy) {
  platform::Objects& objects = AllObjects();
  std::lock_guard lock(objects.mutex);
  const platform::ImageList* list = Lookup<platform::ImageList>(objects, himl);
  if (list == nullptr || cx == nullptr || cy == nullptr) return FALSE;
  *cx = list->cx;
  *cy = list->cy;
  return TRUE;
}

// Adds one entry for each whole cx in the bitmap's width and returns the index of the first. With
// cx 16, a bitmap 64 wide adds 4 and one 40 wide adds 2; one narrower than 16 still adds 1. In a
// list of 3 images the first new index is 3.
int ImageList_Add(HIMAGELIST himl, HBITMAP hbmImage, HBITMAP /*hbmMask*/) {
  platform::Objects& objects = AllObjects();
  std::lock_guard lock(objects.mutex);
  platform::ImageList* list = Lookup<platform::ImageList>(objects, himl);
  const platform::Bitmap* bitmap = Lookup<platform::Bitmap>(objects, hbmImage);
  if (list == nullptr || bitmap == nullptr) return -1;
  // A strip of images side by side.
  const int count = std::max(1, bitmap->width / list->cx);
  const int first = static_cast<int>(list->images.size());
  for (int i = 0; i < count; ++i) list->images.push_back(hbmImage);
  return first;
}

int ImageList_AddMasked(HIMAGELIST himl, HBITMAP hbmImage, COLORREF /*crMask*/) {
  return ImageList_Add(himl, hbmImage, nullptr);
}

// An index of -1 appends the icon and answers its new index; an existing index is overwritten in
// place, so the other indices stay valid.
int ImageList_ReplaceIcon(HIMAGELIST himl, int i, HICON hicon) {
  platform::Objects& objects = AllObjects();
  std::lock_guard lock(objects.mutex);
  platform::ImageList* list = Lookup<platform::ImageList>(objects, himl);
  if (list == nullptr || Lookup<platform::Icon>(objects, hicon) == nullptr) return -1;
  if (i == -1) {
    list->images.push_back(hicon);
    return static_cast<int>(list->images.size()) - 1;
  }
  if (i < 0 || i >= static_cast<int>(list->images.size())) return -1;
  list->images[static_cast<std::size_t>(i)] = hicon;
  return i;
}

BOOL ImageList_Remove(HIMAGELIST himl, int i) {
  platform::Objects& objects = AllObjects();
  std::lock_guard lock(objects.mutex);
  platform::ImageList* list = Lookup<platform::ImageList>(objects, himl);
  if (list == nullptr) return FALSE;
  // -1 empties the list. Removing a single image moves those after it down by one, so indices
  // callers remember beyond it change.
  if (i == -1) {
    list->images.clear();
    return TRUE;
  }
  if (i < 0 || i >= static_cast<int>(list->images.size())) return FALSE;
  list->images.erase(list->images.begin() + i);
  return TRUE;
}

COLORREF ImageList_SetBkColor(HIMAGELIST himl, COLORREF clrBk) {
  platform::Objects& objects = AllObjects();
  std::lock_guard lock(objects.mutex);
  platform::ImageList* list = Lookup<platform::ImageList>(objects, himl);
  if (list == nullptr) return CLR_NONE;
  return std::exchange(list->background, clrBk);
}

// Everything needed from the list is copied under the lock, which is released before Record. The
// record keeps both the list with the index and the handle the image came from, so a test can
// check either.
BOOL ImageList_Draw(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, UINT fStyle) {
  DrawCall call;
  {
    platform::Objects& objects = AllObjects();
    std::lock_guard lock(objects.mutex);
    const platform::ImageList* list = Lookup<platform::ImageList>(objects, himl);
    if (list == nullptr || i < 0 || i >= static_cast<int>(list->images.size())) return FALSE;
    call.rect = RECT{x, y, x + list->cx, y + list->cy};
    call.source = list->images[static_cast<std::size_t>(i)];
  }
  call.kind = DrawCall::Kind::kImage;
  call.image = i;
  call.imageList = himl;
  call.format = fStyle;
  return platform::Record(hdcDst, std::move(call)) ? TRUE : FALSE;
}
