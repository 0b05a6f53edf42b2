// Finding hyperlinks and the program's own notice in a message body's text (RTF
// held as UTF-16 units, or plain text), without info blocks. Every position
// answered is an index into the text given, and the text there is exactly what
// the result names, so callers can cut a link or the notice out. Work and
// memory are bounded by the text's length: a hostile body (deep groups,
// unterminated fields, long "\bin" runs) ends the scan with an error, never a
// runaway.
#include "mapiactions/bodies/hyperlink_scan.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "core/strings/no_case.h"
#include "platform/richedit/rtf_reader.h"
#include "platform/win32/ascii.h"

namespace {

constexpr DWORD kErrorGeneral = 16000115;
constexpr DWORD kErrorMissing = 16000128;
constexpr size_t kNone = std::u16string_view::npos;

// Bounds on the work of one scan: the characters of all distinct
// containers together, and the positions the marker writer hashes. Past
// them the scan fails instead of running on.
constexpr size_t kContainerCharsPerChar = 16;
constexpr size_t kContainerCharsBase = size_t{1} << 20;
constexpr size_t kMarkerComparisonsMax = size_t{200} * 1000 * 1000;

bool EqualNoCaseAt(std::u16string_view text, size_t at, std::u16string_view needle) {
  return at <= text.size() && VOKStartsWithNoCase(text.substr(at), needle);
}

std::vector<size_t> FindAllNoCase(std::u16string_view text, std::u16string_view needle) {
  std::vector<size_t> found;
  for (size_t at = VOKFindNoCase(text, needle, 0); at != kNone; at = VOKFindNoCase(text, needle, at + 1)) {
    found.push_back(at);
  }
  return found;
}

std::vector<size_t> PositionsOf(std::u16string_view text, char16_t c) {
  std::vector<size_t> found;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == c) found.push_back(i);
  }
  return found;
}

// The last listed position in [low, before); kNone when there is none.
size_t LastBefore(const std::vector<size_t>& list, size_t low, size_t before) {
  auto it = std::lower_bound(list.begin(), list.end(), before);
  if (it == list.begin()) return kNone;
  --it;
  return *it >= low ? *it : kNone;
}

// The first listed position after the position; kNone when there is none.
size_t FirstAfter(const std::vector<size_t>& list, size_t after) {
  auto it = std::upper_bound(list.begin(), list.end(), after);
  return it == list.end() ? kNone : *it;
}

// The brace groups of an RTF text: escaped braces ("\{", "\}") and the data
// of "\binN" are no braces. A group that is never closed has no end.
class RtfGroups {
 public:
  explicit RtfGroups(std::u16string_view text) : m_inner(text.size(), -1) {
    std::vector<int32_t> stack;
    int32_t current = -1;
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
      const char16_t c = text[i];
      if (c == u'\\') {
        m_inner[i] = current;
        if (i + 1 < n && (text[i + 1] == u'\\' || text[i + 1] == u'{' || text[i + 1] == u'}')) {
          m_inner[i + 1] = current;
          i += 2;
          continue;
        }
        if (EqualNoCaseAt(text, i + 1, u"bin")) {
          size_t j = i + 4;
          uint64_t count = 0;
          bool digits = false;
          while (j < n && text[j] >= u'0' && text[j] <= u'9') {
            count = std::min<uint64_t>(count * 10 + (text[j] - u'0'), n);
            digits = true;
            ++j;
          }
          if (digits) {
            if (j < n && text[j] == u' ') ++j;
            const size_t stop = static_cast<size_t>(std::min<uint64_t>(j + count, n));
            for (size_t k = i; k < stop; ++k) m_inner[k] = current;
            i = stop;
            continue;
          }
        }
        ++i;
        continue;
      }
      if (c == u'{') {
        const auto index = static_cast<int32_t>(m_opens.size());
        m_opens.push_back(i);
        m_ends.push_back(kNone);
        m_parents.push_back(current);
        stack.push_back(index);
        current = index;
        m_inner[i] = current;
      } else if (c == u'}') {
        m_inner[i] = current;
        if (!stack.empty()) {
          m_ends[static_cast<size_t>(current)] = i;
          stack.pop_back();
          current = stack.empty() ? -1 : stack.back();
        }
      } else {
        m_inner[i] = current;
      }
      ++i;
    }
  }

  // The group that opens at the position; -1 when no group opens there.
  int32_t GroupAt(size_t open) const {
    auto it = std::lower_bound(m_opens.begin(), m_opens.end(), open);
    if (it == m_opens.end() || *it != open) return -1;
    return static_cast<int32_t>(it - m_opens.begin());
  }
  // The first group that opens at or after the position; -1 when none.
  int32_t FirstGroupFrom(size_t from) const {
    auto it = std::lower_bound(m_opens.begin(), m_opens.end(), from);
    return it == m_opens.end() ? -1 : static_cast<int32_t>(it - m_opens.begin());
  }
  size_t Open(int32_t group) const { return m_opens[static_cast<size_t>(group)]; }
  // The position of the closing brace; kNone for a group never closed.
  size_t End(int32_t group) const { return m_ends[static_cast<size_t>(group)]; }
  bool Encloses(int32_t group, size_t position) const {
    return group >= 0 && Open(group) < position && End(group) != kNone && End(group) > position;
  }
  int32_t Parent(int32_t group) const { return m_parents[static_cast<size_t>(group)]; }
  int32_t InnermostAt(size_t position) const { return m_inner[position]; }
  size_t Count() const { return m_opens.size(); }

 private:
  std::vector<size_t> m_opens;
  std::vector<size_t> m_ends;
  std::vector<int32_t> m_parents;
  std::vector<int32_t> m_inner;
};

