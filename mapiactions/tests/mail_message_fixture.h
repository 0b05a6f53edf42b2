// A mailbox store of the mail library for the message action tests: the
// library loaded through the application's stub, every class registered,
// messages written into the Inbox of a Maildir mailbox as MIME files and
// opened into message blocks; every object released and every buffer freed
// at the end.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config/classes.h"
#include "config/xml/block_xml.h"
#include "core/seams.h"
#include "directory/classes.h"
#include "engine/classes.h"
#include "infoblock/classes.h"
#include "infoblock/errors/error_list.h"
#include "infoblock/errors/error_record.h"
#include "infoblock/rules/action_thread.h"
#include "mapi/classes.h"
#include "mapi/messages/mapi_message_block.h"
#include "mapi/runtime/mapi_library.h"
#include "mapiactions/classes.h"
#include "platform/mapi/mapi.h"
#include "platform/mapi/objects/mapi_entryid.h"
#include "platform/mapi/objects/mapi_object.h"
#include "platform/mapi/store/store_backend.h"
#include "platform/mapi/objects/store_message.h"
#include "platform/win32/paths.h"
#include "platform/win32/threads.h"
#include "platform/winreg/winreg.h"
#include "registry/binding.h"
#include "service/app.h"
#include "service/classes.h"
#include "system/classes.h"
#include "testsupport/fake_application.h"
#include "mapiactions/tests/mail_test_support.h"
#include "infoblock/block/block_values.h"

namespace mail_test {

// The error codes of a list, for messages of failed expectations.
inline std::string Codes(const CVOKErrors& errors) { return mail_test_support::Codes(errors); }

// A text value of a block by name, "(failed)" when it cannot be read.
inline std::u16string Named(CVOKInfoBlock& block, const char16_t* name) {
  CVOKPtrAutoDeleteObject holder;
  if (!block.GetComputedValue(CString(name), holder)) return u"(failed)";
  if (holder.GetPtr() == nullptr) return u"";
  CVOKString text;
  if (!VOKConvertToWideText(block, holder.GetPtr(), &text) && !holder.GetPtr()->SaveToText(text)) return u"(failed)";
  return std::u16string(text.GetString());
}

// Writes the block's persisted text and reads it into the other block.
inline void CopyThroughText(CVOKInfoBlock& from, CVOKInfoBlock& to) {
  CVOKErrors errors;
  CString text;
  ASSERT_TRUE(VOKWriteBlockText(errors, &from, text)) << Codes(errors);
  const std::u16string saved(text.GetString());
  std::vector<std::u16string_view> lines;
  for (size_t start = 0; start <= saved.size();) {
    const size_t end = saved.find(u"\r\n", start);
    lines.push_back(std::u16string_view(saved).substr(start, end == std::u16string::npos ? end : end - start));
    if (end == std::u16string::npos) break;
    start = end + 2;
  }
  ASSERT_TRUE(VOKReadBlockFromLines(errors, &to, lines)) << Codes(errors);
}

class MailMessageFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    InitMapiActionsLibrary();
    static constexpr VOKClassRecordList kLibraries[] = {
        &InfoBlockClassRecords, &ConfigClassRecords,    &SystemClassRecords, &EngineClassRecords,
        &ServiceClassRecords,   &DirectoryClassRecords, &MapiClassRecords,   &MapiActionsClassRecords};
    RegisterAllClasses(kLibraries);
    platform::RegisterMapiModule();
    ASSERT_TRUE(mail_test_support::NameMailClientLibrary());
    ASSERT_EQ(GetApp(), &m_application);
    CZAVOKMapiInit init;
    ASSERT_TRUE(init.Execute(nullptr));
    std::unique_ptr<platform::StoreBackend> store;
    ASSERT_EQ(platform::OpenMaildirStore(platform::MailboxStoreFolder(u"MAIL01", u"ann"), platform::StoreKind::kMailbox,
                                         true, &store),
              S_OK);
    m_store = std::move(store);
    m_folder = m_store->InboxFolder();
    // Walks check the thread's stop request between rows, as on a worker.
    if (GetCurrentThreadInfo() == nullptr) {
      ASSERT_TRUE(VOKRegisterThreadInfo(GetCurrentThreadId(), &m_thread));
      m_registered = true;
    }
  }
  void TearDown() override {
    if (m_registered) VOKUnregisterThreadInfo(GetCurrentThreadId());
    m_store.reset();
    m_application.EndApplication();
    EXPECT_EQ(platform::MapiLiveObjects(), 0u) << "every object of the library is released";
    EXPECT_EQ(platform::MapiLiveBuffers(), 0u) << "every buffer is freed";
    platform::UnregisterMapiModule();
  }

  // Delivers the MIME text into the Inbox; its unique name.
  std::string Deliver(const std::string& mime) {
    std::string name;
    EXPECT_EQ(m_store->WriteMessage(m_folder, mime, "", {}, &name), S_OK);
    return name;
  }

  // Opens the delivered message (writable) into the block's interface.
  void Open(const std::string& name, CZIBVOKMapiMessage& message) {
    platform::StoreMessageSite site;
    site.store = m_store;
    site.folder = m_folder;
    site.unique_name = name;
    site.folder_entry_id = platform::MakeFolderEntryId(m_store->StoreGuid(), m_folder);
    LPMESSAGE opened = nullptr;
    ASSERT_EQ(platform::OpenStoreMessage(site, MAPI_MODIFY, &opened), S_OK);
    ASSERT_TRUE(message.GetMessageInterface().QueryInterfaceFrom(opened, TRUE));
  }

  // The stored MIME text of the message.
  std::string Stored(const std::string& name) {
    std::string bytes;
    EXPECT_EQ(m_store->ReadMessage(m_folder, name, &bytes), S_OK);
    return bytes;
  }

  platform::ScopedMachineRoot m_root;
  CFakeApplication m_app;
  CVOKScopedApplication m_installed{&m_app};
  CVOKApp m_application;
  std::shared_ptr<platform::StoreBackend> m_store;
  platform::FolderId m_folder{};
  CZIBVOKThreadInfo m_thread;
  bool m_registered = false;
};

}  // namespace mail_test
