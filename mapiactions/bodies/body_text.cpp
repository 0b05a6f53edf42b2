/*
 * Builds and edits the text of message bodies as plain string work, without touching a message or
 * block. To insert a notice, the entry is composed with its heading and markers, its parts are
 * escaped for the body kind, the hyperlink markup is put between them, line ends become
 * paragraphs, and the result goes in at a position searched for in the body. To remove a
 * hyperlink, the RTF group around it is found by matching braces and replaced by its visible text.
 * Escaping has to come before markup is added, since the markup's own braces and backslashes must
 * stay live. The functions share no state, and those that can fail write their output only at the
 * end.
 */
#include "mapiactions/bodies/body_text.h"

#include <string>

#include "core/strings/no_case.h"
#include "platform/win32/hex.h"

namespace body_text {

namespace {

constexpr DWORD kErrorGeneral = 16000115;
// VOKBodyFailText tests for this value by number, so the two must change together.
constexpr DWORD kErrorMissing = 16000128;
constexpr size_t npos = std::u16string_view::npos;

// HTML readers take the <BR> from the tag group and skip what stands between \htmlrtf and
// \htmlrtf0; RTF readers skip the group and take the \par.
constexpr std::u16string_view kHtmlLineEnd = u"{\\*\\htmltag0 <BR> } \\htmlrtf \\par \\htmlrtf0 ";

bool Contains(std::u16string_view text, std::u16string_view piece) { return VOKFindNoCase(text, piece) != npos; }

// Whether the RTF control word `word` (its backslash included, ignoring
// case) starts at `at`: the backslash is not itself escaped and no letter
// follows the word ("\\fieldwork" is text, "\fieldwork" another word).
bool IsControlWordAt(std::u16string_view text, size_t at, std::u16string_view word) {
  if (!VOKStartsWithNoCase(text.substr(at), word)) return false;
  // An odd number of backslashes before this one means it is the second half of an escaped
  // backslash, so the word after it is plain text.
  size_t backslashes = 0;
  while (backslashes < at && text[at - 1 - backslashes] == u'\\') ++backslashes;
  if (backslashes % 2 != 0) return false;
  const size_t end = at + word.size();
  if (end >= text.size()) return true;
  const char16_t next = text[end];
  return !((next >= u'a' && next <= u'z') || (next >= u'A' && next <= u'Z'));
}

// The first place at or after `from` where the control word stands; npos
// when there is none.
size_t FindControlWord(std::u16string_view text, std::u16string_view word, size_t from = 0) {
  // Moves on by one character after a rejected match, so a real control word right behind it is
  // still found.
  for (size_t at = VOKFindNoCase(text, word, from); at != npos; at = VOKFindNoCase(text, word, at + 1)) {
    if (IsControlWordAt(text, at, word)) return at;
  }
  return npos;
}

// The last place before `end` where the control word stands; npos when
// there is none.
size_t FindLastControlWordBefore(std::u16string_view text, std::u16string_view word, size_t end) {
  size_t found = npos;
  // Searches forward again and again and keeps the last hit, because whether a hit counts depends
  // on the characters around it. Cutting the text at `end` keeps out a word that runs across it.
  for (size_t at = FindControlWord(text.substr(0, end), word); at != npos;
       at = FindControlWord(text.substr(0, end), word, at + 1)) {
    found = at;
  }
  return found;
}

// The last "{" before `end` that opens a group (not an escaped brace).
size_t LastOpenBefore(std::u16string_view text, size_t end) {
  size_t at = end;
  while (at > 0) {
    at = text.rfind(u'{', at - 1);
    if (at == npos) return npos;
    size_t backslashes = 0;
    while (backslashes < at && text[at - 1 - backslashes] == u'\\') ++backslashes;
    // An even number of backslashes, zero included, means they escape each other and the brace
    // opens a group.
    if (backslashes % 2 == 0) return at;
  }
  return npos;
}

// The "}" that closes the group opened at `open`; npos when it stays open.
// Escaped braces and backslashes are text.
size_t MatchingClose(std::u16string_view text, size_t open) {
  int depth = 0;
  for (size_t i = open; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'\\') {
      // Skips the character after a backslash, so "\{", "\}" and "\\" never change the depth: in
      // "{a\}b}" the group closes at the last brace.
      ++i;
    } else if (c == u'{') {
      ++depth;
    } else if (c == u'}') {
      if (--depth == 0) return i;
    }
  }
  return npos;
}

void AppendDecimal(std::u16string& out, unsigned value) {
  const std::string digits = std::to_string(value);
  out.append(digits.begin(), digits.end());
}

// Every CR LF made one LF.
std::u16string JoinCrLf(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Drops only a CR that has an LF behind it; a lone CR stays for Paragraphs to deal with.
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;
    out += text[i];
  }
  return out;
}

}  // namespace

