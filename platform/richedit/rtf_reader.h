// Reading RTF: the token reader (groups, control words and symbols, text
// runs, hexadecimal bytes, binary data) and the decoder that turns the 8-bit
// text of a document into UTF-16 through the code page in force.
//
// The reader never fails: malformed input reads as the tokens it resembles,
// and every token holds views into the input, so reading takes no memory of
// its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/win32/types.h"

namespace platform {

enum class RtfTokenKind {
  kEnd,            // no more input
  kGroupOpen,      // "{"
  kGroupClose,     // "}"
  kControlWord,    // "\word" with an optional parameter; "\binN" holds its data in `bytes`
  kControlSymbol,  // "\" and one character that is not a letter (not "'")
  kHexByte,        // "\'hh": `parameter` is the byte
  kText,           // a run of text bytes, without line ends (which RTF ignores)
};

struct RtfToken {
  RtfTokenKind kind = RtfTokenKind::kEnd;
  std::string_view word;  // the control word's letters
  char symbol = 0;        // the control symbol's character
  bool hasParameter = false;
  int32_t parameter = 0;
  std::string_view bytes;  // the text run, or the data of "\bin"
};

class RtfReader {
 public:
  explicit RtfReader(std::string_view rtf) : m_rtf(rtf) {}
  RtfToken Next();
  size_t Position() const { return m_position; }

 private:
  std::string_view m_rtf;
  size_t m_position = 0;
};

// The code page of a font character set ("\fcharsetN"); 0 for a set that
// names none (the default set, which follows the document's page).
UINT RtfCharsetCodePage(int charset);

// True for a destination whose text is not part of a document's text (font,
// colour, style and list tables, document information, pictures, headers and
// footers, footnotes, annotations, field instructions, paragraph-number
// texts, ...). The font table is one: readers that need its character sets
// read it before asking.
bool IsRtfSkippedDestination(std::string_view word);

// The character a control word stands for ("\emdash", "\bullet", "\tab",
// "\cell", ...); 0 for any other word.
char16_t RtfWordCharacter(std::string_view word);

// True when the text starts as an RTF document does ("{\rtf").
bool IsRtfDocument(std::string_view rtf);

// Applies the characters still to be skipped after a "\uN" (its "\ucN"
// count) to a token: a control word or symbol, a "\'hh" or a "\bin" run is
// one, a text run one per byte (its bytes lose the skipped ones, and it is
// still read, maybe empty). True when the token is skipped.
bool RtfSkipAfterUnicode(RtfToken& token, int& pendingSkip);

// Collects text bytes in one code page and appends their UTF-16 form to a
// text when flushed, so that a double-byte character written as two "\'hh"
// reads as one character. A page the platform does not convert reads as
// page 1252.
class RtfTextDecoder {
 public:
  explicit RtfTextDecoder(std::u16string& out) : m_out(out) {}
  // Adds bytes in `codePage`; bytes of another page flush the pending ones.
  void Add(UINT codePage, std::string_view bytes);
  // Appends the pending bytes to the text.
  void Flush();
  // Flushes, then appends UTF-16 text.
  void Append(std::u16string_view text) {
    Flush();
    m_out.append(text);
  }
  void Append(char16_t unit) {
    Flush();
    m_out.push_back(unit);
  }

 private:
  std::u16string& m_out;
  std::string m_pending;
  UINT m_codePage = 0;
};

}  // namespace platform
