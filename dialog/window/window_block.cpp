// The window info block: which block a dialog shows, its template and caption,
// one item per control, the rules between controls, how controls follow a
// resized dialog, and the blocks whose configuration is read before the dialog
// opens and written when it is applied. Window kinds declare all this in their
// constructors.
#include "dialog/window/window_block.h"

#include "core/containers/infoblock_lock.h"
#include "dialog/host/dlg.h"
#include "dialog/host/dlg_wnd.h"
#include "dialog/controls/dlg_ctrl.h"
#include "dialog/host/dialog_hosts.h"
#include "dialog/wizard/window_step.h"
#include "dialog/wizard/working.h"
#include "infoblock/block/names.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/storage/config_road.h"
#include "platform/ui/pickers.h"
#include "platform/ui/window.h"
#include "service/app.h"
#include "infoblock/block/block_display.h"
#include "infoblock/block/infoblock_config.h"

// Keeps what a window kind declares about its dialog and runs that dialog. ShowWindowDialog finds
// the block, reads the listed blocks under a working window, checks the items, creates a host and
// runs it modally; the write list is saved by a separate call. The shown block links these steps:
// lookups that start at "InfoBlock" resolve through it, so it must be attached before a list is
// read or written. Some setters need an item declared earlier, while others create it. Failing
// operations return FALSE or null, many after recording an error on the window.
IMPLEMENT_DYNCREATE(CVOKWindow, CVOKInfoBlock)

namespace {

constexpr char16_t kInfoBlockName[] = u"InfoBlock";

// The lookup "InfoBlock".
CVOKLookup InfoBlockLookup() { return CVOKLookup(CString(kInfoBlockName)); }

}  // namespace

CVOKWindow::CVOKWindow(DWORD classId, const CRuntimeClass* infoBlockClass, DWORD templateId, DWORD titleTextId)
    : CVOKInfoBlock(classId),
      m_infoBlockClass(infoBlockClass),
      m_templateId(templateId),
      m_titleTextId(titleTextId),
      m_resourceTextId(classId) {
  // The two members are entered as sub-blocks by address, which is why the destructor has to take
  // them out again.
  AddSubBlock(&m_conditions, 0);
  AddSubBlock(&m_items, 0);
  AddCopyExcludedSubBlock(&m_conditions);
  AddCopyExcludedSubBlock(&m_items);
  AddExcludedSubBlock(&m_items);
}

// The dialog goes first, while the items and conditions it was built from still exist. The members
// then leave the sub-block list in the reverse of the order they joined it. The base class
// destructor runs after the members are destroyed, so without this it would find their dead
// addresses on its list.
CVOKWindow::~CVOKWindow() {
  m_dialogHost.Clear();
  RemoveSubBlock(&m_items);
  RemoveSubBlock(&m_conditions);
}

// Null means that the control has no record. Unlike GetOrCreateAutoSize, this does not add one.
CZZVOKDlgCtrlAutoSize* CVOKWindow::GetCtrlAutoSize(DWORD controlId) const {
  CZZVOKDlgCtrlAutoSize* record = nullptr;
  return m_autoSize.Lookup(controlId, record) ? record : nullptr;
}

// --- Overrides of the info block --------------------------------------------------------------

BOOL CVOKWindow::GetNamedObject(const CString& name, CVOKObject*& out) {
  // The name is answered even while no block is shown: the result is TRUE and out is null, so a
  // caller has to test the pointer as well.
  if (name == kInfoBlockName || VOKIsSameName(name, CString(kInfoBlockName))) {
    out = GetShownBlock();
    return TRUE;
  }
  return CVOKInfoBlock::GetNamedObject(name, out);
}

// Lets a lookup step match the shown block by the step's own criteria, without its name. Without a
// lookup the exact class is not demanded.
CVOKObject* CVOKWindow::GetLookupObject(const CVOKLookupItem* step, const CVOKLookup* lookup) {
  CVOKInfoBlock* shown = GetShownBlock();
  if (shown == nullptr || step == nullptr) return nullptr;
  const BOOL exact = lookup != nullptr ? lookup->GetExactClass() : FALSE;
  return step->Matches(shown, exact) ? shown : nullptr;
}

// m_lookupSet records that a lookup was given, even an empty one. GetInfoBlock goes by whether
// m_lookup is empty instead, so an empty lookup leaves the search to the window's class.
BOOL CVOKWindow::SetLookup(CVOKLookup lookup) {
  m_lookup.Assign(lookup);
  m_lookupSet.SetValue(TRUE);
  return TRUE;
}

// --- Finding the block ------------------------------------------------------------------------

CVOKInfoBlock* CVOKWindow::GetInfoBlock(CVOKObject* candidate) {
  // An attached block wins over the argument. After it come the window's own lookup, then the
  // candidate if it is of the window's class, and last a search for that class starting from the
  // candidate. Whether null is an error is left to the caller: ShowWindowDialog accepts it from a
  // window that names no class.
  if (CVOKInfoBlock* shown = GetShownBlock()) return shown;
  auto* candidateBlock = DYNAMIC_DOWNCAST(CVOKInfoBlock, candidate);
  if (!m_lookup.IsEmpty()) {
    auto* found = DYNAMIC_DOWNCAST(CVOKInfoBlock, VOKFindByLookup(this, m_lookup, FALSE));
    // A lookup that starts at "InfoBlock" (an exception window's wrapped
    // condition) is resolved from the candidate, attached for the while.
    if (found == nullptr && candidateBlock != nullptr) {
      SetShownBlock(candidateBlock);
      found = DYNAMIC_DOWNCAST(CVOKInfoBlock, VOKFindByLookup(this, m_lookup, FALSE));
      // Null restores the earlier state, because the first line would have returned a block that
      // was already shown.
      SetShownBlock(nullptr);
    }
    // With a lookup set, null is final: neither the candidate itself nor the window's class is
    // tried as a substitute.
    return found;
  }
  const CRuntimeClass* blockClass = GetInfoBlockClass();
  if (blockClass == nullptr) return nullptr;
  if (candidateBlock != nullptr && candidateBlock->IsKindOf(blockClass)) return candidateBlock;
  // "InfoBlock" of the class, resolved while the candidate is the shown
  // block; the attachment is undone afterwards.
  CVOKLookup lookup = InfoBlockLookup();
  lookup.SetClass(blockClass);
  SetShownBlock(candidateBlock);
  auto* found = DYNAMIC_DOWNCAST(CVOKInfoBlock, VOKFindByLookup(this, lookup, FALSE));
  SetShownBlock(nullptr);
  return (found != nullptr && found->IsKindOf(blockClass)) ? found : nullptr;
}

