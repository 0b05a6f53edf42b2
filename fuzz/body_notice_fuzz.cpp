// Any body, name and link through the notice insertion and the hyperlink
// removal: nothing crashes or runs away; and for a body without links or
// notice, what was inserted is found again by the scans (one notice with
// one entry, the link as written) and cutting the notice out gives the body
// back; an HTML link inserted with any target comes out whole.
//
// Input: a flag byte (bit 0: at the top; bits 1-2: the body form: 0 the
// bytes as RTF, 1 text in RTF, 2 HTML in RTF, 3 the bytes as an ordinary RTF
// document), then the body, the name and the link, split at 0xFF bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/strings/no_case.h"
#include "fuzz_text.h"
#include "mapiactions/bodies/body_text.h"
#include "mapiactions/bodies/hyperlink_scan.h"
#include "platform/mapi/mime/rtf_body.h"

namespace {

using namespace body_text;

std::u16string Latin1(const std::string& bytes) {
  std::u16string text;
  for (const char c : bytes) text += static_cast<char16_t>(static_cast<unsigned char>(c));
  return text;
}

std::u16string Wide(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

bool Has(std::u16string_view text, std::u16string_view piece) {
  return VOKFindNoCase(text, piece) != std::u16string::npos;
}

// A text with nothing that a scan would take for a link or a notice line.
bool Quiet(std::u16string_view text) {
  return !Has(text, u"://") && !Has(text, u"*") && !Has(text, kLinkPlaceholder) &&
         !Has(text, u"This message contained");
}

void CheckFoundAgain(const std::u16string& original, const std::u16string& changed, BodyKind kind,
                     const NoticeParts& parts, bool atTop) {
  const VOKOwnSectionRange section = VOKFindOwnSection(changed);
  if (section.empty || section.earlier) FuzzFail("the inserted notice is not found", "VOKFindOwnSection");
  VOKOwnSectionPieces pieces;
  DWORD error = 0;
  const std::u16string_view text = std::u16string_view(changed).substr(section.start, section.end - section.start);
  if (!VOKSplitOwnSection(text, FALSE, pieces, error) || pieces.entries.size() != 1) {
    FuzzFail("the inserted notice does not hold one entry", "VOKSplitOwnSection");
  }
  // The link is found as it was written.
  std::u16string expected;
  DWORD expectedType = 1;
  if (kind == kRtfFromHtml) {
    expected = LinkAttributeText(parts.entry.target);
    expectedType = 4;
  } else {
    expected = RtfEscape(LinkTargetClean(parts.entry.target));
  }
  const VOKBodyHyperlinkScan scan = VOKScanBodyHyperlinks(changed, kind);
  bool found = false;
  for (const VOKBodyHyperlink& link : scan.links) found = found || (link.type == expectedType && link.url == expected);
  if (!scan.ok || !found) FuzzFail("the inserted link is not found", "VOKScanBodyHyperlinks");
  // Cut out, the notice leaves the body as it was.
  if (!atTop) {
    std::u16string back = changed;
    back.erase(section.start, section.end - section.start);
    if (back != original) FuzzFail("removing the notice does not give the body back", "InsertNotice");
  }
}

// An HTML link taken out leaves no link behind, whatever its target holds
// (backslashes and words that read like the field's own among them).
void CheckHtmlLinkComesOut(const std::u16string& changed, const NoticeParts& parts) {
  std::u16string unlinked = changed;
  const std::u16string tag = u"{\\*\\htmltag0 <A HREF=\"" + LinkAttributeText(parts.entry.target) + u"\">}";
  if (RemoveHyperlink(unlinked, 4, tag) != 0 || Has(unlinked, u"<A HREF")) {
    FuzzFail("the inserted HTML link does not come out", "RemoveHyperlink");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t flags = data[0];
  std::vector<std::string> fields(1);
  for (size_t i = 1; i < size; ++i) {
    if (data[i] == 0xFF && fields.size() < 3) {
      fields.emplace_back();
    } else {
      fields.back() += static_cast<char>(data[i]);
    }
  }
  fields.resize(3);
  const bool atTop = (flags & 1) != 0;
  const int form = (flags >> 1) & 3;

  std::u16string body;
  switch (form) {
    case 1: body = Wide(platform::EncapsulateTextInRtf(Latin1(fields[0]))); break;
    case 2: body = Wide(platform::EncapsulateHtmlInRtf(Latin1(fields[0]))); break;
    case 3: body = u"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 " + RtfEscape(Latin1(fields[0])) + u"\\par}"; break;
    default: body = Latin1(fields[0]);
  }
  const BodyKind kind = static_cast<BodyKind>(VOKBodyKindOfText(body));

  NoticeParts parts;
  parts.atTop = atTop;
  parts.header = u"Attachments";
  parts.entry.before = u"Moved: " + Latin1(fields[1]) + u" ";
  parts.entry.target = u"file://" + Latin1(fields[2]);
  parts.entry.hasLink = true;
  std::u16string changed = body;
  const DWORD error = InsertNotice(changed, kind, parts);
  if (error != 0 && changed != body) FuzzFail("a failed insertion changes the body", "InsertNotice");

  // Removal of any construct from any body ends.
  for (DWORD type = 1; type <= 4; ++type) {
    std::u16string work = body;
    (void)RemoveHyperlink(work, type, Latin1(fields[1]));
  }

  const bool clean = form != 0 && Quiet(body) && Quiet(Latin1(fields[1])) && Quiet(Latin1(fields[2])) &&
                     !Has(Latin1(fields[2]), u"\\");
  if (clean && error == 0) CheckFoundAgain(body, changed, kind, parts, atTop);
  if (kind == kRtfFromHtml && form == 2 && error == 0 && Quiet(body) && Quiet(Latin1(fields[1])) &&
      Quiet(Latin1(fields[2]))) {
    CheckHtmlLinkComesOut(changed, parts);
  }
  // An HTML body may offer no place (no tags at all); the others always do.
  if (clean && error != 0 && form != 0 && form != 2) FuzzFail("a well-formed body takes no notice", "InsertNotice");
  return 0;
}
