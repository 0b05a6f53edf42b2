// RTF bodies that carry an HTML or plain-text body, and the way back. HTML is
// kept as "\fromhtml1" RTF whose tags are "{\*\htmltag64 ...}" groups that RTF
// readers pass over, with the text between tags as RTF text; plain text as
// "\fromtext". Reading such RTF gives back the HTML or text it carries.
#include "platform/mapi/mime/rtf_body.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/mapi/mime/html_entities_internal.h"
#include "platform/richedit/rtf_reader.h"
#include "platform/richedit/rtf_text.h"
#include "platform/win32/ascii.h"
#include "platform/win32/hex.h"

namespace platform {

namespace {

// Packs HTML or plain text into RTF and unpacks it again. On the way in, EncapsulateHtmlInRtf cuts
// the HTML into tags and text runs, and each piece is appended as a tag group, escaped text or
// both. On the way back, DecapsulateRtf first asks EncapsulatedRtfKind for the header's mark, and
// only for marked RTF runs RtfBodyReader, which keeps one state per open group and feeds a
// decoder. The two sides must stay in step: what the writer puts between "\htmlrtf" and
// "\htmlrtf0" is for display, and the reader has to drop it.
constexpr UINT kRtfBodyDefaultCodePage = 1252;
// Control words read before the header is taken to have said all it says.
constexpr int kRtfBodyHeaderWords = 32;

constexpr std::string_view kRtfHtmlHeader =
    "{\\rtf1\\ansi\\ansicpg1252\\fromhtml1 \\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fmodern Courier New;}}\r\n"
    "\\uc1\\pard\\plain\\f0\\fs20 ";
constexpr std::string_view kRtfTextHeader =
    "{\\rtf1\\ansi\\ansicpg1252\\fromtext \\deff0{\\fonttbl{\\f0\\fmodern Courier New;}}\r\n"
    "\\uc1\\pard\\plain\\f0\\fs20 ";

void AppendRtfHexByte(std::string& out, unsigned byte) {
  out += "\\'";
  out += HexDigit((byte >> 4) & 0xF, HexCase::kLower);
  out += HexDigit(byte & 0xF, HexCase::kLower);
}

// Writes text as ASCII RTF text that reads back as the same UTF-16 units.
void AppendRtfEscaped(std::string& out, std::u16string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    // Only the full pair becomes "\par", which reads back as "\r\n". A lone CR or LF falls through
    // to the hex branch as "\'0d" or "\'0a", so the three line ends stay distinct.
    if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
      out += "\\par\r\n";
      ++i;
    } else if (c == u'\t') {
      // The space ends the control word and is not text; without it a following letter would
      // become part of the word.
      out += "\\tab ";
    } else if (c == u'\\' || c == u'{' || c == u'}') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      AppendRtfHexByte(out, c);
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += "\\u" + std::to_string(c >= 0x8000 ? static_cast<int>(c) - 65536 : static_cast<int>(c)) + "?";
    }
  }
}

void AppendHtmlTagGroup(std::string& out, std::u16string_view tag) {
  out += "{\\*\\htmltag64 ";
  // Escaping keeps a brace inside a tag, as in a style or script, from closing the group early.
  AppendRtfEscaped(out, tag);
  out += "}";
}

