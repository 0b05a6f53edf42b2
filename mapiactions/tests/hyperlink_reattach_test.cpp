// A moved attachment fetched back through the link its notice left: the
// attachment is in the stored message again with the file's bytes, the
// notice entry is gone, and a file the message holds already is not added
// twice.
#include "mapiactions/attachments/hyperlink_reattach.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "mapi/bodies/hyperlink_records.h"
#include "mapiactions/attachments/attachment_actions.h"
#include "mapiactions/bodies/hyperlink_get.h"
#include "mapiactions/tests/attachment_test_support.h"
#include "platform/security/acl.h"
#include "platform/win32/errors.h"
#include "system/shares/storage_locations.h"
#include "testsupport/local_http_server.h"

namespace {

using attachment_test::BinaryBytes;
using attachment_test::MessageWithAttachment;
using mail_test::Codes;

class HyperlinkReattachTest : public attachment_test::MoveFixture {
 protected:
  void SetUp() override {
    MoveFixture::SetUp();
    // The storage location configured where the reattach runs: the folder
    // the attachments were moved to.
    m_location.GetNetworkFolder().SetFullPath(CString(SavedFolderWindows().c_str()));
    m_server.AddSubBlock(&m_location, 0);
    // The mailbox's owner, and the folder's list granting it (as the move
    // makes a user's folder).
    PSID sid = nullptr;
    ASSERT_TRUE(ConvertStringSidToSidW(kOwner, &sid));
    m_ownerSid.SetData(static_cast<const BYTE*>(sid), static_cast<INT_PTR>(GetLengthSid(sid)));
    LocalFree(sid);
    ASSERT_NE(m_owner.AddDataItem(&m_ownerSid, CVOKString(u"LDAP=objectSID"), 0), nullptr);
    Grant(SavedFolderWindows(), kOwner, false);
  }
  static constexpr const char16_t* kOwner = u"S-1-5-21-1004336348-1177238915-682003330-1601";
  static constexpr const char16_t* kStranger = u"S-1-5-21-1004336348-1177238915-682003330-1602";
  // Grants the account on the file or folder, inherited by what it holds;
  // alone: its list holds that entry only.
  static void Grant(const std::u16string& path, const char16_t* account, bool alone) {
    PSID sid = nullptr;
    ASSERT_TRUE(ConvertStringSidToSidW(account, &sid));
    EXPLICIT_ACCESS_W entry{};
    entry.grfAccessPermissions = FILE_ALL_ACCESS;
    entry.grfAccessMode = SET_ACCESS;
    entry.grfInheritance = SUB_CONTAINERS_AND_OBJECTS_INHERIT;
    entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    entry.Trustee.TrusteeType = TRUSTEE_IS_USER;
    entry.Trustee.ptstrName = static_cast<LPWSTR>(sid);
    PACL acl = nullptr;
    ASSERT_EQ(SetEntriesInAclW(1, &entry, nullptr, &acl), 0u);
    const SECURITY_INFORMATION info =
        DACL_SECURITY_INFORMATION | (alone ? PROTECTED_DACL_SECURITY_INFORMATION : SECURITY_INFORMATION{0});
    EXPECT_EQ(SetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, info, nullptr, nullptr, acl, nullptr), 0u);
    LocalFree(acl);
    LocalFree(sid);
  }
  // Moves the first attachment of the stored message out.
  void MoveOut(const std::string& name) {
    Attached attached = OpenFirstAttachment(name);
    CZAVOKMapiAttachmentMove& move = MakeMove();
    ASSERT_TRUE(move.Run(attached.attachment, FALSE)) << Codes(move);
  }
  // The program's own hyperlinks of the message's body, after a scan.
  std::vector<CZIBVOKRTFHyperlinkBrindlecove*> OwnLinks(CZIBVOKMapiMessage& message) {
    std::vector<CZIBVOKRTFHyperlinkBrindlecove*> found;
    CZAVOKRTFHyperlinksGet scan;
    EXPECT_TRUE(scan.Execute(&message.GetBody())) << Codes(scan);
    auto* links = DYNAMIC_DOWNCAST(CZIBVOKRTFHyperlinks, message.GetBody().GetHyperlinks());
    for (INT i = 0; links != nullptr && i < links->GetSubBlockCountDirect(); ++i) {
      if (auto* own = DYNAMIC_DOWNCAST(CZIBVOKRTFHyperlinkBrindlecove, links->GetHyperlinkAt(i))) found.push_back(own);
    }
    return found;
  }
  // How many attachments of the file name the stored message holds (the
  // writer quotes a name only when it must).
  size_t Attachments(const std::string& stored, const std::string& file) {
    size_t count = 0;
    for (const std::string& piece : {"filename=\"" + file + "\"", "filename=" + file + "\r"}) {
      for (size_t at = stored.find(piece); at != std::string::npos; at = stored.find(piece, at + 1)) ++count;
    }
    return count;
  }
  // Reattaches through the first own link of the stored message.
  void Reattach(const std::string& name) {
    CZIBVOKMapiMessage message;
    message.SetParentLink(&m_mailbox);
    Open(name, message);
    const auto own = OwnLinks(message);
    ASSERT_FALSE(own.empty());
    CZAVOKMapiMessageHyperlinkReattach reattach;
    reattach.SetParentLink(&m_server);
    ASSERT_TRUE(reattach.Execute(own.front())) << Codes(reattach);
    reattach.SetParentLink(nullptr);
  }

