// The session tests' fixtures: a machine root with MAPI started, and a
// logged-on mailbox profile over a Maildir store; each checks at its end that
// its buffers are freed and its objects released.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "platform/mapi/mapi.h"
#include "platform/mapi/mapi_internal.h"
#include "platform/mapi/objects/mapi_entryid.h"
#include "platform/mapi/objects/mapi_object.h"
#include "platform/mapi/store/store_backend.h"
#include "platform/win32/paths.h"
#include "testsupport/mailbox_profile.h"

namespace mapi_session_tests {

using platform::Held;
using platform::ProfileStore;

// Builds plain-text mail and two levels of gtest fixture for the session tests. The base level
// records the counts of live buffers and objects, starts MAPI and opens profile administration,
// then compares the counts again in teardown. The second level writes a mailbox profile, logs on
// to it and also opens the same mailbox folder directly as a backend, so a test can put mail in
// one way and read it back the other. Teardown runs in reverse order, because anything still held
// when the base compares the counts fails the test.
inline std::string Message(const std::string& subject, const std::string& from = "Ann Lee <ann@example.test>") {
  return "From: " + from + "\r\nTo: bob@example.test\r\nSubject: " + subject +
         "\r\nDate: Mon, 6 Jan 2025 09:00:00 +0000\r\nMessage-ID: <" + subject +
         "@example.test>\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nBody of " + subject + "\r\n";
}

class MapiSessionTest : public ::testing::Test {
 protected:
  // The counts are taken before MAPI starts, so whatever the start itself allocates must also be
  // gone after MAPIUninitialize.
  void SetUp() override {
    m_buffers = platform::MapiLiveBuffers();
    m_objects = platform::MapiLiveObjects();
    ASSERT_EQ(MAPIInitialize(nullptr), S_OK);
    ASSERT_EQ(MAPIAdminProfiles(0, &m_admin), S_OK);
  }
  void TearDown() override {
    // Teardown also runs after a fatal failure in SetUp, when m_admin may still be null.
    if (m_admin != nullptr) m_admin->Release();
    MAPIUninitialize();
    // A fault set by one test would otherwise reach the next test in the same process.
    platform::ClearMapiFaults();
    EXPECT_EQ(platform::MapiLiveBuffers(), m_buffers) << "every buffer is freed";
    EXPECT_EQ(platform::MapiLiveObjects(), m_objects) << "every object is released";
  }

  // Drops const for the MAPI signatures. The text is UTF-16, so the call must also pass
  // MAPI_UNICODE where it takes that flag.
  LPTSTR W(const char16_t* text) { return const_cast<LPTSTR>(text); }

  // A profile with one service; its UID.
  MAPIUID AddService(const char16_t* profile, const char16_t* service) {
    // The profile must exist already. If its services cannot be opened, the result is an all-zero
    // UID.
    Held<IMsgServiceAdmin> admin;
    EXPECT_EQ(m_admin->AdminServices(W(profile), nullptr, 0, MAPI_UNICODE, &admin), S_OK);
    if (!admin) return {};
    EXPECT_EQ(admin->CreateMsgService(W(service), W(u""), 0, MAPI_UNICODE), S_OK);
    return ServiceUid(admin.p, service);
  }

  // Looks the service up by name in the service table, where column 0 holds the UID and column 1
  // the name. No match gives a zero UID; with two of the same name the later row wins.
  static MAPIUID ServiceUid(IMsgServiceAdmin* admin, const char16_t* service) {
    MAPIUID uid{};
    Held<IMAPITable> table;
    EXPECT_EQ(admin->GetMsgServiceTable(MAPI_UNICODE, &table), S_OK);
    LPSRowSet rows = nullptr;
    EXPECT_EQ(table->QueryRows(50, 0, &rows), S_OK);
    for (ULONG i = 0; rows != nullptr && i < rows->cRows; ++i) {
      if (std::u16string(rows->aRow[i].lpProps[1].Value.lpszW) == service) {
        // The bytes are copied out because the row memory goes with FreeProws.
        std::memcpy(uid.ab, rows->aRow[i].lpProps[0].Value.bin.lpb, 16);
      }
    }
    FreeProws(rows);
    return uid;
  }

  // A mailbox profile as the system writes it: the service, then the
  // mailbox and server in the private store's section.
  void MakeMailboxProfile(const char16_t* profile) {
    ASSERT_TRUE(platform_test::WriteMailboxProfile(profile, u"alice", u"MAIL01"))
        << "the service made a private store section";
  }

  // As a member it exists before SetUp and outlasts TearDown, so MAPI runs wholly within this
  // root.
  platform::ScopedMachineRoot m_root;
  IProfAdmin* m_admin = nullptr;

 private:
  ULONG m_buffers = 0;
  ULONG m_objects = 0;
};

class MapiStoreTest : public MapiSessionTest {
 protected:
  void SetUp() override {
    MapiSessionTest::SetUp();
    MakeMailboxProfile(u"Mailbox");
    ASSERT_EQ(MAPILogonEx(0, W(u"Mailbox"), nullptr, MAPI_UNICODE | MAPI_NT_SERVICE | MAPI_EXTENDED | MAPI_NEW_SESSION,
                          &m_session),
              S_OK);
    // Server and mailbox match those MakeMailboxProfile wrote, so the backend and the session work
    // on one folder.
    ASSERT_EQ(platform::OpenMaildirStore(platform::MailboxStoreFolder(u"MAIL01", u"alice"),
                                         platform::StoreKind::kMailbox, true, &m_backend),
              S_OK);
  }
  void TearDown() override {
    // The backend and session go first, since the base class counts live objects at its end.
    m_backend.reset();
    if (m_session != nullptr) m_session->Release();
    MapiSessionTest::TearDown();
  }

  // The session's default store.
  void OpenMailbox(IMsgStore** store) {
    // The string owns the entry ID's bytes and must live until OpenMsgStore returns.
    const std::string id = platform::MakeMailboxStoreEntryId(u"MAIL01", u"alice");
    ASSERT_EQ(m_session->OpenMsgStore(0, static_cast<ULONG>(id.size()),
                                      reinterpret_cast<LPENTRYID>(const_cast<char*>(id.data())), nullptr,
                                      MDB_NO_DIALOG | MDB_WRITE | MDB_TEMPORARY | MDB_NO_MAIL, store),
              S_OK);
  }

  void OpenInbox(IMsgStore* store, IMAPIFolder** inbox) {
    ULONG size = 0;
    LPENTRYID id = nullptr;
    ASSERT_EQ(store->GetReceiveFolder(nullptr, 0, &size, &id, nullptr), S_OK);
    ULONG type = 0;
    EXPECT_EQ(
        store->OpenEntry(size, id, &IID_IMAPIFolder, MAPI_BEST_ACCESS, &type, reinterpret_cast<LPUNKNOWN*>(inbox)),
        S_OK);
    EXPECT_EQ(type, MAPI_FOLDER);
    // GetReceiveFolder allocated the ID for the caller, who frees it once the folder is open.
    MAPIFreeBuffer(id);
  }

  // Opens a new table on each call, so the count does not depend on a table opened before a
  // change.
  ULONG RowCount(IMAPIFolder* folder) {
    Held<IMAPITable> table;
    EXPECT_EQ(folder->GetContentsTable(MAPI_UNICODE, &table), S_OK);
    ULONG count = 0;
    EXPECT_EQ(table->GetRowCount(0, &count), S_OK);
    return count;
  }

  IMAPISession* m_session = nullptr;
  std::unique_ptr<platform::StoreBackend> m_backend;
};

}  // namespace mapi_session_tests
