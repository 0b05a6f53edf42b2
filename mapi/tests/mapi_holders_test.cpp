// The interface holders: their interface IDs, release on clear, filling from
// another holder, and the extended error with its record given back.
#include "mapi/holders/mapi_holders.h"

#include <gtest/gtest.h>

#include "core/binary/guid.h"
#include "mapi/classes.h"
#include "mapi/holders/mapi_holders_internal.h"
#include "mapi/runtime/mapi_library.h"

namespace {

int g_freed = 0;
ULONG CountingFree(void*) {
  ++g_freed;
  return 0;
}

// A mail object that answers both the property and the message interface
// and keeps one extended-error record.
struct IFakeProp : IVOKMapiErrorInterface {
  static constexpr IID kIID = VokMapiInterfaceId(0x00020303);
  using BaseInterface = IUnknown;
};
struct IFakeMessage : IFakeProp {
  static constexpr IID kIID = VokMapiInterfaceId(0x00020307);
  using BaseInterface = IFakeProp;
};

class CFakeMessage : public platform::ComObject<IFakeMessage> {
 public:
  HRESULT GetLastError(HRESULT result, ULONG flags, VOKMapiErrorRecord** record) override {
    ++calls;
    lastResult = result;
    lastFlags = flags;
    *record = &m_record;
    return S_OK;
  }
  int calls = 0;
  HRESULT lastResult = 0;
  ULONG lastFlags = 0;

 private:
  char16_t m_error[16] = u"Store offline";
  char16_t m_component[8] = u"Store";
  VOKMapiErrorRecord m_record{0, m_error, m_component, 0, 0};
};

class MapiHoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitMapiLibrary();
    g_freed = 0;
    MapiEntryPoints().freeBuffer = &CountingFree;
  }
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
  for (const auto& entry : cases) {
    EXPECT_TRUE(entry.holder->GetInterfaceID() == VokMapiInterfaceId(entry.first)) << std::hex << entry.first;
    delete entry.holder;
  }
  CVOKMapiPtrIMAPIFolder folder;
  EXPECT_TRUE(folder.IsKindOf(RUNTIME_CLASS(CVOKMapiPtrIMAPIContainer)));
  EXPECT_TRUE(folder.IsKindOf(RUNTIME_CLASS(CVOKMapiPtrIMAPIProp)));
}

TEST_F(MapiHoldersTest, HoldersQueryEachOtherAndReleaseOnce) {
  auto* object = new CFakeMessage();
  {
    CVOKMapiPtrIMessage message;
    ASSERT_TRUE(message.QueryInterfaceFrom(static_cast<IUnknown*>(static_cast<IFakeMessage*>(object)), FALSE));
    CVOKMapiPtrIMAPIProp prop;
    ASSERT_TRUE(prop.SetFrom(&message));  // its own reference
    EXPECT_NE(prop.GetTyped(), nullptr);
    EXPECT_EQ(object->GetReferenceCount(), 3u);
    CVOKMapiPtrIMAPIFolder folder;
    folder.SetFrom(&message);  // the object is no folder
    EXPECT_EQ(folder.GetTyped(), nullptr);
  }
  EXPECT_EQ(object->GetReferenceCount(), 1u);
  object->Release();
}

TEST_F(MapiHoldersTest, TheExtendedErrorIsAskedWithWideTextAndItsRecordFreedOnce) {
  CVOKMapiPtrIMAPIProp empty;
  CVOKMapiPtrError error;
  EXPECT_FALSE(empty.GetLastError(static_cast<HRESULT>(0x80040115u), &error));  // no call without interface

  auto* object = new CFakeMessage();
  {
    CVOKMapiPtrIMessage message;
    ASSERT_TRUE(message.QueryInterfaceFrom(static_cast<IUnknown*>(static_cast<IFakeMessage*>(object)), FALSE));
    {
      CVOKMapiPtrError record;
      ASSERT_TRUE(message.GetLastError(static_cast<HRESULT>(0x80040115u), &record));
      EXPECT_EQ(object->lastFlags, VOK_MAPI_UNICODE);
      EXPECT_EQ(object->lastResult, static_cast<HRESULT>(0x80040115u));
      EXPECT_EQ(g_freed, 0);
    }
    EXPECT_EQ(g_freed, 1);  // destroying the holder gave the record back

    // The error list takes the texts through the holder.
    CVOKErrors errors;
    errors.ErrorFailMapiLastError(static_cast<LONG>(0x80040115u), &message);
    EXPECT_TRUE(errors.HasErrorCode(16000109));
    EXPECT_TRUE(errors.IsLastError(0x80040115u, VOK_CODETYPE_MAPI));
    EXPECT_EQ(g_freed, 2);
  }
  object->Release();
}

TEST_F(MapiHoldersTest, ClearingAnErrorHolderWithoutTheLibraryLetsTheRecordGo) {
  MapiEntryPoints().freeBuffer = nullptr;
  VOKMapiErrorRecord record{};
  CVOKMapiPtrError holder;
  *holder.GetAddress() = &record;
  EXPECT_EQ(holder.Release(), 16000029);
  EXPECT_EQ(holder.Get(), nullptr);
  EXPECT_EQ(holder.Release(), 0);
}

}  // namespace
