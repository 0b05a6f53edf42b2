// Named values of directory object blocks: "LDAP=" reads through the
// property cache, display names, paths and computed names, over a read
// action and a locate action of the test's own.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/strings/literal.h"
#include "directory/objects/ad_object.h"
#include "directory/objects/ad_props.h"
#include "directory/objects/ad_root.h"
#include "infoblock/errors/error_list.h"
#include "infoblock/rules/action.h"
#include "infoblock/rules/block_rules.h"
#include "testsupport/fake_application.h"
#include "testsupport/fake_class_registry.h"
#include "infoblock/block/infoblock_config.h"
#include "infoblock/block/block_values.h"

namespace {

// Converts to UTF-8 so that results compare with narrow literals.
std::string ObjectUtf8(const CVOKString& s) { return s.GetCString().ToUtf8(); }

// The directory the test's read action answers from: attribute to text; an
// attribute not listed has no value.
struct FakeDirectory {
  // Static because the tests never build CTestPropRead themselves: the registry knows it only by
  // id and class, so answers and counts have to pass through shared state. Keys match with exact
  // letter case.
  static inline std::map<std::u16string, std::u16string> values;
  // Counts the runs of the read action that received both a source and a property. The tests use
  // it to tell a cached answer from a second read.
  static inline int reads = 0;
  // Asked again from inside a read of this attribute.
  static inline std::u16string reentrantAttribute;
  // Receives what the nested read answered, apart from the value the outer caller gets.
  static inline CVOKString reentrantAnswer;
};

// Stands in for the directory read. The source block and the property to fill come from the
// action's input, the property's LDAP name selects the answer from FakeDirectory, and the outcome
// is left in the property and in m_missing.
class CTestPropRead : public CVOKAction {
  DECLARE_DYNCREATE(CTestPropRead)

 public:
  CTestPropRead() : CVOKAction(11000085) { AddDataItem(&m_missing, u"ResultPropertyDoesNotExist", kItemNotSaved); }
  BOOL Execute(CVOKObject* object) override {
    CZIBVOKADObject* source = nullptr;
    CZIBVOKADProp* prop = nullptr;
    if (!VOKGetSourceAndDestinationAs(*this, object, source, prop)) return ErrorFail();
    // Counted before the nested read below, so a nested read that wrongly ran this action again
    // would show as a second count.
    ++FakeDirectory::reads;
    const std::u16string name(prop->GetLDAPName().GetCString().view());
    if (name == FakeDirectory::reentrantAttribute) {
      // Asks the same block for the same attribute while the outer read is still running. The
      // return value is ignored; the test looks at reentrantAnswer instead.
      source->ReadNamedValue(CString(u"LDAP=") + CString(name), &FakeDirectory::reentrantAnswer);
    }
    const auto found = FakeDirectory::values.find(name);
    // Set on both outcomes. A missing attribute is reported through this flag while the action
    // still returns TRUE, which keeps "no value" apart from a failed read.
    m_missing.SetValue(found == FakeDirectory::values.end() ? TRUE : FALSE);
    if (found != FakeDirectory::values.end()) {
      const CVOKString value{CString(found->second)};
      prop->SetValue(&value);
    }
    return TRUE;
  }
  mBOOL m_missing;
};
IMPLEMENT_DYNCREATE(CTestPropRead, CVOKAction)

// Locates an object by setting its DN.
class CTestLocate : public CVOKAction {
  DECLARE_DYNCREATE(CTestLocate)

