// A logged-on mailbox for the message create, move, delete and save tests:
// user001's Maildir from the fixture generator, a session logged on to it
// through a mailbox profile, messages delivered into its folders through the
// store back end, and message blocks that name them inside folder blocks of
// the session.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/lookup/lookup_value.h"
#include "infoblock/rules/action_thread.h"
#include "mapi/folders/mapi_folder.h"
#include "mapi/messages/mapi_message_block.h"
#include "mapi/objects/mapi_session_block.h"
#include "mapiactions/sessions/session_actions.h"
#include "mapiactions/tests/mapi_store_fixture.h"
#include "platform/mapi/objects/mapi_entryid.h"
#include "platform/mapi/store/store_backend.h"
#include "platform/win32/threads.h"
#include "infoblock/block/block_values.h"

namespace message_move_test {

using mapi_store_test::Codes;

// A message of the test with its own Message-ID, received at the date.
inline std::string Mime(const std::string& id, const std::string& subject, const std::string& date) {
  return "Received: from mx.example.test by mail.example.test; " + date +
         "\r\nFrom: Alice <alice@example.test>\r\nTo: Bob <bob@example.test>\r\nSubject: " + subject +
         "\r\nDate: " + date + "\r\nMessage-ID: <" + id +
         "@example.test>\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nBody of " + id +
         ".\r\n";
}

class MessageMoveFixture : public mapi_store_test::MapiStoreFixture {
 protected:
  void SetUp() override {
    MapiStoreFixture::SetUp();
    m_app.SetText(15000299, CString(u"RE: %FW: "));
    m_app.SetText(15000298, CString(u"<%DestinationName%><%PrefaceSequenceText%><%DuplicateSequenceNumber%>"
                                    u"<%DestinationExtension%>"));
    m_app.SetText(15000449, CString(u"<%Received!Year%>"));
    m_app.SetText(15000450, CString(u"<%Received!Year%>-<%Received!Month%>"));
    for (DWORD quarter = 1; quarter <= 4; ++quarter) {
      m_app.SetText(15000450 + quarter,
                    CString(u"<%Received!Year%> Quarter ") + CString::FromUtf8(std::to_string(quarter)));
    }
    // Placeholders name values of the block the text is expanded for; a
    // time value may name its format after a "!".
    m_app.SetResolver([](const CString& path, const CVOKObject* context, CVOKString& out) -> BOOL {
      auto* block = DYNAMIC_DOWNCAST(CVOKInfoBlock, const_cast<CVOKObject*>(context));
      if (block == nullptr) return FALSE;
      const int bang = path.Find(u'!');
      if (bang < 0) {
        CVOKPtrAutoDeleteObject holder;
        if (!block->GetComputedValue(path, holder) || holder.GetPtr() == nullptr) return FALSE;
        return VOKConvertToWideText(*block, holder.GetPtr(), &out) || holder.GetPtr()->SaveToText(out);
      }
      CVOKTime time;
      return block->ReadNamedValue(path.Left(bang), &time) && time.GetDisplayText(out, path.Mid(bang + 1));
    });
    MakeMailboxProfile(u"Mailbox", u"user001", u"MAIL01");
    m_session = std::make_unique<CZIBVOKMapiSession>();
    m_session->GetProfile().GetDisplayName() = CString(u"Mailbox");
    CZAVOKMapiSessionLogonProfile logon;
    ASSERT_TRUE(logon.Execute(m_session.get())) << Codes(logon);
    std::unique_ptr<platform::StoreBackend> store;
    ASSERT_EQ(platform::OpenMaildirStore(MaildirPath(), platform::StoreKind::kMailbox, false, &store), S_OK);
    m_store = std::move(store);
    // Walks check the thread's stop request between rows, as on a worker.
    if (GetCurrentThreadInfo() == nullptr) {
      ASSERT_TRUE(VOKRegisterThreadInfo(GetCurrentThreadId(), &m_thread));
      m_registered = true;
    }
  }
  void TearDown() override {
    if (m_registered) VOKUnregisterThreadInfo(GetCurrentThreadId());
    m_session.reset();
    m_store.reset();
    MapiStoreFixture::TearDown();
  }

  static std::string MaildirPath() { return platform::MailboxStoreFolder(u"MAIL01", u"user001"); }

  // The session's folder of the lookup ("MailFolderInbox" and the others).
  CZIBVOKMapiFolder* Folder(const char16_t* special) {
    const CString path = CString(u"MailStores.DefaultStore.") + CString(special);
    return DYNAMIC_DOWNCAST(CZIBVOKMapiFolder, VOKFindByLookup(m_session.get(), CVOKLookup(path), TRUE));
  }

  // The back end's folder of a folder block.
  platform::FolderId IdOf(CZIBVOKMapiFolder* folder) {
    platform::EntryIdParts parts;
    EXPECT_TRUE(platform::ParseEntryId(folder->GetEntryID().GetData(),
                                       static_cast<ULONG>(folder->GetEntryID().GetSize()), &parts));
    return parts.folder;
  }

  // Delivers the MIME text into the folder; its unique name.
  std::string Deliver(CZIBVOKMapiFolder* folder, const std::string& mime) {
    std::string name;
    EXPECT_EQ(m_store->WriteMessage(IdOf(folder), mime, "", {}, &name), S_OK);
    return name;
  }

  // A message block inside the folder block naming the stored message.
  CZIBVOKMapiMessage* MessageIn(CZIBVOKMapiFolder* folder, const std::string& uniqueName) {
    auto* message = DYNAMIC_DOWNCAST(CZIBVOKMapiMessage,
                                     folder->CreateSubBlock(RUNTIME_CLASS(CZIBVOKMapiMessage), 0, CString(), -1));
    if (message == nullptr) return nullptr;
    const std::string id = platform::MakeMessageEntryId(m_store->StoreGuid(), IdOf(folder), uniqueName);
    message->GetEntryID().SetData(reinterpret_cast<const BYTE*>(id.data()), static_cast<INT_PTR>(id.size()));
    return message;
  }

  // How many stored messages of the folder carry the Message-ID.
  int CountWithId(CZIBVOKMapiFolder* folder, const std::string& id) {
    std::vector<platform::MessageInfo> messages;
    EXPECT_EQ(m_store->ListMessages(IdOf(folder), &messages), S_OK);
    int found = 0;
    for (const platform::MessageInfo& info : messages) {
      std::string bytes;
      if (m_store->ReadMessage(IdOf(folder), info.unique_name, &bytes) != S_OK) continue;
      if (bytes.find("<" + id + "@example.test>") != std::string::npos) ++found;
    }
    return found;
  }

  std::unique_ptr<CZIBVOKMapiSession> m_session;
  std::shared_ptr<platform::StoreBackend> m_store;
  CZIBVOKThreadInfo m_thread;
  bool m_registered = false;
};

}  // namespace message_move_test
