// Folders over an archive store the test fills: the messages of a folder
// walked into message blocks with the service-log lines of each, a failing
// message, an empty folder, a stop in the middle of a walk, subfolders read
// from the hierarchy table, nested folders collected breadth first, folder
// paths and subfolders created; every buffer freed and interface released.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/seams.h"
#include "infoblock/errors/error_list.h"
#include "infoblock/errors/error_record.h"
#include "infoblock/rules/action_thread.h"
#include "infoblock/rules/input.h"
#include "infoblock/storage/config_road.h"
#include "mapi/folders/mapi_folder.h"
#include "mapi/folders/mapi_folder_messages.h"
#include "mapi/messages/mapi_message_block.h"
#include "mapi/objects/mapi_session_block.h"
#include "mapi/runtime/mapi_library.h"
#include "mapi/stores/mapi_store_block.h"
#include "mapiactions/classes.h"
#include "mapiactions/folders/folder_actions.h"
#include "mapiactions/messages/prop_actions.h"
#include "mapiactions/open/mapi_open_actions.h"
#include "mapiactions/sessions/session_actions.h"
#include "mapiactions/tables/table_actions.h"
#include "platform/mapi/mapi.h"
#include "platform/mapi/objects/mapi_object.h"
#include "platform/mapi/store/store_backend.h"
#include "platform/win32/paths.h"
#include "platform/win32/threads.h"
#include "platform/winreg/winreg.h"
#include "service/app.h"
#include "system/files/pst_files.h"
#include "testsupport/fake_application.h"
#include "mapiactions/tests/mail_test_support.h"

namespace {

// A registry of the classes the walk reaches by ID and name.
class CTestRegistry : public IVOKClassRegistry {
 public:
  // An ID that is not in the map gives null, so an action that a test newly reaches by ID must be
  // added to m_ids first.
  const CRuntimeClass* GetClass(DWORD classId) const override {
    auto found = m_ids.find(classId);
    return found != m_ids.end() ? found->second : nullptr;
  }
  const CRuntimeClass* FindClass(const CString& text) const override {
    auto found = m_names.find(std::u16string(text.GetString()));
    return found != m_names.end() ? found->second : nullptr;
  }
  // Answers 0 whatever the class, so no test here may depend on getting an ID back from a class.
  DWORD GetID(const CRuntimeClass*) const override { return 0; }

