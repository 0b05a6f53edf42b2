// The console's interfaces: what a snap-in implements (class factory,
// component data, component, about, context menu extension, data objects)
// and what the console hands it (console, name space, result data, header,
// image lists, context menu callback), with their structures and constants.
//
// Items are known to the console by handles (HSCOPEITEM, HRESULTITEM) and to
// the snap-in by cookies (the lParam it gives each item). The console asks
// the snap-in for an item's data object with QueryDataObject (cookie 0 is
// the snap-in's static root node) and passes it back in notifications and
// menu calls; texts given as MMC_CALLBACK are asked for with GetDisplayInfo.
#pragma once

#include "platform/com/unknown.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/controls/listview.h"  // LVCFMT_LEFT, LVIS_SELECTED
#include "platform/ui/ui_types.h"
#include "platform/win32/types.h"

// --- Data transfer -----------------------------------------------------------

constexpr DWORD TYMED_NULL = 0;
// Each medium has its own bit, so a FORMATETC can offer several at once: 5 accepts global memory
// or a stream. An STGMEDIUM names exactly one.
constexpr DWORD TYMED_HGLOBAL = 1;
constexpr DWORD TYMED_FILE = 2;
constexpr DWORD TYMED_ISTREAM = 4;
constexpr DWORD DVASPECT_CONTENT = 1;

// Describes what a caller wants: the format, the aspect and the media it can accept.
struct FORMATETC {
  CLIPFORMAT cfFormat;
  // Target device description; null asks for data that does not depend on a device.
  void* ptd;
  DWORD dwAspect;
  // -1 asks for all of the data rather than one piece.
  LONG lindex;
  DWORD tymed;
};
using LPFORMATETC = FORMATETC*;

// Carries the data itself. tymed says which union member is valid, and reading another one
// misinterprets the handle or pointer.
struct STGMEDIUM {
  DWORD tymed;
  union {
    HGLOBAL hGlobal;
    IUnknown* pstm;
    LPOLESTR lpszFileName;
  };
  // When null, whoever must release the medium frees the storage itself; otherwise it calls
  // Release on this object, which then does the freeing.
  IUnknown* pUnkForRelease;
};
using LPSTGMEDIUM = STGMEDIUM*;

// Carries a node's identity and data between snap-in and console. The order of the virtual methods
// here and in the other interfaces fixes the vtable, so moving or inserting one breaks callers
// built against the old order.
struct IDataObject : IUnknown {
  static constexpr IID kIID = {0x0000010e, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
  using BaseInterface = IUnknown;
  // The callee allocates the medium and the caller releases it.
  virtual HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) = 0;
  // Writes the data into the medium the caller provides.
  virtual HRESULT GetDataHere(FORMATETC* format, STGMEDIUM* medium) = 0;
  // Answers whether GetData would accept the format, without transferring anything.
  virtual HRESULT QueryGetData(FORMATETC* format) = 0;
  virtual HRESULT GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) = 0;
  // With release TRUE, a successful call passes ownership of the medium to the data object; with
  // FALSE it stays with the caller.
  virtual HRESULT SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) = 0;
  virtual HRESULT EnumFormatEtc(DWORD direction, IUnknown** enumerator) = 0;
  virtual HRESULT DAdvise(FORMATETC* format, DWORD flags, IUnknown* sink, DWORD* connection) = 0;
  virtual HRESULT DUnadvise(DWORD connection) = 0;
  virtual HRESULT EnumDAdvise(IUnknown** enumerator) = 0;

 protected:
  // Protected and not virtual, so deleting through an interface pointer does not compile; lifetime
  // ends through Release.
  ~IDataObject() = default;
};
using LPDATAOBJECT = IDataObject*;

