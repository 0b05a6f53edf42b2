// Making a new sub-block through its editor, showing a block in a chosen
// window, copying a sub-block through the copy window, and editing several
// blocks together. The windows are reached through the window hooks of
// block_display.h, like Display.
#include <vector>

#include "core/containers/array_ptr.h"
#include "core/containers/infoblock_lock.h"
#include "core/seams.h"
#include "infoblock/associated/associated.h"
#include "infoblock/block/block_display.h"
#include "infoblock/block/block_pointers.h"
#include "infoblock/config_services.h"
#include "infoblock/block/infoblock_config.h"
#include "infoblock/block/names.h"
#include "infoblock/block/infoblock_rare_internal.h"

namespace {

// The class ID of the block that owns the external configuration files (a
// class of the configuration layer, met here through the class registry).
constexpr DWORD kExternalConfigFilesClassID = 13000486;

BOOL IsShowableWindow(const CVOKObject* object) {
  const VOKWindowServices& windows = WindowServices();
  return object != nullptr && windows.isWindow != nullptr && windows.isWindow(object) ? TRUE : FALSE;
}

// Creates a window object of the class ID into the holder; FALSE when none
// can be made or the object is no window.
BOOL MakeWindow(DWORD classId, CVOKPtrAutoDeleteObject& holder) {
  const CRuntimeClass* windowClass = ClassRegistryGetClass(classId);
  if (windowClass == nullptr || !holder.CreateObjectOfClass(CVOKPtrRuntimeClass(windowClass))) return FALSE;
  return IsShowableWindow(holder.GetPtr());
}

// Shows the window for the block with the settings' parent and help folder.
BOOL ShowInWindow(CVOKObject* window, CVOKInfoBlock* block, CZZVOKInfoBlockDisplaySettings* settings) {
  const VOKWindowServices& windows = WindowServices();
  if (windows.showWindowDialog == nullptr) return FALSE;
  return windows.showWindowDialog(window, block, settings->GetDlgParent(),
                                  settings->GetHelpFileFolderRelativePath().GetCString());
}

// The identity a block keeps when it takes the values edited for several
// blocks: its name, "ConfigID" and the named identity items it declares.
class CKeptIdentity {
 public:
  explicit CKeptIdentity(CVOKInfoBlock& block) : m_block(block), m_name(block.GetName().GetCString()) {
    m_configId = block.GetConfigID();
    for (const char16_t* name : kNames) {
      const CZZVOKInfoBlockDataItemInfo* record = block.FindDataItem(CString(name));
      const CVOKObject* value = record != nullptr ? record->GetValueObject() : nullptr;
      if (value == nullptr) continue;
      CVOKObject* saved = VOKCreateObjectOfClass(value->GetRuntimeClass(), RUNTIME_CLASS(CVOKObject));
      if (saved == nullptr) continue;
      if (!saved->SetFrom(value)) {
        delete saved;
        continue;
      }
      m_values.emplace_back(name, std::unique_ptr<CVOKObject>(saved));
    }
  }

  // Puts the kept values back; FALSE when one cannot be written.
  BOOL Restore() {
    m_block.SetName(m_name);
    m_block.SetConfigID(m_configId);
    for (const auto& [name, value] : m_values) {
      CZZVOKInfoBlockDataItemInfo* record = m_block.FindDataItem(CString(name));
      CVOKObject* target = record != nullptr ? record->GetValueObject() : nullptr;
      if (target == nullptr || !target->SetFrom(value.get())) return FALSE;
    }
    return TRUE;
  }

 private:
  static constexpr const char16_t* kNames[] = {u"UniqueKey", u"DisplayName", u"ExternalConfigFileRelativePath"};

  CVOKInfoBlock& m_block;
  CString m_name;
  DWORD m_configId = 0;
  std::vector<std::pair<const char16_t*, std::unique_ptr<CVOKObject>>> m_values;
};

}  // namespace

// --- A new sub-block through its editor -------------------------------------------------------

// Lets the user choose the class of a new sub-block; offered for condition
// sub-blocks only (the conditions-add window). FALSE with the errors here.
BOOL CVOKInfoBlock::DisplayAdd(CZZVOKInfoBlockDisplaySettings* /*settings*/, CVOKPtrRuntimeClass& chosen) {
  chosen.Clear();
  const CRuntimeClass* declared = GetSubBlockClass();
  if (!VOKIsConditionClass(declared)) return ErrorFail();
  CVOKPtrAutoDeleteObject window;
  if (!MakeWindow(kVOKConditionsAddWindowClassID, window)) return ErrorFail();
  const VOKWindowServices& windows = WindowServices();
  if (windows.showWindowDialog == nullptr) return ErrorFail();
  if (!windows.showWindowDialog(window.GetPtr(), this, nullptr, CString())) {
    return ErrorFailFrom(static_cast<CVOKInfoBlock*>(window.GetPtr()));
  }
  const CRuntimeClass* left = windows.infoBlockClass != nullptr ? windows.infoBlockClass(window.GetPtr()) : nullptr;
  if (left == nullptr) return ErrorFail();
  chosen.Attach(left);
  return TRUE;
}

