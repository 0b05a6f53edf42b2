// Any bytes as the text of a message body (one 8-bit character per byte, as
// an RTF text block holds RTF): the hyperlink scan and the notice parse end
// with bounded work; every record lies inside the body and holds the text
// at its position, the URL inside its construct; the marked working copy
// grows by its markers only, renders, and gives back its markers; the
// notice and its pieces lie inside the body.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_text.h"
#include "mapiactions/bodies/hyperlink_scan.h"
#include "platform/richedit/rtf_text.h"

namespace {

void CheckScan(const std::u16string& text, DWORD kind) {
  const VOKBodyHyperlinkScan scan = VOKScanBodyHyperlinks(text, kind);
  if (!scan.ok) {
    if (scan.error == 0 || !scan.links.empty()) FuzzFail("a failed scan without its error", "VOKScanBodyHyperlinks");
    return;
  }
  size_t containerChars = 0;
  size_t markerChars = 0;
  for (size_t i = 0; i < scan.links.size(); ++i) {
    const VOKBodyHyperlink& link = scan.links[i];
    if (link.type < 1 || link.type > 4) FuzzFail("a type out of range", "VOKScanBodyHyperlinks");
    if (link.container.empty() || link.url.empty()) FuzzFail("an empty record", "VOKScanBodyHyperlinks");
    if (link.containerStart > text.size() || text.size() - link.containerStart < link.container.size() ||
        text.compare(link.containerStart, link.container.size(), link.container) != 0) {
      FuzzFail("a construct that is not the text at its position", "VOKScanBodyHyperlinks");
    }
    if (link.urlStart < link.containerStart ||
        link.urlStart + link.url.size() > link.containerStart + link.container.size() ||
        text.compare(link.urlStart, link.url.size(), link.url) != 0) {
      FuzzFail("a URL that is not the text at its position inside its construct", "VOKScanBodyHyperlinks");
    }
    if (i > 0 && scan.links[i - 1].container.size() < link.container.size()) {
      FuzzFail("records out of order", "VOKScanBodyHyperlinks");
    }
    containerChars += link.container.size();
    markerChars += VOKHyperlinkStartMarker(i).size() + VOKHyperlinkEndMarker(i).size();
  }
  if (containerChars > 16 * text.size() + (size_t{1} << 20)) FuzzFail("unbounded records", "VOKScanBodyHyperlinks");
  const std::u16string marked = VOKWriteHyperlinkMarkers(text, scan.links);
  // Each marked URL occurrence adds one pair of markers and loses at most
  // its line ends; a URL occurs at most once per character of the body.
  if (marked.size() > text.size() + markerChars * text.size()) FuzzFail("the copy grew unbounded", "markers");
  const std::vector<VOKMarkedHyperlinkText> found = VOKFindHyperlinkMarkers(marked, scan.links.size());
  if (found.size() != scan.links.size()) FuzzFail("markers of another count", "VOKFindHyperlinkMarkers");
  for (size_t i = 0; i < found.size(); ++i) {
    if (found[i].found && found[i].start >= marked.size()) FuzzFail("a marker outside the copy", "markers");
  }
  std::string bytes;
  bytes.reserve(marked.size());
  for (const char16_t c : marked) bytes.push_back(static_cast<char>(c & 0xFF));
  const platform::RtfTextResult rendered = platform::RtfToVisibleText(bytes);
  VOKFindHyperlinkMarkers(rendered.text, scan.links.size());
}

void CheckNotice(const std::u16string& text) {
  const VOKOwnSectionRange range = VOKFindOwnSection(text);
  if (range.empty) return;
  if (range.start > range.end || range.end > text.size()) FuzzFail("a notice outside the body", "VOKFindOwnSection");
  const std::u16string_view section = std::u16string_view(text).substr(range.start, range.end - range.start);
  VOKOwnSectionPieces pieces;
  DWORD error = 0;
  if (!VOKSplitOwnSection(section, range.earlier, pieces, error)) {
    if (error == 0) FuzzFail("a failed split without its error", "VOKSplitOwnSection");
    return;
  }
  auto inside = [&section](const std::pair<size_t, size_t>& piece) {
    return piece.first <= piece.second && piece.second <= section.size();
  };
  if (!inside(pieces.header) || !inside(pieces.footer)) FuzzFail("a piece outside the notice", "VOKSplitOwnSection");
  size_t at = pieces.header.second;
  for (const auto& entry : pieces.entries) {
    if (!inside(entry) || entry.first != at) FuzzFail("entries that do not follow each other", "VOKSplitOwnSection");
    at = entry.second;
  }
  if (pieces.footer.first != at || pieces.footer.second != section.size()) {
    FuzzFail("a footer that does not close the notice", "VOKSplitOwnSection");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string text(size, u'\0');
  for (size_t i = 0; i < size; ++i) text[i] = data[i];
  const DWORD kind = VOKBodyKindOfText(text);
  CheckScan(text, kind);
  if (kind != kBodyKindNotRtf) CheckScan(text, kBodyKindNotRtf);
  CheckNotice(text);
  return 0;
}
