// The container, group and word conditions against the private directory
// server: each condition and exception evaluated on every user of the test
// organisation selects the same users as the condition written into a
// search, and the selections are the ones the organisation implies (nested
// groups three deep and in a cycle, the primary group, nested containers,
// empty attributes, words with wildcards and letter case).
#include <functional>
#include <memory>
#include <type_traits>

#include "directory/tests/ad_conditions_fixture.h"
#include "infoblock/block/block_pointers.h"

namespace directory_action_tests {
namespace {

using MembershipConditionsTest = ADConditionsTest;

// Both markers are negative because zero is a real expectation in the tables, for example for a
// unit without users, and no count of users can be negative.
constexpr int kSome = -1;  // a selection of some users but not all
constexpr int kAll = -2;   // every user of the organisation

// One row of a test table. The row holds a factory and not a finished block, because the check
// calls it twice and needs two independent blocks with the same settings.
struct Case {
  const char* name;
  std::function<std::unique_ptr<CVOKInfoBlock>(MembershipConditionsTest&)> make;
  int expected;  // users selected, or kSome, kAll
  // False in two rows, the exception of the sub-unit and the exception of letter case. The two
  // selections must agree there too.
  bool applied;  // the search took the condition
};

// Runs one row both ways and compares the results. Agreement alone would also hold if search and
// evaluation were wrong in the same way, so the number of users is checked against the table as
// well.
void ExpectSameSelection(MembershipConditionsTest& test, const Case& c) {
  SCOPED_TRACE(c.name);
  std::unique_ptr<CVOKInfoBlock> entry = c.make(test);
  const SearchOutcome searched = test.SearchWith(*entry);
  // A fatal failure returns from this helper only, so the loop in the calling test goes on with
  // the next row.
  ASSERT_TRUE(searched.offered) << CodesText(*entry);
  EXPECT_EQ(searched.applied, c.applied ? TRUE : FALSE);
  // A new block for the test of each object, so that nothing the search
  // form cached serves the evaluation.
  std::unique_ptr<CVOKInfoBlock> fresh = c.make(test);
  const DNs evaluated = test.EvaluateEach(*fresh, test.Users());
  // Compares the selected names themselves, not just how many there are, so two different
  // selections of equal size fail.
  EXPECT_EQ(searched.selected, evaluated);
  const int all = static_cast<int>(test.Users().size());
  const int count = static_cast<int>(evaluated.size());
  // Strictly between none and all: a condition that selects nobody or everybody does not pass as
  // "some".
  if (c.expected == kSome) {
    EXPECT_GT(count, 0);
    EXPECT_LT(count, all);
  } else {
    // kAll is turned into the current number of users here, so those rows hold no fixed figure.
    EXPECT_EQ(count, c.expected == kAll ? all : c.expected);
  }
}

// Hands the block over to a pointer of the base type, so that every factory in the tables returns
// the same type whatever condition or exception it built. T must derive from CVOKInfoBlock.
template <class T>
std::unique_ptr<CVOKInfoBlock> Made(std::unique_ptr<T> block) {
  return std::unique_ptr<CVOKInfoBlock>(block.release());
}

// --- Containers -------------------------------------------------------------------------------

std::unique_ptr<CZCVOKADUserBelongsToADContainer> Containers(MembershipConditionsTest& test,
                                                             std::initializer_list<const char16_t*> units, BOOL below) {
  // Builds a container condition from units named relative to the test organisation; Below()
  // supplies the DN that is set. The order and any repetition of the units reach the selection as
  // given, which the rows on overlapping and repeated units depend on.
  auto condition = std::make_unique<CZCVOKADUserBelongsToADContainer>();
  for (const char16_t* unit : units) {
    CZIBVOKADContainer container;
    container.SetDN(test.Below(unit));
    // The container is a local of one loop pass, so the selection must not depend on this pointer
    // afterwards. The check is EXPECT and not ASSERT because the fatal macros need a function that
    // returns void.
    EXPECT_NE(condition->GetSelected().AddAssociatedFrom(&container), nullptr);
  }
  condition->SetIncludeSubContainers(below);
  return condition;
}

TEST_F(MembershipConditionsTest, ContainerSearchAndEvaluationSelectTheSameUsers) {
  // The figures fit together: the unit alone has 250 users, and everyone except the users of the
  // sub-unit is 250 again, so the users outside the sub-unit are those directly in the unit.
  const std::vector<Case> cases = {
      {"the unit and its sub-units", [](auto& t) { return Made(Containers(t, {u"OU=Users"}, TRUE)); }, kAll, true},
      {"the unit only", [](auto& t) { return Made(Containers(t, {u"OU=Users"}, FALSE)); }, 250, true},
      {"the sub-unit only", [](auto& t) { return Made(Containers(t, {u"OU=Remote,OU=Users"}, FALSE)); }, 2, true},
      // A unit below another selected one adds nobody twice.
      {"a unit and its own sub-unit",
       [](auto& t) {
         // The sub-unit comes first, so the wider unit is added after a part of it has already
         // been selected.
         return Made(Containers(t, {u"OU=Remote,OU=Users", u"OU=Users"}, TRUE));
       },
       kAll, true},
      {"the same unit twice",
       [](auto& t) {
         // With sub-containers off, the repeated unit must give the same 250 as the unit named
         // once.
         return Made(Containers(t, {u"OU=Users", u"OU=Users"}, FALSE));
       },
       250, true},
      {"a unit without users", [](auto& t) { return Made(Containers(t, {u"OU=Teams"}, TRUE)); }, 0, true},
      {"the exception of the sub-unit",
       [](auto& t) {
         // The unit goes into the embedded condition and the exception turns its result round. The
         // search does not take this one, hence the false at the end of the row.
         auto exception = std::make_unique<CZEVOKADUserBelongsToADContainer>();
         CZIBVOKADContainer remote;
         remote.SetDN(t.Below(u"OU=Remote,OU=Users"));
         exception->GetEmbeddedCondition().GetSelected().AddAssociatedFrom(&remote);
         return Made(std::move(exception));
       },
       250, false},
  };
  for (const Case& c : cases) ExpectSameSelection(*this, c);
}

// --- Groups -------------------------------------------------------------------------------------

template <class T>
std::unique_ptr<T> WithGroups(MembershipConditionsTest& test, std::unique_ptr<T> holder,
                              CZIBVOKADGroupsAssociated& list, std::initializer_list<const char16_t*> groups) {
  // The list is a part of the object that holder owns. Moving the unique_ptr moves only the
  // pointer, not the object, so the reference stays valid while the groups are added and the
  // holder is returned.
  for (const char16_t* group : groups) {
    CZIBVOKADGroup block;
    block.SetDN(test.Below(group));
    EXPECT_NE(list.AddAssociatedFrom(&block), nullptr);
  }
  return holder;
}

// Builds the condition with nesting set explicitly, so that the same group can be tried both ways:
// "Team Outer" gives 9 users with nesting and 2 without.
std::unique_ptr<CVOKInfoBlock> Groups(MembershipConditionsTest& test, std::initializer_list<const char16_t*> groups,
                                      BOOL nested) {
  auto condition = std::make_unique<CZCVOKADUserBelongsToADGroup>();
  condition->SetIncludeNestedGroups(nested);
  // The reference is taken in a statement of its own, before the move. Inside the call below, the
  // order of the arguments is not fixed, and the condition pointer could already be empty when
  // GetSelected() is reached.
  CZIBVOKADGroupsAssociated& list = condition->GetSelected();
  return Made(WithGroups(test, std::move(condition), list, groups));
}

// Leaves the nesting setting of the embedded condition at its default. The row for "Team Outer"
// shows that the default includes nested groups: it excludes 9 users, where direct members alone
// would be 2.
std::unique_ptr<CVOKInfoBlock> GroupsException(MembershipConditionsTest& test,
                                               std::initializer_list<const char16_t*> groups) {
  auto exception = std::make_unique<CZEVOKADUserBelongsToADGroup>();
  CZIBVOKADGroupsAssociated& list = exception->GetEmbeddedCondition().GetSelected();
  return Made(WithGroups(test, std::move(exception), list, groups));
}

TEST_F(MembershipConditionsTest, GroupSearchAndEvaluationSelectTheSameUsers) {
  // The rows cover each way of belonging to a group: directly, through other groups, and as the
  // primary group. The two groups that hold each other also require the expansion to end on a
  // cycle, with 4 users as the result.
  const std::vector<Case> cases = {
      {"direct members", [](auto& t) { return Groups(t, {u"CN=Staff,OU=Groups"}, TRUE); }, 100, true},
      {"members of nested groups", [](auto& t) { return Groups(t, {u"CN=All Staff,OU=Groups"}, TRUE); }, 160, true},
      {"a group of groups, nesting off", [](auto& t) { return Groups(t, {u"CN=All Staff,OU=Groups"}, FALSE); }, 0,
       true},
      {"three levels of nesting", [](auto& t) { return Groups(t, {u"CN=Team Outer,OU=Teams"}, TRUE); }, 9, true},
      {"three levels, nesting off", [](auto& t) { return Groups(t, {u"CN=Team Outer,OU=Teams"}, FALSE); }, 2, true},
      {"two groups holding each other", [](auto& t) { return Groups(t, {u"CN=Loop East,OU=Teams"}, TRUE); }, 4, true},
      {"the primary group", [](auto& t) { return Groups(t, {u"CN=Domain Users,OU=Teams"}, TRUE); }, kAll, true},
      {"a group without members", [](auto& t) { return Groups(t, {u"CN=Empty,OU=Groups"}, TRUE); }, 0, true},
      {"two groups",
       [](auto& t) {
         // "Staff" alone has 100 users, so the second group adds the 4 of its members that are not
         // in "Staff" already.
         return Groups(t, {u"CN=Staff,OU=Groups", u"CN=Team Core,OU=Teams"}, TRUE);
       },
       104, true},
      {"the exception of nested groups", [](auto& t) { return GroupsException(t, {u"CN=Team Outer,OU=Teams"}); },
       static_cast<int>(Server().ExpectNumber("ALL_USERS")) - 9, true},
      {"the exception of the primary group",
       [](auto& t) {
         // Everyone belongs to "Domain Users", as the primary group row shows, so an exception
         // that names it leaves nobody, whatever other group stands beside it.
         return GroupsException(t, {u"CN=Staff,OU=Groups", u"CN=Domain Users,OU=Teams"});
       },
       0, true},
  };
  for (const Case& c : cases) ExpectSameSelection(*this, c);
}

TEST_F(MembershipConditionsTest, GroupConditionsKeepTheirNestedGroupsAndFailWithoutSelection) {
  // The nested groups are read once per condition: a second object costs
  // only its own reads.
  std::unique_ptr<CVOKInfoBlock> made = Groups(*this, {u"CN=All Staff,OU=Groups"}, TRUE);
  // The cast is valid because Groups() builds exactly this type.
  auto& condition = static_cast<CZCVOKADUserBelongsToADGroup&>(*made);
  CZIBVOKADUser first;
  first.SetDN(Expect("USER42_DN"));
  BOOL holds = FALSE;
  // This first evaluation is what fills the cache; the checks on the cached groups and on the
  // request count depend on it having run.
  ASSERT_TRUE(condition.EvaluateObject(&first, &holds)) << CodesText(condition);
  EXPECT_TRUE(holds);
  CVOKInfoBlock* cached = condition.GetTempSubBlock(CVOKString(u"TempADGroups"));
  ASSERT_NE(cached, nullptr);
  EXPECT_EQ(cached->GetSubBlockCount(), 4);  // All Staff, Staff, Engineering, Platform
  CZIBVOKADUser second;
  second.SetDN(Expect("REMOTE_USER_DN"));
  // The counter is read after the cache is filled, so the difference covers the requests for the
  // second user alone.
  const unsigned long long before = platform::DirectoryRequestCount();
  ASSERT_TRUE(condition.EvaluateObject(&second, &holds));
  // The first user left TRUE in this variable, so FALSE here also shows that the second evaluation
  // wrote its own result.
  EXPECT_FALSE(holds);
  EXPECT_LE(platform::DirectoryRequestCount() - before, 4u);

  // A copy carries the selection and its settings, not the cache; so does
  // the copy of an exception, whose condition holds them.
  CVOKPtrAutoDeleteObjectInfoBlock copy;
  ASSERT_TRUE(condition.CreateCopy(copy, nullptr));
  auto* copied = DYNAMIC_DOWNCAST(CZCVOKADUserBelongsToADGroup, copy.GetPtr());
  ASSERT_NE(copied, nullptr);
  // The original has been evaluated by now and holds four cached groups, so the copy is taken from
  // a block that really has a cache to leave behind.
  EXPECT_EQ(copied->GetSelected().GetCount(), 1);
  EXPECT_TRUE(copied->GetIncludeNestedGroups());
  EXPECT_EQ(copied->GetTempSubBlock(CVOKString(u"TempADGroups"))->GetSubBlockCount(), 0);
  std::unique_ptr<CVOKInfoBlock> exception = GroupsException(*this, {u"CN=Team Outer,OU=Teams"});
  // FALSE differs from the default that GroupsException() leaves in place, so a copy that lost the
  // setting would show up as TRUE in the check below.
  static_cast<CZEVOKADUserBelongsToADGroup&>(*exception).GetEmbeddedCondition().SetIncludeNestedGroups(FALSE);
  CVOKPtrAutoDeleteObjectInfoBlock exceptionCopy;
  ASSERT_TRUE(exception->CreateCopy(exceptionCopy, nullptr));
  auto* copiedException = DYNAMIC_DOWNCAST(CZEVOKADUserBelongsToADGroup, exceptionCopy.GetPtr());
  ASSERT_NE(copiedException, nullptr);
  EXPECT_EQ(copiedException->GetEmbeddedCondition().GetSelected().GetCount(), 1);
  EXPECT_FALSE(copiedException->GetEmbeddedCondition().GetIncludeNestedGroups());

  // A selection whose nested groups cannot all be read fails, and keeps
  // failing: no later object is tested against a part of it.
  std::unique_ptr<CVOKInfoBlock> broken = Groups(*this, {u"CN=Staff,OU=Groups"}, TRUE);
  auto& brokenCondition = static_cast<CZCVOKADUserBelongsToADGroup&>(*broken);
  // "Staff" was added first and can be read, so the failure comes from this blank entry. The cache
  // count of 0 in the loop then shows that the readable part was not kept.
  ASSERT_NE(brokenCondition.GetSelected().AddNewAssociated(), nullptr);  // names no group
  // The second pass matters: it would succeed if the first had left a partial list behind for
  // later objects to use.
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    EXPECT_FALSE(brokenCondition.EvaluateObject(&first, &holds));
    EXPECT_EQ(brokenCondition.GetTempSubBlock(CVOKString(u"TempADGroups"))->GetSubBlockCount(), 0);
  }

