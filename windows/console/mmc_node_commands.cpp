// The operations of the menu item kinds: each is one generic operation on
// the block a menu item leads to from the node (new, edit, rename, delete,
// copy, enable, disable, run an action, show a window, refresh).
#include "core/seams.h"
#include "dialog/window/window_block.h"
#include "engine/assignment.h"
#include "infoblock/block/block_display.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/rules/block_rules.h"
#include "infoblock/storage/config_road.h"
#include "platform/ui/pickers.h"
#include "windows/console/mmc_node.h"
#include "infoblock/block/infoblock_config.h"

namespace {

// The question asked before an assignment with object selections is
// enabled.
constexpr DWORD kEnableAssignmentQuestion = 15001788;
// The text kind of a block's folder path, the question before a delete.
constexpr DWORD kTextKindFolderPath = 5;

CVOKMenuItem* FindByCommand(CVOKMenuItem* item, INT commandId) {
  if (item->GetCommandID() == commandId && commandId != 0) return item;
  for (INT i = 0; i < item->GetSubItemCount(); ++i) {
    if (CVOKMenuItem* found = FindByCommand(item->GetSubItemAt(i), commandId)) return found;
  }
  return nullptr;
}

// Reads the block's configuration when it is kept in one and not read yet.
BOOL ReadIfNeeded(CVOKInfoBlock* block) {
  if (!block->IsSavedToConfig()) return TRUE;
  return VOKConfigReadIfNeeded(*block, CString(), FALSE);
}

// The block whose file holds the block: the block itself when it has a
// file of its own, else the nearest block above it with one; the block
// itself when none has.
CVOKInfoBlock* FileHolderOf(CVOKInfoBlock* block) {
  for (CVOKInfoBlock* holder = block; holder != nullptr; holder = holder->GetParent()) {
    if (holder->GetConfigID() != 0) return holder;
  }
  return block;
}

// Writes the block's configuration when it is kept in one: a block saved
// with its parent goes to disk with the file that holds it, so the change
// is not written beside that file and lost on the next read. A block in an
// external file is written by its owner.
BOOL SaveIfKept(CVOKInfoBlock* block) {
  if (VOKHasExternalConfigFile(*block) || !block->IsSavedToConfig()) return TRUE;
  CVOKInfoBlock* holder = FileHolderOf(block);
  if (!holder->SaveConfig(FALSE)) return block->ErrorFailFrom(holder);
  return TRUE;
}

}  // namespace

BOOL CVOKMMCNode::ClassIDOf(CVOKObject* object, DWORD& classId) {
  classId = 0;
  if (object == nullptr) return TRUE;
  const auto* value = DYNAMIC_DOWNCAST(mDWORD, object);
  if (value == nullptr) return FALSE;
  classId = value->GetValue();
  return TRUE;
}

void CVOKMMCNode::PrepareSettings(CZZVOKInfoBlockDisplaySettings& settings) {
  CVOKString folder;
  if (!GetHelpFolderPath(folder)) ClearErrors();  // a node without help still edits
  settings.SetHelpFileFolderRelativePath(folder.GetCString());
}

BOOL CVOKMMCNode::RunMenuCommand(INT commandId) {
  CVOKWindowMMCNode* window = GetWindow();
  if (window == nullptr) return TRUE;
  CVOKMenuItem* item = FindByCommand(&window->GetMainMenu(), commandId);
  if (item == nullptr) item = FindByCommand(&window->GetViewMenu(), commandId);
  if (item == nullptr) return TRUE;
  return RunMenuItem(item);
}

BOOL CVOKMMCNode::RunMenuItemByText(DWORD textId) {
  CVOKWindowMMCNode* window = GetWindow();
  if (window == nullptr) return TRUE;
  CVOKMenuItem* item = window->GetMainMenu().FindItem(textId);
  if (item == nullptr) item = window->GetViewMenu().FindItem(textId);
  if (item == nullptr) return TRUE;
  return RunMenuItem(item);
}