// --- Showing the window ---------------------------------------------------------------------

BOOL CVOKWindow::RunDialog(CVOKObject* host, CVOKObject* parent) {
  // Runs the host without taking it over; the caller still owns it afterwards. IDOK gives TRUE and
  // other results become the cancelled error, so a caller cannot tell Cancel from another way of
  // closing.
  if (host == nullptr) return ErrorFail();
  // A working window under the parent's top-level dialog knows that a
  // dialog runs over it, and its dialog steps aside meanwhile.
  CVOKWindow* working = nullptr;
  HWND hidden = nullptr;
  if (parent != nullptr) {
    CVOKObject* topLevel = VOKDialogHostTopLevel(parent);
    CVOKWindow* topWindow = topLevel != nullptr ? VOKDialogHostShownWindow(topLevel) : nullptr;
    // The working window is sought on the window of the top-level dialog, because that is where
    // ReadListedConfigsWorking and WriteListedConfigsWorking register it.
    if (topWindow != nullptr) working = DYNAMIC_DOWNCAST(CVOKWindow, topWindow->GetWorkingWindow());
  }
  if (working != nullptr) {
    working->SetModalRunMarked(TRUE);
    CVOKObject* workingDialog = working->GetCurrentDialog();
    hidden = workingDialog != nullptr ? VOKDialogHostWindow(workingDialog) : nullptr;
    if (hidden != nullptr) ShowWindow(hidden, SW_HIDE);
  }
  const INT_PTR result = VOKRunDialogHost(host);
  if (working != nullptr) {
    working->SetModalRunMarked(FALSE);
    // The working dialog may have ended during the modal run, which would leave hidden as a dead
    // handle. It is shown again only while the working window still has a current dialog.
    if (hidden != nullptr && working->GetCurrentDialog() != nullptr) ShowWindow(hidden, SW_SHOW);
  }
  if (parent == nullptr) AppWindowsRemove(host);
  if (result == IDOK) return TRUE;
  return ErrorFailCancelled();
}

void CVOKWindow::AttachInfoBlock(CVOKInfoBlock* block) {
  CVOKInfoBlock* shown = GetShownBlock();
  // Records of open windows are matched by their shown block, so they are removed when another
  // block takes its place. Attaching the first block, or the same one again, leaves them alone.
  if (shown != nullptr && shown != block) {
    if (CVOKObject* dialog = m_dialogHost.GetPtr()) AppWindowsRemove(dialog);
    if (CVOKObject* dialog = GetCurrentDialog()) AppWindowsRemove(dialog);
  }
  SetShownBlock(block);
}

BOOL CVOKWindow::CreateModelessDialog(CVOKObject* parent) {
  // A window holds one modeless dialog at a time. A further call succeeds with the existing one
  // and ignores the parent it was given.
  if (m_dialogHost.GetPtr() != nullptr) return TRUE;
  auto* dialog = new CVOKDlg(GetTemplateID(), 0, parent);
  dialog->SetShownWindow(this);
  m_dialogHost.HoldObject(dialog, TRUE);
  if (dialog->CreateModeless()) return TRUE;
  // The test at the top looks at this holder, so it has to be emptied for a later call to try
  // again.
  m_dialogHost.Clear();
  return ErrorFail();
}

CVOKObject* CVOKWindow::FindByLookupFromObject(const CVOKObject* value, BOOL noAncestor) {
  CVOKLookup lookup;
  lookup.SetFromObject(value);
  // An object that yields an empty lookup ends here with null, before any search.
  if (lookup.IsEmpty()) return nullptr;
  return VOKFindByLookup(this, lookup, noAncestor);
}