struct IClassFactory : IUnknown {
  static constexpr IID kIID = {0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
  using BaseInterface = IUnknown;
  // A non-null outer asks for aggregation, in which case iid must be IUnknown.
  virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
  // Calls come in pairs: a TRUE keeps the server loaded until the matching FALSE.
  virtual HRESULT LockServer(BOOL lock) = 0;

 protected:
  ~IClassFactory() = default;
};

// --- Console types and constants ---------------------------------------------

using MMC_COOKIE = LONG_PTR;
using HSCOPEITEM = LONG_PTR;
using HRESULTITEM = LONG_PTR;

// Tells QueryDataObject whether the cookie belongs to a scope item or a result row, since the two
// may use the same values.
enum DATA_OBJECT_TYPES : DWORD {
  CCT_SCOPE = 0x8000,
  CCT_RESULT = 0x8001,
  CCT_SNAPIN_MANAGER = 0x8002,
  CCT_UNINITIALIZED = 0xFFFF,
};

enum MMC_NOTIFY_TYPE : DWORD {
  MMCN_ACTIVATE = 0x8001,
  // ConsoleHost::Select sends this with the result image list in arg and the scope item in param,
  // ahead of MMCN_SHOW, so that image indexes have something to refer to.
  MMCN_ADD_IMAGES = 0x8002,
  MMCN_BTN_CLICK = 0x8003,
  MMCN_CLICK = 0x8004,
  MMCN_COLUMN_CLICK = 0x8005,
  MMCN_CONTEXTMENU = 0x8006,
  MMCN_CUTORMOVE = 0x8007,
  MMCN_DBLCLICK = 0x8008,
  MMCN_DELETE = 0x8009,
  MMCN_DESELECT_ALL = 0x800A,
  // arg is TRUE and param the item's handle, which the snap-in uses as relativeID when it inserts
  // children.
  MMCN_EXPAND = 0x800B,
  MMCN_HELP = 0x800C,
  MMCN_MENU_BTNCLICK = 0x800D,
  MMCN_MINIMIZED = 0x800E,
  MMCN_PASTE = 0x800F,
  MMCN_PROPERTY_CHANGE = 0x8010,
  MMCN_QUERY_PASTE = 0x8011,
  MMCN_REFRESH = 0x8012,
  MMCN_REMOVE_CHILDREN = 0x8013,
  MMCN_RENAME = 0x8014,
  // arg packs two flags: the low word says whether a scope item is meant, the high word whether it
  // is selected. MAKELONG(TRUE, TRUE) is 0x00010001.
  MMCN_SELECT = 0x8015,
  // arg TRUE asks the snap-in to fill the result pane, FALSE tells it the view is going away;
  // param is the scope item.
  MMCN_SHOW = 0x8016,
  MMCN_VIEW_CHANGE = 0x8017,
  MMCN_SNAPINHELP = 0x8018,
  MMCN_CONTEXTHELP = 0x8019,
  MMCN_INITOCX = 0x801A,
  MMCN_FILTER_CHANGE = 0x801B,
  MMCN_FILTERBTN_CLICK = 0x801C,
  MMCN_RESTORE_VIEW = 0x801D,
  MMCN_PRINT = 0x801E,
  MMCN_PRELOAD = 0x801F,
  MMCN_LISTPAD = 0x8020,
  MMCN_EXPANDSYNC = 0x8021,
  MMCN_COLUMNS_CHANGED = 0x8022,
  MMCN_CANPASTE_OUTOFPROC = 0x8023,
};

// A text the snap-in gives on request (GetDisplayInfo).
inline LPOLESTR const MMC_CALLBACK = reinterpret_cast<LPOLESTR>(static_cast<LONG_PTR>(-1));
// Data objects of the console's own views; never a snap-in's object.
constexpr LONG_PTR DOBJ_NULL = 0;
constexpr LONG_PTR DOBJ_CUSTOMOCX = -1;
constexpr LONG_PTR DOBJ_CUSTOMWEB = -2;
// Must run before a data object pointer is used, because these values are not objects. Null and -1
// to -10 count as special, so a true result also covers a missing object.
inline bool IS_SPECIAL_DATAOBJECT(const IDataObject* object) {
  const auto value = reinterpret_cast<LONG_PTR>(object);
  return value >= -10 && value <= 0;
}

// Scope items.
constexpr DWORD SDI_STR = 0x00002;
// On input a mask bit marks a field as supplied; for GetItem it marks a field as requested. Fields
// without their bit are ignored or left alone.
constexpr DWORD SDI_IMAGE = 0x00004;
constexpr DWORD SDI_OPENIMAGE = 0x00008;
constexpr DWORD SDI_STATE = 0x00010;
constexpr DWORD SDI_PARAM = 0x00020;
constexpr DWORD SDI_CHILDREN = 0x00040;
// Zero, so it adds nothing to a mask and is simply the meaning when no other position bit is
// present.
constexpr DWORD SDI_PARENT = 0x00000000;
constexpr DWORD SDI_PREVIOUS = 0x10000000;
constexpr DWORD SDI_NEXT = 0x20000000;
// Unlike SDI_PREVIOUS and SDI_NEXT, this goes with a parent in relativeID, not a sibling.
constexpr DWORD SDI_FIRST = 0x08000000;

struct SCOPEDATAITEM {
  DWORD mask;
  // May hold MMC_CALLBACK, which must be compared and not read as a string.
  LPOLESTR displayname;
  int nImage;
  int nOpenImage;
  UINT nState;
  // A count the snap-in states; the console stores it apart from the children actually inserted.
  int cChildren;
  LPARAM lParam;
  HSCOPEITEM relativeID;  // the parent (SDI_PARENT) or a sibling
  HSCOPEITEM ID;          // set by InsertItem
};
using LPSCOPEDATAITEM = SCOPEDATAITEM*;

// Result items.
constexpr DWORD RDI_STR = 0x0002;
constexpr DWORD RDI_IMAGE = 0x0004;
constexpr DWORD RDI_STATE = 0x0008;
constexpr DWORD RDI_PARAM = 0x0010;
// For GetItem, lets nIndex find the row when itemID is 0.
constexpr DWORD RDI_INDEX = 0x0020;
constexpr DWORD RDI_INDENT = 0x0040;

// Serves both ways: the snap-in describes rows with it, and the console sends it to
// IComponent::GetDisplayInfo with mask, nCol and lParam set to ask for a text.
struct RESULTDATAITEM {
  DWORD mask;
  // Has no mask bit of its own, so it is read on every insert; clear it for ordinary rows.
  BOOL bScopeItem;
  HRESULTITEM itemID;
  // GetNextItem reads it as the row to start after and writes the row it found.
  int nIndex;
  int nCol;
  LPOLESTR str;
  int nImage;
  UINT nState;
  LPARAM lParam;
  int iIndent;
};
using LPRESULTDATAITEM = RESULTDATAITEM*;

// A column width for InsertColumn. The console object stores it unchanged, so GetColumnWidth
// returns -1 too.
constexpr int MMCLV_AUTO = -1;
constexpr int MMCLV_NOICON = -1;
constexpr LONG MMC_VIEW_OPTIONS_NONE = 0;
constexpr LONG MMC_VIEW_OPTIONS_NOLISTVIEWS = 1;

// Context menus.
constexpr LONG CCM_INSERTIONPOINTID_PRIMARY_TOP = static_cast<LONG>(0xA0000000u);
// The value does not fit a positive LONG, so the cast makes it negative; compare these for
// equality, not by size.
constexpr LONG CCM_INSERTIONPOINTID_PRIMARY_NEW = static_cast<LONG>(0xA0000001u);
constexpr LONG CCM_INSERTIONPOINTID_PRIMARY_TASK = static_cast<LONG>(0xA0000002u);
constexpr LONG CCM_INSERTIONPOINTID_PRIMARY_VIEW = static_cast<LONG>(0xA0000003u);
// Bits for the allowed argument of AddMenuItems, separate from the insertion point values above:
// 0x5 offers the top and task positions.
constexpr LONG CCM_INSERTIONALLOWED_TOP = 0x1;
constexpr LONG CCM_INSERTIONALLOWED_NEW = 0x2;
constexpr LONG CCM_INSERTIONALLOWED_TASK = 0x4;
constexpr LONG CCM_INSERTIONALLOWED_VIEW = 0x8;
constexpr LONG MF_GRAYED = 0x0001;
constexpr LONG MF_DISABLED = 0x0002;
constexpr LONG MF_CHECKED = 0x0008;
// For a submenu, lCommandID gives the insertion point under which its own entries are then added.
constexpr LONG MF_POPUP = 0x0010;
constexpr LONG MF_SEPARATOR = 0x0800;

// One menu entry. lCommandID comes back in IExtendContextMenu::Command when the user picks it, so
// it must be unique among the snap-in's entries for that menu.
struct CONTEXTMENUITEM {
  LPWSTR strName;
  LPWSTR strStatusBarText;
  LONG lCommandID;
  LONG lInsertionPointID;
  LONG fFlags;
  LONG fSpecialFlags;
};

// Clipboard format names of the console's data-object protocol.
inline constexpr const char16_t* CCF_DISPLAY_NAME = u"CCF_DISPLAY_NAME";
// These are names, not format numbers: each is registered as a clipboard format, and the number
// received goes into FORMATETC::cfFormat.
inline constexpr const char16_t* CCF_NODETYPE = u"CCF_NODETYPE";
inline constexpr const char16_t* CCF_SZNODETYPE = u"CCF_SZNODETYPE";
inline constexpr const char16_t* CCF_SNAPIN_CLASSID = u"CCF_SNAPIN_CLASSID";
inline constexpr const char16_t* CCF_SNAPIN_PRELOADS = u"CCF_SNAPIN_PRELOADS";

// --- What the console hands the snap-in --------------------------------------

struct IHeaderCtrl : IUnknown {
  // Several console interface ids differ only in the end of their first field (43136eb1, eb2, eb3,
  // eb7, eb8), so check that field when adding or copying one.
  static constexpr IID kIID = {0x43136eb3, 0xd36c, 0x11cf, {0xad, 0xbc, 0x00, 0xaa, 0x00, 0xa8, 0x00, 0x33}};
  using BaseInterface = IUnknown;
  virtual HRESULT InsertColumn(int column, LPCWSTR title, int format, int width) = 0;
  virtual HRESULT DeleteColumn(int column) = 0;
  virtual HRESULT SetColumnText(int column, LPCWSTR title) = 0;
  // The title as a CoTaskMemAlloc copy.
  virtual HRESULT GetColumnText(int column, LPOLESTR* title) = 0;
  virtual HRESULT SetColumnWidth(int column, int width) = 0;
  virtual HRESULT GetColumnWidth(int column, int* width) = 0;