// What the source parser made of one "://": a record, a construct that
// breaks the scan, or text that is no hyperlink of the body (a URL in a
// destination no reader sees, or in a tag but not as an attribute value).
enum class ParseOutcome { kFound, kFailed, kSkipped };

struct Found {
  DWORD type = 0;
  size_t containerStart = 0;
  size_t containerEnd = 0;
  size_t urlStart = 0;
  size_t urlEnd = 0;
};

// What the parsers need of the whole text, found once.
class ScanContext {
 public:
  ScanContext(std::u16string_view text, DWORD kind)
      : m_text(text), m_rtf(kind >= kBodyKindRtf && kind <= kBodyKindFromHtml), m_groups(m_rtf ? text : u"") {
    m_quotes = PositionsOf(text, u'"');
    m_closeAngles = PositionsOf(text, u'>');
    if (!m_rtf) return;
    m_htmlTags = FindAllNoCase(text, u"{\\*\\htmltag");
    m_fieldInstructions = FindAllNoCase(text, u"\\*\\fldinst");
    m_htmlRtfOn = FindAllNoCase(text, u"\\htmlrtf0 ");
    m_htmlRtf = FindAllNoCase(text, u"\\htmlrtf");
    // The innermost enclosing field-result group of every group, and
    // whether a group lies in a destination no reader sees (parents open
    // before their children, so they are decided first).
    m_fieldResults.assign(m_groups.Count(), -1);
    m_hidden.assign(m_groups.Count(), false);
    for (size_t k = 0; k < m_groups.Count(); ++k) {
      const auto group = static_cast<int32_t>(k);
      const int32_t parent = m_groups.Parent(group);
      if (m_groups.End(group) != kNone && EqualNoCaseAt(text, m_groups.Open(group), u"{\\fldrslt")) {
        m_fieldResults[k] = group;
      } else if (parent >= 0) {
        m_fieldResults[k] = m_fieldResults[static_cast<size_t>(parent)];
      }
      m_hidden[k] =
          OpensHiddenDestination(m_groups.Open(group)) || (parent >= 0 && m_hidden[static_cast<size_t>(parent)]);
    }
  }

  // The source parser at position p of the working copy that starts at base.
  ParseOutcome Parse(size_t base, size_t p, Found& found) const {
    ParseOutcome outcome = ParseOutcome::kFailed;
    if (m_rtf) {
      if (ParseHtmlTag(base, p, found, outcome)) return outcome;
      if (ParseFieldInstruction(base, p, found, outcome)) return outcome;
      if (ParseFieldResult(base, p, found, outcome)) return outcome;
      // Text of a destination no reader sees (a namespace table, document
      // information, a font name) holds no hyperlink of the body.
      const int32_t inner = m_groups.InnermostAt(p);
      if (inner >= 0 && m_hidden[static_cast<size_t>(inner)]) return ParseOutcome::kSkipped;
    }
    return ParsePlain(base, p, found) ? ParseOutcome::kFound : ParseOutcome::kFailed;
  }

