// Directory search parameters: criteria that become an LDAP filter (RFC 4515),
// the containers to search under, whether to descend, and the extra attributes
// wanted. A criterion's pairs are combined by its own "AND" ("Exclude" negates
// each pair), and the criteria by the parameters' "AND". A value is a
// configured template: expanded first, then escaped for the filter (\ * ( ) /
// and NUL as a backslash and two hex digits), so nothing a placeholder inserts
// can change the filter; only the wildcard marker becomes "*".
#include "directory/search/search_parms.h"

#include <string>

#include "core/binary/binary.h"
#include "core/binary/guid.h"
#include "core/strings/literal.h"
#include "core/values.h"
#include "directory/names/ad_names.h"
#include "directory/objects/ad_object.h"
#include "infoblock/errors/error_list.h"
#include "infoblock/lookup/placeholders.h"
#include "platform/win32/hex.h"

namespace {

// A backslash and two hexadecimal digits: upper case for binary values,
// lower case for escaped characters (\5c \2a \28 \29 \2f \00).
void AppendHexByte(std::u16string& out, unsigned value, bool upper) {
  const platform::HexCase digits = upper ? platform::HexCase::kUpper : platform::HexCase::kLower;
  out += u'\\';
  out += static_cast<char16_t>(platform::HexDigit((value >> 4) & 0xF, digits));
  out += static_cast<char16_t>(platform::HexDigit(value & 0xF, digits));
}

// An attribute description: a name or an object identifier, with options.
bool IsAttributeDescription(const CString& name) {
  if (name.IsEmpty()) return false;
  for (char16_t ch : name.view()) {
    const bool ok = (ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z') || (ch >= u'0' && ch <= u'9') ||
                    ch == u'-' || ch == u'.' || ch == u';';
    if (!ok) return false;
  }
  return true;
}

// The decimal text of a number value; FALSE for any other value.
bool NumberText(const CVOKObject* value, std::u16string& out) {
  long long number = 0;
  if (const auto* v = DYNAMIC_DOWNCAST(mINT, value)) {
    number = v->GetValue();
  } else if (const auto* l = DYNAMIC_DOWNCAST(mLONG, value)) {
    number = l->GetValue();
  } else if (const auto* u = DYNAMIC_DOWNCAST(mUINT, value)) {
    number = u->GetValue();
  } else if (const auto* ul = DYNAMIC_DOWNCAST(mULONG, value)) {
    number = ul->GetValue();
  } else if (const auto* d = DYNAMIC_DOWNCAST(mDWORD, value)) {
    number = d->GetValue();
  } else if (const auto* b = DYNAMIC_DOWNCAST(mBYTE, value)) {
    number = b->GetValue();
  } else if (const auto* d64 = DYNAMIC_DOWNCAST(mDWORD64, value)) {
    const std::string digits = std::to_string(d64->GetValue());
    out.assign(digits.begin(), digits.end());
    return true;
  } else {
    return false;
  }
  const std::string digits = std::to_string(number);
  out.assign(digits.begin(), digits.end());
  return true;
}

// The filter text of one value; FALSE with the errors on the reporter.
BOOL ValueFilterText(CVOKInfoBlock& reporter, const CVOKObject* value, std::u16string& out) {
  out.clear();
  if (NumberText(value, out)) return TRUE;
  if (const auto* binary = DYNAMIC_DOWNCAST(CVOKBinary, value)) {
    for (INT_PTR i = 0; i < binary->GetSize(); ++i) AppendHexByte(out, binary->GetData()[i], true);
    return TRUE;
  }
  CVOKString text;
  if (!value->GetDisplayText(text)) return reporter.ErrorFail();
  const bool expandable = VOKIsExpandableText(value) != FALSE;
  // The configured text is cut at its wildcard markers; each piece is
  // expanded, then escaped, so that nothing a placeholder inserts can become
  // filter syntax or a wildcard.
  const std::u16string_view whole = text.GetCString().view();
  const std::u16string_view marker = kADFilterWildcardMarker;
  size_t begin = 0;
  for (;;) {
    const size_t at = whole.find(marker, begin);
    const std::u16string_view piece = whole.substr(begin, at == std::u16string_view::npos ? whole.npos : at - begin);
    CVOKString expanded{CString(piece)};
    if (expandable && CVOKString(CString(piece)).Contains(CVOKString(u"<%"), FALSE)) {
      CVOKString pieceText{CString(piece)};
      if (!VOKExpandText(pieceText, &reporter, expanded, FALSE, reporter)) return reporter.ErrorPropagate();
    }
    out += ADFilterEscapeValue(expanded.GetCString()).str();
    if (at == std::u16string_view::npos) break;
    out += u'*';
    begin = at + marker.size();
  }
  return TRUE;
}

}  // namespace

CString ADFilterEscapeValue(const CString& text) {
  std::u16string out;
  out.reserve(static_cast<size_t>(text.GetLength()) + 8);
  for (char16_t ch : text.view()) {
    switch (ch) {
      case u'\\':
      case u'*':
      case u'(':
      case u')':
      case u'/':
      case u'\0': AppendHexByte(out, ch, false); break;
      default: out += ch;
    }
  }
  return CString(std::move(out));
}

BOOL ADPropsFilterTerms(CVOKInfoBlock& reporter, CZIBVOKADProps& props, CVOKString& out, BOOL exclude) {
  out.Clear();
  std::u16string terms;
  for (INT i = 0; i < props.GetSubBlockCount(); ++i) {
    CZIBVOKADProp* prop = props.GetPropAt(i);
    if (prop == nullptr || prop->GetValue() == nullptr) return reporter.ErrorFail();
    const CString name = prop->GetLDAPName().GetCString();
    if (!IsAttributeDescription(name)) return reporter.ErrorFail();
    std::u16string value;
    if (!ValueFilterText(reporter, prop->GetValue(), value)) return FALSE;
    if (value.empty()) return reporter.ErrorFail();
    terms += exclude ? u"(!(" : u"(";
    terms += name.view();
    terms += u'=';
    terms += value;
    terms += exclude ? u"))" : u")";
  }
  out = CString(std::move(terms));
  return TRUE;
}

// --- Lists and criteria -------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBVOKADObjects, CVOKInfoBlock)

CZIBVOKADObjects::CZIBVOKADObjects(DWORD classId) : CVOKInfoBlock(classId) {
  SetSubBlockClass(RUNTIME_CLASS(CZIBVOKADObject), 0);
}

IMPLEMENT_DYNCREATE(CZIBVOKADSearchParmProps, CVOKInfoBlock)

CZIBVOKADSearchParmProps::CZIBVOKADSearchParmProps(DWORD classId) : CVOKInfoBlock(classId) {
  AddDataItem(&m_and, CVOKString(u"AND"), kItemSaved);
  AddDataItem(&m_exclude, CVOKString(u"Exclude"), kItemSaved);
  m_props.SetAllowDuplicateProps(TRUE);
  AddSubBlock(&m_props, 1, CString(u"Props"));
}

CZIBVOKADProp* CZIBVOKADSearchParmProps::AddProp(const CString& attribute, const CVOKObject* value) {
  CZIBVOKADProp* prop = m_props.SetProp(attribute, value);
  if (prop == nullptr) ErrorFailFrom(&m_props);
  return prop;
}

BOOL CZIBVOKADSearchParmProps::BuildFilter(CVOKString& out) {
  out.Clear();
  CVOKString terms;
  if (!ADPropsFilterTerms(*this, m_props, terms, GetExclude())) return ErrorPropagate();
  if (m_props.GetSubBlockCount() > 1) {
    out = CString(GetAND() ? u"(&" : u"(|") + terms.GetCString() + CString(u")");
  } else {
    out = terms;
  }
  if (out.IsEmpty()) return ErrorFail();
  return TRUE;
}

IMPLEMENT_DYNCREATE(CZIBVOKADSearchParmPropsArray, CVOKInfoBlock)

CZIBVOKADSearchParmPropsArray::CZIBVOKADSearchParmPropsArray(DWORD classId) : CVOKInfoBlock(classId) {
  SetSubBlockClass(RUNTIME_CLASS(CZIBVOKADSearchParmProps), 0);
}

// --- Parameters ---------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBVOKADSearchParms, CVOKInfoBlock)

CZIBVOKADSearchParms::CZIBVOKADSearchParms(DWORD classId) : CVOKInfoBlock(classId) {
  AddDataItem(&m_and, CVOKString(u"AND"), kItemSaved);
  AddDataItem(&m_includeSubcontainers, CVOKString(u"IncludeSubcontainers"), kItemSaved);
  AddDataItem(&m_extraPropsWanted, CVOKString(u"ExtraPropsWanted"), kItemSaved);
  AddSubBlock(&m_criteria, 1, CString(u"Criteria"));
  AddSubBlock(&m_roots, 1, CString(u"Roots"));
}

CZIBVOKADSearchParmProps* CZIBVOKADSearchParms::NewCriterion(BOOL andFlag, BOOL exclude) {
  auto* criterion = DYNAMIC_DOWNCAST(
      CZIBVOKADSearchParmProps, m_criteria.CreateSubBlock(RUNTIME_CLASS(CZIBVOKADSearchParmProps), 1, CString(), -1));
  if (criterion == nullptr) {
    ErrorFail();
    return nullptr;
  }
  criterion->SetAND(andFlag);
  criterion->SetExclude(exclude);
  return criterion;
}

CZIBVOKADProp* CZIBVOKADSearchParms::AddCriterion(const CString& attribute, const CVOKObject* value) {
  CZIBVOKADSearchParmProps* criterion = m_criteria.GetSubBlockOfClassAt<CZIBVOKADSearchParmProps>(0);
  if (criterion == nullptr) criterion = NewCriterion(TRUE, FALSE);
  if (criterion == nullptr) return nullptr;
  CZIBVOKADProp* prop = criterion->AddProp(attribute, value);
  if (prop == nullptr) ErrorFailFrom(criterion);
  return prop;
}

BOOL CZIBVOKADSearchParms::SetUserCriteria() {
  m_criteria.RemoveAllSubBlocks();
  CZIBVOKADSearchParmProps* criterion = NewCriterion(TRUE, FALSE);
  if (criterion == nullptr) return ErrorFail();
  const CVOKString user(u"user");
  const CVOKString person(u"person");
  if (criterion->AddProp(CString(u"objectClass"), &user) == nullptr ||
      criterion->AddProp(CString(u"objectCategory"), &person) == nullptr) {
    return ErrorFail();
  }
  return TRUE;
}

CZIBVOKADObject* CZIBVOKADSearchParms::AddRoot(CZIBVOKADObject* object) {
  if (object == nullptr || (object->GetDN().IsEmpty() && object->GetObjectGUID().IsEmpty())) {
    ErrorFail();
    return nullptr;
  }
  CString dn = object->GetDN().GetCString();
  if (object->GetObjectGUID().IsEmpty() && ADDNHasPlaceholder(dn)) {
    // A DN made from a template (the Exchange root's, under the
    // configuration naming context) is best expanded by its own block,
    // which knows what its placeholders stand for: the root takes the DN
    // the directory gives that block. When that block cannot tell, the
    // template stays for the root to expand.
    CVOKString read;
    CVOKErrors before;
    before.AppendErrorsFrom(object);
    if (object->ReadNamedValue(CString(u"LDAP=distinguishedName"), &read) && !read.IsEmpty()) {
      dn = read.GetCString();
    } else {
      object->ClearErrors();
      object->AppendErrorsFrom(&before);
    }
  }
  auto* root =
      DYNAMIC_DOWNCAST(CZIBVOKADObject, m_roots.CreateSubBlock(RUNTIME_CLASS(CZIBVOKADObject), 1, CString(), -1));
  if (root == nullptr) {
    ErrorFail();
    return nullptr;
  }
  root->GetDN() = dn;
  root->GetDisplayNameItem() = object->GetDisplayNameItem().GetCString();
  root->GetObjectGUID().SetFrom(&object->GetObjectGUID());
  return root;
}

BOOL CZIBVOKADSearchParms::BuildFilter(CVOKString& out) {
  out.Clear();
  const INT count = m_criteria.GetSubBlockCount();
  if (count == 0) return ErrorFail();
  CString texts;
  for (INT i = 0; i < count; ++i) {
    auto* criterion = m_criteria.GetSubBlockOfClassAt<CZIBVOKADSearchParmProps>(i);
    if (criterion == nullptr) return ErrorFail();
    CVOKString text;
    if (!criterion->BuildFilter(text)) return ErrorFailFrom(criterion);
    if (text.IsEmpty()) return ErrorFail();
    texts += text.GetCString();
  }
  out = count > 1 ? CString(GetAND() ? u"(&" : u"(|") + texts + CString(u")") : texts;
  return TRUE;
}

IMPLEMENT_DYNCREATE(CZIBVOKADSearchParmsADUsers, CZIBVOKADSearchParms)

CZIBVOKADSearchParmsADUsers::CZIBVOKADSearchParmsADUsers(DWORD classId) : CZIBVOKADSearchParms(classId) {
  SetUserCriteria();
}

IMPLEMENT_DYNCREATE(CZIBVOKADSearchParmsADContainers, CZIBVOKADSearchParms)

CZIBVOKADSearchParmsADContainers::CZIBVOKADSearchParmsADContainers(DWORD classId) : CZIBVOKADSearchParms(classId) {
  if (CZIBVOKADSearchParmProps* criterion = NewCriterion(FALSE, FALSE)) {
    const CVOKString container(u"container");
    const CVOKString unit(u"organizationalUnit");
    criterion->AddProp(CString(u"objectClass"), &container);
    criterion->AddProp(CString(u"objectClass"), &unit);
  }
}