 private:
  // Two of the IDs, 11000132 and 11000112, lead to the same folder open action.
  std::map<DWORD, const CRuntimeClass*> m_ids = {
      {13000005, RUNTIME_CLASS(CZIBVOKMapiMessage)},
      {11000132, RUNTIME_CLASS(CZAVOKMapiFolderOpen)},
      {11000133, RUNTIME_CLASS(CZAVOKMapiFolderMessagesTableOpen)},
      {11000272, RUNTIME_CLASS(CZAVOKMapiObjectOpenInSession)},
      {11000188, RUNTIME_CLASS(CZAVOKMapiObjectOpen)},
      {13000007, RUNTIME_CLASS(CZIBVOKMapiFolder)},
      {13000142, RUNTIME_CLASS(CZIBVOKMapiFolderRoot)},
      {11000112, RUNTIME_CLASS(CZAVOKMapiFolderOpen)},
      {11000070, RUNTIME_CLASS(CZAVOKMapiObjectPropRead)},
  };
  std::map<std::u16string, const CRuntimeClass*> m_names = {
      {u"ActionMailFolderSubfoldersGet", RUNTIME_CLASS(CZAVOKMapiFolderSubfoldersGet)},
      {u"ActionMailFolderPathGet", RUNTIME_CLASS(CZAVOKMapiFolderPathGet)},
      {u"MailStore", RUNTIME_CLASS(CZIBVOKMapiStore)},
      {u"MailFolder", RUNTIME_CLASS(CZIBVOKMapiFolder)},
  };
  // Declared after the maps on purpose of order: members are built from the top down and destroyed
  // from the bottom up, so the registry is installed only while both maps exist.
  CVOKScopedClassRegistry m_installed{this};
};

// The per-message process: records each subject, fails on "fail", and asks
// its thread to stop at one message.
class CRecordSubjects : public CVOKProcess {
 public:
  BOOL RunItem(CVOKInfoBlock* item) override {
    CVOKString subject;
    // A message whose subject cannot be read fails before anything is recorded, so it would show
    // up as a missing entry in subjects.
    if (!item->ReadNamedValue(CString(u"Subject"), &subject)) return ErrorFail();
    // Recorded before the stop and the failure are looked at, so the message that stops the walk
    // and the one that fails are both counted.
    subjects.push_back(subject.GetCString().GetString());
    // This only raises the flag on the thread; the current message still ends normally, and it is
    // the walk that has to notice the flag. With the default of -1 the sizes never match and no
    // stop is asked for.
    if (static_cast<int>(subjects.size()) == stopAt) GetCurrentThreadInfo()->SetStop(TRUE);
    if (subject.GetCString().Find(u"fail") >= 0) {
      // A failure with its reason, as a store on a full disk gives one.
      ErrorFail();
      ErrorAddText(CString(u"There is not enough space on the disk Z:\\."), VOK_CODETYPE_TEXT, 0);
      return FALSE;
    }
    return TRUE;
  }
  std::vector<std::u16string> subjects;
  int stopAt = -1;
};

// Builds a small mail in its transport form: header lines ending in CRLF, an empty line, then the
// body. The subject goes in unchanged, so it must hold no line break, which would end the header
// line early.
std::string WalkMessage(const std::string& subject) {
  return "From: Ann Lee <ann@example.test>\r\nTo: bob@example.test\r\nSubject: " + subject +
         "\r\nDate: Mon, 6 Jan 2025 09:00:00 +0000\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nBody\r\n";
}

// Gives each test a machine root, a fake application, a class registry and a registered MAPI
// module. A test first calls MakeArchive, then LogOn, and finds its folders with Sub. Whatever it
// opens must be released by the end of TearDown, which counts the live interfaces and buffers.
class FolderWalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitMapiActionsLibrary();
    std::filesystem::create_directories(m_root.Path() + "/drive_c/Archives");
    // The module has to be registered and the client library named before the init action, which
    // needs a MAPI library to load.
    platform::RegisterMapiModule();
    ASSERT_TRUE(mail_test_support::NameMailClientLibrary());
    CZAVOKMapiInit init;
    ASSERT_TRUE(init.Execute(nullptr));
    // A test thread may already have its info. Then it is left alone, and m_registered stays false
    // so that TearDown does not remove what SetUp did not add.
    if (GetCurrentThreadInfo() == nullptr) {
      ASSERT_TRUE(VOKRegisterThreadInfo(GetCurrentThreadId(), &m_thread));
      m_registered = true;
    }
  }
  void TearDown() override {
    // The folder goes before the session its parent link points to, and both go before the
    // application ends, because they hold interfaces that the counts below expect to be released.
    m_root_folder.reset();
    m_session.reset();
    if (m_registered) VOKUnregisterThreadInfo(GetCurrentThreadId());
    m_application.EndApplication();
    EXPECT_EQ(platform::MapiLiveObjects(), 0u) << "every interface is released";
    EXPECT_EQ(platform::MapiLiveBuffers(), 0u) << "every buffer is freed";
    // Faults and the module are process-wide, so they are cleared here to keep one test from
    // changing the next.
    platform::ClearMapiFaults();
    platform::UnregisterMapiModule();
  }

  // The archive holds Inbox with `messages` messages, and the folders
  // Inbox\A, Inbox\B, Inbox\A\A1, Inbox\B\B1.
  void MakeArchive(const std::vector<std::string>& subjects) {
    // The backend is a local, so it is closed when the method returns and LogOn then opens the
    // finished file through MAPI.
    std::unique_ptr<platform::StoreBackend> store;
    ASSERT_EQ(platform::OpenArchiveStore(m_root.Path() + "/drive_c/Archives/Mail.pst", true, &store), S_OK);
    platform::FolderId inbox = 0, a = 0, b = 0, a1 = 0, b1 = 0;
    ASSERT_EQ(store->CreateFolder(store->TopFolder(), u"Inbox", &inbox), S_OK);
    ASSERT_EQ(store->CreateFolder(inbox, u"A", &a), S_OK);
    ASSERT_EQ(store->CreateFolder(inbox, u"B", &b), S_OK);
    ASSERT_EQ(store->CreateFolder(a, u"A1", &a1), S_OK);
    ASSERT_EQ(store->CreateFolder(b, u"B1", &b1), S_OK);
    for (const std::string& subject : subjects) {
      std::string name;
      // Messages go into Inbox alone, in the order of the list; the log positions checked by the
      // walk test depend on that order.
      ASSERT_EQ(store->WriteMessage(inbox, WalkMessage(subject), "S", {}, &name), S_OK);
    }
  }

  // Logs on to the archive; the top of its tree as a root folder block under
  // the session, with its subfolders read.
  void LogOn() {
    m_session = std::make_unique<CZIBVOKMapiSession>();
    CZIBVOKPSTFile file;
    file.SetFullPath(CString(u"C:\\Archives\\Mail.pst"));
    CZAVOKMapiSessionLogonPST logon;
    ASSERT_TRUE(logon.RunWithSourceAndDestination(&file, m_session.get()));
    // A borrowed pointer: the session block keeps its reference, so nothing is released for it
    // here.
    auto* mapi = static_cast<IMAPISession*>(m_session->GetSessionInterface().GetTyped());
    LPMAPITABLE stores = nullptr;
    ASSERT_EQ(mapi->GetMsgStoresTable(MAPI_UNICODE, &stores), S_OK);
    LPSRowSet rows = nullptr;
    ASSERT_EQ(stores->QueryRows(10, 0, &rows), S_OK);
    ASSERT_EQ(rows->cRows, 1u);
    LPMDB store = nullptr;
    // The store's entry ID is taken from the first column of the only row. No columns are set on
    // the table, so this relies on the entry ID being first in its default set.
    ASSERT_EQ(mapi->OpenMsgStore(0, rows->aRow[0].lpProps[0].Value.bin.cb,
                                 reinterpret_cast<LPENTRYID>(rows->aRow[0].lpProps[0].Value.bin.lpb), nullptr,
                                 MDB_NO_DIALOG | MDB_WRITE, &store),
              S_OK);
    // Freed only after the store is open, because the entry ID passed above points into this row
    // set.
    FreeProws(rows);
    stores->Release();
    ULONG type = 0;
    LPUNKNOWN top = nullptr;
    // In MAPI an entry ID of length zero stands for the root folder of the store.
    ASSERT_EQ(store->OpenEntry(0, nullptr, nullptr, MAPI_MODIFY, &type, &top), S_OK);
    store->Release();
    m_root_folder = std::make_unique<CZIBVOKMapiFolderRoot>();
    // Linked to the session before any action runs on it, so that an action can climb from a
    // folder to the session it belongs to.
    m_root_folder->SetParentLink(m_session.get());
    // The method never releases top itself, so this call with TRUE has to take over its reference;
    // otherwise the count in TearDown could not come down to zero.
    m_root_folder->GetFolderInterface().QueryInterfaceFrom(top, TRUE);
    ASSERT_TRUE(m_root_folder->IsOpen());
    CZAVOKMapiFolderSubfoldersGet read;
    // Reads one level only, the folders directly below the top. A test that needs Inbox\A has to
    // read Inbox first.
    ASSERT_TRUE(read.Execute(m_root_folder.get()));
  }

  // Searches the blocks already in memory and does not read the store. A null therefore means that
  // the list was not read yet or has no folder of exactly this name. With two folders of one name
  // it gives the first.
  CZIBVOKMapiFolder* Sub(CZIBVOKMapiFolder* parent, const char16_t* name) {
    CZIBVOKMapiFolders& list = parent->GetSubfolders();
    for (INT i = 0; i < list.GetSubBlockCount(); ++i) {
      auto* folder = DYNAMIC_DOWNCAST(CZIBVOKMapiFolder, list.GetSubBlockAt(i));
      CVOKString text;
      if (folder != nullptr && folder->GetDisplayNameItem().GetDisplayText(text) && text.GetCString() == name) {
        return folder;
      }
    }
    return nullptr;
  }

  // The walk's lines in the service log.
  std::vector<CString> ServiceLog() const {
    std::vector<CString> lines;
    for (const CString& line : m_app.LogLines()) {
      // Find must give 0, so a line counts only when it starts with these words, not when it
      // merely contains them.
      if (line.Find(u"Processing Message") == 0) lines.push_back(line);
    }
    return lines;
  }

  platform::ScopedMachineRoot m_root;
  CFakeApplication m_app;
  // Takes the address of m_app and therefore has to stay below it; it is also destroyed before it.
  CVOKScopedApplication m_installed{&m_app};
  CVOKApp m_application;
  CTestRegistry m_registry;
  CZIBVOKThreadInfo m_thread;
  bool m_registered = false;
  // The session and the folder are the last members and TearDown empties both, so no interface is
  // left for the destructors, which run after the counts.
  std::unique_ptr<CZIBVOKMapiSession> m_session;
  std::unique_ptr<CZIBVOKMapiFolderRoot> m_root_folder;
};