 private:
  // TRUE for a group that opens a destination no reader sees: "{\*" or a
  // destination the renderer passes over.
  bool OpensHiddenDestination(size_t open) const {
    if (open + 2 >= m_text.size() || m_text[open + 1] != u'\\') return false;
    if (m_text[open + 2] == u'*') return true;
    std::string word;
    for (size_t i = open + 2; i < m_text.size() && word.size() < 32; ++i) {
      const char16_t c = m_text[i];
      if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))) break;
      word.push_back(static_cast<char>(c));
    }
    return !word.empty() && platform::IsRtfSkippedDestination(word);
  }

  // Each returns true when the construct is the one that holds p; the
  // parse's outcome is then in outcome.
  bool ParseHtmlTag(size_t base, size_t p, Found& found, ParseOutcome& outcome) const {
    const size_t tag = LastBefore(m_htmlTags, base, p);
    if (tag == kNone) return false;
    const int32_t group = m_groups.GroupAt(tag);
    if (!m_groups.Encloses(group, p)) return false;
    // A URL in a tag that is no quoted or assigned attribute value (a
    // comment, a style's "url(") is no link of the body.
    const char16_t before = p > base ? m_text[p - 1] : 0;
    if (before != u'"' && before != u'\'' && before != u'=') {
      outcome = ParseOutcome::kSkipped;
      return true;
    }
    outcome = ParseOutcome::kFailed;
    const size_t end = m_groups.End(group);
    size_t stop = kNone;
    for (size_t i = p; i < end; ++i) {
      const char16_t c = m_text[i];
      if ((before == u'"' && c == u'"') || (before == u'\'' && c == u'\'') ||
          (before == u'=' && (c == u' ' || c == u'>'))) {
        stop = i;
        break;
      }
    }
    if (stop == kNone) return true;
    found = {kHyperlinkHtmlTag, tag, end + 1, p, stop};
    outcome = ParseOutcome::kFound;
    return true;
  }

  bool ParseFieldInstruction(size_t base, size_t p, Found& found, ParseOutcome& outcome) const {
    const size_t instruction = LastBefore(m_fieldInstructions, base, p);
    if (instruction == kNone) return false;
    int32_t group = m_groups.FirstGroupFrom(instruction);
    if (group < 0 || !m_groups.Encloses(group, p)) {
      // An instruction written without an inner group: its own group.
      group = instruction > base ? m_groups.GroupAt(instruction - 1) : -1;
      if (!m_groups.Encloses(group, p)) return false;
    }
    outcome = ParseOutcome::kFailed;
    const size_t open = m_groups.Open(group);
    const size_t end = m_groups.End(group);
    const size_t quote = LastBefore(m_quotes, open + 1, p);
    if (quote == kNone) return true;
    const size_t close = FirstAfter(m_quotes, quote);
    if (close == kNone || close >= end) return true;
    found = {kHyperlinkFieldCode, open, end + 1, quote + 1, close};
    outcome = ParseOutcome::kFound;
    return true;
  }

  bool ParseFieldResult(size_t base, size_t p, Found& found, ParseOutcome& outcome) const {
    const int32_t inner = m_groups.InnermostAt(p);
    const int32_t group = inner >= 0 ? m_fieldResults[static_cast<size_t>(inner)] : -1;
    if (group < 0 || m_groups.Open(group) < base || !m_groups.Encloses(group, p)) return false;
    const size_t open = m_groups.Open(group);
    const size_t end = m_groups.End(group);
    const char16_t before = p > base ? m_text[p - 1] : 0;
    size_t urlStart = p;
    size_t urlEnd = kNone;
    if (before == u'"') {
      const size_t close = FirstAfter(m_quotes, p);
      if (close != kNone && close < end) urlEnd = close;
    } else if (before == u'<') {
      const size_t close = FirstAfter(m_closeAngles, p);
      if (close != kNone && close < end) urlEnd = close;
    }
    if (urlEnd == kNone) {
      const size_t on = LastBefore(m_htmlRtfOn, open + 1, p);
      const size_t off = LastBefore(m_htmlRtf, p + 1, end);
      if (on != kNone && off != kNone) {
        urlStart = on + 10;
        urlEnd = off;
      }
    }
    if (urlEnd == kNone) {
      // A result that shows the URL as plain RTF text: it ends where the
      // text run does.
      urlEnd = p;
      while (urlEnd < end) {
        const char16_t c = m_text[urlEnd];
        if (c == u' ' || c == u'\\' || c == u'{' || c == u'}' || c == u'\r' || c == u'\n' || c == u'"' || c == 0x00A0) {
          break;
        }
        ++urlEnd;
      }
    }
    found = {kHyperlinkFieldText, open, end + 1, urlStart, urlEnd};
    outcome = ParseOutcome::kFound;
    return true;
  }

  BOOL ParsePlain(size_t base, size_t p, Found& found) const {
    if (p > base) {
      const char16_t before = m_text[p - 1];
      const std::vector<size_t>* closers = before == u'<' ? &m_closeAngles : before == u'"' ? &m_quotes : nullptr;
      if (closers != nullptr) {
        const size_t close = FirstAfter(*closers, p);
        if (close != kNone) {
          found = {kHyperlinkPlain, p - 1, close + 1, p, close};
          return TRUE;
        }
      }
    }
    size_t i = p;
    const size_t n = m_text.size();
    while (i < n) {
      const char16_t c = m_text[i];
      if (c == u' ' || c == 0x00A0) break;
      if (c == u'\\') {
        if (i + 1 < n && m_text[i + 1] == u'\\') {
          i += 2;
          continue;
        }
        break;
      }
      // In RTF a brace ends the text run the URL is written in.
      if (m_rtf && (c == u'{' || c == u'}')) break;
      ++i;
    }
    if (i >= n) return FALSE;
    found = {kHyperlinkPlain, p, i, p, i};
    return TRUE;
  }

  std::u16string_view m_text;
  bool m_rtf;
  RtfGroups m_groups;
  std::vector<size_t> m_quotes;
  std::vector<size_t> m_closeAngles;
  std::vector<size_t> m_htmlTags;
  std::vector<size_t> m_fieldInstructions;
  std::vector<size_t> m_htmlRtfOn;
  std::vector<size_t> m_htmlRtf;
  std::vector<int32_t> m_fieldResults;
  std::vector<bool> m_hidden;
};

