// The condition types that hold the settings of one kind of test and match a
// value against them: text against a word list, a size, and a date. Words are
// searched in the text's UTF-8 form, folded by the application's locale when
// case is ignored, with a search linear in the text and the word whatever they
// hold, so configured words can never make a search run away; a wildcard mark
// cuts a word into parts that must appear in order without overlapping.
// Matching never fails and keeps no state between values.
#include "engine/condition_types.h"

#include <climits>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/seams.h"
#include "platform/nls/case_fold.h"
#include "platform/win32/utf8.h"

// Tests a text, a size or a time against settings kept in saved data items, and picks the text ID
// that describes those settings. MatchText brings the text and each word to one UTF-8 form, then
// compares them directly or, for a word with the wildcard mark, through MatchParts; MatchTexts
// repeats that for several texts. Sizes are compared in bytes, times with a stored date or with a
// moment that VOKTimeGoBack counts back from now. Stored word settings must pass OnConfigReadEnd
// before they are matched, since it converts older forms.
BOOL VOKIsConfiguredItem(const CVOKInfoBlock& block) {
  // The cast gives null both for a missing item and for one of another type, so either counts as
  // not configured.
  const auto* configured = DYNAMIC_DOWNCAST(mBOOL, block.GetDataItem(u"Configured"));
  return configured != nullptr && configured->GetValue() ? TRUE : FALSE;
}

// A negative count is treated as zero; 9 still gives `few` and 10 gives `many`.
DWORD VOKTextByCount(INT count, DWORD none, DWORD one, DWORD few, DWORD many) {
  if (count <= 0) return none;
  if (count == 1) return one;
  return count < 10 ? few : many;
}

namespace {

// The text kinds answered in this file: words handle only the description, dates handle both, and
// other kinds go to the base class.
constexpr DWORD kDescriptionText = 18;
constexpr DWORD kDisplayNameText = 1;

}  // namespace

// --- Words --------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZCVOKTypeWords, CZCVOKTypeStrings)

CZCVOKTypeWords::CZCVOKTypeWords(DWORD classId) : CZCVOKTypeStrings(classId), m_wildcardMark(u"*") {
  AddDataItem(&m_matchCase, CVOKString(u"MatchCase"), kItemSaved);
  AddDataItem(&m_matchStringType, CVOKString(u"MatchStringType"), kItemSaved);
  AddDataItem(&m_wildcards, CVOKString(u"Wildcards"), kItemSaved);
  // Matching does not read this item; it stays registered because OnConfigReadEnd needs it to
  // convert version 7.
  AddDataItem(&m_exactMatch, CVOKString(u"ExactMatch"), kItemSaved);
  // A new condition starts at the current version, so the conversion in OnConfigReadEnd has
  // nothing to change in it.
  SetConfigVersion(kConfigVersion);
}

