// The interface holders: their interface IDs, release on clear, filling from
// another holder, and the extended error with its record given back.
#include "mapi/holders/mapi_holders.h"

#include <gtest/gtest.h>

#include "core/binary/guid.h"
#include "mapi/classes.h"
#include "mapi/runtime/mapi_library.h"
#include "mapi/tests/fake_mapi_prop.h"

namespace {

// Checks the interface holders against a fake object whose reference count and recorded calls are
// visible. The fixture puts a counting function in the free slot, so giving a record back shows up
// as a number and the fake's own member record never reaches a real allocator. The count is zeroed
// in SetUp and the slot is emptied in TearDown.
int g_holderRecordsFreed = 0;
ULONG CountingHolderFree(void*) {
  ++g_holderRecordsFreed;
  return 0;
}

class MapiHoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitMapiLibrary();
    g_holderRecordsFreed = 0;
    MapiEntryPoints().freeBuffer = &CountingHolderFree;
  }
  // The slot outlives the fixture, so a function left here would still be bound for later tests.
  void TearDown() override { MapiEntryPoints().freeBuffer = nullptr; }
};

TEST_F(MapiHoldersTest, EachHolderIsFixedToItsInterface) {
  const struct {
    CVOKPtrIUnknown* holder;
    DWORD first;
  } cases[] = {
      {new CVOKMapiPtrIMAPISession, 0x00020300},     {new CVOKMapiPtrIMAPITable, 0x00020301},
      {new CVOKMapiPtrIMAPIProp, 0x00020303},        {new CVOKMapiPtrIMsgStore, 0x00020306},
      {new CVOKMapiPtrIMessage, 0x00020307},         {new CVOKMapiPtrIAttach, 0x00020308},
      {new CVOKMapiPtrIAddrBook, 0x00020309},        {new CVOKMapiPtrIMAPIContainer, 0x0002030B},
      {new CVOKMapiPtrIMAPIFolder, 0x0002030C},      {new CVOKMapiPtrIProfAdmin, 0x0002031C},
      {new CVOKMapiPtrIMsgServiceAdmin, 0x0002031D},
  };
  // The table holds plain owning pointers; EXPECT rather than ASSERT lets the loop reach the
  // delete after a mismatch.
  for (const auto& entry : cases) {
    // {000203xx-0000-0000-C000-000000000046}
    const GUID expected{entry.first, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
    EXPECT_TRUE(entry.holder->GetInterfaceID() == expected) << std::hex << entry.first;
    delete entry.holder;
  }
  CVOKMapiPtrIMAPIFolder folder;
  EXPECT_TRUE(folder.IsKindOf(RUNTIME_CLASS(CVOKMapiPtrIMAPIContainer)));
  EXPECT_TRUE(folder.IsKindOf(RUNTIME_CLASS(CVOKMapiPtrIMAPIProp)));
}

TEST_F(MapiHoldersTest, HoldersQueryEachOtherAndReleaseOnce) {
  auto* object = new CFakeMapiProp();
  {
    CVOKMapiPtrIMAPIProp prop;
    ASSERT_TRUE(prop.QueryInterfaceFrom(object, FALSE));
    CVOKMapiPtrIMAPIProp copy;
    ASSERT_TRUE(copy.SetFrom(&prop));  // its own reference
    EXPECT_EQ(copy.GetTyped(), prop.GetTyped());
    // One reference from new, one from prop and one from copy.
    EXPECT_EQ(object->GetReferenceCount(), 3u);
    CVOKMapiPtrIMessage message;
    message.SetFrom(&prop);  // the object is no message
    EXPECT_EQ(message.GetTyped(), nullptr);
    // The refused query must not leave a reference behind.
    EXPECT_EQ(object->GetReferenceCount(), 3u);
  }
  // Leaving the scope gave back the two holder references, so 3 becomes 1, the one from new.
  EXPECT_EQ(object->GetReferenceCount(), 1u);
  object->Release();
}

TEST_F(MapiHoldersTest, TheExtendedErrorIsAskedWithWideTextAndItsRecordFreedOnce) {
  CVOKMapiPtrIMAPIProp empty;
  CVOKMapiPtrError error;
  EXPECT_FALSE(empty.GetLastError(static_cast<HRESULT>(0x80040115u), &error));  // no call without interface

  auto* object = new CFakeMapiProp();
  {
    CVOKMapiPtrIMAPIProp message;
    ASSERT_TRUE(message.QueryInterfaceFrom(object, FALSE));
    {
      CVOKMapiPtrError record;
      ASSERT_TRUE(message.GetLastError(static_cast<HRESULT>(0x80040115u), &record));
      EXPECT_EQ(object->lastFlags, MAPI_UNICODE);
      EXPECT_EQ(object->lastResult, static_cast<HRESULT>(0x80040115u));
      EXPECT_EQ(g_holderRecordsFreed, 0);
    }
    EXPECT_EQ(g_holderRecordsFreed, 1);  // destroying the holder gave the record back

    // The error list takes the texts through the holder.
    CVOKErrors errors;
    errors.ErrorFailMapiLastError(static_cast<LONG>(0x80040115u), &message);
    EXPECT_TRUE(errors.HasErrorCode(16000109));
    EXPECT_TRUE(errors.IsLastError(0x80040115u, VOK_CODETYPE_MAPI));
    // The second record was fetched and given back inside ErrorFailMapiLastError, which takes the
    // count from 1 to 2 while message is still alive.
    EXPECT_EQ(g_holderRecordsFreed, 2);
  }
  object->Release();
}

TEST_F(MapiHoldersTest, ClearingAnErrorHolderWithoutTheLibraryLetsTheRecordGo) {
  MapiEntryPoints().freeBuffer = nullptr;
  MAPIERROR record{};
  CVOKMapiPtrError holder;
  *holder.GetAddress() = &record;
  // The missing free function is reported, yet the pointer is dropped, so the second Release has
  // nothing to give back and returns 0. The record is a local variable and needs no freeing.
  EXPECT_EQ(holder.Release(), 16000029);
  EXPECT_EQ(holder.Get(), nullptr);
  EXPECT_EQ(holder.Release(), 0);
}

}  // namespace
