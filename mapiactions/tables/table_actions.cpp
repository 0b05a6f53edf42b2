// Opening the contents and hierarchy tables of mail containers and folders into
// table blocks. The table's interface is stored in the pair's table block and
// released with it.
#include "mapiactions/tables/table_actions.h"

#include "infoblock/errors/error_list.h"
#include "infoblock/rules/input.h"
#include "mapi/folders/mapi_folder.h"
#include "mapi/runtime/mapi_library.h"
#include "mapi/tables/mapi_table_block.h"
#include "mapiactions/actions/mapi_action_support.h"
#include "mapiactions/folders/folder_actions.h"
#include "platform/mapi/mapi_interfaces.h"

namespace {

// Both table actions funnel into one helper, which checks the pair, gets the container's interface
// and asks it for a table. The kind picks the MAPI call and decides whether a closed folder is
// opened first. The constructors set the source and destination classes for the pair, and the
// folder variants narrow the source while inheriting Execute. The running action is handed to the
// helper, so failures are reported through it.
enum class TableKind { kContents, kHierarchy };

// The table of the kind of the pair's container, stored into the pair's
// table block.
BOOL OpenContainerTable(CVOKAction& action, CVOKObject* input, TableKind kind) {
  auto* pair = DYNAMIC_DOWNCAST(CZIBVOKSourceAndDestination, input);
  if (pair == nullptr) return action.ErrorFail();
  auto* table = DYNAMIC_DOWNCAST(CZIBVOKMapiTable, pair->GetDestination());
  if (table == nullptr) return action.ErrorFail();
  // Tested before the source is looked at, so a repeated run keeps the table it has; the block
  // must be closed before it can take a table of the other kind.
  if (table->IsOpen()) return TRUE;
  auto* container = DYNAMIC_DOWNCAST(CZIBVOKMapiContainer, pair->GetSource());
  if (container == nullptr) return action.ErrorFail();
  if (kind == TableKind::kHierarchy) {
    auto* folder = DYNAMIC_DOWNCAST(CZIBVOKMapiFolder, container);
    // A container that is no folder gives null here and goes on without an opening step.
    if (folder != nullptr && !folder->IsOpen()) {
      CZAVOKMapiFolderOpen open;
      // The nested action is a local, so its errors are carried over to the caller's action before
      // it goes out of scope.
      if (!open.Run(folder, FALSE)) return action.ErrorFailFrom(&open);
    }
  }
  // The raw pointer below comes from this holder, which must stay in scope through both table
  // calls and the last-error lookup.
  CVOKMapiPtrIMAPIContainer holder;
  if (!container->GetInterface(&holder)) return action.ErrorFailFrom(container);
  auto* mapiContainer = static_cast<IMAPIContainer*>(holder.GetTyped());
  if (mapiContainer == nullptr) return action.ErrorFail();
  LPMAPITABLE opened = nullptr;
  auto call = [&](ULONG flags) {
    return kind == TableKind::kContents ? mapiContainer->GetContentsTable(flags, &opened)
                                        : mapiContainer->GetHierarchyTable(flags, &opened);
  };
  HRESULT result = call(MAPI_UNICODE);
  // Only a refusal of wide text leads here; the second result then replaces the first, so a
  // refusal followed by success with flags 0 passes the check below.
  if (IsMapiWideTextRefused(result)) result = call(0);
  if (IsFailedMapiResult(result)) return action.ErrorFailMapiLastError(result, &holder);
  return MapiStoreInterface(action, table->GetTableInterface(), opened);
}

}  // namespace

IMPLEMENT_DYNCREATE(CZAVOKMapiContainerTableContentsOpen, CVOKAction)

CZAVOKMapiContainerTableContentsOpen::CZAVOKMapiContainerTableContentsOpen(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiContainer),
                                                  RUNTIME_CLASS(CZIBVOKMapiTable));
}

BOOL CZAVOKMapiContainerTableContentsOpen::Execute(CVOKObject* object) {
  return OpenContainerTable(*this, object, TableKind::kContents);
}

IMPLEMENT_DYNCREATE(CZAVOKMapiFolderMessagesTableOpen, CZAVOKMapiContainerTableContentsOpen)

CZAVOKMapiFolderMessagesTableOpen::CZAVOKMapiFolderMessagesTableOpen(DWORD classId)
    : CZAVOKMapiContainerTableContentsOpen(classId) {
  // Runs after the base constructor has named the general container class, so the order leaves the
  // folder class as the last one set.
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiFolder),
                                                  RUNTIME_CLASS(CZIBVOKMapiTable));
}

IMPLEMENT_DYNCREATE(CZAVOKMapiContainerTableSubfoldersOpen, CVOKAction)

CZAVOKMapiContainerTableSubfoldersOpen::CZAVOKMapiContainerTableSubfoldersOpen(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiContainer),
                                                  RUNTIME_CLASS(CZIBVOKMapiTable));
}

BOOL CZAVOKMapiContainerTableSubfoldersOpen::Execute(CVOKObject* object) {
  return OpenContainerTable(*this, object, TableKind::kHierarchy);
}

IMPLEMENT_DYNCREATE(CZAVOKMapiFolderSubfoldersTableOpen, CZAVOKMapiContainerTableSubfoldersOpen)

CZAVOKMapiFolderSubfoldersTableOpen::CZAVOKMapiFolderSubfoldersTableOpen(DWORD classId)
    : CZAVOKMapiContainerTableSubfoldersOpen(classId) {
  // The folder handed in may still be closed, because the inherited Execute takes the hierarchy
  // path.
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiFolder),
                                                  RUNTIME_CLASS(CZIBVOKMapiTable));
}
