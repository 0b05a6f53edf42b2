// The snap-in object: at once the class factory, the component data, the one
// component, the about interface and the context-menu extension of the
// console, and the root node of the node tree. CVOKMMCConsole is the
// concrete snap-in: it adds the application object, the first-start window
// and the final release that deletes it.
#pragma once

#include <atomic>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "core/containers/ptr_iunknown.h"
#include "core/lock.h"
#include "platform/ui/messages.h"
#include "service/app.h"
#include "windows/console/mmc_data_object.h"
#include "windows/console/mmc_node.h"

// The holders of the console's interfaces: each queries what it is given for
// its own interface ID and releases what it holds.
class CVOKPtrMMCIConsole : public CVOKPtrInterface<IConsole> {
  DECLARE_DYNCREATE(CVOKPtrMMCIConsole)
};
class CVOKPtrMMCIConsole2 : public CVOKPtrInterface<IConsole2> {
  DECLARE_DYNCREATE(CVOKPtrMMCIConsole2)
};
class CVOKMMCPtrConsoleNameSpace : public CVOKPtrInterface<IConsoleNameSpace> {
  DECLARE_DYNCREATE(CVOKMMCPtrConsoleNameSpace)
};
class CVOKPtrMMCIResultData : public CVOKPtrInterface<IResultData> {
  DECLARE_DYNCREATE(CVOKPtrMMCIResultData)
};
class CVOKPtrMMCIHeaderCtrl : public CVOKPtrInterface<IHeaderCtrl> {
  DECLARE_DYNCREATE(CVOKPtrMMCIHeaderCtrl)
};

