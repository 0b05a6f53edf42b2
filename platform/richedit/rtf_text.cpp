// The visible text of an RTF document as a rich edit control shows it and hands
// it out as plain UTF-16: paragraph ends and line breaks as "\r\n" (without the
// document's own last paragraph end), destinations that are not shown left out,
// and text decoded through the code page in force.
#include "platform/richedit/rtf_text.h"

#include <algorithm>
#include <map>
#include <vector>

#include "platform/nls/codepage.h"
#include "platform/richedit/rtf_reader.h"

namespace platform {

namespace {

constexpr UINT kRtfDefaultDocumentCodePage = 1252;
// A font table with more entries than this keeps the first ones: every later
// font reads in the document's page.
constexpr size_t kRtfMaxFonts = 4096;

struct RtfGroupState {
  bool skip = false;       // a destination whose text is not shown
  bool fontTable = false;  // inside the font table
  bool hidden = false;     // "\v"
  int unicodeSkip = 1;     // "\ucN"
  int font = -1;           // "\fN"; -1 for the document's default font
};

class RtfVisibleTextWriter {
 public:
  explicit RtfVisibleTextWriter(std::u16string& out) : m_out(out), m_decoder(out) {}

  RtfTextStatus Run(std::string_view rtf);

 private:
  RtfGroupState& State() { return m_groups.back(); }
  bool Shows() { return !State().skip && !State().hidden; }
  UINT CodePage();
  void Text(std::string_view bytes);
  void Paragraph();
  void Character(char16_t c);
  void ControlWord(const RtfToken& token);
  void ControlSymbol(char symbol);