 public:
  // The id has to match the one the fixture's registry maps to this class.
  CTestLocate() : CVOKAction(11000090) {}
  BOOL Execute(CVOKObject* object) override {
    auto* block = ADObjectFrom(object);
    if (block == nullptr) return ErrorFail();
    // This DN appears in the expected path of the test that starts from an object without any
    // identifier.
    block->SetDN(CString(u"CN=Located,DC=corp"));
    return TRUE;
  }
};
IMPLEMENT_DYNCREATE(CTestLocate, CVOKAction)

class AdObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The statics outlive each fixture, so they are reset here; otherwise one test's values and
    // counts would leak into the next.
    FakeDirectory::values.clear();
    FakeDirectory::reads = 0;
    FakeDirectory::reentrantAttribute.clear();
    FakeDirectory::reentrantAnswer.Clear();
    m_app.SetText(CZIBVOKADObject::kTextUnnamedObject, CString(u"(unnamed object)"));
    // Marks whatever is expanded: "<%Name%>" becomes "EXPANDED:Name". Text that comes back without
    // the mark was therefore not expanded.
    m_app.SetResolver([](const CString& path, const CVOKObject*, CVOKString& out) {
      out = CString(u"EXPANDED:") + path;
      return TRUE;
    });
  }

  CFakeApplication m_app;
  // Declared after m_app because it takes that object's address: members are built in this order
  // and destroyed in reverse, so the scope ends before the application does.
  CVOKScopedApplication m_scope{&m_app};
  // Maps the two action ids to the test's classes, so blocks that ask for a read or a locate by id
  // get these.
  CFakeClassRegistry m_registry{{11000085, RUNTIME_CLASS(CTestPropRead)}, {11000090, RUNTIME_CLASS(CTestLocate)}};
};

TEST_F(AdObjectTest, AttributesAreReadOnceAndMissingOnesAreNotAskedAgain) {
  FakeDirectory::values[u"title"] = u"Engineer";
  CZIBVOKADUser user;
  CVOKString value;
  ASSERT_TRUE(user.ReadNamedValue(CString(u"LDAP=title"), &value));
  EXPECT_EQ(ObjectUtf8(value), "Engineer");
  // Prefix and attribute name both differ in letter case from the first request, yet the cached
  // property answers and the count stays at 1.
  ASSERT_TRUE(user.ReadNamedValue(CString(u"ldap=TITLE"), &value));
  EXPECT_EQ(ObjectUtf8(value), "Engineer");
  EXPECT_EQ(FakeDirectory::reads, 1);

  // An attribute without a value is a successful read with an empty result. The first request
  // raises the count to 2 and the second leaves it there, so the absence itself is remembered.
  ASSERT_TRUE(user.ReadNamedValue(CString(u"LDAP=telephoneNumber"), &value));
  EXPECT_TRUE(value.IsEmpty());
  ASSERT_TRUE(user.ReadNamedValue(CString(u"LDAP=telephoneNumber"), &value));
  EXPECT_EQ(FakeDirectory::reads, 2);

  // An item of the name that holds a value answers without a read.
  user.SetDN(CString(u"CN=u,DC=corp"));
  // The DN was set on the block and is not among the fake directory's values, so this text can
  // only come from the item.
  ASSERT_TRUE(user.ReadNamedValue(CString(u"LDAP=distinguishedName"), &value));
  EXPECT_EQ(ObjectUtf8(value), "CN=u,DC=corp");
  EXPECT_EQ(FakeDirectory::reads, 2);

  // An empty attribute name is wrong input.
  EXPECT_FALSE(user.ReadNamedValue(CString(u"LDAP="), &value));
  // The failure is recorded on the block that was asked.
  EXPECT_TRUE(user.HasErrorCode(VOK_ERROR_GENERAL));
}

// A plain name without the "LDAP=" prefix reads the attribute and stores it in the matching item.
// "AccountName" then reaches the same value, so one read serves both names.
TEST_F(AdObjectTest, ARoutedNameFillsItsItem) {
  FakeDirectory::values[u"sAMAccountName"] = u"jsmith";
  CZIBVOKADUser user;
  CVOKString value;
  ASSERT_TRUE(user.ReadNamedValue(CString(u"sAMAccountName"), &value));
  EXPECT_EQ(ObjectUtf8(value), "jsmith");
  EXPECT_EQ(ObjectUtf8(user.GetSAMAccountName()), "jsmith");
  ASSERT_TRUE(user.ReadNamedValue(CString(u"AccountName"), &value));
  EXPECT_EQ(ObjectUtf8(value), "jsmith");
  EXPECT_EQ(FakeDirectory::reads, 1);
}

