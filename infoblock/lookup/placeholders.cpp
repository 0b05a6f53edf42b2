// Placeholder expansion: every "<%...%>" of a text replaced by what it names,
// for every caller through the application's resources. A text is scanned once:
// inserted values are never scanned again, a CVOKStringLiteral is returned
// unchanged, and nested expansions count against the per-thread depth limit, so
// text from outside cannot inject placeholders. With the HTML flag a lookup
// value is escaped before its line feeds become "<br>". Parsed templates, and
// their parsed placeholders apart (a new text of known placeholders reads only
// the text around them), are cached while the class registry does not change,
// bounded and shared read-only between threads; an unclosed placeholder fails
// the expansion.
#include "infoblock/lookup/placeholders.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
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

// Where the next "<%" from `at` stands, or npos: the bytes of the text are
// searched for the low byte of "<" (memchr reads many at once), each hit
// checked as a whole character followed by "%".
size_t FindOpen(std::u16string_view text, size_t at) {
  const char* const bytes = reinterpret_cast<const char*>(text.data());
  const size_t total = text.size() * sizeof(char16_t);
  size_t from = at * sizeof(char16_t);
  while (from < total) {
    const void* hit = std::memchr(bytes + from, '<', total - from);
    if (hit == nullptr) return std::u16string_view::npos;
    const size_t offset = static_cast<size_t>(static_cast<const char*>(hit) - bytes);
    if (offset % sizeof(char16_t) != 0) {
      from = offset + 1;
      continue;
    }
    const size_t index = offset / sizeof(char16_t);
    if (text[index] == u'<' && index + 1 < text.size() && text[index + 1] == u'%') return index;
    from = offset + sizeof(char16_t);
  }
  return std::u16string_view::npos;
}

// The outermost placeholders in order, the distinct ones (ASCII case
// ignored) as stretches of the text; FALSE for an unclosed one.
BOOL Scan(std::u16string_view text, std::vector<std::u16string_view>& distinct, std::vector<Occurrence>& occurrences) {
  // The distinct placeholders by their case-blind hash, open-addressed: a
  // slot holds a position in `distinct` plus one (0: free), kept at most
  // half full.
  std::vector<std::uint32_t> slots(64, 0);
  std::vector<size_t> hashes;
  size_t at = 0;
  while (true) {
    const size_t open = FindOpen(text, at);
    if (open == std::u16string_view::npos) return TRUE;
    const int close = VOKFindPlaceholderClose(text, open);
    if (close < 0) return FALSE;
    const size_t end = static_cast<size_t>(close) + 2;
    const std::u16string_view placeholder = text.substr(open, end - open);
    const size_t hash = platform::HashNoCaseAscii(placeholder);
    const size_t mask = slots.size() - 1;
    size_t slot = hash & mask;
    size_t which = distinct.size();
    for (; slots[slot] != 0; slot = (slot + 1) & mask) {
      const size_t known = slots[slot] - 1;
      if (hashes[known] == hash && platform::EqualsNoCaseAscii(distinct[known], placeholder)) {
        which = known;
        break;
      }
    }
    if (which == distinct.size()) {
      distinct.push_back(placeholder);
      hashes.push_back(hash);
      slots[slot] = static_cast<std::uint32_t>(distinct.size());
      if (distinct.size() * 2 > slots.size()) {
        std::vector<std::uint32_t> wider(slots.size() * 2, 0);
        const size_t wideMask = wider.size() - 1;
        for (size_t i = 0; i < distinct.size(); ++i) {
          size_t place = hashes[i] & wideMask;
          while (wider[place] != 0) place = (place + 1) & wideMask;
          wider[place] = static_cast<std::uint32_t>(i + 1);
        }
        slots.swap(wider);
      }
    }
    occurrences.push_back({open, end, which});
    at = end;
  }
}

// The same characters: compared as bytes (a template may be long, and the
// character traits compare UTF-16 one character at a time).
bool SameText(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0);
}

// A few characters from across the text, mixed: two texts with different
// samples differ, so a long text is compared whole only with kept texts of
// the same sample.
std::uint64_t SampleOf(std::u16string_view text) {
  constexpr size_t kSamples = 64;
  std::uint64_t mixed = 14695981039346656037ull ^ text.size();
  if (text.empty()) return mixed;
  const size_t step = text.size() <= kSamples ? 1 : text.size() / kSamples;
  for (size_t i = 0; i < text.size(); i += step) {
    mixed = (mixed ^ text[i]) * 1099511628211ull;
  }
  return (mixed ^ text.back()) * 1099511628211ull;
}