  // Reattaches through the first own link of the stored message, its
  // target replaced (empty: kept): refused as access denied, and the
  // message stays as before.
  void ExpectRefused(const std::string& name, const CString& target, const std::string& before) {
    CZIBVOKMapiMessage message;
    message.SetParentLink(&m_mailbox);
    Open(name, message);
    const auto own = OwnLinks(message);
    ASSERT_FALSE(own.empty());
    if (!target.IsEmpty()) own.front()->GetHyperlinkUnicode() = target;
    CZAVOKMapiMessageHyperlinkReattach reattach;
    reattach.SetParentLink(&m_server);
    EXPECT_FALSE(reattach.Execute(own.front()));
    EXPECT_TRUE(reattach.HasErrorCode(ERROR_ACCESS_DENIED)) << Codes(reattach);
    reattach.SetParentLink(nullptr);
    EXPECT_EQ(Stored(name), before);
  }

  CZIBVOKFileOptionsLocation m_location;
  CVOKSID m_ownerSid;
};

TEST_F(HyperlinkReattachTest, TheLinkedFileComesBackAndItsEntryGoes) {
  const std::string bytes = BinaryBytes(12000);
  const std::string name = Deliver(MessageWithAttachment("Back", "back file.doc", bytes));
  MoveOut(name);
  ASSERT_EQ(Stored(name).find("filename=\"back file.doc\""), std::string::npos);
  Reattach(name);
  const std::string stored = Stored(name);
  EXPECT_EQ(Attachments(stored, "back file.doc"), 1u) << stored;
  EXPECT_NE(stored.find(attachment_test::Base64(bytes).substr(0, 76)), std::string::npos) << stored;
  const std::u16string plain = StoredPlainBody(name);
  EXPECT_EQ(plain.find(u"was moved to"), std::u16string::npos) << CString(plain).ToUtf8();
  EXPECT_NE(plain.find(u"The report is attached."), std::u16string::npos);
}

TEST_F(HyperlinkReattachTest, AFileTheMessageHoldsAlreadyOnlyLosesItsEntry) {
  const std::string name = Deliver(MessageWithAttachment("Twice", "twice.doc", "twice bytes"));
  MoveOut(name);
  {
    // The file is put back by hand first.
    CZIBVOKMapiMessage message;
    Open(name, message);
    CZIBVOKFile file;
    file.SetFullPath(CString((SavedFolderWindows() + u"twice.doc").c_str()));
    CZAVOKMapiMessageAttachmentAddFromFile add;
    ASSERT_TRUE(add.RunWithSourceAndDestination(&file, &message)) << Codes(add);
    CZAVOKMapiMessageSaveChanges save;
    ASSERT_TRUE(save.Execute(&message)) << Codes(save);
  }
  Reattach(name);
  const std::string stored = Stored(name);
  EXPECT_EQ(Attachments(stored, "twice.doc"), 1u) << stored;
  EXPECT_EQ(StoredPlainBody(name).find(u"was moved to"), std::u16string::npos);
}

// The link of a body is outside input: the file it names is attached only
// when it lies inside a configured storage location once its path is
// resolved. A file elsewhere, a path that leaves the folder through "..",
// and a link inside the folder to a file outside it are refused, and the
// message is left as it was.
TEST_F(HyperlinkReattachTest, AFileOutsideTheStorageLocationsIsNeverAttached) {
  const std::string name = Deliver(MessageWithAttachment("Elsewhere", "report.doc", "report bytes"));
  MoveOut(name);
  const std::string before = Stored(name);
  const std::string secret = m_root.Path() + "/secret.doc";
  std::ofstream(secret, std::ios::binary) << "machine secret";
  std::filesystem::create_symlink(secret, SavedFolder() + "/inside.doc");
  const std::u16string outside = attachment_test::WindowsPath(secret);
  const std::u16string climbing = SavedFolderWindows() + u"..\\secret.doc";
  const std::u16string linked = SavedFolderWindows() + u"inside.doc";
  for (const std::u16string& path : {outside, climbing, linked}) {
    SCOPED_TRACE(CString(path.c_str()).ToUtf8());
    ExpectRefused(name, CString((u"file://" + path).c_str()), before);
  }
  // Without any storage location configured nothing is attached either.
  m_location.GetNetworkFolder().SetFullPath(CString());
  ExpectRefused(name, CString(), before);
}

