// The single-object directory conditions against the private directory
// server (reachable, valid, class, exists, below chosen objects, mailbox),
// the texts and exceptions of every kind, the collection of users by a
// search the conditions write themselves into, and the directory-user
// conditions of the mailbox assignment kind.
#include <memory>
#include <vector>

#include "directory/tests/ad_conditions_fixture.h"
#include "engine/assignment.h"
#include "infoblock/associated/associated.h"
#include "infoblock/rules/block_rules.h"
#include "directory/actions/locate_actions.h"
#include "service/install/install_settings.h"
#include "service/service_block.h"
#include "system/access/account_blocks.h"

namespace directory_action_tests {
namespace {

using DirectoryConditionsTest = ADConditionsTest;

// A GUID, a DN or a SID is each enough for an object to be valid, and a block with none of them is
// not. The answer comes from the block alone, whether or not the directory has such an object.
TEST_F(DirectoryConditionsTest, ValidObjectsNeedNoDirectory) {
  CZCVOKADObjectIsValid valid;
  CZIBVOKADObject guidOnly;
  GUID guid{};
  // One field that is not zero is enough for the GUID to count as filled, which the assertion
  // below makes sure of before the row relies on it.
  guid.Data1 = 0x6BA7B810;
  guidOnly.GetObjectGUID().SetValue(guid);
  ASSERT_FALSE(guidOnly.GetObjectGUID().IsEmpty());
  CZIBVOKADObject dnOnly;
  dnOnly.SetDN(Expect("USER42_DN"));
  CZIBVOKADObject sidOnly;
  const BYTE sidBytes[] = {1, 1, 0, 0, 0, 0, 0, 5, 18, 0, 0, 0};
  sidOnly.GetObjectSID().SetData(sidBytes, sizeof(sidBytes));
  CZIBVOKADObject nothing;
  struct Row {
    const char* name;
    CZIBVOKADObject* object;
    BOOL expected;
  } rows[] = {
      {"a GUID", &guidOnly, TRUE}, {"a DN", &dnOnly, TRUE}, {"a SID", &sidOnly, TRUE}, {"nothing", &nothing, FALSE}};
  const unsigned long long before = platform::DirectoryRequestCount();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Starts as the opposite of the expected answer, so an evaluation that succeeds without
    // setting the result fails the row.
    BOOL holds = !row.expected;
    ASSERT_TRUE(valid.EvaluateObject(row.object, &holds)) << CodesText(valid);
    EXPECT_EQ(holds, row.expected);
  }
  // Taken over all the rows together: even the object that has only a DN must not be looked up.
  EXPECT_EQ(platform::DirectoryRequestCount(), before);
}

// Compares an object's most specific class with the enabled entries of the condition's list, and
// checks the description that goes with each list.
TEST_F(DirectoryConditionsTest, ObjectClassIsTheMostSpecificClass) {
  // Fills the condition's list with one entry for each pair of class name and enabled flag. The
  // assertions inside leave only this lambda when they fail, and the test itself goes on.
  const auto classes = [](CZCVOKADObjectClass& condition,
                          std::initializer_list<std::pair<const char16_t*, BOOL>> list) {
    for (const auto& [name, enabled] : list) {
      auto* entry = DYNAMIC_DOWNCAST(CZIBVOKADSchemaClass, condition.GetSchemaClasses().CreateSubBlock(
                                                               RUNTIME_CLASS(CZIBVOKADSchemaClass), 1, CString(), -1));
      ASSERT_NE(entry, nullptr);
      entry->GetLDAPDisplayName() = CString(name);
      const mBOOL on(enabled);
      ASSERT_TRUE(entry->SetDataItemValue(u"Enabled", &on));
    }
  };
  struct Row {
    const char* name;
    // The arrays behind these lists live as long as the table they are written in. A Row copied to
    // somewhere that outlives the table would point at arrays that are gone.
    std::initializer_list<std::pair<const char16_t*, BOOL>> list;
    BOOL expected;
    DWORD description;
  };
  // Only enabled entries count, for the answer and for the text. With "user" off and "group" on,
  // one entry is left: a user does not match, and the text is the one for a single class,
  // 15001263. Two enabled entries or none give 15001264. "person" does not match although a user
  // derives from it.
  const Row rows[] = {
      {"user", {{u"user", TRUE}}, TRUE, 15001263},
      {"a class it derives from", {{u"person", TRUE}}, FALSE, 15001263},
      {"user switched off", {{u"user", FALSE}, {u"group", TRUE}}, FALSE, 15001263},
      {"one of several", {{u"group", TRUE}, {u"USER", TRUE}}, TRUE, 15001264},
      {"an empty list", {}, FALSE, 15001264},
  };
  CZIBVOKADUser user;
  user.SetDN(Expect("USER42_DN"));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CZCVOKADObjectClass condition;
    classes(condition, row.list);
    BOOL holds = !row.expected;
    ASSERT_TRUE(condition.EvaluateObject(&user, &holds)) << CodesText(condition);
    EXPECT_EQ(holds, row.expected);
    EXPECT_EQ(condition.GetTextResourceID(18), row.description);
  }
}

