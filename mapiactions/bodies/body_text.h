// The text work on message bodies behind the notice actions: the notice
// block composed, text and hyperlinks written in the form of the body they
// go into (ordinary RTF, RTF made from text, HTML in RTF, or a plain body),
// the place where the block goes, and a hyperlink taken out of an RTF text
// again.
//
// Every function works on UTF-16 text and answers 0 or the error code of
// its failure (16000115 bad input, 16000128 a construct not found); on
// failure the output is left as it was.
//
// Text and links from mail or from a file name are data here: whatever
// they hold, they cannot open or close an RTF group, add a control word,
// close the field instruction or the HTML attribute they stand in, or add
// HTML markup to an HTML body.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/win32/types.h"

namespace body_text {

// The body kinds: no RTF, ordinary RTF, RTF made from a text body, HTML in
// RTF. kPlainBody stands for a message written back as plain text.
enum BodyKind : DWORD { kNotRtf = 0, kRtf = 1, kRtfFromText = 2, kRtfFromHtml = 3, kPlainBody = 0xFFFFFFFF };

// The marker lines and the divider of the system's own notice block.
inline constexpr std::u16string_view kStartMarker = u"***-**--*---*--**-***";
inline constexpr std::u16string_view kEndMarker = u"***-**--*-*-*--**-***";
inline constexpr std::u16string_view kDivider = u"*----*----*----*----*";
// The hyperlink placeholder of an entry text: this, the target, and "\";".
inline constexpr std::u16string_view kLinkPlaceholder = u"&#HYPERLINK\"";

// The kind of an RTF text, by the words it holds (ignoring case).
BodyKind KindOfText(std::u16string_view text);

// Characters from 128 up as "\uN ?" (N unsigned), "\", "{" and "}" escaped,
// every CR LF made one LF.
std::u16string RtfEscape(std::u16string_view text);
// Characters from 128 up as "&#N;".
std::u16string HtmlCharEscape(std::u16string_view text);
// Every "&#N;" back to its character.
std::u16string HtmlCharUnescape(std::u16string_view text);
// Text for the body of the kind: RTF-escaped for RTF bodies; in an HTML
// body "<", ">" and "&" are kept as HTML entities for the HTML and as the
// characters for RTF readers, so that text never becomes markup.
std::u16string BodyTextEscape(std::u16string_view text, BodyKind kind);

// A link target made safe for every place it stands in: CR and LF dropped,
// and the characters no URL can hold (controls, blanks other than the space,
// quote characters, "<", ">") percent-encoded.
std::u16string LinkTargetClean(std::u16string_view target);

// Line ends made the body's paragraphs: CR LF and LF are one line end, a
// lone CR goes; kinds 1 and 2 end a line with "\par", kind 3 with a <BR>
// tag and an RTF paragraph. Other kinds: 16000115.
DWORD Paragraphs(std::u16string_view text, BodyKind kind, std::u16string& out);

// The text that stands for one hyperlink in a body of the kind.
DWORD HyperlinkMarkup(std::u16string_view target, BodyKind kind, std::u16string& out);

// A text split at its first hyperlink placeholder ("&#HYPERLINK\"", any
// case, the target, "\";"): the text before, the target and the text after.
// Without a placeholder the whole text is before and there is no link; a
// placeholder without its closing "\";" fails.
struct LinkedText {
  std::u16string before;
  std::u16string target;
  std::u16string after;
  bool hasLink = false;
};
DWORD SplitLink(std::u16string_view text, LinkedText& out);

// Text around a hyperlink made the body's form: the text escaped, the
// target (when there is one) made a hyperlink, and an RTF body given its
// paragraphs.
DWORD ConvertParts(const LinkedText& parts, BodyKind kind, std::u16string& out);
// The same for a text that holds its placeholder.
DWORD ConvertText(std::u16string_view text, BodyKind kind, std::u16string& out);

// What goes into a body: one entry when the body holds the start marker
// already, else a new block with the heading lines.
struct NoticeParts {
  LinkedText entry;            // the entry's text, split at its hyperlink
  std::u16string header;       // the heading of a new block
  std::u16string companyLine;  // the line under the start marker (empty: none)
  bool atTop = false;          // a new block goes to the top of the body
};
// The composed notice for the body, split at the entry's hyperlink.
LinkedText ComposeNotice(std::u16string_view body, const NoticeParts& parts);

// Where a new entry or block goes in an RTF body; npos when the body has
// no such place (16000128 for the caller).
size_t InsertPosition(std::u16string_view body, BodyKind kind, bool atTop);

// The whole insertion into an RTF body of the kind: composed, converted
// and inserted.
DWORD InsertNotice(std::u16string& body, BodyKind kind, const NoticeParts& parts);

// A field group with its link taken out: the text of its result without
// the result's control word and link formatting; empty when the result
// shows a URL itself. A group without a result: 16000128.
DWORD FieldUnlinked(std::u16string_view group, std::u16string& out);

// A hyperlink that is not the system's own taken out of an RTF text, by its
// type (1 to 4) and its construct: plain URLs and bare tags are removed, a
// field or an HTML link keeps its visible text without the link.
DWORD RemoveHyperlink(std::u16string& text, DWORD type, std::u16string_view container);

// Every occurrence of the piece (ignoring case) replaced; the count.
size_t ReplaceAllNoCase(std::u16string& text, std::u16string_view piece, std::u16string_view replacement);

}  // namespace body_text
