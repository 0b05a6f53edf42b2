// The mail-object base: named values through the alias table and the
// property cache, the cache's lookups, the records of the cache and of
// references by entry ID, filling from a table row, and closing the
// interfaces below an object.
#include "mapi/objects/mapi_object_block.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "core/strings/array_string.h"
#include "core/strings/literal.h"
#include "core/time/time.h"
#include "core/values.h"
#include "infoblock/errors/error_list.h"
#include "infoblock/rules/input.h"
#include "directory/objects/ad_object.h"
#include "mapi/classes.h"
#include "mapi/folders/mapi_folder.h"
#include "mapi/messages/mapi_message_block.h"
#include "mapi/tests/fake_mapi_prop.h"
#include "mapi/values/mapi_prop_value.h"
#include "system/files/pst_files.h"
#include "testsupport/fake_class_registry.h"
#include "infoblock/block/infoblock_config.h"
#include "infoblock/block/block_values.h"

namespace {

// What the fake read action answers: by property ID, by CDO tag, by name.
struct FakeStore {
  // Keyed by the property ID, the upper half of a tag: 0x0037001F and 0x0037001E both look under
  // 0x0037. CDO tags share this map, so 0x8530001F looks under 0x8530.
  std::map<DWORD, std::shared_ptr<CVOKObject>> byId;
  // Keys must be in upper case, because the read action folds the name it is asked for before it
  // searches here.
  std::map<std::u16string, std::shared_ptr<CVOKObject>> byName;
  // Goes up for a read that fails as well. The tests compare it to tell an answer from the cache
  // or a data item from a new read.
  int reads = 0;
  bool fail = false;
};
// The registry is given only the runtime class of the action, so the store reaches it through this
// pointer. The fixture sets it for each test; while it is null, Execute fails.
FakeStore* g_store = nullptr;

}  // namespace

// Reads the property the destination names from the fake store.
class CTestMapiPropRead : public CVOKAction {
  DECLARE_DYNCREATE(CTestMapiPropRead)

 public:
  CTestMapiPropRead() : CVOKAction(VOK_CLASS_MAPI_OBJECT_PROP_READ) {}
  BOOL Execute(CVOKObject* object) override {
    auto* pair = DYNAMIC_DOWNCAST(CZIBVOKSourceAndDestination, object);
    auto* prop = pair != nullptr ? DYNAMIC_DOWNCAST(CZIBVOKMapiProp, pair->GetDestination()) : nullptr;
    if (prop == nullptr || g_store == nullptr) return ErrorFail();
    ++g_store->reads;
    // The read is already counted here, so a forced failure still shows in the number of reads.
    if (g_store->fail) return ErrorFailCode(static_cast<DWORD>(0x80040115u), VOK_CODETYPE_MAPI);
    CVOKString named;
    prop->ReadNamedValue(CString(u"NamedProp"), &named);
    mDWORD cdo;
    prop->ReadNamedValue(CString(u"CDOPropTag"), &cdo);
    std::shared_ptr<CVOKObject> found;
    if (!named.IsEmpty()) {
      std::u16string key(named.GetString());
      // Only a to z are folded, by taking 32 off the code: "Keywords" becomes "KEYWORDS", the key
      // the fixture stores.
      for (char16_t& c : key) c = (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
      if (auto it = g_store->byName.find(key); it != g_store->byName.end()) found = it->second;
    } else {
      // The ordinary tag wins and the CDO tag serves only when that is zero. The shift drops the
      // type, so a value is found whatever type was asked for.
      const DWORD tag = prop->GetPropTag() != 0 ? prop->GetPropTag() : cdo.GetValue();
      if (auto it = g_store->byId.find(tag >> 16); it != g_store->byId.end()) found = it->second;
    }
    // A property that is not in the store leaves the holder as it was and the action still
    // succeeds. Missing is thus different from failed, which the tests of empty answers rely on.
    if (found) prop->GetValueHolder().SetFrom(found.get());
    return TRUE;
  }
};
IMPLEMENT_DYNCREATE(CTestMapiPropRead, CVOKAction)

namespace {

// A mail user in small: "DisplayName" and "EntryID" mirror properties.
class CTestMailUser : public CZIBVOKMapiObject {
 public:
  CTestMailUser() {
    ReplaceDataItem(&m_displayName, CVOKString(u"DisplayName"), kItemSaved);
    AddDataItem(&m_entryId, CVOKString(u"EntryID"), kItemNotSaved);
    SetUniqueKeyDataItem(&m_entryId, kItemNotSaved);
    // The alias ties the item to its property, so reading "DisplayName" and reading
    // "MAPI=3001001F" both end at m_displayName.
    AddAlias(CString(u"DisplayName"), 0x3001001F);
    AddAlias(CString(u"EntryID"), 0x0FFF0102);
    AddAlias(CString(u"Missing"), 0x3A06001F);  // names no data item
  }
  CVOKStringLiteral m_displayName;
  CVOKBinary m_entryId;
};

// Each test starts with a fresh store and a read count of zero. The registry answers the class ID
// of the property read with the fake action, so a property an object does not hold yet is fetched
// from m_store.
class MapiObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitMapiLibrary();
    g_store = &m_store;
    m_store.byId[0x3001] = std::make_shared<CVOKStringLiteral>(CString(u"Ann Example"));
    // The text looks like a placeholder on purpose: a test that gets it back unchanged shows that
    // nothing expanded it.
    m_store.byId[0x0037] = std::make_shared<CVOKStringLiteral>(CString(u"<%Random8%> quarterly"));
    m_store.byId[0x3007] = std::make_shared<CVOKTime>(2024, 3, 1, 12, 0, 0);
    m_store.byId[0x8530] = std::make_shared<CVOKStringLiteral>(CString(u"Flag text"));
    auto keywords = std::make_shared<CVOKArrayString>();
    keywords->Add(CVOKString(u"Red"));
    m_store.byName[u"KEYWORDS"] = keywords;
  }
  // The store is a member of the fixture and goes with it, so the global pointer must not outlive
  // the test.
  void TearDown() override { g_store = nullptr; }

