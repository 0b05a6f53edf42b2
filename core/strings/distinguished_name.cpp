// Directory distinguished names as text, and the fixed transformations the
// system makes of them. Only CN, OU and DC components are recognised (ignoring
// case); a component boundary is an unescaped comma followed, after blanks, by
// one of those markers, and a backslash escapes the next character, so an
// escaped comma never ends a value and a value holding "ou=" never starts a
// component.
#include "core/strings/distinguished_name.h"

#include <string>
#include <string_view>

#include "core/strings/no_case.h"
#include "platform/win32/hex.h"

namespace {

// TRUE when the prefix stands at the position, ignoring case.
bool StartsAt(std::u16string_view text, size_t at, std::u16string_view prefix) {
  return at <= text.size() && VOKStartsWithNoCase(text.substr(at), prefix);
}

// The marker of a recognised component at the position, in upper case; empty
// when none stands there.
std::u16string_view MarkerAt(std::u16string_view text, size_t at) {
  for (std::u16string_view marker : {u"CN=", u"OU=", u"DC="}) {
    if (StartsAt(text, at, marker)) return marker;
  }
  return {};
}

struct Boundary {
  size_t comma = std::u16string_view::npos;   // the separating comma
  size_t marker = std::u16string_view::npos;  // where the next component starts
};

// The next component boundary at or after `start`: an unescaped comma
// followed, after blanks, by a recognised marker.
Boundary NextBoundary(std::u16string_view dn, size_t start) {
  for (size_t i = start; i < dn.size(); ++i) {
    const char16_t ch = dn[i];
    if (ch == u'\\') {
      ++i;  // the escaped character belongs to the value
      continue;
    }
    if (ch != u',') continue;
    size_t next = i + 1;
    while (next < dn.size() && dn[next] == u' ') ++next;
    if (!MarkerAt(dn, next).empty()) return {i, next};
  }
  return {};
}

// The first component's boundary: searched after the first component's
// three-character marker.
Boundary FirstBoundary(std::u16string_view dn) { return NextBoundary(dn, dn.size() < 3 ? dn.size() : 3); }

// The components of a DN, each from its marker to before its separating
// comma.
std::vector<std::u16string_view> SplitComponents(std::u16string_view dn) {
  std::vector<std::u16string_view> parts;
  size_t begin = 0;
  for (;;) {
    const Boundary boundary = NextBoundary(dn, begin + 3 > dn.size() ? dn.size() : begin + 3);
    if (boundary.marker == std::u16string_view::npos) {
      parts.push_back(dn.substr(begin));
      return parts;
    }
    parts.push_back(dn.substr(begin, boundary.comma - begin));
    begin = boundary.marker;
  }
}

// Blanks, tabs, carriage returns and line feeds at either end of a value
// are dropped by a DN reader unless escaped.
bool IsEdgeSpace(char16_t ch) { return ch == u' ' || ch == u'\t' || ch == u'\r' || ch == u'\n'; }

// A character written as a backslash and two hexadecimal digits: NUL, and a
// tab, carriage return or line feed at either end of a value (a blank there
// takes a plain backslash).
bool NeedsHexEscape(char16_t ch, bool edge) { return ch == 0 || (edge && ch != u' ' && IsEdgeSpace(ch)); }

void AppendHexEscape(std::u16string& out, char16_t ch) {
  out += u'\\';
  out += static_cast<char16_t>(platform::HexDigit((ch >> 4) & 15));
  out += static_cast<char16_t>(platform::HexDigit(ch & 15));
}

bool IsPathSpecial(char16_t ch) {
  for (const CString& special : ADDNSpecialCharacters()) {
    if (special.GetAt(0) == ch) return true;
  }
  return false;
}

}  // namespace

const std::vector<CString>& ADDNSpecialCharacters() {
  // Filled once, thread-safe by the language's rule for local statics.
  static const std::vector<CString> kSpecial = {CString(u"\\"), CString(u"/"), CString(u"#"), CString(u","),
                                                CString(u"+"),  CString(u";"), CString(u"<"), CString(u"="),
                                                CString(u">"),  CString(u"\"")};
  return kSpecial;
}

CString ADDNFirstValue(const CString& dn) {
  const std::u16string_view text = dn.view();
  const Boundary boundary = FirstBoundary(text);
  if (boundary.comma == std::u16string_view::npos || boundary.comma < 3) return CString();
  return CString(text.substr(3, boundary.comma - 3));
}

CString ADDNParent(const CString& dn) {
  const std::u16string_view text = dn.view();
  const Boundary boundary = FirstBoundary(text);
  if (boundary.marker == std::u16string_view::npos) return CString();
  return CString(text.substr(boundary.marker));
}