// The order of the steps matters. The block is attached before the external display is prepared
// and before the lists are read, since both rely on GetShownBlock. The host is created after the
// reading, so the dialog opens on configuration that has already been read and checked. TRUE means
// that the dialog ended with OK and that CheckItem agreed.
BOOL CVOKWindow::ShowWindowDialog(CVOKObject* object, CVOKObject* parent, const CString& helpFolder) {
  CVOKWindow* parentWindow = parent != nullptr ? VOKDialogHostShownWindow(parent) : nullptr;
  const BOOL parentIsHost = parentWindow != nullptr ? TRUE : FALSE;
  // A folder given by the caller wins over the parent's. With neither, the window keeps the folder
  // it already has.
  if (!helpFolder.IsEmpty()) {
    SetHelpFolder(helpFolder);
  } else if (parentWindow != nullptr) {
    SetHelpFolder(parentWindow->GetHelpFolder().GetCString());
  }
  if (parentWindow != nullptr) SetParentLink(parentWindow);

  CVOKInfoBlock* block = GetInfoBlock(object);
  if (block == nullptr) {
    // A window that names no block class may be shown without a block; block then stays null for
    // the calls below.
    if (GetInfoBlockClass() != nullptr) return ErrorFail();
  } else {
    SetShownBlock(block);
    if (VOKHasExternalConfigFile(*block) && !PrepareExternalConfigDisplay(parent)) return ErrorPropagate();
  }
  if (parent == nullptr && block != nullptr) {
    if (CVOKApp* app = GetApp()) {
      // A window without a parent is opened once for each pair of window class and block. Closed
      // windows are removed first, so that a leftover record cannot keep a new one from opening.
      CVOKAppWindowsInfo& windows = app->GetWindows();
      windows.RemoveClosed();
      for (INT i = windows.GetCount() - 1; i >= 0; --i) {
        const CVOKAppWindowInfo* record = windows.GetAt(i);
        if (record == nullptr || record->windowClassId != GetClassID() || record->shownBlock != block) continue;
        // The open dialog comes to the top.
        if (record->window != nullptr) SetWindowPos(record->window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        // The repeated request ends as cancelled, so the caller treats it like a dialog that was
        // dismissed.
        return ErrorFailCancelled();
      }
    }
  }
  if (!ReadListedConfigsWorking(block, parent)) return ErrorPropagate();

  // A parent that shows no window counts the same as no parent here; otherwise IsChildDisplay
  // decides.
  const BOOL captionWithProduct = parentIsHost ? IsChildDisplay() : TRUE;
  // The lock lasts until the method returns, so it covers the modal run and also the check after
  // it.
  CVOKInfoBlockLock lock(GetBusyFlag());
  std::unique_ptr<CVOKObject> host(VOKCreateDialogHost(this, parent, captionWithProduct));
  if (host == nullptr) return ErrorFail();
  SetCurrentDialog(host.get());
  BOOL result = RunDialog(host.get(), parent);
  // The pointer is cleared before the host is destroyed, so that GetCurrentDialog does not lead to
  // a dead dialog.
  SetCurrentDialog(nullptr);
  host.reset();
  // The dialog is already gone at this point, so a refusal has to be shown here. It turns the
  // accepted dialog into a cancelled one.
  if (result && !CheckItem(block, parent)) {
    VOKShowErrors(this, 0);
    result = FALSE;
  }
  if (!result) return ErrorFailCancelled();
  return TRUE;
}

// --- Default behaviour of the kinds' operations --------------------------------------------

BOOL CVOKWindow::OnDialogIdle(CVOKObject* /*dialog*/) { return FALSE; }
// The defaults here let the dialog go on, and a kind overrides those it needs. CheckItem's TRUE,
// for instance, lets ShowWindowDialog keep an accepted result.
BOOL CVOKWindow::IsFinished() { return TRUE; }
BOOL CVOKWindow::CheckItem(CVOKInfoBlock* /*block*/, CVOKObject* /*parent*/) { return TRUE; }
BOOL CVOKWindow::OnDialogInitialising(CVOKObject* /*dialog*/) { return TRUE; }
BOOL CVOKWindow::OnDialogReady(CVOKObject* /*dialog*/) { return TRUE; }
// The first control that fails to bind ends the loop, and its error is carried over to the window.
// A dialog that is not a CVOKDlgWnd, null included, has no controls to bind and counts as a
// success.
BOOL CVOKWindow::AddItems(CVOKObject* dialog) {
  // Every control of the dialog takes the item with its control ID.
  auto* host = DYNAMIC_DOWNCAST(CVOKDlgWnd, dialog);
  if (host == nullptr) return TRUE;
  for (INT i = 0; i < host->GetCtrlCount(); ++i) {
    CVOKDlgCtrl* control = host->GetCtrlAt(i);
    if (control != nullptr && !control->BindToWindow(this)) return ErrorFailFrom(control);
  }
  return TRUE;
}
BOOL CVOKWindow::CheckStep(CVOKObject* /*first*/, CVOKObject* /*second*/) { return TRUE; }
BOOL CVOKWindow::ValidateValues(CVOKObject* /*dialog*/, CZZVOKWindowItem* /*item*/) { return TRUE; }
void CVOKWindow::OnButtonPressed(CVOKObject* /*dialog*/, CVOKObject* /*button*/) {}
void CVOKWindow::OnItemSelectionChanged(CVOKObject* /*dialog*/, DWORD /*controlId*/, CVOKObject* /*object*/) {}
void CVOKWindow::AfterItemCommand(CVOKObject* /*dialog*/, DWORD /*controlId*/, INT /*value*/) {}
void CVOKWindow::OnControlChanged(CVOKObject* /*dialog*/, CVOKObject* /*control*/) {}
BOOL CVOKWindow::OnItemCommand(CVOKObject* /*dialog*/, CZZVOKWindowItem* /*button*/, CVOKArrayPtr* /*chosen*/) {
  return TRUE;
}
void CVOKWindow::OnControlEvent(CVOKObject* /*dialog*/, CVOKObject* /*control*/, CVOKArrayPtr* /*objects*/) {}
void CVOKWindow::OnDialogClose() {}

BOOL CVOKWindow::DisplayInfoBlock(CVOKObject* dialog, CVOKObject* object, CVOKObject* /*extra*/, DWORD /*flags*/) {
  auto* block = DYNAMIC_DOWNCAST(CVOKInfoBlock, object);
  if (block == nullptr) return ErrorFail();
  CZZVOKInfoBlockDisplaySettings settings;
  settings.SetDlgParent(dialog);
  if (VOKDisplayForEdit(*block, &settings)) return TRUE;
  return ErrorFailFrom(block);
}

// Calls the block's own Display, where DisplayInfoBlock goes through the edit helper, and marks
// the block as configured. The mark comes after success, so a display that fails leaves it as it
// was.
BOOL CVOKWindow::DisplaySubBlock(CVOKObject* dialog, DWORD /*id*/, CVOKInfoBlock* block) {
  if (block == nullptr) return ErrorFail();
  CZZVOKInfoBlockDisplaySettings settings;
  settings.SetDlgParent(dialog);
  if (!block->Display(&settings)) return ErrorFailFrom(block);
  // What was set up in the window that opened as the member was chosen is
  // its setting, as when it is opened from the list.
  block->SetConfigured(TRUE);
  return TRUE;
}

// --- Listed configurations ----------------------------------------------------------------

void CVOKWindow::AddOwnBlockEntry(CVOKArrayWindowReadWrite& list, CVOKInfoBlock* block, BOOL qualifies) {
  // The block is entered by the name "InfoBlock" and not by its address, so the entry leads to
  // whichever block is shown when the list is walked. A wizard step gets no such entry. One that
  // the kind declared itself stays with its own flags; the entry made here treats a failure as an
  // error and does not use the cache.
  if (block == nullptr || !qualifies || IsKindOf(RUNTIME_CLASS(CVOKWindowStep))) return;
  if (list.Find(InfoBlockLookup()) != nullptr) return;
  list.AddUnique(InfoBlockLookup(), TRUE, FALSE);
}

// Saves the blocks on the write list, resolving each lookup from this window at the moment of
// writing. A lookup that leads to no block is an error whatever the entry's flags say, because its
// fail flag covers the saving alone. Blocks saved before a failure stay saved.
BOOL CVOKWindow::WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  AddOwnBlockEntry(m_writeList, block, block != nullptr && block->HasOwnConfigFile());
  if (IsNoWrite() || m_writeList.GetCount() == 0) return TRUE;
  std::vector<CVOKInfoBlock*> written;
  for (INT i = 0; i < m_writeList.GetCount(); ++i) {
    CZZVOKWindowReadWrite* entry = m_writeList.GetObject(i);
    if (entry == nullptr) return ErrorFail();
    auto* target = DYNAMIC_DOWNCAST(CVOKInfoBlock, VOKFindByLookup(this, entry->GetLookup(), FALSE));
    if (target == nullptr) return ErrorFail();
    // Two lookups can lead to the same block. It is saved once, with the cache flag of the first
    // entry that reached it.
    if (std::find(written.begin(), written.end(), target) != written.end()) continue;
    // This passes over the shown block alone; the other blocks on the list are still saved.
    if (IsKeepOwnBlock() && target == GetShownBlock()) continue;
    if (!target->SaveConfig(entry->GetCache())) {
      if (entry->GetFailOnError()) return ErrorFailFrom(target);
      VOKShowErrors(target, 0);
    }
    // A block whose failure was merely shown is noted too, so a second entry for it neither tries
    // again nor repeats the message.
    written.push_back(target);
  }
  (void)parent;
  return TRUE;
}

