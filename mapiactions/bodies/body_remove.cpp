// Taking the system's text and hyperlinks out of an RTF body again: a
// piece of text, one entry of the notice block, the whole block, or one
// hyperlink; and the same for a message's body, written back afterwards.
#include <memory>
#include <string>

#include "core/seams.h"
#include "infoblock/errors/error_list.h"
#include "infoblock/rules/input.h"
#include "mapi/bodies/mapi_body.h"
#include "mapi/messages/mapi_message_block.h"
#include "mapiactions/actions/mapi_action_support.h"
#include "mapiactions/bodies/body_own_links.h"
#include "mapiactions/bodies/body_text.h"
#include "mapiactions/bodies/body_write.h"
#include "mapiactions/messages/body_action_declarations.h"

namespace {

// The nearest RTF text at or above the block.
CZIBVOKRTF* RtfTextAbove(CVOKInfoBlock* block) {
  // The search starts at the block itself. A null block gives null, so a hyperlink without a
  // parent ends as a failure in the caller.
  for (CVOKInfoBlock* up = block; up != nullptr; up = up->GetParent()) {
    if (auto* rtf = DYNAMIC_DOWNCAST(CZIBVOKRTF, up)) return rtf;
  }
  return nullptr;
}

}  // namespace

// Fills the notice block's text on demand, by running a parse action created through the class
// registry. TRUE does not promise a text: without a registered class the block stays empty, and
// the text is not looked at again after the parse, so callers must cope with an empty block.
BOOL VOKBodyEnsureOwnSection(CVOKAction& action, CZIBVOKRTF& rtf) {
  if (!rtf.GetBrindlecove().GetTextRTF().IsEmpty()) return TRUE;
  const CRuntimeClass* parseClass = ClassRegistryGetClass(kOwnSectionParseClassId);
  if (parseClass == nullptr) return TRUE;
  std::unique_ptr<CObject> made(parseClass->CreateObject());
  auto* parse = DYNAMIC_DOWNCAST(CVOKAction, made.get());
  if (parse == nullptr) return action.ErrorFail();
  if (!parse->Execute(&rtf)) return action.ErrorFailFrom(parse);
  return TRUE;
}

// --- A piece of text ------------------------------------------------------------------------------

BOOL CZAVOKRTFTextDelete::Execute(CVOKObject* object) {
  CVOKInfoBlock* source = nullptr;
  CZIBVOKRTF* rtf = nullptr;
  if (!MapiTakePair(*this, object, source, rtf)) return FALSE;
  CVOKString piece;
  if (!source->ReadNamedValue(CString(u"TextRTF"), &piece)) return ErrorFailFrom(source);
  // The search below steps on by the piece's length, so an empty piece would match at the same
  // place for ever.
  if (piece.IsEmpty()) return ErrorFail();
  std::u16string text;
  if (!VOKBodyRtfText(*this, *rtf, text)) return FALSE;
  const std::u16string_view removed = piece.GetCString().view();
  std::u16string result;
  result.reserve(text.size());
  size_t copied = 0;
  // Keeps the stretches between exact, case-sensitive matches: "aXbXc" without "X" gives "abc". A
  // piece that does not occur leaves the text as it was, and the action still succeeds.
  for (size_t at = text.find(removed); at != std::u16string::npos; at = text.find(removed, at + removed.size())) {
    result.append(text, copied, at - copied);
    copied = at + removed.size();
  }
  result.append(text, copied, std::u16string::npos);
  return VOKBodyStoreRtfText(*this, *rtf, result);
}

BOOL CZAVOKRTFTextBrindlecoveDelete::Execute(CVOKObject* object) {
  auto* rtf = DYNAMIC_DOWNCAST(CZIBVOKRTF, object);
  if (rtf == nullptr) return ErrorFail();
  // The notice block is handed over as the source of the delete, so its text has to be filled
  // first.
  if (!VOKBodyEnsureOwnSection(*this, *rtf)) return FALSE;
  if (!m_textDelete.RunWithSourceAndDestination(&rtf->GetBrindlecove(), rtf)) return ErrorFailFrom(&m_textDelete);
  return TRUE;
}

BOOL CZAVOKMapiMessageBodyTextBrindlecoveDelete::Execute(CVOKObject* object) {
  auto* message = DYNAMIC_DOWNCAST(CZIBVOKMapiMessage, object);
  if (message == nullptr) return ErrorFail();
  auto* body = DYNAMIC_DOWNCAST(CZIBVOKMapiMessageBody, message->FindSubBlock(CString(u"Body")));
  if (body == nullptr) return ErrorFail();
  // The qualified name matters: a plain Execute(body) would come back to this override and fail,
  // as a body is not a message.
  if (!CZAVOKRTFTextBrindlecoveDelete::Execute(body)) return FALSE;
  // Until here only the body block has changed; a failing write does not undo that change.
  CZAVOKMapiMessageBodyWriteRTF write;
  if (!write.Execute(message)) return ErrorFailFrom(&write);
  return TRUE;
}