BOOL CVOKMMCNode::RunMultiSelectCommand(INT /*commandId*/, const std::vector<CVOKMMCNode*>& /*nodes*/) { return TRUE; }

BOOL CVOKMMCNode::RunMenuItem(CVOKMenuItem* item) {
  if (item == nullptr) return ErrorFail();
  CVOKInfoBlock* base = GetBaseBlock();
  if (base == nullptr) return ErrorFail();
  CVOKInfoBlock* target = base;
  CVOKObject* found = base;
  if (!item->GetLookup().IsEmpty()) {
    found = VOKFindByLookup(base, item->GetLookup(), FALSE);
    target = DYNAMIC_DOWNCAST(CVOKInfoBlock, found);
  }
  // A new block on a result node goes into the parent's block.
  CVOKInfoBlock* newBase = target;
  if (GetParentNode() != nullptr && GetParentNode()->GetInfoBlock() != nullptr && IsResultNode()) {
    newBase = GetParentNode()->GetInfoBlock();
  }
  CVOKObject* classIdObject = item->GetOwnedObject().GetPtr();
  CVOKWindowMMCNode* window = GetWindow();
  BOOL result = FALSE;
  switch (item->GetKind()) {
    case kMenuSeparator:
    case kMenuSubmenu: result = TRUE; break;
    case kMenuNew: result = CreateNewBlock(newBase); break;
    case kMenuEdit: result = DisplayBlock(target, classIdObject, FALSE); break;
    case kMenuEditDirect: result = DisplayBlock(target, classIdObject, TRUE); break;
    case kMenuEnable: result = EnableBlock(target); break;
    case kMenuRename: result = RenameBlock(target); break;
    case kMenuDelete: return DeleteBlock(target);  // the node may be gone now
    case kMenuCopy: result = CopyBlock(target); break;
    case kMenuDisable: result = DisableBlock(target); break;
    case kMenuRunAction: result = RunActionOfClass(target, classIdObject); break;
    case kMenuShowWindow: result = ShowWindowOfClass(target, classIdObject); break;
    case kMenuRefresh: result = RefreshNode(); break;
    default:
      if (window == nullptr) return ErrorFail();
      if (!window->RunNodeCommand(this, item, found)) return ErrorFailFrom(window);
      return TRUE;
  }
  if (window != nullptr) window->OnMenuCommand(this, result, item);
  return result;
}

BOOL CVOKMMCNode::Activate() {
  if (IsResultNode()) {
    CVOKInfoBlock* block = GetBaseBlock();
    if (block == nullptr) return TRUE;
    return DisplayBlock(block, nullptr, FALSE);
  }
  SelectInConsole();
  return TRUE;
}

BOOL CVOKMMCNode::CreateNewBlock(CVOKInfoBlock* target) {
  if (target == nullptr) return ErrorFail();
  CZZVOKInfoBlockDisplaySettings settings;
  PrepareSettings(settings);
  CVOKPtrObject made;
  if (!target->AddDynamicSubBlock(&settings, made)) return ErrorFailFrom(target);
  auto* block = DYNAMIC_DOWNCAST(CVOKInfoBlock, made.GetTyped());
  if (block == nullptr) return TRUE;
  if (!SaveIfKept(block)) return ErrorFailFrom(block);
  const DWORD classId = ClassRegistryGetID(target->GetSubBlockClass());
  if (classId == 0) return ErrorFail();
  // On a result node the new block is a sibling: the parent declares it.
  CVOKMMCNode* owner = (IsResultNode() && GetParentNode() != nullptr) ? GetParentNode() : this;
  CVOKWindowMMCNode* window = owner->GetWindow();
  if (window == nullptr) return TRUE;
  if (CZZVOKWindowMMCNodeSub* declaration = window->FindResultDeclaration(classId)) {
    owner->AddResultNode(declaration->GetWindowClassID(), block);
    return TRUE;
  }
  if (CZZVOKWindowMMCNodeSub* declaration = window->FindScopeDeclaration(classId)) {
    CVOKMMCNode* node = owner->AddScopeNode(declaration->GetWindowClassID(), block);
    if (node == nullptr) return ErrorFail();
    owner->ExpandInConsole();
    node->SelectInConsole();
  }
  return TRUE;
}

