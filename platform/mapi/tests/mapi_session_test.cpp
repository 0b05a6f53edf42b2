// Profiles, message services, logon and the session's stores, folders and
// tables over Maildir and archive stores; every test checks that its
// buffers are freed and its objects released.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "platform/mapi/mapi.h"
#include "platform/mapi/objects/mapi_entryid.h"
#include "platform/mapi/mapi_internal.h"
#include "platform/mapi/objects/mapi_object.h"
#include "platform/mapi/objects/mapi_props.h"
#include "platform/mapi/store/store_backend.h"
#include "platform/mapi/store/store_internal.h"
#include "platform/mapi/tests/mapi_session_fixture.h"
#include "platform/security/secrets.h"
#include "platform/win32/errors.h"
#include "platform/win32/paths.h"
#include "platform/winreg/winreg.h"
#include "testsupport/directory_server.h"
#include "testsupport/mailbox_profile.h"
#include "testsupport/mime_text.h"

namespace mapi_session_tests {

using MapiProfileTest = MapiSessionTest;

// Exercises profiles, logon, stores, folders, messages, notifications and name resolution through
// the MAPI interfaces, and checks the results by a second way where there is one: the profile
// reader, the registry, the file system or the store backend. Profile tests start from a bare
// machine root and build their own profile; store tests start logged on to alice's mailbox. Rows,
// property arrays and entry IDs are caller-owned buffers, so each test frees them after the last
// use of any pointer into them, and Held releases the interfaces before the fixture compares its
// counts.
TEST_F(MapiProfileTest, ProfilesAreMadeOnceAndDeletedWithTheirSecrets) {
  ASSERT_EQ(m_admin->CreateProfile(W(u"VOKSQK0000000012AB34CD"), nullptr, 0, MAPI_UNICODE), S_OK);
  EXPECT_EQ(m_admin->CreateProfile(W(u"voksqk0000000012ab34cd"), nullptr, 0, MAPI_UNICODE), MAPI_E_NO_ACCESS)
      << "the name is taken, ignoring case";
  // A profile is a key under kProfilesKey, and a backslash in the name would make it a path of two
  // keys.
  EXPECT_EQ(m_admin->CreateProfile(W(u"a\\b"), nullptr, 0, MAPI_UNICODE), MAPI_E_INVALID_PARAMETER);
  // MAPI_DIALOG asks for a window; the answer is the one a user gives by closing it.
  EXPECT_EQ(m_admin->CreateProfile(W(u"x"), nullptr, 0, MAPI_UNICODE | MAPI_DIALOG), MAPI_E_USER_CANCEL);

  Held<IMsgServiceAdmin> services;
  ASSERT_EQ(m_admin->AdminServices(W(u"VOKSQK0000000012AB34CD"), nullptr, 0, MAPI_UNICODE, &services), S_OK);
  EXPECT_EQ(services->CreateMsgService(W(u"NOSUCH"), W(u""), 0, MAPI_UNICODE), MAPI_E_NOT_FOUND);
  // 8-bit text when the flags do not say MAPI_UNICODE.
  ASSERT_EQ(services->CreateMsgService(reinterpret_cast<LPTSTR>(const_cast<char*>("MSPST MS")),
                                       reinterpret_cast<LPTSTR>(const_cast<char*>("Archive")), 0, 0),
            S_OK);
  // CreateMsgService does not hand back a UID, so the new service is found by its name in the
  // table.
  const MAPIUID uid = ServiceUid(services.p, u"MSPST MS");
  SPropValue props[4] = {};
  props[0].ulPropTag = PR_DISPLAY_NAME_W;
  props[0].Value.lpszW = W(u"Old mail");
  props[1].ulPropTag = PR_PST_PATH_W;
  props[1].Value.lpszW = W(u"C:\\archive\\old.pst");
  props[2].ulPropTag = PR_PST_PW_SZ_NEW;
  // The tag is of the 8-bit string type, so the value goes in lpszA although the call passes
  // MAPI_UNICODE. It is read back below as UTF-16.
  props[2].Value.lpszA = const_cast<char*>("s3cret-pw");
  props[3].ulPropTag = PR_PST_REMEMBER_PW;
  props[3].Value.b = 1;
  // The call takes a pointer to a writable UID, so it gets a copy of the const one.
  MAPIUID target = uid;
  ASSERT_EQ(services->ConfigureMsgService(&target, 0, MAPI_UNICODE, 4, props), S_OK);

  std::vector<ProfileStore> stores;
  // Reads the profile without the admin interface, which shows what was really stored rather than
  // what the interface remembers.
  ASSERT_EQ(platform::ReadProfileStores(u"VOKSQK0000000012AB34CD", &stores), S_OK);
  ASSERT_EQ(stores.size(), 1u);
  EXPECT_EQ(stores[0].kind, ProfileStore::Kind::kArchive);
  EXPECT_EQ(stores[0].path, u"C:\\archive\\old.pst");
  EXPECT_EQ(stores[0].display_name, u"Old mail");
  EXPECT_TRUE(stores[0].is_default);
  ASSERT_TRUE(platform::IsSecretReference(stores[0].password_reference)) << "the section keeps a reference only";
  std::u16string password;
  // The reference leads to the password itself, which shows that the secret was stored and not
  // just named.
  ASSERT_EQ(platform::LoadSecret(stores[0].password_reference, password), ERROR_SUCCESS);
  EXPECT_EQ(password, u"s3cret-pw");

  ASSERT_EQ(m_admin->DeleteProfile(W(u"VOKSQK0000000012AB34CD"), MAPI_UNICODE), S_OK);
  // The reference read before the deletion is still in stores, so it can be used to ask for a
  // secret that should no longer exist.
  EXPECT_EQ(platform::LoadSecret(stores[0].password_reference, password), static_cast<DWORD>(ERROR_NOT_FOUND))
      << "the password left with the profile";
  EXPECT_EQ(m_admin->DeleteProfile(W(u"VOKSQK0000000012AB34CD"), MAPI_UNICODE), MAPI_E_NOT_FOUND);
  // The profile is already gone here, yet a null result pointer gives the parameter error:
  // arguments are checked before the profile is looked up.
  EXPECT_EQ(services->GetMsgServiceTable(MAPI_UNICODE, nullptr), MAPI_E_INVALID_PARAMETER);
  Held<IMAPITable> gone;
  // An admin object that outlives its profile reports the loss instead of answering from old data.
  EXPECT_EQ(services->GetMsgServiceTable(MAPI_UNICODE, &gone), MAPI_E_NOT_FOUND);
}

TEST_F(MapiProfileTest, AnArchiveProfileLogsOnToItsFileAndMakesItOnce) {
  // Drive C: maps to drive_c under the machine root, so this is the folder of C:\mail\2024.pst.
  std::filesystem::create_directories(m_root.Path() + "/drive_c/mail");
  ASSERT_EQ(m_admin->CreateProfile(W(u"Archive"), nullptr, 0, MAPI_UNICODE), S_OK);
  MAPIUID uid = AddService(u"Archive", u"MSPST MS");
  SPropValue props[2] = {};
  props[0].ulPropTag = PR_DISPLAY_NAME_W;
  props[0].Value.lpszW = W(u"2024");
  props[1].ulPropTag = PR_PST_PATH_W;
  props[1].Value.lpszW = W(u"C:\\mail\\2024.pst");
  {
    Held<IMsgServiceAdmin> services;
    ASSERT_EQ(m_admin->AdminServices(W(u"Archive"), nullptr, 0, MAPI_UNICODE, &services), S_OK);
    ASSERT_EQ(services->ConfigureMsgService(&uid, 0, MAPI_UNICODE, 2, props), S_OK);
  }
  // Session, table, store and folders are locals of the loop body, so the first logon is fully
  // released before the second begins.
  for (int logon = 0; logon < 2; ++logon) {
    Held<IMAPISession> session;
    ASSERT_EQ(MAPILogonEx(0, W(u"Archive"), nullptr, MAPI_UNICODE | MAPI_NT_SERVICE | MAPI_EXTENDED, &session), S_OK);
    Held<IMAPITable> table;
    ASSERT_EQ(session->GetMsgStoresTable(MAPI_UNICODE, &table), S_OK);
    LPSRowSet rows = nullptr;
    ASSERT_EQ(table->QueryRows(10, 0, &rows), S_OK);
    ASSERT_EQ(rows->cRows, 1u);
    // In a stores table row, column 0 is the entry ID and column 1 the display name given in the
    // service's settings.
    EXPECT_EQ(std::u16string(rows->aRow[0].lpProps[1].Value.lpszW), u"2024");
    Held<IMsgStore> store;
    // The entry ID points into the rows, so they are freed only after the store is open.
    ASSERT_EQ(session->OpenMsgStore(0, rows->aRow[0].lpProps[0].Value.bin.cb,
                                    reinterpret_cast<LPENTRYID>(rows->aRow[0].lpProps[0].Value.bin.lpb), nullptr,
                                    MDB_NO_DIALOG | MDB_WRITE, &store),
              S_OK);
    FreeProws(rows);
    ULONG type = 0;
    Held<IMAPIFolder> top;
    // An entry ID of length zero with a null pointer stands for the store's top folder.
    ASSERT_EQ(store->OpenEntry(0, nullptr, nullptr, MAPI_MODIFY, &type, reinterpret_cast<LPUNKNOWN*>(&top)), S_OK);
    // Without OPEN_IF_EXISTS a taken name is a collision, so the second round proves that the
    // first round's folder was kept in the file.
    Held<IMAPIFolder> folder;
    // The folder made at the first logon is there at the second.
    EXPECT_EQ(top->CreateFolder(FOLDER_GENERIC, W(u"Kept"), nullptr, nullptr, MAPI_UNICODE, &folder),
              logon == 0 ? S_OK : MAPI_E_COLLISION);
  }
  EXPECT_TRUE(std::filesystem::exists(m_root.Path() + "/drive_c/mail/2024.pst"));
}

TEST_F(MapiProfileTest, TheMailServerServiceMakesTheSectionsItsSettingsGoInto) {
  MakeMailboxProfile(u"P1");
  Held<IMsgServiceAdmin> services;
  ASSERT_EQ(m_admin->AdminServices(W(u"P1"), nullptr, 0, MAPI_UNICODE, &services), S_OK);
  // MakeMailboxProfile has already added MSEMS, and a profile takes that service once.
  EXPECT_EQ(services->CreateMsgService(W(u"MSEMS"), W(u""), 0, MAPI_UNICODE), MAPI_E_COLLISION);
  // The global section names the transport's section in the first half of
  // its provider list.
  const std::u16string global = std::u16string(platform::kProfilesKey) + u"\\P1\\13dbb0c8aa05101a9bb000aa002fc45a";
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, global.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
  // The buffer is twice the expected length, so a value that is too long shows up in size and does
  // not just fail the query.
  BYTE providers[64] = {};
  DWORD size = sizeof providers;
  EXPECT_EQ(RegQueryValueExW(key, u"01023d02", nullptr, nullptr, providers, &size), ERROR_SUCCESS);
  // Two UIDs of 16 bytes each make 32 bytes.
  EXPECT_EQ(size, 32u);
  RegCloseKey(key);

  std::vector<ProfileStore> stores;
  ASSERT_EQ(platform::ReadProfileStores(u"P1", &stores), S_OK);
  // One service yields two stores, the mailbox first and the public folders after it.
  ASSERT_EQ(stores.size(), 2u);
  EXPECT_EQ(stores[0].kind, ProfileStore::Kind::kMailbox);
  EXPECT_EQ(stores[0].server, u"MAIL01");
  EXPECT_EQ(stores[0].mailbox, u"alice");
  EXPECT_EQ(stores[1].kind, ProfileStore::Kind::kPublicFolders);
  EXPECT_EQ(stores[1].organisation, u"First Organization");

  const MAPIUID uid = ServiceUid(services.p, u"MSEMS");
  MAPIUID target = uid;
  ASSERT_EQ(services->DeleteMsgService(&target), S_OK);
  // The read succeeds because the profile itself remains. The vector still held two entries from
  // the earlier read, so an empty result also shows that the reader clears it first.
  ASSERT_EQ(platform::ReadProfileStores(u"P1", &stores), S_OK);
  EXPECT_TRUE(stores.empty()) << "its sections went with it";
  // The same UID a second time finds nothing, so a repeated deletion is reported and not taken as
  // success.
  EXPECT_EQ(services->DeleteMsgService(&target), MAPI_E_NOT_FOUND);
}

TEST_F(MapiProfileTest, ProfilesOfAnEndedProcessAreRemovedAtStart) {
  ASSERT_EQ(m_admin->CreateProfile(W(u"Mine"), nullptr, 0, MAPI_UNICODE), S_OK);
  // Two keys are written straight to the registry, and just one gets a CreatorProcess mark.
  // Together with the profile made by CreateProfile they cover a dead creator, a living one and
  // none.
  for (const char16_t* name : {u"Ended", u"Set up by hand"}) {
    HKEY key = nullptr;
    const std::u16string path = std::u16string(platform::kProfilesKey) + u"\\" + name;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    if (std::u16string(name) == u"Ended") {
      const std::u16string mark = u"2147483600:12345";  // no such process
      // The registry counts bytes and includes the terminator: 16 characters plus one, times 2, is
      // 34.
      RegSetValueExW(key, u"CreatorProcess", 0, REG_SZ, reinterpret_cast<const BYTE*>(mark.c_str()),
                     static_cast<DWORD>((mark.size() + 1) * 2));
    }
    RegCloseKey(key);
  }
  // MAPI was started in SetUp, before these keys existed, so the cleanup is called directly.
  platform::RemoveProfilesOfEndedProcesses();
  std::vector<ProfileStore> stores;
  // Just the marked profile may go. Removing an unmarked one would destroy a profile somebody set
  // up on purpose.
  EXPECT_EQ(platform::ReadProfileStores(u"Ended", &stores), MAPI_E_NOT_FOUND);
  EXPECT_EQ(platform::ReadProfileStores(u"Mine", &stores), S_OK) << "this process is alive";
  EXPECT_EQ(platform::ReadProfileStores(u"Set up by hand", &stores), S_OK) << "not made by this library";
}

TEST_F(MapiProfileTest, ALogonThatWouldShowAWindowFails) {
  Held<IMAPISession> session;
  // No profile is named, so the logon would have to ask for one.
  EXPECT_EQ(MAPILogonEx(0, nullptr, nullptr, MAPI_LOGON_UI | MAPI_NEW_SESSION | MAPI_EXTENDED, &session),
            MAPI_E_USER_CANCEL);
  // The same missing profile gives two answers: with MAPI_LOGON_UI a window would be needed and
  // the result is a cancel, without it the plain error comes back.
  EXPECT_EQ(MAPILogonEx(0, W(u"missing"), nullptr, MAPI_UNICODE | MAPI_LOGON_UI | MAPI_EXTENDED, &session),
            MAPI_E_USER_CANCEL);
  EXPECT_EQ(MAPILogonEx(0, W(u"missing"), nullptr, MAPI_UNICODE | MAPI_NT_SERVICE | MAPI_EXTENDED, &session),
            MAPI_E_NOT_FOUND);
  // None of the failed logons may leave a session behind in the result pointer.
  EXPECT_FALSE(session);
  // The count of 1 means the next call. The successful MAPIAdminProfiles in SetUp came before the
  // fault was set and does not count.
  platform::SetMapiFault("MAPIAdminProfiles", 1, MAPI_E_CALL_FAILED);
  Held<IProfAdmin> admin;
  EXPECT_EQ(MAPIAdminProfiles(0, &admin), MAPI_E_CALL_FAILED);
  EXPECT_FALSE(admin);
}

TEST_F(MapiStoreTest, TheStoresTableListsTheMailboxFirstAndThePublicFolders) {
  Held<IMAPITable> table;
  ASSERT_EQ(m_session->GetMsgStoresTable(MAPI_UNICODE, &table), S_OK);
  LPSRowSet rows = nullptr;
  ASSERT_EQ(table->QueryRows(10, 0, &rows), S_OK);
  ASSERT_EQ(rows->cRows, 2u);
  // The columns used here are 0 for the entry ID, 1 for the display name, 2 for the default-store
  // flag and 3 for the provider's 16-byte UID.
  EXPECT_EQ(std::u16string(rows->aRow[0].lpProps[1].Value.lpszW), u"Mailbox - alice");
  EXPECT_EQ(rows->aRow[0].lpProps[2].Value.b, 1);
  EXPECT_EQ(rows->aRow[1].lpProps[2].Value.b, 0);
  // The same 16 bytes must appear in the table row and in the opened store's PR_MDB_PROVIDER, so a
  // caller can tell the store's kind either way.
  const BYTE publicStore[16] = {0x78, 0xB2, 0xFA, 0x70, 0xAF, 0xF7, 0x11, 0xCD,
                                0x9B, 0xC8, 0x00, 0xAA, 0x00, 0x2F, 0xC4, 0x5A};
  ASSERT_EQ(rows->aRow[1].lpProps[3].Value.bin.cb, 16u);
  EXPECT_EQ(std::memcmp(rows->aRow[1].lpProps[3].Value.bin.lpb, publicStore, 16), 0);
  // The public store opens from its row's entry ID and says what it is.
  Held<IMsgStore> folders;
  ASSERT_EQ(m_session->OpenMsgStore(0, rows->aRow[1].lpProps[0].Value.bin.cb,
                                    reinterpret_cast<LPENTRYID>(rows->aRow[1].lpProps[0].Value.bin.lpb), nullptr,
                                    MDB_NO_DIALOG, &folders),
            S_OK);
  FreeProws(rows);
  // SizedSPropTagArray declares a tag array with room for a fixed number of tags. Its layout
  // matches SPropTagArray, hence the cast at each call.
  SizedSPropTagArray(2, tags) = {2, {PR_MDB_PROVIDER, PR_IPM_PUBLIC_FOLDERS_ENTRYID}};
  ULONG count = 0;
  LPSPropValue values = nullptr;
  // S_OK, and not MAPI_W_ERRORS_RETURNED, means both properties were found, so the values can be
  // read without checking for error types.
  ASSERT_EQ(folders->GetProps(reinterpret_cast<LPSPropTagArray>(&tags), 0, &count, &values), S_OK);
  EXPECT_EQ(std::memcmp(values[0].Value.bin.lpb, publicStore, 16), 0);
  EXPECT_EQ(values[1].ulPropTag, PR_IPM_PUBLIC_FOLDERS_ENTRYID);
  MAPIFreeBuffer(values);
}

TEST_F(MapiStoreTest, StorePropertiesAnswerMissingOnesAsErrorsAndKeepWrittenOnes) {
  Held<IMsgStore> store;
  OpenMailbox(&store);
  SPropValue mark{};
  // 0x6700 + 0x80 is ID 0x6780. It lies below 0x8000, so it is an ordinary tag and needs no name
  // mapping.
  mark.ulPropTag = PROP_TAG(PT_UNICODE, 0x6700 + 0x80);
  mark.Value.lpszW = W(u"kept");
  LPSPropProblemArray problems = nullptr;
  ASSERT_EQ(store->SetProps(1, &mark, &problems), S_OK);
  EXPECT_EQ(problems, nullptr);
  SizedSPropTagArray(4, tags) = {4, {PR_DISPLAY_NAME_W, PR_DEFAULT_STORE, PR_COMMENT, mark.ulPropTag}};
  ULONG count = 0;
  LPSPropValue values = nullptr;
  // This is a warning, not a failure: the array is filled and has to be freed. One missing
  // property among four is enough to cause it.
  ASSERT_EQ(store->GetProps(reinterpret_cast<LPSPropTagArray>(&tags), MAPI_UNICODE, &count, &values),
            MAPI_W_ERRORS_RETURNED);
  ASSERT_EQ(count, 4u);
  EXPECT_EQ(std::u16string(values[0].Value.lpszW), u"Mailbox - alice");
  EXPECT_EQ(values[1].Value.b, 1);
  // Each answer stays at the position of its tag. A missing property keeps its ID, but its type
  // becomes PT_ERROR and the value holds the reason, so callers must look at the tag before they
  // use the value.
  EXPECT_EQ(values[2].ulPropTag, PROP_TAG(PT_ERROR, PROP_ID(PR_COMMENT)));
  EXPECT_EQ(values[2].Value.err, MAPI_E_NOT_FOUND);
  EXPECT_EQ(std::u16string(values[3].Value.lpszW), u"kept");
  MAPIFreeBuffer(values);
  // A computed property cannot be written.
  SPropValue name{};
  name.ulPropTag = PR_DISPLAY_NAME_W;
  name.Value.lpszW = W(u"other");
  // The call as a whole succeeds even when a property is refused, so a caller that ignores the
  // problem array misses the refusal.
  ASSERT_EQ(store->SetProps(1, &name, &problems), S_OK);
  ASSERT_NE(problems, nullptr);
  EXPECT_EQ(problems->aProblem[0].scode, MAPI_E_COMPUTED);
  MAPIFreeBuffer(problems);
  // Named properties get the store's ids.
  GUID set = PS_PUBLIC_STRINGS;
  // Kind is a union, left empty here; MNID_STRING says that its string member, set on the next
  // line, is the one to read.
  MAPINAMEID named{&set, MNID_STRING, {}};
  named.Kind.lpwstrName = W(u"Keywords");
  LPMAPINAMEID names[] = {&named};
  LPSPropTagArray ids = nullptr;
  EXPECT_EQ(store->GetIDsFromNames(1, names, 0, &ids), MAPI_W_ERRORS_RETURNED) << "not there without MAPI_CREATE";
  // An array comes back with the warning too, and must be freed before ids is used again.
  MAPIFreeBuffer(ids);
  ASSERT_EQ(store->GetIDsFromNames(1, names, MAPI_CREATE, &ids), S_OK);
  // IDs from 0x8000 upwards are the range MAPI keeps for named properties.
  EXPECT_GE(PROP_ID(ids->aulPropTag[0]), 0x8000u);
  MAPIFreeBuffer(ids);
}

TEST_F(MapiStoreTest, ContentsTablesWalkTheFolderAHundredRowsAtATime) {
  const platform::FolderId inbox = m_backend->InboxFolder();
  constexpr int kMessages = 250;
  // Messages with an even index get the Maildir flag S, seen, so 125 of the 250 count as read.
  // Numbering from 1000 keeps every subject the same length.
  for (int i = 0; i < kMessages; ++i) {
    std::string name;
    ASSERT_EQ(
        m_backend->WriteMessage(inbox, Message("Note " + std::to_string(1000 + i)), i % 2 == 0 ? "S" : "", {}, &name),
        S_OK);
  }
  Held<IMsgStore> store;
  OpenMailbox(&store);
  Held<IMAPIFolder> folder;
  OpenInbox(store.p, &folder);
  Held<IMAPITable> table;
  ASSERT_EQ(folder->GetContentsTable(MAPI_UNICODE, &table), S_OK);
  // SetColumns fixes the order of values in each row, so row[1] below is the subject and row[4]
  // the flags.
  SizedSPropTagArray(5, columns) = {5, {PR_ENTRYID, PR_SUBJECT_W, PR_MESSAGE_SIZE, PR_SENDER_NAME_W, PR_MESSAGE_FLAGS}};
  ASSERT_EQ(table->SetColumns(reinterpret_cast<LPSPropTagArray>(&columns), 0), S_OK);
  int seen = 0;
  int read = 0;
  // Each query goes on where the last one stopped: 100, 100, 50 and then 0 rows. The loop ends on
  // the empty set and not on a short one, which also checks that the end is reported as success
  // with no rows.
  for (;;) {
    LPSRowSet rows = nullptr;
    ASSERT_EQ(table->QueryRows(100, 0, &rows), S_OK);
    // The count is saved because the rows are freed before it is tested.
    const ULONG got = rows->cRows;
    for (ULONG i = 0; i < got; ++i) {
      const SPropValue* row = rows->aRow[i].lpProps;
      EXPECT_EQ(row[1].ulPropTag, PR_SUBJECT_W);
      EXPECT_EQ(std::u16string(row[1].Value.lpszW).substr(0, 5), u"Note ");
      EXPECT_GT(row[2].Value.l, 100);
      EXPECT_EQ(std::u16string(row[3].Value.lpszW), u"Ann Lee");
      if ((row[4].Value.ul & MSGFLAG_READ) != 0) ++read;
      ++seen;
    }
    FreeProws(rows);
    if (got == 0) break;
  }
  // Exactly 250 rows means that no message was skipped or repeated where one batch meets the next.
  EXPECT_EQ(seen, kMessages);
  EXPECT_EQ(read, kMessages / 2);
}

TEST_F(MapiStoreTest, FoldersAreCreatedListedAndDeleted) {
  Held<IMsgStore> store;
  OpenMailbox(&store);
  ULONG type = 0;
  Held<IMAPIFolder> top;
  ASSERT_EQ(store->OpenEntry(0, nullptr, nullptr, MAPI_BEST_ACCESS, &type, reinterpret_cast<LPUNKNOWN*>(&top)), S_OK);
  Held<IMAPIFolder> projects;
  ASSERT_EQ(top->CreateFolder(FOLDER_GENERIC, W(u"Projects"), nullptr, nullptr, MAPI_UNICODE, &projects), S_OK);
  Held<IMAPIFolder> again;
  // Folder names are compared without regard to case, so "projects" collides with "Projects".
  EXPECT_EQ(top->CreateFolder(FOLDER_GENERIC, W(u"projects"), nullptr, nullptr, MAPI_UNICODE, &again),
            MAPI_E_COLLISION);
  // With OPEN_IF_EXISTS the same request opens the folder that is there.
  ASSERT_EQ(top->CreateFolder(FOLDER_GENERIC, W(u"Projects"), nullptr, nullptr, MAPI_UNICODE | OPEN_IF_EXISTS, &again),
            S_OK);
  Held<IMAPIFolder> sub;
  // The flags are 0 here, so the name is passed as 8-bit text.
  ASSERT_EQ(projects->CreateFolder(FOLDER_GENERIC, reinterpret_cast<LPTSTR>(const_cast<char*>("2025")), nullptr,
                                   nullptr, 0, &sub),
            S_OK);
  Held<IMAPITable> hierarchy;
  // Without the all-levels flag the table would list just the direct children of top, and "2025"
  // lies below Projects.
  ASSERT_EQ(top->GetHierarchyTable(MAPI_UNICODE | 1 /* all levels */, &hierarchy), S_OK);
  SPropValue wanted{};
  wanted.ulPropTag = PR_DISPLAY_NAME_W;
  wanted.Value.lpszW = W(u"2025");
  SRestriction find{};
  find.rt = RES_PROPERTY;
  find.res.resProperty = {RELOP_EQ, PR_DISPLAY_NAME_W, &wanted};
  // FindRow leaves the cursor on the matching row, so the QueryRows call for one row returns that
  // row.
  ASSERT_EQ(hierarchy->FindRow(&find, BOOKMARK_BEGINNING, 0), S_OK);
  LPSRowSet rows = nullptr;
  ASSERT_EQ(hierarchy->QueryRows(1, 0, &rows), S_OK);
  // Column 4 is the depth: Projects is at level 1 and its child "2025" at level 2.
  EXPECT_EQ(rows->aRow[0].lpProps[4].Value.l, 2) << "a level below";
  FreeProws(rows);

  // A folder with a subfolder goes only with DEL_FOLDERS.
  SizedSPropTagArray(1, idTag) = {1, {PR_ENTRYID}};
  ULONG count = 0;
  LPSPropValue id = nullptr;
  // The ID is fetched once and kept to the end, because it serves the refused deletion, the real
  // one and the final open.
  ASSERT_EQ(projects->GetProps(reinterpret_cast<LPSPropTagArray>(&idTag), 0, &count, &id), S_OK);
  // The refused call must change nothing; the next call deletes the same folder by the same ID.
  EXPECT_EQ(top->DeleteFolder(id->Value.bin.cb, reinterpret_cast<LPENTRYID>(id->Value.bin.lpb), 0, nullptr, 0),
            MAPI_E_HAS_FOLDERS);
  EXPECT_EQ(top->DeleteFolder(id->Value.bin.cb, reinterpret_cast<LPENTRYID>(id->Value.bin.lpb), 0, nullptr,
                              DEL_FOLDERS | DEL_MESSAGES),
            S_OK);
  ULONG objType = 0;
  Held<IUnknown> gone;
  // The handle in projects is still open, but the store no longer finds the folder by its ID.
  EXPECT_EQ(
      store->OpenEntry(id->Value.bin.cb, reinterpret_cast<LPENTRYID>(id->Value.bin.lpb), nullptr, 0, &objType, &gone),
      MAPI_E_NOT_FOUND);
  MAPIFreeBuffer(id);
}

// A value written on an opened message reads back the same in the folder's
// contents table, where the message's MIME says otherwise.
TEST_F(MapiStoreTest, TheContentsTableShowsWhatWasWrittenOnTheMessage) {
  std::string name;
  ASSERT_EQ(m_backend->WriteMessage(m_backend->InboxFolder(), Message("Written"), "S", {}, &name), S_OK);
  Held<IMsgStore> store;
  OpenMailbox(&store);
  Held<IMAPIFolder> folder;
  OpenInbox(store.p, &folder);
  // Neither value can come from the mail text: Message() writes no message class and no flag
  // status, so both must come from what was saved.
  SPropValue written[2] = {};
  written[0].ulPropTag = PR_MESSAGE_CLASS_W;
  written[0].Value.lpszW = const_cast<char16_t*>(u"IPM.Note.Kept");
  written[1].ulPropTag = PR_FLAG_STATUS;
  written[1].Value.l = 1;
  {
    // The inner block releases this table and the message before the second table is opened, so
    // the check cannot be met by an object still in memory.
    Held<IMAPITable> table;
    ASSERT_EQ(folder->GetContentsTable(0, &table), S_OK);
    SizedSPropTagArray(1, columns) = {1, {PR_ENTRYID}};
    ASSERT_EQ(table->SetColumns(reinterpret_cast<LPSPropTagArray>(&columns), 0), S_OK);
    LPSRowSet rows = nullptr;
    ASSERT_EQ(table->QueryRows(1, 0, &rows), S_OK);
    ASSERT_EQ(rows->cRows, 1u);
    // This is a reference into the rows, valid until FreeProws, and the message is opened before
    // that.
    const SBinary& id = rows->aRow[0].lpProps[0].Value.bin;
    Held<IMessage> message;
    ULONG type = 0;
    ASSERT_EQ(folder->OpenEntry(id.cb, reinterpret_cast<LPENTRYID>(id.lpb), &IID_IMessage, MAPI_MODIFY, &type,
                                reinterpret_cast<LPUNKNOWN*>(&message)),
              S_OK);
    FreeProws(rows);
    ASSERT_EQ(message->SetProps(2, written, nullptr), S_OK);
    // Changes to a message take effect in the store when it is saved; SetProps alone would leave
    // the contents table as it was.
    ASSERT_EQ(message->SaveChanges(0), S_OK);
  }
  Held<IMAPITable> table;
  ASSERT_EQ(folder->GetContentsTable(MAPI_UNICODE, &table), S_OK);
  SizedSPropTagArray(2, columns) = {2, {PR_MESSAGE_CLASS_W, PR_FLAG_STATUS}};
  ASSERT_EQ(table->SetColumns(reinterpret_cast<LPSPropTagArray>(&columns), 0), S_OK);
  LPSRowSet rows = nullptr;
  ASSERT_EQ(table->QueryRows(1, 0, &rows), S_OK);
  ASSERT_EQ(rows->cRows, 1u);
  const SPropValue* row = rows->aRow[0].lpProps;
  // The tag is asserted first because a missing property comes back with type PT_ERROR, and its
  // value would then be no string pointer.
  ASSERT_EQ(row[0].ulPropTag, PR_MESSAGE_CLASS_W);
  EXPECT_EQ(std::u16string(row[0].Value.lpszW), u"IPM.Note.Kept");
  ASSERT_EQ(row[1].ulPropTag, PR_FLAG_STATUS);
  EXPECT_EQ(row[1].Value.l, 1);
  FreeProws(rows);
}

TEST_F(MapiStoreTest, AMoveIntoAnArchiveWritesTheTargetFirstAndAFailureLeavesBothWhole) {
  const platform::FolderId inbox = m_backend->InboxFolder();
  for (int i = 0; i < 3; ++i) {
    std::string name;
    ASSERT_EQ(m_backend->WriteMessage(inbox, Message("Move " + std::to_string(i)), "S", {}, &name), S_OK);
  }
  Held<IMsgStore> store;
  OpenMailbox(&store);
  Held<IMAPIFolder> folder;
  OpenInbox(store.p, &folder);
  // Drive C: is a folder of the machine root. An entry ID alone opens an
  // archive that is there and makes none.
  std::filesystem::create_directories(m_root.Path() + "/drive_c/archive");
  const std::string missingId = platform::MakeArchiveStoreEntryId(u"C:\\archive\\missing.pst");
  Held<IMsgStore> missing;
  EXPECT_EQ(m_session->OpenMsgStore(0, static_cast<ULONG>(missingId.size()),
                                    reinterpret_cast<LPENTRYID>(const_cast<char*>(missingId.data())), nullptr,
                                    MDB_NO_DIALOG, &missing),
            MAPI_E_NOT_FOUND);
  EXPECT_FALSE(std::filesystem::exists(m_root.Path() + "/drive_c/archive/missing.pst"));
  {
    // The backend makes the archive file and is closed at the end of the block, before the session
    // opens the same file by its entry ID.
    std::unique_ptr<platform::StoreBackend> made;
    ASSERT_EQ(platform::OpenArchiveStore(m_root.Path() + "/drive_c/archive/2025.pst", true, &made), S_OK);
  }
  const std::string archiveId = platform::MakeArchiveStoreEntryId(u"C:\\archive\\2025.pst");
  Held<IMsgStore> archive;
  ASSERT_EQ(m_session->OpenMsgStore(0, static_cast<ULONG>(archiveId.size()),
                                    reinterpret_cast<LPENTRYID>(const_cast<char*>(archiveId.data())), nullptr,
                                    MDB_NO_DIALOG | MDB_WRITE, &archive),
            S_OK);
  ULONG type = 0;
  Held<IMAPIFolder> archiveTop;
  ASSERT_EQ(
      archive->OpenEntry(0, nullptr, &IID_IMAPIFolder, MAPI_MODIFY, &type, reinterpret_cast<LPUNKNOWN*>(&archiveTop)),
      S_OK);

  // The entry IDs of the three messages.
  Held<IMAPITable> table;
  ASSERT_EQ(folder->GetContentsTable(0, &table), S_OK);
  SizedSPropTagArray(1, columns) = {1, {PR_ENTRYID}};
  ASSERT_EQ(table->SetColumns(reinterpret_cast<LPSPropTagArray>(&columns), 0), S_OK);
  LPSRowSet rows = nullptr;
  ASSERT_EQ(table->QueryRows(10, 0, &rows), S_OK);
  ASSERT_EQ(rows->cRows, 3u);
  // Just the SBinary structs are copied. Their bytes still belong to the rows, so FreeProws waits
  // until the last CopyMessages call is done.
  std::vector<SBinary> ids;
  for (ULONG i = 0; i < rows->cRows; ++i) ids.push_back(rows->aRow[i].lpProps[0].Value.bin);
  ENTRYLIST list{static_cast<ULONG>(ids.size()), ids.data()};

  // The fault strikes at the second message. The first has by then been moved, so 3 - 1 = 2 remain
  // in the inbox and 1 is in the archive; the failing message appears in one place, neither lost
  // nor doubled.
  platform::SetMapiFault("IMAPIFolder::CopyMessages", 2, MAPI_E_DISK_ERROR);
  EXPECT_EQ(folder->CopyMessages(&list, nullptr, archiveTop.p, 0, nullptr, MESSAGE_MOVE), MAPI_E_DISK_ERROR);
  EXPECT_EQ(RowCount(folder.p), 2u) << "the first message moved whole, the others stayed";
  EXPECT_EQ(RowCount(archiveTop.p), 1u);

  // Skips the ID of the message already moved and tries the other two again. The fault is used up,
  // so this move succeeds.
  ENTRYLIST rest{2, ids.data() + 1};
  ASSERT_EQ(folder->CopyMessages(&rest, nullptr, archiveTop.p, 0, nullptr, MESSAGE_MOVE), S_OK);
  EXPECT_EQ(RowCount(folder.p), 0u);
  EXPECT_EQ(RowCount(archiveTop.p), 3u);
  // A message that is gone is passed over.
  EXPECT_EQ(folder->CopyMessages(&rest, nullptr, archiveTop.p, 0, nullptr, MESSAGE_MOVE), MAPI_W_PARTIAL_COMPLETION);
  FreeProws(rows);
}

TEST_F(MapiStoreTest, NewMailInTheInboxReachesTheAdviseSink) {
  // MapiObject supplies the reference counting, so the sink counts among the live objects the
  // fixture checks.
  struct Sink : platform::MapiObject<IMAPIAdviseSink> {
    ULONG OnNotify(ULONG count, LPNOTIFICATION notifications) override {
      // The notification can arrive on another thread while the test waits, so the mutex guards
      // both vectors.
      std::lock_guard<std::mutex> lock(mutex);
      for (ULONG i = 0; i < count; ++i) {
        if (notifications[i].ulEventType != fnevNewMail) continue;
        const NEWMAIL_NOTIFICATION& mail = notifications[i].info.newmail;
        // The notification's memory belongs to the caller and lasts for the duration of this call,
        // so the bytes are copied into a string.
        ids.emplace_back(reinterpret_cast<const char*>(mail.lpEntryID), mail.cbEntryID);
        classes.emplace_back(mail.lpszMessageClass);
      }
      arrived.notify_all();
      return 0;
    }
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::string> ids;
    std::vector<std::u16string> classes;
  };
  Held<IMsgStore> store;
  OpenMailbox(&store);
  // The test holds its own reference and gives it up with Release at the end. The sink is not in a
  // Held because its mutex and vectors are needed through the concrete type.
  Sink* sink = new Sink();
  ULONG_PTR connection = 0;
  ASSERT_EQ(store->Advise(0, nullptr, fnevNewMail, sink, &connection), S_OK);
  const std::string folder = platform::MailboxStoreFolder(u"MAIL01", u"alice");
  { std::ofstream(folder + "/tmp/1736154000.V1I1M1.mx") << Message("Arrived"); }
  // Maildir delivery writes the file in tmp and renames it into new, so a watcher sees a complete
  // message and never a half-written one.
  ASSERT_EQ(std::rename((folder + "/tmp/1736154000.V1I1M1.mx").c_str(), (folder + "/new/1736154000.V1I1M1.mx").c_str()),
            0);
  {
    std::unique_lock<std::mutex> lock(sink->mutex);
    // The condition is tested before waiting, so mail that arrived earlier is not missed. After
    // ten seconds without any, the wait ends and the size check below fails.
    sink->arrived.wait_for(lock, std::chrono::seconds(10), [&] { return !sink->ids.empty(); });
    ASSERT_EQ(sink->ids.size(), 1u);
    EXPECT_EQ(sink->classes[0], u"IPM.Note");
  }
  // The notification's entry ID opens the message's place in the store.
  platform::EntryIdParts parts;
  ASSERT_TRUE(platform::ParseEntryId(sink->ids[0].data(), static_cast<ULONG>(sink->ids[0].size()), &parts));
  EXPECT_EQ(parts.kind, platform::EntryKind::kMessage);
  // The unique name is the file name under which the message was delivered, which ties the
  // notification to that file.
  EXPECT_EQ(parts.unique_name, "1736154000.V1I1M1.mx");
  EXPECT_EQ(store->Unadvise(connection), S_OK);
  // A connection number is good for one Unadvise; the second call finds nothing.
  EXPECT_EQ(store->Unadvise(connection), MAPI_E_NOT_FOUND);
  sink->Release();
}

TEST_F(MapiStoreTest, TheAddressBookResolvesInternetAddresses) {
  Held<IAddrBook> book;
  ASSERT_EQ(m_session->OpenAddressBook(0, nullptr, AB_NO_DIALOG, &book), S_OK);
  LPVOID block = nullptr;
  // CbNewADRLIST gives the bytes for a list with two entries. The property arrays are not part of
  // it and are allocated one by one below.
  ASSERT_EQ(MAPIAllocateBuffer(CbNewADRLIST(2), &block), S_OK);
  auto* list = static_cast<LPADRLIST>(block);
  list->cEntries = 2;
  const char16_t* names[] = {u"SMTP:carol@example.test", u"Nobody Known"};
  for (ULONG i = 0; i < 2; ++i) {
    SPropValue values[2] = {};
    values[0].ulPropTag = PR_DISPLAY_NAME_W;
    values[0].Value.lpszW = W(names[i]);
    values[1].ulPropTag = PR_RECIPIENT_TYPE;
    values[1].Value.l = MAPI_CC;
    list->aEntries[i].ulReserved1 = 0;
    list->aEntries[i].cValues = 2;
    // Every entry needs an array of its own from the MAPI allocator, because resolving may replace
    // it and FreePadrlist frees each one separately.
    ASSERT_EQ(platform::CopyPropValues(2, values, &list->aEntries[i].rgPropVals), S_OK);
  }
  // One unknown name makes the whole call answer MAPI_E_NOT_FOUND, but names that did resolve are
  // still filled in, as the first entry shows.
  EXPECT_EQ(book->ResolveName(0, MAPI_UNICODE, nullptr, list), MAPI_E_NOT_FOUND);
  const ADRENTRY& carol = list->aEntries[0];
  const SPropValue* address = platform::FindProp(carol.cValues, carol.rgPropVals, PR_EMAIL_ADDRESS_W);
  ASSERT_NE(address, nullptr);
  // The "SMTP:" prefix says what kind of address it is and is not part of the address returned.
  EXPECT_EQ(std::u16string(address->Value.lpszW), u"carol@example.test");
  // An entry ID marks an entry as resolved; the unknown name must come back without one.
  EXPECT_NE(platform::FindProp(carol.cValues, carol.rgPropVals, PR_ENTRYID), nullptr);
  // Resolving adds properties but keeps those the caller set, so the recipient is still a CC.
  EXPECT_EQ(platform::FindProp(carol.cValues, carol.rgPropVals, PR_RECIPIENT_TYPE)->Value.l, MAPI_CC);
  EXPECT_EQ(platform::FindProp(list->aEntries[1].cValues, list->aEntries[1].rgPropVals, PR_ENTRYID), nullptr);
  FreePadrlist(list);
}

TEST_F(MapiStoreTest, NamesResolveAgainstTheDirectorysMailRecipients) {
  testing_directory::DirectoryServer directory(12);
  if (!directory.Running()) GTEST_SKIP() << "the private directory server did not start (slapd missing?)";
  // The machine root must point at the directory before any name is looked up, so the address book
  // is opened after it.
  ASSERT_TRUE(directory.PointMachineRoot());
  Held<IAddrBook> book;
  ASSERT_EQ(m_session->OpenAddressBook(0, nullptr, AB_NO_DIALOG, &book), S_OK);
  // An account name, and a filter's wildcard that must stay a plain name.
  const char16_t* names[] = {u"user001", u"*", u"user0*"};
  LPVOID block = nullptr;
  ASSERT_EQ(MAPIAllocateBuffer(CbNewADRLIST(3), &block), S_OK);
  auto* list = static_cast<LPADRLIST>(block);
  list->cEntries = 3;
  for (ULONG i = 0; i < 3; ++i) {
    SPropValue value{};
    value.ulPropTag = PR_DISPLAY_NAME_W;
    value.Value.lpszW = W(names[i]);
    list->aEntries[i].cValues = 1;
    ASSERT_EQ(platform::CopyPropValues(1, &value, &list->aEntries[i].rgPropVals), S_OK);
  }
  // One account name resolves and two do not, so the result is the same as for a list with one
  // unknown name. If the asterisks reached the search filter unescaped, they would match many
  // entries.
  EXPECT_EQ(book->ResolveName(0, MAPI_UNICODE, nullptr, list), MAPI_E_NOT_FOUND)
      << "the wildcards match nobody, rather than everybody";
  const ADRENTRY& user = list->aEntries[0];
  const SPropValue* address = platform::FindProp(user.cValues, user.rgPropVals, PR_EMAIL_ADDRESS_W);
  ASSERT_NE(address, nullptr);
  // Only the first 8 characters, "user001@", are compared, which leaves the directory's mail
  // domain open.
  EXPECT_EQ(std::u16string(address->Value.lpszW).substr(0, 8), u"user001@");
  const SPropValue* shown = platform::FindProp(user.cValues, user.rgPropVals, PR_DISPLAY_NAME_W);
  ASSERT_NE(shown, nullptr);
  // The display name typed by the user is replaced by the directory's own.
  EXPECT_NE(std::u16string(shown->Value.lpszW), u"user001") << "the directory's display name";
  for (ULONG i = 1; i < 3; ++i) {
    EXPECT_EQ(platform::FindProp(list->aEntries[i].cValues, list->aEntries[i].rgPropVals, PR_ENTRYID), nullptr);
  }
  FreePadrlist(list);
}

TEST(MapiEntryIdTest, OnlyTheLibrarysOwnEntryIdsAreRead) {
  const GUID store = {0x11223344, 0x5566, 0x7788, {1, 2, 3, 4, 5, 6, 7, 8}};
  // Starts with a round trip: what the Make functions write, ParseEntryId must read back with the
  // same folder, store and mailbox.
  const std::string message = platform::MakeMessageEntryId(store, 7, "1736154000.V1I1M1.mx");
  platform::EntryIdParts parts;
  ASSERT_TRUE(platform::ParseEntryId(message.data(), static_cast<ULONG>(message.size()), &parts));
  EXPECT_EQ(parts.folder, 7u);
  EXPECT_TRUE(parts.store == store);
  // The ü checks that a name outside ASCII survives the conversion to bytes and back.
  const std::string mailbox = platform::MakeMailboxStoreEntryId(u"MAIL01", u"j\u00fcrgen");
  ASSERT_TRUE(platform::ParseEntryId(mailbox.data(), static_cast<ULONG>(mailbox.size()), &parts));
  EXPECT_EQ(parts.mailbox, u"j\u00fcrgen");

  std::string flags = message;
  // An entry ID begins with four flag bytes, and one with a flag set is not in the form the
  // library writes.
  flags[0] = 1;
  std::string provider = message;
  // Byte 9 lies within the 16-byte provider UID that follows the four flag bytes. XOR with 0xFF
  // changes it whatever its value, so the ID belongs to another provider.
  provider[9] ^= 0xFF;
  // Folder 0 is not accepted as the ID of a folder.
  std::string noFolder = platform::MakeFolderEntryId(store, 0);
  // The unique name becomes a file name, so one with slashes, or "..", could lead out of the mail
  // folder. Making such an ID works; reading it is where it is refused.
  std::string badName = platform::MakeMessageEntryId(store, 7, "../../etc/passwd");
  std::string dots = platform::MakeMessageEntryId(store, 7, "..");
  std::string noSplit = platform::MakeArchiveStoreEntryId(u"x");
  // Byte 22 holds the store kind. Relabelled as a mailbox, the ID has the single text "x" where a
  // server and a mailbox name must be told apart.
  noSplit[22] = static_cast<char>(platform::StoreKind::kMailbox);
  std::string badUtf8 = platform::MakeArchiveStoreEntryId(u"x");
  // 0xC3 opens a two-byte UTF-8 sequence, and as the last byte it has nothing to complete it.
  badUtf8.back() = '\xC3';
  // The last two cases are cut short: 21 bytes end before the kind byte at 22, and 30 bytes end
  // after it but inside the fields that follow.
  const std::string cases[] = {
      flags, provider, noFolder, badName, dots, noSplit, badUtf8, message.substr(0, 21), message.substr(0, 30)};
  for (const std::string& bytes : cases) {
    EXPECT_FALSE(platform::ParseEntryId(bytes.data(), static_cast<ULONG>(bytes.size()), &parts));
  }
}

// Messages with empty parts (two boundary lines in a row, first, between
// and last, also in a nested multipart) and one with no headers but its
// content's: every row the contents table lists opens.
TEST_F(MapiStoreTest, EveryListedMessageOpens) {
  const std::string head = "From: ann@example.test\r\nSubject: shape\r\n";
  // In turn: an empty first part; a part with just a blank line, then an empty one, a real one and
  // an empty last one; a single empty part; a nested multipart with nothing but empty parts; and a
  // message with no From or Subject. The parser must give each a structure that can be opened.
  const std::string shapes[] = {
      head +
          "Content-Type: multipart/mixed; boundary=X\r\n\r\n--X\r\n--X\r\nContent-Type: "
          "text/plain\r\n\r\nB\r\n--X--\r\n",
      head + "Content-Type: multipart/mixed; boundary=X\r\n\r\n--X\r\n\r\n--X\r\n--X\r\n\r\nB\r\n--X\r\n--X--\r\n",
      head + "Content-Type: multipart/mixed; boundary=X\r\n\r\n--X\r\n--X--\r\n",
      head +
          "Content-Type: multipart/mixed; boundary=X\r\n\r\n--X\r\nContent-Type: multipart/alternative; "
          "boundary=Y\r\n\r\n--Y\r\n--Y\r\n--Y--\r\n--X\r\n--X--\r\n",
      "Content-Type: multipart/mixed; boundary=X\r\n\r\n--X\r\nContent-Type: text/plain\r\n\r\nonly content "
      "headers\r\n--X--\r\n",
  };
  for (const std::string& shape : shapes) {
    std::string name;
    ASSERT_EQ(m_backend->WriteMessage(m_backend->InboxFolder(), shape, "", {}, &name), S_OK);
  }
  Held<IMsgStore> store;
  OpenMailbox(&store);
  Held<IMAPIFolder> folder;
  OpenInbox(store.p, &folder);
  Held<IMAPITable> table;
  ASSERT_EQ(folder->GetContentsTable(MAPI_UNICODE, &table), S_OK);
  SizedSPropTagArray(1, columns) = {1, {PR_ENTRYID}};
  ASSERT_EQ(table->SetColumns(reinterpret_cast<LPSPropTagArray>(&columns), 0), S_OK);
  LPSRowSet rows = nullptr;
  ASSERT_EQ(table->QueryRows(50, 0, &rows), S_OK);
  // A message that could not be parsed must still be listed, so all five shapes are expected.
  ASSERT_EQ(rows->cRows, std::size(shapes));
  for (ULONG i = 0; i < rows->cRows; ++i) {
    const SBinary& id = rows->aRow[i].lpProps[0].Value.bin;
    Held<IMessage> message;
    ULONG type = 0;
    // A failure here does not end the test, so one run names every row that will not open and the
    // rows are still freed.
    EXPECT_EQ(folder->OpenEntry(id.cb, reinterpret_cast<LPENTRYID>(id.lpb), &IID_IMessage, MAPI_MODIFY, &type,
                                reinterpret_cast<LPUNKNOWN*>(&message)),
              S_OK)
        << i;
  }
  FreeProws(rows);
}

// A message made and saved has the Date, From and Message-ID every mail
// message has; those it was given are kept.
TEST_F(MapiStoreTest, AMessageMadeAndSavedHasItsDateSenderAndId) {
  Held<IMsgStore> store;
  OpenMailbox(&store);
  Held<IMAPIFolder> folder;
  OpenInbox(store.p, &folder);
  std::vector<std::string> ids;
  // Two messages with the same subject are made, so that their generated IDs can be compared
  // afterwards.
  for (int i = 0; i < 2; ++i) {
    Held<IMessage> message;
    ASSERT_EQ(folder->CreateMessage(nullptr, 0, &message), S_OK);
    SPropValue subject{};
    subject.ulPropTag = PR_SUBJECT_W;
    subject.Value.lpszW = const_cast<char16_t*>(u"Made here");
    ASSERT_EQ(message->SetProps(1, &subject, nullptr), S_OK);
    ASSERT_EQ(message->SaveChanges(KEEP_OPEN_READWRITE), S_OK);
  }
  std::vector<platform::MessageInfo> messages;
  // Reads the stored bytes through the backend, so the check covers what was written to the
  // mailbox and not what the session reports.
  ASSERT_EQ(m_backend->ListMessages(m_backend->InboxFolder(), &messages), S_OK);
  ASSERT_EQ(messages.size(), 2u);
  for (const platform::MessageInfo& info : messages) {
    std::string bytes;
    ASSERT_EQ(m_backend->ReadMessage(m_backend->InboxFolder(), info.unique_name, &bytes), S_OK);
    // The first blank line ends the headers, and the stored text has bare line feeds. The cut
    // drops the last header's own line feed, so the From match below, which ends in one, needs
    // another header after it.
    const std::string headers = bytes.substr(0, bytes.find("\n\n"));
    EXPECT_NE(headers.find("Date: "), std::string::npos) << bytes;
    EXPECT_NE(headers.find("From: alice@MAIL01\n"), std::string::npos) << bytes;
    const size_t id = headers.find("Message-Id: <");
    ASSERT_NE(id, std::string::npos) << bytes;
    // "Message-Id: <" is 13 characters long, so the value starts at id + 13 and runs up to the
    // closing bracket.
    const std::string value = headers.substr(id + 13, headers.find('>', id) - id - 13);
    // The generated ID has 32 characters before the @.
    EXPECT_EQ(value.find('@'), 32u) << value;
    ids.push_back(value);
  }
  EXPECT_NE(ids[0], ids[1]);

  // Given ones stay; a later save adds nothing.
  Held<IMessage> message;
  ASSERT_EQ(folder->CreateMessage(nullptr, 0, &message), S_OK);
  SPropValue given[2] = {};
  // PROP_TAG joins the property's ID with the UTF-16 type, so that the value is read from lpszW
  // whatever type the constant itself carries.
  given[0].ulPropTag = PROP_TAG(PT_UNICODE, PROP_ID(PR_SENT_REPRESENTING_EMAIL_ADDRESS));
  given[0].Value.lpszW = const_cast<char16_t*>(u"carol@example.test");
  given[1].ulPropTag = PROP_TAG(PT_UNICODE, PROP_ID(PR_INTERNET_MESSAGE_ID));
  given[1].Value.lpszW = const_cast<char16_t*>(u"<given@example.test>");
  ASSERT_EQ(message->SetProps(2, given, nullptr), S_OK);
  ASSERT_EQ(message->SaveChanges(KEEP_OPEN_READWRITE), S_OK);
  // The inbox now also holds the two earlier messages, so the loop picks out the one that carries
  // the given ID.
  messages.clear();
  ASSERT_EQ(m_backend->ListMessages(m_backend->InboxFolder(), &messages), S_OK);
  bool found = false;
  for (const platform::MessageInfo& info : messages) {
    std::string bytes;
    ASSERT_EQ(m_backend->ReadMessage(m_backend->InboxFolder(), info.unique_name, &bytes), S_OK);
    if (bytes.find("<given@example.test>") == std::string::npos) continue;
    found = true;
    EXPECT_NE(bytes.find("From: carol@example.test\n"), std::string::npos) << bytes;
    // The mailbox's own address must not be added beside the sender that was given.
    EXPECT_EQ(bytes.find("alice@MAIL01"), std::string::npos) << bytes;
    // The last "<" in the text is the one that opens the given ID, so no generated Message-Id
    // follows it.
    EXPECT_EQ(bytes.find("<given@example.test>"), bytes.rfind('<')) << bytes;
  }
  // Without this the test would pass even if the loop had skipped every message.
  EXPECT_TRUE(found);
}

}  // namespace mapi_session_tests