// Goes from existence to mailboxes, then to accounts that are found through their SID, and last to
// the installation of a service, whose condition builds on the account's. The SIDs read on the way
// are used again in the later parts.
TEST_F(DirectoryConditionsTest, ExistenceAndMailboxes) {
  CZIBVOKADUser present;
  present.SetDN(Expect("USER42_DN"));
  CZIBVOKADUser gone;
  gone.SetDN(Below(u"CN=Nobody Here,OU=Users"));
  CZIBVOKADUser unnamed;
  // This block has no DN, only a common name in its cache, so it has to be searched for by name.
  // Finding nothing is an answer here as well.
  const CVOKString cn(u"Nobody Here Either");
  unnamed.GetPropCache().SetProp(u"cn", &cn);
  CZIBVOKADUser remote;
  remote.SetDN(Below(u"CN=Rolf Remote,OU=Remote,OU=Users"));
  struct Row {
    const char* name;
    CZIBVOKADUser* user;
    BOOL exists;
  } rows[] = {
      {"a user", &present, TRUE}, {"a DN the directory lacks", &gone, FALSE}, {"a name not found", &unnamed, FALSE}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CZCVOKADObjectExists exists;
    BOOL holds = !row.exists;
    ASSERT_TRUE(exists.EvaluateObject(row.user, &holds)) << CodesText(exists);
    EXPECT_EQ(holds, row.exists);
    // Absence is a result and not a failure: the evaluation returns TRUE, the answer is FALSE and
    // no error is left on the condition.
    EXPECT_EQ(exists.GetErrorCount(), 0);
    CZEVOKADObjectExists exception;
    ASSERT_TRUE(exception.Evaluate(row.user, holds));
    // The exception gives the opposite answer for the same user and, like the condition, succeeds
    // when the object is missing.
    EXPECT_EQ(holds, row.exists ? FALSE : TRUE);
  }

  CZCVOKADObjectHasMailbox mailbox;
  EXPECT_TRUE(mailbox.IsIntensive());
  BOOL holds = FALSE;
  ASSERT_TRUE(mailbox.EvaluateObject(&present, &holds)) << CodesText(mailbox);
  EXPECT_TRUE(holds);
  ASSERT_TRUE(mailbox.EvaluateObject(&remote, &holds)) << CodesText(mailbox);
  EXPECT_FALSE(holds);

  // An account reaches its directory object through its SID alone.
  CVOKSID sid;
  // Read from the directory once. The account below and several of the service rows are given this
  // SID to stand for an account that has a mailbox.
  ASSERT_TRUE(present.ReadNamedValue(CString(u"LDAP=objectSID"), &sid)) << CodesText(present);
  CZIBVOKAccount account;
  account.GetSID() = sid;
  CZCVOKAccountHasMailbox accountMailbox;
  EXPECT_TRUE(accountMailbox.IsIntensive());
  ASSERT_TRUE(accountMailbox.EvaluateObject(&account, &holds)) << CodesText(accountMailbox);
  EXPECT_TRUE(holds);
  CZEVOKAccountHasMailbox accountException;
  ASSERT_TRUE(accountException.Evaluate(&account, holds));
  EXPECT_FALSE(holds);
  CZIBVOKAccount noSid;
  // Without a SID there is no way to the directory object. The evaluation itself fails with
  // 16000115, so a caller must not read this as an account without a mailbox.
  EXPECT_FALSE(accountMailbox.EvaluateObject(&noSid, &holds));
  EXPECT_EQ(FirstCode(accountMailbox), 16000115u);
  // A directory object is no account.
  EXPECT_FALSE(accountMailbox.EvaluateObject(&present, &holds));
  EXPECT_EQ(FirstCode(accountMailbox), 16000115u);

  // A service's installation makes its mailbox only for a logon by its own
  // mailbox, when the account is made with it or has none yet.
  CVOKSID remoteSid;
  // The SID of the user who was just found to have no mailbox, for the row that needs such an
  // account.
  ASSERT_TRUE(remote.ReadNamedValue(CString(u"LDAP=objectSID"), &remoteSid)) << CodesText(remote);
  // A null sid leaves the service's account without one. With logon type 2 and a new account the
  // answer is TRUE even then, so the account is not looked up. With an existing account the answer
  // is the opposite of whether it has a mailbox: sid gives FALSE and remoteSid gives TRUE. Types 0
  // and 1 give FALSE whatever the account is.
  struct ServiceRow {
    const char* name;
    DWORD logonType;
    BOOL accountCreate;
    const CVOKSID* sid;
    BOOL makes;
  } serviceRows[] = {
      {"no mail logon", 0, TRUE, &sid, FALSE},
      {"a profile logon", 1, TRUE, &sid, FALSE},
      {"its mailbox, a new account", 2, TRUE, nullptr, TRUE},
      {"its mailbox, an account with one", 2, FALSE, &sid, FALSE},
      {"its mailbox, an account without one", 2, FALSE, &remoteSid, TRUE},
  };
  for (const ServiceRow& row : serviceRows) {
    SCOPED_TRACE(row.name);
    CZIBVOKService service(CZIBVOKService::kClassID, nullptr);
    const mDWORD type(row.logonType);
    // The logon type is set by the name of its value, so the row depends on the settings block
    // answering to "LogonType".
    ASSERT_TRUE(service.GetMailLogonSettings()->SetDataItemValue(u"LogonType", &type));
    service.GetInstallSettings()->SetAccountCreate(row.accountCreate);
    if (row.sid != nullptr) service.GetInstallSettings()->GetAccount()->GetSID() = *row.sid;
    CZCVOKServiceInstallMailboxCreate makes;
    holds = !row.makes;
    ASSERT_TRUE(makes.EvaluateObject(&service, &holds)) << CodesText(makes);
    EXPECT_EQ(holds, row.makes);
  }
  // An account the base condition cannot place fails the evaluation.
  CZIBVOKService unplaced(CZIBVOKService::kClassID, nullptr);
  // Type 2 with an existing account is the one combination that needs the account's mailbox. This
  // account has no SID, so the 16000115 of the account condition has to come through and not turn
  // into an answer.
  const mDWORD mailboxLogon(2);
  ASSERT_TRUE(unplaced.GetMailLogonSettings()->SetDataItemValue(u"LogonType", &mailboxLogon));
  unplaced.GetInstallSettings()->SetAccountCreate(FALSE);
  CZCVOKServiceInstallMailboxCreate failing;
  EXPECT_FALSE(failing.EvaluateObject(&unplaced, &holds));
  EXPECT_EQ(FirstCode(failing), 16000115u);
}