std::u16string RtfEscape(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size() + text.size() / 8);
  for (const char16_t c : text) {
    if (c >= 128) {
      out += u"\\u";
      AppendDecimal(out, c);
      out += u" ?";
    } else if (c == u'\\' || c == u'{' || c == u'}') {
      out += u'\\';
      out += c;
    } else {
      out += c;
    }
  }
  return JoinCrLf(out);
}

std::u16string HtmlCharEscape(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (const char16_t c : text) {
    if (c >= 128) {
      out += u"&#";
      AppendDecimal(out, c);
      out += u';';
    } else {
      out += c;
    }
  }
  return out;
}

std::u16string HtmlCharUnescape(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == u'&' && i + 2 < text.size() && text[i + 1] == u'#') {
      size_t j = i + 2;
      uint32_t code = 0;
      // Stops reading digits once the code passes 0xFFFF, so a long number cannot overflow:
      // "&#65536;" ends at 65536 and is kept as text, while "&#65;" becomes "A".
      while (j < text.size() && text[j] >= u'0' && text[j] <= u'9' && code <= 0xFFFF) {
        code = code * 10 + static_cast<uint32_t>(text[j] - u'0');
        ++j;
      }
      if (j > i + 2 && j < text.size() && text[j] == u';' && code <= 0xFFFF) {
        out += static_cast<char16_t>(code);
        i = j + 1;
        continue;
      }
    }
    out += text[i++];
  }
  return out;
}

std::u16string BodyTextEscape(std::u16string_view text, BodyKind kind) {
  if (kind == kPlainBody) return std::u16string(text);
  // The RTF escape comes first; run after the loop below, it would escape the braces and
  // backslashes of the tag groups as well.
  const std::u16string escaped = RtfEscape(text);
  if (kind != kRtfFromHtml) return escaped;
  // In an HTML body the RTF text is the HTML's text: markup characters are
  // written as their entity for the HTML and as the character for RTF
  // readers.
  std::u16string out;
  out.reserve(escaped.size());
  for (const char16_t c : escaped) {
    const char16_t* entity = c == u'<' ? u"&lt;" : c == u'>' ? u"&gt;" : c == u'&' ? u"&amp;" : nullptr;
    if (entity == nullptr) {
      out += c;
      continue;
    }
    // The entity is seen by HTML readers only and the bare character by RTF readers only, so each
    // shows one "<" for a "<" in the text.
    out += u"{\\*\\htmltag84 ";
    out += entity;
    out += u"}\\htmlrtf ";
    out += c;
    out += u"\\htmlrtf0 ";
  }
  return out;
}

std::u16string LinkTargetClean(std::u16string_view target) {
  std::u16string joined;
  joined.reserve(target.size());
  for (const char16_t c : target) {
    // Line breaks are dropped before the percent-encoding, so a target wrapped over two lines
    // joins up again: "ab", CR LF, "cd" gives "abcd".
    if (c != u'\r' && c != u'\n') joined += c;
  }
  // The controls, the quote and angle brackets, and the no-break space (as
  // its UTF-8 bytes, as a URL holds it).
  std::u16string out;
  platform::AppendPercentEscaped(out, joined, u"\"<>\u00A0");
  return out;
}

std::u16string LinkAttributeText(std::u16string_view target) {
  // The attribute reads back as the link: "&" and "'" as character
  // references, so that no entity or quote of the link counts as markup.
  std::u16string html;
  for (const char16_t c : LinkTargetClean(target)) {
    // A target "a&b" gives "a&#38;b". The later HTML escape changes only characters from 128 up,
    // so it does not touch the "&" written here.
    if (c == u'&' || c == u'\'') {
      html += u"&#";
      AppendDecimal(html, c);
      html += u';';
    } else {
      html += c;
    }
  }
  // After the HTML escape only ASCII is left, so the RTF escape has just backslashes and braces to
  // deal with.
  return RtfEscape(HtmlCharEscape(html));
}

