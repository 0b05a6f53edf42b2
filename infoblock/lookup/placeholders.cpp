// Placeholder expansion: every "<%...%>" of a text replaced by what it names,
// for every caller through the application's resources. A text is scanned once:
// inserted values are never scanned again, a CVOKStringLiteral is returned
// unchanged, and nested expansions count against the per-thread depth limit, so
// text from outside cannot inject placeholders. With the HTML flag a lookup
// value is escaped before its line feeds become "<br>". Parsed templates are
// cached while the class registry does not change, bounded in texts and
// characters and shared read-only between threads; an unclosed placeholder
// fails the expansion.
#include "infoblock/lookup/placeholders.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/strings/no_case.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/lookup/lookup_reuse.h"
#include "core/class_registry_changes.h"
#include "core/lock.h"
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

// The same characters: compared as bytes (a template may be long, and the
// character traits compare UTF-16 one character at a time).
bool SameText(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0);
}

// What one distinct placeholder of a text is, worked out once.
struct ParsedPlaceholder {
  enum Kind { kLookup, kDescription, kResource };
  Kind kind = kLookup;
  // As written: named in the error of a malformed one.
  CString text;
  // kResource: the ID after the "=".
  CString resourceId;
  // kLookup, kDescription: the path read (kDescription: without its
  // ".TextDescription"), never resolved itself; `parsed` FALSE when
  // malformed.
  bool parsed = false;
  CVOKLookup lookup;
  // kLookup: a copy of it that the expansion holding the text
  // (ParsedText::taken) resolves in place, letting go of what each
  // resolution leaves; any other expansion resolves a copy of `lookup`.
  mutable CVOKLookup working;
};

// A text's placeholders and where they stand, read with the class registry
// of one change count (the steps' classes are the registry's answers). Never
// changed once made but for the working lookups, which only the expansion
// holding `taken` touches: expansions on any thread, nested ones among them,
// read one at once.
struct ParsedText {
  std::u16string text;
  std::uint64_t registryChanges = 0;
  std::vector<ParsedPlaceholder> placeholders;  // the distinct ones, ASCII case ignored
  std::vector<Occurrence> occurrences;
  // When it was last found, for the choice of the one to drop.
  mutable std::atomic<std::uint64_t> lastUse{0};
  // Held by the expansion that resolves the kept lookups in place.
  mutable std::atomic<bool> taken{false};
};

// The kept lookups of a text, for the expansion that takes them first; an
// expansion on another thread, or nested in the one that holds them, does
// without.
class TakenText {
 public:
  explicit TakenText(const ParsedText& text)
      : m_text(text), m_owns(!text.taken.exchange(true, std::memory_order_acquire)) {}
  ~TakenText() {
    if (m_owns) m_text.taken.store(false, std::memory_order_release);
  }
  TakenText(const TakenText&) = delete;
  TakenText& operator=(const TakenText&) = delete;
  bool Owns() const { return m_owns; }

 private:
  const ParsedText& m_text;
  const bool m_owns;
};

// The text read; null when a placeholder is unclosed.
std::shared_ptr<ParsedText> ParseTemplate(std::u16string_view source, std::uint64_t registryChanges) {
  auto parsed = std::make_shared<ParsedText>();
  std::vector<CString> distinct;
  if (!Scan(source, distinct, parsed->occurrences)) return nullptr;
  parsed->text.assign(source);
  parsed->registryChanges = registryChanges;
  parsed->placeholders = std::vector<ParsedPlaceholder>(distinct.size());
  for (size_t i = 0; i < distinct.size(); ++i) {
    ParsedPlaceholder& one = parsed->placeholders[i];
    const std::u16string_view placeholder = distinct[i].view();
    if (VOKEndsWithNoCase(placeholder, kDescriptionEnd)) {
      one.kind = ParsedPlaceholder::kDescription;
      CString path(placeholder.substr(0, placeholder.size() - kDescriptionEnd.size()));
      path += u"%>";
      one.parsed = one.lookup.ParseText(path) != FALSE;
    } else if (VOKStartsWithNoCase(placeholder, u"<%Resource")) {
      one.kind = ParsedPlaceholder::kResource;
      const std::u16string_view inner = placeholder.substr(0, placeholder.size() - 2);
      const size_t equals = inner.find(u'=');
      one.resourceId = CString(equals == std::u16string_view::npos ? std::u16string_view() : inner.substr(equals + 1));
    } else {
      one.parsed = one.lookup.ParseText(distinct[i]) != FALSE;
      if (one.parsed) one.working = one.lookup;
    }
    one.text = std::move(distinct[i]);
  }
  return parsed;
}

