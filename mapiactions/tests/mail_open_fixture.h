// A mail library loaded as the service loads it, a session logged on to an
// empty profile, and alice's mailbox on MAIL01 with two messages in its
// Inbox; small blocks of the store, folder and message kinds with their
// open actions, made through a class registry of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/seams.h"
#include "infoblock/errors/error_list.h"
#include "infoblock/errors/error_record.h"
#include "infoblock/rules/input.h"
#include "mapi/objects/mapi_object_block.h"
#include "mapi/objects/mapi_session_block.h"
#include "mapi/runtime/mapi_library.h"
#include "mapiactions/classes.h"
#include "mapiactions/open/mapi_open_actions.h"
#include "mapiactions/profiles/profile_actions.h"
#include "mapiactions/sessions/session_actions.h"
#include "mapiactions/tables/table_actions.h"
#include "platform/mapi/mapi.h"
#include "platform/mapi/objects/mapi_entryid.h"
#include "platform/mapi/objects/mapi_object.h"
#include "platform/mapi/store/store_backend.h"
#include "platform/win32/paths.h"
#include "platform/winreg/winreg.h"
#include "service/app.h"
#include "system/access/app_wide_objects.h"
#include "testsupport/fake_application.h"
#include "mapiactions/tests/mail_test_support.h"

namespace mail_open_test {

inline std::string Codes(const CVOKErrors& errors) { return mail_test_support::Codes(errors); }

inline CVOKBinary Binary(const std::string& bytes) {
  CVOKBinary value;
  value.SetData(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<INT_PTR>(bytes.size()));
  return value;
}

// The session the store blocks of a test open their store in.
inline IMAPISession*& TestSession() {
  static IMAPISession* session = nullptr;
  return session;
}

// What the property read answers for a tag: a value, or absent (no entry).
inline std::map<DWORD, std::shared_ptr<CVOKObject>>& StoreProperties() {
  static std::map<DWORD, std::shared_ptr<CVOKObject>> values;
  return values;
}

// Whether the folder open reports the folder as not found.
inline bool& FolderMissing() {
  static bool missing = false;
  return missing;
}

}  // namespace mail_open_test

// A store block: its interface, "EntryID" (the unique key) and nothing else.
class CTestOpenStore : public CZIBVOKMapiObject {
  DECLARE_DYNCREATE(CTestOpenStore)

 public:
  CTestOpenStore() : CZIBVOKMapiObject(vok_mail_class::kStore) {
    ReplaceInterface(&m_store);
    AddDataItem(&m_entryId, CVOKString(u"EntryID"), kItemSaved);
    SetUniqueKeyDataItem(&m_entryId, kItemNotSaved);
  }
  CVOKMapiPtrIMsgStore m_store;
  CVOKBinary m_entryId;
};

class CTestOpenFolder : public CZIBVOKMapiContainer {
  DECLARE_DYNCREATE(CTestOpenFolder)

 public:
  CTestOpenFolder() : CZIBVOKMapiContainer(vok_mail_class::kFolder) {
    ReplaceInterface(&m_folder);
    AddDataItem(&m_entryId, CVOKString(u"EntryID"), kItemSaved);
    SetUniqueKeyDataItem(&m_entryId, kItemNotSaved);
  }
  CVOKMapiPtrIMAPIFolder m_folder;
  CVOKBinary m_entryId;
};

class CTestOpenMessage : public CZIBVOKMapiObject {
  DECLARE_DYNCREATE(CTestOpenMessage)

 public:
  CTestOpenMessage() : CZIBVOKMapiObject(vok_mail_class::kMessage) {
    ReplaceInterface(&m_message);
    AddDataItem(&m_entryId, CVOKString(u"EntryID"), kItemSaved);
    SetUniqueKeyDataItem(&m_entryId, kItemNotSaved);
  }
  CVOKMapiPtrIMessage m_message;
  CVOKBinary m_entryId;
};

// Opens a store block in the test's session by its entry ID.
class CTestStoreOpen : public CVOKAction {
  DECLARE_DYNCREATE(CTestStoreOpen)

 public:
  CTestStoreOpen() : CVOKAction(vok_mail_class::kStoreOpen) {
    AddDataItem(&m_notFound, CVOKString(u"ResultNotFound"), 0);
  }
  BOOL Execute(CVOKObject* object) override {
    auto* store = DYNAMIC_DOWNCAST(CTestOpenStore, object);
    IMAPISession* session = mail_open_test::TestSession();
    if (store == nullptr || session == nullptr) return ErrorFail();
    LPMDB opened = nullptr;
    const HRESULT result =
        session->OpenMsgStore(0, static_cast<ULONG>(store->m_entryId.GetSize()),
                              reinterpret_cast<LPENTRYID>(store->m_entryId.GetData()), nullptr, MDB_NO_DIALOG, &opened);
    if (FAILED(result)) return ErrorFailMapi(result);
    store->m_store.QueryInterfaceFrom(opened, TRUE);
    return TRUE;
  }
  mBOOL m_notFound;
};

// Opens a folder block inside its store, or reports it missing; a folder
// open already stays as it is.
class CTestFolderOpen : public CVOKAction {
  DECLARE_DYNCREATE(CTestFolderOpen)