// The block that adds sub-blocks on behalf of this one (borrowed: it must
// outlive this block or be taken away first); null by default. FALSE,
// leaving the delegate as it was, for a delegate that is this block or
// whose own delegates lead back to it.
CVOKInfoBlock* CVOKInfoBlock::GetAddingDelegate() const { return m_rare ? m_rare->addingDelegate : nullptr; }

BOOL CVOKInfoBlock::SetAddingDelegate(CVOKInfoBlock* delegate) {
  for (const CVOKInfoBlock* next = delegate; next != nullptr; next = next->GetAddingDelegate()) {
    if (next == this) return FALSE;
  }
  if (delegate == nullptr && !m_rare) return TRUE;
  Rare().addingDelegate = delegate;
  return TRUE;
}

// Makes a new sub-block through its editor: the class is the one
// DisplayAdd offers when the block declares
// "SubBlocksDynamicAvailableClasses", else the declared sub-block class.
// A transient block of that class with this block as its parent (not yet
// a sub-block) is shown (Display); on OK a declared sub-block assigned from
// it (an entry, for an associated-object list) is attached and put into
// the result. Sub-block modes 1 and 2 give the new block a "ConfigID".
// FALSE with the errors here; a cancelled editor attaches nothing.
// A block with an adding delegate passes the call to the delegate, which
// answers in its place (its errors are taken over here).
BOOL CVOKInfoBlock::AddDynamicSubBlock(CZZVOKInfoBlockDisplaySettings* settings, CVOKPtrObject& result) {
  result.Clear();
  if (CVOKInfoBlock* delegate = GetAddingDelegate()) {
    if (delegate->AddDynamicSubBlock(settings, result)) return TRUE;
    return delegate->GetErrorCount() > 0 ? ErrorFailFrom(delegate) : FALSE;
  }
  if (settings == nullptr) return ErrorFail();
  const CRuntimeClass* declared = GetSubBlockClass();
  if (declared == nullptr) return ErrorFail();
  const CRuntimeClass* newClass = declared;
  if (HasDataItem(u"SubBlocksDynamicAvailableClasses")) {
    CVOKPtrRuntimeClass chosen;
    if (!DisplayAdd(settings, chosen)) return FALSE;
    newClass = chosen.GetClass();
    if (newClass == nullptr) return ErrorFail();
  }
  CVOKPtrAutoDeleteObjectInfoBlock temporary;
  if (!temporary.CreateObjectOfClass(CVOKPtrRuntimeClass(newClass)) || temporary.GetPtr() == nullptr) {
    return ErrorFail();
  }
  CVOKInfoBlock* made = temporary.GetPtr();
  made->SetTransient(TRUE);
  made->SetParentLink(this);
  DWORD configId = 0;
  if (GetSubBlockClassMode() == 1 || GetSubBlockClassMode() == 2) {
    if (!VOKConfigIDAssign(*made)) return ErrorFailFrom(made);
    configId = made->GetConfigID();
  }
  if (!made->Display(settings)) return made->GetErrorCount() > 0 ? ErrorFailFrom(made) : ErrorFail();

  CVOKObject* attached = nullptr;
  if (IsKindOf(RUNTIME_CLASS(CVOKInfoBlocksAssociated))) {
    attached = static_cast<CVOKInfoBlocksAssociated*>(this)->AddAssociated(made);
    if (attached == nullptr) return ErrorFail();
  } else {
    CVOKInfoBlock* block = CreateDeclaredSubBlock(made, GetSubBlockClassFlag(), CString(), -1);
    if (block == nullptr) return ErrorFail();
    block->SetConfigID(configId);
    block->SetTransient(FALSE);
    if (VOKIsRuleBlock(block)) block->SetUserConfigured(TRUE);
    attached = block;
  }
  result.Attach(attached);
  return TRUE;
}

// --- Showing in a chosen window -----------------------------------------------------------------