// Polynomial hashes of the ASCII-folded text, for comparing a container
// with the text at a candidate position in constant time.
class FoldedHashes {
 public:
  explicit FoldedHashes(std::u16string_view text) : m_prefix(text.size() + 1, 0), m_powers(text.size() + 1, 1) {
    for (size_t i = 0; i < text.size(); ++i) {
      m_prefix[i + 1] = m_prefix[i] * kBase + platform::FoldAscii(text[i]) + 1;
      m_powers[i + 1] = m_powers[i] * kBase;
    }
  }
  uint64_t Of(size_t start, size_t end) const { return m_prefix[end] - m_prefix[start] * m_powers[end - start]; }
  static uint64_t OfText(std::u16string_view text) {
    uint64_t hash = 0;
    for (const char16_t c : text) hash = hash * kBase + platform::FoldAscii(c) + 1;
    return hash;
  }

 private:
  static constexpr uint64_t kBase = 1000003;
  std::vector<uint64_t> m_prefix;
  std::vector<uint64_t> m_powers;
};

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// A locator marker in a text: "START" or "END", a number without leading
// zeros, "VOKSLINK".
struct MarkerAt {
  size_t start = 0;
  size_t end = 0;
  bool isStart = false;
  size_t index = 0;
};

std::vector<MarkerAt> FindMarkers(std::u16string_view text) {
  std::vector<MarkerAt> markers;
  constexpr std::u16string_view kWord = u"VOKSLINK";
  for (size_t at = VOKFindNoCase(text, kWord, 0); at != kNone; at = VOKFindNoCase(text, kWord, at + 1)) {
    size_t digits = at;
    while (digits > 0 && IsDigit(text[digits - 1]) && at - digits < 12) --digits;
    if (digits == at || (at - digits > 1 && text[digits] == u'0')) continue;
    size_t index = 0;
    for (size_t i = digits; i < at; ++i) index = index * 10 + static_cast<size_t>(text[i] - u'0');
    MarkerAt marker;
    marker.end = at + kWord.size();
    marker.index = index;
    if (digits >= 5 && EqualNoCaseAt(text, digits - 5, u"START")) {
      marker.start = digits - 5;
      marker.isStart = true;
    } else if (digits >= 3 && EqualNoCaseAt(text, digits - 3, u"END")) {
      marker.start = digits - 3;
    } else {
      continue;
    }
    markers.push_back(marker);
  }
  return markers;
}