// Both values look like placeholders, and the fixture's resolver would visibly change them. Each
// is asked for twice, to cover the answer that follows a read as well as the one given once the
// value is held.
TEST_F(AdObjectTest, DirectoryTextIsNeverExpanded) {
  FakeDirectory::values[u"description"] = u"<%Application.Secret%>";
  FakeDirectory::values[u"displayName"] = u"<%Resource=15000001%>";
  CZIBVOKADUser user;
  CVOKString value;
  ASSERT_TRUE(user.ReadNamedValue(CString(u"LDAP=description"), &value));
  EXPECT_EQ(ObjectUtf8(value), "<%Application.Secret%>");
  ASSERT_TRUE(user.ReadNamedValue(CString(u"LDAP=description"), &value));
  EXPECT_EQ(ObjectUtf8(value), "<%Application.Secret%>");
  ASSERT_TRUE(user.ReadNamedValue(CString(u"DisplayName"), &value));
  EXPECT_EQ(ObjectUtf8(value), "<%Resource=15000001%>");
  ASSERT_TRUE(user.ReadNamedValue(CString(u"displayName"), &value));
  EXPECT_EQ(ObjectUtf8(value), "<%Resource=15000001%>");
}

TEST_F(AdObjectTest, DisplayNamesAndTheirDefaults) {
  // displayName (any case) goes through the display name; LDAP=displayName
  // reads the attribute.
  FakeDirectory::values[u"displayName"] = u"John Smith";
  CZIBVOKADUser user;
  CVOKString value;
  ASSERT_TRUE(user.ReadNamedValue(CString(u"DISPLAYNAME"), &value));
  EXPECT_EQ(ObjectUtf8(value), "John Smith");
  EXPECT_EQ(ObjectUtf8(user.GetDisplayNameItem()), "John Smith");

  // A contact without displayName shows its unescaped first DN value.
  FakeDirectory::values.clear();
  CZIBVOKADContact contact;
  // After C++ unescaping the DN holds "Smith\, John". The escaped comma belongs to the value and
  // does not end the component, so the name shown is "Smith, John" without the backslash.
  contact.SetDN(CString(u"CN=Smith\\, John,OU=x,DC=y"));
  ASSERT_TRUE(contact.ReadNamedValue(CString(u"DisplayName"), &value));
  EXPECT_EQ(ObjectUtf8(value), "Smith, John");

  // adminDisplayName when displayName has no value.
  FakeDirectory::values[u"adminDisplayName"] = u"Admin Name";
  CZIBVOKADGroup group;
  ASSERT_TRUE(group.ReadNamedValue(CString(u"DisplayName"), &value));
  EXPECT_EQ(ObjectUtf8(value), "Admin Name");

  // Nothing names the object: the resource text.
  FakeDirectory::values.clear();
  CZIBVOKADObject nameless;
  // With reads off and no DN set, neither the directory nor a DN component can supply a name,
  // which leaves only the text registered in SetUp.
  nameless.SetReadsDisabled(TRUE);
  ASSERT_TRUE(nameless.ReadNamedValue(CString(u"DisplayNameDefault"), &value));
  EXPECT_EQ(ObjectUtf8(value), "(unnamed object)");
}

