// The window info block: which block a dialog shows, its template and
// caption, one item per control, the rules between controls, how controls
// follow a resized dialog, and the blocks whose configuration is read
// before the dialog opens and written when it is applied. Window kinds
// declare all this in their constructors through the operations below.
#pragma once

#include <atomic>
#include <map>
#include <memory>

#include "core/containers/ptr.h"
#include "core/strings/resource.h"
#include "core/strings/string.h"
#include "core/values.h"
#include "dialog/controls/auto_size.h"
#include "dialog/window/window_columns.h"
#include "dialog/window/window_items.h"
#include "dialog/window/window_records.h"
#include "infoblock/block/block_pointers.h"
#include "infoblock/block/infoblock.h"
#include "infoblock/lookup/lookup_value.h"
#include "infoblock/rules/action_condition.h"

class CVOKWindow : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CVOKWindow)

 public:
  static constexpr DWORD kClassID = 13000227;
  // The working window under which listed configurations are read and
  // written: its class ID, template and title text.
  static constexpr DWORD kWorkingClassID = 17000243;
  static constexpr DWORD kWorkingTemplate = 18345;
  static constexpr DWORD kWorkingTitleTextID = 15001286;
  // The OK button's text while a block with an external configuration is
  // shown.
  static constexpr DWORD kCloseTextID = 15000616;
  // The first month's name; the others follow it.
  static constexpr DWORD kFirstMonthTextID = 15000344;

  explicit CVOKWindow(DWORD classId = kClassID, const CRuntimeClass* infoBlockClass = nullptr, DWORD templateId = 0,
                      DWORD titleTextId = 0);
  ~CVOKWindow() override;

  // --- Members ---------------------------------------------------------------------------------
  const CRuntimeClass* GetInfoBlockClass() const { return m_infoBlockClass.GetClass(); }
  void SetInfoBlockClass(const CRuntimeClass* runtimeClass) { m_infoBlockClass.Attach(runtimeClass); }
  const CVOKLookup& GetWindowLookup() const { return m_lookup; }
  BOOL IsLookupSet() const { return m_lookupSet.GetValue(); }
  DWORD GetTemplateID() const { return m_templateId.GetValue(); }
  void SetTemplateID(DWORD templateId) { m_templateId.SetValue(templateId); }
  DWORD GetTitleTextID() const { return m_titleTextId.GetValue(); }
  void SetTitleTextID(DWORD textId) { m_titleTextId.SetValue(textId); }
  BOOL IsChildDisplay() const { return m_childDisplay.GetValue(); }
  void SetChildDisplay(BOOL child) { m_childDisplay.SetValue(child ? TRUE : FALSE); }
  CZZVOKWindowItems& GetItems() { return m_items; }
  CVOKArrayWindowDependsOn& GetDependsOn() { return m_dependsOn; }
  CVOKConditionsAndExceptions& GetWindowConditions() { return m_conditions; }
  CVOKWindowColumns& GetColumns() { return m_columns; }
  CVOKArrayWindowReadWrite& GetReadList() { return m_readList; }
  CVOKArrayWindowReadWrite& GetWriteList() { return m_writeList; }
  BOOL IsNoWrite() const { return m_noWrite.GetValue(); }
  void SetNoWrite(BOOL noWrite) { m_noWrite.SetValue(noWrite ? TRUE : FALSE); }
  BOOL IsKeepOwnBlock() const { return m_keepOwnBlock.GetValue(); }
  void SetKeepOwnBlock(BOOL keep) { m_keepOwnBlock.SetValue(keep ? TRUE : FALSE); }
  BOOL IsNoRead() const { return m_noRead.GetValue(); }
  void SetNoRead(BOOL noRead) { m_noRead.SetValue(noRead ? TRUE : FALSE); }
  // The block the window shows now (the lookup name "InfoBlock"); not owned.
  CVOKInfoBlock* GetShownBlock() const { return m_shown.GetTyped(); }
  void SetShownBlock(CVOKInfoBlock* block) { m_shown.Attach(block); }
  // Shows the block from now on. A window that lets go of the block it
  // showed takes its open dialogs out of the application's open-windows
  // list, so that the block is no longer found as shown there.
  void AttachInfoBlock(CVOKInfoBlock* block);
  // A dialog host the window owns; deleted with the window.
  CVOKPtrAutoDeleteObject& GetDialogHostHolder() { return m_dialogHost; }
  // The window's one modeless dialog, made from its template and kept in
  // the dialog-host holder; TRUE at once while the holder holds one. FALSE
  // (16000115) with the holder empty when the dialog cannot be made.
  BOOL CreateModelessDialog(CVOKObject* parent);
  // The dialog that shows the window now; not owned.
  CVOKObject* GetCurrentDialog() const { return m_currentDialog.load(); }
  void SetCurrentDialog(CVOKObject* dialog) { m_currentDialog.store(dialog); }
  DWORD GetResourceTextID() const { return m_resourceTextId.GetValue(); }
  void SetResourceTextID(DWORD textId) { m_resourceTextId.SetValue(textId); }
  const CVOKStringResource& GetHelpFolder() const { return m_helpFolder; }
  void SetHelpFolder(const CString& folder) { m_helpFolder.SetCString(folder); }
  // The working window shown while listed configurations are read or
  // written; not owned.
  CVOKObject* GetWorkingWindow() const { return m_working.GetTyped(); }
  void SetWorkingWindow(CVOKObject* working) { m_working.Attach(working); }
  // Set on a working window while a modal dialog runs over it.
  BOOL IsModalRunMarked() const { return m_modalRun.load() ? TRUE : FALSE; }
  void SetModalRunMarked(BOOL marked) { m_modalRun.store(marked != FALSE); }
  // Closes the working window the window holds, when it is an automatic
  // one.
  void CloseWorkingWindow();
  // The auto-size record of the control; null when it has none.
  CZZVOKDlgCtrlAutoSize* GetCtrlAutoSize(DWORD controlId) const;
  // The full path of the window's help file in the help folder of its
  // current dialog's top-level window: named by the resource text of the
  // window, else of its nearest window base class that has one and whose
  // file exists (dialog/host/help.cpp). FALSE when there is none.
  BOOL GetHelpFilePath(CString& path);
  BOOL HasHelpFile();

  // --- Overrides of the info block ------------------------------------------------------------
  // "InfoBlock" (exact, then ignoring case) names the shown block.
  BOOL GetNamedObject(const CString& name, CVOKObject*& out) override;
  // A step that accepts the shown block gets it.
  CVOKObject* GetLookupObject(const CVOKLookupItem* step, const CVOKLookup* lookup) override;
  // Sets the window lookup and marks it set.
  BOOL SetLookup(CVOKLookup lookup) override;

  // --- The window's own operations ------------------------------------------------------------
  // The block to show for the candidate: the shown block; else the window
  // lookup resolved from the window; else, with an info-block class, the
  // candidate when it is of that class, otherwise "InfoBlock" of that class
  // resolved while the candidate is attached; null otherwise.
  virtual CVOKInfoBlock* GetInfoBlock(CVOKObject* candidate);
  // Runs the dialog host modally; TRUE only when it ended with OK, else the
  // cancellation code.
  virtual BOOL RunDialog(CVOKObject* host, CVOKObject* parent);
  // Finds the block, prepares the window and runs the host that suits it;
  // TRUE only when the dialog ended with OK and the final check passed.
  virtual BOOL ShowWindowDialog(CVOKObject* object, CVOKObject* parent, const CString& helpFolder);
  BOOL ShowWindowDialog(CVOKObject* object, CVOKObject* parent) { return ShowWindowDialog(object, parent, CString()); }
  virtual BOOL OnDialogIdle(CVOKObject* dialog);
  virtual BOOL IsFinished();
  virtual BOOL WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent);
  virtual BOOL CheckItem(CVOKInfoBlock* block, CVOKObject* parent);
  virtual BOOL ReadListedConfigsWorking(CVOKInfoBlock* block, CVOKObject* parent);
  virtual BOOL ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent);
  BOOL WriteListedConfigsWorking(CVOKInfoBlock* block, CVOKObject* dialog);
  virtual BOOL DisplayInfoBlock(CVOKObject* dialog, CVOKObject* object, CVOKObject* extra, DWORD flags);
  virtual BOOL OnDialogInitialising(CVOKObject* dialog);
  virtual BOOL OnDialogReady(CVOKObject* dialog);
  virtual BOOL AddItems(CVOKObject* dialog);
  virtual BOOL CheckStep(CVOKObject* first, CVOKObject* second);
  virtual BOOL ValidateValues(CVOKObject* dialog, CZZVOKWindowItem* item);
  virtual void OnButtonPressed(CVOKObject* dialog, CVOKObject* button);
  virtual void OnItemSelectionChanged(CVOKObject* dialog, DWORD controlId, CVOKObject* object);
  virtual void AfterItemCommand(CVOKObject* dialog, DWORD controlId, INT value);
  virtual void OnControlChanged(CVOKObject* dialog, CVOKObject* control);
  virtual BOOL OnItemCommand(CVOKObject* dialog, CZZVOKWindowItem* button, CVOKArrayPtr* chosen);
  virtual void OnControlEvent(CVOKObject* dialog, CVOKObject* control, CVOKArrayPtr* objects);
  virtual void OnDialogClose();
  virtual BOOL DisplaySubBlock(CVOKObject* dialog, DWORD id, CVOKInfoBlock* block);

  // --- Items ---------------------------------------------------------------------------------
  // The object the value names as a lookup (CVOKLookup::SetFromObject),
  // resolved from the window; null when it names nothing.
  CVOKObject* FindByLookupFromObject(const CVOKObject* value, BOOL noAncestor);

  CZZVOKWindowItem* GetItem(DWORD controlId) const { return m_items.FindItem(controlId); }
  CZZVOKWindowItem* GetOrCreateItem(DWORD controlId, const CRuntimeClass* itemClass);
  CZZVOKWindowItem* AddItem(DWORD controlId, const CVOKLookup& lookup, INT selectionIndex);
  CZZVOKWindowItem* AddItemOfType(DWORD controlId, DWORD type, const CVOKLookup& lookup, INT selectionIndex);
  CZZVOKWindowItem* AddItemCopy(DWORD controlId, const CZZVOKWindowItem& item);
  CZZVOKWindowList* AddItemList(DWORD controlId, const CZZVOKWindowList& list);
  CZZVOKWindowTree* AddItemTree(DWORD controlId, const CZZVOKWindowTree& tree);
  CZZVOKWindowListBox* AddItemListBox(DWORD controlId, const CVOKLookup& lookup, BOOL sort, DWORD maximumSize);
  void AddItemListBoxCopy(DWORD controlId, const CVOKLookup& lookup, DWORD type, BOOL sort);
  void AddItemCombo(DWORD controlId, const CVOKLookup& lookup, BOOL sort);
  CZZVOKWindowEdit* AddItemEdit(DWORD controlId, const CVOKLookup& lookup, DWORD maxCharacters);
  void AddItemBitmap(DWORD controlId, DWORD bitmapId);
  void AddItemStaticPlaceholder(DWORD controlId, const CVOKLookup& lookup, DWORD placeholder, BOOL autoResize);
  void AddItemStaticData(DWORD controlId, DWORD data);
  void AddItemProgress(DWORD textControlId, DWORD barControlId, DWORD progressId);
  void AddItemAnimation(DWORD controlId, DWORD animationId, const CVOKLookup& lookup);
  CZZVOKWindowButton* AddItemButton(DWORD controlId, const CVOKLookup& lookup, DWORD type, DWORD listControlId,
                                    DWORD windowClassId, BOOL listParent);
  CZZVOKWindowButton* AddItemButtonTyped(DWORD controlId, const CVOKLookup& lookup, DWORD type, DWORD dependencyType,
                                         DWORD listControlId, DWORD windowClassId, BOOL listParent);
  void AddItemButtonCustom(DWORD controlId, DWORD dependencyType, DWORD listControlId);
  void AddItemButtonPageFile(DWORD controlId, const CString& fileName);
  void AddItemButtonText(DWORD controlId, const CString& text);

  // --- Item settings -------------------------------------------------------------------------
  CZZVOKWindowItem* SetItemText(DWORD controlId, const CString& text);
  BOOL SetItemTextResource(DWORD controlId, DWORD textId);
  CZZVOKWindowItem* SetItemVisible(DWORD controlId, BOOL visible);
  CZZVOKWindowItem* SetItemRadioOn(DWORD controlId);
  BOOL SetItemNoTransfer(DWORD controlId);
  CZZVOKWindowItem* SetItemLookup(DWORD controlId, const CVOKLookup& lookup);
  CZZVOKWindowItem* SetItemWindowObject(DWORD controlId, CVOKObject* windowObject);
  CZZVOKWindowCombo* AddComboSelection(DWORD controlId, DWORD value, DWORD textId);
  void AddComboSelectionsMonths(DWORD controlId);
  CZZVOKWindowCombo* SetComboSelectionsArray(DWORD controlId, const CVOKArrayString& texts);
  CZZVOKWindowCombo* SetComboSelectionAt(DWORD controlId, INT index, const CString& text);
  void SetComboSelectionsDrives(DWORD controlId);
  BOOL SetComboEditReadOnly(DWORD controlId);
  CZZVOKWindowCombo* SetComboEditText(DWORD controlId, const CString& text);
  CZZVOKWindowButton* SetButtonTransfersFrom(DWORD buttonId, DWORD sourceId);

  // --- Rules between controls ----------------------------------------------------------------
  CZZVOKWindowChange* AddItemChange(DWORD controlId, INT trigger, DWORD targetId, DWORD kind);
  BOOL AddItemChangeSetValue(DWORD controlId, INT trigger, DWORD targetId, DWORD value);
  CZZVOKWindowChange* AddItemChangeNotify(DWORD controlId, INT trigger);
  CZZVOKWindowDependsOn* AddDependsOnAllowedValues(DWORD dependent, DWORD source, const CVOKArrayDWORD& values);
  CZZVOKWindowDependsOn* AddDependsOnDisallowedValues(DWORD dependent, DWORD source, const CVOKArrayDWORD& values);
  CVOKInfoBlock* AddCondition(const CVOKPtrAutoDeleteObject& condition, const CVOKLookup& lookup);
  CVOKInfoBlock* AddException(const CVOKPtrAutoDeleteObject& exception, const CVOKLookup& lookup);
  CVOKInfoBlock* AddItemCondition(DWORD controlId, const CVOKPtrAutoDeleteObject& condition, const CVOKLookup& lookup);
  CVOKInfoBlock* AddItemException(DWORD controlId, const CVOKPtrAutoDeleteObject& exception, const CVOKLookup& lookup);

  // --- Listed configurations -----------------------------------------------------------------
  CZZVOKWindowReadWrite* AddReadConfigLookup(const CVOKLookup& lookup, BOOL failOnError, BOOL cache);
  CZZVOKWindowReadWrite* AddWriteConfigLookup(const CVOKLookup& lookup, BOOL failOnError, BOOL cache);
  BOOL IsOnReadConfigList(const CVOKLookup& lookup) const;
  BOOL IsOnWriteConfigList(const CVOKLookup& lookup) const;

  // --- Auto-size -----------------------------------------------------------------------------
  BOOL SetCtrlAutoSize(DWORD controlId, BOOL moveDown, BOOL moveRight, BOOL stretchHeight, BOOL stretchWidth);
  BOOL SetCtrlAutoSizeFixedWidth(DWORD controlId, DWORD pixels);
  BOOL SetCtrlAutoSizeFixedHeight(DWORD controlId, DWORD pixels);
  BOOL SetCtrlAutoSizeFillParentHeight(DWORD controlId, BOOL fill);

  // --- Others --------------------------------------------------------------------------------
  // TRUE when the lookup is not empty and reaches, from the window, a block
  // without sub-blocks.
  BOOL IsLookupTargetEmpty(const CVOKLookup& lookup);
  // The sub-block with the name (exact first, then ignoring case) when it is
  // a step (the class the guides register); null otherwise.
  CVOKInfoBlock* FindStep(const CString& name) const;
  // Makes the dialog a read-only view of a block whose configuration lives
  // in an external file: OK becomes "close", Cancel is hidden, nothing is
  // written back.
  BOOL PrepareExternalConfigDisplay(CVOKObject* dialog);

 protected:
  // The record of the control, made when missing.
  CZZVOKDlgCtrlAutoSize* GetOrCreateAutoSize(DWORD controlId);
  // The item of the kind for the control; null when one of another kind is
  // there.
  template <class T>
  T* GetOrCreateItemOf(DWORD controlId) {
    return DYNAMIC_DOWNCAST(T, GetOrCreateItem(controlId, T::GetThisClass()));
  }
  // Adds an "InfoBlock" entry (fail-on-error, no cache) to the list when
  // the window is no step, the block is given and qualifies, and the list
  // holds none yet.
  void AddOwnBlockEntry(CVOKArrayWindowReadWrite& list, CVOKInfoBlock* block, BOOL qualifies);

 private:
  CVOKPtrRuntimeClass m_infoBlockClass;
  CVOKLookup m_lookup;
  mBOOL m_lookupSet;
  mDWORD m_templateId;
  mDWORD m_titleTextId;
  mBOOL m_childDisplay;
  CVOKMapDWORDToAutoSizeOwning m_autoSize;
  CZZVOKWindowItems m_items;
  CVOKArrayWindowDependsOn m_dependsOn;
  CVOKConditionsAndExceptions m_conditions;
  CVOKWindowColumns m_columns;
  CVOKArrayWindowReadWrite m_readList;
  CVOKArrayWindowReadWrite m_writeList;
  mBOOL m_noWrite;
  mBOOL m_keepOwnBlock;
  mBOOL m_noRead;
  CVOKPtrInfoBlock m_shown;
  CVOKPtrAutoDeleteObject m_dialogHost;
  // Read by a working window's closing thread while its dialog runs.
  std::atomic<CVOKObject*> m_currentDialog{nullptr};
  mDWORD m_resourceTextId;
  CVOKStringResource m_helpFolder;
  CVOKPtrObject m_working;
  std::atomic<bool> m_modalRun{false};
};
