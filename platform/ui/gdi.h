// The recording device context: drawing calls change nothing on a screen but
// are appended, in order, to the drawing record of the window the device
// context belongs to (a memory DC records into its own list), so a test can
// assert what a control drew. Brushes, pens, fonts, bitmaps and image lists
// are objects with their recorded properties. Text is measured with a fixed
// cell: a font of height h (default 13) has characters h / 2 pixels wide
// (default 6), lines h pixels high.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/ui_types.h"

// --- Colours -------------------------------------------------------------------
constexpr int COLOR_SCROLLBAR = 0;
constexpr int COLOR_BACKGROUND = 1;
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_3DFACE = COLOR_BTNFACE;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_BTNHIGHLIGHT = 20;
constexpr int COLOR_HOTLIGHT = 26;
constexpr COLORREF CLR_NONE = 0xFFFFFFFFu;
constexpr COLORREF CLR_DEFAULT = 0xFF000000u;

// The fixed colours of the system palette (COLOR_WINDOW white,
// COLOR_WINDOWTEXT black, COLOR_BTNFACE RGB(240, 240, 240), ...).
COLORREF GetSysColor(int nIndex);
// A shared brush of the system colour; never deleted.
HBRUSH GetSysColorBrush(int nIndex);

// --- Objects ----------------------------------------------------------------------
HBRUSH CreateSolidBrush(COLORREF color);
constexpr int PS_SOLID = 0;
HPEN CreatePen(int iStyle, int cWidth, COLORREF color);

constexpr int FW_NORMAL = 400;
constexpr int FW_BOLD = 700;
constexpr DWORD DEFAULT_CHARSET = 1;
constexpr int LF_FACESIZE = 32;
struct LOGFONTW {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  WCHAR lfFaceName[LF_FACESIZE];
};
HFONT CreateFontIndirectW(const LOGFONTW* lplf);
HFONT CreateFontW(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight, DWORD bItalic,
                  DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet, DWORD iOutPrecision, DWORD iClipPrecision,
                  DWORD iQuality, DWORD iPitchAndFamily, LPCWSTR pszFaceName);

struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
};
// A bitmap of the size (its pixels are not kept).
HBITMAP CreateCompatibleBitmap(HDC hdc, int cx, int cy);
HBITMAP CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void* lpBits);

// The stock objects: never deleted.
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int HOLLOW_BRUSH = NULL_BRUSH;
constexpr int BLACK_PEN = 7;
constexpr int DEFAULT_GUI_FONT = 17;
HGDIOBJ GetStockObject(int i);

// Fills the object's description (BITMAP for a bitmap, LOGFONTW for a font,
// LOGBRUSH-sized COLORREF for a brush: its colour); answers the bytes
// written, 0 for an unknown object or a buffer too small.
int GetObjectW(HGDIOBJ h, int c, LPVOID pv);
// Deletes the object; FALSE for a stock object, a system-colour brush or an
// unknown handle. An object still selected into a DC stays valid until the
// DC lets it go.
BOOL DeleteObject(HGDIOBJ ho);

// --- Device contexts ----------------------------------------------------------------
// The window's DC (null: a DC of the screen); give it back with ReleaseDC.
HDC GetDC(HWND hWnd);
int ReleaseDC(HWND hWnd, HDC hDC);
// A memory DC (its drawing is recorded on the DC, not on a window).
HDC CreateCompatibleDC(HDC hdc);
BOOL DeleteDC(HDC hdc);

struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
};
HDC BeginPaint(HWND hWnd, PAINTSTRUCT* lpPaint);
BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint);

// Selects a brush, pen, font or bitmap and answers the one it replaced (null
// for an unknown object).
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h);
COLORREF SetTextColor(HDC hdc, COLORREF color);
COLORREF GetTextColor(HDC hdc);
COLORREF SetBkColor(HDC hdc, COLORREF color);
COLORREF GetBkColor(HDC hdc);
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;
int SetBkMode(HDC hdc, int mode);
int GetBkMode(HDC hdc);

// --- Drawing -----------------------------------------------------------------------
int FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr);
int FrameRect(HDC hDC, const RECT* lprc, HBRUSH hbr);
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT lppt);
BOOL LineTo(HDC hdc, int x, int y);
BOOL DrawFocusRect(HDC hDC, const RECT* lprc);
constexpr UINT BDR_RAISEDOUTER = 0x0001;
constexpr UINT BDR_SUNKENOUTER = 0x0002;
constexpr UINT BDR_RAISEDINNER = 0x0004;
constexpr UINT BDR_SUNKENINNER = 0x0008;
constexpr UINT EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;
constexpr UINT EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;
constexpr UINT EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER;
constexpr UINT BF_RECT = 0x000F;
BOOL DrawEdge(HDC hdc, LPRECT qrc, UINT edge, UINT grfFlags);

BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c);
constexpr UINT ETO_OPAQUE = 0x0002;
constexpr UINT ETO_CLIPPED = 0x0004;
BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCWSTR lpString, UINT c, const INT* lpDx);