// Asks once with the server of the fixture and once with an address where nothing listens. Both
// evaluations succeed and only the answer differs.
TEST_F(DirectoryConditionsTest, AvailabilityIsAnAnswerNotAFailure) {
  CZCVOKADIsAvailable available;
  CVOKInfoBlock anything;
  BOOL holds = FALSE;
  // The condition is about the directory and not about the object, so any block will do.
  ASSERT_TRUE(available.EvaluateObject(&anything, &holds)) << CodesText(available);
  EXPECT_TRUE(holds);
  // A directory that cannot be reached: FALSE, without errors, and the
  // application's root is not touched.
  ASSERT_TRUE(platform::SetDirectoryServer(u"ldapi://%2Ftmp%2Fvok-no-directory-here", 200, 200));
  // A connection kept from the first half could still answer for the old server, so the
  // connections are dropped before the next question.
  platform::ResetDirectoryConnections();
  // A new condition, so that no state of the first one takes part in the answer.
  CZCVOKADIsAvailable unreachable;
  holds = TRUE;
  ASSERT_TRUE(unreachable.EvaluateObject(&anything, &holds)) << CodesText(unreachable);
  EXPECT_FALSE(holds);
  EXPECT_EQ(unreachable.GetErrorCount(), 0);
  // Had the failed attempt marked the shared root as not available, everything else that uses this
  // root would stop working along with it.
  EXPECT_FALSE(Root()->IsNotAvailable());
  // Points the machine back at the test server. The setting is shared, so the tests that follow
  // would otherwise look for the directory at the dead address.
  ASSERT_TRUE(Server().PointMachineRoot());
}