std::u16string Decimal(size_t value) {
  std::u16string digits;
  do {
    digits.insert(digits.begin(), static_cast<char16_t>(u'0' + value % 10));
    value /= 10;
  } while (value != 0);
  return digits;
}

void AppendCodePoint(std::u16string& out, uint32_t code) {
  if (code >= 0x10000) {
    code -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(code));
  }
}

// "&#" + decimal + ";" becomes its character; anything else stays.
std::u16string DecodeHtmlCharacters(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == u'&' && i + 2 < text.size() && text[i + 1] == u'#') {
      size_t j = i + 2;
      uint32_t code = 0;
      while (j < text.size() && IsDigit(text[j]) && code <= 0x10FFFF) code = code * 10 + (text[j++] - u'0');
      if (j > i + 2 && j < text.size() && text[j] == u';' && code <= 0x10FFFF) {
        AppendCodePoint(out, code);
        i = j + 1;
        continue;
      }
    }
    out.push_back(text[i++]);
  }
  return out;
}

// Undoes the RTF escapes of a URL source; FALSE for an escape that is none
// of "\\", "\{", "\}", "\uN" (with an optional blank and the "?" after it).
bool UndoRtfEscapes(std::u16string_view source, std::u16string& out) {
  // Field instructions double every backslash pair once more: the
  // shortest run of pairs becomes one pair.
  size_t shortest = 0;
  for (size_t i = 0; i < source.size();) {
    if (source[i] != u'\\') {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < source.size() && source[j] == u'\\') ++j;
    const size_t pairs = (j - i) / 2;
    if (pairs > 0 && (shortest == 0 || pairs < shortest)) shortest = pairs;
    i = j;
  }
  std::u16string text(source);
  if (shortest > 1) {
    const std::u16string run(shortest * 2, u'\\');
    std::u16string reduced;
    size_t from = 0;
    for (size_t at = text.find(run); at != std::u16string::npos; at = text.find(run, from)) {
      reduced.append(text, from, at - from);
      reduced += u"\\\\";
      from = at + run.size();
    }
    reduced.append(text, from, std::u16string::npos);
    text.swap(reduced);
  }
  out.clear();
  for (size_t i = 0; i < text.size();) {
    const char16_t c = text[i];
    if (c != u'\\') {
      out.push_back(c);
      ++i;
      continue;
    }
    if (i + 1 >= text.size()) return false;
    const char16_t next = text[i + 1];
    if (next == u'\\' || next == u'{' || next == u'}') {
      out.push_back(next);
      i += 2;
      continue;
    }
    if (next != u'u') return false;
    size_t j = i + 2;
    const bool negative = j < text.size() && text[j] == u'-';
    if (negative) ++j;
    const size_t digits = j;
    int32_t value = 0;
    while (j < text.size() && IsDigit(text[j]) && value < 100000) value = value * 10 + (text[j++] - u'0');
    if (j == digits || value > 65535) return false;
    if (negative) value = 65536 - value;
    if (j < text.size() && text[j] == u' ') ++j;
    if (j < text.size() && text[j] == u'?') ++j;
    out.push_back(static_cast<char16_t>(value & 0xFFFF));
    i = j;
  }
  return true;
}

}  // namespace

const std::vector<std::u16string>& VOKHyperlinkProtocols() {
  static const std::vector<std::u16string> kProtocols = {u"https", u"http", u"ftp", u"file"};
  return kProtocols;
}