DWORD Paragraphs(std::u16string_view text, BodyKind kind, std::u16string& out) {
  if (kind != kRtf && kind != kRtfFromText && kind != kRtfFromHtml) return kErrorGeneral;
  std::u16string result;
  result.reserve(text.size() + text.size() / 4);
  // Expects text that is escaped already, since the line ends added here are live RTF.
  const std::u16string_view lineEnd = kind == kRtfFromHtml ? kHtmlLineEnd : std::u16string_view(u"\\par");
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'\r') {
      if (i + 1 < text.size() && text[i + 1] == u'\n') continue;  // the LF ends the line
      continue;                                                   // a lone CR goes
    }
    // The LF is kept behind the line end. After "\par" it also ends the control word, so "a", LF,
    // "b" does not turn into the word "\parb".
    if (c == u'\n') result += lineEnd;
    result += c;
  }
  out = std::move(result);
  return 0;
}

DWORD HyperlinkMarkup(std::u16string_view target, BodyKind kind, std::u16string& out) {
  const std::u16string clean = LinkTargetClean(target);
  if (kind == kPlainBody) {
    out = u"\"" + clean + u"\"";
    return 0;
  }
  const std::u16string escaped = RtfEscape(clean);
  if (escaped.empty()) return kErrorGeneral;
  // Ordinary RTF and RTF made from text get the quoted target as text, without a field.
  if (kind == kRtf || kind == kRtfFromText) {
    out = u"\"" + escaped + u"\"";
    return 0;
  }
  if (kind != kRtfFromHtml) return kErrorGeneral;
  const std::u16string attribute = LinkAttributeText(clean);
  if (attribute.empty()) return kErrorGeneral;
  // The instruction doubles the backslashes once more for the field's own
  // reading; an escaped brace keeps its single backslash, or the doubled
  // backslash would leave the brace to end the group.
  std::u16string instruction;
  // A target "a\b" is "a\\b" once escaped and "a\\\\b" in the instruction, while "\{" stays "\{".
  for (size_t i = 0; i < escaped.size(); ++i) {
    const char16_t c = escaped[i];
    if (c == u'\\' && i + 1 < escaped.size() && (escaped[i + 1] == u'{' || escaped[i + 1] == u'}')) {
      instruction += c;
      instruction += escaped[++i];
      continue;
    }
    instruction += c;
    if (c == u'\\') instruction += u'\\';
  }
  // Two links are interleaved: HTML readers see the <A> tag, the quoted target and </A>, RTF
  // readers see the field. The \htmlrtf switches hide the field's braces and instruction from HTML
  // readers, and the two closing braces at the end belong to the result group and the field group,
  // so both must stay.
  std::u16string result = u"{\\*\\htmltag0 <A HREF=\"" + attribute + u"\">}";
  result += u"\\htmlrtf {\\field{\\*\\fldinst{HYPERLINK \"" + instruction + u"\"}}";
  result += u"{\\fldrslt\\cf1\\ul \\htmlrtf0 \"" + BodyTextEscape(clean, kRtfFromHtml) + u"\"";
  result += u"\\htmlrtf }\\htmlrtf0 \\htmlrtf }\\htmlrtf0 ";
  result += u"{\\*\\htmltag8 </A>}";
  out = std::move(result);
  return 0;
}

DWORD SplitLink(std::u16string_view text, LinkedText& out) {
  LinkedText parts;
  const size_t placeholder = VOKFindNoCase(text, kLinkPlaceholder);
  if (placeholder == npos) {
    parts.before = text;
    out = std::move(parts);
    return 0;
  }
  // For the text a &#HYPERLINK"x"; b the placeholder is at 2 and the target starts at 14. The
  // quote at 15 closes it, and the text after starts at 17, behind the semicolon.
  const size_t start = placeholder + kLinkPlaceholder.size();
  const size_t close = text.find(u"\";", start);
  if (close == npos) return kErrorGeneral;
  parts.before = text.substr(0, placeholder);
  parts.target = text.substr(start, close - start);
  parts.after = text.substr(close + 2);
  parts.hasLink = true;
  out = std::move(parts);
  return 0;
}