// The character an HTML character reference stands for ("&amp;", "&#38;",
// "&#x26;", always with its ";"); 0 when the text at the position is none
// (an unknown name, a number that is no character). The reference's length
// goes to the out value.
char32_t HtmlCharacterReference(std::u16string_view text, size_t& length) {
  // A reference is short: only its first characters are looked at.
  const size_t semicolon = text.substr(0, 42).find(u';');
  if (text.size() < 3 || text[0] != u'&' || semicolon == std::u16string_view::npos || semicolon > 40) return 0;
  const std::u16string_view body = text.substr(1, semicolon - 1);
  // "&;x" gets past the size test with its semicolon at index 1, which leaves nothing between the
  // two marks.
  if (body.empty()) return 0;
  char32_t value = 0;
  if (body[0] == u'#') {
    const bool hex = body.size() > 1 && (body[1] == u'x' || body[1] == u'X');
    const std::u16string_view digits = body.substr(hex ? 2 : 1);
    // Eight digits at most keep the sum within 32 bits: the largest are 0xFFFFFFFF in hex and
    // 99999999 in decimal. The range test below can then rely on the value.
    if (digits.empty() || digits.size() > 8) return 0;
    for (const char16_t c : digits) {
      const int digit = hex ? HexDigitValue(c) : (c >= u'0' && c <= u'9' ? c - u'0' : -1);
      if (digit < 0) return 0;
      value = value * (hex ? 16 : 10) + static_cast<char32_t>(digit);
    }
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  } else {
    std::string name;
    for (const char16_t c : body) {
      const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
      // A name starts with a letter and holds only ASCII letters and digits, so the narrowing cast
      // below loses nothing.
      if (!letter && !(c >= u'0' && c <= u'9' && !name.empty())) return 0;
      name += static_cast<char>(c);
    }
    value = HtmlNamedCharacter(name);
    if (value == 0) return 0;
  }
  // Counts both "&" and ";": in "&amp;" the semicolon is at 4 and the length is 5.
  length = semicolon + 1;
  return value;
}

// Text between tags: as RTF text, except that a character reference stays
// as it is for the HTML (a tag group) and is its character for RTF readers.
void AppendHtmlText(std::string& out, std::u16string_view text) {
  // Start marks the first unit not yet written, while i looks for the next "&".
  size_t start = 0;
  for (size_t i = text.find(u'&'); i != std::u16string_view::npos; i = text.find(u'&', i + 1)) {
    size_t length = 0;
    const char32_t value = HtmlCharacterReference(text.substr(i), length);
    // An "&" that begins no reference stays in the pending run and is written later as ordinary
    // text.
    if (value == 0) continue;
    AppendRtfEscaped(out, text.substr(start, i - start));
    // The reference is written twice: as a tag group that the way back reads, then as its
    // character inside "\htmlrtf", which the way back drops. Reading "&lt;" back therefore gives
    // "&lt;" once.
    AppendHtmlTagGroup(out, text.substr(i, length));
    std::u16string character;
    if (value > 0xFFFF) {
      // Splits a character above U+FFFF into a surrogate pair: U+1F600 less 0x10000 is 0xF600,
      // which gives D83D and DE00.
      character += static_cast<char16_t>(0xD800 + ((value - 0x10000) >> 10));
      character += static_cast<char16_t>(0xDC00 + ((value - 0x10000) & 0x3FF));
    } else {
      character += static_cast<char16_t>(value);
    }
    out += "\\htmlrtf ";
    AppendRtfEscaped(out, character);
    out += "\\htmlrtf0 ";
    start = i + length;
    // The loop searches from i + 1, so this makes it go on exactly at start and finds a reference
    // that follows directly, as in "&amp;&lt;".
    i = start - 1;
  }
  AppendRtfEscaped(out, text.substr(start));
}

// The element name of a tag ("<P class=x>" gives "p") and whether it closes.
std::u16string HtmlTagName(std::u16string_view tag, bool& closing) {
  // Index 0 is the "<". A comment or declaration has no letter or digit after it and gives an
  // empty name, which matches no element below.
  size_t i = 1;
  closing = i < tag.size() && tag[i] == u'/';
  if (closing) ++i;
  std::u16string name;
  while (i < tag.size() && ((tag[i] >= u'a' && tag[i] <= u'z') || (tag[i] >= u'A' && tag[i] <= u'Z') ||
                            (tag[i] >= u'0' && tag[i] <= u'9'))) {
    name += platform::FoldAscii(tag[i++]);
  }
  return name;
}

bool IsHtmlBlockEnd(const std::u16string& name) {
  static const char16_t* const kBlocks[] = {u"p",  u"div", u"li", u"tr", u"h1", u"h2",    u"h3",
                                            u"h4", u"h5",  u"h6", u"ul", u"ol", u"table", u"blockquote"};
  return std::any_of(std::begin(kBlocks), std::end(kBlocks), [&](const char16_t* b) { return name == b; });
}

