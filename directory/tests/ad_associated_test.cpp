// Directory records and their lists: value names, keys by distinguished
// name, image indexes, and what a record writes into and takes from a
// directory object block.
#include "directory/lists/ad_associated.h"

#include <string>

#include <gtest/gtest.h>

#include "directory/classes.h"
#include "directory/objects/ad_object.h"

namespace {

// Joins the value names in the order the record gives them, with a ";" after each one, the last
// included. The callers compare only the beginning of the result.
std::u16string Names(const CVOKObjectWithValues& record) {
  CVOKArrayString names;
  record.GetValueNames(names);
  std::u16string out;
  for (INT i = 0; i < names.GetCount(); ++i) out += std::u16string(names.GetAt(i).GetString()) + u";";
  return out;
}

// Checks the order of the names, then that a lookup by name ignores case and returns the address
// of the record's own member, not a copy.
TEST(ADAssociatedTest, ValueNamesPutTheDirectoryValuesFirst) {
  CZIBVOKADObjectAssociated record;
  // The compared part, "GUID;DN;Class", is 4 + 1 + 2 + 1 + 5 = 13 characters long. Names that
  // follow it are left open.
  EXPECT_EQ(Names(record).substr(0, 13), u"GUID;DN;Class");
  CZIBVOKADGroupAssociated group;
  // A group puts its own value first: 17 characters and a ";" before the same 13 give 31.
  EXPECT_EQ(Names(group).substr(0, 31), u"PrimaryGroupToken;GUID;DN;Class");
  record.m_dn = CString(u"CN=a,DC=b");
  record.m_class = CString(u"user");
  EXPECT_EQ(record.GetValue(u"dn"), &record.m_dn);
  EXPECT_EQ(record.GetValue(u"CLASS"), &record.m_class);
  // The key is the DN member itself, so changing the DN changes the key with it.
  EXPECT_EQ(record.GetUniqueKey(), &record.m_dn);
}

// Two DNs that differ only in case are one object, both for Compare and for the match key. The two
// have to agree, or a lookup by key would miss a record that Compare calls equal.
TEST(ADAssociatedTest, RecordsWithTheSameDNAreTheSameObject) {
  CZIBVOKADObjectAssociated a;
  CZIBVOKADObjectAssociated b;
  a.m_dn = CString(u"CN=Smith\\, John,OU=Sales,DC=corp");
  b.m_dn = CString(u"cn=smith\\, john,ou=sales,dc=CORP");
  // Starts at a value that is neither answer, so a Compare that never sets it is noticed. The
  // return value says whether the comparison could be made, and the outcome is 1 for the same
  // object and 0 for another.
  int outcome = -1;
  ASSERT_TRUE(a.Compare(&b, outcome));
  EXPECT_EQ(outcome, 1);
  std::u16string keyA;
  std::u16string keyB;
  ASSERT_TRUE(a.GetMatchKey(keyA));
  ASSERT_TRUE(b.GetMatchKey(keyB));
  EXPECT_EQ(keyA, keyB);
  // The escaped comma belongs to the first name, so "CN=Smith" in the same unit is a different
  // object from "CN=Smith\, John".
  b.m_dn = CString(u"CN=Smith,OU=Sales,DC=corp");
  ASSERT_TRUE(a.Compare(&b, outcome));
  EXPECT_EQ(outcome, 0);
}

// A general record takes its image from the class text, whatever its case. A container record goes
// by its DN, and user and contact records know their image without a class.
TEST(ADAssociatedTest, ImageIndexesByKindAndClass) {
  struct Case {
    const char16_t* className;
    int image;
  };
  const Case cases[] = {{u"user", 37}, {u"Contact", 49}, {u"GROUP", 24}};
  for (const Case& c : cases) {
    CZIBVOKADObjectAssociated record;
    record.m_class = CString(c.className);
    EXPECT_EQ(record.GetImageIndex(FALSE), c.image);
  }
  CZIBVOKADContainerAssociated container;
  // The first part of the DN decides: "ou=" in either case stands for a unit and gives 22, while
  // "CN=" gives 0.
  container.m_dn = CString(u"ou=Sales,DC=corp");
  EXPECT_EQ(container.GetImageIndex(FALSE), 22);
  container.m_dn = CString(u"CN=Users,DC=corp");
  EXPECT_EQ(container.GetImageIndex(FALSE), 0);
  // No class is set on these two records, so the image can only come from the kind of the record.
  EXPECT_EQ(CZIBVOKADUserAssociated().GetImageIndex(FALSE), 37);
  EXPECT_EQ(CZIBVOKADContactAssociated().GetImageIndex(FALSE), 49);
}

// Takes one group record through the whole circle: record to block, block to a second record, and
// that record to a third. The refusals and the group without a token are checked along the way.
TEST(ADAssociatedTest, RecordsWriteIntoAndTakeFromDirectoryObjects) {
  CZIBVOKADGroupAssociated record;
  record.m_dn = CString(u"CN=Staff,OU=Groups,DC=corp");
  record.m_class = CString(u"group");
  record.m_displayName = CString(u"Staff");
  GUID guid = {0x01020304, 0x0506, 0x0708, {9, 10, 11, 12, 13, 14, 15, 16}};
  record.m_guid.SetValue(guid);
  record.m_primaryGroupToken.SetValue(513);
  CZIBVOKADGroup group;
  ASSERT_TRUE(record.SetFromInfoBlock(&group));
  EXPECT_EQ(std::u16string(group.GetDN().GetString()), u"CN=Staff,OU=Groups,DC=corp");
  EXPECT_EQ(std::u16string(group.GetObjectClassItem().GetString()), u"group");
  EXPECT_EQ(std::u16string(group.GetDisplayNameItem().GetString()), u"Staff");
  EXPECT_TRUE(group.GetObjectGUID().IsEqual(record.m_guid));
  // The token travels in the block's property cache under this name, and SetFrom picks it up from
  // the same place.
  const CVOKObject* token = group.GetPropCache().GetPropValue(u"primaryGroupToken");
  ASSERT_NE(token, nullptr);
  EXPECT_TRUE(AreObjectsEqual(token, &record.m_primaryGroupToken));
  // A plain block is no directory object, so there is nowhere to write the values and the call
  // returns FALSE.
  CVOKInfoBlock other;
  EXPECT_FALSE(record.SetFromInfoBlock(&other));

  // Back from the block: the token comes along only when the cache has it.
  CZIBVOKADGroupAssociated copy;
  ASSERT_TRUE(copy.SetFrom(&group));
  EXPECT_EQ(std::u16string(copy.m_dn.GetString()), u"CN=Staff,OU=Groups,DC=corp");
  EXPECT_EQ(copy.m_primaryGroupToken.GetValue(), 513);
  // This group has a DN but no cached token. SetFrom still succeeds and the token stays 0, so 0
  // here means not known.
  CZIBVOKADGroup unread;
  unread.SetDN(u"CN=Other,DC=corp");
  CZIBVOKADGroupAssociated fresh;
  ASSERT_TRUE(fresh.SetFrom(&unread));
  EXPECT_EQ(fresh.m_primaryGroupToken.GetValue(), 0);
  // A block that names nothing gives no record.
  CZIBVOKADObject nothing;
  EXPECT_FALSE(fresh.SetFrom(&nothing));
  // From another group record, the token too.
  CZIBVOKADGroupAssociated third;
  ASSERT_TRUE(third.SetFrom(&copy));
  EXPECT_EQ(third.m_primaryGroupToken.GetValue(), 513);
  EXPECT_EQ(std::u16string(third.m_dn.GetString()), u"CN=Staff,OU=Groups,DC=corp");
}

// Every typed list has to make records of its own class when it is asked for a new one through the
// base list type.
TEST(ADAssociatedTest, ListsMakeRecordsOfTheirKind) {
  struct Case {
    CZIBVOKADObjectsAssociated* list;
    const CRuntimeClass* record;
  };
  // The lists are locals of the test and the table only points at them, so they have to be
  // declared before it and outlive the loop.
  CZIBVOKADObjectsAssociated objects;
  CZIBVOKADUsersAssociated users;
  CZIBVOKADContactsAssociated contacts;
  CZIBVOKADGroupsAssociated groups;
  CZIBVOKADContainersAssociated containers;
  const Case cases[] = {{&objects, RUNTIME_CLASS(CZIBVOKADObjectAssociated)},
                        {&users, RUNTIME_CLASS(CZIBVOKADUserAssociated)},
                        {&contacts, RUNTIME_CLASS(CZIBVOKADContactAssociated)},
                        {&groups, RUNTIME_CLASS(CZIBVOKADGroupAssociated)},
                        {&containers, RUNTIME_CLASS(CZIBVOKADContainerAssociated)}};
  for (const Case& c : cases) {
    CVOKInfoBlockAssociated* record = c.list->AddNewAssociated();
    ASSERT_NE(record, nullptr);
    // Compares the exact class. A check by kind would also accept a record of a derived class.
    EXPECT_EQ(record->GetRuntimeClass(), c.record);
    EXPECT_EQ(c.list->GetEntry(0), record);
    // One past the end gives a null pointer, not an error, and shows that exactly one record was
    // added.
    EXPECT_EQ(c.list->GetEntry(1), nullptr);
  }
}

}  // namespace