namespace {

// A text as the words are searched in it: UTF-8 (a substring of UTF-8 text
// is a substring of its characters), folded first when case is ignored.
std::string SearchForm(std::u16string_view text, bool ignoreCase, LCID locale) {
  std::string bytes;
  if (ignoreCase) {
    // Text, word and mark must all be prepared with the same flag and locale, because the
    // comparisons that follow are byte by byte.
    platform::EncodeUtf8(FoldCaseForLocale(locale, text), bytes, false);
  } else {
    platform::EncodeUtf8(text, bytes, false);
  }
  return bytes;
}

// Linear in the text and the needle whatever they hold (two-way search), so
// configured words can never make a search run away.
size_t FindFrom(std::string_view text, std::string_view needle, size_t from) {
  // Without this check the remaining length below would wrap round to a huge number; `from` equal
  // to the size is allowed and leaves nothing to search.
  if (from > text.size()) return std::string_view::npos;
  // An empty needle is found where the search starts, so two marks in a row impose nothing in
  // MatchParts.
  if (needle.empty()) return from;
  const void* at = memmem(text.data() + from, text.size() - from, needle.data(), needle.size());
  // The result is an offset from the start of the whole text, not from `from`.
  return at == nullptr ? std::string_view::npos : static_cast<size_t>(static_cast<const char*>(at) - text.data());
}

// The whole text against a pattern cut at every mark: it begins with the
// first part, ends with the last and holds the parts between in their
// order, each searched from the end of the one before; no part overlaps
// another. An empty first or last part imposes nothing.
bool MatchParts(std::string_view text, std::string_view pattern, std::string_view mark) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  // "a*b*c" is cut into "a", "b" and "c", and "*x" into an empty part and "x". The mark must not
  // be empty: `start` would never move and the loop would not end.
  for (size_t cut = pattern.find(mark); cut != std::string_view::npos; cut = pattern.find(mark, start)) {
    parts.push_back(pattern.substr(start, cut - start));
    start = cut + mark.size();
  }
  parts.push_back(pattern.substr(start));
  if (parts.size() == 1) return text == parts.front();
  const std::string_view first = parts.front();
  const std::string_view last = parts.back();
  // Keeps the first and last parts from sharing characters: "aba" has 3 bytes and "ab*ba" needs 4,
  // so it fails. It also keeps the subtractions below from wrapping.
  if (text.size() < first.size() + last.size()) return false;
  if (text.substr(0, first.size()) != first || text.substr(text.size() - last.size()) != last) return false;
  // The middle parts must stand between the first part and the last.
  const std::string_view middle = text.substr(first.size(), text.size() - first.size() - last.size());
  // Taking the earliest place for each part leaves the most room for the next, so no search is
  // ever repeated. For "a*b*c" on "axbyc" the middle is "xby"; "b" is found at 1 and the next
  // search would start at 2.
  size_t position = 0;
  for (size_t i = 1; i + 1 < parts.size(); ++i) {
    const size_t found = FindFrom(middle, parts[i], position);
    if (found == std::string_view::npos) return false;
    position = found + parts[i].size();
  }
  return true;
}

// The locale whose case rules the words follow: the application's.
LCID WordsLocale() {
  const IVOKApplication* app = GetApplication();
  return app != nullptr ? app->GetResourcesLocaleID() : 0;
}

}  // namespace

// Kinds that need no word are settled first; then each word is tested by the positive form of the
// kind, the hits are combined, and a negated kind turns the combined result round at the end.
BOOL CZCVOKTypeWords::MatchText(CVOKString text, CVOKArrayString* matched) {
  CString trimmed = text.GetCString();
  trimmed.Trim();
  const DWORD kind = m_matchStringType.GetValue();
  if (kind == kIsEmpty) return trimmed.IsEmpty() ? TRUE : FALSE;
  if (kind == kIsNotEmpty) return trimmed.IsEmpty() ? FALSE : TRUE;
  // An unknown kind matches nothing. Past this line the kind is 0 to 3 or 5 to 8.
  if (kind > kIsNotEmpty) return FALSE;
  // Only the contain tests combine the words with "all"; the rule is a local
  // value, so matching never changes the stored "MatchType".
  const DWORD matchType = (kind == kContains || kind == kNotContains) ? GetMatchType() : kMatchAny;
  const CVOKArrayString& words = GetWordList();
  const INT count = words.GetCount();
  // Returning before the negation makes an empty list FALSE for the negated kinds as well.
  if (count == 0) return FALSE;
  const bool ignoreCase = !m_matchCase.GetValue();
  const LCID locale = ignoreCase ? WordsLocale() : 0;
  const BOOL wildcards = m_wildcards.GetValue();
  // Maps a negated kind to its positive one: kNotBeginsWith, 7, becomes 2, kBeginsWith.
  const DWORD test = kind >= kNotContains ? kind - kNotContains : kind;
  // The text is prepared once for every word.
  const std::string haystack = SearchForm(trimmed.view(), ignoreCase, locale);
  const std::string mark = SearchForm(m_wildcardMark.GetCString().view(), ignoreCase, locale);
  bool anyMatched = false;
  bool allMatched = true;
  for (INT i = 0; i < count; ++i) {
    const CVOKString& word = words.GetAt(i);
    bool hit = false;
    // With wildcards off, a mark in a word is an ordinary character.
    if (wildcards && word.Contains(m_wildcardMark, TRUE)) {
      CVOKString pattern(word);
      // MatchParts tests the whole text, so open ends need marks: "a*b" becomes "*a*b*" for
      // contains, "a*b*" for begins with and "*a*b" for ends with, and stays as it is for kIs.
      const bool markInFront = test == kContains || test == kEndsWith;
      const bool markAfter = test == kContains || test == kBeginsWith;
      if (markInFront && !pattern.StartsWith(m_wildcardMark, TRUE)) pattern.Prepend(m_wildcardMark);
      if (markAfter && !pattern.EndsWith(m_wildcardMark, TRUE))
        pattern = CVOKString(pattern.GetCString() + m_wildcardMark.GetCString());
      hit = MatchParts(haystack, SearchForm(pattern.GetCString().view(), ignoreCase, locale), mark);
    } else {
      const std::string needle = SearchForm(word.GetCString().view(), ignoreCase, locale);
      const std::string_view hay(haystack);
      switch (test) {
        case kContains: hit = FindFrom(hay, needle, 0) != std::string_view::npos; break;
        case kIs: hit = hay == needle; break;
        // Every text begins with an empty string, so an empty word is refused here and in the
        // ends-with test.
        case kBeginsWith: hit = !needle.empty() && hay.substr(0, needle.size()) == needle; break;
        default:
          hit = !needle.empty() && hay.size() >= needle.size() && hay.substr(hay.size() - needle.size()) == needle;
          break;
      }
    }
    if (hit) {
      // The word is added as configured, not in its folded form, and also when a negated kind will
      // turn the hit into FALSE. The loop has no early exit so that this list is complete.
      if (matched != nullptr) matched->Add(word);
      anyMatched = true;
    } else {
      allMatched = false;
    }
  }
  BOOL result = FALSE;
  if (matchType == kMatchAny)
    result = anyMatched ? TRUE : FALSE;
  else if (matchType == kMatchAll)
    result = allMatched ? TRUE : FALSE;
  // The combined result is negated, not each word's: with words "a" and "b" and the text "a", "not
  // contains" is FALSE under any but TRUE under all.
  if (kind >= kNotContains) result = result ? FALSE : TRUE;
  return result;
}