bool IsHtmlHiddenElement(const std::u16string& name) {
  return name == u"head" || name == u"title" || name == u"style" || name == u"script";
}

struct RtfBodyGroup {
  bool skip = false;        // a destination that holds none of the body
  bool fontTable = false;   // the font table, read for its character sets
  bool htmlTag = false;     // a tag group: read whole
  bool suppressed = false;  // "\htmlrtf": RTF for RTF readers only
  int unicodeSkip = 1;
  // -1 means no font was chosen, and the document's default font counts.
  int font = -1;
};

class RtfBodyReader {
 public:
  explicit RtfBodyReader(std::u16string& out) : m_decoder(out) {}
  void Run(std::string_view rtf);

 private:
  RtfBodyGroup& State() { return m_groups.back(); }
  // A tag group is read even where "\htmlrtf" is on, but nothing is read inside a skipped
  // destination.
  bool Reads() { return !State().skip && (State().htmlTag || !State().suppressed); }
  UINT CodePage();
  void Word(const RtfToken& token);

  RtfTextDecoder m_decoder;
  std::vector<RtfBodyGroup> m_groups;
  std::map<int, UINT> m_fontCodePages;
  UINT m_documentCodePage = kRtfBodyDefaultCodePage;
  int m_defaultFont = 0;
  // The font that the latest "\f" in the font table named; a following "\fcharset" belongs to it.
  int m_tableFont = -1;
  // True from a group's "{" until its first token other than "\*", the only place where a
  // destination word is looked for.
  bool m_groupStart = false;
  bool m_starred = false;
  int m_pendingSkip = 0;
};

// Picks the code page for 8-bit text: that of the group's font, or of the default font if none is
// set. A font missing from the table, or listed with 0, falls back to the document's code page.
UINT RtfBodyReader::CodePage() {
  const auto found = m_fontCodePages.find(State().font < 0 ? m_defaultFont : State().font);
  return found != m_fontCodePages.end() && found->second != 0 ? found->second : m_documentCodePage;
}

void RtfBodyReader::Word(const RtfToken& token) {
  RtfBodyGroup& state = State();
  const std::string_view word = token.word;
  // Inside the font table "\f" names an entry and must not change the text's font, so this branch
  // returns before the general words.
  if (state.fontTable) {
    if (word == "f" && token.hasParameter) {
      m_tableFont = token.parameter;
    } else if (word == "fcharset" && token.hasParameter && m_tableFont >= 0 && m_fontCodePages.size() < 4096) {
      m_fontCodePages[m_tableFont] = RtfCharsetCodePage(token.parameter);
    }
    return;
  }
  // The state words come before the Reads() test because they count in suppressed text too;
  // otherwise "\htmlrtf0" would be dropped and suppression could not end within the group.
  if (word == "htmlrtf") {
    state.suppressed = !token.hasParameter || token.parameter != 0;
  } else if (word == "uc") {
    state.unicodeSkip = token.hasParameter ? std::max(token.parameter, 0) : 1;
  } else if (word == "f" && token.hasParameter) {
    state.font = token.parameter;
  } else if (word == "plain") {
    state.font = -1;
  } else if (word == "ansicpg" && token.hasParameter && token.parameter > 0) {
    m_documentCodePage = static_cast<UINT>(token.parameter);
  } else if (word == "deff" && token.hasParameter) {
    m_defaultFont = token.parameter;
  } else if (!Reads()) {
    return;
  } else if (word == "u") {
    // Brings a negative parameter back to its UTF-16 unit: -255 % 65536 is -255, and adding 65536
    // gives 65281, U+FF01.
    m_decoder.Append(static_cast<char16_t>(((token.parameter % 65536) + 65536) % 65536));
    m_pendingSkip = state.unicodeSkip;
  } else if (word == "par" || word == "line") {
    m_decoder.Append(u"\r\n");
  } else if (const char16_t c = RtfWordCharacter(word); c != 0) {
    m_decoder.Append(c);
  }
}

