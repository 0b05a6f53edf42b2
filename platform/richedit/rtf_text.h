// The visible text of an RTF document, as a rich edit control shows it and
// hands it out as plain UTF-16 text.
//
// - Paragraph ends ("\par", "\sect", "\page", a backslash before a line end)
//   and line breaks ("\line") are "\r\n"; the paragraph end that closes the
//   document is the control's own final paragraph and is not part of the text.
// - Tabs ("\tab") and table cells ("\cell", "\nestcell") are tab characters;
//   table rows ("\row", "\nestrow") end with "\r\n".
// - "\uN" is the UTF-16 unit N (negative N counts from 65536) and skips the
//   "\ucN" characters that follow it (a "\'hh", a control word or symbol, a
//   text byte or a "\bin" run is one; a group's end stops the skipping).
// - Text bytes and "\'hh" read in the code page of the current font's
//   character set ("\fcharsetN" or "\cpgN" of the font table), else in the
//   document's page ("\ansicpgN", "\mac", "\pc", "\pca"; 1252 when none or
//   when the page named is not one the platform converts).
// - Skipped: destinations marked "\*" and the ones that hold no text of the
//   document (font, colour, style and list tables, document information,
//   pictures, headers and footers, footnotes, annotations, field
//   instructions, paragraph-number texts, ...), hidden text ("\v"), and the
//   data of "\bin".
// - "\~" is U+00A0, "\_" U+2011, "\-" (optional hyphen) nothing; "\emdash",
//   "\endash", "\emspace", "\enspace", "\qmspace", "\bullet", "\lquote",
//   "\rquote", "\ldblquote", "\rdblquote", "\zwj", "\zwnj", "\ltrmark" and
//   "\rtlmark" are their characters.
// - The text after the brace that closes the document is not read.
//
// Malformed input reads as far as it makes sense: missing closing braces are
// supplied at the end. Groups nested deeper than kRtfMaxGroupDepth end the
// reading with the text found so far and kTooDeep. The text is never longer
// than twice the input, whatever the input.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

constexpr size_t kRtfMaxGroupDepth = 512;

enum class RtfTextStatus {
  kOk,
  kNotRtf,   // the input does not start with "{\rtf": no text is read
  kTooDeep,  // groups nested deeper than kRtfMaxGroupDepth: the text up to there
};

struct RtfTextResult {
  std::u16string text;
  RtfTextStatus status = RtfTextStatus::kOk;
};

RtfTextResult RtfToVisibleText(std::string_view rtf);

}  // namespace platform
