// Actions on one hyperlink of a message's body: removing it, or pointing it
// somewhere else; either way the body is written back to the message. A removed
// link of the system's own takes its notice entry with it, and once no notice
// entry holds a link the message's linked attachments are deleted too.
#include "mapiactions/bodies/message_hyperlinks.h"

#include <string>

#include "core/strings/no_case.h"
#include "infoblock/errors/error_list.h"
#include "infoblock/rules/input.h"
#include "mapi/bodies/mapi_body.h"
#include "mapi/messages/mapi_message_block.h"
#include "mapiactions/bodies/body_text.h"
#include "mapiactions/bodies/body_write.h"
#include "infoblock/block/text_kinds.h"

namespace {

// Starts at the given block itself, so a block that already is of the wanted class comes back as
// its own ancestor; otherwise the nearest matching parent wins. A null block gives null. The
// pointer is borrowed from the block tree, and callers must check it, since a block outside a
// message has no such parent.
template <class Block>
Block* LinkAncestor(CVOKInfoBlock* block) {
  for (CVOKInfoBlock* up = block; up != nullptr; up = up->GetParent()) {
    if (auto* found = DYNAMIC_DOWNCAST(Block, up)) return found;
  }
  return nullptr;
}

// Sets the data item by its name, not through a member. The delete action below calls this from
// its constructor because it adds no settings of its own that a user would have to fill in; the
// redirect action does not call it, and its description depends on IsConfigured().
void MarkLinkActionConfigured(CVOKAction& action) {
  const mBOOL configured(TRUE);
  action.SetDataItemValue(CString(u"Configured"), &configured);
}

// TRUE when an entry of the body's notice block still holds a link.
bool NoticeEntryHoldsLink(CZIBVOKRTF& body) {
  auto* sections = DYNAMIC_DOWNCAST(CZIBVOKRTFBrindlecoveSections, body.GetBrindlecove().GetSections());
  // A body whose notice block has no sections of this class counts as holding no link, which lets
  // the delete action go on to the linked attachments.
  if (sections == nullptr) return false;
  for (INT i = 0; i < sections->GetSubBlockCountDirect(); ++i) {
    CZIBVOKRTFBrindlecoveSection* section = sections->GetSectionAt(i);
    if (section != nullptr &&
        VOKFindNoCase(section->GetTextRTF().GetCString().view(), u"://") != std::u16string::npos) {
      return true;
    }
  }
  return false;
}

}  // namespace

// --- Delete ---------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKMapiMessageHyperlinkDelete, CZAVOKRTFHyperlinkDelete)

CZAVOKMapiMessageHyperlinkDelete::CZAVOKMapiMessageHyperlinkDelete(DWORD classId) : CZAVOKRTFHyperlinkDelete(classId) {
  MarkLinkActionConfigured(*this);
}

// The order matters: the base class takes the link out of the body's blocks first, the notice is
// then checked for what is left, and the body is written last so that the message receives the
// finished text. The message is found by walking up from the link after the removal, so the link
// block must still know its parent at that point.
BOOL CZAVOKMapiMessageHyperlinkDelete::Execute(CVOKObject* object) {
  if (!CZAVOKRTFHyperlinkDelete::Execute(object)) return FALSE;
  auto* link = DYNAMIC_DOWNCAST(CZIBVOKRTFHyperlink, object);
  CZIBVOKMapiMessage* message = link != nullptr ? LinkAncestor<CZIBVOKMapiMessage>(link) : nullptr;
  if (message == nullptr) return ErrorFail();
  // The check must follow the base class's Execute, or the entry of the link being removed would
  // still be counted. When the base class reports that the whole notice text went, the sections
  // are not searched at all.
  if (GetResultAllBrindlecoveTextRemoved().GetValue() || !NoticeEntryHoldsLink(message->GetBody())) {
    // The linked attachments go with the last link; how that goes does not
    // decide this action.
    CZAVOKMapiAttachmentDeleteLinkedAttachments linked;
    (void)linked.Execute(message);
  }
  CZAVOKMapiMessageBodyWriteRTF write;
  // A failed write is reported with the write action's own error. By then the blocks have changed
  // and the linked attachments may be gone, so a failure here does not mean that nothing happened.
  if (!write.Execute(message)) return ErrorFailFrom(&write);
  return TRUE;
}

DWORD CZAVOKMapiMessageHyperlinkDelete::GetTextResourceID(DWORD textKind) const {
  switch (textKind) {
    case kTextKindDisplayName: return 15000558;
    case kTextKindDescriptionShort: return 15000557;
    default: return CZAVOKRTFHyperlinkDelete::GetTextResourceID(textKind);
  }
}

// --- Redirect -------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKMapiMessageHyperlinkRedirect, CVOKAction)

CZAVOKMapiMessageHyperlinkRedirect::CZAVOKMapiMessageHyperlinkRedirect(DWORD classId) : CVOKAction(classId) {
  // Declares a hyperlink block as the input; Execute still checks the class of the object it is
  // given.
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKRTFHyperlink));
  // Each item is registered with the address of a member, so values set through the item are the
  // ones Execute reads from the member. The names identify the saved settings and must stay the
  // same for stored actions to find them.
  AddDataItem(&m_redirectType, CVOKString(u"RedirectType"), kItemSaved);
  AddDataItem(&m_redirectWordsSource, CVOKString(u"RedirectWordsSource"), kItemSaved);
  AddDataItem(&m_redirectWordsDestination, CVOKString(u"RedirectWordsDestination"), kItemSaved);
  AddDataItem(&m_redirectEntireHyperlink, CVOKString(u"RedirectEntireHyperlink"), kItemSaved);
}

