// The container, group and attribute-word tests of the directory
// conditions, and the forms in which they write themselves into a
// directory search. A search form and the test of each object select the
// same objects.
#include <vector>

#include "core/strings/distinguished_name.h"
#include "core/strings/literal.h"
#include "directory/actions/user_group_actions.h"
#include "directory/conditions/ad_condition_helpers_internal.h"
#include "directory/conditions/ad_conditions.h"
#include "directory/search/search_parms.h"
#include "infoblock/block/block_values.h"

namespace {

// The texts an attribute holds (one text, or each value of a multi-valued
// one); empty values are left out.
BOOL ReadAttributeTexts(CVOKErrors& reporter, CZIBVOKADObject& object, const char16_t* attribute,
                        std::vector<CString>& out) {
  out.clear();
  CVOKPtrAutoDeleteObject holder;
  if (!object.ReadLDAPValue(CString(attribute), holder)) return reporter.ErrorFailFrom(&object);
  const CVOKObject* value = holder.GetPtr();
  if (const auto* texts = DYNAMIC_DOWNCAST(CVOKArrayString, const_cast<CVOKObject*>(value))) {
    for (INT i = 0; i < texts->GetCount(); ++i) {
      if (!texts->GetAt(i).IsEmpty()) out.push_back(texts->GetAt(i).GetCString());
    }
  } else if (const auto* text = DYNAMIC_DOWNCAST(CVOKString, const_cast<CVOKObject*>(value))) {
    if (!text->IsEmpty()) out.push_back(text->GetCString());
  }
  return TRUE;
}

// The number an attribute holds; 0 when it holds none. A value that is no
// number fails (16000115).
BOOL ReadAttributeNumber(CVOKErrors& reporter, CZIBVOKADObject& object, const char16_t* attribute, LONG& out) {
  out = 0;
  CVOKPtrAutoDeleteObject holder;
  if (!object.ReadLDAPValue(CString(attribute), holder)) return reporter.ErrorFailFrom(&object);
  const CVOKObject* value = holder.GetPtr();
  if (value == nullptr || value->IsKindOf(RUNTIME_CLASS(mNULL))) return TRUE;
  mLONG number;
  if (const auto* text = DYNAMIC_DOWNCAST(CVOKString, const_cast<CVOKObject*>(value))) {
    CString trimmed = text->GetCString();
    trimmed.Trim();
    if (trimmed.IsEmpty()) return TRUE;
    if (!number.LoadFromText(CVOKString(trimmed))) return reporter.ErrorFail();
  } else if (!number.SetFrom(value)) {
    return reporter.ErrorFail();
  }
  out = number.GetValue();
  return TRUE;
}

// The DN and primary group token of a group block; an empty DN or a token
// not above 0 fails with 16000128.
BOOL ReadGroupKeys(CVOKErrors& reporter, CZIBVOKADGroup& group, CString& dn, LONG& token) {
  if (!ADConditionReadDN(reporter, group, dn)) return FALSE;
  if (!ReadAttributeNumber(reporter, group, u"primaryGroupToken", token)) return FALSE;
  if (token <= 0) return reporter.ErrorFailNullObject();
  return TRUE;
}

// The search parameters offered; null with 16000115 for anything else.
CZIBVOKADSearchParms* SearchParmsOf(CVOKErrors& reporter, CVOKObject* object, BOOL* applied, BOOL* testEach) {
  if (applied != nullptr) *applied = FALSE;
  if (testEach != nullptr) *testEach = TRUE;
  auto* parms = DYNAMIC_DOWNCAST(CZIBVOKADSearchParms, object);
  if (parms == nullptr) reporter.ErrorFail();
  return parms;
}

void SetApplied(BOOL* applied, BOOL* testEach, BOOL test) {
  if (applied != nullptr) *applied = TRUE;
  if (testEach != nullptr) *testEach = test;
}

// Drops the roots that another root already covers: the same container,
// or, in a search of whole subtrees, one below another root. Each object
// is then found once.
void DropCoveredRoots(CZIBVOKADObjects& roots, BOOL subtrees) {
  for (INT i = roots.GetSubBlockCount(); i-- > 0;) {
    CZIBVOKADObject* root = ADObjectFrom(roots.GetSubBlockAt(i));
    if (root == nullptr) continue;
    const CString dn = root->GetDN().GetCString();
    for (INT j = 0; j < roots.GetSubBlockCount(); ++j) {
      CZIBVOKADObject* other = ADObjectFrom(roots.GetSubBlockAt(j));
      if (j == i || other == nullptr || dn.IsEmpty()) continue;
      const CString otherDn = other->GetDN().GetCString();
      const BOOL same = ADConditionSameDN(dn, otherDn);
      if ((same && j < i) || (!same && subtrees && ADConditionDNIsAtOrBelow(dn, otherDn))) {
        roots.RemoveSubBlockAt(i);
        break;
      }
    }
  }
}

}  // namespace