class CVOKMMCConsoleInterface : public CVOKMMCNode,
                                public IClassFactory,
                                public IComponent,
                                public IComponentData,
                                public ISnapinAbout,
                                public IExtendContextMenu,
                                public IVOKMMCNodeConsole {
  DECLARE_DYNAMIC(CVOKMMCConsoleInterface)

 public:
  // The mask colour of the image strips and folder bitmaps.
  static constexpr COLORREF kImageMask = RGB(0, 128, 128);
  // The resource text naming the page of the URL view.
  static constexpr DWORD kViewPageTextID = 15000472;
  // The words the console's page shows under a result pane with no rows,
  // and under one with more rows than it shows.
  static constexpr DWORD kNoItemsTextID = 15001830;
  static constexpr DWORD kMoreRowsTextID = 15001831;

  CVOKMMCConsoleInterface(const GUID& snapinGuid, const GUID& secondGuid, DWORD folderLargeId, DWORD folderSmallId,
                          DWORD stripLargeId, DWORD stripSmallId);
  ~CVOKMMCConsoleInterface() override;

  // IUnknown (every entry point)
  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override { return m_refs.AddRef(); }
  ULONG Release() override { return m_refs.Release(); }
  ULONG GetReferenceCount() const { return m_refs.GetCount(); }
  // IClassFactory
  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
  HRESULT LockServer(BOOL lock) override;
  // IComponentData
  HRESULT Initialize(IUnknown* unknown) override;
  HRESULT CreateComponent(IComponent** component) override;
  HRESULT Destroy() override;
  HRESULT GetDisplayInfo(SCOPEDATAITEM* item) override;
  // IComponent
  HRESULT Initialize(LPCONSOLE console) override;
  HRESULT Destroy(MMC_COOKIE cookie) override;
  HRESULT GetResultViewType(MMC_COOKIE cookie, LPOLESTR* view_type, LONG* options) override;
  HRESULT GetDisplayInfo(RESULTDATAITEM* item) override;
  // Both
  HRESULT Notify(LPDATAOBJECT object, MMC_NOTIFY_TYPE event, LPARAM arg, LPARAM param) override;
  HRESULT QueryDataObject(MMC_COOKIE cookie, DATA_OBJECT_TYPES type, LPDATAOBJECT* object) override;
  HRESULT CompareObjects(LPDATAOBJECT, LPDATAOBJECT) override { return E_NOTIMPL; }
  // ISnapinAbout
  HRESULT GetSnapinDescription(LPOLESTR* text) override;
  HRESULT GetProvider(LPOLESTR* text) override;
  HRESULT GetSnapinVersion(LPOLESTR* text) override;
  HRESULT GetSnapinImage(HICON* icon) override;
  HRESULT GetStaticFolderImage(HBITMAP* small_image, HBITMAP* small_open, HBITMAP* large_image,
                               COLORREF* mask) override;
  // IExtendContextMenu
  HRESULT AddMenuItems(LPDATAOBJECT object, LPCONTEXTMENUCALLBACK callback, LONG* allowed) override;
  HRESULT Command(LONG command_id, LPDATAOBJECT object) override;

  // --- The node tree's console calls ------------------------------------------------------
  CVOKMMCNode* InsertScopeNode(CVOKMMCNode* parent, DWORD windowClassId, CVOKInfoBlock* block) override;
  CVOKMMCNode* InsertResultNode(CVOKMMCNode* parent, DWORD windowClassId, CVOKObject* object) override;
  BOOL RemoveNode(CVOKMMCNode* node) override;
  BOOL UpdateNodeViews(CVOKMMCNode* node) override;
  BOOL UpdateResultItem(CVOKMMCNode* node);
  BOOL SelectScopeItem(CVOKMMCNode* node) override;
  BOOL ExpandScopeItem(CVOKMMCNode* node) override;
  BOOL UpdateResultImage(CVOKMMCNode* node);
  BOOL InsertColumns(CVOKMMCNode* node) override;
  // TRUE when the parent has a scope child of the window class showing a
  // block with the block's unique key.
  BOOL HasChildForBlock(CVOKMMCNode* parent, DWORD windowClassId, CVOKInfoBlock* block);
  // Breadth-first over scope children from the start node (included): the
  // first node whose window is of the class.
  CVOKMMCNode* FindNodeOfWindowClass(CVOKMMCNode* start, const CRuntimeClass* windowClass);

  // The node of a cookie (0: the root); null when unknown.
  CVOKMMCNode* NodeOfCookie(MMC_COOKIE cookie);
  CVOKMMCNode* NodeOfItem(LONG_PTR item);
  // The node of a data object handed out by this console; null for a null or
  // special data object, one not handed out here, or one whose node is gone.
  CVOKMMCNode* NodeOfDataObject(IDataObject* object);
  // Hands out a new data object for the node and keeps it in the list.
  CVOKMMCDataObject* CreateDataObject(CVOKMMCNode* node) override;
  // Forgets the node in the maps (its cookie and item handle).
  void ForgetNode(CVOKMMCNode* node) override;
  CVOKMMCNode* GetShownNode() const override { return m_shownNode; }
  // TRUE once the console has told of a selection (MMCN_SELECT).
  BOOL HasSeenSelection() const override { return m_seenSelection.load() ? TRUE : FALSE; }
  void SetShownNode(CVOKMMCNode* node) override { m_shownNode = node; }
  // Why the shown node's pane lists nothing, when it could not be filled
  // (CVOKMMCNode::GetPaneNote); empty otherwise. Read by the page's thread.
  std::u16string GetShownNote() const {
    const CVOKLockGuard hold(m_noteLock);
    return m_shownNote;
  }
  void SetShownNote(const CString& note) override {
    const CVOKLockGuard hold(m_noteLock);
    m_shownNote = std::u16string(note.view());
  }
  const CVOKGUID& GetSnapinGUID() const { return m_snapinGuid; }
  IConsole* GetConsoleInterface() const { return m_console.GetInterface(); }
  INT GetDataObjectCount() const;
  // The hidden window of the console's thread that takes the refresh
  // actions' messages; made on the first call, which must come from the
  // console's thread. Null when it cannot be made.
  HWND GetMergeWindow() override;
  // On the console's thread: merges what the refresh action of the node of
  // the cookie read last; nothing when the node is gone.
  void MergeRefresh(LPARAM cookie);

  // A hook after the tree's console calls; nothing by default.
  virtual void OnConsoleHook();

 protected:
  // The application object behind the about texts and the command table;
  // the process's by default.
  virtual CVOKApp* GetAppObject() const;
  CVOKMMCObject& GetRefs() { return m_refs; }

 private:
  static void NoFinalRelease(void*) {}
  BOOL AddContextMenuItem(IContextMenuCallback* callback, CVOKMenuItem* item, CVOKMMCNode* node);
  HRESULT Answer(const CString& text, LPOLESTR* out);
  CVOKMMCNode* NodeForScopeParam(LPARAM param);

  CVOKMMCObject m_refs;
  CVOKGUID m_snapinGuid;
  CVOKGUID m_secondGuid;
  DWORD m_folderLargeId;
  DWORD m_folderSmallId;
  DWORD m_stripLargeId;
  DWORD m_stripSmallId;
  CVOKPtrMMCIConsole m_console;
  CVOKMMCPtrConsoleNameSpace m_nameSpace;
  // The data objects handed out, by the interface the console gives back.
  std::unordered_map<IDataObject*, CVOKMMCDataObject*> m_dataObjects;
  CVOKMapPtrToMMCNode m_cookies;
  // Scope items and result items by handle; the console numbers the two
  // kinds apart, so one handle may name one of each.
  CVOKMapPtrToMMCNode m_items;
  CVOKMapPtrToMMCNode m_resultItems;
  HBITMAP m_folderBitmaps[2] = {nullptr, nullptr};
  HBITMAP m_stripBitmaps[2] = {nullptr, nullptr};
  CVOKMMCNode* m_shownNode = nullptr;
  mutable CVOKLock m_noteLock{kVOKLockLeaf, "CVOKMMCConsoleInterface::m_noteLock"};
  std::u16string m_shownNote;
  std::atomic<bool> m_seenSelection{false};
  HWND m_mergeWindow = nullptr;
  // The node tree is changed on the console's thread alone (the refresh
  // threads hand their reads over through the merge window); the lock still
  // guards the maps and the data-object list for any caller, and is never
  // held while the console or a window is called.
  mutable CVOKLock m_mapsLock{kVOKLockLeaf, "CVOKMMCConsoleInterface::m_mapsLock"};
};