// For the contain kinds "MatchType" acts twice, over the words within MatchText and over the texts
// here. The loop stops at the first text that decides the result.
BOOL CZCVOKTypeWords::MatchTexts(const CVOKArrayString& texts) {
  const DWORD matchType = GetMatchType();
  const INT count = texts.GetCount();
  // Without this an empty array would reach the last line and be TRUE under kMatchAll.
  if (count == 0) return FALSE;
  for (INT i = 0; i < count; ++i) {
    const BOOL hit = MatchText(texts.GetAt(i), nullptr);
    if (matchType == kMatchAny && hit) return TRUE;
    if (matchType == kMatchAll && !hit) return FALSE;
  }
  return matchType == kMatchAll ? TRUE : FALSE;
}

BOOL CZCVOKTypeWords::IsConfigured() const {
  const DWORD kind = m_matchStringType.GetValue();
  // These two kinds look at no word, so the base class's test must not decide for them.
  if (kind == kIsEmpty || kind == kIsNotEmpty) return TRUE;
  return CZCVOKTypeStrings::IsConfigured();
}

DWORD CZCVOKTypeWords::GetTextResourceID(DWORD textKind) const {
  const DWORD kind = m_matchStringType.GetValue();
  // The bound on the kind also protects the text arrays, which have ten entries each.
  if (textKind != kDescriptionText || kind > kIsNotEmpty) return CZCVOKTypeStrings::GetTextResourceID(textKind);
  if (!VOKIsConfiguredItem(*this)) return m_texts.notConfigured;
  const INT words = const_cast<CZCVOKTypeWords*>(this)->GetWordList().GetCount();
  if (kind == kContains || kind == kNotContains) {
    if (words == 1) return m_texts.single[kind];
    return GetMatchType() == kMatchAll ? m_texts.all[kind] : m_texts.general[kind];
  }
  if (kind == kIsEmpty || kind == kIsNotEmpty) return m_texts.general[kind];
  // An unset single text, 0, falls back to the general one; the contain kinds above have no such
  // fallback.
  if (words == 1 && m_texts.single[kind] != 0) return m_texts.single[kind];
  return m_texts.general[kind];
}

BOOL CZCVOKTypeWords::OnConfigReadEnd() {
  constexpr DWORD kWildcardsMatchType = 2;
  // The version is read before it is overwritten below. Versions other than 7 and 8 keep their
  // settings as read.
  const DWORD version = GetConfigVersion();
  if (version == 8 && GetMatchType() == kWildcardsMatchType) {
    m_wildcards.SetValue(TRUE);
    SetMatchType(kMatchAny);
  } else if (version == 7) {
    SetMatchType(m_exactMatch.GetValue() ? kMatchAll : kMatchAny);
  }
  // Marks the settings as converted, so a second call does not derive "MatchType" from
  // "ExactMatch" again. The base class then sees the converted values.
  SetConfigVersion(kConfigVersion);
  return CZCVOKTypeStrings::OnConfigReadEnd();
}