// --- Containers -------------------------------------------------------------------------------

BOOL CZCVOKADObjectBelongsToADContainer::Evaluate(CVOKObject* object, BOOL& result) {
  result = FALSE;
  CZIBVOKADObject* ad = ADObjectFrom(object);
  if (ad == nullptr) return ErrorFail();
  CString dn;
  if (!ADConditionReadDN(*this, *ad, dn)) return FALSE;
  const BOOL below = GetIncludeSubContainers();
  CString parentDn;
  if (!below) {
    parentDn = ADDNParent(dn);
    if (parentDn.IsEmpty()) return ErrorFail();
  }
  CVOKInfoBlock* containers = GetTempSubBlock(CVOKString(u"TempADContainers"));
  if (containers == nullptr) return ErrorFail();
  if (containers->GetSubBlockCount() == 0) {
    if (!m_selected.CopyToSubBlocks(containers)) {
      containers->RemoveAllSubBlocks();
      return ErrorFailFrom(&m_selected);
    }
    if (containers->GetSubBlockCount() == 0) return ErrorFail();
  }
  for (INT i = 0; i < containers->GetSubBlockCount(); ++i) {
    auto* container = DYNAMIC_DOWNCAST(CZIBVOKADContainer, containers->GetSubBlockAt(i));
    if (container == nullptr) return ErrorFail();
    CString containerDn;
    if (!ADConditionReadDN(*this, *container, containerDn)) return FALSE;
    if (below ? ADConditionDNIsAtOrBelow(dn, containerDn) : ADConditionSameDN(parentDn, containerDn)) {
      result = TRUE;
      return TRUE;
    }
  }
  return TRUE;
}

BOOL CZCVOKADObjectBelongsToADContainer::EvaluateValue(CVOKObject* object, BOOL* applied, BOOL* testEach) {
  CZIBVOKADSearchParms* parms = SearchParmsOf(*this, object, applied, testEach);
  if (parms == nullptr) return FALSE;
  // An exception cannot narrow the roots of a search: it is tested on each
  // object found.
  if (IsInException()) return TRUE;
  CZIBVOKADObjects& roots = parms->GetRoots();
  roots.ClearSubBlocks();
  if (!m_selected.CopyToSubBlocks(&roots)) return ErrorFailFrom(&m_selected);
  DropCoveredRoots(roots, GetIncludeSubContainers());
  if (roots.GetSubBlockCount() == 0) return ErrorFail();
  parms->SetIncludeSubcontainers(GetIncludeSubContainers());
  SetApplied(applied, testEach, FALSE);
  return TRUE;
}

// --- Groups ------------------------------------------------------------------------------------

namespace {

// Appends one group block per record of the list to the block.
BOOL AppendGroupBlocks(CVOKInfoBlock& target, CZIBVOKADGroupsAssociated& list) {
  for (INT i = 0; i < list.GetCount(); ++i) {
    CVOKInfoBlockAssociated* record = list.GetAt(i);
    CVOKInfoBlock* block = target.CreateSubBlock(RUNTIME_CLASS(CZIBVOKADGroup), 0, CString(), -1);
    if (record == nullptr || block == nullptr || !record->SetFromInfoBlockGuarded(block)) return FALSE;
  }
  return TRUE;
}

// The groups nested at any depth below the group, each once.
BOOL CollectNestedGroups(CVOKCondition& condition, CZIBVOKADGroup& group, CZIBVOKADGroupsAssociated& nested) {
  CZAVOKADGroupGetSubGroupsNested walk;
  walk.SetParentLink(&condition);
  return walk.RunWithSourceAndDestination(&group, &nested);
}

}  // namespace

