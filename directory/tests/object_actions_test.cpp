// The actions on one directory object against the private directory server:
// open, read, write, commit, create and delete, the e-mail addresses, and a
// user's whole life (create, change, password, disable, group, delete) with
// names that hold the characters of distinguished-name syntax.
#include "directory/actions/object_actions.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/strings/literal.h"
#include "directory/actions/user_group_actions.h"
#include "directory/tests/directory_actions_fixture.h"
#include "infoblock/block/names.h"
#include "infoblock/rules/input.h"
#include "system/access/account_current_actions.h"

namespace directory_action_tests {
namespace {

// Reads a value by name, "LDAP=description" for example, and returns it as text. A failed read
// gives "<failed>" instead of an empty string, so it cannot pass for an attribute that is merely
// empty.
std::u16string ReadText(CVOKInfoBlock& block, const char16_t* name) {
  CVOKString text;
  if (!block.ReadNamedValue(CString(name), &text)) return u"<failed>";
  return std::u16string(text.GetCString().view());
}

using ObjectActionsTest = DirectoryActionsTest;

TEST_F(ObjectActionsTest, OpenOnceAndReadAttributesInTheirForms) {
  CZIBVOKADUser user;
  user.SetDN(Expect("USER42_DN"));
  CZAVOKADObjectOpen open;
  ASSERT_TRUE(open.Run(&user, FALSE));
  ASSERT_TRUE(user.IsInterfaceOpen());
  // Counted after the first open, so the second run has to add nothing at all.
  const unsigned long long before = platform::DirectoryRequestCount();
  ASSERT_TRUE(open.Run(&user, FALSE));  // open already: no call
  EXPECT_EQ(platform::DirectoryRequestCount(), before);

  struct Case {
    const char16_t* attribute;
    const CRuntimeClass* stored;
  };
  // The attribute decides the class of the stored value: text becomes a literal, the binary
  // identifiers get classes of their own, and proxyAddresses becomes an array. objectClass has
  // several values in LDAP but is kept as one string, here "user".
  const Case cases[] = {{u"sAMAccountName", RUNTIME_CLASS(CVOKStringLiteral)},
                        {u"objectGUID", RUNTIME_CLASS(CVOKGUID)},
                        {u"objectSID", RUNTIME_CLASS(CVOKSID)},
                        {u"objectClass", RUNTIME_CLASS(CVOKStringLiteral)},
                        {u"proxyAddresses", RUNTIME_CLASS(CVOKArrayString)}};
  // Property and action are new in each round, so no value or flag is carried over from the
  // attribute before.
  for (const Case& c : cases) {
    CZIBVOKADProp prop;
    prop.SetLDAPName(c.attribute);
    CZAVOKADObjectPropRead read;
    ASSERT_TRUE(read.RunWithSourceAndDestination(&user, &prop)) << Utf8(c.attribute);
    ASSERT_NE(prop.GetValue(), nullptr) << Utf8(c.attribute);
    // The classes must be identical, not merely related. The static casts below depend on that.
    EXPECT_EQ(prop.GetValue()->GetRuntimeClass(), c.stored) << Utf8(c.attribute);
    if (VOKIsSameName(c.attribute, u"objectClass")) {
      EXPECT_EQ(std::u16string(static_cast<CVOKString*>(prop.GetValue())->GetString()), u"user");
    }
    if (VOKIsSameName(c.attribute, u"objectGUID")) {
      // The GUID whose in-memory form is the attribute's bytes.
      const GUID guid = static_cast<CVOKGUID*>(prop.GetValue())->GetGUID();
      // Two digits for each of 16 bytes plus the terminator make 33 characters. The bytes are
      // printed as they lie in memory, so on a little-endian machine a first field of 0x01020304
      // appears as 04030201.
      char hex[33] = {};
      const auto* bytes = reinterpret_cast<const unsigned char*>(&guid);
      for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02X", bytes[i]);
      EXPECT_EQ(std::string(hex), Server().Expect("USER42_GUID"));
    }
  }

  // An attribute the object lacks: success, flagged, no value; read again
  // while the value stays empty.
  CZIBVOKADProp missing;
  missing.SetLDAPName(u"wWWHomePage");
  CZAVOKADObjectPropRead read;
  ASSERT_TRUE(read.RunWithSourceAndDestination(&user, &missing));
  EXPECT_TRUE(read.GetResultPropertyDoesNotExist());
  EXPECT_FALSE(missing.HasValue());
  // A missing attribute is reported through the flag alone; callers that look only at the errors
  // will see a plain success.
  EXPECT_EQ(read.GetErrorCount(), 0);
}

TEST_F(ObjectActionsTest, AMissingObjectIsFlaggedAndNamed) {
  CZIBVOKADObject nobody;
  nobody.SetDN(Below(u"CN=Nobody Here,OU=Users"));
  CZAVOKADObjectOpen open;
  EXPECT_FALSE(open.Run(&nobody, FALSE));
  EXPECT_TRUE(open.IsNotFound());
  const std::vector<DWORD> codes = Codes(open);
  // Guards the call to back() and shows that the error naming the object is added after at least
  // one earlier error.
  ASSERT_GE(codes.size(), 2u);
  EXPECT_EQ(codes.back(), 16000280u);
  // The display name was not set by the test; it comes from the first part of the DN, "CN=Nobody
  // Here".
  EXPECT_EQ(std::u16string(nobody.GetDisplayNameItem().GetString()), u"Nobody Here");

  // An Exchange object records 16000281 instead.
  CZIBVOKADObject store;
  store.SetDN(Expect("ORGANISATION") + u"x");
  CZAVOKADObjectOpen openStore;
  // The block has the same class as the one above, so its place below CN=Microsoft Exchange in the
  // configuration is what selects the other code.
  store.SetDN(CString(u"CN=Gone,CN=Microsoft Exchange,CN=Services,") + Expect("CONFIG"));
  EXPECT_FALSE(openStore.Run(&store, FALSE));
  EXPECT_EQ(Codes(openStore).back(), 16000281u);
}

TEST_F(ObjectActionsTest, EmailAddressesInTheirOrderAndOnce) {
  CZIBVOKADUser user;
  user.SetDN(Expect("USER42_DN"));
  CZAVOKADObjectEmailAddressesGet get;
  ASSERT_TRUE(get.Run(&user, FALSE)) << CodesText(get);
  auto* list = DYNAMIC_DOWNCAST(CVOKArrayString, user.GetDataItem(u"EmailAddresses"));
  ASSERT_NE(list, nullptr);
  // The order is part of the result: the "ex:" entry first, then the primary address with "SMTP:"
  // in capitals, then a secondary one with "smtp:" in small letters. Comparing the prefixes
  // without regard to case would lose that difference.
  ASSERT_EQ(list->GetCount(), 4);
  EXPECT_EQ(std::u16string(list->GetAt(0).GetString()).substr(0, 3), u"ex:");
  EXPECT_EQ(std::u16string(list->GetAt(1).GetString()), u"SMTP:user042@example.test");
  EXPECT_EQ(std::u16string(list->GetAt(2).GetString()), u"smtp:user042@mail.example.test");
  const unsigned long long before = platform::DirectoryRequestCount();
  ASSERT_TRUE(get.Run(&user, FALSE));
  // The pointer from the first run is used again, so the second run must leave the list object in
  // place as well as its four entries.
  EXPECT_EQ(list->GetCount(), 4);
  EXPECT_EQ(platform::DirectoryRequestCount(), before);

  CZIBVOKADContact contact;
  contact.SetDN(Below(u"CN=Partner 1,OU=Contacts"));
  // The action object is reused for another source; the contact must get its own two addresses and
  // nothing from the user.
  ASSERT_TRUE(get.Run(&contact, FALSE));
  auto* contactList = DYNAMIC_DOWNCAST(CVOKArrayString, contact.GetDataItem(u"EmailAddresses"));
  ASSERT_EQ(contactList->GetCount(), 2);
  EXPECT_EQ(std::u16string(contactList->GetAt(0).GetString()), u"SMTP:p1@partner.example");
}

// True when a file under the folder holds the bytes.
bool AnyFileHolds(const std::string& folder, const std::string& bytes) {
  // The folder must exist, since the iterator's constructor throws otherwise. Subfolders are
  // searched too.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    // The file is opened in binary mode and read whole, so the bytes are compared unchanged and a
    // match cannot be split between two reads.
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (content.find(bytes) != std::string::npos) return true;
  }
  return false;
}

// One user passes through all stages in order, and later steps depend on earlier ones. Results are
// mostly read back through new blocks that know only the DN, so the values come from the directory
// and not from the block that made the change.
TEST_F(ObjectActionsTest, AUsersLifeWithNamesThatLookLikeSyntax) {
  CZIBVOKADContainer users;
  users.SetDN(Below(u"OU=Users"));
  // The name holds every character a relative name gives meaning to.
  const CString name(u"Doe, Jane+Admin=1");
  CZIBVOKADUser user;
  const CVOKString display(name);
  const CVOKString account(u"jdoe.syntax");
  // Text from outside that looks like a placeholder.
  const CVOKStringLiteral placeholder(CString(u"<%Application.ProductName%>"));
  // The user gets no DN; the create action has to build it from the display name and the
  // container.
  user.GetPropCache().SetProp(u"displayName", &display);
  user.GetPropCache().SetProp(u"sAMAccountName", &account);
  CZAVOKADUserCreate create;
  ASSERT_TRUE(create.RunWithSourceAndDestination(&user, &users)) << CodesText(create);
  // The comma, the plus and the equals sign are escaped, the space is not. Unescaped, the comma
  // would end the relative name after "Doe", and the plus would start a second attribute within
  // it.
  EXPECT_EQ(std::u16string(user.GetDN().GetString()),
            std::u16string(u"CN=Doe\\, Jane\\+Admin\\=1,") + std::u16string(users.GetDN().GetString()));

  // Exactly that object exists, under that common name.
  CZIBVOKADUser found;
  found.SetDN(user.GetDN().GetCString());
  CZIBVOKADProp cn;
  cn.SetLDAPName(u"cn");
  CZAVOKADObjectPropRead readCn;
  ASSERT_TRUE(readCn.RunWithSourceAndDestination(&found, &cn));
  ASSERT_NE(cn.GetValue(), nullptr);
  // Read back as an attribute, the name has no backslashes: the escaping belongs to the DN alone.
  EXPECT_EQ(std::u16string(static_cast<CVOKString*>(cn.GetValue())->GetString()), std::u16string(name.view()));
  // The principal name is the display name followed by the domain suffix, again without escaping.
  // The account name "jdoe.syntax" plays no part in it.
  EXPECT_EQ(ReadText(found, u"LDAP=userPrincipalName"), u"Doe, Jane+Admin=1@example.test");

  // A change, committed; a value that looks like a placeholder stays text.
  CZIBVOKADProp description;
  description.SetLDAPName(u"description");
  description.SetValue(&placeholder);
  CZAVOKADObjectPropWrite write;
  // Writing and committing are two actions, and both must run on the same block. The description
  // is then read through another block, which shows that the commit reached the directory.
  ASSERT_TRUE(write.RunWithSourceAndDestination(&description, &found)) << CodesText(write);
  CZAVOKADObjectSetInfo commit;
  ASSERT_TRUE(commit.Run(&found, FALSE));
  CZIBVOKADUser again;
  again.SetDN(user.GetDN().GetCString());
  EXPECT_EQ(ReadText(again, u"LDAP=description"), std::u16string(placeholder.GetString()));

  // A number is no text to write.
  CZIBVOKADProp number;
  number.SetLDAPName(u"description");
  const mLONG seven(7);
  number.SetValue(&seven);
  CZAVOKADObjectPropWrite writeNumber;
  // The number is refused with 16000115 rather than being turned into the text "7".
  EXPECT_FALSE(writeNumber.RunWithSourceAndDestination(&number, &found));
  EXPECT_TRUE(writeNumber.HasErrorCode(16000115));

  // The password goes to the server only.
  CZIBVOKPassword password;
  password.GetPassword() = CString(u"Pw-9f3Kq!x");
  CZAVOKADUserPasswordSet setPassword;
  ASSERT_TRUE(setPassword.RunWithSourceAndDestination(&password, &found)) << CodesText(setPassword);
  // Checked after the password has been set, so that anything the action wrote below the machine
  // root is already there to be searched.
  EXPECT_FALSE(AnyFileHolds(m_root.Path(), "Pw-9f3Kq!x"));

  // Disabled, then enabled again.
  CZAVOKADUserEnable enable;
  enable.GetEnable().SetValue(FALSE);
  ASSERT_TRUE(enable.Run(&found, FALSE));
  CZIBVOKADUser disabled;
  disabled.SetDN(user.GetDN().GetCString());
  mLONG control;
  ASSERT_TRUE(disabled.ReadNamedValue(u"LDAP=userAccountControl", &control));
  // Bit 2 of userAccountControl marks a disabled account. A normal account has 512, a disabled one
  // 514, and 514 & 2 is 2.
  EXPECT_EQ(control.GetValue() & 2, 2);
  // The action keeps its setting between runs, so it has to be switched over before it is used
  // again.
  enable.GetEnable().SetValue(TRUE);
  ASSERT_TRUE(enable.Run(&found, FALSE));

  // Into a group, twice: a member already counts as added.
  CZIBVOKADGroup staff;
  staff.SetDN(Expect("STAFF_DN"));
  CZIBVOKADUser member;
  member.SetDN(user.GetDN().GetCString());
  CZAVOKADGroupMemberAdd add;
  ASSERT_TRUE(add.RunWithSourceAndDestination(&member, &staff)) << CodesText(add);
  CZAVOKADGroupMemberAdd addAgain;
  EXPECT_TRUE(addAgain.RunWithSourceAndDestination(&member, &staff));
  CZAVOKADGroupMemberAdd self;
  // The group is source and destination at once: a group cannot become a member of itself.
  EXPECT_FALSE(self.RunWithSourceAndDestination(&staff, &staff));

  // Deleted: that object and no other.
  CZIBVOKADUser doomed;
  doomed.SetDN(user.GetDN().GetCString());
  CZAVOKADObjectDelete remove;
  // The DN still holds its escapes here. If they were misread, the name could point to another
  // object, so the container above the user is opened afterwards to show that it survived.
  ASSERT_TRUE(remove.Run(&doomed, FALSE)) << CodesText(remove);
  CZIBVOKADUser gone;
  gone.SetDN(user.GetDN().GetCString());
  CZAVOKADObjectOpen open;
  EXPECT_FALSE(open.Run(&gone, FALSE));
  EXPECT_TRUE(open.IsNotFound());
  CZIBVOKADContainer stillThere;
  stillThere.SetDN(users.GetDN().GetCString());
  CZAVOKADObjectOpen openUsers;
  EXPECT_TRUE(openUsers.Run(&stillThere, FALSE));
}

TEST_F(ObjectActionsTest, AUserWithoutAccountNameIsNotCreated) {
  CZIBVOKADContainer users;
  users.SetDN(Below(u"OU=Users"));
  CZIBVOKADUser user;
  const CVOKString display(u"No Account");
  user.GetPropCache().SetProp(u"displayName", &display);
  CZAVOKADUserCreate create;
  EXPECT_FALSE(create.RunWithSourceAndDestination(&user, &users));
  EXPECT_TRUE(create.HasErrorCode(16000115));
  CZIBVOKADUser never;
  // The DN the user would have received, built from the display name and the container; a
  // half-made object would turn up here.
  never.SetDN(Below(u"CN=No Account,OU=Users"));
  CZAVOKADObjectOpen open;
  EXPECT_FALSE(open.Run(&never, FALSE));
  EXPECT_TRUE(open.IsNotFound());
}

TEST_F(ObjectActionsTest, PropsInitializeMakesThePrincipalNameFromTheDomain) {
  CZIBVOKADUser user;
  const CVOKString display(u"Ann Example");
  const CVOKString account(u"aexample");
  user.GetPropCache().SetProp(u"displayName", &display);
  user.GetPropCache().SetProp(u"sAMAccountName", &account);
  CZIBVOKADProps list;
  CZAVOKADUserCreatePropsInitialize init;
  ASSERT_TRUE(init.RunWithSourceAndDestination(&user, &list)) << CodesText(init);
  // The two cached attributes come first, in this order, and the principal name made by the action
  // follows as the third.
  ASSERT_EQ(list.GetPropCount(), 3);
  EXPECT_EQ(std::u16string(list.GetPropAt(0)->GetLDAPName().GetString()), u"displayName");
  EXPECT_EQ(std::u16string(list.GetPropAt(1)->GetLDAPName().GetString()), u"sAMAccountName");
  EXPECT_EQ(std::u16string(list.GetPropAt(2)->GetLDAPName().GetString()), u"userPrincipalName");
  // The value is still held by the list, so the pointer is good only while the list keeps that
  // property.
  const CVOKObject* principal = list.GetPropAt(2)->GetValue();
  ASSERT_NE(principal, nullptr);
  CVOKString text;
  ASSERT_TRUE(principal->GetDisplayText(text, CString()));
  // "Ann Example" plus "@example.test": the space stays, and the account name "aexample" is not
  // used.
  EXPECT_EQ(std::u16string(text.GetString()), u"Ann Example@example.test");
  // Besides filling the list, the action sets the object class on the source block.
  EXPECT_EQ(std::u16string(user.GetObjectClassItem().GetString()), u"user");
}

}  // namespace
}  // namespace directory_action_tests