BOOL CVOKWindow::ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* /*parent*/) {
  // Reading takes in more than writing does: a block without a file of its own also qualifies when
  // its sub-block class mode is 2, whereas WriteListedConfigs asks for the file alone.
  const BOOL qualifies =
      block != nullptr && (block->HasOwnConfigFile() || block->GetSubBlockClassMode() == 2) ? TRUE : FALSE;
  AddOwnBlockEntry(m_readList, block, qualifies);
  if (!IsNoRead()) {
    for (INT i = 0; i < m_readList.GetCount(); ++i) {
      CZZVOKWindowReadWrite* entry = m_readList.GetObject(i);
      if (entry == nullptr) return ErrorFail();
      auto* target = DYNAMIC_DOWNCAST(CVOKInfoBlock, VOKFindByLookup(this, entry->GetLookup(), FALSE));
      if (target == nullptr) return ErrorFail();
      // The mark is cleared first so that the helper does not pass over a block read earlier;
      // opening the window then starts from the stored configuration.
      const mBOOL notRead(FALSE);
      target->SetDataItemValue(u"ConfigHasBeenRead", &notRead);
      if (!VOKConfigReadIfNeeded(*target, CString(), entry->GetCache())) {
        // The flag chooses between giving up and going on: without it the error is shown at once
        // and the next entry is read.
        if (entry->GetFailOnError()) return ErrorFailFrom(target);
        VOKShowErrors(target, 0);
      }
    }
  }
  // The items are checked even when reading is switched off, and after the lists, so the check
  // sees the blocks as they were just read. The first item that is refused fails the whole call.
  for (INT i = 0; i < m_items.GetSubBlockCountDirect(); ++i) {
    auto* item = m_items.GetSubBlockOfClassAt<CZZVOKWindowItem>(i);
    if (item == nullptr) return ErrorFail();
    if (!VOKCheckWindowItem(this, item)) return ErrorPropagate();
  }
  return TRUE;
}

namespace {

// The owner of a working window over the dialog: its top-level dialog when
// it is a dialog host that has one, else the dialog itself; and the window
// that owner shows (null when none).
CVOKObject* WorkingOwner(CVOKObject* dialog, CVOKWindow** ownerWindow) {
  CVOKObject* owner = dialog;
  if (dialog != nullptr) {
    if (CVOKObject* topLevel = VOKDialogHostTopLevel(dialog)) owner = topLevel;
  }
  *ownerWindow = owner != nullptr ? VOKDialogHostShownWindow(owner) : nullptr;
  return owner;
}

}  // namespace

void CVOKWindow::CloseWorkingWindow() {
  // Does nothing when there is no working window or it is of another class. The pointer stays set;
  // the method that created the working window takes it back.
  if (auto* working = DYNAMIC_DOWNCAST(CZWVOKWorkingAuto, GetWorkingWindow())) working->Close();
}

BOOL CVOKWindow::ReadListedConfigsWorking(CVOKInfoBlock* block, CVOKObject* parent) {
  CVOKWindow* ownerWindow = nullptr;
  CVOKObject* owner = WorkingOwner(parent, &ownerWindow);
  BOOL result = FALSE;
  {
    // The working window lives on the stack while two windows point to it: this one and the one
    // shown by the owner, where RunDialog looks for it if a modal dialog opens during the read.
    // Both pointers must be taken back before the scope ends.
    CZWVOKWorkingAuto working(owner, nullptr, 0, kWorkingClassID, nullptr, kWorkingTemplate, kWorkingTitleTextID);
    if (ownerWindow != nullptr) ownerWindow->SetWorkingWindow(&working);
    SetWorkingWindow(&working);
    result = ReadListedConfigs(block, parent);
    SetWorkingWindow(nullptr);
    if (ownerWindow != nullptr) ownerWindow->SetWorkingWindow(nullptr);
    working.Close();
  }
  if (result) return TRUE;
  // 16000214 is the code that ErrorFailCancelled leaves, so a cancelled read stays silent. Other
  // errors are shown here, after the working window has closed and cannot cover the message.
  if (!HasErrorCode(16000214)) VOKShowErrors(this, 0);
  return FALSE;
}

// Registers and releases the working window in the same order as the read does. A failure is
// passed on to the caller here and not shown.
BOOL CVOKWindow::WriteListedConfigsWorking(CVOKInfoBlock* block, CVOKObject* dialog) {
  CVOKWindow* ownerWindow = nullptr;
  CVOKObject* owner = WorkingOwner(dialog, &ownerWindow);
  CZWVOKWorkingAuto working(owner, nullptr, 0, kWorkingClassID, nullptr, kWorkingTemplate, kWorkingTitleTextID);
  if (ownerWindow != nullptr) ownerWindow->SetWorkingWindow(&working);
  SetWorkingWindow(&working);
  const BOOL result = WriteListedConfigs(block, dialog);
  SetWorkingWindow(nullptr);
  if (ownerWindow != nullptr) ownerWindow->SetWorkingWindow(nullptr);
  working.Close();
  return result ? TRUE : ErrorPropagate();
}

CZZVOKWindowReadWrite* CVOKWindow::AddReadConfigLookup(const CVOKLookup& lookup, BOOL failOnError, BOOL cache) {
  // For a lookup already on the list the existing entry comes back with its first flags;
  // failOnError and cache are then ignored. The write list works the same way.
  return m_readList.AddUnique(lookup, failOnError, cache);
}

CZZVOKWindowReadWrite* CVOKWindow::AddWriteConfigLookup(const CVOKLookup& lookup, BOOL failOnError, BOOL cache) {
  return m_writeList.AddUnique(lookup, failOnError, cache);
}