BOOL CVOKMMCNode::DisplayBlock(CVOKInfoBlock* block, CVOKObject* classIdObject, BOOL modifyDirect) {
  if (block == nullptr) return ErrorFail();
  DWORD classId = 0;
  if (!ClassIDOf(classIdObject, classId)) return ErrorFail();
  CZZVOKInfoBlockDisplaySettings settings;
  settings.SetModifyDirect(modifyDirect);
  if (classIdObject != nullptr) settings.SetWindowClassID(classId);
  PrepareSettings(settings);
  if (!VOKDisplayForEdit(*block, &settings)) {
    if (block->HasErrorCode(VOK_ERROR_CANCELLED)) return TRUE;
    if (block->GetErrorCount() == 0) return TRUE;  // no window to show: nothing to do
    return ErrorFailFrom(block);
  }
  if (!IsConsoleRoot()) UpdateViews();
  return TRUE;
}

BOOL CVOKMMCNode::RenameBlock(CVOKInfoBlock* block) {
  if (block == nullptr) return ErrorFail();
  CZZVOKInfoBlockDisplaySettings settings;
  PrepareSettings(settings);
  if (!ReadIfNeeded(block)) return ErrorFailFrom(block);
  if (block->CreateWindowObject(&settings)) {
    if (!SaveIfKept(block)) return ErrorFailFrom(block);
    UpdateViews();
  }
  return TRUE;
}

BOOL CVOKMMCNode::DeleteBlock(CVOKInfoBlock* block) {
  if (block == nullptr || block->GetParent() == nullptr) return ErrorFail();
  CVOKString question;
  block->GetKindText(kTextKindFolderPath, question);
  block->ClearErrors();
  if (question.IsEmpty()) return ErrorFailEmpty();
  if (VOKShowMessageBox(question.GetCString(), MB_YESNO | MB_ICONEXCLAMATION, nullptr) != IDYES) return TRUE;
  // The file goes first: when it cannot be deleted, the node and the block
  // stay and the node keeps the reason.
  if (block->GetConfigID() != 0 && !VOKDeleteConfigFile(*block, CString())) return ErrorFailFrom(block);
  CVOKInfoBlock* parent = block->GetParent();
  // A block kept in its parent's file leaves that file too.
  CVOKInfoBlock* holder = (block->GetConfigID() == 0 && block->IsSavedToConfig()) ? FileHolderOf(parent) : nullptr;
  if (holder != nullptr && holder->GetConfigID() == 0) holder = nullptr;
  CVOKMMCNode* parentNode = GetParentNode();
  RemoveFromConsole();  // this node is deleted now: only locals from here
  parent->RemoveSubBlock(block);
  if (holder != nullptr && !holder->SaveConfig(FALSE) && parentNode != nullptr) {
    parentNode->ErrorFailFrom(holder);
    parentNode->ShowErrorsUnlessDeclined();
  }
  return TRUE;
}

BOOL CVOKMMCNode::CopyBlock(CVOKInfoBlock* block) {
  CVOKMMCNode* parentNode = GetParentNode();
  CVOKWindowMMCNode* window = GetWindow();
  if (parentNode == nullptr || window == nullptr || block == nullptr) return ErrorFail();
  CVOKInfoBlock* parentBlock = block->GetParent();
  if (parentBlock == nullptr || !parentBlock->IsOfSubBlockClass(block)) return ErrorFail();
  CZZVOKInfoBlockDisplaySettings settings;
  PrepareSettings(settings);
  if (!ReadIfNeeded(block)) return ErrorFailFrom(block);
  CVOKPtrObject copy;
  if (!parentBlock->DisplayCopyOfSubBlock(&settings, block, copy)) {
    if (parentBlock->HasErrorCode(VOK_ERROR_CANCELLED) || parentBlock->GetErrorCount() == 0) return TRUE;
    return ErrorFailFrom(parentBlock);
  }
  auto* made = DYNAMIC_DOWNCAST(CVOKInfoBlock, copy.GetTyped());
  if (made == nullptr) return ErrorFail();
  parentNode->AddResultNode(window->GetClassID(), made);
  return TRUE;
}