 protected:
  ~IHeaderCtrl() = default;
};

struct IImageList : IUnknown {
  static constexpr IID kIID = {0x43136eb8, 0xd36c, 0x11cf, {0xad, 0xbc, 0x00, 0xaa, 0x00, 0xa8, 0x00, 0x33}};
  using BaseInterface = IUnknown;
  // icon: an HICON; bitmaps: HBITMAPs of a strip of 16x16 and 32x32 images.
  virtual HRESULT ImageListSetIcon(LONG_PTR* icon, LONG index) = 0;
  // Cuts a strip into images numbered from start: a strip of three with start 4 fills indexes 4, 5
  // and 6. Pixels of the mask colour become transparent.
  virtual HRESULT ImageListSetStrip(LONG_PTR* small_strip, LONG_PTR* large_strip, LONG start, COLORREF mask) = 0;

 protected:
  ~IImageList() = default;
};

// Edits the scope tree by handle. Insert, delete and get share their names with IResultData, so
// check which interface a pointer has.
struct IConsoleNameSpace : IUnknown {
  static constexpr IID kIID = {0xbedeb620, 0xf24d, 0x11cf, {0x8a, 0xfc, 0x00, 0xaa, 0x00, 0x3c, 0xa9, 0xf6}};
  using BaseInterface = IUnknown;
  virtual HRESULT InsertItem(LPSCOPEDATAITEM item) = 0;
  // Deletes the item's children, and the item itself when deleteThis is set.
  virtual HRESULT DeleteItem(HSCOPEITEM item, LONG deleteThis) = 0;
  virtual HRESULT SetItem(LPSCOPEDATAITEM item) = 0;
  virtual HRESULT GetItem(LPSCOPEDATAITEM item) = 0;
  // Child, then next until S_FALSE, visits one level; each step returns the item's cookie along
  // with its handle.
  virtual HRESULT GetChildItem(HSCOPEITEM item, HSCOPEITEM* child, MMC_COOKIE* cookie) = 0;
  virtual HRESULT GetNextItem(HSCOPEITEM item, HSCOPEITEM* next, MMC_COOKIE* cookie) = 0;
  virtual HRESULT GetParentItem(HSCOPEITEM item, HSCOPEITEM* parent, MMC_COOKIE* cookie) = 0;