// --- Size ---------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZCVOKTypeSize, CVOKCondition)

CZCVOKTypeSize::CZCVOKTypeSize(DWORD classId) : CVOKCondition(classId) {
  // Both limits are stored side by side and "LimitType" picks the one that counts, so switching it
  // does not lose the other number.
  AddDataItem(&m_limitType, CVOKString(u"LimitType"), kItemSaved);
  AddDataItem(&m_moreThan, CVOKString(u"MoreThan"), kItemSaved);
  AddDataItem(&m_lessThan, CVOKString(u"LessThan"), kItemSaved);
  AddDataItem(&m_unitsType, CVOKString(u"UnitsType"), kItemSaved);
}

ULONGLONG CZCVOKTypeSize::GetLimitBytes() const {
  constexpr ULONGLONG kMegabyte = 1048576;
  constexpr ULONGLONG kKilobyte = 1024;
  // The limit is widened to 64 bits before the multiplication: 4096 megabytes are 4294967296
  // bytes, one more than 32 bits can hold.
  const ULONGLONG limit = m_limitType.GetValue() == 0 ? m_moreThan.GetValue() : m_lessThan.GetValue();
  return limit * (m_unitsType.GetValue() == 1 ? kMegabyte : kKilobyte);
}

BOOL CZCVOKTypeSize::MatchValue(mSIZE size) {
  const ULONGLONG limit = GetLimitBytes();
  // Both comparisons are strict: with a limit of 1 megabyte, 1048576 bytes fail either way and
  // 1048577 pass "more than". A "less than" limit of 0 matches nothing.
  if (m_limitType.GetValue() == 0) return size.GetValue() > limit ? TRUE : FALSE;
  return size.GetValue() < limit ? TRUE : FALSE;
}

// --- Date ---------------------------------------------------------------------------------

BOOL VOKTimeGoBack(CVOKTime& time, DWORD units, DWORD amount) {
  // An amount too large for an int is held at INT_MAX, so the sign cannot flip and move the time
  // forward.
  const int back = amount > static_cast<DWORD>(INT_MAX) ? -INT_MAX : -static_cast<int>(amount);
  switch (units) {
    case CZCVOKTypeDate::kHours: time.AddHours(back); return TRUE;
    case CZCVOKTypeDate::kDays: time.AddDays(back); return TRUE;
    // Only the month step reports its own failure; for the other units TRUE means that the unit
    // was known, so a caller may still have to check the time.
    case CZCVOKTypeDate::kMonths: return time.AddMonths(back, TRUE);
    case CZCVOKTypeDate::kYears: time.AddYears(back); return TRUE;
    default: return FALSE;
  }
}

IMPLEMENT_DYNCREATE(CZCVOKTypeDate, CVOKCondition)

CZCVOKTypeDate::CZCVOKTypeDate(DWORD classId) : CVOKCondition(classId) {
  AddDataItem(&m_type, CVOKString(u"Type"), kItemSaved);
  AddDataItem(&m_unitsType, CVOKString(u"UnitsType"), kItemSaved);
  AddDataItem(&m_unitsAmount, CVOKString(u"UnitsAmount"), kItemSaved);
  AddDataItem(&m_unitsTypeWithin, CVOKString(u"UnitsTypeWithin"), kItemSaved);
  AddDataItem(&m_unitsAmountWithin, CVOKString(u"UnitsAmountWithin"), kItemSaved);
  AddDataItem(&m_beforeDate, CVOKString(u"BeforeDate"), kItemSaved);
  AddDataItem(&m_afterDate, CVOKString(u"AfterDate"), kItemSaved);
  AddDataItem(&m_rangeStart, CVOKString(u"RangeStart"), kItemSaved);
  AddDataItem(&m_rangeEnd, CVOKString(u"RangeEnd"), kItemSaved);
  // One clock reading serves all four defaults, so the range ends exactly at the moment its start
  // was counted back from.
  const CVOKTime now = CVOKTime::GetCurrentTime();
  CVOKTime monthAgo(now);
  monthAgo.AddMonths(-1, TRUE);
  m_beforeDate = now;
  m_afterDate = monthAgo;
  m_rangeStart = monthAgo;
  m_rangeEnd = now;
}