  // The answer's text, or "(empty)".
  static std::u16string Text(const CVOKPtrAutoDeleteObject& holder) {
    // A value that is no CVOKString also gives "(empty)", so tests of times and arrays cast the
    // holder themselves.
    const auto* text = DYNAMIC_DOWNCAST(CVOKString, holder.GetPtr());
    return text != nullptr ? std::u16string(text->GetString()) : u"(empty)";
  }

  FakeStore m_store;
  CFakeClassRegistry m_registry{{VOK_CLASS_MAPI_OBJECT_PROP_READ, RUNTIME_CLASS(CTestMapiPropRead)}};
};

// The "MAPI=" prefix, the "0x" and the leading zeros may vary. All three spellings come down to
// property ID 0x0037, so one read and one cache record serve them.
TEST_F(MapiObjectTest, TagNamesInEitherFormNameOneCachedProperty) {
  CTestMailUser user;
  CVOKPtrAutoDeleteObject holder;
  ASSERT_TRUE(user.GetComputedValue(CString(u"mapi=0x0037001F"), holder));
  EXPECT_EQ(Text(holder), u"<%Random8%> quarterly");
  ASSERT_TRUE(user.GetComputedValue(CString(u"MAPI=37001F"), holder));
  ASSERT_TRUE(user.GetComputedValue(CString(u"MAPI=37001E"), holder));  // same property ID, other type
  EXPECT_EQ(m_store.reads, 1);
  EXPECT_EQ(user.GetPropCache().GetCount(), 1);

  // A symbolic tag name works too, in lower case here, and leads to the time stored under 0x3007.
  ASSERT_TRUE(user.GetComputedValue(CString(u"MAPI=pr_creation_time"), holder));
  EXPECT_NE(DYNAMIC_DOWNCAST(CVOKTime, holder.GetPtr()), nullptr);
}

TEST_F(MapiObjectTest, BadNamesFailWithTheGeneralError) {
  // Among these are zero tags, text that is not hexadecimal, a CDO tag with nothing in its upper
  // half (0xFFFF >> 16 is 0) and a named property with type zero or no type.
  for (const char16_t* name : {u"MAPI=PR_SUBJECT", u"MAPI=0", u"MAPI=xyz", u"MAPICDO=0", u"MAPICDO=FFFF",
                               u"MAPINAMED=Keywords,0", u"MAPINAMED=Keywords"}) {
    // A new object for each name, so that an error left by the one before cannot satisfy the
    // check.
    CTestMailUser user;
    CVOKPtrAutoDeleteObject holder;
    EXPECT_FALSE(user.GetComputedValue(CString(name), holder)) << std::u16string(name).size();
    EXPECT_TRUE(user.HasErrorCode(16000115));
  }
  // The names were refused before the read action ran, since even a failing read would have been
  // counted.
  EXPECT_EQ(m_store.reads, 0);
  CTestMailUser user;
  CVOKPtrAutoDeleteObject holder;
  EXPECT_FALSE(user.GetComputedValue(CString(u"MAPI=3A06001F"), holder));  // its mirror item is missing
  EXPECT_TRUE(user.HasErrorCode(16000115));
}

