// Showing an info block for editing: the display settings that carry the
// caller's choices, the windows the blocks are shown in, the editing roads
// that work on a block through its Display, and the message routine.
//
// Windows are info blocks of the window layer, which this library does not
// include. It reaches them through the window hooks below; until that layer
// (or a test) installs them no object is a window, so a block shown through
// a window class answers FALSE without an error record, as for a class that
// makes no window.
#pragma once

#include "core/containers/ptr.h"
#include "core/strings/string.h"
#include "core/values.h"
#include "infoblock/block/infoblock.h"

class CVOKArrayPtrInfoBlock;

// How a block is to be shown. The registry maps class ID 13000145 to it; its
// constructor gives the info-block base class ID 0.
class CZZVOKInfoBlockDisplaySettings : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZZVOKInfoBlockDisplaySettings)

 public:
  static constexpr DWORD kRegisteredClassID = 13000145;
  CZZVOKInfoBlockDisplaySettings();

  // "DlgParent": the parent window of the dialog (not owned). A dialog host
  // is replaced by its top-level dialog (the window layer's hook).
  void SetDlgParent(CVOKObject* window);
  CVOKObject* GetDlgParent() const { return m_dlgParent.GetTyped(); }
  // "IDW": the window class ID; 0 lets the display choose and fill it in.
  DWORD GetWindowClassID() const { return m_windowClassId.GetValue(); }
  void SetWindowClassID(DWORD classId) { m_windowClassId.SetValue(classId); }
  BOOL GetTurnOffValidateWriteConfig() const { return m_turnOffValidateWriteConfig.GetValue(); }
  void SetTurnOffValidateWriteConfig(BOOL off) { m_turnOffValidateWriteConfig.SetValue(off ? TRUE : FALSE); }
  BOOL GetTreatAsAdd() const { return m_treatAsAdd.GetValue(); }
  void SetTreatAsAdd(BOOL add) { m_treatAsAdd.SetValue(add ? TRUE : FALSE); }
  const CVOKString& GetHelpFileFolderRelativePath() const { return m_helpFileFolderRelativePath; }
  void SetHelpFileFolderRelativePath(const CString& folder) { m_helpFileFolderRelativePath = folder; }
  BOOL GetModifyDirect() const { return m_modifyDirect.GetValue(); }
  void SetModifyDirect(BOOL direct) { m_modifyDirect.SetValue(direct ? TRUE : FALSE); }
  // The window object made for the display (or given by the caller); owned.
  CVOKPtrAutoDeleteObject& GetWindowHolder() { return m_window; }

 private:
  CVOKPtrObject m_dlgParent;
  mDWORD m_windowClassId;
  mBOOL m_turnOffValidateWriteConfig;
  mBOOL m_treatAsAdd;
  CVOKString m_helpFileFolderRelativePath;
  mBOOL m_modifyDirect;
  CVOKPtrAutoDeleteObject m_window;
};

// What the display asks of the window layer. Every hook may be null: then no
// object is a window and a dialog parent is kept as it is given.
struct VOKWindowServices {
  // TRUE when the object is a window (an info block that shows a block).
  BOOL (*isWindow)(const CVOKObject* object) = nullptr;
  // The window's no-write flag ("TurnOffValidateWriteConfig").
  void (*setNoWrite)(CVOKObject* window, BOOL noWrite) = nullptr;
  // The block the window edits for the block (the block itself by default),
  // and whether the window's lookup was set explicitly.
  CVOKInfoBlock* (*getInfoBlock)(CVOKObject* window, CVOKInfoBlock* block) = nullptr;
  BOOL (*isLookupSet)(const CVOKObject* window) = nullptr;
  // The text ID of the window's title.
  void (*setTitleTextID)(CVOKObject* window, DWORD textId) = nullptr;
  // Shows the window's dialog for the block; TRUE when the user confirmed,
  // FALSE with the window's errors otherwise.
  BOOL(*showWindowDialog)
  (CVOKObject* window, CVOKInfoBlock* block, CVOKObject* parent, const CString& helpFolder) = nullptr;
  // The top-level dialog of a dialog host; null keeps the window itself.
  CVOKObject* (*topLevelDialog)(CVOKObject* window) = nullptr;
  // The class of the blocks the window shows, as the window holds it now
  // (a window that offers classes leaves the user's choice there); null
  // when it names none.
  const CRuntimeClass* (*infoBlockClass)(const CVOKObject* window) = nullptr;
  // Shows a message to the person at the windows (the errors VOKShowErrors
  // builds); while null the message is shown nowhere, as in a service.
  void (*showMessage)(const CString& text) = nullptr;
};

VOKWindowServices& WindowServices();

// The pseudo window class of files: a file block shown through the
// file-system object's file dialog instead of a window.
constexpr DWORD kVOKFileWindowClassID = 17000160;
// The default window of CreateWindowObject (the rename window), the default
// copy window, and the window that offers a new condition's class.
constexpr DWORD kVOKRenameWindowClassID = 17000053;
constexpr DWORD kVOKCopyWindowClassID = 17000338;
constexpr DWORD kVOKConditionsAddWindowClassID = 17000247;

// Edits the block through Display: on a copy unless "ModifyDirect" (always
// direct for a block with an external configuration file); on success the
// copy is assigned back under the block lock and "Configured" becomes
// TRUE. A failed or cancelled edit leaves the block as it was.
BOOL VOKDisplayForEdit(CVOKInfoBlock& block, CZZVOKInfoBlockDisplaySettings* settings);
// VOKDisplayForEdit with fresh settings whose dialog parent is the window.
BOOL VOKDisplayForEditWithParent(CVOKInfoBlock& block, CVOKObject* parent);
// VOKDisplayForEdit with fresh settings naming the window class ("IDW"), and
// a dialog parent.
BOOL VOKDisplayForEditWithClass(CVOKInfoBlock& block, DWORD windowClassId);
BOOL VOKDisplayForEditWithClassAndParent(CVOKInfoBlock& block, DWORD windowClassId, CVOKObject* parent);
// The message routine: nothing is shown in the service, which answers
// IDCANCEL (2).
int VOKShowMessageBox(const CString& text, UINT type, CVOKObject* owner);
// The resource text of the ID (expanded against the block) in a yes/no
// message with the exclamation icon; the answer (IDYES is 6).
int VOKShowMessageBoxYesNo(CVOKInfoBlock& block, DWORD textId);
// The resource text as a warning (MB_OK with the exclamation icon) and as
// information, both without an owner; the answer.
int VOKShowMessageBoxWarning(CVOKInfoBlock& block, DWORD textId);
int VOKShowMessageBoxInformation(CVOKInfoBlock& block, DWORD textId);
// Builds the block's error text for the message display, which the service
// does not show: nothing is shown, logged or returned.
void VOKShowErrors(const CVOKInfoBlock* block, LPARAM extra);
