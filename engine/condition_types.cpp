#include "engine/condition_types.h"

#include <climits>

BOOL VOKIsConfiguredItem(const CVOKInfoBlock& block) {
  const auto* configured = DYNAMIC_DOWNCAST(mBOOL, block.GetDataItem(u"Configured"));
  return configured != nullptr && configured->GetValue() ? TRUE : FALSE;
}

DWORD VOKTextByCount(INT count, DWORD none, DWORD one, DWORD few, DWORD many) {
  if (count <= 0) return none;
  if (count == 1) return one;
  return count < 10 ? few : many;
}

namespace {

constexpr DWORD kDescriptionText = 18;
constexpr DWORD kDisplayNameText = 1;

}  // namespace

// --- Words --------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZCVOKTypeWords, CZCVOKTypeStrings)

CZCVOKTypeWords::CZCVOKTypeWords(DWORD classId) : CZCVOKTypeStrings(classId), m_wildcardMark(u"*") {
  AddDataItem(&m_matchCase, CVOKString(u"MatchCase"), kItemSaved);
  AddDataItem(&m_matchStringType, CVOKString(u"MatchStringType"), kItemSaved);
  AddDataItem(&m_wildcards, CVOKString(u"Wildcards"), kItemSaved);
  AddDataItem(&m_exactMatch, CVOKString(u"ExactMatch"), kItemSaved);
  SetConfigVersion(kConfigVersion);
}

