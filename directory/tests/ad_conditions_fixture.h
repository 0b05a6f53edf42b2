// Shared set-up of the directory condition tests: the test organisation's
// users, a condition or exception written into a user search and run, and
// the same condition evaluated on each user, so that a test compares the two
// selections.
#pragma once

#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "directory/conditions/ad_conditions.h"
#include "directory/search/search_parms.h"
#include "directory/search/search_run.h"
#include "directory/tests/directory_actions_fixture.h"
#include "infoblock/rules/action.h"

namespace directory_action_tests {

// Directory objects by their DNs, in lower case; a DN found twice counts
// twice.
using DNs = std::multiset<std::string>;

inline std::string DNKey(const CString& dn) {
  std::string key = dn.ToUtf8();
  for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return key;
}

// How a condition or exception was offered to a search, and what it gave.
struct SearchOutcome {
  BOOL offered = FALSE;  // EvaluateValue succeeded
  BOOL applied = FALSE;
  BOOL testEach = FALSE;
  DNs selected;
};

class ADConditionsTest : public DirectoryActionsTest {
 public:
  using DirectoryActionsTest::Below;
  using DirectoryActionsTest::Expect;

  // The users of the whole domain, found once per test.
  const std::vector<CString>& Users() {
    if (m_users.empty()) {
      CZIBVOKADSearchParmsADUsers parms;
      CZIBVOKADObjectsAssociated found;
      EXPECT_TRUE(RunSearch(parms, found)) << CodesText(m_action);
      for (INT i = 0; i < found.GetCount(); ++i) m_users.push_back(found.GetEntry(i)->m_dn.GetCString());
    }
    return m_users;
  }

  // A subtree search of the domain with the parameters.
  BOOL RunSearch(CZIBVOKADSearchParms& parms, CZIBVOKADObjectsAssociated& results) {
    InitRoot();
    if (parms.GetRoots().GetSubBlockCount() == 0) {
      parms.SetIncludeSubcontainers(TRUE);
      if (parms.AddRoot(Root()) == nullptr) return FALSE;
    }
    return ADSearchRun(&m_action, &parms, &results);
  }

  // The entry's test of one object: a condition through EvaluateObject, an
  // exception through its negation.
  static BOOL Test(CVOKInfoBlock& entry, CVOKObject* object, BOOL& result) {
    result = FALSE;
    if (auto* condition = DYNAMIC_DOWNCAST(CVOKCondition, &entry)) return condition->EvaluateObject(object, &result);
    auto* exception = DYNAMIC_DOWNCAST(CVOKException, &entry);
    return exception != nullptr && exception->Evaluate(object, result);
  }

  static BOOL Offer(CVOKInfoBlock& entry, CVOKObject* parms, BOOL& applied, BOOL& testEach) {
    applied = FALSE;
    testEach = FALSE;
    if (auto* condition = DYNAMIC_DOWNCAST(CVOKCondition, &entry)) {
      return condition->EvaluateValue(parms, &applied, &testEach);
    }
    auto* exception = DYNAMIC_DOWNCAST(CVOKException, &entry);
    return exception != nullptr && exception->EvaluateValue(parms, &applied, &testEach);
  }

  // The entry tested on a new user block of each DN (a block that knows
  // only its DN reads everything else from the directory).
  DNs EvaluateEach(CVOKInfoBlock& entry, const std::vector<CString>& dns) {
    DNs selected;
    for (const CString& dn : dns) {
      CZIBVOKADUser user;
      user.SetDN(dn);
      BOOL holds = FALSE;
      EXPECT_TRUE(Test(entry, &user, holds)) << DNKey(dn) << ": " << CodesText(entry);
      if (holds) selected.insert(DNKey(dn));
    }
    return selected;
  }

  // The entry written into a user search of the domain; the objects found
  // are tested one by one when the entry asks for it or declined.
  SearchOutcome SearchWith(CVOKInfoBlock& entry) {
    SearchOutcome outcome;
    CZIBVOKADSearchParmsADUsers parms;
    InitRoot();
    parms.SetIncludeSubcontainers(TRUE);
    parms.AddRoot(Root());
    outcome.offered = Offer(entry, &parms, outcome.applied, outcome.testEach);
    if (!outcome.offered) return outcome;
    CZIBVOKADObjectsAssociated found;
    EXPECT_TRUE(RunSearch(parms, found)) << CodesText(m_action);
    std::vector<CString> dns;
    for (INT i = 0; i < found.GetCount(); ++i) dns.push_back(found.GetEntry(i)->m_dn.GetCString());
    if (outcome.applied && !outcome.testEach) {
      for (const CString& dn : dns) outcome.selected.insert(DNKey(dn));
    } else {
      outcome.selected = EvaluateEach(entry, dns);
    }
    return outcome;
  }

  // A DN of the domain as a key.
  std::string Key(const char16_t* relative) const { return DNKey(Below(relative)); }

  CVOKAction m_action;
  std::vector<CString> m_users;
};

}  // namespace directory_action_tests