// The texts read lately, kept while the class registry has not changed: an
// expansion of the same text again (a report's template for each row, a
// notice for each message) reads it no more. Bounded in texts and in
// characters; the one used least lately goes first. An entry is shared, never
// changed: one a nested expansion drops or replaces stays with the expansion
// reading it until that ends.
class ParsedTexts {
 public:
  static constexpr size_t kMostTexts = 32;
  static constexpr size_t kMostChars = size_t{1} << 22;  // 8 MB of text
  static constexpr size_t kLongestKept = kMostChars / 4;

  // The text read with the registry of that count; null when not kept.
  std::shared_ptr<const ParsedText> Find(std::u16string_view text, std::uint64_t registryChanges) {
    std::array<std::shared_ptr<const ParsedText>, kMostTexts> candidates;
    size_t count = 0;
    std::uint64_t use = 0;
    {
      const CVOKLockGuard lock(m_lock);
      if (m_texts.empty()) return nullptr;
      use = ++m_uses;
      for (const auto& kept : m_texts) {
        if (kept->text.size() == text.size() && kept->registryChanges == registryChanges) {
          candidates[count++] = kept;
        }
      }
    }
    // The texts compared whole with the lock given back: a template may be
    // long.
    for (size_t i = 0; i < count; ++i) {
      if (SameText(candidates[i]->text, text)) {
        candidates[i]->lastUse.store(use, std::memory_order_relaxed);
        return std::move(candidates[i]);
      }
    }
    return nullptr;
  }

  // Keeps the text read, unless the registry changed since or it is too
  // long; drops what was read with an older registry.
  void Keep(std::shared_ptr<const ParsedText> parsed) {
    const size_t size = parsed->text.size();
    if (size > kLongestKept) return;
    // Freed with the lock given back.
    std::vector<std::shared_ptr<const ParsedText>> dropped;
    {
      const CVOKLockGuard lock(m_lock);
      const std::uint64_t now = ClassRegistryChangeCount();
      if (parsed->registryChanges != now) return;
      for (size_t i = 0; i < m_texts.size();) {
        const ParsedText& kept = *m_texts[i];
        if (kept.registryChanges != now || SameText(kept.text, parsed->text)) {
          DropAt(i, dropped);
        } else {
          ++i;
        }
      }
      while (!m_texts.empty() && (m_texts.size() >= kMostTexts || m_chars + size > kMostChars)) {
        size_t oldest = 0;
        for (size_t i = 1; i < m_texts.size(); ++i) {
          if (m_texts[i]->lastUse.load(std::memory_order_relaxed) <
              m_texts[oldest]->lastUse.load(std::memory_order_relaxed)) {
            oldest = i;
          }
        }
        DropAt(oldest, dropped);
      }
      parsed->lastUse.store(++m_uses, std::memory_order_relaxed);
      m_chars += size;
      m_texts.push_back(std::move(parsed));
    }
  }

 private:
  void DropAt(size_t at, std::vector<std::shared_ptr<const ParsedText>>& dropped) VOK_REQUIRES(m_lock) {
    m_chars -= m_texts[at]->text.size();
    dropped.push_back(std::move(m_texts[at]));
    m_texts.erase(m_texts.begin() + static_cast<std::ptrdiff_t>(at));
  }

  // Guards the texts kept; held only while they are listed or changed, never
  // while a text is read or its placeholders resolved. An expansion is asked
  // for under any lock (an error's text, a log line): the innermost.
  CVOKLock m_lock{kVOKLockInnermost, "ParsedTexts::m_lock"};
  std::vector<std::shared_ptr<const ParsedText>> m_texts VOK_GUARDED_BY(m_lock);
  size_t m_chars VOK_GUARDED_BY(m_lock) = 0;
  std::uint64_t m_uses VOK_GUARDED_BY(m_lock) = 0;
};

