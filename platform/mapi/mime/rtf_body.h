// RTF bodies that carry an HTML or plain-text body: the RTF form a message
// keeps beside its HTML or text, and the way back.
//
// HTML: the header says "\fromhtml1"; every tag (and comment) is a
// "{\*\htmltag64 ...}" group that RTF readers pass over; the text between
// tags is RTF text, so that an RTF reader shows it; the text of head, title,
// style and script elements is in tag groups too, and "\htmlrtf ...
// \htmlrtf0" holds RTF that only RTF readers see (a line break for "<br>", a
// paragraph end after a block). Text: the header says "\fromtext" and the
// text is the document's text.
//
// Both are written in ASCII: "\", "{" and "}" escaped, "\r\n" as "\par",
// tabs as "\tab", other control characters and lone line ends as "\'hh", and
// every character above U+007F as "\uN?". The way back reads text and tag
// groups (and "\par", "\tab", "\line", "\'hh" in the document's code page,
// "\uN" with its "\ucN" skip) and leaves out what "\htmlrtf" marks, so an
// encapsulated body comes back exactly as it went in.
#pragma once

#include <string>
#include <string_view>

namespace platform {

enum class RtfBodyKind {
  kRtf,   // a genuine RTF body (or no RTF at all)
  kHtml,  // "\fromhtml"
  kText,  // "\fromtext"
};

// The kind of body an RTF document carries, from its header (the control
// words of the document's group before its first text or inner group).
RtfBodyKind EncapsulatedRtfKind(std::string_view rtf);

std::string EncapsulateHtmlInRtf(std::u16string_view html);
std::string EncapsulateTextInRtf(std::u16string_view text);

// The HTML or text an encapsulating RTF document carries. A genuine RTF
// document (or input that is not RTF) answers false with kind kRtf and an
// empty body.
bool DecapsulateRtf(std::string_view rtf, RtfBodyKind& kind, std::u16string& body);

}  // namespace platform
