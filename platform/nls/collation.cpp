// Locale collation through ICU. Names in the C run-time's form ("English_
// United States.1252") are mapped to ICU locales through the English names of
// our locale records and of ICU's own locales. Collators are created once per
// thread and locale; the process locale is never touched.
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/uloc.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/nls/compare_string.h"
#include "platform/nls/locale_data_internal.h"

namespace {

// Compares texts and builds sort keys by the collation of a named locale, falling back to
// code-unit order in comparisons when no collator can be had. A name is first resolved to an ICU
// locale ID, which is cached for the whole process under a mutex. The collator made from that ID
// is cached per thread, so comparing needs no lock once the thread has seen the name. Sort keys
// have no fallback, and callers must handle FALSE there.
std::string ToAsciiLower(std::u16string_view text) {
  std::string s;
  s.reserve(text.size());
  for (char16_t c : text) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    // A unit outside ASCII becomes '?', so names are matched on their ASCII letters and differing
    // accented letters look the same.
    s += c < 128 ? static_cast<char>(c) : '?';
  }
  return s;
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return std::string();
  size_t e = s.find_last_not_of(' ');
  return s.substr(b, e - b + 1);
}

// English language and country names of ICU's locales, lower case.
struct IcuNames {
  std::map<std::string, std::string> languages;  // "german" -> "de"
  std::map<std::string, std::string> locales;    // "german|austria" -> "de_AT"
};

// Built on first use and never changed afterwards; initialization of a local static is
// thread-safe, so readers need no lock.
const IcuNames& GetIcuNames() {
  static const IcuNames names = [] {
    IcuNames n;
    const int32_t count = uloc_countAvailable();
    for (int32_t i = 0; i < count; ++i) {
      const char* id = uloc_getAvailable(i);
      UErrorCode status = U_ZERO_ERROR;
      UChar buffer[128];
      int32_t len = uloc_getDisplayLanguage(id, "en", buffer, 128, &status);
      // A length of 128 or more means the name did not fit in the buffer, so its contents must not
      // be used.
      if (U_FAILURE(status) || len <= 0 || len >= 128) continue;
      std::string language = ToAsciiLower(std::u16string_view(buffer, static_cast<size_t>(len)));
      char code[16];
      status = U_ZERO_ERROR;
      int32_t codeLen = uloc_getLanguage(id, code, sizeof(code), &status);
      if (U_FAILURE(status) || codeLen <= 0 || codeLen >= static_cast<int32_t>(sizeof(code))) continue;
      // emplace keeps the first entry, so the many locales that share one language do not
      // overwrite each other.
      n.languages.emplace(language, std::string(code, static_cast<size_t>(codeLen)));
      // The code also maps to itself, which lets "de-at" be looked up in the same way as
      // "german_austria".
      n.languages.emplace(std::string(code, static_cast<size_t>(codeLen)),
                          std::string(code, static_cast<size_t>(codeLen)));
      status = U_ZERO_ERROR;
      len = uloc_getDisplayCountry(id, "en", buffer, 128, &status);
      // A locale without a country still had its language recorded above; only the pair is
      // skipped.
      if (U_FAILURE(status) || len <= 0 || len >= 128) continue;
      std::string country = ToAsciiLower(std::u16string_view(buffer, static_cast<size_t>(len)));
      n.locales.emplace(language + "|" + country, id);
    }
    return n;
  }();
  return names;
}