BOOL CVOKWindow::IsOnReadConfigList(const CVOKLookup& lookup) const {
  return m_readList.Find(lookup) != nullptr ? TRUE : FALSE;
}

BOOL CVOKWindow::IsOnWriteConfigList(const CVOKLookup& lookup) const {
  return m_writeList.Find(lookup) != nullptr ? TRUE : FALSE;
}

// --- Items ----------------------------------------------------------------------------------

CZZVOKWindowItem* CVOKWindow::GetOrCreateItem(DWORD controlId, const CRuntimeClass* itemClass) {
  return m_items.GetOrCreateItem(controlId, itemClass);
}

CZZVOKWindowItem* CVOKWindow::AddItem(DWORD controlId, const CVOKLookup& lookup, INT selectionIndex) {
  CZZVOKWindowItem* item = GetOrCreateItem(controlId, nullptr);
  if (item == nullptr) return nullptr;
  item->SetLookupSource(lookup);
  // Compared as unsigned, -1 becomes 4294967295, which is not below any limit, so it is not
  // stored. The constant itself is left out as well. An item that already exists then keeps the
  // index it had.
  if (static_cast<UINT>(selectionIndex) < static_cast<UINT>(kVOKNoSelectionIndex)) {
    item->SetSelectionIndex(selectionIndex);
  }
  return item;
}

CZZVOKWindowItem* CVOKWindow::AddItemOfType(DWORD controlId, DWORD type, const CVOKLookup& lookup, INT selectionIndex) {
  CZZVOKWindowItem* item = AddItem(controlId, lookup, selectionIndex);
  if (item != nullptr) item->SetType(type);
  return item;
}

CZZVOKWindowItem* CVOKWindow::AddItemCopy(DWORD controlId, const CZZVOKWindowItem& item) {
  // The source's runtime class is used, so a list box handed in as a plain item is still created
  // as a list box.
  CZZVOKWindowItem* made = GetOrCreateItem(controlId, item.GetRuntimeClass());
  if (made == nullptr) return nullptr;
  // Taken by value, because SetFrom may change the string that GetName refers to. Name and ID are
  // put back after the copy, so the item stays registered under its own control and not under the
  // source's.
  const CString name = made->GetName().GetCString();
  if (!made->SetFrom(&item)) {
    ErrorFailFrom(made);
    return nullptr;
  }
  made->SetName(name);
  made->SetID(controlId);
  return made;
}

CZZVOKWindowList* CVOKWindow::AddItemList(DWORD controlId, const CZZVOKWindowList& list) {
  return DYNAMIC_DOWNCAST(CZZVOKWindowList, AddItemCopy(controlId, list));
}

CZZVOKWindowTree* CVOKWindow::AddItemTree(DWORD controlId, const CZZVOKWindowTree& tree) {
  return DYNAMIC_DOWNCAST(CZZVOKWindowTree, AddItemCopy(controlId, tree));
}

CZZVOKWindowListBox* CVOKWindow::AddItemListBox(DWORD controlId, const CVOKLookup& lookup, BOOL sort,
                                                DWORD maximumSize) {
  auto* item = GetOrCreateItemOf<CZZVOKWindowListBox>(controlId);
  if (item == nullptr) return nullptr;
  item->SetLookupSource(lookup);
  item->SetType(1004);
  item->SetSort(sort);
  item->SetMaximumSize(maximumSize);
  return item;
}

// Fills a temporary and copies it in, so an item that already has this ID takes on the temporary's
// settings. AddItemListBox changes such an item in place.
void CVOKWindow::AddItemListBoxCopy(DWORD controlId, const CVOKLookup& lookup, DWORD type, BOOL sort) {
  CZZVOKWindowListBox temporary;
  temporary.SetLookupSource(lookup);
  temporary.SetType(type);
  temporary.SetSort(sort);
  if (type == 1002) temporary.SetSourceEmptyAllowed(TRUE);
  AddItemCopy(controlId, temporary);
}

// The choices are added afterwards by the selection setters, which find the combo by its ID and so
// need this call first.
void CVOKWindow::AddItemCombo(DWORD controlId, const CVOKLookup& lookup, BOOL sort) {
  auto* item = GetOrCreateItemOf<CZZVOKWindowCombo>(controlId);
  if (item == nullptr) return;
  item->SetID(controlId);
  item->SetSort(sort);
  item->SetLookupSource(lookup);
}

CZZVOKWindowEdit* CVOKWindow::AddItemEdit(DWORD controlId, const CVOKLookup& lookup, DWORD maxCharacters) {
  auto* item = GetOrCreateItemOf<CZZVOKWindowEdit>(controlId);
  if (item == nullptr) return nullptr;
  item->SetMaxCharacters(maxCharacters);
  item->SetLookupSource(lookup);
  return item;
}

void CVOKWindow::AddItemBitmap(DWORD controlId, DWORD bitmapId) {
  auto* item = GetOrCreateItemOf<CZZVOKWindowStatic>(controlId);
  if (item == nullptr) return;
  item->SetBitmapID(bitmapId);
  item->SetType(1002);
}

void CVOKWindow::AddItemStaticPlaceholder(DWORD controlId, const CVOKLookup& lookup, DWORD placeholder,
                                          BOOL autoResize) {
  auto* item = GetOrCreateItemOf<CZZVOKWindowStatic>(controlId);
  if (item == nullptr) return;
  item->SetLookupSource(lookup);
  item->SetPlaceholder(placeholder);
  item->SetType(1004);
  item->SetPlaceholderAutoResize(autoResize);
}

void CVOKWindow::AddItemStaticData(DWORD controlId, DWORD data) {
  CZZVOKWindowStatic temporary;
  temporary.SetType(1005);
  temporary.SetData(data);
  AddItemCopy(controlId, temporary);
}

// Both controls get the same progressId, the text as its data and the bar as its ID, which ties
// them to one progress. Neither is given a lookup, hence the permission for an empty source.
void CVOKWindow::AddItemProgress(DWORD textControlId, DWORD barControlId, DWORD progressId) {
  CZZVOKWindowStatic text;
  text.SetType(1000);
  text.SetSourceEmptyAllowed(TRUE);
  text.SetData(progressId);
  AddItemCopy(textControlId, text);
  CZZVOKWindowProgress bar;
  bar.SetProgressID(progressId);
  bar.SetSourceEmptyAllowed(TRUE);
  AddItemCopy(barControlId, bar);
}