  // Nothing selected: not configured, and every test and search fails.
  CZCVOKADUserBelongsToADGroup empty;
  EXPECT_FALSE(empty.IsConfigured());
  EXPECT_TRUE(condition.IsConfigured());
  EXPECT_FALSE(empty.EvaluateObject(&first, &holds));
  // The same code is expected further on for an empty container selection, for refused word
  // exceptions, for an unnamed attribute and for an object of the wrong kind.
  EXPECT_EQ(FirstCode(empty), 16000115u);
  CZIBVOKADSearchParmsADUsers parms;
  BOOL applied = FALSE;
  BOOL testEach = FALSE;
  EXPECT_FALSE(empty.EvaluateValue(&parms, &applied, &testEach));
  // A failed search form must leave the flag unset, so that a caller does not take the condition
  // for one that the search covers.
  EXPECT_FALSE(applied);
  // The search form's criterion: the pairs of every group, OR-ed, or, in an
  // exception, negated and AND-ed.
  std::unique_ptr<CVOKInfoBlock> single = Groups(*this, {u"CN=Staff,OU=Groups"}, FALSE);
  // These parameters hold no criterion yet, so the filter text below comes from the condition
  // alone.
  CZIBVOKADSearchParms plain;
  ASSERT_TRUE(static_cast<CVOKCondition&>(*single).EvaluateValue(&plain, &applied, &testEach)) << CodesText(*single);
  CVOKString filter;
  ASSERT_TRUE(plain.BuildFilter(filter));
  // Active Directory leaves a user's primary group out of memberOf. Each group therefore needs the
  // second clause on primaryGroupID, or users who have it only as their primary group would be
  // missed.
  EXPECT_EQ(Utf8(filter.GetCString()), "(|(memberOf=" + Utf8(Below(u"CN=Staff,OU=Groups")) + ")(primaryGroupID=3003))");
  std::unique_ptr<CVOKInfoBlock> excepted = GroupsException(*this, {u"CN=Staff,OU=Groups"});
  CZIBVOKADSearchParms negated;
  ASSERT_TRUE(static_cast<CVOKException&>(*excepted).EvaluateValue(&negated, &applied, &testEach));
  ASSERT_TRUE(negated.BuildFilter(filter));
  // The negation of "A or B" is "not A and not B": a user is kept only if the group is neither in
  // memberOf nor the primary group. Negating the clauses but still OR-ing them would let in
  // members who match just one of them.
  EXPECT_EQ(Utf8(filter.GetCString()),
            "(&(!(memberOf=" + Utf8(Below(u"CN=Staff,OU=Groups")) + "))(!(primaryGroupID=3003)))");