TEST_F(MapiObjectTest, NamedAndCdoPropertiesAreCachedByTheirOwnKeys) {
  CTestMailUser user;
  CVOKPtrAutoDeleteObject holder;
  // The part after the comma is the property type in hexadecimal; the cache record keeps it in
  // m_namedPropType.
  ASSERT_TRUE(user.GetComputedValue(CString(u"MAPINAMED=Keywords,101F"), holder));
  const auto* keywords = DYNAMIC_DOWNCAST(CVOKArrayString, holder.GetPtr());
  ASSERT_NE(keywords, nullptr);
  EXPECT_EQ(keywords->GetCount(), 1);
  ASSERT_TRUE(user.GetComputedValue(CString(u"MAPINAMED=KEYWORDS,101F"), holder));
  EXPECT_EQ(user.GetPropCache().GetCount(), 1);
  // The lookup ignores case, and with 0 as its second argument it still finds the record made with
  // type 0x101F.
  CZIBVOKMapiPropAssociated* entry = user.GetPropCache().FindByNamedProp(CString(u"keywords"), 0, FALSE);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->m_namedPropType.GetValue(), 0x101Fu);

  ASSERT_TRUE(user.GetComputedValue(CString(u"MAPICDO=8530001F"), holder));
  EXPECT_EQ(Text(holder), u"Flag text");
  ASSERT_TRUE(user.GetComputedValue(CString(u"MAPICDO=8530001E"), holder));
  // One read for the keywords and one for 0x8530. The second spelling of each was answered from
  // the cache.
  EXPECT_EQ(m_store.reads, 2);
}

TEST_F(MapiObjectTest, AMirroredItemIsFilledOnceAndThenAnswers) {
  CTestMailUser user;
  CVOKPtrAutoDeleteObject holder;
  ASSERT_TRUE(user.GetComputedValue(CString(u"DisplayName"), holder));
  EXPECT_EQ(Text(holder), u"Ann Example");
  // The read filled the member itself, which is why the next request needs no read.
  EXPECT_EQ(user.m_displayName.GetCString(), CString(u"Ann Example"));
  ASSERT_TRUE(user.GetComputedValue(CString(u"DisplayName"), holder));
  EXPECT_EQ(m_store.reads, 1);

  CTestMailUser filled;
  // With the item filled beforehand, a request by tag goes through the alias to the item and gives
  // "Set Before", not the "Ann Example" of the store.
  filled.m_displayName = CString(u"Set Before");
  ASSERT_TRUE(filled.GetComputedValue(CString(u"MAPI=3001001F"), holder));
  EXPECT_EQ(Text(holder), u"Set Before");
  EXPECT_EQ(m_store.reads, 1);  // no read for the filled item
}

TEST_F(MapiObjectTest, AMissingPropertyAnswersEmptyAndAFailedReadFails) {
  CTestMailUser user;
  CVOKPtrAutoDeleteObject holder;
  // The store has nothing under 0x0E08: the call succeeds and the holder stays without an object.
  ASSERT_TRUE(user.GetComputedValue(CString(u"MAPI=0E080003"), holder));
  EXPECT_EQ(holder.GetPtr(), nullptr);
  ASSERT_TRUE(user.GetComputedValue(CString(u"EntryID"), holder));  // mirrored and missing: the empty item
  ASSERT_NE(holder.GetPtr(), nullptr);
  EXPECT_TRUE(holder.GetPtr()->IsEmpty());

  m_store.fail = true;
  CTestMailUser failing;
  EXPECT_FALSE(failing.GetComputedValue(CString(u"MAPI=3001001F"), holder));
  EXPECT_TRUE(failing.IsLastError(0x80040115u, VOK_CODETYPE_MAPI));

  // While its configuration is read the object does not go to the library.
  m_store.fail = false;
  // Earlier reads in this test, the failed one included, have already been counted, so the check
  // compares with this number and not with zero.
  const int reads = m_store.reads;
  CTestMailUser reading;
  {
    // Reads are held back while the guard lives. The request then succeeds without a value
    // although the store has one under 0x0037.
    CVOKReadSuppressScope guard(&reading);
    ASSERT_TRUE(reading.GetComputedValue(CString(u"MAPI=0037001F"), holder));
  }
  EXPECT_EQ(holder.GetPtr(), nullptr);
  EXPECT_EQ(m_store.reads, reads);
}