TEST_F(FolderWalkTest, EveryMessageIsWalkedIntoTheMessageBlockBetweenItsLogLines) {
  std::vector<std::string> subjects;
  for (int i = 0; i < 250; ++i) subjects.push_back("Note " + std::to_string(1000 + i));
  subjects[7] = "Weekly <%Application.Name%> report";
  // The tenth message. With two log lines per message its lines are 2 * 9 = 18 and 19, which is
  // why log[19] is read below.
  subjects[9] = "This one will fail";
  MakeArchive(subjects);
  LogOn();
  CZIBVOKMapiFolder* inbox = Sub(m_root_folder.get(), u"Inbox");
  ASSERT_NE(inbox, nullptr);

  CZPVOKMapiFolderMessages walk;
  CRecordSubjects perMessage;
  // The process is a local of the test, so the walk may use it but must not delete it.
  walk.SetMessageProcess(&perMessage, FALSE);
  // The walk succeeds although one message fails. A caller who wants to know about single messages
  // has to look at the errors on the walk as well as at its result.
  ASSERT_TRUE(walk.RunProcess(inbox));
  // Four table queries for 250 messages: the rows come in batches, neither all at once nor one at
  // a time. Another batch size may change this number.
  EXPECT_EQ(walk.GetQueryCount(), 4u);
  ASSERT_EQ(perMessage.subjects.size(), 250u);
  EXPECT_EQ(perMessage.subjects[7], u"Weekly <%Application.Name%> report") << "mail text is never expanded";
  EXPECT_EQ(walk.GetProgress().GetDataItem(CString(u"Position")) != nullptr, true);

  // Two lines per message; the failed one leaves its error on the walk and
  // the walk goes on.
  const std::vector<CString> log = ServiceLog();
  ASSERT_EQ(log.size(), 500u);
  EXPECT_EQ(log[0], CString(u"Processing Message..."));
  EXPECT_EQ(log[1], CString(u"Processing Message Done"));
  // The error line names its reason.
  EXPECT_EQ(log[19].Left(25), CString(u"Processing Message Error!"));
  EXPECT_NE(log[19].Find(u"There is not enough space on the disk Z:\\."), -1) << log[19].ToUtf8();
  EXPECT_TRUE(walk.HasErrorCode(16000115));
}