VOKBodyHyperlinkScan VOKScanBodyHyperlinks(std::u16string_view text, DWORD kind) {
  VOKBodyHyperlinkScan scan;
  auto fail = [&scan](DWORD code) {
    scan.ok = FALSE;
    scan.error = code;
    scan.links.clear();
    return scan;
  };
  const ScanContext context(text, kind);
  std::unordered_set<std::u16string_view> containers;
  std::vector<Found> records;
  const size_t containerCharsMax = text.size() * kContainerCharsPerChar + kContainerCharsBase;
  size_t containerChars = 0;
  for (const std::u16string& protocol : VOKHyperlinkProtocols()) {
    const std::u16string start = protocol + u"://";
    size_t base = 0;
    for (size_t p = VOKFindNoCase(text, start, base); p != kNone; p = VOKFindNoCase(text, start, base)) {
      Found found;
      const ParseOutcome outcome = context.Parse(base, p, found);
      if (outcome == ParseOutcome::kFailed) return fail(kErrorGeneral);
      if (outcome == ParseOutcome::kSkipped) {
        base = p + 1;
        continue;
      }
      if (found.containerEnd <= found.containerStart || found.urlEnd <= found.urlStart) return fail(kErrorGeneral);
      const std::u16string_view container =
          text.substr(found.containerStart, found.containerEnd - found.containerStart);
      if (containers.insert(container).second) {
        containerChars += container.size();
        if (containerChars > containerCharsMax) return fail(kErrorGeneral);
        records.push_back(found);
      }
      base = p + (found.urlEnd - found.urlStart);
    }
  }
  std::stable_sort(records.begin(), records.end(), [](const Found& a, const Found& b) {
    return a.containerEnd - a.containerStart > b.containerEnd - b.containerStart;
  });
  // The marker writer hashes the text at every "://" once for each length
  // of container and offset of its "://": past the bound the body is not
  // scanned.
  const size_t anchors = FindAllNoCase(text, u"://").size();
  std::set<std::pair<size_t, size_t>> shapes;
  for (const Found& found : records) {
    const std::u16string_view container = text.substr(found.containerStart, found.containerEnd - found.containerStart);
    shapes.emplace(container.size(), VOKFindNoCase(container, u"://", 0));
  }
  if (!shapes.empty() && anchors > kMarkerComparisonsMax / shapes.size()) return fail(kErrorGeneral);
  scan.links.reserve(records.size());
  for (const Found& found : records) {
    VOKBodyHyperlink link;
    link.type = found.type;
    link.container.assign(text.substr(found.containerStart, found.containerEnd - found.containerStart));
    link.url.assign(text.substr(found.urlStart, found.urlEnd - found.urlStart));
    link.containerStart = found.containerStart;
    link.urlStart = found.urlStart;
    scan.links.push_back(std::move(link));
  }
  return scan;
}

std::u16string VOKHyperlinkStartMarker(size_t index) { return u"START" + Decimal(index) + u"VOKSLINK"; }

std::u16string VOKHyperlinkEndMarker(size_t index) { return u"END" + Decimal(index) + u"VOKSLINK"; }

