// The conditions over public folders and mailboxes, with test objects
// standing in for the mail layers' objects.
#include <gtest/gtest.h>

#include <iterator>
#include <memory>

#include "core/seams.h"
#include "engine/object_conditions.h"
#include "engine_fixture.h"

namespace engine_tests {
namespace {

// A test object that answers the mail values its tests read.
class CTestMailObject : public CTestObject {
 public:
  BOOL GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) override {
    for (const auto& [valueName, value] : m_values) {
      if (name.CompareNoCase(CString(valueName)) == 0) {
        const CVOKString text{CString(value)};
        holder.SetFrom(&text);
        return TRUE;
      }
    }
    return CTestObject::GetComputedValue(name, holder);
  }
  std::vector<std::pair<const char16_t*, const char16_t*>> m_values;
};

using ObjectConditionsTest = MailObjectsTest;

void Select(CVOKMailObjectListCondition& condition, DWORD key, const char16_t* name) {
  CTestObject object;
  object.Set(key, name);
  CVOKInfoBlockAssociated* record = condition.GetSelected().AddAssociatedFrom(&object);
  ASSERT_NE(record, nullptr);
  record->m_displayName = CString(name);
}

TEST_F(ObjectConditionsTest, SelectedMailboxes) {
  CZCVOKExchangeMailboxSpecific specific;
  EXPECT_FALSE(specific.IsConfigured());
  EXPECT_EQ(specific.GetTextResourceID(18), 15000743u);
  EXPECT_EQ(specific.GetTextResourceID(1), 15000754u);
  Select(specific, 7, u"Sales");
  EXPECT_TRUE(specific.IsConfigured());
  EXPECT_EQ(specific.GetTextResourceID(18), 15000744u);
  for (DWORD key = 8; key < 18; ++key) Select(specific, key, u"More");
  EXPECT_EQ(specific.GetTextResourceID(18), 15000780u);

  CTestMailObject selected;
  selected.Set(7, u"Sales");
  CTestMailObject other;
  other.Set(3, u"Board");
  BOOL answer = FALSE;
  ASSERT_TRUE(specific.EvaluateObject(&selected, &answer)) << ErrorsOf(specific);
  EXPECT_TRUE(answer);
  ASSERT_TRUE(specific.EvaluateObject(&other, &answer));
  EXPECT_FALSE(answer);
  // An object of another kind is refused.
  CVOKInfoBlock block;
  EXPECT_FALSE(specific.EvaluateObject(&block, &answer));
}

TEST_F(ObjectConditionsTest, MailboxesByServerStoreAndStorageGroup) {
  CTestMailObject mailbox;
  mailbox.Set(1, u"Sales");
  mailbox.m_values = {
      {u"LDAP=msExchHomeServerName", u"/o=Org/ou=First/cn=Configuration/cn=Servers/cn=MAIL01"},
      {u"LDAP=homeMDB", u"CN=Mailbox Store (MAIL01),CN=First Storage Group,CN=InformationStore,CN=MAIL01,CN=Servers"},
  };
  struct Case {
    std::unique_ptr<CVOKMailObjectListCondition> condition;
    const char16_t* match;
    const char16_t* miss;
  };
  std::vector<Case> cases;
  cases.push_back({std::make_unique<CZCVOKExchangeMailboxBelongsToExchangeServer>(), u"mail01", u"MAIL02"});
  cases.push_back({std::make_unique<CZCVOKExchangeMailboxBelongsToExchangeMailboxStore>(), u"Mailbox Store (MAIL01)",
                   u"Mailbox Store (MAIL02)"});
  cases.push_back(
      {std::make_unique<CZCVOKExchangeMailboxBelongsToExchangeStorageGroup>(), u"First Storage Group", u"Second"});
  for (Case& c : cases) {
    SCOPED_TRACE(c.condition->GetRuntimeClass()->m_lpszClassName);
    BOOL answer = TRUE;
    ASSERT_TRUE(c.condition->EvaluateObject(&mailbox, &answer)) << ErrorsOf(*c.condition);
    EXPECT_FALSE(answer);
    Select(*c.condition, 20, c.miss);
    ASSERT_TRUE(c.condition->EvaluateObject(&mailbox, &answer));
    EXPECT_FALSE(answer);
    Select(*c.condition, 21, c.match);
    ASSERT_TRUE(c.condition->EvaluateObject(&mailbox, &answer));
    EXPECT_TRUE(answer);
  }
  // A mailbox that cannot answer the value fails with its errors.
  CTestMailObject silent;
  silent.Set(2, u"Legal");
  CZCVOKExchangeMailboxBelongsToExchangeMailboxStore store;
  BOOL answer = FALSE;
  EXPECT_FALSE(store.EvaluateObject(&silent, &answer));
  EXPECT_GT(store.GetErrorCount(), 0);
}

TEST_F(ObjectConditionsTest, PublicFolders) {
  CTestMailObject folder;
  folder.Set(4, u"Customer Letters");
  folder.m_values = {{u"MAPI=PR_REPLICA_SERVER", u"MAIL01"}};
  CZCVOKMapiPublicFolderWordsDisplayName words;
  words.GetWordList().Add(CString(u"letters"));
  BOOL answer = FALSE;
  ASSERT_TRUE(words.EvaluateObject(&folder, &answer)) << ErrorsOf(words);
  EXPECT_TRUE(answer);
  EXPECT_EQ(words.GetTextResourceID(1), 15000817u);

  // The replica server against the selected servers, or against the server
  // the condition lies under (ignoring case either way).
  CZCVOKMapiPublicFolderBelongsToExchangeServer server;
  server.SetType(CZCVOKMapiPublicFolderBelongsToExchangeServer::kServersSelected);
  Select(server, 9, u"mail01");
  ASSERT_TRUE(server.EvaluateObject(&folder, &answer)) << ErrorsOf(server);
  EXPECT_TRUE(answer);
  CZCVOKMapiPublicFolderBelongsToExchangeServer above;
  EXPECT_EQ(above.GetType(), CZCVOKMapiPublicFolderBelongsToExchangeServer::kServerAbove);
  EXPECT_FALSE(above.EvaluateObject(&folder, &answer)) << "no server above";
  EXPECT_EQ(ErrorsOf(above), "16000115; ");
  for (const auto& [serverName, held] : {std::pair{u"Mail01", TRUE}, std::pair{u"MAIL02", FALSE}}) {
    CTestObject holder;
    holder.Set(10, serverName);
    holder.AddSubBlock(&above, 0, CString(u"Held"));
    answer = !held;
    EXPECT_TRUE(above.EvaluateObject(&folder, &answer)) << ErrorsOf(above);
    EXPECT_EQ(answer, held);
    holder.RemoveSubBlock(&above);
  }
  // An empty replica server fails.
  CTestMailObject unknown;
  unknown.Set(5, u"Old Letters");
  unknown.m_values = {{u"MAPI=PR_REPLICA_SERVER", u""}};
  EXPECT_FALSE(server.EvaluateObject(&unknown, &answer));
  EXPECT_EQ(ErrorsOf(server), "16000128; ");

  CZCVOKMapiPublicFolderSpecific specific;
  EXPECT_FALSE(specific.IsConfigured());
  Select(specific, 4, u"Customer Letters");
  EXPECT_EQ(specific.GetTextResourceID(18), 15000799u);
  ASSERT_TRUE(specific.EvaluateObject(&folder, &answer));
  EXPECT_TRUE(answer);
  EXPECT_EQ(specific.GetSelected().GetClassID(), 13000340u);
  EXPECT_EQ(specific.GetSubBlockAt(0), &specific.GetSelected());
}

// A record class of the mail layer's public-folder selections, as this test
// stands it in.
class CTestFolderRecord : public CVOKInfoBlockAssociatedConfigID {
  DECLARE_DYNCREATE(CTestFolderRecord)
};
IMPLEMENT_DYNCREATE(CTestFolderRecord, CVOKInfoBlockAssociatedConfigID)

// Each listed kind has its own record class: the public-folder lists take
// the one installed for public folders, the server and mailbox lists keep
// theirs; a kind without one leaves the list's own.
TEST_F(ObjectConditionsTest, EachListedKindHasItsOwnRecordClass) {
  MailObjectServices().SelectionRecordClass(VOKMailObjectKind::kPublicFolder) = RUNTIME_CLASS(CTestFolderRecord);
  MailObjectServices().SelectionRecordClass(VOKMailObjectKind::kMailboxStore) = nullptr;
  CZCVOKMapiPublicFolderSpecific folders;
  CZCVOKMapiPublicFolderBelongsToExchangeServer servers;
  CZCVOKExchangeMailboxSpecific mailboxes;
  CZCVOKExchangeMailboxBelongsToExchangeMailboxStore stores;
  EXPECT_EQ(folders.GetSelected().GetRecordClass(), RUNTIME_CLASS(CTestFolderRecord));
  EXPECT_EQ(servers.GetSelected().GetRecordClass(), RUNTIME_CLASS(CVOKInfoBlockAssociatedConfigID));
  EXPECT_EQ(mailboxes.GetSelected().GetRecordClass(), RUNTIME_CLASS(CVOKInfoBlockAssociatedConfigID));
  CVOKInfoBlocksAssociated own(13000329);
  EXPECT_EQ(stores.GetSelected().GetRecordClass(), own.GetRecordClass());
  // Without the mail layer's expansion the folder conditions list nothing.
  CVOKInfoBlocksAssociated list;
  EXPECT_FALSE(folders.EvaluateAssociated(&list));
  EXPECT_FALSE(servers.EvaluateAssociated(&list));
  EXPECT_EQ(ErrorsOf(servers), "16000115; ");
}

// The mail layer's folder class, as this test stands it in: lookups name it
// "MailFolder".
class CZIBVOKMapiFolder : public CTestMailObject {
  DECLARE_DYNCREATE(CZIBVOKMapiFolder)
};
IMPLEMENT_DYNCREATE(CZIBVOKMapiFolder, CTestObject)

const CRuntimeClass* const* TestMailClassRecords(size_t* count) {
  static const CRuntimeClass* const records[] = {RUNTIME_CLASS(CZIBVOKMapiFolder)};
  if (count != nullptr) *count = std::size(records);
  return records;
}

// A folder holds messages when its container class is one of the message
// or post classes, or when it has none.
TEST_F(ObjectConditionsTest, FoldersForMessages) {
  static constexpr VOKClassRecordList kLibraries[] = {&InfoBlockClassRecords, &ConfigClassRecords, &SystemClassRecords,
                                                      &EngineClassRecords, &TestMailClassRecords};
  RegisterAllClasses(kLibraries);
  CZCVOKMapiFolderIsForMessages forMessages;
  EXPECT_EQ(forMessages.GetClassID(), 14000128u);
  const struct {
    const char16_t* containerClass;
    BOOL holdsMessages;
  } cases[] = {{u"", TRUE},         {u"IPF.Note", TRUE},         {u"IPM.Note", TRUE},  {u"IPF.Post", TRUE},
               {u"IPM.Post", TRUE}, {u"IPF.Appointment", FALSE}, {u"IPF.Task", FALSE}, {u"IPF.Note.Extra", FALSE}};
  for (const auto& c : cases) {
    SCOPED_TRACE(CString(c.containerClass).ToUtf8());
    CZIBVOKMapiFolder folder;
    folder.Set(1, u"Inbox");
    folder.m_values = {{u"MAPI=PR_CONTAINER_CLASS", c.containerClass}};
    BOOL answer = !c.holdsMessages;
    ASSERT_TRUE(forMessages.EvaluateObject(&folder, &answer)) << ErrorsOf(forMessages);
    EXPECT_EQ(answer, c.holdsMessages);
  }
  // Another kind of mail object is no folder.
  CTestMailObject mailbox;
  mailbox.Set(2, u"Sales");
  BOOL answer = FALSE;
  EXPECT_FALSE(forMessages.EvaluateObject(&mailbox, &answer));
}

// Without the mail layers no object is of their kinds.
TEST_F(ObjectConditionsTest, WithoutTheMailLayersNothingIsAMailObject) {
  SetClassRegistry(&TheClassRegistry());  // the bound registry knows no mail class
  CZCVOKExchangeMailboxSpecific specific;
  CTestMailObject mailbox;
  mailbox.Set(1, u"Sales");
  BOOL answer = FALSE;
  EXPECT_FALSE(specific.EvaluateObject(&mailbox, &answer));
  EXPECT_EQ(ErrorsOf(specific), "16000115; ");
}

}  // namespace
}  // namespace engine_tests
