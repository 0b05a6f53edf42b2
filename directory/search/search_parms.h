// Directory search parameters: criteria that become an LDAP filter
// (RFC 4515), the containers to search under, whether to descend into
// sub-containers, and the extra attributes wanted; the default kinds for
// users and containers; and the plain list of directory objects that holds
// the search roots.
//
// A criterion is a set of attribute/value pairs combined by its own "AND";
// "Exclude" negates every pair of it as "(!(attribute=value))". The criteria
// are combined by the parameters' "AND". A value's text is a configured
// template: its placeholders are expanded first (with the criterion as
// context), and the result, with whatever the placeholders inserted, is
// escaped for the filter afterwards. Only the wildcard marker
// "#%!#WILDCARD%##!" written in a value becomes "*". Literal text (values from
// the directory or from outside) is never expanded.
#pragma once

#include "core/strings/array_string.h"
#include "directory/objects/ad_props.h"
#include "infoblock/block/infoblock.h"

class CZIBVOKADObject;

// The wildcard marker a value holds where the filter wants "*".
constexpr char16_t kADFilterWildcardMarker[] = u"#%!#WILDCARD%##!";

// The text escaped as an LDAP filter value: \ * ( ) / and NUL as a backslash
// and two hexadecimal digits (the wildcard marker is the caller's).
CString ADFilterEscapeValue(const CString& text);

// A plain list of directory object blocks (the roots of a search).
class CZIBVOKADObjects : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKADObjects)

 public:
  static constexpr DWORD kClassID = 13000137;
  explicit CZIBVOKADObjects(DWORD classId = kClassID);
};

// One criterion: pairs combined by "AND" (else OR), each negated when
// "Exclude" is set.
class CZIBVOKADSearchParmProps : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKADSearchParmProps)

 public:
  static constexpr DWORD kClassID = 13000332;
  explicit CZIBVOKADSearchParmProps(DWORD classId = kClassID);

  BOOL GetAND() const { return m_and.GetValue(); }
  void SetAND(BOOL value) { m_and.SetValue(value ? TRUE : FALSE); }
  BOOL GetExclude() const { return m_exclude.GetValue(); }
  void SetExclude(BOOL value) { m_exclude.SetValue(value ? TRUE : FALSE); }
  CZIBVOKADProps& GetProps() { return m_props; }

  // Adds the pair; the new prop, or null.
  CZIBVOKADProp* AddProp(const CString& attribute, const CVOKObject* value);
  // The criterion's filter text; FALSE (16000115 or the expansion's errors)
  // when a pair cannot be written or the text is empty.
  BOOL BuildFilter(CVOKString& out);

 protected:
  mBOOL m_and{TRUE};
  mBOOL m_exclude{FALSE};
  CZIBVOKADProps m_props;
};

// The criteria of the parameters.
class CZIBVOKADSearchParmPropsArray : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKADSearchParmPropsArray)

 public:
  static constexpr DWORD kClassID = 13000333;
  explicit CZIBVOKADSearchParmPropsArray(DWORD classId = kClassID);
};

class CZIBVOKADSearchParms : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKADSearchParms)

 public:
  static constexpr DWORD kClassID = 13000326;
  // Rows are read this many at a time.
  static constexpr int kPageSize = 100;
  explicit CZIBVOKADSearchParms(DWORD classId = kClassID);

  BOOL GetAND() const { return m_and.GetValue(); }
  void SetAND(BOOL value) { m_and.SetValue(value ? TRUE : FALSE); }
  BOOL GetIncludeSubcontainers() const { return m_includeSubcontainers.GetValue(); }
  void SetIncludeSubcontainers(BOOL value) { m_includeSubcontainers.SetValue(value ? TRUE : FALSE); }
  CVOKArrayLPWSTR& GetExtraPropsWanted() { return m_extraPropsWanted; }
  CZIBVOKADSearchParmPropsArray& GetCriteria() { return m_criteria; }
  CZIBVOKADObjects& GetRoots() { return m_roots; }

  // Adds the pair to the first criterion, made when there is none; the new
  // prop, or null.
  CZIBVOKADProp* AddCriterion(const CString& attribute, const CVOKObject* value);
  // Appends a new criterion with the flags; null when none can be made.
  CZIBVOKADSearchParmProps* NewCriterion(BOOL andFlag, BOOL exclude);
  // Empties the criteria and adds the user defaults, "objectClass" = "user"
  // and "objectCategory" = "person"; FALSE when they cannot be added.
  BOOL SetUserCriteria();
  // Adds a search root holding the object's DN, display name and GUID;
  // 16000115 (null) when the object has neither DN nor GUID.
  CZIBVOKADObject* AddRoot(CZIBVOKADObject* object);
  // The whole filter; FALSE (16000115 or a criterion's errors) without
  // criteria or when one cannot be built.
  BOOL BuildFilter(CVOKString& out);

 protected:
  mBOOL m_and{TRUE};
  mBOOL m_includeSubcontainers{FALSE};
  CVOKArrayLPWSTR m_extraPropsWanted;
  CZIBVOKADSearchParmPropsArray m_criteria;
  CZIBVOKADObjects m_roots;
};

// Users: objectClass=user and objectCategory=person.
class CZIBVOKADSearchParmsADUsers : public CZIBVOKADSearchParms {
  DECLARE_DYNCREATE(CZIBVOKADSearchParmsADUsers)

 public:
  static constexpr DWORD kClassID = 13000322;
  explicit CZIBVOKADSearchParmsADUsers(DWORD classId = kClassID);
};

// Containers: objectClass=container or objectClass=organizationalUnit.
class CZIBVOKADSearchParmsADContainers : public CZIBVOKADSearchParms {
  DECLARE_DYNCREATE(CZIBVOKADSearchParmsADContainers)

 public:
  static constexpr DWORD kClassID = 13000323;
  explicit CZIBVOKADSearchParmsADContainers(DWORD classId = kClassID);
};

// The terms of the pairs, "(" ["!("] attribute "=" value [")"] ")" each;
// FALSE (16000115 on the reporter) for an item that is no pair, a pair
// without name or value, or a value whose text is empty. Value texts:
// numbers as decimal digits, binary values as \XX per byte, other values by
// their display text, expanded (context: the reporter) and escaped.
BOOL ADPropsFilterTerms(CVOKInfoBlock& reporter, CZIBVOKADProps& props, CVOKString& out, BOOL exclude);