// What one distinct placeholder is, worked out once with the class registry
// of one change count (the steps' classes are the registry's answers), and
// shared by every kept text that holds it as written.
struct ParsedPlaceholder {
  enum Kind { kLookup, kDescription, kResource };
  Kind kind = kLookup;
  // As written: named in the error of a malformed one.
  CString text;
  // kResource: the ID after the "=".
  CString resourceId;
  // kLookup, kDescription: the path read (kDescription: without its
  // ".TextDescription"), never resolved once the placeholder is kept (the
  // expansion that read it resolves it in place before); `parsed` FALSE
  // when malformed.
  bool parsed = false;
  CVOKLookup lookup;
  // kLookup: a copy of it that the expansion holding `taken` resolves in
  // place, letting go of what each resolution leaves, made by the first
  // such expansion; any other expansion (on another thread, or nested in
  // the one that holds it) resolves a copy of `lookup`.
  mutable std::unique_ptr<CVOKLookup> working;
  mutable std::atomic<bool> taken{false};
};

// The working lookup of a placeholder, for the resolution that takes it
// first.
class TakenPlaceholder {
 public:
  explicit TakenPlaceholder(const ParsedPlaceholder& placeholder)
      : m_placeholder(placeholder), m_owns(!placeholder.taken.exchange(true, std::memory_order_acquire)) {}
  ~TakenPlaceholder() {
    if (m_owns) m_placeholder.taken.store(false, std::memory_order_release);
  }
  TakenPlaceholder(const TakenPlaceholder&) = delete;
  TakenPlaceholder& operator=(const TakenPlaceholder&) = delete;
  bool Owns() const { return m_owns; }

 private:
  const ParsedPlaceholder& m_placeholder;
  const bool m_owns;
};

// A text's placeholders and where they stand, read with the class registry
// of one change count. Never changed once made: expansions on any thread,
// nested ones among them, read one at once.
struct ParsedText {
  std::u16string text;
  std::uint64_t sample = 0;  // SampleOf(text)
  std::uint64_t registryChanges = 0;
  // The distinct ones, ASCII case ignored (the first as written).
  std::vector<std::shared_ptr<const ParsedPlaceholder>> placeholders;
  std::vector<Occurrence> occurrences;
  // When it was last found, for the choice of the one to drop.
  mutable std::atomic<std::uint64_t> lastUse{0};
};

// One placeholder read.
std::shared_ptr<ParsedPlaceholder> ParsePlaceholder(std::u16string_view placeholder) {
  auto one = std::make_shared<ParsedPlaceholder>();
  one->text = CString(placeholder);
  if (VOKEndsWithNoCase(placeholder, kDescriptionEnd)) {
    one->kind = ParsedPlaceholder::kDescription;
    CString path(placeholder.substr(0, placeholder.size() - kDescriptionEnd.size()));
    path += u"%>";
    one->parsed = one->lookup.ParseText(path) != FALSE;
  } else if (VOKStartsWithNoCase(placeholder, u"<%Resource")) {
    one->kind = ParsedPlaceholder::kResource;
    const std::u16string_view inner = placeholder.substr(0, placeholder.size() - 2);
    const size_t equals = inner.find(u'=');
    one->resourceId = CString(equals == std::u16string_view::npos ? std::u16string_view() : inner.substr(equals + 1));
  } else {
    one->parsed = one->lookup.ParseText(one->text) != FALSE;
  }
  return one;
}

// Placeholders compared as written. Not noexcept, so that the map keeps
// each key's hash: a search then compares only keys of the same hash, and
// never hashes a kept key again.
struct ExactHash {
  using is_transparent = void;
  size_t operator()(std::u16string_view text) const { return std::hash<std::u16string_view>{}(text); }
};

// The placeholders read lately, as written, kept while the class registry
// has not changed: a text never seen before that holds placeholders seen
// before (a notice of the same kind for each message) reads only the text
// around them. Bounded in placeholders; when full, all are let go at once
// (the kept texts keep theirs).
class ParsedPlaceholders {
 public:
  static constexpr size_t kMostPlaceholders = 4096;

  // The kept placeholder of each text read with the registry of that count;
  // null where none.
  void FindAll(const std::vector<std::u16string_view>& texts, std::uint64_t registryChanges,
               std::vector<std::shared_ptr<const ParsedPlaceholder>>& found) {
    found.assign(texts.size(), nullptr);
    const CVOKLockGuard lock(m_lock);
    if (m_registryChanges != registryChanges || m_kept.empty()) return;
    for (size_t i = 0; i < texts.size(); ++i) {
      const auto kept = m_kept.find(texts[i]);
      if (kept != m_kept.end()) found[i] = kept->second;
    }
  }

  // Keeps the placeholders read, unless the registry changed since.
  void KeepAll(const std::vector<std::shared_ptr<const ParsedPlaceholder>>& made, std::uint64_t registryChanges) {
    if (made.empty()) return;
    // Freed with the lock given back.
    Map dropped;
    {
      const CVOKLockGuard lock(m_lock);
      if (registryChanges != ClassRegistryChangeCount()) return;
      if (m_registryChanges != registryChanges || m_kept.size() + made.size() > kMostPlaceholders) {
        dropped.swap(m_kept);
        m_registryChanges = registryChanges;
      }
      for (const auto& one : made) {
        if (m_kept.size() >= kMostPlaceholders) break;
        m_kept.emplace(std::u16string(one->text.view()), one);
      }
    }
  }

