// A console that loads one snap-in and keeps what a person sees of it: the
// scope tree, the result pane of the selected scope item (columns and rows),
// the context menus; driven by a script interface (expand, select, list,
// open a menu and run its commands, double-click) that tests use.
//
// The host is the snap-in's console: it answers IConsole2, IConsoleNameSpace,
// IResultData and IHeaderCtrl from one object, and IImageList for the scope
// and result image lists. It calls the snap-in as the console does:
// IComponentData::Initialize, CreateComponent, IComponent::Initialize at
// load; MMCN_EXPAND once per scope item; on selection MMCN_SHOW FALSE to the
// item shown before (whose result pane is then cleared), GetResultViewType,
// MMCN_ADD_IMAGES and MMCN_SHOW TRUE; IComponent::Destroy and
// IComponentData::Destroy at unload.
//
// Questions the snap-in asks through IConsole::MessageBox go to the
// platform's message routine (a test's answerer, else Cancel).
//
// Texts the snap-in gives as MMC_CALLBACK are asked for with GetDisplayInfo
// whenever they are read; a text a GetDisplayInfo call hands back is a
// CoTaskMemAlloc block that the host frees, and so is a view type from
// GetResultViewType. Texts given in InsertItem and AddItem are copied.
//
// The snap-in's interfaces are called on the thread that drives the host;
// the console interfaces may be called from any thread (a lock guards the
// tree and the pane, and is never held while the snap-in is called).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/mmc/mmc.h"

namespace platform::mmc {

// A scope item or a result item of the host.
struct ConsoleItem {
  bool scope = true;
  LONG_PTR id = 0;  // HSCOPEITEM or HRESULTITEM
  static ConsoleItem Scope(HSCOPEITEM item) { return {true, item}; }
  static ConsoleItem Result(HRESULTITEM item) { return {false, item}; }
};

// One entry a snap-in added to a context menu.
struct MenuEntry {
  std::u16string name;
  std::u16string status_text;
  LONG command_id = 0;
  LONG insertion_point = 0;
  LONG flags = 0;
  LONG special_flags = 0;
};

// The texts the snap-in gives about itself.
struct SnapinAboutTexts {
  std::u16string description;
  std::u16string provider;
  std::u16string version;
};

class ConsoleObject;

class ConsoleHost {
 public:
  // The context-menu positions the console offers by default.
  static constexpr LONG kAllMenuPositions =
      CCM_INSERTIONALLOWED_TOP | CCM_INSERTIONALLOWED_NEW | CCM_INSERTIONALLOWED_TASK | CCM_INSERTIONALLOWED_VIEW;

  ConsoleHost();
  // Unloads the snap-in if one is loaded.
  ~ConsoleHost();
  ConsoleHost(const ConsoleHost&) = delete;
  ConsoleHost& operator=(const ConsoleHost&) = delete;

  // Loads the snap-in (an object answering IComponentData; the host takes
  // references of its own) and makes its static root scope item, named by
  // the root data object's CCF_DISPLAY_NAME. E_NOINTERFACE without
  // IComponentData, E_UNEXPECTED when one is loaded already, else the first
  // failing call's HRESULT (nothing is kept then).
  HRESULT Load(IUnknown* snapin);
  // Destroys the component and the component data and lets them go.
  void Unload();
  bool IsLoaded() const;

