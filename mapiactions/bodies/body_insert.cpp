// The notice inserted into a message's body: the entry text and the heading
// taken from the action, the options from the server's global mail options,
// the text written in the body's form and the body written back.
#include <string>

#include "core/numbers.h"
#include "core/seams.h"
#include "core/strings/no_case.h"
#include "core/strings/resource.h"
#include "directory/objects/ad_object.h"
#include "infoblock/errors/error_list.h"
#include "infoblock/lookup/placeholders.h"
#include "mapi/bodies/mapi_body.h"
#include "mapi/messages/mapi_message_block.h"
#include "mapi/options/mapi_options.h"
#include "mapiactions/bodies/body_read.h"
#include "mapiactions/bodies/body_text.h"
#include "mapiactions/bodies/body_write.h"
#include "mapiactions/messages/body_action_declarations.h"
#include "mapiactions/messages/prop_actions.h"

namespace {

constexpr DWORD kCompanyLineTextId = 15000302;
// Resource texts that name further resource texts are followed this deep.
constexpr int kResourceDepth = 8;

// The template with every "<%Resource=N%>" replaced by the stored text N
// (its own placeholders kept for the expansion), so that the hyperlink
// placeholder is found in the template and never in an expanded value.
BOOL ResolveResourceTexts(CVOKAction& action, const CString& source, std::u16string& out) {
  std::u16string text = source.str();
  IVOKApplication* resources = GetAppResources();
  for (int depth = 0; depth < kResourceDepth; ++depth) {
    const size_t open = VOKFindNoCase(text, u"<%Resource=");
    if (open == std::u16string::npos) break;
    if (resources == nullptr) return action.ErrorFail();
    std::u16string resolved;
    size_t copied = 0;
    for (size_t at = open; at != std::u16string::npos; at = VOKFindNoCase(text, u"<%Resource=", at)) {
      const size_t digits = at + 11;
      size_t end = digits;
      while (end < text.size() && text[end] >= u'0' && text[end] <= u'9') ++end;
      if (end == digits || text.compare(end, 2, u"%>") != 0) {
        at = digits;  // not a plain text number: left to the expansion
        continue;
      }
      CVOKString stored;
      if (!resources->GetText(StringToNumber(text.substr(digits, end - digits).c_str(), 10), stored)) {
        return action.ErrorFailEmpty();
      }
      resolved.append(text, copied, at - copied);
      resolved.append(stored.GetCString().view());
      copied = end + 2;
      at = copied;
    }
    if (copied == 0) break;
    resolved.append(text, copied, std::u16string::npos);
    text = std::move(resolved);
  }
  out = std::move(text);
  return TRUE;
}

// A piece of the template expanded for the action (taken as it stands when
// the caller expanded it already).
BOOL ExpandPiece(CVOKAction& action, const std::u16string& piece, std::u16string& out, BOOL expandedAlready) {
  if (expandedAlready) {
    out = piece;
    return TRUE;
  }
  CVOKString expanded;
  if (!VOKExpandText(CVOKString(CString(piece)), &action, expanded, FALSE, action)) return FALSE;
  out = expanded.GetCString().str();
  return TRUE;
}

// The entry text split at its hyperlink before the expansion, each piece
// expanded on its own.
BOOL ExpandEntry(CVOKAction& action, const CString& source, body_text::LinkedText& entry, BOOL expandedAlready) {
  std::u16string resolved;
  if (expandedAlready) {
    resolved = source.str();
  } else if (!ResolveResourceTexts(action, source, resolved)) {
    return FALSE;
  }
  body_text::LinkedText split;
  if (const DWORD error = body_text::SplitLink(resolved, split); error != 0) return VOKBodyFailText(action, error);
  entry.hasLink = split.hasLink;
  return ExpandPiece(action, split.before, entry.before, expandedAlready) &&
         ExpandPiece(action, split.target, entry.target, expandedAlready) &&
         ExpandPiece(action, split.after, entry.after, expandedAlready);
}

// The global mail options of the server the action runs for.
CZIBVOKMapiOptionsGlobal* FindOptions(CVOKAction& action) {
  auto* server = DYNAMIC_DOWNCAST(CZIBVOKADServer, action.FindAncestorOfClass(RUNTIME_CLASS(CZIBVOKADServer)));
  if (server == nullptr) return nullptr;
  return DYNAMIC_DOWNCAST(CZIBVOKMapiOptionsGlobal,
                          server->FindSubBlockOfClass(RUNTIME_CLASS(CZIBVOKMapiOptionsGlobal), FALSE, TRUE));
}

// The plain body with the notice joined to it (line ends CR LF): an entry
// goes before the end marker of the block the text holds, a new block to
// the top or the bottom.
std::u16string JoinPlain(const std::u16string& existing, const std::u16string& notice, bool atTop) {
  std::u16string lines;
  for (const char16_t c : notice) {
    if (c == u'\n') lines += u'\r';
    lines += c;
  }
  if (existing.empty()) return lines;
  if (const size_t end = VOKFindNoCase(existing, body_text::kEndMarker); end != std::u16string::npos) {
    return existing.substr(0, end) + lines + existing.substr(end);
  }
  return atTop ? lines + u"\r\n" + existing : existing + u"\r\n" + lines;
}

}  // namespace