// The condition gets its parents through a lookup, so the test builds a small block tree for it
// first. The second part covers a condition without a lookup and the hand-over of a lookup by the
// exception.
TEST_F(DirectoryConditionsTest, ChildrenOfDirectoryObjects) {
  // The parents: the sub-blocks of a block the lookup finds.
  CVOKInfoBlock holder;
  // The name is the second step of the lookup "Parent.Parents": from the condition up to its
  // owner, then down to the sub-block called "Parents". Renaming the block breaks the path.
  holder.SetName(CString(u"Parents"));
  auto* users =
      DYNAMIC_DOWNCAST(CZIBVOKADContainer, holder.CreateSubBlock(RUNTIME_CLASS(CZIBVOKADContainer), 0, CString(), -1));
  ASSERT_NE(users, nullptr);
  users->SetDN(CString(u"OU=Sales,DC=corp,DC=local"));
  CZCVOKADObjectIsChildOfADObjects condition(CZCVOKADObjectIsChildOfADObjects::kClassID,
                                             CVOKLookup(CString(u"Parent.Parents")));
  CVOKInfoBlock owner;
  // Both blocks have to hang below the same owner before the evaluation, because the path starts
  // at the condition's parent.
  owner.AddSubBlock(&condition, 0);
  owner.AddSubBlock(&holder, 0);
  struct Row {
    const char16_t* dn;
    BOOL expected;
  };
  // A match ignores case, may lie at any depth and includes the parent itself. It has to begin at
  // a whole name: "OU=WestSales" merely ends in the same letters. In "CN=Ann\,OU=Sales" the comma
  // is escaped, so all of it is one common name directly below "DC=corp".
  const Row rows[] = {
      {u"CN=Ann,OU=Sales,DC=corp,DC=local", TRUE},
      {u"cn=ann,ou=sales,dc=CORP,dc=local", TRUE},
      {u"CN=Bob,OU=East,OU=Sales,DC=corp,DC=local", TRUE},
      {u"OU=Sales,DC=corp,DC=local", TRUE},
      // Names that only end like the parent.
      {u"CN=Ann,OU=WestSales,DC=corp,DC=local", FALSE},
      {u"CN=Ann\\,OU=Sales,DC=corp,DC=local", FALSE},
      {u"CN=Ann,DC=corp,DC=local", FALSE},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Utf8(CString(row.dn)));
    CZIBVOKADObject object;
    object.SetDN(CString(row.dn));
    BOOL holds = !row.expected;
    // The lambda collects the condition's error text only when the assertion fails, so the rows
    // that pass do not pay for it.
    ASSERT_TRUE(condition.EvaluateObject(&object, &holds)) << [&] {
      CVOKString text;
      condition.GetErrorsText(text, TRUE, TRUE);
      return Utf8(text.GetCString());
    }();
    EXPECT_EQ(holds, row.expected);
  }
  // Both blocks are locals of this test, so they are taken out of the owner again and not left in
  // it when it is destroyed.
  owner.RemoveSubBlock(&holder);
  owner.RemoveSubBlock(&condition);

  // The factory's condition and exception have no parents to look for.
  CZIBVOKADObject object;
  object.SetDN(CString(u"CN=Ann,OU=Sales,DC=corp,DC=local"));
  // Made without a lookup. Having no parents to compare with is an error, 16000115, and not the
  // answer FALSE.
  CZCVOKADObjectIsChildOfADObjects unset;
  BOOL holds = FALSE;
  EXPECT_FALSE(unset.EvaluateObject(&object, &holds));
  EXPECT_EQ(FirstCode(unset), 16000115u);
  CZEVOKADObjectIsChildOfADObjects exception;
  EXPECT_FALSE(exception.Evaluate(&object, holds));
  // The exception hands its lookup to its condition.
  CZEVOKADObjectIsChildOfADObjects given(CVOKLookup(CString(u"Parent.Parents")));
  // The count of steps shows that the lookup reached the embedded condition, without having to
  // resolve it.
  EXPECT_GT(given.GetEmbeddedCondition().GetParentLookup().GetStepCount(), 0);
}