// --- One entry of the notice block -------------------------------------------------------------------

BOOL CZAVOKRTFTextBrindlecoveSectionDelete::Execute(CVOKObject* object) {
  CZIBVOKRTFBrindlecoveSection* section = nullptr;
  CZIBVOKRTF* rtf = nullptr;
  if (!MapiTakePair(*this, object, section, rtf)) return FALSE;
  CVOKInfoBlock* sections = rtf->GetBrindlecove().GetSections();
  // The entry must hang directly below this body's own sections, so an entry of another body is
  // refused.
  if (sections == nullptr || section->GetParent() != sections) return ErrorFail();
  CZIBVOKRTFBrindlecove& own = rtf->GetBrindlecove();
  const std::u16string entry = section->GetTextRTF().GetCString().str();
  const std::u16string oldSection = own.GetTextRTF().GetCString().str();
  std::u16string text;
  if (!VOKBodyRtfText(*this, *rtf, text)) return FALSE;
  // An empty old section would keep the search below from moving on, and an empty entry leaves
  // nothing to take out.
  if (entry.empty() || oldSection.empty()) return ErrorFail();
  std::u16string newSection = oldSection;
  if (const size_t at = newSection.find(entry); at != std::u16string::npos) newSection.erase(at, entry.size());
  std::u16string newText;
  size_t copied = 0;
  // Each copy of the old section in the body is replaced by the shortened one: with the section
  // "[AB]" and the entry "A", "x[AB]y" becomes "x[B]y".
  for (size_t at = text.find(oldSection); at != std::u16string::npos;
       at = text.find(oldSection, at + oldSection.size())) {
    newText.append(text, copied, at - copied);
    newText.append(newSection);
    copied = at + oldSection.size();
  }
  newText.append(text, copied, std::u16string::npos);
  if (!VOKBodyStoreRtfText(*this, *rtf, newText)) return FALSE;
  // The block's text must match what the body now holds, or the next delete would search for a
  // section that is gone. It changes only after the store has succeeded.
  own.GetTextRTF() = CString(newSection);
  own.GetTextUnicode() = CString();
  return TRUE;
}

// --- One hyperlink -------------------------------------------------------------------------------------

BOOL CZAVOKRTFHyperlinkDelete::Execute(CVOKObject* object) {
  // Cleared first, so that a reused action does not report the result of an earlier run.
  m_resultAllBrindlecoveTextRemoved.SetValue(FALSE);
  auto* link = DYNAMIC_DOWNCAST(CZIBVOKRTFHyperlink, object);
  if (link == nullptr) return ErrorFail();
  CZIBVOKRTF* rtf = RtfTextAbove(link->GetParent());
  if (rtf == nullptr) return ErrorFail();

  DWORD entryId = 0;
  if (VOKIsOwnHyperlink(*link, entryId)) {
    if (!VOKBodyEnsureOwnSection(*this, *rtf)) return FALSE;
    if (entryId == 0) return TRUE;
    auto* sections = DYNAMIC_DOWNCAST(CZIBVOKRTFBrindlecoveSections, rtf->GetBrindlecove().GetSections());
    if (sections == nullptr) return TRUE;
    CZIBVOKRTFBrindlecoveSection* entry = nullptr;
    // There is no early exit: when several entries carry the same id, the last one is taken.
    for (INT i = 0; i < sections->GetSubBlockCountDirect(); ++i) {
      CZIBVOKRTFBrindlecoveSection* candidate = sections->GetSectionAt(i);
      if (candidate != nullptr && candidate->GetConfigID() == entryId) entry = candidate;
    }
    if (entry == nullptr) return TRUE;
    // With its last entry the whole block goes, heading and markers included, and the result value
    // tells the caller so.
    if (sections->GetSubBlockCountDirect() == 1) {
      if (!m_brindlecoveDelete.Execute(rtf)) return ErrorFailFrom(&m_brindlecoveDelete);
      m_resultAllBrindlecoveTextRemoved.SetValue(TRUE);
    } else if (!m_sectionDelete.RunWithSourceAndDestination(entry, rtf)) {
      return ErrorFailFrom(&m_sectionDelete);
    }
    // The entry's block is removed last, because the section delete still reads its text and
    // checks its parent.
    sections->RemoveSubBlock(entry);
    return TRUE;
  }

  std::u16string text;
  if (!VOKBodyRtfText(*this, *rtf, text)) return FALSE;
  // Works on a local copy of the text, so an error leaves the body block's RTF unchanged.
  const DWORD error = body_text::RemoveHyperlink(text, link->GetType().GetValue(),
                                                 link->GetHyperlinkRTFFormatted().GetCString().view());
  if (error != 0) return VOKBodyFailText(*this, error);
  return VOKBodyStoreRtfText(*this, *rtf, text);
}