BOOL CZCVOKTypeWords::MatchText(CVOKString text, CVOKArrayString* matched) {
  CString trimmed = text.GetCString();
  trimmed.Trim();
  text = CVOKString(trimmed);
  const DWORD kind = m_matchStringType.GetValue();
  if (kind == kIsEmpty) return trimmed.IsEmpty() ? TRUE : FALSE;
  if (kind == kIsNotEmpty) return trimmed.IsEmpty() ? FALSE : TRUE;
  if (kind > kIsNotEmpty) return FALSE;
  // Only the contain tests combine the words with "all"; the rule is a local
  // value, so matching never changes the stored "MatchType".
  const DWORD matchType = (kind == kContains || kind == kNotContains) ? GetMatchType() : kMatchAny;
  const CVOKArrayString& words = GetWordList();
  const INT count = words.GetCount();
  if (count == 0) return FALSE;
  const BOOL ignoreCase = m_matchCase.GetValue() ? FALSE : TRUE;
  const BOOL wildcards = m_wildcards.GetValue();
  const DWORD test = kind >= kNotContains ? kind - kNotContains : kind;
  bool anyMatched = false;
  bool allMatched = true;
  for (INT i = 0; i < count; ++i) {
    const CVOKString& word = words.GetAt(i);
    BOOL hit = FALSE;
    if (wildcards && word.Contains(m_wildcardMark, TRUE)) {
      CVOKString pattern(word);
      const bool markInFront = test == kContains || test == kEndsWith;
      const bool markAfter = test == kContains || test == kBeginsWith;
      if (markInFront && !pattern.StartsWith(m_wildcardMark, TRUE)) pattern.Prepend(m_wildcardMark);
      if (markAfter && !pattern.EndsWith(m_wildcardMark, TRUE))
        pattern = CVOKString(pattern.GetCString() + m_wildcardMark.GetCString());
      hit = pattern.MatchPattern(text, m_wildcardMark, ignoreCase);
    } else {
      switch (test) {
        case kContains: hit = text.Contains(word, ignoreCase); break;
        case kIs: hit = text.IsEqual(word, ignoreCase); break;
        case kBeginsWith: hit = text.StartsWith(word, ignoreCase); break;
        default: hit = text.EndsWith(word, ignoreCase); break;
      }
    }
    if (hit) {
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
  if (kind >= kNotContains) result = result ? FALSE : TRUE;
  return result;
}

BOOL CZCVOKTypeWords::MatchTexts(const CVOKArrayString& texts) {
  const DWORD matchType = GetMatchType();
  const INT count = texts.GetCount();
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
  if (kind == kIsEmpty || kind == kIsNotEmpty) return TRUE;
  return CZCVOKTypeStrings::IsConfigured();
}

DWORD CZCVOKTypeWords::GetTextResourceID(DWORD textKind) const {
  const DWORD kind = m_matchStringType.GetValue();
  if (textKind != kDescriptionText || kind > kIsNotEmpty) return CZCVOKTypeStrings::GetTextResourceID(textKind);
  if (!VOKIsConfiguredItem(*this)) return m_texts.notConfigured;
  const INT words = const_cast<CZCVOKTypeWords*>(this)->GetWordList().GetCount();
  if (kind == kContains || kind == kNotContains) {
    if (words == 1) return m_texts.single[kind];
    return GetMatchType() == kMatchAll ? m_texts.all[kind] : m_texts.general[kind];
  }
  if (kind == kIsEmpty || kind == kIsNotEmpty) return m_texts.general[kind];
  if (words == 1 && m_texts.single[kind] != 0) return m_texts.single[kind];
  return m_texts.general[kind];
}

BOOL CZCVOKTypeWords::OnConfigReadEnd() {
  constexpr DWORD kWildcardsMatchType = 2;
  const DWORD version = GetConfigVersion();
  if (version == 8 && GetMatchType() == kWildcardsMatchType) {
    m_wildcards.SetValue(TRUE);
    SetMatchType(kMatchAny);
  } else if (version == 7) {
    SetMatchType(m_exactMatch.GetValue() ? kMatchAll : kMatchAny);
  }
  SetConfigVersion(kConfigVersion);
  return CZCVOKTypeStrings::OnConfigReadEnd();
}

// --- Size ---------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZCVOKTypeSize, CVOKCondition)

CZCVOKTypeSize::CZCVOKTypeSize(DWORD classId) : CVOKCondition(classId) {
  AddDataItem(&m_limitType, CVOKString(u"LimitType"), kItemSaved);
  AddDataItem(&m_moreThan, CVOKString(u"MoreThan"), kItemSaved);
  AddDataItem(&m_lessThan, CVOKString(u"LessThan"), kItemSaved);
  AddDataItem(&m_unitsType, CVOKString(u"UnitsType"), kItemSaved);
}

ULONGLONG CZCVOKTypeSize::GetLimitBytes() const {
  constexpr ULONGLONG kMegabyte = 1048576;
  constexpr ULONGLONG kKilobyte = 1024;
  const ULONGLONG limit = m_limitType.GetValue() == 0 ? m_moreThan.GetValue() : m_lessThan.GetValue();
  return limit * (m_unitsType.GetValue() == 1 ? kMegabyte : kKilobyte);
}

BOOL CZCVOKTypeSize::MatchValue(mSIZE size) {
  const ULONGLONG limit = GetLimitBytes();
  if (m_limitType.GetValue() == 0) return size.GetValue() > limit ? TRUE : FALSE;
  return size.GetValue() < limit ? TRUE : FALSE;
}

// --- Date ---------------------------------------------------------------------------------

BOOL VOKTimeGoBack(CVOKTime& time, DWORD units, DWORD amount) {
  const int back = amount > static_cast<DWORD>(INT_MAX) ? -INT_MAX : -static_cast<int>(amount);
  switch (units) {
    case CZCVOKTypeDate::kHours: time.AddHours(back); return TRUE;
    case CZCVOKTypeDate::kDays: time.AddDays(back); return TRUE;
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
  const CVOKTime now = CVOKTime::GetCurrentTime();
  CVOKTime monthAgo(now);
  monthAgo.AddMonths(-1, TRUE);
  m_beforeDate = now;
  m_afterDate = monthAgo;
  m_rangeStart = monthAgo;
  m_rangeEnd = now;
}

BOOL CZCVOKTypeDate::MatchValue(const CVOKTime& time) {
  if (!time.IsValid()) return FALSE;
  switch (m_type.GetValue()) {
    case kOlderThan: {
      CVOKTime moment = CVOKTime::GetCurrentTime();
      if (!VOKTimeGoBack(moment, m_unitsType.GetValue(), m_unitsAmount.GetValue())) return FALSE;
      return time.IsBefore(moment);
    }
    case kBefore: return time.IsDateBefore(m_beforeDate);
    case kAfter: return time.IsDateAfter(m_afterDate);
    case kInRange: return !time.IsDateBefore(m_rangeStart) && !time.IsDateAfter(m_rangeEnd) ? TRUE : FALSE;
    case kWithinLast: {
      CVOKTime moment = CVOKTime::GetCurrentTime();
      if (!VOKTimeGoBack(moment, m_unitsTypeWithin.GetValue(), m_unitsAmountWithin.GetValue())) return FALSE;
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