// Checks which text each condition picks by the kind asked for and by its own state: the number of
// selected objects, the section, or the word test. Nothing is looked up for this.
TEST_F(DirectoryConditionsTest, TextsByKindAndSelection) {
  CZCVOKADUserBelongsToADGroup groups;
  CZCVOKADObjectBelongsToADContainer containers;
  EXPECT_EQ(groups.GetTextResourceID(1), 15000750u);
  EXPECT_EQ(containers.GetTextResourceID(1), 15001253u);
  // These arrays run in step with counts. The text changes at 1, 2 and 10 entries: 2 and 9 both
  // give 15000742 for groups, while 10 gives 15000778. A new count needs an entry in both arrays.
  const DWORD groupTexts[] = {15000729, 15000730, 15000742, 15000742, 15000778};
  const DWORD containerTexts[] = {15001254, 15001255, 15001256, 15001256, 15001257};
  const INT counts[] = {0, 1, 2, 9, 10};
  for (size_t i = 0; i < std::size(counts); ++i) {
    // Only the number of entries matters for the text, so the lists are resized and their records
    // are never filled in.
    groups.GetSelected().SetSize(counts[i]);
    containers.GetSelected().SetSize(counts[i]);
    EXPECT_EQ(groups.GetTextResourceID(18), groupTexts[i]) << counts[i];
    EXPECT_EQ(containers.GetTextResourceID(18), containerTexts[i]) << counts[i];
  }
  // The group exception hands every kind to its condition; other
  // exceptions answer a section's summary themselves.
  CZEVOKADUserBelongsToADGroup groupException;
  CZEVOKADUserBelongsToADContainer containerException;
  const mINT section(1);
  ASSERT_TRUE(groupException.SetDataItemValue(u"SectionIndex", &section));
  ASSERT_TRUE(containerException.SetDataItemValue(u"SectionIndex", &section));
  // This is the group condition's own text for an empty selection, which shows that the question
  // was passed on. The container exception below gives a text of its own for the same section and
  // kind.
  EXPECT_EQ(groupException.GetTextResourceID(17), 15000729u);
  EXPECT_EQ(containerException.GetTextResourceID(17), 15000543u);
  EXPECT_EQ(containerException.GetTextResourceID(1), 15000751u);

  // Word kinds: their names, and the descriptions by the word test.
  struct Row {
    const char* name;
    // Held through the base class so that one loop serves all the kinds. The row owns the
    // condition, and the conditions change as the loop goes on.
    std::unique_ptr<CZCVOKADObjectPropValueWords> words;
    DWORD title;
    DWORD notConfigured;
    DWORD containsOne;
    DWORD containsAll;
    DWORD isEmpty;
    DWORD notEndsSeveral;
  };
  // The two display-name kinds differ only in their title and in the text for a condition not yet
  // configured. From there on they share the same texts, while the e-mail kind has its own
  // throughout.
  Row rows[] = {
      {"display name", std::make_unique<CZCVOKADObjectWordsDisplayName>(), 15001292, 15001293, 15000812, 15000811,
       15000921, 15000969},
      {"user's display name", std::make_unique<CZCVOKADUserWordsDisplayName>(), 15000828, 15000809, 15000812, 15000811,
       15000921, 15000969},
      {"e-mail address", std::make_unique<CZCVOKADUserWordsEmailAddress>(), 15000827, 15000813, 15000816, 15000815,
       15000932, 15000979},
  };
  const mBOOL yes(TRUE);
  for (Row& row : rows) {
    SCOPED_TRACE(row.name);
    CZCVOKADObjectPropValueWords& w = *row.words;
    EXPECT_EQ(w.GetTextResourceID(1), row.title);
    // Asked before "Configured" is set: until then this text is given, whatever the word test is.
    EXPECT_EQ(w.GetTextResourceID(18), row.notConfigured);
    ASSERT_TRUE(w.SetDataItemValue(u"Configured", &yes));
    // The checks from here on build on each other. Words and settings add up on the same
    // condition, so changing the order of the steps changes the expected texts.
    w.GetWordList().Add(CVOKString(u"a"));
    EXPECT_EQ(w.GetTextResourceID(18), row.containsOne);
    w.GetWordList().Add(CVOKString(u"b"));
    w.SetMatchType(CZCVOKTypeWords::kMatchAll);
    EXPECT_EQ(w.GetTextResourceID(18), row.containsAll);
    // The list still holds "a" and "b", but a test for an empty value has no use for words, so the
    // text does not mention them.
    w.SetMatchStringType(CZCVOKTypeWords::kIsEmpty);
    EXPECT_EQ(w.GetTextResourceID(18), row.isEmpty);
    w.SetMatchStringType(CZCVOKTypeWords::kNotEndsWith);
    // The two words count again, which is why the text for several words is expected here.
    EXPECT_EQ(w.GetTextResourceID(18), row.notEndsSeveral);
  }
  CZCVOKADObjectPropValue value;
  // The tables are indexed by the constants of the word test, so their entries have to stay in the
  // order of those constants.
  EXPECT_EQ(value.GetWords().GetWordTexts().single[CZCVOKTypeWords::kContains], 15001267u);
  EXPECT_EQ(value.GetWords().GetWordTexts().general[CZCVOKTypeWords::kIsNotEmpty], 15001280u);
  // The configuration-only kinds cannot be evaluated.
  CZCVOKADUserSpecific specific;
  CZIBVOKADUser user;
  BOOL holds = FALSE;
  EXPECT_FALSE(specific.EvaluateObject(&user, &holds));
  CZIBVOKADObject object;
  // The object is given the DN of a user who exists, so the failure below comes from the kind of
  // condition and not from an object that cannot be found.
  object.SetDN(Expect("USER42_DN"));
  EXPECT_FALSE(value.EvaluateObject(&object, &holds));
}

