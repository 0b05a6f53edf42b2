// Finding hyperlinks and the program's own notice in the text of a message
// body, without info blocks: the text is the body's RTF (8-bit characters
// held as UTF-16 units, as an RTF text block holds it), or plain text.
//
// Every position is an index into the text the function was given, and the
// text at a position is exactly the text the result names there, so that
// callers can cut a hyperlink or the notice out of the body.
//
// Work and memory are bounded by the text's length: a hostile body (deep
// groups, unterminated fields, long "\bin" runs) ends the scan with an
// error code, never with a crash or an unbounded wait.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "mapi/bodies/mapi_body.h"

// Hyperlink types: where in the body the link was found.
constexpr DWORD kHyperlinkPlain = 1;      // plain text (visible)
constexpr DWORD kHyperlinkFieldCode = 2;  // the instruction of a field (hidden)
constexpr DWORD kHyperlinkFieldText = 3;  // the result of a field (visible)
constexpr DWORD kHyperlinkHtmlTag = 4;    // an attribute of an HTML tag kept in RTF (hidden)

// One hyperlink record of a scan. The container is the construct of the
// body that carries the URL (the URL itself, with its delimiters, or a brace
// group); records are unique by container text.
struct VOKBodyHyperlink {
  DWORD type = 0;
  std::u16string container;   // "HyperlinkRTFFormatted"
  std::u16string url;         // "HyperlinkRTF": the URL as the source writes it
  size_t containerStart = 0;  // where the scan found the container
  size_t urlStart = 0;        // where the URL lies in the text (inside the container)
};

struct VOKBodyHyperlinkScan {
  BOOL ok = TRUE;
  DWORD error = 0;  // the framework code of a failed scan
  // Ordered longest container first (equal lengths in the order found).
  std::vector<VOKBodyHyperlink> links;
};

// The protocols a scan looks for, in this order: https, http, ftp, file.
const std::vector<std::u16string>& VOKHyperlinkProtocols();

// Finds every URL of the known protocols ("<protocol>://", ignoring case).
// For an RTF kind (1 to 3) a URL may be the attribute of an HTML tag group,
// quoted in a field's instruction, the text of a field's result, or plain
// text; for kind 0 it is plain text only.
VOKBodyHyperlinkScan VOKScanBodyHyperlinks(std::u16string_view text, DWORD kind);

// The locator markers of the record at an index of the ordered list.
std::u16string VOKHyperlinkStartMarker(size_t index);
std::u16string VOKHyperlinkEndMarker(size_t index);

// A working copy of the text with each record's URL occurrences (within
// every occurrence of its container, longest containers first) put between
// its start and end markers; CR and LF inside a marked URL are dropped. The
// markers never go into a stored message.
std::u16string VOKWriteHyperlinkMarkers(std::u16string_view text, const std::vector<VOKBodyHyperlink>& links);

// Where the markers of each record lie in a rendered marked copy (ignoring
// case): the text between a record's first start marker and the first end
// marker after it, with any other record's markers taken out. found is FALSE
// when the start marker is absent; closed is FALSE when no end marker
// follows it.
struct VOKMarkedHyperlinkText {
  BOOL found = FALSE;
  BOOL closed = FALSE;
  size_t start = 0;  // of the start marker
  std::u16string text;
};
std::vector<VOKMarkedHyperlinkText> VOKFindHyperlinkMarkers(std::u16string_view rendered, size_t count);

// The indexes below count of the start markers that occur in the text
// (ignoring case), in text order.
std::vector<size_t> VOKHyperlinkMarkersIn(std::u16string_view text, size_t count);

// The readable form of a URL that a reader does not see (types 2 and 4):
// for type 4 "&#" + decimal + ";" first becomes its character; then the RTF
// escapes are undone (the doubling of backslash pairs in field instructions
// first). FALSE with error 16000115 for other types or an empty result,
// 16000128 for an escape that cannot be read.
BOOL VOKDecodeHiddenHyperlink(DWORD type, std::u16string_view source, std::u16string& out, DWORD& error);

// --- The program's own notice ---------------------------------------------------------

// The marker lines and words of the notice.
inline constexpr std::u16string_view kOwnStartMarker = u"***-**--*---*--**-***";
inline constexpr std::u16string_view kOwnEndMarker = u"***-**--*-*-*--**-***";
inline constexpr std::u16string_view kOwnDivider = u"*----*----*----*----*";
inline constexpr std::u16string_view kOwnEarlierSentence = u"This message contained one or more attachments.";
inline constexpr std::u16string_view kOwnEarlierFrame = u"-----------";
inline constexpr std::u16string_view kOwnEarlierClosing = u"--------";

// Where the notice lies in a text: from its start marker through the end of
// the first end marker after it; else, in the earlier form, from the first
// "-" of the dash run before the notice sentence to the last "-" of the run
// after it. empty when the text holds no (complete) notice.
struct VOKOwnSectionRange {
  BOOL empty = TRUE;
  BOOL earlier = FALSE;
  size_t start = 0;
  size_t end = 0;  // one past the section
};
VOKOwnSectionRange VOKFindOwnSection(std::u16string_view text);
// The section of one form only (the form another text of the same body
// decided).
VOKOwnSectionRange VOKFindOwnSectionOfForm(std::u16string_view text, BOOL earlier);

// A notice cut into its pieces: header (from the section's start to the
// first entry), one piece per entry (each opened by its divider, or by its
// "Moved"/"Deleted" word in the earlier form), and the footer (from the end
// marker, or the earlier closing line, to the section's end). Positions are
// into the section text. FALSE with 16000128 when the section lacks its
// closing line.
struct VOKOwnSectionPieces {
  std::pair<size_t, size_t> header{0, 0};
  std::vector<std::pair<size_t, size_t>> entries;
  std::pair<size_t, size_t> footer{0, 0};
};
BOOL VOKSplitOwnSection(std::u16string_view section, BOOL earlier, VOKOwnSectionPieces& pieces, DWORD& error);