TEST_F(MapiObjectTest, MailTextIsNeverExpandedAsPlaceholders) {
  CTestMailUser user;
  CVOKPtrAutoDeleteObject holder;
  ASSERT_TRUE(VOKGetDataItemValueExpanded(user, CString(u"MAPI=0037001F"), holder));
  EXPECT_EQ(Text(holder), u"<%Random8%> quarterly");

  // The same rule for a value converted straight from a column: it must come out as a literal
  // string, the type that keeps its text from being expanded.
  SPropValue column{};
  char16_t subject[] = u"<%Resource=x%>";
  column.ulPropTag = 0x0037001F;
  column.Value.lpszW = subject;
  CVOKPtrAutoDeleteObject read;
  ASSERT_TRUE(MapiPropToValue(&column, read));
  EXPECT_NE(DYNAMIC_DOWNCAST(CVOKStringLiteral, read.GetPtr()), nullptr);
}

TEST_F(MapiObjectTest, TheCacheFindsRecordsByPropertyIdCdoTagAndName) {
  CZIBVOKMapiPropsAssociated cache;
  // TRUE makes the record when there is none; FALSE only searches. The type is not compared, so
  // 0x0037001E finds the record made for 0x0037001F.
  CZIBVOKMapiPropAssociated* subject = cache.FindByTag(0x0037001F, TRUE);
  ASSERT_NE(subject, nullptr);
  EXPECT_EQ(cache.FindByTag(0x0037001E, FALSE), subject);
  // 0x1234 has an empty upper half and so no property ID. No record is made even though TRUE asks
  // for one.
  EXPECT_EQ(cache.FindByCDOTag(0x1234, TRUE), nullptr);
  EXPECT_EQ(cache.GetCount(), 1);
  ASSERT_NE(cache.FindByCDOTag(0x85020040, TRUE), nullptr);
  EXPECT_EQ(cache.FindByCDOTag(0x85020003, FALSE), cache.GetEntry(1));
  EXPECT_TRUE(cache.RemoveByTag(0x0037001E));
  EXPECT_EQ(cache.FindByTag(0x0037001F, FALSE), nullptr);
  // The first removal, by the 001E form, already took the record, so a second one finds nothing
  // and says so.
  EXPECT_FALSE(cache.RemoveByTag(0x0037001F));

  SPropValue wrongType{};
  wrongType.ulPropTag = PROP_TAG(PT_I8, 0x8001);
  EXPECT_EQ(cache.AddPropValue(wrongType), nullptr);
  // The one record left is that of CDO tag 0x8502; the refused value added none.
  EXPECT_EQ(cache.GetCount(), 1);  // nothing left behind
}

TEST_F(MapiObjectTest, CacheRecordsCarryPropertyBlocksBothWays) {
  CZIBVOKMapiProp prop(0x3001001F);
  prop.GetValueHolder().HoldObject(new CVOKString(u"Name"), TRUE);
  const mHRESULT error(static_cast<HRESULT>(0x8004010Fu));
  prop.SetDataItemValue(CString(u"PropError"), &error);
  CZIBVOKMapiPropAssociated record;
  ASSERT_TRUE(record.SetFrom(&prop));
  EXPECT_EQ(record.m_propTag.GetValue(), 0x3001001Fu);
  EXPECT_EQ(record.m_propError.GetValue(), static_cast<HRESULT>(0x8004010Fu));
  // The record does not offer these two names as values of its own, so asking for them gives null.
  EXPECT_EQ(record.GetValue(CString(u"DisplayName")), nullptr);
  EXPECT_EQ(record.GetValue(CString(u"UniqueKey")), nullptr);

  CZIBVOKMapiProp back;
  ASSERT_TRUE(record.SetFromInfoBlock(&back));
  EXPECT_EQ(back.GetPropTag(), 0x3001001Fu);
  const auto* text = DYNAMIC_DOWNCAST(CVOKString, back.GetValueHolder().GetPtr());
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->GetCString(), CString(u"Name"));
  // A mail object that is no property block is refused as a target.
  CTestMailUser notAProp;
  EXPECT_FALSE(record.SetFromInfoBlock(&notAProp));
}