BOOL CZCVOKADObjectBelongsToADGroup::Evaluate(CVOKObject* object, BOOL& result) {
  result = FALSE;
  CZIBVOKADObject* ad = ADObjectFrom(object);
  if (ad == nullptr) return ErrorFail();
  std::vector<CString> memberOf;
  LONG primaryGroup = 0;
  if (!ReadAttributeTexts(*this, *ad, u"memberOf", memberOf) ||
      !ReadAttributeNumber(*this, *ad, u"primaryGroupID", primaryGroup)) {
    return FALSE;
  }
  CVOKInfoBlock* groups = GetTempSubBlock(CVOKString(u"TempADGroups"));
  if (groups == nullptr) return ErrorFail();
  if (groups->GetSubBlockCount() == 0) {
    // A selection that cannot be turned into groups whole leaves nothing
    // behind, so that the next object does not test against a part of it.
    if (!m_selected.CopyToSubBlocks(groups)) {
      groups->RemoveAllSubBlocks();
      return ErrorFailFrom(&m_selected);
    }
    const INT selected = groups->GetSubBlockCount();
    if (selected == 0) return ErrorFail();
    for (INT i = 0; GetIncludeNestedGroups() && i < selected; ++i) {
      auto* group = DYNAMIC_DOWNCAST(CZIBVOKADGroup, groups->GetSubBlockAt(i));
      CZIBVOKADGroupsAssociated nested;
      if (group == nullptr || !CollectNestedGroups(*this, *group, nested) || !AppendGroupBlocks(*groups, nested)) {
        groups->RemoveAllSubBlocks();
        return ErrorFail();
      }
    }
  }
  for (INT i = 0; i < groups->GetSubBlockCount(); ++i) {
    auto* group = DYNAMIC_DOWNCAST(CZIBVOKADGroup, groups->GetSubBlockAt(i));
    if (group == nullptr) return ErrorFail();
    CString groupDn;
    LONG token = 0;
    if (!ReadGroupKeys(*this, *group, groupDn, token)) return FALSE;
    if (primaryGroup == token) {
      result = TRUE;
      return TRUE;
    }
    for (const CString& member : memberOf) {
      if (ADConditionSameDN(member, groupDn)) {
        result = TRUE;
        return TRUE;
      }
    }
  }
  return TRUE;
}

BOOL CZCVOKADObjectBelongsToADGroup::EvaluateValue(CVOKObject* object, BOOL* applied, BOOL* testEach) {
  CZIBVOKADSearchParms* parms = SearchParmsOf(*this, object, applied, testEach);
  if (parms == nullptr) return FALSE;
  CVOKInfoBlock* area = GetTempSubBlock(CString(), nullptr);
  if (area == nullptr) return ErrorFail();
  CZIBVOKADGroupsAssociated* list = nullptr;
  for (INT i = 0; i < area->GetSubBlockCount() && list == nullptr; ++i) {
    list = DYNAMIC_DOWNCAST(CZIBVOKADGroupsAssociated, area->GetSubBlockAt(i));
  }
  if (list == nullptr) {
    list = DYNAMIC_DOWNCAST(CZIBVOKADGroupsAssociated,
                            area->CreateSubBlock(RUNTIME_CLASS(CZIBVOKADGroupsAssociated), 0, u"GroupsNested", -1));
    if (list == nullptr) return ErrorFail();
    BOOL filled = list->AppendFrom(&m_selected, nullptr);
    const INT selected = list->GetCount();
    for (INT i = 0; filled && GetIncludeNestedGroups() && i < selected; ++i) {
      CZIBVOKADGroup group;
      group.SetParentLink(this);
      CVOKInfoBlockAssociated* record = list->GetAt(i);
      CZIBVOKADGroupsAssociated nested;
      filled = record != nullptr && record->SetFromInfoBlockGuarded(&group) &&
               CollectNestedGroups(*this, group, nested) && list->AppendFrom(&nested, nullptr);
    }
    if (!filled) {
      // Only a whole list is kept for later searches.
      area->RemoveSubBlock(list);
      return ErrorFail();
    }
  }
  if (list->GetCount() == 0) return ErrorFail();
  const BOOL inside = IsInException();
  CZIBVOKADSearchParmProps* criterion = parms->NewCriterion(inside, inside);
  if (criterion == nullptr) return ErrorFailFrom(parms);
  for (INT i = 0; i < list->GetCount(); ++i) {
    auto* group = DYNAMIC_DOWNCAST(CZIBVOKADGroup, list->GetInfoBlockAt(i));
    if (group == nullptr) return ErrorFail();
    CString dn;
    LONG token = 0;
    if (!ReadGroupKeys(*this, *group, dn, token)) return FALSE;
    // The DN is the directory's text: literal, never expanded.
    const CVOKStringLiteral dnValue(dn);
    const mLONG tokenValue(token);
    if (criterion->AddProp(u"memberOf", &dnValue) == nullptr ||
        criterion->AddProp(u"primaryGroupID", &tokenValue) == nullptr) {
      return ErrorFail();
    }
  }
  SetApplied(applied, testEach, FALSE);
  return TRUE;
}

