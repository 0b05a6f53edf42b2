#include "core/classes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/object.h"
#include "core/strings/string.h"
#include "core/values.h"

namespace {

TEST(CoreClassRecords, ListsEachCreatableRecordOnceUnderItsOwnName) {
  size_t count = 0;
  const CRuntimeClass* const* records = CoreClassRecords(&count);
  ASSERT_NE(records, nullptr);
  ASSERT_GT(count, 0u);
  std::set<std::string> names;
  for (size_t i = 0; i < count; ++i) {
    const CRuntimeClass* record = records[i];
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(names.insert(record->m_lpszClassName).second) << record->m_lpszClassName;
    EXPECT_TRUE(record->IsDerivedFrom(RUNTIME_CLASS(CVOKObject))) << record->m_lpszClassName;
    CObject* object = record->CreateObject();
    ASSERT_NE(object, nullptr) << record->m_lpszClassName;
    EXPECT_EQ(object->GetRuntimeClass(), record) << record->m_lpszClassName;
    delete object;
  }
  for (const char* name : {"CVOKObject", "CVOKBase", "CVOKString", "mBOOL", "mDWORD", "mDWORDID", "mSIZE", "mVERSION",
                           "mCOLOURREF", "mHMODULE"}) {
    EXPECT_EQ(names.count(name), 1u) << name;
  }
}

}  // namespace