// The console's application: its folder is the one the machine registers
// for the console program (the "Path" of the program's "App Paths" entry),
// where the product's resource texts and settings lie on that machine; a
// machine that registers none has the program's own folder.
class CVOKConsoleApp : public CVOKApp {
 protected:
  BOOL FindExecutablePath(CString& folder, CString& name) override;
};

class CVOKMMCConsole : public CVOKMMCConsoleInterface {
  DECLARE_DYNAMIC(CVOKMMCConsole)

 public:
  // The image strips of the console's default factory.
  static constexpr DWORD kStripLarge = 18086;
  static constexpr DWORD kStripSmall = 18087;
  // The registry value whose presence says the console started before.
  static constexpr const char16_t* kFirstTimeValue = u"FirstTime";

  CVOKMMCConsole(DWORD rootWindowClassId, const GUID& snapinGuid, const GUID& secondGuid, DWORD folderLargeId,
                 DWORD folderSmallId, DWORD stripLargeId, DWORD stripSmallId);
  ~CVOKMMCConsole() override;

  CVOKApp& GetApplication() { return m_app; }
  DWORD GetFirstTimeWindowID() const { return m_firstTimeWindowId.GetValue(); }
  void SetFirstTimeWindowID(DWORD classId) { m_firstTimeWindowId.SetValue(classId); }

  BOOL InsertChildren(BOOL flag) override;
  BOOL GetColumnText(INT column, CVOKString& out) override;
  // A hook answering 0.
  virtual INT ConsoleHook2();
  // Drops every node's info-block reference, over the whole tree.
  virtual void DetachTree(CVOKMMCNode* node);
  virtual BOOL ShowFirstTimeWindow();

 protected:
  CVOKApp* GetAppObject() const override;
  // Brings the application into service before the tree is first filled;
  // the embedded application's start-up, or nothing when the process runs
  // a started application already.
  virtual BOOL StartApplication();

 private:
  static void FinalRelease(void* owner);

  CVOKConsoleApp m_app;
  mDWORD m_firstTimeWindowId;
};

// The console interface of the application: the one the console layer
// initialised last in this process; null without one.
CVOKMMCConsoleInterface* VOKApplicationConsole();