// Makes every exception through its runtime class and checks its class ID, its direct base class
// and the condition it carries.
TEST_F(DirectoryConditionsTest, ExceptionsEmbedTheirConditions) {
  struct Row {
    const CRuntimeClass* exception;
    DWORD exceptionId;
    const CRuntimeClass* condition;
    DWORD conditionId;
    const CRuntimeClass* recordBase;
  };
  // The two exceptions for a user in a container or a group derive from the ones for objects in
  // general. The others derive directly from CVOKException.
  const Row rows[] = {
      {RUNTIME_CLASS(CZEVOKADObjectExists), 14000109, RUNTIME_CLASS(CZCVOKADObjectExists), 14000093,
       RUNTIME_CLASS(CVOKException)},
      {RUNTIME_CLASS(CZEVOKADObjectIsChildOfADObjects), 14000118, RUNTIME_CLASS(CZCVOKADObjectIsChildOfADObjects),
       14000117, RUNTIME_CLASS(CVOKException)},
      {RUNTIME_CLASS(CZEVOKAccountHasMailbox), 14000167, RUNTIME_CLASS(CZCVOKAccountHasMailbox), 14000166,
       RUNTIME_CLASS(CVOKException)},
      {RUNTIME_CLASS(CZEVOKADObjectBelongsToADContainer), 14000217, RUNTIME_CLASS(CZCVOKADObjectBelongsToADContainer),
       14000216, RUNTIME_CLASS(CVOKException)},
      {RUNTIME_CLASS(CZEVOKADUserBelongsToADContainer), 14000172, RUNTIME_CLASS(CZCVOKADUserBelongsToADContainer),
       14000171, RUNTIME_CLASS(CZEVOKADObjectBelongsToADContainer)},
      {RUNTIME_CLASS(CZEVOKADObjectBelongsToADGroup), 14000219, RUNTIME_CLASS(CZCVOKADObjectBelongsToADGroup), 14000218,
       RUNTIME_CLASS(CVOKException)},
      {RUNTIME_CLASS(CZEVOKADUserBelongsToADGroup), 14000170, RUNTIME_CLASS(CZCVOKADUserBelongsToADGroup), 14000169,
       RUNTIME_CLASS(CZEVOKADObjectBelongsToADGroup)},
      {RUNTIME_CLASS(CZEVOKADObjectWordsDisplayName), 14000222, RUNTIME_CLASS(CZCVOKADObjectWordsDisplayName), 14000221,
       RUNTIME_CLASS(CVOKException)},
      {RUNTIME_CLASS(CZEVOKADUserWordsDisplayName), 14000201, RUNTIME_CLASS(CZCVOKADUserWordsDisplayName), 14000197,
       RUNTIME_CLASS(CVOKException)},
      {RUNTIME_CLASS(CZEVOKADUserWordsEmailAddress), 14000202, RUNTIME_CLASS(CZCVOKADUserWordsEmailAddress), 14000198,
       RUNTIME_CLASS(CVOKException)},
      {RUNTIME_CLASS(CZEVOKADUserSpecific), 14000183, RUNTIME_CLASS(CZCVOKADUserSpecific), 14000182,
       RUNTIME_CLASS(CVOKException)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.exception->m_lpszClassName);
    // CreateObject hands over a new object that the caller has to delete, hence the unique_ptr. It
    // also proves that the class can be made from its runtime class alone.
    std::unique_ptr<CObject> made(row.exception->CreateObject());
    auto* exception = DYNAMIC_DOWNCAST(CVOKException, made.get());
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(exception->GetClassID(), row.exceptionId);
    // Compares the immediate base only, so a class slipped in between would fail here even if the
    // kind checks still held.
    EXPECT_EQ(row.exception->m_pBaseClass, row.recordBase);
    CVOKCondition* condition = exception->GetCondition();
    ASSERT_NE(condition, nullptr);
    EXPECT_EQ(condition->GetRuntimeClass(), row.condition);
    EXPECT_EQ(condition->GetClassID(), row.conditionId);
    // The condition has to know that it stands inside an exception. The exception sets this up
    // itself, since nothing here does.
    EXPECT_TRUE(condition->IsInException());
  }
}

