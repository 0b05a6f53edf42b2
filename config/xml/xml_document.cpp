// The configuration document: the system's own line-oriented dialect in which
// every info block is stored, one element per block and one line per data item,
// lines joined with CR LF. It is not general XML: no entities, comments or
// CDATA, and "<", ">" and line breaks inside values travel as "^$!@", "&#%@"
// and "*#&@". Every element must be closed, the root too: a document that ends
// inside an element is a file cut short and is refused whole, and the block
// being read keeps what it held.
#include "config/xml/xml_document.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <typeinfo>

#include "core/containers/array.h"
#include "infoblock/errors/error_record.h"
#include "platform/win32/ascii.h"
#include "platform/win32/utf8.h"

IMPLEMENT_DYNCREATE(CZZVOKXMLItem, CVOKObject)
IMPLEMENT_DYNCREATE(CVOKXMLDocument, CVOKErrors)

namespace {

using View = std::u16string_view;

constexpr char16_t kIndent[] = u"   ";
constexpr char16_t kMarkerLess[] = u"^$!@";
constexpr char16_t kMarkerGreater[] = u"&#%@";
constexpr char16_t kMarkerLineBreak[] = u"*#&@";
constexpr size_t kMarkerLength = 4;

bool IsBlank(char16_t ch) {
  return ch == u' ' || ch == u'\t' || ch == u'\r' || ch == u'\n' || ch == u'\v' || ch == u'\f';
}

View TrimView(View text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

bool StartsWith(View text, View prefix) {
  return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

// A text that is nothing but one resource reference: "<%Resource=" ... "%>".
bool IsResourceReferenceOnly(View text) {
  constexpr View kOpen = u"<%Resource=";
  if (text.size() < kOpen.size() + 2) return false;
  if (!platform::EqualsNoCaseAscii(text.substr(0, kOpen.size()), kOpen)) return false;
  if (text.substr(text.size() - 2) != View(u"%>")) return false;
  return text.find(u"%>", kOpen.size()) == text.size() - 2;
}

// Cuts one line into text and tag tokens; FALSE for a tag without ">".
bool TokenizeLine(View line, std::vector<View>& tokens) {
  line = TrimView(line);
  if (line.empty() || StartsWith(line, u"<?")) return true;
  View rest = line;
  while (true) {
    const size_t open = rest.find(u'<');
    if (open == View::npos) {
      const View text = TrimView(rest);
      if (!text.empty()) tokens.push_back(text);
      return true;
    }
    if (open > 0) {
      const View text = TrimView(rest.substr(0, open));
      if (!text.empty()) tokens.push_back(text);
      rest = rest.substr(open);
    }
    const size_t close = rest.find(u'>');
    if (close == View::npos) return false;
    tokens.push_back(rest.substr(0, close + 1));
    rest = TrimView(rest.substr(close + 1));
    if (rest.empty()) return true;
  }
}

// Fails with 16000113 whose text names the line (counted from 1) of the
// document where it is not well formed, so that the administrator finds it.
BOOL FailNotWellFormedAt(CVOKXMLDocument& document, size_t line) {
  document.ErrorFailCode(VOK_ERROR_XML_TOKENIZER, VOK_CODETYPE_FRAMEWORK);
  for (INT i = document.GetErrorCount() - 1; i >= 0; --i) {
    CZIBVOKError* record = document.GetError(i);
    if (record == nullptr || record->GetCode() != VOK_ERROR_XML_TOKENIZER) continue;
    std::u16string text(record->GetTranslation().GetCString().view());
    text.append(text.empty() ? u"(line " : u" (line ");
    for (const char ch : std::to_string(line)) text.push_back(static_cast<char16_t>(ch));
    text.append(u")");
    record->Translation() = CString(std::move(text));
    break;
  }
  return FALSE;
}

// `lines[i]` is the line (counted from 1) token i stands on.
BOOL ParseTokens(CVOKXMLDocument& document, const std::vector<View>& tokens, const std::vector<size_t>& lines,
                 CVOKXMLItems& elements) {
  for (size_t position = 0; position < tokens.size(); ++position) {
    const View token = TrimView(tokens[position]);
    if (token.empty() || token[0] != u'<') continue;
    auto element = std::make_unique<CZZVOKXMLItem>();
    if (!document.ParseElement(element.get(), tokens, position)) {
      // Where the parse stopped; a document cut short, at its last token.
      return FailNotWellFormedAt(document, lines.empty() ? 1 : lines[std::min(position, lines.size() - 1)]);
    }
    elements.push_back(std::move(element));
  }
  return TRUE;
}

}  // namespace

// --- Elements --------------------------------------------------------------------

CString CZZVOKXMLItem::GetAttribute(LPCWSTR name) const {
  CString value;
  if (!m_attributes.Lookup(CString(name), value)) return CString();
  return value;
}

// --- Writing -----------------------------------------------------------------------

CVOKXMLDocument::CVOKXMLDocument() { m_lines.Add(kVOKXMLDeclaration); }

void CVOKXMLDocument::AppendIndent(std::u16string& line, int level) const {
  for (int i = 0; i < level; ++i) line.append(kIndent);
}

void CVOKXMLDocument::AddTagLine(std::u16string_view opening, const CString& text, int level) {
  std::u16string line;
  line.reserve(static_cast<size_t>(level) * 3 + opening.size() + text.view().size() + 1);
  AppendIndent(line, level);
  line.append(opening);
  line.append(text.view());
  line.push_back(u'>');
  m_lines.Add(CString(std::move(line)));
}

void CVOKXMLDocument::AddOpenTagLine(const CString& text, int level) { AddTagLine(u"<", text, level); }

void CVOKXMLDocument::AddCloseTagLine(const CString& name, int level) { AddTagLine(u"</", name, level); }

namespace {

// Appends indent(level) + "<" + name + ">" + the source with the markers in
// place + "</" + name + ">", unless the source is only a resource reference.
// True when the source held something to replace; `converted` then holds
// the replaced text.
bool AppendMarkedLine(CVOKArrayString& lines, View name, View source, int level, std::u16string& converted) {
  if (IsResourceReferenceOnly(source)) return false;
  // One pass does the five replacements: no marker can arise from another
  // and no two markers overlap, so the result is the same.
  size_t first = 0;
  while (first < source.size() && source[first] != u'<' && source[first] != u'>' && source[first] != u'\r' &&
         source[first] != u'\n') {
    ++first;
  }
  const bool changed = first < source.size();
  if (changed) {
    converted.clear();
    converted.reserve(source.size() + 16);
    converted.assign(source.substr(0, first));
    for (size_t i = first; i < source.size(); ++i) {
      const char16_t ch = source[i];
      switch (ch) {
        case u'<': converted.append(kMarkerLess); break;
        case u'>': converted.append(kMarkerGreater); break;
        case u'\r':
          if (i + 1 < source.size() && source[i + 1] == u'\n') {
            converted.append(kMarkerLineBreak);
            ++i;
          }
          break;
        case u'\n': converted.append(kMarkerLineBreak); break;
        default: converted.push_back(ch);
      }
    }
  }
  const View value = changed ? View(converted) : source;
  std::u16string line;
  line.reserve(static_cast<size_t>(level) * 3 + name.size() * 2 + value.size() + 5);
  for (int i = 0; i < level; ++i) line.append(kIndent);
  line.push_back(u'<');
  line.append(name);
  line.push_back(u'>');
  line.append(value);
  line.append(u"</");
  line.append(name);
  line.push_back(u'>');
  lines.Add(CString(std::move(line)));
  return changed;
}

}  // namespace

void CVOKXMLDocument::AddValueLine(const CString& name, const CVOKObject* value, int level) {
  if (value == nullptr) return;
  std::u16string converted;
  // A plain string's persisted text is its own text: it is read in place.
  if (typeid(*value) == typeid(CVOKString)) {
    AppendMarkedLine(m_lines, name.view(), static_cast<const CVOKString*>(value)->GetCString().view(), level,
                     converted);
    return;
  }
  CVOKString text;
  if (!value->SaveToText(text)) return;
  AppendMarkedLine(m_lines, name.view(), text.GetCString().view(), level, converted);
}

void CVOKXMLDocument::MarkupMarkersConvert(const CString& name, CVOKString& text, int level) {
  std::u16string converted;
  if (AppendMarkedLine(m_lines, name.view(), text.GetCString().view(), level, converted)) {
    text = CString(std::move(converted));
  }
}

BOOL CVOKXMLDocument::IsEmpty() const { return m_lines.GetCount() == 0 ? TRUE : FALSE; }

BOOL CVOKXMLDocument::Clear() {
  m_lines.Clear();
  return TRUE;
}

CString CVOKXMLDocument::GetText() const {
  size_t length = 0;
  const INT count = m_lines.GetCount();
  for (INT i = 0; i < count; ++i) length += m_lines.GetAtPtr(i)->GetCString().view().size() + 2;
  std::u16string text;
  text.reserve(length);
  for (INT i = 0; i < count; ++i) {
    if (i > 0) text.append(u"\r\n");
    text.append(m_lines.GetAtPtr(i)->GetCString().view());
  }
  return CString(std::move(text));
}

// One pass: the target is sized for an all-ASCII text, ASCII runs are
// narrowed in place, and each run outside ASCII (where surrogate pairs lie
// whole) is encoded by the UTF-8 writer and copied in, the target growing
// where the run needs more room than its units left.
void CVOKXMLDocument::AppendTextUtf8(std::string& out) const {
  const INT count = m_lines.GetCount();
  size_t left = 0;
  for (INT i = 0; i < count; ++i) left += m_lines.GetAtPtr(i)->GetCString().view().size() + (i > 0 ? 2 : 0);
  size_t at = out.size();
  out.resize(at + left);
  std::string encoded;
  for (INT i = 0; i < count; ++i) {
    if (i > 0) {
      out[at++] = '\r';
      out[at++] = '\n';
      left -= 2;
    }
    const View line = m_lines.GetAtPtr(i)->GetCString().view();
    size_t k = 0;
    while (k < line.size()) {
      char* target = out.data() + at;
      size_t end = k;
      while (end < line.size() && line[end] < 0x80) *target++ = static_cast<char>(line[end++]);
      at += end - k;
      left -= end - k;
      k = end;
      while (end < line.size() && line[end] >= 0x80) ++end;
      if (end == k) continue;
      encoded.clear();
      platform::AppendUtf8(line.substr(k, end - k), encoded, false);
      left -= end - k;
      if (out.size() < at + encoded.size() + left) out.resize(std::max(at + encoded.size() + left, out.size() * 3 / 2));
      std::memcpy(out.data() + at, encoded.data(), encoded.size());
      at += encoded.size();
      k = end;
    }
  }
  out.resize(at);
}

// --- Reading ---------------------------------------------------------------------------

BOOL CVOKXMLDocument::ParseElement(CZZVOKXMLItem* element, const std::vector<View>& tokens, size_t& position,
                                   int depth) {
  if (element == nullptr) return ErrorFail();
  if (position >= tokens.size() || depth >= kVOKXMLMaxDepth) return FALSE;
  const View open = TrimView(tokens[position]);
  if (open.size() < 2 || open[0] != u'<' || open[1] == u'/') return FALSE;
  const View inner = open.substr(1, open.size() - 2);
  const size_t blank = inner.find(u' ');
  if (blank != View::npos) {
    element->m_name = CString(TrimView(inner.substr(0, blank)));
    XMLAttributesParse(inner.substr(blank + 1), element->m_attributes);
  } else {
    element->m_name = CString(TrimView(inner));
  }
  std::u16string text;
  bool hasText = false;
  const View name = element->m_name.GetCString().view();
  while (position + 1 < tokens.size()) {
    ++position;
    const View token = TrimView(tokens[position]);
    if (token.empty() || token[0] != u'<') {
      if (hasText) text.push_back(u'\n');
      text.append(token);
      hasText = true;
      continue;
    }
    if (token.size() >= 2 && token[1] == u'/') {
      const View closing = token.size() >= 3 ? TrimView(token.substr(2, token.size() - 3)) : View();
      if (!platform::EqualsNoCaseAscii(closing, name)) return FALSE;
      if (hasText) element->m_text = CString(std::move(text));
      return TRUE;
    }
    auto child = std::make_unique<CZZVOKXMLItem>();
    if (!ParseElement(child.get(), tokens, position, depth + 1)) return FALSE;
    element->m_children.push_back(std::move(child));
  }
  // The tokens ran out before the closing tag: a document cut short (a
  // file written only in part), whose missing rest must not read as empty.
  return FALSE;
}

BOOL ConfigFileParse(CVOKXMLDocument& document, const std::vector<View>& lines, CVOKXMLItems& elements) {
  elements.clear();
  CVOKErrorScope scope(&document, CVOKArrayDWORD(VOK_ERROR_XML_CONTEXT));
  size_t characters = 0;
  for (const View line : lines) {
    characters += line.size() + 2;
    if (characters > kVOKXMLMaxDocumentChars) {
      return document.ErrorFailCode(VOK_ERROR_XML_BLOCK_TEXT, VOK_CODETYPE_FRAMEWORK);
    }
  }
  std::vector<View> tokens;
  std::vector<size_t> tokenLines;
  tokens.reserve(lines.size() * 3);
  tokenLines.reserve(lines.size() * 3);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!TokenizeLine(lines[i], tokens)) return FailNotWellFormedAt(document, i + 1);
    tokenLines.resize(tokens.size(), i + 1);
  }
  return ParseTokens(document, tokens, tokenLines, elements);
}