DWORD ConvertParts(const LinkedText& parts, BodyKind kind, std::u16string& out) {
  if (kind != kPlainBody && kind != kRtf && kind != kRtfFromText && kind != kRtfFromHtml) return kErrorGeneral;
  std::u16string result = BodyTextEscape(parts.before, kind);
  // A link with an empty target is left out, but the text on both sides of it stays.
  if (parts.hasLink && !parts.target.empty()) {
    std::u16string markup;
    if (const DWORD error = HyperlinkMarkup(parts.target, kind, markup); error != 0) return error;
    result += markup;
  }
  result += BodyTextEscape(parts.after, kind);
  if (kind == kPlainBody) {
    out = std::move(result);
    return 0;
  }
  // Paragraphs also runs over the link markup. That adds nothing there, because LinkTargetClean
  // has removed the target's line breaks.
  return Paragraphs(result, kind, out);
}

DWORD ConvertText(std::u16string_view text, BodyKind kind, std::u16string& out) {
  LinkedText parts;
  // The split comes before the escaping, which would turn the "&" of the placeholder into an
  // entity in an HTML body.
  if (const DWORD error = SplitLink(text, parts); error != 0) return error;
  return ConvertParts(parts, kind, out);
}

LinkedText ComposeNotice(std::u16string_view body, const NoticeParts& parts) {
  LinkedText composed = parts.entry;
  std::u16string head;
  std::u16string tail;
  // The body already has a block, so only the divider and the entry are added. The closing line
  // end keeps the end marker, before which the entry goes, on its own line.
  if (Contains(body, kStartMarker)) {
    tail = u"\n";
  } else {
    head = std::u16string(kStartMarker) + u"\n";
    if (!parts.companyLine.empty()) head += parts.companyLine + u"\n";
    head += u"\n" + parts.header;
    if (!parts.header.empty()) head += u"\n";
    tail = u"\n" + std::u16string(kEndMarker);
    if (parts.atTop) tail += u"\n\n";
  }
  head += kDivider;
  head += u"\n";
  composed.before = head + composed.before;
  // The tail belongs behind everything: after the link when there is one, else straight after the
  // joined text.
  if (composed.hasLink) {
    composed.after += tail;
  } else {
    composed.before += composed.after + tail;
    composed.after.clear();
  }
  return composed;
}

size_t InsertPosition(std::u16string_view body, BodyKind kind, bool atTop) {
  // An existing end marker decides for every kind and also overrules atTop, so a new entry lands
  // at the end of the block.
  if (const size_t end = VOKFindNoCase(body, kEndMarker); end != npos) return end;
  if (kind == kRtf || kind == kRtfFromText) {
    const size_t last = body.rfind(u'}');
    if (last == npos) return npos;
    if (!atTop) return last;
    if (last == 0) return npos;
    const size_t previous = body.rfind(u'}', last - 1);
    return previous == npos ? npos : previous + 1;
  }
  if (kind != kRtfFromHtml) return npos;
  if (atTop) {
    if (const size_t tag = VOKFindNoCase(body, u"<body"); tag != npos) {
      // The tag stands inside an \htmltag group, so the place is behind the brace that closes this
      // group.
      const size_t close = body.find(u'}', tag);
      return close == npos ? npos : close + 1;
    }
    return VOKFindNoCase(body, u"{\\*\\htmltag");
  }
  size_t closing = VOKFindNoCase(body, u"</body");
  if (closing == npos) closing = VOKFindNoCase(body, u"</html");
  // Goes before the whole group that holds the closing tag; a place inside it would put the notice
  // into the tag.
  if (closing != npos) return LastOpenBefore(body, closing);
  return body.empty() ? 0 : body.size() - 1;
}

DWORD InsertNotice(std::u16string& body, BodyKind kind, const NoticeParts& parts) {
  if (kind != kRtf && kind != kRtfFromText && kind != kRtfFromHtml) return kErrorGeneral;
  if (body.empty()) return kErrorGeneral;
  std::u16string converted;
  if (const DWORD error = ConvertParts(ComposeNotice(body, parts), kind, converted); error != 0) return error;
  const size_t at = InsertPosition(body, kind, parts.atTop);
  // A missing place gets its own error, and the range check keeps insert from throwing.
  if (at == npos || at > body.size()) return kErrorMissing;
  body.insert(at, converted);
  return 0;
}

