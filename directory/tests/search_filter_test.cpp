// The LDAP filters of search parameters: terms, negation, combination, value
// escaping, wildcards, and which texts are expanded.
#include <gtest/gtest.h>

#include <string>

#include "core/binary/binary.h"
#include "core/strings/literal.h"
#include "core/values.h"
#include "directory/objects/ad_object.h"
#include "directory/search/search_parms.h"
#include "infoblock/errors/error_list.h"
#include "testsupport/fake_application.h"

namespace {

std::string FilterUtf8(const CVOKString& s) { return s.GetCString().ToUtf8(); }
CString FilterText(const char* utf8) { return CString::FromUtf8(utf8); }

// The filter of a criterion holding one sn pair of the value.
std::string SurnameFilter(const CVOKObject& value) {
  // The criterion is used on its own, without search parameters around it, so the result is the
  // bare "(sn=...)" term. A failed build returns "<failed>", which no expected filter equals.
  CZIBVOKADSearchParmProps criterion;
  criterion.AddProp(CString(u"sn"), &value);
  CVOKString filter;
  if (!criterion.BuildFilter(filter)) return "<failed>";
  return FilterUtf8(filter);
}

// Only the wildcard marker yields a bare "*"; a star typed in the value becomes "\2a". A backslash
// is escaped too, so the text "\2a" turns into "\5c2a" and is not read as an escaped star.
// Non-ASCII letters stay as their UTF-8 bytes.
TEST(SearchFilterTest, ValuesAreEscapedForTheFilter) {
  const std::string marker = CString(kADFilterWildcardMarker).ToUtf8();
  const std::pair<std::string, const char*> cases[] = {
      {"Smith", "(sn=Smith)"},
      {"O'Brien (Sales)", "(sn=O'Brien \\28Sales\\29)"},
      {"a*b", "(sn=a\\2ab)"},
      {"a" + marker + "b", "(sn=a*b)"},
      {"j" + marker, "(sn=j*)"},
      {"\\2a", "(sn=\\5c2a)"},
      {"a/b", "(sn=a\\2fb)"},
      {"x)(objectClass=*", "(sn=x\\29\\28objectClass=\\2a)"},
      {"caf\xC3\xA9", "(sn=caf\xC3\xA9)"},
  };
  for (const auto& [text, filter] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(SurnameFilter(CVOKString(FilterText(text.c_str()))), filter);
  }
}

TEST(SearchFilterTest, NumbersAndBinaryValues) {
  EXPECT_EQ(SurnameFilter(mLONG(-42)), "(sn=-42)");
  EXPECT_EQ(SurnameFilter(mINT(7)), "(sn=7)");
  // Above the signed 32-bit maximum of 2147483647; formatted as a signed number it would come out
  // as -294967296.
  EXPECT_EQ(SurnameFilter(mDWORD(4000000000u)), "(sn=4000000000)");
  const BYTE bytes[] = {0x01, 0xAB, 0x5C};
  CVOKBinary binary;
  binary.SetData(bytes, 3);
  // Binary data is written byte by byte as a backslash and two upper-case hex digits, printable
  // bytes included. The escapes in text values use lower case.
  EXPECT_EQ(SurnameFilter(binary), "(sn=\\01\\AB\\5C)");
}

// The second argument of NewCriterion negates each pair by itself, not the combination: the "&" or
// "|" chosen by the first argument stays outside the "(!...)" terms.
TEST(SearchFilterTest, CriteriaCombineAndNegateAsLDAPFilters) {
  const CVOKString one(u"1");
  const CVOKString two(u"2");
  for (const BOOL andFlag : {TRUE, FALSE}) {
    CZIBVOKADSearchParms parms;
    CZIBVOKADSearchParmProps* criterion = parms.NewCriterion(andFlag, TRUE);
    ASSERT_NE(criterion, nullptr);
    criterion->AddProp(CString(u"a"), &one);
    criterion->AddProp(CString(u"b"), &two);
    CVOKString filter;
    ASSERT_TRUE(parms.BuildFilter(filter));
    // One criterion stands alone; negated terms are "(!(a=1))".
    EXPECT_EQ(FilterUtf8(filter), andFlag ? "(&(!(a=1))(!(b=2)))" : "(|(!(a=1))(!(b=2)))");
  }
}

TEST(SearchFilterTest, DefaultKindsAndSeveralCriteria) {
  CVOKString filter;
  CZIBVOKADSearchParmsADUsers users;
  ASSERT_TRUE(users.BuildFilter(filter));
  EXPECT_EQ(FilterUtf8(filter), "(&(objectClass=user)(objectCategory=person))");
  CZIBVOKADSearchParmsADContainers containers;
  ASSERT_TRUE(containers.BuildFilter(filter));
  EXPECT_EQ(FilterUtf8(filter), "(|(objectClass=container)(objectClass=organizationalUnit))");

  const CVOKString j(CString(u"j") + CString(kADFilterWildcardMarker));
  // The same users object seen as its base type; the new criterion joins the one that the users
  // class brings along and does not replace it.
  CZIBVOKADSearchParms* second = &users;
  CZIBVOKADSearchParmProps* criterion = second->NewCriterion(TRUE, FALSE);
  ASSERT_NE(criterion, nullptr);
  criterion->AddProp(CString(u"sAMAccountName"), &j);
  ASSERT_TRUE(users.BuildFilter(filter));
  EXPECT_EQ(FilterUtf8(filter), "(&(&(objectClass=user)(objectCategory=person))(sAMAccountName=j*))");
  // Changes only how the criteria are joined. The outer "&" becomes "|", while the class criterion
  // keeps its own "&" inside.
  users.SetAND(FALSE);
  ASSERT_TRUE(users.BuildFilter(filter));
  EXPECT_EQ(FilterUtf8(filter), "(|(&(objectClass=user)(objectCategory=person))(sAMAccountName=j*))");
}

TEST(SearchFilterTest, WrongParametersFail) {
  // Starts with a text in it, to show that a failed build empties the result, so a caller cannot
  // go on with an older filter.
  CVOKString filter(u"old");
  // Parameters without any criterion are an error and do not give an empty filter.
  CZIBVOKADSearchParms none;
  EXPECT_FALSE(none.BuildFilter(filter));
  EXPECT_TRUE(filter.IsEmpty());
  EXPECT_TRUE(none.HasErrorCode(VOK_ERROR_GENERAL));

  const CVOKString value(u"x");
  const CVOKString empty;
  // Values can be escaped, attribute names cannot, so a name with filter characters is refused.
  // Pasted in as it is, "sn)(cn=x" would give "(sn)(cn=x=x)".
  const std::pair<const char*, const CVOKObject*> cases[] = {
      {"", &value},          // no attribute name
      {"sn", &empty},        // an empty value text
      {"sn)(cn=x", &value},  // an attribute name that is no name
      {"sn=x", &value},
  };
  for (const auto& [name, pairValue] : cases) {
    SCOPED_TRACE(name);
    // New parameters for each case, so an error recorded by an earlier case cannot satisfy the
    // check.
    CZIBVOKADSearchParms parms;
    // The result is not looked at here; what the test requires is that BuildFilter fails, whatever
    // AddCriterion did with the pair.
    parms.AddCriterion(FilterText(name), pairValue);
    EXPECT_FALSE(parms.BuildFilter(filter));
    EXPECT_TRUE(parms.HasErrorCode(VOK_ERROR_GENERAL));
  }
}

// Placeholders: a configured value is a template whose placeholders are
// expanded, and what they insert is escaped; literal text (from the directory
// or from outside) is never expanded.
TEST(SearchFilterTest, ConfiguredValuesExpandAndInsertedTextIsEscaped) {
  CFakeApplication app;
  // Makes the fake application the current one for this test. It is declared after app, so it is
  // gone before app is destroyed.
  CVOKScopedApplication scope(&app);
  // Knows two names and returns FALSE for others. "Evil" inserts text that would close the term
  // and open a second one if it reached the filter unescaped.
  app.SetResolver([](const CString& path, const CVOKObject*, CVOKString& out) {
    if (path == CString(u"Evil")) {
      out = CString(u"x)(objectClass=*");
      return TRUE;
    }
    if (path == CString(u"Name")) {
      out = CString(u"Smith");
      return TRUE;
    }
    return FALSE;
  });
  const std::string marker = CString(kADFilterWildcardMarker).ToUtf8();
  EXPECT_EQ(SurnameFilter(CVOKString(u"<%Name%>")), "(sn=Smith)");
  // The marker stands in the template itself, outside the placeholder, so it still acts as a
  // wildcard after the expansion.
  EXPECT_EQ(SurnameFilter(CVOKString(FilterText(("<%Name%>" + marker).c_str()))), "(sn=Smith*)");
  // Escaping has to come after the expansion; done before it, the inserted parentheses and star
  // would enter the filter as syntax.
  EXPECT_EQ(SurnameFilter(CVOKString(u"<%Evil%>")), "(sn=x\\29\\28objectClass=\\2a)");
  // Outside text holding a placeholder stays as it is, escaped.
  EXPECT_EQ(SurnameFilter(CVOKStringLiteral(CString(u"<%Name%>"))), "(sn=<%Name%>)");
  // An inserted wildcard marker is a text, not a wildcard.
  app.SetResolver([&](const CString&, const CVOKObject*, CVOKString& out) {
    out = FilterText(("a" + marker).c_str());
    return TRUE;
  });
  // Only the absence of a bare star is required; how the inserted marker is written instead is
  // left open.
  EXPECT_EQ(SurnameFilter(CVOKString(u"<%Any%>")).find('*'), std::string::npos);
}

// A root that names no directory object is refused with null and an error. The final count of one
// shows that the refused root left nothing behind in the list.
TEST(SearchFilterTest, RootsNeedADNOrAGUID) {
  CZIBVOKADSearchParms parms;
  CZIBVOKADObject nameless;
  EXPECT_EQ(parms.AddRoot(&nameless), nullptr);
  EXPECT_TRUE(parms.HasErrorCode(VOK_ERROR_GENERAL));
  CZIBVOKADObject named;
  named.SetDN(CString(u"OU=Sales,DC=corp"));
  named.GetDisplayNameItem() = CString(u"Sales");
  CZIBVOKADObject* root = parms.AddRoot(&named);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(FilterUtf8(root->GetDN()), "OU=Sales,DC=corp");
  EXPECT_EQ(FilterUtf8(root->GetDisplayNameItem()), "Sales");
  EXPECT_EQ(parms.GetRoots().GetSubBlockCount(), 1);
}

}  // namespace
