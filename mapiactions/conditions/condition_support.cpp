// What the mail conditions share: their title and summary texts by text kind
// (title before the block is configured, summary after), reading a long
// property with a value for a missing one, matching a list of texts against the
// wanted ones by the condition's match type, and the mail object a folder
// stands for.
#include "mapiactions/conditions/condition_support_internal.h"

#include "core/values.h"
#include "engine/condition_types.h"
#include "infoblock/errors/error_list.h"
#include "mapi/objects/mapi_session_block.h"
#include "mapiactions/messages/prop_actions.h"
#include "system/access/mail_properties.h"

namespace {

constexpr DWORD kTextTitle = 1;
constexpr DWORD kTextSummary = 18;

}  // namespace

DWORD VOKMailConditionText(const CVOKInfoBlock& block, DWORD textKind, DWORD title, DWORD summary, DWORD otherwise) {
  if (textKind == kTextTitle) return title;
  if (textKind == kTextSummary) return VOKIsConfiguredItem(block) ? summary : title;
  return otherwise;
}

BOOL VOKMailReadLongProperty(CVOKCondition& condition, CVOKInfoBlock& object, DWORD tag, LONG missing, LONG& value) {
  value = missing;
  CZIBVOKMapiProp prop(tag);
  CZAVOKMapiObjectPropRead read;
  if (!read.RunWithSourceAndDestination(&object, &prop)) return condition.ErrorFailFrom(&read);
  if (read.GetResultPropertyDoesNotExist()) return TRUE;
  mLONG number;
  const CVOKObject* held = prop.GetValueHolder().GetPtr();
  if (held == nullptr || !number.SetFrom(held)) return condition.ErrorFail();
  value = number.GetValue();
  return TRUE;
}

BOOL VOKMailMatchStrings(const CVOKArrayString& values, const CVOKArrayString& wanted, DWORD matchType) {
  if (values.GetCount() == 0 || wanted.GetCount() == 0) return FALSE;
  for (INT i = 0; i < wanted.GetCount(); ++i) {
    const CString text = wanted.GetAt(i).GetCString();
    BOOL found = FALSE;
    for (INT j = 0; j < values.GetCount() && !found; ++j) {
      if (values.GetAt(j).GetCString().CompareNoCase(text) == 0) found = TRUE;
    }
    if (found && matchType == 0) return TRUE;
    if (!found && matchType != 0) return FALSE;
  }
  return matchType != 0 ? TRUE : FALSE;
}

CVOKInfoBlock* VOKMailObjectSourceOf(CVOKInfoBlock& folder) {
  const CString name(u"MailObjectSource");
  for (CVOKInfoBlock* up = &folder; up != nullptr; up = up->GetParent()) {
    if (auto* session = DYNAMIC_DOWNCAST(CZIBVOKMapiSession, up)) {
      CVOKInfoBlock* owner = nullptr;
      session->GetLogonOwner(owner);
      return owner;
    }
    // A block that names the source itself (a folder list asks its
    // session the same way).
    if (up == &folder) {
      if (auto* named = DYNAMIC_DOWNCAST(CVOKInfoBlock, folder.FindSubBlock(name))) return named;
    }
  }
  return nullptr;
}
