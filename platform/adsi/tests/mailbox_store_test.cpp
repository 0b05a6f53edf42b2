// The mailbox interface of users against the private directory server: it
// is offered only while the Exchange management objects are registered, and
// gives a user a mailbox on a store and takes it away again.
#include <gtest/gtest.h>

#include <string>

#include "platform/adsi/adsi.h"
#include "platform/win32/paths.h"
#include "platform/winreg/winreg.h"
#include "testsupport/directory_server.h"

namespace {

// Tests whether a directory user offers IMailboxStore and whether a mailbox made through it
// reaches the directory. The fixture creates a fresh user for each test on a shared server and
// deletes it afterwards, since the next test uses the same name. What the user offers depends on
// class keys in the registry, which RegisterManagement writes. Attribute changes follow the ADSI
// cache: SetInfo commits them, and GetInfo reloads the server's values before TextOf compares
// them.
constexpr char16_t kClassId[] = u"{0C0D3F3A-1B2C-4D5E-8F90-A1B2C3D4E5F6}";

// Copies each byte into one UTF-16 unit without decoding, so the result is right only for ASCII
// text.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// An empty result covers a failed Get, a null string and a value that is not a single string, such
// as an array.
std::u16string TextOf(IADs* object, const char16_t* name) {
  VARIANT value;
  VariantInit(&value);
  std::u16string text;
  if (SUCCEEDED(object->Get(name, &value)) && value.vt == VT_BSTR && value.bstrVal != nullptr) text = value.bstrVal;
  VariantClear(&value);
  return text;
}

void SetDefault(const std::u16string& path, const std::u16string& text) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // The null value name writes the key's default value. The size is in bytes and includes the
  // terminator: a text of 14 characters gives (14 + 1) * 2 = 30.
  ASSERT_EQ(RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                           static_cast<DWORD>((text.size() + 1) * sizeof(char16_t))),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

class MailboxStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Server().Running());
    platform::RegisterAdsiModule();
    // A user of its own, without a mailbox.
    IADsContainer* users = nullptr;
    ASSERT_EQ(ADsGetObject((u"LDAP://OU=Users," + Wide(Server().Expect("BASE"))).c_str(), IID_IADsContainer,
                           reinterpret_cast<void**>(&users)),
              S_OK);
    IDispatch* made = nullptr;
    ASSERT_EQ(users->Create(u"user", u"CN=Mailbox Probe", &made), S_OK);
    users->Release();
    // The cast takes no new reference; the one from Create passes to m_user and is released in
    // TearDown.
    m_user = static_cast<IADs*>(made);
    VARIANT account;
    VariantInit(&account);
    account.vt = VT_BSTR;
    account.bstrVal = SysAllocString(u"mprobe");
    ASSERT_EQ(m_user->Put(u"sAMAccountName", account), S_OK);
    VariantClear(&account);
    // Create leaves the new object on the client; this call writes it to the directory, account
    // name included.
    ASSERT_EQ(m_user->SetInfo(), S_OK);
  }
  // GoogleTest runs this even when SetUp stopped at a failed assertion, so m_user may still be
  // null.
  void TearDown() override {
    if (m_user != nullptr) m_user->Release();
    IADsContainer* users = nullptr;
    if (ADsGetObject((u"LDAP://OU=Users," + Wide(Server().Expect("BASE"))).c_str(), IID_IADsContainer,
                     reinterpret_cast<void**>(&users)) == S_OK) {
      users->Delete(u"user", u"CN=Mailbox Probe");
      users->Release();
    }
  }
  static testing_directory::DirectoryServer& Server() { return testing_directory::SharedDirectoryServer(); }
  void RegisterManagement(bool withServer) {
    // The first key leads from the program name to the class id, the second from the class id to
    // its server. Without withServer the chain ends at the class id.
    SetDefault(u"ExAdmin.SystemMgr\\CLSID", kClassId);
    if (withServer) SetDefault(std::u16string(u"CLSID\\") + kClassId + u"\\InProcServer32", u"C:\\exadmin.dll");
  }

  platform::ScopedMachineRoot m_root;
  IADs* m_user = nullptr;
};