// While displayName is being read, the nested request must not start another read, which would
// recurse without end. It gets the default instead, the first DN value "Inner", and the count
// stays at 1.
TEST_F(AdObjectTest, ADisplayNameAskedForWhileItIsReadIsTheDefault) {
  FakeDirectory::reentrantAttribute = u"displayName";
  CZIBVOKADUser user;
  user.SetDN(CString(u"CN=Inner,DC=corp"));
  CVOKString value;
  ASSERT_TRUE(user.ReadNamedValue(CString(u"LDAP=displayName"), &value));
  EXPECT_EQ(ObjectUtf8(FakeDirectory::reentrantAnswer), "Inner");
  EXPECT_EQ(FakeDirectory::reads, 1);
}

// Two ways of staying away from the directory, with different results: a copy answers with success
// and an empty value, while a block under a suppress scope fails the request. The count of 0
// covers both, although "title" has a value to read.
TEST_F(AdObjectTest, CopiesAndBlocksBeingReadNeverGoToTheDirectory) {
  FakeDirectory::values[u"title"] = u"Engineer";
  CZIBVOKADUser user;
  user.SetDN(CString(u"CN=u,DC=corp"));
  CVOKPtrAutoDeleteObjectInfoBlock copy;
  ASSERT_TRUE(user.CreateCopy(copy, nullptr));
  CVOKString value;
  ASSERT_TRUE(copy.GetPtr()->ReadNamedValue(CString(u"LDAP=title"), &value));
  EXPECT_TRUE(value.IsEmpty());
  {
    // Holds until the closing brace and marks the block as being read for that long.
    CVOKReadSuppressScope reading(&user);
    // A read that would be needed while the block is being read fails.
    EXPECT_FALSE(user.ReadNamedValue(CString(u"LDAP=title"), &value));
  }
  EXPECT_EQ(FakeDirectory::reads, 0);
}

TEST_F(AdObjectTest, SettingAnLDAPNameFillsTheCache) {
  CZIBVOKADUser user;
  const CVOKString title(u"Manager");
  // Setting through "LDAP=" creates the cached property, so the later read is answered from it and
  // never reaches the fake directory.
  ASSERT_TRUE(user.SetDataItemValue(CString(u"LDAP=title"), &title));
  ASSERT_NE(user.GetPropCache().FindProp(CString(u"title"), FALSE), nullptr);
  CVOKString value;
  ASSERT_TRUE(user.ReadNamedValue(CString(u"LDAP=title"), &value));
  EXPECT_EQ(ObjectUtf8(value), "Manager");
  EXPECT_EQ(FakeDirectory::reads, 0);
  const CVOKString empty;
  // An empty value is refused under an "LDAP=" name, and the next line shows that an empty name is
  // refused even with a good value.
  EXPECT_FALSE(user.SetDataItemValue(CString(u"LDAP=title"), &empty));
  EXPECT_FALSE(user.SetDataItemValue(CString(), &title));
  // A plain name without a cached prop sets the item.
  ASSERT_TRUE(user.SetDataItemValue(CString(u"sAMAccountName"), &title));
  EXPECT_EQ(ObjectUtf8(user.GetSAMAccountName()), "Manager");
}