DWORD FieldUnlinked(std::u16string_view group, std::u16string& out) {
  const size_t result = FindControlWord(group, u"\\fldrslt");
  if (result == npos) return kErrorMissing;
  // The visible text is itself a URL, so nothing is kept; otherwise the address would stay in the
  // body.
  if (VOKFindNoCase(group, u"://", result) != npos) {
    out.clear();
    return 0;
  }
  const size_t open = LastOpenBefore(group, result);
  if (open == npos) return kErrorMissing;
  const size_t close = MatchingClose(group, open);
  if (close == npos) return kErrorMissing;
  std::u16string inner(group.substr(open + 1, close - open - 1));
  ReplaceAllNoCase(inner, u"\\fldrslt", u"");
  ReplaceAllNoCase(inner, u"\\cf1\\ul", u"");
  out = std::move(inner);
  return 0;
}

size_t ReplaceAllNoCase(std::u16string& text, std::u16string_view piece, std::u16string_view replacement) {
  // An empty piece would never move the search on.
  if (piece.empty()) return 0;
  size_t count = 0;
  std::u16string out;
  size_t copied = 0;
  // The search goes on in the old text, so replacements are not searched again and matches do not
  // overlap.
  for (size_t at = VOKFindNoCase(text, piece); at != npos; at = VOKFindNoCase(text, piece, at + piece.size())) {
    out.append(text, copied, at - copied);
    out.append(replacement);
    copied = at + piece.size();
    ++count;
  }
  if (count == 0) return 0;
  out.append(text, copied, npos);
  text = std::move(out);
  return count;
}

DWORD RemoveHyperlink(std::u16string& text, DWORD type, std::u16string_view container) {
  if (type == 0 || type > 4) return kErrorGeneral;
  if (container.empty()) return kErrorGeneral;
  // All rounds work on a copy, so an error in a later round leaves the caller's text unchanged.
  std::u16string work = text;
  // These constructs have no visible text to keep, so each occurrence is simply cut out.
  if (type == 1 || (type == 4 && !Contains(container, u"<A"))) {
    ReplaceAllNoCase(work, container, u"");
    text = std::move(work);
    return 0;
  }
  // Searches from the start each time, because a replacement moves everything behind it.
  for (size_t at = VOKFindNoCase(work, container); at != npos; at = VOKFindNoCase(work, container)) {
    std::u16string piece;
    std::u16string unlinked;
    if (type == 2 || type == 3) {
      const size_t field = FindLastControlWordBefore(work, u"\\field", at);
      if (field == npos) return kErrorMissing;
      const size_t open = LastOpenBefore(work, field);
      if (open == npos) return kErrorMissing;
      const size_t close = MatchingClose(work, open);
      // The field must hold the construct found.
      if (close == npos || close < at + container.size() - 1) return kErrorMissing;
      piece = work.substr(open, close - open + 1);
      if (const DWORD error = FieldUnlinked(piece, unlinked); error != 0) return error;
    } else {
      const size_t anchorEnd = VOKFindNoCase(work, u"</a>", at);
      if (anchorEnd == npos) return kErrorMissing;
      const size_t close = work.find(u'}', anchorEnd);
      if (close == npos) return kErrorMissing;
      // The piece runs from the construct to the brace that closes the group of the </a> tag; a
      // field inside it supplies the visible text.
      piece = work.substr(at, close - at + 1);
      if (const size_t field = FindControlWord(piece, u"\\field"); field != npos) {
        const size_t open = LastOpenBefore(piece, field);
        if (open == npos) return kErrorMissing;
        const size_t groupClose = MatchingClose(piece, open);
        if (groupClose == npos) return kErrorMissing;
        if (const DWORD error = FieldUnlinked(piece.substr(open, groupClose - open + 1), unlinked); error != 0) {
          return error;
        }
      }
    }
    // The piece holds the construct, so each round takes at least one
    // occurrence away unless the unlinked form brings it back.
    if (ReplaceAllNoCase(work, piece, unlinked) == 0 || Contains(unlinked, container)) return kErrorMissing;
  }
  text = std::move(work);
  return 0;
}

}  // namespace body_text