TEST_F(FolderWalkTest, AnEmptyFolderIsWalkedWithoutALogLine) {
  MakeArchive({});
  LogOn();
  // Inbox holds no message here but still has the subfolders A and B, so this also shows that
  // subfolders are not walked as messages.
  CZIBVOKMapiFolder* a = Sub(m_root_folder.get(), u"Inbox");
  ASSERT_NE(a, nullptr);
  CZPVOKMapiFolderMessages walk;
  CRecordSubjects perMessage;
  walk.SetMessageProcess(&perMessage, FALSE);
  ASSERT_TRUE(walk.RunProcess(a));
  EXPECT_TRUE(perMessage.subjects.empty());
  EXPECT_TRUE(ServiceLog().empty());
}

TEST_F(FolderWalkTest, AStopDuringTheWalkIsCancelledWithEveryRowSetFreed) {
  std::vector<std::string> subjects;
  for (int i = 0; i < 250; ++i) subjects.push_back("Note " + std::to_string(i));
  MakeArchive(subjects);
  LogOn();
  CZIBVOKMapiFolder* inbox = Sub(m_root_folder.get(), u"Inbox");
  ASSERT_NE(inbox, nullptr);
  CZPVOKMapiFolderMessages walk;
  CRecordSubjects perMessage;
  // Well before the 250th message, so the walk is left with rows it has not handled.
  perMessage.stopAt = 120;
  walk.SetMessageProcess(&perMessage, FALSE);
  EXPECT_FALSE(walk.RunProcess(inbox));
  EXPECT_TRUE(walk.HasErrorCode(16000214));
  // Exactly 120: the stop is seen before the next message is handed over, not at the end of the
  // walk.
  EXPECT_EQ(perMessage.subjects.size(), 120u);
  // The flag sits on the thread's info and not on the walk. Left raised, it would still be there
  // for later actions on this thread.
  GetCurrentThreadInfo()->SetStop(FALSE);
  // The counters of TearDown show the row sets freed and the table released.
}