// Shows the block in a window of the settings' "IDW" (0 becomes the
// rename window's class). No window can be made: FALSE without an error
// record; otherwise the window's answer, with its errors taken over. The
// window works on a copy assigned back on OK (on the block itself with
// "ModifyDirect" or an external configuration file), so a cancelled
// window leaves the block as it was.
BOOL CVOKInfoBlock::CreateWindowObject(CZZVOKInfoBlockDisplaySettings* settings) {
  if (settings == nullptr) return ErrorFail();
  if (settings->GetWindowClassID() == 0) settings->SetWindowClassID(kVOKRenameWindowClassID);
  CVOKPtrAutoDeleteObject window;
  if (!MakeWindow(settings->GetWindowClassID(), window)) return FALSE;
  // The window's controls write into the block they show as the user works,
  // so a cancelled window must not have shown the block itself: it works
  // on a copy that is assigned back on OK, as DisplayForEdit does.
  const BOOL direct = settings->GetModifyDirect() || VOKHasExternalConfigFile(*this);
  CVOKPtrAutoDeleteObjectInfoBlock copy;
  if (!direct && !CreateCopy(copy, settings)) return FALSE;
  CVOKInfoBlock* shown = direct ? this : copy.GetPtr();
  // The copy stands for the block's own file (see DisplayForEdit).
  if (!direct) shown->SetConfigFileStamp(GetConfigFileStamp());
  if (!ShowInWindow(window.GetPtr(), shown, settings)) {
    return ErrorFailFrom(static_cast<CVOKInfoBlock*>(window.GetPtr()));
  }
  if (!direct) {
    CVOKInfoBlockLock lock(GetBusyFlag());
    if (!SetFrom(shown)) return GetErrorCount() > 0 ? FALSE : ErrorFail();
    SetConfigFileStamp(shown->GetConfigFileStamp());
  }
  return TRUE;
}

// --- Copies ---------------------------------------------------------------------------------------

// Duplicates the sub-block through the copy window (the settings' "IDW";
// 0 becomes the copy window's class): a new sub-block of the declared
// class is filled from the block (or, for a block in an external
// configuration file, read from that file) and kept when the user
// confirms: it gets the name entered ("DisplayNameCopy" of the window) as
// "DisplayName", starts disabled, and is saved at once under sub-block
// mode 2. Otherwise the new sub-block is removed again and the answer is
// FALSE. The copy goes into the result.
BOOL CVOKInfoBlock::DisplayCopy(CZZVOKInfoBlockDisplaySettings* settings, CVOKInfoBlock* block, CVOKPtrObject& copy) {
  copy.Clear();
  if (settings == nullptr || block == nullptr) return ErrorFail();
  if (settings->GetWindowClassID() == 0) settings->SetWindowClassID(kVOKCopyWindowClassID);
  CVOKPtrAutoDeleteObject window;
  if (!MakeWindow(settings->GetWindowClassID(), window)) return FALSE;
  const CRuntimeClass* copyWindowClass = ClassRegistryGetClass(kVOKCopyWindowClassID);
  if (copyWindowClass == nullptr || !window.GetPtr()->IsKindOf(copyWindowClass)) return FALSE;
  auto* windowBlock = static_cast<CVOKInfoBlock*>(window.GetPtr());

  CVOKInfoBlock* made = CreateSubBlock(nullptr, 0, CString(), -1);
  if (made == nullptr) return FALSE;
  // Every way out below that does not keep the copy removes it again.
  auto fail = [&](BOOL answer) {
    RemoveSubBlock(made);
    return answer;
  };
  if (VOKHasExternalConfigFile(*block)) {
    CVOKString path;
    if (!VOKGetConfigFileFullPath(*block, path) || path.GetCString().IsEmpty()) {
      return fail(block->GetErrorCount() > 0 ? ErrorFailFrom(block) : ErrorFail());
    }
    const VOKConfigServices& config = ConfigServices();
    if (config.loadBlockFile == nullptr) return fail(ErrorFail());
    if (!config.loadBlockFile(made, path.GetCString())) {
      return fail(made->GetErrorCount() > 0 ? ErrorFailFrom(made) : ErrorFail());
    }
  } else if (!made->SetFrom(block)) {
    return fail(made->GetErrorCount() > 0 ? ErrorFailFrom(made) : ErrorFail());
  }
  // The copy is a block of its own: it never shares the original's file.
  made->SetConfigID(0);
  if (!ShowInWindow(windowBlock, made, settings)) return fail(FALSE);

  CVOKString name;
  if (!windowBlock->ReadNamedValue(u"DisplayNameCopy", &name)) return fail(ErrorFailFrom(windowBlock));
  // The name lives on in the block: an item it lacks is added as a copy.
  const BOOL named = made->HasDataItem(u"DisplayName") ? made->SetDataItemValue(u"DisplayName", &name)
                                                       : (made->AddDataItemCopy(&name, u"DisplayName", 1) != nullptr);
  if (!named) return fail(ErrorFail());
  if (CZZVOKInfoBlockDataItemInfo* record = made->FindDataItem(u"Enabled")) {
    auto* enabled = DYNAMIC_DOWNCAST(mBOOL, record->GetValueObject());
    if (enabled != nullptr) enabled->SetValue(FALSE);
  }
  if (GetSubBlockClassMode() == 1 || GetSubBlockClassMode() == 2) {
    if (!VOKConfigIDAssign(*made)) return fail(ErrorFailFrom(made));
  }
  if (GetSubBlockClassMode() == 2 && !made->SaveConfig(FALSE)) return fail(ErrorFailFrom(made));
  copy.Attach(made);
  return TRUE;
}