 protected:
  ~IConsoleNameSpace() = default;
};

struct IResultData : IUnknown {
  static constexpr IID kIID = {0x31da5fa0, 0xe0eb, 0x11cf, {0x9f, 0x21, 0x00, 0xaa, 0x00, 0x3c, 0xa9, 0xf6}};
  using BaseInterface = IUnknown;
  virtual HRESULT InsertItem(LPRESULTDATAITEM item) = 0;
  virtual HRESULT DeleteItem(HRESULTITEM item, int column) = 0;
  virtual HRESULT FindItemByLParam(LPARAM lParam, HRESULTITEM* item) = 0;
  virtual HRESULT DeleteAllRsltItems() = 0;
  virtual HRESULT SetItem(LPRESULTDATAITEM item) = 0;
  virtual HRESULT GetItem(LPRESULTDATAITEM item) = 0;
  // The next item after nIndex (-1: from the start) whose state holds nState.
  virtual HRESULT GetNextItem(LPRESULTDATAITEM item) = 0;
  // Finds the row by handle, or by index when the handle is 0.
  virtual HRESULT ModifyItemState(int index, HRESULTITEM item, UINT add, UINT remove) = 0;
  virtual HRESULT ModifyViewStyle(LONG add, LONG remove) = 0;
  virtual HRESULT SetViewMode(LONG mode) = 0;
  virtual HRESULT GetViewMode(LONG* mode) = 0;
  // Asks the snap-in again for the item's texts and image.
  virtual HRESULT UpdateItem(HRESULTITEM item) = 0;
  virtual HRESULT Sort(int column, DWORD options, LPARAM user) = 0;
  virtual HRESULT SetDescBarText(LPOLESTR text) = 0;
  virtual HRESULT SetItemCount(int count, DWORD options) = 0;