void CVOKWindow::AddItemAnimation(DWORD controlId, DWORD animationId, const CVOKLookup& lookup) {
  CZZVOKWindowAnimation temporary;
  temporary.SetAnimationID(animationId);
  temporary.SetLookupSource(lookup);
  AddItemCopy(controlId, temporary);
}

// Creates or updates the button and derives from its type how it depends on the list control.
// Without a list there is nothing to derive. Types 1001 and 1023 get a flag in place of a record,
// and a caller that passes listParent gets no record either.
CZZVOKWindowButton* CVOKWindow::AddItemButton(DWORD controlId, const CVOKLookup& lookup, DWORD type,
                                              DWORD listControlId, DWORD windowClassId, BOOL listParent) {
  auto* button = GetOrCreateItemOf<CZZVOKWindowButton>(controlId);
  if (button == nullptr) return nullptr;
  button->SetID(controlId);
  button->SetLookupSource(lookup);
  button->SetType(type);
  button->SetIDList(listControlId);
  button->GetDisplaySettings().SetWindowClassID(windowClassId);
  button->SetInfoBlockListParent(listParent);
  if (listControlId == 0) return button;
  if (type == 1001) {
    button->SetInfoBlockListParent(TRUE);
    return button;
  }
  if (type == 1023) {
    button->SetCallbackWindowDefinition(TRUE);
    return button;
  }
  if (listParent) return button;
  // The last argument is the kind of the depends-on record. Type 1005 with list 40 adds one record
  // of kind 3 against control 40, while type 1021 adds two, of kinds 7 and 5. A type not named
  // here leaves the button without a record.
  switch (type) {
    case 1000:
    case 1002:
    case 1004:
    case 1008:
    case 1026: m_dependsOn.Add(controlId, listControlId, 2); break;
    case 1003:
    case 1016:
    case 1024: m_dependsOn.Add(controlId, listControlId, 1); break;
    case 1005: m_dependsOn.Add(controlId, listControlId, 3); break;
    case 1006: m_dependsOn.Add(controlId, listControlId, 4); break;
    case 1021:
      m_dependsOn.Add(controlId, listControlId, 7);
      m_dependsOn.Add(controlId, listControlId, 5);
      break;
    case 1022: m_dependsOn.Add(controlId, listControlId, 0); break;
    case 1025: m_dependsOn.Add(controlId, listControlId, 5); break;
    default: break;
  }
  return button;
}

// Runs AddItemButton with dependencyType so that the records follow that type, then gives the
// button its real one. With type 1023, dependencyType 1005 and a list, the result is a kind 3
// record on a button of type 1023. Flags set in the first pass stay.
CZZVOKWindowButton* CVOKWindow::AddItemButtonTyped(DWORD controlId, const CVOKLookup& lookup, DWORD type,
                                                   DWORD dependencyType, DWORD listControlId, DWORD windowClassId,
                                                   BOOL listParent) {
  CZZVOKWindowButton* button =
      AddItemButton(controlId, lookup, dependencyType, listControlId, windowClassId, listParent);
  if (button == nullptr) return nullptr;
  button->SetType(type);
  // The first pass sets this flag only when dependencyType is itself 1023 and a list is given, so
  // it has to be set again for the final type.
  if (type == 1023) button->SetCallbackWindowDefinition(TRUE);
  return button;
}

void CVOKWindow::AddItemButtonCustom(DWORD controlId, DWORD dependencyType, DWORD listControlId) {
  AddItemButtonTyped(controlId, CVOKLookup(), 1023, dependencyType, listControlId, 0, FALSE);
}

void CVOKWindow::AddItemButtonPageFile(DWORD controlId, const CString& fileName) {
  auto* button = GetOrCreateItemOf<CZZVOKWindowButton>(controlId);
  if (button == nullptr) return;
  button->SetType(1020);
  button->GetData().HoldObject(new CVOKString(fileName), TRUE);
}

void CVOKWindow::AddItemButtonText(DWORD controlId, const CString& text) {
  auto* button = GetOrCreateItemOf<CZZVOKWindowButton>(controlId);
  if (button == nullptr) return;
  button->SetType(1019);
  button->GetData().HoldObject(new CVOKString(text), TRUE);
}

// --- Item settings --------------------------------------------------------------------------

CZZVOKWindowItem* CVOKWindow::SetItemText(DWORD controlId, const CString& text) {
  // A control that was not declared gets an item with an empty lookup, so a text can be set
  // without a data source.
  CZZVOKWindowItem* item = GetItem(controlId);
  if (item == nullptr) item = AddItem(controlId, CVOKLookup(), kVOKNoSelectionIndex);
  if (item == nullptr) return nullptr;
  item->SetTextOverride(text);
  return item;
}

BOOL CVOKWindow::SetItemTextResource(DWORD controlId, DWORD textId) {
  // What is stored is a placeholder naming the resource, of the form <%Resource=25000100%>, and
  // not the text itself.
  return SetItemText(controlId, MakeResourcePlaceholder(textId).GetCString()) != nullptr ? TRUE : FALSE;
}

CZZVOKWindowItem* CVOKWindow::SetItemVisible(DWORD controlId, BOOL visible) {
  CZZVOKWindowItem* item = GetItem(controlId);
  // A missing item is created from a blank one, so a control that carries no data can still be
  // hidden.
  if (item == nullptr) {
    CZZVOKWindowItem blank;
    item = AddItemCopy(controlId, blank);
  }
  if (item == nullptr) return nullptr;
  item->SetVisible(visible);
  return item;
}

CZZVOKWindowItem* CVOKWindow::SetItemRadioOn(DWORD controlId) {
  CZZVOKWindowItem* item = GetOrCreateItem(controlId, nullptr);
  if (item != nullptr) item->SetRadioOn(TRUE);
  return item;
}

BOOL CVOKWindow::SetItemNoTransfer(DWORD controlId) {
  // The item has to be declared already: this method and SetItemLookup report a missing one
  // through their result and do not create it.
  CZZVOKWindowItem* item = GetItem(controlId);
  if (item == nullptr) return FALSE;
  item->SetNoTransferDlgToControl(TRUE);
  return TRUE;
}

CZZVOKWindowItem* CVOKWindow::SetItemLookup(DWORD controlId, const CVOKLookup& lookup) {
  CZZVOKWindowItem* item = GetItem(controlId);
  if (item != nullptr) item->SetLookupSource(lookup);
  return item;
}