// Finds the users in two ways and compares them: once by the search the conditions write
// themselves into, and once by testing every user of the domain against the same three blocks. A
// filter that selects differently from the direct evaluation shows up as a difference.
TEST_F(DirectoryConditionsTest, UsersAreCollectedByTheSearchTheConditionsWrite) {
  // Members of Team Outer's nested groups and users whose address ends in
  // the domain, outside the Remote unit: the group and word kinds are
  // searched, the container exception is tested on each user found.
  CVOKInfoBlock holder;
  CZCVOKADUserBelongsToADGroup groups;
  CZIBVOKADGroup outer;
  outer.SetDN(Below(u"CN=Loop West,OU=Teams"));
  // Turns the group block into a record of the condition's list. The record is what counts from
  // here on, and a null result would leave the condition with nothing selected.
  ASSERT_NE(groups.GetSelected().AddAssociatedFrom(&outer), nullptr);
  CZCVOKADUserWordsEmailAddress mail;
  mail.SetMatchStringType(CZCVOKTypeWords::kEndsWith);
  mail.GetWordList().Add(CVOKString(u"@example.test"));
  CZEVOKADUserBelongsToADContainer notRemote;
  CZIBVOKADContainer remote;
  remote.SetDN(Below(u"OU=Remote,OU=Users"));
  // The selection belongs to the condition inside the exception. The exception only turns its
  // answer round, so this names the unit whose users are left out.
  ASSERT_NE(notRemote.GetEmbeddedCondition().GetSelected().AddAssociatedFrom(&remote), nullptr);
  holder.AddSubBlock(&groups, 0);
  holder.AddSubBlock(&mail, 0);
  holder.AddSubBlock(&notRemote, 0);

  // The search needs its root and its depth before the conditions are offered to it. They add to
  // the filter and do not choose where to search.
  CZIBVOKADSearchParmsADUsers parms;
  InitRoot();
  parms.SetIncludeSubcontainers(TRUE);
  ASSERT_NE(parms.AddRoot(Root()), nullptr);
  CZAVOKADSearch search;
  CZIBVOKADUsersAssociated results;
  const CVOKArrayPtrRuntimeClass preferred;
  // The conditions write what they can into parms, the search action runs it and the users end up
  // in results. The failure message reads the error codes from the holder.
  ASSERT_TRUE(VOKSelectObjectsByConditions(holder, &holder, &results, &parms, &search, preferred)) << CodesText(holder);
  // Loop West holds Loop East, which holds it: users 210 to 213.
  DNs collected;
  for (INT i = 0; i < results.GetCount(); ++i) collected.insert(DNKey(results.GetEntry(i)->m_dn.GetCString()));
  // The two groups contain each other, so following the membership has to stop by itself. The set
  // keeps duplicates, so a user reached through both groups would raise the count above 4.
  EXPECT_EQ(collected.size(), 4u);
  DNs expected;
  for (const CString& dn : Users()) {
    CZIBVOKADUser user;
    user.SetDN(dn);
    BOOL inGroups = FALSE;
    BOOL withMail = FALSE;
    BOOL notExcluded = FALSE;
    ASSERT_TRUE(groups.EvaluateObject(&user, &inGroups));
    ASSERT_TRUE(mail.EvaluateObject(&user, &withMail));
    ASSERT_TRUE(notRemote.Evaluate(&user, notExcluded));
    // The exception's answer is already negated, so the three flags are simply combined with
    // "and", just as the search has to combine its conditions.
    if (inGroups && withMail && notExcluded) expected.insert(DNKey(dn));
  }
  EXPECT_EQ(collected, expected);
  // The three blocks were declared after the holder and are destroyed before it, so they have to
  // be taken out first or the holder would be left pointing at dead blocks.
  holder.RemoveSubBlock(&notRemote);
  holder.RemoveSubBlock(&mail);
  holder.RemoveSubBlock(&groups);
}