 protected:
  ~IResultData() = default;
};

struct IConsole : IUnknown {
  static constexpr IID kIID = {0x43136eb1, 0xd36c, 0x11cf, {0xad, 0xbc, 0x00, 0xaa, 0x00, 0xa8, 0x00, 0x33}};
  using BaseInterface = IUnknown;
  virtual HRESULT SetHeader(IHeaderCtrl* header) = 0;
  virtual HRESULT SetToolbar(IUnknown* toolbar) = 0;
  virtual HRESULT QueryResultView(IUnknown** view) = 0;
  // As with other returned interfaces, the caller releases the pointer.
  virtual HRESULT QueryScopeImageList(IImageList** images) = 0;
  virtual HRESULT QueryResultImageList(IImageList** images) = 0;
  // Sends MMCN_VIEW_CHANGE (arg data, param hint) to every view's component.
  virtual HRESULT UpdateAllViews(LPDATAOBJECT object, LPARAM data, LONG_PTR hint) = 0;
  virtual HRESULT MessageBox(LPCWSTR text, LPCWSTR title, UINT style, int* result) = 0;
  virtual HRESULT QueryConsoleVerb(IUnknown** verbs) = 0;
  virtual HRESULT SelectScopeItem(HSCOPEITEM item) = 0;
  virtual HRESULT GetMainWindow(HWND* window) = 0;
  virtual HRESULT NewWindow(HSCOPEITEM item, DWORD options) = 0;