BOOL CZAVOKMapiMessageBodyTextInsert::Execute(CVOKObject* object) {
  auto* message = DYNAMIC_DOWNCAST(CZIBVOKMapiMessage, object);
  if (message == nullptr) return ErrorFail();
  auto* body = DYNAMIC_DOWNCAST(CZIBVOKMapiMessageBody, message->FindSubBlock(CString(u"Body")));
  if (body == nullptr) return ErrorFail();
  CZAVOKMapiMessageBodyReadRTF read;
  if (!read.Execute(body)) return ErrorFailFrom(&read);

  CZIBVOKMapiOptionsGlobal* options = FindOptions(*this);
  if (options == nullptr) return ErrorFail();
  body_text::NoticeParts parts;
  parts.atTop = options->GetMessageTextAtTop().GetValue() != FALSE;
  if (options->GetMessageTextAddCompanyName().GetValue() && IsKnownTextID(kCompanyLineTextId)) {
    CVOKString company;
    if (!company.LoadResourceText(kCompanyLineTextId, this, FALSE)) return ErrorPropagate();
    parts.companyLine = company.GetCString().str();
  }
  if (!ExpandEntry(*this, m_textAdd.GetCString(), parts.entry, m_textsExpanded)) return ErrorPropagate();
  if (m_textsExpanded) {
    parts.header = m_textAddHeader.GetCString().str();
  } else {
    std::u16string header;
    if (!ResolveResourceTexts(*this, m_textAddHeader.GetCString(), header) ||
        !ExpandPiece(*this, header, parts.header, FALSE)) {
      return ErrorPropagate();
    }
  }

  if (body->GetNoRTF().GetValue()) {
    std::u16string converted;
    const std::u16string existing = body->GetTextUnicode().GetCString().str();
    if (const DWORD error =
            body_text::ConvertParts(body_text::ComposeNotice(existing, parts), body_text::kPlainBody, converted);
        error != 0) {
      return VOKBodyFailText(*this, error);
    }
    body->GetTextUnicode() = CString(JoinPlain(existing, converted, parts.atTop));
    CZAVOKMapiMessageBodyWritePLAIN write;
    if (!write.Execute(message)) return ErrorFailFrom(&write);
    // The plain write leaves the message unsaved; the change is kept now.
    CZAVOKMapiMessageSaveChanges save;
    if (!save.Execute(message)) return ErrorFailFrom(&save);
    return TRUE;
  }

  std::u16string text;
  if (!VOKBodyRtfText(*this, *body, text)) return FALSE;
  if (text.empty()) return ErrorFail();
  if (const DWORD error =
          body_text::InsertNotice(text, static_cast<body_text::BodyKind>(VOKBodyKindOfText(text)), parts);
      error != 0) {
    return VOKBodyFailText(*this, error);
  }
  if (!VOKBodyStoreRtfText(*this, *body, text)) return FALSE;
  CZAVOKMapiMessageBodyWriteRTF write;
  if (!write.Execute(message)) return ErrorFailFrom(&write);
  return TRUE;
}