TEST_F(MapiObjectTest, EntryReferencesComeFromMailObjectsOnly) {
  CTestMailUser user;
  const BYTE id[] = {1, 2, 3};
  user.m_entryId.SetData(id, 3);
  CZIBVOKMapiObjectAssociated record;
  ASSERT_TRUE(record.SetFrom(&user));
  EXPECT_EQ(record.m_entryId.GetSize(), 3);

  CZIBVOKMapiObjectAssociated copy;
  ASSERT_TRUE(copy.SetFrom(&record));
  EXPECT_TRUE(copy.m_entryId.IsEqualData(record.m_entryId));

  // A cache record is an associated record too, but of another kind, and is refused as a source of
  // an entry ID.
  CZIBVOKMapiPropAssociated otherKind;
  CZIBVOKMapiObjectAssociated fromOther;
  EXPECT_FALSE(fromOther.SetFrom(&otherKind));

  CZIBVOKMapiObject withoutEntryId;  // no "EntryID" item: the read fails
  CZIBVOKMapiObjectAssociated fromBare;
  EXPECT_FALSE(fromBare.SetFrom(&withoutEntryId));

  CTestMailUser target;
  ASSERT_TRUE(record.SetFromInfoBlock(&target));
  EXPECT_TRUE(target.m_entryId.IsEqualData(user.m_entryId));
  // The target has no "EntryID" item to take the value, so the copy back fails just as the copy
  // from it did.
  EXPECT_FALSE(record.SetFromInfoBlock(&withoutEntryId));
}

TEST_F(MapiObjectTest, ARowFillsTheCacheAndTheMirroredItems) {
  CTestMailUser user;
  char16_t name[] = u"Row Name";
  SPropValue columns[3] = {};
  columns[0].ulPropTag = 0x3001001F;
  columns[0].Value.lpszW = name;
  // A column of type PT_ERROR carries an error code in place of a value. It shares ID 0x0E08 with
  // the next column, so the count below shows that only the column with a value made a record.
  columns[1].ulPropTag = PROP_TAG(PT_ERROR, 0x0E08);
  columns[1].Value.err = static_cast<LONG>(0x8004010Fu);
  columns[2].ulPropTag = 0x0E080003;
  columns[2].Value.l = 2048;
  ASSERT_TRUE(user.FillFromRow(columns, 3));
  EXPECT_EQ(user.GetPropCache().GetCount(), 1 + 1);  // the error column leaves no record
  // One pass over the row fills the mirrored item as well as the cache.
  EXPECT_EQ(user.m_displayName.GetCString(), CString(u"Row Name"));

  // A single column that cannot be converted makes the whole call fail.
  columns[2].ulPropTag = PROP_TAG(PT_I8, 0x0E08);
  EXPECT_FALSE(user.FillFromRow(columns, 3));
}

TEST_F(MapiObjectTest, ACacheIsNoSourceOfACopy) {
  CTestMailUser user;
  CZIBVOKMapiPropsAssociated cache;
  EXPECT_FALSE(user.CopyFrom(&cache, FALSE, FALSE));
  EXPECT_TRUE(user.HasErrorCode(16000115));
}

TEST_F(MapiObjectTest, ClearingTheInterfaceClosesEveryMailObjectBelow) {
  auto* store = new CFakeMapiProp();
  auto* folder = new CFakeMapiProp();
  {
    // The inner scope destroys the blocks before the fakes are released, so both fakes outlive
    // whatever still points to them.
    CZIBVOKMapiObject top;
    auto* middle =
        DYNAMIC_DOWNCAST(CZIBVOKMapiObject, top.CreateSubBlock(RUNTIME_CLASS(CZIBVOKMapiObject), 1, CString(), -1));
    ASSERT_NE(middle, nullptr);
    // This container is given no interface, so the clearing must also cope with an object that
    // holds none.
    auto* bottom = DYNAMIC_DOWNCAST(CZIBVOKMapiContainer,
                                    middle->CreateSubBlock(RUNTIME_CLASS(CZIBVOKMapiContainer), 1, CString(), -1));
    ASSERT_NE(bottom, nullptr);
    ASSERT_TRUE(top.GetMapiInterface()->QueryInterfaceFrom(store, FALSE));
    ASSERT_TRUE(middle->GetMapiInterface()->QueryInterfaceFrom(folder, FALSE));
    // One reference from the creation and one taken by the block below the top.
    EXPECT_EQ(folder->GetReferenceCount(), 2u);
    // Called on the top object only; the count of the folder falling back to 1 shows that it
    // reached the level below.
    ASSERT_TRUE(top.ClearInterface());
    EXPECT_EQ(store->GetReferenceCount(), 1u);
    EXPECT_EQ(folder->GetReferenceCount(), 1u);
    // Clearing drops the pointer but not the kind of interface, so the container can be given one
    // again.
    EXPECT_TRUE(bottom->GetMapiInterface()->GetInterfaceID() == IID_IMAPIContainer);
  }
  store->Release();
  folder->Release();
}