TEST_F(MailboxStoreTest, TheInterfaceIsOfferedOnlyWhileTheManagementObjectsAreRegistered) {
  void* store = nullptr;
  EXPECT_EQ(m_user->QueryInterface(IID_IMailboxStore, &store), E_NOINTERFACE);
  RegisterManagement(false);  // a class without its server does not count
  EXPECT_EQ(m_user->QueryInterface(IID_IMailboxStore, &store), E_NOINTERFACE);
  RegisterManagement(true);
  // The same m_user refused twice above, so the answer follows the registry at the time of the
  // query and is not fixed when the object is made.
  ASSERT_EQ(m_user->QueryInterface(IID_IMailboxStore, &store), S_OK);
  static_cast<IMailboxStore*>(store)->Release();
  // Groups have no mailbox.
  IADs* group = nullptr;
  ASSERT_EQ(ADsGetObject((u"LDAP://" + Wide(Server().Expect("STAFF_DN"))).c_str(), IID_IADs,
                         reinterpret_cast<void**>(&group)),
            S_OK);
  // The registration is still in place here, so the refusal comes from the object being a group.
  EXPECT_EQ(group->QueryInterface(IID_IMailboxStore, &store), E_NOINTERFACE);
  group->Release();
}

TEST_F(MailboxStoreTest, AMailboxIsCreatedOnAStoreCommittedAndDeletedAgain) {
  RegisterManagement(true);
  IMailboxStore* mailbox = nullptr;
  ASSERT_EQ(m_user->QueryInterface(IID_IMailboxStore, reinterpret_cast<void**>(&mailbox)), S_OK);
  const std::u16string storeDn = Wide(Server().Expect("STORE1_DN"));
  // A public store is no home.
  std::u16string publicStore = storeDn;
  // Replaces the first name component up to its comma and keeps the containers behind it, so the
  // two DNs differ in the store's own name alone.
  publicStore.replace(0, publicStore.find(u','), u"CN=Public Folder Store (MAIL01)");
  EXPECT_EQ(mailbox->CreateMailbox(publicStore.c_str()), E_ADS_BAD_PARAMETER);
  // A full LDAP path is accepted here and a bare DN further down; homeMDB holds the bare DN either
  // way.
  ASSERT_EQ(mailbox->CreateMailbox((u"LDAP://" + storeDn).c_str()), S_OK);
  ASSERT_EQ(m_user->SetInfo(), S_OK);
  ASSERT_EQ(m_user->GetInfo(), S_OK);
  EXPECT_EQ(TextOf(m_user, u"homeMDB"), storeDn);
  // The test never sets this address or the two names below; CreateMailbox derives them from the
  // account name mprobe.
  EXPECT_EQ(TextOf(m_user, u"mail"), u"mprobe@example.test");
  EXPECT_EQ(TextOf(m_user, u"proxyAddresses"), u"SMTP:mprobe@example.test");
  EXPECT_EQ(TextOf(m_user, u"legacyExchangeDN"),
            u"/o=First Organization/ou=First Administrative Group/cn=Recipients/cn=mprobe");
  BSTR home = nullptr;
  ASSERT_EQ(mailbox->get_HomeMDB(&home), S_OK);
  EXPECT_EQ(std::u16string(home), storeDn);
  SysFreeString(home);
  EXPECT_EQ(mailbox->CreateMailbox(storeDn.c_str()), HRESULT_FROM_WIN32(ERROR_OBJECT_ALREADY_EXISTS));

  ASSERT_EQ(mailbox->DeleteMailbox(), S_OK);
  ASSERT_EQ(m_user->SetInfo(), S_OK);
  ASSERT_EQ(m_user->GetInfo(), S_OK);
  EXPECT_EQ(TextOf(m_user, u"homeMDB"), u"");
  EXPECT_EQ(TextOf(m_user, u"mail"), u"");
  // The interface obtained before the deletion still answers, and reports that there is no mailbox
  // left to remove.
  EXPECT_EQ(mailbox->DeleteMailbox(), HRESULT_FROM_WIN32(ERROR_DS_NO_ATTRIBUTE_OR_VALUE));
  mailbox->Release();
}

}  // namespace