  // --- The scope tree ---
  HSCOPEITEM Root() const;
  // Sends MMCN_EXPAND (once per item, as the console does) so the snap-in
  // inserts the item's children. False for an unknown item or a failed
  // notification.
  bool Expand(HSCOPEITEM item);
  // True once MMCN_EXPAND went to the item: its children are known.
  bool IsExpanded(HSCOPEITEM item) const;
  // Shows the item's result pane (see above). False for an unknown item or a
  // failed call.
  bool Select(HSCOPEITEM item);
  HSCOPEITEM Selected() const;
  // The item's children in order (an unknown item has none).
  std::vector<HSCOPEITEM> Children(HSCOPEITEM item) const;
  HSCOPEITEM Parent(HSCOPEITEM item) const;
  // The item's caption ("" for an unknown item).
  std::u16string Text(HSCOPEITEM item);
  // The item at the path of captions below the root (the root itself for an
  // empty path), expanding each item on the way; 0 when a caption is not
  // found.
  HSCOPEITEM Find(const std::vector<std::u16string>& path);
  // The cookie (lParam) the snap-in gave the item.
  LPARAM Cookie(ConsoleItem item) const;
  // The image index the snap-in gave the scope item or result row (the
  // open image of a scope item with open set); -1 for none or an unknown
  // item.
  int Image(ConsoleItem item, bool open = false) const;

  // --- The result pane of the selected item ---
  // The view type GetResultViewType answered ("" for the list view).
  std::u16string ViewType() const;
  std::vector<std::u16string> Columns() const;
  std::vector<HRESULTITEM> ResultItems() const;
  // The text of a row in a column ("" for an unknown row).
  std::u16string ResultText(HRESULTITEM item, int column);
  // Every row's texts in every column.
  std::vector<std::vector<std::u16string>> ResultRows();
  // The first row whose column-0 text is the text; 0 when none.
  HRESULTITEM FindResult(std::u16string_view text);
  // Selects the row (alone, or added to the selection); false for an unknown row.
  bool SelectResult(HRESULTITEM item, bool add = false);
  // How often the snap-in asked for the row to be updated (UpdateItem).
  int UpdateCount(HRESULTITEM item) const;

  // --- Menus and actions ---
  // The entries the snap-in adds for the item with the positions offered.
  std::vector<MenuEntry> ContextMenu(ConsoleItem item, LONG allowed = kAllMenuPositions);
  // Runs a command the item's context menu lists and does not grey; false
  // when it is not listed, greyed, a separator or a submenu, or the command
  // call fails.
  bool RunCommand(ConsoleItem item, LONG command_id, LONG allowed = kAllMenuPositions);
  // The same for the first entry with that name.
  bool RunCommand(ConsoleItem item, std::u16string_view name, LONG allowed = kAllMenuPositions);
  // Double-clicks the item (MMCN_DBLCLICK); the snap-in's answer. A
  // snap-in opens the item's property pages here, as dialogs of platform/ui
  // that the automation interface drives.
  HRESULT DoubleClick(ConsoleItem item);
  // Asks for the item's help (MMCN_CONTEXTHELP); the snap-in's answer.
  HRESULT ContextHelp(ConsoleItem item);
  // The snap-in's description, provider and version (ISnapinAbout; the
  // texts are CoTaskMemAlloc blocks the host frees). E_NOINTERFACE when the
  // snap-in has no about interface, else the first failing call's answer.
  HRESULT About(SnapinAboutTexts* texts);

  // The console interface the snap-in got (no reference added).
  IConsole2* Console() const;
  // The image strips the snap-in set on the scope and result image lists.
  int ScopeImageStrips() const;
  int ResultImageStrips() const;

 private:
  HRESULT QueryDataObject(ConsoleItem item, IDataObject** object);
  HRESULT Notify(bool to_component, ConsoleItem item, MMC_NOTIFY_TYPE event, LPARAM arg, LPARAM param);
  std::u16string ReadDisplayName(IDataObject* object);
  friend class ConsoleObject;

  ConsoleObject* m_console;
  IComponentData* m_data = nullptr;
  IComponent* m_component = nullptr;
};

// The text a data object answers for CCF_DISPLAY_NAME ("" when it answers
// none), read as the console reads it.
std::u16string DataObjectDisplayName(IDataObject* object);
// The 16 bytes a data object answers for CCF_NODETYPE; false when it answers
// none.
bool DataObjectNodeType(IDataObject* object, GUID* node_type);

}  // namespace platform::mmc