std::u16string VOKWriteHyperlinkMarkers(std::u16string_view text, const std::vector<VOKBodyHyperlink>& links) {
  const std::vector<size_t> anchors = FindAllNoCase(text, u"://");
  const FoldedHashes hashes(text);
  // A marked URL: [start, end) of the text, and its record.
  struct Region {
    size_t start;
    size_t end;
    size_t index;
  };
  std::vector<Region> regions;
  std::set<size_t> cuts;  // where markers go in
  // The candidate positions of containers of one length, by the offset of
  // their first "://" and the hash of the text there; kept while records of
  // that length come (longest first).
  struct Candidates {
    std::unordered_map<uint64_t, std::vector<size_t>> byHash;
  };
  size_t tableLength = kNone;
  std::unordered_map<size_t, Candidates> tables;
  for (size_t index = 0; index < links.size(); ++index) {
    const std::u16string_view container = links[index].container;
    const std::u16string_view url = links[index].url;
    const size_t anchor = VOKFindNoCase(container, u"://", 0);
    if (anchor == kNone || url.empty()) continue;
    std::vector<size_t> urlOffsets;
    for (size_t at = VOKFindNoCase(container, url, 0); at != kNone;
         at = VOKFindNoCase(container, url, at + url.size())) {
      urlOffsets.push_back(at);
    }
    if (container.size() != tableLength) {
      tables.clear();
      tableLength = container.size();
    }
    auto [table, made] = tables.try_emplace(anchor);
    if (made) {
      for (const size_t s : anchors) {
        if (s < anchor || s - anchor + container.size() > text.size()) continue;
        const size_t y = s - anchor;
        table->second.byHash[hashes.Of(y, y + container.size())].push_back(y);
      }
    }
    const auto candidates = table->second.byHash.find(FoldedHashes::OfText(container));
    if (candidates == table->second.byHash.end()) continue;
    size_t next = 0;
    for (const size_t y : candidates->second) {
      if (y < next || !EqualNoCaseAt(text, y, container)) continue;
      // An occurrence that starts at or runs over a marker already written
      // is not the container any more.
      const auto cut = cuts.lower_bound(y);
      if (cut != cuts.end() && *cut < y + container.size()) continue;
      for (const size_t offset : urlOffsets) {
        regions.push_back({y + offset, y + offset + url.size(), index});
        cuts.insert(y + offset);
        cuts.insert(y + offset + url.size());
      }
      next = y + container.size();
    }
  }
  // Events in text order: at one position ends come before starts, and of
  // two ends the inner (later started) first.
  struct Event {
    size_t position;
    int order;  // 0 end, 1 start
    size_t tie;
    size_t index;
  };
  std::vector<Event> events;
  events.reserve(regions.size() * 2);
  for (const Region& region : regions) {
    events.push_back({region.start, 1, 0, region.index});
    events.push_back({region.end, 0, SIZE_MAX - region.start, region.index});
  }
  std::sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
    return std::tie(a.position, a.order, a.tie) < std::tie(b.position, b.order, b.tie);
  });
  std::u16string out;
  out.reserve(text.size() + events.size() * 12);
  size_t depth = 0;
  size_t position = 0;
  auto copyTo = [&](size_t until) {
    for (; position < until; ++position) {
      const char16_t c = text[position];
      if (depth > 0 && (c == u'\r' || c == u'\n')) continue;
      out.push_back(c);
    }
  };
  for (const Event& event : events) {
    copyTo(event.position);
    if (event.order == 1) {
      out += VOKHyperlinkStartMarker(event.index);
      ++depth;
    } else {
      out += VOKHyperlinkEndMarker(event.index);
      --depth;
    }
  }
  copyTo(text.size());
  return out;
}

std::vector<VOKMarkedHyperlinkText> VOKFindHyperlinkMarkers(std::u16string_view rendered, size_t count) {
  std::vector<VOKMarkedHyperlinkText> result(count);
  const std::vector<MarkerAt> markers = FindMarkers(rendered);
  std::vector<size_t> firstStart(count, kNone);
  std::vector<std::vector<size_t>> ends(count);
  for (size_t m = 0; m < markers.size(); ++m) {
    const MarkerAt& marker = markers[m];
    if (marker.index >= count) continue;
    if (marker.isStart) {
      if (firstStart[marker.index] == kNone) firstStart[marker.index] = m;
    } else {
      ends[marker.index].push_back(m);
    }
  }
  for (size_t i = 0; i < count; ++i) {
    if (firstStart[i] == kNone) continue;
    VOKMarkedHyperlinkText& entry = result[i];
    entry.found = TRUE;
    const size_t startMarker = firstStart[i];
    entry.start = markers[startMarker].start;
    const auto end = std::upper_bound(ends[i].begin(), ends[i].end(), startMarker);
    if (end == ends[i].end()) continue;
    entry.closed = TRUE;
    // The text between, without the markers of other records inside it.
    size_t from = markers[startMarker].end;
    for (size_t m = startMarker + 1; m < *end; ++m) {
      if (markers[m].start < from) continue;
      entry.text.append(rendered.substr(from, markers[m].start - from));
      from = markers[m].end;
    }
    entry.text.append(rendered.substr(from, markers[*end].start - from));
  }
  return result;
}

std::vector<size_t> VOKHyperlinkMarkersIn(std::u16string_view text, size_t count) {
  std::vector<size_t> present;
  for (const MarkerAt& marker : FindMarkers(text)) {
    if (marker.isStart && marker.index < count) present.push_back(marker.index);
  }
  return present;
}

BOOL VOKDecodeHiddenHyperlink(DWORD type, std::u16string_view source, std::u16string& out, DWORD& error) {
  out.clear();
  error = 0;
  std::u16string text;
  if (type == kHyperlinkFieldCode) {
    text.assign(source);
  } else if (type == kHyperlinkHtmlTag) {
    text = DecodeHtmlCharacters(source);
  } else {
    error = kErrorGeneral;
    return FALSE;
  }
  if (!UndoRtfEscapes(text, out)) {
    out.clear();
    error = kErrorMissing;
    return FALSE;
  }
  if (out.empty()) {
    error = kErrorGeneral;
    return FALSE;
  }
  return TRUE;
}