BOOL ConfigFileParse(CVOKXMLDocument& document, const CVOKArrayString& lines, CVOKXMLItems& elements) {
  std::vector<View> views;
  views.reserve(static_cast<size_t>(lines.GetCount()));
  for (INT i = 0; i < lines.GetCount(); ++i) views.push_back(lines.GetAtPtr(i)->GetCString().view());
  return ConfigFileParse(document, views, elements);
}

void XMLAttributesParse(View text, CVOKMapStringToString& attributes) {
  View rest = TrimView(text);
  while (!rest.empty()) {
    const size_t equals = rest.find(u"=\"");
    const View name = TrimView(rest.substr(0, equals));
    if (name.empty()) return;
    rest = equals == View::npos ? View() : rest.substr(equals + 2);
    const size_t quote = rest.find(u'"');
    const View value = TrimView(rest.substr(0, quote));
    rest = quote == View::npos ? View() : rest.substr(quote + 1);
    attributes.SetAt(CString(name), CString(value));
    rest = TrimView(rest);
  }
}

CString MarkupMarkersRestore(View text) {
  if (text.find(u'@') == View::npos) return CString(text);
  std::u16string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == u'^' || text[i] == u'&' || text[i] == u'*') {
      const View marker = text.substr(i, kMarkerLength);
      if (marker == View(kMarkerLess)) {
        out.push_back(u'<');
        i += kMarkerLength;
        continue;
      }
      if (marker == View(kMarkerGreater)) {
        out.push_back(u'>');
        i += kMarkerLength;
        continue;
      }
      if (marker == View(kMarkerLineBreak)) {
        out.push_back(u'\n');
        i += kMarkerLength;
        continue;
      }
    }
    out.push_back(text[i]);
    ++i;
  }
  return CString(std::move(out));
}

BOOL LoadStoredValueText(DWORD version, CVOKObject* target, const CString& text) {
  if (target == nullptr) return FALSE;
  const CString restored = MarkupMarkersRestore(text.view());
  if (version < 7) {
    if (target->IsKindOf(RUNTIME_CLASS(CVOKArrayString))) {
      static_cast<CVOKArrayString*>(target)->Add(restored);
      return TRUE;
    }
    if (target->IsKindOf(RUNTIME_CLASS(CVOKArrayDWORD))) {
      mDWORD number;
      if (!number.LoadFromText(CVOKString(restored))) return FALSE;
      static_cast<CVOKArrayDWORD*>(target)->Add(number.GetValue());
      return TRUE;
    }
  }
  return target->LoadFromText(CVOKString(restored)) ? TRUE : FALSE;
}

void SplitLinesView(View text, std::vector<View>& lines) {
  lines.clear();
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = text.find(u'\n', start);
    if (end == View::npos) {
      lines.push_back(text.substr(start));
      return;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}