TEST_F(MapiObjectTest, HelpersOfTagsAndTypes) {
  EXPECT_EQ(MapiValueName(0x3001001F), CString(u"MAPI=3001001F"));
  // The name is written without leading zeros: 0x0FFF0102 becomes FFF0102.
  EXPECT_EQ(MapiValueName(0x0FFF0102), CString(u"MAPI=FFF0102"));
  EXPECT_EQ(MapiHexValue(CString(u"0x3001001f")), 0x3001001Fu);
  for (ULONG type : {PT_I2, PT_LONG, PT_R4, PT_DOUBLE, PT_BOOLEAN, PT_I8}) EXPECT_TRUE(IsNumericMapiPropType(type));
  // Currency and application time do not count as numeric, though both are stored as numbers.
  for (ULONG type : {PT_CURRENCY, PT_APPTIME, PT_UNICODE}) EXPECT_FALSE(IsNumericMapiPropType(type));
  // The property set depends on the ID in the upper half: 0x8503 and 0x8101 belong to different
  // sets. Data1 is the first 32 bits of the set's GUID.
  EXPECT_EQ(MapiCDOPropertySet(0x8503000B).Data1, 0x00062008u);
  EXPECT_EQ(MapiCDOPropertySet(0x8101001F).Data1, 0x00062004u);
}

// The object mail came from: the nearest archive file, else public folder,
// else directory user above the block; none answers no object.
TEST(MapiObjectSource, TheNearestArchiveFilePublicFolderOrUserAnswers) {
  CZIBVOKPSTFile archive;
  CZIBVOKMapiPublicFolder publicFolder;
  CZIBVOKADUser user;
  CVOKInfoBlock nothing;
  const struct {
    const char* name;
    CVOKInfoBlock* top;
  } rows[] = {{"an archive file", &archive}, {"a public folder", &publicFolder}, {"a user", &user}, {"none", nullptr}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The last row has no source, so a plain block stands on top while the expected answer stays
    // null.
    CVOKInfoBlock* top = row.top != nullptr ? row.top : &nothing;
    CVOKInfoBlock* folder = top->CreateSubBlock(RUNTIME_CLASS(CZIBVOKMapiFolder), 0, CString(), -1);
    ASSERT_NE(folder, nullptr);
    // The message lies two levels below the top, so the search has to climb past an ordinary mail
    // folder.
    CVOKInfoBlock* message = folder->CreateSubBlock(RUNTIME_CLASS(CZIBVOKMapiMessage), 0, CString(), -1);
    ASSERT_NE(message, nullptr);
    for (const char16_t* name : {u"MailObjectSource", u"mailobjectsource"}) {
      // The pointer starts as a value that is not null, so the null expected in the last row must
      // have been written by the call.
      CVOKObject* source = reinterpret_cast<CVOKObject*>(1);
      ASSERT_TRUE(message->GetNamedObject(CString(name), source));
      EXPECT_EQ(source, row.top);
    }
  }
  // An archive file above a public folder comes first.
  CZIBVOKMapiPublicFolder* inside = static_cast<CZIBVOKMapiPublicFolder*>(
      archive.CreateSubBlock(RUNTIME_CLASS(CZIBVOKMapiPublicFolder), 0, CString(), -1));
  CVOKObject* source = nullptr;
  ASSERT_TRUE(inside->GetNamedObject(CString(u"MailObjectSource"), source));
  // The kind decides before the distance: the archive answers although the block asked is itself a
  // public folder.
  EXPECT_EQ(source, &archive);
}

}  // namespace