void RtfBodyReader::Run(std::string_view rtf) {
  RtfReader reader(rtf);
  for (RtfToken token = reader.Next(); token.kind != RtfTokenKind::kEnd; token = reader.Next()) {
    if (token.kind == RtfTokenKind::kGroupOpen) {
      // Too deep a nesting ends the reading, but what was read so far is still flushed into the
      // body.
      if (m_groups.size() >= kRtfMaxGroupDepth) break;
      // "{\*{" has a star but no destination word, so the outer group is skipped. This must happen
      // before the copy below so that the inner group inherits it.
      if (m_groupStart && m_starred && !m_groups.empty()) State().skip = true;
      RtfBodyGroup inner = m_groups.empty() ? RtfBodyGroup() : m_groups.back();
      m_groups.push_back(inner);
      m_groupStart = true;
      m_starred = false;
      m_pendingSkip = 0;
      continue;
    }
    if (m_groups.empty()) continue;
    if (token.kind == RtfTokenKind::kGroupClose) {
      m_groups.pop_back();
      m_groupStart = false;
      m_pendingSkip = 0;
      // The document ends with its outermost group; bytes after it are not read.
      if (m_groups.empty()) break;
      continue;
    }
    if (RtfSkipAfterUnicode(token, m_pendingSkip)) continue;
    if (m_groupStart) {
      if (token.kind == RtfTokenKind::kControlSymbol && token.symbol == '*') {
        m_starred = true;
        // Leaves m_groupStart on, so that the word after "\*" is still judged as the destination.
        continue;
      }
      m_groupStart = false;
      RtfBodyGroup& state = State();
      const bool word = token.kind == RtfTokenKind::kControlWord;
      if (m_starred && word && token.word == "htmltag") {
        state.htmlTag = true;
        // A tag group opened within "\htmlrtf" inherited the suppression, which does not apply to
        // tags.
        state.suppressed = false;
        continue;
      }
      if (m_starred) {
        state.skip = true;
      } else if (word && token.word == "fonttbl") {
        // Skip keeps the font names out of the body, and fontTable lets the control words still
        // reach Word().
        state.skip = state.fontTable = true;
      } else if (word && IsRtfSkippedDestination(token.word)) {
        state.skip = true;
      }
    }
    if (State().skip && !State().fontTable) continue;
    switch (token.kind) {
      case RtfTokenKind::kControlWord: Word(token); break;
      case RtfTokenKind::kText:
        if (!State().fontTable && Reads()) m_decoder.Add(CodePage(), token.bytes);
        break;
      case RtfTokenKind::kHexByte:
        if (!State().fontTable && Reads()) {
          const char byte = static_cast<char>(token.parameter);
          m_decoder.Add(CodePage(), std::string_view(&byte, 1));
        }
        break;
      case RtfTokenKind::kControlSymbol:
        if (State().fontTable || !Reads()) break;
        if (token.symbol == '\\' || token.symbol == '{' || token.symbol == '}') {
          m_decoder.Append(static_cast<char16_t>(token.symbol));
        } else if (token.symbol == '~') {
          m_decoder.Append(u'\u00A0');
        } else if (token.symbol == '_') {
          m_decoder.Append(u'\u2011');
        } else if (token.symbol == '\r' || token.symbol == '\n') {
          m_decoder.Append(u"\r\n");
        }
        break;
      default: break;
    }
  }
  // Runs after an early break as well, so text the decoder still holds is not lost.
  m_decoder.Flush();
}

}  // namespace