// Works out the new target in its readable form, encodes it for the place the link stands in,
// swaps it into the link's container, and then swaps the container in the body's text. Everything
// up to the store of that text works on local copies, so a failure before then leaves both body
// and link as they were. The link's own fields follow only after the body has taken the text, and
// the message is written last.
BOOL CZAVOKMapiMessageHyperlinkRedirect::Execute(CVOKObject* object) {
  auto* link = DYNAMIC_DOWNCAST(CZIBVOKRTFHyperlink, object);
  if (link == nullptr) return ErrorFail();
  // A working copy: the replacements below change this string, not the link.
  CVOKString target(link->GetHyperlinkUnicode().GetCString());
  if (m_redirectType.GetValue() == 0) {
    int replaced = 0;
    for (INT i = 0; i < m_redirectWordsSource.GetCount(); ++i) {
      const CVOKString& word = m_redirectWordsSource.GetAt(i);
      // An empty word fails the whole action, even when earlier words have matched; only the local
      // copy has been altered by then.
      if (word.IsEmpty()) return ErrorFail();
      // The words are applied one after another to the same string, so a later word also sees what
      // an earlier replacement put in. With the words "old" and "new" and the destination "new2",
      // "old" first becomes "new2", and the second word then turns that into "new22".
      replaced += target.Replace(word, TRUE, m_redirectWordsDestination, TRUE);
    }
    // No match counts as success, and the message is not written, so an unaffected message stays
    // untouched.
    if (replaced == 0) return TRUE;
  } else if (m_redirectType.GetValue() == 1) {
    target = m_redirectEntireHyperlink;
  }
  // The new link holds nothing that could end the construct it stands in.
  const std::u16string clean = body_text::LinkTargetClean(target.GetCString().view());
  std::u16string rtf;
  const DWORD type = link->GetType().GetValue();
  // Types 1 to 3 (plain text, field instruction, field result) stand in the body as RTF text and
  // need RTF escaping. Type 4 is an attribute of an HTML tag kept inside the RTF and needs its own
  // encoding. Any other type, such as the 0 of a record that was never filled in, fails here
  // before the body is touched.
  if (type >= 1 && type <= 3) {
    rtf = body_text::RtfEscape(clean);
  } else if (type == 4) {
    rtf = body_text::LinkAttributeText(clean);
  } else {
    return ErrorFail();
  }
  // An empty replacement would cut the URL out of its construct and leave the rest standing, so it
  // is refused.
  if (rtf.empty()) return ErrorFail();

  // The old forms are copied out here because they are the search keys for the body, while the
  // link's fields are overwritten further down.
  const std::u16string oldRtf = link->GetHyperlinkRTF().GetCString().str();
  const std::u16string oldContainer = link->GetHyperlinkRTFFormatted().GetCString().str();
  std::u16string newContainer = oldContainer;
  // Only the URL inside the container changes; its delimiters or brace group stay. A container of
  // "abc" in quotes, with abc as the old URL and xyz as the new one, becomes "xyz" in the same
  // quotes. Every occurrence within the container is replaced, ignoring case.
  body_text::ReplaceAllNoCase(newContainer, oldRtf, rtf);
  auto* body = LinkAncestor<CZIBVOKMapiMessageBody>(link);
  if (body == nullptr) return ErrorFail();
  CZIBVOKMapiMessage* message = LinkAncestor<CZIBVOKMapiMessage>(body);
  if (message == nullptr) return ErrorFail();
  std::u16string text;
  if (!VOKBodyRtfText(*this, *body, text)) return FALSE;
  // The search is for the whole container, not the bare URL, so the same URL in a different
  // construct is left alone. Each place where this container occurs is changed, which suits a scan
  // that keeps one record per container text. The guard keeps an empty string from being used as
  // the search key.
  if (!oldContainer.empty()) body_text::ReplaceAllNoCase(text, oldContainer, newContainer);
  if (!VOKBodyStoreRtfText(*this, *body, text)) return FALSE;
  // Brings all three forms of the link into line with the stored body. Without this, a second
  // redirect of the same block would search for a container that the body no longer holds.
  link->GetHyperlinkUnicode() = CString(clean);
  link->GetHyperlinkRTF() = CString(rtf);
  link->GetHyperlinkRTFFormatted() = CString(newContainer);
  CZAVOKMapiMessageBodyWriteRTF write;
  // If this write fails, the body block and the link already carry the new target although the
  // message does not.
  if (!write.Execute(message)) return ErrorFailFrom(&write);
  return TRUE;
}

DWORD CZAVOKMapiMessageHyperlinkRedirect::GetTextResourceID(DWORD textKind) const {
  switch (textKind) {
    case kTextKindDisplayName: return 15000488;
    case kTextKindDescriptionShort: return 15000489;
    case kTextKindDescription:
      // Until the action is configured its type says nothing useful, so the description falls back
      // to the display name's text. After that, type 0 has one text and every other value shares
      // the second.
      if (!IsConfigured()) return 15000488;
      return m_redirectType.GetValue() == 0 ? 15000555 : 15000556;
    default: return CVOKAction::GetTextResourceID(textKind);
  }
}
