// What the mail actions share: taking a source-and-destination input apart by
// class, repeating a call with 8-bit text when the library refuses wide text
// (only for that refusal, never for other failures), the 8-bit form of a name
// (which fails rather than lose characters the code page lacks), storing an
// interface the library returned, and choosing a window by the kind of policy
// around a block.
#include "mapiactions/actions/mapi_action_support.h"

#include "core/strings/ascii.h"
#include "infoblock/block/block_display.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "mapi/folders/mapi_folder.h"
#include "system/files/pst_files.h"
#include "system/framework_classes.h"
#include "platform/mapi/mapi_types.h"
#include "platform/nls/codepage.h"

BOOL IsMapiWideTextRefused(HRESULT result) {
  return result == MAPI_E_BAD_CHARWIDTH || result == MAPI_E_UNKNOWN_FLAGS ? TRUE : FALSE;
}

BOOL MapiNarrowText(const CString& text, UINT codePage, std::string& out) {
  out.clear();
  if (text.IsEmpty()) return TRUE;
  CVOKStringASCII narrow;
  if (!narrow.SetFromUnicode(text.GetString(), codePage == 0 ? GetACP() : codePage)) return FALSE;
  out = narrow.GetText();
  return TRUE;
}

BOOL MapiStoreInterface(CVOKAction& action, CVOKPtrIUnknown& holder, IUnknown* returned) {
  if (returned != nullptr) holder.QueryInterfaceFrom(returned, TRUE);
  if (holder.GetTyped() == nullptr) return action.ErrorFailNullObject();
  return TRUE;
}

const CRuntimeClass* MapiPolicyObjectClass(CVOKInfoBlock& block) {
  auto* policy = DYNAMIC_DOWNCAST(CZPVOKPolicy, VOKFindParentOfClass(&block, RUNTIME_CLASS(CZPVOKPolicy)));
  return policy != nullptr ? policy->GetObjectClass() : nullptr;
}

BOOL MapiDisplayByPolicy(CVOKInfoBlock& block, CZZVOKInfoBlockDisplaySettings* settings, DWORD archiveWindow,
                         DWORD publicFolderWindow, DWORD mailboxWindow) {
  const CRuntimeClass* objects = MapiPolicyObjectClass(block);
  if (settings == nullptr || objects == nullptr) return block.ErrorFail();
  DWORD window = mailboxWindow;
  if (objects->IsDerivedFrom(RUNTIME_CLASS(CZIBVOKPSTFile))) {
    window = archiveWindow;
  } else if (objects->IsDerivedFrom(RUNTIME_CLASS(CZIBVOKMapiPublicFolder))) {
    window = publicFolderWindow;
  }
  settings->SetWindowClassID(window);
  return block.CVOKInfoBlock::Display(settings);
}
