// Reading RTF: the token reader (groups, control words and symbols, text runs,
// hexadecimal bytes, binary data) and the decoder of a document's 8-bit text
// through the code page in force. The reader never fails: malformed input reads
// as the tokens it resembles, and tokens are views into the input, so reading
// allocates nothing per token.
#include "platform/richedit/rtf_reader.h"

#include <algorithm>
#include <limits>

#include "platform/nls/codepage.h"
#include "platform/win32/hex.h"

namespace platform {

namespace {

constexpr UINT kRtfFallbackCodePage = 1252;

bool IsRtfLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsRtfDigit(char c) { return c >= '0' && c <= '9'; }

int RtfHexValue(char c) { return platform::HexDigitValue(static_cast<unsigned char>(c)); }

// Bytes that end a text run: the token starters and the line ends and zero
// bytes that RTF readers pass over.
bool EndsTextRun(char c) { return c == '\\' || c == '{' || c == '}' || c == '\r' || c == '\n' || c == '\0'; }

// Destinations whose text is not part of the document's visible text; a
// group opened by one of them is passed over. "fonttbl" is read for the
// fonts' character sets.
constexpr std::string_view kSkippedDestinations[] = {
    "annotation",   "atnauthor",
    "atnid",        "author",
    "buptim",       "category",
    "colortbl",     "comment",
    "company",      "creatim",
    "datafield",    "docvar",
    "doccomm",      "falt",
    "fldinst",      "footer",
    "footerf",      "footerl",
    "footerr",      "footnote",
    "ftncn",        "ftnsep",
    "ftnsepc",      "aftncn",
    "aftnsep",      "aftnsepc",
    "generator",    "header",
    "headerf",      "headerl",
    "headerr",      "hlinkbase",
    "info",         "keywords",
    "latentstyles", "listoverridetable",
    "listtable",    "listtext",
    "manager",      "nonshppict",
    "objclass",     "objdata",
    "object",       "objname",
    "operator",     "panose",
    "pict",         "pn",
    "pntext",       "pntxta",
    "pntxtb",       "printim",
    "private",      "revtbl",
    "revtim",       "rsidtbl",
    "rxe",          "shpinst",
    "sp",           "stylesheet",
    "subject",      "tc",
    "template",     "themedata",
    "title",        "txe",
    "userprops",    "xe",
    "xmlnstbl",     "colorschememapping",
    "filetbl",      "pgdsctbl",
    "bkmkstart",    "bkmkend",
    "fname",        "wgrffmtfilter",
};

struct RtfCharacterSymbol {
  std::string_view word;
  char16_t character;
};

constexpr RtfCharacterSymbol kCharacterWords[] = {
    {"emdash", u'\u2014'},    {"endash", u'\u2013'},    {"emspace", u'\u2003'}, {"enspace", u'\u2002'},
    {"qmspace", u'\u2005'},   {"bullet", u'\u2022'},    {"lquote", u'\u2018'},  {"rquote", u'\u2019'},
    {"ldblquote", u'\u201C'}, {"rdblquote", u'\u201D'}, {"zwj", u'\u200D'},     {"zwnj", u'\u200C'},
    {"ltrmark", u'\u200E'},   {"rtlmark", u'\u200F'},   {"tab", u'\t'},         {"cell", u'\t'},
    {"nestcell", u'\t'},
};

}  // namespace

RtfToken RtfReader::Next() {
  RtfToken token;
  const size_t size = m_rtf.size();
  while (m_position < size) {
    const char c = m_rtf[m_position];
    if (c == '\r' || c == '\n' || c == '\0') {
      ++m_position;
      continue;
    }
    if (c == '{' || c == '}') {
      ++m_position;
      token.kind = c == '{' ? RtfTokenKind::kGroupOpen : RtfTokenKind::kGroupClose;
      return token;
    }
    if (c != '\\') {
      const size_t start = m_position;
      while (m_position < size && !EndsTextRun(m_rtf[m_position])) ++m_position;
      token.kind = RtfTokenKind::kText;
      token.bytes = m_rtf.substr(start, m_position - start);
      return token;
    }
    // A backslash: a control word, a control symbol or a hexadecimal byte.
    ++m_position;
    if (m_position >= size) return token;  // a lone backslash at the end
    const char next = m_rtf[m_position];
    if (!IsRtfLetter(next)) {
      ++m_position;
      if (next == '\'') {
        const int high = m_position < size ? RtfHexValue(m_rtf[m_position]) : -1;
        const int low = m_position + 1 < size ? RtfHexValue(m_rtf[m_position + 1]) : -1;
        if (high < 0 || low < 0) {
          // Not two hexadecimal digits: the symbol stands for nothing; the
          // characters after it read as text.
          token.kind = RtfTokenKind::kControlSymbol;
          token.symbol = next;
          return token;
        }
        m_position += 2;
        token.kind = RtfTokenKind::kHexByte;
        token.parameter = high * 16 + low;
        token.hasParameter = true;
        return token;
      }
      token.kind = RtfTokenKind::kControlSymbol;
      token.symbol = next;
      return token;
    }
    const size_t start = m_position;
    while (m_position < size && IsRtfLetter(m_rtf[m_position])) ++m_position;
    token.kind = RtfTokenKind::kControlWord;
    token.word = m_rtf.substr(start, m_position - start);
    bool negative = false;
    if (m_position + 1 < size && m_rtf[m_position] == '-' && IsRtfDigit(m_rtf[m_position + 1])) {
      negative = true;
      ++m_position;
    }
    if (m_position < size && IsRtfDigit(m_rtf[m_position])) {
      // Any number of digits is read; the value saturates at the 32-bit range.
      int64_t value = 0;
      while (m_position < size && IsRtfDigit(m_rtf[m_position])) {
        value = std::min<int64_t>(value * 10 + (m_rtf[m_position] - '0'), int64_t{1} << 32);
        ++m_position;
      }
      if (negative) value = -value;
      value = std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
      token.hasParameter = true;
      token.parameter = static_cast<int32_t>(value);
    }
    if (m_position < size && m_rtf[m_position] == ' ') ++m_position;  // the delimiter belongs to the word
    if (token.word == "bin" && token.hasParameter && token.parameter > 0) {
      const size_t length = std::min<size_t>(static_cast<size_t>(token.parameter), size - m_position);
      token.bytes = m_rtf.substr(m_position, length);
      m_position += length;
    }
    return token;
  }
  return token;
}

UINT RtfCharsetCodePage(int charset) {
  switch (charset) {
    case 0: return 1252;    // ANSI
    case 2: return 28591;   // symbol: the bytes as they are
    case 77: return 10000;  // Macintosh
    case 128: return 932;   // Shift JIS
    case 129: return 949;   // Hangul
    case 134: return 936;   // GB 2312
    case 136: return 950;   // Big5
    case 161: return 1253;  // Greek
    case 162: return 1254;  // Turkish
    case 163: return 1258;  // Vietnamese
    case 177: return 1255;  // Hebrew
    case 178: return 1256;  // Arabic
    case 186: return 1257;  // Baltic
    case 204: return 1251;  // Cyrillic
    case 222: return 874;   // Thai
    case 238: return 1250;  // Eastern European
    case 254: return 437;   // PC 437
    case 255: return 850;   // OEM
    default: return 0;
  }
}

bool IsRtfSkippedDestination(std::string_view word) {
  return std::find(std::begin(kSkippedDestinations), std::end(kSkippedDestinations), word) !=
         std::end(kSkippedDestinations);
}

char16_t RtfWordCharacter(std::string_view word) {
  for (const RtfCharacterSymbol& symbol : kCharacterWords) {
    if (symbol.word == word) return symbol.character;
  }
  return 0;
}

bool IsRtfDocument(std::string_view rtf) {
  size_t i = 0;
  while (i < rtf.size() && (rtf[i] == ' ' || rtf[i] == '\t' || rtf[i] == '\r' || rtf[i] == '\n')) ++i;
  return rtf.substr(i, 5) == "{\\rtf";
}

bool RtfSkipAfterUnicode(RtfToken& token, int& pendingSkip) {
  if (pendingSkip <= 0) return false;
  if (token.kind != RtfTokenKind::kText) {
    --pendingSkip;
    return true;
  }
  const size_t skipped = std::min<size_t>(static_cast<size_t>(pendingSkip), token.bytes.size());
  pendingSkip -= static_cast<int>(skipped);
  token.bytes.remove_prefix(skipped);
  return false;
}

void RtfTextDecoder::Add(UINT codePage, std::string_view bytes) {
  if (bytes.empty()) return;
  if (!IsValidCodePage(codePage)) codePage = kRtfFallbackCodePage;
  if (codePage != m_codePage) Flush();
  m_codePage = codePage;
  m_pending.append(bytes);
}

void RtfTextDecoder::Flush() {
  if (m_pending.empty()) return;
  // Plain ASCII reads the same in every page this decoder is given but
  // UTF-7, whose "+" starts a shifted run.
  const bool ascii = m_codePage != CP_UTF7 && std::all_of(m_pending.begin(), m_pending.end(),
                                                          [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) {
    m_out.append(m_pending.begin(), m_pending.end());
  } else {
    const int count = static_cast<int>(std::min<size_t>(m_pending.size(), std::numeric_limits<int>::max()));
    const int needed = MultiByteToWideChar(m_codePage, 0, m_pending.data(), count, nullptr, 0);
    if (needed > 0) {
      const size_t at = m_out.size();
      m_out.resize(at + static_cast<size_t>(needed));
      const int written = MultiByteToWideChar(m_codePage, 0, m_pending.data(), count, m_out.data() + at, needed);
      m_out.resize(at + static_cast<size_t>(std::max(written, 0)));
    }
  }
  m_pending.clear();
}

}  // namespace platform