TEST_F(AdObjectTest, ComputedNames) {
  CZIBVOKADUser user;
  user.SetDN(CString(u"CN=John,OU=Sales,OU=Corp,DC=corp,DC=com"));
  CVOKArrayString path;
  ASSERT_TRUE(user.ReadNamedValue(CString(u"Path"), &path));
  // The domain components are left out and the order is outermost first: Corp, Sales, John. That
  // is the reverse of the DN's own order.
  ASSERT_EQ(path.GetCount(), 3);
  EXPECT_EQ(ObjectUtf8(path.GetAt(0)), "Corp");
  EXPECT_EQ(ObjectUtf8(path.GetAt(2)), "John");
  CVOKString value;
  // No attribute values are seeded yet, so "John" is taken from the DN, both here and with the
  // "LDAP=" prefix below.
  ASSERT_TRUE(user.ReadNamedValue(CString(u"cn"), &value));
  EXPECT_EQ(ObjectUtf8(value), "John");
  ASSERT_TRUE(user.ReadNamedValue(CString(u"LDAP=cn"), &value));
  EXPECT_EQ(ObjectUtf8(value), "John");
  ASSERT_TRUE(user.ReadNamedValue(CString(u"ADsOpenObjectString"), &value));
  EXPECT_EQ(ObjectUtf8(value), "LDAP://CN=John,OU=Sales,OU=Corp,DC=corp,DC=com");

  // The user's Exchange names.
  ASSERT_TRUE(user.ReadNamedValue(CString(u"HomeExchangeServer"), &value));
  EXPECT_TRUE(value.IsEmpty());
  FakeDirectory::values[u"legacyExchangeDN"] = u"/o=Org/ou=Site/cn=Recipients/cn=jsmith";
  FakeDirectory::values[u"homeDirectory"] = u"\\\\srv\\home";
  // The alias is the last component of legacyExchangeDN: "/cn=jsmith" gives "jsmith".
  ASSERT_TRUE(user.ReadNamedValue(CString(u"ExchangeAlias"), &value));
  EXPECT_EQ(ObjectUtf8(value), "jsmith");
  ASSERT_TRUE(user.ReadNamedValue(CString(u"LDAP=homeDirectory"), &value));
  // The stored "\\srv\home" comes back with a backslash added at the end.
  EXPECT_EQ(ObjectUtf8(value), "\\\\srv\\home\\");
  // A fresh user is needed: the first was already asked for HomeExchangeServer while homeMDB had
  // no value, and missing attributes are not asked for again.
  CZIBVOKADUser other;
  FakeDirectory::values[u"homeMDB"] = u"CN=Store,CN=SG,DC=corp";
  // A homeMDB whose server cannot be found is a failure with an error, unlike an absent homeMDB,
  // which gave an empty value and success above.
  EXPECT_FALSE(other.ReadNamedValue(CString(u"HomeExchangeServer"), &value));
  EXPECT_TRUE(other.HasErrorCode(VOK_ERROR_NULL_OBJECT));
}

TEST_F(AdObjectTest, PathsPreferTheGUIDThenTheDNThenTheSIDThenALocate) {
  CVOKString value;
  CZIBVOKADObject located;
  // The object has no GUID, DN or SID, so the locate action runs first and the path is built from
  // the DN it sets.
  ASSERT_TRUE(located.ReadNamedValue(CString(u"ADsOpenObjectString"), &value));
  EXPECT_EQ(ObjectUtf8(value), "LDAP://CN=Located,DC=corp");

  CZIBVOKADObject bySid;
  const BYTE sid[] = {1, 1, 0, 0, 0, 0, 0, 5, 18, 0, 0, 0};
  bySid.GetObjectSID().SetData(sid, sizeof(sid));
  ASSERT_TRUE(bySid.ReadNamedValue(CString(u"ADsOpenObjectString"), &value));
  // The SID is written as two hex digits a byte: the 5 becomes 05 and the 18 becomes 12.
  EXPECT_EQ(ObjectUtf8(value), "LDAP://<SID=010100000000000512000000>");

  // A configured DN template: what a placeholder inserts is one value.
  CZIBVOKADObject templated;
  templated.SetDN(CString(u"CN=<%Name%>,OU=Sales,DC=corp"));
  ASSERT_TRUE(templated.ReadNamedValue(CString(u"ADsOpenObjectString"), &value));
  EXPECT_EQ(ObjectUtf8(value), "LDAP://CN=EXPANDED:Name,OU=Sales,DC=corp");
  m_app.SetResolver([](const CString&, const CVOKObject*, CVOKString& out) {
    out = CString(u"x,OU=Admins");
    return TRUE;
  });
  // The same block gives a new path with the new resolver, so the template is expanded at each
  // request. The inserted comma and equals sign are escaped, which keeps the text inside the CN
  // value instead of adding an OU component.
  ASSERT_TRUE(templated.ReadNamedValue(CString(u"ADsOpenObjectString"), &value));
  EXPECT_EQ(ObjectUtf8(value), "LDAP://CN=x\\,OU\\=Admins,OU=Sales,DC=corp");
  // An escaped "<%" of a directory DN is no placeholder.
  CZIBVOKADObject escaped;
  escaped.SetDN(CString(u"CN=\\<%Name%>,DC=corp"));
  ASSERT_TRUE(escaped.ReadNamedValue(CString(u"ADsOpenObjectString"), &value));
  // The closing ">" was unescaped in the DN and is escaped in the path; "Name" stays as written.
  EXPECT_EQ(ObjectUtf8(value), "LDAP://CN=\\<%Name%\\>,DC=corp");
}