// The ICU locale ID for a name; empty when the name is not known.
std::string ResolveName(const std::u16string& name) {
  std::string text = Trim(ToAsciiLower(name));
  // Drops the code page: "English_United States.1252" becomes "english_united states", later split
  // into "english" and "united states".
  size_t dot = text.rfind('.');
  if (dot != std::string::npos) text = Trim(text.substr(0, dot));
  // The C locale has no collation, so it resolves to nothing and comparisons use code units.
  if (text.empty() || text == "c" || text == "posix") return std::string();
  std::string language = text, country;
  // The underscore is looked for first, so a hyphen inside a language or country name does not
  // split a name in the run-time's form.
  size_t sep = text.find('_');
  if (sep == std::string::npos) sep = text.find('-');
  if (sep != std::string::npos) {
    language = Trim(text.substr(0, sep));
    country = Trim(text.substr(sep + 1));
  }
  // Our own records first ("English", "United Kingdom").
  for (const nls::LocaleData& d : nls::AllLocales()) {
    if (ToAsciiLower(*d.Field(LOCALE_SENGLANGUAGE)) != language) continue;
    // Without a country the first record of the language matches, and the ID is then the language
    // code alone.
    if (!country.empty() && ToAsciiLower(*d.Field(LOCALE_SENGCOUNTRY)) != country) continue;
    // ICU's form: "de" or "de_AT".
    std::string id = ToAsciiLower(*d.Field(LOCALE_SISO639LANGNAME));
    if (!country.empty()) {
      id += '_';
      for (char16_t c : *d.Field(LOCALE_SISO3166CTRYNAME)) id += static_cast<char>(c);
    }
    return id;
  }
  const IcuNames& names = GetIcuNames();
  auto lang = names.languages.find(language);
  if (lang == names.languages.end()) return std::string();
  if (country.empty()) return lang->second;
  auto byName = names.locales.find(language + "|" + country);
  if (byName != names.locales.end()) return byName->second;
  // A language code with a region code ("en_us", "de-at").
  if (language == lang->second && country.size() == 2) {
    std::string id = language + "_" + country;
    // Upper-cases the region letters, since ICU IDs are case-sensitive here: "en_us" becomes
    // "en_US".
    for (size_t i = language.size() + 1; i < id.size(); ++i) id[i] = static_cast<char>(id[i] - 32);
    // The ID counts only if it is among ICU's recorded locales; a made-up region must not quietly
    // give the collation of its language.
    for (const auto& entry : names.locales) {
      if (entry.second == id) return id;
    }
  }
  return std::string();
}

// Guards g_resolvedNames, which every thread shares.
std::mutex g_namesMutex;
std::map<std::u16string, std::string> g_resolvedNames;

// Unknown names are cached as empty strings too, so the costly search runs once per spelling. The
// lock is held during that search, and other threads wait for it.
std::string ResolveNameCached(const std::u16string& name) {
  std::lock_guard<std::mutex> lock(g_namesMutex);
  auto it = g_resolvedNames.find(name);
  if (it != g_resolvedNames.end()) return it->second;
  std::string id = ResolveName(name);
  g_resolvedNames.emplace(name, id);
  return id;
}

// Per thread: collators by ICU locale ID, and the last name asked for.
struct ThreadCollators {
  std::map<std::string, std::unique_ptr<icu::Collator>> byLocale;
  std::u16string lastName;
  // Points into byLocale, which keeps ownership. Entries are never erased, so the pointer stays
  // good for the life of the thread.
  icu::Collator* last = nullptr;
  // Tells "nothing asked yet" from a last name that resolved to no collator, where `last` is null
  // as well.
  bool haveLast = false;
};

// Sorting asks for the same name again and again, so the last answer is tried before the locked
// name cache. The result belongs to the calling thread and may be null.
icu::Collator* CollatorFor(const std::u16string& name) {
  thread_local ThreadCollators cache;
  if (cache.haveLast && cache.lastName == name) return cache.last;
  icu::Collator* collator = nullptr;
  const std::string id = ResolveNameCached(name);
  if (!id.empty()) {
    auto it = cache.byLocale.find(id);
    if (it == cache.byLocale.end()) {
      UErrorCode status = U_ZERO_ERROR;
      std::unique_ptr<icu::Collator> created(icu::Collator::createInstance(icu::Locale(id.c_str()), status));
      // A failed creation is stored as null, so later calls fall back at once instead of trying
      // again.
      if (U_FAILURE(status)) created.reset();
      it = cache.byLocale.emplace(id, std::move(created)).first;
    }
    collator = it->second.get();
  }
  cache.lastName = name;
  cache.last = collator;
  cache.haveLast = true;
  return collator;
}