// Checks which condition and exception blocks a new mailbox assignment is made with, in which
// order, and that they stay out of play until a user configures them.
TEST_F(DirectoryConditionsTest, MailboxAssignmentsHoldTheDirectoryUserKinds) {
  CZPVOKAssignmentExchangeMailboxes assignment;
  // The order counts: the blocks are compared place by place, so a kind added to the assignment
  // has to be entered here at the same position.
  const DWORD expected[] = {14000178, 14000176, 14000174, 14000173, 14000169, 14000171, 14000197, 14000198,
                            14000172, 14000175, 14000177, 14000170, 14000179, 14000201, 14000202};
  std::vector<CVOKInfoBlock*> blocks;
  for (INT i = 0; i < assignment.GetSubBlockCountDirect(); ++i) {
    CVOKInfoBlock* block = assignment.GetSubBlockAt(i);
    // Empty places and blocks of class 14000078 are passed over, so they may stand anywhere
    // without shifting the comparison.
    if (block != nullptr && block->GetClassID() != 14000078) blocks.push_back(block);
  }
  // Stops the test when the counts differ, because the loop below uses the index of a block for
  // expected as well.
  ASSERT_EQ(blocks.size(), std::size(expected));
  for (size_t i = 0; i < blocks.size(); ++i) {
    SCOPED_TRACE(expected[i]);
    EXPECT_EQ(blocks[i]->GetClassID(), expected[i]);
    // Every block but the server condition waits to be switched on.
    if (expected[i] == 14000173) continue;
    EXPECT_TRUE(blocks[i]->IsUserConfigured());
    EXPECT_FALSE(blocks[i]->ConditionsCheckBeforeRun());
  }
  // With nothing configured yet, the blocks being there must not count as a selection of objects.
  EXPECT_FALSE(assignment.HasObjectSelections());
}

}  // namespace
}  // namespace directory_action_tests