// --- Attribute words ----------------------------------------------------------------------------

BOOL CZCVOKADObjectPropValueWords::Evaluate(CVOKObject* object, BOOL& result) {
  result = FALSE;
  CZIBVOKADObject* ad = ADObjectFrom(object);
  if (ad == nullptr || m_propLDAPName.IsEmpty()) return ErrorFail();
  m_value.Clear();
  const CString name = CString(u"LDAP=") + m_propLDAPName.GetCString();
  if (!VOKGetDataItemValueExpanded(*ad, name, m_value)) {
    if (ad->GetErrorCount() > 0) return ErrorFailFrom(ad);
    return ErrorFailNullObject();
  }
  CVOKObject* value = m_value.GetPtr();
  if (value == nullptr) return ErrorFailNullObject();
  if (auto* texts = DYNAMIC_DOWNCAST(CVOKArrayString, value)) {
    result = MatchTexts(*texts);
  } else if (auto* text = DYNAMIC_DOWNCAST(CVOKString, value)) {
    result = MatchText(*text, nullptr);
  }
  return TRUE;
}

BOOL CZCVOKADObjectPropValueWords::EvaluateValue(CVOKObject* object, BOOL* applied, BOOL* testEach) {
  CZIBVOKADSearchParms* parms = SearchParmsOf(*this, object, applied, testEach);
  if (parms == nullptr) return FALSE;
  const BOOL inside = IsInException();
  // A case-sensitive test cannot be searched for and then negated.
  if (inside && GetMatchCase()) return TRUE;
  const DWORD kind = GetMatchStringType();
  if (kind > kIsNotEmpty) return ErrorFail();
  if (inside && kind >= kNotContains) return ErrorFail();
  // The test of each object, as the words type makes it: the word tests
  // combined (all words only for the contain tests with "MatchType" 1),
  // then negated for the negative kinds ("is empty" is the negated
  // presence test) and again inside an exception. The criterion holds the
  // positive tests; a negated criterion is written by De Morgan, its
  // negated terms AND-ed where the positive ones were OR-ed.
  const BOOL allWords = (kind == kContains || kind == kNotContains) && GetMatchType() == kMatchAll;
  const BOOL negativeKind = kind == kIsEmpty || (kind >= kNotContains && kind <= kNotEndsWith);
  const BOOL negated = negativeKind != inside;
  CZIBVOKADSearchParmProps* criterion = parms->NewCriterion(allWords != negated, negated);
  if (criterion == nullptr) return ErrorFail();
  const CString attribute = m_propLDAPName.GetCString();
  if (attribute.IsEmpty()) return ErrorFail();
  const CString marker(kADFilterWildcardMarker);
  if (kind == kIsEmpty || kind == kIsNotEmpty) {
    const CVOKString presence(marker);
    if (criterion->AddProp(attribute, &presence) == nullptr) return ErrorFail();
    SetApplied(applied, testEach, GetMatchCase());
    return TRUE;
  }
  const CVOKArrayString& words = GetWordList();
  if (words.GetCount() == 0) return ErrorFail();
  const CString wildcard(u"*");
  const DWORD test = kind >= kNotContains ? kind - kNotContains : kind;
  for (INT i = 0; i < words.GetCount(); ++i) {
    CString word = words.GetAt(i).GetCString();
    if (GetWildcards()) word.Replace(wildcard, marker);
    CString pattern;
    switch (test) {
      case kContains: pattern = marker + word + marker; break;
      case kIs: pattern = word; break;
      case kBeginsWith: pattern = word + marker; break;
      case kEndsWith: pattern = marker + word; break;
      default: return ErrorFail();
    }
    // The word is the administrator's text: literal, so that only the
    // marker becomes a wildcard of the filter.
    const CVOKStringLiteral value(pattern);
    if (criterion->AddProp(attribute, &value) == nullptr) return ErrorFail();
  }
  SetApplied(applied, testEach, GetMatchCase());
  return TRUE;
}