BOOL CVOKInfoBlock::DisplayCopyOfSubBlock(CZZVOKInfoBlockDisplaySettings* settings, CVOKInfoBlock* block,
                                          CVOKPtrObject& copy) {
  copy.Clear();
  if (settings == nullptr || block == nullptr) return ErrorFail();
  if (IsSubBlock(block) && VOKHasExternalConfigFile(*block)) {
    const CRuntimeClass* filesClass = ClassRegistryGetClass(kExternalConfigFilesClassID);
    CVOKInfoBlock* files = filesClass != nullptr ? FindAncestorOfClass(filesClass) : nullptr;
    CVOKInfoBlock* filesOwner = files != nullptr ? files->GetParent() : nullptr;
    if (filesOwner == nullptr || filesOwner->GetSubBlockClass() == nullptr ||
        !block->IsKindOf(filesOwner->GetSubBlockClass())) {
      return ErrorFail();
    }
    if (filesOwner->DisplayCopy(settings, block, copy)) return TRUE;
    return filesOwner->GetErrorCount() > 0 ? ErrorFailFrom(filesOwner) : FALSE;
  }
  return DisplayCopy(settings, block, copy);
}

// --- Several blocks at once -------------------------------------------------------------------------

BOOL CVOKInfoBlock::DisplayForEditSeveral(CZZVOKInfoBlockDisplaySettings* settings, CVOKArrayPtrInfoBlock& blocks) {
  if (settings == nullptr || blocks.GetCount() == 0) return ErrorFail();
  std::vector<CVOKInfoBlock*> edited;
  for (INT i = 0; i < blocks.GetCount(); ++i) {
    auto* block = DYNAMIC_DOWNCAST(CVOKInfoBlock, static_cast<CVOKObject*>(blocks.GetAt(i)));
    if (block == nullptr) return ErrorFail();
    edited.push_back(block);
  }
  if (settings->GetWindowClassID() != 0) {
    CVOKPtrAutoDeleteObject window;
    if (!MakeWindow(settings->GetWindowClassID(), window)) return ErrorFail();
    const VOKWindowServices& windows = WindowServices();
    for (CVOKInfoBlock*& block : edited) {
      CVOKInfoBlock* found = windows.getInfoBlock != nullptr ? windows.getInfoBlock(window.GetPtr(), block) : block;
      if (found == nullptr) {
        auto* windowBlock = static_cast<CVOKInfoBlock*>(window.GetPtr());
        return windowBlock->GetErrorCount() > 0 ? ErrorFailFrom(windowBlock) : ErrorFail();
      }
      block = found;
    }
  }
  const CRuntimeClass* common = edited.front()->GetRuntimeClass();
  for (const CVOKInfoBlock* block : edited) {
    if (block->GetRuntimeClass() != common) return ErrorFail();
  }
  CVOKPtrAutoDeleteObjectInfoBlock holder;
  if (!holder.CreateObjectOfClass(CVOKPtrRuntimeClass(common)) || holder.GetPtr() == nullptr) return ErrorFail();
  CVOKInfoBlock* values = holder.GetPtr();
  if (!VOKDisplayForEdit(*values, settings)) return values->GetErrorCount() > 0 ? ErrorFailFrom(values) : FALSE;
  for (CVOKInfoBlock* block : edited) {
    // A worker that holds the block finishes before it changes.
    CVOKInfoBlockLock lock(block->GetBusyFlag());
    CKeptIdentity identity(*block);
    if (!block->SetFrom(values) || !identity.Restore()) {
      return block->GetErrorCount() > 0 ? ErrorFailFrom(block) : ErrorFail();
    }
  }
  return TRUE;
}