TEST_F(FolderWalkTest, WithoutAPerMessageProcessEachMessageFails) {
  MakeArchive({"one", "two"});
  LogOn();
  CZPVOKMapiFolderMessages walk;
  // The walk itself succeeds; the missing process is reported as an error on it, and no log line
  // is written for either message.
  ASSERT_TRUE(walk.RunProcess(Sub(m_root_folder.get(), u"Inbox")));
  EXPECT_TRUE(walk.HasErrorCode(16000115));
  EXPECT_TRUE(ServiceLog().empty());
}

TEST_F(FolderWalkTest, NestedFoldersAreCollectedBreadthFirstAndLeftClosed) {
  MakeArchive({});
  LogOn();
  CZIBVOKMapiFolder* inbox = Sub(m_root_folder.get(), u"Inbox");
  ASSERT_NE(inbox, nullptr);
  // Holds the folders after the action has taken them away from inbox, so the names are read from
  // here and not through Sub.
  CZIBVOKMapiFoldersAssociated found;
  CZAVOKMapiFolderSubfoldersGetNested nested;
  ASSERT_TRUE(nested.RunWithSourceAndDestination(inbox, &found));
  std::vector<std::u16string> names;
  for (INT i = 0; i < found.GetCount(); ++i) {
    CVOKString text;
    found.GetAt(i)->GetDisplayText(text);
    names.push_back(text.GetCString().GetString());
  }
  // First the level below Inbox, A and B, then the level below that. A depth-first walk would give
  // A, A1, B, B1. Inbox, the starting point, is not in the list.
  EXPECT_EQ(names, (std::vector<std::u16string>{u"A", u"B", u"A1", u"B1"}));
  EXPECT_FALSE(inbox->IsOpen());
  EXPECT_FALSE(inbox->GetSubfolders().HasSubBlocksOfDeclaredClass(TRUE)) << "its subfolder blocks are gone";
}

TEST_F(FolderWalkTest, APathNamesTheFoldersFromTheTopOfTheTreeDown) {
  MakeArchive({});
  LogOn();
  CZIBVOKMapiFolder* inbox = Sub(m_root_folder.get(), u"Inbox");
  ASSERT_NE(inbox, nullptr);
  CZAVOKMapiFolderSubfoldersGet read;
  // Each read fills a single level, so Inbox and then A are read before A1 can be found.
  ASSERT_TRUE(read.Execute(inbox));
  CZIBVOKMapiFolder* a = Sub(inbox, u"A");
  ASSERT_NE(a, nullptr);
  ASSERT_TRUE(read.Execute(a));
  CZIBVOKMapiFolder* a1 = Sub(a, u"A1");
  ASSERT_NE(a1, nullptr);

  // Fetched by name, the path is computed by its read action.
  CVOKObject* fetched = nullptr;
  // This fetch comes before the plain read below because it is what makes the path be computed.
  // The object it gives back is not used.
  ASSERT_TRUE(VOKGetDataItemObject(*a1, CString(u"FolderPath"), fetched));
  CVOKArrayString path;
  ASSERT_TRUE(a1->ReadNamedValue(CString(u"FolderPath"), &path));
  ASSERT_EQ(path.GetCount(), 3);
  EXPECT_EQ(path.GetAt(0).GetCString(), CString(u"Inbox"));
  EXPECT_EQ(path.GetAt(1).GetCString(), CString(u"A"));
  EXPECT_EQ(path.GetAt(2).GetCString(), CString(u"A1"));
  ASSERT_TRUE(VOKGetDataItemObject(*inbox, CString(u"FolderPath"), fetched));
  EXPECT_EQ(inbox->GetFolderPath().GetCount(), 1) << "the top of the tree is not part of a path";

  // A path that is set stays as it is.
  a->GetFolderPath().SetCount(0);
  CZAVOKMapiFolderPathGet pathGet;
  CVOKStringUnicodeOrASCII set;
  const CVOKString setText(u"Elsewhere");
  set.SetFrom(&setText);
  a->GetFolderPath().Add(&set);
  ASSERT_TRUE(pathGet.Execute(a));
  // A computed path for this folder would have two elements, Inbox and A, so a count of 1 shows
  // that the one set by hand was kept.
  ASSERT_EQ(a->GetFolderPath().GetCount(), 1);
}