BOOL CZCVOKTypeDate::MatchValue(const CVOKTime& time) {
  // An invalid time is refused first, because the range and within-last tests negate their
  // comparisons and could otherwise accept it.
  if (!time.IsValid()) return FALSE;
  switch (m_type.GetValue()) {
    case kOlderThan: {
      CVOKTime moment = CVOKTime::GetCurrentTime();
      // With 3 days at noon on the 10th the moment is noon on the 7th: a time on the 6th matches,
      // one on the 8th does not.
      if (!VOKTimeGoBack(moment, m_unitsType.GetValue(), m_unitsAmount.GetValue())) return FALSE;
      return time.IsBefore(moment);
    }
    case kBefore: return time.IsDateBefore(m_beforeDate);
    case kAfter: return time.IsDateAfter(m_afterDate);
    // Both end dates belong to the range; a start later than the end matches nothing.
    case kInRange: return !time.IsDateBefore(m_rangeStart) && !time.IsDateAfter(m_rangeEnd) ? TRUE : FALSE;
    case kWithinLast: {
      CVOKTime moment = CVOKTime::GetCurrentTime();
      if (!VOKTimeGoBack(moment, m_unitsTypeWithin.GetValue(), m_unitsAmountWithin.GetValue())) return FALSE;
      // The comparison below is negated, so a FALSE from an invalid moment would count as a match.
      if (!moment.IsValid()) return FALSE;
      return time.IsBefore(moment) ? FALSE : TRUE;
    }
    default: return FALSE;
  }
}

DWORD CZCVOKTypeDate::GetTextResourceID(DWORD textKind) const {
  if (textKind == kDisplayNameText) return m_texts.notConfigured;
  if (textKind != kDescriptionText) return CVOKCondition::GetTextResourceID(textKind);
  if (!VOKIsConfiguredItem(*this)) return m_texts.notConfigured;
  // A unit past kYears gives 0 instead of reading beyond the four entries. An amount of 0 takes
  // the plural.
  const auto period = [](const DWORD* singular, const DWORD* plural, DWORD units, DWORD amount) -> DWORD {
    if (units > kYears) return 0;
    return amount == 1 ? singular[units] : plural[units];
  };
  switch (m_type.GetValue()) {
    case kOlderThan:
      return period(m_texts.olderSingular, m_texts.olderPlural, m_unitsType.GetValue(), m_unitsAmount.GetValue());
    case kWithinLast:
      return period(m_texts.withinSingular, m_texts.withinPlural, m_unitsTypeWithin.GetValue(),
                    m_unitsAmountWithin.GetValue());
    case kBefore: return m_texts.before;
    case kAfter: return m_texts.after;
    case kInRange: return m_texts.range;
    default: return CVOKCondition::GetTextResourceID(textKind);
  }
}

void VOKFillWordTexts(CZCVOKTypeWords::WordTexts& texts, std::initializer_list<DWORD> ids) {
  const DWORD* id = ids.begin();
  // Each call uses up one ID, so the order of the assignments below is the order of the list, and
  // moving one shifts those after it. IDs beyond the twentieth are ignored, and `notConfigured` is
  // left alone.
  const auto next = [&]() -> DWORD { return id != ids.end() ? *id++ : 0; };
  using W = CZCVOKTypeWords;
  texts.single[W::kContains] = next();
  texts.general[W::kContains] = next();
  texts.all[W::kContains] = next();
  for (DWORD kind : {W::kIs, W::kBeginsWith, W::kEndsWith}) {
    texts.single[kind] = next();
    texts.general[kind] = next();
  }
  // The two empty kinds take one ID each, the tenth and eleventh of the list, since they have no
  // single form.
  texts.general[W::kIsEmpty] = next();
  texts.general[W::kIsNotEmpty] = next();
  texts.single[W::kNotContains] = next();
  texts.general[W::kNotContains] = next();
  texts.all[W::kNotContains] = next();
  for (DWORD kind : {W::kIsNot, W::kNotBeginsWith, W::kNotEndsWith}) {
    texts.single[kind] = next();
    texts.general[kind] = next();
  }
}