 public:
  CTestFolderOpen() : CVOKAction(vok_mail_class::kFolderOpen) {
    AddDataItem(&m_notFound, CVOKString(u"ResultNotFound"), 0);
  }
  BOOL Execute(CVOKObject* object) override {
    m_notFound.SetValue(FALSE);
    auto* block = DYNAMIC_DOWNCAST(CVOKInfoBlock, object);
    if (block != nullptr && block->IsInterfaceOpen()) return TRUE;
    auto* folder = DYNAMIC_DOWNCAST(CTestOpenFolder, object);
    if (folder == nullptr) return ErrorFail();
    if (mail_open_test::FolderMissing()) {
      m_notFound.SetValue(TRUE);
      return ErrorFailMapi(MAPI_E_NOT_FOUND);
    }
    CZAVOKMapiObjectOpenInStore open;
    if (!open.Execute(folder)) return ErrorFailFrom(&open);
    return TRUE;
  }
  mBOOL m_notFound;
};

// Reads a store property from the test's table of values.
class CTestPropRead : public CVOKAction {
  DECLARE_DYNCREATE(CTestPropRead)

 public:
  CTestPropRead() : CVOKAction(vok_mail_class::kObjectPropRead) {
    AddDataItem(&m_missing, CVOKString(u"ResultPropertyDoesNotExist"), 0);
  }
  BOOL Execute(CVOKObject* object) override {
    m_missing.SetValue(FALSE);
    auto* pair = DYNAMIC_DOWNCAST(CZIBVOKSourceAndDestination, object);
    auto* prop = pair != nullptr ? DYNAMIC_DOWNCAST(CZIBVOKMapiProp, pair->GetDestination()) : nullptr;
    if (prop == nullptr) return ErrorFail();
    const auto found = mail_open_test::StoreProperties().find(prop->GetPropTag());
    if (found == mail_open_test::StoreProperties().end()) {
      m_missing.SetValue(TRUE);
      return TRUE;
    }
    if (found->second == nullptr) return ErrorFailMapi(MAPI_E_CALL_FAILED);
    prop->GetValueHolder().SetFrom(found->second.get());
    return TRUE;
  }
  mBOOL m_missing;
};

// The test's classes by class ID, and the persisted names lookups use.
class CTestOpenRegistry : public IVOKClassRegistry {
 public:
  const CRuntimeClass* GetClass(DWORD classId) const override {
    for (const auto& row : Rows()) {
      if (row.id == classId) return row.runtimeClass;
    }
    return nullptr;
  }
  const CRuntimeClass* FindClass(const CString& text) const override {
    for (const auto& row : Rows()) {
      if (row.name != nullptr && text.CompareNoCase(CString(row.name)) == 0) return row.runtimeClass;
    }
    return nullptr;
  }
  DWORD GetID(const CRuntimeClass* runtimeClass) const override {
    for (const auto& row : Rows()) {
      if (row.runtimeClass == runtimeClass) return row.id;
    }
    return 0;
  }
  const char16_t* GetPersistedName(const CRuntimeClass* runtimeClass) const override {
    for (const auto& row : Rows()) {
      if (row.runtimeClass == runtimeClass) return row.name;
    }
    return nullptr;
  }

 private:
  struct Row {
    DWORD id;
    const CRuntimeClass* runtimeClass;
    const char16_t* name;
  };
  static const std::vector<Row>& Rows() {
    static const std::vector<Row> rows = {
        {vok_mail_class::kStore, RUNTIME_CLASS(CTestOpenStore), u"MailStore"},
        {vok_mail_class::kFolder, RUNTIME_CLASS(CTestOpenFolder), u"MailFolder"},
        {vok_mail_class::kMessage, RUNTIME_CLASS(CTestOpenMessage), u"MailMessage"},
        {vok_mail_class::kStoreOpen, RUNTIME_CLASS(CTestStoreOpen), nullptr},
        {vok_mail_class::kFolderOpen, RUNTIME_CLASS(CTestFolderOpen), nullptr},
        {vok_mail_class::kObjectPropRead, RUNTIME_CLASS(CTestPropRead), nullptr},
        {CZAVOKMapiMessageOpen::kClassID, RUNTIME_CLASS(CZAVOKMapiMessageOpen), u"ActionMailMessageOpen"},
        {CZIBVOKMapiSession::kClassID, RUNTIME_CLASS(CZIBVOKMapiSession), u"MailSession"},
        {CZIBVOKAppWideObjects::kClassID, RUNTIME_CLASS(CZIBVOKAppWideObjects), u"AppWideObjects"},
        {CZAVOKMapiFolderMessagesTableOpen::kClassID, RUNTIME_CLASS(CZAVOKMapiFolderMessagesTableOpen), nullptr},
    };
    return rows;
  }
  CVOKScopedClassRegistry m_installed{this};
};

// The mail library loaded through the application's stub, a logged-on
// session (m_session) and alice's mailbox with two messages in its Inbox.
class MailOpenFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Logs the session block on to a new empty profile.
  void LogOn(CZIBVOKMapiSession& session);
  // A store block below the session for alice's mailbox, a folder block for
  // its Inbox below it and a message block for each message below that.
  CTestOpenStore* AddStore(CVOKInfoBlock& parent);
  CTestOpenFolder* AddInbox(CTestOpenStore& store);
  CTestOpenMessage* AddMessage(CVOKInfoBlock& parent, const std::string& entryId);

  platform::ScopedMachineRoot m_root;
  CFakeApplication m_app;
  CVOKScopedApplication m_installed{&m_app};
  CTestOpenRegistry m_registry;
  CVOKApp m_application;
  std::unique_ptr<CZIBVOKMapiSession> m_session;
  std::string m_storeId;
  std::string m_inboxId;
  std::vector<std::string> m_messageIds;
  std::vector<std::string> m_profiles;
};