TEST_F(FolderWalkTest, ASubfolderIsCreatedOnceAndOpenedAfterwards) {
  MakeArchive({});
  LogOn();
  CZIBVOKMapiFolder* inbox = Sub(m_root_folder.get(), u"Inbox");
  ASSERT_NE(inbox, nullptr);
  CZAVOKMapiFolderOpen open;
  ASSERT_TRUE(open.Execute(inbox));
  for (int round = 0; round < 2; ++round) {
    // A new block in each round, so the second create cannot know of the first from the block and
    // has to find the folder in the store.
    CZIBVOKMapiFolder made;
    const CVOKString name(u"Projects");
    made.GetDisplayNameItem().SetFrom(&name);
    CZAVOKMapiFolderSubfolderCreate create;
    ASSERT_TRUE(create.RunWithSourceAndDestination(&made, inbox));
    EXPECT_TRUE(made.IsOpen());
  }
  CZAVOKMapiFolderSubfoldersGet read;
  // Read after both creates: the made blocks were never put into this list, so what it holds now
  // comes from the store.
  ASSERT_TRUE(read.Execute(inbox));
  EXPECT_NE(Sub(inbox, u"Projects"), nullptr);
  EXPECT_NE(Sub(inbox, u"A"), nullptr);
  // Sub stops at its first match and would not see a second folder of the same name, so the
  // matches are counted.
  int projects = 0;
  for (INT i = 0; i < inbox->GetSubfolders().GetSubBlockCount(); ++i) {
    auto* folder = DYNAMIC_DOWNCAST(CZIBVOKMapiFolder, inbox->GetSubfolders().GetSubBlockAt(i));
    CVOKString text;
    if (folder != nullptr && folder->GetDisplayNameItem().GetDisplayText(text) && text.GetCString() == u"Projects") {
      ++projects;
    }
  }
  EXPECT_EQ(projects, 1) << "the second create opened the first folder";
  // A list that holds folders is not read again.
  CZAVOKMapiFolderSubfoldersGet again;
  ASSERT_TRUE(again.Execute(inbox));
  // No table query was run, though the action succeeds. To see later changes in the store, the
  // list has to be emptied first.
  EXPECT_EQ(again.GetQueryCount(), 0u);

  CZIBVOKMapiFolder unnamed;
  CZAVOKMapiFolderSubfolderCreate create;
  // The parent is open and valid, so the refusal comes from the missing name alone.
  EXPECT_FALSE(create.RunWithSourceAndDestination(&unnamed, inbox));
  EXPECT_TRUE(create.HasErrorCode(16000128));
}