VOKOwnSectionRange VOKFindOwnSection(std::u16string_view text) {
  return VOKFindOwnSectionOfForm(text, VOKFindNoCase(text, kOwnStartMarker, 0) == kNone);
}

VOKOwnSectionRange VOKFindOwnSectionOfForm(std::u16string_view text, BOOL earlier) {
  VOKOwnSectionRange range;
  const size_t start = earlier ? kNone : VOKFindNoCase(text, kOwnStartMarker, 0);
  if (!earlier) {
    if (start == kNone) return range;
    const size_t end = VOKFindNoCase(text, kOwnEndMarker, start + kOwnStartMarker.size());
    if (end != kNone) {
      range.empty = FALSE;
      range.start = start;
      range.end = end + kOwnEndMarker.size();
    }
    return range;
  }
  range.earlier = TRUE;
  const size_t sentence = VOKFindNoCase(text, kOwnEarlierSentence, 0);
  if (sentence == kNone || sentence < kOwnEarlierFrame.size()) return range;
  const size_t after = text.find(kOwnEarlierFrame, sentence + kOwnEarlierSentence.size());
  const size_t before = text.rfind(kOwnEarlierFrame, sentence - kOwnEarlierFrame.size());
  if (after == kNone || before == kNone) return range;
  size_t first = before;
  while (first > 0 && text[first - 1] == u'-') --first;
  size_t last = after + kOwnEarlierFrame.size();
  while (last < text.size() && text[last] == u'-') ++last;
  range.empty = FALSE;
  range.start = first;
  range.end = last;
  return range;
}

BOOL VOKSplitOwnSection(std::u16string_view section, BOOL earlier, VOKOwnSectionPieces& pieces, DWORD& error) {
  pieces = VOKOwnSectionPieces();
  error = 0;
  std::vector<size_t> bounds;
  if (!earlier) {
    const size_t start = VOKFindNoCase(section, kOwnStartMarker, 0);
    if (start == kNone) {
      error = kErrorMissing;
      return FALSE;
    }
    bounds.push_back(start);
    size_t from = start + kOwnStartMarker.size();
    for (size_t at = VOKFindNoCase(section, kOwnDivider, from); at != kNone;
         at = VOKFindNoCase(section, kOwnDivider, from)) {
      bounds.push_back(at);
      from = at + kOwnDivider.size();
    }
    const size_t end = VOKFindNoCase(section, kOwnEndMarker, from);
    if (end == kNone) {
      error = kErrorMissing;
      return FALSE;
    }
    bounds.push_back(end);
  } else {
    const size_t sentence = VOKFindNoCase(section, kOwnEarlierSentence, 0);
    if (sentence == kNone) {
      error = kErrorMissing;
      return FALSE;
    }
    bounds.push_back(sentence);
    size_t current = sentence;
    auto nextWord = [&section](size_t from, size_t& length) {
      const size_t moved = VOKFindNoCase(section, u"Moved", from);
      const size_t deleted = VOKFindNoCase(section, u"Deleted", from);
      if (moved == kNone && deleted == kNone) return kNone;
      if (deleted == kNone || (moved != kNone && moved < deleted)) {
        length = 5;
        return moved;
      }
      length = 7;
      return deleted;
    };
    size_t from = current;
    for (;;) {
      size_t length = 0;
      const size_t word = nextWord(from, length);
      if (word == kNone) break;
      size_t nextLength = 0;
      const size_t following = nextWord(word + length, nextLength);
      const size_t colon = section.find(u':', word + length);
      if (colon != kNone && (following == kNone || colon < following)) {
        bounds.push_back(word);
        current = word + length;
        from = current;
      } else if (following == kNone) {
        break;
      } else {
        from = following;
      }
    }
    const size_t closing = section.find(kOwnEarlierClosing, std::min(current, section.size()));
    if (closing == kNone) {
      error = kErrorMissing;
      return FALSE;
    }
    bounds.push_back(closing);
  }
  const size_t m = bounds.size();
  pieces.header = {0, bounds[1]};
  for (size_t k = 1; k + 1 < m; ++k) pieces.entries.emplace_back(bounds[k], bounds[k + 1]);
  pieces.footer = {bounds[m - 1], section.size()};
  return TRUE;
}