// A notice a sender forged, whose link names a web address (a service that
// listens on this computer only): the address is no configured storage
// location, so it is never asked, nothing is attached and the message stays
// as it was.
TEST_F(HyperlinkReattachTest, AForgedWebLinkIsNeverAsked) {
  testing_http::LocalHttpServer service;
  service.Add("/SingleShare/pdf.dat", testing_http::Answer(200, "the share's index"));
  const std::string name = Deliver(MessageWithAttachment("Forged", "report.doc", "report bytes"));
  MoveOut(name);
  const std::string before = Stored(name);
  for (const std::string& address : {service.Url("/SingleShare/pdf.dat"), service.Url("/SingleShare/pdf.dat/x.doc"),
                                     "HTTPS://127.0.0.1:" + std::to_string(service.Port()) + "/a.doc",
                                     "ftp://127.0.0.1:" + std::to_string(service.Port()) + "/a.doc"}) {
    SCOPED_TRACE(address);
    ExpectRefused(name, CString::FromUtf8(address), before);
  }
  EXPECT_EQ(service.RequestCount(), 0);
}

// A stored file of another mailbox, inside the storage location: its list
// names other owners only, so a link to it (forged, or a notice forwarded
// from that mailbox) attaches nothing. The owner's own file still comes
// back, and so does a file whose list names the owner among others.
TEST_F(HyperlinkReattachTest, AnotherMailboxsStoredFileIsNeverAttached) {
  const std::string name = Deliver(MessageWithAttachment("Theirs", "report.doc", "report bytes"));
  MoveOut(name);
  const std::string before = Stored(name);
  std::filesystem::create_directories(SavedFolder() + "/stranger");
  std::ofstream(SavedFolder() + "/stranger/payroll.doc", std::ios::binary) << "the stranger's file";
  Grant(SavedFolderWindows() + u"stranger", kStranger, true);
  // The stranger's file, and the owner's file once its list names the stranger alone.
  for (const std::u16string& path :
       {SavedFolderWindows() + u"stranger\\payroll.doc", SavedFolderWindows() + u"report.doc"}) {
    if (path.ends_with(u"report.doc")) Grant(path, kStranger, true);
    SCOPED_TRACE(CString(path.c_str()).ToUtf8());
    ExpectRefused(name, CString((u"file://" + path).c_str()), before);
  }
  // Shared by both (a duplicate stored once): the owner's again.
  Grant(SavedFolderWindows() + u"report.doc", kOwner, false);
  Reattach(name);
  EXPECT_EQ(Attachments(Stored(name), "report.doc"), 1u);
}

// A message whose mailbox has no owner to compare gets nothing back.
TEST_F(HyperlinkReattachTest, AMailboxWithoutAnOwnerGetsNothing) {
  const std::string name = Deliver(MessageWithAttachment("Nobody", "report.doc", "report bytes"));
  MoveOut(name);
  const std::string before = Stored(name);
  m_ownerSid.SetData(nullptr, 0);
  ExpectRefused(name, CString(), before);
}

TEST_F(HyperlinkReattachTest, ALinkWhoseEntryIsGoneOrNoOwnLinkChangesNothing) {
  const std::string name = Deliver(MessageWithAttachment("Gone", "gone.doc", "gone bytes"));
  MoveOut(name);
  const std::string before = Stored(name);
  CZIBVOKMapiMessage message;
  message.SetParentLink(&m_mailbox);
  Open(name, message);
  const auto own = OwnLinks(message);
  ASSERT_FALSE(own.empty());
  own.front()->GetSectionConfigID().SetValue(own.front()->GetSectionConfigID().GetValue() + 977);
  CZAVOKMapiMessageHyperlinkReattach reattach;
  EXPECT_TRUE(reattach.Execute(own.front())) << Codes(reattach);
  EXPECT_EQ(Stored(name), before);
  // A link that is not one of the program's own is refused.
  CZIBVOKRTFHyperlink plain;
  CZAVOKMapiMessageHyperlinkReattach other;
  EXPECT_FALSE(other.Execute(&plain));
  EXPECT_TRUE(other.HasErrorCode(16000115));
}

}  // namespace