 private:
  using Map = std::unordered_map<std::u16string, std::shared_ptr<const ParsedPlaceholder>, ExactHash, std::equal_to<>>;
  // Guards the placeholders kept; held only while they are looked up or
  // changed. An expansion is asked for under any lock: the innermost.
  CVOKLock m_lock{kVOKLockInnermost, "ParsedPlaceholders::m_lock"};
  Map m_kept VOK_GUARDED_BY(m_lock);
  std::uint64_t m_registryChanges VOK_GUARDED_BY(m_lock) = 0;
};

// Made once and never freed: expansions may run while the program ends.
ParsedPlaceholders& TheParsedPlaceholders() {
  static ParsedPlaceholders* const placeholders = new ParsedPlaceholders;
  return *placeholders;
}

// The text read; null when a placeholder is unclosed. The placeholders
// read anew (none kept) are listed in `made` and marked in `fresh` (by
// their place in the text's list): this expansion's alone until they are
// kept.
std::shared_ptr<ParsedText> ParseTemplate(std::u16string_view source, std::uint64_t registryChanges,
                                          std::vector<std::shared_ptr<const ParsedPlaceholder>>& made,
                                          std::vector<char>& fresh) {
  auto parsed = std::make_shared<ParsedText>();
  std::vector<std::u16string_view> distinct;
  if (!Scan(source, distinct, parsed->occurrences)) return nullptr;
  parsed->text.assign(source);
  parsed->sample = SampleOf(source);
  parsed->registryChanges = registryChanges;
  TheParsedPlaceholders().FindAll(distinct, registryChanges, parsed->placeholders);
  fresh.assign(distinct.size(), 0);
  for (size_t i = 0; i < distinct.size(); ++i) {
    if (parsed->placeholders[i] != nullptr) continue;
    parsed->placeholders[i] = ParsePlaceholder(distinct[i]);
    made.push_back(parsed->placeholders[i]);
    fresh[i] = 1;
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
    const std::uint64_t sample = SampleOf(text);
    {
      const CVOKLockGuard lock(m_lock);
      if (m_texts.empty()) return nullptr;
      use = ++m_uses;
      for (const auto& kept : m_texts) {
        if (kept->text.size() == text.size() && kept->sample == sample && kept->registryChanges == registryChanges) {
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
        if (kept.registryChanges != now || (kept.sample == parsed->sample && SameText(kept.text, parsed->text))) {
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
  if (FindOpen(source, 0) == std::u16string_view::npos) {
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
  // A text read here, and the placeholders read for it, are this
  // expansion's alone until they are kept, once its values are given: the
  // new placeholders' lookups are resolved in place.
  std::shared_ptr<ParsedText> read;
  std::vector<std::shared_ptr<const ParsedPlaceholder>> made;
  std::vector<char> fresh;
  if (parsed == nullptr) {
    read = ParseTemplate(source, registryChanges, made, fresh);
    if (read == nullptr) {
      out.Clear();
      return VOKFailNamingText(errors, kFailEmpty, text.GetCString());
    }
    parsed = read;
  }
  // Kept once the values are given, before the result is made (a text the
  // keeping lets go of frees its memory for the result), or on a failure.
  struct KeepRead {
    std::shared_ptr<ParsedText>& read;
    const std::vector<std::shared_ptr<const ParsedPlaceholder>>& made;
    void Now() {
      if (read == nullptr) return;
      TheParsedPlaceholders().KeepAll(made, read->registryChanges);
      TheParsedTexts().Keep(std::move(read));
      read = nullptr;
    }
    ~KeepRead() { Now(); }
  } keepRead{read, made};
  const std::vector<std::shared_ptr<const ParsedPlaceholder>>& placeholders = parsed->placeholders;
  std::vector<CString> values(placeholders.size());
  for (size_t i = 0; i < placeholders.size(); ++i) {
    const ParsedPlaceholder& placeholder = *placeholders[i];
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
      // In place when this expansion read the placeholder or holds it, else
      // on a copy.
      const TakenPlaceholder taken(placeholder);
      std::optional<CVOKLookup> copy;
      CVOKLookup* inPlace = nullptr;
      if (read != nullptr && fresh[i] != 0) {
        // Made by this expansion as a placeholder it may change.
        inPlace = const_cast<CVOKLookup*>(&placeholder.lookup);
      } else if (taken.Owns()) {
        if (placeholder.working == nullptr) placeholder.working = std::make_unique<CVOKLookup>(placeholder.lookup);
        inPlace = placeholder.working.get();
      } else {
        copy.emplace(placeholder.lookup);
      }
      CVOKLookup& lookup = copy ? *copy : *inPlace;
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
  keepRead.Now();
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