// Orders by 16-bit units, not code points: a surrogate pair, starting at 0xD800 or above, sorts
// before U+FF5E.
int CompareCodeUnits(std::u16string_view a, std::u16string_view b) {
  int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

int CompareStringsForLocaleName(const CString& localeName, LPCWSTR a, LPCWSTR b) {
  std::u16string_view left = a != nullptr ? std::u16string_view(a) : std::u16string_view();
  std::u16string_view right = b != nullptr ? std::u16string_view(b) : std::u16string_view();
  if (localeName.IsEmpty()) return CompareCodeUnits(left, right);
  icu::Collator* collator = CollatorFor(localeName.str());
  if (collator == nullptr) return CompareCodeUnits(left, right);
  UErrorCode status = U_ZERO_ERROR;
  UCollationResult r = collator->compare(left.data(), static_cast<int32_t>(left.size()), right.data(),
                                         static_cast<int32_t>(right.size()), status);
  if (U_FAILURE(status)) return CompareCodeUnits(left, right);
  return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

// Writes the keys back to back in one buffer. Key i starts at offsets[i] and ends where the next
// one starts, or at the end of `keys`. Offsets are stored rather than pointers because the buffer
// may move as it grows.
BOOL GetSortKeysForLocaleName(const CString& localeName, const LPCWSTR* texts, int count, std::vector<BYTE>& keys,
                              std::vector<size_t>& offsets) {
  keys.clear();
  offsets.clear();
  if (localeName.IsEmpty() || count < 0 || (count > 0 && texts == nullptr)) return FALSE;
  icu::Collator* collator = CollatorFor(localeName.str());
  if (collator == nullptr) return FALSE;
  try {
    offsets.reserve(static_cast<size_t>(count));
    // A first guess of 16 bytes per text, corrected in the loop below.
    keys.resize(static_cast<size_t>(count) * 16);
    size_t used = 0;
    for (int i = 0; i < count; ++i) {
      const std::u16string_view text = texts[i] != nullptr ? std::u16string_view(texts[i]) : std::u16string_view();
      for (;;) {
        const size_t room = keys.size() - used;
        const int32_t capacity = static_cast<int32_t>(std::min<size_t>(room, 0x7FFFFFFF));
        // ICU returns the full length even when the key does not fit, so one call both tries to
        // write and measures.
        const int32_t length =
            collator->getSortKey(text.data(), static_cast<int32_t>(text.size()), keys.data() + used, capacity);
        if (length <= 0) {
          keys.clear();
          offsets.clear();
          return FALSE;
        }
        if (static_cast<size_t>(length) <= room) {
          offsets.push_back(used);
          used += static_cast<size_t>(length);  // the length counts the zero byte
          break;
        }
        // With two texts the buffer starts at 32 bytes. A first key of 40 bytes grows it to 64,
        // and the same text is tried again; the second key then starts at offset 40.
        keys.resize(std::max(keys.size() * 2, used + static_cast<size_t>(length)));
      }
    }
    // Cuts off the unused tail, so that the end of the buffer marks the end of the last key.
    keys.resize(used);
  } catch (...) {
    keys.clear();
    offsets.clear();
    return FALSE;
  }
  return TRUE;
}

int CompareStringsForLocaleNameIgnoreCase(const CString& localeName, LPCWSTR a, LPCWSTR b) {
  icu::UnicodeString left(a != nullptr ? a : u"");
  icu::UnicodeString right(b != nullptr ? b : u"");
  // Folding comes first so that case differences are gone before the collator sees the texts:
  // "Straße" and "STRASSE" both become "strasse".
  left.foldCase();
  right.foldCase();
  // These views point into the folded strings, so the code-unit fallback also ignores case; the
  // strings must not change while the views are in use.
  const std::u16string_view l(left.getBuffer(), static_cast<size_t>(left.length()));
  const std::u16string_view r(right.getBuffer(), static_cast<size_t>(right.length()));
  if (localeName.IsEmpty()) return CompareCodeUnits(l, r);
  icu::Collator* collator = CollatorFor(localeName.str());
  if (collator == nullptr) return CompareCodeUnits(l, r);
  UErrorCode status = U_ZERO_ERROR;
  UCollationResult result = collator->compare(left, right, status);
  if (U_FAILURE(status)) return CompareCodeUnits(l, r);
  return result == UCOL_LESS ? -1 : (result == UCOL_GREATER ? 1 : 0);
}