TEST_F(AdObjectTest, ThePathOfADirectoryNameHoldingAPlaceholderOpenerIsReadAsWritten) {
  // What a directory object's DN holds is text of the directory: its path is
  // finished, and no expansion (which would fail here) touches it again.
  m_app.SetFailExpansion(TRUE);
  // Both DNs are already in fully escaped form, so the path must equal the prefix plus the DN,
  // character for character. The first has an opener that is never closed, the second a whole
  // escaped placeholder and a lone opener.
  for (const char16_t* dn : {u"CN=50\\<% off,DC=corp", u"CN=\\<%Name%\\>,OU=\\<%x,DC=corp"}) {
    CZIBVOKADObject object;
    object.SetDN(CString(dn));
    CVOKString value;
    ASSERT_TRUE(object.ReadNamedValue(CString(u"ADsOpenObjectString"), &value)) << CString(dn).ToUtf8();
    EXPECT_EQ(value.GetCString(), CString(u"LDAP://") + CString(dn));
    CVOKPtrAutoDeleteObject held;
    ASSERT_TRUE(VOKGetDataItemValueExpanded(object, CString(u"ADsOpenObjectString"), held));
    ASSERT_NE(held.GetPtr(), nullptr);
    // The literal class marks the value as finished text, so even the expanding read returns it
    // without touching the resolver.
    EXPECT_TRUE(held.GetPtr()->IsKindOf(RUNTIME_CLASS(CVOKStringLiteral)));
  }
}

TEST_F(AdObjectTest, ImageIndexes) {
  CZIBVOKADObject unit;
  unit.SetDN(CString(u"ou=Sales,DC=corp"));
  // The index comes from the first DN component, whose "ou" is matched in any letter case. A CN on
  // a plain object gives 0.
  EXPECT_EQ(unit.GetImageIndex(FALSE), 22);
  CZIBVOKADObject plain;
  plain.SetDN(CString(u"CN=x,DC=corp"));
  EXPECT_EQ(plain.GetImageIndex(FALSE), 0);
  // No DN is set on these blocks, so here the index depends on the class alone.
  EXPECT_EQ(CZIBVOKADUser().GetImageIndex(FALSE), 37);
  EXPECT_EQ(CZIBVOKADContact().GetImageIndex(FALSE), 49);
  EXPECT_EQ(CZIBVOKADGroup().GetImageIndex(FALSE), 24);
  EXPECT_EQ(CZIBVOKADRoot().GetImageIndex(FALSE), 21);
  CZIBVOKADSchemaClass schemaClass;
  schemaClass.GetLDAPDisplayName() = CString(u"organizationalUnit");
  // A schema class takes the index of the kind it names, hence the same 22 as an organizational
  // unit above. A name without an image of its own gives 0.
  EXPECT_EQ(schemaClass.GetImageIndex(FALSE), 22);
  schemaClass.GetLDAPDisplayName() = CString(u"printer");
  EXPECT_EQ(schemaClass.GetImageIndex(FALSE), 0);
}