 protected:
  ~IConsole() = default;
};
using LPCONSOLE = IConsole*;

// Extends IConsole, so its methods follow the base ones in the vtable and a pointer to it also
// serves as an IConsole.
struct IConsole2 : IConsole {
  static constexpr IID kIID = {0x103d842a, 0xaa63, 0x11d1, {0xa7, 0xe1, 0x00, 0xc0, 0x4f, 0xd8, 0xd5, 0x65}};
  using BaseInterface = IConsole;
  // Expands (TRUE) or collapses the scope item, as the user would.
  virtual HRESULT Expand(HSCOPEITEM item, BOOL expand) = 0;
  virtual HRESULT IsTaskpadViewPreferred() = 0;
  virtual HRESULT SetStatusText(LPOLESTR text) = 0;

 protected:
  ~IConsole2() = default;
};

struct IContextMenuCallback : IUnknown {
  static constexpr IID kIID = {0x43136eb7, 0xd36c, 0x11cf, {0xad, 0xbc, 0x00, 0xaa, 0x00, 0xa8, 0x00, 0x33}};
  using BaseInterface = IUnknown;
  // Call it from within AddMenuItems, where the callback is handed over.
  virtual HRESULT AddItem(CONTEXTMENUITEM* item) = 0;

 protected:
  ~IContextMenuCallback() = default;
};
using LPCONTEXTMENUCALLBACK = IContextMenuCallback*;

// --- What the snap-in implements -----------------------------------------------

struct IComponent : IUnknown {
  static constexpr IID kIID = {0x43136eb2, 0xd36c, 0x11cf, {0xad, 0xbc, 0x00, 0xaa, 0x00, 0xa8, 0x00, 0x33}};
  using BaseInterface = IUnknown;
  virtual HRESULT Initialize(LPCONSOLE console) = 0;
  virtual HRESULT Notify(LPDATAOBJECT object, MMC_NOTIFY_TYPE event, LPARAM arg, LPARAM param) = 0;
  virtual HRESULT Destroy(MMC_COOKIE cookie) = 0;
  // The returned object carries a reference, which the caller releases.
  virtual HRESULT QueryDataObject(MMC_COOKIE cookie, DATA_OBJECT_TYPES type, LPDATAOBJECT* object) = 0;
  // A view type (CoTaskMemAlloc text, or null for the list view) and options.
  virtual HRESULT GetResultViewType(MMC_COOKIE cookie, LPOLESTR* view_type, LONG* options) = 0;
  // Asked for rows whose text was given as MMC_CALLBACK; fills the fields named in mask.
  virtual HRESULT GetDisplayInfo(RESULTDATAITEM* item) = 0;
  // S_OK means both data objects stand for the same item, S_FALSE that they do not.
  virtual HRESULT CompareObjects(LPDATAOBJECT a, LPDATAOBJECT b) = 0;