  std::u16string& m_out;
  RtfTextDecoder m_decoder;
  std::vector<RtfGroupState> m_groups;
  std::map<int, UINT> m_fontCodePages;
  UINT m_documentCodePage = kRtfDefaultDocumentCodePage;
  int m_defaultFont = 0;
  int m_tableFont = -1;       // the font table entry being read
  bool m_groupStart = false;  // no token read yet in the group just opened
  bool m_starred = false;     // the group started with "\*"
  int m_pendingSkip = 0;      // characters still to skip after "\uN"
  bool m_endsInParagraph = false;
};

UINT RtfVisibleTextWriter::CodePage() {
  const int font = State().font < 0 ? m_defaultFont : State().font;
  const auto found = m_fontCodePages.find(font);
  if (found != m_fontCodePages.end() && IsValidCodePage(found->second)) return found->second;
  return m_documentCodePage;
}

void RtfVisibleTextWriter::Text(std::string_view bytes) {
  if (!Shows() || bytes.empty()) return;
  m_decoder.Add(CodePage(), bytes);
  m_endsInParagraph = false;
}

void RtfVisibleTextWriter::Paragraph() {
  if (!Shows()) return;
  m_decoder.Append(u"\r\n");
  m_endsInParagraph = true;
}

void RtfVisibleTextWriter::Character(char16_t c) {
  if (!Shows() || c == 0) return;
  m_decoder.Append(c);
  m_endsInParagraph = false;
}

void RtfVisibleTextWriter::ControlWord(const RtfToken& token) {
  const std::string_view word = token.word;
  const int32_t parameter = token.parameter;
  RtfGroupState& state = State();
  if (state.fontTable) {
    if (word == "f" && token.hasParameter) {
      m_tableFont = parameter;
    } else if ((word == "fcharset" || word == "cpg") && token.hasParameter && m_tableFont >= 0) {
      const UINT page = word == "cpg" ? static_cast<UINT>(std::max(parameter, 0)) : RtfCharsetCodePage(parameter);
      if (m_fontCodePages.size() < kRtfMaxFonts || m_fontCodePages.count(m_tableFont) != 0) {
        // "\cpg" names the page outright and wins over the character set.
        UINT& entry = m_fontCodePages[m_tableFont];
        if (word == "cpg" || entry == 0) entry = page;
      }
    }
    return;
  }
  if (word == "u") {
    const int32_t unit = ((parameter % 65536) + 65536) % 65536;
    Character(static_cast<char16_t>(unit));
    m_pendingSkip = state.unicodeSkip;
    return;
  }
  if (word == "par" || word == "sect" || word == "page" || word == "line" || word == "row" || word == "nestrow") {
    Paragraph();
    if (word == "line") m_endsInParagraph = false;
    return;
  }
  if (const char16_t c = RtfWordCharacter(word); c != 0) {
    Character(c);
    return;
  }
  if (word == "uc") {
    state.unicodeSkip = token.hasParameter ? std::max(parameter, 0) : 1;
  } else if (word == "f" && token.hasParameter) {
    state.font = parameter;
  } else if (word == "v") {
    state.hidden = !token.hasParameter || parameter != 0;
  } else if (word == "plain") {
    state.hidden = false;
    state.font = -1;
  } else if (word == "ansicpg" && token.hasParameter && parameter > 0) {
    m_documentCodePage = static_cast<UINT>(parameter);
  } else if (word == "mac") {
    m_documentCodePage = 10000;
  } else if (word == "pc") {
    m_documentCodePage = 437;
  } else if (word == "pca") {
    m_documentCodePage = 850;
  } else if (word == "deff" && token.hasParameter) {
    m_defaultFont = parameter;
  }
}

void RtfVisibleTextWriter::ControlSymbol(char symbol) {
  switch (symbol) {
    case '\\':
    case '{':
    case '}': Text(std::string_view(&symbol, 1)); break;
    case '~': Character(u'\u00A0'); break;
    case '_': Character(u'\u2011'); break;
    case '\r':
    case '\n': Paragraph(); break;
    case '\t': Character(u'\t'); break;
    default: break;  // "\-", "\:", "\|" and unknown symbols show nothing
  }
}

RtfTextStatus RtfVisibleTextWriter::Run(std::string_view rtf) {
  if (!IsRtfDocument(rtf)) return RtfTextStatus::kNotRtf;
  RtfReader reader(rtf);
  RtfTextStatus status = RtfTextStatus::kOk;
  for (RtfToken token = reader.Next(); token.kind != RtfTokenKind::kEnd; token = reader.Next()) {
    if (token.kind == RtfTokenKind::kGroupOpen) {
      if (m_groups.size() >= kRtfMaxGroupDepth) {
        status = RtfTextStatus::kTooDeep;
        break;
      }
      // "{\*{" : the starred group is a destination even without its word.
      if (m_groupStart && m_starred && !m_groups.empty()) State().skip = true;
      m_groups.push_back(m_groups.empty() ? RtfGroupState() : m_groups.back());
      m_groupStart = true;
      m_starred = false;
      m_pendingSkip = 0;
      continue;
    }
    if (m_groups.empty()) continue;  // before the document's group
    if (token.kind == RtfTokenKind::kGroupClose) {
      m_groups.pop_back();
      m_groupStart = false;
      m_pendingSkip = 0;
      if (m_groups.empty()) break;  // the document's closing brace
      continue;
    }
    if (RtfSkipAfterUnicode(token, m_pendingSkip)) continue;
    if (m_groupStart) {
      // The first token of a group says whether it is a destination.
      if (token.kind == RtfTokenKind::kControlSymbol && token.symbol == '*') {
        m_starred = true;
        continue;
      }
      m_groupStart = false;
      RtfGroupState& state = State();
      if (m_starred) {
        state.skip = true;
      } else if (token.kind == RtfTokenKind::kControlWord) {
        if (token.word == "fonttbl") {
          state.fontTable = true;
          state.skip = true;
        } else if (IsRtfSkippedDestination(token.word)) {
          state.skip = true;
        }
      }
    }
    if (State().skip && !State().fontTable) continue;
    switch (token.kind) {
      case RtfTokenKind::kText:
        if (!State().fontTable) Text(token.bytes);
        break;
      case RtfTokenKind::kHexByte:
        if (!State().fontTable && token.parameter != 0) {
          const char byte = static_cast<char>(token.parameter);
          Text(std::string_view(&byte, 1));
        }
        break;
      case RtfTokenKind::kControlWord: ControlWord(token); break;
      case RtfTokenKind::kControlSymbol:
        if (!State().fontTable) ControlSymbol(token.symbol);
        break;
      default: break;
    }
  }
  m_decoder.Flush();
  if (m_endsInParagraph && m_out.size() >= 2) m_out.resize(m_out.size() - 2);
  return status;
}

}  // namespace

RtfTextResult RtfToVisibleText(std::string_view rtf) {
  RtfTextResult result;
  RtfVisibleTextWriter writer(result.text);
  result.status = writer.Run(rtf);
  return result;
}

}  // namespace platform
