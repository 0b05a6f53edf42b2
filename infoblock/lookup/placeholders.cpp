#include "infoblock/lookup/placeholders.h"

#include <unordered_map>
#include <vector>

#include "core/strings/no_case.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "core/numbers.h"
#include "core/seams.h"
#include "core/strings/literal.h"
#include "infoblock/block/infoblock.h"
#include "platform/win32/ascii.h"

namespace {

constexpr DWORD kFailEmpty = 16000148;
constexpr std::u16string_view kDescriptionEnd = u".TextDescription%>";

// One occurrence of a placeholder in the text.
struct Occurrence {
  size_t start;
  size_t end;  // one past the "%>"
  size_t placeholder;
};

// Placeholder texts compared ignoring the case of ASCII letters.
struct NoCaseHash {
  size_t operator()(std::u16string_view text) const noexcept { return platform::HashNoCaseAscii(text); }
};
struct NoCaseEqual {
  bool operator()(std::u16string_view a, std::u16string_view b) const noexcept {
    return platform::EqualsNoCaseAscii(a, b);
  }
};

// The outermost placeholders in order; FALSE for an unclosed one.
BOOL Scan(std::u16string_view text, std::vector<CString>& distinct, std::vector<Occurrence>& occurrences) {
  // Placeholders ignoring case, for texts with many of them; the keys are
  // stretches of the text itself.
  std::unordered_map<std::u16string_view, size_t, NoCaseHash, NoCaseEqual> known;
  size_t at = 0;
  while (true) {
    const size_t open = text.find(u"<%", at);
    if (open == std::u16string_view::npos) return TRUE;
    const int close = VOKFindPlaceholderClose(text, open);
    if (close < 0) return FALSE;
    const size_t end = static_cast<size_t>(close) + 2;
    const std::u16string_view placeholder = text.substr(open, end - open);
    const auto [entry, added] = known.emplace(placeholder, distinct.size());
    if (added) distinct.emplace_back(placeholder);
    occurrences.push_back({open, end, entry->second});
    at = end;
  }
}

// The replacement pairs applied to a stretch of the template.
void AppendReplaced(std::u16string& out, std::u16string_view piece, const CVOKMapStringToString* pairs) {
  if (pairs == nullptr || pairs->GetCount() == 0) {
    out += piece;
    return;
  }
  CVOKString text{CString(piece)};
  text.ReplaceFromMap(*pairs, TRUE);
  out += text.GetCString().view();
}

BOOL ApplicationResourceText(const CString& id, const CVOKObject* context, CVOKString& out) {
  IVOKApplication* app = GetAppResources();
  if (app == nullptr || id.IsEmpty()) return FALSE;
  return app->GetExpandedText(StringToNumber(id.GetString(), 10), context, out);
}

}  // namespace

BOOL VOKFailNamingText(CVOKErrors& errors, DWORD code, const CString& text) {
  errors.ErrorFailCode(code, 0);
  CString named(u"Malformed lookup text: ");
  named += text;
  errors.ErrorAddText(named, 0, code);
  return FALSE;
}

CString VOKEscapeHtml(const CString& text) {
  std::u16string out;
  out.reserve(static_cast<size_t>(text.GetLength()));
  for (char16_t c : text.view()) {
    switch (c) {
      case u'&': out += u"&amp;"; break;
      case u'<': out += u"&lt;"; break;
      case u'>': out += u"&gt;"; break;
      case u'"': out += u"&quot;"; break;
      case u'\'': out += u"&#39;"; break;
      case u'$': out += u"&#36;"; break;
      default: out += c;
    }
  }
  return CString(std::move(out));
}

BOOL VOKGetResourceText(const CString& id, const CVOKObject* context, CVOKString& out, CVOKErrors& errors) {
  if (!ApplicationResourceText(id, context, out)) {
    out.Clear();
    return errors.ErrorFailEmpty();
  }
  return TRUE;
}

