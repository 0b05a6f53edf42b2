#include "mapiactions/actions/mapi_action_support.h"

#include "core/strings/ascii.h"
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
