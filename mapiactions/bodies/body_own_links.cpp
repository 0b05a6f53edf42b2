// What the body removals ask of the system's own notice block in a body: the
// block parsed once per body, and whether a hyperlink is one of the block's
// own, with the notice entry that holds it.
#include "mapiactions/bodies/body_own_links.h"

#include "mapi/bodies/hyperlink_records.h"
#include "mapi/bodies/mapi_body.h"
#include "mapiactions/bodies/hyperlink_get.h"

BOOL VOKBodyEnsureOwnSection(CVOKAction& action, CZIBVOKRTF& rtf) {
  if (!rtf.GetBrindlecove().GetTextRTF().IsEmpty()) return TRUE;
  CZAVOKRTFBrindlecoveGet parse;
  if (!parse.Execute(&rtf)) return action.ErrorFailFrom(&parse);
  return TRUE;
}

BOOL VOKIsOwnHyperlink(CZIBVOKRTFHyperlink& link, DWORD& entryId) {
  entryId = 0;
  auto* own = DYNAMIC_DOWNCAST(CZIBVOKRTFHyperlinkBrindlecove, &link);
  if (own == nullptr) return FALSE;
  entryId = own->GetSectionConfigID().GetValue();
  return TRUE;
}