  // Containers: nothing selected fails as well; the kind's configured state
  // is the block's own.
  CZCVOKADUserBelongsToADContainer noContainer;
  EXPECT_FALSE(noContainer.EvaluateObject(&first, &holds));
  EXPECT_EQ(FirstCode(noContainer), 16000115u);
  // Search forms take directory search parameters only.
  CVOKInfoBlock notParms;
  EXPECT_FALSE(noContainer.EvaluateValue(&notParms, &applied, &testEach));
  // This condition has a selection and was evaluated successfully above, so the type of the
  // parameters is the only reason for it to fail here.
  EXPECT_FALSE(condition.EvaluateValue(&notParms, &applied, &testEach));
}

// --- Words -------------------------------------------------------------------------------------

template <class T>
std::unique_ptr<CVOKInfoBlock> Words(DWORD kind, std::initializer_list<const char16_t*> words,
                                     DWORD matchType = CZCVOKTypeWords::kMatchAny, BOOL matchCase = FALSE,
                                     BOOL wildcards = TRUE) {
  // Builds a word condition or a word exception from the same arguments. By default any word is
  // enough, letter case is ignored and wildcards are on. The word list may be empty, as it is for
  // the tests on empty attributes.
  auto condition = std::make_unique<T>();
  CZCVOKTypeWords* test = nullptr;
  // A condition is itself the word test, while an exception keeps one inside. The choice is made
  // at compile time because the branch for the other kind need not compile for T.
  if constexpr (std::is_base_of_v<CVOKException, T>) {
    test = &condition->GetEmbeddedCondition();
  } else {
    test = condition.get();
  }
  test->SetMatchStringType(kind);
  test->SetMatchType(matchType);
  test->SetMatchCase(matchCase);
  test->SetWildcards(wildcards);
  for (const char16_t* word : words) test->GetWordList().Add(CVOKString(word));
  return Made(std::move(condition));
}

using W = CZCVOKTypeWords;
using DisplayName = CZCVOKADUserWordsDisplayName;
using Email = CZCVOKADUserWordsEmailAddress;

TEST_F(MembershipConditionsTest, WordSearchAndEvaluationSelectTheSameUsers) {
  // The rows check one another: each negated row expects all users less the count of its positive
  // counterpart, such as 57 for "smith". Users without the attribute therefore have to fall on the
  // negated side in both search and evaluation.
  const std::vector<Case> cases = {
      {"contains a word", [](auto&) { return Words<DisplayName>(W::kContains, {u"smith"}); }, 57, true},
      {"contains any word",
       [](auto&) {
         // 57 users have "smith", so 20 more have "jones" without it; a user with both words is
         // counted once.
         return Words<DisplayName>(W::kContains, {u"smith", u"jones"});
       },
       77, true},
      {"contains all words",
       [](auto&) {
         return Words<DisplayName>(W::kContains, {u"smith", u"john"}, W::kMatchAll);
       },
       3, true},
      {"equals", [](auto&) { return Words<DisplayName>(W::kIs, {u"Rita Remote"}); }, 1, true},
      {"starts with", [](auto&) { return Words<DisplayName>(W::kBeginsWith, {u"Sm"}); }, 38, true},
      {"ends with", [](auto&) { return Words<DisplayName>(W::kEndsWith, {u"ia"}); }, 16, true},
      {"a wildcard inside a word", [](auto&) { return Words<DisplayName>(W::kContains, {u"j*n"}); }, 50, true},
      {"a star that is no wildcard",
       [](auto&) { return Words<DisplayName>(W::kContains, {u"j*n"}, W::kMatchAny, FALSE, FALSE); }, 0, true},
      {"letter case that matters",
       [](auto&) { return Words<DisplayName>(W::kContains, {u"Smith"}, W::kMatchAny, TRUE); }, 38, true},
      {"does not contain", [](auto&) { return Words<DisplayName>(W::kNotContains, {u"smith"}); },
       static_cast<int>(Server().ExpectNumber("ALL_USERS")) - 57, true},
      {"contains none of the words",
       [](auto&) {
         // With any-word matching, the negation drops every user who has at least one of the
         // words, the same 77 as above.
         return Words<DisplayName>(W::kNotContains, {u"smith", u"jones"});
       },
       static_cast<int>(Server().ExpectNumber("ALL_USERS")) - 77, true},
      {"does not contain all words",
       [](auto&) {
         // Here the whole of "contains all words" is negated. Only the 3 users with both words
         // drop out; someone with just "smith" stays selected.
         return Words<DisplayName>(W::kNotContains, {u"smith", u"john"}, W::kMatchAll);
       },
       static_cast<int>(Server().ExpectNumber("ALL_USERS")) - 3, true},
      {"equals none of the words",
       [](auto&) {
         return Words<DisplayName>(W::kIsNot, {u"Rita Remote", u"Rolf Remote"});
       },
       static_cast<int>(Server().ExpectNumber("ALL_USERS")) - 2, true},
      {"an empty address", [](auto&) { return Words<Email>(W::kIsEmpty, {}); }, 1, true},
      {"an address", [](auto&) { return Words<Email>(W::kIsNotEmpty, {}); },
       static_cast<int>(Server().ExpectNumber("ALL_USERS")) - 1, true},
      {"an address of the domain", [](auto&) { return Words<Email>(W::kEndsWith, {u"@example.test"}); }, kSome, true},
  };
  for (const Case& c : cases) ExpectSameSelection(*this, c);
}

TEST_F(MembershipConditionsTest, WordExceptionSearchAndEvaluationSelectTheSameUsers) {
  // The last row is not applied to the search because the directory compares display names without
  // regard to case. Excluding "smith" there would drop 57 users although only 38 have "Smith", and
  // the 19 lost could not be brought back by testing the results.
  const std::vector<Case> cases = {
      {"the exception of any word",
       [](auto&) {
         // The exception of a positive test must give the same count as the negated condition in
         // the test above, all users less 77.
         return Words<CZEVOKADUserWordsDisplayName>(W::kContains, {u"smith", u"jones"});
       },
       static_cast<int>(Server().ExpectNumber("ALL_USERS")) - 77, true},
      {"the exception of all words",
       [](auto&) {
         return Words<CZEVOKADUserWordsDisplayName>(W::kContains, {u"smith", u"john"}, W::kMatchAll);
       },
       static_cast<int>(Server().ExpectNumber("ALL_USERS")) - 3, true},
      {"the exception of an empty address", [](auto&) { return Words<CZEVOKADUserWordsEmailAddress>(W::kIsEmpty, {}); },
       static_cast<int>(Server().ExpectNumber("ALL_USERS")) - 1, true},
      {"the exception of letter case",
       [](auto&) { return Words<CZEVOKADUserWordsDisplayName>(W::kContains, {u"Smith"}, W::kMatchAny, TRUE); },
       static_cast<int>(Server().ExpectNumber("ALL_USERS")) - 38, false},
  };
  for (const Case& c : cases) ExpectSameSelection(*this, c);
}

TEST_F(MembershipConditionsTest, WordSearchFormsAndMultiValuedAttributes) {
  BOOL applied = FALSE;
  BOOL testEach = FALSE;
  // The example filters.
  {
    std::unique_ptr<CVOKInfoBlock> made = Words<DisplayName>(W::kContains, {u"smith", u"jones"});
    CZIBVOKADSearchParms parms;
    ASSERT_TRUE(static_cast<CVOKCondition&>(*made).EvaluateValue(&parms, &applied, &testEach));
    EXPECT_TRUE(applied);
    EXPECT_FALSE(testEach);
    CVOKString filter;
    ASSERT_TRUE(parms.BuildFilter(filter));
    // Each word gets a star on both sides for "contains", and the words are joined with OR because
    // any one of them is enough.
    EXPECT_EQ(Utf8(filter.GetCString()), "(|(displayName=*smith*)(displayName=*jones*))");
    made = Words<DisplayName>(W::kBeginsWith, {u"j*n"});
    // Every condition gets new parameters, so that each filter holds the criteria of one condition
    // only.
    CZIBVOKADSearchParms starts;
    ASSERT_TRUE(static_cast<CVOKCondition&>(*made).EvaluateValue(&starts, &applied, &testEach));
    ASSERT_TRUE(starts.BuildFilter(filter));
    // The star typed inside the word stays a wildcard, and "begins with" adds one more at the end:
    // "j*n" becomes "j*n*".
    EXPECT_EQ(Utf8(filter.GetCString()), "(displayName=j*n*)");
    // "Is empty" is the absence of the attribute, "is not empty" its
    // presence.
    made = Words<Email>(W::kIsEmpty, {});
    CZIBVOKADSearchParms empty;
    ASSERT_TRUE(static_cast<CVOKCondition&>(*made).EvaluateValue(&empty, &applied, &testEach));
    ASSERT_TRUE(empty.BuildFilter(filter));
    EXPECT_EQ(Utf8(filter.GetCString()), "(!(mail=*))");
    made = Words<Email>(W::kIsNotEmpty, {});
    CZIBVOKADSearchParms present;
    ASSERT_TRUE(static_cast<CVOKCondition&>(*made).EvaluateValue(&present, &applied, &testEach));
    ASSERT_TRUE(present.BuildFilter(filter));
    EXPECT_EQ(Utf8(filter.GetCString()), "(mail=*)");
  }
  // Searches an exception cannot take.
  struct Refused {
    const char* name;
    std::unique_ptr<CVOKInfoBlock> exception;
  };
  // Both tests are negative already, so an exception of them would be a double negation. They are
  // refused with a failure and a code, not merely left unapplied.
  Refused refused[] = {
      {"a negated test", Words<CZEVOKADUserWordsDisplayName>(W::kIsNot, {u"x"})},
      {"is not empty", Words<CZEVOKADUserWordsDisplayName>(W::kIsNotEmpty, {})},
  };
  for (Refused& r : refused) {
    SCOPED_TRACE(r.name);
    CZIBVOKADSearchParms parms;
    EXPECT_FALSE(static_cast<CVOKException&>(*r.exception).EvaluateValue(&parms, &applied, &testEach));
    EXPECT_EQ(FirstCode(*r.exception), 16000115u);
  }
  std::unique_ptr<CVOKInfoBlock> noWords = Words<DisplayName>(W::kContains, {});
  CZIBVOKADSearchParms parms;
  // "Contains" with no words fails, although the tests for empty and not empty above accept the
  // same empty list.
  EXPECT_FALSE(static_cast<CVOKCondition&>(*noWords).EvaluateValue(&parms, &applied, &testEach));

  // A multi-valued attribute: any value, or with "MatchType" 1 every value.
  CZIBVOKADUser user;
  user.SetDN(Expect("USER42_DN"));
  struct Multi {
    const char16_t* word;
    DWORD kind;
    DWORD matchType;
    BOOL expected;
  };
  // The expectations need a user with at least two addresses: "x500" occurs in one but not in all,
  // ":" occurs in every one, and "smtp" begins some but not all.
  const Multi multi[] = {
      {u"x500", W::kContains, W::kMatchAny, TRUE},   {u"x500", W::kContains, W::kMatchAll, FALSE},
      {u":", W::kContains, W::kMatchAll, TRUE},      {u"smtp", W::kBeginsWith, W::kMatchAll, FALSE},
      {u"smtp", W::kBeginsWith, W::kMatchAny, TRUE},
  };
  for (const Multi& m : multi) {
    CZCVOKADObjectPropValueWords proxies;
    proxies.SetPropLDAPName(CString(u"proxyAddresses"));
    proxies.SetMatchStringType(m.kind);
    proxies.SetMatchType(m.matchType);
    proxies.GetWordList().Add(CVOKString(m.word));
    // Starts with the opposite of the expected result, so an evaluation that succeeds without
    // writing its answer fails the check.
    BOOL holds = !m.expected;
    ASSERT_TRUE(proxies.EvaluateObject(&user, &holds)) << CodesText(proxies);
    EXPECT_EQ(holds, m.expected) << Utf8(CString(m.word)) << " " << m.kind << " " << m.matchType;
  }
  // No attribute named: a failure.
  CZCVOKADObjectPropValueWords unnamed;
  BOOL holds = FALSE;
  EXPECT_FALSE(unnamed.EvaluateObject(&user, &holds));
  EXPECT_EQ(FirstCode(unnamed), 16000115u);
}

TEST_F(MembershipConditionsTest, GroupsWithoutDisplayNamesAreFoundByTheObjectKind) {
  // The object kinds take any directory object: groups have no display name.
  CZCVOKADObjectWordsDisplayName noName;
  noName.SetMatchStringType(W::kIsEmpty);
  CZIBVOKADSearchParms parms;
  const CVOKString group(u"group");
  // The object class goes in first and the condition then adds its own criterion to the same
  // parameters, so the search needs both to hold.
  parms.AddCriterion(CString(u"objectClass"), &group);
  BOOL applied = FALSE;
  BOOL testEach = FALSE;
  ASSERT_TRUE(noName.EvaluateValue(&parms, &applied, &testEach));
  CZIBVOKADObjectsAssociated found;
  ASSERT_TRUE(RunSearch(parms, found)) << CodesText(m_action);
  CZIBVOKADSearchParms all;
  all.AddCriterion(CString(u"objectClass"), &group);
  CZIBVOKADObjectsAssociated groups;
  ASSERT_TRUE(RunSearch(all, groups));
  // Without this lower bound, two empty results would pass the comparison of counts that follows.
  EXPECT_GT(groups.GetCount(), 10);
  // Equal counts mean that the empty-name criterion removed no group. The loop then asks the same
  // question of each group by evaluation.
  EXPECT_EQ(found.GetCount(), groups.GetCount());
  for (INT i = 0; i < groups.GetCount(); ++i) {
    CZIBVOKADGroup block;
    block.SetDN(groups.GetEntry(i)->m_dn.GetCString());
    BOOL holds = FALSE;
    ASSERT_TRUE(noName.EvaluateObject(&block, &holds)) << CodesText(noName);
    EXPECT_TRUE(holds);
  }
  // The user kinds refuse them.
  CZCVOKADUserWordsDisplayName userKind;
  // A word is supplied so that an empty word list cannot be the cause of the failure below; what
  // remains is the kind of the object.
  userKind.GetWordList().Add(CVOKString(u"x"));
  CZIBVOKADGroup staff;
  staff.SetDN(Below(u"CN=Staff,OU=Groups"));
  BOOL holds = FALSE;
  EXPECT_FALSE(userKind.EvaluateObject(&staff, &holds));
  EXPECT_EQ(FirstCode(userKind), 16000115u);
}

}  // namespace
}  // namespace directory_action_tests