CZZVOKWindowItem* CVOKWindow::SetItemWindowObject(DWORD controlId, CVOKObject* windowObject) {
  // Tested before the item is created, so that a null object does not leave an empty item behind.
  if (windowObject == nullptr) return nullptr;
  CZZVOKWindowItem* item = GetOrCreateItem(controlId, nullptr);
  if (item != nullptr) item->SetWindowObject(windowObject);
  return item;
}

CZZVOKWindowCombo* CVOKWindow::AddComboSelection(DWORD controlId, DWORD value, DWORD textId) {
  // The cast gives null both for a control without an item and for an item that is not a combo, so
  // a null result covers both. The other combo setters work the same way.
  auto* combo = DYNAMIC_DOWNCAST(CZZVOKWindowCombo, GetItem(controlId));
  if (combo != nullptr) combo->GetSelectionsMap().SetAt(value, textId);
  return combo;
}

void CVOKWindow::AddComboSelectionsMonths(DWORD controlId) {
  for (DWORD month = 1; month <= 12; ++month) {
    // The month texts have consecutive IDs: January takes kFirstMonthTextID and December that plus
    // 11. The stored value is the month number, 1 to 12, and not an index from 0.
    AddComboSelection(controlId, month, kFirstMonthTextID + month - 1);
  }
}

CZZVOKWindowCombo* CVOKWindow::SetComboSelectionsArray(DWORD controlId, const CVOKArrayString& texts) {
  auto* combo = DYNAMIC_DOWNCAST(CZZVOKWindowCombo, GetItem(controlId));
  if (combo != nullptr) combo->GetSelectionsArray().SetFrom(&texts);
  return combo;
}

CZZVOKWindowCombo* CVOKWindow::SetComboSelectionAt(DWORD controlId, INT index, const CString& text) {
  auto* combo = DYNAMIC_DOWNCAST(CZZVOKWindowCombo, GetItem(controlId));
  // A negative index changes nothing but still returns the combo, so that null keeps its one
  // meaning of no combo.
  if (combo == nullptr || index < 0) return combo;
  CVOKArrayStringResource& texts = combo->GetSelectionsArray();
  // Fills up with empty texts until the index exists: with two entries and index 4, three are
  // added and the last of them is then replaced.
  while (texts.GetCount() < index + 1) {
    if (texts.Add(CString()) < 0) return combo;
  }
  texts.SetAt(index, CVOKString(text));
  return combo;
}

void CVOKWindow::SetComboSelectionsDrives(DWORD controlId) {
  // Entry 0 is C: and entry 23 is Z:, so an index is the letter's distance from C; A: and B: are
  // not offered.
  for (INT index = 0; index < 24; ++index) {
    const char16_t drive[] = {static_cast<char16_t>(u'C' + index), u':', 0};
    SetComboSelectionAt(controlId, index, CString(drive));
  }
}

BOOL CVOKWindow::SetComboEditReadOnly(DWORD controlId) {
  auto* combo = DYNAMIC_DOWNCAST(CZZVOKWindowCombo, GetItem(controlId));
  if (combo == nullptr) return FALSE;
  combo->SetEditReadOnly(TRUE);
  return TRUE;
}

CZZVOKWindowCombo* CVOKWindow::SetComboEditText(DWORD controlId, const CString& text) {
  auto* combo = DYNAMIC_DOWNCAST(CZZVOKWindowCombo, GetItem(controlId));
  if (combo != nullptr) combo->SetEditText(text);
  return combo;
}

CZZVOKWindowButton* CVOKWindow::SetButtonTransfersFrom(DWORD buttonId, DWORD sourceId) {
  auto* button = DYNAMIC_DOWNCAST(CZZVOKWindowButton, GetItem(buttonId));
  if (button == nullptr) return nullptr;
  button->SetIDTransfersFrom(sourceId);
  // The kind follows the type the button has at this moment, so its type must be set before this
  // call: 1015 gives kind 5, other types give 0.
  m_dependsOn.Add(buttonId, sourceId, button->GetType() == 1015 ? 5 : 0);
  return button;
}

// --- Rules between controls ---------------------------------------------------------------

CZZVOKWindowChange* CVOKWindow::AddItemChange(DWORD controlId, INT trigger, DWORD targetId, DWORD kind) {
  // The rule is kept by the control whose value triggers it, so that item must exist. The target
  // is not looked up here and may be declared later.
  CZZVOKWindowItem* item = GetItem(controlId);
  if (item == nullptr) return nullptr;
  return item->AddChangeRule(trigger, targetId, kind);
}

BOOL CVOKWindow::AddItemChangeSetValue(DWORD controlId, INT trigger, DWORD targetId, DWORD value) {
  CZZVOKWindowChange* rule = AddItemChange(controlId, trigger, targetId, 4);
  if (rule == nullptr) return FALSE;
  rule->SetValue(value);
  return TRUE;
}

CZZVOKWindowChange* CVOKWindow::AddItemChangeNotify(DWORD controlId, INT trigger) {
  // A kind 3 rule is given no target control, hence the 0.
  return AddItemChange(controlId, trigger, 0, 3);
}

CZZVOKWindowDependsOn* CVOKWindow::AddDependsOnAllowedValues(DWORD dependent, DWORD source,
                                                             const CVOKArrayDWORD& values) {
  // The record takes its own copy of the values, so the caller may reuse or change the array
  // afterwards.
  return m_dependsOn.AddAllowedValues(dependent, source, values);
}

CZZVOKWindowDependsOn* CVOKWindow::AddDependsOnDisallowedValues(DWORD dependent, DWORD source,
                                                                const CVOKArrayDWORD& values) {
  return m_dependsOn.AddDisallowedValues(dependent, source, values);
}

CVOKInfoBlock* CVOKWindow::AddCondition(const CVOKPtrAutoDeleteObject& condition, const CVOKLookup& lookup) {
  // These conditions go to the window as a whole. AddItemCondition and AddItemException put theirs
  // on a single item, which must have been declared before.
  return VOKAddCondition(m_conditions, condition, lookup);
}

CVOKInfoBlock* CVOKWindow::AddException(const CVOKPtrAutoDeleteObject& exception, const CVOKLookup& lookup) {
  return VOKAddException(m_conditions, exception, lookup);
}