// Looks only at the control words directly inside the outer group. Text, a closing brace, a second
// "{" or a 33rd word ends the search. In the headers written here the mark is the fourth word,
// before the font table's group; "\fromhtml0" does not count as a mark.
RtfBodyKind EncapsulatedRtfKind(std::string_view rtf) {
  if (!IsRtfDocument(rtf)) return RtfBodyKind::kRtf;
  RtfReader reader(rtf);
  int depth = 0;
  int words = 0;
  for (RtfToken token = reader.Next(); token.kind != RtfTokenKind::kEnd; token = reader.Next()) {
    if (token.kind == RtfTokenKind::kGroupOpen) {
      if (++depth > 1) break;
      continue;
    }
    if (token.kind != RtfTokenKind::kControlWord || ++words > kRtfBodyHeaderWords) break;
    if (token.word == "fromhtml" && (!token.hasParameter || token.parameter != 0)) return RtfBodyKind::kHtml;
    if (token.word == "fromtext") return RtfBodyKind::kText;
  }
  return RtfBodyKind::kRtf;
}

std::string EncapsulateHtmlInRtf(std::u16string_view html) {
  std::string out(kRtfHtmlHeader);
  out.reserve(out.size() + html.size() + html.size() / 4 + 8);
  int hidden = 0;  // open head, title, style and script elements
  size_t i = 0;
  while (i < html.size()) {
    // A "<" starts a tag only before a letter, "/", "!" or "?", so the one in "a < b" stays text.
    const bool tagStart = html[i] == u'<' && i + 1 < html.size() &&
                          (html[i + 1] == u'/' || html[i + 1] == u'!' || html[i + 1] == u'?' ||
                           (platform::FoldAscii(html[i + 1]) >= u'a' && platform::FoldAscii(html[i + 1]) <= u'z'));
    if (!tagStart) {
      // Starting one past i takes in a "<" that opens no tag, so the loop moves on by at least one
      // unit.
      size_t end = i + 1;
      while (end < html.size() && html[end] != u'<') ++end;
      const std::u16string_view text = html.substr(i, end - i);
      if (hidden > 0) {
        // RTF readers would otherwise show titles, style sheets and scripts as text.
        AppendHtmlTagGroup(out, text);
      } else {
        AppendHtmlText(out, text);
      }
      i = end;
      continue;
    }
    size_t end;
    // A comment may hold ">", so it ends at "-->". An unclosed comment or tag runs to the end of
    // the input, and nothing is lost.
    if (html.substr(i, 4) == u"<!--") {
      const size_t close = html.find(u"-->", i + 4);
      end = close == std::u16string_view::npos ? html.size() : close + 3;
    } else {
      const size_t close = html.find(u'>', i + 1);
      end = close == std::u16string_view::npos ? html.size() : close + 1;
    }
    const std::u16string_view tag = html.substr(i, end - i);
    AppendHtmlTagGroup(out, tag);
    bool closing = false;
    const std::u16string name = HtmlTagName(tag, closing);
    if (IsHtmlHiddenElement(name)) {
      // Counts nesting, as with a title inside head, and a stray closing tag cannot push the count
      // below zero.
      hidden = closing ? std::max(hidden - 1, 0) : hidden + 1;
    } else if (hidden == 0 && !closing && name == u"br") {
      // Gives RTF readers a visible line break; the "<br>" itself was already kept in its tag
      // group.
      out += "\\htmlrtf \\line\\htmlrtf0 ";
    } else if (hidden == 0 && closing && IsHtmlBlockEnd(name)) {
      out += "\\htmlrtf \\par\\htmlrtf0 ";
    }
    i = end;
  }
  out += "}";
  return out;
}

std::string EncapsulateTextInRtf(std::u16string_view text) {
  std::string out(kRtfTextHeader);
  out.reserve(out.size() + text.size() + text.size() / 4 + 8);
  AppendRtfEscaped(out, text);
  out += "}";
  return out;
}

// True means the header was marked, even if the body it carries is empty.
bool DecapsulateRtf(std::string_view rtf, RtfBodyKind& kind, std::u16string& body) {
  body.clear();
  kind = EncapsulatedRtfKind(rtf);
  if (kind == RtfBodyKind::kRtf) return false;
  RtfBodyReader reader(body);
  reader.Run(rtf);
  return true;
}

}  // namespace platform