constexpr UINT DT_TOP = 0x0000;
constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_RIGHT = 0x0002;
constexpr UINT DT_VCENTER = 0x0004;
constexpr UINT DT_BOTTOM = 0x0008;
constexpr UINT DT_WORDBREAK = 0x0010;
constexpr UINT DT_SINGLELINE = 0x0020;
constexpr UINT DT_EXPANDTABS = 0x0040;
constexpr UINT DT_NOCLIP = 0x0100;
constexpr UINT DT_CALCRECT = 0x0400;
constexpr UINT DT_NOPREFIX = 0x0800;
constexpr UINT DT_END_ELLIPSIS = 0x00008000;
// Draws the text in the rectangle (cchText -1: up to the terminator) and
// answers its height. With DT_CALCRECT nothing is drawn: the rectangle's
// right and bottom are set to what the text needs (lines broken at spaces to
// fit the width with DT_WORDBREAK).
int DrawTextW(HDC hdc, LPCWSTR lpchText, int cchText, LPRECT lprc, UINT format);
BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, SIZE* psizl);

struct TEXTMETRICW {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
};
BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* lptm);

constexpr DWORD SRCCOPY = 0x00CC0020;
BOOL BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop);
BOOL StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc, int wSrc,
                int hSrc, DWORD rop);
BOOL DrawIconEx(HDC hdc, int xLeft, int yTop, HICON hIcon, int cxWidth, int cyWidth, UINT istepIfAniCur,
                HBRUSH hbrFlickerFreeDraw, UINT diFlags);
BOOL DrawIcon(HDC hDC, int X, int Y, HICON hIcon);

// --- Image lists ----------------------------------------------------------------------
constexpr UINT ILC_MASK = 0x0001;
constexpr UINT ILC_COLOR = 0x0000;
constexpr UINT ILC_COLOR4 = 0x0004;
constexpr UINT ILC_COLOR8 = 0x0008;
constexpr UINT ILC_COLOR24 = 0x0018;
constexpr UINT ILC_COLOR32 = 0x0020;
constexpr UINT ILD_NORMAL = 0x0000;
constexpr UINT ILD_TRANSPARENT = 0x0001;
constexpr UINT ILD_SELECTED = 0x0004;
// An image list of images cx by cy; images are recorded by their source
// (a bitmap is cut into images of the list's width, an icon is one image).
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int cInitial, int cGrow);
BOOL ImageList_Destroy(HIMAGELIST himl);
int ImageList_GetImageCount(HIMAGELIST himl);
BOOL ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy);
// Answers the index of the first image added, -1 on failure.
int ImageList_Add(HIMAGELIST himl, HBITMAP hbmImage, HBITMAP hbmMask);
int ImageList_AddMasked(HIMAGELIST himl, HBITMAP hbmImage, COLORREF crMask);
// i == -1 appends the icon.
int ImageList_ReplaceIcon(HIMAGELIST himl, int i, HICON hicon);
inline int ImageList_AddIcon(HIMAGELIST himl, HICON hicon) { return ImageList_ReplaceIcon(himl, -1, hicon); }
BOOL ImageList_Remove(HIMAGELIST himl, int i);
COLORREF ImageList_SetBkColor(HIMAGELIST himl, COLORREF clrBk);
BOOL ImageList_Draw(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, UINT fStyle);

// --- The drawing record ------------------------------------------------------------------
namespace platform {

// One recorded drawing call, with the DC's state at the time.
struct DrawCall {
  enum class Kind { kFillRect, kFrameRect, kRectangle, kLine, kFocusRect, kEdge, kText, kBitBlt, kIcon, kImage };
  Kind kind = Kind::kFillRect;
  RECT rect{};              // the area drawn (for text: the rectangle it was drawn in)
  COLORREF colour = 0;      // the brush's (fills) or the text colour
  COLORREF background = 0;  // the DC's background colour (text)
  int backgroundMode = OPAQUE;
  std::u16string text;  // text calls
  UINT format = 0;      // DrawTextW format / ExtTextOutW options / edge / image-list style
  int image = -1;       // ImageList_Draw: the image index
  HIMAGELIST imageList = nullptr;
  HGDIOBJ source = nullptr;  // BitBlt: the bitmap selected into the source DC; icons: the icon
  HFONT font = nullptr;      // the font selected at the time
};

// What was drawn on the window's DCs (or the memory DC) since the last clear.
std::vector<DrawCall> RecordedDrawing(HWND hwnd);
std::vector<DrawCall> RecordedDrawing(HDC hdc);
void ClearRecordedDrawing(HWND hwnd);

// The window of a DC; null for a memory or screen DC.
HWND WindowOfDC(HDC hdc);

// Number of live drawing objects (brushes, pens, fonts, bitmaps, image
// lists, DCs) the process made and did not delete: a test's leak check.
std::size_t LiveDrawingObjects();

}  // namespace platform