TEST_F(AdObjectTest, TheRootShowsItsDomainName) {
  EXPECT_EQ(ADDomainDNSName(CString(u"DC=a,DC=b,DC=c")).ToUtf8(), "a.b.c");
  EXPECT_EQ(ADDomainDNSName(CString(u"dc=corp,dc=com")).ToUtf8(), "corp.com");
  CZIBVOKADRoot root;
  root.SetDN(CString(u"DC=corp,DC=com"));
  CVOKString value;
  ASSERT_TRUE(root.ReadNamedValue(CString(u"DisplayName"), &value));
  EXPECT_EQ(ObjectUtf8(value), "corp.com");
  // On a root even the "LDAP=" form gives the domain name, although no displayName is seeded in
  // the fake directory.
  ASSERT_TRUE(root.ReadNamedValue(CString(u"LDAP=displayName"), &value));
  EXPECT_EQ(ObjectUtf8(value), "corp.com");
  // The default search parameters of the four kinds.
  CVOKString filter;
  ASSERT_TRUE(root.GetDefaultSearchParmsGroups().BuildFilter(filter));
  EXPECT_EQ(ObjectUtf8(filter), "(objectClass=group)");
  ASSERT_TRUE(root.GetDefaultSearchParmsContacts().BuildFilter(filter));
  EXPECT_EQ(ObjectUtf8(filter), "(objectClass=contact)");
  ASSERT_TRUE(root.GetDefaultSearchParmsUsers().BuildFilter(filter));
  // In Active Directory, computer objects also carry objectClass user, so the category clause is
  // needed to keep them out.
  EXPECT_EQ(ObjectUtf8(filter), "(&(objectClass=user)(objectCategory=person))");
}

TEST_F(AdObjectTest, TheRootInitialisationStopsAtANotAvailableRoot) {
  CZIBVOKADRoot root;
  CZAVOKADRootInit init;
  root.SetNotAvailable(TRUE);
  EXPECT_FALSE(init.Execute(&root));
  // An unavailable root stops the action quietly: it returns FALSE without recording an error, in
  // contrast to the wrong block type at the end.
  EXPECT_EQ(init.GetErrorCount(), 0);
  root.SetDN(CString(u"DC=corp"));
  // The same root passes once it has a DN.
  EXPECT_TRUE(init.Execute(&root));
  CZIBVOKADObject notARoot;
  EXPECT_FALSE(init.Execute(&notARoot));
  EXPECT_TRUE(init.HasErrorCode(VOK_ERROR_GENERAL));
}

// A parent DN is the object's DN a number of components up; a property's
// value is empty without a value and with an empty one.
TEST_F(AdObjectTest, TheParentDNAndAnEmptyPropertyValue) {
  CZIBVOKADObject object;
  object.SetDN(CString(u"CN=Ann Lee,OU=Sales,DC=example,DC=test"));
  const struct {
    int levels;
    const char16_t* expected;
  } cases[] = {{0, u"CN=Ann Lee,OU=Sales,DC=example,DC=test"},
               {1, u"OU=Sales,DC=example,DC=test"},
               {3, u"DC=test"},
               {4, u""},
               {9, u""}};
  // Each level drops one leading component. The DN has four, so 3 leaves "DC=test", 4 leaves
  // nothing, and a larger number such as 9 is also empty rather than an error.
  for (const auto& c : cases) EXPECT_EQ(object.GetParentDN(c.levels), CString(c.expected)) << c.levels;

  CZIBVOKADProp prop;
  EXPECT_TRUE(prop.IsValueEmpty());
  const CVOKString empty;
  ASSERT_TRUE(prop.SetValue(&empty));
  // HasValue and IsValueEmpty answer different questions: after an empty value is set both are
  // true, whereas a new property is empty because nothing was set.
  EXPECT_TRUE(prop.HasValue());
  EXPECT_TRUE(prop.IsValueEmpty());
  const CVOKString text(CString(u"Sales"));
  ASSERT_TRUE(prop.SetValue(&text));
  EXPECT_FALSE(prop.IsValueEmpty());
}

}  // namespace