TEST_F(FolderWalkTest, AFoldersPlaceIsCopiedIntoAStoreReusingTheFoldersThatAreThere) {
  MakeArchive({});
  LogOn();
  auto* store = static_cast<CZIBVOKMapiStore*>(
      m_session->CreateSubBlock(RUNTIME_CLASS(CZIBVOKMapiStore), 0, CString(u"Target"), -1));
  ASSERT_NE(store, nullptr);
  auto* target = DYNAMIC_DOWNCAST(CZIBVOKMapiFolderRoot, store->GetRootFolder());
  ASSERT_NE(target, nullptr);
  // The store block is never logged on. Its root folder gets the interface that is already open,
  // so source and target are two trees of blocks over the same archive, and the folders of the
  // path are bound to exist.
  target->GetFolderInterface().SetFrom(&m_root_folder->GetFolderInterface());
  ASSERT_TRUE(target->IsOpen());

  CZIBVOKMapiFolder* inbox = Sub(m_root_folder.get(), u"Inbox");
  ASSERT_NE(inbox, nullptr);
  CZAVOKMapiFolderSubfoldersGet read;
  ASSERT_TRUE(read.Execute(inbox));
  CZIBVOKMapiFolder* a = Sub(inbox, u"A");
  ASSERT_NE(a, nullptr);

  // Every folder of the path exists: nothing is made, the last one answers.
  // The archive files' structure copy, with the mail layer's part installed.
  CZAVOKMapiFolderStructureCopy copy;
  ASSERT_TRUE(copy.RunWithSourceAndDestination(a, store));
  auto* result = DYNAMIC_DOWNCAST(CZIBVOKMapiFolder, copy.GetResult().GetTyped());
  ASSERT_NE(result, nullptr);
  CVOKString name;
  result->GetDisplayNameItem().GetDisplayText(name);
  EXPECT_EQ(name.GetCString(), CString(u"A"));
  CZIBVOKMapiFolder* copiedInbox = Sub(target, u"Inbox");
  ASSERT_NE(copiedInbox, nullptr);
  // The parent of a folder block is the list that holds it, and the parent of that list is the
  // folder above, hence two steps from A to Inbox.
  EXPECT_EQ(result->GetParent()->GetParent(), copiedInbox);

  // A path with a folder that is not there makes it.
  CZIBVOKMapiFolder loose;
  for (const char16_t* part : {u"Inbox", u"A", u"Projects 2024"}) {
    const CVOKString text(part);
    CVOKStringUnicodeOrASCII element;
    element.SetFrom(&text);
    // The block has no parent, so its place is given by the path alone, from the top down.
    loose.GetFolderPath().Add(&element);
  }
  CZAVOKMapiFolderStructureCopy again;
  ASSERT_TRUE(again.RunWithSourceAndDestination(&loose, store));
  auto* made = DYNAMIC_DOWNCAST(CZIBVOKMapiFolder, again.GetResult().GetTyped());
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->IsOpen()) << "created in the store";
  CZAVOKMapiFolderSubfoldersGet reread;
  // A list that holds folders is not read again, so it is emptied first. The new folder was added
  // to the blocks under target, and a belongs to the other tree, which learns of it only from the
  // store.
  a->GetSubfolders().ResetMembers();
  ASSERT_TRUE(reread.Execute(a));
  EXPECT_NE(Sub(a, u"Projects 2024"), nullptr) << "the archive holds the new folder";

  // No path: refused.
  CZIBVOKMapiFolder nothing;
  CZAVOKMapiFolderStructureCopy none;
  EXPECT_FALSE(none.RunWithSourceAndDestination(&nothing, store));
  EXPECT_TRUE(none.HasErrorCode(16000115));
}

TEST_F(FolderWalkTest, ANamedValueLeavesAClosedFolderClosedAndAnOpenOneOpen) {
  MakeArchive({});
  LogOn();
  CZIBVOKMapiFolder* inbox = Sub(m_root_folder.get(), u"Inbox");
  ASSERT_NE(inbox, nullptr);
  // Reading the hierarchy table makes the folder's block without opening the folder, and the rest
  // of the test depends on that starting point.
  ASSERT_FALSE(inbox->IsOpen());
  CVOKBinary parent;
  ASSERT_TRUE(inbox->ReadNamedValue(CString(u"MAPI=E090102"), &parent));
  EXPECT_FALSE(parent.IsEmpty()) << "read through the folder, opened for it";
  // The read had to open the folder and closed it again: a read must leave the open state as it
  // found it.
  EXPECT_FALSE(inbox->IsOpen());

  CZAVOKMapiFolderOpen open;
  ASSERT_TRUE(open.Execute(inbox));
  CVOKPtrAutoDeleteObject count;
  ASSERT_TRUE(inbox->GetComputedValue(CString(u"MAPI=36020003"), count));
  // The counterpart: a folder opened by the caller must not be closed by a read, or the caller's
  // next step would find it shut.
  EXPECT_TRUE(inbox->IsOpen());
}

}  // namespace