BOOL VOKExpandText(const CVOKString& text, const CVOKObject* context, CVOKString& out, BOOL html, CVOKErrors& errors) {
  if (!VOKIsExpandableText(&text)) {
    out = text.GetCString();
    return TRUE;
  }
  IVOKApplication* app = GetAppResources();
  if (app == nullptr) return errors.ErrorFail();
  const CVOKLookupDepth depth;
  if (!depth.Entered()) return errors.ErrorFail();
  if (!app->ExpandPlaceholders(text, context, out, html)) {
    out.Clear();
    return errors.ErrorFail();
  }
  return TRUE;
}

BOOL VOKExpandPlaceholders(const CVOKString& text, const CVOKObject* context, CVOKString& out, BOOL html,
                           CVOKErrors& errors, const VOKPlaceholderResources& resources) {
  const std::u16string_view source = text.GetCString().view();
  if (text.IsKindOf(RUNTIME_CLASS(CVOKStringLiteral))) {
    out = text.GetCString();
    return TRUE;
  }
  const CVOKLookupDepth depth;
  if (!depth.Entered()) {
    out.Clear();
    return errors.ErrorFail();
  }
  std::vector<CString> distinct;
  std::vector<Occurrence> occurrences;
  if (!Scan(source, distinct, occurrences)) {
    out.Clear();
    return VOKFailNamingText(errors, kFailEmpty, text.GetCString());
  }
  std::vector<CString> values(distinct.size());
  for (size_t i = 0; i < distinct.size(); ++i) {
    const std::u16string_view placeholder = distinct[i].view();
    CVOKString value;
    bool systemHtml = false;
    if (VOKEndsWithNoCase(placeholder, kDescriptionEnd)) {
      CString path(placeholder.substr(0, placeholder.size() - kDescriptionEnd.size()));
      path += u"%>";
      if (!IsInfoBlock(context)) {
        out.Clear();
        return errors.ErrorFail();
      }
      CVOKLookup lookup;
      if (!lookup.ParseText(path)) {
        out.Clear();
        return errors.ErrorFailEmpty();
      }
      auto* block = static_cast<CVOKInfoBlock*>(const_cast<CVOKObject*>(context));
      CVOKLookup keeper;
      CVOKObject* found = VOKFindByLookup(block, lookup, FALSE, &keeper);
      if (!IsInfoBlock(found)) {
        out.Clear();
        return errors.ErrorFailEmpty();
      }
      if (resources.description == nullptr ||
          !resources.description(static_cast<CVOKInfoBlock*>(found), html, value, errors)) {
        out.Clear();
        return resources.description == nullptr ? errors.ErrorFail() : errors.ErrorPropagate();
      }
      CString described = value.GetCString();
      described.Replace(u"\n\n", u"\n");
      value = described;
      systemHtml = true;
    } else if (VOKStartsWithNoCase(placeholder, u"<%Resource")) {
      const std::u16string_view inner = placeholder.substr(0, placeholder.size() - 2);
      const size_t equals = inner.find(u'=');
      const CString id(equals == std::u16string_view::npos ? std::u16string_view() : inner.substr(equals + 1));
      const auto give = resources.resourceText != nullptr ? resources.resourceText : &ApplicationResourceText;
      if (!give(id, context, value)) {
        out.Clear();
        return errors.ErrorFailEmpty();
      }
      systemHtml = true;
    } else {
      CVOKLookup lookup;
      if (!lookup.ParseText(distinct[i])) {
        out.Clear();
        return VOKFailNamingText(errors, kFailEmpty, distinct[i]);
      }
      if (!lookup.GetText(context, value)) {
        errors.CopyErrorsFrom(&lookup);
        out.Clear();
        return errors.ErrorFailEmpty();
      }
    }
    CString inserted = value.GetCString();
    if (html) {
      if (!systemHtml) inserted = VOKEscapeHtml(inserted);
      inserted.Replace(u"\n", u"<br>");
    }
    values[i] = std::move(inserted);
  }
  std::u16string result;
  result.reserve(source.size());
  size_t at = 0;
  for (const Occurrence& occurrence : occurrences) {
    AppendReplaced(result, source.substr(at, occurrence.start - at), resources.replacements);
    result += values[occurrence.placeholder].view();
    at = occurrence.end;
  }
  AppendReplaced(result, source.substr(at), resources.replacements);
  out = CString(std::move(result));
  return TRUE;
}