// Made once and never freed: expansions may run while the program ends.
ParsedTexts& TheParsedTexts() {
  static ParsedTexts* const texts = new ParsedTexts;
  return *texts;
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
  if (source.find(u"<%") == std::u16string_view::npos) {
    std::u16string result;
    result.reserve(source.size());
    AppendReplaced(result, source, resources.replacements);
    out = CString(std::move(result));
    return TRUE;
  }
  // The registry's count read before the text: a change while it is read
  // leaves it with the older count, which is never found again.
  const std::uint64_t registryChanges = ClassRegistryChangeCount();
  std::shared_ptr<const ParsedText> parsed = TheParsedTexts().Find(source, registryChanges);
  if (parsed == nullptr) {
    std::shared_ptr<ParsedText> read = ParseTemplate(source, registryChanges);
    if (read == nullptr) {
      out.Clear();
      return VOKFailNamingText(errors, kFailEmpty, text.GetCString());
    }
    parsed = read;
    TheParsedTexts().Keep(std::move(read));
  }
  const TakenText taken(*parsed);
  const std::vector<ParsedPlaceholder>& placeholders = parsed->placeholders;
  std::vector<CString> values(placeholders.size());
  for (size_t i = 0; i < placeholders.size(); ++i) {
    const ParsedPlaceholder& placeholder = placeholders[i];
    CVOKString value;
    bool systemHtml = false;
    if (placeholder.kind == ParsedPlaceholder::kDescription) {
      if (!IsInfoBlock(context)) {
        out.Clear();
        return errors.ErrorFail();
      }
      if (!placeholder.parsed) {
        out.Clear();
        return errors.ErrorFailEmpty();
      }
      auto* block = static_cast<CVOKInfoBlock*>(const_cast<CVOKObject*>(context));
      CVOKLookup keeper;
      CVOKObject* found = VOKFindByLookup(block, placeholder.lookup, FALSE, &keeper);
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
    } else if (placeholder.kind == ParsedPlaceholder::kResource) {
      const auto give = resources.resourceText != nullptr ? resources.resourceText : &ApplicationResourceText;
      if (!give(placeholder.resourceId, context, value)) {
        out.Clear();
        return errors.ErrorFailEmpty();
      }
      systemHtml = true;
    } else {
      if (!placeholder.parsed) {
        out.Clear();
        return VOKFailNamingText(errors, kFailEmpty, placeholder.text);
      }
      // In place when this expansion holds the text, else on a copy.
      std::optional<CVOKLookup> copy;
      if (!taken.Owns()) copy.emplace(placeholder.lookup);
      CVOKLookup& lookup = copy ? *copy : placeholder.working;
      const BOOL given = lookup.GetText(context, value);
      if (!given) errors.CopyErrorsFrom(&lookup);
      if (!copy) VOKForgetLookupResolution(lookup);
      if (!given) {
        out.Clear();
        return errors.ErrorFailEmpty();
      }
    }
    CString inserted = value.TakeText();
    if (html) {
      if (!systemHtml) inserted = VOKEscapeHtml(inserted);
      inserted.Replace(u"\n", u"<br>");
    }
    values[i] = std::move(inserted);
  }
  // The result's length without replacement pairs, reserved once.
  size_t length = source.size();
  for (const Occurrence& occurrence : parsed->occurrences) {
    length += static_cast<size_t>(values[occurrence.placeholder].GetLength());
    length -= occurrence.end - occurrence.start;
  }
  std::u16string result;
  result.reserve(length);
  size_t at = 0;
  for (const Occurrence& occurrence : parsed->occurrences) {
    AppendReplaced(result, source.substr(at, occurrence.start - at), resources.replacements);
    result += values[occurrence.placeholder].view();
    at = occurrence.end;
  }
  AppendReplaced(result, source.substr(at), resources.replacements);
  out = CString(std::move(result));
  return TRUE;
}