CString ADDNAncestor(const CString& dn, int levels) {
  if (levels <= 0) return CString();
  CString current = dn;
  for (int i = 0; i < levels; ++i) {
    current = ADDNParent(current);
    if (current.IsEmpty()) return CString();
  }
  return current;
}

CString ADDNUnescapeValue(const CString& value) {
  const std::u16string_view text = value.view();
  std::u16string out;
  out.reserve(text.size());
  std::string bytes;  // hexadecimal escapes in a row, decoded together as UTF-8
  const auto flush = [&] {
    if (bytes.empty()) return;
    out += CString::FromUtf8(bytes).str();
    bytes.clear();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\\' && i + 1 < text.size()) {
      const int high = platform::HexDigitValue(text[i + 1]);
      const int low = i + 2 < text.size() ? platform::HexDigitValue(text[i + 2]) : -1;
      if (high >= 0 && low >= 0) {
        bytes += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
      flush();
      out += text[i + 1];
      ++i;
      continue;
    }
    flush();
    out += text[i];
  }
  flush();
  return CString(std::move(out));
}

CString ADDNFirstValueUnescaped(const CString& dn) { return ADDNUnescapeValue(ADDNFirstValue(dn)); }

void ADDNNormaliseForPath(CString& dn) {
  const std::u16string_view text = dn.view();
  if (StartsAt(text, 0, u"/o=") || StartsAt(text, 0, u"<GUID") || dn.CompareNoCase(u"RootDSE") == 0 ||
      MarkerAt(text, 0).empty()) {
    return;
  }
  std::u16string out;
  out.reserve(text.size() + 8);
  for (std::u16string_view part : SplitComponents(text)) {
    if (!out.empty()) out += u',';
    out += MarkerAt(part, 0);
    const CString value = ADDNUnescapeValue(CString(part.substr(3)));
    const std::u16string_view chars = value.view();
    for (size_t i = 0; i < chars.size(); ++i) {
      // Blanks at either end of a value are kept only when escaped; a NUL
      // never stands bare in a path.
      const bool edge = i == 0 || i + 1 == chars.size();
      if (NeedsHexEscape(chars[i], edge)) {
        AppendHexEscape(out, chars[i]);
        continue;
      }
      if (IsPathSpecial(chars[i]) || (edge && chars[i] == u' ')) out += u'\\';
      out += chars[i];
    }
  }
  dn = CString(std::move(out));
}

CString ADDNEscapeValue(const CString& value) {
  const std::u16string_view text = value.view();
  std::u16string out;
  out.reserve(text.size() + 4);
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t ch = text[i];
    const bool edge = i == 0 || i + 1 == text.size();
    if (NeedsHexEscape(ch, edge)) {
      AppendHexEscape(out, ch);
      continue;
    }
    const bool special =
        ch == u'\\' || ch == u'"' || ch == u'+' || ch == u',' || ch == u';' || ch == u'<' || ch == u'>' || ch == u'=';
    const bool leading = i == 0 && (ch == u'#' || ch == u' ');
    const bool trailing = i + 1 == text.size() && ch == u' ';
    if (special || leading || trailing) out += u'\\';
    out += ch;
  }
  return CString(std::move(out));
}

std::vector<CString> ADDNContainerNames(const CString& dn) {
  std::vector<CString> names;
  for (std::u16string_view part : SplitComponents(dn.view())) {
    const std::u16string_view marker = MarkerAt(part, 0);
    if (marker == std::u16string_view(u"DC=")) break;
    // The first component may be of a type the system does not know; its
    // whole text is its name then.
    names.emplace_back(marker.empty() ? part : part.substr(3));
  }
  if (names.size() == 1 && names.front().IsEmpty()) names.clear();
  return {names.rbegin(), names.rend()};
}

CString ADLegacyDNAlias(const CString& legacyDn) {
  const std::u16string_view text = legacyDn.view();
  size_t last = std::u16string_view::npos;
  for (size_t at = VOKFindNoCase(text, u"/cn=", 0); at != std::u16string_view::npos;
       at = VOKFindNoCase(text, u"/cn=", at + 1)) {
    last = at;
  }
  if (last == std::u16string_view::npos) return CString();
  return CString(text.substr(last + 4));
}

BOOL ADStoreDNServerName(const CString& storeDn, CString& server) {
  server.Empty();
  const std::u16string_view text = storeDn.view();
  if (text.empty()) return TRUE;
  const size_t servers = VOKFindNoCase(text, u"CN=Servers", 0);
  if (servers == std::u16string_view::npos || servers == 0) return FALSE;
  const std::u16string_view head = text.substr(0, servers - 1);
  const size_t equals = head.rfind(u'=');
  if (equals == std::u16string_view::npos) return FALSE;
  server = CString(head.substr(equals + 1));
  return TRUE;
}