CVOKInfoBlock* CVOKWindow::AddItemCondition(DWORD controlId, const CVOKPtrAutoDeleteObject& condition,
                                            const CVOKLookup& lookup) {
  CZZVOKWindowItem* item = GetItem(controlId);
  return item != nullptr ? VOKAddCondition(item->GetItemConditions(), condition, lookup) : nullptr;
}

CVOKInfoBlock* CVOKWindow::AddItemException(DWORD controlId, const CVOKPtrAutoDeleteObject& exception,
                                            const CVOKLookup& lookup) {
  CZZVOKWindowItem* item = GetItem(controlId);
  return item != nullptr ? VOKAddException(item->GetItemConditions(), exception, lookup) : nullptr;
}

// --- Auto-size ----------------------------------------------------------------------------

CZZVOKDlgCtrlAutoSize* CVOKWindow::GetOrCreateAutoSize(DWORD controlId) {
  CZZVOKDlgCtrlAutoSize* record = nullptr;
  if (m_autoSize.Lookup(controlId, record) && record != nullptr) return record;
  // The map stores a plain pointer, so the unique_ptr owns the record until SetAt has succeeded;
  // if the insertion fails, the record is freed here.
  auto made = std::make_unique<CZZVOKDlgCtrlAutoSize>();
  CZZVOKDlgCtrlAutoSize** stored = m_autoSize.SetAt(controlId, made.get());
  return stored != nullptr ? made.release() : nullptr;
}

BOOL CVOKWindow::SetCtrlAutoSize(DWORD controlId, BOOL moveDown, BOOL moveRight, BOOL stretchHeight,
                                 BOOL stretchWidth) {
  CZZVOKDlgCtrlAutoSize* record = GetOrCreateAutoSize(controlId);
  if (record == nullptr) return FALSE;
  record->MoveDown.SetValue(moveDown);
  record->MoveRight.SetValue(moveRight);
  record->StretchHeight.SetValue(stretchHeight);
  record->StretchWidth.SetValue(stretchWidth);
  // Of the auto-size setters this alone switches the record on. The three below may create a
  // record too, but leave Enabled as it is.
  record->Enabled.SetValue(TRUE);
  return TRUE;
}

BOOL CVOKWindow::SetCtrlAutoSizeFixedWidth(DWORD controlId, DWORD pixels) {
  CZZVOKDlgCtrlAutoSize* record = GetOrCreateAutoSize(controlId);
  if (record == nullptr) return FALSE;
  record->FixedWidth.SetValue(pixels);
  return TRUE;
}

BOOL CVOKWindow::SetCtrlAutoSizeFixedHeight(DWORD controlId, DWORD pixels) {
  CZZVOKDlgCtrlAutoSize* record = GetOrCreateAutoSize(controlId);
  if (record == nullptr) return FALSE;
  record->FixedHeight.SetValue(pixels);
  return TRUE;
}

BOOL CVOKWindow::SetCtrlAutoSizeFillParentHeight(DWORD controlId, BOOL fill) {
  CZZVOKDlgCtrlAutoSize* record = GetOrCreateAutoSize(controlId);
  if (record == nullptr) return FALSE;
  record->FillParentHeight.SetValue(fill);
  return TRUE;
}

// --- Others -------------------------------------------------------------------------------

BOOL CVOKWindow::IsLookupTargetEmpty(const CVOKLookup& lookup) {
  // TRUE needs a target that was found and has no sub-blocks. An empty lookup and one that leads
  // nowhere both give FALSE, so FALSE does not prove that the target has content.
  if (lookup.IsEmpty()) return FALSE;
  auto* target = DYNAMIC_DOWNCAST(CVOKInfoBlock, VOKFindByLookup(this, lookup, FALSE));
  return (target != nullptr && target->GetSubBlockCount() == 0) ? TRUE : FALSE;
}

CVOKInfoBlock* CVOKWindow::FindStep(const CString& name) const {
  const CRuntimeClass* stepClass = RUNTIME_CLASS(CVOKWindowStep);
  CVOKInfoBlock* found = nullptr;
  // The first pass wants the exact name and the second accepts what VOKIsSameName does, so an
  // exact match late in the list beats a looser one before it.
  for (INT pass = 0; pass < 2 && found == nullptr; ++pass) {
    for (INT i = 0; i < GetSubBlockCountDirect(); ++i) {
      CVOKInfoBlock* child = GetSubBlockAt(i);
      if (child == nullptr) continue;
      const CString& childName = child->GetName().GetCString();
      if (pass == 0 ? childName == name : VOKIsSameName(childName, name)) {
        found = child;
        break;
      }
    }
  }
  // The direct sub-blocks include the conditions and the items, so the child that was found must
  // still prove to be a step. If it is not one, the result is null and the search does not go on.
  return (found != nullptr && found->IsKindOf(stepClass)) ? found : nullptr;
}

// Turns the dialog of a block kept in an external configuration file into one for viewing: OK
// takes the close text, Cancel disappears and writing is switched off. It needs the shown block,
// which ShowWindowDialog attaches just before the call.
BOOL CVOKWindow::PrepareExternalConfigDisplay(CVOKObject* dialog) {
  CVOKInfoBlock* shown = GetShownBlock();
  if (shown == nullptr) return ErrorFail();
  CZZVOKWindowItem* ok = GetItem(IDOK);
  if (ok == nullptr) ok = AddItem(IDOK, CVOKLookup(), kVOKNoSelectionIndex);
  if (ok != nullptr) ok->SetTextOverride(MakeResourcePlaceholder(kCloseTextID).GetCString());
  CZZVOKWindowItem* cancel = GetItem(IDCANCEL);
  if (cancel == nullptr) cancel = AddItem(IDCANCEL, CVOKLookup(), kVOKNoSelectionIndex);
  if (cancel != nullptr) cancel->SetVisible(FALSE);
  // KeepOwnBlock is set at the end of this method, so a window object that is shown again does not
  // repeat the message. A block without such a text gets no message, but writing is switched off
  // all the same.
  if (!IsKeepOwnBlock()) {
    const DWORD textId = shown->GetTextResourceID(23);
    CVOKString text;
    IVOKApplication* resources = GetAppResources();
    if (textId != 0 && resources != nullptr && resources->GetText(textId, text)) {
      VOKShowMessageBox(text.GetCString(), MB_OK | MB_ICONINFORMATION, dialog);
    }
  }
  SetNoWrite(TRUE);
  SetKeepOwnBlock(TRUE);
  return TRUE;
}