 protected:
  ~IComponent() = default;
};

// The scope tree's side of the snap-in, which also makes the component for each view.
struct IComponentData : IUnknown {
  static constexpr IID kIID = {0x955ab28a, 0x5218, 0x11d0, {0xa9, 0x85, 0x00, 0xc0, 0x4f, 0xd8, 0xd5, 0x65}};
  using BaseInterface = IUnknown;
  // unknown answers IConsole and IConsoleNameSpace.
  virtual HRESULT Initialize(IUnknown* unknown) = 0;
  virtual HRESULT CreateComponent(IComponent** component) = 0;
  virtual HRESULT Notify(LPDATAOBJECT object, MMC_NOTIFY_TYPE event, LPARAM arg, LPARAM param) = 0;
  // Comes last; console interfaces kept since Initialize must be released here, or the two sides
  // keep each other alive.
  virtual HRESULT Destroy() = 0;
  virtual HRESULT QueryDataObject(MMC_COOKIE cookie, DATA_OBJECT_TYPES type, LPDATAOBJECT* object) = 0;
  virtual HRESULT GetDisplayInfo(SCOPEDATAITEM* item) = 0;
  virtual HRESULT CompareObjects(LPDATAOBJECT a, LPDATAOBJECT b) = 0;

 protected:
  ~IComponentData() = default;
};

struct ISnapinAbout : IUnknown {
  static constexpr IID kIID = {0x1245208c, 0xa151, 0x11d0, {0xa7, 0xd7, 0x00, 0xc0, 0x4f, 0xd9, 0x09, 0xdd}};
  using BaseInterface = IUnknown;
  // Each text is returned as a CoTaskMemAlloc copy that the caller frees.
  virtual HRESULT GetSnapinDescription(LPOLESTR* text) = 0;
  virtual HRESULT GetProvider(LPOLESTR* text) = 0;
  virtual HRESULT GetSnapinVersion(LPOLESTR* text) = 0;
  virtual HRESULT GetSnapinImage(HICON* icon) = 0;
  virtual HRESULT GetStaticFolderImage(HBITMAP* small_image, HBITMAP* small_open, HBITMAP* large_image,
                                       COLORREF* mask) = 0;

 protected:
  ~ISnapinAbout() = default;
};

struct IExtendContextMenu : IUnknown {
  static constexpr IID kIID = {0x4f3b7a4f, 0xcfac, 0x11cf, {0xb8, 0xe3, 0x00, 0xc0, 0x4f, 0xd8, 0xd5, 0xb0}};
  using BaseInterface = IUnknown;
  // allowed: the CCM_INSERTIONALLOWED_ flags of the positions the console
  // offers; the snap-in may clear some.
  virtual HRESULT AddMenuItems(LPDATAOBJECT object, LPCONTEXTMENUCALLBACK callback, LONG* allowed) = 0;
  // Receives the lCommandID given to AddItem, with a data object for the item the menu was opened
  // on.
  virtual HRESULT Command(LONG command_id, LPDATAOBJECT object) = 0;

 protected:
  ~IExtendContextMenu() = default;
};

// Conventional names for the ids above. They copy kIID, so each value is written in one place.
inline constexpr IID IID_IDataObject = IDataObject::kIID;
inline constexpr IID IID_IClassFactory = IClassFactory::kIID;
inline constexpr IID IID_IHeaderCtrl = IHeaderCtrl::kIID;
inline constexpr IID IID_IImageList = IImageList::kIID;
inline constexpr IID IID_IConsoleNameSpace = IConsoleNameSpace::kIID;
inline constexpr IID IID_IResultData = IResultData::kIID;
inline constexpr IID IID_IConsole = IConsole::kIID;
inline constexpr IID IID_IConsole2 = IConsole2::kIID;
inline constexpr IID IID_IContextMenuCallback = IContextMenuCallback::kIID;
inline constexpr IID IID_IComponent = IComponent::kIID;
inline constexpr IID IID_IComponentData = IComponentData::kIID;
inline constexpr IID IID_ISnapinAbout = ISnapinAbout::kIID;
inline constexpr IID IID_IExtendContextMenu = IExtendContextMenu::kIID;
