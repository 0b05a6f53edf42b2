// Fetching a moved attachment back: the file one of the program's own
// hyperlinks points to becomes an attachment of the message again (unless the
// message holds it already) and the link's notice entry goes. Only a file the
// system stored for the message's owner comes back; any other link is refused
// (VOKStoredLinkCheck) and the message stays as it was.
#include "mapiactions/attachments/hyperlink_reattach.h"

#include "core/strings/literal.h"
#include "infoblock/errors/error_list.h"
#include "infoblock/rules/block_rules.h"
#include "infoblock/rules/input.h"
#include "mapi/bodies/hyperlink_records.h"
#include "mapi/bodies/mapi_body.h"
#include "mapi/messages/mapi_message_block.h"
#include "mapiactions/attachments/attachment_actions.h"
#include "mapiactions/bodies/body_own_links.h"
#include "mapiactions/bodies/hyperlink_lists.h"
#include "mapiactions/bodies/message_hyperlinks.h"
#include "mapiactions/conditions/message_object_conditions.h"
#include "mapiactions/messages/body_action_declarations.h"
#include "mapiactions/messages/prop_actions.h"
#include "infoblock/block/text_kinds.h"

IMPLEMENT_DYNCREATE(CZAVOKMapiMessageHyperlinkReattach, CVOKAction)

CZAVOKMapiMessageHyperlinkReattach::CZAVOKMapiMessageHyperlinkReattach(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKRTFHyperlink));
  const mBOOL configured(TRUE);
  SetDataItemValue(CString(u"Configured"), &configured);
}

DWORD CZAVOKMapiMessageHyperlinkReattach::GetTextResourceID(DWORD textKind) const {
  switch (textKind) {
    case kTextKindDisplayName: return 15000490;
    case kTextKindDescriptionShort: return 15000491;
    default: return CVOKAction::GetTextResourceID(textKind);
  }
}

BOOL CZAVOKMapiMessageHyperlinkReattach::Execute(CVOKObject* object) {
  auto* link = DYNAMIC_DOWNCAST(CZIBVOKRTFHyperlinkBrindlecove, object);
  if (link == nullptr || link->GetSectionConfigID().GetValue() == 0) return ErrorFail();
  auto* rtf = DYNAMIC_DOWNCAST(CZIBVOKRTF, link->FindAncestorOfClass(RUNTIME_CLASS(CZIBVOKRTF)));
  if (rtf == nullptr) return ErrorFail();

  // The notice entry the link names, one of the notice's direct entries
  // (found there, not by a walk of everything below them); an entry that
  // is gone already leaves nothing to do.
  if (!VOKBodyEnsureOwnSection(*this, *rtf)) return FALSE;
  CVOKInfoBlock* sections = rtf->GetBrindlecove().GetSections();
  CVOKInfoBlock* entry =
      sections != nullptr ? sections->FindBlockByConfigID(link->GetSectionConfigID().GetValue(), FALSE) : nullptr;
  if (entry == nullptr) return TRUE;
  // A link that names no file with an extension is no moved attachment.
  if (link->GetHyperlinkUnicode().GetCString().Find(u'.') < 0) return TRUE;
  auto* message = DYNAMIC_DOWNCAST(CZIBVOKMapiMessage, link->FindAncestorOfClass(RUNTIME_CLASS(CZIBVOKMapiMessage)));
  if (!entry->IsKindOf(RUNTIME_CLASS(CZIBVOKRTFBrindlecoveSection)) || message == nullptr) return ErrorFail();
  if (!MapiOpenObjectIfClosed(*this, message)) return FALSE;

  // The linked file's bytes, only from a file the system stored for the
  // message's owner: the read refuses any other link and asks nothing.
  if (!VOKRunTempAction(*this, CVOKPtrRuntimeClass(RUNTIME_CLASS(CZAVOKRTFHyperlinkFileRead)), link, nullptr,
                        nullptr)) {
    return FALSE;
  }
  // Whether the message holds the file already: its list is filled first,
  // so that a second reattach adds no second copy.
  if (!VOKRunTempAction(*this, CVOKPtrRuntimeClass(RUNTIME_CLASS(CZAVOKMapiMessageAttachmentsGet)), message, nullptr,
                        nullptr)) {
    return FALSE;
  }
  BOOL exists = FALSE;
  if (!VOKEvaluateTempConditionSourceAndDestination(*this, RUNTIME_CLASS(CZCVOKMapiMessageAttachmentExists), link,
                                                    message, &exists)) {
    return FALSE;
  }
  if (!exists) {
    if (!VOKRunTempAction(*this, CVOKPtrRuntimeClass(RUNTIME_CLASS(CZAVOKMapiMessageAttachmentAddFromFile)), link,
                          message, nullptr)) {
      return FALSE;
    }
    CZAVOKMapiMessageSaveChanges save;
    if (!save.Execute(message)) return ErrorFail();
  }
  // The entry goes and the body is written back.
  return VOKRunTempAction(*this, CVOKPtrRuntimeClass(RUNTIME_CLASS(CZAVOKMapiMessageHyperlinkDelete)), link, nullptr,
                          nullptr);
}