BOOL CVOKMMCNode::EnableBlock(CVOKInfoBlock* block) {
  if (block == nullptr) return ErrorFail();
  if (!ReadIfNeeded(block)) return ErrorFailFrom(block);
  if (auto* assignment = DYNAMIC_DOWNCAST(CZPVOKAssignment, block)) {
    if (assignment->HasObjectSelections()) {
      if (VOKShowMessageBoxYesNo(*block, kEnableAssignmentQuestion) != IDYES) return TRUE;
      return CopyBlock(block);
    }
  }
  return SetEnabledBlock(block, TRUE);
}

BOOL CVOKMMCNode::DisableBlock(CVOKInfoBlock* block) {
  if (block == nullptr) return ErrorFail();
  if (!ReadIfNeeded(block)) return ErrorFailFrom(block);
  return SetEnabledBlock(block, FALSE);
}

BOOL CVOKMMCNode::SetEnabledBlock(CVOKInfoBlock* block, BOOL enabled) {
  mBOOL value(enabled ? TRUE : FALSE);
  if (block->SetOrAddDataItem(&value, CVOKString(CString(u"Enabled")), kItemSaved) == nullptr) {
    return ErrorFailFrom(block);
  }
  if (!SaveIfKept(block)) return ErrorFailFrom(block);
  UpdateViews();
  return TRUE;
}

BOOL CVOKMMCNode::ShowWindowOfClass(CVOKInfoBlock* block, CVOKObject* classIdObject) {
  DWORD classId = 0;
  if (classIdObject == nullptr || !ClassIDOf(classIdObject, classId)) return ErrorFail();
  CVOKPtrAutoDeleteObject holder;
  const CRuntimeClass* runtimeClass = ClassRegistryGetClass(classId);
  if (runtimeClass == nullptr) return ErrorFail();
  if (!holder.CreateObjectOfClass(CVOKPtrRuntimeClass(runtimeClass))) return ErrorFail();
  auto* window = DYNAMIC_DOWNCAST(CVOKWindow, holder.GetPtr());
  if (window == nullptr) return ErrorFail();
  CVOKString folder;
  if (!GetHelpFolderPath(folder)) ClearErrors();
  // A window that cannot open says why; one the user closed is no failure.
  if (window->ShowWindowDialog(block, nullptr, folder.GetCString())) return TRUE;
  if (window->HasErrorCode(VOK_ERROR_CANCELLED)) return TRUE;
  if (window->GetErrorCount() > 0) return ErrorFailFrom(window);
  return TRUE;
}

BOOL CVOKMMCNode::RunActionOfClass(CVOKInfoBlock* block, CVOKObject* classIdObject) {
  DWORD classId = 0;
  if (block == nullptr || classIdObject == nullptr || !ClassIDOf(classIdObject, classId)) return ErrorFail();
  const CRuntimeClass* runtimeClass = ClassRegistryGetClass(classId);
  if (runtimeClass == nullptr) return ErrorFail();
  CVOKPtrRuntimeClass actionClass;
  actionClass.Attach(runtimeClass);
  if (!VOKRunTempAction(*this, actionClass, block, nullptr, nullptr)) return FALSE;
  return TRUE;
}

BOOL CVOKMMCNode::RefreshNode() {
  CVOKWindowMMCNode* window = GetWindow();
  if (window == nullptr) return ErrorFail();
  if (IsResultNode()) {
    if (!window->ReloadNodeData(this)) return ErrorFailFrom(window);
    UpdateViews();
    return TRUE;
  }
  ClearResultNodes(TRUE);
  if (!window->ReloadNodeData(this)) return ErrorFailFrom(window);
  InsertChildren(TRUE);
  return ShowResults(TRUE);
}
